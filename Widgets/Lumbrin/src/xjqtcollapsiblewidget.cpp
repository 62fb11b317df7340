/*
 * Shows a bar with a button and a title beside a content area that folds away with an animation.
 * Setters store their value in the private object, and those that change position, direction or
 * images replace the HideWidget container, which takes images, tooltips, sizes and curves when it
 * is created. The container's signals come back to keep contentVisible, animationRunning and the
 * title in step. Resizes feed the open extent to the container after a short delay. Entry 0 of the
 * widget and size lists stands for this widget itself, with callers' additions after it.
 */
#include "Lumbrin/xjqtcollapsiblewidget.h"
#include "orientationlabel_p.h"
#include "xjqtcollapsiblewidget_p.h"

#include "baseanimation.h"
#include "hidewidget.h"

#include <QIcon>
#include <QMap>
#include <QResizeEvent>
#include <QTimerEvent>

#include <algorithm>
#include <tuple>

namespace {

using ImagePair = QPair<QString, QString>; // image while visible, image while hidden
using Key = std::tuple<int, int, int>;     // direction, position, alignment

// Built once when the library is loaded.
const QMap<Key, ImagePair>& defaultButtonImages()
{
    // A function-local static is built on first use, so code running during start-up can call this
    // whatever the order of static initialisation.
    static const QMap<Key, ImagePair> table = [] {
        const QString hide = QStringLiteral(":images/hide_settings.ico");
        const QString show = QStringLiteral(":images/show_settings.ico");
        const QString vhide = QStringLiteral(":images/hide_vsettings.ico");
        const QString vshow = QStringLiteral(":images/show_vsettings.ico");
        using W = XJQtCollapsibleWidget;
        const int H = W::HORIZONTAL, V = W::VERTICAL;
        const int F = W::ALIGNMENT_FIRST, C = W::ALIGNMENT_CENTER, L = W::ALIGNMENT_LAST;
        QMap<Key, ImagePair> t;
        // One row covers the three alignments of a direction and position. Horizontal, BOTTOM and
        // ALIGNMENT_LAST, for example, give the hide image while visible and the show image while
        // hidden.
        auto row = [&](int dir, int pos, ImagePair first, ImagePair centre, ImagePair last) {
            t.insert(Key(dir, pos, F), first);
            t.insert(Key(dir, pos, C), centre);
            t.insert(Key(dir, pos, L), last);
        };
        row(H, W::TOP, {hide, show}, {hide, show}, {hide, show});
        row(H, W::BOTTOM, {show, hide}, {show, hide}, {hide, show});
        row(H, W::RIGHT, {hide, show}, {hide, show}, {hide, show});
        row(H, W::LEFT, {show, hide}, {show, hide}, {show, hide});
        row(V, W::TOP, {vshow, vhide}, {vshow, vhide}, {vhide, vshow});
        row(V, W::BOTTOM, {vhide, vshow}, {vhide, vshow}, {vshow, vhide});
        row(V, W::RIGHT, {vshow, vhide}, {vshow, vhide}, {vhide, vshow});
        row(V, W::LEFT, {vshow, vhide}, {vshow, vhide}, {vhide, vshow});
        return t;
    }();
    return table;
}

// The comma discards the table and leaves true; the call is what matters, as it fills the table at
// load time.
const bool kDefaultImagesBuilt = (defaultButtonImages(), true);

// Only for these bars do the animation handlers show or hide the title.
bool isSideBar(XJQtCollapsibleWidget::NAVBAR_POSITION p)
{
    return p == XJQtCollapsibleWidget::RIGHT || p == XJQtCollapsibleWidget::LEFT;
}

} // namespace

// Has no QObject parent, so the widget's destructor deletes it by hand.
XJQtCollapsibleWidgetPrivate::XJQtCollapsibleWidgetPrivate(XJQtCollapsibleWidget* owner_)
    : QObject(nullptr)
    , owner(owner_)
{
    Q_UNUSED(kDefaultImagesBuilt);
    animatedWidgets << owner_;
    // Starting extents of this widget, 500 open and 50 collapsed; timerEvent() replaces the open
    // one and updateButtonSize() the collapsed one.
    visibleSizes << 500;
    hiddenSizes << 50;
}

XJQtCollapsibleWidgetPrivate::~XJQtCollapsibleWidgetPrivate()
{
    // The widget deletes this object in its destructor body, before QWidget deletes the children,
    // so the container goes ahead of the holder and the bar it was built on.
    BaseAnimation::removeHideWidget(hideContainer);
    hideContainer = nullptr;
}

// Lays out bar and content for navBarPosition. The bar is added first, so the main layout's
// direction alone decides its side: BottomToTop puts it at the bottom, RightToLeft on the right.
void XJQtCollapsibleWidgetPrivate::applyNavBarPosition()
{
    mainLayout->removeWidget(contentHolder);
    mainLayout->removeWidget(navBar);

    switch (navBarPosition) {
    case XJQtCollapsibleWidget::TOP:
        navLayout->setDirection(QBoxLayout::LeftToRight);
        // Assigning the angle does not repaint the label by itself, hence the update() that
        // follows.
        titleLabel->angle = 0;
        mainLayout->setDirection(QBoxLayout::TopToBottom);
        titleLabel->update();
        break;
    case XJQtCollapsibleWidget::BOTTOM:
        navLayout->setDirection(QBoxLayout::LeftToRight);
        titleLabel->angle = 0;
        mainLayout->setDirection(QBoxLayout::BottomToTop);
        titleLabel->update();
        break;
    case XJQtCollapsibleWidget::RIGHT:
        navLayout->setDirection(QBoxLayout::TopToBottom);
        titleLabel->angle = 90;
        mainLayout->setDirection(QBoxLayout::RightToLeft);
        titleLabel->update();
        break;
    case XJQtCollapsibleWidget::LEFT:
        navLayout->setDirection(QBoxLayout::TopToBottom);
        titleLabel->angle = 270;
        mainLayout->setDirection(QBoxLayout::LeftToRight);
        titleLabel->update();
        break;
    default:
        break;
    }

    // Stretch 0 against 1 hands the spare room to the content.
    mainLayout->addWidget(navBar, 0);
    mainLayout->addWidget(contentHolder, 1);
    applyButtonAlignment();
}

// Reorders the bar and sets its spacers to match. Callers set the title's visibility before coming
// here, so the choice made by the alignment is the one that stands when they return.
void XJQtCollapsibleWidgetPrivate::applyButtonAlignment()
{
    // removeItem() and removeWidget() take things out without deleting them, so the same four can
    // go back in below.
    navLayout->removeItem(leadingSpacer);
    navLayout->removeWidget(collapseButton);
    navLayout->removeWidget(titleLabel);
    navLayout->removeItem(trailingSpacer);

    // Spacers may grow only along the bar: horizontally at the top or bottom, vertically at the
    // sides.
    const bool alongX = navBarPosition == XJQtCollapsibleWidget::TOP || navBarPosition == XJQtCollapsibleWidget::BOTTOM;
    const QSizePolicy::Policy growH = alongX ? QSizePolicy::MinimumExpanding : QSizePolicy::Minimum;
    const QSizePolicy::Policy growV = alongX ? QSizePolicy::Minimum : QSizePolicy::MinimumExpanding;
    auto grow = [&](QSpacerItem* s) { s->changeSize(0, 0, growH, growV); };
    auto fix = [](QSpacerItem* s) { s->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum); };

    switch (navButtonAlignment) {
    case XJQtCollapsibleWidget::ALIGNMENT_FIRST:
        // Fixed gap in front, growing gap behind: the button sits at the start with the title
        // after it.
        fix(leadingSpacer);
        grow(trailingSpacer);
        navLayout->addItem(leadingSpacer);
        navLayout->addWidget(collapseButton);
        navLayout->addWidget(titleLabel);
        navLayout->addItem(trailingSpacer);
        titleLabel->show();
        break;
    case XJQtCollapsibleWidget::ALIGNMENT_CENTER:
        // Two growing spacers share the spare room and, with the title hidden, centre the button.
        grow(leadingSpacer);
        grow(trailingSpacer);
        navLayout->addItem(leadingSpacer);
        navLayout->addWidget(titleLabel);
        navLayout->addWidget(collapseButton);
        navLayout->addItem(trailingSpacer);
        titleLabel->hide();
        break;
    case XJQtCollapsibleWidget::ALIGNMENT_LAST:
        // The growing gap in front pushes title and button to the end, the button outermost.
        grow(leadingSpacer);
        fix(trailingSpacer);
        navLayout->addItem(leadingSpacer);
        navLayout->addWidget(titleLabel);
        navLayout->addWidget(collapseButton);
        navLayout->addItem(trailingSpacer);
        titleLabel->show();
        break;
    default:
        break;
    }
    // A spacer's changeSize() takes effect only once its layout is invalidated.
    navLayout->invalidate();
}

// Settles the image path for each state. It must run before updateButtonSize(), which measures
// visibleStateImage, and before a container is created from the two paths.
void XJQtCollapsibleWidgetPrivate::selectButtonImages()
{
    QString visible;
    QString hidden;
    if (!useDefaultIcons) {
        hidden = buttonImageHidden;
        visible = buttonImageVisible;
    } else {
        // A combination that is not in the table gives empty paths.
        const ImagePair pair =
            defaultButtonImages().value(Key(animationDirection, navBarPosition, navButtonAlignment), ImagePair());
        visible = pair.first;
        hidden = pair.second;
    }
    // Applies to custom images as well as to the defaults.
    if (interchangeIcons)
        std::swap(visible, hidden);
    visibleStateImage = visible;
    hiddenStateImage = hidden;
}

// Without a container the lists simply wait; rebuildHideContainer() passes them on when it makes
// one.
void XJQtCollapsibleWidgetPrivate::giveSizesToContainer()
{
    if (!hideContainer)
        return;
    keepingOwnExtent([this]() {
        if (animationDirection == XJQtCollapsibleWidget::VERTICAL)
            hideContainer->setVerticalCompanionSizes(visibleSizes, hiddenSizes);
        else if (animationDirection == XJQtCollapsibleWidget::HORIZONTAL)
            hideContainer->setHorizontalCompanionSizes(visibleSizes, hiddenSizes);
    });
}

void XJQtCollapsibleWidgetPrivate::keepingOwnExtent(const std::function<void()>& call)
{
    // The container gives every companion the size of the state it is in;
    // the first companion is this widget, whose open extent follows the
    // size its layout gives it and is only tracked, so it keeps its own
    // limits while open.
    const QSize minimum = owner->minimumSize();
    const QSize maximum = owner->maximumSize();
    call();
    // Collapsed or in mid-animation, whatever limits the call has left stay in force. Open and at
    // rest, the old ones return, so the layout can still resize the widget.
    if (contentVisible && !animationRunning) {
        owner->setMinimumSize(minimum);
        owner->setMaximumSize(maximum);
    }
}

// Makes the collapsed extent fit the larger of title and icon, and fixes the button to it. When
// folding vertically, a title 16 high with an icon 24 high gives 24, which goes into
// hiddenSizes[0] and becomes both minimum and maximum height of the button.
void XJQtCollapsibleWidgetPrivate::updateButtonSize()
{
    // Asked for the largest int size, QIcon answers with the size the image really has, since it
    // does not enlarge pixmaps.
    const QSize s = QIcon(visibleStateImage).actualSize(QSize(2147483647, 2147483647), QIcon::Normal, QIcon::Off);
    // Measure the title in the font it will be painted with, also while it is hidden.
    titleLabel->ensurePolished();
    const QSize title = titleLabel->minimumSizeHint();
    if (animationDirection == XJQtCollapsibleWidget::VERTICAL) {
        const int n = std::max(title.height(), s.height());
        hiddenSizes[0] = n;
        // The list was changed in place, so an existing container has to be told.
        giveSizesToContainer();
        collapseButton->setMinimumSize(s.width(), n);
        collapseButton->setMaximumSize(s.width(), n);
    } else if (animationDirection == XJQtCollapsibleWidget::HORIZONTAL) {
        const int n = std::max(title.width(), s.width());
        hiddenSizes[0] = n;
        giveSizesToContainer();
        collapseButton->setMinimumSize(n, s.height());
        collapseButton->setMaximumSize(n, s.height());
    }
}

// Replaces the container with one for the current direction. Images and sizes are settled first
// because the new container is built from them.
void XJQtCollapsibleWidgetPrivate::rebuildHideContainer()
{
    selectButtonImages();
    updateButtonSize();
    if (animationDirection != XJQtCollapsibleWidget::VERTICAL
        && animationDirection != XJQtCollapsibleWidget::HORIZONTAL)
        return;

    // The old container goes before the new one is made, so that two never drive the same content
    // and button.
    BaseAnimation::removeHideWidget(hideContainer);
    hideContainer = nullptr;

    // One curve per animated widget. Each rebuild starts from OutCubic, so curves given through
    // the setters belong to the container in place at that time.
    const QVector<QEasingCurve::Type> easings(animatedWidgets.size(), QEasingCurve::OutCubic);
    const QEasingCurve::Type curve = QEasingCurve::OutCubic;
    if (animationDirection == XJQtCollapsibleWidget::VERTICAL) {
        hideContainer = &BaseAnimation::addVHideWidget(
            contentHolder, collapseButton, hiddenStateImage, visibleStateImage, buttonToolTipHidden,
            buttonToolTipVisible, animatedWidgets, visibleSizes, hiddenSizes, curve, curve, easings, easings);
    } else {
        hideContainer = &BaseAnimation::addHHideWidget(
            contentHolder, collapseButton, hiddenStateImage, visibleStateImage, buttonToolTipHidden,
            buttonToolTipVisible, animatedWidgets, visibleSizes, hiddenSizes, curve, curve, easings, easings);
    }
    // A new container has no connections to this object yet; without these two, contentVisible and
    // animationRunning would no longer follow it.
    connect(hideContainer, &HideWidget::animationStarted, this, &XJQtCollapsibleWidgetPrivate::onAnimationStarted);
    connect(hideContainer, &HideWidget::animationFinished, this, &XJQtCollapsibleWidgetPrivate::onAnimationFinished);
}

// Flips the state at the click itself, so isCollapsed() need not wait for the animation's report.
// While an animation runs, its signals decide instead.
void XJQtCollapsibleWidgetPrivate::onButtonClicked()
{
    if (!animationRunning)
        contentVisible = !contentVisible;
}

void XJQtCollapsibleWidgetPrivate::onAnimationStarted(bool fromVisible)
{
    // The vertical container lets clicks through while it runs and may turn a
    // show into a hide; keep the collapsed state in line with what it does.
    contentVisible = !fromVisible;
    // When a side bar opens, its title goes at the start of the animation, not at the end.
    if (!fromVisible && isSideBar(navBarPosition))
        titleLabel->hide();
    animationRunning = true;
}

void XJQtCollapsibleWidgetPrivate::onAnimationFinished(bool nowVisible)
{
    animationRunning = false;
    // The extent reached by the animation counts as known, so timerEvent() does not take it for a
    // resize by the layout.
    trackedExtent = animationDirection == XJQtCollapsibleWidget::VERTICAL ? owner->height() : owner->width();
    // A side bar's title appears once the content is folded away and is hidden when it is open.
    if (isSideBar(navBarPosition)) {
        if (nowVisible)
            titleLabel->hide();
        else
            titleLabel->show();
    }
}

// ---------------------------------------------------------------------------

XJQtCollapsibleWidget::XJQtCollapsibleWidget(QWidget* parent)
    : QWidget(parent)
    , d_ptr(new XJQtCollapsibleWidgetPrivate(this))
{
    Q_D(XJQtCollapsibleWidget);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    // The pieces come first and the arrangement last: applyNavBarPosition() uses the main and bar
    // layouts, the spacers, the button and the label without testing them for null.
    d->contentHolder = new QWidget(this);
    d->contentHolder->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    d->contentLayout = new QBoxLayout(QBoxLayout::TopToBottom, d->contentHolder);
    d->contentLayout->setSpacing(0);
    d->contentLayout->setContentsMargins(0, 0, 0, 0);

    d->navBar = new QWidget(this);
    d->navBar->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    d->collapseButton = new QPushButton(this);
    connect(d->collapseButton, &QPushButton::clicked, d, &XJQtCollapsibleWidgetPrivate::onButtonClicked);

    // Created without a parent; setLayout() below gives it to navBar, and the button and label
    // move there with it.
    d->navLayout = new QBoxLayout(QBoxLayout::TopToBottom);
    d->titleLabel = new OrientationLabel(this);
    d->titleLabel->angle = 90;
    d->titleLabel->setAlignment(Qt::AlignVCenter);
    d->titleLabel->hide();
    // The layout owns the spacers while they are in it; applyButtonAlignment() takes them out for
    // a moment and puts them back.
    d->leadingSpacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    d->trailingSpacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);

    d->navLayout->addItem(d->leadingSpacer);
    d->navLayout->addWidget(d->collapseButton);
    d->navLayout->addWidget(d->titleLabel);
    d->navLayout->addItem(d->trailingSpacer);
    d->navLayout->setSpacing(0);
    d->navLayout->setContentsMargins(0, 0, 0, 0);
    d->navBar->setLayout(d->navLayout);

    d->mainLayout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    d->mainLayout->addWidget(d->contentHolder);
    d->mainLayout->addWidget(d->navBar);
    d->mainLayout->setSpacing(0);
    d->mainLayout->setContentsMargins(0, 0, 0, 0);

    // Applies the defaults: bar on the right, button first, horizontal folding.
    d->applyNavBarPosition();
    d->selectButtonImages();
    d->updateButtonSize();
    d->rebuildHideContainer();
}

XJQtCollapsibleWidget::~XJQtCollapsibleWidget()
{
    delete d_ptr;
}

// Puts the widget in the content area in place of the previous one. The old widget is only taken
// out of the layout, neither deleted nor given another parent; null just ends the layout's hold on
// it.
void XJQtCollapsibleWidget::setContainerWidget(QWidget* widget)
{
    Q_D(XJQtCollapsibleWidget);
    // A guarded pointer: a widget deleted elsewhere reads as null and is skipped.
    if (d->userContent)
        d->contentLayout->removeWidget(d->userContent);
    d->userContent = widget;
    if (!widget)
        return;
    // Overrides the widget's own policy so that it takes up the height on offer.
    widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    d->contentLayout->addWidget(widget);
}

void XJQtCollapsibleWidget::setUserContent(QWidget*)
{
}

// Reaches the current container directly; a container made later gets the strings of
// setButtonToolTipHidden() and setButtonToolTipVisible().
void XJQtCollapsibleWidget::setToolTips(const QString& toolTipHidden, const QString& toolTipVisible)
{
    Q_D(XJQtCollapsibleWidget);
    if (d->hideContainer)
        d->hideContainer->setToolTips(toolTipHidden, toolTipVisible);
}

void XJQtCollapsibleWidget::setTitleText(const QString& titleText)
{
    Q_D(XJQtCollapsibleWidget);
    d->titleText = titleText;
    d->titleLabel->setText(titleText);
    // A larger title can raise the collapsed extent and the button's size.
    d->updateButtonSize();
}

QString XJQtCollapsibleWidget::getTitleText() const
{
    Q_D(const XJQtCollapsibleWidget);
    return d->titleText;
}

// The position fixes the folding direction: top and bottom fold vertically, the sides
// horizontally. Both are stored before the two calls at the end, which read them for the layout,
// the images and the kind of container.
void XJQtCollapsibleWidget::setNavBarPosition(NAVBAR_POSITION position)
{
    Q_D(XJQtCollapsibleWidget);
    d->navBarPosition = position;
    if (position == TOP || position == BOTTOM) {
        d->animationDirection = VERTICAL;
        d->titleLabel->show();
    } else {
        d->animationDirection = HORIZONTAL;
        d->titleLabel->hide();
    }
    d->applyNavBarPosition();
    d->rebuildHideContainer();
}

// The counterpart of setNavBarPosition(): here the direction picks the bar, TOP for vertical and
// RIGHT otherwise, so a bar at BOTTOM or LEFT moves.
void XJQtCollapsibleWidget::setAnimationDirection(ANIMATION_DIRECTION direction)
{
    Q_D(XJQtCollapsibleWidget);
    if (direction == VERTICAL) {
        d->navBarPosition = TOP;
        d->animationDirection = VERTICAL;
        d->titleLabel->show();
    } else {
        d->navBarPosition = RIGHT;
        d->animationDirection = HORIZONTAL;
        d->titleLabel->hide();
    }
    d->applyNavBarPosition();
    d->rebuildHideContainer();
}

void XJQtCollapsibleWidget::setNavButtonAlignment(NAVBUTTON_ALIGNMENT alignment)
{
    Q_D(XJQtCollapsibleWidget);
    d->navButtonAlignment = alignment;
    d->applyNavBarPosition();
}

XJQtCollapsibleWidget::NAVBAR_POSITION XJQtCollapsibleWidget::getNavBarPosition() const
{
    Q_D(const XJQtCollapsibleWidget);
    return d->navBarPosition;
}

XJQtCollapsibleWidget::NAVBUTTON_ALIGNMENT XJQtCollapsibleWidget::getNavButtonAlignment() const
{
    Q_D(const XJQtCollapsibleWidget);
    return d->navButtonAlignment;
}

XJQtCollapsibleWidget::ANIMATION_DIRECTION XJQtCollapsibleWidget::getAnimationDirection() const
{
    Q_D(const XJQtCollapsibleWidget);
    return d->animationDirection;
}

// The path counts only while the default icons are off. The container takes its images at
// creation, so a new path needs a new container.
void XJQtCollapsibleWidget::setButtonImageHidden(const QString& path)
{
    Q_D(XJQtCollapsibleWidget);
    d->buttonImageHidden = path;
    d->rebuildHideContainer();
}

void XJQtCollapsibleWidget::setButtonImageVisible(const QString& path)
{
    Q_D(XJQtCollapsibleWidget);
    d->buttonImageVisible = path;
    d->rebuildHideContainer();
}

QString XJQtCollapsibleWidget::getButtonImageHidden() const
{
    Q_D(const XJQtCollapsibleWidget);
    return d->buttonImageHidden;
}

QString XJQtCollapsibleWidget::getButtonImageVisible() const
{
    Q_D(const XJQtCollapsibleWidget);
    return d->buttonImageVisible;
}

// Only stored here; the container receives it at the next rebuild.
void XJQtCollapsibleWidget::setButtonToolTipVisible(const QString& toolTip)
{
    Q_D(XJQtCollapsibleWidget);
    d->buttonToolTipVisible = toolTip;
}

void XJQtCollapsibleWidget::setButtonToolTipHidden(const QString& toolTip)
{
    Q_D(XJQtCollapsibleWidget);
    d->buttonToolTipHidden = toolTip;
}

QString XJQtCollapsibleWidget::getButtonToolTipVisible() const
{
    Q_D(const XJQtCollapsibleWidget);
    return d->buttonToolTipVisible;
}

QString XJQtCollapsibleWidget::getButtonToolTipHidden() const
{
    Q_D(const XJQtCollapsibleWidget);
    return d->buttonToolTipHidden;
}

void XJQtCollapsibleWidget::setUseDefaultIcons(bool useDefault)
{
    Q_D(XJQtCollapsibleWidget);
    d->useDefaultIcons = useDefault;
    d->rebuildHideContainer();
}

bool XJQtCollapsibleWidget::getUseDefaultIcons() const
{
    Q_D(const XJQtCollapsibleWidget);
    return d->useDefaultIcons;
}

void XJQtCollapsibleWidget::setInterchangeIcons(bool invertDefault)
{
    Q_D(XJQtCollapsibleWidget);
    d->interchangeIcons = invertDefault;
    d->rebuildHideContainer();
}

bool XJQtCollapsibleWidget::getInterchangeIcons() const
{
    Q_D(const XJQtCollapsibleWidget);
    return d->interchangeIcons;
}

void XJQtCollapsibleWidget::setAdditionalWidgets(QVector<QWidget*> widgets)
{
    Q_D(XJQtCollapsibleWidget);
    // Drops earlier additions but keeps this widget as entry 0.
    d->animatedWidgets.resize(1);
    d->animatedWidgets << widgets;
    if (d->hideContainer)
        d->keepingOwnExtent([d]() { d->hideContainer->setCompanionWidgets(d->animatedWidgets); });
}

// The lists run parallel to the widgets of setAdditionalWidgets(). Before any resize, one visible
// size of 200 gives {500, 200}; entry 0 is kept because timerEvent() and updateButtonSize()
// maintain it.
void XJQtCollapsibleWidget::setAdditionalSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes)
{
    Q_D(XJQtCollapsibleWidget);
    d->visibleSizes.resize(1);
    d->visibleSizes << visibleSizes;
    d->hiddenSizes.resize(1);
    d->hiddenSizes << hiddenSizes;
    d->giveSizesToContainer();
}

void XJQtCollapsibleWidget::setAnimationType(QEasingCurve::Type animationShow, QEasingCurve::Type animationhide)
{
    Q_D(XJQtCollapsibleWidget);
    // The curves are kept in the container alone, so without one there is nowhere to put them.
    if (!d->hideContainer)
        return;
    d->hideContainer->setShowEasingCurve(animationShow);
    d->hideContainer->setHideEasingCurve(animationhide);
}

void XJQtCollapsibleWidget::setAdditionalAnimationTypes(const QVector<QEasingCurve::Type>& animationTypesShow,
                                                        const QVector<QEasingCurve::Type>& animationTypesHide)
{
    Q_D(XJQtCollapsibleWidget);
    if (!d->hideContainer)
        return;
    d->hideContainer->setCompanionShowEasingCurves(animationTypesShow);
    d->hideContainer->setCompanionHideEasingCurves(animationTypesHide);
}

QPushButton* XJQtCollapsibleWidget::getCollapseButton() const
{
    Q_D(const XJQtCollapsibleWidget);
    return d->collapseButton;
}

// Already true when folding begins, not only once it has ended.
bool XJQtCollapsibleWidget::isCollapsed() const
{
    Q_D(const XJQtCollapsibleWidget);
    return !d->contentVisible;
}

QSize XJQtCollapsibleWidget::sizeHint() const
{
    return QSize(100, 100);
}

// Explicit minimum and maximum sizes outrank this hint, so the widget can still be folded below
// 100 pixels.
QSize XJQtCollapsibleWidget::minimumSizeHint() const
{
    return sizeHint();
}

bool XJQtCollapsibleWidget::event(QEvent* event)
{
    return QWidget::event(event);
}

void XJQtCollapsibleWidget::paintEvent(QPaintEvent*)
{
}

// Sizes passed through during an animation are not the open extent, so they start no timer.
void XJQtCollapsibleWidget::resizeEvent(QResizeEvent* event)
{
    Q_D(XJQtCollapsibleWidget);
    if (d->animationRunning || !d->hideContainer) {
        QWidget::resizeEvent(event);
        return;
    }
    // A burst of resizes gives one update, 50 ms after the last.
    if (d->resizeTimerId != 0)
        killTimer(d->resizeTimerId);
    // Timer ids are nonzero, so 0 can stand for no update pending.
    d->resizeTimerId = startTimer(50, Qt::CoarseTimer);
}

// Takes over the extent the layout has settled on. Widened from 500 to 640 while open, the widget
// stores 640 in trackedExtent and visibleSizes[0] and hands the list to the container.
void XJQtCollapsibleWidget::timerEvent(QTimerEvent* event)
{
    Q_D(XJQtCollapsibleWidget);
    if (event->timerId() != d->resizeTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    if (!d->hideContainer) {
        // Nothing to tell; just drop the timer.
    } else if (d->animationDirection == VERTICAL) {
        // The test of contentVisible keeps a collapsed height from being stored as the open one.
        if (height() != d->trackedExtent && d->contentVisible) {
            d->trackedExtent = height();
            d->visibleSizes[0] = height();
            d->giveSizesToContainer();
        }
    } else if (d->animationDirection == HORIZONTAL) {
        if (width() != d->trackedExtent && d->contentVisible) {
            d->trackedExtent = width();
            d->visibleSizes[0] = width();
            d->giveSizesToContainer();
        }
    }
    // Measured again even if the extent is unchanged, since the font may differ by now.
    d->updateButtonSize();
    // A timer from startTimer() repeats until killed, and one update per burst is wanted.
    killTimer(event->timerId());
    d->resizeTimerId = 0;
}
