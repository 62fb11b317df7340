/*
 * Keeps a status light's color together with the highlight derived from it, outside the public
 * class.
 */
#ifndef XJQTSTATUSLED_P_H
#define XJQTSTATUSLED_P_H

#include <QColor>
#include <QWidget>

class XJQtStatusLed;

class XJQtStatusLedPrivate : public QWidget
{
public:
    explicit XJQtStatusLedPrivate(XJQtStatusLed* owner);

    XJQtStatusLed* owner;
    QColor color;
    QColor highlight;
};

#endif // XJQTSTATUSLED_P_H
