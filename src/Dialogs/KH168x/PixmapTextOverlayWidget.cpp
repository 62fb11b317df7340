#include "Dialogs/KH168x/PixmapTextOverlayWidget.h"

#include <QPainter>

// The KH168x form's pictures are in this library, and the form builds this
// widget: its object file is linked wherever the form is, so it registers
// them (a static library's resources register only when asked).
[[maybe_unused]] static const bool kh168xResources = [] {
    Q_INIT_RESOURCE(kh168x);
    return true;
}();

PixmapTextOverlayWidget::PixmapTextOverlayWidget(QWidget* parent) : QWidget(parent) {}

void PixmapTextOverlayWidget::setPixmap(const QString& fileName)
{
    m_pixmap = QPixmap(fileName);
    m_pixmapChanged = true;
    update();
}

void PixmapTextOverlayWidget::setText(const QString& text)
{
    m_text = text;
    update();
}

void PixmapTextOverlayWidget::paintEvent(QPaintEvent*)
{
    if (size() != m_scaledSize || m_pixmapChanged) {
        m_scaledPixmap =
            m_pixmap.isNull() ? QPixmap() : m_pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_pixmapChanged = false;
        m_scaledSize = size();
    }
    QPainter painter(this);
    if (!m_scaledPixmap.isNull())
        painter.drawPixmap((width() - m_scaledPixmap.width()) / 2, (height() - m_scaledPixmap.height()) / 2,
                           m_scaledPixmap);
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignBottom, m_text);
}
