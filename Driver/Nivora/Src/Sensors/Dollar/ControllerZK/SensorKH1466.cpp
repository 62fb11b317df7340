/*
 * Drives a dollar-command controller by tables: one describes how each command carries its
 * parameters, others name the keys in its list answers. BuildCommand looks up the row and writes
 * the wire bytes, InterpretAnswer and InterpretKH1466List turn replies into SA_ parameters, and
 * ApplySensorParams copies these into members such as m_TriggerMode, m_SRIndex and m_Range. The
 * rate calculations, the trigger queries and the scaling of 3-byte raw values work from those
 * members, so Get_Settings and Get_SensorInfo have to be read and applied before their results
 * mean anything. What is not covered here goes to SensorZK.
 */
#include "Src/Sensors/Dollar/ControllerZK/SensorKH1466.h"

#include "Base/DriverUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/FrameDecoders.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/ValueScalePlan.h"
#include "Src/Sensors/Dollar/ControllerZK/ZKCommandIndex.h"
#include "Src/Sensors/Dollar/DollarCommandLine.h"

#include <algorithm>
#include <cstring>
#include <string>

NIVORA_REGISTER_SENSOR_CLASS(28, SensorKH1466);

namespace {

const char* const kKH1466BuildLocation = "SensorKH1466::BuildCommand";

// How a command of this class's own set carries its parameters.
enum class KH1466Param {
    None,        // the keyword alone
    Decimal,     // one int32 in decimal
    Four,        // one int32 as four digits
    Optional,    // one int32, left out when it is -1
    Text,        // a text field, trimmed and unquoted
    Three,       // three int32 joined by ";"
    Block,       // bytes of a fixed length
    IndexBlock,  // a decimal index right before bytes of a fixed length
};

// One row tells BuildCommand all it needs for a command. Rows are filled by position, so fields a
// kind does not use are written as nullptr or 0. BuildCommand passes the names on without testing
// them: a row must supply each name that its kind reads.
struct KH1466Command {
    SCmd_t index;
    KH1466Param kind;
    const char* first;   // the (first) parameter
    const char* second;  // the second and third of Three, the block of IndexBlock
    const char* third;
    // The exact byte count for Block and IndexBlock, not a maximum. lengthText repeats the number
    // for the user, so the two have to be changed together.
    int32 blockLength;
    const char* lengthText;
    double timeout;  // at least this answer time-out (ms), 0: the default
    double wait;     // ms to wait before the answer, 0: none
};

// BuildCommand looks here before it asks the base class, so adding a row replaces the base class's
// encoding of that command. Each index should appear once, since the lookup stops at the first
// match.
const KH1466Command kKH1466Commands[] = {
    {ZKCmd::SetMeasureCnt, KH1466Param::Four, "SP_MeasureCount", nullptr, nullptr, 0, nullptr, 0, 0},
    {ZKCmd::SetMeasureMode, KH1466Param::Decimal, "SP_MeasureMode", nullptr, nullptr, 0, nullptr, 0, 0},
    {ZKCmd::SetTextField, KH1466Param::Text, "SP_TextField", nullptr, nullptr, 0, nullptr, 200, 0},
    {ZKCmd::SetDefaults, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 0, 750},
    {ZKCmd::GetControllerTemp, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 400, 0},
    {ZKCmd::GetSensorTemp, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 200, 0},
    {ZKCmd::SetPoti, KH1466Param::Three, "SP_NullPoti", "SP_GainPoti", "SP_LinPoti", 0, nullptr, 0, 0},
    {ZKCmd::SavePoti, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 200, 0},
    {ZKCmd::SetApplYScale, KH1466Param::Three, "SP_ApplicationScaleMode", "SP_ApplicationYMin", "SP_ApplicationYMax", 0,
     nullptr, 0, 0},
    {ZKCmd::SetApplDispMode, KH1466Param::Decimal, "SP_ApplicationDisplayMode", nullptr, nullptr, 0, nullptr, 0, 0},
    {ZKCmd::SetCalibTarget, KH1466Param::Decimal, "SP_CalibTarget", nullptr, nullptr, 0, nullptr, 0, 750},
    {ZKCmd::GetCalibProgress, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 200, 0},
    {ZKCmd::SetCalibStart, KH1466Param::Optional, "SP_CalibStart", nullptr, nullptr, 0, nullptr, 200, 0},
    {ZKCmd::SetCalibEnd, KH1466Param::Optional, "SP_CalibEnd", nullptr, nullptr, 0, nullptr, 200, 0},
    {ZKCmd::SetCalibMid, KH1466Param::Optional, "SP_CalibMid", nullptr, nullptr, 0, nullptr, 0, 0},
    {ZKCmd::ExitCalib, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 0, 750},
    {ZKCmd::SetFactoryCalib, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 0, 750},
    {ZKCmd::GetBootLoaderMode, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 0, 0},
    {ZKCmd::GetBootLoaderVer, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 0, 0},
    {ZKCmd::GetFirmwareVer, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 0, 0},
    {ZKCmd::EraseFlash, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 4000, 0},
    {ZKCmd::WriteSensor, KH1466Param::Block, "SP_SensorData", nullptr, nullptr, 128,
     "Length of parameter SP_SensorData must be 128 bytes!", 0, 2500},
    {ZKCmd::ReadSensor, KH1466Param::None, nullptr, nullptr, nullptr, 0, nullptr, 0, 750},
    {ZKCmd::WriteAnalogEEPROMx, KH1466Param::IndexBlock, "SP_AnalogEEPROMIndex", "SP_AnalogEEPROMData", nullptr, 128,
     "Length of parameter SP_AnalogEEPROMData must be 128 bytes!", 0, 750},
    {ZKCmd::ReadAnalogEEPROMx, KH1466Param::Decimal, "SP_AnalogEEPROMIndex", nullptr, nullptr, 0, nullptr, 0, 750},
    {ZKCmd::WriteSensorParam, KH1466Param::Block, "SP_SensorParamData", nullptr, nullptr, 78,
     "Length of parameter SP_SensorParam must be 78 bytes!", 0, 0},
    {ZKCmd::WriteAnalogParamX, KH1466Param::IndexBlock, "SP_AnalogParamIndex", "SP_AnalogParamData", nullptr, 128,
     "Length of parameter SP_AnalogParamData must be 128 bytes!", 0, 0},
    {ZKCmd::ReadAnalogParamX, KH1466Param::Decimal, "SP_AnalogParamIndex", nullptr, nullptr, 0, nullptr, 0, 0},
    {ZKCmd::WriteIndex, KH1466Param::Block, "SP_IndexData", nullptr, nullptr, 20,
     "Length of parameter SP_IndexData must be 20 bytes!", 0, 0},
    {ZKCmd::WriteIndexDigital, KH1466Param::Block, "SP_DigitalIndexData", nullptr, nullptr, 128,
     "Length of parameter SP_DigitalIndexData must be 128 bytes!", 0, 0},
    {ZKCmd::SetMultiplexer, KH1466Param::Decimal, "SP_Multiplexer", nullptr, nullptr, 0, nullptr, 750, 0},
};

const KH1466Command* FindKH1466Command(SCmd_t index)
{
    for (const KH1466Command& c : kKH1466Commands) {
        if (c.index == index) {
            return &c;
        }
    }
    // A command outside the table is no error; BuildCommand then tries the base class.
    return nullptr;
}

// How a list entry's value is read.
enum class KH1466Value { Text, Decimal, Rest };

struct KH1466ListKey {
    // Matched as a prefix, with the value directly behind it, as in "SN1234;". If one key ever
    // becomes the beginning of another, the longer one has to stand first in its table.
    const char* key;
    const char* name;
    KH1466Value kind;
};

// The name is read as Rest, so it may contain ";" itself. It takes everything to the end of the
// answer, and a key behind it would become part of the name.
const KH1466ListKey kKH1466ControllerKeys[] = {
    {"SN", "SA_ControllerSerialNumber", KH1466Value::Text},  {"PC", "SA_ControllerProductCode", KH1466Value::Text},
    {"RI", "SA_ControllerRevisionIndex", KH1466Value::Text}, {"SW", "SA_ControllerSoftwareVersion", KH1466Value::Text},
    {"OP", "SA_ControllerOption", KH1466Value::Decimal},     {"NM", "SA_ControllerName", KH1466Value::Rest},
};
// The wire keys partly equal those of the controller and cable lists, but the parameter names
// differ, so several answers can share one ParamExchange without overwriting each other. NM ends
// at ";" here, which leaves keys behind the name readable. SMR and EMR give the start and end from
// which ApplySensorParams derives m_Range.
const KH1466ListKey kKH1466SensorKeys[] = {
    {"SN", "SA_SensorSerialNumber", KH1466Value::Text},
    {"PC", "SA_SensorProductCode", KH1466Value::Text},
    {"RI", "SA_SensorRevisionIndex", KH1466Value::Text},
    {"OP", "SA_SensorOption", KH1466Value::Decimal},
    {"NM", "SA_SensorName", KH1466Value::Text},
    {"L", "SA_SensorCableLength", KH1466Value::Decimal},
    {"SMR", "SA_SensorStartMeasRange", KH1466Value::Decimal},
    {"MMR", "SA_SensorMidMeasRange", KH1466Value::Decimal},
    {"EMR", "SA_SensorEndMeasRange", KH1466Value::Decimal},
};
const KH1466ListKey kKH1466CableKeys[] = {
    {"SN", "SA_CableSerialNumber", KH1466Value::Text},  {"PC", "SA_CableProductCode", KH1466Value::Text},
    {"RI", "SA_CableRevisionIndex", KH1466Value::Text}, {"OP", "SA_CableOption", KH1466Value::Decimal},
    {"L", "SA_CableLength", KH1466Value::Decimal},
};
// The names match those that InterpretAnswer sets for the single queries, for example
// SA_MeasureMode for MMD and SA_MeasureCount for VTT, so ApplySensorParams reads the same
// parameter whichever command brought the value. ETF takes the rest of the answer, as a free text
// may contain ";".
const KH1466ListKey kKH1466SettingsKeys[] = {
    {"MMD", "SA_MeasureMode", KH1466Value::Decimal},  {"AVT", "SA_AvrType", KH1466Value::Decimal},
    {"SRA", "SA_SRIndex", KH1466Value::Decimal},      {"AVN", "SA_AvrNbr", KH1466Value::Decimal},
    {"VTT", "SA_MeasureCount", KH1466Value::Decimal}, {"TAR", "SA_CalibTarget", KH1466Value::Decimal},
    {"ETF", "SA_TextField", KH1466Value::Rest},
};
const KH1466ListKey kKH1466StatusKeys[] = {
    {"CBL", "SA_CableCnt", KH1466Value::Decimal},
    {"ATR", "SA_AvailableTargets", KH1466Value::Decimal},
};

// A ";"-separated list of key fields; a key this driver does not know is
// passed over with its whole field.
ERR_CODE InterpretKH1466List(ErrorMsg& err, const char* location, const char* cursor, int32 bytesLeft,
                             ParamExchange& params, const KH1466ListKey* keys, size_t keyCount)
{
    // Requires that the text ends exactly where the count says. A NUL inside the answer makes
    // strlen shorter than bytesLeft and is refused here, so the parsing below can rely on a
    // terminator at end. A length of 0 passes and yields no parameters.
    if (!cursor || bytesLeft < 0 || int32(std::strlen(cursor)) != bytesLeft) {
        return err.SetError(ERR_UNKNOWN_SENSOR_ANSWER, location, "Sensor answer length does not match");
    }
    const char* p = cursor;
    const char* const end = cursor + bytesLeft;
    // Each round takes one field. For "MMD1;SRA2" with the settings keys, the first round stores
    // SA_MeasureMode = 1 and steps over the ";", the second stores SA_SRIndex = 2 and reaches the
    // end.
    while (p < end) {
        SkipWhitespace(p);
        if (p >= end) {
            break;
        }
        const KH1466ListKey* key = nullptr;
        for (size_t k = 0; k < keyCount; ++k) {
            const size_t length = std::strlen(keys[k].key);
            // The length test comes first, so a key cut off at the end of the answer counts as
            // unknown and is not compared beyond the text.
            if (size_t(end - p) >= length && std::strncmp(p, keys[k].key, length) == 0) {
                key = &keys[k];
                break;
            }
        }
        if (!key) {
            SkipToken(p, ";");
            continue;
        }
        p += std::strlen(key->key);
        switch (key->kind) {
        case KH1466Value::Text:
            params.SetParameter(key->name, ExtractToken(p, ";"), true);
            // Goes straight to the next round of the while loop and so bypasses the separator step
            // below the switch, which serves the decimal values.
            continue;
        case KH1466Value::Rest:
            params.SetParameter(key->name, XJStringA(p, int(end - p)), true);
            p = end;
            continue;
        case KH1466Value::Decimal: {
            int32 v = 0;
            // A known key without a number ends the whole read with an error; entries stored
            // before it stay in params.
            if (!ParseDecimalInt(p, v)) {
                return SetMissingAnswerParamError(err, location, key->name);
            }
            params.SetParameter(key->name, int32_t(v), true);
            break;
        }
        }
        if (p < end && *p == ';') {
            ++p;
        }
    }
    // Hands back the code that err holds, so an error already recorded there before the call is
    // reported too.
    return err.GetErrorCode();
}

}  // namespace

SensorKH1466::SensorKH1466(XJLogFileList& parentLogs) : SensorZK(parentLogs)
{
    m_WholeFramesOnly = true;
}

// The keyword must stay the same here, in IsSetupRecordCommand and in AddSaveSetupCommand, which
// writes it; otherwise a written save line would not be recognised.
bool SensorKH1466::IsKH1466SetupLine(const XJStringA& command)
{
    return command == "Save_Settings";
}

ERR_CODE SensorKH1466::Open(ParamExchange& params)
{
    const bool wasOpen = IsSensorOpen();
    // The count and the identity texts are cleared when the sensor was closed, so nothing of a
    // previously connected device survives. This has to happen before the base class opens, or
    // values applied while opening would be wiped again. On a sensor that is already open they are
    // kept.
    if (!wasOpen) {
        m_MeasureCnt = 0;
        m_SensorName.Empty(true);
        m_SensorSerialNumber.Empty(true);
        m_SensorProductCode.Empty(true);
    }
    SHOW_SENSOR_ERROR(SensorZK::Open(params));
    SHOW_SENSOR_ERROR(params.ExtractParameter("IP_RemoteAddr", m_RemoteAddr, m_SensorErrorMsg, true));
    return VerifyNoSensorError();
}

ERR_CODE SensorKH1466::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "SensorKH1466::LogSensorInformation";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_ControllerInfo");
    // The outcome is not checked: a controller that fails to answer still gets the base class's
    // part of the log.
    TryCallSensorCmdByName(kLocation, "Get_ControllerInfo", text, nullptr);
    return SensorZK::LogSensorInformation(text);
}

// Reads the controller's information into the caller's params and takes the name from there, so
// the caller also receives the serial number and the other entries of the answer. A failed command
// ends the detection with its error code.
ERR_CODE SensorKH1466::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorKH1466::DetectSensor";
    const ERR_CODE r = CallSensorCmdWithParams(kLocation, params, "Get_ControllerInfo", specialTimeout);
    if (r != 0) {
        return r;
    }
    XJStringA name;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_ControllerName", name, m_SensorErrorMsg, true));
    return HandleDetectedDevice(params, name, findSimilarSensors, CheckSensorName(name.c_str()));
}

double SensorKH1466::CalcSamplerate()
{
    const int32 index = m_SRIndex.load();
    // Each index step doubles the rate: 0 gives 3600, 1 gives 7200 and 2 gives 14400. Index -1
    // stands for a setting not known yet and gives 0. Any other index leaves the stored rate as it
    // was.
    if (index >= 0 && index <= 2) {
        m_Samplerate.store(3600.0 * double(1 << index));
    } else if (index == -1) {
        m_Samplerate.store(0.0);
    }
    const double rate = m_Samplerate.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorKH1466::CalcSamplerate",
                     "this= %lpPtr, m_SRIndex= %d, return m_Samplerate (%.3f)", static_cast<void*>(this), int(index),
                     rate);
    return rate;
}

double SensorKH1466::CalcDatarate()
{
    static const char* const kLocation = "SensorKH1466::CalcDatarate";
    const int32 type = m_AvrType.load();
    const int32 number = m_AvrNbr.load();
    const int32 trigger = m_TriggerMode.load();
    const double samplerate = m_Samplerate.load();
    double rate = 0.0;
    // A rate is given when averaging type and number are known and the mode is 1, the continuous
    // one. In all other cases rate stays 0.0, because the values then arrive on triggers or the
    // settings have not been read.
    if (type != -1 && number != -1 && trigger == 1) {
        if (type == 3) {
            // Type 3 lowers the output rate by 2 * number + 3, that is by 3, 5, 7 or 9 for the
            // numbers 0 to 3. At 14400 and number 1 this gives 14400 / 5 = 2880. The other types
            // leave the sample rate unchanged.
            rate = samplerate / (2.0 * double(number) + 3.0);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "this= %lpPtr, m_AvrType= %d, m_AvrNbr= %d, m_TriggerMode= %d, m_Samplerate= %.3f, "
                             "return SetDatarate (%.3f)",
                             static_cast<void*>(this), int(type), int(number), int(trigger), samplerate, rate);
        } else {
            rate = samplerate;
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "this= %lpPtr, m_AvrType= %d, m_AvrNbr= %d, m_TriggerMode= %d, return SetDatarate "
                             "(m_Samplerate= %.3f)",
                             static_cast<void*>(this), int(type), int(number), int(trigger), samplerate);
        }
    } else {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "this= %lpPtr, m_AvrType= %d, m_AvrNbr= %d, m_TriggerMode= %d, m_Samplerate= %.3f, return "
                         "SetDatarate (0.0)",
                         static_cast<void*>(this), int(type), int(number), int(trigger), samplerate);
    }
    return SetDatarate(rate, false);
}

// Mode 1 delivers a steady stream and modes 2 to 5 deliver on a trigger. Mode 0 and the unknown -1
// count as stopped, so no arrival times are expected from a sensor whose mode has not been read.
int32 SensorKH1466::DataArrivingModeOfTrigger(int32 triggerMode)
{
    if (triggerMode == 1) {
        return TimestampHelper::Continuous;
    }
    if (triggerMode >= 2 && triggerMode <= 5) {
        return TimestampHelper::SingleTriggered;
    }
    return TimestampHelper::Stopped;
}

// Maps the raw full scale onto the width of the measuring range: with m_Range at 2000, a
// full-scale raw value gives 2000 and half of it 1000. The start of the range is not added. A
// range of 0 returns the raw number as it is, since scaling would turn every value into 0.
double SensorKH1466::RawToScaled(int32 rawValue, int32)
{
    const double range = m_Range.load();
    return range != 0.0 ? double(rawValue) * range / kRawFullScale : double(rawValue);
}

double SensorKH1466::ScaleRawValue(int32 rawValue, int32, double)
{
    return RawToScaled(rawValue, 0);
}

// RawToScaled as one plan for a whole conversion (the range read once).
bool SensorKH1466::PlanValueScale(int32, ValueScalePlan& plan)
{
    const double range = m_Range.load();
    // Has to follow RawToScaled in both cases: the ratio 1.0 to 1.0 is its unscaled result for a
    // range of 0. If the two differed, a value would depend on the way it was converted.
    plan = range != 0.0 ? ValueScalePlan::Scaled(range, kRawFullScale) : ValueScalePlan::Scaled(1.0, 1.0);
    return true;
}

bool SensorKH1466::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    return FrameDecoders::FindFrameStart3Byte(data, count, position, 28, 1);
}

int32 SensorKH1466::FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame)
{
    return FrameDecoders::FramesAt3Byte(data, count, position, bytesPerFrame);
}

int32 SensorKH1466::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    // There is no second quantity beside the distance, so the caller's variable is set to a
    // defined zero.
    companion = 0.0;
    return FrameDecoders::Decode3ByteValue(data, position);
}

// Each value takes three bytes on the wire, as decoded by ExtractRawValue, so two values would
// make a frame of 6 bytes.
int32 SensorKH1466::BytesPerFrameFromSensor()
{
    return 3 * ValsPerFrameFromSensor();
}

// Catches the commands that a driver routine carries out and leaves the others to the base class.
// For the analog images one routine serves two memories; the bool is true for the EEPROM variant
// and false for the Param variant.
ERR_CODE SensorKH1466::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    if (command == "Update_Firmware") {
        return UpdateFirmware(params, specialTimeout);
    }
    if (command == "Read_AnalogParam" || command == "Read_AnalogEEPROM") {
        return ReadAnalogImage(params, command == "Read_AnalogEEPROM", specialTimeout);
    }
    if (command == "Write_AnalogParam" || command == "Write_AnalogEEPROM") {
        return WriteAnalogImage(params, command == "Write_AnalogEEPROM", specialTimeout);
    }
    return SensorZK::CheckInternalCommand(params, command, specialTimeout);
}

// Get_Settings brings the rate index, averaging and measure mode that the rate calculations need.
// Get_SensorInfo brings the start and end of the range, without which RawToScaled has no new range
// to scale with.
ERR_CODE SensorKH1466::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    return SetupWithReadings("SensorKH1466::AutomaticSetup", params, mode, answer, specialTimeout,
                             {"Get_Settings", "Get_SensorInfo"},
                             "Call sensor commands Get_Settings and Get_SensorInfo");
}

ERR_CODE SensorKH1466::GetTransmittedDataInfo(ParamExchange& params)
{
    // Collects a line for each identity text that is known. The texts come from an applied
    // Get_SensorInfo; before that they are empty after opening, and the value is described without
    // them instead of with blank entries.
    XJStringA info;
    if (!m_SensorName.IsEmpty()) {
        info.FormatAppend("SensorName=%s\r\n", m_SensorName.c_str());
    }
    if (!m_SensorSerialNumber.IsEmpty()) {
        info.FormatAppend("SerialNumber=%s\r\n", m_SensorSerialNumber.c_str());
    }
    if (!m_SensorProductCode.IsEmpty()) {
        info.FormatAppend("ProductCode=%s\r\n", m_SensorProductCode.c_str());
    }
    params.SetParameter("IA_ValuesPerFrame", int32_t(1), true);
    AddTransmittedValueInfo(params, 1, 0, 1, "Distance", "", "", "\xC2\xB5m", info.c_str(), 0.0, kRawFullScale, -0.005,
                            -1.0, -1.0);
    return SensorZK::GetTransmittedDataInfo(params);
}

bool SensorKH1466::LoadSetup(XJStringA& text, int32, XJStringA& header, bool, double* specialTimeout)
{
    // Set before the command is sent, so the caller has the heading even when reading the stored
    // settings fails and text receives the error.
    header = "\r\n# Stored Setup\r\n";
    if (CallSensorCmdByName("SensorKH1466::LoadSetup", "Read_Settings", specialTimeout) != 0) {
        return AddSensorSetupError(text, "Read_Settings");
    }
    return true;
}

bool SensorKH1466::IsSetupRecordCommand(const XJStringA& command)
{
    // Its stored settings are saved by another name than the family's.
    return command == "Save_Settings" || ZKSensor::IsSetupRecordCommand(command);
}

bool SensorKH1466::AddSaveSetupCommand(XJStringA& text, int32, double*)
{
    return AppendSetupCommandLine(text, "Save_Settings", nullptr, false);
}

// Mode 1 is the one mode that counts as no trigger. The answer normally comes from m_TriggerMode
// without any traffic to the sensor.
ERR_CODE SensorKH1466::IsTriggerModeActive(ParamExchange& params, double* specialTimeout)
{
    // The mode is not known yet. The settings are requested through a separate exchange, so their
    // parameters do not mix with the caller's; the MMD entry of the answer is what ends up in
    // m_TriggerMode.
    if (m_TriggerMode.load() == -1) {
        ParamExchange local{XJStringA("Get_Settings")};
        SHOW_SENSOR_ERROR(CallSensorCmd("SensorKH1466::IsTriggerModeActive", params, local, specialTimeout));
    }
    params.SetParameter("CA_TriggerModeActive", int32_t(m_TriggerMode.load() != 1 ? 1 : 0), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorKH1466::DisableTriggerMode(ParamExchange& params, double* specialTimeout)
{
    // An unknown mode (-1) also leads to the command, as the sensor may be waiting for triggers.
    // In mode 1 nothing is sent.
    if (m_TriggerMode.load() != 1) {
        ParamExchange local{XJStringA("Set_MeasureMode")};
        local.SetParameter("SP_MeasureMode", int32_t(1), true);
        SHOW_SENSOR_ERROR(CallSensorCmd("SensorKH1466::DisableTriggerMode", params, local, specialTimeout));
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorKH1466::GetSensorProperties(ParamExchange& params)
{
    // Equals 3600 * 4, the rate that CalcSamplerate gives for its highest index 2; the two have to
    // be changed together.
    params.SetParameter("CA_MaximumDatarate", 14400.0, false);
    return SensorZK::GetSensorProperties(params);
}

// Writes "$", the keyword, the parameter bytes and a carriage return. Parameters are collected in
// a buffer of their own and command is filled at the very end, so a command from the table that
// fails on a parameter leaves the caller's buffer untouched.
ERR_CODE SensorKH1466::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    const KH1466Command* own = FindKH1466Command(index);
    if (!own) {
        const ERR_CODE r = SensorZK::BuildCommand(params, command);
        // The base class's result stands unless it says "not supported" without recording an
        // error. In that case the command is taken to have no parameters and goes out as its
        // keyword alone.
        if (r != ERR_FUNCTION_NOT_SUPPORTED || m_SensorErrorMsg.HasError()) {
            return r;
        }
        const XJStringA line = XJStringA("$") + keyword + "\r";
        command = XJBinaryBuffer(line.c_str(), line.GetLength());
        return VerifyNoSensorError();
    }
    // Timeout and wait go into params, not into the command bytes, and are meant for whoever sends
    // the command. A 0 in the table leaves the settings of the exchange alone.
    if (own->timeout > 0.0) {
        SetInternalAnswerTimeout(params, own->timeout, 0);
    }
    if (own->wait > 0.0) {
        params.SetParameter("CP_SleepBeforeSensorAnswer", own->wait, false);
    }
    // The parameter text may carry binary blocks: it is kept with its length.
    XJBinaryBuffer text;
    auto appendText = [&text](const XJStringA& part) { text.Append(part.c_str(), part.GetLength()); };
    auto appendBlock = [&](const char* name) {
        const XJBinaryBuffer& block = params.ExtractParameterBin(name, m_SensorErrorMsg);
        if (m_SensorErrorMsg.HasError()) {
            return;
        }
        // The bytes are sent raw, with neither a length nor an end mark, so a block of another
        // size is refused and not cut or padded.
        if (block.GetLength() != own->blockLength) {
            m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kKH1466BuildLocation, own->lengthText);
            return;
        }
        text.Append(block.c_str(), block.GetLength());
    };
    switch (own->kind) {
    case KH1466Param::None:
        break;
    case KH1466Param::Decimal:
        appendText(XJStringA::FormatS("%d", int(params.ExtractParameterInt(own->first, m_SensorErrorMsg))));
        break;
    // Pads to four digits: 25 goes out as "0025". ApplySensorParams accepts counts from 1 to 9999,
    // which fit this width.
    case KH1466Param::Four:
        appendText(XJStringA::FormatS("%04d", int(params.ExtractParameterInt(own->first, m_SensorErrorMsg))));
        break;
    case KH1466Param::Optional: {
        const int32 v = params.ExtractParameterInt(own->first, m_SensorErrorMsg);
        // -1 means "no value given": the keyword then goes out alone, while 0 is an ordinary value
        // and is sent.
        if (v != -1) {
            appendText(XJStringA::FormatS("%d", int(v)));
        }
        break;
    }
    case KH1466Param::Text: {
        XJStringA field;
        if (params.ExtractParameter(own->first, field, m_SensorErrorMsg, true)) {
            field.TrimLeft();
            field.TrimRight(true);
            // Checked after trimming, so what is tested is the text that would be sent. A carriage
            // return inside the field would end the command early, and the rest would reach the
            // sensor as a new one.
            if (HasControlByte(field)) {
                m_SensorErrorMsg.SetError(
                    ERR_WRONG_PARAMETER, kKH1466BuildLocation,
                    XJStringA::FormatS("Parameter '%s' must not contain CR, LF, NUL or other control characters!",
                                       own->first));
            }
            appendText(field);
        }
        break;
    }
    case KH1466Param::Three: {
        const int32 a = params.ExtractParameterInt(own->first, m_SensorErrorMsg);
        const int32 b = params.ExtractParameterInt(own->second, m_SensorErrorMsg);
        const int32 c = params.ExtractParameterInt(own->third, m_SensorErrorMsg);
        // Parameters 1, 0 and 100 become "1;0;100". The order is that of the table row: first,
        // second, third.
        appendText(XJStringA::FormatS("%d;%d;%d", int(a), int(b), int(c)));
        break;
    }
    case KH1466Param::Block:
        appendBlock(own->first);
        break;
    case KH1466Param::IndexBlock:
        // The index is followed by the block without a separator: index 3 gives the character "3"
        // and then the 128 raw bytes. indexedBlock in InterpretAnswer reads the same layout back.
        appendText(XJStringA::FormatS("%d", int(params.ExtractParameterInt(own->first, m_SensorErrorMsg))));
        appendBlock(own->second);
        break;
    }
    // One check serves all the kinds above. Extraction errors, a wrong block length and control
    // characters are only recorded there, and text may already hold a part that must not be sent.
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    command.Empty();
    command.Append("$", 1);
    command.Append(keyword.c_str(), keyword.GetLength());
    // Appended with its length, since a binary block may contain zero bytes at which a C string
    // would end.
    command.Append(text.c_str(), text.GetLength());
    command.Append("\r", 1);
    return VerifyNoSensorError();
}

// Maps raw 0 to -5, the middle to 0 and the full scale to +5 for channels 0, 1 and 3: at full
// scale (4 - 2) * 2.5 = 5. Channel 2 has the opposite sign, so raw 0 gives +5. For any other
// channel the raw number is returned unscaled.
double SensorKH1466::MultiplexerScaled(int32 channel, int32 raw)
{
    const double r = double(raw);
    if (channel == 0 || channel == 1 || channel == 3) {
        return (r / kRawFullScale * 4.0 - 2.0) * 2.5;
    }
    if (channel == 2) {
        return (r / kRawFullScale * 4.0 - 2.0) * -2.5;
    }
    return r;
}

ERR_CODE SensorKH1466::InterpretGetControllerInfo(const char* cursor, int32 bytesLeft, ParamExchange& params)
{
    return InterpretKH1466List(m_SensorErrorMsg, "SensorKH1466::InterpretGetControllerInfo", cursor, bytesLeft, params,
                               kKH1466ControllerKeys, sizeof kKH1466ControllerKeys / sizeof kKH1466ControllerKeys[0]);
}

ERR_CODE SensorKH1466::InterpretGetSensorInfo(const char* cursor, int32 bytesLeft, ParamExchange& params)
{
    return InterpretKH1466List(m_SensorErrorMsg, "SensorKH1466::InterpretGetSensorInfo", cursor, bytesLeft, params,
                               kKH1466SensorKeys, sizeof kKH1466SensorKeys / sizeof kKH1466SensorKeys[0]);
}

ERR_CODE SensorKH1466::InterpretGetCableInfo(const char* cursor, int32 bytesLeft, ParamExchange& params)
{
    return InterpretKH1466List(m_SensorErrorMsg, "SensorKH1466::InterpretGetCableInfo", cursor, bytesLeft, params,
                               kKH1466CableKeys, sizeof kKH1466CableKeys / sizeof kKH1466CableKeys[0]);
}

ERR_CODE SensorKH1466::InterpretGetSettings(const char* cursor, int32 bytesLeft, ParamExchange& params)
{
    return InterpretKH1466List(m_SensorErrorMsg, "SensorKH1466::InterpretGetSettings", cursor, bytesLeft, params,
                               kKH1466SettingsKeys, sizeof kKH1466SettingsKeys / sizeof kKH1466SettingsKeys[0]);
}

ERR_CODE SensorKH1466::InterpretGetStatus(const char* cursor, int32 bytesLeft, ParamExchange& params)
{
    // An empty status is refused here, although the list reader would accept a length of 0. The
    // code is returned directly, without an entry in m_SensorErrorMsg.
    if (!cursor || bytesLeft <= 0) {
        return ERR_WRONG_PARAMETER;
    }
    return InterpretKH1466List(m_SensorErrorMsg, "SensorKH1466::InterpretGetStatus", cursor, bytesLeft, params,
                               kKH1466StatusKeys, sizeof kKH1466StatusKeys / sizeof kKH1466StatusKeys[0]);
}

// CheckedAnswerValues supplies the command index and the text behind the keyword; the lambdas then
// read that text from the shared cursor p. They return an error code, which is gathered in r and
// tested once behind the switch.
ERR_CODE SensorKH1466::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorKH1466::InterpretAnswer";
    SCmd_t index = 0;
    XJStringA values;
    if (const ERR_CODE r = CheckedAnswerValues(params, index, values)) {
        return r;
    }
    const char* p = values.c_str();
    const int32 length = values.GetLength();
    auto missing = [&](const char* name) { return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name); };
    auto decimal = [&](const char* name) -> ERR_CODE {
        int32 v = 0;
        if (!ParseDecimalInt(p, v)) {
            return missing(name);
        }
        params.SetParameter(name, int32_t(v), true);
        return 0;
    };
    auto number = [&](const char* name) -> ERR_CODE {
        double v = 0.0;
        if (!ParseDouble(p, v)) {
            return missing(name);
        }
        params.SetParameter(name, v, true);
        return 0;
    };
    // Reads three numbers parted by one character each, as in "1;0;100". The separator is skipped
    // before the second and third number, and not at the end of the text, where p would leave the
    // string. Numbers read before a missing one stay in params.
    auto three = [&](const char* a, const char* b, const char* c) -> ERR_CODE {
        const char* names[] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            if (i > 0 && *p != '\0') {
                ++p;
            }
            const ERR_CODE r = decimal(names[i]);
            if (r != 0) {
                return r;
            }
        }
        return 0;
    };
    // Binary blocks: only the bytes received are taken.
    auto block = [&](const char* name, int32 from, int32 count) {
        // With 100 bytes received, from = 1 and count = 128, take is 99. If the answer is shorter
        // than from, the difference is negative; take becomes 0 and the pointer is held at the end
        // of the data.
        const int32 take = std::max(0, std::min(count, length - from));
        params.SetParameter(name, XJBinaryBuffer(values.c_str() + std::min(from, length), take), true);
    };
    auto indexedBlock = [&](const char* indexName, const char* dataName) {
        // The first byte is the index as one digit, so '3' - '0' gives 3, and the data start at
        // byte 1. An empty answer yields index 0 and an empty block.
        params.SetParameter(indexName, int32_t(length > 0 ? values.GetAt(0) - '0' : 0), true);
        block(dataName, 1, 128);
    };
    ERR_CODE r = 0;
    switch (index) {
    case ZKCmd::GetMeasureCnt:
        r = decimal("SA_MeasureCount");
        break;
    case ZKCmd::GetMeasureMode:
        r = decimal("SA_MeasureMode");
        break;
    case ZKCmd::GetTextField:
        params.SetParameter("SA_TextField", values, true);
        break;
    // The answer to setting the defaults lists the resulting settings, so it is read like
    // Get_Settings and the driver's values follow the reset without another query.
    case ZKCmd::SetDefaults:
    case ZKCmd::GetSettings:
        SHOW_SENSOR_ERROR(InterpretGetSettings(p, length, params));
        break;
    case ZKCmd::GetError:
        r = decimal("SA_Error");
        break;
    case ZKCmd::GetControllerInfoIND:
        SHOW_SENSOR_ERROR(InterpretGetControllerInfo(p, length, params));
        break;
    case ZKCmd::GetSensorInfo:
        SHOW_SENSOR_ERROR(InterpretGetSensorInfo(p, length, params));
        break;
    case ZKCmd::GetCableInfo1:
    case ZKCmd::GetCableInfo2:
        SHOW_SENSOR_ERROR(InterpretGetCableInfo(p, length, params));
        break;
    case ZKCmd::GetControllerTemp:
        r = number("SA_ControllerTemperature");
        break;
    case ZKCmd::GetSensorTemp:
        r = number("SA_SensorTemperature");
        break;
    case ZKCmd::DetectSensorChange:
        r = decimal("SA_SensorChanged");
        break;
    case ZKCmd::GetPoti:
        r = three("SA_NullPoti", "SA_GainPoti", "SA_LinPoti");
        break;
    case ZKCmd::GetApplYScale:
        r = three("SA_ApplicationScaleMode", "SA_ApplicationYMin", "SA_ApplicationYMax");
        break;
    case ZKCmd::GetApplDispMode:
        r = decimal("SA_ApplicationDisplayMode");
        break;
    case ZKCmd::GetCalibState:
        r = decimal("SA_CalibState");
        break;
    case ZKCmd::GetCalibTarget:
        r = decimal("SA_CalibTarget");
        break;
    case ZKCmd::GetCalibProgress:
        r = decimal("SA_CalibProgress");
        break;
    case ZKCmd::GetBootLoaderMode:
        r = decimal("SA_BootLoaderMode");
        break;
    case ZKCmd::GetBootLoaderVer:
        params.SetParameter("SA_BootLoaderVersion", ExtractToken(p, ";"), true);
        break;
    case ZKCmd::GetFirmwareVer:
        params.SetParameter("SA_FirmwareVersion", ExtractToken(p, ";"), true);
        break;
    case ZKCmd::ReadSensor:
        block("SA_SensorData", 0, 128);
        break;
    case ZKCmd::ReadAnalogEEPROMx:
        indexedBlock("SA_AnalogEEPROMIndex", "SA_AnalogEEPROMData");
        break;
    case ZKCmd::ReadSensorParam:
        block("SA_SensorParamData", 0, 78);
        break;
    case ZKCmd::ReadAnalogParamX:
        indexedBlock("SA_AnalogParamIndex", "SA_AnalogParamData");
        break;
    case ZKCmd::ReadIndex:
        block("SA_IndexData", 0, 20);
        break;
    case ZKCmd::ReadIndexDigital:
        block("SA_DigitalIndexData", 0, 128);
        break;
    case ZKCmd::GetButtonState:
        r = decimal("SA_ButtonState");
        break;
    // This setter has an answer worth reading: the channel, one separator and the raw value. Both
    // are parsed before anything is stored, so a half answer leaves no parameters behind.
    case ZKCmd::SetMultiplexer: {
        int32 channel = 0;
        int32 raw = 0;
        if (!ParseDecimalInt(p, channel)) {
            return missing("SA_Multiplexer");
        }
        if (*p != '\0') {
            ++p;
        }
        if (!ParseDecimalInt(p, raw)) {
            return missing("SA_RawValue");
        }
        params.SetParameter("SA_Multiplexer", int32_t(channel), true);
        params.SetParameter("SA_RawValue", double(raw), true);
        // The channel from the answer selects the formula, not the one that was requested.
        params.SetParameter("SA_ScaledValue", MultiplexerScaled(channel, raw), true);
        break;
    }
    default:
        return SensorZK::InterpretAnswer(params);
    }
    if (r != 0) {
        return r;
    }
    return VerifyNoSensorError();
}

// Takes the settings over into the members after a command. Set_ commands are applied from the SP_
// value that was sent, Get_ commands from the SA_ value that came back. The rate parameters go
// first, and the base class has its turn at the end, also for commands that have a case here.
ERR_CODE SensorKH1466::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "SensorKH1466");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorKH1466\")");
    // The status of this sensor is Get_Settings, below.
    static const RateLimits kRates{2, 3, RateLimits::OwnAvrNbrChangesData, RateLimits::NoStatus, 0, false};
    if (const ERR_CODE r = ApplyRateParams(parameters, classFuncParam, index, kRates)) {
        return r;
    }
    switch (index) {
    case ZKCmd::SetMeasureCnt:
        APPLY_INT_PARAM(parameters, "SP_MeasureCount", m_MeasureCnt, 1, 9999, "m_MeasureCnt= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        break;
    case ZKCmd::GetMeasureCnt:
        APPLY_INT_PARAM(parameters, "SA_MeasureCount", m_MeasureCnt, 1, 9999, "m_MeasureCnt= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        break;
    // The measure mode is kept in m_TriggerMode, which the rate calculation and the trigger
    // queries read. ApplyTriggerMode has to follow the store, so that the new mode is in place.
    // Setting the mode also marks the data as changed; the query below does not.
    case ZKCmd::SetMeasureMode:
        APPLY_INT_PARAM(parameters, "SP_MeasureMode", m_TriggerMode, 0, 5, "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        ApplyTriggerMode(classFuncParam);
        SetSensorDataChanged(parameters);
        break;
    case ZKCmd::GetMeasureMode:
        APPLY_INT_PARAM(parameters, "SA_MeasureMode", m_TriggerMode, 0, 5, "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        ApplyTriggerMode(classFuncParam);
        break;
    case ZKCmd::SetDefaults:
    case ZKCmd::GetSettings:
        // Restoring the defaults can change the data stream, while reading the settings cannot, so
        // the mark is limited to the first.
        if (index == ZKCmd::SetDefaults) {
            SetSensorDataChanged(parameters);
        }
        APPLY_INT_PARAM(parameters, "SA_SRIndex", m_SRIndex, 0, 2, "m_SRIndex= %d (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_AvrType", m_AvrType, 0, 3, "m_AvrType= %d (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_AvrNbr", m_AvrNbr, 0, 3, "m_AvrNbr= %d (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_MeasureMode", m_TriggerMode, 0, 5, "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_MeasureCount", m_MeasureCnt, 1, 9999, "m_MeasureCnt= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        ApplyTriggerMode(classFuncParam);
        break;
    case ZKCmd::GetSensorInfo: {
        int32 start = 0;
        int32 endRange = 0;
        const bool hasStart =
            parameters.ExtractParameter("SA_SensorStartMeasRange", start, 0, 100000, m_SensorErrorMsg, false);
        SHOW_SENSOR_ERROR_TEXT("SA_SensorStartMeasRange");
        const bool hasEnd =
            parameters.ExtractParameter("SA_SensorEndMeasRange", endRange, 0, 100000, m_SensorErrorMsg, false);
        SHOW_SENSOR_ERROR_TEXT("SA_SensorEndMeasRange");
        // The range is the difference of both limits, so it is replaced when the answer held both:
        // 1000 and 3000 give 2000. With one of them missing, m_Range keeps its value instead of
        // being computed from a 0 that was never received.
        if (hasStart && hasEnd) {
            m_Range.store(double(endRange - start));
            LogParamApplied(GetSensorLogs(), classFuncParam,
                            XJStringA::FormatS("m_Range= %.3f (from ", double(endRange - start)),
                            "SA_SensorEndMeasRange", ")");
            m_SettingsChanged.store(true);
        }
        APPLY_STR_PARAM(parameters, "SA_SensorName", m_SensorName, "m_SensorName= %s (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_STR_PARAM(parameters, "SA_SensorSerialNumber", m_SensorSerialNumber, "m_SensorSerialNumber= %s (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_STR_PARAM(parameters, "SA_SensorProductCode", m_SensorProductCode, "m_SensorProductCode= %s (from ",
                        ApplyParam::NoOutput)
        ENDIF
        break;
    }
    default:
        break;
    }
    return SensorZK::ApplySensorParams(parameters);
}
