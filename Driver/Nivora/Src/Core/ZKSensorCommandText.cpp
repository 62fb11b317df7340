// Text routines the command builders and answer parsers of the families
// share: appending parameter values to a command line, and recognising
// keyword answers.
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/ZKSensor.h"

#include "Base/DriverUtil.h"

#include <cstring>

namespace {

// One blank between values; a keyword that already ends in one gets none.
void AppendSeparator(XJStringA& command)
{
    if (!command.IsEmpty() && command.GetAt(command.GetLength() - 1) != ' ') {
        command += ' ';
    }
}

// A control byte would end or split the command line on the wire.
bool HasControlBytes(const XJStringA& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text.GetAt(i));
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace

void ZKSensor::AddIntParameter(ParamExchange& params, XJStringA& command, const char* name)
{
    const int32 value = params.ExtractParameterInt(name, m_SensorErrorMsg);
    AppendSeparator(command);
    command.FormatAppend("%d", int(value));
}

void ZKSensor::AddDoubleParameter(ParamExchange& params, XJStringA& command, const char* name, const char* format,
                                  bool dropTrailingZeros)
{
    const double value = params.ExtractParameterDbl(name, m_SensorErrorMsg);
    AppendSeparator(command);
    XJStringA text;
    text.Format(format ? format : "%f", value);
    if (dropTrailingZeros && text.Find('.') >= 0) {
        int end = text.GetLength();
        while (end > 0 && text.GetAt(end - 1) == '0') {
            --end;
        }
        if (end > 0 && text.GetAt(end - 1) == '.') {
            --end;
        }
        text = text.Left(end);
    }
    command += text;
}

void ZKSensor::AddStringParameter(ParamExchange& params, XJStringA& command, const char* name, bool quote)
{
    XJStringA value = params.ExtractParameter(name, m_SensorErrorMsg);
    value.TrimLeft();
    value.TrimRight(true);
    if (HasControlBytes(value)) {
        XJStringA text;
        text.Format("Parameter '%s' must not contain control characters!", name ? name : "");
        m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "ZKSensor::AddStringParameter", text);
        value.Empty();
    }
    if (value.GetLength() >= 1 && value.GetAt(0) == '"' && value.GetAt(value.GetLength() - 1) == '"') {
        quote = false;
    }
    AppendSeparator(command);
    if (quote) {
        command += '"';
        command += value;
        command += '"';
    } else {
        command += value;
    }
}

int32 ZKSensor::ParameterToString(ParamExchange& params, XJStringA& command, const char* name,
                                  const char* const table[], int32 count)
{
    int32 index = 0;
    if (!params.ExtractParameter(name, index, 0, count - 1, m_SensorErrorMsg, true)) {
        return -1;
    }
    const char* entry = table ? table[index] : nullptr;
    if (!entry || !*entry) {
        return index;
    }
    if (std::strcmp(entry, "__INVALID__") == 0) {
        XJStringA text;
        text.Format("Parameter '%s' (%d) is invalid!", name ? name : "", int(index));
        m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "ZKSensor::ParameterToString", text);
        return -1;
    }
    AppendSeparator(command);
    command += entry;
    return index;
}

int32 ZKSensor::InterpretNormalAnswer(ParamExchange& params, const char** cursor, const char* const values[],
                                      int32 count, const char* name, bool reportUnknown)
{
    if (!values || !cursor || !*cursor) {
        return -1;
    }
    const XJStringA token = ExtractToken(*cursor, " ");
    for (int32 i = 0; i < count; ++i) {
        if (values[i] && token == values[i]) {
            if (name) {
                params.SetParameter(name, int32_t(i), true);
            }
            return i;
        }
    }
    if (name) {
        params.SetParameter(name, int32_t(-1), true);
    }
    if (reportUnknown) {
        XJStringA text;
        text.Format("Value '%s' for parameter '%s' is unknown at Nivora", token.c_str(), name ? name : "");
        m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, "ZKSensor::InterpretNormalAnswer", text);
    }
    return -1;
}

int32 ZKSensor::InterpretMultiParamAnswer(ParamExchange& params, const char** cursor, const MultiParamKeyword table[],
                                          int32 count, std::vector<XJStringA>* unknown)
{
    for (int32 i = 0; table && i < count; ++i) {
        if (table[i].paramName) {
            params.SetParameter(table[i].paramName, int32_t(0), true);
        }
    }
    if (!cursor || !*cursor) {
        return 0;
    }
    int32 recognised = 0;
    while (**cursor) {
        const XJStringA token = ExtractToken(*cursor, " ");
        if (token.IsEmpty()) {
            continue;
        }
        const MultiParamKeyword* found = nullptr;
        for (int32 i = 0; table && i < count; ++i) {
            if (table[i].keyword && token == table[i].keyword) {
                found = &table[i];
                break;
            }
        }
        if (found) {
            if (found->paramName) {
                params.SetParameter(found->paramName, int32_t(1), true);
            }
            ++recognised;
        } else if (unknown) {
            unknown->push_back(token);
        } else {
            // Every unrecognised keyword goes into the one message.
            XJStringA text;
            text.Format("Value '%s' for actual command is unknown at Nivora", token.c_str());
            const int32 previousMode = m_SensorErrorMsg.m_DuplicateMode;
            m_SensorErrorMsg.m_DuplicateMode = ERRMSG_APPEND;
            m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, "ZKSensor::InterpretMultiParamAnswer", text);
            m_SensorErrorMsg.m_DuplicateMode = previousMode;
        }
    }
    return recognised;
}
