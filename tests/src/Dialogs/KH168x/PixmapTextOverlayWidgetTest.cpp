// The pixmap text overlay: the picture scaled to the widget and centred,
// the text in the lower right corner, and scaling only for a new size or a
// new picture.
#include "Dialogs/KH168x/PixmapTextOverlayWidget.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PixmapTextOverlayWidget, ScalesCentresAndWritesTheText)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(picture.save(file));

    PixmapTextOverlayWidget widget;
    widget.resize(300, 300);
    widget.setAutoFillBackground(true);
    widget.setPalette(QPalette(Qt::white));
    widget.setText(QStringLiteral("max. 100mA"));
    // Before a picture only the text.
    QImage shot = widget.grab().toImage();
    EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(150, 150));

    widget.setPixmap(file);
    shot = widget.grab().toImage();
    ASSERT_EQ(QSize(300, 150), widget.scaledPixmap().size());
    EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(150, 74));
    EXPECT_EQ(qRgb(0, 0, 255), shot.pixel(150, 75));
    EXPECT_EQ(qRgb(0, 0, 255), shot.pixel(0, 224));
    EXPECT_EQ(qRgb(0, 0, 255), shot.pixel(299, 100));
    EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(150, 225));
    // The text below the picture, at the right edge, at the bottom.
    int inkLeft = 300;
    int inkTop = 300;
    for (int y = 225; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            if (qGray(shot.pixel(x, y)) < 128) {
                inkLeft = std::min(inkLeft, x);
                inkTop = std::min(inkTop, y);
            }
    EXPECT_GT(inkLeft, 150);
    EXPECT_GT(inkTop, 270);
    shot.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/PixmapTextOverlayWidget.png"));

    // A new text alone keeps the scaled picture; the same file again and a
    // new size scale anew.
    const qint64 scaled = widget.scaledPixmap().cacheKey();
    widget.setText(QStringLiteral("other"));
    widget.grab();
    EXPECT_EQ(scaled, widget.scaledPixmap().cacheKey());
    widget.setPixmap(file);
    widget.grab();
    EXPECT_NE(scaled, widget.scaledPixmap().cacheKey());
    widget.resize(200, 400);
    widget.grab();
    EXPECT_EQ(QSize(200, 100), widget.scaledPixmap().size());
}
