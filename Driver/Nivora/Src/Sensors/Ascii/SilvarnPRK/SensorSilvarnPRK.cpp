/*
 * Describes the measuring frames of the rangefinder family and carries out its opening, setup and
 * information commands. The output bits in m_Output are turned by CalcTransmittedData into
 * m_TransmittedOutputs, the list that says which output stands in which place of a frame. Validity
 * checks, scaling, timestamps and the value descriptions look up that list, so it has to be
 * rebuilt after a change of the bits, and m_OutputChanged must be set for that. Opening starts
 * from an empty list and switches an ASCII data output to the binary one before the base class
 * goes on.
 */
#include "Src/Sensors/Ascii/SilvarnPRK/SensorSilvarnPRK.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorCommandTable.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/VariableFormatDecoder.h"

namespace {

// The module's error numbers that have a code of their own.
struct SlvModuleError {
    int32 first;
    int32 last;
    // Counting down gives each number in a range its own code, so ranges must be spaced far enough
    // apart not to share codes: 181 to 196 uses -14 to -29, and 600 goes on at -30.
    int32 firstCode;  // code of `first`; the following numbers count down
};
const SlvModuleError kSlvModuleErrors[] = {
    {111, 111, -13},
    {181, 196, -14},
    {600, 600, -30},
    {601, 601, -31},
};

// One line per code of the table above, for the user to look up. A change of a range there has to
// be made here too.
const char* const kSlvErrorTexts = "-13: E111: Measurement result invalid\r\n"
                                   "-14: E181: Timeout in laser module communication\r\n"
                                   "-15: E182: Laser module command interrupted\r\n"
                                   "-16: E183: Device busy\r\n"
                                   "-17: E184: Command error in laser module communication\r\n"
                                   "-18: E185: Tracking measurement time too short\r\n"
                                   "-19: E186: Error in laser module communication\r\n"
                                   "-20: E187: Distance not in measurement range\r\n"
                                   "-21: E188: Temperature too high\r\n"
                                   "-22: E189: Temperature too low\r\n"
                                   "-23: E190: Signal too low or distance not in range\r\n"
                                   "-24: E191: Signal too high\r\n"
                                   "-25: E192: Signal too noisy\r\n"
                                   "-26: E193: Laser module voltage too low\r\n"
                                   "-27: E194: Signal too unstable\r\n"
                                   "-28: E195: Laser not in measurement mode\r\n"
                                   "-29: E196: Temperature gradient too high\r\n"
                                   "-30: E600: ROI begin is greater than ROI end\r\n"
                                   "-31: E601: Temperature could not be computed\r\n";

// Raw distances are tenths of a millimetre, so this is 150000.0 mm. The limit holds in both
// directions.
constexpr int32 kSlvDistanceLimit = 1500000;
// In tenths of a degree: 200.0 °C, above and below zero.
constexpr int32 kSlvTemperatureLimit = 2000;
constexpr int32 kSlvTemperatureErrorFirst = 262073;
// One past the largest timestamp, 134217727 ms. It is also the value of bit 27, the sign bit of
// distance and temperature.
constexpr int32 kSlvTimestampEnd = 1 << 27;

// For log lines only: a missing timeout is shown as -1.0.
double SlvTimeoutValue(const double* t)
{
    return t ? *t : -1.0;
}

}  // namespace

SensorSilvarnPRK::SensorSilvarnPRK(XJLogFileList& parentLogs) : SensorVQ(parentLogs)
{
    // Gives the list a defined content until Open sets the places to -1, meaning no output.
    for (std::atomic<int32>& output : m_TransmittedOutputs) {
        output.store(0);
    }
    // The RS-422 frames: a decoder in its start state (freed by SensorVQ).
    m_VariableDecoder = new VariableFormatDecoder();
}

SensorSilvarnPRK::~SensorSilvarnPRK() = default;

bool SensorSilvarnPRK::IsInterfaceSupported(int32 interfaceType)
{
    // Type 0 asks about the interface the sensor is already set to.
    switch (interfaceType == 0 ? m_InterfaceType : interfaceType) {
    case HWInterface::kTypeRS232:
    case HWInterface::kTypeQJ8662:
    case HWInterface::kTypeQJ8669_USB:
    case HWInterface::kTypeQJ8662_ETH:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Raw values

int32 SensorSilvarnPRK::SignExtend28(int32 rawValue)
{
    // The value has 28 bits with the sign in bit 27, and whatever is above is dropped. 0x0FFFFFF6
    // has bit 27 set, becomes 0xFFFFFFF6 and so -10; 0x0000000A stays 10.
    const uint32 low = uint32(rawValue) & 0x0FFFFFFFu;
    return int32((low & 0x08000000u) ? (low | 0xF0000000u) : low);
}

// Translates a raw value that carries a module error into the driver's code. Number 187 lies in
// the range 181 to 196 and gives -14 - 6 = -20, the code listed for E187. A number outside the
// table gives 0.
int32 SensorSilvarnPRK::ModuleErrorCode(int32 rawValue)
{
    const int32 number = rawValue - kModuleErrorBase;
    for (const SlvModuleError& e : kSlvModuleErrors) {
        if (number >= e.first && number <= e.last) {
            return e.firstCode - (number - e.first);
        }
    }
    return 0;
}

double SensorSilvarnPRK::ErrorValue(int32 rawValue, int32, int32)
{
    // Puts the code into a value far below any measurement: E187 becomes -10000000020. An error
    // without a code of its own gives exactly -1e10.
    return -1e10 + double(ModuleErrorCode(rawValue));
}

ERR_CODE SensorSilvarnPRK::ErrorValueText(ParamExchange& params)
{
    params.SetParameter("SA_SensorErrorValueText", XJStringA(kSlvErrorTexts), true);
    return ZKSensor::ErrorValueText(params);
}

int32 SensorSilvarnPRK::MaxValuesPerFrame()
{
    return kMaxValues;
}

int32 SensorSilvarnPRK::ValueOutputIndex(int32 valueIndex)
{
    // Gives the output that stands in a place of the frame. Places outside the list give -1, as
    // unused ones do, so callers need one test for both.
    return valueIndex >= 0 && valueIndex < kMaxValues ? m_TransmittedOutputs[valueIndex].load() : -1;
}

// Decides by the kind of output in this place whether a raw value is a measurement. The scaled
// value is not needed, and a place without an output is never valid.
bool SensorSilvarnPRK::IsValidValue(int32 rawValue, int32 valueIndex, double)
{
    switch (ValueOutputIndex(valueIndex)) {
    case kDistance: {
        // The sign has to be extended before the comparison, or a small negative distance would
        // look like a huge positive one.
        const int32 v = SignExtend28(rawValue);
        return v >= -kSlvDistanceLimit && v <= kSlvDistanceLimit;
    }
    case kTimestamp:
        // Timestamps have no sign: the full 27 bits count upwards from 0.
        return rawValue >= 0 && rawValue < kSlvTimestampEnd;
    case kTemperature: {
        // Below 0 °C the module sets bit 27, as for the distance.
        const int32 v = SignExtend28(rawValue);
        return v >= -kSlvTemperatureLimit && v <= kSlvTemperatureLimit;
    }
    default:
        return false;
    }
}

// Tells errors from measurements, which works differently for each output. A timestamp is never an
// error.
bool SensorSilvarnPRK::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    switch (ValueOutputIndex(valueIndex)) {
    case kDistance:
        // Beyond ±1500000 there is no distance, so whatever is not valid counts as an error.
        return !IsValidValue(rawValue, valueIndex, 0.0);
    case kTemperature:
        // Compared without sign extension: temperatures below zero have bit 27 set and lie above
        // this range, so they are not taken for errors. Raw 2001 to 262072 is neither valid nor an
        // error.
        return rawValue >= kSlvTemperatureErrorFirst && rawValue <= kSlvTimestampEnd - 1;
    default:
        return false;
    }
}

// Takes the number of the output, not its place in the frame; ScaleOutputValue looks up the one
// from the other.
double SensorSilvarnPRK::RawToScaled(int32 rawValue, int32 outputIndex)
{
    switch (outputIndex) {
    case kDistance:
    case kTemperature:
        // Tenths with a sign: 12345 becomes 1234.5 and 0x0FFFFFF6 becomes -1.0.
        return double(SignExtend28(rawValue)) / 10.0;
    case kTimestamp:
        // Milliseconds to seconds.
        return double(rawValue) / 1000.0;
    default:
        return double(rawValue);
    }
}

double SensorSilvarnPRK::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, ValueOutputIndex(valueIndex));
}

int32 SensorSilvarnPRK::BytesOfValue(int32)
{
    return 4;
}

double SensorSilvarnPRK::SensorUartClock()
{
    return 0.0;
}

int32 SensorSilvarnPRK::SensorTimestampKind()
{
    // Kind 1 as long as the timestamp is among the outputs; SensorTimestampPeriod depends on it.
    return (m_Output.load() & oAddTimestamp) ? 1 : 0;
}

void SensorSilvarnPRK::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    if (ValueOutputIndex(valueIndex) == kTimestamp) {
        // Back from seconds to milliseconds, so raw 5000 is stored as 5000.0. Other values of the
        // frame leave the stored timestamp alone.
        m_TimestampHelper.m_FrameSensorTimestamp = RawToScaled(rawValue, kTimestamp) * 1000.0;
    }
}

double SensorSilvarnPRK::SensorTimestampPeriod()
{
    // The span after which the counter starts again from 0: 134217728 ms, a little over 37 hours.
    // It has the unit of ExtractSensorTimestamp, so that differences across the restart can be
    // worked out; 0.0 means no timestamp.
    return SensorTimestampKind() == 1 ? RawToScaled(kSlvTimestampEnd, kTimestamp) * 1000.0 : 0.0;
}

int32 SensorSilvarnPRK::FirstOutputOfKind0()
{
    // The result is a place in the frame, not an output number. With timestamp and distance
    // switched on the distance is found in place 1; without a distance the result is -1.
    const int32 count = m_ValsPerFrameFromSensor.load();
    for (int32 i = 0; i < count && i < kMaxValues; ++i) {
        if (m_TransmittedOutputs[i].load() == kDistance) {
            return i;
        }
    }
    return -1;
}

int32 SensorSilvarnPRK::FirstOutputNotOfKind0()
{
    // The counterpart: the same frame gives 0 for its timestamp, and a frame with nothing but the
    // distance gives -1.
    const int32 count = m_ValsPerFrameFromSensor.load();
    for (int32 i = 0; i < count && i < kMaxValues; ++i) {
        if (m_TransmittedOutputs[i].load() != kDistance) {
            return i;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Outputs

void SensorSilvarnPRK::CalcTransmittedData()
{
    if (!m_OutputChanged.load()) {
        return;
    }
    // Cleared before m_Output is read, so a change that comes in meanwhile sets the mark again and
    // the next call picks it up.
    m_OutputChanged.store(false);
    m_FirstData.store(-1);
    m_FirstDataPacket.store(true);
    const uint32 out = m_Output.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorSilvarnPRK::CalcTransmittedData",
                     "Enter, m_Output.oDistance1= %d, oAddTimestamp= %d, oAddTemperature= %d",
                     int((out & oDistance1) != 0), int((out & oAddTimestamp) != 0), int((out & oAddTemperature) != 0));
    // The entries must begin as -1. The initialiser covers three places, so a larger kMaxValues
    // would leave the added ones at 0 and not at -1.
    int32 list[kMaxValues] = {-1, -1, -1};
    int32 n = 0;
    // The order of these three tests is the order of the values in the frame: timestamp,
    // temperature, distance. With timestamp and distance the list becomes {kTimestamp, kDistance,
    // -1} and n is 2. Changing the order would make the values be read as each other.
    if (out & oAddTimestamp) {
        list[n++] = kTimestamp;
    }
    if (out & oAddTemperature) {
        list[n++] = kTemperature;
    }
    if (out & oDistance1) {
        list[n++] = kDistance;
    }
    for (int32 i = 0; i < kMaxValues; ++i) {
        m_TransmittedOutputs[i].store(list[i]);
    }
    // Stored after the places, so that whoever sees a larger count finds its places already
    // filled.
    m_ValsPerFrameFromSensor.store(n);
    LogTransmittedData(n, list);
    // Comes last, when the list and the count of the family are in place.
    SensorVQ::CalcTransmittedData();
}

void SensorSilvarnPRK::ClearBit(uint32 bit, const char* bitName, const char* location)
{
    const uint32 old = m_Output.load();
    // A bit that is already clear leaves the marks alone, so clearing twice causes no second
    // rebuild.
    if (!(old & bit)) {
        return;
    }
    m_Output.store(old & ~bit);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_Output.%s= %d, set m_OutputChanged to true", bitName,
                     0);
    m_SettingsChanged.store(true);
    ApplyParam::MarkOutputChanged(*this);
}

void SensorSilvarnPRK::ClearOutputInfo()
{
    static const char* const kLocation = "SensorSilvarnPRK::ClearOutputInfo";
    ClearBit(oAddTimestamp, "oAddTimestamp", kLocation);
    ClearBit(oAddTemperature, "oAddTemperature", kLocation);
    ClearBit(oDistance1, "oDistance1", kLocation);
    // One rebuild after the three bits; if none of them was set and no mark was pending, it
    // returns at once.
    CalcTransmittedData();
}

ERR_CODE SensorSilvarnPRK::GetTransmittedDataInfo(ParamExchange& params)
{
    int32 count = 0;
    // Values are described only for the RS422 output; otherwise the count stays 0 and the loop
    // does not run.
    if (m_DataOutInterface.load() == 1) {
        count = ValsPerFrameInRingBuffer();
        if (count < 0) {
            count = 0;
        }
    }
    struct Description {
        const char* name;
        const char* rawUnit;
        const char* scaledUnit;
        double rawMin;
        double rawMax;
        double view;
        int32 major;
    };
    // Picked by output number, so the rows have to stay in the order distance, timestamp,
    // temperature. The degree sign has a literal of its own because "\xB0C" would be read as a
    // single hex escape.
    static const Description kDescriptions[kMaxValues] = {
        {"Distance", "", "mm", 0.0, 1500000.0, 1500.0, 1},
        {"Additional Timestamp", "ms", "s", 0.0, 134217727.0, 0.0, 0},
        {"Additional Temperature", "",
         "\xC2\xB0"
         "C",
         -2000.0, 2000.0, 0.0, 0},
    };
    for (int32 n = 1; n <= count; ++n) {
        // Values are numbered from 1 for the caller but places from 0.
        const int32 output = ValueOutputIndex(n - 1);
        if (output < 0 || output >= kMaxValues) {
            continue;
        }
        const Description& d = kDescriptions[output];
        // The scaled limits come from the same function as the measurements and so cannot drift
        // from them: 1500000 gives 150000.0 mm, and -2000 survives the sign extension and gives
        // -200.0 °C.
        const double a = RawToScaled(int32(d.rawMin), output);
        const double b = RawToScaled(int32(d.rawMax), output);
        AddTransmittedValueInfo(params, n, output, d.major, d.name, "", d.rawUnit, d.scaledUnit, "", d.rawMin, d.rawMax,
                                d.view, a < b ? a : b, a < b ? b : a);
    }
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

ERR_CODE SensorSilvarnPRK::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    params.SetParameter("SA_ROICmd", XJStringA(), true);
    params.SetParameter("SA_ROIParameter", XJStringA(), true);
    params.SetParameter("SA_ROIMax", int32_t(0), true);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

ERR_CODE SensorSilvarnPRK::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 20.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVQ::GetSensorProperties(params);
}

// ---------------------------------------------------------------------------
// Opening and automatic setup

ERR_CODE SensorSilvarnPRK::Open(ParamExchange& params)
{
    // Only a closed sensor forgets its outputs. Opening one that is already open must not empty
    // the list its running measurement is decoded with.
    if (!m_SensorOpen.load()) {
        for (std::atomic<int32>& output : m_TransmittedOutputs) {
            output.store(-1);
        }
        m_Output.store(0);
    }
    return SensorVQ::Open(params);
}

ERR_CODE SensorSilvarnPRK::InitAtOpen(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorSilvarnPRK::InitAtOpen";
    const bool fromFinder = params.ExtractParameterBool("CP_CallFromSensorFinder", false, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"CP_CallFromSensorFinder\", false)");
    HWInterface* cmd = CmdHWDev();
    const bool cmdOpen = cmd && cmd->IsOpen();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms], callFromSensorFinder= %s, cmdIFOpen= %s",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout), SlvTimeoutValue(specialTimeout),
                     BoolToText(fromFinder), BoolToText(cmdOpen));
    // Needs an open command interface to ask over, and a search for sensors must not change the
    // settings of what it finds.
    if (cmdOpen && !fromFinder) {
        // An ASCII data output (RS422_ASCII, 7) is switched to the binary one.
        bool ascii = false;
        XJStringA answers;
        if (CheckDataOutInterface(params, 7, &ascii, &answers, specialTimeout) != ERR_NOERROR) {
            // Failing to find out the data output does not stop the opening: the errors are
            // cleared, and the flag is reset in case it was set before the failure.
            ClearUnreadErrors(kLocation, "(CheckDataOutInterface)", false);
            ascii = false;
        }
        if (ascii) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "Call sensor command Set_DataOutInterface (RS422)");
            // An exchange of its own, so that the command's parameters do not mix with those of
            // the open call.
            ParamExchange switched;
            // Failing here does end the opening, because the frames would then not be the binary
            // ones that the decoder expects.
            if (SetDataOutInterface(switched, 1, true, &answers, specialTimeout) != ERR_NOERROR) {
                return ShowSensorError(__FILE__, __LINE__,
                                       "SetDataOutInterface (answers, RS422, true, &allAnswers, specialTimeout)");
            }
        }
    }
    // Names ZKSensor directly, so a version of this step in SensorVQ is not run.
    return ZKSensor::InitAtOpen(params, specialTimeout);
}

ERR_CODE SensorSilvarnPRK::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorSilvarnPRK::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     SlvTimeoutValue(specialTimeout));
    SHOW_SENSOR_ERROR(SensorVQ::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_SENSOR) {
        // Stays -1 if the power cannot be read. As an unsigned number that is far above 2, so the
        // laser is switched only from a known OFF or ON and not when the state is unknown or
        // already MEASURE.
        int32 power = -1;
        GetLaserPower(&power, &answer, specialTimeout, -1);
        // OFF (0) or ON (1): the laser goes to its measuring mode.
        if (uint32(power) < 2u) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Set_LaserPower (2)");
            SHOW_SENSOR_ERROR(SetLaserPower(&params, 2, &answer, specialTimeout, -1));
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Commands the driver carries out

ERR_CODE SensorSilvarnPRK::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // The check for a running firmware update applies to each command but the two that belong to
    // the update itself.
    if (index != SensorCmdIndex::PrepareUpdateFirmware && index != SensorCmdIndex::StartUpdateFirmware) {
        SHOW_SENSOR_ERROR(IsUpdateFirmwareProcessActive(params));
    }
    if (command == "Get_FirmwareVersion") {
        return GetFirmwareVersion(params, specialTimeout);
    }
    if (command == "Set_FactoryDefaults") {
        return SetFactoryDefaults(params, specialTimeout);
    }
    return SensorVQ::CheckInternalCommand(params, command, specialTimeout);
}

// Asks the module with Get_Info in an exchange of its own, copies the answer to the caller and
// makes the CA_ values from it.
ERR_CODE SensorSilvarnPRK::GetFirmwareVersion(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorSilvarnPRK::GetFirmwareVersion";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange info{XJStringA("Get_Info")};
    info.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, info, specialTimeout));
    // Removed before the copy, so that the raw text of the inner command does not reach the caller
    // as the answer to Get_FirmwareVersion.
    info.RemoveParameter("SA_CompleteAnswer");
    params.CopyParameters(info, true);
    XJStringA version;
    // The version is required and ends the method if it is missing; the fields read below are
    // optional and give an empty text.
    SHOW_SENSOR_ERROR(info.ExtractParameter("SA_Softwareversion", version, m_SensorErrorMsg, true));
    params.SetParameter("CA_FirmwareVersion", version, true);
    ErrorMsgNoError ignored;
    auto field = [&](const char* name) {
        XJStringA value;
        info.ExtractParameter(name, value, ignored, false);
        return value;
    };
    XJStringA text;
    text.FormatAppend("Sensor type:             \t%s\r\n", field("SA_Sensor").c_str());
    text.FormatAppend("Firmware version :       \tV%s\r\n", version.c_str());
    const XJStringA boot = field("SA_BootVersion");
    // The one line that is left out altogether when its field is empty.
    if (!boot.IsEmpty()) {
        text.FormatAppend("Bootloader version:      \tV%s\r\n", boot.c_str());
    }
    text.FormatAppend("Hardware revision:       \t%s\r\n", field("SA_HardwareRevision").c_str());
    text.FormatAppend("Article number:          \t%s\r\n", field("SA_ArticleNumber").c_str());
    text.FormatAppend("Serial number:           \t%s\r\n", field("SA_SerialNumber").c_str());
    text.FormatAppend("Option:                  \t%s", field("SA_Option").c_str());
    params.SetParameter("CA_VersionDescription", text, true);
    params.SetParameter("CA_ShortVersion", XJStringA::FormatS("FW%s", version.c_str()), true);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorSilvarnPRK::SetFactoryDefaults(ParamExchange& params, double* specialTimeout)
{
    ParamExchange local{XJStringA("Set_Default")};
    // 0 is "ALL" in kSlvDefaultTypes, so building the command also sets CP_InterfaceParamsChange
    // to 1.
    local.SetParameter("SP_DefaultType", int32_t(0), true);
    local.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    return CallSensorCmd("SensorSilvarnPRK::SetFactoryDefaults", params, local, specialTimeout);
}

// ---------------------------------------------------------------------------
// Setup files

bool SensorSilvarnPRK::BuildIfParams(XJStringA& text, int32, double* specialTimeout)
{
    // The baud rate is the only interface setting written to a setup file.
    return GenSetupLine(text, "Get_Baudrate", specialTimeout);
}

int32 SensorSilvarnPRK::GetStoredSetupCount(XJStringA&, double*)
{
    return 1;
}

bool SensorSilvarnPRK::LoadSetup(XJStringA& text, int32, XJStringA& header, bool withInterface, double* specialTimeout)
{
    static const char* const kLocation = "SensorSilvarnPRK::LoadSetup";
    header = "\r\n# Stored Setup\r\n";
    ParamExchange outer;
    // The interface parameters are loaded first and only on request. A failure is noted in the
    // text by AddSensorSetupError, and the measuring parameters are then not loaded.
    if (withInterface) {
        ParamExchange local{XJStringA("Load_InterfaceParameters")};
        if (CallSensorCmd(kLocation, outer, local, specialTimeout) != ERR_NOERROR) {
            return AddSensorSetupError(text, "Load_InterfaceParameters");
        }
    }
    ParamExchange local{XJStringA("Load_MeasureParameters")};
    if (CallSensorCmd(kLocation, outer, local, specialTimeout) != ERR_NOERROR) {
        return AddSensorSetupError(text, "Load_MeasureParameters");
    }
    return true;
}

bool SensorSilvarnPRK::AddSaveSetupCommand(XJStringA& text, int32, double*)
{
    // The counterpart of the Load_MeasureParameters above: interface parameters are not saved by
    // this line.
    return AppendSetupCommandLine(text, "Save_MeasureParameters", nullptr, false);
}
