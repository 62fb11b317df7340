#ifndef C2X2WIDGET_P_H
#define C2X2WIDGET_P_H

#include "c2x2widget.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

class Q_DECL_HIDDEN C2x2WidgetPrivate : public QObject
{
    Q_OBJECT

public:
    C2x2WidgetPrivate();
    ~C2x2WidgetPrivate() override;

    bool isRunning() const;
    void deleteGroups();

public slots:
    void show_hide_upper_left();
    void show_hide_upper_right();
    void show_hide_lower_left();
    void show_hide_lower_right();
    void show_hide_displays(QWidget* hide_horizontal, QWidget* hide_vertical, QWidget* hide_horizontal_2,
                            QWidget* hide_vertical_2, QPushButton* button, double vertical_factor,
                            double horizontal_factor);
    void show_hide_widget2x1_1();
    void show_hide_widget2x1_2();
    void show_hide_widget2x1_3();
    void set_signals_slots_1x1_widget();
    void show_hide_widget1x1_1();
    void show_hide_widget1x1_2();

public:
    C2x2Widget* q = nullptr;
    QString styleSheetMaximised;
    QString styleSheetNormal;
    QString toolTipMaximised;
    QString toolTipNormal;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    QWidget* third = nullptr;
    QWidget* fourth = nullptr;
    QPushButton* firstButton = nullptr;
    QPushButton* secondButton = nullptr;
    QPushButton* thirdButton = nullptr;
    QPushButton* fourthButton = nullptr;
    QWidget* container = nullptr;
    int threePanelArrangement = -1;
    int twoPanelArrangement = -1;
    double horizontalShare = 0.5;
    double verticalShare = 0.5;
    QPropertyAnimation* animations[16] = {};
    QParallelAnimationGroup* collapseGroup = nullptr;
    QSequentialAnimationGroup* restoreGroup = nullptr;
    int savedHorizontalSpacing = 0;
    int savedVerticalSpacing = 0;
};

#endif // C2X2WIDGET_P_H
