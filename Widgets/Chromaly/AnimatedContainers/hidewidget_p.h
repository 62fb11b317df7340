/*
 * Holds the state and animation logic behind both panel variants. The public object creates one
 * engine, writes some of its fields directly and deletes it, while the engine reports back by
 * emitting the public object's signals. Panel, button and companions are not owned and are held by
 * QPointer, so each may vanish first.
 */
#ifndef HIDEWIDGET_P_H
#define HIDEWIDGET_P_H

#include "hidewidget.h"

#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QWidget>

// Shared engine of both panel variants; the variants differ only in the
// property they animate and in blocking the button (horizontal only).
class Q_DECL_HIDDEN HideWidgetPanelPrivate : public QObject
{
    Q_OBJECT

public:
    HideWidgetPanelPrivate(bool vertical, HideWidget* owner, QWidget* widget, QPushButton* button,
                           const QString& imageHidden, const QString& imageVisible, const QString& toolTipHidden,
                           const QString& toolTipVisible, const QVector<QWidget*>& companions,
                           const QVector<int>& companionSizesVisible, const QVector<int>& companionSizesHidden,
                           QEasingCurve::Type hideEasing, QEasingCurve::Type showEasing,
                           const QVector<QEasingCurve::Type>& companionHideEasings,
                           const QVector<QEasingCurve::Type>& companionShowEasings);
    ~HideWidgetPanelPrivate() override;

    bool isHidden() const;
    int extent(QWidget* w) const;
    void setToolTips(const QString& hidden, const QString& visible);
    void setCompanionSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes);
    void setCompanionWidgets(const QVector<QWidget*>& widgets);
    // Pins every companion to its hidden size.
    void applyCompanionSizes();

    void toggle();

    // Not guarded, as the public object deletes this engine in its own destructor and so outlives
    // it.
    HideWidget* q;
    QPointer<QWidget> widget;
    QPointer<QPushButton> button;
    QString styleSheetHidden;
    QString styleSheetVisible;
    QString toolTipHidden;
    QString toolTipVisible;
    QVector<QPointer<QWidget>> companions;
    QVector<int> companionSizesVisible;
    QVector<int> companionSizesHidden;
    // Pixel size a show ends at; refreshed at the start of each hide.
    int visibleSize = 0;
    QPropertyAnimation* maxAnimation = nullptr;
    QPropertyAnimation* minAnimation = nullptr;
    // Borrowed from the group, which owns them. Slot 2 * i is the maximum and 2 * i + 1 the
    // minimum of companion i; both stay null if that widget is gone.
    QVector<QPropertyAnimation*> companionAnimations;
    QParallelAnimationGroup* group = nullptr;
    QEasingCurve::Type hideEasing;
    QEasingCurve::Type showEasing;
    QVector<QEasingCurve::Type> companionHideEasings;
    QVector<QEasingCurve::Type> companionShowEasings;

private:
    void animate(bool hide);
    void deleteGroup();

    const bool vertical;
    // Lets the destructor lift only a block that this panel set.
    bool buttonBlockedByUs = false;
};

// Adds nothing but a distinct type with its own meta-object; the axis comes from the constructor's
// first argument.
class Q_DECL_HIDDEN HHideWidgetPrivate : public HideWidgetPanelPrivate
{
    Q_OBJECT
public:
    using HideWidgetPanelPrivate::HideWidgetPanelPrivate;
};

class Q_DECL_HIDDEN VHideWidgetPrivate : public HideWidgetPanelPrivate
{
    Q_OBJECT
public:
    using HideWidgetPanelPrivate::HideWidgetPanelPrivate;
};

#endif // HIDEWIDGET_P_H
