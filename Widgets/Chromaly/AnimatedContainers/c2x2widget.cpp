#include "c2x2widget.h"
#include "c2x2widget_p.h"
#include "imagebuttonstylesheet.h"

#include <QGridLayout>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace zkqt_c2x2 {

const int kCollapseMs = 400;
const int kRestoreMs = 500;
const int kReleaseMs = 1;
const int kQWidgetMaxSize = 16777215;

int vStretch(const QWidget* w)
{
    return w ? w->sizePolicy().verticalStretch() : 0;
}

int hStretch(const QWidget* w)
{
    return w ? w->sizePolicy().horizontalStretch() : 0;
}

double share(double a, double b)
{
    return (a + b) == 0.0 ? 0.5 : a / (a + b);
}

struct Target
{
    QWidget* widget;
    bool horizontal;
};

} // namespace zkqt_c2x2

C2x2WidgetPrivate::C2x2WidgetPrivate()
    : QObject(nullptr)
{
}

C2x2WidgetPrivate::~C2x2WidgetPrivate()
{
    deleteGroups();
}

bool C2x2WidgetPrivate::isRunning() const
{
    return (collapseGroup && collapseGroup->state() == QAbstractAnimation::Running)
        || (restoreGroup && restoreGroup->state() == QAbstractAnimation::Running);
}

void C2x2WidgetPrivate::deleteGroups()
{
    // After a restore the collapse group belongs to the restore group.
    if (collapseGroup && collapseGroup->group() == restoreGroup && restoreGroup)
        collapseGroup = nullptr;
    delete collapseGroup;
    collapseGroup = nullptr;
    delete restoreGroup;
    restoreGroup = nullptr;
    std::fill(std::begin(animations), std::end(animations), nullptr);
}

void C2x2WidgetPrivate::show_hide_displays(QWidget* hide_horizontal, QWidget* hide_vertical, QWidget* hide_horizontal_2,
                                           QWidget* hide_vertical_2, QPushButton* button, double vertical_factor,
                                           double horizontal_factor)
{
    if (isRunning())
        return;
    if (!hide_horizontal && !hide_vertical)
        return;

    const int probe = hide_horizontal ? hide_horizontal->maximumWidth() : hide_vertical->maximumHeight();
    const zkqt_c2x2::Target targets[4] = {
        {hide_horizontal, true}, {hide_vertical, false}, {hide_horizontal_2, true}, {hide_vertical_2, false}};
    auto* grid = container ? qobject_cast<QGridLayout*>(container->layout()) : nullptr;

    if (probe != 0) {
        if (button) {
            button->setStyleSheet(styleSheetMaximised);
            button->setToolTip(toolTipMaximised);
        }
        deleteGroups();
        collapseGroup = new QParallelAnimationGroup();
        int n = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (const zkqt_c2x2::Target& t : targets) {
                if (!t.widget)
                    continue;
                QByteArray prop = pass == 0 ? (t.horizontal ? "maximumWidth" : "maximumHeight")
                                            : (t.horizontal ? "minimumWidth" : "minimumHeight");
                auto* a = new QPropertyAnimation(t.widget, prop);
                a->setStartValue(t.horizontal ? t.widget->width() : t.widget->height());
                a->setEndValue(0);
                a->setDuration(zkqt_c2x2::kCollapseMs);
                a->setEasingCurve(QEasingCurve::OutQuad);
                collapseGroup->addAnimation(a);
                animations[n++] = a;
            }
        }
        collapseGroup->start();
        if (grid) {
            savedHorizontalSpacing = grid->horizontalSpacing();
            savedVerticalSpacing = grid->verticalSpacing();
            grid->setSpacing(0);
        }
        return;
    }

    if (button) {
        button->setStyleSheet(styleSheetNormal);
        button->setToolTip(toolTipNormal);
    }
    deleteGroups();
    if (!grid)
        return;

    const QMargins m = grid->contentsMargins();
    const int targetWidth =
        int((container->width() - savedHorizontalSpacing - m.left() - m.right()) * horizontal_factor);
    const int targetHeight = int((container->height() - m.top() - m.bottom() - savedVerticalSpacing) * vertical_factor);

    int n = 0;
    collapseGroup = new QParallelAnimationGroup();
    for (const zkqt_c2x2::Target& t : targets) {
        if (!t.widget)
            continue;
        const int target = t.horizontal ? targetWidth : targetHeight;
        for (const char* prop :
             {t.horizontal ? "maximumWidth" : "maximumHeight", t.horizontal ? "minimumWidth" : "minimumHeight"}) {
            auto* a = new QPropertyAnimation(t.widget, prop);
            a->setStartValue(0);
            a->setEndValue(target);
            a->setDuration(zkqt_c2x2::kRestoreMs);
            a->setEasingCurve(QEasingCurve::OutQuad);
            collapseGroup->addAnimation(a);
            if (n < 16)
                animations[n++] = a;
        }
    }

    // Lift the limits once the panels have grown, so the layout owns them again.
    restoreGroup = new QSequentialAnimationGroup();
    restoreGroup->addAnimation(collapseGroup);
    for (int pass = 0; pass < 2; ++pass) {
        for (const zkqt_c2x2::Target& t : targets) {
            if (!t.widget)
                continue;
            const int target = t.horizontal ? targetWidth : targetHeight;
            QByteArray prop = pass == 0 ? (t.horizontal ? "maximumWidth" : "maximumHeight")
                                        : (t.horizontal ? "minimumWidth" : "minimumHeight");
            auto* a = new QPropertyAnimation(t.widget, prop);
            a->setStartValue(target);
            a->setEndValue(pass == 0 ? zkqt_c2x2::kQWidgetMaxSize : 0);
            a->setDuration(zkqt_c2x2::kReleaseMs);
            restoreGroup->addAnimation(a);
        }
    }
    restoreGroup->start();
    grid->setHorizontalSpacing(savedHorizontalSpacing);
    grid->setVerticalSpacing(savedVerticalSpacing);
}

void C2x2WidgetPrivate::show_hide_upper_left()
{
    show_hide_displays(second, third, fourth, fourth, firstButton, 1 - verticalShare, 1 - horizontalShare);
}

void C2x2WidgetPrivate::show_hide_upper_right()
{
    show_hide_displays(first, third, third, fourth, secondButton, 1 - verticalShare, horizontalShare);
}

void C2x2WidgetPrivate::show_hide_lower_left()
{
    show_hide_displays(second, first, fourth, second, thirdButton, verticalShare, 1 - horizontalShare);
}

void C2x2WidgetPrivate::show_hide_lower_right()
{
    show_hide_displays(first, first, third, second, fourthButton, verticalShare, horizontalShare);
}

void C2x2WidgetPrivate::show_hide_widget2x1_1()
{
    const double v = verticalShare, h = horizontalShare;
    switch (threePanelArrangement) {
    case 0:
        show_hide_displays(nullptr, second, nullptr, third, firstButton, 1 - v, h);
        break;
    case 1:
        show_hide_displays(second, nullptr, nullptr, third, firstButton, 1 - v, 1 - h);
        break;
    case 2:
        show_hide_displays(second, nullptr, third, nullptr, firstButton, v, 1 - h);
        break;
    case 3:
        show_hide_displays(second, nullptr, nullptr, third, firstButton, 1 - v, 1 - h);
        break;
    default:
        break;
    }
}

void C2x2WidgetPrivate::show_hide_widget2x1_2()
{
    const double v = verticalShare, h = horizontalShare;
    switch (threePanelArrangement) {
    case 0:
        show_hide_displays(nullptr, first, third, nullptr, secondButton, v, 1 - h);
        break;
    case 1:
        show_hide_displays(first, nullptr, nullptr, third, secondButton, 1 - v, h);
        break;
    case 2:
        show_hide_displays(first, nullptr, nullptr, third, secondButton, 1 - v, h);
        break;
    case 3:
        show_hide_displays(first, nullptr, third, nullptr, secondButton, v, h);
        break;
    default:
        break;
    }
}

void C2x2WidgetPrivate::show_hide_widget2x1_3()
{
    const double v = verticalShare, h = horizontalShare;
    switch (threePanelArrangement) {
    case 0:
        show_hide_displays(nullptr, first, second, nullptr, thirdButton, v, h);
        break;
    case 1:
        show_hide_displays(nullptr, first, nullptr, second, thirdButton, v, h);
        break;
    case 2:
        show_hide_displays(first, nullptr, nullptr, second, thirdButton, v, h);
        break;
    case 3:
        show_hide_displays(nullptr, first, second, nullptr, thirdButton, v, 1 - h);
        break;
    default:
        break;
    }
}

void C2x2WidgetPrivate::set_signals_slots_1x1_widget()
{
    if (firstButton)
        connect(firstButton, &QPushButton::clicked, this, &C2x2WidgetPrivate::show_hide_widget1x1_1);
    if (secondButton)
        connect(secondButton, &QPushButton::clicked, this, &C2x2WidgetPrivate::show_hide_widget1x1_2);
}

void C2x2WidgetPrivate::show_hide_widget1x1_1()
{
    const double v = verticalShare, h = horizontalShare;
    switch (twoPanelArrangement) {
    case 0:
        show_hide_displays(nullptr, second, nullptr, nullptr, firstButton, 1 - v, h);
        break;
    case 1:
        show_hide_displays(second, nullptr, nullptr, nullptr, firstButton, v, 1 - h);
        break;
    default:
        break;
    }
}

void C2x2WidgetPrivate::show_hide_widget1x1_2()
{
    const double v = verticalShare, h = horizontalShare;
    switch (twoPanelArrangement) {
    case 0:
        show_hide_displays(nullptr, first, nullptr, nullptr, secondButton, v, h);
        break;
    case 1:
        show_hide_displays(first, nullptr, nullptr, nullptr, secondButton, v, h);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------

C2x2Widget::C2x2Widget(QWidget* first, QWidget* second, QWidget* third, QWidget* fourth, QPushButton* firstButton,
                       QPushButton* secondButton, QPushButton* thirdButton, QPushButton* fourthButton,
                       QWidget* container, QString imageHidden, QString imageNormal, QString toolTipMaximised,
                       QString toolTipNormal, int threePanelArrangement, int twoPanelArrangement)
    : QObject(nullptr)
    , d(new C2x2WidgetPrivate)
{
    d->q = this;
    d->first = first;
    d->second = second;
    d->third = third;
    d->fourth = fourth;
    d->firstButton = firstButton;
    d->secondButton = secondButton;
    d->thirdButton = thirdButton;
    d->fourthButton = fourthButton;
    d->container = container;
    d->styleSheetMaximised = imageButtonStyleSheet(imageHidden);
    d->styleSheetNormal = imageButtonStyleSheet(imageNormal);
    d->toolTipMaximised = toolTipMaximised;
    d->toolTipNormal = toolTipNormal;
    if (threePanelArrangement >= 0 && threePanelArrangement <= 3)
        d->threePanelArrangement = threePanelArrangement;
    if (twoPanelArrangement >= 0 && twoPanelArrangement <= 1)
        d->twoPanelArrangement = twoPanelArrangement;

    // Spacing to come back to when the first click restores rather than collapses.
    if (auto* grid = container ? qobject_cast<QGridLayout*>(container->layout()) : nullptr) {
        d->savedHorizontalSpacing = grid->horizontalSpacing();
        d->savedVerticalSpacing = grid->verticalSpacing();
    }

    if (fourth) {
        const int top = std::max(zkqt_c2x2::vStretch(first), zkqt_c2x2::vStretch(second));
        const int bottom = std::max(zkqt_c2x2::vStretch(third), zkqt_c2x2::vStretch(fourth));
        const int left = std::max(zkqt_c2x2::hStretch(first), zkqt_c2x2::hStretch(third));
        const int right = std::max(zkqt_c2x2::hStretch(second), zkqt_c2x2::hStretch(fourth));
        d->verticalShare = zkqt_c2x2::share(top, bottom);
        d->horizontalShare = zkqt_c2x2::share(left, right);
        if (firstButton)
            connect(firstButton, &QPushButton::clicked, d, &C2x2WidgetPrivate::show_hide_upper_left);
        if (secondButton)
            connect(secondButton, &QPushButton::clicked, d, &C2x2WidgetPrivate::show_hide_upper_right);
        if (thirdButton)
            connect(thirdButton, &QPushButton::clicked, d, &C2x2WidgetPrivate::show_hide_lower_left);
        if (fourthButton)
            connect(fourthButton, &QPushButton::clicked, d, &C2x2WidgetPrivate::show_hide_lower_right);
    } else if (third) {
        int top = 0, bottom = 0, left = 0, right = 0;
        switch (d->threePanelArrangement) {
        case 0:
            top = zkqt_c2x2::vStretch(first);
            bottom = std::max(zkqt_c2x2::vStretch(second), zkqt_c2x2::vStretch(third));
            left = std::max(zkqt_c2x2::hStretch(first), zkqt_c2x2::hStretch(second));
            right = std::max(zkqt_c2x2::hStretch(first), zkqt_c2x2::hStretch(third));
            break;
        case 1:
            top = std::max(zkqt_c2x2::vStretch(first), zkqt_c2x2::vStretch(second));
            bottom = zkqt_c2x2::vStretch(third);
            left = std::max(zkqt_c2x2::hStretch(first), zkqt_c2x2::hStretch(third));
            right = std::max(zkqt_c2x2::hStretch(second), zkqt_c2x2::hStretch(third));
            break;
        case 2:
            top = std::max(zkqt_c2x2::vStretch(first), zkqt_c2x2::vStretch(second));
            bottom = std::max(zkqt_c2x2::vStretch(first), zkqt_c2x2::vStretch(third));
            left = zkqt_c2x2::hStretch(first);
            right = std::max(zkqt_c2x2::hStretch(second), zkqt_c2x2::hStretch(third));
            break;
        case 3:
            top = std::max(zkqt_c2x2::vStretch(first), zkqt_c2x2::vStretch(second));
            bottom = std::max(zkqt_c2x2::vStretch(third), zkqt_c2x2::vStretch(second));
            left = std::max(zkqt_c2x2::hStretch(first), zkqt_c2x2::hStretch(third));
            right = zkqt_c2x2::hStretch(second);
            break;
        default:
            break;
        }
        d->verticalShare = zkqt_c2x2::share(top, bottom);
        d->horizontalShare = zkqt_c2x2::share(left, right);
        if (firstButton)
            connect(firstButton, &QPushButton::clicked, d, &C2x2WidgetPrivate::show_hide_widget2x1_1);
        if (secondButton)
            connect(secondButton, &QPushButton::clicked, d, &C2x2WidgetPrivate::show_hide_widget2x1_2);
        if (thirdButton)
            connect(thirdButton, &QPushButton::clicked, d, &C2x2WidgetPrivate::show_hide_widget2x1_3);
    } else {
        if (d->twoPanelArrangement == 1) {
            d->horizontalShare = zkqt_c2x2::share(zkqt_c2x2::hStretch(first), zkqt_c2x2::hStretch(second));
            d->verticalShare = 1.0;
        } else {
            d->verticalShare = zkqt_c2x2::share(zkqt_c2x2::vStretch(first), zkqt_c2x2::vStretch(second));
            d->horizontalShare = 1.0;
        }
        d->set_signals_slots_1x1_widget();
    }

    for (QPushButton* b : {firstButton, secondButton, thirdButton, fourthButton})
        if (b)
            b->setStyleSheet(d->styleSheetNormal);
}

C2x2Widget::~C2x2Widget()
{
    delete d;
}
