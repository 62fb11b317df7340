#include "Src/Finder/InterfaceScanner.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Base/XJNetAdapter.h"
#include "Base/XJNetAdapterAddress.h"
#include "Src/Core/SensorTypes.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Finder/UDPSensorBrowser.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned kScannerLogType = XJLOGTYPE_MIDDLE;
constexpr int32 kMaxSensorType = NUMBER_OF_SENSORS;
constexpr int32 kMultiSensor = 57;
constexpr int kAbortWaitMs = 25000;
// Highest CP_FoundCount; also the highest path bit of the merged flags.
constexpr int32 kMaxFoundCount = 30;
// A new entry is counted in IA_Found only after this long (ms) while the
// search still runs.
constexpr double kFoundDelayMs = 250.0;

const char* const kSwitches[] = {"IP_ScanHWRS232",      "IP_ScanHWQJ8669", "IP_ScanHWTCPIP",     "IP_ScanHWQJ8662",
                                 "IP_ScanHWQJ8662_ETH", "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"};

// Path data of a merged entry, one line per path.
const char* const kPathTexts[] = {"SA_LocalPhysicalAddress", "SA_LocalIPAddress", "SA_LocalSubnetMask",
                                  "SA_LocalDefaultGateway",  "SA_DHCPServer",     "SA_LocalAdapterDescription"};

XJStringA TextOf(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* entry = params.FindParameter(name, ParamExchange::STRING);
    return entry ? entry->m_StringValue : XJStringA();
}

int32 IntOf(const ParamExchange& params, const char* name, int32 fallback)
{
    const ParamExchange::Entry* entry = params.FindParameter(name, ParamExchange::INT32);
    return entry ? int32(entry->GetInt()) : fallback;
}

// The path bits of a new answer moved to path n; none past bit 30, so no
// bit ever reaches the sign.
int32 PathBits(int32 value, int32 n)
{
    if (n < 0 || n > kMaxFoundCount) {
        return 0;
    }
    const uint32 shifted = (uint32(value) & 1u) << uint32(n);
    return int32(shifted & 0x7FFFFFFFu);
}

}  // namespace

bool IsKnownPathText(const XJStringA& merged, const XJStringA& found)
{
    const std::string all(merged.c_str());
    const std::string text(found.c_str());
    auto lines = [](const std::string& t) {
        std::vector<std::string> out;
        size_t start = 0;
        while (start <= t.size()) {
            const size_t end = t.find("\r\n", start);
            out.push_back(t.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 2;
        }
        return out;
    };
    if (text.empty()) {
        return true;
    }
    const std::vector<std::string> known = lines(all);
    for (const std::string& line : lines(text)) {
        if (std::find(known.begin(), known.end(), line) == known.end()) {
            return false;
        }
    }
    return true;
}

InterfaceScanner::InterfaceScanner(XJLogFileList& sensorLogs)
    : m_ScannerErrorMsg(&sensorLogs), m_LogFiles(new XJLogFileList(sensorLogs))
{
    m_ScannerErrorMsg.m_pOwnerLock = &m_ErrorLock;
    Log(XJLOG_TRACE, "InterfaceScanner::InterfaceScanner", "Enter, this= %lpPtr", static_cast<void*>(this));
}

InterfaceScanner::~InterfaceScanner()
{
    StopAll("InterfaceScanner::Abort");
    Clean();
    m_AllResults.clear();
    m_LogFiles->RemoveAll();
    m_LogFiles.reset();
    m_ScannerErrorMsg.m_pOwnerLock = nullptr;
}

// ---------------------------------------------------------------------------
// Search.

ERR_CODE InterfaceScanner::StartScan(ParamExchange& paramIn)
{
    static const char* const kLocation = "InterfaceScanner::StartScan";
    int32 type = 0;
    CHECK_SCANNER_ERROR(type = paramIn.ExtractParameter("IP_SensorType", 1, kMaxSensorType, m_ScannerErrorMsg));
    XJStringA typeName;
    CHECK_SCANNER_ERROR(typeName = paramIn.ExtractParameter("IP_SensorTypeName", m_ScannerErrorMsg));
    bool findSimilar = false;
    CHECK_SCANNER_ERROR(findSimilar = paramIn.ExtractParameterBool("IP_FindSimilarSensors", false, m_ScannerErrorMsg));
    bool switches[7] = {};
    for (int i = 0; i < 7; ++i) {
        CHECK_SCANNER_ERROR(switches[i] = paramIn.ExtractParameterBool(kSwitches[i], true, m_ScannerErrorMsg));
    }
    bool asInterface = false;
    CHECK_SCANNER_ERROR(asInterface =
                            paramIn.ExtractParameterBool("CP_OpenSensorAsInterface", false, m_ScannerErrorMsg));
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, sensorType= %d, findSimilarSensors= %s", static_cast<void*>(this),
        int(type), BoolToText(findSimilar));

    XJAutoLock lock(m_Lock);
    if (IsRunning()) {
        Log(XJLOG_ERROR, kLocation, "Leave, returned ERR_FUNCTION_NOT_SUPPORTED");
        return m_ScannerErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, "Scanning already in progress");
    }
    Clean();
    m_AllResults.clear();
    m_AdaptersEnumerated = false;
    m_AdapterNumbers.clear();
    m_AdapterSerials.clear();
    m_AdapterPorts.clear();

    const auto switchOf = [&switches](int32 kind) {
        switch (kind) {
        case kRS232:
            return switches[0];
        case kQJ8669:
            return switches[1];
        case kTCPIP:
            return switches[2];
        case kQJ8662:
            return switches[3];
        case kQJ8662_ETH:
            return switches[4];
        case kWinUSB:
            return switches[5];
        case kQJ8669_USB:
            return switches[6];
        default:
            return false;  // never scanned
        }
    };

    ErrorMsg firstError;
    ZKSensor* spare = nullptr;
    ERR_CODE result = ERR_NOERROR;
    for (int32 kind = 1; kind <= kLastKind && result == ERR_NOERROR; ++kind) {
        if (AllocSensorInstance(type, spare, asInterface) != ERR_NOERROR) {
            break;
        }
        if (!switchOf(kind) || !spare->IsInterfaceSupported(kind)) {
            continue;
        }
        ParamExchange local;
        local.SetParameter("IP_SensorType", type, true);
        local.SetParameter("IP_SensorTypeName", typeName, true);
        local.SetParameter("IP_AutomaticMode", int32_t(0), true);
        local.SetParameter("IP_FindSimilarSensors", int32_t(findSimilar ? 1 : 0), true);
        local.SetParameter("IP_InterfaceIdx", kind, true);
        local.MarkParameterUsed("IP_InterfaceIdx");
        local.SetParameter("IP_Interface", XJStringA(ZKSensor::InterfaceNameFromIndex(kind)), true);
        result = ScanKind(kind, type, local, paramIn, spare, firstError);
    }
    CloseAndDeleteSensor(spare);
    if (!m_ScannerErrorMsg.HasError() && firstError.HasError()) {
        m_ScannerErrorMsg.Move(firstError);
    }
    Log(XJLOG_TRACE, kLocation, "Leave, returned VerifyNoScannerError()");
    return VerifyNoScannerError();
}

ERR_CODE InterfaceScanner::AllocSensorInstance(int32 type, ZKSensor*& sensor, bool asInterface)
{
    static const char* const kLocation = "InterfaceScanner::AllocSensorInstance";
    if (type == kMultiSensor) {
        return m_ScannerErrorMsg.SetError(ERR_CANNOT_OPEN, kLocation, "SensorFinder for MultiSensor is not allowed");
    }
    if (sensor) {
        return ERR_NOERROR;
    }
    sensor = ZKSensor::CreateSensor(type, m_LogFiles.get());
    if (!sensor) {
        return m_ScannerErrorMsg.SetError(
            ERR_CANNOT_OPEN, kLocation,
            XJStringA::FormatS("Sensor instance for sensor %d cannot be allocated", int(type)));
    }
    ParamExchange defaults(XJStringA("Use_Defaults"));
    defaults.SetParameter("CP_OpenSensorAsInterface", int32_t(asInterface ? 1 : 0), true);
    sensor->SensorCommand(defaults);
    // Its result does not matter; nor does a refusal stay as an error.
    sensor->m_SensorErrorMsg.Clear();
    return ERR_NOERROR;
}

ERR_CODE InterfaceScanner::AddNewScanner(ZKSensor*& sensor, ParamExchange& local, ThreadBody body,
                                         const XJStringA& threadName)
{
    static const char* const kLocation = "InterfaceScanner::AddNewScanner";
    const int32 priority = IntOf(local, "CP_ThreadPriority", 0);
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, sensor= %lpPtr, threadName= %s, priority= %d",
        static_cast<void*>(this), static_cast<void*>(sensor), threadName.c_str(), int(priority));
    Scanner* scanner = nullptr;
    try {
        scanner = new Scanner(sensor, &m_Lock, *m_LogFiles, local);
    } catch (...) {
        Log(XJLOG_ERROR, kLocation, "Leave, Error: ERR_CANNOT_OPEN, return nullptr");
        return m_ScannerErrorMsg.SetError(ERR_CANNOT_OPEN, kLocation, "Scanner instance cannot be created");
    }
    scanner->SetAdditionalParameters(local, m_ScannerErrorMsg);
    if (!scanner->Start(body, threadName.c_str())) {
        // The object does not own the sensor until its thread runs.
        scanner->m_Sensor = nullptr;
        delete scanner;
        Log(XJLOG_ERROR, kLocation, "Leave, Error: ERR_CANNOT_OPEN, return nullptr");
        return m_ScannerErrorMsg.SetError(ERR_CANNOT_OPEN, kLocation, "Scanner thread cannot be started");
    }
    m_Threads.push_back(scanner);
    sensor = nullptr;
    Log(XJLOG_TRACE, kLocation, "Leave, ThreadID=%u, returned %lpPtr", scanner->m_Thread.GetThreadId(),
        static_cast<void*>(scanner));
    return VerifyNoScannerError();
}

bool InterfaceScanner::IsRunning()
{
    for (Scanner* scanner : m_Threads) {
        if (scanner->Progress() < 100.0) {
            return true;
        }
    }
    return false;
}

void InterfaceScanner::Clean()
{
    Log(XJLOG_TRACE, "InterfaceScanner::Clean", "Enter, this= %lpPtr, #ScanThreads= %zu", static_cast<void*>(this),
        m_Threads.size());
    std::vector<Scanner*> threads;
    threads.swap(m_Threads);
    for (Scanner* scanner : threads) {
        delete scanner;
    }
}

ERR_CODE InterfaceScanner::VerifyNoScannerError()
{
    if (!m_ScannerErrorMsg.HasError()) {
        return ERR_NOERROR;
    }
    Log(XJLOG_CRITICAL, "InterfaceScanner::VerifyNoScannerError", "Unexpected error occured: %s",
        m_ScannerErrorMsg.GetText().c_str());
    return m_ScannerErrorMsg.GetErrorCode();
}

// ---------------------------------------------------------------------------
// Progress and results.

bool InterfaceScanner::FindSameSensor(const ParamExchange& entry, size_t& index) const
{
    if (TextOf(entry, "IP_Interface") != XJStringA("TCP/IP")) {
        return false;
    }
    const ParamExchange::Entry* family = entry.FindParameter("IP_AddressFamily", ParamExchange::INT32);
    for (size_t i = 0; i < m_AllResults.size(); ++i) {
        const ParamExchange& candidate = m_AllResults[i];
        if (TextOf(candidate, "IP_Interface") != XJStringA("TCP/IP")) {
            continue;
        }
        const ParamExchange::Entry* otherFamily = candidate.FindParameter("IP_AddressFamily", ParamExchange::INT32);
        if (family && otherFamily && family->GetInt() != otherFamily->GetInt()) {
            continue;
        }
        const char* key = nullptr;
        if (entry.FindParameter("SA_UUID", ParamExchange::STRING) &&
            candidate.FindParameter("SA_UUID", ParamExchange::STRING)) {
            key = "SA_UUID";
        } else if (entry.FindParameter("SA_MacAddress", ParamExchange::STRING) &&
                   candidate.FindParameter("SA_MacAddress", ParamExchange::STRING)) {
            key = "SA_MacAddress";
        } else {
            continue;
        }
        const XJStringA mine = TextOf(entry, key);
        if (!mine.IsEmpty() && mine == TextOf(candidate, key)) {
            index = i;
            return true;
        }
    }
    return false;
}

ERR_CODE InterfaceScanner::CopyResult()
{
    static const char* const kLocation = "InterfaceScanner::CopyResult";
    for (Scanner* scanner : m_Threads) {
        for (ParamExchange& found : scanner->m_FinishedResults) {
            size_t index = 0;
            if (!FindSameSensor(found, index)) {
                Log(XJLOG_TRACE, kLocation, "Add new sensor at index %zu", m_AllResults.size());
                ParamExchange entry(found);
                entry.CopyParameters(scanner->m_Params, false);
                entry.RemoveParameter("IP_EventChar");
                entry.SetParameter("CP_Timestamp", GetSystemTimeMs(), true);
                entry.SetParameter("CP_FoundCount", int32_t(1), true);
                m_AllResults.push_back(entry);
                continue;
            }
            Log(XJLOG_TRACE, kLocation, "Sensor already found, integrate it");
            ParamExchange& existing = m_AllResults[index];
            int32 n = IntOf(existing, "CP_FoundCount", 0);
            n = n < 0 ? 0 : (n > kMaxFoundCount ? kMaxFoundCount : n);
            bool known = true;
            for (const char* name : kPathTexts) {
                const XJStringA newText = TextOf(found, name);
                const XJStringA oldText = TextOf(existing, name);
                if (std::strcmp(name, "SA_DHCPServer") == 0 && newText.IsEmpty() && oldText.IsEmpty()) {
                    continue;
                }
                if (!IsKnownPathText(oldText, newText)) {
                    known = false;
                }
            }
            const bool newDHCP = IntOf(found, "SA_LocalDHCPEnabled", 0) != 0;
            const bool oldDHCP = IntOf(existing, "SA_LocalDHCPEnabled", 0) != 0;
            if (known && newDHCP == oldDHCP) {
                continue;
            }
            for (const char* name : kPathTexts) {
                XJStringA text = TextOf(existing, name);
                text += "\r\n";
                text += TextOf(found, name);
                text.TrimLeft();
                text.TrimRight();
                existing.SetParameter(name, text, true);
            }
            // One bit per path, OR-ed in: a path beyond bit 30 sets none.
            existing.SetParameter("SA_LocalDHCPEnabled",
                                  int32_t(IntOf(existing, "SA_LocalDHCPEnabled", 0) |
                                          PathBits(IntOf(found, "SA_LocalDHCPEnabled", 0), n)),
                                  true);
            existing.SetParameter("SA_SensorAccessible",
                                  int32_t(IntOf(existing, "SA_SensorAccessible", 0) |
                                          PathBits(IntOf(found, "SA_SensorAccessible", 0), n)),
                                  true);
            existing.SetParameter("CP_FoundCount", int32_t(n + 1 > kMaxFoundCount ? kMaxFoundCount : n + 1), true);
        }
        scanner->m_FinishedResults.clear();
    }
    return VerifyNoScannerError();
}

ERR_CODE InterfaceScanner::GetProgress(ParamExchange& out)
{
    static const char* const kLocation = "InterfaceScanner::GetProgress";
    XJAutoLock lock(m_Lock);
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    XJStringA status = m_ScanStatus;
    double progress = 100.0;
    for (Scanner* scanner : m_Threads) {
        status.TrimRight();
        status += "\n";
        status += scanner->m_Status;
        const double p = scanner->Progress();
        if (p < progress) {
            progress = p;
        }
    }
    CHECK_SCANNER_ERROR(CopyResult());
    int32 found = 0;
    if (progress >= 100.0) {
        found = int32(m_AllResults.size());
    } else {
        const double now = GetSystemTimeMs();
        for (const ParamExchange& entry : m_AllResults) {
            const ParamExchange::Entry* stamp = entry.FindParameter("CP_Timestamp", ParamExchange::DOUBLE);
            if (!stamp || now - stamp->GetDouble() > kFoundDelayMs) {
                ++found;
            }
        }
    }
    out.SetParameter("IA_Progress", progress, true);
    out.SetParameter("IA_Found", found, true);
    out.SetParameter("IA_ScanStatus", status, true);
    Log(XJLOG_TRACE, kLocation, "Leave, progress= %.1f, %zu devices found", progress, size_t(found));
    return VerifyNoScannerError();
}

ERR_CODE InterfaceScanner::GetResult(ParamExchange& paramExchange)
{
    static const char* const kLocation = "InterfaceScanner::GetResult";
    XJAutoLock lock(m_Lock);
    CHECK_SCANNER_ERROR(CopyResult());
    int32 index = 0;
    CHECK_SCANNER_ERROR(
        index = paramExchange.ExtractParameter("IP_Index", 0, int32(m_AllResults.size()) - 1, m_ScannerErrorMsg));
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, index= %d", static_cast<void*>(this), int(index));
    paramExchange.RemoveAll();
    paramExchange.CopyParameters(m_AllResults[size_t(index)], true);
    paramExchange.RemoveParameter("IP_AutomaticMode");
    paramExchange.RemoveParameter("SA_CompleteAnswer");
    paramExchange.RemoveParameter("S_Command");
    paramExchange.RemoveParametersWithPrefix("CA_");
    paramExchange.RemoveParametersWithPrefix("CP_");
    paramExchange.RemoveParametersWithPrefix("IO_");
    paramExchange.SetParameter("CP_ClearSendParameters", int32_t(0), true);
    Log(XJLOG_TRACE, kLocation, "Leave, returned VerifyNoScannerError()");
    return VerifyNoScannerError();
}

// ---------------------------------------------------------------------------
// Stopping.

void InterfaceScanner::StopAll(const char* location)
{
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr", static_cast<void*>(this));
    for (Scanner* scanner : m_Threads) {
        if (!scanner->Abort(0)) {
            m_ScannerErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, location, "Cannot start aborting scan on a thread");
        }
    }
    // One deadline for all threads: they stop in parallel.
    XJExactTimeDiff deadline{double(kAbortWaitMs)};
    for (Scanner* scanner : m_Threads) {
        const int remaining = int(deadline.GetRemainingTime());
        if (!scanner->Abort(remaining > 1 ? remaining : 1)) {
            m_ScannerErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, location, "Cannot finish aborting scan on a thread");
        }
    }
}

ERR_CODE InterfaceScanner::Abort()
{
    static const char* const kLocation = "InterfaceScanner::Abort";
    ErrorMsg before;
    before.Move(m_ScannerErrorMsg);
    StopAll(kLocation);
    const ERR_CODE result = m_ScannerErrorMsg.HasError() ? ERR_FUNCTION_NOT_SUPPORTED : ERR_NOERROR;
    Log(XJLOG_TRACE, kLocation, "Leave, returned %s", GetErrorCodeName(result));
    return result;
}

// ---------------------------------------------------------------------------
// IP configuration.

ERR_CODE InterfaceScanner::SetIPConfig(ParamExchange& paramExchange)
{
    static const char* const kLocation = "InterfaceScanner::SetIPConfig";
    int32 type = 0;
    CHECK_SCANNER_ERROR(type = paramExchange.ExtractParameter("IP_SensorType", 1, kMaxSensorType, m_ScannerErrorMsg));
    XJAutoLock lock(m_Lock);
    if (IsRunning()) {
        Log(XJLOG_ERROR, kLocation, "Leave, returned ERR_FUNCTION_NOT_SUPPORTED");
        return m_ScannerErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, "Scanning already in progress");
    }
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, sensorType= %d", static_cast<void*>(this), int(type));
    Clean();
    ZKSensor* sensor = nullptr;
    CHECK_SCANNER_ERROR(AllocSensorInstance(type, sensor, false));
    // The sensor classes take the computer's usable local IPv4 addresses
    // themselves (UDPSensorBrowser::CollectLocalIPv4Addresses).
    const ERR_CODE result = sensor->SetIPConfig(paramExchange);
    if (result != ERR_NOERROR) {
        Log(XJLOG_TRACE, kLocation, "Leave, ZKSensor::SetIPConfig returned %s", GetErrorCodeName(result));
        m_ScannerErrorMsg.Move(sensor->m_SensorErrorMsg);
        if (!m_ScannerErrorMsg.HasError()) {
            m_ScannerErrorMsg.SetError(result, kLocation, "ZKSensor::SetIPConfig failed");
        }
    }
    CloseAndDeleteSensor(sensor);
    Log(XJLOG_TRACE, kLocation, "Leave, returned %s", GetErrorCodeName(result));
    return result == ERR_NOERROR ? VerifyNoScannerError() : m_ScannerErrorMsg.GetErrorCode();
}

// ---------------------------------------------------------------------------
// Log files, logging.

void InterfaceScanner::AddScannerLogFile(XJLogFileList& logList, bool alreadyOwn)
{
    if (!alreadyOwn) {
        m_LogFiles->AddLogFiles(logList);
    }
    m_ScannerErrorMsg.AddErrLogFile(&logList);
    XJAutoLock lock(m_Lock);
    for (Scanner* scanner : m_Threads) {
        scanner->AddScannerLogFile(logList);
    }
}

void InterfaceScanner::RemoveScannerLogFile(XJLogFileList& logList)
{
    {
        XJAutoLock lock(m_Lock);
        for (Scanner* scanner : m_Threads) {
            scanner->RemoveScannerLogFile(logList);
        }
    }
    m_ScannerErrorMsg.RemoveErrLogFile(&logList);
    m_LogFiles->RemoveLogFiles(logList);
}

bool InterfaceScanner::Logs(unsigned level) const
{
    return m_LogFiles && m_LogFiles->IsLogging(kScannerLogType, level);
}

void InterfaceScanner::Log(unsigned level, const char* location, const char* format, ...)
{
    if (!Logs(level)) {
        return;
    }
    va_list args;
    va_start(args, format);
    m_LogFiles->LogV(kScannerLogType, level, location, format, args);
    va_end(args);
}

ERR_CODE InterfaceScanner::ShowScannerError(const char* file, int line, const char* statement)
{
    XJAutoLock lock(m_ErrorLock);
    Log(XJLOG_ERROR, "CHECK_SCANNER_ERROR macro", "Error in file '%s' line %d at '%s', error text: %s",
        file ? file : "", line, statement ? statement : "", m_ScannerErrorMsg.m_ErrorText.c_str());
    return m_ScannerErrorMsg.GetErrorCode();
}
