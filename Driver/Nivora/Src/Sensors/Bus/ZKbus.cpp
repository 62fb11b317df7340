// The bus sensor as the sensor core sees it: interfaces, interface
// defaults, the block store, and the small answers of the core's queries.
#include "Src/Sensors/Bus/ZKbus.h"

#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Bus/Blocks/ValueConfBlock.h"
#include "Src/Sensors/Bus/ZKbusCommandTable.h"

namespace {

constexpr int32 kZKbusInterfaceSerial = 1;
constexpr int32 kZKbusInterfaceGeneric = 9;

// The page fills the high byte and the index the low one, so no two pairs share a key: page 2,
// block 70h gives 270h.
uint16 ZKbusBlockKey(uint8 blockIdx, uint8 pageNo)
{
    return uint16(pageNo * 256 + blockIdx);
}

}  // namespace

ZKbus::ZKbus(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    // For the classes this base serves outside the type table.
    m_AnswerTimeoutOutsideTable = kDefaultAnswerTimeout;
    const std::vector<SensorCmdEntry>& table = ZKbusCommandEntries();
    // A bare pointer into the vector, not a copy: the table must outlive the sensor and must not
    // be resized.
    m_CmdTable = table.data();
    m_CmdTableSize = int32(table.size());
}

// The interfaces go while the class's frame operations still answer.
ZKbus::~ZKbus()
{
    ZKSensor::Close();
    ClearBlocks();
}

// Type 0 asks about the type currently set. The generic type is refused although the data
// interface uses it, since this answers for the command interface.
bool ZKbus::IsInterfaceSupported(int32 interfaceType)
{
    return (interfaceType == 0 ? m_InterfaceType : interfaceType) == kZKbusInterfaceSerial;
}

int32 ZKbus::HWInterfaceType(int32 interfaceNumber)
{
    return interfaceNumber == 1 ? kZKbusInterfaceGeneric : m_InterfaceType;
}

int32 ZKbus::NumHWDev()
{
    return 2;
}

HWInterface* ZKbus::DataHWDev()
{
    return m_hwIf[1].load();
}

HWInterface* ZKbus::DataHWDevForParams()
{
    return m_hwIf[1].load();
}

void ZKbus::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    if (!hwInterface) {
        return;
    }
    params.SetParameter("IP_MasterSlave", int32_t(1), false);
    // The end delimiter of every telegram.
    params.SetParameter("IP_EventChar", XJStringA("\x16", 1), false);
    // The interface is told apart by its name, so this text must match what the generic interface
    // reports.
    if (XJStringA(hwInterface->GetInterfaceName()) == "Generic") {
        // The data interface carries no device: the frames come from the
        // measure blocks, never from a carrier.
        params.SetParameter("IP_SendFunction", ptr_t(0), true);
        params.SetParameter("IP_TimerCallback", ptr_t(0), true);
        params.SetParameter("IP_VirtualInterface", ptr_t(0), true);
    }
    params.SetParameter("IP_TimerResolution", int32_t(0), false);
    params.SetParameter("IP_ReadTimeout", -8.0, false);
    params.SetParameter("IP_EnableToggleDTR", int32_t(0), false);
    // The base comes last and so finds the bus settings already in params.
    ZKSensor::SetHWParam(params, hwInterface);
}

ERR_CODE ZKbus::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "ZKbus::LogSensorInformation";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_ControllerInfo");
    // The outcome is not looked at: a sensor that does not answer must not keep the base from
    // logging its part.
    TryCallSensorCmdByName(kLocation, "Get_ControllerInfo", text, nullptr);
    return ZKSensor::LogSensorInformation(text);
}

double ZKbus::CalcDatarate()
{
    static const char* const kLocation = "ZKbus::CalcDatarate";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, m_AvrType= %d, m_AvrNbr= %d, m_TriggerMode= %u, m_Samplerate= %.3f",
                     static_cast<void*>(this), int(m_AvrType), int(m_AvrNbr), unsigned(m_TriggerMode),
                     m_Samplerate.load());
    // The bus sensor announces no expected data rate.
    const double newDatarate = 0.0;
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, return SetDatarate (newDatarate= %.3f)",
                     newDatarate);
    return SetDatarate(newDatarate, false);
}

// Bytes count only while a command runs or the sensor streams. The starting flag covers the gap in
// which the enabling write is out but the state is not yet running.
bool ZKbus::AcceptReceivedData(const void*, size_t)
{
    return m_SensorCommandDepth.load() > 0 || m_Continuous.state.load() == ContinuousRunning ||
           m_Continuous.starting.load();
}

ERR_CODE ZKbus::GetSensorStateDescription(ParamExchange& params)
{
    params.SetParameter("SA_StateSignalName", XJStringA("State"), true);
    params.SetParameter("SA_SensorStateDescription", XJStringA(), true);
    return VerifyNoSensorError();
}

// Values take the indexes 0 to 31, the state 32 and the counter 33, the highest.
int32 ZKbus::MaxOutputIndex()
{
    return kCounterOutputIndex;
}

int32 ZKbus::FrameHeaderBytes()
{
    // The frame-start marker FFFFFFFFh.
    return 4;
}

ERR_CODE ZKbus::IsTriggerModeActive(ParamExchange& params, double* specialTimeout)
{
    // Only the general bus sensor answers from the cached trigger mode, without a telegram;
    // derived models use the base's way.
    if (SensorType() != kTypeSensorOnZKbus) {
        return ZKSensor::IsTriggerModeActive(params, specialTimeout);
    }
    params.SetParameter("CA_TriggerModeActive", int32_t(m_TriggerMode != 0 ? 1 : 0), true);
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Block store.

Block* ZKbus::FindBlock(uint8 blockIdx, uint8 pageNo, bool create)
{
    const uint16 key = ZKbusBlockKey(blockIdx, pageNo);
    auto it = m_Blocks.find(key);
    if (it != m_Blocks.end()) {
        // An entry can exist without a block, as when Block::Create returned none; a later call
        // with create tries again.
        if (!it->second && create) {
            it->second = Block::Create(blockIdx, pageNo);
        }
        return it->second.get();
    }
    if (!create) {
        return nullptr;
    }
    std::unique_ptr<Block>& entry = m_Blocks[key];
    entry = Block::Create(blockIdx, pageNo);
    return entry.get();
}

void ZKbus::DeleteBlock(uint8 blockIdx, uint8 pageNo)
{
    auto it = m_Blocks.find(ZKbusBlockKey(blockIdx, pageNo));
    if (it == m_Blocks.end()) {
        return;
    }
    // m_ValueConfBlock points into the store without owning, so it is reset before the erase frees
    // its block.
    if (it->second.get() == m_ValueConfBlock) {
        m_ValueConfBlock = nullptr;
    }
    m_Blocks.erase(it);
}

// Returns the sensor to the state before any block was read; -1 marks what is not determined yet.
// A persistent configuration description survives, while the measurement values are dropped in
// either case.
void ZKbus::ClearBlocks()
{
    if (!m_ConfigDescriptionPersistant) {
        m_ConfigParameters.clear();
    }
    m_MeasValues.clear();
    m_AvrType = -1;
    m_PadByteCount = -1;
    m_ValueConfBlock = nullptr;
    m_ValueReadSupported = false;
    m_DiagnosticSupported = false;
    m_AvrNbr = 0;
    m_TriggerMode = 0;
    // Both timeouts fall back to the default along with the blocks.
    m_ReadAnswerTimeout = DefaultSensorAnswerTimeout();
    m_WriteAnswerTimeout = DefaultSensorAnswerTimeout();
    m_Blocks.clear();
}

bool ZKbus::IsDataExchRunning() const
{
    // Both tests are needed: the index names the last command even after it has ended, and the
    // depth alone does not tell which command is running.
    return m_SensorCommandDepth.load() > 0 && m_LastCmdIndex.load() == ZKbusCmd::Data_Exch;
}
