// Channel of geometric features over the data: points, lines, segments, rectangles, circles
// and one custom feature, each editable with the mouse.
#pragma once

#include "kestrine_global.h"
#include "xjqtbasechannel.h"

#include <QFlags>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

// Lets a plot layer hold typed lists of shapes that the user can edit in place. Shapes enter
// through the setters and come back through getters that return copies, while the mouse handlers
// belong to the channel and the edited signals report the resulting lists. A custom shape plugs in
// by deriving from the feature base class: the channel calls its virtual methods, and the feature
// reaches the channel through its parent link. State sits behind private classes that are only
// forward declared here, so their layout can change without touching code that includes the
// header.
class QPainter;
class XJQtPlotChannel;
class XJQtPlotChannelPrivate;
class XJQtPlotFeaturePrivate;

// Base of a feature of the user's own class that a channel draws and moves with the rest.
class KESTRINE_EXPORT XJQtPlotFeature
{
public:
    XJQtPlotFeature();
    // Virtual so that deleting a subclass through a base pointer runs the subclass destructor too.
    virtual ~XJQtPlotFeature();

    // Draws in data coordinates; handleSize is the size of an edit handle in data units,
    // invalid (-1 x -1) while the channel is not editable.
    virtual void paint(QPainter& painter, QSizeF handleSize) = 0;
    // Pure virtual like paint(), so a subclass can't be instantiated until it implements both;
    // boundingRectangle() has a default and may be left alone.
    virtual void moveBy(const QPointF& delta) = 0;
    virtual QRectF boundingRectangle() const;

    XJQtPlotChannel* parentChannel() const;
    // Repaints the channel that shows the feature.
    void update();

private:
    // Gives the channel access to the private setParentChannel(). Other code can read the link
    // through parentChannel() but can't change it, not even a subclass.
    friend class XJQtPlotChannel;
    void setParentChannel(XJQtPlotChannel* channel);

    // Declared under this exact name because Q_DECLARE_PRIVATE builds d_func() on it. The type is
    // incomplete here, so code that creates, deletes or dereferences it has to live where the
    // private class is defined.
    XJQtPlotFeaturePrivate* d_ptr;
    Q_DECLARE_PRIVATE(XJQtPlotFeature)
    Q_DISABLE_COPY(XJQtPlotFeature)
};

// Of the properties, editingActive alone has a NOTIFY signal and no WRITE: it reflects state and
// can't be set from outside. Changes to the others aren't announced through the property system.
class KESTRINE_EXPORT XJQtPlotChannel : public XJQtBaseChannel
{
    Q_OBJECT

    Q_PROPERTY(QVector<QPointF> points READ points WRITE setPoints)
    Q_PROPERTY(QVector<QRectF> rectangles READ rectangles WRITE setRectangles)
    Q_PROPERTY(QVector<QRectF> circles READ circles WRITE setCircles)
    Q_PROPERTY(QVector<QLineF> lines READ lines WRITE setLines)
    Q_PROPERTY(QVector<QLineF> lineSegments READ lineSegments WRITE setLineSegments)
    Q_PROPERTY(bool editingActive READ editingActive NOTIFY editingActiveChanged DESIGNABLE false)
    Q_PROPERTY(Qt::Orientations movementDirections READ movementDirections WRITE setMovementDirections)
    Q_PROPERTY(bool editable READ editable WRITE setEditable)
    Q_PROPERTY(bool pointsEditable READ pointsEditable WRITE setPointsEditable)
    Q_PROPERTY(bool circlesEditable READ circlesEditable WRITE setCirclesEditable)
    Q_PROPERTY(bool rectanglesEditable READ rectanglesEditable WRITE setRectanglesEditable)
    Q_PROPERTY(bool linesEditable READ linesEditable WRITE setLinesEditable)
    Q_PROPERTY(bool lineSegmentsEditable READ lineSegmentsEditable WRITE setLineSegmentsEditable)
    Q_PROPERTY(bool keepCenterAtResize READ keepCenterAtResize WRITE setKeepCenterAtResize)
    Q_PROPERTY(bool resizableFeatures READ resizableFeatures WRITE setResizableFeatures)
    Q_PROPERTY(bool movable READ movable WRITE setMovable)
    Q_PROPERTY(bool connectFirstAndLastPoint READ connectFirstAndLastPoint WRITE setConnectFirstAndLastPoint)
    Q_PROPERTY(bool pointsMovable READ pointsMovable WRITE setPointsMovable)
    Q_PROPERTY(bool circlesMovable READ circlesMovable WRITE setCirclesMovable)
    Q_PROPERTY(bool rectanglesMovable READ rectanglesMovable WRITE setRectanglesMovable)
    Q_PROPERTY(bool linesMovable READ linesMovable WRITE setLinesMovable)
    Q_PROPERTY(bool lineSegmentsMovable READ lineSegmentsMovable WRITE setLineSegmentsMovable)
    Q_PROPERTY(EditingNotification editingNotification READ editingNotification WRITE setEditingNotification)

public:
    // As flags; all six bits (63) stand for the channel moved as a whole.
    enum ContentType { None = 0, Points = 1, Lines = 2, LineSegments = 4, Rectangles = 8, Circles = 16, Custom = 32 };
    // Each kind of content has a bit of its own, from 1 to 32. A seventh kind would take 64, and
    // the value for the whole channel would then have to grow from 63 to 127.
    Q_ENUM(ContentType)
    Q_DECLARE_FLAGS(ContentTypes, ContentType)

    enum EditingNotification { NotifyNever = 0, NotifyAlways = 1, NotifyWhenFinished = 2 };
    // Exclusive choices rather than flags, hence no QFlags type. Registering the enum lets the
    // editingNotification property be read and written by value name through the meta-object
    // system.
    Q_ENUM(EditingNotification)

    explicit XJQtPlotChannel(QWidget* parent = nullptr);
    ~XJQtPlotChannel() override;

    // Content
    void setPoints(const QVector<QPointF>& points);
    void setLines(const QVector<QLineF>& lines);
    void setLine(const QLineF& line);
    // Takes the same type as setLines(), so the compiler can't catch a mix-up of the two; the same
    // holds for rectangles and circles.
    void setLineSegments(const QVector<QLineF>& lineSegments);
    void setLineSegment(const QLineF& lineSegment);
    void setRectangles(const QVector<QRectF>& rectangles);
    void setRectangle(const QRectF& rectangle);
    // Each circle is given as a QRectF, a type that doesn't enforce equal width and height.
    void setCircles(const QVector<QRectF>& circles);
    void setCircle(const QRectF& circle);
    // Passed by pointer because features can't be copied.
    void setCustomFeature(XJQtPlotFeature* feature);

    // Returned by value: changing the result leaves the channel as it was until the vector goes
    // back through the setter. Implicit sharing keeps the copy cheap.
    QVector<QPointF> points() const;
    QVector<QLineF> lines() const;
    QVector<QLineF> lineSegments() const;
    QVector<QRectF> rectangles() const;
    QVector<QRectF> circles() const;
    XJQtPlotFeature* customFeature() const;
    QRectF boundingRect() const override;
    bool isDraggingFeature() const;
    bool editingActive() const;

    // Switches
    Qt::Orientations movementDirections() const;
    // A flag set, so one value can name either axis, both (Qt::Horizontal | Qt::Vertical) or
    // neither.
    void setMovementDirections(Qt::Orientations directions);
    bool editable() const;
    // Editing and moving each have a general switch plus one for each of the five geometric types;
    // the custom feature has no switch of its own.
    void setEditable(bool editable);
    bool pointsEditable() const;
    void setPointsEditable(bool editable);
    bool circlesEditable() const;
    void setCirclesEditable(bool editable);
    bool rectanglesEditable() const;
    void setRectanglesEditable(bool editable);
    bool linesEditable() const;
    void setLinesEditable(bool editable);
    bool lineSegmentsEditable() const;
    void setLineSegmentsEditable(bool editable);
    bool keepCenterAtResize() const;
    void setKeepCenterAtResize(bool keep);
    bool resizableFeatures() const;
    void setResizableFeatures(bool resizable);
    bool movable() const;
    void setMovable(bool movable);
    bool connectFirstAndLastPoint() const;
    void setConnectFirstAndLastPoint(bool connect);
    bool pointsMovable() const;
    void setPointsMovable(bool movable);
    bool circlesMovable() const;
    void setCirclesMovable(bool movable);
    bool rectanglesMovable() const;
    void setRectanglesMovable(bool movable);
    bool linesMovable() const;
    void setLinesMovable(bool movable);
    bool lineSegmentsMovable() const;
    void setLineSegmentsMovable(bool movable);
    EditingNotification editingNotification() const;
    void setEditingNotification(EditingNotification notification);

    void paint(QPainter& painter) override;
    void clear() override;

Q_SIGNALS:
    // Declared const, like the other edited signals, so that const methods can emit it too.
    void pointsEdited(const QVector<QPointF>& points) const;
    void rectanglesEdited(const QVector<QRectF>& rectangles) const;
    void circlesEdited(const QVector<QRectF>& circles) const;
    // Carries no argument; a receiver fetches the object through customFeature().
    void customFeatureChanged() const;
    void linesEdited(const QVector<QLineF>& lines) const;
    void lineSegmentsEdited(QVector<QLineF> lineSegments) const;
    // Not const, so a const method can't emit it.
    void editingActiveChanged(bool editingActive);

protected:
    // For subclasses that bring a private class derived from XJQtPlotChannelPrivate. d_func()
    // casts the inherited pointer to that type without a check, so the object handed in must
    // really be one.
    explicit XJQtPlotChannel(XJQtPlotChannelPrivate& dd, QWidget* parent = nullptr);

    void updateTransform() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Q_DECLARE_PRIVATE(XJQtPlotChannel)
    Q_DISABLE_COPY(XJQtPlotChannel)
};

// Must follow the class at namespace scope. Without it, Points | Circles would be the plain int
// 17, which doesn't convert implicitly to ContentTypes.
Q_DECLARE_OPERATORS_FOR_FLAGS(XJQtPlotChannel::ContentTypes)
