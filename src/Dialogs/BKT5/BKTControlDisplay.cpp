/*
 * Paints the controller front by hand and answers mouse hovering with a child label used as a tool
 * tip. The setters fill per-channel vectors that setBKTType sizes together, and paintEvent turns
 * them into circles. paintEvent also stores each circle's position and size, and the hover test
 * reads these, so no circle can be hit before the first paint. Colour values take two ways: the
 * raw numbers are kept for the tool tip, while a converted HSV copy becomes the circle's fill.
 */
#include "Dialogs/BKT5/BKTControlDisplay.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolTip>

#include <algorithm>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initBKT5Resources()
{
    Q_INIT_RESOURCE(bkt5);
}

namespace {

// The panel's aspect ratio, in single precision as the layout computes it.
constexpr float kRatio = 1.6f;
// The tool tip shows a value at or below this as "error" instead of a number.
constexpr double kInvalidValue = -1e10;
// Index 9 falls in row 9 / 7 = 1, column 9 % 7 = 2.
constexpr int kColumns = 7;

QColor grey(int level)
{
    return QColor(level, level, level);
}

// One connector stub on the panel's right edge; span is the collar height.
void paintStub(QPainter& painter, int panelWidth, int y0, int width, int span)
{
    // The plug is three times as wide as the collar and a tenth of the span shorter at each end:
    // with y0 100 and span 20 it starts at 102 and is 16 high. It begins one pixel inside the
    // collar, which is painted after it and covers the overlap, so no gap shows.
    const QRect plug(panelWidth + width - 1, int(float(y0) + float(span) * 0.1f), 3 * width,
                     int(float(span) - float(span) * 0.2f));
    const qreal gradientX = 1.5 * width + panelWidth + width;
    QLinearGradient gradient(gradientX, y0, gradientX, plug.bottom() + 1);
    gradient.setColorAt(0.0, grey(200));
    gradient.setColorAt(0.5, grey(217));
    gradient.setColorAt(1.0, grey(200));
    painter.fillRect(plug, gradient);
    painter.fillRect(QRect(panelWidth, y0, width, span), grey(217));
    // Integer thirds: a span of 20 gives darker bands of 6 pixels at offsets 0 and 12, and the
    // last two rows keep the lighter base colour.
    painter.fillRect(QRect(panelWidth, y0, width, span / 3), grey(200));
    painter.fillRect(QRect(panelWidth, y0 + 2 * (span / 3), width, span / 3), grey(200));
}

}  // namespace

// The vectors start with 28 entries to match the initial m_channelCount, so the setters work
// before setBKTType is called.
BKTControlDisplay::BKTControlDisplay(QWidget* parent)
    : QWidget(parent),
      m_channelColors(28, QColor(255, 255, 255)),
      m_statusColors(28, grey(200)),
      m_colorValues(28, {0.0, 0.0, 0.0}),
      m_tiles(28)
{
    // Must come before the renderer below, which loads its file from this resource.
    initBKT5Resources();
    m_logoRenderer = new QSvgRenderer(QStringLiteral(":/icons/BKT/VeltranaLogo-white-text.svg"));
    setMinimumSize(m_minimumWidth, m_minimumHeight);
    createToolTipLabel();
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
}

BKTControlDisplay::~BKTControlDisplay()
{
    delete m_logoRenderer;
}

void BKTControlDisplay::createToolTipLabel()
{
    m_toolTipLabel = new QLabel(this);
    m_toolTipLabel->raise();
    m_toolTipLabel->setMinimumWidth(0);
    m_toolTipLabel->setMinimumHeight(0);
    m_toolTipLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // Moves over the label that QLabel does not handle go on to this widget, so the hover test
    // keeps running there.
    m_toolTipLabel->setMouseTracking(true);
    m_toolTipLabel->setStyleSheet(
        QStringLiteral("QLabel { background-color: white;  padding: 3px; border: 1px solid black; color: #5b5b5b}"));
    m_toolTipLabel->setFont(QToolTip::font());
    if (window() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        m_toolTipLabel->setAttribute(Qt::WA_KeyboardFocusChange);
    m_toolTipShadow = new QGraphicsDropShadowEffect(m_toolTipLabel);
    m_toolTipShadow->setBlurRadius(5.0);
    m_toolTipShadow->setOffset(2.0, 2.0);
    // The label takes ownership of the effect.
    m_toolTipLabel->setGraphicsEffect(m_toolTipShadow);
    m_toolTipLabel->hide();
}

QSize BKTControlDisplay::sizeHint() const
{
    return QSize(0, 0);
}

QSize BKTControlDisplay::minimumSizeHint() const
{
    return QSize(m_minimumWidth, m_minimumHeight);
}

QPoint BKTControlDisplay::tilePosition(int channelIndex) const
{
    return channelIndex >= 0 && channelIndex < m_tiles.size() ? m_tiles[channelIndex].position : QPoint();
}

void BKTControlDisplay::setBKTType(BKTType sensorType)
{
    const int count = static_cast<int>(sensorType);
    // -1 (no count read) and any other negative count leave the display.
    if (count < 0)
        return;
    m_channelCount = count;
    // The colours are reset, but the resizes below keep the values and tool tip flags of the
    // channels that remain. Afterwards all four vectors hold count entries, and the whole-vector
    // colour setters accept only that size: after a change to 14, a vector of 28 is ignored.
    m_channelColors.fill(QColor(255, 255, 255), count);
    m_statusColors.fill(grey(200), count);
    m_tiles.resize(count);
    m_colorValues.resize(count);
    update();
}

void BKTControlDisplay::setChannelColor(QVector<QColor> channelColors)
{
    if (channelColors.size() == m_channelColors.size())
        m_channelColors = channelColors;
}

void BKTControlDisplay::setChannelColor(QColor channelColor, int channelIndex)
{
    if (channelIndex >= 0 && channelIndex < m_channelColors.size())
        m_channelColors[channelIndex] = channelColor;
}

void BKTControlDisplay::setChannelStatusColor(QVector<QColor> statusChannelColors)
{
    if (statusChannelColors.size() == m_statusColors.size())
        m_statusColors = statusChannelColors;
}

void BKTControlDisplay::setChannelStatusColor(QColor statusChannelColor, int channelIndex)
{
    if (channelIndex >= 0 && channelIndex < m_statusColors.size())
        m_statusColors[channelIndex] = statusChannelColor;
}

void BKTControlDisplay::setEnableToolTipForChannel(int channelIndex, bool enable)
{
    if (channelIndex >= 0 && channelIndex < m_tiles.size())
        m_tiles[channelIndex].toolTipEnabled = enable;
}

void BKTControlDisplay::setColorValues(double val1, double val2, double val3, int channelIndex)
{
    if (channelIndex < 0 || channelIndex >= m_channelCount)
        return;
    if (channelIndex >= m_colorValues.size())
        m_colorValues.resize(channelIndex + 1);
    // Stored unconverted, because the tool tip shows the values in the input colour space.
    m_colorValues[channelIndex] = {val1, val2, val3};

    double h = val1;
    double s = val2;
    double v = val3;
    // A rejected conversion leaves 0, 0, 0: a black channel.
    XJQtColorWidgetBase::convertColor(m_inputColorSpace, XJQtColorWidgetBase::HSV, h, s, v, XJQtColorWidgetBase::D65,
                                      XJQtColorWidgetBase::TwoDegrees);
    if (m_channelColors.size() < channelIndex + 1)
        m_channelColors.resize(channelIndex + 1);
    const int sat = int(s / 100.0 * 255.0);
    // The corrections are relative: a saturation of 50 percent gives 127, and a correction of 0.2
    // adds 25 for 152. The clamp is needed because QColor::fromHsv rejects components outside 0 to
    // 255.
    const int saturation = std::clamp(sat + int(sat * m_saturationCorrection), 0, 255);
    const int val = int(v / 100.0 * 255.0);
    const int value = std::clamp(val + int(val * m_brightnessCorrection), 0, 255);
    // A hue of 360 degrees is red again; QColor takes 0 to 359 only.
    const int hue = ((int(h) % 360) + 360) % 360;
    m_channelColors[channelIndex] = QColor::fromHsv(hue, saturation, value, 255);
    // Refreshes an open tool tip even when the mouse rests.
    updateHoverToolTip(mapFromGlobal(QCursor::pos()));
}

void BKTControlDisplay::setBrightnessCorrection(double correctionValue)
{
    m_brightnessCorrection = correctionValue;
}

void BKTControlDisplay::setSaturationCorrection(double correctionValue)
{
    m_saturationCorrection = correctionValue;
}

void BKTControlDisplay::setInputColorSpace(XJQtColorWidgetBase::COLOR_SPACE inputColorSpace)
{
    // Set this before the values it describes: it names the tool tip's axes at once, but colours
    // already converted stay as they are.
    m_inputColorSpace = inputColorSpace;
}

void BKTControlDisplay::mouseMoveEvent(QMouseEvent* event)
{
    updateHoverToolTip(event->pos());
    QWidget::mouseMoveEvent(event);
}

void BKTControlDisplay::updateHoverToolTip(const QPoint& cursor)
{
    // The hit area is the square around the circle, without its border: a tile at x 50 with size
    // 30 reacts from 51 to 79. The first match wins, and the label is hidden when none matches.
    for (int i = 0; i < m_tiles.size(); ++i) {
        const ChannelTile& tile = m_tiles[i];
        if (!tile.toolTipEnabled)
            continue;
        const QPoint& p = tile.position;
        if (p.x() < cursor.x() && cursor.x() < p.x() + m_tileSize && p.y() < cursor.y() &&
            cursor.y() < p.y() + m_tileSize) {
            showChannelToolTip(i, cursor);
            return;
        }
    }
    m_toolTipLabel->hide();
}

void BKTControlDisplay::showChannelToolTip(int channelIndex, const QPoint& cursor)
{
    QPoint position = cursor + QPoint(20, 0);
    placeToolTip(position);
    const QString text = channelToolTipText(channelIndex);
    if (text != m_toolTipLabel->text()) {
        m_toolTipLabel->setText(text);
        m_toolTipLabel->adjustSize();
    }
    if (position != m_lastToolTipPos)
        m_toolTipLabel->move(position);
    if (m_toolTipLabel->isHidden())
        m_toolTipLabel->show();
    m_lastToolTipPos = position;
}

void BKTControlDisplay::placeToolTip(QPoint& position) const
{
    const QRect area = rect();
    const int labelWidth = m_toolTipLabel->width();
    const int labelHeight = m_toolTipLabel->height();
    // The caller has already added 20 to the cursor's x, so the extra 40 puts the label 20 pixels
    // to the cursor's left. With the right edge at 305, cursor 280 and a label 80 wide, 300 + 80
    // does not fit, so x becomes 180 and the label ends at 260.
    if (area.right() < position.x() + labelWidth)
        position.setX(position.x() - labelWidth - 40);
    else if (position.x() < area.left())
        position.setX(position.x() + labelWidth);
    if (position.y() < area.top())
        position.setY(position.y() + labelHeight / 2);
    else if (area.bottom() < position.y() + labelHeight)
        position.setY(position.y() - labelHeight);
}

QString BKTControlDisplay::channelToolTipText(int channelIndex) const
{
    const XJQtColorWidgetBase::ColorInfo info = XJQtColorWidgetBase::getStringsForColorSpace(m_inputColorSpace);
    QString text = QStringLiteral("Color Space: %1\n").arg(info.name);
    const std::array<double, 3> values =
        channelIndex < m_colorValues.size() ? m_colorValues[channelIndex] : std::array<double, 3>{0.0, 0.0, 0.0};
    QStringList lines;
    for (int k = 0; k < info.axisNames.size() && k < 3; ++k) {
        const double value = values[size_t(k)];
        lines << info.axisNames[k] +
                     (value <= kInvalidValue ? QStringLiteral(": error") : QStringLiteral(": %L1").arg(value));
    }
    return text + lines.join(QLatin1Char('\n'));
}

void BKTControlDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const int W = width();
    const int H = height();
    const double ratio = double(kRatio);
    int w = W;
    int h = H;
    // Fits the largest panel of the fixed ratio into the widget: 800 x 400 is too wide, so w
    // becomes 640. The panel is centred vertically but stays at the left edge.
    if (double(W) / double(H) <= ratio)
        h = int(W / ratio);
    else
        w = int(H * ratio);
    const int top = H / 2 - h / 2;

    const int innerTop = int(float(top) + float(h) * 0.05f);
    const int m = int(float(w) / 40.0f);
    const int innerWidth = int(float(w) * 0.8f - 2.0f * float(w) / 40.0f);
    const int innerHeight = int(float(h) * 0.9f);
    const int panelWidth = int(float(w) * 0.8f);
    const int band = (h - innerHeight) / 2;

    QLinearGradient topBevel(m, top, m, innerTop);
    topBevel.setColorAt(0.0, grey(0));
    topBevel.setColorAt(1.0, grey(100));
    painter.fillRect(QRect(0, top, panelWidth, band + 1), topBevel);
    const int bottomStart = innerTop + innerHeight;
    QLinearGradient bottomBevel(m, bottomStart, m, bottomStart + double(float(h) * 0.05f));
    bottomBevel.setColorAt(0.0, grey(100));
    bottomBevel.setColorAt(1.0, grey(0));
    painter.fillRect(QRect(0, bottomStart, panelWidth, band), bottomBevel);

    painter.fillRect(QRect(0, top, m - 1, h - 1), Qt::black);
    painter.fillRect(QRect(panelWidth - m, top, m, h - 1), Qt::black);
    painter.fillRect(QRect(0, innerTop, panelWidth, innerHeight + 1), Qt::black);

    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(m, innerTop, innerWidth, innerHeight));

    // Each column is an eighth of the width although circles use seven; the logo goes into the
    // eighth. For a 640 x 400 panel, rowHeight is 89, columnWidth 59 and d 47, with paddings 21
    // and 6, so index 9 lands at x 16 + 2 + 6 + 118 = 142 and y 20 + 2 + 21 + 89 = 132.
    const int rowHeight = (innerHeight - 4) / 4;
    const int columnWidth = (innerWidth - 4) / 8;
    const int d = int(float(columnWidth) * 0.8f);
    const int padY = int(float(rowHeight - d) * 0.5f);
    const int padX = int(float(columnWidth - d) * 0.5f);

    QFont numberFont = font();
    // Qt accepts only positive point sizes, and a very narrow widget gives a column width of 0.
    if (columnWidth > 0)
        numberFont.setPointSizeF(columnWidth / 4.5);
    m_tileSize = d;
    for (int i = 0; i < m_channelCount && i < m_tiles.size(); ++i) {
        const int c = i % kColumns;
        const int r = i / kColumns;
        const int x = m + 2 + padX + c * columnWidth;
        const int y = innerTop + 2 + padY + r * rowHeight;
        if (c == 0) {
            painter.setFont(numberFont);
            painter.setPen(Qt::white);
            painter.drawText(QPoint(m + 2 + int(float(columnWidth) * 0.05f), y - int(float(rowHeight) * 0.02f)),
                             QString::number(i + 1));
        }
        m_tiles[i].position = QPoint(x, y);
        const QColor status = i < m_statusColors.size() ? m_statusColors[i] : grey(200);
        const QColor fill = i < m_channelColors.size() ? m_channelColors[i] : QColor(255, 255, 255);
        const QPen ring(status, 2.0);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRect(x, y, d, d));
        painter.setBrush(QBrush(fill, Qt::SolidPattern));
        // The ring pen is still set, so this inset circle is outlined in the status colour too and
        // thickens the ring inwards.
        painter.drawEllipse(QRect(x + 1, y + 1, d - 2, d - 2));
    }

    const int logoLeft = m + 2 + 7 * columnWidth - columnWidth / 5;
    const int logoTop = innerTop + 2 + int(float(rowHeight) * 2.65f);
    const QRect logo(logoLeft, logoTop, innerWidth - 2 + columnWidth / 5 - logoLeft, int(float(rowHeight) * 0.6f));
    m_logoRenderer->render(&painter, logo);

    painter.setPen(Qt::NoPen);
    paintStub(painter, panelWidth, innerTop + rowHeight, int(float(columnWidth) * 0.2f), columnWidth);
    paintStub(painter, panelWidth, int(float(rowHeight) * 2.5f + float(innerTop)), int(float(columnWidth) * 0.15f), d);
}

void BKTControlDisplay::resizeEvent(QResizeEvent*)
{
    // The minimum width follows the height: 200 high asks for 320 wide. If the widget is narrower,
    // setMinimumSize enlarges it and this handler runs again, where the equal width ends the
    // cycle.
    m_minimumWidth = int(height() * double(kRatio));
    if (m_minimumWidth != width())
        setMinimumSize(m_minimumWidth, m_minimumHeight);
}
