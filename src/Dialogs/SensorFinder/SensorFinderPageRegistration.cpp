// The finder page (tab 0): its questions and answers to the window.
#include "Dialogs/SensorFinder/sensorfinderplugin.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

// Connects both directions before the page is handed back, so a signal the window or the page
// emits afterwards already finds its receiver. With a QObject at each end, Qt drops a connection
// by itself as soon as the page or the window is destroyed.
SorvexPluginWidget* createFinderPage(QtSorvex& window)
{
    auto* page = new SensorFinderPlugin(&window.sensorInstanceManager(), &window.sharedWidgetManager());
    QObject::connect(&window, &QtSorvex::connectSensorDirectly, page, &SensorFinderPlugin::connectViaCLI);
    QObject::connect(&window, &QtSorvex::enableDeveloperMode, page, &SensorFinderPlugin::activateDevMode);
    QObject::connect(page, &SensorFinderPlugin::clearActiveInstance, &window, &QtSorvex::onFinderClearActiveInstance);
    QObject::connect(page, &SensorFinderPlugin::demoModeEnabled, &window, &QtSorvex::onFinderDemoModeEnabled);
    QObject::connect(page, &SensorFinderPlugin::enableLogging, &window, &QtSorvex::onEnableLogging);
    QObject::connect(page, &SensorFinderPlugin::forwardPlaySpeedChanged, &window, &QtSorvex::onFinderPlaySpeedChanged);
    QObject::connect(&window, &QtSorvex::enableExpertMode, page, &SensorFinderPlugin::onEnableExpertMode);
    QObject::connect(&window, &QtSorvex::setLoggingCheckbox, page, &SensorFinderPlugin::setLoggingCheckbox);
    QObject::connect(page, &SensorFinderPlugin::startMultiSensorDAQ, &window, &QtSorvex::onStartMultiSensorDAQ);
    QObject::connect(&window, &QtSorvex::promoteConnectionParams, page, &SensorFinderPlugin::onShowConnectionParams);
    QObject::connect(&window, &QtSorvex::promoteAfterOpenCommands, page, &SensorFinderPlugin::onShowAfterOpenCommands);
    return page;
}

// Bundles the creation function with a typed way to pass on the active instance, so the caller can
// hold the page as a plain SorvexPluginWidget.
SorvexPages::FinderPageOps finderPageOps()
{
    SorvexPages::FinderPageOps ops;
    ops.create = &createFinderPage;
    // The cast yields null for a null page and for a page of another class; the call then has no
    // effect.
    ops.setActiveInstance = [](SorvexPluginWidget* page, ManagedSensorInstance* instance) {
        if (auto* finder = qobject_cast<SensorFinderPlugin*>(page))
            finder->setActiveSensorInstance(instance);
    };
    return ops;
}

}  // namespace

SORVEX_REGISTER_PAGE_OPS([]() { SorvexPages::registerFinderPage(finderPageOps()); });
