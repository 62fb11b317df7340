// Sequence of the serial boot-loader sensors (PRK8836, BKT, PRK1266): boot
// loader, one XMODEM transfer, restart.
#include "Src/Firmware/UpdateFirmware.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Interfaces/HWInterface.h"

namespace {

const char* const kSsLocation = "UpdateFirmware::UpdateThread";
const char* const kSsTransferOk = "Firmware transfer result: OK";
constexpr double kSsPromptWaitMs = 10000.0;

}  // namespace

void UpdateFirmware::RunSerialSensorSequence()
{
    const int32 type = m_Sensor.SensorType();
    auto fail = [this](const char* text) { IncProgress(m_CompleteProgress, text); };
    auto trace = [this](const char* text) { Log(SENSORLOG_MIDDLE, XJLOG_TRACE, kSsLocation, "%s", text); };

    if (type == 72) {
        trace("PRK1266: Calling DisableDataOutInterface");
        if (DisableDataOutInterface() != ERR_NOERROR) {
            return fail("Update failed (at command OUTPUT)");
        }
    } else {
        trace("PRK8836, PRK1266, BKT: Calling IsBootLoaderActive (1.)");
        bool active = false;
        if (IsBootLoaderActive(active) != ERR_NOERROR) {
            return fail("Update failed (at checking bootloader status)");
        }
        if (!active) {
            IncProgress(0.0, "Activating Bootloader");
            if (SetDefaultBaudrate() != ERR_NOERROR) {
                return fail("Update failed (at setting default baudrate)");
            }
            trace("PRK8836, BKT: Calling StartUpdate");
            if (StartUpdate() != ERR_NOERROR) {
                return fail("Update failed (at activating bootloader)");
            }
        } else {
            trace("PRK8836, BKT: Calling StartUpdate");
            if (StartUpdate() != ERR_NOERROR) {
                return fail("Update failed (at command UPDATE)");
            }
        }
    }
    SendBootLoaderDefaults(1);
    if (m_FirmwareParts.size() != 1) {
        return;
    }

    trace("PRK8836, PRK1266, BKT: Calling UpdateXMODEM");
    if (UpdateXMODEM(m_FirmwareParts[0]) != ERR_NOERROR) {
        return fail("Update failed (at writing firmware file)");
    }
    XJStringA result;
    const ERR_CODE finish = FinishWriteFlash(result);
    if (finish != ERR_NOERROR || result.Find(kSsTransferOk) < 0) {
        // The sensor did not take the image: a restart would run whatever
        // is in its flash, and the update must not end as a success.
        if (!m_UpdateFirmwareErrorMsg.HasError()) {
            XJStringA text;
            text.Format("Sensor reported a failed firmware transfer: '%s'", result.c_str());
            m_UpdateFirmwareErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kSsLocation, text);
        }
        XJStringA text;
        text.Format("Update failed (at writing firmware file) with result: %s", result.c_str());
        return fail(text.c_str());
    }

    IncProgress(m_SensorRestartTime, "Restarting sensor");
    trace("PRK8836, PRK1266, BKT: Calling ResetDevice");
    if (type == 72) {
        // The module restarts by itself and greets with its prompt.
        XJAutoLock turn(m_Sensor.m_UpdateCommandLock);
        if (HWInterface* commandInterface = m_Sensor.CmdHWDev()) {
            const char prompt[] = "\r\n->";
            double timeout = kSsPromptWaitMs;
            int offset = 0;
            // Taken with what came before it, so the next command does not read it as its answer.
            if (commandInterface->WaitForData(XJBinaryBuffer(prompt, 4), &timeout, &offset, true, false, false) == 0) {
                commandInterface->ReadData(nullptr, 4, nullptr, nullptr, false);
            }
        }
    } else if (RestartFirmware() != ERR_NOERROR) {
        return fail("Update failed (at restarting firmware)");
    }
    SendBootLoaderDefaults(0);
    IncProgress(m_CompleteProgress, "Update successfully finished");
}
