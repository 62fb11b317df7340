// The configuration-parameter commands: the whole list with its values as
// text, one value read or written by name or number, and a list given by
// the caller for parameters the sensor does not describe itself.
#include "Src/Sensors/Bus/ZKbus.h"

#include "Base/XJStringFormat.h"
#include "Src/Sensors/Bus/Blocks/ConfParamBlock.h"
#include "Src/Sensors/Bus/ZKbusSteps.h"

#include <cerrno>
#include <string>

namespace {

bool ZKbusIsConfParam(uint8 index)
{
    return index >= Block::ConfParamIdx && index <= Block::ConfParamIdx + 7;
}

// A decimal column read whole (as strtol reads it) and taken as unsigned.
bool ZKbusColumnNumber(const std::string& column, unsigned long max, unsigned long& value)
{
    if (column.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long long v = XJFormat::StrToLL(column.c_str(), &end, 10);
    if (!end || *end != '\0' || end == column.c_str() || errno == ERANGE || v < 0) {
        return false;
    }
    value = (unsigned long)v;
    return value <= max;
}

std::vector<std::string> ZKbusSplit(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace

ERR_CODE ZKbus::SetConfigDescription(ParamExchange& params, double*)
{
    static const char* const kLocation = "ZKbus::SetConfigDescription";
    const XJStringA description = params.ExtractParameterStr("IP_ConfigDescription", XJStringA(), m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterStr (\"IP_ConfigDescription\", \"\", m_SensorErrorMsg)");
    const bool persistant = params.ExtractParameterBool("CP_Persistant", true, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"CP_Persistant\", true, m_SensorErrorMsg)");

    std::vector<std::string> lines;
    const std::string text(description.c_str(), size_t(description.GetLength()));
    if (!text.empty()) {
        lines = ZKbusSplit(text, '\n');
        if (lines.back().empty()) {
            lines.pop_back();
        }
    }
    // The new list is built apart: a refused description changes nothing.
    std::vector<ConfigParameter> list(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::vector<std::string> columns = ZKbusSplit(line, '\t');
        auto refuse = [&](const char* what) {
            return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                             XJStringA::FormatS("Parameter IP_ConfigDescription[%zu] %s", i, what));
        };
        if (columns.size() != 10) {
            return m_SensorErrorMsg.SetError(
                ERR_WRONG_PARAMETER, kLocation,
                XJStringA::FormatS("Parameter IP_ConfigDescription[%zu] must consist of %d rows!", i, 10));
        }
        ConfigParameter& record = list[i];
        unsigned long number = 0;
        if (!ZKbusColumnNumber(columns[0], 65535, number)) {
            return refuse("has invalid ParameterID!");
        }
        record.ParameterID = uint16(number);
        record.ParameterName = XJStringA(columns[1].c_str());
        int type = -1;
        for (int code = 0; code <= 11; ++code) {
            if (columns[2] == Block::DataTypeName(uint8(code))) {
                type = code;
            }
        }
        if (type < 0) {
            return refuse("has invalid Datatype!");
        }
        record.Datatype = uint8(type);
        record.Min = XJStringA(columns[3].c_str());
        record.Max = XJStringA(columns[4].c_str());
        record.Unit = XJStringA(columns[5].c_str());
        if (!ZKbusColumnNumber(columns[6], 255, number)) {
            return refuse("has invalid BlockIdx!");
        }
        record.BlockIdx = uint8(number);
        if (!ZKbusColumnNumber(columns[7], 255, number)) {
            return refuse("has invaid PageNo!");
        }
        record.PageNo = uint8(number);
        if (!ZKbusColumnNumber(columns[8], 255, number)) {
            return refuse("has invaid Offset!");
        }
        record.Offset = uint8(number);
        const unsigned long size = Block::DataTypeSize(record.Datatype);
        if (!ZKbusColumnNumber(columns[9], 255 / size, number)) {
            return refuse("has invaid NumberOfValues!");
        }
        record.NoOfBytes = uint8(number * size);
        record.NoOfPadByte = 0;
    }
    m_ConfigDescriptionPersistant = persistant;
    m_ConfigParameters = list;
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetConfigDescription(ParamExchange& params, double* specialTimeout)
{
    const bool useCached = params.ExtractParameterBool("CP_UseCachedParameter", false, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"CP_UseCachedParameter\", false, m_SensorErrorMsg)");
    ZKBUS_STEP(ReadAllConfDescrBlocks(params, useCached, specialTimeout),
               "ReadAllConfDescrBlocks (paramExchange, useCached, specialTimeout)");
    ZKBUS_STEP(ReadAllConfParamBlocks(params, useCached, specialTimeout),
               "ReadAllConfParamBlocks (paramExchange, useCached, specialTimeout)");
    XJStringA text;
    for (ConfigParameter& record : m_ConfigParameters) {
        ZKBUS_STEP(FillConfigParameter(params, record, specialTimeout),
                   "FillConfigParameter (paramExchange, configParameter, specialTimeout)");
        text += record.DescriptionLine(14);
        text += "\t";
        text += record.FormatValue();
        text += "\r\n";
    }
    params.SetParameter("SA_ConfigDescription", text, true);
    return VerifyNoSensorError();
}

namespace {

// The ConfParam block of a record, from the store or read; -25 with the
// command's text when neither gives one.
ConfParamBlock* ZKbusValueBlock(ZKbus& bus, ParamExchange& params, const ConfigParameter& record, bool useCached,
                                const char* location, double* specialTimeout)
{
    ConfParamBlock* block = useCached ? bus.FindBlockOf<ConfParamBlock>(record.BlockIdx, record.PageNo) : nullptr;
    if (!block) {
        block = bus.ReadConfParamBlock(params, record.BlockIdx, record.PageNo, specialTimeout);
    }
    if (!block) {
        if (bus.m_SensorErrorMsg.HasError()) {
            bus.ShowSensorError(__FILE__, __LINE__,
                                "ReadConfParamBlock (paramExchange, blockIdx, pageNo, specialTimeout)");
            bus.m_SensorErrorMsg.Clear();
        }
        bus.m_SensorErrorMsg.SetError(ERR_NOT_FOUND, location,
                                      XJStringA::FormatS("Config parameter block 0x%02x, Page %d cannot be read",
                                                         record.BlockIdx, record.PageNo));
    }
    return block;
}

// The record's bytes within its block's parameter data.
bool ZKbusInsideData(ZKbus& bus, const ConfigParameter& record, const ConfParamBlock& block, const char* location)
{
    if (size_t(record.Offset) + record.NoOfBytes <= block.ConfParamData().size()) {
        return true;
    }
    bus.m_SensorErrorMsg.SetError(
        ERR_WRONG_PARAMETER, location,
        XJStringA::FormatS("Config parameter %s (%d) lies outside the %d data bytes of block 0x%02x, Page %d",
                           record.ParameterName.c_str(), int(record.ParameterID), int(block.ConfParamData().size()),
                           record.BlockIdx, record.PageNo));
    return false;
}

}  // namespace

ERR_CODE ZKbus::GetConfigParameter(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::GetConfigParameter";
    const int32 index = FindParameter(params);
    if (index < 0) {
        return m_SensorErrorMsg.HasError() ? m_SensorErrorMsg.GetErrorCode() : ERR_WRONG_PARAMETER;
    }
    const bool useCached = params.ExtractParameterBool("CP_UseCachedParameter", false, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"CP_UseCachedParameter\", false, m_SensorErrorMsg)");
    ConfigParameter& record = m_ConfigParameters[size_t(index)];
    if (!ZKbusIsConfParam(record.BlockIdx)) {
        XJBinaryBuffer data;
        ZKBUS_STEP(ReadVarBlockData(params, record.BlockIdx, record.NoOfBytes, record.Offset, record.PageNo, data,
                                    specialTimeout),
                   "ReadVarBlockData (paramExchange, BlockIdx, NoOfBytes, Offset, PageNo, data, specialTimeout)");
        record.Value.assign(reinterpret_cast<const uint8*>(data.c_str()),
                            reinterpret_cast<const uint8*>(data.c_str()) + data.GetLength());
    } else {
        ConfParamBlock* block = ZKbusValueBlock(*this, params, record, useCached, kLocation, specialTimeout);
        if (!block) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        if (!ZKbusInsideData(*this, record, *block, kLocation)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        const std::vector<uint8>& data = block->ConfParamData();
        record.Value.assign(data.begin() + record.Offset, data.begin() + record.Offset + record.NoOfBytes);
    }
    params.SetParameter("SA_Value", record.FormatValue(), true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::SetConfigParameter(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::SetConfigParameter";
    const int32 index = FindParameter(params);
    if (index < 0) {
        return m_SensorErrorMsg.HasError() ? m_SensorErrorMsg.GetErrorCode() : ERR_WRONG_PARAMETER;
    }
    const XJStringA value = params.ExtractParameter("SP_Value", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("const XJStringA value= paramExchange.ExtractParameter (\"SP_Value\", m_SensorErrorMsg)");
    ConfigParameter& record = m_ConfigParameters[size_t(index)];
    if (!record.ParseValue(value)) {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, kLocation,
            XJStringA::FormatS("Parameter '%s' cannot be converted to destination type", value.c_str()));
    }
    const XJBinaryBuffer bytes(record.Value.data(), int(record.Value.size()));
    if (!ZKbusIsConfParam(record.BlockIdx)) {
        ZKBUS_STEP(WriteVarBlockData(params, record.BlockIdx, uint8(bytes.GetLength()), record.Offset, record.PageNo,
                                     bytes, specialTimeout),
                   "WriteVarBlockData (paramExchange, BlockIdx, NoOfBytes, Offset, PageNo, value, specialTimeout)");
        return VerifyNoSensorError();
    }
    ConfParamBlock* block = ZKbusValueBlock(*this, params, record, true, kLocation, specialTimeout);
    if (!block) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    if (!ZKbusInsideData(*this, record, *block, kLocation)) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    std::vector<uint8>& data = block->ConfParamData();
    std::copy(record.Value.begin(), record.Value.end(), data.begin() + record.Offset);
    // The values lie behind the fixed part and a version-1 description's pad bytes.
    const int32 at = int32(block->FixLength(0)) + std::max(m_PadByteCount, int32(0)) + record.Offset;
    if (at > 255) {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, kLocation,
            XJStringA::FormatS("Config parameter %s (%d) lies beyond the block offsets one telegram addresses",
                               record.ParameterName.c_str(), int(record.ParameterID)));
    }
    const XJBinaryBuffer written(data.data() + record.Offset, int(record.NoOfBytes));
    ZKBUS_STEP(
        WriteVarBlockData(params, record.BlockIdx, record.NoOfBytes, uint8(at), record.PageNo, written, specialTimeout),
        "WriteVarBlockData (paramExchange, BlockIdx, length, offset, PageNo, data, specialTimeout)");
    return VerifyNoSensorError();
}
