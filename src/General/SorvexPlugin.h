// The two interfaces every tab page is built on: SorvexPlugin, through which
// the main window asks a page for its widget, title, icon and sidebars and
// tells it when it is hidden or shown, and InterfaceRetranslatableWidget,
// of everything whose texts are read again after a language change.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QWidget;

class SorvexPlugin {
public:
    virtual ~SorvexPlugin() = default;

    virtual QList<QWidget*> sidebars() = 0;
    virtual QWidget* widget() = 0;
    virtual QString title() = 0;
    virtual QString icon() { return QStringLiteral(":icons/Tabbar_home.svg"); }
    virtual void suspend() {}
    virtual void resume() {}
    virtual bool usesAcquisition() { return false; }
    virtual bool clearBufferOnResume() { return false; }

    // Sidebars of the page that showPage leaves hidden; the page fills it.
    QList<QWidget*> hiddenSidebars;
};

class InterfaceRetranslatableWidget {
public:
    virtual ~InterfaceRetranslatableWidget() = default;
    virtual void retranslate() = 0;
};

Q_DECLARE_INTERFACE(SorvexPlugin, "SorvexPlugin")
Q_DECLARE_INTERFACE(InterfaceRetranslatableWidget, "InterfaceRetranslatableWidget")
