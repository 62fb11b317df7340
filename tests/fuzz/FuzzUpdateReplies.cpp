// What a serial sensor's boot loader answers during an XMODEM-1K update, as
// the updater reads it: the start ("C"), a data block's and the closing
// EOT's reply (ACK, NAK, or CAN with a reason up to the prompt) and the
// transfer result (up to the prompt, or the PRK1266's two ACKs). The first
// byte picks the step (and for the result the sensor); the rest is the boot
// loader's answer on the fake interface, followed by what the step waits for
// last; the steps' answer times are zero, so that no read waits out its time.
#include "Firmware/UpdateFirmware.h"
#include "FuzzOpenedSensors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint8 kTypes[] = {72, 26};

// One updater per sensor, kept to the end of the process as the sensors are.
UpdateFirmware* UpdaterOf(int index)
{
    static UpdateFirmware* updaters[2] = {};
    if (!updaters[index]) {
        if (ZKSensor* sensor = fuzzsupport::OpenedSensor(kTypes[index])) {
            updaters[index] = new UpdateFirmware(*sensor, sensor->GetSensorLogs());
            // The answers are there before a step reads: an answer it does
            // not take (garbage before the EOT's ACKs) costs no wait.
            updaters[index]->m_XModemWaits = {0.0, 0.0, 0.0, 0.0, 0.0};
        }
    }
    return updaters[index];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    UpdaterOf(0);
    UpdaterOf(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int step = data[0] & 3;
    // Outside the update sequence the PRK1266 takes its received bytes as
    // its own records, so only its result (two ACKs) is read on it; the
    // transfer steps are read on the ASCII sensor.
    const int index = step == 3 ? (data[0] >> 2) & 1 : 1;
    UpdateFirmware* updater = UpdaterOf(index);
    ZKSensor* sensor = fuzzsupport::OpenedSensor(kTypes[index]);
    if (!updater || !sensor) {
        return 0;
    }
    auto* hw = static_cast<FakeHWInterface*>(sensor->CmdHWDev());
    std::string received(reinterpret_cast<const char*>(data + 1), size - 1);
    received += step == 0 ? "C" : step == 3 ? "\x06\x06\r\n->" : "\r\n->\x06\x06\x06";
    hw->m_RingBuffer.Clear();
    // The boot loader answers what the step sends: its start command, the
    // block, the EOT; the result comes unasked.
    const std::vector<uint8> block(1024, 0x5A);
    std::string packet = "\x02\x01\xFE";
    packet.append(block.begin(), block.end());
    const char* const starts[] = {"UPDATE\r\n", "FLASH\r\n"};
    FakeHWInterface::ResetScript();
    switch (step) {
    case 0:
        FakeHWInterface::AddAnswer(starts[index], received);
        updater->StartXMODEM();
        break;
    case 1:
        FakeHWInterface::AddAnswer(packet, received);
        updater->XMODEMBlock(0x02, 1, block.data(), uint32(block.size()));
        break;
    case 2:
        FakeHWInterface::AddAnswer("\x04", received);
        updater->FinishXMODEM();
        break;
    default: {
        hw->Inject(received);
        XJStringA result;
        updater->FinishWriteFlash(result);
        break;
    }
    }
    updater->m_UpdateFirmwareErrorMsg.Clear();
    sensor->m_SensorErrorMsg.Clear();
    // Bytes the sensor's data path holds back (a frame begun) would change
    // how the next input's answer is read.
    sensor->ProcessReadDataToRingBuffer(nullptr, 0, hw, 0.0);
    hw->m_RingBuffer.Clear();
    hw->ClearSentCommands();
    return 0;
}
