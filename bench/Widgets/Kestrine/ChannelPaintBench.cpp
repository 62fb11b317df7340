// Frames per second of painting one curve of 1 000 000 points into a 1920 x 1080 image:
// Kestrine's buffered channel beside Qwt's QwtPlotCurve and QCustomPlot's graph.
#include <Kestrine/xjqtbufferedchannel.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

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

QRectF dataRect()
{
    static const QRectF rect = QPolygonF(points()).boundingRect();
    return rect;
}

QImage& target()
{
    static QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void setFps(benchmark::State& state)
{
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// What changes between two frames.
enum Mode { Static = 0, Scrolling = 1, NewData = 2 };

const char* modeName(int mode)
{
    return mode == Static ? "static" : mode == Scrolling ? "scrolling" : "new data";
}

// The visible X range of frame f: fixed, or moved by one pixel per frame (a live view).
QRectF frameRange(int mode, int frame)
{
    QRectF r = dataRect();
    if (mode == Scrolling) {
        const double pixel = r.width() / kWidth;
        r.translate(-(frame % 200) * pixel, 0);
    }
    return r;
}

// The second data set of the NewData frames: the same curve one unit higher.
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

void Kestrine_BufferedChannel(benchmark::State& state)
{
    XJQtBufferedChannel channel;
    channel.resize(kWidth, kHeight);
    channel.setData(points());
    channel.setLineColor(Qt::black);
    QImage& image = target();
    const int mode = int(state.range(0));
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        if (mode == NewData)
            channel.setData(frame % 2 ? shiftedPoints() : points());
        channel.setCanvas(frameRange(mode, frame));
        image.fill(Qt::white);
        QPainter painter(&image);
        channel.paint(painter);
    }
    setFps(state);
    state.SetLabel(modeName(mode));
    if (mode == Static)
        image.save(QStringLiteral("bench_kestrine.png"));
}
BENCHMARK(Kestrine_BufferedChannel)->Arg(Static)->Arg(Scrolling)->Arg(NewData)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KESTRINE_BENCH_QWT
void Qwt_PlotCurve(benchmark::State& state)
{
    QwtPlotCurve curve;
    curve.setSamples(points());
    curve.setPen(QPen(Qt::black, 1));
    const QRectF r = dataRect();
    QwtScaleMap xMap, yMap;
    xMap.setScaleInterval(r.left(), r.right());
    xMap.setPaintInterval(0, kWidth);
    yMap.setScaleInterval(r.top(), r.bottom());
    yMap.setPaintInterval(kHeight, 0);
    QImage& image = target();
    const int mode = int(state.range(0));
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        if (mode == NewData)
            curve.setSamples(frame % 2 ? shiftedPoints() : points());
        const QRectF range = frameRange(mode, frame);
        xMap.setScaleInterval(range.left(), range.right());
        image.fill(Qt::white);
        QPainter painter(&image);
        curve.draw(&painter, xMap, yMap, QRectF(0, 0, kWidth, kHeight));
    }
    setFps(state);
    state.SetLabel(modeName(mode));
    if (mode == Static)
        image.save(QStringLiteral("bench_qwt.png"));
}
BENCHMARK(Qwt_PlotCurve)->Arg(Static)->Arg(Scrolling)->Arg(NewData)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

#ifdef KESTRINE_BENCH_QCUSTOMPLOT
void QCustomPlot_Graph(benchmark::State& state)
{
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    QVector<double> keys, values;
    keys.reserve(kPoints);
    values.reserve(kPoints);
    for (const QPointF& p : points()) {
        keys.append(p.x());
        values.append(p.y());
    }
    QCPGraph* graph = plot.addGraph();
    graph->setData(keys, values, true);
    graph->setPen(QPen(Qt::black, 1));
    graph->setAntialiased(false); // the same plain 1-pixel line as the others
    plot.setNotAntialiasedElements(QCP::aeAll);
    const QRectF r = dataRect();
    plot.xAxis->setRange(r.left(), r.right());
    plot.yAxis->setRange(r.top(), r.bottom());
    // Only the curve: no axes, grid or margins.
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.xAxis2, plot.yAxis2}) {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
    }
    QVector<double> shiftedValues = values;
    for (double& v : shiftedValues)
        v += 1;
    QImage& image = target();
    const int mode = int(state.range(0));
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        if (mode == NewData)
            graph->setData(keys, frame % 2 ? shiftedValues : values, true);
        const QRectF range = frameRange(mode, frame);
        plot.xAxis->setRange(range.left(), range.right());
        image.fill(Qt::white);
        QCPPainter painter(&image);
        plot.toPainter(&painter, kWidth, kHeight);
    }
    setFps(state);
    state.SetLabel(modeName(mode));
    if (mode == Static)
        image.save(QStringLiteral("bench_qcustomplot.png"));
}
BENCHMARK(QCustomPlot_Graph)->Arg(Static)->Arg(Scrolling)->Arg(NewData)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace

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
