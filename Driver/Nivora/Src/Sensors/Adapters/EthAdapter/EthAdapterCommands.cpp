// The adapter's own command lines and answers; every other command goes to
// the shared ASCII builder and reader.
#include "Src/Sensors/Adapters/EthAdapter/EthAdapterQJ8662.h"

#include "Base/DriverUtil.h"
#include "Src/Sensors/Adapters/EthAdapter/EthAdapterText.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cstring>

using EthAdapterText::Family;
using EthAdapterText::Form;

namespace {

void EthSetLine(XJBinaryBuffer& command, const XJStringA& keyword, const XJStringA& text)
{
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
}

void EthAppendSeparated(XJStringA& text, const char* value)
{
    if (!text.IsEmpty() && text.GetAt(text.GetLength() - 1) != ' ') {
        text += ' ';
    }
    text += value;
}

}  // namespace

ERR_CODE EthAdapterQJ8662::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    XJStringA name;
    if (index == 0 || m_SensorErrorMsg.HasError() || !CommandNameFromIndex(index, name)) {
        return SensorVQ::BuildCommand(params, command);
    }
    if (name == "Set_IPDataTransferMode") {
        return BuildTransferMode(params, keyword, command);
    }
    if (name == "Set_Default") {
        return BuildSetDefault(params, keyword, command);
    }
    bool isSet = false;
    int32 n = 0;
    const Family* family = EthAdapterText::FindFamily(name.c_str(), isSet, n);
    if (!family || !isSet || !EthAdapterText::IsOwn(*family, isSet, n)) {
        return SensorVQ::BuildCommand(params, command);
    }
    const XJStringA parameter = EthAdapterText::ParameterName("SP_", *family, n);
    XJStringA text;
    switch (family->form) {
    case Form::List:
        ParameterToString(params, text, parameter.c_str(), family->list->entries, family->list->count);
        break;
    case Form::Int:
        AddIntParameter(params, text, parameter.c_str());
        break;
    case Form::Double:
        AddDoubleParameter(params, text, parameter.c_str(), family->format, false);
        break;
    case Form::TriggerStart: {
        const double value = params.ExtractParameterDbl(parameter.c_str(), m_SensorErrorMsg);
        const XJStringA printed = XJStringA::FormatS(family->format, value);
        EthAppendSeparated(text, printed == "-1" ? "NONE" : printed.c_str());
        break;
    }
    case Form::EncoderNumber:
        text.Format("%d", int(n));
        break;
    case Form::Tunnel: {
        XJBinaryBuffer value;
        if (params.ExtractParameter(parameter.c_str(), value, m_SensorErrorMsg, true)) {
            const std::string quoted = EthAdapterText::QuoteTunnel(value.c_str(), size_t(value.GetLength()));
            text = XJStringA(quoted.c_str(), int(quoted.size()));
        }
        break;
    }
    }
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    EthSetLine(command, keyword, text);
    return VerifyNoSensorError();
}

ERR_CODE EthAdapterQJ8662::BuildTransferMode(ParamExchange& params, const XJStringA& keyword, XJBinaryBuffer& command)
{
    XJStringA text;
    const int32 protocol = ParameterToString(params, text, "SP_Protocol", EthAdapterText::kTransferSet.entries,
                                             EthAdapterText::kTransferSet.count);
    if (protocol < 0 || m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    if (protocol == 1 || protocol == 2) {
        XJStringA address;
        if (!params.ExtractParameter("SP_RemoteAddress", address, m_SensorErrorMsg, true)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        EthAppendSeparated(text, address.c_str());
    }
    if (protocol != 3) {
        AddIntParameter(params, text, "SP_Port");
        if (m_SensorErrorMsg.HasError()) {
            return m_SensorErrorMsg.GetErrorCode();
        }
    }
    EthSetLine(command, keyword, text);
    return VerifyNoSensorError();
}

ERR_CODE EthAdapterQJ8662::BuildSetDefault(ParamExchange& params, const XJStringA& keyword, XJBinaryBuffer& command)
{
    SetInternalAnswerTimeout(params, 800.0, 0);
    bool justActual = false;
    bool keepDevice = false;
    if (!params.ExtractParameter("SP_JustActualSetup", justActual, m_SensorErrorMsg, true) ||
        m_SensorErrorMsg.HasError() || !params.ExtractParameter("SP_KeepDevice", keepDevice, m_SensorErrorMsg, true) ||
        m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    XJStringA text;
    if (!justActual) {
        text = "ALL";
    }
    if (keepDevice) {
        text += " NODEVICE";
    }
    // The shared reader re-applies the interface settings after a reset
    // that took the device settings along.
    params.SetParameter("CP_InterfaceParamsChange", int32_t(keepDevice ? 0 : 1), true);
    EthSetLine(command, keyword, text);
    return VerifyNoSensorError();
}

ERR_CODE EthAdapterQJ8662::AdapterMissingValue(const char* name)
{
    return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, "EthAdapterQJ8662::InterpretGenericAnswer",
                                     XJStringA::FormatS("Missing parameter %s in sensor answer", name));
}

ERR_CODE EthAdapterQJ8662::ReadTransferMode(ParamExchange& params, const char** cursor)
{
    const int32 protocol = InterpretNormalAnswer(params, cursor, EthAdapterText::kTransferAnswer.entries,
                                                 EthAdapterText::kTransferAnswer.count, "SA_Protocol", true);
    if (protocol < 0) {
        return ShowSensorError(__FILE__, __LINE__, "InterpretNormalAnswer (SA_Protocol)");
    }
    if (protocol == 3) {
        return VerifyNoSensorError();
    }
    if (protocol == 1 || protocol == 2) {
        params.SetParameter("SA_RemoteAddress", ExtractToken(*cursor, " "), true);
    }
    int32 port = 0;
    if (!ParseDecimalInt(*cursor, port)) {
        return AdapterMissingValue("SA_Port");
    }
    params.SetParameter("SA_Port", port, true);
    return VerifyNoSensorError();
}

ERR_CODE EthAdapterQJ8662::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    XJStringA name;
    if (!cursor || !*cursor || !CommandNameFromIndex(cmdIndex, name)) {
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    if (name == "Get_IPDataTransferMode") {
        return ReadTransferMode(params, cursor);
    }
    bool isSet = false;
    int32 n = 0;
    const Family* family = EthAdapterText::FindFamily(name.c_str(), isSet, n);
    if (!family || isSet || !EthAdapterText::IsOwn(*family, false, n)) {
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    const XJStringA answer = EthAdapterText::ParameterName("SA_", *family, n);
    switch (family->form) {
    case Form::List:
        if (InterpretNormalAnswer(params, cursor, family->list->entries, family->list->count, answer.c_str(), true) <
            0) {
            return ShowSensorError(__FILE__, __LINE__, "InterpretNormalAnswer (list answer)");
        }
        break;
    case Form::Int: {
        int32 value = 0;
        if (!ParseDecimalInt(*cursor, value)) {
            return AdapterMissingValue(answer.c_str());
        }
        params.SetParameter(answer.c_str(), value, true);
        break;
    }
    case Form::TriggerStart:
        if (std::strcmp(*cursor, "NONE") == 0) {
            *cursor += 4;
            params.SetParameter(answer.c_str(), -1.0, true);
            break;
        }
        // Otherwise a number.
        [[fallthrough]];
    case Form::Double: {
        double value = 0.0;
        if (!ParseDouble(*cursor, value)) {
            return AdapterMissingValue(answer.c_str());
        }
        params.SetParameter(answer.c_str(), value, true);
        break;
    }
    default:
        break;
    }
    return VerifyNoSensorError();
}
