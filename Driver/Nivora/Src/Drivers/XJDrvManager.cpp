/*
 * Shares one driver among all users of the same device name and runs a read thread for it that
 * hands received data and errors to those users. UseDriver finds or creates the entry and adds a
 * user; ReleaseDriver takes the user out and, after the last one, stops the thread and deletes the
 * driver. m_Lock guards the list of entries. The read thread walks an entry's user list without
 * that lock, so once the thread runs, the list is changed only while the thread is suspended.
 */
#include "Src/Drivers/XJDrvManager.h"

#include "Base/ParamExchange.h"
#include "Base/XJAutoLock.h"
#include "Base/XJLogFile.h"
#include "Src/Drivers/HWSensorHooks.h"

#include <cstring>

namespace {

const char* const kUseLocation = "XJDrvManager::UseDriver";
const char* const kThreadLocation = "XJDrvManager::DRIVER::DrvReadThread";

}  // namespace

XJDrvManager::DRIVER::DRIVER(const XJStringA& deviceName, XJDrv* driver) : m_DeviceName(deviceName), m_Driver(driver) {}

XJDrvManager::DRIVER::~DRIVER()
{
    // The read cycle uses m_Driver and m_Users, so the thread is stopped before the members are
    // destroyed.
    m_Thread.Stop(kThreadStopMs);
}

bool XJDrvManager::DRIVER::StartThread(int priority)
{
    // With kNoReadThread the entry works without a thread; that counts as success, so UseDriver
    // keeps the driver.
    if (priority == kNoReadThread) {
        m_Thread.Stop(kThreadStopMs);
        return true;
    }
    if (!m_Thread.Start(&DRIVER::ThreadCallback, this, priority)) {
        return false;
    }
    XJStringA name;
    name.Format("NVL%s", m_DeviceName.c_str());
    m_Thread.SetName(name.c_str());
    return true;
}

void XJDrvManager::DRIVER::ThreadCallback(void* entry, volatile XJThreadState* state)
{
    if (entry && state) {
        // The state is read once per call: a change during a cycle does not cut it short.
        static_cast<DRIVER*>(entry)->DrvReadThread(state->load());
    }
}

// One read cycle when mode is 1; any other mode only writes the two trace lines. Errors are
// gathered in a local message that appends, so several errors of one cycle reach the users
// together.
void XJDrvManager::DRIVER::DrvReadThread(int mode)
{
    XJDrv* driver = m_Driver.get();
    if (!XJDrv::IsValid(driver)) {
        return;
    }
    driver->DrvLog(XJLOG_TRACE, kThreadLocation, "Enter, this= %lpPtr, mode= %d", static_cast<void*>(this), mode);
    if (mode == 1) {
        ErrorMsg local(&driver->m_LogList);
        local.m_DuplicateMode = ERRMSG_APPEND;
        if (driver->PreReadData()) {
            driver->ReadData();
            // The last bytes of a device that went away are its users'
            // before they learn of the loss, and the gone port's own
            // errors come after it.
            const bool gone = driver->DeviceGone() && !m_GoneReported;
            if (!gone) {
                driver->CheckError(local);
            }
            for (const std::unique_ptr<USER>& user : m_Users) {
                size_t len = 0;
                double time = 0.0;
                const uint8* data = driver->GetReceivedData(user->channel, len, time);
                // A user without an owner is skipped here and in the loops below, but it still
                // holds its channel.
                if (data && len > 0 && user->owner) {
                    // The driver hears whether more of the answer is due before the owner handles
                    // the data, because the owner may send its next command from there.
                    driver->SlaveDataExpected(user->owner->ExpectsMoreAnswerData(data, len));
                    // The first user that receives data takes the errors along.
                    user->owner->DataReceived(data, len, time, local);
                }
            }
            if (gone) {
                for (const std::unique_ptr<USER>& user : m_Users) {
                    if (user->owner) {
                        user->owner->InterfaceClosed(nullptr);
                        // Set only once an owner was really told, so with no owner present the
                        // report is tried again in the next cycle.
                        m_GoneReported = true;
                    }
                }
                driver->CheckError(local);
            }
        }
        if (local.HasError()) {
            // No user received data this cycle: every user gets the errors.
            bool delivered = false;
            for (const std::unique_ptr<USER>& user : m_Users) {
                if (!user->owner) {
                    continue;
                }
                // Each user gets its own copy, so one that empties the message leaves the text
                // whole for the next.
                ErrorMsg copy;
                copy.m_DuplicateMode = ERRMSG_APPEND;
                copy.m_ErrorText = local.m_ErrorText;
                user->owner->DataReceived(nullptr, 0, 0.0, copy);
                delivered = true;
            }
            if (!delivered) {
                // Nobody to tell yet: the next cycle's CheckError brings them again.
                driver->m_ErrorMsg.Move(local);
            }
        }
        // Runs even when PreReadData returned false, so a subclass must cope with an end that had
        // no read before it.
        driver->ReadDataDone();
    }
    driver->DrvLog(XJLOG_TRACE, kThreadLocation, "Leave");
}

XJDrvManager::XJDrvManager()
{
    m_ErrorMsg.m_DuplicateMode = ERRMSG_KEEP_FIRST;
    m_ErrorMsg.m_pOwnerLock = &m_Lock;
}

XJDrvManager::~XJDrvManager()
{
    XJAutoLock lock(m_Lock);
    for (std::unique_ptr<DRIVER>& entry : m_Drivers) {
        if (!entry->m_Thread.Stop(kThreadStopMs)) {
            // A read call that never returns still uses the entry.
            entry.release();
        }
    }
    m_Drivers.clear();
    m_ErrorMsg.m_pOwnerLock = nullptr;
}

XJDrv* XJDrvManager::UseDriver(ParamExchange& params, XJLogFileList& logList, HWSensorHooks* owner, int threadPriority)
{
    XJStringA deviceName;
    int32 channel = 0;
    bool ok = params.ExtractParameter("CP_DeviceName", deviceName, m_ErrorMsg, true);
    // The call stands before "&& ok" so that the channel is checked even when the device name was
    // already refused.
    ok = params.ExtractParameter("CP_ChannelNumber", channel, -1, 2147483647, m_ErrorMsg, true) && ok;
    logList.SetLogTypeName(XJDrv::kLogType, XJDrv::kLogTypeName);
    logList.Log(XJDrv::kLogType, XJLOG_TRACE, kUseLocation, "Enter, this= %lpPtr, threadPriority= %d",
                static_cast<void*>(this), threadPriority);
    if (!ok) {
        return nullptr;
    }

    XJAutoLock lock(m_Lock);
    DRIVER* entry = nullptr;
    for (const std::unique_ptr<DRIVER>& e : m_Drivers) {
        // Names match byte for byte and case counts: "ttyS1" and "ttyS10" differ in length,
        // "ttyS1" and "TTYS1" in content, and each gets a driver of its own.
        if (e->m_DeviceName.GetLength() == deviceName.GetLength() &&
            std::memcmp(e->m_DeviceName.c_str(), deviceName.c_str(), size_t(deviceName.GetLength())) == 0) {
            entry = e.get();
            break;
        }
    }
    if (!entry) {
        XJDrv* driver = NewDriver(params, logList);
        if (!driver) {
            return nullptr;
        }
        // The entry owns the driver from here on, so removing the entry also deletes the driver.
        m_Drivers.push_back(std::make_unique<DRIVER>(deviceName, driver));
        entry = m_Drivers.back().get();
        // The first user goes in before the read thread runs: suspending a
        // running thread waits for its read cycle, and under the manager's
        // lock that would make opens of other devices wait in turn.
        entry->m_Users.push_back(std::make_unique<USER>(USER{owner, channel}));
        if (!StartDriverThread(*entry, threadPriority)) {
            m_ErrorMsg.SetLastWinError(ERR_CANNOT_OPEN, kUseLocation, "StartThread failed");
            // No driver stays behind without its read thread.
            RemoveEntry(entry);
            return nullptr;
        }
        logList.Log(XJDrv::kLogType, XJLOG_TRACE, kUseLocation, "Read thread started");
        logList.Log(XJDrv::kLogType, XJLOG_TRACE, kUseLocation, "Leave, returned %lpPtr", static_cast<void*>(driver));
        return driver;
    }
    // Channel -1 may be held by many users at once. Any other number is unique per device: with
    // channel 3 taken, a second request for 3 fails, while another -1 is accepted. The thread
    // priority plays no part here, as the thread was set up with the first user.
    if (channel != -1) {
        for (const std::unique_ptr<USER>& user : entry->m_Users) {
            if (user->channel == channel) {
                XJStringA text;
                text.Format("Specified channel/sensor (%d) of device already in use!", channel);
                m_ErrorMsg.SetError(ERR_CANNOT_OPEN, kUseLocation, text);
                entry->m_Driver->RemoveDrvLogFile(logList);
                return nullptr;
            }
        }
    }
    entry->WithThreadSuspended([&] { entry->m_Users.push_back(std::make_unique<USER>(USER{owner, channel})); });
    XJDrv* driver = entry->m_Driver.get();
    logList.Log(XJDrv::kLogType, XJLOG_TRACE, kUseLocation, "Leave, returned %lpPtr", static_cast<void*>(driver));
    return driver;
}

// The user is found by its owner alone, and one call removes at most one entry, so an owner that
// was added twice has to release twice.
void XJDrvManager::ReleaseDriver(XJDrv* driver, int32 /*channel*/, XJLogFileList& logList, HWSensorHooks* owner)
{
    XJAutoLock lock(m_Lock);
    DRIVER* entry = FindEntry(driver);
    if (!entry) {
        return;
    }
    entry->WithThreadSuspended([&] {
        for (auto it = entry->m_Users.begin(); it != entry->m_Users.end(); ++it) {
            if ((*it)->owner == owner) {
                entry->m_Users.erase(it);
                break;
            }
        }
    });
    if (!entry->m_Users.empty()) {
        // The driver stays; the released sensor's log files may go away.
        driver->RemoveDrvLogFile(logList);
        return;
    }
    RemoveEntry(entry);
}

// Gives the owner's first user entry a new channel, which the next read cycle passes to
// GetReceivedData.
void XJDrvManager::SetUserValue(XJDrv* driver, int32 value, HWSensorHooks* owner)
{
    XJAutoLock lock(m_Lock);
    DRIVER* entry = FindEntry(driver);
    if (!entry) {
        return;
    }
    entry->WithThreadSuspended([&] {
        for (const std::unique_ptr<USER>& user : entry->m_Users) {
            if (user->owner == owner) {
                user->channel = value;
                break;
            }
        }
    });
}

bool XJDrvManager::AddUser(XJDrv* driver, HWSensorHooks* owner, int32 channel)
{
    XJAutoLock lock(m_Lock);
    DRIVER* entry = FindEntry(driver);
    if (!entry) {
        return false;
    }
    entry->WithThreadSuspended([&] { entry->m_Users.push_back(std::make_unique<USER>(USER{owner, channel})); });
    return true;
}

// Indexes come from FindUser and shift when an earlier user is removed. The driver stays open even
// when its last user goes this way; ReleaseDriver is what closes it.
bool XJDrvManager::RemoveUserAt(XJDrv* driver, int index)
{
    XJAutoLock lock(m_Lock);
    DRIVER* entry = FindEntry(driver);
    if (!entry || index < 0 || size_t(index) >= entry->m_Users.size()) {
        return false;
    }
    entry->WithThreadSuspended([&] { entry->m_Users.erase(entry->m_Users.begin() + index); });
    return true;
}

int XJDrvManager::FindUser(XJDrv* driver, HWSensorHooks* owner, int32 channel)
{
    XJAutoLock lock(m_Lock);
    DRIVER* entry = FindEntry(driver);
    if (!entry) {
        return -1;
    }
    for (size_t i = 0; i < entry->m_Users.size(); ++i) {
        const USER& user = *entry->m_Users[i];
        // A given owner decides alone and the channel is ignored; the channel is compared only
        // when owner is null.
        if (owner ? user.owner == owner : user.channel == channel) {
            return int(i);
        }
    }
    return -1;
}

// Runs fn between two read cycles. For a driver that is not in the list there is no thread to
// hold, and fn runs all the same. The manager's lock is held throughout, so a long fn also delays
// opens and releases of other devices.
void XJDrvManager::WithReadingHeld(XJDrv* driver, const std::function<void()>& fn)
{
    XJAutoLock lock(m_Lock);
    DRIVER* entry = FindEntry(driver);
    if (!entry) {
        fn();
        return;
    }
    entry->WithThreadSuspended(fn);
}

int XJDrvManager::DriverCount()
{
    XJAutoLock lock(m_Lock);
    return int(m_Drivers.size());
}

int XJDrvManager::UserCount(XJDrv* driver)
{
    XJAutoLock lock(m_Lock);
    DRIVER* entry = FindEntry(driver);
    return entry ? int(entry->m_Users.size()) : 0;
}

unsigned XJDrvManager::ReadThreadId(XJDrv* driver)
{
    XJAutoLock lock(m_Lock);
    DRIVER* entry = FindEntry(driver);
    return entry ? entry->m_Thread.GetThreadId() : 0u;
}

// The caller holds m_Lock, and the returned pointer is good only as long as it does. The driver
// pointer is just compared, so one that was already released simply finds no entry.
XJDrvManager::DRIVER* XJDrvManager::FindEntry(XJDrv* driver)
{
    if (!driver) {
        return nullptr;
    }
    for (const std::unique_ptr<DRIVER>& e : m_Drivers) {
        if (e->m_Driver.get() == driver) {
            return e.get();
        }
    }
    return nullptr;
}

// Called under m_Lock, with the thread not suspended, since it is stopped here.
void XJDrvManager::RemoveEntry(DRIVER* entry)
{
    for (auto it = m_Drivers.begin(); it != m_Drivers.end(); ++it) {
        if (it->get() != entry) {
            continue;
        }
        if (!entry->m_Thread.Stop(kThreadStopMs)) {
            // Deleting the driver under a read call that has not returned
            // would pull the device from under it; the entry is given up.
            entry->m_Driver->DrvLog(XJLOG_CRITICAL, "XJDrvManager::ReleaseDriver",
                                    "Read thread of %s did not stop, driver left open", entry->m_DeviceName.c_str());
            // Gives up ownership, so the erase below removes an empty pointer and the driver lives
            // on for the thread.
            it->release();
        }
        m_Drivers.erase(it);
        return;
    }
}
