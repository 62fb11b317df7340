// Milliseconds to render the picture of the colour rectangle and of the colour wheel
// (done on every colour update while drawIntensity is on), beside filling the same
// image pixel by pixel with QColor::fromHsvF(h, s, v).rgb(). At 350 x 350 a picture
// has to fit into a frame of 60 updates a second (16 ms).
#include <Chromaly/xjqtcolorrectangle.h>
#include <Chromaly/xjqtcolorwheel.h>

#include "xjqtcolorwidgetbase_p.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QResizeEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr double kValue = 0.8;

template <typename Widget>
std::unique_ptr<Widget> sizedWidget(int side)
{
    auto widget = std::make_unique<Widget>();
    widget->resize(side, side);
    QResizeEvent event(QSize(side, side), QSize());
    QCoreApplication::sendEvent(widget.get(), &event);
    return widget;
}

// Every pixel written: a picture of the right size whose bottom-left pixel is the
// saturation-0 grey at the value (the rectangle) or whose centre is (the wheel).
bool complete(const QImage& image, int side, QPoint grey)
{
    const int g = static_cast<int>(kValue * 255.0);
    return image.size() == QSize(side, side) && (image.pixel(grey) & 0xFFFFFF) == QColor(g, g, g).rgb() % 0x1000000;
}

template <typename Widget>
void renderPicture(benchmark::State& state, QPoint (*greyPixel)(int))
{
    const int side = int(state.range(0));
    auto widget = sizedWidget<Widget>(side);
    XJQtColorWidgetBasePrivate* d = XJQtColorWidgetBasePrivate::get(widget.get());
    for (auto _ : state) {
        d->updateBackgroundImage(kValue);
        benchmark::DoNotOptimize(d->backgroundImage.constBits());
    }
    if (!complete(d->backgroundImage, side, greyPixel(side)))
        state.SkipWithError("the picture is incomplete");
    state.counters["pixels"] = double(side) * side;
}

void Chromaly_RectanglePicture(benchmark::State& state)
{
    renderPicture<XJQtColorRectangle>(state, [](int side) { return QPoint(0, side - 1); });
}
BENCHMARK(Chromaly_RectanglePicture)->Arg(350)->Arg(1000)->Unit(benchmark::kMillisecond);

void Chromaly_WheelPicture(benchmark::State& state)
{
    renderPicture<XJQtColorWheel>(state, [](int side) { return QPoint(side / 2, side / 2 - 1); });
}
BENCHMARK(Chromaly_WheelPicture)->Arg(350)->Arg(1000)->Unit(benchmark::kMillisecond);

// The peer: the same image filled with Qt's own HSV conversion, hue across, saturation up.
void QColor_FromHsvFFill(benchmark::State& state)
{
    const int side = int(state.range(0));
    QImage image(side, side, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int row = 0; row < side; ++row) {
            const double s = double(side - 1 - row) / side;
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int x = 0; x < side; ++x)
                line[x] = QColor::fromHsvF(double(x) / side, s, kValue).rgb();
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    if (!complete(image, side, QPoint(0, side - 1)))
        state.SkipWithError("the picture is incomplete");
    state.counters["pixels"] = double(side) * side;
}
BENCHMARK(QColor_FromHsvFFill)->Arg(350)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
