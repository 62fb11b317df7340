/*
 * Captures a widget's drawing as a list of PaintOp values and provides queries over that list.
 * record() renders the widget onto a RecordingDevice, whose engine picks up painter state in
 * updateState() and appends entries stamped with the pen, brush, font and transform in force.
 * Lines, paths, polygons and text positions are mapped as they are stored, while rectangles,
 * ellipses and pixmaps keep the given rectangle next to the transform. only(), findText(),
 * textProblems() and allFinite() then work on the returned vector after the device is gone.
 * WarningCatcher stands apart and gathers Qt messages through a temporarily installed handler.
 */
#ifndef LUMBRIN_PAINTRECORDER_H
#define LUMBRIN_PAINTRECORDER_H

// A paint device that records what a widget's paintEvent draws, in device
// coordinates, so tests can check positions without reading pixels.

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QStringList>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

#include <cmath>
#include <memory>
#include <vector>

namespace lumbrintest {

// One struct serves all kinds: the geometry fields that do not belong to the kind stay
// default-constructed. base() fills it by position, so the field order matters.
struct PaintOp
{
    enum Kind { Line, Rect, Ellipse, Path, Polygon, Text, Pixmap };
    Kind kind;
    QLineF line;       // Line, mapped
    QRectF rect;       // Rect, Ellipse: the rectangle as given; use transform to map
    QPolygonF polygon; // Polygon, mapped
    QPainterPath path; // Path, mapped
    QString text;      // Text
    QPointF position;  // Text baseline point, mapped
    QPen pen;
    QBrush brush;
    QFont font;
    QTransform transform;

    // Gives the bounding box of the mapped rectangle, so under a 90 degree rotation a 10x20
    // rectangle comes back as 20x10. It is meaningful just for the kinds that set rect.
    QRectF mappedRect() const { return transform.mapRect(rect); }
};

class RecordingEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating transforms itself, so primitives arrive
    // in logical coordinates and the draw functions must apply m_transform.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // The painter flags what has changed since the last call, so an unflagged member has to keep
    // its earlier value.
    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyFont)
            m_font = state.font();
        if (flags & DirtyTransform)
            m_transform = state.transform();
    }

    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            PaintOp op = base(PaintOp::Line);
            op.line = m_transform.map(lines[i]);
            ops.push_back(op);
        }
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            PaintOp op = base(PaintOp::Rect);
            // Stored unmapped because a rotated or sheared rectangle is no longer a QRectF; the
            // transform saved by base() carries the rest.
            op.rect = rects[i];
            ops.push_back(op);
        }
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }
    void drawEllipse(const QRectF& r) override
    {
        PaintOp op = base(PaintOp::Ellipse);
        op.rect = r;
        ops.push_back(op);
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }
    void drawPath(const QPainterPath& path) override
    {
        PaintOp op = base(PaintOp::Path);
        op.path = m_transform.map(path);
        ops.push_back(op);
    }
    // The mode is dropped, so an open polyline and a closed polygon with the same points give
    // equal entries.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        PaintOp op = base(PaintOp::Polygon);
        for (int i = 0; i < count; ++i)
            op.polygon << m_transform.map(points[i]);
        ops.push_back(op);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        QPolygonF f;
        for (int i = 0; i < count; ++i)
            f << QPointF(points[i]);
        drawPolygon(f.constData(), count, mode);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        PaintOp op = base(PaintOp::Text);
        op.text = item.text();
        op.position = m_transform.map(p);
        // The text item carries the font it was laid out with, which replaces the engine's font
        // set by base().
        op.font = item.font();
        ops.push_back(op);
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        PaintOp op = base(PaintOp::Pixmap);
        op.rect = r;
        ops.push_back(op);
    }

    std::vector<PaintOp> ops;

private:
    PaintOp base(PaintOp::Kind kind) const
    {
        // The six empty initialisers stand for line, rect, polygon, path, text and position; a new
        // PaintOp field placed before pen needs another one here.
        PaintOp op{kind, {}, {}, {}, {}, {}, {}, m_pen, m_brush, m_font, m_transform};
        return op;
    }

    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QTransform m_transform;
};

class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(QSize size, int dpi)
        : m_size(size)
        , m_dpi(dpi)
    {
    }
    ~RecordingDevice() override = default;

    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<PaintOp>& ops() { return m_engine.ops; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Multiplies before dividing to stay in integers: 96 pixels at 96 dpi give 24384 / 960
            // = 25 mm, with the fraction cut off. The dpi must not be zero.
            return m_size.width() * 254 / (10 * m_dpi);
        case PdmHeightMM:
            return m_size.height() * 254 / (10 * m_dpi);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this value by the same scale factor, so the device reports a ratio of 1
            // and logical pixels equal device pixels.
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    int m_dpi;
    // Mutable because paintEngine() is const but has to hand out a non-const engine.
    mutable RecordingEngine m_engine;
};

// Runs the widget's paintEvent onto a recording device and returns what it drew.
inline std::vector<PaintOp> record(QWidget* widget)
{
    // Taking the widget's own dpi makes fonts given in points resolve to the same pixel size as on
    // the widget.
    RecordingDevice device(widget->size(), widget->logicalDpiY());
    // The empty region means the whole widget, and the empty flags leave out child widgets and the
    // window background.
    widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return device.ops();
}

inline std::vector<PaintOp> only(const std::vector<PaintOp>& ops, PaintOp::Kind kind)
{
    std::vector<PaintOp> out;
    for (const PaintOp& op : ops)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

// Returns the first exact match as a pointer into ops, so the vector must outlive the result and
// stay unmodified.
inline const PaintOp* findText(const std::vector<PaintOp>& ops, const QString& text)
{
    for (const PaintOp& op : ops)
        if (op.kind == PaintOp::Text && op.text == text)
            return &op;
    return nullptr;
}

// The glyphs' own box of a recorded text, in device pixels.
inline QRectF textExtent(const PaintOp& op)
{
    // The tight box is relative to the baseline origin, hence the shift by the recorded baseline
    // point.
    return QFontMetricsF(op.font).tightBoundingRect(op.text).translated(op.position);
}

// What keeps recorded texts readable: each inside the area, none over another, none below
// 6 pt. Returns the first problem found, or an empty text.
inline QString textProblems(const std::vector<PaintOp>& ops, const QRectF& area)
{
    std::vector<PaintOp> texts;
    for (const PaintOp& op : ops)
        if (op.kind == PaintOp::Text && !op.text.trimmed().isEmpty())
            texts.push_back(op);
    auto describe = [](const QRectF& r) {
        return QStringLiteral("(%1, %2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    for (size_t i = 0; i < texts.size(); ++i) {
        const QRectF r = textExtent(texts[i]);
        // pointSizeF() is -1 for fonts sized in pixels, which the first test lets through; the
        // tiny slack keeps a computed 5.9999999999 from counting as below 6.
        if (texts[i].font.pointSizeF() > 0 && texts[i].font.pointSizeF() < 6 - 1e-9)
            return QStringLiteral("\"%1\" at %2 pt").arg(texts[i].text).arg(texts[i].font.pointSizeF());
        // Half a pixel of tolerance on each side absorbs rounding: with the area starting at x =
        // 0, a text at -0.4 passes and one at -0.6 is reported.
        if (!area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r))
            return QStringLiteral("\"%1\" %2 leaves %3").arg(texts[i].text, describe(r), describe(area));
        // Comparing with earlier texts alone visits each pair once. Boxes that merely share an
        // edge do not intersect.
        for (size_t j = 0; j < i; ++j)
            if (textExtent(texts[j]).intersects(r))
                return QStringLiteral("\"%1\" covers \"%2\"").arg(texts[i].text, texts[j].text);
    }
    return QString();
}

inline bool finitePoint(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// True when every recorded coordinate is a finite number.
inline bool allFinite(const std::vector<PaintOp>& ops)
{
    for (const PaintOp& op : ops) {
        switch (op.kind) {
        case PaintOp::Line:
            if (!finitePoint(op.line.p1()) || !finitePoint(op.line.p2()))
                return false;
            break;
        case PaintOp::Rect:
        case PaintOp::Ellipse:
        case PaintOp::Pixmap:
            if (!finitePoint(op.rect.topLeft()) || !finitePoint(op.rect.bottomRight()))
                return false;
            break;
        case PaintOp::Path:
            for (int i = 0; i < op.path.elementCount(); ++i)
                if (!finitePoint(op.path.elementAt(i)))
                    return false;
            break;
        case PaintOp::Polygon:
            for (const QPointF& p : op.polygon)
                if (!finitePoint(p))
                    return false;
            break;
        case PaintOp::Text:
            if (!finitePoint(op.position))
                return false;
            break;
        }
        // Rectangles are stored unmapped, so their transform needs its own check; the point (1, 1)
        // brings in both the scale factors and the offsets.
        if (!finitePoint(op.transform.map(QPointF(1, 1))))
            return false;
    }
    return true;
}

// Collects Qt warnings for its lifetime.
class WarningCatcher
{
public:
    WarningCatcher()
    {
        // Set before the handler is installed, so the first message already finds its receiver;
        // the destructor undoes the two steps in reverse order.
        s_active = this;
        m_previous = qInstallMessageHandler(&WarningCatcher::handler);
    }
    ~WarningCatcher()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    QStringList messages;

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Critical messages are collected as well as warnings. Nothing is passed on to the
        // previous handler, so debug and info output is dropped meanwhile.
        if (s_active && type != QtDebugMsg && type != QtInfoMsg)
            s_active->messages << message;
    }
    // A Qt message handler is a plain function without a context argument, so the receiving
    // instance has to be reachable through a static.
    static inline WarningCatcher* s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace lumbrintest

#endif // LUMBRIN_PAINTRECORDER_H
