// The update of the controller boxes (R-Pak, WYE) on USB: into the boot
// loader (the box restarts and is reopened), every flash and FPGA image,
// back into the firmware (restart, reopen), factory defaults.
#include "Src/Firmware/UpdateFirmware.h"

#include "Src/Core/ZKSensor.h"

namespace {

const char* const kUsbLocation = "UpdateFirmware::UpdateThread";

}  // namespace

void UpdateFirmware::RunBoxSequence()
{
    auto trace = [this](const char* format, auto... args) {
        Log(SENSORLOG_MIDDLE, XJLOG_TRACE, kUsbLocation, format, args...);
    };
    auto fail = [this](const char* text) { IncProgress(m_CompleteProgress, text); };
    // The updater is being deleted (the sensor closes): a cut-short wait
    // must not lead into reopening the box.
    auto stopped = [this]() {
        if (!IsStopRequested()) {
            return false;
        }
        m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kUsbLocation, "Firmware update was stopped");
        IncProgress(m_CompleteProgress, "Update failed (update stopped)");
        return true;
    };

    bool bootLoader = false;
    XJStringA version("unknown");
    int32 instanceNumber = 0;

    trace("R-Pak/WYE: Calling IsBootLoaderActive (1.)");
    if (IsBootLoaderActive(bootLoader, nullptr, &version) != ERR_NOERROR) {
        fail("Update failed (at checking bootloader status)");
        return;
    }
    if (!bootLoader) {
        IncProgress(0.0, "Activating Bootloader");
        trace("R-Pak/WYE: Calling ActivateBootLoader");
        if (ActivateBootLoader() != ERR_NOERROR || BeginUSBReconnect(instanceNumber) != ERR_NOERROR) {
            fail("Update failed (at activating bootloader)");
            return;
        }
        SleepWithProgress(m_BootLoaderStartTime);
        if (stopped()) {
            return;
        }
        trace("R-Pak/WYE: Calling FinishUSBReconnect (1.)");
        if (FinishUSBReconnect(instanceNumber) != ERR_NOERROR) {
            // The box may still be starting its boot loader: one more try,
            // without the first attempt's error.
            m_UpdateFirmwareErrorMsg.Clear();
            SleepWithProgress(m_BootLoaderStartTime);
            if (stopped()) {
                return;
            }
            if (FinishUSBReconnect(instanceNumber) != ERR_NOERROR) {
                fail("Update failed (connecting to device failed in bootloader mode)");
                return;
            }
        }
        trace("R-Pak/WYE: Calling IsBootLoaderActive (2.)");
        if (IsBootLoaderActive(bootLoader, nullptr, &version) != ERR_NOERROR) {
            fail("Update failed (bootloader state cannot be retrieved)");
            return;
        }
        if (!bootLoader) {
            // Nothing failed as a command, but the box is not where the
            // images can go: the update must not end without an error.
            m_UpdateFirmwareErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kUsbLocation,
                                              "Cannot activate boot loader at controller");
            fail("Cannot activate boot loader at controller");
            return;
        }
    }
    IncProgress(0.0, XJStringA::FormatS("Bootloader version is %s", version.c_str()).c_str());

    for (size_t i = 0; i < m_FirmwareParts.size(); ++i) {
        const FirmwarePart& part = m_FirmwareParts[i];
        switch (part.GetType()) {
        case FirmwarePart::MOT_BL:
        case FirmwarePart::MOT_FW:
        case FirmwarePart::PAR_SYS:
        case FirmwarePart::PAR_INI:
        case FirmwarePart::BIN:
            trace("R-Pak/WYE: Calling UpdateMOT_BIN_PAR (%d)", int(i));
            if (UpdateMOT_BIN_PAR(part) != ERR_NOERROR) {
                fail("Update failed (at writing MOT/BIN/PAR file)");
                return;
            }
            break;
        case FirmwarePart::VME:
            trace("R-Pak/WYE: Calling UpdateVME (%zu)", i);
            if (UpdateVME(part) != ERR_NOERROR) {
                fail("Update failed (at writing VME file)");
                return;
            }
            break;
        default:
            break;
        }
    }

    IncProgress(0.0, "Restarting R-Pak/WYE");
    trace("R-Pak/WYE: Calling ResetDevice");
    instanceNumber = 0;
    if (ResetDevice() != ERR_NOERROR || BeginUSBReconnect(instanceNumber) != ERR_NOERROR) {
        fail("Update failed (at resetting device)");
        return;
    }
    SleepWithProgress(m_DeviceRestartTime);
    if (stopped()) {
        return;
    }
    trace("R-Pak/WYE: Calling FinishUSBReconnect (2.)");
    if (FinishUSBReconnect(instanceNumber) != ERR_NOERROR) {
        fail("Update failed (at reconnecting to device after update)");
        return;
    }
    IncProgress(m_FactoryDefaultsTime, "Set factory defaults");
    trace("Calling SetFactoryDefaults");
    if (SetFactoryDefaults() != ERR_NOERROR) {
        fail("Update failed (at setting factory defaults)");
        return;
    }
    IncProgress(m_CompleteProgress, "Update successfully finished");
}
