#ifndef C2X2WIDGET_H
#define C2X2WIDGET_H

#include "animatedcontainers_global.h"

#include <QObject>
#include <QString>

class QPushButton;
class QWidget;
class C2x2WidgetPrivate;

// Maximisable grid of two, three or four panels laid out by the caller in a
// QGridLayout: a panel's button collapses the others, the next click restores them.
class ZKQT_ANIMATED_EXPORT C2x2Widget : public QObject
{
public:
    C2x2Widget(QWidget* first, QWidget* second, QWidget* third, QWidget* fourth, QPushButton* firstButton,
               QPushButton* secondButton, QPushButton* thirdButton, QPushButton* fourthButton, QWidget* container,
               QString imageHidden, QString imageNormal, QString toolTipMaximised, QString toolTipNormal,
               int threePanelArrangement, int twoPanelArrangement);
    ~C2x2Widget() override;

private:
    Q_DISABLE_COPY(C2x2Widget)
    friend class BaseAnimation;
    C2x2WidgetPrivate* d;
};

#endif // C2X2WIDGET_H
