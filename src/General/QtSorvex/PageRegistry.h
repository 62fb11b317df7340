// The page classes the main window can create, by class name. Each page
// library registers a factory (PageFactories.cpp holds the registrations of
// the classes the program links), which builds the page for the connected
// sensor and makes the page's connections to the window. The window asks
// for a class the page table chose; without a factory it creates nothing.
//
// A few pages are also asked something by the window (the web-interface
// starter, the KH168x field linearization); their registrations carry
// those operations. GUI thread only.
#pragma once

#include <QString>

#include <functional>

class ManagedSensorInstance;
class QtSorvex;
class SorvexPluginWidget;
class WebsiteProvider;

namespace SorvexPages {

// Builds the page; null when it cannot. The page is not yet registered.
using Factory = std::function<SorvexPluginWidget*(QtSorvex& window)>;

void registerFactory(const QString& className, Factory factory);
Factory factory(const QString& className);
bool hasFactory(const QString& className);
// Removes a registration (tests replace pages by doubles).
void unregisterFactory(const QString& className);

// The web-interface starter: made once at start-up, handed a sensor while
// one with a web interface is connected, reset at the disconnect.
struct WebStarterOps {
    std::function<SorvexPluginWidget*(QtSorvex& window)> create;
    std::function<void(SorvexPluginWidget* starter, ManagedSensorInstance* instance, WebsiteProvider* provider,
                       bool requestSidebars)>
        setSensor;
    std::function<void(SorvexPluginWidget* starter)> reset;
    std::function<bool(SorvexPluginWidget* starter)> isEmbeddedBrowserEnabled;
    std::function<bool(SorvexPluginWidget* starter)> usesExternalBrowser;
};
void registerWebStarter(const WebStarterOps& ops);
const WebStarterOps& webStarter();

// The KH168x page's field linearization.
struct FieldLinearizationOps {
    std::function<bool(SorvexPluginWidget* page)> isActive;
    std::function<void(SorvexPluginWidget* page)> abort;
};
void registerFieldLinearization(const FieldLinearizationOps& ops);
const FieldLinearizationOps& fieldLinearization();

// The registrations of every page class the program links; once.
void registerBuiltInPages();

}  // namespace SorvexPages
