// Pieces the page tests over the real driver and the simulated ASCII sensor
// share: the lines the simulator received since a mark, and a wait that
// keeps the page's events flowing.
#pragma once

#include "AsciiSensorSim.h"

#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>

namespace asciisimpage {

inline bool waitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

inline bool sentSince(const NivoraSim::AsciiSensorSim& sim, size_t mark, const std::string& line)
{
    const auto lines = sim.Commands();
    return std::find(lines.begin() + std::ptrdiff_t(std::min(mark, lines.size())), lines.end(), line) != lines.end();
}

inline std::string linesSince(const NivoraSim::AsciiSensorSim& sim, size_t mark)
{
    std::string out;
    const auto lines = sim.Commands();
    for (size_t i = mark; i < lines.size(); ++i)
        out += lines[i];
    return out;
}

}  // namespace asciisimpage
