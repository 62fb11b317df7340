// HWAnswerTaken: tells a command interface that the answer was taken, on
// every way out of an answer reader (the interface then lets the next
// command go). A null interface is allowed and ignored.
#pragma once

#include "Src/Interfaces/HWInterface.h"

class HWAnswerTaken {
public:
    explicit HWAnswerTaken(HWInterface* hw) : m_Hw(hw) {}
    ~HWAnswerTaken()
    {
        if (m_Hw) {
            m_Hw->AnswerReceived();
        }
    }
    HWAnswerTaken(const HWAnswerTaken&) = delete;
    HWAnswerTaken& operator=(const HWAnswerTaken&) = delete;

private:
    HWInterface* m_Hw;
};
