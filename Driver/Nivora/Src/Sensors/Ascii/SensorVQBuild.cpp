// Building the wire line of an ASCII command from S_Command and its SP_
// parameters, and the parameter-text helpers the models share.
#include "Src/Sensors/Ascii/SensorVQ.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cstring>
#include <string>

namespace {

// AddQuotedParameter uses this too, so an error it sets names BuildCommand as its place.
const char* const kBuildLocation = "SensorVQ::BuildCommand";

// Adds one blank unless the text is empty or already ends with one, so the first parameter gets no
// leading blank and later ones no double blank.
void AppendSeparator(XJStringA& text)
{
    if (!text.IsEmpty() && text.GetAt(text.GetLength() - 1) != ' ') {
        text += ' ';
    }
}

// Takes the length from the array's type at compile time. A plain pointer does not match, so a
// count cannot be taken from a table that has lost its size.
template <size_t N>
constexpr int32 Count(const char* const (&)[N])
{
    return int32(N);
}

// The position is the parameter's value, 0 for OFF and 1 for ON.
const char* const kOffOn[] = {"OFF", "ON"};

// Commands whose whole parameter text is one choice.
struct ChoiceRow {
    const char* command;
    const char* param;
    // The texts are addressed by position, so their order is part of the meaning of the
    // parameter's value.
    const char* const* texts;
    int32 count;
};

// Set_Keylock tests for index 2, AUTO, before it adds a time. A text inserted in front would shift
// that meaning.
const char* const kKeylock[] = {"NONE", "ACTIVE", "AUTO"};
const char* const kDefaultUser[] = {"USER", "PROFESSIONAL"};
const char* const kDirection[] = {"NORMAL", "REVERSE"};
const char* const kHighLow[] = {"HIGH", "LOW"};
const char* const kInputOutput[] = {"INPUT", "OUTPUT"};
const char* const kEncoderMode[] = {"NONE", "ONE", "EVER"};
const char* const kEthernetMode[] = {"ETHERNET", "ETHERCAT"};
const char* const kMeasureMode[] = {"EDGEHL", "EDGELH", "DIA", "GAP", "SEGMENT"};
const char* const kVideoAverage[] = {"NONE", "REC2", "REC4", "REC8", "MOV2", "MOV3", "MOV4", "MED3"};
const char* const kErrorLevelOut[] = {"NPN", "PNP", "PUSHPULL", "PUSHPULLNEG"};
const char* const kAnalogRange[] = {"NONE", "0-5V", "0-10V", "-5-5V", "-10-10V", "4-20MA"};
const char* const kUnit[] = {"MM", "INCH"};
const char* const kScaleMode[] = {"STANDARD", "TWOPOINT"};
const char* const kScaleSource[] = {"NONE", "MFI", "KEY_SELECT"};
const char* const kTriggerOutput[] = {"TRIGGERED", "ALL"};
const char* const kDirectionStd[] = {"STANDARD", "INVERSE"};
const char* const kPresetMode[] = {"STATIC", "BALANCED", "DYNAMIC", "NONE"};
const char* const kCompOp[] = {"LOWER", "UPPER", "BOTH"};
const char* const kTtlHtl[] = {"TTL", "HTL"};
const char* const kEdgePulse[] = {"EDGE", "PULSE"};
const char* const kInitialChart[] = {"MEAS", "VIDEO", "AUTO"};
const char* const kChart[] = {"MEAS", "VIDEO"};
const char* const kTargetMode[] = {"STANDARD", "MULTISURFACE", "PENETRATION"};
const char* const kViewRange[] = {"TIME", "VALUE", "ALL"};
const char* const kExposureMode[] = {"STANDARD", "INTELLIGENT", "BACKGROUND"};

// The count comes from the same array as the texts, so a table can grow without a second place to
// change.
#define VQ_CHOICE(cmd, param, texts)                                                                                   \
    {                                                                                                                  \
        cmd, param, texts, Count(texts)                                                                                \
    }
// Each command may appear once. The loop over these rows does not stop at a match, so a second row
// for a command would append a second text.
const ChoiceRow kChoiceRows[] = {
    VQ_CHOICE("Set_Echo", "SP_Echo", kOffOn),
    VQ_CHOICE("Set_DefaultUser", "SP_DefaultUser", kDefaultUser),
    VQ_CHOICE("Set_EncoderDirection1", "SP_EncoderDirection1", kDirection),
    VQ_CHOICE("Set_EncoderDirection2", "SP_EncoderDirection2", kDirection),
    VQ_CHOICE("Set_TriggerLevel", "SP_TriggerLevel", kHighLow),
    VQ_CHOICE("Set_TriggerMoment", "SP_TriggerMoment", kInputOutput),
    VQ_CHOICE("Set_EncoderMode1", "SP_EncoderMode1", kEncoderMode),
    VQ_CHOICE("Set_EncoderMode2", "SP_EncoderMode2", kEncoderMode),
    VQ_CHOICE("Set_EncoderMode3", "SP_EncoderMode3", kEncoderMode),
    VQ_CHOICE("Set_EthernetMode", "SP_EthernetMode", kEthernetMode),
    VQ_CHOICE("Set_MeasureMode", "SP_MeasureMode", kMeasureMode),
    VQ_CHOICE("Set_TCPKeepAlive", "SP_TCPKeepAlive", kOffOn),
    VQ_CHOICE("Set_VideoAverage", "SP_VideoAverage", kVideoAverage),
    VQ_CHOICE("Set_ErrorLevel", "SP_ErrorLevel", kHighLow),
    VQ_CHOICE("Set_AnalogRange1", "SP_AnalogRange1", kAnalogRange),
    VQ_CHOICE("Set_AnalogRange2", "SP_AnalogRange2", kAnalogRange),
    VQ_CHOICE("Set_LaserPower1", "SP_LaserPower1", kOffOn),
    VQ_CHOICE("Set_LaserPower2", "SP_LaserPower2", kOffOn),
    VQ_CHOICE("Set_Unit", "SP_DisplayUnit", kUnit),
    VQ_CHOICE("Set_AnalogScaleMode", "SP_AnalogScaleMode", kScaleMode),
    VQ_CHOICE("Set_AnalogScaleSource", "SP_AnalogScaleSource", kScaleSource),
    VQ_CHOICE("Set_TriggerOutput", "SP_TriggerOutput", kTriggerOutput),
    VQ_CHOICE("Set_SearchDirection", "SP_SearchDirection", kDirectionStd),
    VQ_CHOICE("Set_MeasureDirection", "SP_MeasureDirection", kDirectionStd),
    VQ_CHOICE("Set_ErrorLevelOut1", "SP_ErrorLevelOut1", kErrorLevelOut),
    VQ_CHOICE("Set_ErrorLevelOut2", "SP_ErrorLevelOut2", kErrorLevelOut),
    VQ_CHOICE("Set_ErrorLevelOut3", "SP_ErrorLevelOut3", kErrorLevelOut),
    VQ_CHOICE("Set_MeasurePresetMode", "SP_PresetMode", kPresetMode),
    VQ_CHOICE("Set_ErrorLimitCompOp1", "SP_ErrorLimitCompOp1", kCompOp),
    VQ_CHOICE("Set_ErrorLimitCompOp2", "SP_ErrorLimitCompOp2", kCompOp),
    VQ_CHOICE("Set_ErrorLimitCompOp3", "SP_ErrorLimitCompOp3", kCompOp),
    VQ_CHOICE("Set_Termination", "SP_Termination", kOffOn),
    VQ_CHOICE("Set_TriggerInLogic", "SP_TriggerInLogic", kTtlHtl),
    VQ_CHOICE("Set_InitialChartType", "SP_InitialChartType", kInitialChart),
    VQ_CHOICE("Set_ChartType", "SP_ChartType", kChart),
    VQ_CHOICE("Set_TargetMode", "SP_TargetMode", kTargetMode),
    VQ_CHOICE("Set_ViewRange", "SP_ViewRange", kViewRange),
    VQ_CHOICE("Set_Encoder3Enable", "SP_Encoder3Enable", kOffOn),
    VQ_CHOICE("Set_ExposureMode", "SP_ExposureMode", kExposureMode),
};
#undef VQ_CHOICE

// Commands whose parameter text is integers or numbers in a row.
struct NumberRow {
    const char* command;
    // Names that a row leaves out become null, and the first null ends the list, so there must be
    // no gap between names. Five is the most a row can hold.
    const char* params[5];
    // nullptr: "%d" integers; otherwise the number format.
    const char* format;
};

// The names are written to the line in the order given here. The format fixes the decimals: "%.3f"
// turns 0.25 into 0.250, and "%.0f" writes a double without any. A command that also had a choice
// row would not reach this table.
const NumberRow kNumberRows[] = {
    {"Set_ActiveSensor", {"SP_ActiveSensor"}, nullptr},
    {"Set_TriggerCount", {"SP_TriggerCount"}, nullptr},
    {"Set_EncoderInterpolation1", {"SP_EncoderInterpolation1"}, nullptr},
    {"Set_EncoderInterpolation2", {"SP_EncoderInterpolation2"}, nullptr},
    {"Set_EncoderInterpolation3", {"SP_EncoderInterpolation3"}, nullptr},
    {"Set_EncoderPreload1", {"SP_EncoderPreload1"}, "%.0f"},
    {"Set_EncoderPreload2", {"SP_EncoderPreload2"}, "%.0f"},
    {"Set_EncoderPreload3", {"SP_EncoderPreload3"}, "%.0f"},
    {"Set_EncoderMaxValue1", {"SP_EncoderMaxValue1"}, "%.0f"},
    {"Set_EncoderMaxValue2", {"SP_EncoderMaxValue2"}, "%.0f"},
    {"Set_EncoderMaxValue3", {"SP_EncoderMaxValue3"}, "%.0f"},
    {"Set_Baudrate", {"SP_SensorBaudrate"}, nullptr},
    {"Set_ShutterTime", {"SP_ShutterTime1", "SP_ShutterTime2"}, "%.3f"},
    {"Set_ROI", {"SP_ROIStart", "SP_ROIEnd"}, nullptr},
    {"Set_Threshold", {"SP_Threshold"}, "%.2f"},
    {"Set_FramesPerPacket_ETH", {"SP_FramesPerPacket_ETH"}, nullptr},
    {"Set_ResamplingCount", {"SP_Resampling"}, nullptr},
    {"Set_PeakSort", {"SP_PeakSort"}, nullptr},
    {"Del_LinearisationTable", {"SP_SensorTable"}, nullptr},
    {"Del_LinearisationTable_Ch1", {"SP_SensorTable_Ch1"}, nullptr},
    {"Del_LinearisationTable_Ch2", {"SP_SensorTable_Ch2"}, nullptr},
    {"Set_AnalogScaleRange", {"SP_AnalogScaleRangeLowerLimit", "SP_AnalogScaleRangeUpperLimit"}, "%.6f"},
    {"Set_ExpectedEdges", {"SP_ExpectedEdges"}, nullptr},
    {"Set_ErrorHysteresis", {"SP_ErrorHysteresis"}, "%.3f"},
    {"Set_ErrorOutHoldTime", {"SP_ErrorOutHoldTime"}, nullptr},
    {"Set_ErrorLimit1", {"SP_LowerLimit1", "SP_UpperLimit1"}, "%.4f"},
    {"Set_ErrorLimit2", {"SP_LowerLimit2", "SP_UpperLimit2"}, "%.4f"},
    {"Set_ErrorLimitValues1", {"SP_LowerLimit1", "SP_UpperLimit1"}, "%.6f"},
    {"Set_ErrorLimitValues2", {"SP_LowerLimit2", "SP_UpperLimit2"}, "%.6f"},
    {"Set_ErrorLimitValues3", {"SP_LowerLimit3", "SP_UpperLimit3"}, "%.6f"},
    {"Set_SystemSignalRange", {"SP_SystemSignalRangeLowerLimit", "SP_SystemSignalRangeUpperLimit"}, "%.6f"},
    {"Set_MultiSurfaceParamA", {"SP_MultiSurfaceParamA"}, "%.3f"},
    {"Set_MultiSurfaceParamB", {"SP_MultiSurfaceParamB"}, "%.3f"},
    {"Set_PenetrationParamA", {"SP_PenetrationParamA"}, "%.3f"},
    {"Set_PenetrationParamB", {"SP_PenetrationParamB"}, "%.3f"},
    {"Set_TimeRange", {"SP_TimeRange"}, "%.3f"},
    {"Set_PeakModulation", {"SP_PeakModulation"}, "%.3f"},
    {"Set_TriggerEncoderMin", {"SP_TriggerEncoderMin"}, "%.0f"},
    {"Set_TriggerEncoderMax", {"SP_TriggerEncoderMax"}, "%.0f"},
    {"Set_TriggerEncoderStepsize", {"SP_TriggerEncoderStepsize"}, "%.0f"},
    {"Set_DataRange", {"SP_DataRange"}, nullptr},
    {"Set_PeakCount", {"SP_NumberOfPeaks"}, nullptr},
    {"Set_PeakThreshold", {"SP_PeakThreshold"}, "%.1f"},
    {"Set_PeakGlobalThreshold", {"SP_PeakGlobalThreshold"}, "%.1f"},
    {"Set_PeakNoiseThreshold", {"SP_PeakNoiseThreshold"}, "%.1f"},
    {"Set_IntensitySetPoint", {"SP_ControlValue", "SP_Hysteresis"}, nullptr},
    {"Set_VideoChartRange", {"SP_VideoChartStart", "SP_VideoChartEnd"}, nullptr},
    {"Set_VideoChartRange_Ch1", {"SP_VideoChartStart_Ch1", "SP_VideoChartEnd_Ch1"}, nullptr},
    {"Set_VideoChartRange_Ch2", {"SP_VideoChartStart_Ch2", "SP_VideoChartEnd_Ch2"}, nullptr},
    {"Set_PeakWidthMax", {"SP_PeakWidthMax"}, nullptr},
};

// Answer time-outs (ms) of the commands the sensor needs long for.
struct TimeoutRow {
    const char* command;
    double ms;
    // Handed on as it is to SetInternalAnswerTimeout; just Get_Info and Save_InterfaceParameters
    // use 1.
    int32 mode;
};

// Rows are found by the name in S_Command, not by the keyword on the wire, and are independent of
// how the parameters are built. A command that is not listed gets no internal time-out from here.
const TimeoutRow kTimeouts[] = {
    {"Get_Help", 4000, 0},
    {"Get_Info", 650, 1},
    {"Get_AllParameters", 17100, 0},
    {"Reset_Counter", 1100, 0},
    {"Logout", 500, 0},
    {"Get_SensorInfo", 500, 0},
    {"Get_MasterValue", 500, 0},
    {"Get_MeasurePresetList", 500, 0},
    {"Set_DefaultUser", 500, 0},
    {"Set_Password", 600, 0},
    {"Get_SensorTable", 600, 0},
    {"DarkCorr", 75000, 0},
    {"LightCorr", 60000, 0},
    {"Get_EncoderInterpolation1", 470, 0},
    {"Get_EncoderInterpolation2", 470, 0},
    {"Get_EncoderInterpolation3", 470, 0},
    {"Save_Parameters", 500, 0},
    {"Load_Parameters", 500, 0},
    {"Get_MaterialTable", 4000, 0},
    {"Edit_Material_Abbe", 700, 0},
    {"Edit_Material_Nx", 800, 0},
    {"Set_Averaging1", 1000, 0},
    {"Set_Averaging2", 1000, 0},
    {"Set_MasterValue", 3000, 0},
    {"Set_FramesPerPacket_ETH", 2300, 0},
    {"Get_FramesPerPacket_ETH", 2300, 0},
    {"Set_AnalogRange1", 400, 0},
    {"Set_AnalogRange2", 400, 0},
    {"Scan_Sensor1", 8000, 0},
    {"Scan_Sensor2", 8000, 0},
    {"Get_Info1", 1000, 0},
    {"Get_Info2", 1000, 0},
    {"Get_OutputInfo_RS422", 1000, 0},
    {"Get_ScanStatus", 3000, 0},
    {"Set_ErrorLevelOut1", 500, 0},
    {"Set_ErrorLevelOut2", 500, 0},
    {"Set_ErrorLevelOut3", 500, 0},
    {"Load_MeasureParameters", 500, 0},
    {"Delete_MeasureParameters", 500, 0},
    {"Save_MeasureParameters", 600, 0},
    {"Rename_MeasureParameters", 1000, 0},
    {"Export_Parameters", 10000, 0},
    {"Set_ErrorLimitValues1", 500, 0},
    {"Set_ErrorLimitValues2", 500, 0},
    {"Set_ErrorLimitValues3", 400, 0},
    {"Get_DarkCorrTable", 6000, 0},
    {"Get_DarkCorrTable_Ch1", 6000, 0},
    {"Get_DarkCorrTable_Ch2", 6000, 0},
    {"Get_LightCorrTable", 6000, 0},
    {"Get_LightCorrTable_Ch1", 6000, 0},
    {"Get_LightCorrTable_Ch2", 6000, 0},
    {"Save_InterfaceParameters", 600, 1},
    {"Set_PeakCount", 1500, 0},
    {"Set_DigitalScale1", 400, 0},
    {"Set_DigitalScale2", 400, 0},
    {"Add_Material_Abbe", 600, 0},
    {"Add_Material_Nx", 600, 0},
};

// Quoted texts in a row.
struct QuotedRow {
    const char* command;
    // Unused places are null and are skipped.
    const char* params[5];
};

// Set_Password names the new password twice because the line carries it a second time after the
// old one.
const QuotedRow kQuotedRows[] = {
    {"Login", {"SP_Password"}},
    {"Set_Password", {"SP_OldPassword", "SP_NewPassword", "SP_NewPassword"}},
    {"Set_ActiveMaterial", {"SP_ActiveMaterial"}},
    {"Delete_Material", {"SP_MaterialName"}},
    {"Set_MaterialMultiPeak",
     {"SP_MaterialMultiPeak12", "SP_MaterialMultiPeak23", "SP_MaterialMultiPeak34", "SP_MaterialMultiPeak45",
      "SP_MaterialMultiPeak56"}},
    {"SensorCommand1", {"SP_Command1"}},
    {"SensorCommand2", {"SP_Command2"}},
    {"Load_MeasureParameters", {"SP_SettingName"}},
    {"Delete_MeasureParameters", {"SP_SettingName"}},
};

}  // namespace

// Returns a parameter that goes onto the line without quotes. A control character such as a line
// break could end the command early and start another, so such a value is replaced by an empty
// text and an error is set. The callers carry on, and BuildCommand returns the error at its end.
XJStringA SensorVQ::SafeLineText(ParamExchange& params, const char* name, const char* location)
{
    XJStringA value = params.ExtractParameter(name, m_SensorErrorMsg);
    value.TrimRight(true);
    if (VQText::HasControlBytes(value)) {
        m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, location,
                                  XJStringA::FormatS("Parameter '%s' must not contain control characters!", name));
        value.Empty();
    }
    return value;
}

// Checks the value for quotes inside it before AddStringParameter appends it. A value that already
// stands in quotes is accepted, so both abc and "abc" pass while a"b is refused and nothing is
// appended. For a parameter that is not there the check is skipped and AddStringParameter decides.
void SensorVQ::AddQuotedParameter(ParamExchange& params, XJStringA& text, const char* name)
{
    const ParamExchange::Entry* entry = params.FindParameter(name, ParamExchange::STRING);
    if (entry) {
        XJStringA value = entry->m_StringValue;
        value.TrimLeft();
        value.TrimRight(true);
        // The length test keeps a single quote character from counting as both the opening and the
        // closing one; it is then found as an inner quote and refused.
        const bool enclosed =
            value.GetLength() >= 2 && value.GetAt(0) == '"' && value.GetAt(value.GetLength() - 1) == '"';
        const XJStringA inner = enclosed ? value.Mid(1, value.GetLength() - 2) : value;
        if (inner.Find('"') >= 0) {
            m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kBuildLocation,
                                      XJStringA::FormatS("Parameter '%s' must not contain '\"'!", name));
            return;
        }
    }
    AddStringParameter(params, text, name, true);
}

// Works in four steps: find the keyword, set the answer time-out, collect the parameter text from
// a table or a branch, and join both to a line. Most helpers just note an error in
// m_SensorErrorMsg, and the last statement returns it. The command buffer is filled even then, so
// the return code decides whether the line may be used.
ERR_CODE SensorVQ::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    // The keyword is looked up for the command at hand. Some branches below test it as well,
    // because one S_Command can have different keywords and then needs different parameters.
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    XJStringA name;
    params.ExtractParameter("S_Command", name, m_SensorErrorMsg, true);
    if (index == 0) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kBuildLocation, name);
    }
    const std::string cmd(name.c_str());
    const std::string kw(keyword.c_str());
    // Compares the whole name including case, so Set_Averaging does not match Set_Averaging1.
    auto is = [&](const char* n) { return cmd == n; };
    // A line with a password never reaches a log or data dump.
    if (is("Login") || is("Set_Password")) {
        params.SetParameter("CP_HideAtLogging", int32_t(1), true);
    }

    for (const TimeoutRow& t : kTimeouts) {
        if (is(t.command)) {
            SetInternalAnswerTimeout(params, t.ms, t.mode);
        }
    }

    XJStringA text;
    // Set as soon as a table has built the text. It keeps later tables and the branches from
    // adding the parameters a second time.
    bool handled = false;
    for (const ChoiceRow& c : kChoiceRows) {
        if (is(c.command)) {
            ParameterToString(params, text, c.param, c.texts, c.count);
            handled = true;
        }
    }
    for (const NumberRow& n : kNumberRows) {
        if (!handled && is(n.command)) {
            for (const char* p : n.params) {
                if (!p) {
                    break;
                }
                if (n.format) {
                    AddDoubleParameter(params, text, p, n.format, false);
                } else {
                    AddIntParameter(params, text, p);
                }
            }
            handled = true;
        }
    }
    for (const QuotedRow& q : kQuotedRows) {
        if (!handled && is(q.command)) {
            for (const char* p : q.params) {
                if (p) {
                    AddQuotedParameter(params, text, p);
                }
            }
            handled = true;
        }
    }

    // Returns the chosen index, so a branch can decide which parameters have to follow.
    // Set_IPDataTransferMode also reckons with a negative one.
    auto choice = [&](const char* param, const char* const* texts, int32 count) {
        return ParameterToString(params, text, param, texts, count);
    };
    auto number = [&](const char* param, const char* format) {
        AddDoubleParameter(params, text, param, format, false);
    };
    auto literal = [&](const char* value) {
        AppendSeparator(text);
        text += value;
    };
    // With separated set, a blank is added in any case; otherwise just where the text needs one.
    // The value comes through SafeLineText, so a refused one adds nothing but the blank.
    auto lineText = [&](const char* param, bool separated) {
        const XJStringA value = SafeLineText(params, param, kBuildLocation);
        if (separated) {
            text += ' ';
        } else {
            AppendSeparator(text);
        }
        text += value;
    };

    // Empty on purpose: a table has already written the text and the branches must be passed over.
    if (handled) {
    } else if (is("Get_Help")) {
        const XJStringA topic = SafeLineText(params, "SP_Command", kBuildLocation);
        // The topic may be empty, and then the bare help command is sent.
        if (!topic.IsEmpty()) {
            literal(topic.c_str());
        }
    } else if (is("Get_AllParameters")) {
        // Index 0 adds no word, and the entry at 2 keeps CHANGE at index 3.
        static const char* const kAdditional[] = {"", "ALL", "__INVALID__", "CHANGE"};
        choice("SP_Additional", kAdditional, Count(kAdditional));
    } else if (is("Reset_Boot")) {
        // The line itself gets no parameter. The flag is optional and decides whether the closing
        // of the interface is announced as expected.
        bool inside = false;
        params.ExtractParameter("CP_InsideFirmwareUpdate", inside, m_SensorErrorMsg, false);
        if (inside) {
            SetInterfaceCloseExpected(2, true);
        }
    } else if (is("Set_Keylock")) {
        // A time belongs to AUTO alone, so the parameter is read just for index 2.
        if (choice("SP_Keylock", kKeylock, Count(kKeylock)) == 2) {
            AddIntParameter(params, text, "SP_KeylockTime");
        }
    } else if (is("Reset_Counter")) {
        static const MultiParamKeyword kFlags[] = {{"TIMESTAMP", "SP_ResetTimestamp"},
                                                   {"MEASCNT", "SP_ResetMeasCounter"}};
        // The list also comes back false when reading a flag failed. The second test keeps that
        // first error from being replaced by the general message.
        if (!BuildMultiParamList(text, params, kFlags, 2) && !m_SensorErrorMsg.HasError()) {
            m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kBuildLocation,
                                      "At least one parameter must be specified for command Reset_Counter");
        }
    } else if (is("Load_Encoder1") || is("EnableRef_Encoder1") || is("Load_Encoder") || is("EnableRef_Encoder")) {
        // The names without a number mean encoder 1 as well.
        literal("1");
    } else if (is("Load_Encoder2") || is("EnableRef_Encoder2")) {
        literal("2");
    } else if (is("Load_Encoder3") || is("EnableRef_Encoder3")) {
        literal("3");
    } else if (is("Set_IPConfiguration")) {
        static const char* const kDhcp[] = {"STATIC", "DHCP"};
        // STATIC, index 0, needs address, mask and gateway in this order. With DHCP the single
        // word is the whole parameter text.
        if (choice("SP_DHCPEnabled", kDhcp, 2) == 0) {
            lineText("SP_Address", true);
            lineText("SP_SubnetMask", true);
            lineText("SP_Gateway", true);
        }
        if (SensorType() == 52 && (LocalInterfaceType() == 2 || LocalInterfaceType() == 4)) {
            params.SetParameter("CP_SleepBeforeSensorAnswer", 1200.0, false);
        }
    } else if (is("Set_IPDataTransferMode")) {
        static const char* const kProtocol[] = {"SERVER/TCP", "CLIENT/TCP", "CLIENT/UDP", "NONE"};
        const int32 protocol = choice("SP_Protocol", kProtocol, Count(kProtocol));
        // Both client modes need the address of the other side. A server sends just its port, and
        // NONE neither of them: protocol 0 gives "SERVER/TCP" and a port, protocol 3 just "NONE".
        if (protocol == 1 || protocol == 2) {
            lineText("SP_RemoteAddress", false);
        }
        // A negative index means that no protocol was chosen, so no port is added then either.
        if (protocol >= 0 && protocol != 3) {
            AddIntParameter(params, text, "SP_Port");
        }
    } else if (is("Save_Parameters") && kw == "STORE") {
        // Applies when the keyword is STORE; with another keyword the command goes on down the
        // chain.
        AddIntParameter(params, text, "SP_ParameterSet");
    } else if (is("Load_Parameters") && kw == "READ") {
        static const char* const kType[] = {"ALL", "DEVICE", "MEAS"};
        choice("SP_ParameterType", kType, Count(kType));
        AddIntParameter(params, text, "SP_ParameterSet");
    } else if (is("Edit_Material_Abbe") || is("Add_Material_Abbe")) {
        AddQuotedParameter(params, text, "SP_MaterialName");
        AddQuotedParameter(params, text, "SP_Description");
        const bool edit = is("Edit_Material_Abbe");
        // Editing also accepts the index under a second spelling of its name, adding takes the
        // first spelling alone.
        const double nd = edit ? VQText::ExtractDoubleAltName(params, "SP_RefractiveIndex_nd", "SP_RefracticeIndex_nd",
                                                              m_SensorErrorMsg)
                               : params.ExtractParameterDbl("SP_RefractiveIndex_nd", m_SensorErrorMsg);
        AppendSeparator(text);
        // An index of 1.5168 is written as "ABBE 1.516800", and the Abbe number follows as a
        // parameter of its own.
        text.FormatAppend("ABBE %.6f", nd);
        number("SP_AbbeNumber_vd", "%.6f");
    } else if (is("Edit_Material_Nx") || is("Add_Material_Nx")) {
        AddQuotedParameter(params, text, "SP_MaterialName");
        AddQuotedParameter(params, text, "SP_Description");
        const bool edit = is("Edit_Material_Nx");
        // The rows stand in the order in which the line carries the three indices. The second
        // column is a further spelling that is tried for editing; for adding, null is passed in
        // its place.
        static const char* const kNames[3][2] = {{"SP_RefractiveIndex_nF", "SP_RefracticeIndex_nF"},
                                                 {"SP_RefractiveIndex_nd", "SP_RefracticeIndex_nd"},
                                                 {"SP_RefractiveIndex_nC", "SP_RefracticeIndex_nC"}};
        AppendSeparator(text);
        text += "NX";
        for (const auto& n : kNames) {
            const double v = VQText::ExtractDoubleAltName(params, n[0], edit ? n[1] : nullptr, m_SensorErrorMsg);
            // The blank is part of the format, so no separator is needed between NX and the
            // numbers: "NX 1.500000 1.600000 1.700000".
            text.FormatAppend(" %.6f", v);
        }
    } else if ((is("Set_Averaging") && kw == "AVERAGE") || is("Set_Averaging1") || is("Set_Averaging2")) {
        static const char* const kAveraging[] = {"NONE", "MOVING", "RECURSIVE", "MEDIAN"};
        static const char* const kCounts[] = {"SP_MovingCount", "SP_RecursiveCount", "SP_MedianCount"};
        // One branch serves three commands, with the channel number attached to the parameter
        // names. Set_Averaging2 with type 2 reads SP_AveragingType2 and then SP_RecursiveCount2.
        const std::string suffix = is("Set_Averaging1") ? "1" : is("Set_Averaging2") ? "2" : "";
        const int32 type = choice(("SP_AveragingType" + suffix).c_str(), kAveraging, Count(kAveraging));
        // NONE has no count, so the list of names starts with type 1 and is read at type - 1; type
        // 3 gives SP_MedianCount. The test also keeps a negative index out of the array.
        if (type >= 1 && type <= 3) {
            const int32 n = params.ExtractParameterInt((kCounts[type - 1] + suffix).c_str(), m_SensorErrorMsg);
            text.FormatAppend(" %d", int(n));
        }
    } else if (is("Set_MasterValue") && kw == "MASTERMV") {
        static const char* const kMaster[] = {"NONE", "MASTER"};
        // The value is sent with MASTER alone; NONE stands without a number.
        if (choice("SP_Master", kMaster, 2) == 1) {
            number("SP_MasterValue", "%.6f");
        }
    } else if (is("Set_StatisticDepth")) {
        const int32 depth = params.ExtractParameterInt("SP_StatisticDepth", m_SensorErrorMsg);
        AppendSeparator(text);
        // Depths up to 16384 are written as a number, 16385 and more as ALL.
        if (depth < 16385) {
            text.FormatAppend("%d", int(depth));
        } else {
            text += "ALL";
        }
    } else if (is("Set_SpikeCorrection")) {
        // All four parameters are written whether the correction is switched on or off.
        choice("SP_SpikeCorrection", kOffOn, 2);
        AddIntParameter(params, text, "SP_NbrEvaluatedValues");
        number("SP_ToleranceRange", "%.6f");
        AddIntParameter(params, text, "SP_NbrCorrectedValues");
    } else if (is("Set_HoldLastValid")) {
        const int32 hold = params.ExtractParameterInt("SP_HoldLastValid", m_SensorErrorMsg);
        AppendSeparator(text);
        // Just -1 stands for NONE; 0 is written as a number.
        if (hold == -1) {
            text += "NONE";
        } else {
            text.FormatAppend("%d", int(hold));
        }
    } else if (is("Set_AnalogScale") || is("Set_AnalogScale1") || is("Set_AnalogScale2")) {
        const std::string suffix = is("Set_AnalogScale1") ? "1" : is("Set_AnalogScale2") ? "2" : "";
        // The two limits belong to TWOPOINT; STANDARD takes none.
        if (choice(("SP_AnalogScaleMode" + suffix).c_str(), kScaleMode, 2) == 1) {
            number(("SP_MinValue" + suffix).c_str(), "%.4f");
            number(("SP_MaxValue" + suffix).c_str(), "%.4f");
        }
    } else if (cmd.rfind("Set_SegmentDefinition", 0) == 0 && cmd.size() == 22 && cmd[21] >= '1' && cmd[21] <= '8') {
        // The fixed part of the name is 21 characters long, so the digit stands at index 21.
        // Set_SegmentDefinition3 reads SP_Edge3_A and SP_Edge3_B.
        const char n = cmd[21];
        AddIntParameter(params, text, XJStringA::FormatS("SP_Edge%c_A", n).c_str());
        AddIntParameter(params, text, XJStringA::FormatS("SP_Edge%c_B", n).c_str());
    } else if (is("Save_MeasureParameters")) {
        const ParamExchange::Entry* entry = params.FindParameter("SP_SettingName", ParamExchange::STRING);
        // The name is optional here: without one, or with an empty one, the bare command is sent.
        // That is why this command has no row among the quoted texts.
        if (entry && !entry->m_StringValue.IsEmpty()) {
            const XJStringA& value = entry->m_StringValue;
            // A quote would close the quoted name early and a control character could break the
            // line, so either one is refused.
            if (VQText::HasControlBytes(value) || value.Find('"') >= 0) {
                m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kBuildLocation,
                                          "Parameter 'SP_SettingName' must not contain control characters or '\"'!");
            } else {
                AppendSeparator(text);
                text += '"';
                text += value;
                text += '"';
            }
        }
    } else if (is("Rename_MeasureParameters")) {
        // Index 0 is an empty text, so FORCE appears just when overwriting is asked for.
        static const char* const kOverwrite[] = {"", "FORCE"};
        AddQuotedParameter(params, text, "SP_OldName");
        AddQuotedParameter(params, text, "SP_NewName");
        choice("SP_Overwrite", kOverwrite, 2);
    } else if (is("Set_InitialMeasureSetting")) {
        int32 automatic = 0;
        // The switch is obligatory and must be 0 or 1. If reading it fails, neither AUTO nor a
        // name is added.
        if (params.ExtractParameter("SP_Automatic", automatic, 0, 1, m_SensorErrorMsg, true)) {
            if (automatic == 1) {
                literal("AUTO");
            } else {
                AddQuotedParameter(params, text, "SP_InitialName");
            }
        }
    } else if (is("Export_Parameters")) {
        static const char* const kExport[] = {"MEASSETTINGS", "BASICSETTINGS", "MEASSETTINGS_ALL", "ALL"};
        // Just the first kind exports one named setting; the other three stand without a name.
        if (choice("SP_ExportType", kExport, Count(kExport)) == 0) {
            AddQuotedParameter(params, text, "SP_SettingName");
        }
    } else if (is("Get_PossibleOutputMeas_HTTP") || is("Get_PossibleOutput_ETH") || is("Get_PossibleOutput_RS422")) {
        static const char* const kKinds[] = {"MEAS", "VIDEO", "CALC"};
        // The parameter is named after the command: Get_PossibleOutput_ETH reads
        // SP_PossibleOutput_ETH.
        const std::string param = "SP_" + cmd.substr(4);
        int32 kind = -1;
        // -1 means that no kind is wanted and sends the bare command. The upper limit 2 matches
        // the last entry of kKinds and must grow with it.
        if (params.ExtractParameter(param.c_str(), kind, -1, 2, m_SensorErrorMsg, false) && kind >= 0) {
            literal(kKinds[kind]);
        }
    } else if (cmd.rfind("Set_ErrorLimitSignal", 0) == 0 && cmd.size() == 21 && cmd[20] >= '1' && cmd[20] <= '3') {
        const char n = cmd[20];
        // An index into the signal names has priority. If it is absent or -1, the name is taken
        // from the SP_ErrorLimitSignalName parameter with the same digit.
        if (!AddSignalNameParam(text, params, XJStringA::FormatS("SP_ErrorLimitSignalIndex%c", n).c_str())) {
            AddQuotedParameter(params, text, XJStringA::FormatS("SP_ErrorLimitSignalName%c", n).c_str());
        }
    } else if (is("Get_HTTP")) {
        // Path and tag go onto the line without quotes, so both pass the check for control
        // characters.
        lineText("SP_HTTPPath", false);
        AddIntParameter(params, text, "SP_HTTPMaxLength");
        lineText("SP_HTTPeTag", false);
        double timeout = 700.0;
        params.ExtractParameter("CP_SensorAnswerTimeout", timeout, 0.0, 2147483647.0, m_SensorErrorMsg, false);
        int32 retries = 5;
        params.ExtractParameter("CP_HTTPRetryCount", retries, 0, 2147483647, m_SensorErrorMsg, false);
    } else if (is("Set_LEDControl") && kw == "LED") {
        choice("SP_LEDControl", kOffOn, 2);
    } else if (is("Set_TriggerMode") && kw == "TRIGGERMODE") {
        choice("SP_TriggerMode", kEdgePulse, 2);
    } else if (is("Set_DigitalScale1") || is("Set_DigitalScale2")) {
        static const char* const kMaster[] = {"NONE", "MASTER"};
        // Just the two names tested above get here, so the last character is the digit 1 or 2.
        const char n = cmd.back();
        if (choice(XJStringA::FormatS("SP_DigitalScaleMode%c", n).c_str(), kMaster, 2) == 1) {
            number(XJStringA::FormatS("SP_DigitalScaleValue%c", n).c_str(), "%.4f");
        }
    } else if (is("Set_ApplLanguage")) {
        lineText("SP_ApplicationLanguage", false);
    } else {
        // Asked last, when neither a table nor a branch knows the command. With ERR_NOERROR or
        // ERR_FUNCTION_NOT_SUPPORTED the method goes on; text is still empty, so the line consists
        // of the keyword without parameters.
        const ERR_CODE r = ZKSensor::BuildCommand(params, command);
        if (r != ERR_FUNCTION_NOT_SUPPORTED && r != ERR_NOERROR) {
            return r;
        }
    }

    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    // Delivers an error noted by any of the helpers above, although the line has been built.
    return m_SensorErrorMsg.GetErrorCode();
}

// Appends the keyword of each flag that is 1 and tells whether anything was added. For
// Reset_Counter both flags give "TIMESTAMP MEASCNT", the second alone gives "MEASCNT".
bool SensorVQ::BuildMultiParamList(XJStringA& text, ParamExchange& params, const MultiParamKeyword entries[],
                                   int32 count)
{
    // Flags are obligatory unless the caller switches that off for all of them or names single
    // ones in CP_MultiParamOptional.
    bool obligatory = true;
    params.ExtractParameter("CP_MultiParamObligatory", obligatory, m_SensorErrorMsg, false);
    const XJStringA optional = params.ExtractParameterStr("CP_MultiParamOptional", XJStringA(), m_SensorErrorMsg);
    bool added = false;
    for (int32 i = 0; i < count; ++i) {
        const MultiParamKeyword& e = entries[i];
        // An entry without a parameter name has no flag to read; in the last place it serves as
        // the fallback after the loop.
        if (!e.paramName || !*e.paramName) {
            continue;
        }
        const bool required = obligatory && optional.Find(e.paramName) < 0;
        int32 flag = 0;
        const bool present = params.ExtractParameter(e.paramName, flag, 0, 1, m_SensorErrorMsg, required);
        if (present && flag != 0) {
            AppendSeparator(text);
            text += e.keyword;
            added = true;
        } else if (!required && !params.FindParameter(e.paramName)) {
            params.SetParameter(e.paramName, int32_t(0), true);
        }
    }
    if (added) {
        return true;
    }
    // With no flag set, a last entry without a parameter name supplies the keyword for "nothing
    // selected". Lists without such an entry return false, and the caller decides what that means.
    if (count > 0 && (!entries[count - 1].paramName || !*entries[count - 1].paramName)) {
        AppendSeparator(text);
        text += entries[count - 1].keyword;
        return true;
    }
    return false;
}

// Appends a blank-separated list of signal names to the text, piece by piece. The check comes
// before each piece is added, so after an error the text may hold the earlier pieces and the
// return code must be heeded.
ERR_CODE SensorVQ::BuildOutputSignal(XJStringA& text, ParamExchange& params, const char* name)
{
    const XJStringA list = params.ExtractParameterStr(name, XJStringA(), m_SensorErrorMsg);
    int start = 0;
    // An empty list adds nothing. For "A B" the first round takes 0 to 1 and goes on at 2, the
    // second takes 2 to 3, reaches the length and ends.
    while (start <= list.GetLength() && !list.IsEmpty()) {
        int end = list.Find(' ', start);
        if (end < 0) {
            end = list.GetLength();
        }
        const XJStringA piece = list.Mid(start, end - start);
        for (int i = 0; i < piece.GetLength(); ++i) {
            const char c = piece.GetAt(i);
            // A line break inside a piece could end the command early. A blank cannot turn up here
            // because the list was cut at the blanks.
            if (c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == ' ' || c == '\f' || c == '\0') {
                return m_SensorErrorMsg.SetError(
                    ERR_WRONG_PARAMETER, "SensorVQ::BuildOutputSignal",
                    XJStringA::FormatS("Parameter list %s must not contain any delimiter expect ' '", name));
            }
        }
        if (!text.IsEmpty()) {
            text += ' ';
        }
        text += piece;
        start = end + 1;
        if (end >= list.GetLength()) {
            break;
        }
    }
    return m_SensorErrorMsg.GetErrorCode();
}

// Translates an index into the name from the model's signal table. False means that no index was
// given or that it was refused, and Set_ErrorLimitSignal then turns to the name parameter.
bool SensorVQ::AddSignalNameParam(XJStringA& text, ParamExchange& params, const char* indexName)
{
    int32 index = -1;
    // The upper limit follows the table: with 12 names 0 to 11 are allowed, with none just -1,
    // which stands for no signal.
    if (!params.ExtractParameter(indexName, index, -1, m_SignalNameCount - 1, m_SensorErrorMsg, false) || index == -1) {
        return false;
    }
    AppendSeparator(text);
    if (m_SignalNames && index >= 0 && index < m_SignalNameCount && m_SignalNames[index]) {
        text += m_SignalNames[index];
    }
    return true;
}

// Appends a text in quotes and returns true only if it did. False covers both a text that was left
// out and one that was refused; in the second case m_SensorErrorMsg holds the reason.
bool SensorVQ::AddQuotedStringParam(XJStringA& text, ParamExchange& params, const char* name, bool obligatory)
{
    XJStringA value;
    const bool found = params.ExtractParameter(name, value, m_SensorErrorMsg, obligatory);
    // An obligatory text counts as given even when it is empty and is sent as a pair of quotes. An
    // optional one is left out when empty.
    const bool use = obligatory ? found : !value.IsEmpty();
    if (!use) {
        return false;
    }
    // The text is placed between quotes unchanged, so a quote inside would end it early.
    if (VQText::HasControlBytes(value) || value.Find('"') >= 0) {
        m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, "SensorVQ::AddQuotedStringParam",
            XJStringA::FormatS("Parameter '%s' must not contain control characters or '\"'!", name));
        return false;
    }
    AppendSeparator(text);
    text += '"';
    text += value;
    text += '"';
    return true;
}

// Does for the queue names what AddSignalNameParam does for the signals, but the caller can demand
// the index. An index of -1 adds nothing and gives false even when it is obligatory.
bool SensorVQ::AddQueueNameParam(XJStringA& text, ParamExchange& params, const char* indexName, bool obligatory)
{
    int32 index = -1;
    if (!params.ExtractParameter(indexName, index, -1, m_QueueNameCount - 1, m_SensorErrorMsg, obligatory) ||
        index == -1) {
        return false;
    }
    AppendSeparator(text);
    if (m_QueueNames && index >= 0 && index < m_QueueNameCount && m_QueueNames[index]) {
        text += m_QueueNames[index];
    }
    return true;
}

// Offers the names one by one, as a joined text and as a count. "A" and "B" give
// SA_MasterSignalSelectName1 and 2, the text "A B" and 2 entries; an empty list gives an empty
// text and 0.
void SensorVQ::SetMasterSignalSelectParams(ParamExchange& answers, const std::vector<XJStringA>& names)
{
    XJStringA all;
    for (size_t i = 0; i < names.size(); ++i) {
        // The parameter names count from 1, the vector from 0.
        answers.SetParameter(XJStringA::FormatS("SA_MasterSignalSelectName%zu", i + 1).c_str(), names[i], true);
        if (i > 0) {
            all += ' ';
        }
        all += names[i];
    }
    answers.SetParameter("SA_MasterSignalSelectNames", all, true);
    answers.SetParameter("SA_MasterSignalSelectEntries", int32_t(names.size()), true);
}
