// The update of the Ethernet interface adapter: every part uploaded while
// its firmware runs, then a restart that takes longer the more it has to
// write, the reopening of the adapter and its factory defaults.
#include "Src/Firmware/UpdateFirmware.h"

#include "Src/Core/ZKSensor.h"

namespace {

const char* const kAdapterLocation = "UpdateFirmware::UpdateThread";
// Reopening is tried once a second for at most this long.
constexpr double kAdapterReconnectBudget = 15000.0;
constexpr double kAdapterReconnectStep = 1000.0;

}  // namespace

void UpdateFirmware::RunAdapterSequence()
{
    auto trace = [this](const char* format, auto... args) {
        Log(SENSORLOG_MIDDLE, XJLOG_TRACE, kAdapterLocation, format, args...);
    };
    auto fail = [this](const XJStringA& text) { IncProgress(m_CompleteProgress, text.c_str()); };

    double restartWait = m_AdapterRestartTime;
    for (size_t i = 0; i < m_FirmwareParts.size(); ++i) {
        const FirmwarePart& part = m_FirmwareParts[i];
        const int32 index = int32(i);
        trace("QJ8662/ETH: Calling UploadEthStart (%d)", int(index));
        IncProgress(
            0.0, XJStringA::FormatS("Programming %d: %s", int(index + 1), part.GetTypeDescription().c_str()).c_str());
        if (UploadEthStart(index) != ERR_NOERROR) {
            fail(XJStringA::FormatS("UpdateEthStart (%d) failed", int(index + 1)));
            return;
        }
        trace("QJ8662/ETH: Calling UploadEthData (%d)", int(index));
        if (UploadEthData(index) != ERR_NOERROR) {
            fail(XJStringA::FormatS("UpdateEthData (%d) failed", int(index + 1)));
            return;
        }
        trace("QJ8662/ETH: Calling UploadEthEnd (%d)", int(index));
        if (UploadEthEnd(index) != ERR_NOERROR) {
            fail(XJStringA::FormatS("UpdateEthEnd (%d) failed", int(index + 1)));
            return;
        }
        restartWait += part.GetWriteDuration();
    }

    ParamExchange reconnect;
    IncProgress(0.0, "Restarting adapter");
    trace("QJ8662/ETH: Calling BeginEthReconnect");
    if (BeginEthReconnect(reconnect) != ERR_NOERROR) {
        fail("Update failed (at resetting adapter)");
        return;
    }
    SleepWithProgress(restartWait);
    if (IsStopRequested()) {
        // The updater is being deleted (the sensor closes): no reopening.
        m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kAdapterLocation, "Firmware update was stopped");
        fail("Update failed (update stopped)");
        return;
    }

    for (double budget = kAdapterReconnectBudget; budget > 0.0 && !IsStopRequested(); budget -= kAdapterReconnectStep) {
        trace("QJ8662/ETH: Calling FinishEthReconnect");
        if (FinishEthReconnect(reconnect) != ERR_NOERROR) {
            fail("Update failed (at reconnecting to adapter)");
            return;
        }
        if (m_Sensor.IsSensorOpen()) {
            break;
        }
        SleepWithProgress(kAdapterReconnectStep);
    }

    IncProgress(m_FactoryDefaultsTime, "Set factory defaults");
    trace("Calling SetFactoryDefaults");
    if (SetFactoryDefaults() != ERR_NOERROR) {
        fail("Update failed (at setting factory defaults)");
        return;
    }
    IncProgress(m_CompleteProgress, "Update successfully finished");
}
