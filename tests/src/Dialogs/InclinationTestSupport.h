// Pieces the inclination page tests share, beside the rangefinder pages'
// managed instance and command marks: the parameter writes since a mark, a
// user's edit of a spin box, a spaced status clock and
// a 50 ms timer that counts its ticks while a fake answer is held.
#pragma once

#include "RangefinderTestSupport.h"

#include "FakeNivora.h"

#include "General/StatusBar.h"

#include <QAbstractSpinBox>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace inclinationtest {

using rangefindertest::commandsSince;
using rangefindertest::namesSince;

using Strings = std::vector<std::string>;

inline size_t commandMark()
{
    return FakeNivora::commands().size();
}

// Every "Set_ConfigParameter" since mark as (key, value), the key being the
// sent ID or name, accepted or not.
inline std::vector<std::pair<std::string, std::string>> parameterWritesSince(size_t mark)
{
    std::vector<std::pair<std::string, std::string>> writes;
    for (const auto& command : commandsSince(mark)) {
        if (command.name != "Set_ConfigParameter")
            continue;
        const std::string key =
            command.has("SP_ParameterName") ? command.textOf("SP_ParameterName") : command.textOf("SP_ParameterID");
        writes.emplace_back(key, command.textOf("SP_Value"));
    }
    return writes;
}

inline int countSince(size_t mark, const std::string& name)
{
    int count = 0;
    for (const auto& sent : namesSince(mark))
        count += sent == name ? 1 : 0;
    return count;
}

// A user's edit of a spin box: a new value, then leaving the box.
template <typename Box, typename Value>
void edit(Box* box, Value value)
{
    box->setValue(value);
    emit box->editingFinished();
}

// Every status message is shown: 301 ms pass between any two.
inline qint64 spacedClock()
{
    static qint64 now = 0;
    return now += 1000000000;
}

// Holds a fake answer for two seconds and counts the ticks of a 50 ms
// timer of the GUI thread meanwhile (a blocked GUI thread lets none
// through); -1 until an answer was held.
struct HeldAnswer {
    QTimer timer;
    std::atomic<int> ticks{0};
    std::atomic<int> ticksDuringHold{-1};
    HeldAnswer()
    {
        QObject::connect(&timer, &QTimer::timeout, [this]() { ++ticks; });
    }
    void hold()
    {
        const int before = ticks.load();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ticksDuringHold = ticks.load() - before;
    }
};

}  // namespace inclinationtest
