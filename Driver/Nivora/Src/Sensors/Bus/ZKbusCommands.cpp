// What the bus sensor puts into the core's command cycle: its own driver
// settings, opening and automatic set-up, reading every supported block,
// the configuration-parameter and measurement-value lists, the daisy-chain
// addressing and the login commands.
#include "Src/Sensors/Bus/ZKbus.h"

#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorCommandTable.h"
#include "Src/Sensors/Bus/Blocks/ConfDescrBlock.h"
#include "Src/Sensors/Bus/Blocks/ConfParamBlock.h"
#include "Src/Sensors/Bus/Blocks/ControlBlock.h"
#include "Src/Sensors/Bus/Blocks/PasswordBlock.h"
#include "Src/Sensors/Bus/Blocks/SensorBlock.h"
#include "Src/Sensors/Bus/ZKbusSteps.h"

#include <algorithm>

namespace {

constexpr uint16 kZKbusStateId = 32;
constexpr uint16 kZKbusCounterId = 33;

bool ZKbusIsConfParamIdx(uint8 index)
{
    return index >= Block::ConfParamIdx && index <= Block::ConfParamIdx + 7;
}

}  // namespace

int32 ZKbus::BitToIndex(uint32 bit)
{
    for (int32 i = 0; i < 6; ++i) {
        if (bit == (uint32(1) << i)) {
            return i + 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Driver settings, opening, automatic set-up.

ERR_CODE ZKbus::SetUseDefaults(ParamExchange& params, const XJStringA& classFuncParam)
{
    // Everything is checked before anything changes: a refused call changes nothing.
    int32 source = m_SourceAddress;
    int32 address = m_SensorAddress;
    bool bootloader = m_IsInBootloader;
    const bool hasSource = params.ExtractParameter("IP_SourceAddress", source, 0, 126, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("APPLY_INT_PARAM (parameters, \"IP_SourceAddress\", m_SourceAddress, 0, 126, ...)");
    const bool hasAddress = params.ExtractParameter("IP_SensorAddress", address, 1, 127, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("APPLY_INT_PARAM (parameters, \"IP_SensorAddress\", m_SensorAddress, 1, 127, ...)");
    const bool hasBootloader = params.ExtractParameter("CP_BootloaderActive", bootloader, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("APPLY_BOOL_PARAM (parameters, \"CP_BootloaderActive\", m_IsInBootloader, ...)");

    if (hasSource && source != m_SourceAddress) {
        m_SourceAddress = uint8(source);
        ApplyParam::NoteChange(*this, classFuncParam, XJStringA::FormatS("iVal= %d (from ", int(source)),
                               "IP_SourceAddress", ApplyParam::NoOutput);
    }
    if (hasAddress && address != m_SensorAddress) {
        m_SensorAddress = uint8(address);
        ApplyParam::NoteChange(*this, classFuncParam, XJStringA::FormatS("iVal= %d (from ", int(address)),
                               "IP_SensorAddress", ApplyParam::NoOutput);
    }
    if (hasBootloader && bootloader != m_IsInBootloader) {
        m_IsInBootloader = bootloader;
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                         "m_IsInBootloader= %s (from CP_BootloaderActive), set m_OutputChanged to %s",
                         BoolToText(bootloader), BoolToText(m_OutputChanged.load()));
        m_SettingsChanged.store(true);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "ZKbus");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ZKbus\")");
    switch (cmdIndex) {
    case SensorCmdIndex::GetDrvSetting:
        parameters.SetParameter("IA_SourceAddress", int32_t(m_SourceAddress), true);
        parameters.SetParameter("IA_SensorAddress", int32_t(m_SensorAddress), true);
        parameters.SetParameter("CA_BootloaderActive", int32_t(m_IsInBootloader ? 1 : 0), true);
        break;
    case SensorCmdIndex::UseDefaults: {
        const uint8 source = m_SourceAddress;
        const uint8 address = m_SensorAddress;
        const bool bootloader = m_IsInBootloader;
        const ERR_CODE own = SetUseDefaults(parameters, classFuncParam);
        if (own != 0) {
            return own;
        }
        const ERR_CODE base = ZKSensor::ApplySensorParams(parameters);
        if (base != 0) {
            // The core refused its part: the call changes nothing.
            m_SourceAddress = source;
            m_SensorAddress = address;
            m_IsInBootloader = bootloader;
        }
        return base;
    }
    case ZKbusCmd::Data_Exch:
        if (m_TimestampHelper.GetDataArrivingMode() != TimestampHelper::SingleTriggered) {
            m_TimestampHelper.SetDataArrivingMode(TimestampHelper::SingleTriggered);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_DataArrivingMode= %s",
                             TimestampHelper::DataArrivingModeText(TimestampHelper::SingleTriggered));
            m_SettingsChanged.store(true);
        }
        break;
    default:
        break;
    }
    return ZKSensor::ApplySensorParams(parameters);
}

ERR_CODE ZKbus::Open(ParamExchange& params)
{
    if (IsSensorOpen()) {
        // The base refuses a second open; the open sensor keeps its state.
        return ZKSensor::Open(params);
    }
    ClearUnreadErrors("ZKbus::Open", "Enter", false);
    m_Continuous.acknowledge.store(false);
    m_Continuous.state.store(ContinuousUnknown);
    m_Continuous.starting.store(false);
    {
        std::lock_guard<std::mutex> lock(m_StreamLock);
        m_Continuous.referenceRequest.clear();
        m_Continuous.pendingBytes = 0;
    }
    m_ConfigDescriptionPersistant = false;
    m_IsInBootloader = false;
    m_LastMeasureTime = 0.0;
    m_CounterRestart.store(true);
    ClearBlocks();
    SHOW_SENSOR_ERROR(m_SourceAddress =
                          uint8(params.ExtractParameterInt("IP_SourceAddress", 1, 0, 126, m_SensorErrorMsg)));
    SHOW_SENSOR_ERROR(m_SensorAddress =
                          uint8(params.ExtractParameterInt("IP_SensorAddress", 126, 1, 127, m_SensorErrorMsg)));
    return ZKSensor::Open(params);
}

ERR_CODE ZKbus::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    ZKBUS_STEP(ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout),
               "ZKSensor::AutomaticSetup (paramExchange, automaticMode, answer, specialTimeout)");
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor commands Read_AllBlocks");
        ZKBUS_STEP(ReadAllBlocks(params, specialTimeout), "ReadAllBlocks (errorOut, specialTimeout)");
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Reading every supported block.

ERR_CODE ZKbus::ReadAllBlocks(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadAllBlocks";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    ClearBlocks();
    const std::vector<uint8>* list = nullptr;
    ZKBUS_STEP(SupportedBlocks(params, list, specialTimeout),
               "SupportedBlocks (errorOut, supportedBlocks, specialTimeout)");
    // A copy: reading the bootloader block replaces the list it holds.
    const std::vector<uint8> indices(*list);

    // A reader's null without a pending error still ends the run.
    auto read = [this](bool found) {
        return found || m_SensorErrorMsg.HasError() ? VerifyNoSensorError()
                                                    : m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    };
    for (const uint8 index : indices) {
        if (index == Block::DiagnosticIdx) {
            m_DiagnosticSupported = true;
        } else if (index == Block::UserLevelIdx) {
            ZKBUS_STEP(read(ReadUserLevelBlock(params, specialTimeout) != nullptr),
                       "ReadUserLevelBlock (errorOut, specialTimeout)");
        } else if (index == Block::PasswordIdx) {
            ZKBUS_STEP(read(ReadPasswordBlock(params, specialTimeout) != nullptr),
                       "ReadPasswordBlock (errorOut, specialTimeout)");
        } else if (index >= 0x20 && index <= 0x3F) {
            ZKBUS_STEP(ReadSensorBlockAllPages(params, index, specialTimeout),
                       "ReadSensorBlockAllPages (errorOut, blockIndex, specialTimeout)");
        } else if ((index >= 0x40 && index <= 0x4F) || (index >= 0x51 && index <= 0x5F)) {
            ZKBUS_STEP(ReadCableBlockAllPages(params, index, specialTimeout),
                       "ReadCableBlockAllPages (errorOut, blockIndex, specialTimeout)");
        } else if (index == Block::ElecFixIdx) {
            ZKBUS_STEP(read(ReadElecFixBlock(params, specialTimeout) != nullptr),
                       "ReadElecFixBlock (errorOut, specialTimeout)");
        } else if (index == Block::ElecLiveIdx) {
            ZKBUS_STEP(read(ReadElecLiveBlock(params, specialTimeout) != nullptr),
                       "ReadElecLiveBlock (errorOut, specialTimeout)");
        } else if (index >= 0x70 && index <= 0x7F) {
            ZKBUS_STEP(read(ReadValueConfBlock(params, index, Block::DefaultPage, specialTimeout) != nullptr),
                       "ReadValueConfBlock (errorOut, blockIndex, Block::DefaultPage, specialTimeout)");
        } else if (index == Block::ValueReadIdx) {
            m_ValueReadSupported = true;
        } else if (index == Block::FunctionIdx) {
            ZKBUS_STEP(read(ReadFunctionBlock(params, specialTimeout) != nullptr),
                       "ReadFunctionBlock (errorOut, specialTimeout)");
        } else if (index == Block::ControlIdx) {
            ZKBUS_STEP(read(ReadControlBlock(params, specialTimeout) != nullptr),
                       "ReadFixBlockData (errorOut, controlBlock, Block::ControlIdx, Block::Complete, "
                       "Block::DefaultPage, specialTimeout)");
        } else if (index >= 0xC0 && index <= 0xC7) {
            ZKBUS_STEP(ReadConfDescrBlockAllPages(params, index, false, specialTimeout),
                       "ReadConfDescrBlockAllPages (errorOut, blockIndex, false, specialTimeout)");
        } else if (index == Block::BootloaderIdx || index == Block::BootloaderFwIdx) {
            ZKBUS_STEP(read(ReadBootloaderBlock(params, index, specialTimeout) != nullptr),
                       "ReadBootloaderBlock (errorOut, blockIndex, specialTimeout)");
        }
    }
    for (const uint8 index : indices) {
        if (ZKbusIsConfParamIdx(index)) {
            ZKBUS_STEP(ReadConfParamBlockAllPages(params, index, false, specialTimeout),
                       "ReadConfParamBlockAllPages (errorOut, blockIndex, false, specialTimeout)");
        }
    }
    for (ConfigParameter& parameter : m_ConfigParameters) {
        ZKBUS_STEP(FillConfigParameter(params, parameter, specialTimeout),
                   "FillConfigParameter (errorOut, confDescr, specialTimeout)");
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::ReadAllConfDescrBlocks(ParamExchange& params, bool useCached, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "ZKbus::ReadAllConfDescrBlocks",
                     "Enter, this= %lpPtr, useCached= %s, specialTimeout= %lpPtr[%.3f ms]", static_cast<void*>(this),
                     BoolToText(useCached), static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    if (!m_ConfigDescriptionPersistant) {
        m_ConfigParameters.clear();
    }
    const std::vector<uint8>* list = nullptr;
    ZKBUS_STEP(SupportedBlocks(params, list, specialTimeout),
               "SupportedBlocks (errorOut, supportedBlocks, specialTimeout)");
    const std::vector<uint8> indices(*list);
    for (const uint8 index : indices) {
        if (index >= Block::ConfDescrIdx && index < Block::ConfParamIdx) {
            ZKBUS_STEP(ReadConfDescrBlockAllPages(params, index, useCached, specialTimeout),
                       "ReadConfDescrBlockAllPages (errorOut, blockIndex, useCached, specialTimeout)");
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::ReadAllConfParamBlocks(ParamExchange& params, bool useCached, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "ZKbus::ReadAllConfParamBlocks",
                     "Enter, this= %lpPtr, useCached= %s, specialTimeout= %lpPtr[%.3f ms]", static_cast<void*>(this),
                     BoolToText(useCached), static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    const std::vector<uint8>* list = nullptr;
    ZKBUS_STEP(SupportedBlocks(params, list, specialTimeout),
               "SupportedBlocks (errorOut, supportedBlocks, specialTimeout)");
    const std::vector<uint8> indices(*list);
    for (const uint8 index : indices) {
        if (ZKbusIsConfParamIdx(index)) {
            ZKBUS_STEP(ReadConfParamBlockAllPages(params, index, useCached, specialTimeout),
                       "ReadConfParamBlockAllPages (errorOut, blockIndex, useCached, specialTimeout)");
        }
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Configuration parameters.

void ZKbus::AppendConfigParameters(const ConfDescrBlock& block, uint8 confDescrIdx)
{
    if (m_ConfigDescriptionPersistant) {
        return;
    }
    const uint8 paramIdx = uint8(confDescrIdx + (Block::ConfParamIdx - Block::ConfDescrIdx));
    const uint8 paramPage = block.ConfigParamPageNo();
    for (int32 i = 0; i < block.EntryCount(); ++i) {
        ConfigParameter parameter;
        parameter.Offset = NextParameterOffset(paramIdx, paramPage);
        parameter.BlockIdx = paramIdx;
        parameter.PageNo = paramPage;
        parameter.ParameterName = block.ParameterName(i);
        parameter.Unit = Block::UnitText(block.Unit(i));
        parameter.Min = XJStringA::FormatS("%.7g", block.Min(i));
        parameter.Max = XJStringA::FormatS("%.7g", block.Max(i));
        parameter.ParameterID = block.ParameterID(i);
        parameter.Datatype = block.Datatype(i);
        parameter.NoOfBytes = block.NoOfBytes(i);
        parameter.NoOfPadByte = block.EntryPadBytes(i);
        m_ConfigParameters.push_back(parameter);
    }
}

uint8 ZKbus::NextParameterOffset(uint8 blockIdx, uint8 pageNo) const
{
    for (auto it = m_ConfigParameters.rbegin(); it != m_ConfigParameters.rend(); ++it) {
        if (it->BlockIdx == blockIdx && it->PageNo == pageNo) {
            // A page holds fewer than 256 bytes; a sum beyond stays at the
            // end instead of wrapping to the front.
            return uint8(std::min(int32(it->Offset) + it->NoOfBytes + it->NoOfPadByte, int32(255)));
        }
    }
    return 0;
}

ERR_CODE ZKbus::FillConfigParameter(ParamExchange& params, ConfigParameter& parameter, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::FillConfigParameter";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, blockIdx= %02x, pageNo= %d, length= %d, offset= %d, "
                     "specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), parameter.BlockIdx, parameter.PageNo, parameter.NoOfBytes,
                     parameter.Offset, static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    if (!ZKbusIsConfParamIdx(parameter.BlockIdx)) {
        XJBinaryBuffer data;
        ZKBUS_STEP(ReadVarBlockData(params, parameter.BlockIdx, parameter.NoOfBytes, parameter.Offset, parameter.PageNo,
                                    data, specialTimeout),
                   "ReadVarBlockData (errorOut, confDescr.BlockIdx, confDescr.NoOfBytes, confDescr.Offset, "
                   "confDescr.PageNo, blockData, specialTimeout)");
        parameter.Value.assign(reinterpret_cast<const uint8*>(data.c_str()),
                               reinterpret_cast<const uint8*>(data.c_str()) + data.GetLength());
        return VerifyNoSensorError();
    }
    const ConfParamBlock* block = FindBlockOf<ConfParamBlock>(parameter.BlockIdx, parameter.PageNo);
    if (!block) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    const std::vector<uint8>& data = block->ConfParamData();
    if (size_t(parameter.Offset) + parameter.NoOfBytes > data.size()) {
        XJStringA text;
        text.Format("Config parameter %s (%d) lies outside the %d data bytes of block 0x%02x, Page %d",
                    parameter.ParameterName.c_str(), int(parameter.ParameterID), int(data.size()), parameter.BlockIdx,
                    parameter.PageNo);
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, text);
    }
    parameter.Value.assign(data.begin() + parameter.Offset, data.begin() + parameter.Offset + parameter.NoOfBytes);
    return VerifyNoSensorError();
}

int32 ZKbus::FindParameter(ParamExchange& params)
{
    static const char* const kLocation = "ZKbus::FindParameter";
    const XJStringA name = params.ExtractParameterStr("SP_ParameterName", m_SensorErrorMsg);
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    if (name.IsEmpty()) {
        const int32 id = params.ExtractParameterInt("SP_ParameterID", m_SensorErrorMsg);
        if (m_SensorErrorMsg.HasError()) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        for (size_t i = 0; i < m_ConfigParameters.size(); ++i) {
            if (int32(m_ConfigParameters[i].ParameterID) == id) {
                return int32(i);
            }
        }
        m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                  XJStringA::FormatS("Config parameter %d (by SP_ParameterID) was not found", int(id)));
        return -1;
    }
    for (size_t i = 0; i < m_ConfigParameters.size(); ++i) {
        if (m_ConfigParameters[i].ParameterName == name) {
            return int32(i);
        }
    }
    m_SensorErrorMsg.SetError(
        ERR_WRONG_PARAMETER, kLocation,
        XJStringA::FormatS("Config parameter %s (by SP_ParameterName) was not found", name.c_str()));
    return -1;
}

// ---------------------------------------------------------------------------
// Measurement values.

void ZKbus::AppendMeasValue(const SensorBlock& block, uint8 blockIdx, uint8 pageNo)
{
    ConfigParameter value;
    value.ParameterID = uint16(blockIdx * 256 + pageNo);
    value.ParameterName = block.SensorName();
    value.Datatype = ConfigParameter::kNoType;
    value.Unit = Block::UnitText(block.Unit());
    value.BlockIdx = blockIdx;
    value.PageNo = pageNo;
    m_MeasValues.push_back(value);
}

void ZKbus::AppendStateAndCounter()
{
    m_MeasValues.erase(std::remove_if(m_MeasValues.begin(), m_MeasValues.end(),
                                      [](const ConfigParameter& p) {
                                          return p.BlockIdx == 0 &&
                                                 (p.ParameterID == kZKbusStateId || p.ParameterID == kZKbusCounterId);
                                      }),
                       m_MeasValues.end());
    for (const uint16 id : {kZKbusStateId, kZKbusCounterId}) {
        ConfigParameter record;
        record.ParameterID = id;
        record.ParameterName = id == kZKbusStateId ? "State" : "Counter";
        record.Datatype = ConfigParameter::kNoType;
        m_MeasValues.push_back(record);
    }
}

// ---------------------------------------------------------------------------
// Daisy chain and login.

ERR_CODE ZKbus::InitDaisyChain(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::InitDaisyChain";
    const int32 start = params.ExtractParameter("SP_StartAddress", 1, 127, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("const int32_t startAddress= paramExchange.ExtractParameter (\"SP_StartAddress\", 1, 127, "
                           "m_SensorErrorMsg)");
    // The first sensor of the chain takes the start address.
    ParamExchange local{XJStringA("Set_DaisyChainAddress")};
    local.SetParameter("SP_SensorAddress", int32_t(start - 1), true);
    ZKBUS_STEP(CallSensorCmd(kLocation, params, local, specialTimeout),
               "CallSensorCmd (__CLASS_FUNC__, paramExchange, localParamExchange, specialTimeout)");
    ZKBUS_STEP(ProcessFunctionCodes(local, specialTimeout),
               "ProcessFunctionCodes (localParamExchange, specialTimeout)");
    XJBinaryBuffer last;
    local.ExtractParameter("SA_SensorAddress", last, m_SensorErrorMsg, true);
    ZKBUS_STEP(0, "localParamExchange.ExtractParameter (\"SA_SensorAddress\", lastAddress, m_SensorErrorMsg)");
    params.SetParameter("SA_LastAddress", last, true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::LogoutCommand(ParamExchange& params, double* specialTimeout)
{
    return WritePasswordBlock(params, PasswordBlock::ActionLogout, specialTimeout);
}

ERR_CODE ZKbus::LoginCommand(ParamExchange& params, double* specialTimeout)
{
    return WritePasswordBlock(params, PasswordBlock::ActionLogin, specialTimeout);
}

ERR_CODE ZKbus::SetPasswordCommand(ParamExchange& params, double* specialTimeout)
{
    return WritePasswordBlock(params, PasswordBlock::ActionChangePassword, specialTimeout);
}
