// Scope lock on a critical section; a null section means no locking, so
// owners without a lock can share the same code paths.
#pragma once

#include "Platform/PlatformLock.h"

class XJAutoLock {
public:
    explicit XJAutoLock(XJCriticalSection* section) : m_pSection(section)
    {
        if (m_pSection) {
            m_pSection->Enter();
        }
    }
    explicit XJAutoLock(XJCriticalSection& section) : XJAutoLock(&section) {}

    ~XJAutoLock()
    {
        if (m_pSection) {
            m_pSection->Leave();
        }
    }

    XJAutoLock(const XJAutoLock&) = delete;
    XJAutoLock& operator=(const XJAutoLock&) = delete;

private:
    XJCriticalSection* m_pSection;
};
