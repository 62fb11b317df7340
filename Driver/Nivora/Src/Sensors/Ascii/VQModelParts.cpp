#include "Src/Sensors/Ascii/VQModelParts.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"

#include <cstring>

namespace VQModel {

namespace {

bool EndsWith(const XJStringA& word, const char* tail)
{
    const int n = int(std::strlen(tail));
    return word.GetLength() >= n && std::strcmp(word.c_str() + word.GetLength() - n, tail) == 0;
}

// "SP_"/"SA_" + name of one mode row into its member, as the macros do.
ERR_CODE ApplyModeParam(SensorVQ& s, ParamExchange& params, const XJStringA& location, const char* param,
                        const ModeRow& m)
{
    const bool isEnum = (m.follow & ModeIsEnum) != 0;
    const int step =
        isEnum ? ApplyParam::Enum(s, location, params, param, *m.member, m.max + 1, m.format, ApplyParam::Output)
               : ApplyParam::Int(s, location, params, param, *m.member, 0, m.max, m.format, ApplyParam::NoOutput);
    if (step < 0) {
        return ApplyParam::ShowError(s, __FILE__, __LINE__, isEnum ? "APPLY_ENUM_PARAM macro" : "APPLY_INT_PARAM macro",
                                     param);
    }
    if (s.m_SensorErrorMsg.HasError()) {
        return ApplyParam::ShowError(s, __FILE__, __LINE__, "ENDIF macro", "ENDIF");
    }
    return ERR_NOERROR;
}

}  // namespace

ERR_CODE ApplyModeRow(SensorVQ& s, ParamExchange& params, const XJStringA& location, const XJStringA& command,
                      const ModeRow* rows, int32 count, const ModeRow*& applied)
{
    applied = nullptr;
    for (int32 i = 0; i < count; ++i) {
        const ModeRow& m = rows[i];
        if (command == XJStringA("Set_") + m.name || command == XJStringA("Get_") + m.name) {
            applied = &m;
            const XJStringA param = XJStringA(command.Left(4) == "Set_" ? "SP_" : "SA_") + m.name;
            return ApplyModeParam(s, params, location, param.c_str(), m);
        }
    }
    return ERR_NOERROR;
}

ERR_CODE ApplyModeAnswer(SensorVQ& s, ParamExchange& params, const XJStringA& location, const ModeRow& row)
{
    const XJStringA param = XJStringA("SA_") + row.name;
    return ApplyModeParam(s, params, location, param.c_str(), row);
}

void StoreOutputSignalLists(ParamExchange& params, const std::vector<XJStringA>& rest, const char* interfaceName)
{
    XJStringA statistics;
    XJStringA calculations;
    int32 statCount = 0;
    int32 calcCount = 0;
    for (const XJStringA& word : rest) {
        const bool statistic = EndsWith(word, "_MIN") || EndsWith(word, "_PEAK") || EndsWith(word, "_MAX");
        XJStringA& list = statistic ? statistics : calculations;
        int32& count = statistic ? statCount : calcCount;
        if (!list.IsEmpty()) {
            list += ' ';
        }
        list += word;
        ++count;
        params.SetParameter(XJStringA::FormatS(statistic ? "SA_OutputStatistic%d_%s" : "SA_OutputCalculation%d_%s",
                                               int(count), interfaceName)
                                .c_str(),
                            word, true);
    }
    params.SetParameter(XJStringA::FormatS("SA_OutputStatistic_%s", interfaceName).c_str(), statistics, true);
    params.SetParameter(XJStringA::FormatS("SA_OutputStatisticEntries_%s", interfaceName).c_str(), statCount, true);
    params.SetParameter(XJStringA::FormatS("SA_OutputCalculation_%s", interfaceName).c_str(), calculations, true);
    params.SetParameter(XJStringA::FormatS("SA_OutputCalculationEntries_%s", interfaceName).c_str(), calcCount, true);
}

bool BeginLayoutRebuild(SensorVQ& s)
{
    if (!s.m_OutputChanged.load()) {
        return false;
    }
    s.m_ValsPerFrameForTransfer.store(-1);
    s.m_DescriptionLogPending.store(true);
    s.m_OutputChanged.store(false);
    return true;
}

void StoreLayout(SensorVQ& s, std::atomic<int32>* layout, int32 size, const int32* list, int32 count)
{
    for (int32 j = 0; j < size; ++j) {
        layout[j].store(j < count ? list[j] : -1);
    }
    s.m_ValsPerFrameFromSensor.store(count);
    s.LogTransmittedData(count, list);
    s.SensorVQ::CalcTransmittedData();
}

ERR_CODE BeginApply(SensorVQ& s, ParamExchange& parameters, const char* className, XJStringA& classFuncParam,
                    XJStringA& command)
{
    const SCmd_t cmdIndex = s.FormatApplyParams(classFuncParam, parameters, className);
    if (s.m_SensorErrorMsg.HasError()) {
        return s.ShowSensorError(__FILE__, __LINE__,
                                 "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, className)");
    }
    if (cmdIndex != 0) {
        ErrorMsgNoError ignored;
        parameters.ExtractParameter("S_Command", command, ignored, false);
    }
    return ERR_NOERROR;
}

void SetDataArrivingMode(SensorVQ& s, bool singleTriggered, const XJStringA& location)
{
    const int32 mode =
        singleTriggered ? ZKSensor::TimestampHelper::SingleTriggered : ZKSensor::TimestampHelper::Continuous;
    if (s.m_TimestampHelper.GetDataArrivingMode() != mode) {
        s.m_TimestampHelper.SetDataArrivingMode(mode);
        s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_DataArrivingMode= %s",
                           ZKSensor::TimestampHelper::DataArrivingModeText(mode));
        s.m_SettingsChanged.store(true);
    }
}

void LogFlagCleared(SensorVQ& s, const char* location, const char* fieldName)
{
    const XJStringA head = XJStringA::FormatS("m_Output.%s= %d", fieldName, 0);
    s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "%s", head.c_str());
    s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "%s, set m_OutputChanged to true", head.c_str());
    s.m_SettingsChanged.store(true);
}

const char* StateLineText(const StateLine* lines, int32 count, uint32 mask)
{
    const char* line = "Reserved";
    for (int32 i = 0; i < count; ++i) {
        if (lines[i].mask == mask) {
            line = lines[i].text;
        }
    }
    return line;
}

void AppendStateLine(XJStringA& text, uint32 mask, const char* line)
{
    if (!text.IsEmpty()) {
        text += "\r\n";
    }
    text.FormatAppend("0x%08X: %s", unsigned(mask), line);
}

void AppendStateBits(XJStringA& text, const StateLine* lines, int32 count, int32 bitCount)
{
    for (int32 bit = 0; bit < bitCount; ++bit) {
        AppendStateLine(text, 1u << bit, StateLineText(lines, count, 1u << bit));
    }
}

ERR_CODE SetStateDescription(SensorVQ& s, ParamExchange& params, const char* signalName, const XJStringA& text)
{
    params.SetParameter("SA_StateSignalName", XJStringA(signalName), true);
    params.SetParameter("SA_SensorStateDescription", text, false);
    return s.VerifyNoSensorError();
}

double FullRateOrNone(SensorVQ& s, double desiredDatarate, const char* location)
{
    const double rate = s.SensorVQ::CalcDatarateOfBaudrate(desiredDatarate);
    if (rate == desiredDatarate) {
        return desiredDatarate;
    }
    s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "change desiredDatarate from %.3f to 0.0",
                       desiredDatarate);
    return 0.0;
}

void LogInitAfterCommand(SensorVQ& s, const char* location, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                         double* specialTimeout)
{
    s.LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location,
                       "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                       "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                       static_cast<void*>(&s), unsigned(cmdIdx), int(errNumber), BoolToText(genericInit),
                       static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : 0.0,
                       int(s.m_AutomaticMode));
}

bool AutomaticCommandName(SensorVQ& s, SCmd_t cmdIdx, XJStringA& command)
{
    if (!(s.m_AutomaticMode & AUTO_SETUP_NIVORA)) {
        return false;
    }
    s.CommandNameFromIndex(cmdIdx, command);
    return true;
}

ERR_CODE AppendAnswerOf(SensorVQ& s, const char* location, ParamExchange& params, const char* command,
                        double* specialTimeout)
{
    s.LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Call sensor command %s", command);
    XJStringA text;
    if (s.CallSensorCmdGetAnswerText(location, params, command, text, specialTimeout) != ERR_NOERROR) {
        const XJStringA call = XJStringA::FormatS(
            "CallSensorCmd (__CLASS_FUNC__, paramOut, \"%s\", allAnswerParameters, specialTimeout)", command);
        return s.ShowSensorError(__FILE__, __LINE__, call.c_str());
    }
    params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    return ERR_NOERROR;
}

ERR_CODE AppendOutputInfo(SensorVQ& s, const char* location, ParamExchange& params, double* specialTimeout)
{
    s.LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Call sensor command GetOutInfoActualIf()");
    XJStringA text;
    if (s.GetOutInfoActualIf(params, &text, specialTimeout) != ERR_NOERROR) {
        return s.ShowSensorError(__FILE__, __LINE__,
                                 "GetOutInfoActualIf (paramOut, allAnswerParameters, specialTimeout)");
    }
    params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    return ERR_NOERROR;
}

ERR_CODE AutomaticSetupWithLight(SensorVQ& s, const char* location, ParamExchange& params, int32 mode,
                                 XJStringA& answer, double* specialTimeout, const LightSwitch& light)
{
    s.LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location,
                       "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                       static_cast<void*>(&s), int(mode), static_cast<void*>(specialTimeout),
                       specialTimeout ? *specialTimeout : 0.0);
    s.SensorVQ::AutomaticSetup(params, mode, answer, specialTimeout);
    if (s.m_SensorErrorMsg.HasError()) {
        return s.ShowSensorError(__FILE__, __LINE__,
                                 "SensorVQ::AutomaticSetup (errorOut, automaticMode, allAnswerParameters, "
                                 "specialTimeout)");
    }
    if (mode & AUTO_SETUP_SENSOR) {
        int32 state = -1;
        const ERR_CODE r = light.read(state);
        if (r != ERR_NOERROR) {
            return r;
        }
        if (state == 0) {
            s.LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Call sensor command %s (1)", light.command);
            if (light.switchOn() != ERR_NOERROR || s.m_SensorErrorMsg.HasError()) {
                return s.ShowSensorError(__FILE__, __LINE__, light.call);
            }
        }
    }
    s.LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Leave, returned VerifyNoSensorError()");
    return s.VerifyNoSensorError();
}

}  // namespace VQModel
