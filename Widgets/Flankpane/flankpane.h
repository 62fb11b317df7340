#ifndef FLANKPANE_H
#define FLANKPANE_H

#include "flankpane_global.h"

#include <QFrame>
#include <QScopedPointer>

class FlankpanePrivate;

// A sidebar frame: a title bar with a collapse arrow over one content
// widget. A click (or, when enabled, a touch) on the title bar of a
// collapsible frame toggles it; a collapsed frame shrinks to its title bar.
// Frames are collapsible by default; setCollapsed works either way.
class FLANKPANE_EXPORT Flankpane : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool collapsible READ isCollapsible WRITE setCollapsible)
    Q_PROPERTY(bool collapsed READ collapsed WRITE setCollapsed NOTIFY collapsedChanged)
    Q_PROPERTY(bool arrowDirInverted READ arrowDirInverted WRITE setArrowDirInverted)
    Q_PROPERTY(bool touchClickEnabled READ touchClickEnabled WRITE setTouchClickEnabled)

public:
    explicit Flankpane(QWidget* parent = nullptr);
    ~Flankpane() override;

    QString title() const;
    void setTitle(const QString& title);

    // The content widget; the frame takes it over (a previous one is
    // deleted). Null removes the content.
    void set_container_widget(QWidget* widget);
    QWidget* containerWidget() const;

    bool isCollapsible() const;
    void setCollapsible(bool collapsible);

    bool collapsed() const;
    // The second flag is accepted for callers that ask for an animation; the
    // change is always immediate.
    void setCollapsed(bool collapsed, bool animated = false);

    bool arrowDirInverted() const;
    void setArrowDirInverted(bool inverted);

    bool touchClickEnabled() const;
    void setTouchClickEnabled(bool enabled);

    // Height of the title bar in pixels.
    int titleBarHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void titleChanged(const QString& title);
    void collapsedChanged(bool collapsed);

protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QScopedPointer<FlankpanePrivate> d;
};

#endif // FLANKPANE_H
