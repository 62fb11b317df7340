// The sensor log: "Enable_Logging", attaching log lists to the parts of a
// sensor, the logging settings answer and the common log lines.
#include "Src/Core/ZKSensor.h"

#include "Base/XJAssert.h"
#include "Platform/PlatformError.h"
#include "Platform/PlatformSystemInfo.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <clocale>
#include <cstring>

namespace {

// Appended by EnableLogging when IP_LogFile is empty or names just a folder.
const char* const kSensorLogDefaultName = "SensorLog_%yyyy-%MM-%dd_%hh-%mm-%ss.%Us.txt";

}  // namespace

// Attaches the list to both error objects, the interfaces and the helpers. With leaveOwnList true,
// m_SensorLogs itself is not changed; EnableLogging uses that to attach m_SensorLogs to the parts.
void ZKSensor::AddSensorLogFile(XJLogFileList& logList, bool leaveOwnList)
{
    m_SensorErrorMsg.AddErrLogFile(&logList);
    m_SensorErrorMsgAsync.AddErrLogFile(&logList);
    HWInterface* cmd = CmdHWDev();
    HWInterface* data = DataHWDev();
    if (cmd) {
        cmd->AddHWLogFile(logList);
    }
    // Command and data may share one interface, which must not receive the list twice.
    if (data && data != cmd) {
        data->AddHWLogFile(logList);
    }
    AttachHelperLogs(logList);
    // The address test keeps the sensor's own list from being added to itself.
    if (!leaveOwnList && &logList != m_SensorLogs) {
        m_SensorLogs->AddLogFiles(logList);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "ZKSensor::AddSensorLogFile", "this= %lpPtr, logList= %lpPtr",
                         static_cast<void*>(this), static_cast<void*>(&logList));
    }
}

// Counterpart of AddSensorLogFile and to be called with the same leaveOwnList, otherwise files
// stay in m_SensorLogs or leave it too early. Both methods ask for the interfaces anew, so an
// interface exchanged in between is not detached here.
void ZKSensor::RemoveSensorLogFile(XJLogFileList& logList, bool leaveOwnList)
{
    DetachHelperLogs(logList);
    HWInterface* cmd = CmdHWDev();
    HWInterface* data = DataHWDev();
    if (cmd) {
        cmd->RemoveHWLogFile(logList);
    }
    if (data && data != cmd) {
        data->RemoveHWLogFile(logList);
    }
    m_SensorErrorMsg.RemoveErrLogFile(&logList);
    m_SensorErrorMsgAsync.RemoveErrLogFile(&logList);
    if (!leaveOwnList && &logList != m_SensorLogs) {
        m_SensorLogs->RemoveLogFiles(logList);
    }
}

// Closes the files made by EnableLogging and keeps those of others in the list. Having no own
// files counts as success. The parts should be detached first, as EnableLogging does, so that none
// of them writes to a file being closed.
bool ZKSensor::CloseOwnLogFiles(bool deleteFiles)
{
    if (m_OwnLogFiles.empty()) {
        return true;
    }
    // The list closes only the files it owns but forgets all; the files of
    // a parent object go back in.
    std::vector<XJLogFile*> others;
    // Has to run before CloseAll, because afterwards the list no longer knows the foreign files.
    for (int i = 0; i < m_SensorLogs->GetCount(); ++i) {
        XJLogFile* file = m_SensorLogs->GetLogFile(i);
        if (file && std::find(m_OwnLogFiles.begin(), m_OwnLogFiles.end(), file) == m_OwnLogFiles.end()) {
            others.push_back(file);
        }
    }
    // Also read before CloseAll. If the only own file failed to open, CloseAll may return false,
    // but anyOpen is false too and the result is still true.
    bool anyOpen = false;
    for (XJLogFile* file : m_OwnLogFiles) {
        anyOpen = anyOpen || file->IsOpen();
    }
    // A file whose open failed cannot be closed, but is no failure to close.
    const bool closed = m_SensorLogs->CloseAll(deleteFiles) || !anyOpen;
    // The pointers are dropped together with the files, so a second call returns at the top.
    m_OwnLogFiles.clear();
    for (XJLogFile* file : others) {
        m_SensorLogs->AddLogFile(file);
    }
    return closed;
}

// Switches the sensor's own log file on or off. Enabling while a log is already running closes the
// old file and starts another. The order is detach, close, create, attach, open, then write the
// heading lines.
ERR_CODE ZKSensor::EnableLogging(ParamExchange& params)
{
    static const char* const kLocation = "ZKSensor::EnableLogging";
    ClearUnreadErrors(kLocation, "", false);

    bool enable = false;
    bool deletePrevious = false;
    bool hasEnable = false;
    SHOW_SENSOR_ERROR(hasEnable = params.ExtractParameter("IP_EnableLogging", enable, m_SensorErrorMsg, false);
                      deletePrevious =
                          params.ExtractParameterBool("IP_DeletePreviousLogfile", false, m_SensorErrorMsg));
    // Without IP_EnableLogging the present logging stays as it is.
    if (!hasEnable) {
        return CollectErrors(false, true);
    }

    if (m_SensorLogs->GetCount() > 0) {
        // The parts let go of the list before its files are closed. The true keeps the list's own
        // content, which CloseOwnLogFiles still needs.
        RemoveSensorLogFile(*m_SensorLogs, true);
        // Cleared so that an old value is not reported as the cause, and read right after the
        // call, before another library call can overwrite it.
        errno = 0;
        const bool closed = CloseOwnLogFiles(deletePrevious);
        const uint32 closeError = Platform::Win32ErrorFromErrno(errno);
        // When enabling, this step is left out, as the list is attached further down together with
        // the new file.
        if (!enable && m_SensorLogs->GetCount() > 0) {
            // The parent's files stay attached to the parts.
            AddSensorLogFile(*m_SensorLogs, true);
        }
        if (!closed) {
            return m_SensorErrorMsg.SetWinError(ERR_CANNOT_OPEN, closeError, kLocation,
                                                "Previously opened log file could not be closed");
        }
    }
    if (!enable) {
        return CollectErrors(false, true);
    }

    XJLogFile* file = m_SensorLogs->CreateLogFile();
    if (!file) {
        return m_SensorErrorMsg.SetError(ERR_NOMEMORY, kLocation, "Log file could not be created");
    }
    // This record is how CloseOwnLogFiles later tells the file from those of a parent.
    m_OwnLogFiles.push_back(file);
    file->SetLogTypeName(SENSORLOG_HIGH, "High type");
    file->SetLogTypeName(SENSORLOG_MIDDLE, "Middle type");
    file->SetLogTypeName(SENSORLOG_LOW, "Low type");
    file->SetLogTypeName(SENSORLOG_APPLICATION, "Application");
    AddSensorLogFile(*m_SensorLogs, true);

    int32 logType = 2147483647;
    int32 logLevel = 2147483647;
    XJStringA fileName;
    bool flush = false;
    bool append = true;
    int32 splitSize = 0;
    SHOW_SENSOR_ERROR(logType = params.ExtractParameterInt("IP_LogType", 2147483647, 0, 2147483647, m_SensorErrorMsg));
    SHOW_SENSOR_ERROR(logLevel =
                          params.ExtractParameterInt("IP_LogLevel", 2147483647, 0, 2147483647, m_SensorErrorMsg));
    // Must be read before IP_LogAppend, whose default depends on the name. With "%[" in the name
    // the default is false, otherwise true; an explicit IP_LogAppend overrides either.
    SHOW_SENSOR_ERROR(params.ExtractParameter("IP_LogFile", fileName, m_SensorErrorMsg, false));
    SHOW_SENSOR_ERROR(flush = params.ExtractParameterBool("IP_LogFlush", false, m_SensorErrorMsg));
    // A counter in the name starts a new file instead of appending.
    SHOW_SENSOR_ERROR(append = params.ExtractParameterBool("IP_LogAppend", fileName.Find("%[") < 0, m_SensorErrorMsg));
    SHOW_SENSOR_ERROR(splitSize = params.ExtractParameterInt("IP_LogSplitSize", 0, 0, 2147483647, m_SensorErrorMsg));

    const int nameLength = fileName.GetLength();
    // The length is tested first, since an empty name has no last character. A name such as
    // "Logs/" keeps its folder and gets the default file name behind it.
    if (nameLength == 0 || fileName[nameLength - 1] == '\\' || fileName[nameLength - 1] == '/') {
        fileName += kSensorLogDefaultName;
    }

    errno = 0;
    // A file that fails to open stays in the list and in m_OwnLogFiles. The next EnableLogging
    // removes it through CloseOwnLogFiles, which does not count it as a failure to close.
    if (!file->Open(unsigned(logType), unsigned(logLevel), fileName, flush, append, int(splitSize))) {
        // Taken at once, before anything else can change it.
        const uint32 openError = Platform::Win32ErrorFromErrno(errno);
        int types = 0;
        int levels = 0;
        XJStringA pattern;
        XJStringA current;
        bool f = false;
        bool a = false;
        int split = 0;
        file->GetSettings(types, levels, pattern, current, f, a, split);
        XJStringA text;
        // The current name is the one actually tried; if the open stopped before there was one,
        // the requested pattern is shown.
        text.Format("Log file '%s' could not be opened", current.IsEmpty() ? fileName.c_str() : current.c_str());
        const ERR_CODE code = m_SensorErrorMsg.SetWinError(ERR_CANNOT_OPEN, openError, kLocation, text);
        // Into the files that are still open (a parent's) and the error text.
        m_SensorLogs->Log(0, XJLOG_ERROR, kLocation, m_SensorErrorMsg.GetText());
        XJDebugOutput(m_SensorErrorMsg.GetText().c_str());
        return code;
    }

    int types = 0;
    int levels = 0;
    XJStringA pattern;
    XJStringA current;
    bool f = false;
    bool a = false;
    int split = 0;
    // Asked after opening, because the real file name is made from the pattern only then.
    file->GetSettings(types, levels, pattern, current, f, a, split);
    XJStringA opened;
    opened.Format("Nivora opened logfile '%s'", current.c_str());
    m_SensorLogs->Log(0, XJLOG_NOTICE, kLocation, opened);
    XJDebugOutput(opened.c_str());

    XJStringA modulePath;
    GetDriverModulePath(modulePath);
    XJStringA osText;
    GetOSVersionText(osText);
    const uintptr_t address = reinterpret_cast<uintptr_t>(GetDriverModuleAddress());
    m_SensorLogs->Log(0, XJLOG_TRACE, kLocation,
                      "Nivora is located at %s, loaded address is 0x%016" PRIXPTR
                      ", version is %s, current sensor instance is %s, OS %s%s",
                      modulePath.c_str(), address, GetDriverVersionText(), SensorTypeName(), osText.c_str(),
                      Platform::RunsOnHypervisor() ? ", running on a hypervisor" : "");
    // The C library formats and reads floating-point numbers with this character. Under a locale
    // with a decimal comma, 2.5 is written as "2,5", and reading "2.5" stops after the 2.
    const lconv* locale = std::localeconv();
    const char* point = locale && locale->decimal_point ? locale->decimal_point : ".";
    if (std::strcmp(point, ".") != 0) {
        m_SensorLogs->Log(0, XJLOG_CRITICAL, kLocation,
                          "Current locale decimal point is not '.' (%s), Nivora may not work correctly!", point);
    }
    // Comes after the open, so the parameters of this very command are in the new file too.
    params.LogParameters(m_SensorLogs);
    return CollectErrors(false, true);
}

// Reports all files in the list, those of a parent included, not just the ones EnableLogging made.
void ZKSensor::GetLoggingInfo(ParamExchange& answer)
{
    const int count = m_SensorLogs->GetCount();
    if (count == 0) {
        answer.SetParameter("IA_EnableLogging", int32_t(0), true);
        return;
    }
    for (int k = 0; k < count; ++k) {
        XJLogFile* file = m_SensorLogs->GetLogFile(k);
        if (!file) {
            // A null entry still uses up its number, so the numbered names can have a gap.
            continue;
        }
        int types = 0;
        int levels = 0;
        XJStringA pattern;
        XJStringA current;
        bool flush = false;
        bool append = false;
        int split = 0;
        file->GetSettings(types, levels, pattern, current, flush, append, split);
        // One file answers plain names, several answer numbered ones.
        XJStringA suffix;
        // With two files the names are IA_LogType1 and IA_LogType2; with one it is plain
        // IA_LogType.
        if (count > 1) {
            suffix.Format("%d", k + 1);
        }
        auto name = [&suffix](const char* base) { return XJStringA(base) + suffix; };
        answer.SetParameter(name("IA_EnableLogging").c_str(), int32_t(1), true);
        answer.SetParameter(name("IA_LogType").c_str(), int32_t(types), true);
        answer.SetParameter(name("IA_LogLevel").c_str(), int32_t(levels), true);
        answer.SetParameter(name("IA_LogFileName").c_str(), pattern, true);
        answer.SetParameter(name("IA_LogCurrentName").c_str(), current, true);
        answer.SetParameter(name("IA_LogFlush").c_str(), int32_t(flush ? 1 : 0), true);
        answer.SetParameter(name("IA_LogAppend").c_str(), int32_t(append ? 1 : 0), true);
        answer.SetParameter(name("IA_LogSplitSize").c_str(), int32_t(split), true);
    }
}

void ZKSensor::LogTransmittedData(int32 count, const int32* selectedData)
{
    XJStringA line;
    line.Format("transmittedDataCnt= %d, selectedData[]= ", int(count));
    for (int32 i = 0; selectedData && i < count; ++i) {
        line.FormatAppend("%d, ", int(selectedData[i]));
    }
    // Same condition as for the loop: "3, 7, " loses its last two characters and becomes "3, 7".
    // Without entries the cut would damage the heading text instead.
    if (selectedData && count > 0) {
        line = line.Left(line.GetLength() - 2);
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "ZKSensor::LogTransmittedData", "%s", line.c_str());
}

// Common exit for a wait that ran out of time. The result comes from VerifyNoSensorError, so the
// timeout by itself is not turned into an error here.
ERR_CODE ZKSensor::LogTimeoutAndLeave(ParamExchange& params, const char* location, const char* text,
                                      double completeTimeout, double restTime)
{
    // Hands the remaining time on to whatever uses params next, so that a chain of steps shares
    // one time budget. A caller that gave no timeout does not get one added.
    if (params.FindParameter("CP_SensorAnswerTimeout")) {
        params.SetParameter("CP_SensorAnswerTimeout", restTime, true);
    }
    ErrorMsgNoError ignored;
    bool showTimeouts = m_ShowSensorAnswerTimeouts;
    if (!showTimeouts) {
        // Asks for an INT32 entry, so a value of another type does not switch the output on. Just
        // the value 1 does.
        const ParamExchange::Entry* entry = params.FindParameter("CP_ShowTimeouts", ParamExchange::INT32);
        showTimeouts = entry && entry->GetInt() == 1;
    }
    if (showTimeouts) {
        params.SetParameter("CA_CompleteSensorAnswerTimeout", completeTimeout, false);
        params.SetParameter("CA_RestSensorAnswerTimeout", restTime, false);
    }
    // Builds the location from up to three parts, such as "Caller, detail, LogTimeoutAndLeave";
    // null or empty text leaves out the middle one.
    XJStringA where(location ? location : "");
    if (text && *text) {
        where.FormatAppend(", %s", text);
    }
    where += ", LogTimeoutAndLeave";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, where.c_str(),
                     "timeout= %.3f ms, restTime= %.3f ms, returned VerifyNoSensorError()", completeTimeout, restTime);
    return VerifyNoSensorError();
}
