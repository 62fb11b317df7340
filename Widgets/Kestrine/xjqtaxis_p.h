// Private state of XJQtAxis; exported so that other libraries can derive axes.
#pragma once

#include "kestrine_global.h"
#include "xjqtaxis.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QLine>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QStaticText>
#include <QStringList>
#include <QVector>

class QAbstractSpinBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QPainter;
class XJQtMakeAxis;

class KESTRINE_EXPORT XJQtAxisPrivate
{
    Q_DECLARE_PUBLIC(XJQtAxis)

public:
    explicit XJQtAxisPrivate(XJQtAxis* q);
    virtual ~XJQtAxisPrivate();

    static XJQtAxisPrivate* get(XJQtAxis* axis) { return axis->d_func(); }

    bool isVertical() const { return position == Qt::LeftEdge || position == Qt::RightEdge; }

    void updateParameters();
    void updatePositions(bool notify, bool forceNotify);
    void updateTicks();
    void updateDrawMinMax();
    void updateAxis();
    void onResize();
    void measureAxisLength();
    void paint(QPainter* painter);
    // One painter for both orientations: coordinates along and across the axis.
    void paintAxis(QPainter& painter);
    // Where each tick label is drawn; an empty rectangle for a label left out so that none touch.
    QVector<QRectF> labelRects() const;
    void applyLabelColorToPainter(QPainter& painter);
    void measureTitle();
    // A tick label's advance in the axis font, whole pixels as QFontMetrics gives it or exact.
    int labelAdvance(const QString& text) const;
    qreal exactLabelAdvance(const QString& text) const;
    QRect axisLinePixels(const QLine& line, const QPen& pen) const;
    void strokeAxisLine(QPainter& painter, const QLine& line, const QPen& pen) const;

    // Edit boxes of the range ends
    void initMinMaxEditFields();
    void updateSpinBoxDimensions();
    void updateSpinBoxAlignment();
    void placeEditFields();
    void setValueToEditFieldsHorizontal();
    void setValuetoEditFieldsVertical();
    void applyValueToEditBoxes(bool isMinimum, const QString& text);
    void adaptPrecisionFromTickText(QDoubleSpinBox* box, const QString& text);
    void applyMinFromEditField(bool isTime);
    void applyMaxFromEditField(bool isTime);
    void clearFocusFromAbstractSpinBox(QAbstractSpinBox* box);
    bool setFontForMinMaxSpinBox(QAbstractSpinBox* box, const QFont& font);
    bool cursorAboveEditField(const QPoint& globalPosition) const;
    void applyEditLimits();
    void applyEditorStyle(QAbstractSpinBox* box);
    void setEditProxiesState();

    XJQtAxis* q_ptr;

    // Properties
    double min = 0;
    double max = 1;
    double unitFactor = 1;
    bool minMaxEditable = false;
    bool drawingRangeLimited = false;
    double drawMin = 0;
    double drawMax = 1;
    Qt::Edge position = Qt::LeftEdge;
    int marginLow = 0;
    int marginHigh = 0;
    QString axisLabel = QStringLiteral("Y");
    QColor labelColor = Qt::black;
    int maxTicks = 10;
    int maxSubTicks = 4;
    bool equalSpaced = false;
    double tickDistance = 60;
    double subTickDistance = 20;
    int precision = 1;
    bool allowIncreasedPrecision = true;
    bool showBoundLabels = true;
    bool logarithmic = false;
    int tickSize = 10;
    int subTickSize = 5;
    int minMarginLow = 0;
    int minMarginHigh = 0;
    bool inverted = false;
    double axisOffset = 0;
    QFont axisLabelFont;
    XJQtPlot::CoordinateSystem cosy = XJQtPlot::COSY_0;
    bool verticalYLabel = false;
    bool verticalXTickTexts = false;
    XJQtAxis::LabelFormat labelFormat = XJQtAxis::Compact;
    bool scientificExponent = false;
    bool equalExponent = false;
    QString timeFormat = QStringLiteral("%hh:%mm:%ss");
    bool drawAxisLine = true;
    bool useForGrid = false;

    // Title, labels and layout
    QStaticText title;
    QRect titleRect;
    QStringList labels;
    QSize labelRect;
    // Labels recur on many refreshes while the range scrolls: shaping a text
    // again costs more than looking up its width. Valid for one font.
    struct Advances
    {
        QFont font;
        QHash<QString, int> whole;
        QHash<QString, qreal> exact;
    };
    mutable Advances advances;
    // The axis line filled as the rectangle of pixels it lights.
    bool fillAxisLine = true;
    struct AxisLineCache
    {
        QLine line;
        QPen pen;
        QRect pixels;
    };
    mutable AxisLineCache axisLineCache;
    double effMin = 0;
    double effMax = 1;
    double axisLength = 0;
    int axisLinePos = 0;
    int labelsPos = 0;
    int titlePos = 0;
    QSize minimumSize;
    QVector<double> tickPixels;
    QVector<double> subTickPixels;
    XJQtMakeAxis* makeAxis = nullptr;

    // Edit boxes
    QDoubleSpinBox* minSpinBox = nullptr;
    QDoubleSpinBox* maxSpinBox = nullptr;
    QDateTimeEdit* minTimeEdit = nullptr;
    QDateTimeEdit* maxTimeEdit = nullptr;
    QGraphicsScene* minScene = nullptr;
    QGraphicsScene* maxScene = nullptr;
    QGraphicsView* minView = nullptr;
    QGraphicsView* maxView = nullptr;
    QGraphicsProxyWidget* minSpinProxy = nullptr;
    QGraphicsProxyWidget* maxSpinProxy = nullptr;
    QGraphicsProxyWidget* minTimeProxy = nullptr;
    QGraphicsProxyWidget* maxTimeProxy = nullptr;
    int inset = 3;
    // The editors' style sheets are built from these each time, so they never grow.
    QFont editorFont;
    bool editorFontSet = false;
    bool editorColorSet = false;
};
