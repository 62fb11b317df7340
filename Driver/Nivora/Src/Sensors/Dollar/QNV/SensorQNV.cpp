/*
 * Runs a confocal controller over its "$" commands and turns its measured-value stream into
 * described and scaled values. ReadAnswer collects an answer, CheckValidAnswer judges it, and
 * ApplySensorParams takes the reported or sent settings into members. Those members are the shared
 * state: the output selection and the text/binary switch fix the size of a frame, while measuring
 * mode, range and refractive index fix its scaling. After a change of sensor the range must
 * therefore be read again before distances can be scaled. The helpers towards the end leave room
 * for a model's own keys, timeouts and formats.
 */
#include "Src/Sensors/Dollar/QNV/SensorQNV.h"

#include "Base/DriverUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/ConfocalApplyParams.h"
#include "Src/Core/FrameDecoders.h"
#include "Src/Sensors/Dollar/DollarCommandLine.h"
#include "Src/Sensors/Dollar/QNV/QNVFrames.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>

namespace {

// A line holds a bit mask, a name and the text behind "|". The last one has no line end, because
// GetSensorStateDescription puts one in front of every reserved bit it appends.
const char* const kQNVStateDescription = "0x00000001: HLV barycenter 2nd surface:|active\r\n"
                                         "0x00000002: HLV barycenter 1st surface:|active\r\n"
                                         "0x00000004: HLV displacement 2nd surface:|active\r\n"
                                         "0x00000008: HLV displacement 1st surface:|active\r\n"
                                         "0x00000010: HLV thickness:|active\r\n"
                                         "0x00000020: HLV Intensity 2nd surface:|active\r\n"
                                         "0x00000040: HLV Intensity 1st surface:|active\r\n"
                                         "0x00000080: Saturation flag:|active\r\n"
                                         "0x00000100: Selected frequency:|active\r\n"
                                         "0x00000200: Error light source test:|active\r\n"
                                         "0x00000400: Data overflow RS232/422 transmission:|active";

// One output of a frame as the description names it.
struct QNVOutputInfo {
    const char* name;
    bool suffixed;  // " (raw)" and " (scaled)" behind the name
    bool major;
    const char* unit;
    double rawMax;
    // Negative: that share of the scaled range.
    double viewRange;
};

// The two escaped bytes are the micro sign in UTF-8; the "m" behind them is no hexadecimal digit,
// so the second escape ends before it.
const char* const kQNVMicrometer = "\xC2\xB5m";
const QNVOutputInfo kQNVNone = {"-", false, false, "", 0.0, 0.0};
const QNVOutputInfo kQNVAutoAdaptive = {"Auto adaptive mode data", false, false, "", 255.0, 0.0};

// Indexed by output number from 0, as QNVFrames::ScaleOutput takes it: row 0 is scaled by the
// range and row 3 by 100 / 4095. A row moved to another place would name a value that is scaled by
// a different rule.
const QNVOutputInfo kQNVDistanceMode[8] = {
    {"Distance", true, true, kQNVMicrometer, 32767.0, -0.1},
    kQNVNone,
    kQNVNone,  // the QNV89x4 pair: auto adaptive mode data
    {"Intensity", true, false, "%", 4095.0, 20.0},
    kQNVNone,
    kQNVNone,
    {"Barycenter", true, false, "", 32767.0, 500.0},
    kQNVNone,
};

// Thickness and both distances follow the range here, and the intensities stand at 4 and 5 instead
// of 3. This matches measuring mode 1 in QNVFrames::ScaleOutput, which multiplies output 0 alone
// by the refractive index.
const QNVOutputInfo kQNVThicknessMode[8] = {
    {"Thickness", true, true, kQNVMicrometer, 32767.0, -0.1},
    {"Distance1", true, true, kQNVMicrometer, 32767.0, -0.1},
    {"Distance2", true, true, kQNVMicrometer, 32767.0, -0.1},
    kQNVNone,  // as output 2 of the distance mode
    {"Intensity1", true, false, "%", 4095.0, 20.0},
    {"Intensity2", true, false, "%", 4095.0, 20.0},
    {"Barycenter1", false, false, "", 32767.0, 500.0},
    {"Barycenter2", false, false, "", 32767.0, 500.0},
};

// Names of outputs 8 to 15, so output i is row i - 8. They hold in both measuring modes, but only
// for the types QNVHasSixteenOutputs accepts.
const char* const kQNVExtraOutputs[8] = {"Status flags",       "Counter",
                                         "Encoder1, low Byte", "Encoder1, high Byte",
                                         "Encoder2, low Byte", "Encoder2, high Byte",
                                         "Encoder3, low Byte", "Encoder3, high Byte"};

bool QNVHasSixteenOutputs(int32 type)
{
    return type == 12 || type == 13;
}

}  // namespace

#define QNV_ALL                                                                                                        \
    {                                                                                                                  \
        6, 7, 12, 13                                                                                                   \
    }

// A row is the command name, the keyword, the command index, a zero and the sensor types it holds
// for. Set_Threshold and Get_Threshold stand twice, with THR for type 6 and MNP for 7, 12 and 13,
// so their type lists must stay disjoint. The indices are not in rising order, and 176, 178 and
// 179 to 182 must match the constants in QNVFrames that choose how an answer is read. More rows
// than kCommandCount do not compile; fewer leave empty rows at the end.
const SensorCmdEntry SensorQNV::kCommandTable[SensorQNV::kCommandCount] = {
    {"Set_ActiveSensor", "SEN", 1, 0, QNV_ALL},
    {"Get_ActiveSensor", "SEN?", 2, 0, QNV_ALL},
    {"Get_Range", "SCA", 3, 0, QNV_ALL},
    {"Acquire_DarkSig", "DRK", 4, 0, QNV_ALL},
    {"FastDark", "FDK", 5, 0, QNV_ALL},
    {"Set_AutoDark", "ADK", 6, 0, {12, 13}},
    {"Get_AutoDark", "ADK?", 7, 0, {12, 13}},
    {"Get_AllRanges", "LUL", 8, 0, {12, 13}},
    {"Set_SRIndex", "SRA", 16, 0, QNV_ALL},
    {"Get_SRIndex", "SRA?", 17, 0, QNV_ALL},
    {"Set_FreeSR", "FRQ", 18, 0, {7, 12, 13}},
    {"Get_FreeSR", "FRQ?", 19, 0, {7, 12, 13}},
    {"Set_Exposure", "TEX", 20, 0, {7, 12, 13}},
    {"Get_Exposure", "TEX?", 21, 0, {7, 12, 13}},
    {"Set_SumFreq", "SHZ", 22, 0, {6}},
    {"Get_SumFreq", "SHZ?", 23, 0, {6}},
    {"Set_DutyCycle", "DCY", 24, 0, {6}},
    {"Get_DutyCycle", "DCY?", 25, 0, {6}},
    {"Get_MinSR", "FRM", 26, 0, {12, 13}},
    {"Set_DoubleFreq", "DFA", 27, 0, {12}},
    {"Get_DoubleFreq", "DFA?", 28, 0, {12}},
    {"Set_Frequencies", "DFF", 29, 0, {12}},
    {"Get_Frequencies", "DFF?", 30, 0, {12}},
    {"Set_IntensityMode", "DFI", 31, 0, {12}},
    {"Get_IntensityMode", "DFI?", 32, 0, {12}},
    {"Set_MeasureMode", "MOD", 48, 0, QNV_ALL},
    {"Get_MeasureMode", "MOD?", 49, 0, QNV_ALL},
    {"Set_RefractIndex", "SRI", 50, 0, QNV_ALL},
    {"Get_RefractIndex", "SRI?", 51, 0, QNV_ALL},
    {"Set_Threshold", "THR", 52, 0, {6}},
    {"Get_Threshold", "THR?", 53, 0, {6}},
    {"Set_Threshold", "MNP", 54, 0, {7, 12, 13}},
    {"Get_Threshold", "MNP?", 55, 0, {7, 12, 13}},
    {"Set_Keylock", "LOC", 56, 0, {6, 7}},
    {"Get_Keylock", "LOC?", 57, 0, {6, 7}},
    {"Set_HoldLastValid", "HLV", 58, 0, {12, 13}},
    {"Get_HoldLastValid", "HLV?", 59, 0, {12, 13}},
    {"Set_Threshold1", "SPP", 60, 0, {12, 13}},
    {"Get_Threshold1", "SPP?", 61, 0, {12, 13}},
    {"Set_Threshold2", "SDP", 62, 0, {12, 13}},
    {"Get_Threshold2", "SDP?", 63, 0, {12, 13}},
    {"Set_FirstPeakMode", "MSP", 195, 0, {12, 13}},
    {"Get_FirstPeakMode", "MSP?", 196, 0, {12, 13}},
    {"Set_DataScale", "CEE", 64, 0, {12, 13}},
    {"Get_DataScale", "CEE?", 65, 0, {12, 13}},
    {"Set_BarycenterSca", "CEB", 66, 0, {12, 13}},
    {"Get_BarycenterSca", "CEB?", 67, 0, {12, 13}},
    {"Set_BarycenterOff", "CRB", 68, 0, {12, 13}},
    {"Get_BarycenterOff", "CRB?", 69, 0, {12, 13}},
    {"Set_LampTest", "SLP", 70, 0, {12}},
    {"Get_LampTest", "SLP?", 71, 0, {12}},
    {"Set_LampTestThr", "CSL", 72, 0, {12}},
    {"Get_LampTestThr", "CSL?", 73, 0, {12}},
    {"Set_LEDIntensity", "LED", 74, 0, {12}},
    {"Get_LEDIntensity", "LED?", 75, 0, {12}},
    {"Set_AutoAdaptLED", "AAL", 76, 0, {12}},
    {"Get_AutoAdaptLED", "AAL?", 77, 0, {12}},
    {"Set_AdaptLEDThr", "VTH", 193, 0, {12}},
    {"Get_AdaptLEDThr", "VTH?", 194, 0, {12}},
    {"Set_IntLightSrc", "CCL", 199, 0, {12}},
    {"Get_IntLightSrc", "CCL?", 200, 0, {12}},
    {"Set_RefIdxFile", "INF", 78, 0, {12, 13}},
    {"Get_RefIdxFile", "INF?", 79, 0, {12, 13}},
    {"Upload_RefIdxFile", "___", 205, 0, {12, 13}},
    {"RecenterEncoder", "RCD", 192, 0, {12, 13}},
    {"Set_MissingSignal", "RSP", 197, 0, {12, 13}},
    {"Get_MissingSignal", "RSP?", 198, 0, {12, 13}},
    {"Set_Reverse", "RVS", 201, 0, {12, 13}},
    {"Get_Reverse", "RVS?", 202, 0, {12, 13}},
    {"Set_Binning", "FBH", 203, 0, {13}},
    {"Get_Binning", "FBH?", 204, 0, {13}},
    {"Set_Averaging", "AVR", 80, 0, QNV_ALL},
    {"Get_Averaging", "AVR?", 81, 0, QNV_ALL},
    {"Set_SpectralAv", "AVS", 82, 0, {6, 12, 13}},
    {"Get_SpectralAv", "AVS?", 83, 0, {6, 12, 13}},
    {"Continue", "CTN", 96, 0, QNV_ALL},
    {"Start_Trigger", "TRG", 97, 0, QNV_ALL},
    {"End_Trigger", "", 98, 0, QNV_ALL},
    {"SingleShot_Trg", "TRE", 99, 0, {6, 12, 13}},
    {"Set_TrgMode_Edge", "TRS", 100, 0, {12, 13}},
    {"Set_TrgMode_State", "TRN", 101, 0, {12, 13}},
    {"Set_ActiveEdge", "TRF", 102, 0, {12, 13}},
    {"Get_ActiveEdge", "TRF?", 103, 0, {12, 13}},
    {"Set_Watchdog", "WDE", 104, 0, {12, 13}},
    {"Get_Watchdog", "WDE?", 105, 0, {12, 13}},
    {"Set_WatchdogPrd", "WDP", 106, 0, {12, 13}},
    {"Get_WatchdogPrd", "WDP?", 107, 0, {12, 13}},
    {"Software_Trigger", "STR", 108, 0, {12, 13}},
    {"Get_Status", "STS", 112, 0, QNV_ALL},
    {"Get_Version", "VER", 113, 0, QNV_ALL},
    {"Set_OutputData", "SOD", 128, 0, QNV_ALL},
    {"Get_OutputData", "SOD?", 129, 0, QNV_ALL},
    {"Set_Ascii", "ASC", 130, 0, QNV_ALL},
    {"Set_Binary", "BIN", 131, 0, QNV_ALL},
    {"Set_AnalogOut", "ANA", 132, 0, {6, 12, 13}},
    {"Get_AnalogOut", "ANA?", 133, 0, {6, 12, 13}},
    {"Set_AnalogZero", "SOF", 134, 0, {12, 13}},
    {"Set_IPAddress", "IPA", 144, 0, {7}},
    {"Get_IPAddress", "IPA?", 145, 0, {7}},
    {"Set_Baudrate", "BAU", 146, 0, {7, 12, 13}},
    {"Get_Baudrate", "BAU?", 147, 0, {7, 12, 13}},
    {"Save_Setup", "SSU", 160, 0, QNV_ALL},
    {"Reset", "RST", 161, 0, {12, 13}},
    {"Get_CCD", "CCD", 176, 0, QNV_ALL},
    {"End_CCD", "", 177, 0, {6}},
    {"Get_Memory", "DEB", 178, 0, {6}},
    {"Get_DarkSig", "SGD", 179, 0, {7, 12, 13}},
    {"Get_WhiteRef", "SGW", 180, 0, {7, 12, 13}},
    {"Get_NormSig", "SGN", 181, 0, {7, 12, 13}},
    {"Get_CalibTable", "SGC", 182, 0, {7, 12, 13}},
    {"Start_Spectrum", "DBW90,1", 183, 0, {12, 13}},
    {"End_Spectrum", "DBW90,0", 184, 0, {12, 13}},
    {"Upload_CalibTable", "___", 253, 0, QNV_ALL},
    {"Get_DrvSetting", "___", 254, 0, QNV_ALL},
    {"Use_Defaults", "___", 255, 0, QNV_ALL},
    {"Get_Spectrum", "___", 252, 0, {12, 13}},
};

#undef QNV_ALL

SensorQNV::SensorQNV(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    // For the classes this base serves outside the type table.
    m_AnswerTimeoutOutsideTable = 500.0;
    m_CmdTable = kCommandTable;
    m_CmdTableSize = kCommandCount;
    std::fill(m_LastScaledValue, m_LastScaledValue + kMaxOutputs, 0.0);
    std::fill(m_OutputIndex, m_OutputIndex + kMaxOutputs, uint8(0));
}

// The interfaces go while the class's operations still answer.
SensorQNV::~SensorQNV()
{
    // Once this body has ended, virtual calls made by the base reach ZKSensor's versions and no
    // longer this class's, so the close cannot be left to the base destructor.
    ZKSensor::Close();
}

ERR_CODE SensorQNV::Open(ParamExchange& params)
{
    // A second open is refused by the core and changes nothing.
    if (!IsSensorOpen()) {
        // What was learned from a former device is dropped before ZKSensor::Open runs, so that
        // settings made while it opens are kept. Until commands supply real numbers, a
        // values-per-frame count of 0 makes BytesPerFrameFromSensor return 0, and averages of 0
        // make AveragedDatarate return 0.
        std::fill(m_LastScaledValue, m_LastScaledValue + kMaxOutputs, -1.0);
        m_RefractIndex = 1.5;
        m_FreeSR = 0.0;
        m_MeasureMode.store(0);
        m_Average.store(0);
        m_SpectralAv.store(0);
        m_SRIndex.store(-1);
        m_ValsPerFrame.store(0);
        std::fill(m_OutputIndex, m_OutputIndex + kMaxOutputs, uint8(0));
        m_AsciiSyncBytes.store(0);
        // No output is selected yet, as 0 is neither of the selectors 1 and 9. The text needs one
        // number per output, because GetTransmittedDataInfo looks up 8 or 16 of them by their
        // place in it.
        m_OutputDataText = QNVHasSixteenOutputs(SensorType()) ? "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0" : "0,0,0,0,0,0,0,0";
        m_TriggerPending.store(false);
    }
    return ZKSensor::Open(params);
}

void SensorQNV::DataRead(int32 bytes)
{
    // Bytes read while no command is running are measured values, so a started trigger has been
    // delivered and need not be ended before the next command. Bytes read inside a command leave
    // the flag as it is.
    if (m_SensorCommandDepth.load() <= 0 && bytes > 0) {
        m_TriggerPending.store(false);
    }
    ZKSensor::DataRead(bytes);
}

ERR_CODE SensorQNV::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "SensorQNV::LogSensorInformation";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_Version");
    TryCallSensorCmdByName(kLocation, "Get_Version", text, nullptr);
    return ZKSensor::LogSensorInformation(text);
}

ERR_CODE SensorQNV::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                           double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(warning), BoolToText(genericInit),
                     static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : 0.0, int(m_AutomaticMode));
    // ApplySensorParams sets the range to 0 when another sensor is made active, and with range 0
    // distances pass as raw numbers. Reading Get_Range here restores the scaling; outside a
    // generic init this needs the AUTO_SETUP_NIVORA bit in the automatic mode.
    if (genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) && cmdIdx == QNVIndex::SetActiveSensor)) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_Range");
        XJStringA text;
        const ERR_CODE r = CallSensorCmdGetAnswerText(kLocation, params, "Get_Range", text, specialTimeout);
        if (r != 0) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmdGetAnswerText (__CLASS_FUNC__, paramExchange, \"Get_Range\", "
                                   "allAnswerParams, specialTimeout)");
        }
        params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    }
    return ZKSensor::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, specialTimeout);
}

ERR_CODE SensorQNV::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV::DetectSensor";
    if (CallSensorCmdWithParams(kLocation, params, "Get_Version", specialTimeout) != 0) {
        return ShowSensorError(__FILE__, __LINE__,
                               "CallSensorCmd (__CLASS_FUNC__, paramOut, \"Get_Version\", specialTimeout)");
    }
    XJStringA version;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_Version", version, m_SensorErrorMsg, true));
    return HandleDetectedDevice(params, version, findSimilarSensors, CheckSensorName(version.c_str()));
}

ERR_CODE SensorQNV::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    // The base's setup runs first. One Get_Status then brings measuring mode, data format,
    // averaging, range and output selection together, and its text becomes a further line of
    // answer.
    if (ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout) != 0) {
        return ShowSensorError(__FILE__, __LINE__,
                               "ZKSensor::AutomaticSetup (paramOut, automaticMode, allAnswerParams, specialTimeout)");
    }
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_Status");
        XJStringA text;
        if (CallSensorCmdGetAnswerText(kLocation, params, "Get_Status", text, specialTimeout) != 0) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmdGetAnswerText (__CLASS_FUNC__, paramOut, \"Get_Status\", "
                                   "allAnswerParams, specialTimeout)");
        }
        AppendLine(answer, text);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV::CheckInternalCommand";
    // A measurement started by trigger and not yet delivered blocks the
    // next command: it is ended first (unless it is the end itself).
    if (m_TriggerPending.exchange(false) && command != "End_Trigger") {
        ParamExchange local{XJStringA("End_Trigger")};
        if (CallSensorCmd(kLocation, params, local, specialTimeout) != 0) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmd (__CLASS_FUNC__, paramExchange, localParamExchange, specialTimeout)");
        }
    }
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // Upload_CalibTable has no keyword of its own in the table ("___"): it is carried out as a row
    // of generic commands. Other commands go on to the base.
    if (index == QNVIndex::UploadCalibTable) {
        return UploadCalibTable(params, specialTimeout);
    }
    return ZKSensor::CheckInternalCommand(params, command, specialTimeout);
}

ERR_CODE SensorQNV::GetSensorStateDescription(ParamExchange& params)
{
    params.SetParameter("SA_StateSignalName", XJStringA("Status flags"), true);
    XJStringA text(kQNVStateDescription);
    // Bits 0 to 10 are named in the fixed text, bits 11 to 31 follow as reserved. The last shift
    // moves the top bit out of the 32-bit value, so bit becomes 0 and the loop ends after 21
    // lines.
    for (uint32 bit = 0x00000800; bit != 0; bit <<= 1) {
        text.FormatAppend("\r\n0x%08X: Reserved", unsigned(bit));
    }
    params.SetParameter("SA_SensorStateDescription", text, false);
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Answers.

ERR_CODE SensorQNV::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorQNV::ReadAnswer";
    // The waits below share reading.rest, so a slow echo leaves less time for the closing word and
    // the command as a whole keeps to one timeout.
    DollarAnswerRead reading(*this);
    if (const ERR_CODE begun = reading.Begin(params, kLocation)) {
        return begun;
    }
    XJStringA command;
    SHOW_SENSOR_ERROR(params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true));

    if (command == "End_Trigger") {
        // The measured values still buffered go with the bytes before "$"
        // (on the link of a running stream, a loss the next data call tells).
        if (WaitForAnswerHead(reading.cmd, XJBinaryBuffer("$", 1), &reading.rest, false, params) == 0) {
            // The pause lets the rest of the answer arrive. "$ready" with two line-end bytes makes
            // 8 bytes, and asking for no more than the buffer holds keeps the read from waiting
            // for missing ones.
            SleepMs(10);
            const int32 there = std::min<int32>(8, reading.cmd->m_RingBuffer.BufferFilled());
            int read = 0;
            if (there > 0) {
                reading.cmd->ReadData(nullptr, there, &read, nullptr, false);
            }
        }
        // The same fixed text is reported whether or not a "$" came, so a controller that says
        // nothing does not make the end of a trigger fail here.
        params.SetParameter("SA_CompleteAnswer", XJStringA("$ready\n"), true);
        return LogTimeoutAndLeave(params, kLocation, "(End_Trigger)", reading.completeTimeout,
                                  std::max(reading.rest, 0.0));
    }
    if (command == "End_CCD") {
        if (reading.cmd->m_RingBuffer.BufferFilled() > 0) {
            int read = 0;
            reading.cmd->ReadData(nullptr, 1, &read, nullptr, false);
        }
    } else if (RemoteInterfaceType() != 2) {
        XJBinaryBuffer sent;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CmdStr", sent, m_SensorErrorMsg, true));
        // Skips the "$" and takes the three letters behind it, so a sent "$SEN?" waits for "SEN".
        // The "?" is not part of what is waited for.
        const XJBinaryBuffer keyword = sent.Mid(1, 3);
        // The "$" in front of the echo is the answer's, not a lost byte.
        const int r = WaitForAnswerHead(reading.cmd, keyword, &reading.rest, false, params, '$');
        if (r != 0) {
            const std::string shown(keyword.c_str(), size_t(keyword.GetLength()));
            return OnReadAnswerError(params, r, XJStringA::FormatS("Waiting for '%s'", shown.c_str()), nullptr);
        }
    }

    // Four zeroed bytes for three letters keep the echo terminated for the message below. The echo
    // is looked at without being taken out, so the reads that follow still begin with it.
    char echo[4] = {};
    int r = reading.cmd->PeekData(echo, 0, 3, &reading.rest);
    if (r != 0) {
        return OnReadAnswerError(params, r, "Waiting for command in answer", nullptr);
    }
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");

    XJBinaryBuffer& answer = reading.answer;
    // The bytes still to be read begin with the echo, but CheckAnswer wants the "$" in front. It
    // is put there by hand, and the lengths below therefore count from the echo on.
    answer = XJBinaryBuffer("$", 1);
    // Reads count more bytes into the answer (fewer when the time runs out).
    auto readInto = [&](int count) { return count <= 0 ? 0 : reading.Append(count); };
    const XJStringA readFailure = XJStringA::FormatS("Reading sensor answer after command '%s'", echo);
    int length = 0;
    if (std::memcmp(echo, "CCD", 3) == 0) {
        // One byte less than the frame, as the "$" is already in answer; CheckAnswer compares the
        // total with CCDFrameBytes().
        length = CCDFrameBytes() - 1;
        m_FirstData.store(-1);
    } else {
        // A binary block is taken whole first, so that its bytes never end
        // the search for the closing word.
        int block = 0;
        if (index == QNVFrames::kGetMemory) {
            // "DEB", a number, a separator, the word count, a separator; a
            // refusal in place of the numbers has no block.
            int at = 3;
            int numbers = 0;
            int digits = 0;
            int64 words = 0;
            // Looks ahead one character at a time without removing anything. A number is finished
            // at the first character that is no digit, which is also its separator: "DEB25,4,"
            // ends with at 8 and words 4, so block is 8 + 2 * 4 = 16. A sign is accepted right
            // behind the echo alone, and the search gives up after 40 characters.
            while (numbers < 2 && at < 40) {
                char c = 0;
                if (reading.cmd->PeekData(&c, at, 1, &reading.rest) != 0) {
                    break;
                }
                ++at;
                if (c >= '0' && c <= '9') {
                    ++digits;
                    if (numbers == 1 && words < (int64(1) << 40)) {
                        words = words * 10 + (c - '0');
                    }
                } else if (digits > 0) {
                    ++numbers;
                    digits = 0;
                } else if (!(numbers == 0 && at == 4 && (c == '-' || c == '+'))) {
                    break;
                }
            }
            if (numbers == 2) {
                // The cap of 2^24 bytes keeps an absurd word count within the range of int.
                block = at + int(std::min<int64>(2 * words, int64(1) << 24));
            }
        } else if (index >= QNVFrames::kFirstSignalRead && index <= QNVFrames::kLastSignalRead) {
            // Echo, skipped bytes and two bytes per pixel: 3 + 3 + 2000 = 2006 for 1000 pixels.
            // CheckAnswer counts one more for the "$".
            block = 3 + QNVFrames::kSignalReadSkip + 2 * PixelCount();
            // A refusal right behind the echo has no block to wait for.
            char head[5] = {};
            if (reading.cmd->PeekData(head, 3, 5, &reading.rest) == 0) {
                // Five letters are enough to know the beginnings of "error", "not valid" and the
                // "invalid ..." words. With block 0 the search for the closing word starts at once
                // instead of waiting for signal bytes.
                for (const char* word : {"error", "not v", "inval"}) {
                    if (std::memcmp(head, word, 5) == 0) {
                        block = 0;
                    }
                }
            }
        }
        if (block > 0) {
            r = reading.cmd->WaitForEnoughData(block, &reading.rest, false);
            if (r == ERR_TIMEOUT_READING_FROM_SENSOR) {
                // Shorter than its block: what came is taken up to its
                // closing word, and the answer check refuses it.
                block = 0;
            } else {
                if (r == 0) {
                    r = readInto(block);
                }
                if (r != 0) {
                    params.SetParameter("SA_CompleteAnswer", answer, true);
                    return OnReadAnswerError(params, r, readFailure, &answer);
                }
            }
        }
        int offset = -1;
        r = reading.cmd->WaitForAnyOf(QNVFrames::kClosingWords, QNVFrames::kClosingWordCount, &reading.rest, &offset,
                                      nullptr, false);
        if (r != 0) {
            // A block has already been taken out of the buffer, so its bytes are handed to the
            // caller with the error; without one nothing has been read yet.
            if (block > 0) {
                params.SetParameter("SA_CompleteAnswer", answer, true);
            }
            return OnReadAnswerError(
                params, r,
                XJStringA::FormatS("Waiting for 'ready' or 'error' or 'not valid' after command '%s'", command.c_str()),
                nullptr);
        }
        // offset reaches to the end of the closing word. The two bytes more are its line end,
        // which has to go too or it would stand in front of the next answer.
        length = offset + 2;
    }
    r = readInto(length);
    params.SetParameter("SA_CompleteAnswer", answer, true);
    if (r != 0) {
        return OnReadAnswerError(params, r, readFailure, &answer);
    }
    return LogTimeoutAndLeave(params, kLocation, "", reading.completeTimeout, std::max(reading.rest, 0.0));
}

// Joins the lookup of the command with the pure check in QNVFrames. Once the command is found,
// index and dataStart are filled before the result is judged, so they are set for a refused answer
// too. dataStart points into the storage of answer and is valid only as long as that string stays
// unchanged.
ERR_CODE SensorQNV::CheckValidAnswer(const XJStringA& answer, ParamExchange& params, SCmd_t* index,
                                     const char** dataStart)
{
    static const char* const kLocation = "SensorQNV::CheckValidAnswer";
    XJStringA keyword;
    SCmd_t found = 0;
    if (const ERR_CODE r = FindDollarAnswerCommand(*this, answer, params, keyword, found)) {
        return r;
    }
    if (index) {
        *index = found;
    }
    const QNVFrames::AnswerCheck check = QNVFrames::CheckAnswer(answer.c_str(), answer.GetLength(), keyword.c_str(),
                                                                found, PixelCount(), CCDFrameBytes());
    if (dataStart) {
        *dataStart = answer.c_str() + check.dataStart;
    }
    if (check.code != 0) {
        return SetDollarAnswerError(*this, params, kLocation, check.code, check.code == ERR_SENSOR_ANSWER_ERROR,
                                    check.errorText, check.text);
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Parameters.

void SensorQNV::ApplyDataArrivingMode(const XJStringA& location, int32 mode)
{
    // A mode that is already set is left alone, so a repeated Continue neither logs nor marks the
    // settings as changed.
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
}

ERR_CODE SensorQNV::SendDoneBeforeNewRate(ParamExchange& params, int32 sendResult, bool& newRate)
{
    newRate = false;
    const ERR_CODE sent = ZKSensor::SendDone(params, sendResult);
    if (sent != 0) {
        return sent;
    }
    XJStringA command;
    SHOW_SENSOR_ERROR(params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true));
    const int32 local = LocalInterfaceType();
    // newRate tells the caller that the rate changes; nothing is switched here. The pause comes
    // after the base has finished the send and gives the command time to leave at the old rate.
    if ((local == 1 || local == 3) && command == "Set_Baudrate") {
        // The answer comes at the new rate.
        SleepMs(15);
        newRate = true;
    }
    return ERR_NOERROR;
}

// The order of the names is the order of the six numbers in the answer. A comma between them is
// skipped if present. The first missing number is reported by its name, with those before it
// already stored in params.
ERR_CODE SensorQNV::ReadAnalogOuts(const char* location, const char*& cursor, ParamExchange& params)
{
    static const char* const kNames[] = {"SA_0_SOD", "SA_0_0V", "SA_0_10V", "SA_1_SOD", "SA_1_0V", "SA_1_10V"};
    for (const char* name : kNames) {
        int32 v = 0;
        if (!cursor || !ParseDecimalInt(cursor, v)) {
            return SetMissingAnswerParamError(m_SensorErrorMsg, location, name);
        }
        params.SetParameter(name, int32_t(v), true);
        if (*cursor == ',') {
            ++cursor;
        }
    }
    return VerifyNoSensorError();
}

// A Set command takes the value that was sent (SP_), a Get or status answer the one that came back
// (SA_). The caller supplies the limits, and the Set case also reports changed sensor data.
ERR_CODE SensorQNV::ApplyRateIndex(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t index,
                                   int32 minIndex, int32 maxIndex)
{
    CONFOCAL_APPLY_BEGIN;
    if (index == QNVIndex::SetSRIndex) {
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_SRIndex", m_SRIndex, minIndex, maxIndex, "m_SRIndex= %d (from ");
        SetSensorDataChanged(parameters);
    } else if (index == QNVIndex::GetSRIndex || index == QNVIndex::GetStatus) {
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_SRIndex", m_SRIndex, minIndex, maxIndex, "m_SRIndex= %d (from ");
    }
    return ERR_NOERROR;
}

// m_Average and m_SpectralAv together divide the sample rate in AveragedDatarate, which gives 0 as
// long as one of them is not above 0. The averaging in a status answer is not handled here but in
// ApplySensorParams.
ERR_CODE SensorQNV::ApplyAveragingParams(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t index)
{
    CONFOCAL_APPLY_BEGIN;
    switch (index) {
    case QNVIndex::SetAveraging:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_Averaging", m_Average, INT32_MIN, INT32_MAX, "m_Average= %d (from ");
        SetSensorDataChanged(parameters);
        break;
    case QNVIndex::GetAveraging:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_Averaging", m_Average, INT32_MIN, INT32_MAX, "m_Average= %d (from ");
        break;
    case QNVIndex::SetSpectralAv:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_SpectralAv", m_SpectralAv, INT32_MIN, INT32_MAX,
                                 "m_SpectralAv= %d (from ");
        SetSensorDataChanged(parameters);
        break;
    case QNVIndex::GetSpectralAv:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_SpectralAv", m_SpectralAv, INT32_MIN, INT32_MAX,
                                 "m_SpectralAv= %d (from ");
        break;
    default:
        break;
    }
    return ERR_NOERROR;
}

ERR_CODE SensorQNV::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "SensorQNV");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorQNV\")");
    CONFOCAL_APPLY_BEGIN;
    auto fixed = [&](const char* text) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "%s", text);
        m_SettingsChanged.store(true);
    };
    // The cases that change the controller end with SetSensorDataChanged; the Get cases just take
    // over what was reported.
    switch (index) {
    case QNVIndex::SetActiveSensor:
        // The new sensor's range is not known yet, and 0 says so: ScaleOutput then passes
        // distances as raw numbers instead of scaling them with the old sensor's range. Get_Range
        // or Get_Status fills it in.
        m_Range.store(0.0);
        fixed("m_Range= 0 (actually unknown)");
        SetSensorDataChanged(parameters);
        break;
    case QNVIndex::GetRange:
        CONFOCAL_APPLY_DBL_PARAM(parameters, "SA_Range", m_Range, -DBL_MAX, DBL_MAX, "m_Range= %.3f (from ");
        break;
    case QNVIndex::SetMeasureMode:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_MeasureMode", m_MeasureMode, 0, 1, "m_MeasureMode= %d (from ");
        SetSensorDataChanged(parameters);
        break;
    case QNVIndex::GetMeasureMode:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_MeasureMode", m_MeasureMode, 0, 1, "m_MeasureMode= %d (from ");
        break;
    case QNVIndex::SetRefractIndex:
        CONFOCAL_APPLY_DBL_PARAM(parameters, "SP_RefractIndex", m_RefractIndex, -DBL_MAX, DBL_MAX,
                                 "m_RefractIndex= %.3f (from ");
        SetSensorDataChanged(parameters);
        break;
    case QNVIndex::GetRefractIndex:
        CONFOCAL_APPLY_DBL_PARAM(parameters, "SA_RefractIndex", m_RefractIndex, -DBL_MAX, DBL_MAX,
                                 "m_RefractIndex= %.3f (from ");
        break;
    case QNVIndex::Continue:
        ApplyDataArrivingMode(classFuncParam, TimestampHelper::Continuous);
        SetSensorDataChanged(parameters);
        break;
    case QNVIndex::StartTrigger:
        // From here until values arrive outside a command, CheckInternalCommand puts an
        // End_Trigger in front of the next command. Single shots do not set the flag.
        m_TriggerPending.store(true);
        ApplyDataArrivingMode(classFuncParam, TimestampHelper::StartTriggered);
        SetSensorDataChanged(parameters);
        break;
    case QNVIndex::SingleShotTrg:
        ApplyDataArrivingMode(classFuncParam, TimestampHelper::SingleTriggered);
        SetSensorDataChanged(parameters);
        break;
    case QNVIndex::GetStatus:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_MeasureMode", m_MeasureMode, 0, 1, "m_MeasureMode= %d (from ");
        CONFOCAL_APPLY_BOOL_PARAM(parameters, "SA_ASCII", m_Ascii, m_OutputChanged.load(), "m_Ascii= %s (from ");
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_Averaging", m_Average, INT32_MIN, INT32_MAX, "m_Average= %d (from ");
        CONFOCAL_APPLY_DBL_PARAM(parameters, "SA_Range", m_Range, -DBL_MAX, DBL_MAX, "m_Range= %.3f (from ");
        break;
    case QNVIndex::SetAscii:
        // Changes the layout of a frame at once: three values go from 8 binary bytes to 19 bytes
        // of text, and the frame search goes from start bytes to line ends.
        m_Ascii.store(true);
        fixed("m_Ascii= true");
        SetSensorDataChanged(parameters);
        break;
    case QNVIndex::SetBinary:
        m_Ascii.store(false);
        fixed("m_Ascii= false");
        SetSensorDataChanged(parameters);
        break;
    default:
        break;
    }
    return ZKSensor::ApplySensorParams(parameters);
}

// ---------------------------------------------------------------------------
// Output selection, frames and values.

ERR_CODE SensorQNV::InterpretOutputData(const char*& cursor, ParamExchange& params, const char* nameFormat)
{
    const int32 selector = QNVFrames::SelectorOfLink(RemoteInterfaceType());
    // Refused before a member is touched, so an empty text leaves the former selection in force.
    if (!cursor || *cursor == '\0') {
        return ERR_WRONG_PARAMETER;
    }
    QNVFrames::OutputSelection selection;
    // With selector 9, "9,0,0,9" gives two values per frame, from outputs 0 and 3. What was read
    // before a missing number is stored as well, and the error follows at the end.
    const bool complete = QNVFrames::ParseOutputSelection(cursor, MaxValuesPerFrame(), selector, selection);
    m_OutputDataText = selection.text;
    // Copies the whole array, so entries behind the new count become 0 instead of keeping old
    // outputs.
    std::copy(selection.outputIndex, selection.outputIndex + kMaxOutputs, m_OutputIndex);
    m_ValsPerFrame.store(selection.valsPerFrame);
    if (nameFormat) {
        for (int32 i = 0; i < selection.count; ++i) {
            params.SetParameter(XJStringA::FormatS(nameFormat, int(i + 1)).c_str(), int32_t(selection.numbers[i]),
                                true);
        }
    }
    if (!complete) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, "SensorQNV::InterpretOutputData",
                                         "Too less output data in answer");
    }
    return VerifyNoSensorError();
}

void SensorQNV::MarkOutputDataStale()
{
    // Called once a new selection has been read from a status or an output-data answer. The count
    // kept for a transfer is replaced by -1, which is no possible count. GetTransmittedDataInfo
    // just reads the known text again and does not come here.
    m_ValsPerFrameForTransfer.store(-1);
    m_DescriptionLogPending.store(true);
    m_SettingsChanged.store(true);
}

ERR_CODE SensorQNV::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 selector = QNVFrames::SelectorOfLink(RemoteInterfaceType());
    // On a link without a selector no output can be meant for it, so 0 values are reported instead
    // of an error.
    if (selector < 0) {
        params.SetParameter("IA_ValuesPerFrame", int32_t(0), true);
        return ZKSensor::GetTransmittedDataInfo(params);
    }
    ParamExchange local;
    // The copy is needed because InterpretOutputData assigns m_OutputDataText anew while the
    // cursor still points into the text. The call also works out m_OutputIndex and m_ValsPerFrame
    // again for the link in use, and local keeps the SA_X numbers out of the caller's parameters.
    const XJStringA text = m_OutputDataText;
    const char* cursor = text.c_str();
    InterpretOutputData(cursor, local, "SA_X%d");
    m_SensorErrorMsg.Clear();

    const int32 type = SensorType();
    const int32 mode = m_MeasureMode.load();
    int32 n = 0;
    // n numbers the values as they lie in a frame, and output says which output a value is: with
    // "0,9,0,9" and selector 9, value 1 is output 1 and value 2 is output 3, both outputs counted
    // from 0. Outputs not sent on this link are passed over without a count.
    auto describe = [&](int32 output, const QNVOutputInfo& info) {
        const int32 number =
            local.ExtractParameterInt(XJStringA::FormatS("SA_X%d", int(output + 1)).c_str(), m_SensorErrorMsg);
        if (m_SensorErrorMsg.HasError() || number != selector) {
            return;
        }
        ++n;
        if (info.suffixed) {
            AddTransmittedValueInfo(params, n, output, info.major ? 1 : 0, info.name, "", "", info.unit, "", 0.0,
                                    info.rawMax, info.viewRange, -1.0, -1.0);
        } else {
            AddTransmittedValueInfo(params, n, output, info.major ? 1 : 0, info.name, int32(0xFFFF), "", info.unit, "",
                                    0.0, info.rawMax, info.viewRange, -1.0, -1.0);
        }
    };
    if (mode == 0 || mode == 1) {
        const QNVOutputInfo* table = mode == 0 ? kQNVDistanceMode : kQNVThicknessMode;
        for (int32 i = 0; i < 8 && !m_SensorErrorMsg.HasError(); ++i) {
            QNVOutputInfo info = table[i];
            // The one row that depends on the sensor type: types with sixteen outputs send auto
            // adaptive data there, the others have nothing to name.
            if ((mode == 0 && i == 2) || (mode == 1 && i == 3)) {
                info = QNVHasSixteenOutputs(type) ? kQNVAutoAdaptive : kQNVNone;
            }
            describe(i, info);
        }
        SHOW_SENSOR_ERROR_TEXT("SensorQNV::GetTransmittedDataInfo");
    }
    if (QNVHasSixteenOutputs(type)) {
        for (int32 i = 8; i < 16 && !m_SensorErrorMsg.HasError(); ++i) {
            describe(i, QNVOutputInfo{kQNVExtraOutputs[i - 8], false, false, "", 32767.0, 0.0});
        }
    }
    SHOW_SENSOR_ERROR_TEXT("SensorQNV::GetTransmittedDataInfo");
    params.SetParameter("IA_ValuesPerFrame", int32_t(n), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorQNV::EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV::EnableMajorSignal";
    const int32 link = RemoteInterfaceType();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, RemoteInterfaceType()= %d",
                     static_cast<void*>(this), int(link));
    const int32 selector = QNVFrames::SelectorOfLink(link);
    if (selector < 0) {
        return VerifyNoSensorError();
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Update_OutputData");
    ParamExchange local{XJStringA("Update_OutputData")};
    // The first output is the distance or the thickness, depending on the measuring mode. Giving
    // it this link's selector asks for its value to be sent here; the other outputs are not
    // mentioned in this call.
    local.SetParameter("SP_X1", int32_t(selector), true);
    return CallSensorCmdToText(kLocation, params, local, answer, specialTimeout);
}

bool SensorQNV::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    // Binary and text frames are found from opposite ends: binary by its first bytes, text by the
    // line end that closes it, which is why the text search needs the frame size.
    if (!m_Ascii.load()) {
        return QNVFrames::FindBinaryFrameStart(data, count, position);
    }
    bool binaryStart = false;
    const bool found = QNVFrames::FindAsciiFrameStart(data, count, BytesPerFrameInRingBuffer(), position, binaryStart);
    if (binaryStart) {
        m_AsciiSyncBytes.store(2);
    }
    return found;
}

int32 SensorQNV::FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame)
{
    // A text frame's start is found at its end: the search decides.
    return m_Ascii.load() ? 0 : QNVFrames::BinaryFramesAt(data, count, position, bytesPerFrame);
}

// Moves position to the next value, so the values of a frame must be fetched in order. Null data
// gives 0 in both formats and leaves position where it was.
int32 SensorQNV::ExtractRawValue(const uint8* data, int32& position, int32, double&)
{
    if (m_Ascii.load()) {
        return data ? FrameDecoders::ParseAsciiInt(data, position) : 0;
    }
    return QNVFrames::ReadWord(data, position);
}

// Three values give 2 + 2 * 3 = 8 bytes in binary, the first 2 being FF FF. As text they give 6 *
// 3 + 1 = 19: three fields of six, the last one without its separator, and the two bytes of the
// line end. 0 means that no selection is known or that nothing is sent on this link.
int32 SensorQNV::BytesPerFrameFromSensor()
{
    const int32 n = m_ValsPerFrame.load();
    if (n <= 0) {
        return 0;
    }
    return m_Ascii.load() ? 6 * n + 1 : 2 * n + 2;
}

int32 SensorQNV::ValsPerFrameFromSensor()
{
    return m_ValsPerFrame.load();
}

int32 SensorQNV::FrameHeaderBytes()
{
    return m_Ascii.load() ? 0 : 2;
}

int32 SensorQNV::FrameTrailerBytes()
{
    return m_Ascii.load() ? 2 : 0;
}

XJStringA SensorQNV::DataConvHint()
{
    return "Please call sensor command Get_Status to retrieve which values are received from sensor.";
}

// Maps a position in the frame to the output it carries, for example position 1 to output 3 when
// outputs 0 and 3 are sent. A position out of range gives 0, which is also a valid output, so the
// result does not reveal a bad index.
int32 SensorQNV::ValueOutputIndex(int32 valueIndex)
{
    if (valueIndex < 0 || valueIndex >= MaxValuesPerFrame() || valueIndex >= kMaxOutputs) {
        return 0;
    }
    return m_OutputIndex[valueIndex];
}

double SensorQNV::RawToScaled(int32 rawValue, int32 outputIndex)
{
    return QNVFrames::ScaleOutput(m_MeasureMode.load(), outputIndex, m_Range.load(), m_RefractIndex, rawValue);
}

double SensorQNV::ScaleRawValue(int32 rawValue, int32 valueIndex, double)
{
    if (valueIndex < 0 || valueIndex >= MaxValuesPerFrame() || valueIndex >= kMaxOutputs) {
        return 0.0;
    }
    // The cast turns a negative raw value into a large one, so a single test catches both sides of
    // the 16 bits. Such a value gets a replacement and is not stored here, so m_LastScaledValue
    // keeps the last valid result.
    if (uint32(rawValue) > 0xFFFF) {
        return ErrorValueReplacement(rawValue, valueIndex);
    }
    const double v = RawToScaled(rawValue, m_OutputIndex[valueIndex]);
    m_LastScaledValue[valueIndex] = v;
    return v;
}

// ScaleRawValue of a value index as one plan; an out-of-range raw value
// still takes ScaleRawValue's replacement.
bool SensorQNV::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    if (valueIndex < 0 || valueIndex >= MaxValuesPerFrame() || valueIndex >= kMaxOutputs) {
        return false;
    }
    // Mode, range and refractive index are fixed in the plan, so it has to be made again after one
    // of them changes. plan.last points into this object, so the plan must not be used after the
    // sensor is gone.
    plan = QNVFrames::PlanOutput(m_MeasureMode.load(), m_OutputIndex[valueIndex], m_Range.load(), m_RefractIndex);
    plan.last = &m_LastScaledValue[valueIndex];
    return true;
}

double SensorQNV::LastValidValue(int32 outputIndex)
{
    // The core asks by output index; the values are kept by frame position.
    const int32 n = std::min<int32>(m_ValsPerFrame.load(), kMaxOutputs);
    // With outputs 0 and 3 in the frame, output 3 is found at position 1 and its value is
    // m_LastScaledValue[1].
    for (int32 p = 0; p < n; ++p) {
        if (m_OutputIndex[p] == outputIndex) {
            return m_LastScaledValue[p];
        }
    }
    return outputIndex >= 0 && outputIndex < kMaxOutputs ? m_LastScaledValue[outputIndex] : 0.0;
}

double SensorQNV::AveragedDatarate()
{
    const int32 spectral = m_SpectralAv.load();
    const int32 average = m_Average.load();
    // A sample rate of 2000 with spectral averaging 2 and averaging 10 gives 2000 / 20 = 100. 0
    // stands for an unknown rate, and the test also keeps a zero out of the divisor.
    return spectral > 0 && average > 0 ? m_Samplerate.load() / (double(spectral) * double(average)) : 0.0;
}

double SensorQNV::CalcDatarate()
{
    double rate = AveragedDatarate();
    if (rate != m_TimestampHelper.ExpectedDatarate()) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorQNV::CalcDatarate",
                         "this= %lpPtr, m_Average= %d, m_SpectralAv= %d, return SetDatarate (%.3f)",
                         static_cast<void*>(this), int(m_Average.load()), int(m_SpectralAv.load()), rate);
    }
    // The serial limit comes after averaging, because it depends on the frames really sent, and
    // before SetDatarate, so that the rate passed on is one the link can carry.
    rate = CalcDatarateOfBaudrate(rate);
    return SetDatarate(rate, false);
}

double SensorQNV::CalcDatarateOfBaudrate(double desiredDatarate)
{
    HWInterface* hw = DataHWDev();
    const double baudrate = hw ? RealSensorBaudrate(hw->GetBaudrate()) : 0.0;
    const double bits = hw ? double(hw->GetBitsPerCharacter()) : 0.0;
    const int32 bytes = BytesPerFrameFromSensor();
    // Without a data interface, a baud rate or a known frame size there is no limit to work out,
    // and the wanted rate passes. Otherwise 1000 wanted frames of 8 bytes at 38400 baud and 10
    // bits give floor(2.08 + 1) = 3, so 333.3.
    if (!(baudrate > 0.0) || !(bits > 0.0) || bytes <= 0 || !(desiredDatarate > 0.0)) {
        return desiredDatarate;
    }
    const double rate = QNVFrames::DatarateOfBaudrate(desiredDatarate, baudrate, bits, bytes);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorQNV::CalcDatarateOfBaudrate",
                     "change desiredDatarate from %.3f to %.3f", desiredDatarate, rate);
    return rate;
}

// ---------------------------------------------------------------------------
// Calibration table.

ERR_CODE SensorQNV::CheckUploadAnswer(ParamExchange& params, const XJBinaryBuffer& answer, const char* keyword)
{
    // A generic command's answer is not interpreted: the upload checks it.
    const QNVFrames::AnswerCheck check =
        QNVFrames::CheckAnswer(answer.c_str(), answer.GetLength(), keyword, 0, PixelCount(), CCDFrameBytes());
    // The answer was checked with index 0, so no binary block or read-out length is expected. A
    // refusal by the controller puts its words into SA_ErrorText of the upload; the other faults
    // carry their text in the message alone.
    if (check.code == ERR_SENSOR_ANSWER_ERROR) {
        params.SetParameter("SA_ErrorText", check.errorText, true);
        return m_SensorErrorMsg.SetError(check.code, "SensorQNV::CheckValidAnswer",
                                         "Sensor command (Upload_CalibTable) failed at sensor!");
    }
    if (check.code != 0) {
        return m_SensorErrorMsg.SetError(check.code, "SensorQNV::CheckValidAnswer", check.text);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV::UploadCalibTable(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV::UploadCalibTable";
    // The block size counts 32-bit words, not bytes. The parameters are checked before the first
    // block goes out, so a bad call sends no part of a table.
    int32 blockSize = 64;
    SHOW_SENSOR_ERROR(blockSize = params.ExtractParameterInt("SP_BlockSize", 64, 1, INT32_MAX, m_SensorErrorMsg));
    XJBinaryBuffer table;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CalibTable", table, m_SensorErrorMsg, true));
    const int32 expected = 4 * PixelCount();
    if (table.GetLength() != expected) {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, kLocation,
            XJStringA::FormatS("Length of parameter SP_CalibTable (%d) is not correct (%d expected)!",
                               int(table.GetLength()), int(expected)));
    }
    double fullRange = 0.0;
    // The limits are those of float, so the cast below cannot give infinity or 0.
    SHOW_SENSOR_ERROR(
        params.ExtractParameter("SP_FullRange", fullRange, double(FLT_MIN), double(FLT_MAX), m_SensorErrorMsg, true));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, SP_BlockSize= %d, SP_FullRange= %.3f", static_cast<void*>(this),
                     int(blockSize), fullRange);
    bool hide = false;
    SHOW_SENSOR_ERROR(hide = params.ExtractParameterBool("CP_HideAtLogging", false, m_SensorErrorMsg));
    if (!hide) {
        LogSensorData(SENSORLOG_MIDDLE, kLocation, "SP_CalibTable <h>", table.GetLength(), table.c_str());
    }
    const float range = float(fullRange);
    const uint8* words = reinterpret_cast<const uint8*>(table.c_str());
    const int32 total = table.GetLength() / 4;
    XJBinaryBuffer answers;
    // One block (or the closing command) as a generic command.
    auto sendBlock = [&](const XJBinaryBuffer& block, double ownTimeout) {
        ParamExchange local{XJStringA("Cmd_Generic")};
        local.SetParameter("SP_CmdStr", block, true);
        // The timeout reaches the generic command by way of params, which is why the call itself
        // gets a null timeout. A caller's own timeout replaces the default for the blocks and for
        // the closing command; it holds per command and not for the upload as a whole.
        SetInternalAnswerTimeout(params, specialTimeout ? *specialTimeout : ownTimeout, 0);
        if (CallSensorCmd(kLocation, params, local, nullptr) != 0) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmd (__CLASS_FUNC__, paramExchange, localParamExchange)");
        }
        XJBinaryBuffer answer;
        SHOW_SENSOR_ERROR(local.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
        // A block must be accepted before the next one goes out. On a refusal the upload stops and
        // the closing command is not sent.
        SHOW_SENSOR_ERROR(CheckUploadAnswer(params, answer, "LDC"));
        answers.Append(answer.c_str(), answer.GetLength());
        return ERR_CODE(0);
    };
    // 1000 words with block size 64 go out as 15 blocks of 64 and a last one of 40, which starts
    // at word 960. Moving on by count instead of blockSize ends exactly at total.
    for (int32 first = 0; first < total;) {
        const int32 count = std::min(blockSize, total - first);
        const ERR_CODE r = sendBlock(QNVFrames::CalibBlockCommand(words, first, count), 300.0);
        if (r != 0) {
            return r;
        }
        first += count;
    }
    const ERR_CODE r = sendBlock(QNVFrames::CalibClosingCommand(range), 1000.0);
    if (r != 0) {
        return r;
    }
    params.SetParameter("SA_CompleteAnswer", answers, true);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Reads a run of three-letter keys, each followed by its value: "MOD1,AVR10" sets SA_MeasureMode
// to 1 and SA_Averaging to 10. The results go into params, from where ApplySensorParams takes
// them; the output selection is stored in members at once by InterpretOutputData.
ERR_CODE SensorQNV::InterpretStatus(const char* location, const char*& cursor, int32 length, ParamExchange& params)
{
    if (!cursor) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, location, "No status in answer");
    }
    auto missing = [&](const char* name) { return SetMissingAnswerParamError(m_SensorErrorMsg, location, name); };
    // The limit is tested before a key and not within a value, so a value that begins before it is
    // read to its end. The terminator ends the text in either case.
    const char* limit = cursor + std::max<int32>(length, 0);
    struct IntKey {
        const char* key;
        const char* name;
    };
    static const IntKey kIntKeys[] = {{"SRA", "SA_SRIndex"},
                                      {"MOD", "SA_MeasureMode"},
                                      {"SEN", "SA_Sensor"},
                                      {"SRC", "SA_Source"},
                                      {"AVR", "SA_Averaging"}};
    while (*cursor && cursor < limit) {
        SkipWhitespace(cursor);
        if (!*cursor) {
            break;
        }
        // The zeroed fourth byte terminates the key, and a text that ends inside a key gives a
        // shorter one that matches none of the names.
        char key[4] = {};
        for (int i = 0; i < 3 && *cursor; ++i) {
            key[i] = *cursor++;
        }
        bool known = false;
        for (const IntKey& k : kIntKeys) {
            if (std::strcmp(key, k.key) == 0) {
                int32 v = 0;
                if (!ParseDecimalInt(cursor, v)) {
                    return missing(k.name);
                }
                params.SetParameter(k.name, int32_t(v), true);
                known = true;
            }
        }
        if (known) {
        } else if (std::strcmp(key, "ASC") == 0 || std::strcmp(key, "BIN") == 0) {
            params.SetParameter("SA_ASCII", int32_t(key[0] == 'A' ? 1 : 0), true);
        } else if (std::strcmp(key, "SOD") == 0) {
            if (InterpretOutputData(cursor, params, "SA_X%d") != 0) {
                return ShowSensorError(__FILE__, __LINE__, "InterpretOutputData (params, paramExchange, \"SA_X%d\")");
            }
            MarkOutputDataStale();
            // The selection stops after MaxValuesPerFrame numbers, so more of them can follow.
            // They are passed over up to the next capital letter, which begins the next key.
            SkipToStatusKey(cursor);
        } else if (std::strcmp(key, "SCA") == 0) {
            double v = 0.0;
            if (!ParseDouble(cursor, v)) {
                return missing("SA_Range");
            }
            params.SetParameter("SA_Range", v, true);
        } else {
            // Keys not known here are offered to the model's class. An override has to move the
            // cursor behind the value it reads, because the loop goes on from there with the next
            // key.
            const ERR_CODE r = InterpretStatusKey(location, key, cursor, params, known);
            if (r != ERR_NOERROR) {
                return r;
            }
        }
        if (*cursor == ',') {
            ++cursor;
        }
    }
    return FinishStatus(location, params);
}

ERR_CODE SensorQNV::InterpretStatusKey(const char*, const char*, const char*&, ParamExchange&, bool& known)
{
    known = false;
    return ERR_NOERROR;
}

ERR_CODE SensorQNV::FinishStatus(const char*, ParamExchange&)
{
    return VerifyNoSensorError();
}

void SensorQNV::SkipToStatusKey(const char*& cursor)
{
    // Stops at the terminator too, so the caller's loop ends by itself when no further key
    // follows.
    while (*cursor && !(*cursor >= 'A' && *cursor <= 'Z')) {
        ++cursor;
    }
}

ERR_CODE SensorQNV::SetupWithReading(const char* location, const char* reading, ParamExchange& params, int32 mode,
                                     XJStringA& answer, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    // The qualified name calls this class's version for a derived object as well, so an override
    // of AutomaticSetup can use this method without ending up in itself.
    const ERR_CODE r = SensorQNV::AutomaticSetup(params, mode, answer, specialTimeout);
    if (r != 0) {
        return r;
    }
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Call sensor command %s", reading);
        XJStringA text;
        if (CallSensorCmdGetAnswerText(location, params, reading, text, specialTimeout) != 0) {
            const XJStringA statement = XJStringA::FormatS(
                "CallSensorCmdGetAnswerText (__CLASS_FUNC__, paramOut, \"%s\", allAnswerParams, specialTimeout)",
                reading);
            return ShowSensorError(__FILE__, __LINE__, statement.c_str());
        }
        AppendLine(answer, text);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV::CodeToBuild(const char* location, ParamExchange& params, XJStringA& keyword, SCmd_t& index,
                                const AnswerTimeout* timeouts, size_t count)
{
    index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    // Index 0 means that no command was found for the name. The name is fetched again so that the
    // message can show what was asked for.
    if (index == 0) {
        XJStringA name;
        params.ExtractParameter("S_Command", name, m_SensorErrorMsg, true);
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, location, name);
    }
    // A command missing from the list keeps the timeout it has. If an index stands in the list
    // twice, the later entry wins, as the loop runs on.
    for (size_t i = 0; i < count; ++i) {
        if (timeouts[i].index == index) {
            SetInternalAnswerTimeout(params, timeouts[i].ms, 0);
        }
    }
    return ERR_NOERROR;
}

ERR_CODE SensorQNV::BuildModelCommand(const char* location, ParamExchange& params, XJBinaryBuffer& command,
                                      const AnswerTimeout* timeouts, size_t timeoutCount,
                                      const FormattedParam* formatted, size_t formattedCount,
                                      const std::function<bool(SCmd_t index, XJStringA& text)>& modelText)
{
    XJStringA keyword;
    SCmd_t index = 0;
    if (const ERR_CODE r = CodeToBuild(location, params, keyword, index, timeouts, timeoutCount)) {
        return r;
    }
    XJStringA text;
    auto number = [&](const char* name) { return int(params.ExtractParameterInt(name, m_SensorErrorMsg)); };
    // The order decides who writes the parameter text: the model first, then the cases shared
    // here, then the table of formatted numbers. A model can thus replace a shared case. If none
    // of them applies, handled stays false and PutDollarCommandAfterCore is told so.
    bool handled = modelText(index, text);
    if (!handled) {
        handled = true;
        switch (index) {
        case QNVIndex::SetRefractIndex:
            AddDoubleParameter(params, text, "SP_RefractIndex", "%.3f", false);
            break;
        case QNVIndex::SetOutputData:
            // Eight numbers, one per output; a selection of another length has to come from
            // modelText, which is asked first.
            text.Format("%d,%d,%d,%d,%d,%d,%d,%d", number("SP_X1"), number("SP_X2"), number("SP_X3"), number("SP_X4"),
                        number("SP_X5"), number("SP_X6"), number("SP_X7"), number("SP_X8"));
            break;
        default:
            handled = false;
            for (size_t i = 0; i < formattedCount; ++i) {
                if (formatted[i].index == index) {
                    // The format must take exactly one int, as "%d" does; nothing here checks it
                    // against the argument.
                    text.Format(formatted[i].format, number(formatted[i].name));
                    handled = true;
                }
            }
            break;
        }
    }
    return PutDollarCommandAfterCore(*this, handled, params, keyword, text, command);
}

ERR_CODE SensorQNV::InterpretModelAnswer(const char* location, ParamExchange& params, const NumberAnswer* numbers,
                                         size_t count, bool cutClosing, ModelAnswer& answer, bool& done)
{
    // done true means that the returned code settles the answer, good or bad. It becomes false at
    // the very end, when the answer is valid but belongs to a command the caller has to interpret
    // itself, going on from answer.cursor.
    done = true;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer.complete, m_SensorErrorMsg, true));
    const char* start = nullptr;
    const ERR_CODE checked = CheckValidAnswer(answer.complete, params, &answer.index, &start);
    if (checked != 0) {
        return checked;
    }
    answer.position = int32(start - answer.complete.c_str());
    answer.end = answer.complete.GetLength();
    // The 7 bytes cut off are "ready" and its line end: "$SEN?5ready" with two more bytes has
    // length 13, so the cut keeps the 6 characters "$SEN?5". The maximum keeps the cut from
    // falling before the data. cursor points into answer's own strings and is valid as long as
    // they stay unchanged.
    if (cutClosing) {
        // A value read up to a line end stops before the closing part.
        answer.cut = answer.complete.Mid(0, std::max(answer.position, answer.end - 7));
        answer.cursor = answer.cut.c_str() + answer.position;
    } else {
        answer.cursor = start;
    }
    for (size_t i = 0; i < count; ++i) {
        const NumberAnswer& a = numbers[i];
        if (a.index != answer.index) {
            continue;
        }
        const char* cursor = answer.cursor;
        // Passes over a fixed number of characters in front of the number, but not past the end of
        // the text. The local cursor leaves answer.cursor in place.
        for (int32 k = 0; k < a.skip && *cursor; ++k) {
            ++cursor;
        }
        if (!TakeAnswerNumber(cursor, a.isDouble, a.name, params)) {
            return SetMissingAnswerParamError(m_SensorErrorMsg, location, a.name);
        }
        return VerifyNoSensorError();
    }
    if (answer.index == QNVIndex::SetOutputData || answer.index == QNVIndex::GetOutputData) {
        const char* cursor = answer.cursor;
        if (InterpretOutputData(cursor, params, answer.index == QNVIndex::GetOutputData ? "SA_X%d" : nullptr) != 0) {
            return ShowSensorError(__FILE__, __LINE__, "InterpretOutputData (params, paramExchange, \"SA_X%d\")");
        }
        MarkOutputDataStale();
        return VerifyNoSensorError();
    }
    done = false;
    return ERR_NOERROR;
}

ERR_CODE SensorQNV::SetModelProperties(ParamExchange& params, const char* interfaces, double maxDatarate)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA(interfaces), false);
    // Makes one entry per line of the text: lines A and B give CA_SupportedInterfaceA and
    // CA_SupportedInterfaceB, both 1. Behind the last line name stands on the terminator, which
    // ends the loop.
    for (const char* name = interfaces; *name;) {
        const char* lineEnd = std::strstr(name, "\r\n");
        const XJStringA one = lineEnd ? XJStringA(name, int(lineEnd - name)) : XJStringA(name);
        params.SetParameter(XJStringA::FormatS("CA_SupportedInterface%s", one.c_str()).c_str(), int32_t(1), false);
        name = lineEnd ? lineEnd + 2 : name + one.GetLength();
    }
    params.SetParameter("CA_MaximumDatarate", maxDatarate, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return ZKSensor::GetSensorProperties(params);
}
