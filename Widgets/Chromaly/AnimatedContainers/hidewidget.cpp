/*
 * Animates a panel widget between its remembered size and zero on a button click, moving companion
 * widgets between their two sizes in the same run. The click reaches toggle(), which asks
 * isHidden() for the present state and lets animate() build a fresh parallel group of property
 * animations. No flag stores the state: a maximum width or height of 0 is what counts as hidden.
 * HHideWidget and VHideWidget are thin fronts that forward the setters of their own axis to the
 * shared engine, which emits its signals through them.
 */
#include "hidewidget.h"
#include "hidewidget_p.h"
#include "imagebuttonstylesheet.h"

namespace zkqt_hidewidget {
// Milliseconds for each run, shared by panel and companions so that they start and end together.
const int kAnimationMs = 800;
}

HideWidget::HideWidget(QObject* parent)
    : QObject(parent)
{
}

HideWidget::~HideWidget() = default;

// Nothing is resized here; companion sizes are only stored until the first run or setter call.
// Widget, button and companions may be null, as the code that uses them checks first.
HideWidgetPanelPrivate::HideWidgetPanelPrivate(bool vertical_, HideWidget* owner, QWidget* widget_,
                                               QPushButton* button_, const QString& imageHidden,
                                               const QString& imageVisible, const QString& toolTipHidden_,
                                               const QString& toolTipVisible_, const QVector<QWidget*>& companions_,
                                               const QVector<int>& sizesVisible, const QVector<int>& sizesHidden,
                                               QEasingCurve::Type hideEasing_, QEasingCurve::Type showEasing_,
                                               const QVector<QEasingCurve::Type>& companionHideEasings_,
                                               const QVector<QEasingCurve::Type>& companionShowEasings_)
    : QObject(nullptr)
    , q(owner)
    , widget(widget_)
    , hideEasing(hideEasing_)
    , showEasing(showEasing_)
    , vertical(vertical_)
{
    // Matters only if the first run is a show, because a hide measures the panel again.
    visibleSize = widget ? extent(widget) : 0;
    button = button_;
    styleSheetHidden = imageButtonStyleSheet(imageHidden);
    styleSheetVisible = imageButtonStyleSheet(imageVisible);
    toolTipHidden = toolTipHidden_;
    toolTipVisible = toolTipVisible_;
    for (QWidget* w : companions_)
        companions.append(w);
    companionSizesVisible = sizesVisible;
    companionSizesHidden = sizesHidden;
    // Two slots for each companion, so three companions need six.
    companionAnimations.fill(nullptr, 2 * companions.size());
    companionHideEasings = companionHideEasings_;
    companionShowEasings = companionShowEasings_;

    if (button) {
        connect(button.data(), &QPushButton::clicked, this, &HideWidgetPanelPrivate::toggle);
        button->setToolTip(isHidden() ? toolTipHidden : toolTipVisible);
        // The visible-state sheet whatever the state: the caller passes the open look.
        button->setStyleSheet(styleSheetVisible);
    }
}

HideWidgetPanelPrivate::~HideWidgetPanelPrivate()
{
    // A panel removed in the middle of an animation must not leave its button
    // deaf; the finish signal is not sent from a dying panel.
    if (group)
        group->disconnect(this);
    if (buttonBlockedByUs && button)
        button->blockSignals(false);
    delete group;
}

// Reads the limit, not the actual size, so a panel squeezed to nothing by its layout still counts
// as shown. During a hide it turns true only when the animated maximum reaches 0. A destroyed
// widget is reported as not hidden.
bool HideWidgetPanelPrivate::isHidden() const
{
    if (!widget)
        return false;
    return (vertical ? widget->maximumHeight() : widget->maximumWidth()) == 0;
}

// Size along the panel's axis. There is no null check, so callers test the pointer first.
int HideWidgetPanelPrivate::extent(QWidget* w) const
{
    return vertical ? w->height() : w->width();
}

void HideWidgetPanelPrivate::setToolTips(const QString& hidden, const QString& visible)
{
    toolTipHidden = hidden;
    toolTipVisible = visible;
    if (button)
        button->setToolTip(isHidden() ? toolTipHidden : toolTipVisible);
}

// The companions take the sizes of the state the panel is in now, the visible
// sizes while it shows as the hidden ones while it is collapsed.
void HideWidgetPanelPrivate::setCompanionSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes)
{
    companionSizesVisible = visibleSizes;
    companionSizesHidden = hiddenSizes;
    applyCompanionSizes();
}

// Sizes and easing curves stay as they are and are matched to the new companions by index. Widgets
// dropped from the list keep the limits they last had.
void HideWidgetPanelPrivate::setCompanionWidgets(const QVector<QWidget*>& widgets)
{
    companions.clear();
    for (QWidget* w : widgets)
        companions.append(w);
    applyCompanionSizes();
}

// Equal minimum and maximum fix a companion's size along the axis. Entries pair up by index and
// the shorter list decides: with three companions and two sizes the third is left alone.
void HideWidgetPanelPrivate::applyCompanionSizes()
{
    const QVector<int>& sizes = isHidden() ? companionSizesHidden : companionSizesVisible;
    const int n = qMin(sizes.size(), companions.size());
    for (int i = 0; i < n; ++i) {
        QWidget* c = companions.at(i);
        if (!c)
            continue;
        if (vertical) {
            c->setMinimumHeight(sizes.at(i));
            c->setMaximumHeight(sizes.at(i));
        } else {
            c->setMinimumWidth(sizes.at(i));
            c->setMaximumWidth(sizes.at(i));
        }
    }
}

// animate() relies on the null check made here, as it uses the widget without one of its own.
void HideWidgetPanelPrivate::toggle()
{
    if (!widget)
        return;
    animate(!isHidden());
}

// The group owns the animations added to it, so one delete frees them all and the raw pointers
// must be cleared with it. If a run was still going, its finish handler is called before this
// returns, so its animationFinished comes ahead of the next animationStarted.
void HideWidgetPanelPrivate::deleteGroup()
{
    // Deleting a running group stops it (and reports the stop).
    delete group;
    group = nullptr;
    maxAnimation = nullptr;
    minAnimation = nullptr;
    companionAnimations.fill(nullptr);
}

// Builds and starts one run towards the given state. The group stays allocated after the run,
// until the next call or the destructor deletes it.
void HideWidgetPanelPrivate::animate(bool hide)
{
    deleteGroup();

    // Measured before any limit changes, since the next show grows back to this size. A 240 pixel
    // panel hides from 240 to 0 and then shows from 0 to 240, unless a setter replaces the value
    // in between.
    if (hide)
        visibleSize = extent(widget);

    const QByteArray maxProperty = vertical ? QByteArrayLiteral("maximumHeight") : QByteArrayLiteral("maximumWidth");
    const QByteArray minProperty = vertical ? QByteArrayLiteral("minimumHeight") : QByteArrayLiteral("minimumWidth");
    const int from = hide ? visibleSize : 0;
    const int to = hide ? 0 : visibleSize;
    const QEasingCurve::Type easing = hide ? hideEasing : showEasing;

    // Maximum and minimum carry the same values at the same time, so the layout has no range to
    // choose from and the panel follows the curve. After a show both limits stay at visibleSize,
    // which keeps the panel fixed at that size.
    maxAnimation = new QPropertyAnimation(widget.data(), maxProperty);
    maxAnimation->setDuration(zkqt_hidewidget::kAnimationMs);
    maxAnimation->setStartValue(from);
    maxAnimation->setEndValue(to);
    maxAnimation->setEasingCurve(easing);
    minAnimation = new QPropertyAnimation(widget.data(), minProperty);
    minAnimation->setDuration(zkqt_hidewidget::kAnimationMs);
    minAnimation->setStartValue(from);
    minAnimation->setEndValue(to);
    minAnimation->setEasingCurve(easing);

    group = new QParallelAnimationGroup();
    group->addAnimation(maxAnimation);
    group->addAnimation(minAnimation);

    const QVector<QEasingCurve::Type>& easings = hide ? companionHideEasings : companionShowEasings;
    // The companion list can have grown through setCompanionWidgets() since the slots were laid
    // out.
    if (companionAnimations.size() < 2 * companions.size())
        companionAnimations.resize(2 * companions.size());
    for (int i = 0; i < companions.size(); ++i) {
        QWidget* c = companions.at(i);
        if (!c)
            continue;
        const QEasingCurve::Type type = i < easings.size() ? easings.at(i) : QEasingCurve::Linear;
        // A missing size entry keeps the companion where it is instead of reading past the list.
        const int visible = companionSizesVisible.value(i, extent(c));
        const int hidden = companionSizesHidden.value(i, extent(c));
        auto* maxAnim = new QPropertyAnimation(c, maxProperty);
        maxAnim->setDuration(zkqt_hidewidget::kAnimationMs);
        maxAnim->setStartValue(hide ? visible : hidden);
        maxAnim->setEndValue(hide ? hidden : visible);
        maxAnim->setEasingCurve(type);
        auto* minAnim = new QPropertyAnimation(c, minProperty);
        minAnim->setDuration(zkqt_hidewidget::kAnimationMs);
        minAnim->setStartValue(hide ? visible : hidden);
        minAnim->setEndValue(hide ? hidden : visible);
        minAnim->setEasingCurve(type);
        companionAnimations[2 * i] = maxAnim;
        companionAnimations[2 * i + 1] = minAnim;
        group->addAnimation(maxAnim);
        group->addAnimation(minAnim);
    }

    // Clicks on a horizontal panel's button are dropped until the run ends; a vertical panel's
    // button stays live.
    if (!vertical && button) {
        button->blockSignals(true);
        buttonBlockedByUs = true;
    }
    emit q->animationStarted(hide);

    // stateChanged is used because finished() is not sent when a running group is deleted, and the
    // button must be released in that case too. Only the step from running to stopped counts, so
    // the start of the group passes without effect.
    connect(group, &QAbstractAnimation::stateChanged, this,
            [this, hide](QAbstractAnimation::State newState, QAbstractAnimation::State oldState) {
                if (oldState != QAbstractAnimation::Running || newState != QAbstractAnimation::Stopped)
                    return;
                // The order differs by direction: after a hide listeners are called while the
                // button is still blocked, after a show once it is free again.
                if (hide) {
                    // Hidden sizes given while the hide ran apply now that the panel is hidden.
                    applyCompanionSizes();
                    emit q->animationFinished(false);
                    if (!vertical && button) {
                        button->blockSignals(false);
                        buttonBlockedByUs = false;
                    }
                } else {
                    if (!vertical && button) {
                        button->blockSignals(false);
                        buttonBlockedByUs = false;
                    }
                    emit q->animationFinished(true);
                }
            });

    group->start();
    // Uses the target state, because isHidden() can still report the old one when the run has just
    // started.
    if (button) {
        button->setStyleSheet(hide ? styleSheetHidden : styleSheetVisible);
        button->setToolTip(hide ? toolTipHidden : toolTipVisible);
    }
}

// ---------------------------------------------------------------------------

HHideWidget::HHideWidget(QWidget* widget, QPushButton* button, QString imageHidden, QString imageVisible,
                         QString toolTipHidden, QString toolTipVisible, QVector<QWidget*> companions,
                         QVector<int> companionSizesVisible, QVector<int> companionSizesHidden,
                         const QEasingCurve::Type& hideEasing, const QEasingCurve::Type& showEasing,
                         QVector<QEasingCurve::Type> companionHideEasings,
                         QVector<QEasingCurve::Type> companionShowEasings)
    : HideWidget(nullptr)
    , d(new HHideWidgetPrivate(false, this, widget, button, imageHidden, imageVisible, toolTipHidden, toolTipVisible,
                               companions, companionSizesVisible, companionSizesHidden, hideEasing, showEasing,
                               companionHideEasings, companionShowEasings))
{
}

HHideWidget::~HHideWidget()
{
    // The engine has no parent, so it is freed here; its destructor also ends a run still going.
    delete d;
}

void HHideWidget::setToolTips(QString toolTipHidden, QString toolTipVisible)
{
    d->setToolTips(toolTipHidden, toolTipVisible);
}

// Size for the next show. A hide that comes first overwrites it with the measured width, so it
// takes effect when set while the panel is hidden.
void HHideWidget::setVisibleWidth(int width)
{
    d->visibleSize = width;
}

// Ignored, as this variant animates only the width; the setter exists to satisfy the shared
// interface.
void HHideWidget::setVisibleHeight(int)
{
}

// Read when a run is built, so a run in progress keeps its curve.
void HHideWidget::setShowEasingCurve(QEasingCurve::Type type)
{
    d->showEasing = type;
}

void HHideWidget::setHideEasingCurve(QEasingCurve::Type type)
{
    d->hideEasing = type;
}

void HHideWidget::setHorizontalCompanionSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes)
{
    d->setCompanionSizes(visibleSizes, hiddenSizes);
}

void HHideWidget::setVerticalCompanionSizes(const QVector<int>&, const QVector<int>&)
{
}

void HHideWidget::setCompanionWidgets(QVector<QWidget*> widgets)
{
    d->setCompanionWidgets(widgets);
}

void HHideWidget::setCompanionShowEasingCurves(const QVector<QEasingCurve::Type>& types)
{
    d->companionShowEasings = types;
}

void HHideWidget::setCompanionHideEasingCurves(const QVector<QEasingCurve::Type>& types)
{
    d->companionHideEasings = types;
}

// ---------------------------------------------------------------------------

VHideWidget::VHideWidget(QWidget* widget, QPushButton* button, QString imageHidden, QString imageVisible,
                         QString toolTipHidden, QString toolTipVisible, QVector<QWidget*> companions,
                         QVector<int> companionSizesVisible, QVector<int> companionSizesHidden,
                         const QEasingCurve::Type& hideEasing, const QEasingCurve::Type& showEasing,
                         QVector<QEasingCurve::Type> companionHideEasings,
                         QVector<QEasingCurve::Type> companionShowEasings)
    : HideWidget(nullptr)
    , d(new VHideWidgetPrivate(true, this, widget, button, imageHidden, imageVisible, toolTipHidden, toolTipVisible,
                               companions, companionSizesVisible, companionSizesHidden, hideEasing, showEasing,
                               companionHideEasings, companionShowEasings))
{
}

VHideWidget::~VHideWidget()
{
    delete d;
}

void VHideWidget::setToolTips(QString toolTipHidden, QString toolTipVisible)
{
    d->setToolTips(toolTipHidden, toolTipVisible);
}

void VHideWidget::setVisibleWidth(int)
{
}

// Used by the next show and replaced by the measured height at the start of each hide.
void VHideWidget::setVisibleHeight(int height)
{
    d->visibleSize = height;
}

void VHideWidget::setShowEasingCurve(QEasingCurve::Type type)
{
    d->showEasing = type;
}

void VHideWidget::setHideEasingCurve(QEasingCurve::Type type)
{
    d->hideEasing = type;
}

// Sizes for the other axis are dropped, not kept for later.
void VHideWidget::setHorizontalCompanionSizes(const QVector<int>&, const QVector<int>&)
{
}

void VHideWidget::setVerticalCompanionSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes)
{
    d->setCompanionSizes(visibleSizes, hiddenSizes);
}

void VHideWidget::setCompanionWidgets(QVector<QWidget*> widgets)
{
    d->setCompanionWidgets(widgets);
}

void VHideWidget::setCompanionShowEasingCurves(const QVector<QEasingCurve::Type>& types)
{
    d->companionShowEasings = types;
}

void VHideWidget::setCompanionHideEasingCurves(const QVector<QEasingCurve::Type>& types)
{
    d->companionHideEasings = types;
}
