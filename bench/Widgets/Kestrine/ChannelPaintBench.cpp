// Frames per second of painting one curve of 1 000 000 points into a 1920 x 1080 image:
// Kestrine's buffered channel beside Qwt's QwtPlotCurve and QCustomPlot's graph, in every
// drawing mode (antialiasing, pen width, pen style) and for data that stay, scroll or are
// replaced every frame. Each side gets the same points, pen and image, configured as well
// as its documentation allows for the mode. The Kestrine run also reports how far its
// picture lies from the peers' and from QPainter drawing every point (share of the dark
// pixels that differ), and fails when a point it was given is not drawn.
#include <Kestrine/xjqtbufferedchannel.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QSharedPointer>

#ifdef KESTRINE_BENCH_QWT
#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>
#endif
#ifdef KESTRINE_BENCH_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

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

QRectF dataRect()
{
    static const QRectF rect = QPolygonF(points()).boundingRect().adjusted(0, -1, 0, 2);
    return rect;
}

// What changes between two frames.
enum Data { Static = 0, Scrolling = 1, Replaced = 2 };

struct Mode {
    bool antialiased;
    int width;
    Qt::PenStyle style;
    Data data;
};

// The plain mode, then each dimension changed on its own.
const Mode kModes[] = {
    {false, 1, Qt::SolidLine, Static},   {true, 1, Qt::SolidLine, Static},     {false, 3, Qt::SolidLine, Static},
    {false, 1, Qt::DashLine, Static},    {false, 1, Qt::SolidLine, Scrolling}, {false, 1, Qt::SolidLine, Replaced},
    {true, 3, Qt::SolidLine, Scrolling}, {true, 1, Qt::SolidLine, Replaced},
};
constexpr int kModeCount = int(sizeof(kModes) / sizeof(kModes[0]));

std::string modeName(const Mode& m)
{
    std::string s = m.antialiased ? "aa" : "aliased";
    s += m.width == 1 ? " 1px" : " 3px";
    s += m.style == Qt::SolidLine ? " solid" : " dashed";
    s += m.data == Static ? " static" : m.data == Scrolling ? " scrolling" : " replaced";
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
    QRectF r = dataRect();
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
        m_channel.resize(kWidth, kHeight);
        m_channel.setData(points());
        m_channel.setLineColor(Qt::black);
        m_channel.setLineWidth(m.width);
        m_channel.setLineStyle(m.style);
        m_channel.setAntialiasing(m.antialiased);
    }
    void frame(int f, QImage& image) override
    {
        if (m_mode.data == Replaced)
            m_channel.setData(f % 2 ? shiftedPoints() : points());
        m_channel.setCanvas(frameRange(m_mode, f));
        image.fill(Qt::white);
        QPainter painter(&image);
        m_channel.paint(painter);
    }

private:
    Mode m_mode;
    XJQtBufferedChannel m_channel;
};

#ifdef KESTRINE_BENCH_QWT
class QwtPainter : public Painter {
public:
    explicit QwtPainter(const Mode& m) : m_mode(m)
    {
        m_curve.setSamples(points());
        m_curve.setPen(penOf(m));
        m_curve.setRenderHint(QwtPlotItem::RenderAntialiased, m.antialiased);
        m_curve.setPaintAttribute(QwtPlotCurve::FilterPoints, true);
        m_curve.setPaintAttribute(QwtPlotCurve::ClipPolygons, true);
        const QRectF r = dataRect();
        m_xMap.setPaintInterval(0, kWidth);
        m_yMap.setScaleInterval(r.top(), r.bottom());
        m_yMap.setPaintInterval(kHeight, 0);
    }
    void frame(int f, QImage& image) override
    {
        if (m_mode.data == Replaced)
            m_curve.setSamples(f % 2 ? shiftedPoints() : points());
        const QRectF range = frameRange(m_mode, f);
        m_xMap.setScaleInterval(range.left(), range.right());
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, m_mode.antialiased);
        m_curve.draw(&painter, m_xMap, m_yMap, QRectF(0, 0, kWidth, kHeight));
    }

private:
    Mode m_mode;
    QwtPlotCurve m_curve;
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

class QCustomPlotPainter : public Painter {
public:
    explicit QCustomPlotPainter(const Mode& m)
        : m_mode(m),
          m_data(containerOf(points())),
          m_shifted(m.data == Replaced ? containerOf(shiftedPoints()) : m_data)
    {
        m_plot.resize(kWidth, kHeight);
        // The widget is never shown: its viewport is set as a resize event would.
        m_plot.setViewport(QRect(0, 0, kWidth, kHeight));
        // Its documented fast path: whole polylines for solid pens (adaptive sampling
        // below is on by default too).
        m_plot.setPlottingHint(QCP::phFastPolylines, true);
        m_graph = m_plot.addGraph();
        // Shared containers: a new data set is handed over without copying, as Kestrine's is.
        m_graph->setData(m_data);
        m_graph->setPen(penOf(m));
        m_graph->setAdaptiveSampling(true);
        m_graph->setAntialiased(m.antialiased);
        if (!m.antialiased)
            m_plot.setNotAntialiasedElements(QCP::aeAll);
        const QRectF r = dataRect();
        m_plot.yAxis->setRange(r.top(), r.bottom());
        // Only the curve: no axes, grid or margins.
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
            m_graph->setData(f % 2 ? m_shifted : m_data);
        const QRectF range = frameRange(m_mode, f);
        m_plot.xAxis->setRange(range.left(), range.right());
        // As on screen: replot into the paint buffers, then paint the widget, which
        // fills its background and draws the buffers.
        m_plot.replot(QCustomPlot::rpRefreshHint);
        m_plot.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    }

private:
    Mode m_mode;
    QCustomPlot m_plot;
    QCPGraph* m_graph = nullptr;
    QSharedPointer<QCPGraphDataContainer> m_data;
    QSharedPointer<QCPGraphDataContainer> m_shifted;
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

// Frame 1's points, and where each lies in the image.
const QVector<QPointF>& frameOnePoints(const Mode& m)
{
    return m.data == Replaced ? shiftedPoints() : points();
}

QPointF pixelOf(const QPointF& p, const QRectF& range)
{
    return QPointF((p.x() - range.left()) / range.width() * kWidth,
                   (range.bottom() - p.y()) / range.height() * kHeight);
}

// Frame 1 as QPainter draws it through every point: the picture a thinned line must match.
QImage everyPointPicture(const Mode& m)
{
    const QVector<QPointF>& data = frameOnePoints(m);
    const QRectF range = frameRange(m, 1);
    QPolygonF polyline(data.size());
    for (int i = 0; i < data.size(); ++i)
        polyline[i] = pixelOf(data.at(i), range);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, m.antialiased);
    painter.setPen(penOf(m));
    painter.drawPolyline(polyline);
    return image;
}

// Points of frame 1 inside the image without ink at or beside their pixel (a dashed pen
// may leave a point in a gap: within a gap's length then).
qint64 lostPoints(const QImage& image, const Mode& m)
{
    const QRectF range = frameRange(m, 1);
    const int reach = m.style == Qt::SolidLine ? 1 : 2 * m.width + 1;
    qint64 lost = 0;
    for (const QPointF& p : frameOnePoints(m)) {
        const QPointF at = pixelOf(p, range);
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

// How Kestrine's picture of a mode compares, found once per mode (repetitions reuse it).
struct Comparison {
    qint64 lost = 0;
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
    if (anyPeer)
        c.counters["same_pixels"] = best < 0.02 ? 1 : 0;
    return c;
}

void Kestrine_BufferedChannel(benchmark::State& state)
{
    run(state, kKestrine);
    static std::map<int, Comparison> done;
    const int index = int(state.range(0));
    if (!done.count(index))
        done[index] = compare(kModes[index], index);
    const Comparison& c = done[index];
    if (c.lost > 0) {
        state.SkipWithError(QStringLiteral("%1 points not drawn").arg(c.lost).toUtf8().constData());
        return;
    }
    for (const auto& counter : c.counters)
        state.counters[counter.first] = counter.second;
}
BENCHMARK(Kestrine_BufferedChannel)->DenseRange(0, kModeCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KESTRINE_BENCH_QWT
void Qwt_PlotCurve(benchmark::State& state)
{
    run(state, [](const Mode& m) { return std::unique_ptr<Painter>(new QwtPainter(m)); });
}
BENCHMARK(Qwt_PlotCurve)->DenseRange(0, kModeCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

#ifdef KESTRINE_BENCH_QCUSTOMPLOT
void QCustomPlot_Graph(benchmark::State& state)
{
    run(state, [](const Mode& m) { return std::unique_ptr<Painter>(new QCustomPlotPainter(m)); });
}
BENCHMARK(QCustomPlot_Graph)->DenseRange(0, kModeCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    points();
    shiftedPoints();
    dataRect();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
