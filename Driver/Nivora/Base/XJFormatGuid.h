// The GUID record with its Windows layout; text forms are in Base/XJTextUtil.h.
#pragma once

#include "Platform/XJTypes.h"

#ifndef XJ_GUID_DEFINED
#define XJ_GUID_DEFINED
struct GUID {
    uint32 Data1;
    uint16 Data2;
    uint16 Data3;
    uint8 Data4[8];
};

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i])
            return false;
    }
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b)
{
    return !(a == b);
}
#endif
