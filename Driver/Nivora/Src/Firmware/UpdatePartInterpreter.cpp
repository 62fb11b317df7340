#include "Src/Firmware/UpdateFirmware.h"

void UpdateFirmware::RunPartInterpreter()
{
    FailUnavailableSequence();
}
