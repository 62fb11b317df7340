#include "Src/Drivers/FTDIDrv.h"

#include "Base/XJAutoLock.h"
#include "Platform/PlatformDevices.h"
#include "Platform/PlatformError.h"
#include "Platform/PlatformLock.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace {

// The device list of the FTDI library is process-wide: enumeration, the
// port lookup and opening are serialised by one lock. It is independent of
// the drivers' own locks and may be taken while a caller holds them.
XJCriticalSection& FtdiLibraryLock()
{
    static XJCriticalSection* const lock = new XJCriticalSection;
    return *lock;
}

// Whether the library is usable: -1 not known, 0 no, 1 yes; valid for the
// back end of g_AvailableGeneration.
std::atomic<int> g_Available{-1};
std::atomic<uint32> g_AvailableGeneration{0};

bool IsOpenHandle(Platform::FtdiHandle h)
{
    return h != nullptr && h != Platform::FtdiInvalidHandle();
}

void StaticLog(XJLogFileList* logs, unsigned level, const char* location, const char* format, ...)
{
    if (!logs || !logs->IsLogging(XJDrv::kLogType, level)) {
        return;
    }
    va_list args;
    va_start(args, format);
    logs->LogV(XJDrv::kLogType, level, location, format, args);
    va_end(args);
}

bool AllDigits(const XJStringA& s)
{
    if (s.IsEmpty()) {
        return false;
    }
    for (int i = 0; i < s.GetLength(); ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
    }
    return true;
}

// Digits without leading zeros ("0" stays), so that numbers of any length
// compare without conversion.
const char* SignificantDigits(const XJStringA& s)
{
    const char* p = s.c_str();
    while (p[0] == '0' && p[1] != 0) {
        ++p;
    }
    return p;
}

}  // namespace

FTDIDrv::FTDIDrv(XJLogFileList& logList) : XJDrv(logList), m_Handle(Platform::FtdiInvalidHandle()), m_LastStatus(0) {}

FTDIDrv::~FTDIDrv()
{
    CloseDevice();
}

bool FTDIDrv::IsDriverAvailable()
{
    const uint32 generation = Platform::GetFtdiBackendGeneration();
    int state = g_Available.load();
    if (state >= 0 && g_AvailableGeneration.load() == generation) {
        return state == 1;
    }
    // Concurrent first calls compute the same answer.
    state = Platform::GetFtdiBackend().IsAvailable() ? 1 : 0;
    g_AvailableGeneration.store(generation);
    g_Available.store(state);
    return state == 1;
}

bool FTDIDrv::EnumDevices(const char* product, uint32& count, std::vector<uint32>* deviceNumbers,
                          std::vector<XJStringA>* serialNumbers, std::vector<XJStringA>* portNames, XJLogFileList* logs)
{
    static const char* const kLocation = "FTDIDrv::EnumDevices";
    const char* wanted = product ? product : "";
    StaticLog(logs, XJLOG_TRACE, kLocation, "Enter, product= %s", wanted);
    count = 0;
    if (!IsDriverAvailable()) {
        StaticLog(logs, XJLOG_TRACE, kLocation, "Leave, IsDriverAvailable returned false");
        return false;
    }
    Platform::FtdiBackend& ftdi = Platform::GetFtdiBackend();
    XJAutoLock lock(FtdiLibraryLock());
    uint32 devices = 0;
    if (ftdi.CreateDeviceInfoList(&devices) != Platform::kFtOk) {
        StaticLog(logs, XJLOG_TRACE, kLocation, "Leave, FT_CreateDeviceInfoList failed");
        return false;
    }
    for (uint32 i = 0; i < devices; ++i) {
        char serial[Platform::kFtdiTextLength] = {0};
        char description[Platform::kFtdiTextLength] = {0};
        FT_HANDLE handle = Platform::FtdiInvalidHandle();
        if (ftdi.GetDeviceInfoDetail(i, serial, description, &handle) != Platform::kFtOk) {
            StaticLog(logs, XJLOG_TRACE, kLocation, "Leave, FT_GetDeviceInfoDetail (%u) failed", i);
            return false;
        }
        serial[Platform::kFtdiTextLength - 1] = 0;
        description[Platform::kFtdiTextLength - 1] = 0;
        if (std::strcmp(description, wanted) != 0) {
            StaticLog(logs, XJLOG_TRACE, kLocation, "Skip FTDI device because of different description ('%s'!='%s')",
                      wanted, description);
            continue;
        }
        ++count;
        if (deviceNumbers) {
            deviceNumbers->push_back(i);
        }
        if (serialNumbers) {
            serialNumbers->push_back(XJStringA(serial));
        }
        if (portNames) {
            int32 port = 0;
            XJStringA name;
            if (GetComPortNumber(i, handle, port)) {
                name.Format("COM%d", port);
            } else {
                name = "Unknown";
            }
            portNames->push_back(name);
        }
    }
    StaticLog(logs, XJLOG_TRACE, kLocation, "Leave, numDevs= %u", count);
    return true;
}

bool FTDIDrv::FindDeviceByPort(uint32& deviceNumber, const char* product, const XJStringA& portName,
                               XJLogFileList* logs)
{
    uint32 count = 0;
    std::vector<uint32> numbers;
    std::vector<XJStringA> ports;
    if (!EnumDevices(product, count, &numbers, nullptr, &ports, logs)) {
        return false;
    }
    for (size_t i = 0; i < numbers.size() && i < ports.size(); ++i) {
        if (ports[i].CompareBinary(portName) == 0) {
            deviceNumber = numbers[i];
            return true;
        }
    }
    return false;
}

bool FTDIDrv::GetDeviceNumberByIndex(uint32& deviceNumber, const char* product, uint32 index, XJLogFileList* logs)
{
    uint32 count = 0;
    std::vector<uint32> numbers;
    if (!EnumDevices(product, count, &numbers, nullptr, nullptr, logs) || index >= numbers.size()) {
        return false;
    }
    deviceNumber = numbers[index];
    return true;
}

bool FTDIDrv::SameSerialNumber(const XJStringA& a, const XJStringA& b)
{
    if (AllDigits(a) && AllDigits(b)) {
        return std::strcmp(SignificantDigits(a), SignificantDigits(b)) == 0;
    }
    return a.CompareBinary(b) == 0;
}

bool FTDIDrv::FindDeviceBySerialNumber(uint32& deviceNumber, const char* product, const XJStringA& serialNumber,
                                       XJLogFileList* logs)
{
    uint32 count = 0;
    std::vector<uint32> numbers;
    std::vector<XJStringA> serials;
    if (!EnumDevices(product, count, &numbers, &serials, nullptr, logs)) {
        return false;
    }
    for (size_t i = 0; i < numbers.size() && i < serials.size(); ++i) {
        if (SameSerialNumber(serials[i], serialNumber)) {
            deviceNumber = numbers[i];
            return true;
        }
    }
    return false;
}

bool FTDIDrv::GetDescriptionOfComPort(XJStringA& description, const char* devicePath)
{
    if (!devicePath || !*devicePath) {
        return false;
    }
    for (const Platform::SerialPortInfo& port : Platform::ListSerialPorts()) {
        if (port.devicePath == devicePath && port.driver == "ftdi_sio") {
            description = XJStringA(port.product.c_str(), int(port.product.size()));
            return true;
        }
    }
    return false;
}

bool FTDIDrv::GetDescriptionByComPort(XJStringA& description, int32 comPort)
{
    if (!IsDriverAvailable()) {
        return false;
    }
    Platform::FtdiBackend& ftdi = Platform::GetFtdiBackend();
    XJAutoLock lock(FtdiLibraryLock());
    uint32 devices = 0;
    if (ftdi.CreateDeviceInfoList(&devices) != Platform::kFtOk) {
        return false;
    }
    for (uint32 i = 0; i < devices; ++i) {
        char text[Platform::kFtdiTextLength] = {0};
        FT_HANDLE handle = Platform::FtdiInvalidHandle();
        if (ftdi.GetDeviceInfoDetail(i, nullptr, text, &handle) != Platform::kFtOk) {
            return false;
        }
        text[Platform::kFtdiTextLength - 1] = 0;
        int32 port = 0;
        if (GetComPortNumber(i, handle, port) && port == comPort) {
            description = text;
            return true;
        }
    }
    return false;
}

bool FTDIDrv::GetComPortNumber(uint32 deviceIndex, FT_HANDLE handle, int32& port)
{
    if (!IsDriverAvailable()) {
        return false;
    }
    Platform::FtdiBackend& ftdi = Platform::GetFtdiBackend();
    if (IsOpenHandle(handle)) {
        return ftdi.GetComPortNumber(handle, &port) == Platform::kFtOk;
    }
    XJAutoLock lock(FtdiLibraryLock());
    FT_HANDLE own = Platform::FtdiInvalidHandle();
    if (ftdi.Open(deviceIndex, &own) != Platform::kFtOk || !IsOpenHandle(own)) {
        return false;
    }
    int32 value = 0;
    const bool read = ftdi.GetComPortNumber(own, &value) == Platform::kFtOk;
    const bool closed = ftdi.Close(own) == Platform::kFtOk;
    if (read) {
        port = value;
    }
    return read && closed;
}

bool FTDIDrv::OpenDevice(ParamExchange& params)
{
    static const char* const kLocation = "FTDIDrv::OpenDevice";
    if (!IsValid(this)) {
        return false;
    }
    if (IsDeviceOpen()) {
        return true;
    }
    XJStringA product;
    int32 deviceNumber = 0;
    bool ok = params.ExtractParameter("CP_Product", product, m_ErrorMsg, true);
    ok = params.ExtractParameter("CP_DeviceNumber", deviceNumber, 0, 2147483647, m_ErrorMsg, true) && ok;
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, product= %s, ftdiDeviceNumber= %u", this, product.c_str(),
           uint32(deviceNumber));
    if (!ok) {
        DrvLog(XJLOG_TRACE, kLocation, "Leave, returned false");
        return false;
    }
    FT_HANDLE handle = Platform::FtdiInvalidHandle();
    uint32 status = Platform::kFtDeviceNotFound;
    // A missing library fails here as a failed open does.
    Platform::SetLastError(0);
    if (IsDriverAvailable()) {
        XJAutoLock lock(FtdiLibraryLock());
        status = Platform::GetFtdiBackend().Open(uint32(deviceNumber), &handle);
    } else {
        Platform::SetLastError(Platform::kErrorFileNotFound);
    }
    m_LastStatus.store(status);
    if (status != Platform::kFtOk || !IsOpenHandle(handle)) {
        m_ErrorMsg.SetLastWinError(ERR_CANNOT_OPEN, kLocation, "FTDIDrv::FT_Open");
        DrvLog(XJLOG_TRACE, kLocation, "Leave, FT_Open returned= %u, returned false", status);
        return false;
    }
    m_Handle.store(handle);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, retuned true");
    return true;
}

void FTDIDrv::CloseDevice()
{
    static const char* const kLocation = "FTDIDrv::CloseDevice";
    if (!IsValid(this)) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    FT_HANDLE handle = m_Handle.exchange(Platform::FtdiInvalidHandle());
    if (IsOpenHandle(handle)) {
        uint32 status = Platform::GetFtdiBackend().Close(handle);
        m_LastStatus.store(status);
        if (status != Platform::kFtOk) {
            DrvLog(XJLOG_CRITICAL, kLocation, "FT_Close returned= %u", status);
        }
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave");
}

bool FTDIDrv::IsDeviceOpen() const
{
    return IsValid(this) && IsOpenHandle(m_Handle.load());
}

uint32 FTDIDrv::DataAvail()
{
    static const char* const kLocation = "FTDIDrv::DataAvail";
    if (!IsDeviceOpen()) {
        return 0;
    }
    uint32 queued = 0;
    uint32 status = Platform::GetFtdiBackend().GetQueueStatus(m_Handle.load(), &queued);
    m_LastStatus.store(status);
    if (status != Platform::kFtOk) {
        DrvLog(XJLOG_CRITICAL, kLocation, "FT_GetQueueStatus returned= %u", status);
        return 0;
    }
    return queued;
}

bool FTDIDrv::Read(void* data, uint32& len)
{
    static const char* const kLocation = "FTDIDrv::Read";
    if (!IsDeviceOpen() || !data) {
        len = 0;
        return false;
    }
    const uint32 queued = DataAvail();
    if (m_LastStatus.load() != Platform::kFtOk) {
        len = 0;
        return false;
    }
    const uint32 wanted = std::min(len, queued);
    uint32 read = 0;
    uint32 status = Platform::kFtOk;
    if (wanted > 0) {
        status = Platform::GetFtdiBackend().Read(m_Handle.load(), data, wanted, &read);
    }
    m_LastStatus.store(status);
    len = std::min(read, wanted);
    if (status != Platform::kFtOk) {
        DrvLog(XJLOG_CRITICAL, kLocation, "FT_Read returned= %u", status);
        return false;
    }
    return true;
}

bool FTDIDrv::Write(const void* data, uint32& len)
{
    static const char* const kLocation = "FTDIDrv::Write";
    if (!IsDeviceOpen() || (!data && len > 0)) {
        len = 0;
        return false;
    }
    const uint32 wanted = len;
    uint32 written = 0;
    uint32 status = Platform::GetFtdiBackend().Write(m_Handle.load(), data, wanted, &written);
    m_LastStatus.store(status);
    if (status != Platform::kFtOk) {
        DrvLog(XJLOG_CRITICAL, kLocation, "FT_Write returned= %u", status);
    } else if (written != wanted) {
        DrvLog(XJLOG_CRITICAL, kLocation, "FT_Write should write %u bytes, %u bytes written", wanted, written);
    }
    len = std::min(written, wanted);
    return status == Platform::kFtOk;
}

bool FTDIDrv::SetLatencyTimer(uint8 ms)
{
    static const char* const kLocation = "FTDIDrv::SetLatencyTimer";
    if (!IsDeviceOpen()) {
        return true;
    }
    uint32 status = Platform::GetFtdiBackend().SetLatencyTimer(m_Handle.load(), ms);
    m_LastStatus.store(status);
    if (status != Platform::kFtOk) {
        DrvLog(XJLOG_CRITICAL, kLocation, "FT_SetLatencyTimer returned= %u", status);
    }
    return status == Platform::kFtOk;
}

bool FTDIDrv::SetUSBParameters(uint32 inTransferSize, uint32 outTransferSize)
{
    static const char* const kLocation = "FTDIDrv::SetUSBParameters";
    if (!IsDeviceOpen()) {
        return true;
    }
    uint32 status = Platform::GetFtdiBackend().SetUSBParameters(m_Handle.load(), inTransferSize, outTransferSize);
    m_LastStatus.store(status);
    if (status != Platform::kFtOk) {
        DrvLog(XJLOG_CRITICAL, kLocation, "FT_SetUSBParameters returned= %u", status);
    }
    return status == Platform::kFtOk;
}

bool FTDIDrv::ClearCommError(uint32* errors, FT_LINE_STATUS* status)
{
    static const char* const kLocation = "FTDIDrv::ClearCommError";
    if (!IsDeviceOpen()) {
        return false;
    }
    uint32 flags = 0;
    FT_LINE_STATUS local;
    if (!Platform::GetFtdiBackend().ClearCommError(m_Handle.load(), &flags, &local)) {
        DrvLog(XJLOG_CRITICAL, kLocation, "FT_ClearCommError returned false");
        return false;
    }
    if (errors) {
        *errors = flags;
    }
    if (status) {
        *status = local;
    }
    return true;
}
