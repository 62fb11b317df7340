#ifndef XJQTSTATUSLED_H
#define XJQTSTATUSLED_H

#include "Lumbrin/lumbrin_global.h"

#include <QColor>
#include <QWidget>

class XJQtStatusLedPrivate;

// Round indicator lamp in one colour, shaded like a lit LED; grey while disabled.
class LUMBRIN_EXPORT XJQtStatusLed : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged DESIGNABLE true SCRIPTABLE true STORED true)

public:
    explicit XJQtStatusLed(QWidget* parent = nullptr);
    ~XJQtStatusLed() override;

    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setColor(QColor color);

signals:
    void colorChanged(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Q_DISABLE_COPY(XJQtStatusLed)
    Q_DECLARE_PRIVATE(XJQtStatusLed)
    XJQtStatusLedPrivate* const d_ptr;
};

#endif // XJQTSTATUSLED_H
