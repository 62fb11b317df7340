// PixmapTextOverlayWidget: a picture scaled to the widget (aspect ratio
// kept, centred) with a short text over its lower right corner. The scaled
// picture is kept: only a new size or a new picture scales again.
//
// GUI thread only.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

class PixmapTextOverlayWidget : public QWidget {
public:
    explicit PixmapTextOverlayWidget(QWidget* parent = nullptr);

    void setPixmap(const QString& fileName);
    void setText(const QString& text);

    QString text() const { return m_text; }
    const QPixmap& pixmap() const { return m_pixmap; }
    const QPixmap& scaledPixmap() const { return m_scaledPixmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
    QPixmap m_scaledPixmap;
    QString m_text;
    QSize m_scaledSize;
    bool m_pixmapChanged = false;
};
