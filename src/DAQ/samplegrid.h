// A regular grid of times in ms since the epoch: point k lies at the anchor
// plus k periods, formed for every point at once. Adding the period point by
// point to a time near 1.8e12 ms would round each step to the 2^-12 ms such
// a time resolves (1/14400 s became 0.0693 ms, a grid 5.6 s an hour behind).
// The anchor keeps its fraction of a millisecond apart from the whole
// milliseconds, so that moving it along the grid loses nothing either.
#pragma once

#include <QtGlobal>

#include <cmath>

class SampleGrid {
public:
    // Point 0 at time, the others period apart.
    void anchor(double time, double period)
    {
        m_whole = std::floor(time);
        m_fraction = time - m_whole;
        m_period = period;
    }

    // Point k of the grid as it stands, plus shift, becomes point 0 of a
    // grid with the given period. With no shift, point 0 is then exactly the
    // time at(k) gave.
    void moveAnchor(qint64 k, double period, double shift = 0.0)
    {
        const double offset = m_fraction + (double(k) * m_period + shift);
        const double whole = std::floor(offset);
        m_whole += whole;
        m_fraction = offset - whole;
        m_period = period;
    }

    double at(qint64 k) const { return m_whole + (m_fraction + double(k) * m_period); }
    double period() const { return m_period; }

private:
    double m_whole = 0.0;
    double m_fraction = 0.0;
    double m_period = 0.0;
};
