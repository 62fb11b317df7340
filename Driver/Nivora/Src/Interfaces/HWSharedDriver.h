// Base of the hardware interfaces whose device is a driver (class Drv) that
// they share, through a driver manager, with the interfaces of the other
// sensors on the same device. Derived provides Drv* GetDriver() const.
#pragma once

#include "Src/Drivers/XJDrvManager.h"
#include "Src/Interfaces/HWInterface.h"

template <typename Derived, typename Drv>
class HWSharedDriver : public HWInterface {
public:
    using HWInterface::HWInterface;

    // The driver's log files follow the interface's.
    void AddHWLogFile(XJLogFileList& logList) override
    {
        HWInterface::AddHWLogFile(logList);
        if (Drv* driver = Driver()) {
            driver->AddDrvLogFile(logList, false);
        }
    }

    void RemoveHWLogFile(XJLogFileList& logList) override
    {
        if (Drv* driver = Driver()) {
            driver->RemoveDrvLogFile(logList);
        }
        HWInterface::RemoveHWLogFile(logList);
    }

    bool IsOpen() const override { return Driver() != nullptr && HWInterface::IsOpen(); }

    bool UsesSameDevice(const HWInterface* other) const override
    {
        const Derived* same = dynamic_cast<const Derived*>(other);
        Drv* driver = Driver();
        return same && driver && same->GetDriver() == driver;
    }

protected:
    // Under the manager's lock: the device's driver with this interface as a
    // user, or null with the reason moved into m_HWErrorMsgMain (missingText
    // when the manager gave none). isOpen tells whether the device is open.
    template <typename IsOpenFn>
    Drv* UseOpenDriver(XJDrvManager& manager, ParamExchange& driverParams, int threadPriority, int32 channel,
                       IsOpenFn isOpen, const char* location, const char* missingText)
    {
        XJDrv* shared = manager.UseDriver(driverParams, *m_HWLogs, m_Owner, threadPriority);
        Drv* driver = dynamic_cast<Drv*>(shared);
        if (XJDrv::IsValid(driver) && isOpen(*driver)) {
            return driver;
        }
        if (shared) {
            manager.ReleaseDriver(shared, channel, *m_HWLogs, m_Owner);
        }
        if (!manager.m_ErrorMsg.HasError()) {
            manager.m_ErrorMsg.SetError(ERR_CANNOT_OPEN, location, missingText);
        }
        m_HWErrorMsgMain.Move(manager.m_ErrorMsg);
        return nullptr;
    }

    // The pairing rules every sync check shares; sensorChannelOk tells
    // whether the channel may be synchronised at all.
    void CheckSyncPair(const char* location, int sensorChannel, int syncMasterChannel, bool sensorChannelOk)
    {
        if (sensorChannel == syncMasterChannel) {
            m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, location,
                                      "This channel cannot be synchronized with itself!");
        } else if (!sensorChannelOk) {
            m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, location,
                                      "Synchronization only for sensor channels allowed!");
        }
    }

    // The driver's half of SetupSyncMaster, once the pairing was allowed.
    int ApplySyncMaster(const char* location, int sensorChannel, int syncMasterChannel)
    {
        Drv* driver = Driver();
        if (sensorChannel != -1 && driver) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, location, "sensorChannel= %d, syncMasterChannel= %d", sensorChannel,
                  syncMasterChannel);
            if (!driver->SetSyncMasterChannel(sensorChannel, syncMasterChannel)) {
                m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, location,
                                          "This channel is already a synchronization master channel for another "
                                          "channel or the specified master channel has already another "
                                          "synchronization master channel!");
            }
        }
        return VerifyNoHWError();
    }

private:
    Drv* Driver() const { return static_cast<const Derived*>(this)->GetDriver(); }
};
