/*
 * Shows measured colours in one of several views, next to a table of colour channels. The combo
 * box drives the page: each row carries a view id, and the row number also selects the page in the
 * stacked widget, so rows and pages have to be removed together. The constructor builds this
 * pairing and registers the page as a sink of the signal stream, which the destructor undoes.
 * Between resume and suspend the page is active; resume loads the chosen view and splitter
 * position for the sensor type, and suspend saves them.
 */
#include "Dialogs/ColorDisplay/DialogColorDisplayPlugin.h"

#include "Dialogs/BKT5/BKTControlDisplay.h"

#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "General/ConnectedSensorInfo.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include "Chromaly/xjqtciexychromaticitydiagram.h"
#include "Chromaly/xjqtcolordreitafelplot.h"
#include "Chromaly/xjqtcolorintensitygradientchart.h"
#include "Chromaly/xjqtcolorrectangle.h"
#include "Chromaly/xjqtcolorwheel.h"
#include "Lumbrin/xjqtgroupboxcombo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QSettings>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initColorDisplayResources()
{
    Q_INIT_RESOURCE(colordisplay);
}

namespace {

// Uses the page's translation context explicitly, so the static functions and the view texts below
// are looked up in the same place.
QString pageTr(const char* text)
{
    return QCoreApplication::translate("DialogColorDisplayPlugin", text);
}

// The row texts of the views, by view id.
const char* const kViewTexts[] = {
    QT_TRANSLATE_NOOP("DialogColorDisplayPlugin", "CIE 1931 Diagram"),
    QT_TRANSLATE_NOOP("DialogColorDisplayPlugin", "Color Rectangle"),
    QT_TRANSLATE_NOOP("DialogColorDisplayPlugin", "Color Wheel"),
    QT_TRANSLATE_NOOP("DialogColorDisplayPlugin", "Three Charts Plot"),
    QT_TRANSLATE_NOOP("DialogColorDisplayPlugin", "BKT Color Channels"),
};

// Compared with the base type to choose the offered views, and with the full type to choose the
// default view.
constexpr int kBKTType = 61;

}  // namespace

// Both pointers may be null: without a manager no shared widgets are fetched, and without an
// instance there is no stream and the sensor types are 0.
DialogColorDisplayPlugin::DialogColorDisplayPlugin(ManagedSensorInstance* sensorInstance, SharedWidgetManager* manager,
                                                   QWidget* parent)
    : SorvexPluginWidget(manager, parent), m_sensorInstance(sensorInstance)
{
    initColorDisplayResources();
    // Null for a sensor of another kind, so it needs a check before use.
    m_lpaInstance = qobject_cast<NivoraQt::SpecialSensorInstanceLPA*>(sensor());

    ui = new Ui_DialogColorDisplayPlugin;
    ui->setupUi(this);
    // The slider tick labels take 0.8 of the running font, small enough for
    // three in the correction panel's 150 px.
    for (QLabel* tick : {ui->label_2, ui->label_3, ui->label_4, ui->label_6, ui->label_7, ui->label_8}) {
        QFont font = tick->font();
        font.setPointSizeF(font.pointSizeF() * 0.8);
        tick->setFont(font);
    }

    if (manager)
        manager->findWidget<QTableWidget>(this, QStringLiteral("headerTable"), ui->headerTableLayout);

    QTableWidget* table = ui->tableChannelInfo;
    table->setRowCount(0);
    table->setColumnCount(5);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setTableHeaderLabels();

    ui->splitter->setCollapsible(0, true);
    ui->splitter->setCollapsible(1, true);
    // The casts give the initialiser list one common element type, as the three views are of
    // different classes.
    for (XJQtColorWidgetBase* view : {static_cast<XJQtColorWidgetBase*>(ui->xjqtCieDiagram),
                                      static_cast<XJQtColorWidgetBase*>(ui->xjqtColorRectangle),
                                      static_cast<XJQtColorWidgetBase*>(ui->xjqtColorWheel)}) {
        view->setTooltipMode(XJQtColorWidgetBase::SHOW_ALWAYS_HOVER);
        view->setTooltipPosition(XJQtColorWidgetBase::PLOT_CURSOR);
    }
    ui->xjqtCieDiagram->enableCursorColorAutomaticMode(false);
    ui->xjqtCieDiagram->setCursorColor(Qt::black);

    connect(ui->xjqtGroupBoxCombo, &XJQtGroupBoxCombo::currentIndexChanged, this,
            &DialogColorDisplayPlugin::onViewChanged);
    SignalOutputStream* stream = m_sensorInstance ? m_sensorInstance->getService<SignalOutputStream>() : nullptr;
    // The stream now holds a pointer to this page, which the destructor has to take back.
    if (stream)
        stream->addSink(this);
    if (manager) {
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
        manager->findWidget<DAQControl>(this, QString(), nullptr);
    }

    m_bktControlDisplay = new BKTControlDisplay(this);
    ui->BKTControlDisplayPlaceHolder->addWidget(m_bktControlDisplay);

    // Each of the three views feeds its own gradient chart, so switching views does not mix their
    // colours.
    connect(ui->xjqtCieDiagram, &XJQtColorWidgetBase::colorChanged, ui->xjqtColorIntensityGradientChart,
            &XJQtColorIntensityGradientChart::setHsvColor);
    connect(ui->xjqtColorRectangle, &XJQtColorWidgetBase::colorChanged, ui->xjqtColorIntensityGradientChart_2,
            &XJQtColorIntensityGradientChart::setHsvColor);
    connect(ui->xjqtColorWheel, &XJQtColorWidgetBase::colorChanged, ui->xjqtColorIntensityGradientChart_3,
            &XJQtColorIntensityGradientChart::setHsvColor);
    // Each start of the acquisition reads the sensor's colour settings again; resume relies on
    // this when the acquisition was stopped.
    if (stream)
        connect(stream, &SignalOutputStream::daqStarted, this, &DialogColorDisplayPlugin::readSensorColorSettings);

    ui->stackedWidget->setCurrentIndex(0);
    updateProjectionLabels();
    registerHoverCallbacks();

    // Rows are added for all views first, then those that do not suit the sensor are dropped. The
    // order matters, because removeView finds its page through the combo box row.
    fillViewCombo();
    applyRemovedViews();

    // The sliders deliver integers: a brightness position of 150 becomes 1.5, and a saturation
    // position of 4 becomes 4 * 0.25 = 1.0.
    connect(ui->sliderBrightnessCorrection, &QSlider::valueChanged, this,
            [this](int value) { m_bktControlDisplay->setBrightnessCorrection(value / 100.0); });
    connect(ui->sliderSaturationCorrection, &QSlider::valueChanged, this,
            [this](int value) { m_bktControlDisplay->setSaturationCorrection(value * 0.25); });
}

// Leaves the stream before the widgets are deleted, so that no data is delivered to a page that is
// being taken down.
DialogColorDisplayPlugin::~DialogColorDisplayPlugin()
{
    if (SignalOutputStream* stream = m_sensorInstance ? m_sensorInstance->getService<SignalOutputStream>() : nullptr)
        stream->removeSink(this);
    delete ui;
}

NivoraQt::SensorInstance* DialogColorDisplayPlugin::sensor() const
{
    // Null without an instance; baseType and fullType turn that into 0.
    return m_sensorInstance ? m_sensorInstance->sensorInstance() : nullptr;
}

int DialogColorDisplayPlugin::baseType() const
{
    return sensor() ? sensor()->baseSensorType() : 0;
}

int DialogColorDisplayPlugin::fullType() const
{
    return sensor() ? sensor()->sensorType() : 0;
}

QString DialogColorDisplayPlugin::title()
{
    return pageTr("$ColorDisplay$");
}

QString DialogColorDisplayPlugin::icon()
{
    return QStringLiteral(":icons/Graph_Icon.PNG");
}

// The view and splitter position are saved on each suspend, not on destruction, so a page deleted
// without one loses later changes.
void DialogColorDisplayPlugin::suspend()
{
    m_active = false;
    saveSettings();
}

// Counterpart of suspend. The saved view is restored before m_active is set, and the columns are
// adjusted last.
void DialogColorDisplayPlugin::resume()
{
    if (SignalOutputStream* stream = m_sensorInstance ? m_sensorInstance->getService<SignalOutputStream>() : nullptr) {
        // A running acquisition sends no new start signal, so the settings are read directly.
        if (stream->state() == SensorService::Running)
            readSensorColorSettings();
        // A stopped acquisition announces its start, which reads the settings.
        stream->startDAQ(true);
    }
    loadSettings();
    m_active = true;
    adjustTableColumns();
}

// Takes the texts of the new language and rebuilds the combo box. The steps repeat the
// constructor's order: fill, then remove.
void DialogColorDisplayPlugin::retranslate()
{
    const int index = ui->xjqtGroupBoxCombo->comboBox()->currentIndex();
    ui->retranslateUi(this);
    setTableHeaderLabels();
    updateProjectionLabels();
    fillViewCombo();
    applyRemovedViews();
    // The refilled rows would offer a three-panel view the sensor's mode rules out.
    hideThreePanelViewIfNeeded();
    // Refilling can move the current row, so the one noted at the start is selected again.
    ui->xjqtGroupBoxCombo->comboBox()->setCurrentIndex(index);
}

// Leaves just one of the two special views: the BKT sensor loses the three-panel view, others lose
// the BKT view. For the BKT sensor the rows are then ids 0, 1, 2 and 4, so row 3 carries id 4.
void DialogColorDisplayPlugin::applyRemovedViews()
{
    if (baseType() == kBKTType) {
        removeView(ThreePanelView);
        ui->colorCorrectionWidget->hide();
    } else {
        removeView(BKTView);
    }
}

void DialogColorDisplayPlugin::setChannelInfos(const ChannelInfos& channelInfos)
{
    // Equal infos leave the table and its checked row alone, so repeated calls with the same
    // channels cost the user nothing.
    if (!(channelInfos != m_channelInfos))
        return;
    m_channelInfos = channelInfos;
    // The rows are about to go, so no row index may survive. The flag below notes that the table
    // no longer matches the channels.
    m_checkedRow = -1;
    ui->tableChannelInfo->setRowCount(0);
    m_channelInfosChanged = true;
}

void DialogColorDisplayPlugin::onWindowSizeChanged()
{
    if (isPageShown())
        adjustTableColumns();
}

void DialogColorDisplayPlugin::onExpertModeEnabled(bool)
{
    // Stays visible when expert mode is left; a retranslation hides it again.
    ui->colorCorrectionWidget->show();
}

// The four views get the same input mode, so that a colour is not treated differently after a
// switch.
void DialogColorDisplayPlugin::setEZHInput(bool isEZH)
{
    ui->xjqtCieDiagram->setInputColorSensor(isEZH);
    ui->xjqtColorDreitafelPlot->setInputColorSensor(isEZH);
    ui->xjqtColorWheel->setInputColorSensor(isEZH);
    ui->xjqtColorRectangle->setInputColorSensor(isEZH);
}

// Names the axes of the three projections for the current colour space. It has to run again when
// the language or m_colorSpace changes, because the plot is handed finished texts.
void DialogColorDisplayPlugin::updateProjectionLabels()
{
    XJQtColorDreitafelPlot* plot = ui->xjqtColorDreitafelPlot;
    plot->setToolTipAutoScale(pageTr("$resetScale$"));
    plot->setToolTipsMaximizeMinimize(pageTr("$splitscreen$"), pageTr("$fullscreen$"));
    const XJQtColorWidgetBase::ColorInfo info = XJQtColorWidgetBase::getStringsForColorSpace(m_colorSpace);
    // A colour space with fewer axis names gives empty labels instead of an access past the end.
    const auto axis = [](const XJQtColorWidgetBase::ColorInfo& i, int k) {
        return k < i.axisNames.size() ? i.axisNames[k] : QString();
    };
    const QString a0 = axis(info, 0);
    const QString a1 = axis(info, 1);
    const QString a2 = axis(info, 2);
    const auto title = [](const QString& first, const QString& second) {
        // The two-argument form replaces both places in one pass, so a percent sign in an axis
        // name is not taken for a placeholder.
        return pageTr("$Projektion %1 %2$").arg(first, second);
    };
    plot->setPlotUpperLeftLabels(title(a1, a0), a1, a0);
    // Hue is an angle and makes a poor straight axis against chroma, so the lower left plot takes
    // axes 1 and 2 of LAB instead. The other two plots keep the LCh names.
    if (m_colorSpace == XJQtColorWidgetBase::LCh) {
        const XJQtColorWidgetBase::ColorInfo lab =
            XJQtColorWidgetBase::getStringsForColorSpace(XJQtColorWidgetBase::LAB);
        const QString b1 = axis(lab, 1);
        const QString b2 = axis(lab, 2);
        plot->setPlotLowerLeftLabels(title(b1, b2), b1, b2);
        plot->setPlotLowerRightLabels(title(a2, a0), a2, a0);
    } else {
        plot->setPlotLowerLeftLabels(title(a1, a2), a1, a2);
        plot->setPlotLowerRightLabels(title(a0, a2), a0, a2);
    }
}

void DialogColorDisplayPlugin::fillViewCombo()
{
    QComboBox* combo = ui->xjqtGroupBoxCombo->comboBox();
    for (int id = CieView; id <= BKTView; ++id) {
        combo->insertItem(id, pageTr(kViewTexts[id]));
        // The id is stored with the row because the row number stops matching it once a view has
        // been removed.
        combo->setItemData(id, id, Qt::UserRole);
    }
}

// Removes a view's row and its page together, which keeps row and stack index equal for
// onViewChanged. A view that is already gone is ignored, so retranslate may call this again.
void DialogColorDisplayPlugin::removeView(int viewId)
{
    // Indexed by view id, so the order has to follow kViewTexts.
    QWidget* const pages[] = {ui->pageCIE31, ui->pageColorRectangle, ui->pageColorWheel, ui->pageDreitafelPlot,
                              ui->pageBKTControlDisplay};
    QComboBox* combo = ui->xjqtGroupBoxCombo->comboBox();
    const int rows = combo->count();
    // Runs backwards, so a removal does not shift rows that are still to be checked.
    for (int row = rows - 1; row >= 0; --row) {
        if (combo->itemData(row, Qt::UserRole).toInt() != viewId)
            continue;
        combo->removeItem(row);
        if (viewId >= 0 && viewId <= BKTView && ui->stackedWidget->indexOf(pages[viewId]) >= 0)
            ui->stackedWidget->removeWidget(pages[viewId]);
    }
}

void DialogColorDisplayPlugin::selectView(int viewId)
{
    QComboBox* combo = ui->xjqtGroupBoxCombo->comboBox();
    // An id without a row, such as one saved for a removed view, leaves the selection as it is.
    const int row = combo->findData(viewId, Qt::UserRole);
    if (row >= 0)
        combo->setCurrentIndex(row);
}

void DialogColorDisplayPlugin::hideThreePanelViewIfNeeded()
{
    QComboBox* combo = ui->xjqtGroupBoxCombo->comboBox();
    auto* list = qobject_cast<QListView*>(combo->view());
    if (!list)
        return;
    for (int row = 0; row < combo->count(); ++row) {
        // Hides the row in the popup only. The item keeps its place, so indices do not shift, but
        // code can still select it, which is why loadSettings checks the flag itself.
        if (combo->itemData(row, Qt::UserRole).toInt() == ThreePanelView)
            list->setRowHidden(row, m_hideThreePanelView);
    }
}

int DialogColorDisplayPlugin::currentViewId() const
{
    QComboBox* combo = ui->xjqtGroupBoxCombo->comboBox();
    const QVariant data = combo->itemData(combo->currentIndex(), Qt::UserRole);
    // -1 means that no row is selected; loadSettings reads the same value as nothing stored.
    return data.isValid() ? data.toInt() : -1;
}

// Switches the page and runs the enter or leave step of the two special views. Since
// applyRemovedViews keeps only one of them, a leave step is needed only on the way to an ordinary
// view.
void DialogColorDisplayPlugin::onViewChanged(int index)
{
    if (index < 0)
        return;
    ui->stackedWidget->setCurrentIndex(index);
    const int viewId = ui->xjqtGroupBoxCombo->comboBox()->itemData(index, Qt::UserRole).toInt();
    if (viewId == ThreePanelView) {
        enterThreePanelMode(true);
    } else if (viewId == BKTView) {
        enterBKTViewMode();
    } else if (m_previousViewId == ThreePanelView) {
        leaveThreePanelMode();
    } else if (m_previousViewId == BKTView) {
        leaveBKTViewMode();
    }
    // Updated last, because the branches above need the view that is being left.
    m_previousViewId = viewId;
}

void DialogColorDisplayPlugin::loadSettings()
{
    QSettings settings;
    // Each sensor type has its own group, for example SensorType_61, so sensors do not overwrite
    // each other's choice.
    settings.beginGroup(QStringLiteral("SensorType_%1").arg(fullType()));
    const int stored = settings.value(QStringLiteral("ColorWidget"), -1).toInt();
    if (fullType() == kBKTType) {
        selectView(stored == -1 ? BKTView : stored);
    } else if (stored == -1 || (fullType() == 30053 && stored == ThreePanelView && m_hideThreePanelView)) {
        ui->xjqtGroupBoxCombo->comboBox()->setCurrentIndex(0);
    } else {
        selectView(stored);
    }
    const QByteArray state = settings.value(QStringLiteral("splitterState"), QByteArray()).toByteArray();
    // Nothing is stored before the first save, and the splitter then keeps its initial layout.
    if (!state.isEmpty())
        ui->splitter->restoreState(state);
    settings.endGroup();
}

void DialogColorDisplayPlugin::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("SensorType_%1").arg(fullType()));
    // Stores the id and not the row, as rows differ between sensors.
    settings.setValue(QStringLiteral("ColorWidget"), currentViewId());
    settings.setValue(QStringLiteral("splitterState"), ui->splitter->saveState());
    settings.endGroup();
}

void DialogColorDisplayPlugin::setTableHeaderLabels()
{
    ui->tableChannelInfo->setHorizontalHeaderLabels(
        {pageTr("Color channel"), pageTr("Value 1"), pageTr("Value 2"), pageTr("Value 3"), pageTr("Number of digits")});
}

// Stretching spreads the columns over the table's width. After 350 ms they become adjustable by
// hand, and only then can the first column be widened.
void DialogColorDisplayPlugin::adjustTableColumns()
{
    QHeaderView* header = ui->tableChannelInfo->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    QTimer::singleShot(350, this, [this, header]() {
        header->setSectionResizeMode(QHeaderView::Interactive);
        fitRowNameColumn();
    });
}

void DialogColorDisplayPlugin::fitRowNameColumn()
{
    // Stretched columns can be narrower than a row's name; its check box
    // would be cut off.
    QTableWidget* table = ui->tableChannelInfo;
    QHeaderView* header = table->horizontalHeader();
    // A stretched column takes its width from the header, so setting one would have no effect yet.
    if (header->sectionResizeMode(0) != QHeaderView::Interactive)
        return;
    int needed = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (QWidget* cell = table->cellWidget(row, 0))
            needed = qMax(needed, cell->sizeHint().width());
    }
    // Only widens: with a widest cell of 140, a column of 100 grows to 140 and one of 180 stays.
    // An empty table needs 0 and changes nothing.
    if (header->sectionSize(0) < needed)
        header->resizeSection(0, needed);
}

void DialogColorDisplayPlugin::registerHoverCallbacks()
{
    // One callback serves the three views; each passes its own colour space along, so hoverText
    // can word the values to suit.
    const auto callback = [this](double first, double second, double third, XJQtColorWidgetBase::COLOR_SPACE space) {
        return hoverText(first, second, third, space);
    };
    ui->xjqtCieDiagram->registerHoverCallback(callback);
    ui->xjqtColorRectangle->registerHoverCallback(callback);
    ui->xjqtColorWheel->registerHoverCallback(callback);
}
