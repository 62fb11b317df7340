// The page classes the main window can create, by class name. Each page
// folder registers a factory beside its page (<Name>PageRegistration.cpp,
// with SORVEX_REGISTER_PAGE), which builds the page for the connected
// sensor and makes the page's connections to the window. The window asks
// for a class the page table chose; without a factory it creates nothing.
//
// A few pages are also asked something by the window (the finder, the
// measurement page, the web-interface starter, the KH168x field
// linearization); their folders register those operations. GUI thread only.
#pragma once

#include <QString>

#include <functional>

class DaqPlugin;
class InterfaceFirmwareReset;
class ManagedSensorInstance;
class QStringList;
class QWidget;
class QtSorvex;
class SharedWidgetManager;
class SorvexPluginWidget;
class WebsiteProvider;
class XJDataBuffer;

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

// The finder page: made once at start-up (tab 0), connected to the window.
struct FinderPageOps {
    std::function<SorvexPluginWidget*(QtSorvex& window)> create;
    std::function<void(SorvexPluginWidget* finder, ManagedSensorInstance* instance)> setActiveInstance;
};
void registerFinderPage(const FinderPageOps& ops);
const FinderPageOps& finderPage();

// The measurement page, made first for every connected sensor.
struct MeasurementPageOps {
    // Over the active instance in the window's unit; not yet loaded.
    std::function<DaqPlugin*(QtSorvex& window)> create;
    // Its connections to the window's signals and unit selector.
    std::function<void(QtSorvex& window, DaqPlugin* page)> connect;
    std::function<SorvexPluginWidget*(DaqPlugin* page)> page;
    std::function<void(DaqPlugin* page)> clearBuffer;
    // The plot view (null before it exists), its refreshes and buffer.
    std::function<QWidget*(DaqPlugin* page)> view;
    std::function<int(DaqPlugin* page)> viewRefreshCount;
    std::function<XJDataBuffer*(DaqPlugin* page)> dataBuffer;
    // A curve ends inside the plot's time axis, at most a refresh behind
    // the buffer's newest sample: what a person sees as a plot that draws.
    std::function<bool(DaqPlugin* page)> newestSampleShown;
    // The shared acquisition sidebars wired to the window once connected.
    std::function<void(QtSorvex& window)> connectSharedSidebars;
    // The signal-processing sidebar's header lines; false without one.
    std::function<bool(SharedWidgetManager& widgets, QStringList* header)> signalProcessingHeader;
};
void registerMeasurementPage(const MeasurementPageOps& ops);
const MeasurementPageOps& measurementPage();

// The page's firmware-reset side; null for none.
InterfaceFirmwareReset* firmwareResetOf(SorvexPluginWidget* page);

// Registers during static initialisation (see the macros below).
// Registering the same again only replaces it.
struct PageRegistration {
    PageRegistration(const char* className, Factory factory);
    explicit PageRegistration(const std::function<void()>& registerOps);
};

#define SORVEX_PAGE_REGISTRATION_NAME2(a, b) a##b
#define SORVEX_PAGE_REGISTRATION_NAME(a, b) SORVEX_PAGE_REGISTRATION_NAME2(a, b)

// In the page folder's registration file, at namespace scope:
//   SORVEX_REGISTER_PAGE("DialogEVT3561", &createEVT3561Page);
#define SORVEX_REGISTER_PAGE(className, factory)                                                                       \
    static const SorvexPages::PageRegistration SORVEX_PAGE_REGISTRATION_NAME(s_PageRegistration_,                      \
                                                                             __COUNTER__)(className, factory)
// For a page's operations (a function that calls the register... above):
//   SORVEX_REGISTER_PAGE_OPS([]() { registerWebStarter(webStarterOps()); });
#define SORVEX_REGISTER_PAGE_OPS(registerOps)                                                                          \
    static const SorvexPages::PageRegistration SORVEX_PAGE_REGISTRATION_NAME(s_PageRegistration_,                      \
                                                                             __COUNTER__)(registerOps)

}  // namespace SorvexPages
