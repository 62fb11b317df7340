#include "Src/Sensors/Bus/Blocks/CodeReadBlock.h"

bool CodeReadBlock::CheckVersion(XJStringA&) const
{
    return true;
}

uint8 CodeReadBlock::FixLength(uint8) const
{
    return kFixLength;
}
