// Answers of the PRX4964 controller and of the adapter cards, read as their
// sensor classes read them: byte 0 picks the reader, byte 1 the command
// (keyword or table row), the rest is the answer.
//   0: PRX4964 answer check for the keyword, measurement answer tests and
//      the frame search over the bytes as a stream
//   1-3: a returned block of a USB adapter QJ8669, PCI card QJ8662 or
//      QJ8669 row (its answer words into SA_ parameters)
//   4: a QJ8669 card's text answer
#include "Sensors/Adapters/Cards/CardCommands.h"
#include "Sensors/Adapters/EthAdapter/EthAdapterText.h"
#include "Sensors/OwnProtocol/PRX4964Controller/ControllerPRX4964Frames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const kKeywords[] = {"GACV", "GSMR", "GSTA", "GSVE", "GVAA", "GVAM", "GVER",
                                 "SOCH", "SRES", "SSDI", "SSRE", "SSUT", "SSZE"};

void Prx4964(uint8 pick, const uint8* bytes, int32 length)
{
    const char* keyword = kKeywords[pick % (sizeof kKeywords / sizeof kKeywords[0])];
    PRX4964Frames::CheckAnswer(bytes, length, PRX4964Frames::AnswerLengthOf(keyword), keyword);
    if (PRX4964Frames::IsMeasurementAnswer(bytes, length)) {
        std::vector<uint8> copy(bytes, bytes + length);
        PRX4964Frames::MarkMeasurementFrame(copy.data());
    }
    int32 position = 0;
    for (int i = 0; i < 1000 && position < length; ++i) {
        const int32 before = position;
        if (!PRX4964Frames::FindMeasurementStart(bytes, length, position)) {
            break;
        }
        if (length - position >= 4) {
            PRX4964Frames::ReadSingleLE(bytes + position);
            PRX4964Frames::ReadUInt16LE(bytes + position);
        }
        position = position > before ? position + 1 : before + 1;
    }
}

void CardBlock(int table, uint8 pick, const uint8* bytes, int32 length)
{
    using namespace CardCommands;
    const Row* rows[] = {kUSBAdapterQJ8669Rows, kPCICardQJ8662Rows, kPCICardQJ8669Rows};
    const size_t counts[] = {kUSBAdapterQJ8669RowCount, kPCICardQJ8662RowCount, kPCICardQJ8669RowCount};
    if (counts[table] == 0) {
        return;
    }
    const Row& row = rows[table][pick % counts[table]];
    const XJBinaryBuffer block(reinterpret_cast<const char*>(bytes), length);
    ParamExchange params;
    ErrorMsg err;
    ReadBlock(row, block, params, err, "fuzz");
    int32 value = 0;
    for (int slot = 0; slot < 10; ++slot) {
        BlockInt(row, block, slot, value);
    }
    if (length >= 8) {
        ReadUInt32LE(bytes);
        ReadDoubleLE(bytes);
        ADCToVolts(int32(pick % 5), int32(ReadUInt32LE(bytes) & 0xFFFF));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    // Exactly the bytes, so that a sanitizer sees a read past them.
    const std::vector<uint8> bytes(data + 2, data + size);
    const int32 length = int32(bytes.size());
    switch (data[0] % 5) {
    case 0:
        Prx4964(data[1], bytes.data(), length);
        break;
    case 1:
    case 2:
    case 3:
        CardBlock(data[0] % 5 - 1, data[1], bytes.data(), length);
        break;
    default: {
        const std::string text(bytes.begin(), bytes.end());
        int32 index = 0;
        int32 value = 0;
        if (CardCommands::ParseQJ8669Answer(text.c_str(), index, value)) {
            CardCommands::QJ8669AnswerName(index);
        }
        bool isSet = false;
        int32 n = 0;
        EthAdapterText::FindFamily(text.c_str(), isSet, n);
        EthAdapterText::FirmwareDigits(XJStringA(text.c_str()));
        EthAdapterText::QuoteTunnel(text.data(), text.size());
        break;
    }
    }
    return 0;
}
