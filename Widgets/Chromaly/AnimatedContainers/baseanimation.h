#ifndef BASEANIMATION_H
#define BASEANIMATION_H

#include "animatedcontainers_global.h"

#include <QEasingCurve>
#include <QString>
#include <QVector>

class QPushButton;
class QScrollArea;
class QSplitter;
class QWidget;
class BaseAnimationPrivate;
class C2x2Widget;
class HHideWidget;
class HideWidget;
class ScrollAreaCtrl;
class VHideWidget;
class VSplitter;

// Entry point of the animated containers: wraps widgets and buttons that a page
// has built in controllers and keeps every controller in a process-wide registry.
// String arguments always come as: image for the hidden state, image for the
// normal state, tool tip for the hidden state, tool tip for the normal state.
class ZKQT_ANIMATED_EXPORT BaseAnimation
{
public:
    BaseAnimation();
    virtual ~BaseAnimation();

    static QVector<C2x2Widget*>& c2x2_widgets();
    static QVector<HHideWidget*>& h_hide_widgets();
    static QVector<VHideWidget*>& v_hide_widgets();
    static QVector<VSplitter*>& v_splitters();
    static QVector<ScrollAreaCtrl*>& scroll_area_ctrls();
    static QVector<QWidget*>& flankpanes();

    static void add1x1ContainerWidget(QWidget* first, QWidget* second, QPushButton* firstButton,
                                      QPushButton* secondButton, QWidget* container, QString imageHidden,
                                      QString imageNormal, QString toolTipHidden, QString toolTipNormal,
                                      int arrangement);
    static void add2x1ContainerWidget(QWidget* first, QWidget* second, QWidget* third, QPushButton* firstButton,
                                      QPushButton* secondButton, QPushButton* thirdButton, QWidget* container,
                                      QString imageHidden, QString imageNormal, QString toolTipHidden,
                                      QString toolTipNormal, int arrangement);
    static void add2x2Widget(QWidget* upperLeft, QWidget* upperRight, QWidget* lowerLeft, QWidget* lowerRight,
                             QPushButton* upperLeftButton, QPushButton* upperRightButton, QPushButton* lowerLeftButton,
                             QPushButton* lowerRightButton, QWidget* container, QString imageHidden,
                             QString imageNormal, QString toolTipHidden, QString toolTipNormal);

    static HideWidget& addHHideWidget(QWidget* widget, QPushButton* button, QString imageHidden, QString imageVisible,
                                      QString toolTipHidden, QString toolTipVisible, QVector<QWidget*> companions,
                                      QVector<int> companionSizesVisible, QVector<int> companionSizesHidden,
                                      const QEasingCurve::Type& hideEasing, const QEasingCurve::Type& showEasing,
                                      QVector<QEasingCurve::Type> companionHideEasings,
                                      QVector<QEasingCurve::Type> companionShowEasings);
    static HideWidget& addVHideWidget(QWidget* widget, QPushButton* button, QString imageHidden, QString imageVisible,
                                      QString toolTipHidden, QString toolTipVisible, QVector<QWidget*> companions,
                                      QVector<int> companionSizesVisible, QVector<int> companionSizesHidden,
                                      const QEasingCurve::Type& hideEasing, const QEasingCurve::Type& showEasing,
                                      QVector<QEasingCurve::Type> companionHideEasings,
                                      QVector<QEasingCurve::Type> companionShowEasings);

    static void addVSplitter(QSplitter* splitter, QPushButton* button, int closedSize, int openSharePercent,
                             QString imageClosed, QString imageOpen, QString toolTipClosed, QString toolTipOpen,
                             int initialSize, const QEasingCurve::Type& closeEasing,
                             const QEasingCurve::Type& openEasing, QVector<int> collapsible);
    static void add_splitter_downward(QSplitter* splitter, QPushButton* button, int closedSize, int openSharePercent,
                                      QString imageClosed, QString imageOpen, QString toolTipClosed,
                                      QString toolTipOpen, int initialSize, const QEasingCurve::Type& closeEasing,
                                      const QEasingCurve::Type& openEasing, QVector<int> collapsible);
    static void add_splitter_leftward(QSplitter* splitter, QPushButton* button, int closedSize, int openSharePercent,
                                      QString imageClosed, QString imageOpen, QString toolTipClosed,
                                      QString toolTipOpen, int initialSize, const QEasingCurve::Type& closeEasing,
                                      const QEasingCurve::Type& openEasing, QVector<int> collapsible);
    static void add_splitter_rightward(QSplitter* splitter, QPushButton* button, int closedSize, int openSharePercent,
                                       QString imageClosed, QString imageOpen, QString toolTipClosed,
                                       QString toolTipOpen, int initialSize, const QEasingCurve::Type& closeEasing,
                                       const QEasingCurve::Type& openEasing, QVector<int> collapsible);
    static void add_splitter_upward(QSplitter* splitter, QPushButton* button, int closedSize, int openSharePercent,
                                    QString imageClosed, QString imageOpen, QString toolTipClosed, QString toolTipOpen,
                                    int initialSize, const QEasingCurve::Type& closeEasing,
                                    const QEasingCurve::Type& openEasing, QVector<int> collapsible);

    static void optimizeScrollArea(QScrollArea* scrollArea);
    static void addFlankpane(QWidget* widget);
    static void addFlankpaneTab(QWidget* widget);

    static bool removeHideWidget(HideWidget* widget);
    // Deletes every registered grid, whoever registered it.
    static void remove2x2Widgets();
    // Deletes only the grids whose container is the given widget; the others keep working.
    static void remove2x2Widgets(QWidget* container);

protected:
    // Only a class that derives from BaseAnimation drives the splitters' initial sizes.
    void showEvent();
    void resizeEvent();

private:
    Q_DISABLE_COPY(BaseAnimation)
    BaseAnimationPrivate* d_ptr;
    BaseAnimationPrivate* d_func() { return d_ptr; }
    const BaseAnimationPrivate* d_func() const { return d_ptr; }
    friend class BaseAnimationPrivate;
};

#endif // BASEANIMATION_H
