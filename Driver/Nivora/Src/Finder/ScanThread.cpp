// InterfaceScanner::Scanner: one scan thread with its three bodies (serial
// ports and card channels, WinUSB device instances, one local network
// address).
#include "Src/Finder/InterfaceScanner.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Base/XJTextUtil.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Interfaces/HWInterface.h"

#include <cstdarg>
#include <cstring>

namespace {

constexpr unsigned kThreadLogType = XJLOGTYPE_MIDDLE;
constexpr int kStopWaitMs = 10000;
constexpr int32 kUsbInstances = 255;
constexpr int32 kQuickScanAddress = 127;

const char* const kNotPresentText = "Specified instance of this device not present or driver not installed";
const char* const kFatalOpenTexts[] = {
    "-2 (ERR_CANNOT_OPEN): PRX4168, PRX4968 and PRX4566 are not supported by QJ8669 with FPGA version < 1.2",
    "-2 (ERR_CANNOT_OPEN): Dxusb10.dll could not be opened:",
    "-2 (ERR_CANNOT_OPEN): Instance number not valid!",
};

bool FlagOf(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* entry = params.FindParameter(name, ParamExchange::INT32);
    return entry && entry->GetInt() != 0;
}

}  // namespace

InterfaceScanner::Scanner::Scanner(ZKSensor* sensor, XJCriticalSection* lock, XJLogFileList& scannerLogs,
                                   const ParamExchange& params)
    : m_Sensor(sensor), m_LogFiles(new XJLogFileList(scannerLogs)), m_Lock(lock), m_Params(params)
{
    // Without the event the probes only stop after their time-outs.
    m_AbortEvent.Create(true, false);
    m_Alive = true;
}

InterfaceScanner::Scanner::~Scanner()
{
    m_AbortEvent.Set();
    m_Thread.Stop(kStopWaitMs);
    m_LogFiles->RemoveAll();
    m_LogFiles.reset();
    m_Alive = false;
    // A thread that never ran leaves its objects here.
    if (m_Thread.GetState() == XJThread::kStateIdle) {
        CloseAndDeleteSensor(m_Sensor);
        delete m_Browser;
        m_Browser = nullptr;
    }
}

ERR_CODE InterfaceScanner::Scanner::SetAdditionalParameters(ParamExchange& local, ErrorMsg& err)
{
    if (!m_Alive) {
        return ERR_NOT_OPEN;
    }
    m_ScanBaudrate = local.ExtractParameterBool("CP_ScanBaudrate", false, err);
    m_ScanByteSize = local.ExtractParameterBool("CP_ScanByteSize", false, err);
    m_ScanParity = local.ExtractParameterBool("CP_ScanParity", false, err);
    m_ScanStopbits = local.ExtractParameterBool("CP_ScanStopbits", false, err);
    m_ScanSensorAdress = local.ExtractParameterBool("CP_ScanSensorAddresses", false, err);
    const char* const lists[] = {"CP_Baudrates", "CP_ByteSizes", "CP_Parities", "CP_Stopbits"};
    for (int dim = 0; dim < 4; ++dim) {
        std::vector<int> numbers;
        if (const ParamExchange::Entry* entry = local.FindParameter(lists[dim], ParamExchange::STRING)) {
            if (ExtractIntegers(entry->m_StringValue, numbers) > 0) {
                m_Values[dim].assign(numbers.begin(), numbers.end());
            }
        }
    }
    if (ScanMultipleSensorAddresses()) {
        if (FlagOf(local, "CP_QuickScanRS485")) {
            m_Values[kAddress] = {kQuickScanAddress};
        } else if (const ParamExchange::Entry* entry =
                       local.FindParameter("CP_SensorAddresses", ParamExchange::STRING)) {
            std::vector<int> numbers;
            if (ExtractIntegers(entry->m_StringValue, numbers) > 0) {
                m_Values[kAddress].assign(numbers.begin(), numbers.end());
            }
        }
    }
    XJStringA scanStatus;
    if (const ParamExchange::Entry* entry = local.FindParameter("CP_ScanStatus", ParamExchange::STRING)) {
        scanStatus = entry->m_StringValue;
    }
    m_Status.Format("-> %s: ", scanStatus.c_str());
    return err.GetErrorCode();
}

bool InterfaceScanner::Scanner::ScanMultipleSensorAddresses()
{
    int32 count = 0;
    const int32* addresses = m_Sensor ? m_Sensor->GetSupportedSensorAddresses(count) : nullptr;
    return addresses && count > 0 && addresses[0] != 0;
}

bool InterfaceScanner::Scanner::Start(ThreadBody body, const char* name)
{
    if (!m_Alive) {
        return false;
    }
    if (m_Sensor) {
        m_Sensor->SetAbortEvent(&m_AbortEvent);
    }
    if (!m_Thread.Start(body, this, XJThread::kPriorityNormal)) {
        // The sensor goes back to the caller, who may outlive this object.
        if (m_Sensor) {
            m_Sensor->SetAbortEvent(nullptr);
        }
        return false;
    }
    m_Thread.SetName(name);
    return true;
}

bool InterfaceScanner::Scanner::Abort(int waitMs)
{
    if (!m_Alive) {
        return false;
    }
    m_AbortEvent.Set();
    if (waitMs <= 0) {
        return m_Thread.Stop(0);
    }
    const bool ended = m_Thread.Stop(waitMs);
    m_ActStep.store(m_MaxSteps.load());
    return ended;
}

double InterfaceScanner::Scanner::Progress()
{
    const int32 maxSteps = m_MaxSteps.load();
    const int32 actStep = m_ActStep.load();
    Log(XJLOG_TRACE, "InterfaceScanner::Scanner::Progress", "this= %lpPtr, m_MaxSteps= %d, m_ActStep= %d",
        static_cast<void*>(this), int(maxSteps), int(actStep));
    if (maxSteps <= 0) {
        return 100.0;
    }
    return double(actStep) / double(maxSteps) * 100.0;
}

ERR_CODE InterfaceScanner::Scanner::CopySensorToResult(bool all, ErrorMsg& err)
{
    if (!m_Alive) {
        return ERR_NOT_OPEN;
    }
    for (size_t i = 0; i < m_PendingResults.size();) {
        ParamExchange& entry = m_PendingResults[i];
        if (!all && !FlagOf(entry, "SA_SearchCompleted")) {
            ++i;
            continue;
        }
        entry.RemoveParameter("CA_AlreadyOpenend");
        entry.CopyParameters(m_Params, false);
        Log(XJLOG_TRACE, "InterfaceScanner::Scanner::CopySensorToResult", "Move one result to scan result array");
        m_FinishedResults.push_back(entry);
        m_PendingResults.erase(m_PendingResults.begin() + long(i));
    }
    return err.GetErrorCode();
}

void InterfaceScanner::Scanner::AddScannerLogFile(XJLogFileList& logList)
{
    m_LogFiles->AddLogFiles(logList);
    if (m_Browser) {
        m_Browser->AddBrowserLogFile(logList);
    }
}

void InterfaceScanner::Scanner::RemoveScannerLogFile(XJLogFileList& logList)
{
    if (m_Browser) {
        m_Browser->RemoveBrowserLogFile(logList);
    }
    m_LogFiles->RemoveLogFiles(logList);
}

void InterfaceScanner::Scanner::SetDone(volatile XJThreadState* mode)
{
    int expected = XJThread::kStateRunning;
    mode->compare_exchange_strong(expected, XJThread::kStateStopping);
    expected = XJThread::kStateStarting;
    mode->compare_exchange_strong(expected, XJThread::kStateStopping);
}

// The mode-2 call of every body.
void InterfaceScanner::Scanner::Finish(const char* location)
{
    {
        XJAutoLock lock(*m_Lock);
        if (m_ActStep.load() < m_MaxSteps.load()) {
            m_Status += "Search was aborted by user";
        }
    }
    m_ActStep.store(m_MaxSteps.load());
    ZKSensor* sensor = nullptr;
    UDPSensorBrowser* browser = nullptr;
    {
        XJAutoLock lock(*m_Lock);
        sensor = m_Sensor;
        m_Sensor = nullptr;
        browser = m_Browser;
        m_Browser = nullptr;
    }
    // Taken out under the lock, closed outside it: closing a port waits for
    // its read thread, and under the scanner's lock every thread's close
    // and every progress query would wait for the others in turn.
    CloseAndDeleteSensor(sensor);
    delete browser;
    Log(XJLOG_TRACE, location, "Leave");
}

bool InterfaceScanner::Scanner::OpenInterface(ParamExchange& params, bool& notPresent)
{
    static const char* const kLocation = "InterfaceScanner::Scanner::OpenInterface";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    notPresent = false;
    params.SetParameter("CP_IgnoreInvalidInterfaceParameters", int32_t(1), true);
    params.SetParameter("CP_IgnoreLoggingSensorInformation", int32_t(1), true);
    params.SetParameter("CP_CallFromSensorFinder", int32_t(1), true);
    const ERR_CODE result = m_Sensor->Open(params);
    params.RemoveParameter("CP_IgnoreInvalidInterfaceParameters");
    params.RemoveParameter("CP_IgnoreLoggingSensorInformation");
    params.RemoveParameter("CP_CallFromSensorFinder");
    if (result == ERR_NOERROR) {
        Log(XJLOG_TRACE, kLocation, "Leave successful");
        return true;
    }
    XJStringA text;
    m_Sensor->GetError(text);
    notPresent = text.Find(kNotPresentText) >= 0;
    if (result == ERR_WARNING || result == ERR_SENSOR_ANSWER_WARNING) {
        Log(XJLOG_TRACE, kLocation, "Leave, Ignore ERR_WARNING/ERR_SENSOR_ANSWER_WARNING from ZKSensor::Open");
        return true;
    }
    for (const char* fatal : kFatalOpenTexts) {
        if (std::strncmp(text.c_str(), fatal, std::strlen(fatal)) == 0) {
            params.SetParameter("CA_AbortSerialSearch", int32_t(1), true);
            params.SetParameter("CA_AbortAnySearch", int32_t(1), true);
            Log(XJLOG_TRACE, kLocation,
                "Abort scanning this interface bescause it cannot be opened (set CA_AbortSerialSearch and "
                "CA_AbortAnySearch to true)");
            break;
        }
    }
    Log(XJLOG_TRACE, kLocation, "Leave, Cannot open interface: %s", text.c_str());
    m_Sensor->m_SensorErrorMsg.Error_SetText(text);
    return false;
}

// ---------------------------------------------------------------------------
// Serial body.

bool InterfaceScanner::Scanner::Varied(int dim) const
{
    const bool flags[kDims] = {m_ScanBaudrate, m_ScanByteSize, m_ScanParity, m_ScanStopbits, m_ScanSensorAdress};
    // A dimension without any value is not varied.
    return flags[dim] && m_Count[dim] > 0;
}

void InterfaceScanner::Scanner::SerialMode0()
{
    static const char* const kLocation = "InterfaceScanner::Scanner::ScanSerialThread";
    for (int dim = 0; dim < kDims; ++dim) {
        if (!m_Values[dim].empty()) {
            m_List[dim] = m_Values[dim].data();
            m_Count[dim] = int32(m_Values[dim].size());
            continue;
        }
        int32 count = 0;
        const int32* list = nullptr;
        switch (dim) {
        case kBaud:
            list = m_Sensor->GetSupportedBaudrates(count);
            break;
        case kByteSize:
            list = m_Sensor->GetSupportedByteSizes(count);
            break;
        case kParity:
            list = m_Sensor->GetSupportedParities(count);
            break;
        case kStopbits:
            list = m_Sensor->GetSupportedStopbits(count);
            break;
        default:
            list = m_Sensor->GetSupportedSensorAddresses(count);
            break;
        }
        m_List[dim] = list;
        m_Count[dim] = list ? count : 0;
    }
    int32 steps = 1;
    for (int dim = 0; dim < kDims; ++dim) {
        if (Varied(dim)) {
            steps *= m_Count[dim];
        }
    }
    m_ActStep.store(0);
    m_MaxSteps.store(steps < 1 ? 1 : steps);
    Log(XJLOG_TRACE, kLocation,
        "m_MaxSteps= %d: m_ScanBaudrate= %s, m_BaudrateCnt= %d, m_ScanByteSize= %s, m_ByteSizeCnt= %d, m_ScanParity= "
        "%s, m_ParityCnt= %d, m_ScanStopbits= %s, m_StopbitsCnt= %d, m_ScanSensorAdress= %s, m_AddressCnt= %d",
        int(m_MaxSteps.load()), BoolToText(m_ScanBaudrate), int(m_Count[kBaud]), BoolToText(m_ScanByteSize),
        int(m_Count[kByteSize]), BoolToText(m_ScanParity), int(m_Count[kParity]), BoolToText(m_ScanStopbits),
        int(m_Count[kStopbits]), BoolToText(m_ScanSensorAdress), int(m_Count[kAddress]));
}

void InterfaceScanner::Scanner::SelectSerialHWParam(ParamExchange& params)
{
    static const char* const kLocation = "InterfaceScanner::Scanner::SelectSerialHWParam";
    if (Varied(kBaud)) {
        const int32 value = m_List[kBaud][m_Index[kBaud]];
        params.SetParameter("IP_Baudrate", value, true);
        params.SetParameter("CP_NominalBaudrate", value, true);
        Log(XJLOG_TRACE, kLocation, "Set baudrate to %d", int(value));
    }
    if (Varied(kByteSize)) {
        const int32 value = m_List[kByteSize][m_Index[kByteSize]];
        params.SetParameter("IP_ByteSize", value, true);
        Log(XJLOG_TRACE, kLocation, "Set byte size to %d", int(value));
    }
    if (Varied(kParity)) {
        const int32 value = m_List[kParity][m_Index[kParity]];
        params.SetParameter("IP_Parity", value, true);
        Log(XJLOG_TRACE, kLocation, "Set parity to %d", int(value));
    }
    if (Varied(kStopbits)) {
        const int32 value = m_List[kStopbits][m_Index[kStopbits]];
        params.SetParameter("IP_Stopbits", value, true);
        Log(XJLOG_TRACE, kLocation, "Set stop bits to %d", int(value));
    }
    if (Varied(kAddress)) {
        const int32 value = m_List[kAddress][m_Index[kAddress]];
        params.SetParameter("IP_SensorAddress", value, true);
        Log(XJLOG_TRACE, kLocation, "Set sensor address to %d", int(value));
        ParamExchange defaults(XJStringA("Use_Defaults"));
        defaults.SetParameter("IP_SensorAddress", value, true);
        if (m_Sensor->SensorCommand(defaults) != ERR_NOERROR) {
            m_Sensor->ClearUnreadErrors(
                kLocation, XJStringA::FormatS("Use_Defaults (IP_SensorAddress=%d) failed", int(value)).c_str(), false);
        }
    }
}

bool InterfaceScanner::Scanner::SetSerialHWParam(ParamExchange& params)
{
    static const char* const kLocation = "InterfaceScanner::Scanner::SetSerialHWParam";
    SelectSerialHWParam(params);
    HWInterface* hw = m_Sensor->CmdHWDev();
    m_Sensor->SetHWParam(params, hw);
    if (!hw || hw->ApplyHWParams(params) != 0) {
        if (hw) {
            hw->ClearHWError();
        }
        Log(XJLOG_TRACE, kLocation, "Leave, ApplyHWParams failed, returned false");
        return false;
    }
    SleepMsOrAbort(5, &m_AbortEvent);
    hw->ClearBuffers(true, true);
    hw->ClearHWError();
    Log(XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}

bool InterfaceScanner::Scanner::IncSerialHWParam()
{
    static const int order[] = {kAddress, kStopbits, kParity, kByteSize, kBaud};
    for (int dim : order) {
        if (!Varied(dim)) {
            continue;
        }
        if (++m_Index[dim] < m_Count[dim]) {
            m_ActStep.fetch_add(1);
            return true;
        }
        m_Index[dim] = 0;
    }
    return false;
}

void InterfaceScanner::Scanner::SerialMode1(volatile XJThreadState* mode)
{
    static const char* const kLocation = "InterfaceScanner::Scanner::ScanSerialThread";
    ParamExchange params(m_Params);
    SelectSerialHWParam(params);
    if (!m_Sensor->IsSensorOpen()) {
        bool notPresent = false;
        if (!OpenInterface(params, notPresent)) {
            Log(XJLOG_TRACE, kLocation, "OpenInterface failed, set mode to XJThread::Done");
            XJStringA text;
            m_Sensor->GetError(text);
            // The reason goes in before the progress reaches its end: a caller that
            // sees 100 % reads the final status.
            XJAutoLock lock(*m_Lock);
            m_Status.FormatAppend("Failed to open: %s", text.c_str());
            m_ActStep.store(m_MaxSteps.load());
            SetDone(mode);
            return;
        }
    }
    if (SetSerialHWParam(params)) {
        const bool findSimilar = FlagOf(m_Params, "IP_FindSimilarSensors");
        if (m_Sensor->DetectSensor(params, findSimilar, nullptr) == ERR_NOERROR) {
            Log(XJLOG_TRACE, kLocation, "Device found, interface parameters:");
            params.LogParameters(m_LogFiles.get());
            if (const ParamExchange::Entry* nominal =
                    params.FindParameter("CP_NominalBaudrate", ParamExchange::INT32)) {
                params.SetParameter("IP_Baudrate", int32_t(nominal->GetInt()), true);
                params.RemoveParameter("CP_NominalBaudrate");
            }
            {
                XJAutoLock lock(*m_Lock);
                m_FinishedResults.push_back(params);
            }
            if (!ScanMultipleSensorAddresses()) {
                Log(XJLOG_TRACE, kLocation,
                    "ScanMultipleSensorAddresses returned false, set m_ActStep to m_MaxSteps (%d) and mode to "
                    "XJThread::Done",
                    int(m_MaxSteps.load()));
                XJAutoLock lock(*m_Lock);
                m_Status.Empty();
                m_ActStep.store(m_MaxSteps.load());
                SetDone(mode);
                return;
            }
        } else {
            XJStringA text;
            m_Sensor->GetError(text);
            Log(XJLOG_TRACE, kLocation, "Device not found: %s", text.c_str());
            if (FlagOf(params, "CA_AbortSerialSearch")) {
                m_ActStep.store(m_MaxSteps.load());
                Log(XJLOG_TRACE, kLocation, "Set mode to XJThread::Done (CA_AbortSerialSearch is true)");
                SetDone(mode);
                return;
            }
        }
    }
    if (!IncSerialHWParam()) {
        Log(XJLOG_TRACE, kLocation, "IncSerialHWParam returned false, set mode to XJThread::Done");
        XJAutoLock lock(*m_Lock);
        m_Status.Empty();
        m_ActStep.store(m_MaxSteps.load());
        SetDone(mode);
    }
}

void InterfaceScanner::Scanner::ScanSerialThread(void* userData, volatile XJThreadState* mode)
{
    static const char* const kLocation = "InterfaceScanner::Scanner::ScanSerialThread";
    Scanner* self = static_cast<Scanner*>(userData);
    const int current = mode->load();
    self->Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, mode= %d, m_ActStep= %d, m_MaxSteps= %d", userData, current,
              int(self->m_ActStep.load()), int(self->m_MaxSteps.load()));
    switch (current) {
    case XJThread::kStateStarting:
        self->SerialMode0();
        break;
    case XJThread::kStateRunning:
        self->SerialMode1(mode);
        break;
    case XJThread::kStateStopping:
        self->Finish(kLocation);
        return;
    default:
        break;
    }
    self->Log(XJLOG_TRACE, kLocation, "Leave");
}

// ---------------------------------------------------------------------------
// USB body.

void InterfaceScanner::Scanner::ScanUSBThread(void* userData, volatile XJThreadState* mode)
{
    static const char* const kLocation = "InterfaceScanner::Scanner::ScanUSBThread";
    Scanner* self = static_cast<Scanner*>(userData);
    const int current = mode->load();
    self->Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, mode= %d, m_ActStep= %d, m_MaxSteps= %d", userData, current,
              int(self->m_ActStep.load()), int(self->m_MaxSteps.load()));
    if (current == XJThread::kStateStarting) {
        self->m_ActStep.store(0);
        self->m_MaxSteps.store(kUsbInstances);
    } else if (current == XJThread::kStateRunning) {
        ParamExchange params(self->m_Params);
        params.SetParameter("IP_DeviceInstance", self->m_ActStep.load(), true);
        bool notPresent = false;
        if (self->OpenInterface(params, notPresent)) {
            if (self->m_Sensor->DetectSensor(params, FlagOf(self->m_Params, "IP_FindSimilarSensors"), nullptr) !=
                ERR_NOERROR) {
                XJStringA text;
                self->m_Sensor->GetError(text);
                self->Log(XJLOG_TRACE, kLocation, "No device found: %s", text.c_str());
            } else {
                self->Log(XJLOG_TRACE, kLocation, "Device found, interface parameters:");
                params.LogParameters(self->m_LogFiles.get());
                XJAutoLock lock(*self->m_Lock);
                self->m_FinishedResults.push_back(params);
            }
        }
        self->m_Sensor->Close();
        if (notPresent) {
            XJAutoLock lock(*self->m_Lock);
            self->m_Status.Empty();
            self->m_ActStep.store(self->m_MaxSteps.load());
            self->SetDone(mode);
        } else if (FlagOf(params, "CA_AbortAnySearch")) {
            self->m_ActStep.store(self->m_MaxSteps.load());
            self->Log(XJLOG_TRACE, kLocation, "Set mode to XJThread::Done (CA_AbortAnySearch= %s)", "true");
            self->SetDone(mode);
        } else if (self->m_ActStep.load() + 1 >= self->m_MaxSteps.load()) {
            self->Log(XJLOG_TRACE, kLocation, "Set mode to XJThread::Done (m_ActStep= %d, m_MaxSteps= %d)",
                      int(self->m_ActStep.load() + 1), int(self->m_MaxSteps.load()));
            XJAutoLock lock(*self->m_Lock);
            self->m_Status.Empty();
            self->m_ActStep.fetch_add(1);
            self->SetDone(mode);
        } else {
            self->m_ActStep.fetch_add(1);
        }
    } else if (current == XJThread::kStateStopping) {
        self->Finish(kLocation);
        return;
    }
    self->Log(XJLOG_TRACE, kLocation, "Leave");
}

// ---------------------------------------------------------------------------
// Network body.

void InterfaceScanner::Scanner::ScanEthernetThread(void* userData, volatile XJThreadState* mode)
{
    static const char* const kLocation = "InterfaceScanner::Scanner::ScanEthernetThread";
    Scanner* self = static_cast<Scanner*>(userData);
    const int current = mode->load();
    self->Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, mode= %d, m_ActStep= %d, m_MaxSteps= %d", userData, current,
              int(self->m_ActStep.load()), int(self->m_MaxSteps.load()));
    if (current == XJThread::kStateStarting) {
        self->m_PendingResults.clear();
        self->m_Browser = new UDPSensorBrowser(*self->m_LogFiles);
        self->m_Browser->SetSensor(self->m_Sensor);
        self->m_Browser->SetAbortEvent(&self->m_AbortEvent);
        ParamExchange params(self->m_Params);
        int32 steps = 0;
        if (self->m_Browser->Init(params) == ERR_NOERROR) {
            steps = self->m_Sensor->StartBrowseSensor(params, self->m_Browser);
        }
        self->m_ActStep.store(0);
        if (steps <= 0) {
            self->m_MaxSteps.store(0);
            // No lock: the scanner holds it while its Start waits for this
            // first call, and nobody sees this thread before Start returns.
            self->m_Status += "Start browsing sensors failed";
            self->Log(XJLOG_TRACE, kLocation, "UDPSensorBrowser::Init or ZKSensor::StartBrowseSensor failed: %s",
                      self->m_Browser->m_BrowserErrorMsg.GetText().c_str());
            self->SetDone(mode);
        } else {
            self->m_MaxSteps.store(steps);
        }
    } else if (current == XJThread::kStateRunning && self->m_Browser) {
        const int32 step = self->m_ActStep.load();
        std::vector<ParamExchange> pending;
        {
            XJAutoLock lock(*self->m_Lock);
            pending.swap(self->m_PendingResults);
        }
        if (self->m_Sensor->BrowseSensor(self->m_Browser, pending, step) != ERR_NOERROR) {
            XJStringA text;
            self->m_Sensor->GetError(text);
            XJAutoLock lock(*self->m_Lock);
            self->m_Status.FormatAppend("Browsing failed (%s), ", text.c_str());
            self->Log(XJLOG_TRACE, kLocation, "BrowseSensor failed: %s", text.c_str());
        }
        self->Log(XJLOG_TRACE, kLocation, "%zu device(s) found", pending.size());
        XJAutoLock lock(*self->m_Lock);
        self->m_PendingResults.swap(pending);
        ErrorMsg ignored;
        self->CopySensorToResult(false, ignored);
        if (step + 1 < self->m_MaxSteps.load()) {
            self->m_ActStep.store(step + 1);
        } else {
            self->CopySensorToResult(true, ignored);
            if (self->m_Status.Find("failed") < 0) {
                self->m_Status.Empty();
            }
            self->m_ActStep.store(self->m_MaxSteps.load());
            self->SetDone(mode);
        }
    } else if (current == XJThread::kStateStopping) {
        self->Finish(kLocation);
        return;
    }
    self->Log(XJLOG_TRACE, kLocation, "Leave");
}

void InterfaceScanner::Scanner::Log(unsigned level, const char* location, const char* format, ...)
{
    if (!m_LogFiles || !m_LogFiles->IsLogging(kThreadLogType, level)) {
        return;
    }
    va_list args;
    va_start(args, format);
    m_LogFiles->LogV(kThreadLogType, level, location, format, args);
    va_end(args);
}
