/*
 * Describes a self-painted dial that is configured through Qt properties and read back through
 * plain getters. Data comes in through the setters, nearly all of them slots, and goes out to the
 * screen in paintEvent() and to listeners through the change signals. Every property except
 * fontType names a NOTIFY signal, so a host can follow a change without polling. The class itself
 * holds a single pointer, which keeps its size the same when private fields are added.
 */
#ifndef XJQTCOMPASS_H
#define XJQTCOMPASS_H

#include "Lumbrin/lumbrin_global.h"

#include <QColor>
#include <QWidget>

class XJQtCompassPrivate;

// Circular dial with major and minor ticks, labels and one or two needles.
class LUMBRIN_EXPORT XJQtCompass : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor colorUp READ getColorUp WRITE setColorUp NOTIFY colorUpChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor colorDown READ getColorDown WRITE setColorDown NOTIFY colorDownChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor borderColor READ getBorderColor WRITE setBorderColor NOTIFY borderColorChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int northNeedleLength READ getNorthNeedleLength WRITE setNorthNeedleLength NOTIFY
                   northNeedleLengthChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int southNeedleLength READ getSouthNeedleLength WRITE setSouthNeedleLength NOTIFY
                   southNeedleLengthChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(NEEDLE_COUNT needleCount READ getNeedleCount WRITE setNeedleCount NOTIFY needleCountChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(NEEDLE_POSITION needlePosition READ getNeedlePosition WRITE setNeedlePosition NOTIFY
                   needlePositionChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int tickCount READ getTickCount WRITE setTickCount NOTIFY tickCountChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int tickCountBetween READ getTickBetweenCount WRITE setTickBetweenCount NOTIFY tickBetweenCountChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double minValue READ getMinValue WRITE setMinValue NOTIFY minValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double maxValue READ getMaxValue WRITE setMaxValue NOTIFY maxValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double startOrigin READ getStartOrigin WRITE setStartOrigin NOTIFY startOriginChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double startAngle READ getStartAngle WRITE setStartAngle NOTIFY startAngleChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double endAngle READ getEndAngle WRITE setEndAngle NOTIFY endAngleChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double northValue READ getNorthValue WRITE setNorthValue NOTIFY northValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double southValue READ getSouthValue WRITE setSouthValue NOTIFY southValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int digitCount READ getDigitCount WRITE setDigitCount NOTIFY digitCountChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(FONT_TYPE fontType READ getFontType WRITE setFontType DESIGNABLE true SCRIPTABLE true STORED true)

public:
    // The numbers are spelled out because a property can also be written as an int through
    // QVariant; renumbering would change what such callers select.
    enum FONT_TYPE { OWN = 0, WIDGET = 1 };
    Q_ENUM(FONT_TYPE)
    // A fixed underlying type: a value outside the list read from a form or a property stays defined.
    enum NEEDLE_COUNT : int { ONE = 0, TWO = 1 };
    // Q_ENUM has to come after the enum it registers. It lets the property system read and write
    // needleCount by enumerator name, so renaming ONE or TWO breaks forms that stored the name.
    Q_ENUM(NEEDLE_COUNT)
    enum NEEDLE_POSITION { FREE = 0, COMPASS = 1 };
    Q_ENUM(NEEDLE_POSITION)

    explicit XJQtCompass(QWidget* parent = nullptr);
    // XJQtCompassPrivate is incomplete in this header, so a destructor that deletes through d_ptr
    // has to be defined where the full type is known.
    ~XJQtCompass() override;

    QColor getColorUp() const;
    QColor getColorDown() const;
    QColor getBorderColor() const;
    int getNorthNeedleLength() const;
    int getSouthNeedleLength() const;
    NEEDLE_COUNT getNeedleCount() const;
    NEEDLE_POSITION getNeedlePosition() const;
    int getTickCount() const;
    // Read function of the property tickCountBetween. The words are in a different order there, so
    // a lookup by property name must use that spelling.
    int getTickBetweenCount() const;
    double getMinValue() const;
    double getMaxValue() const;
    double getStartOrigin() const;
    double getStartAngle() const;
    double getEndAngle() const;
    double getNorthValue() const;
    double getSouthValue() const;
    int getDigitCount() const;
    FONT_TYPE getFontType() const;

    // Declared outside the slots section: property writes reach it through WRITE, and connect()
    // can take its address, but a string-based SLOT() connection cannot find it.
    void setFontType(FONT_TYPE type);

signals:
    void colorUpChanged(QColor color);
    void colorDownChanged(QColor color);
    void borderColorChanged(QColor color);
    void northValueChanged(double value);
    void southValueChanged(double value);
    void minValueChanged(double value);
    void maxValueChanged(double value);
    void startOriginChanged(double value);
    void tickCountChanged(int count);
    void tickBetweenCountChanged(int count);
    // The enum is written with its class name because moc records the parameter type as spelled. A
    // string-based connection has to use the same qualified text on both sides, as
    // setNeedleCount() does.
    void needleCountChanged(XJQtCompass::NEEDLE_COUNT count);
    void needlePositionChanged(XJQtCompass::NEEDLE_POSITION position);
    void northNeedleLengthChanged(int length);
    void southNeedleLengthChanged(int length);
    void startAngleChanged(double angle);
    void endAngleChanged(double angle);
    void digitCountChanged(int count);

public slots:
    void setColorUp(QColor color);
    void setColorDown(QColor color);
    void setBorderColor(QColor color);
    void setNorthValue(double value);
    void setSouthValue(double value);
    // The limits are set by two separate calls, so the range passes through a mixed state. Going
    // from 0..10 to 20..30 with the minimum first gives 20..10 in between; with the maximum first
    // it gives 0..30, which stays in order.
    void setMinValue(double value);
    void setMaxValue(double value);
    void setStartOrigin(double value);
    void setTickCount(int count);
    void setTickBetweenCount(int count);
    void setNeedleCount(XJQtCompass::NEEDLE_COUNT count);
    void setNeedlePosition(XJQtCompass::NEEDLE_POSITION position);
    void setNorthNeedleLength(int length);
    void setSouthNeedleLength(int length);
    void setStartAngle(double angle);
    void setEndAngle(double angle);
    void setDigitCount(int count);

protected:
    // Qt calls this when a repaint is due. A QPainter may be opened on the widget only while this
    // runs, so a setter requests drawing with update() and does not paint by itself.
    void paintEvent(QPaintEvent* event) override;

private:
    Q_DISABLE_COPY(XJQtCompass)
    Q_DECLARE_PRIVATE(XJQtCompass)
    XJQtCompassPrivate* const d_ptr;
};

#endif // XJQTCOMPASS_H
