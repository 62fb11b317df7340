// The page classes this program links, registered by class name with the
// window's page registry. A page library that joins the program adds its
// registration here (and its library to SorvexMainWindow).
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

#include "Dialogs/BIJ/DialogBIJ.h"
#include "Dialogs/BKT5/DialogBKT5.h"
#include "Dialogs/ColorDisplay/DialogColorDisplayPlugin.h"
#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"
#include "Dialogs/EVT3561/DialogEVT3561.h"
#include "Dialogs/FFTDAQ/DialogEVT3561FFT.h"
#include "Dialogs/Info/infodialog.h"
#include "Dialogs/KH1466/DialogKH1466.h"
#include "Dialogs/PRK442x/DialogPRK442x.h"
#include "Dialogs/PRK445x7x/DialogPRK445x7x.h"
#include "Dialogs/PRK8836_PRK1266/DialogPRK8836_PRK1266.h"
#include "Dialogs/SensorParam/sensorparamview.h"
#include "Dialogs/SingleValue/displaypluginsinglevalue.h"
#include "Dialogs/TBV8566/DialogTBV8566SetupDisplayPlugin.h"
#include "Dialogs/Terminal/DebugView.h"
#include "Dialogs/VideoDAQ/DialogVideoDisplayPlugin.h"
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

// The KH168x page.
#include "Dialogs/KH168x/DialogKH168x.h"
// Inductive-controller setup page.
#include "Dialogs/GJP5xxx/InduSetupDialog.h"

#include <QTableWidget>
#include <QVBoxLayout>

namespace SorvexPages {

namespace {

// Besides creating the page, this asks the shared widget manager for the sidebars and the channel
// table on the page's behalf. The returned widgets are not used here; the page argument ties each
// request to its page.
SorvexPluginWidget* createSingleValuePage(QtSorvex& window)
{
    SharedWidgetManager& shared = window.sharedWidgetManager();
    DaqPlugin* measurement = window.measurementPage();
    auto* page = new DisplayPluginSingleValue(&shared);
    // The window may have no measurement page; the null pointer is then handed on as it is.
    page->setMeasurementPage(measurement);
    shared.findWidget<ConnectedSensorInfo>(page, QString(), nullptr);
    shared.findWidget<DAQControl>(page, QString(), nullptr);
    shared.findWidget<SignalProcessingControl>(page, QString(), nullptr);
    shared.findWidget<CSVControl>(page, QString(), nullptr);
    // Two steps can yield null: no measurement page, or a measurement page without a view. In both
    // cases the table is requested with a null layout.
    DAQView* view = measurement ? measurement->getDaqViewInstance() : nullptr;
    shared.findWidget<QTableWidget>(page, QStringLiteral("tableChannelInfo"),
                                    view ? view->channelTableLayout() : nullptr);
    return page;
}

SorvexPluginWidget* createSpectrumPage(QtSorvex& window)
{
    auto* page = new DialogEVT3561FFT(window.activeInstance(), &window.sharedWidgetManager());
    // Qt drops these connections when either end is destroyed, so the page can be deleted while
    // the window lives on. They carry changes only: a value the window emitted before this point
    // does not reach the new page.
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &DialogEVT3561FFT::updateWindowSize);
    QObject::connect(&window, &QtSorvex::setHeadertableVisible, page, &DialogEVT3561FFT::setHeadertableVisible);
    QObject::connect(&window, &QtSorvex::setTooltipVisible, page, &DialogEVT3561FFT::setTooltipVisible);
    QObject::connect(&window, &QtSorvex::setPointProjectionSize, page, &DialogEVT3561FFT::setPointProjectionSize);
    QObject::connect(&window, &QtSorvex::setTooltipShiftXDirection, page, &DialogEVT3561FFT::setTooltipShiftXDirection);
    QObject::connect(&window, &QtSorvex::setTooltipShiftYDirection, page, &DialogEVT3561FFT::setTooltipShiftYDirection);
    return page;
}

// Casts sideways from the page class to the reset interface. The result is null when there is no
// page or when the page does not implement the interface, so callers must pass on a pointer that
// may be null.
InterfaceFirmwareReset* firmwareResetOf(SorvexPluginWidget* page)
{
    return page ? dynamic_cast<InterfaceFirmwareReset*>(page) : nullptr;
}

SorvexPluginWidget* createInformationPage(QtSorvex& window)
{
    // The reset interface and the QJ4618 reader are looked up once, while the page is being
    // created; nothing in this factory renews them if the window later has others.
    auto* page = new InfoDialog(window.activeInstance(), &window.sharedWidgetManager(),
                                firmwareResetOf(window.firmwareResetPage()), window.qj4618Reader());
    QObject::connect(&window, &QtSorvex::enableDeveloperMode, page, &InfoDialog::onEnableDeveloperMode);
    QObject::connect(&window, &QtSorvex::enableExpertMode, page, &InfoDialog::onEnableExpertMode);
    return page;
}

SorvexPluginWidget* createBusTablePage(QtSorvex& window)
{
    // Unlike the information page, this page gets the reset interface through a setter after
    // construction, not as a constructor argument.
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
    // A missing managed instance and a sensor of another family both end as null here, so one test
    // below covers the two cases.
    auto* special =
        managed ? dynamic_cast<NivoraQt::SpecialSensorInstancePRK442x*>(managed->sensorInstance()) : nullptr;
    // No page is created without the special instance. This factory and the one for the PRK445x7x
    // are the only ones here that can return null.
    if (!special)
        return nullptr;
    // A non-null special instance implies a non-null managed one, so both can be passed without a
    // further test.
    auto* page = new DialogPRK442x(managed, special, &window.sharedWidgetManager(), nullptr);
    QObject::connect(&window, &QtSorvex::checkScaleFactor, page, &DialogPRK442x::onCheckScaleFactor);
    return page;
}

SorvexPluginWidget* createPRK445x7xPage(QtSorvex& window)
{
    ManagedSensorInstance* managed = window.activeInstance();
    // The same pattern as for the PRK442x but with its own instance class: a PRK442x instance
    // fails this cast unless its class derives from the one named here.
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
    // This page takes the managed instance as it is and asks for no special instance, so the
    // factory has no early return.
    return new DialogPRK8836_PRK1266(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
}

// Inertial and eddy-current settings pages.
SorvexPluginWidget* createEVT3561Page(QtSorvex& window)
{
    return new DialogEVT3561(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
}

SorvexPluginWidget* createKH1466Page(QtSorvex& window)
{
    return new DialogKH1466(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
}

SorvexPluginWidget* createParameterPage(QtSorvex& window)
{
    // The generic parameter page depends on no particular sensor class; the active instance is
    // passed on unchecked.
    return new SensorParamView(window.activeInstance(), &window.sharedWidgetManager());
}

// The colour page asks the widget manager for what it shows.
SorvexPluginWidget* createColorDisplayPage(QtSorvex& window)
{
    auto* page = new DialogColorDisplayPlugin(window.activeInstance(), &window.sharedWidgetManager());
    // Lookups by object name and style sheet id selectors match this string, not the class, so it
    // has to be kept in step by hand if the class is renamed.
    page->setObjectName(QStringLiteral("DialogColorDisplayPlugin"));
    // The page receives both the window size and the expert mode as later changes; neither current
    // value is passed here.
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
    // The mode is read once, at creation, and passed on whether it is on or off. A later change in
    // the window is not relayed by this factory.
    page->setDemoMode(window.demoMode());
    return page;
}

SorvexPluginWidget* createOAL3564Page(QtSorvex& window)
{
    return new DialogOAL3564(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
}

// The pyrometer page: its loop-maintenance group decides whether the
// measurement page shows the loop-maintenance sidebar.
SorvexPluginWidget* createBIJPage(QtSorvex& window)
{
    // The pyrometer page also gets the window itself, as its last argument, where many other
    // factories pass null.
    auto* page = new DialogBIJ(window.activeInstance(), &window.sharedWidgetManager(), window.qj4618Reader(), &window);
    // Without a measurement page there is no sidebar to control, so both the first call and the
    // connection are left out.
    if (DaqPlugin* measurement = window.measurementPage()) {
        // The current state is pushed by hand because the signal connected next reports later
        // changes only. Anything the page emitted in its constructor had no receiver yet.
        measurement->onShowLoopMaintenanceFlankpane(page->isLoopMaintenanceGroupChecked());
        QObject::connect(page, &DialogBIJ::loopMaintenanceExpertEnabled, measurement,
                         &DaqPlugin::onShowLoopMaintenanceFlankpane);
    }
    return page;
}

// The TBV8566 positioning page takes the shared tables that the measurement
// page holds.
SorvexPluginWidget* createTBV8566SetupPage(QtSorvex& window)
{
    // The measurement page may be null and is passed on unchecked.
    return new DialogTBV8566SetupDisplayPlugin(window.activeInstance(), &window.sharedWidgetManager(),
                                               window.measurementPage());
}

// The BKT controller page; a controller whose output channels were never
// modulated names the first page after it.
SorvexPluginWidget* createBKTPage(QtSorvex& window)
{
    auto* page = new DialogBKT5(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
    // The page has to exist first, since it supplies both the answer and the title. The test runs
    // once per created page, and a page with corrected channels leaves the window's title
    // untouched.
    if (!page->areActiveChannelsCorrected())
        window.setFirstPageTitle(page->title());
    return page;
}

// The video page: the window's display settings relayed signal to signal.
SorvexPluginWidget* createVideoDisplayPage(QtSorvex& window)
{
    auto* page = new DialogVideoDisplayPlugin(window.activeInstance(), &window.sharedWidgetManager());
    using Page = DialogVideoDisplayPlugin;
    // The targets of the next six connections belong to the video page; the same window signals
    // feed the spectrum page, so a new display setting has to be connected in both factories.
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &Page::updateWindowSize);
    QObject::connect(&window, &QtSorvex::setHeadertableVisible, page, &Page::setHeadertableVisible);
    QObject::connect(&window, &QtSorvex::setTooltipVisible, page, &Page::setTooltipVisible);
    QObject::connect(&window, &QtSorvex::setPointProjectionSize, page, &Page::setPointProjectionSize);
    QObject::connect(&window, &QtSorvex::setTooltipShiftXDirection, page, &Page::setTooltipShiftXDirection);
    QObject::connect(&window, &QtSorvex::setTooltipShiftYDirection, page, &Page::setTooltipShiftYDirection);
    // The opposite direction: here the page drives the window, by calling the slot that handles a
    // tab change.
    QObject::connect(page, &Page::resumeDesiredTab, &window, &QtSorvex::onCurrentTabChanged);
    return page;
}

// The KH168x page reads through the window's QJ4618 reader; the window asks
// it about a started field linearization before it leaves it.
SorvexPluginWidget* createKH168xPage(QtSorvex& window)
{
    // The reader is taken from the window at creation, like the active instance; the factory keeps
    // no copy of either.
    auto* page =
        new DialogKH168x(window.activeInstance(), &window.sharedWidgetManager(), window.qj4618Reader(), nullptr);
    // Demo mode can only be switched on through this call, so it is made only when the window is
    // in that mode. The OAL3368 page, by contrast, is given the flag with either value.
    if (window.demoMode())
        page->enableDemoMode();
    return page;
}

// Bundles the two operations as callables on the page base class, so that their user needs neither
// the KH168x header nor a cast of its own.
FieldLinearizationOps fieldLinearizationOps()
{
    FieldLinearizationOps ops;
    ops.isActive = [](SorvexPluginWidget* page) {
        // The cast gives null for a null pointer and for a page of another class. The question may
        // therefore be asked of whatever page is current, and the answer is then false.
        auto* kh168x = qobject_cast<DialogKH168x*>(page);
        return kh168x && kh168x->isFieldLinearizationActive();
    };
    ops.abort = [](SorvexPluginWidget* page) {
        // Does nothing for other pages, and does not ask first whether a linearization is active;
        // that question belongs to isActive.
        if (auto* kh168x = qobject_cast<DialogKH168x*>(page))
            kh168x->abortFieldLinearization();
    };
    return ops;
}

// The inductive setup page reads through the window's QJ4618 reader when
// the controller sits behind one.
SorvexPluginWidget* createInduSetupPage(QtSorvex& window)
{
    auto* page =
        new InduSetupDialog(window.activeInstance(), &window.sharedWidgetManager(), window.qj4618Reader(), nullptr);
    // Developer mode reaches the page through this signal only as it changes; its present state is
    // not passed here.
    QObject::connect(&window, &QtSorvex::enableDeveloperMode, page, &InduSetupDialog::onEnableDeveloperMode);
    return page;
}

// Shared by the operations below that receive a page. Null or a page of another class gives null,
// and each of them tests for that before it calls the starter.
DisplayPluginWebInterfaceStarter* asStarter(SorvexPluginWidget* page)
{
    return qobject_cast<DisplayPluginWebInterfaceStarter*>(page);
}

WebStarterOps webStarterOps()
{
    WebStarterOps ops;
    // The explicit return type makes the lambda return the base class pointer. Left to deduction
    // it would return the derived pointer, which a plain function pointer of the declared kind
    // would not accept.
    ops.create = [](QtSorvex& window) -> SorvexPluginWidget* {
        // The starter is created without the active instance; the sensor is handed over separately
        // through setSensor.
        return new DisplayPluginWebInterfaceStarter(&window.sharedWidgetManager(), nullptr, nullptr, &window);
    };
    ops.setSensor = [](SorvexPluginWidget* page, ManagedSensorInstance* instance, WebsiteProvider* provider,
                       bool requestSidebars) {
        // The managed instance is unwrapped to the sensor instance inside it. A null instance is
        // not skipped but forwarded as a null sensor, together with the provider and the sidebar
        // flag.
        if (DisplayPluginWebInterfaceStarter* starter = asStarter(page))
            starter->setSensor(instance ? instance->sensorInstance() : nullptr, provider, requestSidebars);
    };
    // Forgets the sensor and gives its shared sidebars back.
    ops.reset = [](SorvexPluginWidget* page) {
        if (DisplayPluginWebInterfaceStarter* starter = asStarter(page))
            starter->clearSensor();
    };
    // For a page that is not a starter this and the next operation both answer false, so a false
    // from one must not be read as a true from the other.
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

// Only stores the factories under their names; a page is built later, when its factory is called.
// The factories have internal linkage, so this registration is the way to reach them from outside.
void registerBuiltInPages()
{
    // Makes repeated calls harmless: the second one returns before it registers anything. The flag
    // has no lock, which suits calls from a single thread.
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, so that a nested call would return at once as well.
    done = true;
    // The string is the key under which the page is requested. The compiler does not compare it
    // with the class, so a misspelt name shows up only when the page is looked up at run time.
    registerFactory(QStringLiteral("DisplayPluginSingleValue"), &createSingleValuePage);
    registerFactory(QStringLiteral("DialogEVT3561FFT"), &createSpectrumPage);
    registerFactory(QStringLiteral("InfoDialog"), &createInformationPage);
    registerFactory(QStringLiteral("DialogInfoZkBus"), &createBusTablePage);
    registerFactory(QStringLiteral("DebugView"), &createTerminalPage);
    registerFactory(QStringLiteral("SensorParamView"), &createParameterPage);
    registerFactory(QStringLiteral("DialogColorDisplayPlugin"), &createColorDisplayPage);
    // Registered regardless of the connected sensor; whether a page can be made is decided inside
    // the factory, on each call.
    registerFactory(QStringLiteral("DialogPRK442x"), &createPRK442xPage);
    registerFactory(QStringLiteral("DialogPRK445x7x"), &createPRK445x7xPage);
    registerFactory(QStringLiteral("DialogPRK8836_PRK1266"), &createPRK8836PRK1266Page);
    registerFactory(QStringLiteral("DialogOAL3368"), &createOAL3368Page);
    registerFactory(QStringLiteral("DialogOAL3564"), &createOAL3564Page);
    registerFactory(QStringLiteral("DialogBIJ"), &createBIJPage);
    registerFactory(QStringLiteral("DialogEVT3561"), &createEVT3561Page);
    registerFactory(QStringLiteral("DialogKH1466"), &createKH1466Page);
    registerFactory(QStringLiteral("DialogTBV8566SetupDisplayPlugin"), &createTBV8566SetupPage);
    registerFactory(QStringLiteral("DialogBKT5"), &createBKTPage);
    registerFactory(QStringLiteral("DialogVideoDisplayPlugin"), &createVideoDisplayPage);
    registerFactory(QStringLiteral("InduSetupDialog"), &createInduSetupPage);
    // The starter has no class name entry here; it is reached through its table of operations,
    // which includes its creation.
    registerWebStarter(webStarterOps());
    registerFactory(QStringLiteral("DialogKH168x"), &createKH168xPage);
    // The KH168x page needs both registrations: the factory above creates it, and these operations
    // query and abort its linearization.
    registerFieldLinearization(fieldLinearizationOps());
}

}  // namespace SorvexPages
