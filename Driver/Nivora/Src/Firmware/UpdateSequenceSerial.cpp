#include "Src/Firmware/UpdateFirmware.h"

void UpdateFirmware::RunSerialSensorSequence()
{
    FailUnavailableSequence();
}
