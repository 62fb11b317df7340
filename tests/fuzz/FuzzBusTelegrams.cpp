// The sensor bus's pure readers: an answer checked against the request it
// answers (byte 0 picks the service, bytes 1-6 the request's fields and the
// fewest data bytes), the same bytes as a stream of answers cut into
// telegrams, a configuration value text parsed for a type and count, and a
// block image read by the class of its index.
#include "FuzzLogSink.h"
#include "Sensors/Bus/Blocks/ConfParamBlock.h"
#include "Sensors/Bus/Blocks/EntryListBlock.h"
#include "Sensors/Bus/Blocks/IdentityBlock.h"
#include "Sensors/Bus/ConfigParameter.h"
#include "Sensors/Bus/ZKbusTelegrams.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Telegram;

// The bus's data type codes.
constexpr uint8 kLastIntegerType = 7;
constexpr uint8 kFloatType = 8;
constexpr uint8 kDoubleType = 9;
constexpr uint8 kBitType = 11;

const AnswerCheck kChecks[] = {CheckFdlStatus,    CheckSetRS485Address, CheckDpv1Read,
                               CheckDpv1ReadPage, CheckDpv1Write,       CheckDpv1WritePage,
                               CheckDataExch,     CheckFdlIdent,        CheckSetDaisyChainAddress};

Bytes Request(int service, const uint8_t* f)
{
    static const uint8 payload[4] = {1, 2, 3, 4};
    switch (service) {
    case 0:
        return FdlStatus(f[0], f[1]);
    case 1:
        return SetRS485Address(f[0], f[1], f[2]);
    case 2:
        return Dpv1Read(f[0], f[1], f[2], f[3], f[4]);
    case 3:
        return Dpv1ReadPage(f[0], f[1], f[2], f[3], f[4], f[5]);
    case 4:
        return Dpv1Write(f[0], f[1], f[2], f[3], payload, f[4] % 5);
    case 5:
        return Dpv1WritePage(f[0], f[1], f[2], f[3], payload, f[4] % 5, f[5]);
    case 6:
        return DataExch(f[0], f[1]);
    case 7:
        return FdlIdent(f[0], f[1]);
    default:
        return SetDaisyChainAddress(f[1], f[2]);
    }
}

void Blocks(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return;
    }
    std::unique_ptr<Block> block = Block::Create(data[0], data[1]);
    if (!block) {
        return;
    }
    const uint8 length = uint8(std::min<size_t>(size - 2, 255));
    block->SetFixData(data + 2, 0, std::min<uint8>(length, block->FixLength(0)));
    XJStringA text;
    block->CheckVersion(text);
    // The version byte may have changed the fixed length: set it once more.
    const uint8 fixed = std::min<uint8>(length, block->FixLength(0));
    block->SetFixData(data + 2, 0, fixed);
    block->GetFixData(0, block->FixLength(0));
    // What was set is what the block gives back.
    const XJBinaryBuffer back = block->GetFixData(0, fixed);
    if (back.GetLength() != fixed || std::memcmp(back.c_str(), data + 2, fixed) != 0) {
        std::abort();
    }
    // What follows the fixed part is the variable part.
    const size_t fix = std::min<size_t>(length, block->FixLength(0));
    const uint8_t* var = data + 2 + fix;
    const size_t varLength = size - 2 - fix;
    if (auto* list = dynamic_cast<EntryListBlock*>(block.get())) {
        list->SetEntries(var, varLength);
    } else if (auto* identity = dynamic_cast<IdentityBlock*>(block.get())) {
        identity->SetBlockIndex(var, varLength);
    } else if (auto* params = dynamic_cast<ConfParamBlock*>(block.get())) {
        params->SetConfParamData(var, varLength);
    }
    block->GetVarData(0, block->VarLength());
    static XJLogFileList logs;
    static const int attached = logs.AddLogFile(fuzzsupport::LogSink());
    (void)attached;
    block->Dump(&logs);
}

void ConfigValue(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return;
    }
    ConfigParameter p;
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t bar = rest.find('|');
    const std::string limits = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
    const size_t comma = limits.find(',');
    p.SetTypeAndLimits(data[0], XJStringA(limits.substr(0, comma).c_str()),
                       XJStringA(comma == std::string::npos ? "" : limits.substr(comma + 1).c_str()),
                       int32(data[1] % 64));
    const std::string value = rest.substr(0, bar);
    if (p.ParseValue(XJStringA(value.data(), int(value.size())))) {
        // A value shown is accepted again as it was shown: the integer and
        // bit types with the same bytes, a double (15 digits) and a text
        // with the same text; a float's 7 digits need not come back to the
        // same value.
        const std::vector<uint8> parsed = p.Value;
        const XJStringA shown = p.FormatValue();
        if (!p.ParseValue(shown)) {
            std::abort();
        }
        const bool integer = p.Datatype <= kLastIntegerType || p.Datatype == kBitType;
        if (integer ? p.Value != parsed : p.Datatype != kFloatType && p.FormatValue() != shown) {
            std::abort();
        }
    }
    p.Value.assign(data, data + std::min<size_t>(size, p.NoOfBytes));
    const XJStringA raw = p.FormatValue();
    // The integer and bit types show every byte of their whole values (a
    // byte count of no whole number of values leaves the rest out): their
    // text gives them back.
    if (p.Datatype <= kLastIntegerType || p.Datatype == kBitType) {
        const size_t whole = size_t(p.ValueCount()) * Block::DataTypeSize(p.Datatype);
        const std::vector<uint8> bytes(p.Value.begin(), p.Value.begin() + std::min(whole, p.Value.size()));
        if (whole > 0 && p.Value.size() == p.NoOfBytes && (!p.ParseValue(raw) || p.Value != bytes)) {
            std::abort();
        }
    }
    p.DescriptionLine(int32(data[1] % 40));
    Block::DataTypeName(data[0]);
    Block::DataTypeSize(data[0]);
    Block::MeasValueSize(data[0]);
    Block::UnitText(data[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8) {
        return 0;
    }
    const int service = data[0] % 16;
    const uint8_t* fields = data + 1;
    const uint8_t* answer = data + 7;
    const size_t length = size - 7;
    if (service < 9) {
        const Bytes sent = Request(service, fields);
        ErrorMsg err;
        AnswerInfo info;
        kChecks[service](sent.data(), sent.size(), answer, length, int32(fields[5] % 8) - 1, err, info);
        EvaluateFunctionCode("fuzz", fields[0], (fields[1] & 1) != 0, err);
        LengthAt(answer, length);
        size_t at = 0;
        for (int i = 0; i < 1000 && at < length; ++i) {
            size_t skip = 0;
            size_t telegram = 0;
            const bool found = FindStreamTelegram(answer + at, length - at, skip, telegram);
            if (!found && skip == 0) {
                break;
            }
            at += skip + (found ? telegram : 0);
        }
    } else if (service < 12) {
        ConfigValue(data + 1, size - 1);
    } else {
        Blocks(data + 1, size - 1);
    }
    return 0;
}
