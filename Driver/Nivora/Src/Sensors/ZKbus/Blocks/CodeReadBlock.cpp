#include "Src/Sensors/ZKbus/Blocks/CodeReadBlock.h"

bool CodeReadBlock::CheckVersion(XJStringA&) const
{
    return true;
}

uint8 CodeReadBlock::FixLength(uint8) const
{
    return kFixLength;
}
