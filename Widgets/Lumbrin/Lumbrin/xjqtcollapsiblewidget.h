/*
 * Declares a collapsible container widget as a thin public interface over a private object that is
 * only forward-declared here. Its look and behaviour are set through Qt properties, whose setters
 * are also slots, so they can be driven by Designer, by scripts or by signal connections. The
 * content, the extra widgets and their sizes and easing curves have plain methods and no property.
 * No change signals are declared, so code that needs a current value has to ask for it.
 */
#ifndef XJQTCOLLAPSIBLEWIDGET_H
#define XJQTCOLLAPSIBLEWIDGET_H

#include "Lumbrin/lumbrin_global.h"

#include <QEasingCurve>
#include <QString>
#include <QVector>
#include <QWidget>

class QPushButton;
class XJQtCollapsibleWidgetPrivate;

// A container whose content slides out of sight, leaving a narrow navigation bar
// with a show/hide button and, where there is room, a title.
class LUMBRIN_EXPORT XJQtCollapsibleWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(ANIMATION_DIRECTION animationDirection READ getAnimationDirection WRITE setAnimationDirection
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(NAVBAR_POSITION navBarPosition READ getNavBarPosition WRITE setNavBarPosition
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(NAVBUTTON_ALIGNMENT navButtonAlignment READ getNavButtonAlignment WRITE setNavButtonAlignment
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString buttonImageHiddenPath READ getButtonImageHidden WRITE setButtonImageHidden
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString buttonImageVisiblePath READ getButtonImageVisible WRITE setButtonImageVisible
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString buttonToolTipVisible READ getButtonToolTipVisible WRITE setButtonToolTipVisible
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString buttonToolTipHidden READ getButtonToolTipHidden WRITE setButtonToolTipHidden
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(bool useDefaultIcons READ getUseDefaultIcons WRITE setUseDefaultIcons
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(bool interchangeIcons READ getInterchangeIcons WRITE setInterchangeIcons
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString titleText READ getTitleText WRITE setTitleText DESIGNABLE true SCRIPTABLE true STORED true)

public:
    // The enumerators are unscoped and share the class's scope, so a name such as TOP or LEFT
    // cannot be used again in another enum here. RIGHT comes before LEFT, which matters wherever
    // the numbers are used directly.
    enum NAVBAR_POSITION { TOP = 0, BOTTOM = 1, RIGHT = 2, LEFT = 3 };
    Q_ENUM(NAVBAR_POSITION)
    enum NAVBUTTON_ALIGNMENT { ALIGNMENT_FIRST = 0, ALIGNMENT_CENTER = 1, ALIGNMENT_LAST = 2 };
    // Q_ENUM registers the names with the meta-object system, which lets the properties above be
    // read and written by enumerator name.
    Q_ENUM(NAVBUTTON_ALIGNMENT)
    enum ANIMATION_DIRECTION { VERTICAL = 0, HORIZONTAL = 1 };
    Q_ENUM(ANIMATION_DIRECTION)

    explicit XJQtCollapsibleWidget(QWidget* parent = nullptr);
    // The private type is incomplete in this header, so code that deletes it belongs where its
    // definition is visible.
    ~XJQtCollapsibleWidget() override;

    void setContainerWidget(QWidget* widget);
    void setUserContent(QWidget* widget);
    // The hidden text comes first, while setAdditionalSizes takes the visible values first. Both
    // arguments have one type, so a swap compiles without a warning.
    void setToolTips(const QString& toolTipHidden, const QString& toolTipVisible);

    NAVBAR_POSITION getNavBarPosition() const;
    NAVBUTTON_ALIGNMENT getNavButtonAlignment() const;
    ANIMATION_DIRECTION getAnimationDirection() const;
    QString getButtonImageHidden() const;
    QString getButtonImageVisible() const;
    QString getButtonToolTipVisible() const;
    QString getButtonToolTipHidden() const;
    bool getUseDefaultIcons() const;
    bool getInterchangeIcons() const;
    QString getTitleText() const;
    QPushButton* getCollapseButton() const;
    bool isCollapsed() const;

    // Layouts cache both hints, so a change in what they return reaches the parent layout only
    // after updateGeometry().
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setNavBarPosition(NAVBAR_POSITION position);
    void setNavButtonAlignment(NAVBUTTON_ALIGNMENT buttonAlignment);
    void setButtonImageHidden(const QString& path);
    void setButtonImageVisible(const QString& path);
    void setButtonToolTipVisible(const QString& toolTip);
    void setButtonToolTipHidden(const QString& toolTip);
    void setUseDefaultIcons(bool useDefault);
    void setInterchangeIcons(bool invertDefault);
    void setAnimationDirection(ANIMATION_DIRECTION animationDirection);
    void setAdditionalWidgets(QVector<QWidget*> widgets);
    // Visible sizes first, then hidden ones; the two vectors have the same type and are told apart
    // by position alone.
    void setAdditionalSizes(const QVector<int>& visibleSizes, const QVector<int>& hiddenSizes);
    // The curve for showing comes first, then the one for hiding; setAdditionalAnimationTypes
    // keeps the same order.
    void setAnimationType(QEasingCurve::Type animationShow, QEasingCurve::Type animationhide);
    void setAdditionalAnimationTypes(const QVector<QEasingCurve::Type>& animationTypesShow,
                                     const QVector<QEasingCurve::Type>& animationTypesHide);
    void setTitleText(const QString& titleText);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Receives timers started with startTimer() on this object; a separate QTimer delivers its
    // timeout by signal instead.
    void timerEvent(QTimerEvent* event) override;

private:
    // Copying is ruled out, as for other QObjects; the private pointer is const as well and stays
    // with one widget for life.
    Q_DISABLE_COPY(XJQtCollapsibleWidget)
    Q_DECLARE_PRIVATE(XJQtCollapsibleWidget)
    XJQtCollapsibleWidgetPrivate* const d_ptr;
};

#endif // XJQTCOLLAPSIBLEWIDGET_H
