#include "baseanimation.h"
#include "baseanimation_p.h"
#include "c2x2widget.h"
#include "c2x2widget_p.h"
#include "hidewidget.h"
#include "scrollareactrl.h"
#include "vsplitter.h"
#include "vsplitter_p.h"

#include <QWidget>

namespace zkqt_registry {

enum SplitterDirection { Leftward = 0, Rightward = 1, Upward = 2, Downward = 3 };

void addSplitter(int direction, QSplitter* splitter, QPushButton* button, int closedSize, int openSharePercent,
                 const QString& imageClosed, const QString& imageOpen, const QString& toolTipClosed,
                 const QString& toolTipOpen, int initialSize, const QEasingCurve::Type& closeEasing,
                 const QEasingCurve::Type& openEasing, const QVector<int>& collapsible)
{
    BaseAnimation::v_splitters().append(new VSplitter(splitter, button, closedSize, openSharePercent, imageClosed,
                                                      imageOpen, toolTipClosed, toolTipOpen, initialSize, direction,
                                                      closeEasing, openEasing, collapsible));
}

template <typename T>
void deleteAll(QVector<T*>& registry)
{
    for (T* entry : registry)
        delete entry;
}

} // namespace zkqt_registry

BaseAnimationPrivate::BaseAnimationPrivate(BaseAnimation* owner)
    : q_ptr(owner)
{
}

BaseAnimationPrivate::~BaseAnimationPrivate()
{
    zkqt_registry::deleteAll(BaseAnimation::v_splitters());
    zkqt_registry::deleteAll(BaseAnimation::h_hide_widgets());
    zkqt_registry::deleteAll(BaseAnimation::v_hide_widgets());
    zkqt_registry::deleteAll(BaseAnimation::c2x2_widgets());
    zkqt_registry::deleteAll(BaseAnimation::scroll_area_ctrls());
    BaseAnimation::v_splitters().clear();
    BaseAnimation::h_hide_widgets().clear();
    BaseAnimation::v_hide_widgets().clear();
    BaseAnimation::c2x2_widgets().clear();
    BaseAnimation::scroll_area_ctrls().clear();
}

BaseAnimation::BaseAnimation()
    : d_ptr(new BaseAnimationPrivate(this))
{
}

BaseAnimation::~BaseAnimation()
{
    delete d_ptr;
}

QVector<C2x2Widget*>& BaseAnimation::c2x2_widgets()
{
    static QVector<C2x2Widget*> registry;
    return registry;
}

QVector<HHideWidget*>& BaseAnimation::h_hide_widgets()
{
    static QVector<HHideWidget*> registry;
    return registry;
}

QVector<VHideWidget*>& BaseAnimation::v_hide_widgets()
{
    static QVector<VHideWidget*> registry;
    return registry;
}

QVector<VSplitter*>& BaseAnimation::v_splitters()
{
    static QVector<VSplitter*> registry;
    return registry;
}

QVector<ScrollAreaCtrl*>& BaseAnimation::scroll_area_ctrls()
{
    static QVector<ScrollAreaCtrl*> registry;
    return registry;
}

QVector<QWidget*>& BaseAnimation::flankpanes()
{
    static QVector<QWidget*> registry;
    return registry;
}

void BaseAnimation::add1x1ContainerWidget(QWidget* first, QWidget* second, QPushButton* firstButton,
                                          QPushButton* secondButton, QWidget* container, QString imageHidden,
                                          QString imageNormal, QString toolTipHidden, QString toolTipNormal,
                                          int arrangement)
{
    c2x2_widgets().append(new C2x2Widget(first, second, nullptr, nullptr, firstButton, secondButton, nullptr, nullptr,
                                         container, imageHidden, imageNormal, toolTipHidden, toolTipNormal, 0,
                                         arrangement));
}

void BaseAnimation::add2x1ContainerWidget(QWidget* first, QWidget* second, QWidget* third, QPushButton* firstButton,
                                          QPushButton* secondButton, QPushButton* thirdButton, QWidget* container,
                                          QString imageHidden, QString imageNormal, QString toolTipHidden,
                                          QString toolTipNormal, int arrangement)
{
    c2x2_widgets().append(new C2x2Widget(first, second, third, nullptr, firstButton, secondButton, thirdButton, nullptr,
                                         container, imageHidden, imageNormal, toolTipHidden, toolTipNormal, arrangement,
                                         0));
}

void BaseAnimation::add2x2Widget(QWidget* upperLeft, QWidget* upperRight, QWidget* lowerLeft, QWidget* lowerRight,
                                 QPushButton* upperLeftButton, QPushButton* upperRightButton,
                                 QPushButton* lowerLeftButton, QPushButton* lowerRightButton, QWidget* container,
                                 QString imageHidden, QString imageNormal, QString toolTipHidden, QString toolTipNormal)
{
    c2x2_widgets().append(new C2x2Widget(upperLeft, upperRight, lowerLeft, lowerRight, upperLeftButton,
                                         upperRightButton, lowerLeftButton, lowerRightButton, container, imageHidden,
                                         imageNormal, toolTipHidden, toolTipNormal, 0, 0));
}

HideWidget& BaseAnimation::addHHideWidget(QWidget* widget, QPushButton* button, QString imageHidden,
                                          QString imageVisible, QString toolTipHidden, QString toolTipVisible,
                                          QVector<QWidget*> companions, QVector<int> companionSizesVisible,
                                          QVector<int> companionSizesHidden, const QEasingCurve::Type& hideEasing,
                                          const QEasingCurve::Type& showEasing,
                                          QVector<QEasingCurve::Type> companionHideEasings,
                                          QVector<QEasingCurve::Type> companionShowEasings)
{
    auto* panel = new HHideWidget(widget, button, imageHidden, imageVisible, toolTipHidden, toolTipVisible, companions,
                                  companionSizesVisible, companionSizesHidden, hideEasing, showEasing,
                                  companionHideEasings, companionShowEasings);
    h_hide_widgets().append(panel);
    return *panel;
}

HideWidget& BaseAnimation::addVHideWidget(QWidget* widget, QPushButton* button, QString imageHidden,
                                          QString imageVisible, QString toolTipHidden, QString toolTipVisible,
                                          QVector<QWidget*> companions, QVector<int> companionSizesVisible,
                                          QVector<int> companionSizesHidden, const QEasingCurve::Type& hideEasing,
                                          const QEasingCurve::Type& showEasing,
                                          QVector<QEasingCurve::Type> companionHideEasings,
                                          QVector<QEasingCurve::Type> companionShowEasings)
{
    auto* panel = new VHideWidget(widget, button, imageHidden, imageVisible, toolTipHidden, toolTipVisible, companions,
                                  companionSizesVisible, companionSizesHidden, hideEasing, showEasing,
                                  companionHideEasings, companionShowEasings);
    v_hide_widgets().append(panel);
    return *panel;
}

void BaseAnimation::addVSplitter(QSplitter* splitter, QPushButton* button, int closedSize, int openSharePercent,
                                 QString imageClosed, QString imageOpen, QString toolTipClosed, QString toolTipOpen,
                                 int initialSize, const QEasingCurve::Type& closeEasing,
                                 const QEasingCurve::Type& openEasing, QVector<int> collapsible)
{
    zkqt_registry::addSplitter(zkqt_registry::Downward, splitter, button, closedSize, openSharePercent, imageClosed,
                               imageOpen, toolTipClosed, toolTipOpen, initialSize, closeEasing, openEasing,
                               collapsible);
}

void BaseAnimation::add_splitter_downward(QSplitter* splitter, QPushButton* button, int closedSize,
                                          int openSharePercent, QString imageClosed, QString imageOpen,
                                          QString toolTipClosed, QString toolTipOpen, int initialSize,
                                          const QEasingCurve::Type& closeEasing, const QEasingCurve::Type& openEasing,
                                          QVector<int> collapsible)
{
    zkqt_registry::addSplitter(zkqt_registry::Downward, splitter, button, closedSize, openSharePercent, imageClosed,
                               imageOpen, toolTipClosed, toolTipOpen, initialSize, closeEasing, openEasing,
                               collapsible);
}

void BaseAnimation::add_splitter_leftward(QSplitter* splitter, QPushButton* button, int closedSize,
                                          int openSharePercent, QString imageClosed, QString imageOpen,
                                          QString toolTipClosed, QString toolTipOpen, int initialSize,
                                          const QEasingCurve::Type& closeEasing, const QEasingCurve::Type& openEasing,
                                          QVector<int> collapsible)
{
    zkqt_registry::addSplitter(zkqt_registry::Leftward, splitter, button, closedSize, openSharePercent, imageClosed,
                               imageOpen, toolTipClosed, toolTipOpen, initialSize, closeEasing, openEasing,
                               collapsible);
}

void BaseAnimation::add_splitter_rightward(QSplitter* splitter, QPushButton* button, int closedSize,
                                           int openSharePercent, QString imageClosed, QString imageOpen,
                                           QString toolTipClosed, QString toolTipOpen, int initialSize,
                                           const QEasingCurve::Type& closeEasing, const QEasingCurve::Type& openEasing,
                                           QVector<int> collapsible)
{
    zkqt_registry::addSplitter(zkqt_registry::Rightward, splitter, button, closedSize, openSharePercent, imageClosed,
                               imageOpen, toolTipClosed, toolTipOpen, initialSize, closeEasing, openEasing,
                               collapsible);
}

void BaseAnimation::add_splitter_upward(QSplitter* splitter, QPushButton* button, int closedSize, int openSharePercent,
                                        QString imageClosed, QString imageOpen, QString toolTipClosed,
                                        QString toolTipOpen, int initialSize, const QEasingCurve::Type& closeEasing,
                                        const QEasingCurve::Type& openEasing, QVector<int> collapsible)
{
    zkqt_registry::addSplitter(zkqt_registry::Upward, splitter, button, closedSize, openSharePercent, imageClosed,
                               imageOpen, toolTipClosed, toolTipOpen, initialSize, closeEasing, openEasing,
                               collapsible);
}

void BaseAnimation::optimizeScrollArea(QScrollArea* scrollArea)
{
    scroll_area_ctrls().append(new ScrollAreaCtrl(scrollArea));
}

void BaseAnimation::addFlankpane(QWidget* widget)
{
    if (widget && qstrcmp(widget->metaObject()->className(), "Flankpane") == 0)
        flankpanes().append(widget);
}

void BaseAnimation::addFlankpaneTab(QWidget* widget)
{
    if (widget && qstrcmp(widget->metaObject()->className(), "FlankpaneTab") == 0)
        flankpanes().append(widget);
}

bool BaseAnimation::removeHideWidget(HideWidget* widget)
{
    if (!widget)
        return false;
    QVector<HHideWidget*>& h = h_hide_widgets();
    for (int i = 0; i < h.size(); ++i) {
        if (static_cast<HideWidget*>(h.at(i)) == widget) {
            delete h.at(i);
            h.remove(i);
            return true;
        }
    }
    QVector<VHideWidget*>& v = v_hide_widgets();
    for (int i = 0; i < v.size(); ++i) {
        if (static_cast<HideWidget*>(v.at(i)) == widget) {
            delete v.at(i);
            v.remove(i);
            return true;
        }
    }
    return false;
}

void BaseAnimation::remove2x2Widgets()
{
    QVector<C2x2Widget*>& grids = c2x2_widgets();
    zkqt_registry::deleteAll(grids);
    grids.resize(0);
}

void BaseAnimation::remove2x2Widgets(QWidget* container)
{
    QVector<C2x2Widget*>& grids = c2x2_widgets();
    for (int i = grids.size() - 1; i >= 0; --i) {
        C2x2Widget* grid = grids.at(i);
        if (grid && grid->d->container == container) {
            delete grid;
            grids.remove(i);
        }
    }
}

void BaseAnimation::showEvent()
{
    for (VSplitter* s : v_splitters()) {
        if (!s)
            continue;
        s->d->initialSizesPending = 1;
        s->d->applyInitialSizes();
        s->d->updateButton(-1, -1);
        s->d->initialSizesPending = 1;
    }
}

void BaseAnimation::resizeEvent()
{
    for (VSplitter* s : v_splitters()) {
        if (!s)
            continue;
        s->d->applyInitialSizes();
        s->d->updateButton(-1, -1);
    }
}
