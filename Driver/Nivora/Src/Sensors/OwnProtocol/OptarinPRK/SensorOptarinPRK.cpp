#include "Src/Sensors/OwnProtocol/OptarinPRK/SensorOptarinPRK.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"

#include <cctype>
#include <cstring>
#include <string>

NIVORA_REGISTER_SENSOR_CLASS(SensorOptarinPRK::kType, SensorOptarinPRK);

namespace {

#define OPTARIN_ROW(name, keyword, index)                                                                              \
    {                                                                                                                  \
        name, keyword, index, 0,                                                                                       \
        {                                                                                                              \
            19                                                                                                         \
        }                                                                                                              \
    }

const char kSTX = '\x02';
const char kEOT = '\x04';
const char kACK = '\x06';
const char kNAK = '\x15';

// The parameter of the set commands, by index.
struct OptarinParameter {
    SCmd_t index;
    const char* name;
};
const OptarinParameter kParameters[] = {
    {16, "SP_Offset"},    {17, "SP_PilotLaser"}, {32, "SP_HysteresisQ1"}, {33, "SP_HysteresisQ2"},
    {34, "SP_LimitQ1-1"}, {35, "SP_LimitQ2-1"},  {36, "SP_LimitQA-1"},    {37, "SP_LimitQ1-2"},
    {38, "SP_LimitQ2-2"}, {39, "SP_LimitQA-2"},  {40, "SP_ModeQ1"},       {41, "SP_ModeQ2"},
    {42, "SP_NormQA"},    {43, "SP_NormQ1"},     {44, "SP_NormQ2"},       {48, "SP_ContinuousMode"},
    {65, "SP_Stand-by"},
};

const char* ParameterOf(SCmd_t index)
{
    for (const OptarinParameter& p : kParameters) {
        if (p.index == index) {
            return p.name;
        }
    }
    return nullptr;
}

// Set and execute commands answer one ACK or NAK byte.
bool IsAcknowledged(SCmd_t index)
{
    return index == 16 || index == 17 || (index >= 32 && index <= 44) || index == 48 || index == 49 || index == 65 ||
           index == 66;
}

XJStringA CommandNameOf(ParamExchange& params)
{
    const ParamExchange::Entry* e = params.FindParameter("S_Command", ParamExchange::STRING);
    return e ? e->m_StringValue : XJStringA();
}

// Tells the command interface that the answer was taken, on every way out.
class OptarinAnswerTaken {
public:
    explicit OptarinAnswerTaken(HWInterface* hw) : m_Hw(hw) {}
    ~OptarinAnswerTaken()
    {
        if (m_Hw) {
            m_Hw->AnswerReceived();
        }
    }
    OptarinAnswerTaken(const OptarinAnswerTaken&) = delete;
    OptarinAnswerTaken& operator=(const OptarinAnswerTaken&) = delete;

private:
    HWInterface* m_Hw;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The line (with CR LF) ends in a sign and three digits.
bool EndsInSignedThreeDigits(const std::string& line)
{
    const size_t n = line.size();
    if (n < 6) {
        return false;
    }
    const char* v = line.data() + n - 6;
    return (v[0] == '+' || v[0] == '-') && IsDigit(v[1]) && IsDigit(v[2]) && IsDigit(v[3]);
}

bool EndsInEightDigits(const std::string& line)
{
    const size_t n = line.size();
    if (n < 10) {
        return false;
    }
    for (size_t i = n - 10; i < n - 2; ++i) {
        if (!IsDigit(line[i])) {
            return false;
        }
    }
    return true;
}

std::string Trimmed(const std::string& text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) {
        --e;
    }
    return text.substr(b, e - b);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// One line of the parameter listing: values behind separators, read from
// left to right.
class ListingLine {
public:
    explicit ListingLine(const std::string& line) : m_Line(line) {}

    // The trimmed rest of the line behind the next separator; false when none.
    bool After(const char* separator, std::string& value)
    {
        const size_t at = m_Line.find(separator, m_Cursor);
        if (at == std::string::npos) {
            m_Cursor = m_Line.size();
            value.clear();
            return false;
        }
        m_Cursor = at + std::strlen(separator);
        value = Trimmed(m_Line.substr(m_Cursor));
        return true;
    }
    // The number at the start of the value behind the next separator.
    bool Number(const char* separator, int32& number, bool binary = false)
    {
        std::string value;
        if (!After(separator, value)) {
            return false;
        }
        while (m_Cursor < m_Line.size() && std::isspace(static_cast<unsigned char>(m_Line[m_Cursor]))) {
            ++m_Cursor;
        }
        const char* start = m_Line.c_str() + m_Cursor;
        const char* cursor = start;
        bool ok = false;
        if (binary) {
            uint32 bits = 0;
            ok = ParseBinaryInt(cursor, bits);
            number = int32(bits);
        } else {
            ok = ParseDecimalInt(cursor, number);
        }
        m_Cursor += size_t(cursor - start);
        return ok;
    }

private:
    std::string m_Line;
    size_t m_Cursor = 0;
};

}  // namespace

const SensorCmdEntry SensorOptarinPRK::kCommandTable[SensorOptarinPRK::kCommandCount] = {
    OPTARIN_ROW("Get_Parameters", "GAP", 1),    OPTARIN_ROW("Get_Energy", "GDB", 2),
    OPTARIN_ROW("Get_SerialNbr", "GNR", 3),     OPTARIN_ROW("Get_ErrorStatus", "GSI", 4),
    OPTARIN_ROW("Get_Temperature", "GTE", 5),   OPTARIN_ROW("Get_Version", "GVE", 6),
    OPTARIN_ROW("Set_Offset", "IDO", 16),       OPTARIN_ROW("Set_VisibleLaser", "IVL", 17),
    OPTARIN_ROW("Set_HysteresisQ1", "IH1", 32), OPTARIN_ROW("Set_HysteresisQ2", "IH2", 33),
    OPTARIN_ROW("Set_LimitQ1-1", "IL1", 34),    OPTARIN_ROW("Set_LimitQ2-1", "IL2", 35),
    OPTARIN_ROW("Set_LimitQA-1", "IL3", 36),    OPTARIN_ROW("Set_LimitQ1-2", "IL4", 37),
    OPTARIN_ROW("Set_LimitQ2-2", "IL5", 38),    OPTARIN_ROW("Set_LimitQA-2", "IL6", 39),
    OPTARIN_ROW("Set_ModeQ1", "IM1", 40),       OPTARIN_ROW("Set_ModeQ2", "IM2", 41),
    OPTARIN_ROW("Set_NormQA", "INA", 42),       OPTARIN_ROW("Set_NormQ1", "IN1", 43),
    OPTARIN_ROW("Set_NormQ2", "IN2", 44),       OPTARIN_ROW("Set_ContinousMode", "ICM", 48),
    OPTARIN_ROW("Exec_ContMeasure", "ECM", 49), OPTARIN_ROW("Trg_SingleMeasure", "ESM", 50),
    OPTARIN_ROW("Set_Stand-by", "ISB", 65),     OPTARIN_ROW("Save_Parameters", "EPW", 66),
    OPTARIN_ROW("Get_DrvSetting", "___", 254),  OPTARIN_ROW("Use_Defaults", "___", 255),
};

#undef OPTARIN_ROW

SensorOptarinPRK::SensorOptarinPRK(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    m_CmdTable = kCommandTable;
    m_CmdTableSize = kCommandCount;
    m_Samplerate.store(kSamplerate);
}

// The interfaces go while the class's frame operations still answer.
SensorOptarinPRK::~SensorOptarinPRK()
{
    ZKSensor::Close();
}

bool SensorOptarinPRK::IsInterfaceSupported(int32 interfaceType)
{
    const int32 kind = interfaceType == 0 ? m_InterfaceType : interfaceType;
    return kind == HWInterface::kTypeRS232 || kind == HWInterface::kTypeQJ8662 ||
           kind == HWInterface::kTypeQJ8669_USB || kind == HWInterface::kTypeQJ8662_ETH;
}

ERR_CODE SensorOptarinPRK::Open(ParamExchange& params)
{
    if (!m_SensorOpen.load()) {
        // A refused second open changes nothing.
        m_Unit.store(-1);
        m_ContinuousMode.store(0);
    }
    const ERR_CODE r = ZKSensor::Open(params);
    // Opening cleared the sample rate; the module measures at its one rate.
    if (r == ERR_NOERROR) {
        m_Samplerate.store(kSamplerate);
        CalcDatarate();
    }
    return r;
}

ERR_CODE SensorOptarinPRK::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "SensorOptarinPRK::LogSensorInformation";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_Version and Get_SerialNbr");
    TryCallSensorCmdByName(kLocation, "Get_Version", text, nullptr);
    TryCallSensorCmdByName(kLocation, "Get_SerialNbr", text, nullptr);
    return ZKSensor::LogSensorInformation(text);
}

ERR_CODE SensorOptarinPRK::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorOptarinPRK::DetectSensor";
    SHOW_SENSOR_ERROR(CallSensorCmdWithParams(kLocation, params, "Get_Version", specialTimeout));
    XJStringA version;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_Version", version, m_SensorErrorMsg, true));
    return HandleDetectedDevice(params, version, findSimilarSensors, CheckSensorName(version.c_str()));
}

bool SensorOptarinPRK::CheckDataOn()
{
    if (m_ContinuousMode.load() == 1) {
        return false;
    }
    return ZKSensor::CheckDataOn();
}

double SensorOptarinPRK::RawToScaled(int32 rawValue, int32)
{
    return double(rawValue);
}

double SensorOptarinPRK::ScaleRawValue(int32 rawValue, int32 valueIndex, double)
{
    return RawToScaled(rawValue, valueIndex);
}

bool SensorOptarinPRK::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    const int32 frame = BytesPerFrameInRingBuffer();
    if (!data || frame < 3) {
        return false;
    }
    if (position < 0) {
        position = 0;
    }
    while (position + frame - 1 < count) {
        const uint8* f = data + position;
        if (f[frame - 2] == '\r' && f[frame - 1] == '\n') {
            // The value field holds a number and nothing of another line.
            bool digit = false;
            bool plain = true;
            for (int32 i = 0; i < frame - 2 && plain; ++i) {
                const char c = char(f[i]);
                digit = digit || IsDigit(c);
                plain = IsDigit(c) || c == ' ' || c == '+' || c == '-' || c == '\t';
            }
            if (plain && digit) {
                return true;
            }
        }
        ++position;
    }
    return false;
}

int32 SensorOptarinPRK::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    companion = 0.0;
    if (!data) {
        return 0;
    }
    // The value field alone, so that the number cannot run past the frame.
    char field[16] = {};
    const int32 width = BytesPerFrameFromSensor() - FrameTrailerBytes();
    std::memcpy(field, data + position, size_t(width));
    const char* cursor = field;
    int32 value = 0;
    ParseDecimalInt(cursor, value);
    if (*cursor == ',' || *cursor == '\t') {
        ++cursor;
    }
    position += int32(cursor - field);
    return value;
}

int32 SensorOptarinPRK::FrameTrailerBytes()
{
    return 2;
}

int32 SensorOptarinPRK::BytesPerFrameFromSensor()
{
    return FrameTrailerBytes() + 7;
}

ERR_CODE SensorOptarinPRK::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorOptarinPRK::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    SHOW_SENSOR_ERROR(ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_Parameters");
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Get_Parameters", answer, specialTimeout));
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorOptarinPRK::GetTransmittedDataInfo(ParamExchange& params)
{
    params.SetParameter("IA_ValuesPerFrame", int32_t(1), true);
    const int32 unit = m_Unit.load();
    const char* text = unit == 0 ? "mm" : unit == 1 ? "1/100 * inch" : unit == -1 ? "" : nullptr;
    if (text) {
        AddTransmittedValueInfo(params, 1, 0, 1, "Distance (scaled)", "Distance (scaled)", text, text, "", -48000.0,
                                96000.0, 2000.0, -48000.0, 96000.0);
    }
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorOptarinPRK::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", kSamplerate, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return ZKSensor::GetSensorProperties(params);
}

// ---------------------------------------------------------------------------
// Commands and answers.

ERR_CODE SensorOptarinPRK::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorOptarinPRK::BuildCommand";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    if (idx == 0) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, CommandNameOf(params));
    }
    if (idx == GetParameters) {
        SetInternalAnswerTimeout(params, 1500.0, 0);
    }
    XJStringA text;
    if (const char* name = ParameterOf(idx)) {
        const int32 value = params.ExtractParameterInt(name, m_SensorErrorMsg);
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__, "paramExchange.ExtractParameterInt");
        }
        text.Format("%d", int(value));
    }
    command.Assign(&kSTX, 1);
    command.Append(keyword.c_str(), keyword.GetLength());
    command.Append(text.c_str(), text.GetLength());
    command.Append(&kEOT, 1);
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorOptarinPRK::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorOptarinPRK::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    OptarinAnswerTaken taken(cmd);
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    double timeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= ExtractTimeout (paramExchange, false)");
    const double complete = timeout;
    bool checkNoAnswer = false;
    SHOW_SENSOR_ERROR(checkNoAnswer = params.ExtractParameterBool("CP_CheckNoSensorAnswer", false, m_SensorErrorMsg));
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");

    auto wait = [&](const char* text, int& offset, bool deleteBefore) {
        const XJBinaryBuffer head(text, -1);
        return deleteBefore ? WaitForAnswerHead(cmd, head, &timeout, checkNoAnswer, params)
                            : cmd->WaitForData(head, &timeout, &offset, false, checkNoAnswer, false);
    };
    int length = 0;
    if (idx == 0) {
        if (CommandNameOf(params) == "Cmd_Generic") {
            PauseMs(timeout > 0.0 ? timeout : 0.0);
            timeout = 0.0;
            length = cmd->m_RingBuffer.BufferFilled();
        }
    } else if (idx == GetParameters) {
        int offset = 0;
        int r = wait("PRK", offset, true);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'PRK'", nullptr);
        }
        offset = 0;
        r = wait("Error-Status", offset, false);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'Error-Status'", nullptr);
        }
        r = wait("\r\n", offset, false);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for <CRLF> after 'Error-Status'", nullptr);
        }
        length = offset + 2;
    } else if (idx == GetSerialNbr || idx == GetVersion) {
        int offset = 0;
        int r = wait("PRK", offset, true);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'PRK'", nullptr);
        }
        offset = 0;
        r = wait("\r\n", offset, false);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for <CRLF> after 'PRK'", nullptr);
        }
        length = offset + 2;
    } else if (idx == GetEnergy || idx == GetTemperature || idx == GetErrorStatus) {
        // Lines of other kinds before the answer are dropped one by one.
        for (;;) {
            int offset = 0;
            int r = wait("\r\n", offset, false);
            if (r != 0) {
                return OnReadAnswerError(params, r, "Waiting for <CRLF>.", nullptr);
            }
            const int lineLength = offset + 2;
            std::string line(size_t(lineLength), '\0');
            r = cmd->PeekData(&line[0], 0, lineLength, &timeout);
            if (r != 0) {
                return OnReadAnswerError(params, r, "Peek data until <CRLF>.", nullptr);
            }
            if (idx == GetErrorStatus ? EndsInEightDigits(line) : EndsInSignedThreeDigits(line)) {
                length = lineLength;
                break;
            }
            int dropped = 0;
            r = cmd->ReadData(nullptr, lineLength, &dropped, &timeout, false);
            NoteDroppedInFront(cmd, dropped, params, "SensorOptarinPRK::ReadAnswer");
            if (r != 0) {
                return OnReadAnswerError(params, r, "Remove data until <CRLF>.", nullptr);
            }
        }
    } else if (IsAcknowledged(idx)) {
        static const char* const kBytes[] = {"\x06", "\x15"};
        int behind = 0;
        const int r = cmd->WaitForAnyOf(kBytes, 2, &timeout, &behind, nullptr, false);
        if (r != 0) {
            XJStringA text;
            text.Format("Waiting for <ACK> (0x06) or <NAK> (0x15) after command '%s'", keyword.c_str());
            return OnReadAnswerError(params, r, text, nullptr);
        }
        if (behind > 1) {
            int dropped = 0;
            cmd->ReadData(nullptr, behind - 1, &dropped, nullptr, false);
            NoteDroppedInFront(cmd, dropped, params, "SensorOptarinPRK::ReadAnswer");
        }
        length = 1;
    } else if (idx == TrgSingleMeasure) {
        params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        return LogTimeoutAndLeave(params, kLocation, "(ESM)", complete, timeout);
    } else {
        XJStringA text;
        text.Format("Unknown command %d", int(idx));
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, text);
    }
    XJBinaryBuffer answer;
    if (length > 0) {
        int read = 0;
        const int r = cmd->ReadData(answer.GetBufferSetLength(length), length, &read, &timeout, false);
        answer.SetLength(read > 0 ? read : 0);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Reading sensor answer", &answer);
        }
    }
    params.SetParameter("SA_CompleteAnswer", answer, true);
    return LogTimeoutAndLeave(params, kLocation, "", complete, timeout);
}

ERR_CODE SensorOptarinPRK::CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* cmdIndex,
                                            XJStringA* values)
{
    static const char* const kLocation = "SensorOptarinPRK::CheckValidAnswer";
    const SCmd_t idx = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    if (cmdIndex) {
        *cmdIndex = idx;
    }
    if (IsAcknowledged(idx)) {
        if (answer.IsEmpty() || answer.GetAt(0) != kACK) {
            params.SetParameter("SA_ErrorText", XJStringA("<NAK> (0x15)"), true);
            XJStringA text;
            text.Format("Sensor command (%s) failed at sensor!", CommandNameOf(params).c_str());
            return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation, text);
        }
    }
    if (values) {
        if (idx == TrgSingleMeasure) {
            values->Empty();
        } else {
            values->Assign(answer.c_str(), answer.GetLength());
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorOptarinPRK::MissingAnswerValue(const char* name, const char* location)
{
    XJStringA text;
    text.Format("Missing parameter %s in sensor answer", name);
    return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, location, text);
}

ERR_CODE SensorOptarinPRK::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorOptarinPRK::InterpretAnswer";
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    SCmd_t idx = 0;
    XJStringA values;
    const ERR_CODE checked = CheckValidAnswer(answer, params, &idx, &values);
    if (checked != 0) {
        return checked;
    }
    const std::string text(values.c_str(), size_t(values.GetLength()));
    const size_t crlf = text.find("\r\n");
    const std::string line = crlf == std::string::npos ? text : text.substr(0, crlf);
    auto number = [&](const char* name, size_t width, bool binary) {
        // The value stands at the end of the line.
        const char* cursor = line.c_str() + (line.size() > width ? line.size() - width : 0);
        bool ok = false;
        int32 value = 0;
        if (binary) {
            uint32 bits = 0;
            ok = ParseBinaryInt(cursor, bits);
            value = int32(bits);
        } else {
            ok = ParseDecimalInt(cursor, value);
        }
        if (!ok) {
            MissingAnswerValue(name, kLocation);
            return;
        }
        params.SetParameter(name, int32_t(value), true);
    };
    switch (idx) {
    case GetParameters:
        SHOW_SENSOR_ERROR(InterpretGetAllParameters(text.c_str(), int32(text.size()), params));
        break;
    case GetEnergy:
        number("SA_Energy", 4, false);
        break;
    case GetTemperature:
        number("SA_Temperature", 4, false);
        break;
    case GetErrorStatus:
        number("SA_ErrorStatus", 8, true);
        break;
    case GetSerialNbr:
        params.SetParameter("SA_SerialNumber", XJStringA(line.c_str(), int(line.size())), true);
        break;
    case GetVersion:
        params.SetParameter("SA_Version", XJStringA(line.c_str(), int(line.size())), true);
        break;
    default:
        break;
    }
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorOptarinPRK::InterpretGetAllParameters(const char* text, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorOptarinPRK::InterpretGetAllParameters";
    const std::string all(text ? text : "", text ? size_t(length) : 0);
    size_t start = 0;
    auto setInt = [&](const char* name, int32 value) { params.SetParameter(name, int32_t(value), true); };
    auto missing = [&](const char* name) { return MissingAnswerValue(name, kLocation); };
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        end = end == std::string::npos ? all.size() : end + 1;
        const std::string raw = all.substr(start, end - start);
        start = end;
        std::string bare = raw;
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) {
            bare.pop_back();
        }
        ListingLine line(bare);
        std::string value;
        int32 n = 0;
        // A number each, with the parameter it sets.
        auto numbers = [&](const char* separator, std::initializer_list<const char*> names, bool binary) {
            for (const char* name : names) {
                if (!line.Number(separator, n, binary)) {
                    return missing(name);
                }
                setInt(name, n);
            }
            return ERR_CODE(0);
        };
        auto onOff = [&](const char* separator, const char* name) {
            if (line.After(separator, value)) {
                if (StartsWith(value, "ON")) {
                    setInt(name, 1);
                } else if (StartsWith(value, "OFF")) {
                    setInt(name, 0);
                }
            }
        };
        if (StartsWith(bare, "PRK")) {
            params.SetParameter("SA_Version", XJStringA(bare.c_str(), int(bare.size())), true);
        } else if (StartsWith(bare, "pilot")) {
            if (line.After("is ", value)) {
                if (value == "on") {
                    setInt("SA_PilotLaser", 1);
                } else if (value == "off") {
                    setInt("SA_PilotLaser", 0);
                }
            }
        } else if (StartsWith(bare, "RS422")) {
            if (!line.Number(" ", n)) {
                return missing("SA_SensorBaudrate");
            }
            static const int32 kCodes[][2] = {{4, 4800}, {9, 9600}, {19, 19200}, {38, 38400}, {57, 57600}};
            int32 rate = 0;
            for (const auto& c : kCodes) {
                rate = c[0] == n ? c[1] : rate;
            }
            if (rate == 0) {
                XJStringA text;
                text.Format("Parameter value %d of SA_SensorBaudrate is unknown", int(n));
                return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation, text);
            }
            setInt("SA_SensorBaudrate", rate);
            if (numbers(" ", {"SA_SensorDatabits", "SA_SensorStopbits"}, false) != 0) {
                return m_SensorErrorMsg.GetErrorCode();
            }
            if (line.After(" ", value)) {
                if (StartsWith(value, "single")) {
                    setInt("SA_ContinuousMode", 1);
                } else if (StartsWith(value, "continuous")) {
                    setInt("SA_ContinuousMode", 0);
                }
            }
        } else if (StartsWith(bare, "Q1") || StartsWith(bare, "Q2")) {
            const bool q1 = bare[1] == '1';
            onOff(":", q1 ? "SA_Q1Value" : "SA_Q2Value");
            const ERR_CODE r =
                q1 ? numbers("=", {"SA_ModeQ1", "SA_LimitQ1-1", "SA_LimitQ1-2", "SA_HysteresisQ1"}, false)
                   : numbers("=", {"SA_ModeQ2", "SA_LimitQ2-1", "SA_LimitQ2-2", "SA_HysteresisQ2"}, false);
            if (r != 0) {
                return r;
            }
            onOff("=", q1 ? "SA_NormQ1" : "SA_NormQ2");
        } else if (StartsWith(bare, "Qana")) {
            const ERR_CODE r = numbers("=", {"SA_AnalogValue", "SA_LimitQA-1", "SA_LimitQA-2"}, false);
            if (r != 0) {
                return r;
            }
            onOff("=", "SA_NormQA");
        } else if (StartsWith(bare, "output")) {
            if (line.After("=", value)) {
                if (StartsWith(value, "MM")) {
                    setInt("SA_OutputFormat", 0);
                } else if (StartsWith(value, "10MIL") || StartsWith(value, "10 MIL")) {
                    setInt("SA_OutputFormat", 1);
                }
            }
        } else if (StartsWith(bare, "offset")) {
            if (numbers("=", {"SA_Offset"}, false) != 0) {
                return m_SensorErrorMsg.GetErrorCode();
            }
        } else if (StartsWith(bare, "password")) {
            if (line.After(" ", value)) {
                if (StartsWith(value, "disabled")) {
                    setInt("SA_Password", 0);
                } else if (StartsWith(value, "enabled")) {
                    setInt("SA_Password", 1);
                }
            }
        } else if (StartsWith(bare, "Error-Status")) {
            if (numbers("=", {"SA_ErrorStatus"}, true) != 0) {
                return m_SensorErrorMsg.GetErrorCode();
            }
        }
    }
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorOptarinPRK::ApplySensorParams(ParamExchange& params)
{
    XJStringA classFuncParam;
    const SCmd_t idx = FormatApplyParams(classFuncParam, params, "SensorOptarinPRK");
    SHOW_SENSOR_ERROR_TEXT(
        "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorOptarinPRK\")");
    if (idx == GetParameters) {
        APPLY_INT_PARAM(params, "SA_ContinuousMode", m_ContinuousMode, 0, 1, "m_ContinuousMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(params, "SA_OutputFormat", m_Unit, 0, 1, "m_Unit= %d (from ", ApplyParam::NoOutput)
        ENDIF
    } else if (idx == SetContinousMode) {
        APPLY_INT_PARAM(params, "SP_ContinuousMode", m_ContinuousMode, 0, 1, "m_ContinuousMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
    }
    return ZKSensor::ApplySensorParams(params);
}
