// Frames per second of painting one curve of 1 000 000 points into a 1920 x 1080 image:
// Kestrine's buffered channel beside Qwt's QwtPlotCurve and QCustomPlot's graph, in every
// drawing mode (antialiasing, pen width, pen style) and for data that stay, scroll or are
// replaced every frame. Each side gets the same points, pen and image, configured as well
// as its documentation allows for the mode, and every side draws straight into the image
// after clearing it. Kestrine and QCustomPlot, the faster peer, are
// timed in alternation within one run (vs_qcp: how many times faster Kestrine draws, the
// goal 1.5); Qwt, far slower, on its own. The Kestrine run also reports how far its
// picture lies from the peers' and from QPainter drawing every point (share of the dark
// pixels that differ), and fails when a point it was given is not drawn. Beside the single
// curve: the same million points as eight curves of a multi-channel view, and one curve on
// a logarithmic Y axis.
#include <Kestrine/xjqtbufferedchannel.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QSharedPointer>

#ifdef KESTRINE_BENCH_QWT
#include <qwt_plot_curve.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_map.h>
#include <qwt_transform.h>
#endif
#ifdef KESTRINE_BENCH_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 1000000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A measured-looking signal: two oscillations and noise, X ascending.
const QVector<QPointF>& points()
{
    static const QVector<QPointF> data = [] {
        QVector<QPointF> p;
        p.reserve(kPoints);
        QRandomGenerator rng(42);
        for (int i = 0; i < kPoints; ++i) {
            const double y = std::sin(i * 2e-5) * 40 + std::sin(i * 3e-3) * 5 + (rng.generateDouble() - 0.5) * 8;
            p.append(QPointF(i, y));
        }
        return p;
    }();
    return data;
}

// The second data set of the replaced-data frames: the same curve one unit higher.
const QVector<QPointF>& shiftedPoints()
{
    static const QVector<QPointF> data = [] {
        QVector<QPointF> p = points();
        for (QPointF& q : p)
            q.ry() += 1;
        return p;
    }();
    return data;
}

// What changes between two frames.
enum Data { Static = 0, Scrolling = 1, Replaced = 2 };

// What is plotted: one curve, eight curves of an eighth of the points each, or one curve on
// a logarithmic Y axis.
enum Scene { OneCurve = 0, EightCurves = 1, LogAxis = 2 };

struct Mode {
    bool antialiased;
    int width;
    Qt::PenStyle style;
    Data data;
    Scene scene = OneCurve;
};

// The plain mode, then each dimension changed on its own; then the other scenes.
const Mode kModes[] = {
    {false, 1, Qt::SolidLine, Static},
    {true, 1, Qt::SolidLine, Static},
    {false, 3, Qt::SolidLine, Static},
    {false, 1, Qt::DashLine, Static},
    {false, 1, Qt::SolidLine, Scrolling},
    {false, 1, Qt::SolidLine, Replaced},
    {true, 3, Qt::SolidLine, Scrolling},
    {true, 1, Qt::SolidLine, Replaced},
    {false, 1, Qt::SolidLine, Static, EightCurves},
    {true, 1, Qt::SolidLine, Replaced, EightCurves},
    {false, 1, Qt::SolidLine, Static, LogAxis},
    {true, 1, Qt::SolidLine, Scrolling, LogAxis},
};
constexpr int kModeCount = int(sizeof(kModes) / sizeof(kModes[0]));

using Curves = QVector<QVector<QPointF>>;

constexpr int kCurves = 8;

// Curve c of eight: every eighth point from c on, moved apart so that the curves overlap
// only partly.
Curves eightCurvesOf(const QVector<QPointF>& all)
{
    Curves curves(kCurves);
    for (int c = 0; c < kCurves; ++c) {
        QVector<QPointF>& curve = curves[c];
        curve.reserve(all.size() / kCurves + 1);
        for (int i = c; i < all.size(); i += kCurves)
            curve.append(QPointF(all.at(i).x(), all.at(i).y() + (c - 3.5) * 12));
    }
    return curves;
}

// The same signal over four decades: positive everywhere.
QVector<QPointF> logOf(const QVector<QPointF>& all)
{
    QVector<QPointF> p = all;
    for (QPointF& q : p)
        q.setY(std::pow(10.0, (q.y() + 60) / 30));
    return p;
}

// The curves of frame f: the second data set on odd frames when data are replaced.
const Curves& curvesOf(const Mode& m, int frame)
{
    static const Curves one{points()};
    static const Curves oneShifted{shiftedPoints()};
    static const Curves eight = eightCurvesOf(points());
    static const Curves eightShifted = eightCurvesOf(shiftedPoints());
    static const Curves log{logOf(points())};
    static const Curves logShifted{logOf(shiftedPoints())};
    const bool second = m.data == Replaced && frame % 2;
    switch (m.scene) {
    case EightCurves:
        return second ? eightShifted : eight;
    case LogAxis:
        return second ? logShifted : log;
    case OneCurve:
        break;
    }
    return second ? oneShifted : one;
}

// All points of both data sets of a scene, with a margin in Y.
QRectF dataRect(const Mode& m)
{
    static std::map<int, QRectF> rects;
    auto found = rects.find(m.scene);
    if (found != rects.end())
        return found->second;
    Mode replaced = m;
    replaced.data = Replaced;
    QRectF r;
    for (int f = 0; f < 2; ++f)
        for (const QVector<QPointF>& curve : curvesOf(replaced, f))
            r = r.isNull() ? QPolygonF(curve).boundingRect() : r.united(QPolygonF(curve).boundingRect());
    // As much room as the linear scenes have; on the logarithmic axis a tenth of a decade.
    r = m.scene == LogAxis ? QRectF(QPointF(r.left(), r.top() / 1.26), QPointF(r.right(), r.bottom() * 1.26))
                           : r.adjusted(0, -1, 0, 1);
    rects[m.scene] = r;
    return r;
}

std::string modeName(const Mode& m)
{
    std::string s = m.antialiased ? "aa" : "aliased";
    s += m.width == 1 ? " 1px" : " 3px";
    s += m.style == Qt::SolidLine ? " solid" : " dashed";
    s += m.data == Static ? " static" : m.data == Scrolling ? " scrolling" : " replaced";
    if (m.scene == EightCurves)
        s += " 8 curves";
    else if (m.scene == LogAxis)
        s += " log Y";
    return s;
}

QPen penOf(const Mode& m)
{
    QPen pen(Qt::black, m.width, m.style);
    pen.setCosmetic(true);
    return pen;
}

// The visible X range of frame f: fixed, or moved by one pixel per frame (a live view).
QRectF frameRange(const Mode& m, int frame)
{
    QRectF r = dataRect(m);
    if (m.data == Scrolling) {
        const double pixel = r.width() / kWidth;
        r.translate(-(frame % 200) * pixel, 0);
    }
    return r;
}

// One library drawing frames of one mode into an image.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void frame(int f, QImage& image) = 0;
};

class KestrinePainter : public Painter {
public:
    explicit KestrinePainter(const Mode& m) : m_mode(m)
    {
        const Curves& curves = curvesOf(m, 0);
        for (int c = 0; c < curves.size(); ++c) {
            auto channel = std::make_unique<XJQtBufferedChannel>();
            channel->resize(kWidth, kHeight);
            if (m.scene == LogAxis)
                channel->onAxisLogarithmic(XJQtPlot::Axis_Y, XJQtPlot::COSY_0, true);
            channel->setData(curves.at(c));
            channel->setLineColor(Qt::black);
            channel->setLineWidth(m.width);
            channel->setLineStyle(m.style);
            channel->setAntialiasing(m.antialiased);
            m_channels.push_back(std::move(channel));
        }
    }
    void frame(int f, QImage& image) override
    {
        if (m_mode.data == Replaced) {
            const Curves& curves = curvesOf(m_mode, f);
            for (size_t c = 0; c < m_channels.size(); ++c)
                m_channels[c]->setData(curves.at(int(c)));
        }
        for (auto& channel : m_channels)
            channel->setCanvas(frameRange(m_mode, f));
        image.fill(Qt::white);
        QPainter painter(&image);
        for (auto& channel : m_channels)
            channel->paint(painter);
    }

private:
    Mode m_mode;
    std::vector<std::unique_ptr<XJQtBufferedChannel>> m_channels;
};

#ifdef KESTRINE_BENCH_QWT
class QwtPainter : public Painter {
public:
    explicit QwtPainter(const Mode& m) : m_mode(m)
    {
        const Curves& curves = curvesOf(m, 0);
        for (int c = 0; c < curves.size(); ++c) {
            auto curve = std::make_unique<QwtPlotCurve>();
            curve->setSamples(curves.at(c));
            curve->setPen(penOf(m));
            curve->setRenderHint(QwtPlotItem::RenderAntialiased, m.antialiased);
            curve->setPaintAttribute(QwtPlotCurve::FilterPoints, true);
            curve->setPaintAttribute(QwtPlotCurve::ClipPolygons, true);
            m_curves.push_back(std::move(curve));
        }
        const QRectF r = dataRect(m);
        m_xMap.setPaintInterval(0, kWidth);
        // A logarithmic axis as its log scale engine sets the map up.
        if (m.scene == LogAxis)
            m_yMap.setTransformation(new QwtLogTransform);
        m_yMap.setScaleInterval(r.top(), r.bottom());
        m_yMap.setPaintInterval(kHeight, 0);
    }
    void frame(int f, QImage& image) override
    {
        if (m_mode.data == Replaced) {
            const Curves& curves = curvesOf(m_mode, f);
            for (size_t c = 0; c < m_curves.size(); ++c)
                m_curves[c]->setSamples(curves.at(int(c)));
        }
        const QRectF range = frameRange(m_mode, f);
        m_xMap.setScaleInterval(range.left(), range.right());
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, m_mode.antialiased);
        for (auto& curve : m_curves)
            curve->draw(&painter, m_xMap, m_yMap, QRectF(0, 0, kWidth, kHeight));
    }

private:
    Mode m_mode;
    std::vector<std::unique_ptr<QwtPlotCurve>> m_curves;
    QwtScaleMap m_xMap, m_yMap;
};
#endif

#ifdef KESTRINE_BENCH_QCUSTOMPLOT
QSharedPointer<QCPGraphDataContainer> containerOf(const QVector<QPointF>& points)
{
    QVector<QCPGraphData> data;
    data.reserve(points.size());
    for (const QPointF& p : points)
        data.append(QCPGraphData(p.x(), p.y()));
    auto container = QSharedPointer<QCPGraphDataContainer>::create();
    container->set(data, true);
    return container;
}

// QCustomPlot's own paint path: the layers drawn by a painter in its normal
// mode, as replot() draws them into its paint buffers. toPainter() is its
// export path, which turns the fast polylines off.
class DrawnPlot : public QCustomPlot {
public:
    void drawInto(QCPPainter& painter) { draw(&painter); }
};

class QCustomPlotPainter : public Painter {
public:
    explicit QCustomPlotPainter(const Mode& m) : m_mode(m)
    {
        m_plot.resize(kWidth, kHeight);
        // The widget is never shown: its viewport is set as a resize event would.
        m_plot.setViewport(QRect(0, 0, kWidth, kHeight));
        // Its documented fast path: whole polylines for solid pens (adaptive sampling
        // below is on by default too).
        m_plot.setPlottingHint(QCP::phFastPolylines, true);
        const Curves& curves = curvesOf(m, 0);
        const Curves& second = curvesOf(m, 1);
        for (int c = 0; c < curves.size(); ++c) {
            QCPGraph* graph = m_plot.addGraph();
            // Shared containers: a new data set is handed over without copying, as Kestrine's is.
            m_data.append(containerOf(curves.at(c)));
            m_shifted.append(m.data == Replaced ? containerOf(second.at(c)) : m_data.constLast());
            graph->setData(m_data.constLast());
            graph->setPen(penOf(m));
            graph->setAdaptiveSampling(true);
            graph->setAntialiased(m.antialiased);
            m_graphs.append(graph);
        }
        if (!m.antialiased)
            m_plot.setNotAntialiasedElements(QCP::aeAll);
        const QRectF r = dataRect(m);
        // A logarithmic axis as its documentation sets one up: the scale type and a log ticker.
        if (m.scene == LogAxis) {
            m_plot.yAxis->setScaleType(QCPAxis::stLogarithmic);
            m_plot.yAxis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
        }
        m_plot.yAxis->setRange(r.top(), r.bottom());
        // The image is cleared before each frame, as on the other sides.
        m_plot.setBackground(Qt::NoBrush);
        // Only the curves: no axes, grid or margins.
        m_plot.axisRect()->setAutoMargins(QCP::msNone);
        m_plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
        for (QCPAxis* axis : {m_plot.xAxis, m_plot.yAxis, m_plot.xAxis2, m_plot.yAxis2}) {
            axis->setVisible(false);
            axis->grid()->setVisible(false);
        }
    }
    void frame(int f, QImage& image) override
    {
        if (m_mode.data == Replaced)
            for (int c = 0; c < m_graphs.size(); ++c)
                m_graphs[c]->setData(f % 2 ? m_shifted.at(c) : m_data.at(c));
        const QRectF range = frameRange(m_mode, f);
        m_plot.xAxis->setRange(range.left(), range.right());
        // Into the image as Kestrine draws: the image cleared once, then the layers drawn
        // straight onto it (no paint buffers to clear and composite), as replot() draws
        // each of them.
        image.fill(Qt::white);
        QCPPainter painter(&image);
        m_plot.drawInto(painter);
    }

private:
    Mode m_mode;
    DrawnPlot m_plot;
    QVector<QCPGraph*> m_graphs;
    QVector<QSharedPointer<QCPGraphDataContainer>> m_data;
    QVector<QSharedPointer<QCPGraphDataContainer>> m_shifted;
};
#endif

using Factory = std::function<std::unique_ptr<Painter>(const Mode&)>;

void run(benchmark::State& state, const Factory& make)
{
    const Mode& mode = kModes[state.range(0)];
    std::unique_ptr<Painter> painter = make(mode);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state)
        painter->frame(++frame, image);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(modeName(mode));
}

// The picture of frame 1 of a mode.
QImage picture(const Factory& make, const Mode& mode)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    make(mode)->frame(1, image);
    return image;
}

// Where a point of frame 1 lies in the image.
QPointF pixelOf(const QPointF& p, const QRectF& range, bool logY)
{
    const double y =
        logY ? (std::log10(range.bottom()) - std::log10(p.y())) / (std::log10(range.bottom()) - std::log10(range.top()))
             : (range.bottom() - p.y()) / range.height();
    return QPointF((p.x() - range.left()) / range.width() * kWidth, y * kHeight);
}

// Frame 1 as QPainter draws it through every point: the picture a thinned line must match.
QImage everyPointPicture(const Mode& m)
{
    const QRectF range = frameRange(m, 1);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, m.antialiased);
    painter.setPen(penOf(m));
    for (const QVector<QPointF>& data : curvesOf(m, 1)) {
        QPolygonF polyline(data.size());
        for (int i = 0; i < data.size(); ++i)
            polyline[i] = pixelOf(data.at(i), range, m.scene == LogAxis);
        painter.drawPolyline(polyline);
    }
    return image;
}

// Points of frame 1 inside the image without ink at or beside their pixel (a dashed pen
// may leave a point in a gap: within a gap's length then).
qint64 lostPoints(const QImage& image, const Mode& m)
{
    const QRectF range = frameRange(m, 1);
    const int reach = m.style == Qt::SolidLine ? 1 : 2 * m.width + 1;
    qint64 lost = 0;
    for (const QVector<QPointF>& data : curvesOf(m, 1)) {
        for (const QPointF& p : data) {
            const QPointF at = pixelOf(p, range, m.scene == LogAxis);
            const int x = int(std::floor(at.x()));
            const int y = int(std::floor(at.y()));
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                continue;
            bool inked = false;
            for (int yy = std::max(0, y - reach); yy <= std::min(kHeight - 1, y + reach) && !inked; ++yy) {
                const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(yy));
                for (int xx = std::max(0, x - reach); xx <= std::min(kWidth - 1, x + reach) && !inked; ++xx)
                    inked = qGray(line[xx]) < 255;
            }
            lost += !inked;
        }
    }
    return lost;
}

// Dark pixels (grey below half) of a picture, and the same grown by `reach` pixels.
std::vector<quint8> darkMask(const QImage& image, int reach)
{
    const int w = image.width(), h = image.height();
    std::vector<quint8> mask(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            mask[size_t(y) * w + x] = qGray(line[x]) < 128;
    }
    if (reach == 0)
        return mask;
    std::vector<quint8> grown(mask.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!mask[size_t(y) * w + x])
                continue;
            for (int yy = std::max(0, y - reach); yy <= std::min(h - 1, y + reach); ++yy)
                for (int xx = std::max(0, x - reach); xx <= std::min(w - 1, x + reach); ++xx)
                    grown[size_t(yy) * w + xx] = 1;
        }
    return grown;
}

// Share of the dark pixels of either picture that have no dark pixel of the other within
// `reach` pixels. Reach 0 is the strict pixel-for-pixel count; reach 1 is the antialiasing
// tolerance: rasterisers put the half-covered edge pixels of a line on either side of it,
// so two pictures of the same curve differ there by a pixel (the peers do among themselves).
double darkDifference(const QImage& a, const QImage& b, int reach)
{
    const std::vector<quint8> da = darkMask(a, 0), db = darkMask(b, 0);
    const std::vector<quint8> ga = darkMask(a, reach), gb = darkMask(b, reach);
    qint64 either = 0, one = 0;
    for (size_t i = 0; i < da.size(); ++i) {
        either += da[i] || db[i];
        one += (da[i] && !gb[i]) || (db[i] && !ga[i]);
    }
    return either ? double(one) / double(either) : 0.0;
}

const Factory kKestrine = [](const Mode& m) { return std::unique_ptr<Painter>(new KestrinePainter(m)); };

// Pictures count as the same when their dark pixels differ by less than this share.
constexpr double kSamePixels = 0.02;

// How Kestrine's picture of a mode compares, found once per mode (repetitions reuse it).
struct Comparison {
    qint64 lost = 0;
    // Share of dark pixels apart from the closest peer's picture (0 without peers).
    double peerDifference = 0;
    std::map<std::string, double> counters;
};

Comparison compare(const Mode& mode, int index)
{
    Comparison c;
    const QImage own = picture(kKestrine, mode);
    own.save(QStringLiteral("bench_kestrine_%1.png").arg(index));
    c.lost = lostPoints(own, mode);
    const QImage reference = everyPointPicture(mode);
    reference.save(QStringLiteral("bench_every_point_%1.png").arg(index));
    c.counters["diff_every_point_%"] = darkDifference(own, reference, 1) * 100;
    c.counters["strict_every_point_%"] = darkDifference(own, reference, 0) * 100;
    double best = 1;
    bool anyPeer = false;
#ifdef KESTRINE_BENCH_QWT
    {
        const QImage peer = picture([](const Mode& m) { return std::unique_ptr<Painter>(new QwtPainter(m)); }, mode);
        peer.save(QStringLiteral("bench_qwt_%1.png").arg(index));
        const double d = darkDifference(own, peer, 1);
        c.counters["diff_qwt_%"] = d * 100;
        c.counters["strict_qwt_%"] = darkDifference(own, peer, 0) * 100;
        best = std::min(best, d);
        anyPeer = true;
    }
#endif
#ifdef KESTRINE_BENCH_QCUSTOMPLOT
    {
        const QImage peer =
            picture([](const Mode& m) { return std::unique_ptr<Painter>(new QCustomPlotPainter(m)); }, mode);
        peer.save(QStringLiteral("bench_qcustomplot_%1.png").arg(index));
        const double d = darkDifference(own, peer, 1);
        c.counters["diff_qcp_%"] = d * 100;
        c.counters["strict_qcp_%"] = darkDifference(own, peer, 0) * 100;
        best = std::min(best, d);
        anyPeer = true;
    }
#endif
    // 1 when the picture matches a peer's to within 2 % of the dark pixels.
    if (anyPeer) {
        c.counters["same_pixels"] = best < kSamePixels ? 1 : 0;
        c.peerDifference = best;
    }
    return c;
}

// A speed goal is a figure, never a failure: the goal as counter `name` and "meets_" + name
// as 1 (held) or 0, as the driver benchmarks report theirs.
void reportFloor(benchmark::State& state, const std::string& name, double value, double floor)
{
    state.counters[name] = floor;
    state.counters["meets_" + name] = value >= floor ? 1.0 : 0.0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ms per frame of `frames` frames from frame `from` on.
double sliceMs(Painter& painter, QImage& image, int from, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    for (int f = from; f < from + frames; ++f)
        painter.frame(f, image);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

#ifdef KESTRINE_BENCH_QCUSTOMPLOT
const Factory kQCustomPlot = [](const Mode& m) { return std::unique_ptr<Painter>(new QCustomPlotPainter(m)); };
#endif

// Kestrine and the faster peer measured in alternation, a slice of the same frames each,
// so that a burst of load on the machine falls on both sides: the mode's ratio is the
// median of the pairs' ratios.
constexpr int kPairs = 7;
// The peer's slice lasts about this long; ours draws the same frames.
constexpr double kSliceMs = 100;

void Kestrine_BufferedChannel(benchmark::State& state)
{
    const int index = int(state.range(0));
    const Mode& mode = kModes[index];
    std::unique_ptr<Painter> ours = kKestrine(mode);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> oursMs;
#ifdef KESTRINE_BENCH_QCUSTOMPLOT
    std::unique_ptr<Painter> peer = kQCustomPlot(mode);
    std::vector<double> peerMs, ratios;
#endif
    for (auto _ : state) {
        // Frame 1 of each side once, unmeasured: first-use work and warm caches.
        sliceMs(*ours, image, 1, 1);
        int frames = 1;
#ifdef KESTRINE_BENCH_QCUSTOMPLOT
        frames = std::max(2, int(std::ceil(kSliceMs / sliceMs(*peer, image, 1, 1))));
#else
        frames = std::max(2, int(std::ceil(kSliceMs / sliceMs(*ours, image, 1, 1))));
#endif
        int from = 2;
        for (int pair = 0; pair < kPairs; ++pair, from += frames) {
            oursMs.push_back(sliceMs(*ours, image, from, frames));
#ifdef KESTRINE_BENCH_QCUSTOMPLOT
            peerMs.push_back(sliceMs(*peer, image, from, frames));
            ratios.push_back(peerMs.back() / oursMs.back());
#endif
        }
        state.SetIterationTime(median(oursMs) / 1000);
    }
    state.counters["ours_ms"] = median(oursMs);
    state.counters["fps"] = 1000 / median(oursMs);
#ifdef KESTRINE_BENCH_QCUSTOMPLOT
    state.counters["qcp_ms"] = median(peerMs);
    state.counters["vs_qcp"] = median(ratios);
    reportFloor(state, "floor_vs_qcp", median(ratios), 1.5);
#endif
    state.SetLabel(modeName(mode));

    const Comparison c = compare(mode, index);
    if (c.lost > 0) {
        state.SkipWithError(QStringLiteral("%1 points not drawn").arg(c.lost).toUtf8().constData());
        return;
    }
    // A figure only for the same picture on both sides.
    if (c.peerDifference >= kSamePixels) {
        state.SkipWithError(QStringLiteral("picture differs from the peer's: %1 % of dark pixels")
                                .arg(c.peerDifference * 100)
                                .toUtf8()
                                .constData());
        return;
    }
    for (const auto& counter : c.counters)
        state.counters[counter.first] = counter.second;
}
BENCHMARK(Kestrine_BufferedChannel)
    ->DenseRange(0, kModeCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// Qwt draws a frame a hundred times slower than the others: measured on its own, as context.
#ifdef KESTRINE_BENCH_QWT
void Qwt_PlotCurve(benchmark::State& state)
{
    run(state, [](const Mode& m) { return std::unique_ptr<Painter>(new QwtPainter(m)); });
}
BENCHMARK(Qwt_PlotCurve)->DenseRange(0, kModeCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    for (const Mode& m : kModes) {
        curvesOf(m, 0);
        curvesOf(m, 1);
        dataRect(m);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
