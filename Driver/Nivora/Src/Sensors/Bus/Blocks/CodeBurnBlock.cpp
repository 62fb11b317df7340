#include "Src/Sensors/Bus/Blocks/CodeBurnBlock.h"

bool CodeBurnBlock::CheckVersion(XJStringA&) const
{
    return true;
}

uint8 CodeBurnBlock::FixLength(uint8) const
{
    return kFixLength;
}

uint8 CodeBurnBlock::VarLength() const
{
    return uint8(std::min(m_Data.GetLength(), 255));
}

XJBinaryBuffer CodeBurnBlock::GetVarData(uint8 offset, uint8 length) const
{
    XJBinaryBuffer out;
    if (offset < m_Data.GetLength()) {
        const int n = std::min(int(length), m_Data.GetLength() - int(offset));
        out.Assign(m_Data.c_str() + offset, n);
    }
    return out;
}
