// The one entry of every named command: static commands, internal commands
// and sensor commands with their fixed order of hooks.
#include "Src/Core/SensorCommandLog.h"
#include "Src/Core/SensorCommandTable.h"
#include "Src/Core/ZKSensor.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"

#include <cfloat>

namespace {

const char* const kLocation = "ZKSensor::SensorCommand";

// Answers that belong to other commands are dropped; a sensor that never
// stops sending them must not keep the command forever.
const int kMaxForeignAnswers = 1000;

}  // namespace

ERR_CODE ZKSensor::SensorCommand(ParamExchange& params)
{
    // The update thread's commands pass their errors through the sensor's
    // record: a poll meanwhile must neither clear nor report them.
    if (IsUpdatePollDuringUpdate(params)) {
        return GetUpdateFirmwareProgress(params);
    }
    XJAutoLock updateTurn(UpdateCommandTurn());
    ClearUnreadErrors(kLocation, "Enter", false);
    XJStringA command;
    SHOW_SENSOR_ERROR(params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true));
    // The poll needs no device: a lost link must not hide how the update
    // ended, nor keep its updater (which refuses every other command).
    if (m_FirmwareUpdater && command == "Get_UpdateFirmwareProgress") {
        return GetUpdateFirmwareProgress(params);
    }
    if (const ERR_CODE lost = ConnectionLostError()) {
        return lost;
    }
    // A link lost while the command ran ends it with the loss, whichever
    // step met it: a clearing of the gone port, a send or an answer that
    // never came.
    return LossOver(RunSensorCommand(params, command));
}

ERR_CODE ZKSensor::RunSensorCommand(ParamExchange& params, const XJStringA& command)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, S_Command= %s",
                     static_cast<void*>(this), command.c_str());
    LogCommandParameters(m_SensorLogs, params);

    params.SetParameter("CA_DataAvailAfterCommand", int32_t(0), true);
    if (m_BaseLevelTimeout != 0.0) {
        params.SetParameter("CP_BaseLevelTimeout", m_BaseLevelTimeout, true);
        // The engine's own entry: not the caller's, so never "never used".
        params.MarkParameterUsed("CP_BaseLevelTimeout");
    }

    // The time-outs wait aside while the driver's own commands run; those
    // consume them, a sensor command gets them back.
    ParamExchange backup;
    backup.MoveMatchingParameters(params, "CP_SensorAnswerTimeout", false);
    backup.MoveMatchingParameters(params, "CP_InternalSensorAnswerTimeout", false);
    double timeout = ExtractTimeout(backup, true);
    SHOW_SENSOR_ERROR_TEXT("double timeout= ExtractTimeout (backup, true)");
    const double completeTimeout = timeout;
    double* specialTimeout = timeout == -1.0 ? nullptr : &timeout;

    ERR_CODE r = CheckStaticCommand(params, command, specialTimeout);
    if (r != ERR_SEND_CMD_TO_SENSOR) {
        LogCommandParameters(m_SensorLogs, params);
        if (r == 0) {
            params.SetParameter("SA_CompleteAnswer", XJStringA(), false);
            return LogTimeoutAndLeave(params, kLocation, command.c_str(), completeTimeout, timeout);
        }
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, CheckStaticCommand returned %s",
                         GetErrorCodeName(r));
        return r;
    }

    HWInterface* cmdIf = CmdHWDev();
    if (!cmdIf) {
        LogCommandParameters(m_SensorLogs, params);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation,
                         "Leave, no command hardware interface, returned ERR_NOT_OPEN");
        m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, command);
        return ERR_NOT_OPEN;
    }
    // A stopped search's probe sends nothing more: its answer would not be waited for.
    if (AbortRequested()) {
        LogCommandParameters(m_SensorLogs, params);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, the search was aborted, %s not sent",
                         command.c_str());
        return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation,
                                         XJStringA::FormatS("%s not sent: the search was aborted", command.c_str()));
    }

    r = CheckInternalCommand(params, command, specialTimeout);
    if (r != ERR_SEND_CMD_TO_SENSOR) {
        LogCommandParameters(m_SensorLogs, params);
        if (r == 0) {
            params.SetParameter("SA_CompleteAnswer", XJStringA(), false);
            return LogTimeoutAndLeave(params, kLocation, command.c_str(), completeTimeout, timeout);
        }
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, CheckInternalCommand returned %s",
                         GetErrorCodeName(r));
        return r;
    }

    // A box's commands and the ones its hosted sensors relay through it
    // are built one at a time: both use the box's error record.
    struct BuildTurn {
        ZKSensor& sensor;
        bool held = true;
        explicit BuildTurn(ZKSensor& s) : sensor(s) { sensor.LockCommandExchange(true); }
        void Release()
        {
            if (held) {
                held = false;
                sensor.LockCommandExchange(false);
            }
        }
        ~BuildTurn() { Release(); }
    } buildTurn(*this);

    params.CopyParameters(backup, true);
    backup.RemoveAll();

    const SCmd_t cmdIdx = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (parameters)");

    r = InitBeforeSensorCommand(params, cmdIdx);
    if (r != 0) {
        LogCommandParameters(m_SensorLogs, params);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, InitBeforeSensorCommand returned %s",
                         GetErrorCodeName(r));
        return r;
    }

    const bool generic = command == "Cmd_Generic";
    XJBinaryBuffer cmdBytes;
    if (generic) {
        if (!params.FindParameter("CP_InternalSensorAnswerTimeout") &&
            !params.FindParameter("CP_SensorAnswerTimeout") && DefaultSensorAnswerTimeout() < 500.0) {
            params.SetParameter("CP_InternalSensorAnswerTimeout", 500.0, true);
        }
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CmdStr", cmdBytes, m_SensorErrorMsg, true));
    } else {
        // Only the first error of the build survives.
        const int32 previousMode = m_SensorErrorMsg.m_DuplicateMode;
        m_SensorErrorMsg.m_DuplicateMode = ERRMSG_IGNORE;
        r = BuildCommand(params, cmdBytes);
        m_SensorErrorMsg.m_DuplicateMode = previousMode;
        // A builder that left an error behind but answered 0 must not send.
        if (r == 0 && m_SensorErrorMsg.HasError()) {
            r = m_SensorErrorMsg.GetErrorCode();
        }
        if (r != 0) {
            params.MarkParameterUsed("CP_SensorAnswerTimeout");
            LogCommandParameters(m_SensorLogs, params);
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, BuildCommand returned %s",
                             GetErrorCodeName(r));
            return r;
        }
        params.SetParameter("SP_CmdStr", cmdBytes, true);
    }

    ExchangeSensorCommand(true);
    // The exchange holds the box's lock from here.
    buildTurn.Release();
    // Every way out from here ends the exchange first.
    auto endExchange = [this, &params, cmdIdx]() {
        ReadAnswerDone(params, cmdIdx);
        ExchangeSensorCommand(false);
    };

    r = PrepareSending(params, cmdIdx);
    if (r != 0) {
        endExchange();
        LogCommandParameters(m_SensorLogs, params);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, PrepareSending returned %s",
                         GetErrorCodeName(r));
        return r;
    }

    const int32 sendResult = cmdIf->SendCmdToSensor(params);
    params.SetParameter("SP_CmdStr", cmdBytes, true);
    r = SendDone(params, sendResult);
    if (r != 0) {
        endExchange();
        LogCommandParameters(m_SensorLogs, params);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, SendDone returned %s", GetErrorCodeName(r));
        return r;
    }

    const double pause =
        params.ExtractParameterDbl("CP_SleepBeforeSensorAnswer", -1.0, -1.0, DBL_MAX, m_SensorErrorMsg);
    if (m_SensorErrorMsg.HasError()) {
        r = ShowSensorError(__FILE__, __LINE__,
                            "const double sleepBeforeSensorAnswer= paramExchange.ExtractParameterDbl "
                            "(\"CP_SleepBeforeSensorAnswer\", -1.0, -1.0, DBL_MAX, m_SensorErrorMsg)");
        endExchange();
        return r;
    }
    if (pause >= 0.0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Sleep %.3f ms because of CP_SleepBeforeSensorAnswer", pause);
        PauseMs(pause);
    }

    for (int foreign = 0;; ++foreign) {
        r = ReadAnswer(params);
        if (r != 0) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "ReadAnswer returned %s", GetErrorCodeName(r));
            break;
        }
        if (generic) {
            break;
        }
        r = InterpretAnswer(params);
        if (r != 0) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "InterpretAnswer returned %s",
                             GetErrorCodeName(r));
        }
        if (r != ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND || foreign >= kMaxForeignAnswers) {
            break;
        }
        // The dropped answer's error must not outlive it.
        m_SensorErrorMsg.Clear();
    }

    params.RemoveParameter("CP_InternalSensorAnswerTimeout");
    ExchangeSensorCommand(false);
    const ERR_CODE done = ReadAnswerDone(params, cmdIdx);
    if (done != 0 && r == 0) {
        r = CollectErrors(false, false);
    }

    ProcessDataAvailEvent();
    {
        XJAutoLock lock(m_DataStateLock);
        m_DataTimer.Restart();
    }

    if (r == ERR_NO_ANSWER_RECEIVED) {
        m_SensorErrorMsg.Clear();
        LogCommandParameters(m_SensorLogs, params);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Leave, CP_CheckNoSensorAnswer is set, ret was ERR_NO_ANSWER_RECEIVED");
        return VerifyNoSensorError();
    }

    ErrorMsg warning;
    if (r == ERR_SENSOR_ANSWER_WARNING) {
        warning.Move(m_SensorErrorMsg);
        r = 0;
    } else if (r != 0) {
        params.MarkParameterUsed("CP_SensorAnswerTimeout");
        LogCommandParameters(m_SensorLogs, params);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, returned previous error %s",
                         GetErrorCodeName(r));
        return r;
    }

    {
        // The reader never converts data while the output description changes.
        HWInterface* dataIf = DataHWDev();
        XJAutoLock lock(dataIf ? &dataIf->m_BufferWriteLock : nullptr);
        r = ApplySensorParams(params);
    }
    if (r != 0) {
        LogCommandParameters(m_SensorLogs, params);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, ApplySensorParams returned %s",
                         GetErrorCodeName(r));
        return r;
    }

    const bool dataChanged = params.ExtractParameterBool("CP_SensorDataChanged", false, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT(
        "const bool sensorDataChanged= paramExchange.ExtractParameterBool (\"CP_SensorDataChanged\", "
        "false, m_SensorErrorMsg)");
    params.RemoveParameter("CP_SensorDataChanged");
    ProcessSensorDataChanged(dataChanged);

    const bool genericInit =
        generic ? params.ExtractParameterBool("CP_InitAfterSensorCommand", false, m_SensorErrorMsg) : false;
    double initTimeout =
        params.ExtractParameterDbl("CP_InitAfterSensorCommandTimeout", -1.0, -1.0, DBL_MAX, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= paramExchange.ExtractParameterDbl "
                           "(\"CP_InitAfterSensorCommandTimeout\", -1.0, -1.0, DBL_MAX, m_SensorErrorMsg)");

    ParamExchange followUp;
    r = InitAfterSensorCommand(followUp, cmdIdx, warning.GetErrorCode(), genericInit,
                               initTimeout == -1.0 ? nullptr : &initTimeout);
    if (r != 0) {
        LogCommandParameters(m_SensorLogs, followUp);
        params.CopyParameters(followUp, true);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, InitAfterSensorCommand returned %s",
                         GetErrorCodeName(r));
        return r;
    }
    // What the follow-up read for the caller (the automatic set-up's answer
    // text) is part of this command's answer.
    params.CopyMatchingParameters(followUp, "SA_AutomaticSetup", true);
    // So are the hosted objects it replaced (a box's channel reset).
    params.CopyMatchingParameters(followUp, "CA_RemoveSensorPtr", true);
    ProcessSensorDataChanged(dataChanged);

    if (warning.HasError()) {
        m_SensorErrorMsg.Move(warning);
        params.MarkParameterUsed("CP_SensorAnswerTimeout");
        LogCommandParameters(m_SensorLogs, params);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, returned ERR_SENSOR_ANSWER_WARNING");
        return m_SensorErrorMsg.GetErrorCode();
    }

    const bool checkAsync = params.ExtractParameterBool("CP_CheckAsyncError", true, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("const bool checkAsyncError= paramExchange.ExtractParameterBool (\"CP_CheckAsyncError\", "
                           "true, m_SensorErrorMsg)");
    r = CollectErrors(false, checkAsync);
    params.MarkParameterUsed("CP_SensorAnswerTimeout");
    LogCommandParameters(m_SensorLogs, params);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, CollectErrors returned %d", int(r));
    return r;
}

ERR_CODE ZKSensor::CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    const SCmd_t cmdIdx = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    const DriverCommandEntry* row = FindDriverCommand(kStaticCommands, kStaticCommandCount, cmdIdx, command);
    if (!row) {
        return ERR_SEND_CMD_TO_SENSOR;
    }
    return row->handler(*this, params, command, specialTimeout);
}

ERR_CODE ZKSensor::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    const SCmd_t cmdIdx = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    if (cmdIdx != SensorCmdIndex::PrepareUpdateFirmware && cmdIdx != SensorCmdIndex::StartUpdateFirmware) {
        SHOW_SENSOR_ERROR(IsUpdateFirmwareProcessActive(params));
    }
    const DriverCommandEntry* row = FindDriverCommand(kInternalCommands, kInternalCommandCount, cmdIdx, command);
    if (!row) {
        return ERR_SEND_CMD_TO_SENSOR;
    }
    return row->handler(*this, params, command, specialTimeout);
}
