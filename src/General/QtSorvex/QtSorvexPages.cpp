// The tab pages of the main window: registering and removing a page with
// its sidebars, switching the shown page, the finder page, the pages of a
// connected sensor, the first page after connecting and the expert pages.
#include "General/QtSorvex/QtSorvex.h"

#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/PageTable.h"
#include "General/QtSorvex/QtSorvexForm.h"

#include "DAQ/sensordaqhandler.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/ManagedSensorInstance.h"
#include "General/OverlayKombi.h"
#include "General/SignalManager.h"
#include "General/SorvexPluginWidget.h"
#include "General/StatusBar.h"
#include "General/WebsiteProvider.h"

#include "Lumbrin/xjqtcollapsiblewidget.h"
#include "Lumbrin/xjqttitlebar.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorGroups.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcLoadPlugins, "Sorvex.LoadPlugins")
Q_LOGGING_CATEGORY(lcUnloadPlugins, "Sorvex.UnloadPlugins")
Q_LOGGING_CATEGORY(lcPluginSwitch, "Sorvex.PluginSwitch")

namespace {

// Also defined as kKH168xTypeCode in QtSorvexWarnings.cpp; the two must stay equal, or the tab
// switch and the quit path would disagree on which sensors can have a field linearization.
constexpr int kKH168xType = 200043;

// The mark goes on the page object, its widget and every descendant of that widget, since
// findChildren() searches the whole tree. A page without a widget is marked alone.
void markAboutToBeShown(SorvexPluginWidget* page, QWidget* widget, bool on)
{
    page->setProperty("aboutToBeShown", on);
    if (!widget)
        return;
    widget->setProperty("aboutToBeShown", on);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->setProperty("aboutToBeShown", on);
}

}  // namespace

// Wires the page to the overlays in both directions, puts its sidebars and widget hidden into the
// layouts and appends it to m_pages. The tab bar is left alone: titles are set separately. Unique
// connections matter because the web starter passes through here again for a later sensor.
void QtSorvex::loadPluginWidgets(SorvexPluginWidget* page)
{
    if (!page)
        return;
    qCInfo(lcLoadPlugins).noquote() << page->title();
    OverlayKombi* overlays = m_overlays.get();
    const auto unique = Qt::UniqueConnection;
    connect(page, &SorvexPluginWidget::showInfoWarningActionOverlay, overlays,
            &OverlayKombi::showInfoWarningActionOverlay, unique);
    connect(page, &SorvexPluginWidget::showMultiSelectOverlay, overlays, &OverlayKombi::showMultiSelectOverlay, unique);
    connect(page, &SorvexPluginWidget::showLoadingOverlay, overlays, &OverlayKombi::showLoadingOverlay, unique);
    connect(page, &SorvexPluginWidget::hideOverlay, overlays, &OverlayKombi::hideOverlay, unique);
    connect(overlays, &OverlayKombi::infoWarningAccepted, page, &SorvexPluginWidget::onInfoWarningAccepted, unique);
    connect(overlays, &OverlayKombi::infoWarningCanceled, page, &SorvexPluginWidget::onInfoWarningCanceled, unique);
    connect(overlays, &OverlayKombi::multiSelectAccepted, page, &SorvexPluginWidget::onMultiSelectAccepted, unique);
    connect(overlays, &OverlayKombi::multiSelectCanceled, page, &SorvexPluginWidget::onMultiSelectCanceled, unique);

    const QList<QWidget*> sidebars = page->sidebars();
    for (int i = 0; i < sidebars.size(); ++i) {
        QWidget* sidebar = sidebars.at(i);
        // Being a child of the scroll area marks a sidebar as already placed, which lets pages
        // share one. The others go to their position in the page's own list, cut to the number of
        // items present: position 2 in a column holding one item becomes 1.
        if (!sidebar || sidebar->parentWidget() == m_ui->sideBarScrollArea)
            continue;
        sidebar->hide();
        m_ui->verticalLayout_2->insertWidget(qMin(i, m_ui->verticalLayout_2->count()), sidebar);
    }
    adjustSidebarWidth();

    if (QWidget* widget = page->widget()) {
        widget->hide();
        widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The single-value page shows the measurement page's view, already here.
        if (m_ui->horizontalLayout->indexOf(widget) < 0)
            m_ui->horizontalLayout->addWidget(widget);
    }
    m_pages.append(page);
}

void QtSorvex::insertSidebar(QWidget* sidebar, int position)
{
    if (!sidebar)
        return;
    if (sidebar->parentWidget() != m_ui->sideBarScrollArea) {
        sidebar->hide();
        const int count = m_ui->verticalLayout_2->count();
        m_ui->verticalLayout_2->insertWidget(position < 0 ? count : qMin(position, count), sidebar);
    }
    adjustSidebarWidth();
}

void QtSorvex::removeSidebar(QWidget* sidebar)
{
    if (!sidebar)
        return;
    if (sidebar->parentWidget() == m_ui->sideBarScrollArea) {
        m_ui->verticalLayout_2->removeWidget(sidebar);
        // Clearing the parent resets the mark that insertSidebar() tests, so the sidebar can be
        // placed again. From then on no parent widget deletes it.
        sidebar->setParent(nullptr);
    }
    sidebar->hide();
    adjustSidebarWidth();
}

// Undoes the placing but not the rest: removing the page from m_pages and deleting it are up to
// the caller, and its connections last until one end is destroyed. The widget leaves the layout
// without being hidden here.
void QtSorvex::unloadPluginWidgets(SorvexPluginWidget* page)
{
    if (!page)
        return;
    qCInfo(lcUnloadPlugins).noquote() << page->title();
    for (QWidget* sidebar : page->sidebars()) {
        if (!sidebar)
            continue;
        if (sidebar->parentWidget() == m_ui->sideBarScrollArea) {
            m_ui->verticalLayout_2->removeWidget(sidebar);
            sidebar->setParent(nullptr);
        }
        sidebar->hide();
    }
    adjustSidebarWidth();
    if (QWidget* widget = page->widget())
        m_ui->horizontalLayout->removeWidget(widget);
}

void QtSorvex::adjustSidebarWidth()
{
    const int width = m_ui->sideBarScrollArea->sizeHint().width() + 40;
    m_ui->xjqtCollapsibleWidget->setFixedWidth(width);
    StatusBar::instance()->setStatusWidgetWidth(width);
    // A page shown meanwhile laid out its view before the column took its
    // width. Once the layout has run, the pages fit their views to the page
    // area as after a resize, when its width changed without one.
    if (m_pageAreaRefitQueued)
        return;
    // Loading a sensor's pages comes through here at least once per page; the flag folds the calls
    // made before the timer fires into a single refit.
    m_pageAreaRefitQueued = true;
    QTimer::singleShot(0, this, [this]() {
        m_pageAreaRefitQueued = false;
        // Applies the pending layout now, so that width() below is the new width and not the one
        // from before the column changed.
        if (QLayout* layout = m_ui->centralwidget->layout())
            layout->activate();
        const int pageAreaWidth = m_ui->widgetOverlay->width();
        if (pageAreaWidth == m_refitPageAreaWidth)
            return;
        m_refitPageAreaWidth = pageAreaWidth;
        emit changeWindowSizeSignal();
    });
}

void QtSorvex::hideAndSuspendPluginWidget(SorvexPluginWidget* page)
{
    if (!page)
        return;
    qCInfo(lcPluginSwitch).noquote() << QStringLiteral("suspend ") + page->title();
    page->hidePage();
    page->suspend();
}

void QtSorvex::resumeAndShowPluginWidget(SorvexPluginWidget* page)
{
    if (!page)
        return;
    qCInfo(lcPluginSwitch).noquote() << QStringLiteral("resume ") + page->title();
    const SorvexPages::MeasurementPageOps& measurement = SorvexPages::measurementPage();
    if (page->clearBufferOnResume() && m_measurementPage && measurement.clearBuffer)
        measurement.clearBuffer(m_measurementPage);
    QWidget* widget = page->widget();
    // The mark covers resume() and the waiting overlay, and is off again by showPage(); code that
    // runs in between can tell a page on its way in from one already shown.
    markAboutToBeShown(page, widget, true);
    page->resume();
    // A request the page made while it was hidden shows with it.
    m_overlays->showNextOverlay();
    markAboutToBeShown(page, widget, false);
    page->showPage();
}

// True when the sensor has the matching type, the shown page is a DialogKH168x and the isActive
// hook reports a running linearization. An unset hook counts as no, and so does an invalid index,
// for which value() gives null.
bool QtSorvex::currentPageIsFieldLinearizing() const
{
    if (!m_activeInstance || !m_activeInstance->sensorInstance() ||
        m_activeInstance->sensorInstance()->sensorType() != kKH168xType)
        return false;
    SorvexPluginWidget* current = m_pages.value(m_currentPageIndex, nullptr);
    const SorvexPages::FieldLinearizationOps& ops = SorvexPages::fieldLinearization();
    return current && current->inherits("DialogKH168x") && ops.isActive && ops.isActive(current);
}

// Indexes are positions in m_pages, so tab order and list order must agree. The current index is
// ignored, which lets onInfoWarningCanceled() set the tab bar back to the shown page without a
// second switch.
void QtSorvex::onCurrentTabChanged(int index)
{
    if (index < 0 || index >= m_pages.size() || index == m_currentPageIndex)
        return;
    // Kept in a member because the switch may wait for an answer: on acceptance
    // onInfoWarningAccepted() aborts the linearization and calls this method again with it. With
    // page 2 shown and tab 3 clicked, m_currentPageIndex stays 2 until then.
    m_requestedPageIndex = index;
    if (m_currentPageIndex >= 0 && m_currentPageIndex < m_pages.size()) {
        // Leaving a started field linearization loses it: asked first.
        if (currentPageIsFieldLinearizing()) {
            // Must be the same text as kFieldLinearizationRequest in QtSorvexWarnings.cpp, by
            // which both answers are recognised.
            askAbortFieldLinearization(QStringLiteral("fieldLinearizationKH1686"));
            return;
        }
        hideAndSuspendPluginWidget(m_pages.at(m_currentPageIndex));
    }
    resumeAndShowPluginWidget(m_pages.at(m_requestedPageIndex));
    m_currentPageIndex = m_requestedPageIndex;
    adjustSidebarWidth();
}

void QtSorvex::createFinderPage()
{
    const SorvexPages::FinderPageOps& ops = SorvexPages::finderPage();
    SorvexPluginWidget* page = ops.create ? ops.create(*this) : nullptr;
    if (!page)
        return;
    if (m_finderPage) {
        // The old page leaves the list, the layouts and the shared widgets before reset() below
        // destroys it; otherwise a pointer to it could be left behind.
        m_pages.removeAll(m_finderPage);
        unloadPluginWidgets(m_finderPage);
        m_sharedWidgetManager.releasePage(m_finderPage);
    }
    m_finderPageOwner.reset(page);
    m_finderPage = page;

    // The finder's own signals were connected by its factory.
    connect(SignalManager::instance(), &SignalManager::notifyFinderResultWidgetInterfaceParamsChanged, this,
            &QtSorvex::onInterfaceParamsChanged, Qt::UniqueConnection);

    loadPluginWidgets(page);
    // The finder is always tab 0.
    m_pages.removeAll(page);
    // loadPluginWidgets() appended the page, so it is moved to the front. The index then becomes
    // -1, meaning that no page is shown; with a 0 left over from an earlier finder,
    // onCurrentTabChanged(0) would return without showing the new one.
    m_pages.prepend(page);
    m_currentPageIndex = -1;
    onCurrentTabChanged(0);
}

void QtSorvex::createWebInterfaceStarter()
{
    const SorvexPages::WebStarterOps& ops = SorvexPages::webStarter();
    if (!ops.create)
        return;
    m_webInterfaceStarter = ops.create(*this);
    if (!m_webInterfaceStarter)
        return;
    // Its sidebars and widget are in place; it gets a tab only while a
    // sensor with a web interface is connected.
    loadPluginWidgets(m_webInterfaceStarter);
    m_pages.removeAll(m_webInterfaceStarter);
}

void QtSorvex::setFinderActiveInstance(ManagedSensorInstance* instance)
{
    const SorvexPages::FinderPageOps& ops = SorvexPages::finderPage();
    if (m_finderPage && ops.setActiveInstance)
        ops.setActiveInstance(m_finderPage, instance);
}

// Finds a page by the interface it implements, not by its class name. With three pages, fromEnd
// visits 2, 1, 0 and so returns the last match; null means there is none.
SorvexPluginWidget* QtSorvex::firmwareResetPage(bool fromEnd) const
{
    const int count = m_pages.size();
    for (int k = 0; k < count; ++k) {
        SorvexPluginWidget* page = m_pages.at(fromEnd ? count - 1 - k : k);
        if (page && dynamic_cast<InterfaceFirmwareReset*>(page))
            return page;
    }
    return nullptr;
}

void QtSorvex::createMeasurementPage()
{
    const SorvexPages::MeasurementPageOps& ops = SorvexPages::measurementPage();
    // The handle is not itself the tab page; ops.page() gives the one that goes into m_pages.
    // removeSensorPages() deletes that page and then clears the handle.
    m_measurementPage = ops.create ? ops.create(*this) : nullptr;
    if (m_measurementPage)
        loadPluginWidgets(ops.page(m_measurementPage));
}

void QtSorvex::connectMeasurementPage()
{
    const SorvexPages::MeasurementPageOps& ops = SorvexPages::measurementPage();
    if (m_measurementPage && ops.connect)
        ops.connect(*this, m_measurementPage);
}

// Gathers what the page choice depends on. Without an active instance the defaults of
// PageChoiceFacts are returned. With an instance but no open sensor the type comes from
// sensorInfo(), and the two casts and the video query give false.
PageChoiceFacts QtSorvex::pageChoiceFacts() const
{
    PageChoiceFacts facts;
    if (!m_activeInstance)
        return facts;
    NivoraQt::SensorInstance* sensor = m_activeInstance->sensorInstance();
    const NivoraQt::SensorInfo& info = m_activeInstance->sensorInfo();
    facts.typeCode = sensor ? sensor->sensorType() : info.sensorType();
    facts.baseType = NivoraQt::baseType(facts.typeCode);
    facts.controllerName = info.value(QStringLiteral("SA_ControllerName")).toString();
    facts.webInterfaceSupport = info.webInterfaceSupport();
    facts.interfaceName = info.value(QStringLiteral("IP_Interface")).toString();
    facts.prk442xInstance = dynamic_cast<NivoraQt::SpecialSensorInstancePRK442x*>(sensor) != nullptr;
    facts.prk445x7xInstance = dynamic_cast<NivoraQt::SpecialSensorInstancePRK445x7x*>(sensor) != nullptr;
    facts.hasVideoSignals = sensor && sensor->hasVideoSignals();
    facts.groupFlags = NivoraQt::sensorGroupsOfType(facts.baseType);
    return facts;
}

// The order of the chosen names becomes the tab order, since each page is appended as it is made.
// The controller name passed in replaces the one from the sensor information. A name without a
// factory is skipped.
void QtSorvex::loadSensorPages(const QString& controllerName)
{
    PageChoiceFacts facts = pageChoiceFacts();
    facts.controllerName = controllerName;
    const QStringList chosen = chooseSensorPages(facts);
    for (const QString& className : chosen) {
        if (className == QLatin1String("DaqPlugin"))
            continue;
        if (className == QLatin1String("DisplayPluginWebInterfaceStarter")) {
            const SorvexPages::WebStarterOps& ops = SorvexPages::webStarter();
            if (!m_webInterfaceStarter || !ops.setSensor)
                continue;
            // The starter outlives the sensor: it is given the new one and loaded again, which
            // appends it to m_pages, while sidebars and a widget still in the layouts are not
            // inserted twice.
            ops.setSensor(m_webInterfaceStarter, m_activeInstance, m_activeInstance->getService<WebsiteProvider>(),
                          true);
            loadPluginWidgets(m_webInterfaceStarter);
            continue;
        }
        SorvexPages::Factory factory = SorvexPages::factory(className);
        if (!factory)
            continue;
        if (SorvexPluginWidget* page = factory(*this))
            loadPluginWidgets(page);
    }
}

void QtSorvex::setTabTitlesOfPages()
{
    QStringList titles;
    QStringList icons;
    for (SorvexPluginWidget* page : m_pages) {
        titles << page->title();
        icons << page->icon();
    }
    if (m_pages.size() > 1) {
        m_ui->xjqtTitlebar->setTabTitles(titles);
        m_ui->xjqtTitlebar->setTabIconPaths(icons);
    } else {
        m_ui->xjqtTitlebar->setTabTitles(QStringList());
    }
}

// For pages added after the titles were set. The page must be the last in m_pages, or its tab
// would open another page.
void QtSorvex::appendTabOfPage(SorvexPluginWidget* page)
{
    XJQtTitlebar* bar = m_ui->xjqtTitlebar;
    bar->setTabTitles(bar->tabTitles() << page->title());
    bar->setTabIconPaths(bar->getTabIconPaths() << page->icon());
}

// Index 0, the finder, is not accepted as a remembered tab: with four pages a stored 3 gives 3,
// while 0 or 6 gives 1. A first page asked for by title wins over the stored index, and gives 0 if
// no title matches.
int QtSorvex::initialPageIndex()
{
    if (m_firstPageTitle.isEmpty()) {
        const int type = m_activeInstance && m_activeInstance->sensorInstance()
                             ? m_activeInstance->sensorInstance()->sensorType()
                             : 0;
        QSettings settings;
        settings.beginGroup(QStringLiteral("SensorType_%1").arg(type));
        const int last = settings.value(QStringLiteral("LastTabOpen"), 1).toInt();
        settings.endGroup();
        return last < 1 || last >= m_pages.size() ? 1 : last;
    }
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i)->title() == m_firstPageTitle)
            return i;
    }
    return 0;
}

void QtSorvex::selectInitialPage()
{
    const int index = initialPageIndex();
    if (index >= m_pages.size())
        return;
    SignalOutputStream* stream = m_activeInstance ? m_activeInstance->getService<SignalOutputStream>() : nullptr;
    // The measurement starts on that page; the open already ran the setup.
    if (stream && m_pages.at(index)->usesAcquisition())
        stream->setSkipAutomaticSetupOnce(true);
    // The skip has to be set before this, because the tab change can resume the page at once.
    m_ui->xjqtTitlebar->setCurrentTab(index);
    // A tab bar that already showed that index emits nothing.
    if (m_currentPageIndex != index)
        onCurrentTabChanged(index);
}

// Has to run while the sensor is open and before removeSensorPages(), which sets the index to 0.
// Clearing the title makes the next initialPageIndex() use the stored index.
void QtSorvex::saveLastTab()
{
    m_firstPageTitle.clear();
    if (!m_activeInstance || !m_activeInstance->sensorInstance())
        return;
    QSettings settings;
    settings.beginGroup(QStringLiteral("SensorType_%1").arg(m_activeInstance->sensorInstance()->sensorType()));
    settings.setValue(QStringLiteral("LastTabOpen"), m_currentPageIndex);
    settings.endGroup();
}

void QtSorvex::removeSensorPages()
{
    // Back to the finder page, without the questions of a tab switch.
    if (m_currentPageIndex != 0 && !m_pages.isEmpty()) {
        hideAndSuspendPluginWidget(m_pages.value(m_currentPageIndex, nullptr));
        m_currentPageIndex = 0;
        resumeAndShowPluginWidget(m_pages.first());
    }
    m_ui->xjqtTitlebar->setTabTitles(QStringList());
    m_ui->xjqtTitlebar->setTabIconPaths(QStringList());
    m_ui->xjqtTitlebar->setSensorImage(QPixmap());
    m_ui->xjqtTitlebar->setCurrentTab(0);
    while (m_pages.size() > 1) {
        SorvexPluginWidget* page = m_pages.takeLast();
        hideAndSuspendPluginWidget(page);
        if (page == m_webInterfaceStarter) {
            const SorvexPages::WebStarterOps& ops = SorvexPages::webStarter();
            if (ops.reset)
                ops.reset(page);
            // The starter is reused for the next sensor, so it is reset but keeps its place in the
            // layouts and is not deleted.
            continue;
        }
        unloadPluginWidgets(page);
        m_sharedWidgetManager.releasePage(page);
        delete page;
    }
    // The loop deleted the page behind this handle, so keeping it would leave it dangling.
    m_measurementPage = nullptr;
    m_expertPagesLoaded = false;
}

// The flag is set as soon as one page could be created, and a later call then adds nothing; while
// none was, a later call chooses again. removeSensorPages() clears it for the next sensor. The
// event filters are installed on every path.
void QtSorvex::loadExpertPages()
{
    if (m_expertPagesLoaded || !m_activeInstance) {
        installEventFilters();
        return;
    }
    const PageChoiceFacts facts = pageChoiceFacts();
    const NivoraQt::SensorInfo& info = m_activeInstance->sensorInfo();
    const ExpertPageChoice choice =
        chooseExpertPages(facts, info.supportsTerminal(), info.hasParameterTableInTerminal());
    auto addPage = [this](const char* className) {
        SorvexPages::Factory factory = SorvexPages::factory(QLatin1String(className));
        SorvexPluginWidget* page = factory ? factory(*this) : nullptr;
        if (!page)
            return;
        loadPluginWidgets(page);
        appendTabOfPage(page);
        m_expertPagesLoaded = true;
    };
    if (choice.busTable)
        addPage("DialogInfoZkBus");
    if (choice.terminal)
        addPage("DebugView");
    if (choice.parameterView)
        addPage("SensorParamView");
    installEventFilters();
}
