// The page classes this program links, registered by class name with the
// window's page registry. A page library that joins the program adds its
// registration here (and its library to SorvexMainWindow).
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

#include "Dialogs/ColorDisplay/DialogColorDisplayPlugin.h"
#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"
#include "Dialogs/FFTDAQ/DialogEVT3561FFT.h"
#include "Dialogs/Info/infodialog.h"
#include "Dialogs/PRK442x/DialogPRK442x.h"
#include "Dialogs/PRK445x7x/DialogPRK445x7x.h"
#include "Dialogs/PRK8836_PRK1266/DialogPRK8836_PRK1266.h"
#include "Dialogs/SensorParam/sensorparamview.h"
#include "Dialogs/SingleValue/displaypluginsinglevalue.h"
#include "Dialogs/Terminal/DebugView.h"
#include "Dialogs/WebInterfaceStarter/displaypluginwebinterfacestarter.h"
#include "Dialogs/ZKBus/dialoginfozkbus.h"
#include "Flankpanes/CSVControl/csvcontrol.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"
#include "General/ConnectedSensorInfo.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SpecialSensorInstance.h"

// Inclination-sensor settings pages.
#include "Dialogs/OAL3368/DialogOAL3368.h"
#include "Dialogs/OAL3564/DialogOAL3564.h"

// Inductive-controller setup page.
#include "Dialogs/GJP5xxx/InduSetupDialog.h"

#include <QTableWidget>
#include <QVBoxLayout>

namespace SorvexPages {

namespace {

SorvexPluginWidget* createSingleValuePage(QtSorvex& window)
{
    SharedWidgetManager& shared = window.sharedWidgetManager();
    DaqPlugin* measurement = window.measurementPage();
    auto* page = new DisplayPluginSingleValue(&shared);
    page->setMeasurementPage(measurement);
    shared.findWidget<ConnectedSensorInfo>(page, QString(), nullptr);
    shared.findWidget<DAQControl>(page, QString(), nullptr);
    shared.findWidget<SignalProcessingControl>(page, QString(), nullptr);
    shared.findWidget<CSVControl>(page, QString(), nullptr);
    DAQView* view = measurement ? measurement->getDaqViewInstance() : nullptr;
    shared.findWidget<QTableWidget>(page, QStringLiteral("tableChannelInfo"),
                                    view ? view->channelTableLayout() : nullptr);
    return page;
}

SorvexPluginWidget* createSpectrumPage(QtSorvex& window)
{
    auto* page = new DialogEVT3561FFT(window.activeInstance(), &window.sharedWidgetManager());
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &DialogEVT3561FFT::updateWindowSize);
    QObject::connect(&window, &QtSorvex::setHeadertableVisible, page, &DialogEVT3561FFT::setHeadertableVisible);
    QObject::connect(&window, &QtSorvex::setTooltipVisible, page, &DialogEVT3561FFT::setTooltipVisible);
    QObject::connect(&window, &QtSorvex::setPointProjectionSize, page, &DialogEVT3561FFT::setPointProjectionSize);
    QObject::connect(&window, &QtSorvex::setTooltipShiftXDirection, page, &DialogEVT3561FFT::setTooltipShiftXDirection);
    QObject::connect(&window, &QtSorvex::setTooltipShiftYDirection, page, &DialogEVT3561FFT::setTooltipShiftYDirection);
    return page;
}

InterfaceFirmwareReset* firmwareResetOf(SorvexPluginWidget* page)
{
    return page ? dynamic_cast<InterfaceFirmwareReset*>(page) : nullptr;
}

SorvexPluginWidget* createInformationPage(QtSorvex& window)
{
    auto* page = new InfoDialog(window.activeInstance(), &window.sharedWidgetManager(),
                                firmwareResetOf(window.firmwareResetPage()), window.qj4618Reader());
    QObject::connect(&window, &QtSorvex::enableDeveloperMode, page, &InfoDialog::onEnableDeveloperMode);
    QObject::connect(&window, &QtSorvex::enableExpertMode, page, &InfoDialog::onEnableExpertMode);
    return page;
}

SorvexPluginWidget* createBusTablePage(QtSorvex& window)
{
    auto* page = new DialogInfoZkBus(window.activeInstance(), &window.sharedWidgetManager(), window.qj4618Reader());
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &DialogInfoZkBus::updateWindowSize);
    // The first settings page of the list, searched from its start.
    page->setInterfaceFirmwareReset(firmwareResetOf(window.firmwareResetPage(false)));
    return page;
}

SorvexPluginWidget* createTerminalPage(QtSorvex& window)
{
    return new DebugView(window.activeInstance(), &window.sharedWidgetManager());
}

// Rangefinder settings pages: only over the special instance of their family.
SorvexPluginWidget* createPRK442xPage(QtSorvex& window)
{
    ManagedSensorInstance* managed = window.activeInstance();
    auto* special =
        managed ? dynamic_cast<NivoraQt::SpecialSensorInstancePRK442x*>(managed->sensorInstance()) : nullptr;
    if (!special)
        return nullptr;
    auto* page = new DialogPRK442x(managed, special, &window.sharedWidgetManager(), nullptr);
    QObject::connect(&window, &QtSorvex::checkScaleFactor, page, &DialogPRK442x::onCheckScaleFactor);
    return page;
}

SorvexPluginWidget* createPRK445x7xPage(QtSorvex& window)
{
    ManagedSensorInstance* managed = window.activeInstance();
    auto* special =
        managed ? dynamic_cast<NivoraQt::SpecialSensorInstancePRK445x7x*>(managed->sensorInstance()) : nullptr;
    if (!special)
        return nullptr;
    auto* page = new DialogPRK445x7x(managed, special, &window.sharedWidgetManager(), nullptr);
    QObject::connect(&window, &QtSorvex::checkScaleFactor, page, &DialogPRK445x7x::onCheckScaleFactor);
    return page;
}

SorvexPluginWidget* createPRK8836PRK1266Page(QtSorvex& window)
{
    return new DialogPRK8836_PRK1266(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
}

SorvexPluginWidget* createParameterPage(QtSorvex& window)
{
    return new SensorParamView(window.activeInstance(), &window.sharedWidgetManager());
}

// The colour page asks the widget manager for what it shows.
SorvexPluginWidget* createColorDisplayPage(QtSorvex& window)
{
    auto* page = new DialogColorDisplayPlugin(window.activeInstance(), &window.sharedWidgetManager());
    page->setObjectName(QStringLiteral("DialogColorDisplayPlugin"));
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &DialogColorDisplayPlugin::onWindowSizeChanged);
    QObject::connect(&window, &QtSorvex::enableExpertMode, page, &DialogColorDisplayPlugin::onExpertModeEnabled);
    return page;
}

// Inclination-sensor settings pages; the OAL3368 reads through the window's
// QJ4618 reader when the sensor sits behind one.
SorvexPluginWidget* createOAL3368Page(QtSorvex& window)
{
    auto* page =
        new DialogOAL3368(window.activeInstance(), &window.sharedWidgetManager(), window.qj4618Reader(), nullptr);
    page->setDemoMode(window.demoMode());
    return page;
}

SorvexPluginWidget* createOAL3564Page(QtSorvex& window)
{
    return new DialogOAL3564(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
}

// The inductive setup page reads through the window's QJ4618 reader when
// the controller sits behind one.
SorvexPluginWidget* createInduSetupPage(QtSorvex& window)
{
    auto* page =
        new InduSetupDialog(window.activeInstance(), &window.sharedWidgetManager(), window.qj4618Reader(), nullptr);
    QObject::connect(&window, &QtSorvex::enableDeveloperMode, page, &InduSetupDialog::onEnableDeveloperMode);
    return page;
}

DisplayPluginWebInterfaceStarter* asStarter(SorvexPluginWidget* page)
{
    return qobject_cast<DisplayPluginWebInterfaceStarter*>(page);
}

WebStarterOps webStarterOps()
{
    WebStarterOps ops;
    ops.create = [](QtSorvex& window) -> SorvexPluginWidget* {
        return new DisplayPluginWebInterfaceStarter(&window.sharedWidgetManager(), nullptr, nullptr, &window);
    };
    ops.setSensor = [](SorvexPluginWidget* page, ManagedSensorInstance* instance, WebsiteProvider* provider,
                       bool requestSidebars) {
        if (DisplayPluginWebInterfaceStarter* starter = asStarter(page))
            starter->setSensor(instance ? instance->sensorInstance() : nullptr, provider, requestSidebars);
    };
    // Forgets the sensor and gives its shared sidebars back.
    ops.reset = [](SorvexPluginWidget* page) {
        if (DisplayPluginWebInterfaceStarter* starter = asStarter(page))
            starter->clearSensor();
    };
    ops.isEmbeddedBrowserEnabled = [](SorvexPluginWidget* page) {
        DisplayPluginWebInterfaceStarter* starter = asStarter(page);
        return starter && starter->isEmbeddedBrowserEnabled();
    };
    ops.usesExternalBrowser = [](SorvexPluginWidget* page) {
        DisplayPluginWebInterfaceStarter* starter = asStarter(page);
        return starter && starter->usesExternalBrowser();
    };
    return ops;
}

}  // namespace

void registerBuiltInPages()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerFactory(QStringLiteral("DisplayPluginSingleValue"), &createSingleValuePage);
    registerFactory(QStringLiteral("DialogEVT3561FFT"), &createSpectrumPage);
    registerFactory(QStringLiteral("InfoDialog"), &createInformationPage);
    registerFactory(QStringLiteral("DialogInfoZkBus"), &createBusTablePage);
    registerFactory(QStringLiteral("DebugView"), &createTerminalPage);
    registerFactory(QStringLiteral("SensorParamView"), &createParameterPage);
    registerFactory(QStringLiteral("DialogColorDisplayPlugin"), &createColorDisplayPage);
    registerFactory(QStringLiteral("DialogPRK442x"), &createPRK442xPage);
    registerFactory(QStringLiteral("DialogPRK445x7x"), &createPRK445x7xPage);
    registerFactory(QStringLiteral("DialogPRK8836_PRK1266"), &createPRK8836PRK1266Page);
    registerFactory(QStringLiteral("DialogOAL3368"), &createOAL3368Page);
    registerFactory(QStringLiteral("DialogOAL3564"), &createOAL3564Page);
    registerFactory(QStringLiteral("InduSetupDialog"), &createInduSetupPage);
    registerWebStarter(webStarterOps());
}

}  // namespace SorvexPages
