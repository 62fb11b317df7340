#include "Src/Firmware/UpdateFirmware.h"

void UpdateFirmware::RunAdapterSequence()
{
    FailUnavailableSequence();
}
