/*
 * Holds the state and the working steps behind XJQtCollapsibleWidget. The widget's setters write
 * the fields and then call the steps; images are chosen before the button is measured, and both
 * come before a new container is made. Three handlers take in the signals of the button and the
 * container.
 */
#ifndef XJQTCOLLAPSIBLEWIDGET_P_H
#define XJQTCOLLAPSIBLEWIDGET_P_H

#include "Lumbrin/xjqtcollapsiblewidget.h"

#include <QBoxLayout>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

#include <functional>

class HideWidget;
class OrientationLabel;

class XJQtCollapsibleWidgetPrivate : public QObject
{
    Q_OBJECT

public:
    explicit XJQtCollapsibleWidgetPrivate(XJQtCollapsibleWidget* owner);
    ~XJQtCollapsibleWidgetPrivate() override;

    void applyNavBarPosition();
    void applyButtonAlignment();
    void selectButtonImages();
    void updateButtonSize();
    void rebuildHideContainer();
    void giveSizesToContainer();
    // Runs a call that gives the container sizes or companions.
    void keepingOwnExtent(const std::function<void()>& call);

    void onButtonClicked();
    void onAnimationStarted(bool fromVisible);
    void onAnimationFinished(bool nowVisible);

    XJQtCollapsibleWidget* owner;
    QBoxLayout* mainLayout = nullptr;
    // Guarded, as the caller's widget may be deleted elsewhere.
    QPointer<QWidget> userContent;
    QWidget* contentHolder = nullptr;
    QWidget* navBar = nullptr;
    QBoxLayout* navLayout = nullptr;
    QBoxLayout* contentLayout = nullptr;
    QSpacerItem* leadingSpacer = nullptr;
    QSpacerItem* trailingSpacer = nullptr;
    QPushButton* collapseButton = nullptr;
    OrientationLabel* titleLabel = nullptr;
    // Custom images, used while useDefaultIcons is false.
    QString buttonImageHidden = QStringLiteral(":images/hide_settings.ico");
    QString buttonImageVisible = QStringLiteral(":images/show_settings.ico");
    // Paths in effect, after the choice of defaults and any interchange.
    QString hiddenStateImage;
    QString visibleStateImage;
    QString buttonToolTipHidden = QStringLiteral("$open$");
    QString buttonToolTipVisible = QStringLiteral("$visible$");
    QString titleText;
    XJQtCollapsibleWidget::NAVBAR_POSITION navBarPosition = XJQtCollapsibleWidget::RIGHT;
    XJQtCollapsibleWidget::NAVBUTTON_ALIGNMENT navButtonAlignment = XJQtCollapsibleWidget::ALIGNMENT_FIRST;
    XJQtCollapsibleWidget::ANIMATION_DIRECTION animationDirection = XJQtCollapsibleWidget::HORIZONTAL;
    // Made and removed through BaseAnimation; null until the first rebuild.
    HideWidget* hideContainer = nullptr;
    // Parallel lists; entry 0 is the owner.
    QVector<QWidget*> animatedWidgets;
    QVector<int> visibleSizes;
    QVector<int> hiddenSizes;
    bool useDefaultIcons = true;
    bool interchangeIcons = false;
    // The state aimed at: it changes when an animation starts, not when it ends.
    bool contentVisible = true;
    bool animationRunning = false;
    // Width or height last recorded, along the folding direction.
    int trackedExtent = 0;
    // 0 while no resize update is pending.
    int resizeTimerId = 0;
};

#endif // XJQTCOLLAPSIBLEWIDGET_P_H
