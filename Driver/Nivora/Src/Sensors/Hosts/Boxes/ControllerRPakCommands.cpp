// ControllerRPak: the parameter texts of its own commands and their
// answers (tunnel answers and channel identifications included) as SA_
// parameters.
#include "Src/Sensors/Hosts/Boxes/ControllerRPak.h"

#include "Base/DriverUtil.h"
#include "Src/Sensors/Hosts/Boxes/RPakTables.h"

#include <cstring>

using RPakTables::KeywordList;
using RPakTables::Selection;

namespace {

const char* const kRPakBuildLocation = "ControllerRPak::BuildCommand";
const char* const kRPakInterpretLocation = "ControllerRPak::InterpretGenericAnswer";

// The table's lambdas capture nothing, so they convert to this plain pointer; a builder keeps no
// state and works only through its three arguments. It returns nothing: a failure has to be read
// from the box's m_SensorErrorMsg.
typedef void (*RPakBuilder)(ControllerRPak& box, ParamExchange& params, XJStringA& text);

// Drops the index that ParameterToString returns, so it suits parameters on which no later
// parameter depends. Rows that branch on the choice call ParameterToString themselves.
void AddIndex(ControllerRPak& box, ParamExchange& params, XJStringA& text, const char* name, const KeywordList& list)
{
    box.ParameterToString(params, text, name, list.entries, list.count);
}

void AddSelection(ControllerRPak& box, ParamExchange& params, XJStringA& text, const Selection& set)
{
    box.BuildMultiParamList(text, params, set.Entries(), set.Count());
}

// Only records the error. It neither throws nor ends the command, so a caller must leave its own
// path after it, as Set_Resampling does with its return.
void RefuseUnknownVariant(ControllerRPak& box, const char* command)
{
    box.m_SensorErrorMsg.SetError(
        ERR_WRONG_PARAMETER, kRPakBuildLocation,
        XJStringA::FormatS("Command %s is not allowed for unknown R-Pak type! Call Get_Info first.", command));
}

// The output keywords differ between the two variants, so the set follows the current box type.
// The suffix ("_USB" or "_ETH") picks the interface within that set; command serves only the error
// text. With any other type nothing is appended and an error is set.
void BuildOutputSet(ControllerRPak& box, ParamExchange& params, XJStringA& text, const char* suffix,
                    const char* command)
{
    switch (box.m_RPakType.load()) {
    case ControllerRPak::RPak_Analog:
        AddSelection(box, params, text, Selection::AnalogCommand(suffix));
        break;
    case ControllerRPak::RPak_2A:
        AddSelection(box, params, text, Selection::TwoACommand(suffix));
        break;
    default:
        RefuseUnknownVariant(box, command);
        break;
    }
}

struct RPakBuildRow {
    const char* command;
    RPakBuilder build;
};

// BuildBoxText searches this table from the top and stops at the first equal name, so a command
// name must appear once. A row appends its parameters in the order in which its calls stand, which
// makes that order part of the command text.
const RPakBuildRow kRPakBuildRows[] = {
    {"Set_SyncMode",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         b.SetInternalAnswerTimeout(p, 15000.0, 0);
         const int32 mode =
             b.ParameterToString(p, t, "SP_SyncMode", RPakTables::kSyncMode.entries, RPakTables::kSyncMode.count);
         // The logic level belongs to mode index 2 alone. For any other mode SP_SyncLogic is not
         // looked at, and the Get_SyncMode answer is read by the same rule.
         if (mode == 2) {
             AddIndex(b, p, t, "SP_SyncLogic", RPakTables::kLogic);
         }
     }},
    {"Reset_Boot", [](ControllerRPak& b, ParamExchange& p,
                      XJStringA& t) { AddIndex(b, p, t, "SP_AllDevices", RPakTables::kAllDevices); }},
    {"Set_TriggerMode", [](ControllerRPak& b, ParamExchange& p,
                           XJStringA& t) { AddIndex(b, p, t, "SP_TriggerMode", RPakTables::kTriggerMode); }},
    {"Set_TriggerLevel",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         AddIndex(b, p, t, "SP_TriggerLevel", RPakTables::kTriggerLevel);
         AddIndex(b, p, t, "SP_TriggerLogic", RPakTables::kLogic);
     }},
    {"Set_IPDataTransferMode",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         // The index decides what follows: 1 or 2 takes address and port, 3 takes neither, and any
         // other protocol takes the port alone.
         const int32 protocol = b.ParameterToString(p, t, "SP_Protocol", RPakTables::kProtocolCommand.entries,
                                                    RPakTables::kProtocolCommand.count);
         // The port test below excludes only index 3, so without this return a protocol that could
         // not be read would still go on to ask for SP_Port.
         if (b.m_SensorErrorMsg.HasError()) {
             return;
         }
         if (protocol == 1 || protocol == 2) {
             b.AddStringParameter(p, t, "SP_RemoteAddress", false);
         }
         if (protocol != 3) {
             b.AddIntParameter(p, t, "SP_Port");
         }
     }},
    {"Set_Default",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         b.SetInternalAnswerTimeout(p, 1500.0, 0);
         // Both flags start at 0, which stands for the wider reset: "ALL" is sent and the
         // interface parameters count as changed.
         int32 justActual = 0;
         int32 keepDevice = 0;
         if (!p.ExtractParameter("SP_JustActualSetup", justActual, 0, 1, b.m_SensorErrorMsg, true) ||
             !p.ExtractParameter("SP_KeepDevice", keepDevice, 0, 1, b.m_SensorErrorMsg, true)) {
             return;
         }
         // The four cases of SP_JustActualSetup and SP_KeepDevice: 0 and 0 append "ALL", 0 and 1
         // "ALL NODEVICE", 1 and 1 " NODEVICE", 1 and 0 nothing at all.
         if (justActual == 0) {
             t += "ALL";
         }
         if (keepDevice == 1) {
             // Behind a blank even when "ALL" is not sent: the box reads it so.
             t += " NODEVICE";
         }
         // The inverse of SP_KeepDevice: 1 when "NODEVICE" was not sent, else 0. It is reached
         // only after both flags were read, so a refused parameter leaves it unset.
         p.SetParameter("CP_InterfaceParamsChange", int32_t(keepDevice == 0 ? 1 : 0), true);
     }},
    {"Set_MeasureMode", [](ControllerRPak& b, ParamExchange& p,
                           XJStringA& t) { AddIndex(b, p, t, "SP_MeasureMode", RPakTables::kMeasureMode); }},
    {"Set_Samplerate",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         b.SetInternalAnswerTimeout(p, 1000.0, 0);
         // The format fixes three decimals, so a rate of 2.5 is written as 2.500. The analog
         // values and output limits in this table use four.
         b.AddDoubleParameter(p, t, "SP_Measrate", "%.3f", false);
     }},
    {"Set_DataOutInterface",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         AddIndex(b, p, t, "SP_DataOutInterface", RPakTables::kDataOutputCommand);
     }},
    {"Set_Resampling",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         const int32 type = b.m_RPakType.load();
         // Checked before anything is appended, because the list of values to resample depends on
         // the variant. Past this point a type other than RPak_2A is treated as analog.
         if (type == ControllerRPak::RPak_Unknown) {
             RefuseUnknownVariant(b, "Set_Resampling");
             return;
         }
         b.AddIntParameter(p, t, "SP_Resampling");
         // The argument false selects the command form of the set; Get_Resampling reads its answer
         // with the same sets and true.
         AddSelection(b, p, t,
                      type == ControllerRPak::RPak_2A ? Selection::Resample2A(false)
                                                      : Selection::ResampleAnalog(false));
     }},
    {"Set_ErrorOutput1", [](ControllerRPak& b, ParamExchange& p,
                            XJStringA& t) { AddIndex(b, p, t, "SP_ErrorOutput1", RPakTables::kErrorOutput); }},
    {"Set_ErrorOutput2", [](ControllerRPak& b, ParamExchange& p,
                            XJStringA& t) { AddIndex(b, p, t, "SP_ErrorOutput2", RPakTables::kErrorOutput); }},
    {"Set_AnalogOutput",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         // Index 0 is the one choice that carries a number. For all others SP_AnalogValue is
         // neither read nor sent, and Get_AnalogOutput expects its value under the same condition.
         if (b.ParameterToString(p, t, "SP_AnalogOutput", RPakTables::kAnalogOutput.entries,
                                 RPakTables::kAnalogOutput.count) == 0) {
             b.AddDoubleParameter(p, t, "SP_AnalogValue", "%.4f", false);
         }
     }},
    {"Set_AnalogRange", [](ControllerRPak& b, ParamExchange& p,
                           XJStringA& t) { AddIndex(b, p, t, "SP_AnalogRange", RPakTables::kAnalogRange); }},
    {"Set_AnalogOutput1",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         // The two numbered outputs share the keyword list kAnalogOutput12, which is separate from
         // the kAnalogOutput list of Set_AnalogOutput. Their indexes must not be mixed.
         if (b.ParameterToString(p, t, "SP_AnalogOutput1", RPakTables::kAnalogOutput12.entries,
                                 RPakTables::kAnalogOutput12.count) == 0) {
             b.AddDoubleParameter(p, t, "SP_AnalogValue1", "%.4f", false);
         }
     }},
    {"Set_AnalogOutput2",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         if (b.ParameterToString(p, t, "SP_AnalogOutput2", RPakTables::kAnalogOutput12.entries,
                                 RPakTables::kAnalogOutput12.count) == 0) {
             b.AddDoubleParameter(p, t, "SP_AnalogValue2", "%.4f", false);
         }
     }},
    {"Set_OutputScale_RS422",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         // Minimum before maximum: Get_OutputScale_RS422 reads its two numbers in this order too.
         b.AddDoubleParameter(p, t, "SP_MinValue_RS422", "%.4f", false);
         b.AddDoubleParameter(p, t, "SP_MaxValue_RS422", "%.4f", false);
     }},
    {"Set_Output_USB",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) { BuildOutputSet(b, p, t, "_USB", "Set_Output_USB"); }},
    {"Set_OutputScale_RS422_USB",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         // The limits go out for mode index 1 only. The answer is handled differently:
         // Get_OutputScale_RS422_USB reads them after any recognised mode.
         if (b.ParameterToString(p, t, "SP_OutputScaleMode", RPakTables::kOutputScaleMode.entries,
                                 RPakTables::kOutputScaleMode.count) == 1) {
             b.AddDoubleParameter(p, t, "SP_OutputMinValue", "%.4f", false);
             b.AddDoubleParameter(p, t, "SP_OutputMaxValue", "%.4f", false);
         }
     }},
    {"Set_Output_RS422",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) { AddSelection(b, p, t, Selection::RS422(false)); }},
    {"Set_Output_ETH",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) { BuildOutputSet(b, p, t, "_ETH", "Set_Output_ETH"); }},
    {"Set_OutputAdditional",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         AddIndex(b, p, t, "SP_OutputAdditional", RPakTables::kAdditionalOutput);
     }},
    {"Set_MultiFunctionInputMode",
     [](ControllerRPak& b, ParamExchange& p, XJStringA& t) {
         AddIndex(b, p, t, "SP_MultiFunctionInputMode", RPakTables::kMultiFunctionInput);
         AddIndex(b, p, t, "SP_MultiFunctionInputLogic", RPakTables::kLogic);
     }},
};

}  // namespace

// True means that the name belongs to this box, not that the text is usable. A builder may have
// stopped half way with an error in m_SensorErrorMsg, so check that before sending text. With
// false, params and text are untouched.
bool ControllerRPak::BuildBoxText(ParamExchange& params, const XJStringA& name, XJStringA& text)
{
    for (const RPakBuildRow& row : kRPakBuildRows) {
        if (name == row.command) {
            row.build(*this, params, text);
            return true;
        }
    }
    return false;
}

// Reads one channel's identification into a separate set, checks the sensor instance against it,
// then copies the entries to params with the channel's digit on the SA_ names. Without the digit
// the answers for channel 0 and channel 1 would use the same names.
ERR_CODE ControllerRPak::InterpretChannelInfo(ParamExchange& params, const char** cursor, int32 channel)
{
    ParamExchange local;
    if (const ERR_CODE r = ReadChannelInfo(params, cursor, local)) {
        return r;
    }
    XJStringA sensorName;
    // Looked up in the local set, where the name still has no digit.
    SHOW_SENSOR_ERROR(local.ExtractParameter("SA_Sensor", sensorName, m_SensorErrorMsg, true));
    SHOW_SENSOR_ERROR(CheckSensorInst(channel, sensorName, &params));
    // Channels count from 0, names from 1: SA_Sensor of channel 1 arrives in params as SA_Sensor2.
    const char* digit = channel == 0 ? "1" : "2";
    for (int i = 0; i < local.GetParameterCount(); ++i) {
        // A copy, so the longer name does not alter the local set while the loop walks through it.
        ParamExchange::Entry entry = local.GetParameterAt(i);
        // Entries without the SA_ prefix pass through under their own names.
        if (std::strncmp(entry.m_Name.c_str(), "SA_", 3) == 0) {
            entry.m_Name += digit;
        }
        params.SetParameterEntry(entry, true);
    }
    return VerifyNoSensorError();
}

// Picks the reader by command name and moves one shared cursor through the answer, so the order of
// the calls in a branch must match the order of the fields in the text. The result of one field
// decides whether the next is read.
ERR_CODE ControllerRPak::InterpretBoxAnswer(ParamExchange& params, const char** cursor, const XJStringA& name,
                                            bool& handled)
{
    handled = true;
    // The branches below treat a negative result as "no keyword found" and stop reading there.
    auto index = [&](const KeywordList& list, const char* answerName) {
        return InterpretNormalAnswer(params, cursor, list.entries, list.count, answerName, true);
    };
    auto number = [&](const char* answerName) { return AnswerInt(params, cursor, answerName, kRPakInterpretLocation); };
    auto real = [&](const char* answerName) {
        return AnswerDouble(params, cursor, answerName, kRPakInterpretLocation);
    };
    auto selection = [&](const Selection& set) {
        InterpretMultiParamAnswer(params, cursor, set.Entries(), set.Count(), nullptr);
    };
    auto skipBlanks = [&]() {
        // Skips blanks only, and so stops at the terminating zero of the text as well.
        while (**cursor == ' ') {
            ++*cursor;
        }
    };

    if (name == "Get_SyncMode") {
        if (index(RPakTables::kSyncMode, "SA_SyncMode") == 2) {
            skipBlanks();
            index(RPakTables::kLogic, "SA_SyncLogic");
        }
    } else if (name == "Get_TriggerMode") {
        index(RPakTables::kTriggerMode, "SA_TriggerMode");
    } else if (name == "Get_TriggerLevel") {
        if (index(RPakTables::kTriggerLevel, "SA_TriggerLevel") >= 0) {
            skipBlanks();
            index(RPakTables::kLogic, "SA_TriggerLogic");
        }
    } else if (name == "Get_IPDataTransferMode") {
        // Answers have a keyword list of their own, but its indexes must mean the same as in the
        // command list. Index 1 or 2 reads address, then port; index 0 goes straight to the port;
        // index 3 has no further field.
        const int32 protocol = index(RPakTables::kProtocolAnswer, "SA_Protocol");
        if (protocol >= 0 && protocol != 3) {
            skipBlanks();
            if (protocol == 1 || protocol == 2) {
                params.SetParameter("SA_RemoteAddress", ExtractToken(*cursor, " "), true);
                skipBlanks();
            }
            number("SA_Port");
        }
    } else if (name == "Set_Default") {
        // The one command in this chain that sets something; the others are queries, scans and
        // tunnel commands.
        SHOW_SENSOR_ERROR(InterpretDefaultsAnswer(params));
    } else if (name == "Get_MeasureMode") {
        index(RPakTables::kMeasureMode, "SA_MeasureMode");
    } else if (name == "Get_DataOutInterface") {
        index(RPakTables::kDataOutputAnswer, "SA_DataOutInterface");
    } else if (name == "Get_Resampling") {
        // The selection follows the number, so it is read only if the number was. Unlike the
        // command, the query does not refuse an unknown variant: every type but RPak_2A uses the
        // analog set.
        if (number("SA_Resampling")) {
            skipBlanks();
            selection(m_RPakType.load() == RPak_2A ? Selection::Resample2A(true) : Selection::ResampleAnalog(true));
        }
    } else if (name == "Get_ErrorOutput1" || name == "Get_ErrorOutput2") {
        index(RPakTables::kErrorOutput, name == "Get_ErrorOutput1" ? "SA_ErrorOutput1" : "SA_ErrorOutput2");
    } else if (name == "Get_AnalogOutput") {
        if (index(RPakTables::kAnalogOutput, "SA_AnalogOutput") == 0) {
            real("SA_AnalogValue");
        }
    } else if (name == "Get_AnalogRange") {
        index(RPakTables::kAnalogRange, "SA_AnalogRange");
    } else if (name == "Get_AnalogOutput1") {
        if (index(RPakTables::kAnalogOutput12, "SA_AnalogOutput1") == 0) {
            real("SA_AnalogValue1");
        }
    } else if (name == "Get_AnalogOutput2") {
        if (index(RPakTables::kAnalogOutput12, "SA_AnalogOutput2") == 0) {
            real("SA_AnalogValue2");
        }
    } else if (name == "Scan_Sensor1" || name == "Scan_Sensor2") {
        // This branch and the next two return the result of their own interpreter and so bypass
        // the common error check at the end.
        return InterpretScanAnswer(params, cursor, name, name == "Scan_Sensor1" ? 0 : 1, kRPakInterpretLocation);
    } else if (name == "Get_Info1" || name == "Get_Info2") {
        return InterpretChannelInfo(params, cursor, name == "Get_Info1" ? 0 : 1);
    } else if (name == "SensorCommand1" || name == "SensorCommand2") {
        return InterpretTunnelAnswer(params, cursor, name == "SensorCommand1" ? "SA_Answer1" : "SA_Answer2");
    } else if (name == "Get_OutputScale_RS422") {
        if (real("SA_MinValue_RS422")) {
            real("SA_MaxValue_RS422");
        }
    } else if (name == "Get_Output_USB") {
        selection(Selection::Answer("_USB"));
    } else if (name == "Get_Output_ETH") {
        selection(Selection::Answer("_ETH"));
    } else if (name == "Get_OutputScale_RS422_USB") {
        // The chained test keeps the order: the minimum is tried only after a recognised mode, the
        // maximum only after a minimum.
        if (index(RPakTables::kOutputScaleMode, "SA_OutputScaleMode") >= 0 && real("SA_OutputMinValue")) {
            real("SA_OutputMaxValue");
        }
    } else if (name == "Get_Output_RS422") {
        selection(Selection::RS422(true));
    } else if (name == "Get_OutputAdditional") {
        index(RPakTables::kAdditionalOutput, "SA_OutputAdditional");
    } else if (name == "Get_MultiFunctionInputMode") {
        if (index(RPakTables::kMultiFunctionInput, "SA_MultiFunctionInputMode") >= 0) {
            skipBlanks();
            index(RPakTables::kLogic, "SA_MultiFunctionInputLogic");
        }
    } else {
        // ERR_NOERROR together with handled false means "not one of these commands", not a good
        // answer. Neither cursor nor params has been changed.
        handled = false;
        return ERR_NOERROR;
    }
    // The field readers' results above merely steer the branches, so errors they left in the box
    // are turned into the return code here.
    SHOW_SENSOR_ERROR_TEXT("InterpretBoxAnswer (paramExchange, cursor, commandName)");
    return VerifyNoSensorError();
}
