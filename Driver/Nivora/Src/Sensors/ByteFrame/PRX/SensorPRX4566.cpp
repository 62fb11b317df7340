/*
 * Drives a sensor model that can measure continuously, measure on a trigger or send a video
 * signal. BuildCommand makes the frames, InterpretAnswer turns answers into parameters, and
 * ApplySensorParams stores speed, error output and trigger mode, from which CheckDataOn and
 * CalcSamplerate decide whether values flow and how fast. These members are -1 while unknown. The
 * computer's port has to follow the sensor's line rate, so SendDone, ReadAnswerDone and
 * InterpretAnswer each move it at the point where their command takes effect.
 */
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4566.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Interfaces/HWInterface.h"

#include <cmath>
#include <iterator>

NIVORA_REGISTER_SENSOR_CLASS(2, SensorPRX4566);

namespace {

// SetHWData looks a rate up here by its index, so the order of the entries matters as much as
// their values.
const int32 kPRX4566Baudrates[] = {115200, 57600, 19200, 9600};

constexpr int32 kPRX4566VideoRate = 115200;

// BuildCommand tests for 0x02C and kSetVideoMode before it searches this table, so a row for
// either code would have no effect.
const PRXCommandRow kPRX4566Commands[] = {
    {0x049, {}, 0.0, 3500.0, -1},
    {0x051, {"SP_MeasureMode"}, 0.0, 0.0, -1},
    {0x060, {"SP_Keylock"}, 0.0, 0.0, -1},
    {0x061, {"SP_EnableFlash"}, 800.0, 0.0, -1},
    {0x066, {"SP_Zero"}, 0.0, 0.0, -1},
    {0x075, {"SP_AvIndex"}, 0.0, 0.0, -1},
    {0x07D, {"SP_AvType"}, 0.0, 0.0, -1},
    {0x07E,
     {"SP_Upper_limit", "SP_Lower_limit", "SP_Upper_hysteresis", "SP_Lower_hysteresis", "SP_Master_value"},
     0.0,
     0.0,
     -1},
    {0x080, {"SP_SensorBaudrate"}, 1200.0, 0.0, -1},
    {0x081, {"SP_ErrorHandler"}, 0.0, 0.0, -1},
    {0x082, {"SP_Sync_TrgMode"}, 0.0, 0.0, -1},
    {0x085, {"SP_Speed"}, 0.0, 0.0, -1},
    {0x088, {"SP_ASCII"}, 0.0, 0.0, 1},
    {0x090, {"SP_OutputType"}, 800.0, 0.0, -1},
    {0x095, {"SP_ErrorOutput"}, 0.0, 0.0, -1},
    {0x0F1, {}, 3000.0, 0.0, -1},
};

}  // namespace

// Divides the desired rate by the smallest whole number that brings the load below the line's
// capacity. At 2500 values of 2 bytes with 10 bits each, the load is 50000 bits per second: 19200
// Bd gives floor(2.6) + 1 = 3 and so 833.3 values, while 115200 Bd gives a divisor of 1 and keeps
// 2500. A load exactly equal to the capacity is already divided by 2.
double PRXDatarateOfLine(double desired, double baudrate, int32 bitsPerByte, int32 bytesPerFrame)
{
    // An unknown line sets no limit, and the test also keeps a zero baudrate out of the division
    // below.
    if (baudrate <= 0.0 || bitsPerByte <= 0 || bytesPerFrame <= 0) {
        return desired;
    }
    const double carried =
        desired / (std::floor(double(bytesPerFrame) * desired * double(bitsPerByte) / baudrate) + 1.0);
    return carried < desired ? carried : desired;
}

SensorPRX4566::SensorPRX4566(XJLogFileList& parentLogs) : SensorPRX(parentLogs)
{
    m_RawMin.store(0);
    m_RawMax.store(16367);
    m_ErrorRawMin.store(16370);
    m_ErrorRawMax.store(16383);
    m_ClassName = "SensorPRX4566";
    m_AsciiTrailer = true;
}

// The sensor divides its 3 MHz clock down to the line rate.
double SensorPRX4566::RealSensorBaudrate(int32 nominalBaudrate)
{
    if (nominalBaudrate <= 0) {
        return ZKSensor::RealSensorBaudrate(nominalBaudrate);
    }
    // The divider must be a whole number, so the real rate is a little above the nominal one:
    // 115200 gives 26.04, cut to 26, and so about 115385 Bd; 9600 gives 312.5, cut to 312, and so
    // about 9615 Bd.
    return 3000000.0 / std::floor(3000000.0 / double(nominalBaudrate));
}

ERR_CODE SensorPRX4566::Open(ParamExchange& params)
{
    // Only a closed sensor loses its state. Clearing m_SavedBaudrate on a second Open during the
    // video mode would leave ReadAnswerDone without a rate to go back to.
    if (!IsSensorOpen()) {
        m_Speed.store(-1);
        m_ErrorOutput.store(-1);
        m_SyncTriggerMode.store(-1);
        m_OutputType.store(-1);
        m_SavedBaudrate.store(-1);
        m_VideoMode.store(false);
    }
    return SensorPRX::Open(params);
}

ERR_CODE SensorPRX4566::LogSensorInformation(XJStringA& text)
{
    return LogInfoAnswer("SensorPRX4566::LogSensorInformation", text);
}

ERR_CODE SensorPRX4566::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                               double* completeTimeout)
{
    static const char* const kLocation = "SensorPRX4566::InitAfterSensorCommand";
    LogInitEnter(kLocation, cmdIdx, warning, genericInit, completeTimeout);
    // Unlike a generic initialisation, which reads the settings in every case, 0x0F1 does so only
    // with the AUTO_SETUP_NIVORA bit set.
    if (genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) && cmdIdx == 0x0F1)) {
        SHOW_SENSOR_ERROR(ReadSettingsInto(params, kLocation, completeTimeout));
    }
    return ZKSensor::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, completeTimeout);
}

bool SensorPRX4566::CheckDataOn()
{
    // Output type 2 is the RS-422 output; another type, or -1 for unknown, means that no values
    // are expected on the line.
    if (m_VideoMode.load() || m_OutputType.load() != 2) {
        return false;
    }
    const int32 errorOutput = m_ErrorOutput.load();
    // This and the next test cover the trigger states for which CalcSamplerate gives a rate of 0.
    // An error output still at -1 passes both, and the base class decides.
    if ((errorOutput == 0 || errorOutput == 1) && m_SyncTriggerMode.load() == 2) {
        return false;
    }
    if (errorOutput == 2 || errorOutput == 3) {
        return false;
    }
    return ZKSensor::CheckDataOn();
}

double SensorPRX4566::CalcSamplerate()
{
    const int32 speed = m_Speed.load();
    const int32 errorOutput = m_ErrorOutput.load();
    const int32 sync = m_SyncTriggerMode.load();
    double rate = 0.0;
    // The rate stays 0 until all three settings are known, and also when error output 2 or 3
    // selects triggering. Each speed step halves it: speed 0 gives 2500 values per second, speed 3
    // gives 312.5.
    if (speed >= 0 && errorOutput >= 0 && sync >= 0 && errorOutput != 2 && errorOutput != 3) {
        rate = 2500.0 / std::pow(2.0, double(speed));
    }
    if (errorOutput == 0 || errorOutput == 1) {
        // Mode 2 waits for triggers and so has no rate of its own; mode 3 halves the rate, so
        // speed 1 gives 625 instead of 1250.
        if (sync == 2) {
            rate = 0.0;
        } else if (sync == 3) {
            rate /= 2.0;
        }
    }
    // CalcDatarate starts from this stored value, so it has to be calculated again after a change
    // of speed or mode and before the data rate.
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX4566::CalcSamplerate",
                     "this= %lpPtr, m_Speed= %d, m_ErrorOutput= %d, m_SyncTriggerMode= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(speed), int(errorOutput), int(sync), rate);
    return rate;
}

double SensorPRX4566::CalcDatarateOfBaudrate(double desiredDatarate)
{
    static const char* const kLocation = "SensorPRX4566::CalcDatarateOfBaudrate";
    // Without a data port all three numbers are 0, and PRXDatarateOfLine then returns the desired
    // rate unchanged.
    HWInterface* data = DataHWDev();
    const int32 baudrate = data ? data->GetBaudrate() : 0;
    const int32 bits = data ? data->GetBitsPerCharacter() : 0;
    const int32 frame = data ? BytesPerFrameFromSensor() : 0;
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, baudrate= %d, bitsPerByte= %d, bytesPerFrameFromSensor= %d",
                     static_cast<void*>(this), int(baudrate), int(bits), int(frame));
    const double rate = PRXDatarateOfLine(desiredDatarate, double(baudrate), bits, frame);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, return desiredDatarate (%.3f)", rate);
    return rate;
}

double SensorPRX4566::CalcDatarate()
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX4566::CalcDatarate",
                     "this= %lpPtr, m_Samplerate= %.3f, SetDatarate (CalcDatarateOfBaudrate())",
                     static_cast<void*>(this), m_Samplerate.load());
    return SetDatarate(CalcDatarateOfBaudrate(m_Samplerate.load()), false);
}

double SensorPRX4566::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    // With the minimum of 16370 from the constructor this is raw 16380. The result is -1e10 - 11,
    // which belongs to the -11 line that ErrorValueText adds.
    if (rawValue - m_ErrorRawMin.load() == 10) {
        return -10000000011.0;
    }
    return SensorPRX::ErrorValue(rawValue, valueIndex, mode);
}

ERR_CODE SensorPRX4566::ErrorValueText(ParamExchange& params)
{
    return EditErrorValueText(params, nullptr, "-11: Sensor in trigger mode Trigger and pulses come to fast\r\n");
}

ERR_CODE SensorPRX4566::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    // The digital output of this model is RS-422, output type 2.
    return OneCommandSetup("SensorPRX4566::AutomaticSetup", params, mode, answer, specialTimeout, "Get_Settings", 2);
}

ERR_CODE SensorPRX4566::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 2500.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorPRX::GetSensorProperties(params);
}

ERR_CODE SensorPRX4566::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorPRX4566::BuildCommand";
    SCmd_t code = 0;
    if (const ERR_CODE r = CodeToBuild(kLocation, params, code)) {
        return r;
    }
    std::vector<int32> words;
    if (code == 0x02C) {
        words.push_back(params.ExtractParameter("SP_MeasValue", 1, 2147483647, m_SensorErrorMsg));
        // While m_ErrorOutput is -1 the sensor is not known to be triggered, and an answer is
        // expected as usual.
        const int32 errorOutput = m_ErrorOutput.load();
        if (errorOutput == 2 || errorOutput == 3) {
            // Triggered: the values come instead of an answer.
            params.SetParameter("CP_CheckNoSensorAnswer", int32_t(1), true);
        }
    } else if (code == kSetVideoMode) {
        const int32 video = params.ExtractParameter("SP_VideoMode", 0, 1, m_SensorErrorMsg);
        // The frame does not carry the parameter itself: 1 is sent as 3, and 0 stays 0.
        words.push_back(video == 1 ? 3 : 0);
        // The flag changes while the command is being built, so CheckDataOn reports no measured
        // values from here on, before the sensor has answered.
        m_VideoMode.store(video != 0);
        // A saved rate means that the port was already moved for the video mode. Only then is the
        // answer marked as possibly missing and a wait of 1000 set; the first switch into the mode
        // is still answered in the usual way.
        if (m_SavedBaudrate.load() != -1) {
            params.SetParameter("CP_CheckNoSensorAnswer", int32_t(1), true);
            params.SetParameter("CP_SleepBeforeSensorAnswer", 1000.0, false);
        }
    } else if (const PRXCommandRow* row = FindCommandRow(kPRX4566Commands, std::size(kPRX4566Commands), code)) {
        ReadCommandRow(params, *row, words);
    } else {
        ZKSensor::BuildCommand(params, command);
    }
    // The frame is finished even if a parameter was refused above; the caller learns of that from
    // the returned error code.
    FinishLongFrame(command, code, words);
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorPRX4566::SendDone(ParamExchange& params, int32 sendResult)
{
    const ERR_CODE sent = ZKSensor::SendDone(params, sendResult);
    // A failed send returns before the port is touched, so the rate changes only when
    // "Set_Default" has gone out.
    if (sent != 0) {
        return sent;
    }
    XJStringA command;
    SHOW_SENSOR_ERROR(params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true));
    if (command == "Set_Default") {
        // The sensor answers at its default rate already.
        SleepMs(15);
        params.SetParameter("IP_Baudrate", int32_t(115200), true);
        return CheckHWParameter(params, true);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX4566::ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx)
{
    if (cmdIdx == kSetVideoMode) {
        ErrorMsg held;
        ParamExchange local;
        int32 video = 0;
        params.ExtractParameter("SP_VideoMode", video, held, true);
        if (video == 1) {
            // The rate is saved only on the first switch, since a repeated one would save 115200
            // over it. From 19200 Bd, switching on saves 19200 and moves to 115200, switching on
            // again changes nothing, and switching off goes back to 19200 and sets the mark to -1.
            if (m_SavedBaudrate.load() == -1) {
                HWInterface* data = DataHWDev();
                m_SavedBaudrate.store(data ? data->GetBaudrate() : -1);
                local.SetParameter("IP_Baudrate", int32_t(kPRX4566VideoRate), true);
            }
        } else if (m_SavedBaudrate.load() != -1) {
            local.SetParameter("IP_Baudrate", int32_t(m_SavedBaudrate.load()), true);
            m_SavedBaudrate.store(-1);
        }
        // The command's own error wins over one of the port change.
        if (!held.HasError()) {
            // An error already pending is moved aside here, because m_SensorErrorMsg is cleared
            // before the port change and may then take an error from it.
            held.Move(m_SensorErrorMsg);
        }
        m_SensorErrorMsg.Clear();
        CheckHWParameter(local, true);
        if (held.HasError()) {
            m_SensorErrorMsg.Clear();
            m_SensorErrorMsg.Move(held);
        }
    }
    return SensorPRX::ReadAnswerDone(params, cmdIdx);
}

ERR_CODE SensorPRX4566::SetHWData(ParamExchange& params)
{
    // The 4 is the number of entries in kPRX4566Baudrates and must change with it.
    return SetHWDataFromIndex(params, kPRX4566Baudrates, 4);
}

ERR_CODE SensorPRX4566::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRX4566::InterpretAnswer";
    CheckedAnswer answer;
    if (const ERR_CODE r = TakeCheckedAnswer(params, answer)) {
        return r;
    }
    const int32 count = answer.count;
    switch (answer.code) {
    case 0x049:
        PRXFrames::ParseInfoAnswer4566(answer.text(), 4 * count, params);
        break;
    case 0x04A:
        // A shorter answer is refused: nothing is read past the words received.
        if (!PRXFrames::ParseSettingsAnswer4566(answer.data, count, params)) {
            return m_SensorErrorMsg.SetError(
                ERR_SENSOR_ANSWER_TOO_SHORT, kLocation,
                XJStringA::FormatS("Get_Settings answer has %d words, 20 needed", int(count)));
        }
        break;
    case 0x080:
        // SetHWData puts the new rate into params and CheckHWParameter moves the port to it, so
        // the order is fixed. Both wait for the answer to be taken, which still came at the old
        // rate.
        SHOW_SENSOR_ERROR(SetHWData(params));
        SHOW_SENSOR_ERROR(CheckHWParameter(params, true));
        break;
    case 0x0F0:
        // This blocks the calling thread for seven seconds. The data is cleared after the wait, so
        // that whatever arrived in the meantime is dropped as well.
        SleepMs(7000);
        SHOW_SENSOR_ERROR(ClearData(false));
        break;
    case 0x103:
        params.SetParameter("SA_VideoSignal", XJStringA(answer.text(), 4 * count), true);
        break;
    default:
        break;
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX4566::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t code = FormatApplyParams(classFuncParam, parameters, "SensorPRX4566");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRX4566\")");
    switch (code) {
    case 0x049:
    case 0x04A: {
        // The SA_ names hold what the sensor reported, the SP_ names in the cases below what was
        // just sent to it. Both end in the same members, so a set command takes effect without
        // reading the settings again.
        APPLY_INT_PARAM(parameters, "SA_Speed", m_Speed, 0, 3, "m_Speed= %d (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_BOOL_PARAM(parameters, "SA_ASCII", m_Ascii, "m_Ascii= %s (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "SA_Range", m_Range, 0.0, DBL_MAX, "m_Range= %.3f (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_ErrorOutput", m_ErrorOutput, 0, 3, "m_ErrorOutput= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_Sync_TrgMode", m_SyncTriggerMode, 0, 3, "m_SyncTriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_OutputType", m_OutputType, 0, 2, "m_OutputType= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        if (const ERR_CODE r = ApplyDataOutputStep(parameters, "SA_DatOut", classFuncParam)) {
            return r;
        }
        break;
    }
    case 0x082:
        APPLY_INT_PARAM(parameters, "SP_Sync_TrgMode", m_SyncTriggerMode, 0, 3, "m_SyncTriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        break;
    case 0x085:
        // The speed is stored before the change is announced, because CalcSamplerate works the
        // rate out from m_Speed.
        APPLY_INT_PARAM(parameters, "SP_Speed", m_Speed, 0, 3, "m_Speed= %d (from ", ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
        break;
    case 0x088:
    case 0x090:
        // The 2 is the RS-422 output type, as in CheckDataOn and AutomaticSetup.
        if (const ERR_CODE r = ApplyOutputCommand(parameters, classFuncParam, code, 2)) {
            return r;
        }
        break;
    case 0x095:
        APPLY_INT_PARAM(parameters, "SP_ErrorOutput", m_ErrorOutput, 0, 3, "m_ErrorOutput= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        break;
    case 0x0FE:
        // These two report the driver's own state, so -1 here means that the sensor has not yet
        // told its mode.
        parameters.SetParameter("IA_Sync_TrgMode", int32_t(m_SyncTriggerMode.load()), true);
        parameters.SetParameter("IA_ErrorOutput", int32_t(m_ErrorOutput.load()), true);
        break;
    case kSetVideoMode:
        // Video data comes on request and not as a steady stream, so the arrival mode changes and
        // the first-data mark goes back to -1.
        SetDataArrivingModeLogged(TimestampHelper::StartTriggered, classFuncParam.c_str());
        m_FirstData.store(-1);
        break;
    default:
        break;
    }
    return SensorPRX::ApplySensorParams(parameters);
}
