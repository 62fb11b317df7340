// Base of the low-level device drivers: one XJDrv per physical device (a
// serial port, an interface card, an adapter), shared by the hardware
// interfaces of all sensors on it through a driver manager (XJDrvManager.h).
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/XJLogFile.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>

class XJDrv {
public:
    // Log type of every driver line.
    static constexpr unsigned kLogType = XJLOGTYPE_DRIVER;
    static constexpr const char* kLogTypeName = "Driver type";

    static constexpr uint8 kStateDestroyed = 0;
    static constexpr uint8 kStateValid = 1;

    // One synchronisable channel of a device (SyncChannel.h).
    template <typename T>
    class SyncChannel;

    explicit XJDrv(XJLogFileList& logList);
    virtual ~XJDrv();
    XJDrv(const XJDrv&) = delete;
    XJDrv& operator=(const XJDrv&) = delete;

    virtual void AddDrvLogFile(XJLogFileList& list, bool typeNameOnly);
    virtual void RemoveDrvLogFile(XJLogFileList& list);
    // Start of a read cycle; false skips reading and delivery.
    virtual bool PreReadData();
    virtual void ReadData();
    // Moves pending device and line errors into out.
    virtual void CheckError(ErrorMsg& out);
    // Bytes received for the user with that channel since the last cycle;
    // null or len 0 when none (channel -1 gets none).
    virtual const uint8* GetReceivedData(int channel, size_t& len, double& timestamp);
    // The owner's answer after a delivery: more data expected or not.
    virtual void SlaveDataExpected(bool expected);
    // End of a read cycle: what was delivered is dropped.
    virtual void ReadDataDone();
    // The device went away (unplugged, the other side of a pty closed); the
    // manager then tells every user once that its interface was closed.
    virtual bool DeviceGone() const { return false; }

    // Present and not destroyed; every caller checks this first.
    static bool IsValid(const XJDrv* driver) { return driver && driver->m_State.load() == kStateValid; }
    bool IsMasterSlave() const { return m_MasterSlave.load(); }

    // Log lines with type 16; nothing for an invalid driver.
    void DrvLog(unsigned level, const char* location, const char* format, ...);
    void DrvLogV(unsigned level, const char* location, const char* format, va_list args);
    void DrvLogText(unsigned level, const char* location, const char* text);
    void DrvLogData(unsigned level, const char* location, const char* tag, int count, const void* data);
    bool IsLogging(unsigned level) const { return m_LogList.IsLogging(kLogType, level); }

    XJLogFileList m_LogList;
    // Lock order: a manager's lock, then the port lock, then the error lock.
    // Serialises every call on the device handle. Card and adapter drivers
    // use it as their register lock.
    XJCriticalSection m_PortLock;
    // Held by a sensor for a whole command exchange (the interfaces'
    // LockCommandChannel); the read thread never takes it. Card and adapter
    // drivers use it as their data lock.
    XJCriticalSection m_CommandLock;
    // Owner lock of m_ErrorMsg.
    XJCriticalSection m_ErrorLock;
    std::atomic<uint8> m_State;
    ErrorMsg m_ErrorMsg;
    // Serial drivers: the line is read only after a command was written.
    std::atomic<bool> m_MasterSlave;
};
