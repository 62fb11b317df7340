// SensorBKT: the command lines it builds itself, the per-channel answer
// lines it reads, the commands run inside the driver, the application of
// commands and answers to m_Output and the cached settings, and the
// per-channel settings of setup records.
#include "Src/Sensors/Ascii/BKT/SensorBKT.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Core/SensorCommandTable.h"
#include "Src/Sensors/Ascii/VQCommandText.h"
#include "Src/Sensors/Ascii/VQModelParts.h"

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

namespace BKTCommands {

// An index in this table is the channel number itself: 0 is ALL, 1 is CH01, 28 is CH28. Commands
// send the name at that index and answer lines are turned back into it, and the number then goes
// straight into parameter names such as SA_Gain05. Inserting or reordering entries would therefore
// shift channels in both directions.
const char* const kChannelNames[29] = {"ALL",  "CH01", "CH02", "CH03", "CH04", "CH05", "CH06", "CH07", "CH08", "CH09",
                                       "CH10", "CH11", "CH12", "CH13", "CH14", "CH15", "CH16", "CH17", "CH18", "CH19",
                                       "CH20", "CH21", "CH22", "CH23", "CH24", "CH25", "CH26", "CH27", "CH28"};
// The position is the value of SP_DefaultType. BuildCommand treats 1 (MEASSETTINGS) differently
// from the other two, and SetFactoryDefaults passes 0 (ALL), so the order matters.
const char* const kDefaultType[3] = {"ALL", "MEASSETTINGS", "BASICSETTINGS"};
// Index 1 (ON) is the state that ApplySensorParams requires in m_DataOutInterface before it
// touches the output flags.
const char* const kDataOut[2] = {"NONE", "ON"};
const char* const kColorSpace[5] = {"XYZ", "xyY", "Luv", "uvL", "RGB"};
const char* const kStatus[5] = {"ERROR", "AUTOGAIN", "OVERFLOW", "CONFIGURE", "MEASURE"};
// The order has to match the bits of m_Output from oTemperature on, because ApplyOutputFlags and
// ApplyOutputInfo reach these names by bit offset. MakeOutputList and its keyword table rely on
// the same order.
const char* const kExtra[3] = {"Temperature", "Wavelength", "Timestamp"};

// The 31 output flags with their keywords; prefix "SP_Output" or "SA_Output".
struct OutputList {
    // Holds the strings that the entries point into. The vector must not grow once entries are
    // made, and a copied OutputList would still point into the strings of its source.
    std::vector<std::string> names;
    std::vector<MultiParamKeyword> entries;
};
// Builds the 31 names first and the entries in a second pass, since a growing vector may move its
// strings and leave earlier c_str() pointers dangling. Returning the list by value keeps the
// pointers good, as a moved vector hands over its storage.
OutputList MakeOutputList(const char* prefix)
{
    static const char* const kExtraWords[3] = {"TEMPERATURE", "WAVELENGTH", "TIMESTAMP"};
    OutputList l;
    for (int32 c = 1; c <= 28; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "%sCh%02d", prefix, int(c));
        l.names.push_back(name);
    }
    for (const char* e : kExtra) {
        l.names.push_back(std::string(prefix) + e);
    }
    // The first 28 entries are channels, shifted by one to step over ALL: i = 0 pairs CH01 with
    // SP_OutputCh01 and i = 27 pairs CH28 with SP_OutputCh28. From i = 28 the extra words follow,
    // so 28 is TEMPERATURE and 30 is TIMESTAMP.
    for (size_t i = 0; i < l.names.size(); ++i) {
        l.entries.push_back({i < 28 ? kChannelNames[i + 1] : kExtraWords[i - 28], l.names[i].c_str()});
    }
    return l;
}

// The 168 output-information flags and "NONE".
const OutputList& OutputInfoList()
{
    // The list is built once, on first use, and shared by later calls. Channel c and field k (from
    // 0) sit at (c - 1) * 6 + k; CH02_COLOR1, for example, is entry 6 and maps to
    // SA_OutputCh02Color1.
    static const OutputList kList = [] {
        static const char* const kWords[6] = {"_COLOR1",      "_COLOR2",     "_COLOR3",
                                              "_TEMPERATURE", "_WAVELENGTH", "_TIMESTAMP"};
        static const char* const kParams[6] = {"Color1", "Color2", "Color3", "Temperature", "Wavelength", "Timestamp"};
        OutputList l;
        std::vector<std::string> words;
        for (int32 c = 1; c <= 28; ++c) {
            for (int32 k = 0; k < 6; ++k) {
                char name[48];
                std::snprintf(name, sizeof name, "SA_OutputCh%02d%s", int(c), kParams[k]);
                l.names.push_back(name);
                words.push_back(std::string(kChannelNames[c]) + kWords[k]);
            }
        }
        // Static because the entries keep pointers to these keywords after the lambda has
        // returned; the local vector would be gone by then. The parameter names need no such step,
        // as they live in the returned list.
        static std::vector<std::string> keywords;
        keywords = words;
        for (size_t i = 0; i < l.names.size(); ++i) {
            l.entries.push_back({keywords[i].c_str(), l.names[i].c_str()});
        }
        // A keyword without a parameter name, so that an answer of NONE is a known word although
        // no flag belongs to it.
        l.entries.push_back({"NONE", nullptr});
        return l;
    }();
    return kList;
}

const OutputList& SetOutputList()
{
    static const OutputList kList = MakeOutputList("SP_Output");
    return kList;
}

const OutputList& GetOutputList()
{
    static const OutputList kList = MakeOutputList("SA_Output");
    return kList;
}

// A per-channel setting: Get_ and Set_ names, the answer keyword and stem.
struct ChannelSetting {
    const char* get;
    const char* set;
    const char* keyword;
    const char* stem;   // "SA_Gain%02d" / "SA_WhiteCorrFactor%d_%02d"
    const char* param;  // "SP_Gain" / "SP_WhiteCorrFactor"
    // Decides three things at once: three values per channel instead of one, floating point
    // instead of integer, and a stem that takes the value number before the channel. Value 2 of
    // channel 5 becomes SA_WhiteCorrFactor2_05, while a single setting gives SA_Gain05.
    bool triple;
};
// Adding a row here is enough for BuildCommand to build both commands and for
// InterpretGenericAnswer to read the answer. Setup records do not use the table: they have their
// own Add methods and the list in IsSetupRecordCommand.
const ChannelSetting kSettings[] = {
    {"Get_IntegrationTime", "Set_IntegrationTime", "INTEGRATIONTIME", "SA_IntegrationTime%02d", "SP_IntegrationTime",
     false},
    {"Get_Gain", "Set_Gain", "GAIN", "SA_Gain%02d", "SP_Gain", false},
    {"Get_Averaging", "Set_Averaging", "AVERAGING", "SA_Averaging%02d", "SP_Averaging", false},
    {"Get_WhiteCorrFactor", "Set_WhiteCorrFactor", "WHITECORR_FACTOR", "SA_WhiteCorrFactor%d_%02d",
     "SP_WhiteCorrFactor", true},
    {"Get_DarkCorrOffset", "Set_DarkCorrOffset", "DARKCORR_OFFSET", "SA_DarkCorrOffset%d_%02d", "SP_DarkCorrOffset",
     true},
};

}  // namespace BKTCommands

// ---------------------------------------------------------------------------
// Command building.

ERR_CODE SensorBKT::AddChannelParameter(ParamExchange& params, XJStringA& text)
{
    ParameterToString(params, text, "SP_Channel", BKTCommands::kChannelNames, 29);
    return m_SensorErrorMsg.GetErrorCode();
}

// Collects the arguments in text by command name, then joins them to the keyword from the command
// table. The helpers report through m_SensorErrorMsg, which is checked once before the line is
// made, so a failed argument leaves the command buffer untouched. Commands that are not handled
// here go to SensorVQ.
ERR_CODE SensorBKT::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    using namespace BKTCommands;
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    XJStringA name;
    ErrorMsgNoError ignored;
    params.ExtractParameter("S_Command", name, ignored, false);
    XJStringA text;
    // An unknown command, or one whose table keyword is the placeholder "___", has no line to
    // build here and is left to the base class.
    bool own = index != 0 && keyword != "___";
    if (own) {
        if (name == "Reset_Boot") {
            // A wait given by the caller takes precedence; 2100 is only the default.
            if (!params.FindParameter("CP_SleepBeforeSensorAnswer")) {
                params.SetParameter("CP_SleepBeforeSensorAnswer", 2100.0, true);
            }
        } else if (name == "Reset_Counter" || name == "Load_MeasureParameters" || name == "Save_MeasureParameters") {
        } else if (name == "Set_Default") {
            // A negative result means that no type was found, and the interface flag is then not
            // set. Otherwise ALL (0) and BASICSETTINGS (2) give CP_InterfaceParamsChange = 1 and
            // MEASSETTINGS (1) gives 0.
            const int32 type = ParameterToString(params, text, "SP_DefaultType", kDefaultType, 3);
            if (type >= 0) {
                params.SetParameter("CP_InterfaceParamsChange", int32_t(type != 1 ? 1 : 0), true);
            }
        } else if (name == "Set_DataOutInterface") {
            ParameterToString(params, text, "SP_DataOutInterface", kDataOut, 2);
        } else if (name == "Set_ColorSpace") {
            ParameterToString(params, text, "SP_ColorSpace", kColorSpace, 5);
        } else if (name == "Get_Measure") {
            SetInternalAnswerTimeout(params, 3500.0, 0);
            AddChannelParameter(params, text);
        } else if (name == "DarkCorr" || name == "Get_Status" || name == "AutoGain" || name == "WhiteCorr") {
            AddChannelParameter(params, text);
        } else if (name == "Get_OutputInfo") {
            SetInternalAnswerTimeout(params, 4900.0, 0);
        } else if (name == "Set_WhiteLED") {
            AddIntParameter(params, text, "SP_WhiteLED");
        } else if (name == "Set_Output") {
            const OutputList& l = SetOutputList();
            BuildMultiParamList(text, params, l.entries.data(), int32(l.entries.size()));
            // Flags that are absent add nothing to the text, so an empty text without an error
            // means that the caller named no output at all. This is refused here rather than sent
            // as a bare keyword.
            if (!m_SensorErrorMsg.HasError() && text.IsEmpty()) {
                m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "SensorBKT::BuildCommand",
                                          "At least one parameter must be specified for command Set_Output");
            }
        } else if (name == "Set_Samplerate") {
            AddDoubleParameter(params, text, "SP_Measrate", "%.1f", false);
        } else {
            // own is withdrawn until a row of kSettings matches, so any name not found there ends
            // at the base class with nothing yet added to the text.
            own = false;
            for (const ChannelSetting& s : kSettings) {
                if (name == s.get || name == s.set) {
                    own = true;
                    AddChannelParameter(params, text);
                    // A Get_ command carries just the channel, and a Set_ command carries the
                    // channel followed by its values. The error check keeps a bad channel from
                    // being followed by further errors about the values.
                    if (name == s.set && !m_SensorErrorMsg.HasError()) {
                        if (s.triple) {
                            // The three values go out in the order 1, 2, 3 in exponent form; 1.5
                            // is written as 1.500000e+00.
                            for (int32 k = 1; k <= 3; ++k) {
                                AddDoubleParameter(params, text, XJStringA::FormatS("%s%d", s.param, int(k)).c_str(),
                                                   "%.6e", false);
                            }
                        } else {
                            AddIntParameter(params, text, s.param);
                        }
                    }
                    break;
                }
            }
        }
    }
    if (!own) {
        return SensorVQ::BuildCommand(params, command);
    }
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return m_SensorErrorMsg.GetErrorCode();
}

// ---------------------------------------------------------------------------
// Answers.

ERR_CODE SensorBKT::InterpretChannelLine(ParamExchange& params, const char** cursor, const char* keyword,
                                         int32& channel, XJStringA* rest)
{
    // A different first word returns an error code without recording an error in m_SensorErrorMsg.
    // Callers use that difference: with no error pending they end the answer through
    // VerifyNoSensorError instead of returning the code.
    const XJStringA first = ExtractToken(*cursor, " ");
    if (first != keyword) {
        return ERR_UNKNOWN_SENSOR_ANSWER;
    }
    // The index in kChannelNames is the channel number, so CH07 yields 7. No parameter name is
    // passed, because the channel is not a result of its own but part of the names the caller
    // builds.
    channel = InterpretNormalAnswer(params, cursor, BKTCommands::kChannelNames, 29, nullptr, true);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__, "InterpretNormalAnswer (parameters, params, channelNames)");
    }
    // With rest, the caller gets the remainder of this line and the cursor moves past its CR LF,
    // or to the end of the text when there is none. Without rest, the cursor stays right behind
    // the channel for the caller to read the values.
    if (rest) {
        const char* eol = std::strstr(*cursor, "\r\n");
        if (eol) {
            *rest = XJStringA(*cursor, int(eol - *cursor));
            *cursor = eol + 2;
        } else {
            *rest = XJStringA(*cursor);
            *cursor += std::strlen(*cursor);
        }
    }
    return VerifyNoSensorError();
}

// Picks the reader by command name. Answers with several channels are read line by line, and each
// value is stored under a name that contains its channel number. A missing or unreadable number
// stops the reading with an error that names the parameter; values stored before that stay in
// params.
ERR_CODE SensorBKT::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    using namespace BKTCommands;
    static const char* const kLocation = "SensorBKT::InterpretGenericAnswer";
    // The lambdas below dereference the cursor without a check, so a null cursor or null text has
    // to leave here.
    if (!cursor || !*cursor) {
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    auto missing = [&](const XJStringA& param) {
        m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                  XJStringA::FormatS("Missing parameter %s in sensor answer", param.c_str()));
        return ShowSensorError(__FILE__, __LINE__, "Missing parameter in sensor answer");
    };
    // Returns ERR_NOERROR when nothing is pending, which lets the callers test the result directly
    // in an if and return it as it is.
    auto failed = [&](const char* call) -> ERR_CODE {
        return m_SensorErrorMsg.HasError() ? ShowSensorError(__FILE__, __LINE__, call) : ERR_NOERROR;
    };
    // Reads one value at the cursor and stores it only if parsing succeeds. False tells the caller
    // to report the parameter as missing; no error is recorded here.
    auto number = [&](const XJStringA& param, bool integer) {
        if (integer) {
            int32 v = 0;
            if (!ParseDecimalInt(*cursor, v)) {
                return false;
            }
            params.SetParameter(param.c_str(), int32_t(v), true);
            return true;
        }
        double v = 0.0;
        if (!ParseDouble(*cursor, v)) {
            return false;
        }
        params.SetParameter(param.c_str(), v, true);
        return true;
    };
    // Moves to the start of the next line, or to the terminator, so that the loop in lines either
    // finds the next keyword or ends. The second character is looked at only after a CR, so the
    // test does not read past the terminator.
    auto skipLineEnd = [&] {
        while (**cursor == ' ') {
            ++*cursor;
        }
        if ((*cursor)[0] == '\r' && (*cursor)[1] == '\n') {
            *cursor += 2;
        }
    };
    // The lines of a per-channel answer: each begins with the keyword.
    auto lines = [&](const char* keyword, auto&& body) -> ERR_CODE {
        // The body reads the values of one line after the keyword and channel have been consumed.
        // For the line "GAIN CH05 3" it is called with channel 5 and stores 3 as SA_Gain05. The
        // first failing line ends the loop.
        while (**cursor) {
            int32 channel = -1;
            const ERR_CODE r = InterpretChannelLine(params, cursor, keyword, channel, nullptr);
            if (r != ERR_NOERROR) {
                return m_SensorErrorMsg.HasError() ? r : VerifyNoSensorError();
            }
            const ERR_CODE b = body(channel);
            if (b != ERR_NOERROR) {
                return b;
            }
            skipLineEnd();
        }
        return VerifyNoSensorError();
    };

    if (name == "Get_DataOutInterface") {
        InterpretNormalAnswer(params, cursor, kDataOut, 2, "SA_DataOutInterface", true);
        if (const ERR_CODE r = failed("InterpretNormalAnswer (parameters, params, dataOut, \"SA_DataOutInterface\")")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_ColorSpace") {
        InterpretNormalAnswer(params, cursor, kColorSpace, 5, "SA_ColorSpace", true);
        if (const ERR_CODE r = failed("InterpretNormalAnswer (parameters, params, colorSpace, \"SA_ColorSpace\")")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_Status") {
        while (**cursor) {
            int32 channel = -1;
            XJStringA rest;
            // The rest of the line is taken out first, so the status word is read within its own
            // line and the shared cursor already stands on the next one. The index in kStatus is
            // what ends up in the parameter: MEASURE for channel 2 gives SA_Status02 = 4.
            const ERR_CODE r = InterpretChannelLine(params, cursor, "STATUS", channel, &rest);
            if (r != ERR_NOERROR) {
                return m_SensorErrorMsg.HasError() ? r : VerifyNoSensorError();
            }
            const char* rc = rest.c_str();
            InterpretNormalAnswer(params, &rc, kStatus, 5, XJStringA::FormatS("SA_Status%02d", int(channel)).c_str(),
                                  true);
            if (const ERR_CODE f = failed("InterpretNormalAnswer (parameters, params, status)")) {
                return f;
            }
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_Measure") {
        static const char* const kStems[6] = {"SA_Color1_%02d",     "SA_Color2_%02d",    "SA_Color3_%02d",
                                              "SA_Temperature%02d", "SA_Wavelength%02d", "SA_Timestamp%02d"};
        // The order of kStems is the order of the values in the line, and all six have to be
        // there. The line of CH03 fills SA_Color1_03 up to SA_Timestamp03, each as floating point.
        return lines("GETMEASURE", [&](int32 channel) -> ERR_CODE {
            for (const char* stem : kStems) {
                const XJStringA param = XJStringA::FormatS(stem, int(channel));
                if (!number(param, false)) {
                    return missing(param);
                }
            }
            return ERR_NOERROR;
        });
    }
    for (const ChannelSetting& s : kSettings) {
        if (name != s.get) {
            continue;
        }
        return lines(s.keyword, [&](int32 channel) -> ERR_CODE {
            if (!s.triple) {
                const XJStringA param = XJStringA::FormatS(s.stem, int(channel));
                return number(param, true) ? ERR_NOERROR : missing(param);
            }
            for (int32 k = 1; k <= 3; ++k) {
                // The value number comes first and the channel second, as the stems of the triple
                // rows expect; swapped arguments would still format but give wrong names.
                const XJStringA param = XJStringA::FormatS(s.stem, int(k), int(channel));
                if (!number(param, false)) {
                    return missing(param);
                }
            }
            return ERR_NOERROR;
        });
    }
    if (name == "Get_WhiteLED") {
        return number("SA_WhiteLED", true) ? VerifyNoSensorError() : missing("SA_WhiteLED");
    }
    if (name == "Get_Samplerate") {
        return number("SA_Measrate", false) ? VerifyNoSensorError() : missing("SA_Measrate");
    }
    if (name == "Get_Output" || name == "Get_OutputInfo") {
        const OutputList& l = name == "Get_Output" ? GetOutputList() : OutputInfoList();
        InterpretMultiParamAnswer(params, cursor, l.entries.data(), int32(l.entries.size()), nullptr);
        if (const ERR_CODE r =
                failed("InterpretMultiParamAnswer (parameters, params, paramSel, _countof (paramSel))")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}

// ---------------------------------------------------------------------------
// Commands of the driver, opening.

ERR_CODE SensorBKT::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    // The update's own commands pass while it is prepared, as at the base.
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // Every command other than the two that belong to an update is held back here while
    // IsUpdateFirmwareProcessActive reports anything but ERR_NOERROR.
    if (index != SensorCmdIndex::PrepareUpdateFirmware && index != SensorCmdIndex::StartUpdateFirmware &&
        IsUpdateFirmwareProcessActive(params) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "IsUpdateFirmwareProcessActive (params)");
    }
    XJStringA name;
    ErrorMsgNoError ignored;
    params.ExtractParameter("S_Command", name, ignored, false);
    // These two commands are carried out through other sensor commands, Get_Info and Set_Default,
    // and so have to be caught before the base class sees them.
    if (name == "Get_FirmwareVersion") {
        return GetFirmwareVersion(params, specialTimeout);
    }
    if (name == "Set_FactoryDefaults") {
        return SetFactoryDefaults(params, specialTimeout);
    }
    return SensorVQ::CheckInternalCommand(params, command, specialTimeout);
}

ERR_CODE SensorBKT::SetFactoryDefaults(ParamExchange& params, double* specialTimeout)
{
    // Type 0 is ALL, for which BuildCommand also sets CP_InterfaceParamsChange to 1. The command
    // runs on its own ParamExchange, so the caller's S_Command is not replaced.
    ParamExchange local{XJStringA("Set_Default")};
    local.SetParameter("SP_DefaultType", int32_t(0), true);
    local.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    return CallSensorCmd("SensorBKT::SetFactoryDefaults", params, local, specialTimeout);
}

ERR_CODE SensorBKT::GetFirmwareVersion(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorBKT::GetFirmwareVersion";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange local{XJStringA("Get_Info")};
    local.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    if (CallSensorCmd(kLocation, params, local, specialTimeout) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "CallSensorCmd (__CLASS_FUNC__, params, local)");
    }
    // Taken out before the copy so that the raw answer of the inner Get_Info does not end up among
    // the results of the caller's command.
    local.RemoveParameter("SA_CompleteAnswer");
    params.CopyParameters(local, true);
    XJStringA version;
    SHOW_SENSOR_ERROR(local.ExtractParameter("SA_Softwareversion", version, m_SensorErrorMsg, true));
    params.SetParameter("CA_FirmwareVersion", version, true);
    // A failed read leaves its error in m_SensorErrorMsg while the description is still completed;
    // the VerifyNoSensorError at the end then takes up the error.
    auto text = [&](const char* n) {
        XJStringA v;
        local.ExtractParameter(n, v, m_SensorErrorMsg, true);
        return v;
    };
    XJStringA d;
    d += XJStringA::FormatS("Sensor type:             \t%s\r\n", text("SA_Sensor").c_str());
    d += XJStringA::FormatS("Firmware version :       \tV%s\r\n", version.c_str());
    {
        // The boot version is optional, unlike the other fields: its error goes to a message that
        // is dropped, and a missing or empty value only leaves out this line.
        ErrorMsgNoError ignored;
        XJStringA boot;
        if (local.ExtractParameter("SA_BootVersion", boot, ignored, false) && !boot.IsEmpty()) {
            d += XJStringA::FormatS("Bootloader version:      \tV%s\r\n", boot.c_str());
        }
    }
    d += XJStringA::FormatS("Hardware revision:       \t%s\r\n", text("SA_HardwareRevision").c_str());
    d += XJStringA::FormatS("Article number:          \t%s\r\n", text("SA_ArticleNumber").c_str());
    d += XJStringA::FormatS("Serial number:           \t%s\r\n", text("SA_SerialNumber").c_str());
    d += XJStringA::FormatS("Option:                  \t%s", text("SA_Option").c_str());
    params.SetParameter("CA_VersionDescription", d, true);
    params.SetParameter("CA_ShortVersion", XJStringA::FormatS("FW%s", version.c_str()), true);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorBKT::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "SensorBKT::AutomaticSetup",
                     "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms], automaticMode= %d, m_IsInBootloader= %s",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0, int(mode), BoolToText(m_IsInBootloader.load()));
    // Depends on the flag that InitAfterOpen sets, so it has to run after it. In the bootloader
    // the setup of SensorVQ is skipped and ZKSensor is called directly.
    if (m_IsInBootloader.load()) {
        return ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout);
    }
    return SensorVQ::AutomaticSetup(params, mode, answer, specialTimeout);
}

// Prepares the timestamp mode and resampling, then asks the sensor for its name to find out
// whether it is running its bootloader. The call at the end goes to ZKSensor and passes over
// SensorVQ.
ERR_CODE SensorBKT::InitAfterOpen(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorBKT::InitAfterOpen";
    // The settings are marked as changed only on a real change of mode, so opening again in
    // continuous mode does not trigger it.
    if (m_TimestampHelper.GetDataArrivingMode() != TimestampHelper::Continuous) {
        m_TimestampHelper.SetDataArrivingMode(TimestampHelper::Continuous);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(TimestampHelper::Continuous));
        m_SettingsChanged.store(true);
    }
    m_ResamplingCount.store(1);
    ParamExchange info{XJStringA("Get_Info")};
    XJStringA sensor;
    if (CallSensorCmdInPlace(kLocation, info, specialTimeout) != ERR_NOERROR) {
        // A failed Get_Info must not make the open fail, so its errors are cleared. The name then
        // stays empty and the sensor counts as not being in the bootloader.
        ClearUnreadErrors(kLocation, "(Get_Info)", false);
    } else {
        ErrorMsgNoError ignored;
        info.ExtractParameter("SA_Sensor", sensor, ignored, false);
    }
    m_IsInBootloader.store(sensor.Find("-BL") >= 0);
    return ZKSensor::InitAfterOpen(params, specialTimeout);
}

// ---------------------------------------------------------------------------
// Parameter application.

namespace BKTCommands {

// One bit of m_Output, or one of the working flags; false with the error pending.
bool ApplyFlag(SensorBKT& s, ParamExchange& params, const XJStringA& location, const char* name, bool current,
               const XJStringA& member, bool& value)
{
    // Set first, so that an absent parameter means "no change" and the caller can store value
    // without asking whether it was present. False is returned only with an error pending.
    value = current;
    int32 v = 0;
    if (!params.ExtractParameter(name, v, 0, 1, s.m_SensorErrorMsg, false)) {
        if (s.m_SensorErrorMsg.HasError()) {
            ApplyParam::ShowError(s, __FILE__, __LINE__, "APPLY_BIT_PARAM macro", name);
            return false;
        }
        return true;
    }
    // The parameter is an integer from 0 to 1 and the state a bool, so they are compared as bools;
    // an equal value is not noted as a change.
    if ((v != 0) == current) {
        return true;
    }
    value = v != 0;
    ApplyParam::NoteChange(s, location, XJStringA::FormatS("%s= %d (from ", member.c_str(), int(v)), name,
                           ApplyParam::Output);
    return true;
}

}  // namespace BKTCommands

// Walks the bits of m_Output up to oTimestamp. Bit b below kChannels stands for channel b + 1: bit
// 4 is read from SP_OutputCh05 or SA_OutputCh05. Higher bits take their names from kExtra. An
// error sets failed, and bits handled before it keep their new values.
ERR_CODE SensorBKT::ApplyOutputFlags(ParamExchange& params, const XJStringA& location, const char* prefix, bool& failed)
{
    failed = false;
    for (int32 b = 0; b <= oTimestamp; ++b) {
        const XJStringA param = b < kChannels ? XJStringA::FormatS("%sCh%02d", prefix, int(b + 1))
                                              : XJStringA(prefix) + BKTCommands::kExtra[b - kChannels];
        // The load and the later store are two separate steps, not one atomic change.
        // ApplySensorParams holds DataLock around this call, and a new caller has to do the same.
        const uint32 old = m_Output.load();
        bool value = false;
        if (!BKTCommands::ApplyFlag(*this, params, location, param.c_str(), (old & (1u << b)) != 0,
                                    XJStringA("m_Output.") + BitName(b), value)) {
            failed = true;
            return m_SensorErrorMsg.GetErrorCode();
        }
        m_Output.store(value ? (old | (1u << b)) : (old & ~(1u << b)));
    }
    return ERR_NOERROR;
}

// Maps the detailed answer with six flags per channel onto the smaller set of bits in m_Output.
// Color1 stands for the color output of its channel, with Color2 and Color3 not consulted, and
// each extra has one bit shared by all channels.
ERR_CODE SensorBKT::ApplyOutputInfo(ParamExchange& params, const XJStringA& location, bool& failed)
{
    failed = false;
    for (int32 b = 0; b < kChannels; ++b) {
        const XJStringA param = XJStringA::FormatS("SA_OutputCh%02dColor1", int(b + 1));
        const uint32 old = m_Output.load();
        bool value = false;
        if (!BKTCommands::ApplyFlag(*this, params, location, param.c_str(), (old & (1u << b)) != 0,
                                    XJStringA("m_Output.") + BitName(b), value)) {
            failed = true;
            return m_SensorErrorMsg.GetErrorCode();
        }
        m_Output.store(value ? (old | (1u << b)) : (old & ~(1u << b)));
    }
    // The shared bit becomes the OR of the channel flags. If it is clear and only channel 3
    // reports Temperature = 1, it is set. To clear it, each channel has to report 0, because an
    // absent flag keeps the current value and so holds a set bit.
    for (int32 e = 0; e < 3; ++e) {
        const int32 bit = oTemperature + e;
        const bool current = (m_Output.load() & (1u << bit)) != 0;
        bool working[kChannels];
        bool any = false;
        for (int32 k = 0; k < kChannels; ++k) {
            const XJStringA param = XJStringA::FormatS("SA_OutputCh%02d%s", int(k + 1), BKTCommands::kExtra[e]);
            if (!BKTCommands::ApplyFlag(*this, params, location, param.c_str(), current,
                                        XJStringA::FormatS("iVal[%2d]", int(k)), working[k])) {
                failed = true;
                return m_SensorErrorMsg.GetErrorCode();
            }
            any = any || working[k];
        }
        const uint32 old = m_Output.load();
        m_Output.store(any ? (old | (1u << bit)) : (old & ~(1u << bit)));
        // ApplyFlag compares the working flags one by one, so the change of the shared bit itself
        // is detected and marked here.
        if (any != current) {
            ApplyParam::MarkOutputChanged(*this);
        }
    }
    return ERR_NOERROR;
}

// Takes over the parameters of a finished command into the cached settings: SP_ values after a
// Set_ command, SA_ values after a Get_ command. Changes by Set_ to the interface, color space,
// output or rate also call SetSensorDataChanged. SensorVQ then gets the same parameters, still
// under the lock taken here.
ERR_CODE SensorBKT::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    XJStringA command;
    const ERR_CODE begun = VQModel::BeginApply(*this, parameters, "SensorBKT", classFuncParam, command);
    if (begun != ERR_NOERROR) {
        return begun;
    }
    XJAutoLock lock(DataLock());
    auto channelCount = [&]() -> ERR_CODE {
        // A known count stays when the answer has none; 7 stands in only
        // while it is unknown.
        if (m_ChannelCount.load() < 7) {
            m_ChannelCount.store(7);
        }
        APPLY_INT_PARAM(parameters, "SA_ChannelCount", m_ChannelCount, 7, 28, "m_ChannelCount= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        return ERR_NOERROR;
    };
    bool failed = false;
    // The interface state is applied first because it decides what follows: when it is 1 the
    // output flags are read and the transmitted data is recalculated, otherwise the output
    // information is cleared.
    if (command == "Get_AllParameters") {
        APPLY_INT_PARAM(parameters, "SA_DataOutInterface", m_DataOutInterface, 0, 1, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        if (const ERR_CODE r = channelCount()) {
            return r;
        }
        APPLY_INT_PARAM(parameters, "SA_ColorSpace", m_ColorSpace, 0, 4, "m_ColorSpace= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        if (m_DataOutInterface.load() == 1) {
            const ERR_CODE r = ApplyOutputFlags(parameters, classFuncParam, "SA_Output", failed);
            if (failed) {
                return r;
            }
            CalcTransmittedData();
        } else {
            ClearOutputInfo();
        }
    } else if (command == "Get_ChannelCount") {
        if (const ERR_CODE r = channelCount()) {
            return r;
        }
    } else if (command == "Set_DataOutInterface" || command == "Get_DataOutInterface" || command == "Set_ColorSpace" ||
               command == "Get_ColorSpace") {
        // Both change the data format when set.
        const bool set = command.Left(4) == "Set_";
        // "DataOutInterface" has 16 characters, so this tells the two settings apart whatever the
        // prefix. The choice selects the parameter name, the target and the upper limit: 1 for the
        // interface, 4 for the color space.
        const bool output = command.Right(16) == "DataOutInterface";
        const XJStringA param = XJStringA(set ? "SP_" : "SA_") + (output ? "DataOutInterface" : "ColorSpace");
        APPLY_INT_PARAM(parameters, param.c_str(), output ? m_DataOutInterface : m_ColorSpace, 0, output ? 1 : 4,
                        output ? "m_DataOutInterface= %d (from " : "m_ColorSpace= %d (from ", ApplyParam::NoOutput)
        ENDIF
        if (set) {
            SetSensorDataChanged(parameters);
        }
    } else if (command == "Set_Output" || command == "Get_Output") {
        // Output flags count only while the data output is ON; in the other state they are ignored
        // here and m_Output stays as it is.
        if (m_DataOutInterface.load() == 1) {
            const bool set = command.Left(4) == "Set_";
            const ERR_CODE r = ApplyOutputFlags(parameters, classFuncParam, set ? "SP_Output" : "SA_Output", failed);
            if (failed) {
                return r;
            }
            // Has to follow the flags, since it works on the selection they leave in m_Output.
            CalcTransmittedData();
            if (set) {
                SetSensorDataChanged(parameters);
            }
        }
    } else if (command == "Set_Samplerate" || command == "Get_Samplerate") {
        const bool set = command.Left(4) == "Set_";
        APPLY_DBL_PARAM(parameters, set ? "SP_Measrate" : "SA_Measrate", m_MeasRate, 0.0, DBL_MAX,
                        "m_MeasRate= %.3f (from ", ApplyParam::NoOutput)
        ENDIF
        if (set) {
            SetSensorDataChanged(parameters);
        }
    } else if (command == "Get_OutputInfo") {
        if (m_DataOutInterface.load() == 1) {
            const ERR_CODE r = ApplyOutputInfo(parameters, classFuncParam, failed);
            if (failed) {
                return r;
            }
            CalcTransmittedData();
        }
    }
    return SensorVQ::ApplySensorParams(parameters);
}

// ---------------------------------------------------------------------------
// Setup records.

bool SensorBKT::ReadAllChannels(XJStringA& text, const char* location, const char* getCommand, ParamExchange& answer,
                                double* specialTimeout)
{
    // Without the count no channel could be written: a gap the record
    // reports, not a block that silently restores nothing.
    if (m_ChannelCount.load() < 1) {
        m_SensorErrorMsg.SetError(ERR_WARNING, location, "The channel count is unknown, no channel was written");
        AddSensorSetupError(text, getCommand);
        return false;
    }
    // The caller's object is replaced, so nothing of an earlier command is sent. The command runs
    // in place, and the answers are then found in the same object.
    answer = ParamExchange{XJStringA(getCommand)};
    // Channel 0: every channel in one answer.
    answer.SetParameter("SP_Channel", int32_t(0), true);
    if (CallSensorCmdInPlace(location, answer, specialTimeout) != ERR_NOERROR) {
        AddSensorSetupError(text, getCommand);
        return false;
    }
    return true;
}

// Reads one integer setting for all channels and writes a Set_ line for each channel that
// answered. Returns true if at least one line was written; a channel without a value is skipped
// without an entry in the record.
bool SensorBKT::AddChannelSetting(XJStringA& text, const char* location, const char* getCommand, const char* answerStem,
                                  const char* setCommand, const char* setParam, double* specialTimeout)
{
    ParamExchange local;
    if (!ReadAllChannels(text, location, getCommand, local, specialTimeout)) {
        return false;
    }
    bool wrote = false;
    const int32 count = m_ChannelCount.load();
    for (int32 i = 1; i <= count; ++i) {
        int32 v = 0;
        ErrorMsgNoError ignored;
        if (!local.ExtractParameter(XJStringA::FormatS(answerStem, int(i)).c_str(), v, ignored, false)) {
            continue;
        }
        ParamExchange line;
        line.SetParameter("SP_Channel", int32_t(i), true);
        line.SetParameter(setParam, int32_t(v), true);
        // The append stands on the left of the || so that it runs for each channel. The other way
        // round, the first success would suppress all later lines.
        wrote = AppendSetupCommandLine(text, setCommand, &line, true) || wrote;
    }
    return wrote;
}

// The counterpart of AddChannelSetting for settings with three floating-point values per channel.
// The answer names take value number and channel, as in SA_DarkCorrOffset3_07, while the set names
// take only the value number, as in SP_DarkCorrOffset3.
bool SensorBKT::AddCorrectionTriple(XJStringA& text, const char* location, const char* getCommand,
                                    const char* answerStem, const char* setCommand, const char* setStem,
                                    double* specialTimeout)
{
    ParamExchange local;
    if (!ReadAllChannels(text, location, getCommand, local, specialTimeout)) {
        return false;
    }
    bool wrote = false;
    const int32 count = m_ChannelCount.load();
    for (int32 i = 1; i <= count; ++i) {
        double v[3] = {0.0, 0.0, 0.0};
        bool all = true;
        // Stops at the first value that is missing. A channel with an incomplete triple is
        // skipped, so the zeros from the initialization do not get into a line.
        for (int32 k = 0; k < 3 && all; ++k) {
            ErrorMsgNoError ignored;
            all = local.ExtractParameter(XJStringA::FormatS(answerStem, int(k + 1), int(i)).c_str(), v[k], ignored,
                                         false);
        }
        if (!all) {
            continue;
        }
        ParamExchange line;
        line.SetParameter("SP_Channel", int32_t(i), true);
        for (int32 k = 0; k < 3; ++k) {
            line.SetParameter(XJStringA::FormatS("%s%d", setStem, int(k + 1)).c_str(), v[k], true);
        }
        // Marks the line for AddPostSensorSpecificStep, which removes lines holding this marker
        // from the text.
        line.SetParameter("SP_Temporary", XJStringA(kRemoveMarker), true);
        wrote = AppendSetupCommandLine(text, setCommand, &line, true) || wrote;
    }
    return wrote;
}

bool SensorBKT::AddIntegrationTime(XJStringA& text, double* specialTimeout)
{
    return AddChannelSetting(text, "SensorBKT::AddIntegrationTime", "Get_IntegrationTime", "SA_IntegrationTime%02d",
                             "Set_IntegrationTime", "SP_IntegrationTime", specialTimeout);
}

bool SensorBKT::AddGain(XJStringA& text, double* specialTimeout)
{
    return AddChannelSetting(text, "SensorBKT::AddGain", "Get_Gain", "SA_Gain%02d", "Set_Gain", "SP_Gain",
                             specialTimeout);
}

bool SensorBKT::AddAveraging(XJStringA& text, double* specialTimeout)
{
    return AddChannelSetting(text, "SensorBKT::AddAveraging", "Get_Averaging", "SA_Averaging%02d", "Set_Averaging",
                             "SP_Averaging", specialTimeout);
}

bool SensorBKT::AddWhitecorrFactorForRestore(XJStringA& text, double* specialTimeout)
{
    return AddCorrectionTriple(text, "SensorBKT::AddWhitecorrFactorForRestore", "Get_WhiteCorrFactor",
                               "SA_WhiteCorrFactor%d_%02d", "Set_WhiteCorrFactor", "SP_WhiteCorrFactor",
                               specialTimeout);
}

bool SensorBKT::AddDarkcorrOffsetForRestore(XJStringA& text, double* specialTimeout)
{
    return AddCorrectionTriple(text, "SensorBKT::AddDarkcorrOffsetForRestore", "Get_DarkCorrOffset",
                               "SA_DarkCorrOffset%d_%02d", "Set_DarkCorrOffset", "SP_DarkCorrOffset", specialTimeout);
}

// Makes sure a channel count is there before the per-channel settings are read. The count arrives
// indirectly: the answer to Get_ChannelCount passes through ApplySensorParams, which stores it in
// m_ChannelCount.
bool SensorBKT::LearnChannelCount(XJStringA& text, double* specialTimeout)
{
    if (m_ChannelCount.load() >= 1) {
        return true;
    }
    // An open without the automatic mode read no parameters; the answer
    // sets the count as it does after any other command.
    ParamExchange count{XJStringA("Get_ChannelCount")};
    if (CallSensorCmdInPlace("SensorBKT::LearnChannelCount", count, specialTimeout) != ERR_NOERROR) {
        return AddSensorSetupError(text, "Get_ChannelCount");
    }
    return m_ChannelCount.load() >= 1;
}

bool SensorBKT::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    // Has to come first, as the five steps below loop up to the channel count. Its result is not
    // needed: with the count still unknown, each step writes its own error entry through
    // ReadAllChannels.
    LearnChannelCount(text, specialTimeout);
    bool any = AddIntegrationTime(text, specialTimeout);
    // Each call stands before the || so that it runs even when an earlier setting has already been
    // written.
    any = AddGain(text, specialTimeout) || any;
    any = AddAveraging(text, specialTimeout) || any;
    any = AddWhitecorrFactorForRestore(text, specialTimeout) || any;
    any = AddDarkcorrOffsetForRestore(text, specialTimeout) || any;
    return any;
}

bool SensorBKT::AddSaveSetupCommand(XJStringA& text, int32, double*)
{
    ParamExchange none;
    AppendSetupCommandLine(text, "Save_MeasureParameters", &none, true);
    return true;
}

// Drops the marked lines that AddCorrectionTriple wrote. "A\r\nB marker\r\nC" becomes "A\r\nC".
// Text without a marker is returned unchanged by the early exit.
bool SensorBKT::AddPostSensorSpecificStep(XJStringA& text, double*)
{
    static const char* const kLocation = "SensorBKT::AddPostSensorSpecificStep";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    if (text.Find(kRemoveMarker) < 0) {
        return true;
    }
    // Every line that holds the marker goes, with its CR LF; a plain scan
    // over the lines, which cannot fail the way a pattern engine can.
    const std::string in(text.c_str(), size_t(text.GetLength()));
    std::string out;
    out.reserve(in.size());
    size_t start = 0;
    while (start < in.size()) {
        const size_t eol = in.find("\r\n", start);
        const size_t end = eol == std::string::npos ? in.size() : eol + 2;
        const std::string line = in.substr(start, end - start);
        // A last line without CR LF is kept, whatever it holds; only complete lines are tested for
        // the marker.
        if (eol == std::string::npos || line.find(kRemoveMarker) == std::string::npos) {
            out += line;
        }
        start = end;
    }
    text = XJStringA(out.c_str(), int(out.size()));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned %s", "true");
    return true;
}

// A constant: there is one stored setup, and the sensor is not asked.
int32 SensorBKT::GetStoredSetupCount(XJStringA&, double*)
{
    return 1;
}

// Makes the sensor load its stored parameters so that the following steps can read them. The
// header is set before anything can fail. With withInterface the interface parameters come first,
// and a failure there ends the method before the measure parameters are loaded.
bool SensorBKT::LoadSetup(XJStringA& text, int32, XJStringA& header, bool withInterface, double* specialTimeout)
{
    static const char* const kLocation = "SensorBKT::LoadSetup";
    header = "\r\n# Stored Setup\r\n";
    if (withInterface && CallSensorCmdByName(kLocation, "Load_InterfaceParameters", specialTimeout) != ERR_NOERROR) {
        AddSensorSetupError(text, "Load_InterfaceParameters");
        return false;
    }
    if (CallSensorCmdByName(kLocation, "Load_MeasureParameters", specialTimeout) != ERR_NOERROR) {
        AddSensorSetupError(text, "Load_MeasureParameters");
        return false;
    }
    return true;
}

bool SensorBKT::BuildIfParams(XJStringA& text, int32, double* specialTimeout)
{
    return GenSetupLine(text, "Get_Baudrate", specialTimeout);
}

// Recognizes the commands that the Add methods above write into a record and leaves all other
// names to SensorVQ. A new kind of line in the record needs its command name here, unless the base
// class already knows it.
bool SensorBKT::IsSetupRecordCommand(const XJStringA& command)
{
    for (const char* name : {"Set_IntegrationTime", "Set_Gain", "Set_Averaging", "Set_WhiteCorrFactor",
                             "Set_DarkCorrOffset", "Save_MeasureParameters"}) {
        if (command == name) {
            return true;
        }
    }
    return SensorVQ::IsSetupRecordCommand(command);
}
