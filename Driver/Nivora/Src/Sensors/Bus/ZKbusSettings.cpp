// The commands that change the bus sensor: single fields of its data blocks
// written, and read back under the flash lock where the sensor may refuse
// or round a value; baud rate and address with the driver's side following;
// continuous sending; the start of a code read-out; the bus defaults.
#include "Src/Sensors/Bus/ZKbus.h"

#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWRS232.h"
#include "Src/Sensors/Bus/Blocks/CodeReadBlock.h"
#include "Src/Sensors/Bus/Blocks/ElecFixBlock.h"
#include "Src/Sensors/Bus/Blocks/ElecLiveBlock.h"
#include "Src/Sensors/Bus/Blocks/FunctionBlock.h"
#include "Src/Sensors/Bus/Blocks/SensorBlock.h"
#include "Src/Sensors/Bus/ZKbusSteps.h"

#include <cfloat>

namespace {

// The measuring period of a rate: whole microseconds and a 16-bit fraction.
void ZKbusSettingPeriod(double rateHz, uint32& whole, uint16& fraction)
{
    const double period = rateHz > 0.0 ? 1000000.0 / rateHz : DBL_MAX;
    if (period <= 0.0) {
        whole = 0;
        fraction = 0;
    } else if (period > 4294967295.0) {
        whole = 4294967295u;
        fraction = 65535;
    } else {
        whole = uint32(period);
        fraction = uint16((period - double(whole)) * 65536.0);
    }
}

// Without a special time-out the later exchanges of a setting get this much.
void ZKbusSettingTimeout(ParamExchange& params, const double* specialTimeout, double ms)
{
    if (!specialTimeout) {
        params.SetParameter("CP_SensorAnswerTimeout", ms, true);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The flash lock.

ERR_CODE ZKbus::Unlock(ParamExchange& params, FunctionBlock* function, ErrorMsg& firstError, double* specialTimeout)
{
    // The unlock is tried after any failure; the first error is what counts.
    if (m_SensorErrorMsg.HasError()) {
        firstError.Move(m_SensorErrorMsg);
    }
    const Block::Position unlock = function->LockFlash(false);
    // After a failure (a time-out has used up the budget) the unlock gets
    // a time-out of its own.
    ParamExchange own;
    const bool failed = firstError.HasError();
    const ERR_CODE unlocked = WriteFixBlockData(failed ? own : params, function, Block::FunctionIdx, unlock,
                                                Block::DefaultPage, failed ? nullptr : specialTimeout);
    if (firstError.HasError()) {
        if (m_SensorErrorMsg.HasError()) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, "ZKbus::Unlock", "Unlock after a failure failed too: %s",
                             m_SensorErrorMsg.GetText().c_str());
            m_SensorErrorMsg.Clear();
        }
        return m_SensorErrorMsg.Move(firstError);
    }
    return unlocked != 0 ? unlocked : VerifyNoSensorError();
}

template <class Store, class Decide>
ERR_CODE ZKbus::LockedWriteWithReadBack(ParamExchange& params, FunctionBlock* function, ElecLiveBlock* live,
                                        Store store, Decide beforeFinalWrite, double* specialTimeout)
{
    const Block::Position lock = function->LockFlash(true);
    ZKBUS_STEP(WriteFixBlockData(params, function, Block::FunctionIdx, lock, Block::DefaultPage, specialTimeout),
               "WriteFixBlockData (paramExchange, functionBlock, Block::FunctionIdx, lockFlash, Block::DefaultPage, "
               "specialTimeout)");
    ErrorMsg firstError;
    const Block::Position field = store();
    if (WriteFixBlockData(params, live, Block::ElecLiveIdx, field, Block::DefaultPage, specialTimeout) != 0 ||
        ReadFixBlockData(params, live, Block::ElecLiveIdx, field, Block::DefaultPage, specialTimeout) != 0 ||
        m_SensorErrorMsg.HasError()) {
        ShowSensorError(__FILE__, __LINE__, "WriteFixBlockData / ReadFixBlockData (paramExchange, elecLiveBlock, ...)");
        return Unlock(params, function, firstError, specialTimeout);
    }
    ZKBUS_STEP(Unlock(params, function, firstError, specialTimeout),
               "Unlock (paramExchange, functionBlock, firstError, specialTimeout)");
    if (!beforeFinalWrite()) {
        return VerifyNoSensorError();
    }
    ZKBUS_STEP(WriteFixBlockData(params, live, Block::ElecLiveIdx, field, Block::DefaultPage, specialTimeout),
               "WriteFixBlockData (paramExchange, elecLiveBlock, Block::ElecLiveIdx, position, Block::DefaultPage, "
               "specialTimeout)");
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::SettingBlocks(ParamExchange& params, double* specialTimeout, const char* location, bool lockFlash,
                              ElecLiveBlock*& live, FunctionBlock*& function)
{
    live = ElecLiveBlockOf(params, specialTimeout);
    ZKBUS_STEP(0, "ElecLiveBlockOf (paramExchange, specialTimeout)");
    function = FunctionBlockOf(params, specialTimeout);
    ZKBUS_STEP(0, "FunctionBlockOf (paramExchange, specialTimeout)");
    if (!live || !function) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, location, "");
    }
    if (lockFlash && !function->CanLockFlash()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, location, "Lock flash is not supported");
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Measuring rate, averaging, trigger, range.

ERR_CODE ZKbus::SetSampleTime(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::SetSampleTime";
    ElecLiveBlock* live = nullptr;
    FunctionBlock* function = nullptr;
    if (const ERR_CODE r = SettingBlocks(params, specialTimeout, kLocation, true, live, function)) {
        return r;
    }
    ZKbusSettingTimeout(params, specialTimeout, 500.0);
    const double rate = params.ExtractParameter("SP_Measrate", 0.0, 65536000000.0, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_Measrate\", 0.0, 65536000000.0, m_SensorErrorMsg)");
    uint32 whole = 0;
    uint16 fraction = 0;
    ZKbusSettingPeriod(rate, whole, fraction);
    const uint32 oldWhole = live->MeasValueRefreshTime();
    const uint16 oldFraction = live->MeasValueRefreshTimePrecision();
    ZKBUS_STEP(LockedWriteWithReadBack(
                   params, function, live, [&] { return live->SetMeasValueRefreshTime(whole, fraction); },
                   [] { return true; }, specialTimeout),
               "LockedWriteWithReadBack (paramExchange, functionBlock, elecLiveBlock, measValueRefreshTime, "
               "specialTimeout)");
    const uint32 newWhole = live->MeasValueRefreshTime();
    const uint16 newFraction = live->MeasValueRefreshTimePrecision();
    if (newWhole != oldWhole || newFraction != oldFraction) {
        const double period = double(newWhole) + double(newFraction) / 65536.0;
        m_Samplerate.store(period > 0.0 ? 1000000.0 / period : DBL_MAX);
        m_SettingsChanged.store(true);
    }
    params.SetParameter("SA_Measrate", m_Samplerate.load(), true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::SetFilterType(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::SetFilterType";
    ElecFixBlock* fix = ElecFixBlockOf(params, specialTimeout);
    ZKBUS_STEP(0, "ElecFixBlockOf (paramExchange, specialTimeout)");
    ElecLiveBlock* live = nullptr;
    FunctionBlock* function = nullptr;
    if (const ERR_CODE r = SettingBlocks(params, specialTimeout, kLocation, false, live, function)) {
        return r;
    }
    if (!fix) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    if (!function->CanLockFlash()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, "Lock flash is not supported");
    }
    ZKbusSettingTimeout(params, specialTimeout, 700.0);
    const int32 oldType = BitToIndex(live->FilterProperties());
    const int32 type = params.ExtractParameterInt("SP_AveragingType", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterInt (\"SP_AveragingType\", m_SensorErrorMsg)");
    const uint32 bit = IndexToBit(type);
    if (!fix->IsFilterTypeSupported(bit)) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Desired averaging type not supported by sensor");
    }
    ZKBUS_STEP(WriteFixBlockData(params, live, Block::ElecLiveIdx, live->SetFilterType(uint16(bit)), Block::DefaultPage,
                                 specialTimeout),
               "WriteFixBlockData (paramExchange, elecLiveBlock, Block::ElecLiveIdx, filterType, Block::DefaultPage, "
               "specialTimeout)");
    if (type != oldType) {
        m_AvrType = type;
        m_SettingsChanged.store(true);
    }
    const uint32 oldValue = live->FilterValue();
    const int32 value = params.ExtractParameterInt("SP_AveragingValue", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterInt (\"SP_AveragingValue\", m_SensorErrorMsg)");
    bool rejected = false;
    ZKBUS_STEP(LockedWriteWithReadBack(
                   params, function, live, [&] { return live->SetFilterValue(uint32(value)); },
                   [&] {
                       // A number the sensor rounded is not taken: the old one goes back.
                       if (live->FilterValue() != uint32(value)) {
                           live->SetFilterValue(oldValue);
                           rejected = true;
                       }
                       return true;
                   },
                   specialTimeout),
               "LockedWriteWithReadBack (paramExchange, functionBlock, elecLiveBlock, filterValue, specialTimeout)");
    if (rejected) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Parameter SP_AveragingValue was rejected by sensor");
    }
    if (uint32(value) != oldValue) {
        m_AvrNbr = int32(live->FilterValue());
        m_SettingsChanged.store(true);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::SetTrigger(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::SetTrigger";
    ElecFixBlock* fix = ElecFixBlockOf(params, specialTimeout);
    ZKBUS_STEP(0, "ElecFixBlockOf (paramExchange, specialTimeout)");
    ElecLiveBlock* live = ElecLiveBlockOf(params, specialTimeout);
    ZKBUS_STEP(0, "ElecLiveBlockOf (paramExchange, specialTimeout)");
    if (!fix || !live) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    const int32 mode = params.ExtractParameterInt("SP_TrgMode", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterInt (\"SP_TrgMode\", m_SensorErrorMsg)");
    const uint16 old = live->TrgProperties();
    const uint32 bit = IndexToBit(mode);
    if (bit != 0 && (bit == 0xFFFF || (fix->TrgProperties() & bit) == 0)) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Desired trigger mode not supported by sensor");
    }
    ZKBUS_STEP(WriteFixBlockData(params, live, Block::ElecLiveIdx, live->SetTrgProperties(uint16(bit)),
                                 Block::DefaultPage, specialTimeout),
               "WriteFixBlockData (paramExchange, elecLiveBlock, Block::ElecLiveIdx, trgProperties, "
               "Block::DefaultPage, specialTimeout)");
    if (bit != old) {
        m_TriggerMode = mode;
        m_SettingsChanged.store(true);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::DisableTriggerMode(ParamExchange& params, double* specialTimeout)
{
    if (SensorType() != kTypeSensorOnZKbus) {
        return ZKSensor::DisableTriggerMode(params, specialTimeout);
    }
    if (m_TriggerMode == 0) {
        return VerifyNoSensorError();
    }
    ParamExchange local{XJStringA("Set_Trigger")};
    local.SetParameter("SP_TrgMode", int32_t(0), true);
    ZKBUS_STEP(CallSensorCmd("ZKbus::DisableTriggerMode", params, local, specialTimeout),
               "CallSensorCmd (__CLASS_FUNC__, paramExchange, localParamExchange, specialTimeout)");
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::SetRange(ParamExchange& params, uint8 sensorIdx, uint8 pageNo, double range, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::SetRange";
    const uint8 index = uint8(Block::SensorIdx + sensorIdx);
    const ERR_CODE listed = CheckBlockSupported(params, index, specialTimeout);
    if (listed == ERR_NOT_FOUND && !m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         XJStringA::FormatS("Specified sensor block 0x%02x does not exist", index));
    }
    if (listed != 0) {
        return listed;
    }
    SensorBlock* block = FindBlockOf<SensorBlock>(index, pageNo);
    if (!block) {
        block = ReadSensorBlock(params, index, pageNo, specialTimeout);
    }
    if (!block) {
        if (m_SensorErrorMsg.GetErrorCode() == ERR_SENSOR_ANSWER_ERROR) {
            m_SensorErrorMsg.Clear();
            params.RemoveParameter("SA_CompleteAnswer");
            return m_SensorErrorMsg.SetError(
                ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                XJStringA::FormatS("Specified sensor block 0x%02x, page %d cannot be read", index, pageNo));
        }
        return m_SensorErrorMsg.HasError() ? m_SensorErrorMsg.GetErrorCode()
                                           : m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    const float before = block->RealRange();
    ZKBUS_STEP(WriteFixBlockData(params, block, index, block->SetRange(float(range)), pageNo, specialTimeout),
               "WriteFixBlockData (paramExchange, sensorBlock, blockIndex, realRange, pageNo, specialTimeout)");
    if (block->RealRange() != before) {
        m_SettingsChanged.store(true);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::SetRangeCommand(ParamExchange& params, double* specialTimeout)
{
    const int32 chan = params.ExtractParameter("SP_Chan", 0, Block::SensorCnt - 1, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_Chan\", 0, 31, m_SensorErrorMsg)");
    const int32 page = params.ExtractParameter("SP_PageNo", Block::MinPage, Block::MaxPage, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_PageNo\", 1, 255, m_SensorErrorMsg)");
    const double range =
        params.ExtractParameter("SP_Range", -3.4028234663852886e38, 3.4028234663852886e38, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_Range\", -FLT_MAX, FLT_MAX, m_SensorErrorMsg)");
    return SetRange(params, uint8(chan), uint8(page), range, specialTimeout);
}

ERR_CODE ZKbus::SetRangeCommandHandler(ParamExchange& params, double* specialTimeout)
{
    return SetRangeCommand(params, specialTimeout);
}

// ---------------------------------------------------------------------------
// Baud rate and address.

ERR_CODE ZKbus::SetBaudrate(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::SetBaudrate";
    ElecLiveBlock* live = nullptr;
    FunctionBlock* function = nullptr;
    if (const ERR_CODE r = SettingBlocks(params, specialTimeout, kLocation, false, live, function)) {
        return r;
    }
    ZKbusSettingTimeout(params, specialTimeout, 550.0);
    const int32 baudrate = params.ExtractParameterInt("SP_SensorBaudrate", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterInt (\"SP_SensorBaudrate\", m_SensorErrorMsg)");
    const bool negotiate = params.ExtractParameterBool("SP_Negotiate", true, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"SP_Negotiate\", true, m_SensorErrorMsg)");
    int32 rate = baudrate;
    if (negotiate) {
        if (!function->CanLockFlash()) {
            return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, "Lock flash is not supported");
        }
        const bool store = params.ExtractParameterBool("SP_Store", m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"SP_Store\", m_SensorErrorMsg)");
        const bool canReset = function->SupportsCommand(Block::Commands::ResetBaudrate);
        if (!store && !canReset) {
            return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                             "Changing baudrate temporary is not supported");
        }
        // The sensor's answer is the rate; it is written again only to be stored.
        ZKBUS_STEP(LockedWriteWithReadBack(
                       params, function, live, [&] { return live->SetBaudrate(baudrate); },
                       [&] {
                           rate = live->Baudrate();
                           return store;
                       },
                       specialTimeout),
                   "LockedWriteWithReadBack (paramExchange, functionBlock, elecLiveBlock, baudrate, specialTimeout)");
        const Block::Position reset = canReset ? function->ResetBaudrate() : function->ResetSensor();
        ZKBUS_STEP(WriteFixBlockData(params, function, Block::FunctionIdx, reset, Block::DefaultPage, specialTimeout),
                   "WriteFixBlockData (paramExchange, functionBlock, Block::FunctionIdx, reset, Block::DefaultPage, "
                   "specialTimeout)");
    } else {
        const ERR_CODE written = WriteFixBlockData(params, live, Block::ElecLiveIdx, live->SetBaudrate(baudrate),
                                                   Block::DefaultPage, specialTimeout);
        if (written != ERR_TIMEOUT_READING_FROM_SENSOR) {
            ZKBUS_STEP(written, "WriteFixBlockData (paramExchange, elecLiveBlock, Block::ElecLiveIdx, baudrate, "
                                "Block::DefaultPage, specialTimeout)");
            params.SetParameter("SA_SensorBaudrate", int32_t(baudrate), true);
            return VerifyNoSensorError();
        }
        // No answer: the sensor switched before it answered. The time-out is
        // success and the port follows.
        m_SensorErrorMsg.Clear();
    }
    ParamExchange newRate;
    newRate.SetParameter("IP_Baudrate", int32_t(rate), true);
    ZKBUS_STEP(CheckHWParameter(newRate, false), "CheckHWParameter (newBaudrate, false)");
    params.SetParameter("SA_SensorBaudrate", int32_t(rate), true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::TestBaudrate(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::TestBaudrate";
    ElecLiveBlock* live = nullptr;
    FunctionBlock* function = nullptr;
    if (const ERR_CODE r = SettingBlocks(params, specialTimeout, kLocation, true, live, function)) {
        return r;
    }
    const Block::Position field{4, 4};
    ZKBUS_STEP(ReadFixBlockData(params, live, Block::ElecLiveIdx, field, Block::DefaultPage, specialTimeout),
               "ReadFixBlockData (paramExchange, elecLiveBlock, Block::ElecLiveIdx, baudrate, Block::DefaultPage, "
               "specialTimeout)");
    const int32 previous = live->Baudrate();
    const int32 desired = params.ExtractParameterInt("SP_DesiredBaudrate", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterInt (\"SP_DesiredBaudrate\", m_SensorErrorMsg)");
    ZKBUS_STEP(WriteFixBlockData(params, function, Block::FunctionIdx, function->LockFlash(true), Block::DefaultPage,
                                 specialTimeout),
               "WriteFixBlockData (paramExchange, functionBlock, Block::FunctionIdx, lockFlash, Block::DefaultPage, "
               "specialTimeout)");
    ErrorMsg firstError;
    int32 negotiated = 0;
    // The trial and the restore happen under one lock; a failure still unlocks.
    auto trial = [&]() -> bool {
        if (WriteFixBlockData(params, live, Block::ElecLiveIdx, live->SetBaudrate(desired), Block::DefaultPage,
                              specialTimeout) != 0 ||
            ReadFixBlockData(params, live, Block::ElecLiveIdx, field, Block::DefaultPage, specialTimeout) != 0) {
            return false;
        }
        negotiated = live->Baudrate();
        return WriteFixBlockData(params, live, Block::ElecLiveIdx, live->SetBaudrate(previous), Block::DefaultPage,
                                 specialTimeout) == 0;
    };
    if (!trial() || m_SensorErrorMsg.HasError()) {
        ShowSensorError(__FILE__, __LINE__, "WriteFixBlockData / ReadFixBlockData (paramExchange, elecLiveBlock, ...)");
    }
    ZKBUS_STEP(Unlock(params, function, firstError, specialTimeout),
               "Unlock (paramExchange, functionBlock, firstError, specialTimeout)");
    params.SetParameter("SA_NegotiatedBaudrate", int32_t(negotiated), true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::SetRS485Address(ParamExchange& params, int32 address, double* specialTimeout)
{
    (void)specialTimeout;
    ParamExchange local{XJStringA("Set_RS485Address")};
    local.SetParameter("SP_SensorAddress", int32_t(address), true);
    ZKBUS_STEP(CallSensorCmd("ZKbus::SetRS485Address", params, local, nullptr),
               "CallSensorCmd (__CLASS_FUNC__, paramExchange, localParamExchange, nullptr)");
    ZKBUS_STEP(ProcessFunctionCodes(local, nullptr), "ProcessFunctionCodes (localParamExchange, nullptr)");
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::SetSensorAddress(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::SetSensorAddress";
    FunctionBlock* function = FunctionBlockOf(params, specialTimeout);
    ZKBUS_STEP(0, "FunctionBlockOf (paramExchange, specialTimeout)");
    if (!function) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    const int32 address = params.ExtractParameter("SP_SensorAddress", 1, 127, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_SensorAddress\", 1, 127, m_SensorErrorMsg)");
    ZKBUS_STEP(SetRS485Address(params, address, specialTimeout),
               "SetRS485Address (paramExchange, sensorAddress, specialTimeout)");
    ZKBUS_STEP(WriteFixBlockData(params, function, Block::FunctionIdx, function->ResetSensor(), Block::DefaultPage,
                                 specialTimeout),
               "WriteFixBlockData (paramExchange, functionBlock, Block::FunctionIdx, resetSensor, Block::DefaultPage, "
               "specialTimeout)");
    ZKBUS_STEP(ProcessFunctionCodes(params, specialTimeout), "ProcessFunctionCodes (paramExchange, specialTimeout)");
    // The sensor restarts on its new address.
    SleepMs(4000);
    m_SensorAddress = uint8(address);
    ParamExchange newAddress;
    newAddress.SetParameter("IP_SensorAddress", int32_t(address), true);
    ZKBUS_STEP(CheckHWParameter(newAddress, false), "CheckHWParameter (newSensorAddress, false)");
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Continuous sending, code read.

ERR_CODE ZKbus::SetContinuousMode(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::SetContinuousMode";
    FunctionBlock* function = FunctionBlockOf(params, specialTimeout);
    ZKBUS_STEP(0, "FunctionBlockOf (paramExchange, specialTimeout)");
    if (!function) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    if (m_Continuous.state.load() == ContinuousUnknown) {
        ParamExchange cached;
        cached.SetParameter("CP_UseCachedParameter", int32_t(1), true);
        ZKBUS_STEP(GetContinuousMode(cached, specialTimeout), "GetContinuousMode (paramExchange, specialTimeout)");
    }
    const int32 state = m_Continuous.state.load();
    if (state == ContinuousNotSupported) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Sensor does not support ContinuousMode");
    }
    if (state == ContinuousIdle) {
        m_Continuous.starting.store(true);
        const ERR_CODE written =
            WriteFixBlockData(params, function, Block::FunctionIdx, function->EnableContinuousSending(),
                              Block::DefaultPage, specialTimeout);
        if (written != 0 || m_SensorErrorMsg.HasError()) {
            m_Continuous.starting.store(false);
        }
        ZKBUS_STEP(written, "WriteFixBlockData (paramExchange, functionBlock, Block::FunctionIdx, continuousSending, "
                            "Block::DefaultPage, specialTimeout)");
        {
            std::lock_guard<std::mutex> lock(m_StreamLock);
            BuildDataExchRequest(m_Continuous.referenceRequest, m_SensorAddress, m_SourceAddress);
            m_Continuous.pendingBytes = 0;
            m_StrayBytes = 0;
            m_CounterRestart.store(true);
            m_Continuous.state.store(ContinuousRunning);
            m_Continuous.starting.store(false);
            // The first telegram may have come with the write's answer.
            if (m_Continuous.acknowledge.load()) {
                AcknowledgeStreamLocked();
            }
        }
        KeepReadingLine();
    }
    params.SetParameter("SA_ContinuousSendMode", int32_t(m_Continuous.state.load()), true);
    return VerifyNoSensorError();
}

void ZKbus::KeepReadingLine()
{
    // The serial driver reads only after a request (master and slave); a
    // stream comes without one.
    HWRS232* serial = dynamic_cast<HWRS232*>(CmdHWDev());
    if (serial && XJDrv::IsValid(serial->GetDriver())) {
        serial->GetDriver()->SetSlaveDataExpected(true);
    }
}

ERR_CODE ZKbus::StartCodeRead(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::StartCodeRead";
    const int32 address = params.ExtractParameter("SP_StartAddress", 0, 2147483647, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_StartAddress\", 0, 2147483647, m_SensorErrorMsg)");
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, startAddress= %d, specialTimeout= %lpPtr[%.3f ms]", static_cast<void*>(this),
                     int(address), static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    CodeReadBlock* block = dynamic_cast<CodeReadBlock*>(FindBlock(Block::CodeReadIdx, Block::DefaultPage, true));
    if (!block) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    block->SetStartAddress(address);
    ZKBUS_STEP(
        WriteFixBlockData(params, block, Block::CodeReadIdx, Block::Complete, Block::DefaultPage, specialTimeout),
        "WriteFixBlockData (paramExchange, codeReadBlock, Block::CodeReadIdx, Block::Complete, "
        "Block::DefaultPage, specialTimeout)");
    return VerifyNoSensorError();
}
