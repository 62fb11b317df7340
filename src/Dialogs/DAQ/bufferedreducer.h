// BufferedReducer: turns the samples of a data buffer into at most two
// points (minimum and maximum in time order) per bucket of `step` ms for a
// time-series plot. Each update reuses what of the previous result still lies
// in the window and converts only the margins and newly visible time, then
// computes every channel's value range for the plot's autoscaling.
//
// Threads: the reduction runs in the caller's thread (the views' GUI thread);
// busy is atomic so that an update that starts while one runs does nothing.
// The buffer's compaction is held off while the reduction reads it.
#pragma once

#include "Dialogs/DAQ/plotchanneldata.h"

#include <QVector>

#include <atomic>

class XJDataBuffer;

class BufferedReducer {
public:
    explicit BufferedReducer(XJDataBuffer* buffer);

    // xMin, xMax: the visible window as widened by the owner.
    void update(double xMin, double xMax);
    // The owner may resize it to its own channel count before an update and
    // reads it between updates.
    QVector<PlotChannelData>& result() { return m_result; }
    void reset() { m_resetPending = true; }
    void setStep(double step);
    double step() const { return m_step; }
    bool isBusy() const { return m_busy.load(); }
    bool isResetPending() const { return m_resetPending; }
    void setAppendOnly(bool appendOnly) { m_appendOnly = appendOnly; }
    bool isAppendOnly() const { return m_appendOnly; }

    // Index of x in the points by bisection (-1 without points).
    static int pointIndex(const QVector<QPointF>& points, double x);

private:
    void reduce(double xMin, double xMax);
    void reusableRange(double lo1, double hi1, double& r0, double& r1);
    void convert(QVector<QVector<QPointF>>& points, double t0, double t1) const;
    void computeRanges();

    std::atomic<bool> m_busy{false};
    XJDataBuffer* m_buffer;
    double m_step = 10.0;
    QVector<PlotChannelData> m_result;
    QVector<PlotChannelData> m_work;
    bool m_appendOnly = false;
    bool m_resetPending = true;
};
