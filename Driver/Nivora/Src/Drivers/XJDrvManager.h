// Keeps the drivers of one interface class: one driver per device name,
// created for its first user, shared by the others, deleted with its last
// user. Each driver gets a read thread ("NVL" + device name) that fetches
// the device's data and hands it to every user sensor.
//
// Lock order: the manager lock, then the driver's port lock, then its error
// lock. The read thread takes no manager lock: users are added and removed
// only while it is suspended.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/XJAutoLock.h"
#include "Base/XJString.h"
#include "Base/XJThread.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"
#include "Src/Drivers/XJDrv.h"

#include <functional>
#include <memory>
#include <new>
#include <vector>

class HWSensorHooks;
class ParamExchange;
class XJLogFileList;

class XJDrvManager {
public:
    // Thread priority that starts no read thread (drivers read by a timer).
    static constexpr int kNoReadThread = -2147483647 - 1;
    static constexpr int kThreadStopMs = 10000;
    // The channel number a serial sensor without an RS-485 address uses.
    static constexpr int32 kNoChannel = 2147483647;

    struct USER {
        HWSensorHooks* owner;  // not owned
        int32 channel;
    };

    class DRIVER {
    public:
        DRIVER(const XJStringA& deviceName, XJDrv* driver);
        ~DRIVER();
        DRIVER(const DRIVER&) = delete;
        DRIVER& operator=(const DRIVER&) = delete;

        // kNoReadThread stops the thread; any other value starts it with
        // that priority and names it. False when the start fails.
        bool StartThread(int priority);
        // One read cycle; only mode 1 does work.
        void DrvReadThread(int mode);
        static void ThreadCallback(void* entry, volatile XJThreadState* state);

        // Runs fn with the read thread suspended (when one runs).
        template <typename Fn>
        void WithThreadSuspended(Fn fn)
        {
            const bool suspended = m_Thread.Suspend();
            fn();
            if (suspended) {
                m_Thread.Resume();
            }
        }

        XJStringA m_DeviceName;
        XJThread m_Thread;
        std::unique_ptr<XJDrv> m_Driver;
        std::vector<std::unique_ptr<USER>> m_Users;
        // The read thread told the users that the device went away.
        bool m_GoneReported = false;
    };

    XJDrvManager();
    virtual ~XJDrvManager();
    XJDrvManager(const XJDrvManager&) = delete;
    XJDrvManager& operator=(const XJDrvManager&) = delete;

    // Allocates the class's driver with logList and opens the device from
    // params; on failure the reason is in m_ErrorMsg and the result is null.
    virtual XJDrv* NewDriver(ParamExchange& params, XJLogFileList& logList) = 0;

    // NewDriver for driver class Drv: allocText is the error of a failed
    // allocation. With lockDriverErrors the driver's error is taken under its
    // error lock (drivers whose open path reports through that lock).
    template <typename Drv>
    XJDrv* NewDriverOf(ParamExchange& params, XJLogFileList& logList, const char* location, const char* allocText,
                       bool lockDriverErrors = false)
    {
        Drv* driver = new (std::nothrow) Drv(logList);
        if (!driver) {
            m_ErrorMsg.SetError(ERR_CANNOT_OPEN, location, allocText);
            return nullptr;
        }
        if (!driver->OpenDevice(params)) {
            if (lockDriverErrors) {
                XJAutoLock errorLock(driver->m_ErrorLock);
                m_ErrorMsg.Move(driver->m_ErrorMsg);
            } else {
                m_ErrorMsg.Move(driver->m_ErrorMsg);
            }
            delete driver;
            return nullptr;
        }
        return driver;
    }

    // Shares or creates the driver for CP_DeviceName and registers owner
    // with CP_ChannelNumber. Null on failure, the reason in m_ErrorMsg; the
    // caller takes it from there while it holds the manager lock.
    XJDrv* UseDriver(ParamExchange& params, XJLogFileList& logList, HWSensorHooks* owner, int threadPriority);
    // Removes owner's user entry; the last user's release stops the read
    // thread and deletes the driver. logList's files leave a driver that stays.
    void ReleaseDriver(XJDrv* driver, int32 channel, XJLogFileList& logList, HWSensorHooks* owner);
    // The channel number of owner's user entry becomes value.
    void SetUserValue(XJDrv* driver, int32 value, HWSensorHooks* owner);

    bool AddUser(XJDrv* driver, HWSensorHooks* owner, int32 channel);
    bool RemoveUserAt(XJDrv* driver, int index);
    // By owner (when not null), else by channel; -1 when absent.
    int FindUser(XJDrv* driver, HWSensorHooks* owner, int32 channel);
    // Runs fn while the driver's read thread rests between two read cycles,
    // so that nothing reaches its users meanwhile (a cycle in progress ends
    // first); fn runs all the same when the driver has no such thread.
    void WithReadingHeld(XJDrv* driver, const std::function<void()>& fn);

    // For tests and diagnostics.
    int DriverCount();
    int UserCount(XJDrv* driver);
    unsigned ReadThreadId(XJDrv* driver);

    XJCriticalSection m_Lock;
    ErrorMsg m_ErrorMsg;

protected:
    // Starts a new entry's read thread (DRIVER::StartThread); tests replace it.
    virtual bool StartDriverThread(DRIVER& entry, int priority) { return entry.StartThread(priority); }
    DRIVER* FindEntry(XJDrv* driver);
    void RemoveEntry(DRIVER* entry);

    std::vector<std::unique_ptr<DRIVER>> m_Drivers;
};
