// BaseDAQView<T>: the channel view template between AbstractDAQView and a
// concrete measurement view; T is the per-channel display record. It keeps
// two plot sets (main plot and overview, each with records and a data
// reducer), creates and destroys their curves, and builds the hover tooltip
// (nearest sample, one line per channel, projection markers, cursor line and
// placement), at most once per 50 ms.
//
// Threads: GUI thread only; the reducers run in it too.
#pragma once

#include "Dialogs/DAQ/abstractdaqview.h"
#include "Dialogs/DAQ/bufferedreducer.h"
#include "Dialogs/DAQ/plotchanneldata.h"
#include "Dialogs/DAQ/ui_daqview.h"

#include "General/ManagedSensorInstance.h"
#include "General/TextConversion.h"
#include "General/UtilityHelper.h"

#include "Kestrine/xjqtbufferedchannel.h"
#include "Kestrine/xjqtplotchannel.h"

#include "NivoraQt/SensorInstance.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPair>
#include <QScreen>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>

// A record's index is also its channel's index in the data buffer. The reducer stays null until
// createChannels runs, and because it is a unique_ptr the set can be moved but not copied.
template <class T>
struct PlotSet {
    XJQtPlot* plot = nullptr;
    QVector<T> records;
    std::unique_ptr<BufferedReducer> reducer;
};

template <class T>
class BaseDAQView : public AbstractDAQView {
public:
    explicit BaseDAQView(QWidget* parent, bool withHeaderTable = true) : AbstractDAQView(parent, withHeaderTable)
    {
        // The base constructor has already run setupUi, so both plots exist. Records and reducers
        // do not until createChannels is called for a set.
        m_mainSet.plot = ui->plotDaq;
        m_overviewSet.plot = ui->plotSlider;
    }
    ~BaseDAQView() override = default;

    QRectF plotArea() override { return m_mainSet.plot->canvas(XJQtPlot::COSY_0); }
    virtual XJQtBufferedChannel* channel(int) { return nullptr; }

    void setTooltipVisible(bool visible) { m_tooltipVisible = visible; }
    void setPointProjectionSize(int size) { m_pointProjectionSize = size; }
    void setTooltipShiftX(int x) { m_tooltipShift.setX(x); }
    void setTooltipShiftY(int y) { m_tooltipShift.setY(y); }
    void setFixedAxisPrecision(bool fixed) { m_fixedAxisPrecision = fixed; }

    PlotSet<T>& mainSet() { return m_mainSet; }
    PlotSet<T>& overviewSet() { return m_overviewSet; }

    QString buildHoverText(double x, double y, const QString& title, const QStringList& names, bool timeAxis,
                           bool searchExtremes);
    // Opens a group that the caller has to close. Without a sensor the type is 0, so the group is
    // "SensorType_0".
    void beginSensorTypeGroup(QSettings& settings) override
    {
        settings.beginGroup(QStringLiteral("SensorType_%1").arg(viewSensorType()));
    }

protected:
    // The view's data buffer and sensor (set by the concrete view).
    virtual XJDataBuffer* dataBuffer() const = 0;
    virtual ManagedSensorInstance* managedSensor() const = 0;

    int viewSensorType() const
    {
        ManagedSensorInstance* sensor = managedSensor();
        return sensor && sensor->sensorInstance() ? sensor->sensorInstance()->sensorType() : 0;
    }

    void clearChannels();
    void createChannels(PlotSet<T>& set, double width);
    QPair<int, int> nearestPoint(double x) const;
    QString buildTooltipLines(double x, double y, const QStringList& names, int k, int n, bool searchExtremes,
                              int lineLimit);
    void placeTooltip(double x);

    QString m_hoverText;
    // The negative start lets the first hover pass the 50 ms check in buildHoverText.
    double m_lastHoverTime = -1.0;
    bool m_tooltipVisible = true;
    int m_pointProjectionSize = 10;
    QPoint m_tooltipShift;
    PlotSet<T> m_mainSet;
    PlotSet<T> m_overviewSet;
    bool m_fixedAxisPrecision = false;
};

// Curves leave their plot first and are deleted second, so the plot is not left holding a deleted
// curve. Pointers to curves or markers taken from the records earlier are invalid afterwards. The
// reducers stay until createChannels replaces them.
template <class T>
void BaseDAQView<T>::clearChannels()
{
    for (int i = 0; i < m_mainSet.records.size(); ++i) {
        if (m_mainSet.records[i].channel)
            m_mainSet.plot->removeChannel(m_mainSet.records[i].channel);
        if (i < m_overviewSet.records.size() && m_overviewSet.records[i].channel)
            m_overviewSet.plot->removeChannel(m_overviewSet.records[i].channel);
    }
    // The markers go with their curves, so a new description leaves none
    // behind on the plots.
    for (PlotSet<T>* set : {&m_mainSet, &m_overviewSet}) {
        for (T& record : set->records) {
            delete record.channel;
            record.channel = nullptr;
            delete record.marker;
            record.marker = nullptr;
        }
    }
    // The records must be emptied as well, because createChannels starts at the current record
    // count and would otherwise add nothing for the same number of channels.
    m_mainSet.records.clear();
    m_overviewSet.records.clear();
}

// Needs a non-null data buffer, which it reads without a check. It may be called again when
// channels were added, but each call also builds a new reducer and resets canvas and scaling of
// the plot.
template <class T>
void BaseDAQView<T>::createChannels(PlotSet<T>& set, double width)
{
    const int sensorType = viewSensorType();
    XJDataBuffer* buffer = dataBuffer();
    set.reducer = std::make_unique<BufferedReducer>(buffer);
    set.plot->setInitialCanvasWidth(width);
    set.plot->setCanvas(QRectF(0.0, 0.0, width, 1.0), XJQtPlot::COSY_0);
    set.plot->setScalingX(XJQtPlot::KeepAtHead, XJQtPlot::COSY_0, true);
    set.plot->setScalingY(XJQtPlot::AutoFit, XJQtPlot::COSY_0, true);
    set.plot->setCanvasMarginTop(0.05);
    set.plot->setCanvasMarginBottom(0.05);
    set.plot->setCanvasMarginLeft(0.1);
    set.plot->setCanvasMarginRight(0.1);

    const ChannelInfos& infos = buffer->channelInfos();
    const int channels = buffer->channelCount();
    // Only missing channels are added: with 3 records and 5 channels, the loop creates those at
    // index 3 and 4 and leaves the first three untouched.
    for (int i = set.records.size(); i < channels; ++i) {
        T record;
        record.channel = new XJQtBufferedChannel(set.plot);
        // Gives the still empty curve an extent of 30 seconds from now, as x is in milliseconds.
        record.channel->setBoundingRect(QRectF(currentTimeMilliSec(), 0.0, 30000.0, 1.0));
        record.marker = new XJQtPlotChannel(set.plot);
        XJQtPlotChannel* marker = record.marker;
        // The marker is the context object, so deleting it in clearChannels also ends this
        // connection and the captured pointer is not used afterwards.
        QObject::connect(
            ui->plotDaq, &XJQtPlot::tooltipHidden, marker, [marker] { marker->clear(); }, Qt::DirectConnection);
        record.channel->setAntialiasing(true);
        QString name = infos.channelName(i);
        // Changes the name in place, so the record, the object name and the number parsed below
        // all use the translated text.
        UtilityHelper::translateAccelerationTexts(sensorType, name);
        record.name = name;
        record.channelNumber = infos.channelNumber(i);
        record.channel->setObjectName(name);
        record.unit = infos.channelUnitText(i);
        record.range = infos.rangeMax(i) - infos.rangeMin(i);
        record.distance = infos.isDistanceChannel(i);
        record.rawCounts = infos.isRawCounts(i);
        record.signalCode = infos.signalCode(i);
        // Reads the digits between the first character and the underscore and makes them
        // zero-based: "S3_X" gives 3 and is stored as 2, "A12" without an underscore gives 11.
        // Text that is not a number, or a number below 1, gives 0.
        const int underscore = name.indexOf(QLatin1Char('_'));
        bool ok = false;
        const int number = name.mid(1, underscore < 0 ? -1 : underscore - 1).toInt(&ok);
        record.signalNumber = ok ? std::max(0, number - 1) : 0;
        set.records.append(record);
    }
}

// Returns the tooltip text and, as side effects, sets the markers, the cursor line and the tooltip
// position. While the tooltip is hidden or 50 ms have not passed, the last text comes back and
// none of these change: after a build at 1000, a call at 1050 is still answered from the stored
// text.
template <class T>
QString BaseDAQView<T>::buildHoverText(double x, double y, const QString& title, const QStringList& names,
                                       bool timeAxis, bool searchExtremes)
{
    const double now = currentTimeMilliSec();
    if (!m_tooltipVisible || !(now > m_lastHoverTime + 50.0))
        return m_hoverText;
    QString text;
    m_lastHoverTime = now;
    const QPair<int, int> nearest = nearestPoint(x);
    const int c = nearest.first;
    const int k = nearest.second;
    double xs = x;
    if (!m_mainSet.records.isEmpty()) {
        const QVector<QPointF>& points = m_mainSet.records.at(c).points;
        // Snaps the shown x to the nearest sample only strictly inside the curve; at its ends or
        // beyond them the cursor's own x is printed.
        if (!points.isEmpty() && x > points.first().x() && x < points.last().x() && k >= 0)
            xs = points.at(k).x();
        // All markers are cleared first because buildTooltipLines sets only those of the lines it
        // writes; a curve that has dropped out would otherwise keep its old marker.
        for (T& record : m_mainSet.records) {
            if (record.marker)
                record.marker->clear();
        }
        const QFontMetrics metrics(ui->plotDaq->getToolTipFont());
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int screenHeight = screen ? screen->geometry().height() : 1080;
        // Limits the text to about one screen height: 1080 pixels with a line height of 17 give
        // 63.5, rounded up to 64 lines. The max avoids a division by zero.
        const int lineLimit = int(std::ceil(double(screenHeight) / double(std::max(1, metrics.height()))));
        const QString lines = buildTooltipLines(x, y, names, k, points.size(), searchExtremes, lineLimit);
        if (lines.size() > 5)
            text += lines;
    }
    if (timeAxis) {
        char stamp[32] = {0};
        milliSecToTimestampText(xs, stamp, sizeof(stamp));
        text = title + QStringLiteral(": %1").arg(QString::fromLatin1(stamp)) + text;
    } else {
        text = title + QStringLiteral(": %1").arg(xs, 0, 'g', -1) + text;
    }
    m_hoverText = text;
    placeTooltip(x);
    return text;
}

// Returns the record that supplied the samples and the sample index, or -1 as the index when there
// is none. The first record with points stands for all; callers apply its index to the other
// records and must check it against their sizes.
template <class T>
QPair<int, int> BaseDAQView<T>::nearestPoint(double x) const
{
    if (m_mainSet.records.isEmpty())
        return qMakePair(0, -1);
    int c = 0;
    for (int i = 0; i < m_mainSet.records.size(); ++i) {
        if (!m_mainSet.records.at(i).points.isEmpty()) {
            c = i;
            break;
        }
    }
    const QVector<QPointF>& points = m_mainSet.records.at(c).points;
    if (points.isEmpty())
        return qMakePair(c, -1);
    // The binary search relies on points sorted by ascending x. For samples at 0, 10 and 20, x =
    // 14 finds index 2 and the comparison below moves it to 1; x = 15 is a tie and stays at 2; x =
    // 25 runs past the end and is pulled back to 2.
    auto it =
        std::lower_bound(points.begin(), points.end(), x, [](const QPointF& p, double value) { return p.x() < value; });
    int k = int(it - points.begin());
    if (k >= points.size())
        k = points.size() - 1;
    if (k >= 1 && std::abs(points.at(k - 1).x() - x) < std::abs(points.at(k).x() - x))
        k = k - 1;
    return qMakePair(c, k);
}

// Works in passes: it picks a sample for every record, finds the line nearest to the cursor, then
// writes text and markers. The nearest line has to be known before writing, since it is underlined
// in place.
template <class T>
QString BaseDAQView<T>::buildTooltipLines(double x, double y, const QStringList& names, int k, int n,
                                          bool searchExtremes, int lineLimit)
{
    struct Projection {
        QPointF point;
        XJQtPlot::CoordinateSystem cosy;
    };
    const int count = m_mainSet.records.size();
    QVector<Projection> projections(count);
    for (int i = 0; i < count; ++i) {
        const T& record = m_mainSet.records.at(i);
        projections[i] = {QPointF(0.0, 0.0), record.channel ? record.channel->cosyY() : XJQtPlot::COSY_0};
    }
    const double lo = ui->plotAxisY->min();
    const double hi = ui->plotAxisY->max();
    for (int i = 0; i < count; ++i) {
        const QVector<QPointF>& points = m_mainSet.records.at(i).points;
        int index = k;
        // The margin of two samples on both sides keeps the window below inside the points of this
        // record as well as those of the record that supplied k.
        if (searchExtremes && index >= 2 && index < n - 2 && index < points.size() - 2) {
            // Peaks are searched only near the top or bottom of the axis. On an axis from 0 to
            // 100, y = 85 looks for the highest sample, y = 15 for the lowest, and y = 50 keeps
            // the nearest one. For index 5 the samples 3 to 6 are compared, and the earliest wins
            // a tie.
            if (y > lo + 0.8 * (hi - lo) || y < lo + 0.2 * (hi - lo)) {
                const bool high = y > lo + 0.8 * (hi - lo);
                int best = index - 2;
                for (int j = index - 2; j <= index + 1; ++j) {
                    if (high ? points.at(j).y() > points.at(best).y() : points.at(j).y() < points.at(best).y())
                        best = j;
                }
                index = best;
            }
        }
        if (index >= 0 && index < points.size())
            projections[i].point = points.at(index);
    }
    int nearestLine = 0;
    // The cursor's y is in units of the left axis, so a later record can take over only if it is
    // drawn on COSY_0. On equal distance the lower index stays.
    for (int i = 1; i < count; ++i) {
        if (projections.at(i).cosy == XJQtPlot::COSY_0 &&
            std::abs(projections.at(i).point.y() - y) < std::abs(projections.at(nearestLine).point.y() - y))
            nearestLine = i;
    }

    QString lines;
    int written = 0;
    // The limit counts written lines, so hidden or skipped records do not use it up.
    for (int i = 0; i < count && written < lineLimit; ++i) {
        T& record = m_mainSet.records[i];
        const QVector<QPointF>& points = record.points;
        if (points.isEmpty() || !record.visible || k < 0 || k >= points.size() || x < points.first().x() ||
            x > points.last().x())
            continue;
        const double v = projections.at(i).point.y();
        const QColor color = record.channel ? record.channel->lineColor() : QColor(Qt::black);
        if (record.channel && record.channel->cosyY() == XJQtPlot::COSY_0 && record.marker) {
            // Keeps the marker out of the automatic scaling, so hovering does not change the axis
            // range.
            record.marker->setUseForScaling(false);
            record.marker->setCosyY(XJQtPlot::COSY_0);
            record.marker->setPointStyle(XJQtBaseChannel::PointStyle_Circle);
            record.marker->setPointSize(m_pointProjectionSize);
            QColor point = color;
            point.setAlpha(75);
            record.marker->setPointColor(point);
            record.marker->setPoints({projections.at(i).point});
        }
        lines += QStringLiteral("<br><font color=\"%1\">").arg(color.name());
        if (i == nearestLine)
            lines += QStringLiteral("<u>");
        lines += i < names.size() ? names.at(i) : record.name;
        // Values at or below -1e10 are shown as an error and not as a number. Others use the
        // record's precision with locale separators, padded to at least five characters.
        if (v <= -1e10)
            lines += QStringLiteral(": error");
        else
            lines += QStringLiteral(": %L1").arg(v, 5, 'f', record.precision, QLatin1Char(' '));
        if (i == nearestLine)
            lines += QStringLiteral("</u>");
        lines += QStringLiteral("</font>");
        ++written;
    }
    return lines;
}

template <class T>
void BaseDAQView<T>::placeTooltip(double x)
{
    QPoint shift(0, -10);
    const QSize size = ui->plotDaq->getToolTipSize();
    const QPoint cursor = QCursor::pos();
    // Near the top of the plot there is no room above the cursor.
    const int plotTop = ui->plotDaq->mapToGlobal(QPoint(0, 0)).y();
    // With an axis 400 pixels high, this applies while the cursor is less than 40 pixels below the
    // plot's top edge.
    if (cursor.y() < plotTop + ui->plotAxisY->height() / 10)
        shift = QPoint(0, 15 - size.height());
    const QPoint plotRight = mapToGlobal(ui->plotDaq->geometry().bottomRight());
    // A tooltip that would cross the right edge moves left by its full width: cursor at 1900,
    // width 200 and edge at 1920 give 2100, so it shifts by 200.
    if (cursor.x() + size.width() > plotRight.x())
        shift.rx() -= size.width();
    // The configured shift is added after the edge checks, so a large value can push the tooltip
    // past them.
    ui->plotDaq->setCursorShift(shift + m_tooltipShift);
    // The line follows the cursor's x and not the snapped sample, over the current range of the
    // left axis.
    ui->plotCursor->setLine(QLineF(x, ui->plotAxisY->min(), x, ui->plotAxisY->max()));
}
