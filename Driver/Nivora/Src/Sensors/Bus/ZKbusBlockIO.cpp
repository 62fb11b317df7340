// Moving data blocks between the sensor and the block store: the four
// one-exchange primitives, one reader per block class, the readers of all
// pages of a paged block, the supported-block list, the password block and
// the Data_Exch measure block.
#include "Src/Sensors/Bus/ZKbus.h"

#include "Base/XJExactTime.h"
#include "Src/Sensors/Bus/Blocks/BootloaderBlock.h"
#include "Src/Sensors/Bus/Blocks/CableBlock.h"
#include "Src/Sensors/Bus/Blocks/ConfDescrBlock.h"
#include "Src/Sensors/Bus/Blocks/ConfParamBlock.h"
#include "Src/Sensors/Bus/Blocks/ControlBlock.h"
#include "Src/Sensors/Bus/Blocks/DiagnosticBlock.h"
#include "Src/Sensors/Bus/Blocks/ElecFixBlock.h"
#include "Src/Sensors/Bus/Blocks/ElecLiveBlock.h"
#include "Src/Sensors/Bus/Blocks/FunctionBlock.h"
#include "Src/Sensors/Bus/Blocks/ManageBlock.h"
#include "Src/Sensors/Bus/Blocks/PasswordBlock.h"
#include "Src/Sensors/Bus/Blocks/SensorBlock.h"
#include "Src/Sensors/Bus/Blocks/UserLevelBlock.h"
#include "Src/Sensors/Bus/Blocks/ValueConfBlock.h"
#include "Src/Sensors/Bus/ZKbusSteps.h"
#include "Src/Sensors/Bus/ZKbusTelegrams.h"

#include <algorithm>
#include <cfloat>
#include <limits>

namespace {

const char* const kZKbusCallStep = "CallSensorCmd (__CLASS_FUNC__, errorOut, localParamExchange, specialTimeout)";
const char* const kZKbusFunctionCodesStep = "ProcessFunctionCodes (localParamExchange, specialTimeout)";
const char* const kZKbusBlockDataStep =
    "localParamExchange.ExtractParameter (\"SA_BlockData\", blockData, m_SensorErrorMsg)";

// The read or write command of a byte range; page 1 takes the plain form.
ParamExchange ZKbusBlockRequest(bool write, uint8 blockIdx, uint8 pageNo, uint8 offset, uint8 length)
{
    const char* name = pageNo == Block::DefaultPage ? (write ? "DPV1_Write" : "DPV1_Read")
                                                    : (write ? "DPV1_WritePage" : "DPV1_ReadPage");
    ParamExchange local{XJStringA(name)};
    if (pageNo != Block::DefaultPage) {
        local.SetParameter("SP_BlockPage", int32_t(pageNo), true);
    }
    local.SetParameter("SP_BlockNumber", int32_t(blockIdx), true);
    local.SetParameter("SP_BlockIndex", int32_t(offset), true);
    local.SetParameter("SP_BlockLength", int32_t(length), true);
    return local;
}

// Bytes of the fixed part a position covers.
uint8 ZKbusRangeLength(const Block& block, Block::Position pos)
{
    const uint8 fix = block.FixLength(0);
    return pos.length >= 0 && pos.length < fix ? uint8(pos.length) : fix;
}

// The position's length as the log lines show it.
int ZKbusShownLength(int32 length)
{
    return length < 0 || length > 254 ? 255 : int(length);
}

// Data bytes one read answer can carry.
int32 ZKbusReadLimit(uint8 pageNo)
{
    return pageNo == Block::DefaultPage ? Telegram::MaxData : Telegram::MaxPageData;
}

}  // namespace

// ---------------------------------------------------------------------------
// Primitives.

ERR_CODE ZKbus::ReadFixBlockData(ParamExchange& errorOut, Block* block, uint8 blockIdx, Block::Position pos,
                                 uint8 pageNo, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadFixBlockData";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, block= %lpPtr, blockIndex= 0x%02x, pos= %d:%d, pageNo= %d, "
                     "specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(block), blockIdx, pos.offset,
                     ZKbusShownLength(pos.length), pageNo, static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    if (!block) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    const uint8 length = ZKbusRangeLength(*block, pos);
    // A fresh block asks for its newest layout and takes any answer from
    // the oldest layout's length on.
    uint8 minimum = uint8(block->FixLength(1) - pos.offset);
    if (length < minimum) {
        minimum = length;
    }
    ParamExchange local = ZKbusBlockRequest(false, blockIdx, pageNo, pos.offset, length);
    local.SetParameter("CP_MinLength", int32_t(minimum), true);
    ZKBUS_STEP(CallSensorCmd(kLocation, errorOut, local, specialTimeout), kZKbusCallStep);

    const bool ignoreBusy = errorOut.ExtractParameterBool("CP_IgnoreBusyFlag", false, m_SensorErrorMsg);
    ZKBUS_STEP(0, "errorOut.ExtractParameterBool (\"CP_IgnoreBusyFlag\", false, m_SensorErrorMsg)");
    local.SetParameter("CP_IgnoreBusyFlag", int32_t(ignoreBusy ? 1 : 0), true);
    ZKBUS_STEP(ProcessFunctionCodes(local, specialTimeout), kZKbusFunctionCodesStep);

    XJBinaryBuffer data;
    local.ExtractParameter("SA_BlockData", data, m_SensorErrorMsg, true);
    ZKBUS_STEP(0, kZKbusBlockDataStep);
    block->SetFixData(reinterpret_cast<const uint8*>(data.c_str()), pos.offset, uint8(std::min(data.GetLength(), 255)));

    XJStringA mismatch;
    if (!block->CheckVersion(mismatch)) {
        errorOut.SetParameter("SA_BlockVersionMismatch", mismatch, true);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::ReadVarBlockData(ParamExchange& errorOut, uint8 blockIdx, uint8 length, uint8 offset, uint8 pageNo,
                                 XJBinaryBuffer& blockData, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadVarBlockData";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, blockIndex= 0x%02x, length= %d, offset= %d, pageNo= %d, "
                     "specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), blockIdx, length, offset, pageNo, static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    ParamExchange local = ZKbusBlockRequest(false, blockIdx, pageNo, offset, length);
    ZKBUS_STEP(CallSensorCmd(kLocation, errorOut, local, specialTimeout), kZKbusCallStep);
    ZKBUS_STEP(ProcessFunctionCodes(local, specialTimeout), kZKbusFunctionCodesStep);
    local.ExtractParameter("SA_BlockData", blockData, m_SensorErrorMsg, true);
    ZKBUS_STEP(0, kZKbusBlockDataStep);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::WriteFixBlockData(ParamExchange& errorOut, Block* block, uint8 blockIdx, Block::Position pos,
                                  uint8 pageNo, double* specialTimeout, bool hideData)
{
    static const char* const kLocation = "ZKbus::WriteFixBlockData";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, block= %lpPtr, blockIndex= 0x%02x, pos= %d:%d, pageNo= %d, "
                     "specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(block), blockIdx, pos.offset,
                     ZKbusShownLength(pos.length), pageNo, static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    if (!block) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    const uint8 length = ZKbusRangeLength(*block, pos);
    ParamExchange local = ZKbusBlockRequest(true, blockIdx, pageNo, pos.offset, length);
    local.SetParameter("SP_BlockData", block->GetFixData(pos.offset, length), true);
    if (hideData) {
        local.SetParameter("CP_HideAtLogging", int32_t(1), true);
    }
    const ERR_CODE called = CallSensorCmd(kLocation, errorOut, local, specialTimeout);
    if (called != 0 && hideData) {
        // A failed call hands its parameters to the caller, whose are logged.
        errorOut.RemoveParameter("SP_BlockData");
        errorOut.RemoveParameter("SP_CmdStr");
        errorOut.RemoveParameter("CP_HideAtLogging");
    }
    ZKBUS_STEP(called, kZKbusCallStep);
    ZKBUS_STEP(ProcessFunctionCodes(local, specialTimeout), kZKbusFunctionCodesStep);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::WriteVarBlockData(ParamExchange& errorOut, uint8 blockIdx, uint8 length, uint8 offset, uint8 pageNo,
                                  const XJBinaryBuffer& data, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::WriteVarBlockData";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, blockIndex= 0x%02x, length= %d, offset= %d, pageNo= %d, "
                     "specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), blockIdx, length, offset, pageNo, static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    ParamExchange local = ZKbusBlockRequest(true, blockIdx, pageNo, offset, length);
    local.SetParameter("SP_BlockData", data, true);
    const bool hide = errorOut.FindParameter("CP_HideAtLogging") != nullptr;
    if (hide) {
        ErrorMsgNoError ignored;
        local.SetParameter("CP_HideAtLogging",
                           int32_t(errorOut.ExtractParameterBool("CP_HideAtLogging", false, ignored) ? 1 : 0), true);
    }
    ZKBUS_STEP(CallSensorCmd(kLocation, errorOut, local, specialTimeout), kZKbusCallStep);
    ZKBUS_STEP(ProcessFunctionCodes(local, specialTimeout), kZKbusFunctionCodesStep);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::WriteVarBlockData(ParamExchange& errorOut, Block* block, uint8 blockIdx, Block::Position pos,
                                  uint8 pageNo, double* specialTimeout)
{
    if (!block) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "ZKbus::WriteVarBlockData", "");
    }
    uint8 length = block->VarLength();
    if (pos.length >= 0 && pos.length < length) {
        length = uint8(pos.length);
    }
    const XJBinaryBuffer data = block->GetVarData(pos.offset, length);
    return WriteVarBlockData(errorOut, blockIdx, uint8(data.GetLength()), uint8(pos.offset + block->FixLength(0)),
                             pageNo, data, specialTimeout);
}

// ---------------------------------------------------------------------------
// Readers.

template <class T>
T* ZKbus::ReadFixedPart(ParamExchange& errorOut, uint8 blockIdx, uint8 pageNo, double* specialTimeout)
{
    T* block = dynamic_cast<T*>(FindBlock(blockIdx, pageNo, true));
    if (!block) {
        m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "ZKbus::ReadFixBlockData",
                                  XJStringA::FormatS("Block 0x%02x has no block class", blockIdx));
        return nullptr;
    }
    const ERR_CODE r = ReadFixBlockData(errorOut, block, blockIdx, Block::Complete, pageNo, specialTimeout);
    if (r != 0 || m_SensorErrorMsg.HasError()) {
        // No half-read block stays cached.
        DeleteBlock(blockIdx, pageNo);
        return nullptr;
    }
    return block;
}

template <class T>
T* ZKbus::ReadWholeFixedBlock(ParamExchange& errorOut, uint8 blockIdx, const char* location, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    T* block = ReadFixedPart<T>(errorOut, blockIdx, Block::DefaultPage, specialTimeout);
    if (block) {
        block->Dump(m_SensorLogs);
    }
    return block;
}

bool ZKbus::ReadVarPart(ParamExchange& errorOut, uint8 blockIdx, uint8 pageNo, uint8 offset, int32 count,
                        XJBinaryBuffer& received, double* specialTimeout)
{
    const ERR_CODE r = ReadVarBlockData(errorOut, blockIdx, uint8(count), offset, pageNo, received, specialTimeout);
    if (r != 0 || m_SensorErrorMsg.HasError()) {
        DeleteBlock(blockIdx, pageNo);
        return false;
    }
    return true;
}

bool ZKbus::ReadBlockIndexList(ParamExchange& errorOut, IdentityBlock& block, uint8 blockIdx, const char* location,
                               double* specialTimeout)
{
    if (block.Endian() != 0) {
        DeleteBlock(blockIdx, Block::DefaultPage);
        m_SensorErrorMsg.SetError(ERR_CANNOT_OPEN, location, "Only sensors with little endian are currently supported");
        return false;
    }
    const uint8 count = block.BlockCnt();
    if (count == 0) {
        block.ClearBlockIndex();
        return true;
    }
    XJBinaryBuffer list;
    if (!ReadVarPart(errorOut, blockIdx, Block::DefaultPage, block.FixLength(0), count, list, specialTimeout)) {
        return false;
    }
    if (list.GetLength() == count) {
        block.SetBlockIndex(reinterpret_cast<const uint8*>(list.c_str()), size_t(count));
    }
    return true;
}

bool ZKbus::ReadEntryList(ParamExchange& errorOut, EntryListBlock& block, uint8 blockIdx, uint8 pageNo, bool paged,
                          uint8 announced, uint8 entryLength, const char* location, double* specialTimeout)
{
    const int32 bytes = int32(announced) * entryLength;
    if (bytes == 0) {
        block.ClearEntries();
        return true;
    }
    if (bytes > ZKbusReadLimit(pageNo)) {
        // More entries than one answer can carry: none is taken.
        if (!paged) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, location,
                             "Block 0x%02x announces %d entries (%d bytes), more than one telegram carries; none taken",
                             blockIdx, int(announced), int(bytes));
        } else {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, location,
                             "Block 0x%02x, Page %d announces %d entries (%d bytes), more than one telegram carries; "
                             "none taken",
                             blockIdx, pageNo, int(announced), int(bytes));
        }
        block.ClearEntries();
        return true;
    }
    XJBinaryBuffer entries;
    if (!ReadVarPart(errorOut, blockIdx, pageNo, block.FixLength(0), bytes, entries, specialTimeout)) {
        return false;
    }
    if (entries.GetLength() == bytes) {
        block.SetEntries(reinterpret_cast<const uint8*>(entries.c_str()), size_t(bytes));
    }
    return true;
}

ManageBlock* ZKbus::ReadManageBlock(ParamExchange& errorOut, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadManageBlock";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    ManageBlock* block = ReadFixedPart<ManageBlock>(errorOut, Block::ManageIdx, Block::DefaultPage, specialTimeout);
    if (!block || !ReadBlockIndexList(errorOut, *block, Block::ManageIdx, kLocation, specialTimeout)) {
        return nullptr;
    }
    m_IsInBootloader = false;
    block->Dump(m_SensorLogs);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, set m_IsInBootloader= false, return %lpPtr",
                     static_cast<void*>(block));
    return block;
}

BootloaderBlock* ZKbus::ReadBootloaderBlock(ParamExchange& errorOut, uint8 bootloaderIdx, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadBootloaderBlock";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, bootLoaderIndex= 0x%02x, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), bootloaderIdx, static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    BootloaderBlock* block =
        ReadFixedPart<BootloaderBlock>(errorOut, bootloaderIdx, Block::DefaultPage, specialTimeout);
    if (!block || !ReadBlockIndexList(errorOut, *block, bootloaderIdx, kLocation, specialTimeout)) {
        return nullptr;
    }
    m_IsInBootloader = bootloaderIdx == Block::BootloaderIdx;
    block->Dump(m_SensorLogs);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, set m_IsInBootloader= %s, return %lpPtr",
                     BoolToText(m_IsInBootloader), static_cast<void*>(block));
    return block;
}

SensorBlock* ZKbus::ReadSensorBlock(ParamExchange& errorOut, uint8 sensorIdx, uint8 pageNo, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "ZKbus::ReadSensorBlock",
                     "Enter, this= %lpPtr, sensorIndex= %02x, pageNo= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), sensorIdx, pageNo, static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    SensorBlock* block = ReadFixedPart<SensorBlock>(errorOut, sensorIdx, pageNo, specialTimeout);
    if (!block) {
        return nullptr;
    }
    const uint8 count = block->SensorSpecialLength();
    if (count == 0) {
        block->ClearSensorSpecialData();
    } else {
        XJBinaryBuffer special;
        if (!ReadVarPart(errorOut, sensorIdx, pageNo, SensorBlock::kFixLength, count, special, specialTimeout)) {
            return nullptr;
        }
        if (special.GetLength() == count) {
            block->SetSensorSpecialData(reinterpret_cast<const uint8*>(special.c_str()), size_t(count));
        }
    }
    block->Dump(m_SensorLogs);
    return block;
}

CableBlock* ZKbus::ReadCableBlock(ParamExchange& errorOut, uint8 cableIdx, uint8 pageNo, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "ZKbus::ReadCableBlock",
                     "Enter, this= %lpPtr, cableIndex= %d, pageNo= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), cableIdx, pageNo, static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    CableBlock* block = ReadFixedPart<CableBlock>(errorOut, cableIdx, pageNo, specialTimeout);
    if (block) {
        block->Dump(m_SensorLogs);
    }
    return block;
}

ElecFixBlock* ZKbus::ReadElecFixBlock(ParamExchange& errorOut, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "ZKbus::ReadElecFixBlock",
                     "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]", static_cast<void*>(this),
                     static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    ElecFixBlock* block = ReadFixedPart<ElecFixBlock>(errorOut, Block::ElecFixIdx, Block::DefaultPage, specialTimeout);
    if (!block) {
        return nullptr;
    }
    if (block->BlockVersion() >= 4) {
        auto limited = [](double t) { return std::min(std::max(t, 1.0), 120000.0); };
        m_ReadAnswerTimeout = limited(DefaultSensorAnswerTimeout() + double(block->MaxResponseTimeRead()));
        m_WriteAnswerTimeout = limited(DefaultSensorAnswerTimeout() + double(block->MaxResponseTimeWrite()));
    }
    block->Dump(m_SensorLogs);
    return block;
}

ElecLiveBlock* ZKbus::ReadElecLiveBlock(ParamExchange& errorOut, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadElecLiveBlock";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    ElecLiveBlock* block =
        ReadFixedPart<ElecLiveBlock>(errorOut, Block::ElecLiveIdx, Block::DefaultPage, specialTimeout);
    if (!block) {
        return nullptr;
    }
    const double period =
        double(block->MeasValueRefreshTime()) + double(block->MeasValueRefreshTimePrecision()) / 65536.0;
    m_Samplerate.store(period > 0.0 ? 1000000.0 / period : DBL_MAX);
    m_AvrType = BitToIndex(block->FilterProperties());
    m_AvrNbr = int32(block->FilterValue());
    m_TriggerMode = BitToIndex(block->TrgProperties());
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "m_Samplerate= %.3f, m_AvrType= %d, m_AvrNbr= %u, m_TriggerMode= %u", m_Samplerate.load(),
                     int(m_AvrType), unsigned(m_AvrNbr), unsigned(m_TriggerMode));
    block->Dump(m_SensorLogs);
    return block;
}

ValueConfBlock* ZKbus::ReadValueConfBlock(ParamExchange& errorOut, uint8 valueConfIdx, uint8 pageNo,
                                          double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadValueConfBlock";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, valueConfIndex= %02x, pageNo= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), valueConfIdx, pageNo, static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    ElecLiveBlock* elecLive = FindBlockOf<ElecLiveBlock>(Block::ElecLiveIdx, Block::DefaultPage);
    if (!elecLive) {
        elecLive = ReadElecLiveBlock(errorOut, specialTimeout);
    }
    if (!elecLive) {
        return nullptr;
    }
    const bool active = valueConfIdx == elecLive->ValueConfBlockNumber();
    if (active) {
        m_ValueConfBlock = nullptr;
    }
    // A value configuration has one page.
    ValueConfBlock* block = ReadFixedPart<ValueConfBlock>(errorOut, valueConfIdx, Block::DefaultPage, specialTimeout);
    if (!block) {
        return nullptr;
    }
    if (!ReadEntryList(errorOut, *block, valueConfIdx, Block::DefaultPage, false, block->ValueConfSensorCnt(),
                       ValueConfBlock::kEntryLength, kLocation, specialTimeout)) {
        return nullptr;
    }
    block->Dump(m_SensorLogs);
    if (!active) {
        return block;
    }
    // The frames change: values per frame and the conversion are found anew.
    m_ValsPerFrameForTransfer.store(-1);
    m_DescriptionLogPending.store(true);
    m_ValueConfBlock = block;
    ManageBlock* manage = FindBlockOf<ManageBlock>(Block::ManageIdx, Block::DefaultPage);
    if (!manage) {
        manage = ReadManageBlock(errorOut, specialTimeout);
    }
    return manage ? block : nullptr;
}

FunctionBlock* ZKbus::ReadFunctionBlock(ParamExchange& errorOut, double* specialTimeout)
{
    return ReadWholeFixedBlock<FunctionBlock>(errorOut, Block::FunctionIdx, "ZKbus::ReadFunctionBlock", specialTimeout);
}

ControlBlock* ZKbus::ReadControlBlock(ParamExchange& errorOut, double* specialTimeout)
{
    return ReadWholeFixedBlock<ControlBlock>(errorOut, Block::ControlIdx, "ZKbus::ReadControlBlock", specialTimeout);
}

DiagnosticBlock* ZKbus::ReadDiagnosticBlock(ParamExchange& errorOut, uint8, uint8 pageNo, double* specialTimeout)
{
    DiagnosticBlock* block = ReadFixedPart<DiagnosticBlock>(errorOut, Block::DiagnosticIdx, pageNo, specialTimeout);
    if (!block) {
        return nullptr;
    }
    XJBinaryBuffer text;
    if (!ReadVarPart(errorOut, Block::DiagnosticIdx, pageNo, DiagnosticBlock::kFixLength, Telegram::VarLength, text,
                     specialTimeout)) {
        return nullptr;
    }
    block->SetDiagnosticData(reinterpret_cast<const uint8*>(text.c_str()), size_t(text.GetLength()));
    block->Dump(m_SensorLogs);
    return block;
}

UserLevelBlock* ZKbus::ReadUserLevelBlock(ParamExchange& errorOut, double* specialTimeout)
{
    return ReadWholeFixedBlock<UserLevelBlock>(errorOut, Block::UserLevelIdx, "ZKbus::ReadUserLevelBlock",
                                               specialTimeout);
}

PasswordBlock* ZKbus::ReadPasswordBlock(ParamExchange& errorOut, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "ZKbus::ReadPasswordBlock",
                     "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]", static_cast<void*>(this),
                     static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    PasswordBlock* block =
        ReadFixedPart<PasswordBlock>(errorOut, Block::PasswordIdx, Block::DefaultPage, specialTimeout);
    if (!block || m_SensorErrorMsg.HasError()) {
        return nullptr;
    }
    block->Dump(m_SensorLogs);
    return block;
}

ConfDescrBlock* ZKbus::ReadConfDescrBlock(ParamExchange& errorOut, uint8 confDescrIdx, uint8 pageNo,
                                          double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadConfDescrBlock";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, confDescrIndex= %02x, pageNo= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), confDescrIdx, pageNo, static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    ConfDescrBlock* block = ReadFixedPart<ConfDescrBlock>(errorOut, confDescrIdx, pageNo, specialTimeout);
    if (!block) {
        return nullptr;
    }
    if (!ReadEntryList(errorOut, *block, confDescrIdx, pageNo, true, block->NoOfEntries(), ConfDescrBlock::kEntryLength,
                       kLocation, specialTimeout)) {
        return nullptr;
    }
    block->Dump(m_SensorLogs);
    if (m_PadByteCount == -1) {
        m_PadByteCount = block->NoOfPadByte();
    }
    return block;
}

ConfParamBlock* ZKbus::ReadConfParamBlock(ParamExchange& errorOut, uint8 confParamIdx, uint8 pageNo,
                                          double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadConfParamBlock";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, confParamIndex= %d, pageNo= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), confParamIdx, pageNo, static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    ConfParamBlock* block = ReadFixedPart<ConfParamBlock>(errorOut, confParamIdx, pageNo, specialTimeout);
    if (!block) {
        return nullptr;
    }
    const int32 used = NextParameterOffset(confParamIdx, pageNo);
    if (used == 0) {
        block->ClearConfParamData();
        block->Dump(m_SensorLogs);
        return block;
    }
    // The pad bytes in front of the values are known before the read, so
    // that it covers them as well as every value.
    if (m_PadByteCount == -1) {
        ConfDescrBlock* first = FindBlockOf<ConfDescrBlock>(Block::ConfDescrIdx, Block::DefaultPage);
        if (!first) {
            first = ReadConfDescrBlock(errorOut, Block::ConfDescrIdx, Block::DefaultPage, specialTimeout);
            if (m_SensorErrorMsg.HasError()) {
                ShowSensorError(__FILE__, __LINE__,
                                "ReadConfDescrBlock (errorOut, Block::ConfDescrIdx, Block::DefaultPage, "
                                "specialTimeout)");
                return nullptr;
            }
        }
        if (!first) {
            return nullptr;
        }
        m_PadByteCount = first->NoOfPadByte();
    }
    if (VerifyNoSensorError() != 0) {
        return nullptr;
    }
    const int32 pad = std::max(m_PadByteCount, int32(0));
    const int32 wanted = pad + used;
    if (wanted > ZKbusReadLimit(pageNo)) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                         "Block 0x%02x, Page %d: %d parameter bytes are more than one telegram carries; none taken",
                         confParamIdx, pageNo, int(wanted));
        block->ClearConfParamData();
        block->Dump(m_SensorLogs);
        return block;
    }
    XJBinaryBuffer data;
    if (!ReadVarPart(errorOut, confParamIdx, pageNo, block->FixLength(0), wanted, data, specialTimeout)) {
        return nullptr;
    }
    if (data.GetLength() > pad) {
        block->SetConfParamData(reinterpret_cast<const uint8*>(data.c_str()) + pad, size_t(data.GetLength() - pad));
    } else {
        // Fewer bytes than the pad count: no parameter data at all.
        block->ClearConfParamData();
    }
    block->Dump(m_SensorLogs);
    return block;
}

// ---------------------------------------------------------------------------
// All pages.

template <class T, class Read, class Count>
ERR_CODE ZKbus::ReadMissingPages(uint8 blockIdx, bool useCached, const char* location, Read read, Count pageCount,
                                 const char* firstStep, const char* pageStep)
{
    T* first = useCached ? FindBlockOf<T>(blockIdx, Block::DefaultPage) : nullptr;
    if (!first) {
        first = read(Block::DefaultPage);
        ZKBUS_STEP(0, firstStep);
    }
    if (!first) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, location, "");
    }
    const uint8 count = pageCount(*first);
    for (int32 page = 2; page <= count; ++page) {
        if (useCached && FindBlockOf<T>(blockIdx, uint8(page))) {
            continue;
        }
        read(uint8(page));
        ZKBUS_STEP(0, pageStep);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::ReadSensorBlockAllPages(ParamExchange& errorOut, uint8 sensorIdx, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadSensorBlockAllPages";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, sensorIndex= %02x, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), sensorIdx, static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    SensorBlock* first = FindBlockOf<SensorBlock>(sensorIdx, Block::DefaultPage);
    if (!first) {
        first = ReadSensorBlock(errorOut, sensorIdx, Block::DefaultPage, specialTimeout);
        ZKBUS_STEP(0, "ReadSensorBlock (errorOut, sensorIndex, Block::DefaultPage, specialTimeout)");
    }
    if (!first) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    const uint8 count = first->PageNoMax();
    AppendMeasValue(*first, sensorIdx, Block::DefaultPage);
    for (int32 page = 2; page <= count; ++page) {
        SensorBlock* block = FindBlockOf<SensorBlock>(sensorIdx, uint8(page));
        if (!block) {
            block = ReadSensorBlock(errorOut, sensorIdx, uint8(page), specialTimeout);
            ZKBUS_STEP(0, "ReadSensorBlock (errorOut, sensorIndex, pageNo, specialTimeout)");
        }
        if (!block) {
            return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
        }
        AppendMeasValue(*block, sensorIdx, uint8(page));
    }
    AppendStateAndCounter();
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::ReadCableBlockAllPages(ParamExchange& errorOut, uint8 cableIdx, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadCableBlockAllPages";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cableIndex= %02x, specialTimeout= %lpPtr[%.3f ms]", static_cast<void*>(this),
                     cableIdx, static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    return ReadMissingPages<CableBlock>(
        cableIdx, true, kLocation, [&](uint8 page) { return ReadCableBlock(errorOut, cableIdx, page, specialTimeout); },
        [](const CableBlock& first) { return first.PageCount(); },
        "ReadCableBlock (errorOut, cableIndex, Block::DefaultPage, specialTimeout)",
        "ReadCableBlock (errorOut, cableIndex, pageNo, specialTimeout)");
}

ERR_CODE ZKbus::ReadConfDescrBlockAllPages(ParamExchange& errorOut, uint8 confDescrIdx, bool useCached,
                                           double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadConfDescrBlockAllPages";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, confDescrIndex= %02x, useCached= %s, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), confDescrIdx, BoolToText(useCached), static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    auto page = [&](uint8 pageNo) {
        ConfDescrBlock* block = useCached ? FindBlockOf<ConfDescrBlock>(confDescrIdx, pageNo) : nullptr;
        return block ? block : ReadConfDescrBlock(errorOut, confDescrIdx, pageNo, specialTimeout);
    };
    ConfDescrBlock* first = page(Block::DefaultPage);
    ZKBUS_STEP(0, "ReadConfDescrBlock (errorOut, confDescrIndex, Block::DefaultPage, specialTimeout)");
    if (!first) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    const uint8 count = first->PageNoMax();
    AppendConfigParameters(*first, confDescrIdx);
    for (int32 p = 2; p <= count; ++p) {
        ConfDescrBlock* block = page(uint8(p));
        ZKBUS_STEP(0, "ReadConfDescrBlock (errorOut, confDescrIndex, pageNo, specialTimeout)");
        if (!block) {
            return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
        }
        AppendConfigParameters(*block, confDescrIdx);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::ReadConfParamBlockAllPages(ParamExchange& errorOut, uint8 confParamIdx, bool useCached,
                                           double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadConfParamBlockAllPages";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, confParamIndex= %02x, useCached= %s, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), confParamIdx, BoolToText(useCached), static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    return ReadMissingPages<ConfParamBlock>(
        confParamIdx, useCached, kLocation,
        [&](uint8 page) { return ReadConfParamBlock(errorOut, confParamIdx, page, specialTimeout); },
        [](const ConfParamBlock& first) { return first.PageNoMax(); },
        "ReadConfParamBlock (errorOut, confParamIndex, Block::DefaultPage, specialTimeout)",
        "ReadConfParamBlock (errorOut, confParamIndex, pageNo, specialTimeout)");
}

ERR_CODE ZKbus::ReadDiagnosticBlockAllPages(ParamExchange& errorOut, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadDiagnosticBlockAllPages";
    DiagnosticBlock* first = ReadDiagnosticBlock(errorOut, Block::DiagnosticIdx, Block::DefaultPage, specialTimeout);
    ZKBUS_STEP(0, "ReadDiagnosticBlock (errorOut, Block::DiagnosticIdx, Block::DefaultPage, specialTimeout)");
    if (!first) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    const uint8 count = first->PageNoMax();
    for (int32 p = 2; p <= count; ++p) {
        ReadDiagnosticBlock(errorOut, Block::DiagnosticIdx, uint8(p), specialTimeout);
        ZKBUS_STEP(0, "ReadDiagnosticBlock (errorOut, Block::DiagnosticIdx, pageNo, specialTimeout)");
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Supported blocks, password, measure block.

ERR_CODE ZKbus::SupportedBlocks(ParamExchange& errorOut, const std::vector<uint8>*& list, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::SupportedBlocks";
    static const std::vector<uint8> kNone;
    list = &kNone;
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, m_IsInBootloader= %s, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), BoolToText(m_IsInBootloader), static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    ErrorMsg manageError;
    bool found = false;
    if (!m_IsInBootloader) {
        ManageBlock* manage = FindBlockOf<ManageBlock>(Block::ManageIdx, Block::DefaultPage);
        if (!manage) {
            manage = ReadManageBlock(errorOut, specialTimeout);
        }
        if (manage) {
            list = &manage->BlockIndex();
            found = true;
        } else {
            manageError.Move(m_SensorErrorMsg);
            m_IsInBootloader = true;
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "manageBlock cannot be read, set m_IsInBootloader= true");
        }
    }
    if (!found) {
        BootloaderBlock* boot = FindBlockOf<BootloaderBlock>(Block::BootloaderIdx, Block::DefaultPage);
        if (!boot) {
            boot = ReadBootloaderBlock(errorOut, Block::BootloaderIdx, specialTimeout);
        }
        if (!boot) {
            if (manageError.HasError()) {
                // The manage block's error tells more than the bootloader's.
                m_SensorErrorMsg.Clear();
                m_SensorErrorMsg.Move(manageError);
            }
            m_IsInBootloader = false;
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "bootloaderBlock cannot be read, set m_IsInBootloader= false");
            return m_SensorErrorMsg.HasError() ? m_SensorErrorMsg.GetErrorCode()
                                               : m_SensorErrorMsg.SetError(ERR_NOT_FOUND, kLocation, "");
        }
        list = &boot->BlockIndex();
    }
    if (m_SensorLogs && m_SensorLogs->IsLogging(SENSORLOG_MIDDLE, XJLOG_TRACE)) {
        XJStringA text("Leave, blockIndex= ");
        for (size_t i = 0; i < list->size(); ++i) {
            text.FormatAppend(i + 1 < list->size() ? "%d, " : "%d", (*list)[i]);
        }
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "%s", text.c_str());
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::CheckBlockSupported(ParamExchange& params, uint8 blockIdx, double* specialTimeout)
{
    const std::vector<uint8>* list = nullptr;
    SupportedBlocks(params, list, specialTimeout);
    ZKBUS_STEP(0, "SupportedBlocks (errorOut, blockIndex, specialTimeout)");
    if (std::find(list->begin(), list->end(), blockIdx) == list->end()) {
        // No message: callers turn it into their own text.
        return ERR_NOT_FOUND;
    }
    return 0;
}

ERR_CODE ZKbus::WritePasswordBlock(ParamExchange& paramIn, uint8 action, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::WritePasswordBlock";
    const ERR_CODE supported = CheckBlockSupported(paramIn, Block::PasswordIdx, specialTimeout);
    if (supported == ERR_NOT_FOUND && !m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Sensor does not support authentification");
    }
    if (supported != 0) {
        return supported;
    }
    PasswordBlock* block = FindBlockOf<PasswordBlock>(Block::PasswordIdx, Block::DefaultPage);
    if (!block) {
        block = ReadPasswordBlock(paramIn, specialTimeout);
        ZKBUS_STEP(0, "ReadPasswordBlock (paramIn, specialTimeout)");
        if (!block) {
            return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
        }
    }
    block->SetAction(action);
    XJStringA password;
    if (action == PasswordBlock::ActionLogin) {
        paramIn.ExtractParameter("SP_Password", password, m_SensorErrorMsg, false);
        ZKBUS_STEP(0, "paramIn.ExtractParameter (\"SP_Password\", password, m_SensorErrorMsg, false)");
        block->Password(password);
    } else if (action == PasswordBlock::ActionChangePassword) {
        paramIn.ExtractParameter("SP_OldPassword", password, m_SensorErrorMsg, false);
        ZKBUS_STEP(0, "paramIn.ExtractParameter (\"SP_OldPassword\", password, m_SensorErrorMsg, false)");
        XJStringA newPassword;
        paramIn.ExtractParameter("SP_NewPassword", newPassword, m_SensorErrorMsg, false);
        ZKBUS_STEP(0, "paramIn.ExtractParameter (\"SP_NewPassword\", newPassword, m_SensorErrorMsg, false)");
        block->Password(password);
        block->ChangePassword(newPassword);
    }
    ZKBUS_STEP(WriteFixBlockData(paramIn, block, Block::PasswordIdx, Block::Complete, Block::DefaultPage,
                                 specialTimeout, true),
               "WriteFixBlockData (paramIn, passwordBlock, Block::PasswordIdx, Block::Complete, Block::DefaultPage, "
               "specialTimeout)");
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::ReadMeasBlock(ParamExchange& paramOut, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadMeasBlock";
    if (!m_ValueConfBlock) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Read_MeasBlock not supported if no valid ValueConfBlock is available");
    }
    ParamExchange local{XJStringA("Data_Exch")};
    m_DataExchSentAt.store(std::numeric_limits<double>::quiet_NaN());
    ZKBUS_STEP(CallSensorCmd(kLocation, paramOut, local, specialTimeout),
               "CallSensorCmd (__CLASS_FUNC__, paramOut, localParamExchange, specialTimeout)");
    ZKBUS_STEP(ProcessFunctionCodes(local, specialTimeout), kZKbusFunctionCodesStep);
    // The block was measured between the poll and now: which end counts is
    // the packet counter's to tell.
    const double timestamp = GetSystemTimeMs(true);
    const double polledAt = m_DataExchSentAt.load();
    XJBinaryBuffer block;
    local.ExtractParameter("SA_BinDataValues", block, m_SensorErrorMsg, true);
    ZKBUS_STEP(0, "localParamExchange.ExtractParameter (\"SA_BinDataValues\", dataBlock, m_SensorErrorMsg)");
    ZKBUS_STEP(ProcessDataExchBlock(&paramOut, reinterpret_cast<const uint8*>(block.c_str()), block.GetLength(),
                                    timestamp, polledAt),
               "ProcessDataExchBlock (&paramOut, dataBlock, timestamp)");
    return VerifyNoSensorError();
}
