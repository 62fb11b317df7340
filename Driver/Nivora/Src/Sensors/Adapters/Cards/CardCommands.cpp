#include "Src/Sensors/Adapters/Cards/CardCommands.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace CardCommands {

namespace {

constexpr Word I = Word::Int;
constexpr Word D = Word::Double;
constexpr Word AI = Word::IntAnswer;
constexpr Word AD = Word::DoubleAnswer;

}  // namespace

// clang-format off
const Row kUSBAdapterQJ8669Rows[] = {
    {16, "Use_Gate", {{I, "SP_GateChannel", 0, 4}, {I, "SP_ActivateGate", 0, 1}}},
    {17, "Set_TimerFrequency", {{I, "SP_TimerNumber", 1, 2}, {D, "SP_TimerFrequency", 0, 12000000},
                                {D, "SP_TimerRatio", 0, 1}, {AD, "SA_RealFrequency"}, {AD, "SA_RealRatio"}}},
    {18, "Get_TimerFrequency", {{I, "SP_TimerNumber", 1, 2}, {AD, "SA_RealFrequency"}, {AD, "SA_RealRatio"}}},
    {19, "Set_SyncMaster", {{I, "SP_SensorChannel", 0, 3}, {I, "SP_SyncMasterChannel", -1, 4}}},
    {20, "Save_Parameters", {}},
    {21, "Load_Parameters", {}},
    {22, "Set_DataMode", {{I, "SP_DataMode", 0, 3}}},
    {23, "Get_DataMode", {{AI, "SA_DataMode"}}},
    {24, "Set_Algorithm", {{I, "SP_Algorithm", 0, 1}}},
    {25, "Get_Algorithm", {{AI, "SA_Algorithm"}}},
    {26, "Set_SelectedSensors", {{I, "SP_SelectedSensor%d", -1, 1, 4, 0}}},
    {27, "Get_SelectedSensors", {{AI, "SA_SelectedSensor%d", 0, 0, 4, 0}}},
    {28, "Set_RS422OutSource", {{I, "SP_RS422OutSource", 0, 7}}},
    {29, "Get_RS422OutSource", {{AI, "SA_RS422OutSource"}}},
    {30, "Set_RS422Baudrate", {{I, "SP_RS422Baudrate", 733, 8000000}, {AI, "SA_RS422RealBaudrate"}}},
    {31, "Get_RS422Baudrate", {{AI, "SA_RS422Baudrate"}, {AI, "SA_RS422RealBaudrate"}}},
    {32, "Set_ExtTriggerInSource", {{I, "SP_ExtTriggerInSource", 0, 3}}},
    {33, "Get_ExtTriggerInSource", {{AI, "SA_ExtTriggerInSource"}}},
    {34, "Set_SensorChannelBaudrate", {{I, "SP_SensorChannel", 0, 3}, {I, "SP_SensorChannelBaudrate", 733, 8000000},
                                       {AI, "SA_SensorChannelRealBaudrate"}}},
    {35, "Get_SensorChannelBaudrate", {{AI, "SA_SensorChannelBaudrate1"}, {AI, "SA_SensorChannelRealBaudrate1"},
                                       {AI, "SA_SensorChannelBaudrate2"}, {AI, "SA_SensorChannelRealBaudrate2"},
                                       {AI, "SA_SensorChannelBaudrate3"}, {AI, "SA_SensorChannelRealBaudrate3"},
                                       {AI, "SA_SensorChannelBaudrate4"}, {AI, "SA_SensorChannelRealBaudrate4"}}},
    {36, "Set_Option", {{I, "SP_Option", 0, 15}}},
    {37, "Get_Option", {{AI, "SA_Option"}}},
    {50, "Set_TxDSource", {{I, "SP_TxDChannel%d", -1, 3, 4, 0}}},
    {51, "Get_TxDSource", {{AI, "SA_TxDChannel%d", 0, 0, 4, 0}}},
    {52, "Set_TrgSource", {{I, "SP_TrgChannel%d", -1, 7, 4, 0}}},
    {53, "Get_TrgSource", {{AI, "SA_TrgChannel%d", 0, 0, 4, 0}}},
    {54, "Set_ExtTriggerOutSource", {{I, "SP_ExtTriggerOutSource%d", -1, 7, 2, 0}}},
    {55, "Get_ExtTriggerOutSource", {{AI, "SA_ExtTriggerOutSource%d", 0, 0, 2, 0}}},
    {56, "Set_ExtTriggerInDirection", {{I, "SP_ExtTriggerInDirection%d", -1, 1, 4, 0}}},
    {57, "Get_ExtTriggerInDirection", {{AI, "SA_ExtTriggerInDirection%d", 0, 0, 4, 0}}},
    {80, "Get_FPGAVersion", {{AI, "SA_FPGAVersion"}}},
    {81, "Get_HWRevision", {{AI, "SA_HWRevision"}}},
    {128, "Get_ExtTriggerInValue", {{AI, "SA_ExtTriggerInValue%d", 0, 0, 4, 0}}},
    {129, "Get_RxDValue", {{AI, "SA_RxDValue%d", 0, 0, 4, 0}}},
    {136, "Set_LEDMode", {{I, "SP_LEDMode%d", -1, 3, 4, 0}}},
    {137, "Get_LEDMode", {{AI, "SA_LEDMode%d", 0, 0, 4, 0}}},
    {kGetDrvSetting, "Get_DrvSetting", {}},
    {kUseDefaults, "Use_Defaults", {}},
};
const size_t kUSBAdapterQJ8669RowCount = sizeof(kUSBAdapterQJ8669Rows) / sizeof(kUSBAdapterQJ8669Rows[0]);

const Row kPCICardQJ8662Rows[] = {
    {16, "Use_Gate", {{I, "SP_GateChannel", 0, 11}, {I, "SP_ActivateGate", 0, 1}}},
    {17, "Set_TimerFrequency", {{I, "SP_TimerNumber", 1, 3}, {D, "SP_TimerFrequency", 0, 20000000},
                                {D, "SP_TimerRatio", 0, 1}, {AD, "SA_RealFrequency"}, {AD, "SA_RealRatio"}}},
    {18, "Set_SyncMaster", {{I, "SP_SensorChannel", 0, 5}, {I, "SP_SyncMasterChannel", -1, 11}}},
    {32, "Set_EncoderInterpolation", {{I, "SP_EncoderNumber", 6, 7}, {I, "SP_EncoderInterpolation", 0, 15}}},
    {33, "Get_EncoderInterpolation", {{I, "SP_EncoderNumber", 6, 7}, {AI, "SA_EncoderInterpolation"}}},
    {34, "Set_EncoderDirection", {{I, "SP_EncoderNumber", 6, 7}, {I, "SP_EncoderDirection", 0, 1}}},
    {35, "Get_EncoderDirection", {{I, "SP_EncoderNumber", 6, 7}, {AI, "SA_EncoderDirection"}}},
    {36, "Set_EncoderMode", {{I, "SP_EncoderNumber", 6, 7}, {I, "SP_EncoderMode", 0, 4}}},
    {37, "Get_EncoderMode", {{I, "SP_EncoderNumber", 6, 7}, {AI, "SA_EncoderMode"}}},
    {38, "Set_EncoderLatchSource", {{I, "SP_EncoderNumber", 6, 7}, {I, "SP_EncoderLatchSource", 0, 18}}},
    {39, "Get_EncoderLatchSource", {{I, "SP_EncoderNumber", 6, 7}, {AI, "SA_EncoderLatchSource"}}},
    {40, "Set_EncoderPreload", {{I, "SP_EncoderNumber", 6, 7},
                                {I, "SP_EncoderPreloadValue", double(INT_MIN), double(INT_MAX)}}},
    {48, "Set_DigitalOutSource", {{I, "SP_DigitalOut%d", -1, 3, 4, 0}}},
    {49, "Get_DigitalOutSource", {{AI, "SA_DigitalOut%d", 0, 0, 4, 0}}},
    {50, "Set_TxDSource", {{I, "SP_TxDChannel%d", -1, 1, 6, 0}}},
    {51, "Get_TxDSource", {{AI, "SA_TxDChannel%d", 0, 0, 6, 0}}},
    {52, "Set_TrgSource", {{I, "SP_TrgChannel%d", -1, 7, 6, 0}}},
    {53, "Get_TrgSource", {{AI, "SA_TrgChannel%d", 0, 0, 6, 0}}},
    {54, "Set_DigitalInLatchSource", {{I, "SP_DigitalInLatchSource", 0, 7}}},
    {55, "Get_DigitalInLatchSource", {{AI, "SA_DigitalInLatchSource"}}},
    {56, "Set_PowerSwitch", {{I, "SP_DisablePower", 0, 1}}},
    {57, "Get_PowerError", {{AI, "SA_PowerError"}}},
    {64, "Set_ADCLatchSource", {{I, "SP_ADCNumber", 10, 11}, {I, "SP_ADCLatchSource", 0, 13}}},
    {65, "Get_ADCLatchSource", {{I, "SP_ADCNumber", 10, 11}, {AI, "SA_ADCLatchSource"}}},
    {80, "Get_FPGAVersion", {{AI, "SA_FPGAVersion"}}},
    {81, "Is_Channel56Available", {{AI, "SA_Channel56Available"}}},
    {82, "Is_ADCAvailable", {{AI, "SA_ADCAvailable"}}},
    {83, "Is_DigitalIOAvailable", {{AI, "SA_DigitalIOAvailable"}}},
    {84, "Get_HWRevision", {{AI, "SA_HWRevision"}}},
    {96, "Clear_Encoder", {{I, "SP_EncoderNumber", 6, 7}}},
    {97, "Load_Encoder", {{I, "SP_EncoderNumber", 6, 7}}},
    {98, "Latch_Encoder", {{I, "SP_EncoderNumber", 6, 7}}},
    {99, "EnableRef_Encoder", {{I, "SP_EncoderNumber", 6, 7}}},
    // The scaled value beside the count is the device object's.
    {100, "Get_EncoderValue", {{I, "SP_EncoderNumber", 6, 7}, {AI, "SA_EncoderRawValue"}}},
    {101, "Get_EncoderReference", {{I, "SP_EncoderNumber", 6, 7}, {AI, "SA_FirstReference"},
                                   {AI, "SA_SecondReference"}}},
    {112, "Get_ADCValue", {{I, "SP_ADCNumber", 10, 11}, {AI, "SA_ADCRawValue"}}},
    {128, "Get_DigitalInValue", {{AI, "SA_DigitalInValue%d", 0, 0, 4, 0}}},
    {129, "Get_RxDValue", {{AI, "SA_RxDValue%d", 0, 0, 6, 0}}},
    {130, "Set_DigitalOutValue", {{I, "SP_DigitalOutValue%d", -1, 1, 4, 0}}},
    {131, "Get_DigitalOutValue", {{AI, "SA_DigitalOutValue%d", 0, 0, 4, 0}}},
    {132, "Set_TxDValue", {{I, "SP_TxDValue%d", -1, 1, 6, 0}}},
    {133, "Get_TxDValue", {{AI, "SA_TxDValue%d", 0, 0, 6, 0}}},
    {134, "Set_TrgValue", {{I, "SP_TrgValue%d", -1, 1, 6, 0}}},
    {135, "Get_TrgValue", {{AI, "SA_TrgValue%d", 0, 0, 6, 0}}},
    {kGetDrvSetting, "Get_DrvSetting", {}},
    {kUseDefaults, "Use_Defaults", {}},
};
const size_t kPCICardQJ8662RowCount = sizeof(kPCICardQJ8662Rows) / sizeof(kPCICardQJ8662Rows[0]);

// The text form knows its arguments by row; a placeholder row returns one value.
const Row kPCICardQJ8669Rows[] = {
    {16, "Enc_ClearCounter", {}},
    {17, "Enc_LoadCounter", {}},
    {18, "Enc_LatchCounter", {}},
    {19, "Enc_UnlockTraceC", {}},
    {20, "Enc_IsFirstRef", {{AI, "SA_IsFirstRef"}}},
    {21, "Enc_IsSecondRef", {{AI, "SA_IsSecondRef"}}},
    {22, "Enc_GetLatchReg", {{AI, "SA_LatchReg"}}},
    {23, "Enc_SetLoadReg", {{I, "SP_LoadReg", 0, 65535}}},
    {24, "Enc_CheckRef", {{AI, "SA_Ref"}}},
    {25, "Set_SyncMaster", {{I, "SP_SensorChannel", 0, 3}, {I, "SP_SyncMasterChannel", -1, 3}}},
    {32, "QJ8669_SystemReset", {}},
    {33, "QJ8669_CheckGate", {{AI, "SA_Gate"}}},
    {34, "QJ8669_SensorReset12", {{I, "SP_SensorReset12", 0, 1}}},
    {35, "QJ8669_SensorReset34", {{I, "SP_SensorReset34", 0, 1}}},
    {80, "Get_FPGAVersion", {{AI, "SA_FPGAVersion"}}},
    {kGetDrvSetting, "Get_DrvSetting", {}},
    {kUseDefaults, "Use_Defaults", {}},
};
const size_t kPCICardQJ8669RowCount = sizeof(kPCICardQJ8669Rows) / sizeof(kPCICardQJ8669Rows[0]);
// clang-format on

const Row* FindRow(const Row* rows, size_t count, SCmd_t index)
{
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].index == index) {
            return &rows[i];
        }
    }
    return nullptr;
}

std::vector<Slot> Slots(const Row& row)
{
    std::vector<Slot> slots;
    for (const Field& f : row.fields) {
        if (f.word == Word::None) {
            break;
        }
        for (int k = 0; k < f.count; ++k) {
            XJStringA name;
            if (f.count > 1) {
                name.Format(f.name, f.first + k);
            } else {
                name = f.name;
            }
            slots.push_back(Slot{f.word, name, f.low, f.high});
        }
    }
    return slots;
}

namespace {

bool IsDouble(Word w)
{
    return w == Word::Double || w == Word::DoubleAnswer;
}

bool IsAnswer(Word w)
{
    return w == Word::IntAnswer || w == Word::DoubleAnswer;
}

// Keeps the first error of a sequence of reads.
void KeepFirst(ErrorMsg& first, ErrorMsg& step)
{
    if (step.HasError() && !first.HasError()) {
        first.Move(step);
    }
    step.Clear();
}

}  // namespace

int BlockBytes(const Row& row)
{
    int bytes = 4;
    for (const Slot& s : Slots(row)) {
        bytes += IsDouble(s.word) ? 8 : 4;
    }
    return bytes;
}

std::vector<SensorCmdEntry> CommandEntries(const Row* rows, size_t count, int32 typeCode)
{
    std::vector<SensorCmdEntry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        SensorCmdEntry e{};
        e.name = rows[i].command;
        e.keyword = "";
        e.index = rows[i].index;
        e.pairNumber = 0;
        e.sensorTypes[0] = typeCode;
        entries.push_back(e);
    }
    return entries;
}

void AppendInt32LE(XJBinaryBuffer& out, int32 value)
{
    const uint32 u = uint32(value);
    const char bytes[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
    out.Append(bytes, 4);
}

void AppendDoubleLE(XJBinaryBuffer& out, double value)
{
    uint64 u = 0;
    std::memcpy(&u, &value, sizeof u);
    char bytes[8];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = char((u >> (8 * i)) & 0xFF);
    }
    out.Append(bytes, 8);
}

uint32 ReadUInt32LE(const uint8* bytes)
{
    return uint32(bytes[0]) | (uint32(bytes[1]) << 8) | (uint32(bytes[2]) << 16) | (uint32(bytes[3]) << 24);
}

double ReadDoubleLE(const uint8* bytes)
{
    uint64 u = 0;
    for (int i = 7; i >= 0; --i) {
        u = (u << 8) | bytes[i];
    }
    double v = 0.0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

ERR_CODE BuildBlock(const Row& row, ParamExchange& params, ErrorMsg& err, XJBinaryBuffer& block)
{
    block.Empty();
    AppendInt32LE(block, row.index);
    ErrorMsg first;
    ErrorMsg step;
    for (const Slot& s : Slots(row)) {
        switch (s.word) {
        case Word::Int:
            AppendInt32LE(block, params.ExtractParameter(s.name.c_str(), int32_t(s.low), int32_t(s.high), step));
            break;
        case Word::Double:
            AppendDoubleLE(block, params.ExtractParameter(s.name.c_str(), s.low, s.high, step));
            break;
        case Word::IntAnswer:
            AppendInt32LE(block, 0);
            break;
        case Word::DoubleAnswer:
            AppendDoubleLE(block, 0.0);
            break;
        case Word::None:
            break;
        }
        KeepFirst(first, step);
    }
    if (!first.HasError()) {
        return 0;
    }
    const ERR_CODE code = first.GetErrorCode();
    if (!err.HasError()) {
        err.Move(first);
    }
    return code;
}

ERR_CODE ReadBlock(const Row& row, const XJBinaryBuffer& block, ParamExchange& params, ErrorMsg& err,
                   const char* location)
{
    const int need = BlockBytes(row);
    if (block.GetLength() < need) {
        XJStringA text;
        text.Format("The card returned %d bytes for %s, %d expected!", block.GetLength(), row.command, need);
        return err.SetError(ERR_SENSOR_ANSWER_TOO_SHORT, location, text);
    }
    const uint8* p = reinterpret_cast<const uint8*>(block.c_str()) + 4;
    for (const Slot& s : Slots(row)) {
        if (s.word == Word::IntAnswer) {
            params.SetParameter(s.name.c_str(), int32_t(ReadUInt32LE(p)), true);
        } else if (s.word == Word::DoubleAnswer) {
            params.SetParameter(s.name.c_str(), ReadDoubleLE(p), true);
        }
        p += IsDouble(s.word) ? 8 : 4;
    }
    return 0;
}

bool BlockInt(const Row& row, const XJBinaryBuffer& block, int slot, int32& value)
{
    const std::vector<Slot> slots = Slots(row);
    if (slot < 0 || slot >= int(slots.size()) || IsDouble(slots[size_t(slot)].word)) {
        return false;
    }
    int offset = 4;
    for (int i = 0; i < slot; ++i) {
        offset += IsDouble(slots[size_t(i)].word) ? 8 : 4;
    }
    if (block.GetLength() < offset + 4) {
        return false;
    }
    value = int32(ReadUInt32LE(reinterpret_cast<const uint8*>(block.c_str()) + offset));
    return true;
}

ERR_CODE BuildQJ8669Text(const Row& row, ParamExchange& params, ErrorMsg& err, XJStringA& text)
{
    text.Format("%d", int(row.index));
    ErrorMsg first;
    ErrorMsg step;
    bool placeholder = false;
    for (const Slot& s : Slots(row)) {
        if (IsAnswer(s.word)) {
            placeholder = true;
            continue;
        }
        const int32 v = params.ExtractParameter(s.name.c_str(), int32_t(s.low), int32_t(s.high), step);
        KeepFirst(first, step);
        text += XJStringA::FormatS(" %d", int(v));
    }
    if (placeholder) {
        text += " ";
        text += XJStringA(' ', 15);
    }
    if (!first.HasError()) {
        return 0;
    }
    const ERR_CODE code = first.GetErrorCode();
    if (!err.HasError()) {
        err.Move(first);
    }
    return code;
}

const char* QJ8669AnswerName(int32 index)
{
    switch (index) {
    case 20:
        return "SA_IsFirstRef";
    case 21:
        return "SA_IsSecondRef";
    case 22:
        return "SA_LatchReg";
    case 24:
        return "SA_Ref";
    case 33:
        return "SA_Gate";
    case 80:
        return "SA_FPGAVersion";
    default:
        return nullptr;
    }
}

namespace {

// A trimmed decimal integer filling the whole piece.
bool ParseTrimmedInt(const char* begin, const char* end, int32& value)
{
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) {
        --end;
    }
    if (begin == end) {
        return false;
    }
    const std::string piece(begin, end);
    char* stop = nullptr;
    const long long v = std::strtoll(piece.c_str(), &stop, 10);
    if (!stop || *stop != '\0' || v < INT_MIN || v > INT_MAX) {
        return false;
    }
    value = int32(v);
    return true;
}

}  // namespace

bool ParseQJ8669Answer(const char* text, int32& index, int32& value)
{
    if (!text) {
        return false;
    }
    const char* lineEnd = text;
    while (*lineEnd && *lineEnd != '\r' && *lineEnd != '\n') {
        ++lineEnd;
    }
    const char* space = text;
    while (space < lineEnd && *space != ' ') {
        ++space;
    }
    if (space == text || space == lineEnd) {
        return false;
    }
    int32 i = 0;
    int32 v = 0;
    if (!ParseTrimmedInt(text, space, i) || !ParseTrimmedInt(space + 1, lineEnd, v)) {
        return false;
    }
    index = i;
    value = v;
    return true;
}

double ADCToVolts(int32 rangeCode, int32 raw)
{
    const double v = double(raw);
    switch (rangeCode) {
    case 0:
        return v * 5.0 / 65535.0;
    case 1:
        return v * 10.0 / 65535.0;
    case 2:
        return v * 10.0 / 65535.0 - 5.0;
    case 3:
        return v * 20.0 / 65535.0 - 10.0;
    default:
        return v;
    }
}

}  // namespace CardCommands
