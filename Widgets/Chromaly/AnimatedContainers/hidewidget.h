/*
 * Declares the interface of a collapsible panel and its two variants, one animating width and the
 * other height. Callers can use either variant through HideWidget and call any setter; a variant
 * ignores those that belong to the other axis. New easing curves take effect with the next run,
 * while new companion widgets or sizes are applied at once. Each run is framed by the two signals.
 */
#ifndef HIDEWIDGET_H
#define HIDEWIDGET_H

#include "animatedcontainers_global.h"

#include <QEasingCurve>
#include <QObject>
#include <QString>
#include <QVector>

class QPushButton;
class QWidget;
class HHideWidgetPrivate;
class VHideWidgetPrivate;

// A slide-out panel: a push button collapses a widget to zero width (or height)
// and restores it, resizing companion widgets in step. Created and owned by
// BaseAnimation.
class ZKQT_ANIMATED_EXPORT HideWidget : public QObject
{
    Q_OBJECT

public:
    virtual void setToolTips(QString toolTipHidden, QString toolTipVisible) = 0;
    // Target of the next show in pixels; ignored by the vertical variant.
    virtual void setVisibleWidth(int width) = 0;
    virtual void setVisibleHeight(int height) = 0;
    virtual void setShowEasingCurve(QEasingCurve::Type type) = 0;
    virtual void setHideEasingCurve(QEasingCurve::Type type) = 0;
    // Entry i belongs to companion i. A companion without an entry in either list keeps its
    // current size.
    virtual void setHorizontalCompanionSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes) = 0;
    virtual void setVerticalCompanionSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes) = 0;
    // The panel does not own these widgets; null or destroyed ones are skipped.
    virtual void setCompanionWidgets(QVector<QWidget*> widgets) = 0;
    virtual void setCompanionShowEasingCurves(const QVector<QEasingCurve::Type>& types) = 0;
    virtual void setCompanionHideEasingCurves(const QVector<QEasingCurve::Type>& types) = 0;

signals:
    // The two flags read in opposite senses: a hide sends animationStarted(true) and later
    // animationFinished(false), a show sends false and then true.
    void animationStarted(bool fromVisible);
    // Also sent when a new run cuts the old one short, but not when the panel is destroyed in
    // mid-run.
    void animationFinished(bool nowVisible);

protected:
    explicit HideWidget(QObject* parent = nullptr);
    // Protected, so code outside the hierarchy cannot delete a panel through a HideWidget pointer;
    // it has to delete the concrete type.
    virtual ~HideWidget();
};

// Width variant. It has no Q_OBJECT of its own, so its meta-object is that of HideWidget and
// qobject_cast cannot be used to tell the variants apart.
class ZKQT_ANIMATED_EXPORT HHideWidget : public HideWidget
{
public:
    HHideWidget(QWidget* widget, QPushButton* button, QString imageHidden, QString imageVisible, QString toolTipHidden,
                QString toolTipVisible, QVector<QWidget*> companions, QVector<int> companionSizesVisible,
                QVector<int> companionSizesHidden, const QEasingCurve::Type& hideEasing,
                const QEasingCurve::Type& showEasing, QVector<QEasingCurve::Type> companionHideEasings,
                QVector<QEasingCurve::Type> companionShowEasings);
    ~HHideWidget() override;

    void setToolTips(QString toolTipHidden, QString toolTipVisible) override;
    void setVisibleWidth(int width) override;
    void setVisibleHeight(int height) override;
    void setShowEasingCurve(QEasingCurve::Type type) override;
    void setHideEasingCurve(QEasingCurve::Type type) override;
    void setHorizontalCompanionSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes) override;
    void setVerticalCompanionSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes) override;
    void setCompanionWidgets(QVector<QWidget*> widgets) override;
    void setCompanionShowEasingCurves(const QVector<QEasingCurve::Type>& types) override;
    void setCompanionHideEasingCurves(const QVector<QEasingCurve::Type>& types) override;

private:
    Q_DISABLE_COPY(HHideWidget)
    HHideWidgetPrivate* d;
};

// Height variant. Its button keeps reacting during a run, unlike that of the width variant.
class ZKQT_ANIMATED_EXPORT VHideWidget : public HideWidget
{
public:
    VHideWidget(QWidget* widget, QPushButton* button, QString imageHidden, QString imageVisible, QString toolTipHidden,
                QString toolTipVisible, QVector<QWidget*> companions, QVector<int> companionSizesVisible,
                QVector<int> companionSizesHidden, const QEasingCurve::Type& hideEasing,
                const QEasingCurve::Type& showEasing, QVector<QEasingCurve::Type> companionHideEasings,
                QVector<QEasingCurve::Type> companionShowEasings);
    ~VHideWidget() override;

    void setToolTips(QString toolTipHidden, QString toolTipVisible) override;
    void setVisibleWidth(int width) override;
    void setVisibleHeight(int height) override;
    void setShowEasingCurve(QEasingCurve::Type type) override;
    void setHideEasingCurve(QEasingCurve::Type type) override;
    void setHorizontalCompanionSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes) override;
    void setVerticalCompanionSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes) override;
    void setCompanionWidgets(QVector<QWidget*> widgets) override;
    void setCompanionShowEasingCurves(const QVector<QEasingCurve::Type>& types) override;
    void setCompanionHideEasingCurves(const QVector<QEasingCurve::Type>& types) override;

private:
    Q_DISABLE_COPY(VHideWidget)
    VHideWidgetPrivate* d;
};

#endif // HIDEWIDGET_H
