// The image feature in a plot of its own: the rectangle it reports, a fit
// to it, the picture upright in a y-up plot and scaled into its rectangle,
// and a move of the channel's content that leaves it in place.
#include "Dialogs/TBV8566/PlotImageFeature.h"

#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// A plot without margins over the whole widget, one channel.
struct ImagePlot {
    ImagePlot()
    {
        plot.resize(400, 200);
        plot.setCanvasMarginLeft(0.0);
        plot.setCanvasMarginRight(0.0);
        plot.setCanvasMarginTop(0.0);
        plot.setCanvasMarginBottom(0.0);
        channel = new XJQtPlotChannel(&plot);
        channel->setUseForScaling(true);
        plot.show();
        QCoreApplication::processEvents();
    }
    ~ImagePlot() { channel->clear(); }
    QImage shot()
    {
        QCoreApplication::processEvents();
        return channel->grab().toImage();
    }
    XJQtPlot plot;
    XJQtPlotChannel* channel = nullptr;
};

// Colour at a plot coordinate.
QRgb at(ImagePlot& p, const QImage& shot, double x, double y)
{
    const QRectF canvas = p.plot.canvas();
    const QRectF area = p.plot.plotRect();
    const double px = area.left() + (x - canvas.left()) / canvas.width() * area.width();
    const double py =
        area.top() + (std::max(canvas.top(), canvas.bottom()) - y) / std::abs(canvas.height()) * area.height();
    const QPoint local = p.channel->mapFrom(&p.plot, QPoint(int(px), int(py)));
    return shot.pixel(local);
}

}  // namespace

TEST(PlotImageFeature, FitsAndStandsUprightInItsRectangle)
{
    ImagePlot p;
    // Two rows: red above, blue below, half the rectangle's resolution.
    QPixmap picture(256, 64);
    picture.fill(Qt::blue);
    {
        QPainter painter(&picture);
        painter.fillRect(0, 0, 256, 32, Qt::red);
    }
    PlotImageFeature feature;
    EXPECT_TRUE(feature.boundingRectangle().isNull());
    EXPECT_NE(nullptr, feature.qt_metacast("XJQtPlotFeature"));
    feature.setImage(-256, -64, 512, 128, &picture);
    EXPECT_EQ(QRectF(-256, -64, 512, 128), feature.boundingRectangle());
    p.channel->setCustomFeature(&feature);
    p.plot.setScaling(XJQtPlot::AutoFit, XJQtPlot::COSY_0);
    const QRectF canvas = p.plot.canvas();
    EXPECT_DOUBLE_EQ(-256.0, canvas.left());
    EXPECT_DOUBLE_EQ(256.0, canvas.right());
    EXPECT_DOUBLE_EQ(128.0, std::abs(canvas.height()));

    QImage shot = p.shot();
    EXPECT_EQ(qRgb(255, 0, 0), at(p, shot, 0, 50) | 0xFF000000u) << "the first row on top";
    EXPECT_EQ(qRgb(0, 0, 255), at(p, shot, 0, -50) | 0xFF000000u);
    EXPECT_EQ(qRgb(255, 0, 0), at(p, shot, -250, 60) | 0xFF000000u) << "scaled to the whole width";
    EXPECT_EQ(qRgb(0, 0, 255), at(p, shot, 250, -60) | 0xFF000000u);

    // Moving the channel's content leaves the picture where it is.
    feature.moveBy(QPointF(100, 100));
    EXPECT_EQ(QRectF(-256, -64, 512, 128), feature.boundingRectangle());
    shot = p.shot();
    EXPECT_EQ(qRgb(255, 0, 0), at(p, shot, 0, 50) | 0xFF000000u);
}
