// The update engine: preparation, the update and progress threads, the
// progress services, the poll and the update-command convention.
#include "Src/Firmware/UpdateFirmware.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/ZKSensor.h"

#include <cstdarg>

namespace {

std::atomic<UpdateFirmware::UpdateThreadBody> s_UpdateThreadBody{nullptr};

constexpr const char* ufCommandExpression = "m_UpdateFirmwareErrorMsg.Move (m_Sensor.GetErrorMsg())";

// Type codes whose update starts by asking the boot loader.
bool ufAsksBootLoader(int32 type)
{
    return type == 38 || type == 60 || type == 61 || type == 68 || type == 72;
}

// The serial boot-loader sensors take one XMODEM image and nothing else.
bool ufIsSerialBootLoaderSensor(int32 type)
{
    return type == 60 || type == 61 || type == 72;
}

}  // namespace

UpdateFirmware::UpdateThreadBody UpdateFirmware::SetUpdateThreadBody(UpdateThreadBody body)
{
    return s_UpdateThreadBody.exchange(body);
}

UpdateFirmware::UpdateFirmware(ZKSensor& sensor, XJLogFileList& sensorLogs) : m_Sensor(sensor), m_LogFiles(sensorLogs)
{
    m_UpdateFirmwareErrorMsg.m_DuplicateMode = ERRMSG_KEEP_FIRST;
    m_UpdateFirmwareErrorMsg.m_pOwnerLock = &m_ErrorLock;
    m_UpdateFirmwareErrorMsg.AddErrLogFile(&m_LogFiles);
}

UpdateFirmware::~UpdateFirmware()
{
    // Every wait of the update ends at this flag; the threads are joined
    // before any member goes, so neither touches freed memory.
    m_StopRequested.store(true);
    while (!m_UpdateThread.Stop(10000)) {
        SleepMs(1);
    }
    while (!m_AsyncWaitThread.Stop(10000)) {
        SleepMs(1);
    }
    m_UpdateFirmwareErrorMsg.RemoveErrLogFile(&m_LogFiles);
    m_UpdateFirmwareErrorMsg.m_pOwnerLock = nullptr;
    m_LogFiles.RemoveAll();
    m_FirmwareParts.clear();
}

void UpdateFirmware::Log(unsigned type, unsigned level, const char* location, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_LogFiles.LogV(type, level, location, format, args);
    va_end(args);
}

void UpdateFirmware::AddFirmwareLogFile(XJLogFileList& logList)
{
    m_LogFiles.AddLogFiles(logList);
}

void UpdateFirmware::RemoveFirmwareLogFile(XJLogFileList& logList)
{
    m_LogFiles.RemoveLogFiles(logList);
}

// ---------------------------------------------------------------------------
// Preparation and start.

void UpdateFirmware::FailInit(ERR_CODE)
{
    {
        XJAutoLock lock(m_ProgressCS);
        m_UpdateDuration = 0.0;
    }
    m_FirmwareParts.clear();
}

ERR_CODE UpdateFirmware::CheckSerialBootLoaderParts()
{
    const int32 type = m_Sensor.SensorType();
    if (!ufIsSerialBootLoaderSensor(type)) {
        return ERR_NOERROR;
    }
    int count = 0;
    for (const FirmwarePart& part : m_FirmwareParts) {
        count += part.GetType() == FirmwarePart::XMODEM ? 1 : 0;
    }
    if (count == 1) {
        return ERR_NOERROR;
    }
    // The sequence sends the one image and ends with its final text; any
    // other count would leave the sensor in its boot loader.
    XJStringA text;
    text.Format("Firmware file for sensor type %d must hold exactly one XMODEM part, it holds %d", int(type), count);
    return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, "UpdateFirmware::Init", text);
}

ERR_CODE UpdateFirmware::Init(ParamExchange& params, const double* answerTimeout)
{
    static const char* const kLocation = "UpdateFirmware::Init";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    const int32 type = m_Sensor.SensorType();
    double duration = 0.0;
    switch (type) {
    case 15:
    case 33:
    case 34:
    case 40:
    case 43:
    case 45:
        duration = 1.0;
        break;
    case 38:
    case 68:
        duration = m_DeviceRestartTime + m_BootLoaderStartTime + m_FactoryDefaultsTime;
        break;
    case 52:
        duration = m_FactoryDefaultsTime + m_AdapterRestartTime;
        break;
    case 60:
    case 61:
    case 72:
        duration = m_XModemTransferTime + m_CommandSettleTime + m_SensorRestartTime + m_SerialEstimateTime;
        break;
    default: {
        XJStringA text;
        text.Format("Sensor type %d currently not supported", int(type));
        return m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, text);
    }
    }
    {
        XJAutoLock lock(m_ProgressCS);
        m_UpdateDuration = duration;
        m_Progress = 0.0;
    }

    bool bootLoaderActive = false;
    if (ufAsksBootLoader(type)) {
        const ERR_CODE r = IsBootLoaderActive(bootLoaderActive, answerTimeout);
        if (r != ERR_NOERROR) {
            if (r == ERR_TIMEOUT_READING_FROM_SENSOR) {
                params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
            }
            FailInit(r);
            return r;
        }
    }

    if (!params.FindParameter("XP_JSONFirmware")) {
        XJStringA articleNumber, serialNumber, option;
        ERR_CODE r = SplitFirmwareFile(params, articleNumber, serialNumber, option);
        if (r == ERR_NOERROR && !bootLoaderActive) {
            r = CheckFirmwareMatching(articleNumber, serialNumber, option);
        }
        if (r != ERR_NOERROR) {
            FailInit(r);
            return r;
        }
    } else {
        ParamExchange sensorInfo = MakeUpdateCommand("Get_FirmwareVersion");
        const ERR_CODE version = UPDATE_COMMAND(sensorInfo);
        if (version != ERR_NOERROR) {
            return version;
        }
        const ERR_CODE r = SplitJSONFirmware(params, sensorInfo, bootLoaderActive);
        if (r != ERR_NOERROR) {
            FailInit(r);
            return r;
        }
    }
    ERR_CODE parts = CheckSerialBootLoaderParts();
    if (parts == ERR_NOERROR) {
        parts = CheckAdapterParts();
    }
    if (parts != ERR_NOERROR) {
        FailInit(parts);
        return parts;
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::Start()
{
    static const char* const kLocation = "UpdateFirmware::Start";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    IncProgress(-1.0, "Starting Update");
    // Checked before the thread runs: an error of the update's own first
    // step belongs to the polls, not to the start.
    if (const ERR_CODE pending = VerifyNoUpdateError()) {
        return pending;
    }
    m_BodyDone.store(false);
    if (!m_UpdateThread.Start(&UpdateFirmware::StaticUpdateThread, this, 0)) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                                 "Update thread cannot be started");
    }
    m_UpdateThread.SetName("NVLFWUpdate");
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned ERR_NOERROR");
    return ERR_NOERROR;
}

void UpdateFirmware::StaticUpdateThread(void* userData, volatile XJThreadState* state)
{
    UpdateFirmware* self = static_cast<UpdateFirmware*>(userData);
    if (!self || state->load() != XJThread::kStateRunning) {
        return;
    }
    self->Log(SENSORLOG_LOW, XJLOG_TRACE, "UpdateFirmware::StaticUpdateThread",
              "Enter, updateFirmware= %lpPtr, mode= %d", userData, int(state->load()));
    self->m_UpdateThreadId.store(std::this_thread::get_id());
    const UpdateThreadBody body = s_UpdateThreadBody.load();
    if (body) {
        body(*self);
    } else {
        self->UpdateThread();
    }
    self->m_UpdateThreadId.store(std::thread::id());
    self->m_BodyDone.store(true);
    self->Log(SENSORLOG_LOW, XJLOG_TRACE, "UpdateFirmware::StaticUpdateThread", "Leave");
    state->store(XJThread::kStateStopping);
}

void UpdateFirmware::UpdateThread()
{
    switch (int(m_Sensor.SensorType())) {
    case 15:
    case 33:
    case 34:
    case 40:
    case 43:
    case 45:
        RunPartInterpreter();
        return;
    case 38:
    case 68:
        RunBoxSequence();
        return;
    case 52:
        RunAdapterSequence();
        return;
    case 60:
    case 61:
    case 72:
        RunSerialSensorSequence();
        return;
    default:
        break;
    }
    // No sequence for this family: end at once with a clear failure, nothing is written.
    FailUnavailableSequence();
}

void UpdateFirmware::FailUnavailableSequence()
{
    XJStringA text;
    text.Format("Update sequence for sensor type %d is not available", int(m_Sensor.SensorType()));
    m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "UpdateFirmware::UpdateThread", text);
    IncProgress(m_CompleteProgress, "Update failed (update sequence not available)");
}

bool UpdateFirmware::IsUpdateRunning()
{
    return m_UpdateThread.GetState() != XJThread::kStateIdle;
}

bool UpdateFirmware::IsUpdateFinished()
{
    XJAutoLock lock(m_ProgressCS);
    // A body that ended without its final text has ended all the same.
    return m_UpdateThread.GetState() == XJThread::kStateIdle && (m_Progress >= 1.0 || m_BodyDone.load());
}

double UpdateFirmware::UpdateDuration()
{
    XJAutoLock lock(m_ProgressCS);
    return m_UpdateDuration;
}

double UpdateFirmware::Progress()
{
    XJAutoLock lock(m_ProgressCS);
    return m_Progress;
}

// ---------------------------------------------------------------------------
// The poll.

ERR_CODE UpdateFirmware::GetProgress(ParamExchange& params, XJStringA& errorText)
{
    static const char* const kLocation = "UpdateFirmware::GetProgress";
    {
        XJAutoLock lock(m_ProgressCS);
        const bool idle = m_UpdateThread.GetState() == XJThread::kStateIdle;
        // A copy, not a move: the error stays until the poll that ends the
        // updater, so no later poll can report the failed update as fine.
        errorText = m_UpdateFirmwareErrorMsg.GetText();
        Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
            "Enter, this= %lpPtr, m_Progress= %.3f, m_Description= %s, finished= %s, errMsg= %s",
            static_cast<void*>(this), m_Progress, m_Description.c_str(), BoolToText(idle), errorText.c_str());
        const ParamExchange::Entry* answer = params.FindParameter("CP_Description", ParamExchange::STRING);
        if (answer && answer->m_StringValue == "GUI_PROMPT:Continue") {
            m_GuiPromptContinue.store(true);
        }
        params.SetParameter("CA_Progress", m_Progress, true);
        params.SetParameter("CA_Description", m_Description, true);
        m_Description.Empty(true);
        params.SetParameter("CA_Finished", int32_t(idle ? 1 : 0), true);
        params.SetParameter("CA_Result", int32_t(errorText.IsEmpty() ? 1 : 0), true);
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned ERR_NOERROR");
    return ERR_NOERROR;
}

// ---------------------------------------------------------------------------
// Progress services.

void UpdateFirmware::IncProgress(double stepMs, const char* description)
{
    XJAutoLock lock(m_ProgressCS);
    Log(SENSORLOG_MIDDLE, XJLOG_TRACE, "UpdateFirmware::IncProgress",
        "Enter, this= %lpPtr, m_UpdateDuration= %.3f ms, m_Progress= %.3f %%, progress= %.3f ms, description= %s",
        static_cast<void*>(this), m_UpdateDuration, m_Progress, stepMs, description ? description : "");
    if (stepMs < 0.0) {
        m_Progress = 0.0;
    } else if (stepMs >= m_CompleteProgress) {
        // The final text ends the bar whatever the expected total became.
        m_Progress = 1.0;
    } else if (m_UpdateDuration > 0.0) {
        if (stepMs >= m_UpdateDuration) {
            m_Progress = 1.0;
        } else {
            m_Progress += stepMs / m_UpdateDuration;
            if (m_Progress > 0.99) {
                m_Progress = 0.99;
            }
        }
    }
    if (description) {
        if (!m_Description.IsEmpty()) {
            m_Description += "\r\n";
        }
        m_Description += description;
    }
}

void UpdateFirmware::SleepWithProgress(double ms)
{
    XJExactTimeDiff watch;
    double last = 0.0;
    do {
        const double remaining = ms - watch.GetTimeDiff();
        if (remaining >= 5.0) {
            SleepMs(5.0);
        } else if (remaining > 0.0) {
            SleepMs(remaining);
        }
        const double now = watch.GetTimeDiff();
        IncProgress(now - last);
        last = now;
    } while (watch.GetTimeDiff() < ms && !m_StopRequested.load());
}

bool UpdateFirmware::ShowGuiPrompt(const char* prompt)
{
    for (;;) {
        {
            XJAutoLock lock(m_ProgressCS);
            if (m_Description.IsEmpty()) {
                break;
            }
        }
        if (m_StopRequested.load()) {
            return false;
        }
        SleepMs(5.0);
    }
    // An answer given before the prompt does not count for it.
    m_GuiPromptContinue.store(false);
    XJStringA line("GUI_PROMPT:");
    line += prompt ? prompt : "";
    IncProgress(0.0, line.c_str());
    while (!m_GuiPromptContinue.load()) {
        if (m_StopRequested.load()) {
            return false;
        }
        SleepMs(10.0);
    }
    return true;
}

void UpdateFirmware::StartAsyncWait(double ms)
{
    {
        std::lock_guard<std::mutex> lock(m_AsyncWaitLock);
        m_AsyncWaitDuration = ms;
        m_AsyncWaitTimer.Restart();
        const int state = m_AsyncWaitThread.GetState();
        // A running thread decides to end only under this lock: it sees the
        // new wait.
        if (state == XJThread::kStateStarting || state == XJThread::kStateRunning) {
            return;
        }
    }
    // An ended (or ending) thread is collected and started anew.
    for (int attempt = 0; attempt < 1000 && !m_StopRequested.load(); ++attempt) {
        if (m_AsyncWaitThread.GetState() == XJThread::kStateIdle &&
            m_AsyncWaitThread.Start(&UpdateFirmware::StaticAsyncWaitThread, this, 0)) {
            m_AsyncWaitThread.SetName("AsyncWaitThread");
            return;
        }
        SleepMs(1);
    }
}

void UpdateFirmware::StaticAsyncWaitThread(void* userData, volatile XJThreadState* state)
{
    UpdateFirmware* self = static_cast<UpdateFirmware*>(userData);
    const int mode = state->load();
    if (!self || (mode != XJThread::kStateStarting && mode != XJThread::kStateRunning)) {
        return;
    }
    double remaining = 0.0;
    {
        std::lock_guard<std::mutex> lock(self->m_AsyncWaitLock);
        remaining = self->m_AsyncWaitDuration - self->m_AsyncWaitTimer.GetTimeDiff();
        if (remaining <= 0.0 || self->m_StopRequested.load()) {
            state->store(XJThread::kStateStopping);
            return;
        }
    }
    XJExactTimeDiff slept;
    SleepMs(remaining >= 5.0 ? 5.0 : remaining);
    self->IncProgress(slept.GetTimeDiff());
}

double UpdateFirmware::ExtendUpdateDuration(double ms)
{
    XJAutoLock lock(m_ProgressCS);
    const double old = m_UpdateDuration;
    m_UpdateDuration = old + ms;
    if (m_UpdateDuration > 0.0) {
        m_Progress = old * m_Progress / m_UpdateDuration;
    }
    return m_UpdateDuration;
}

// ---------------------------------------------------------------------------
// Errors and the update-command convention.

ERR_CODE UpdateFirmware::VerifyNoUpdateError()
{
    if (!m_UpdateFirmwareErrorMsg.HasError()) {
        return ERR_NOERROR;
    }
    const XJStringA text = m_UpdateFirmwareErrorMsg.GetText();
    Log(SENSORLOG_MIDDLE, XJLOG_CRITICAL, "UpdateFirmware::VerifyNoUpdateError", "Unexpected error occured: %s",
        text.c_str());
    return m_UpdateFirmwareErrorMsg.GetErrorCode();
}

ERR_CODE UpdateFirmware::MoveErrorTo(ErrorMsg& target)
{
    XJStringA text;
    {
        XJAutoLock lock(m_ErrorLock);
        text = m_UpdateFirmwareErrorMsg.GetText();
        m_UpdateFirmwareErrorMsg.Clear();
    }
    return text.IsEmpty() ? target.GetErrorCode() : target.Error_SetText(text);
}

ERR_CODE UpdateFirmware::ShowUpdateError(const char* file, int line, const char* expression)
{
    const XJStringA text = m_UpdateFirmwareErrorMsg.GetText();
    Log(SENSORLOG_MIDDLE, XJLOG_ERROR, "CHECK_UPDATE_ERROR macro", "Error in file '%s' line %d at '%s', error text: %s",
        file, line, expression, text.c_str());
    return m_UpdateFirmwareErrorMsg.GetErrorCode();
}

ParamExchange UpdateFirmware::MakeUpdateCommand(const char* command, bool checkAsync)
{
    ParamExchange params{XJStringA(command)};
    params.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    if (!checkAsync) {
        params.SetParameter("CP_CheckAsyncError", int32_t(0), true);
    }
    return params;
}

ERR_CODE UpdateFirmware::RunUpdateCommand(ParamExchange& params, const char* file, int line)
{
    {
        XJAutoLock turn(m_Sensor.m_UpdateCommandLock);
        XJAutoLock lock(m_SensorCommandCS);
        m_Sensor.SensorCommand(params);
        m_UpdateFirmwareErrorMsg.Move(m_Sensor.m_SensorErrorMsg);
        if (m_UpdateFirmwareErrorMsg.HasError()) {
            return ShowUpdateError(file, line, ufCommandExpression);
        }
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, "UpdateFirmware::RunUpdateCommand", "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}
