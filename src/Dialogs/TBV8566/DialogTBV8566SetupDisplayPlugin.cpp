/*
 * Draws the sensor's one-bit video image in a plot and lets the user switch the video signal on
 * and off. A request from the setup mode control passes through onSetupModeRequested(), which may
 * ask for confirmation first, to onEnableSetupMode(), which switches the signal between a stop and
 * a start of the stream. setChannelInfos() then looks for the video channel, and writeSample()
 * paints from it while the page is shown. A video channel index of -1 stands for setup mode being
 * off. Tables borrowed from the parent page are moved in by resume() and handed back by suspend().
 */
#include "Dialogs/TBV8566/DialogTBV8566SetupDisplayPlugin.h"

#include "Dialogs/TBV8566/PlotImageFeature.h"

#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/DialogTBV8566SetupModeControl/DialogTBV8566SetupModeControl.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInstance.h"

#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcTBV8566Setup, "Sorvex.TBV8566Setup")

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initTBV8566Resources()
{
    Q_INIT_RESOURCE(tbv8566);
}

namespace {

const char kPageKey[] = "DialogTBV8566SetupDisplayPlugin";
const char kNoSetupModeInfo[] = "NoSetupMode";
const char kPrepareVideositeInfo[] = "prepareVideosite";
const char kSplitterStateKey[] = "splitterState";

QString pageTr(const char* text)
{
    // The context string is part of the lookup key, so changing it loses the existing translations
    // of these texts.
    return QCoreApplication::translate("DialogTBV8566SetupDisplayPlugin", text);
}

}  // namespace

DialogTBV8566SetupDisplayPlugin::DialogTBV8566SetupDisplayPlugin(ManagedSensorInstance* sensor,
                                                                 SharedWidgetManager* manager, QWidget* parent)
    : SorvexPluginWidget(manager, parent), m_sensor(sensor)
{
    initTBV8566Resources();
    ui = new Ui_DialogTBV8566SetupDisplayPlugin;
    ui->setupUi(this);

    // One image column or row stands for 4 sensor pixels of 2048 x 512.
    double p = pixelSize();
    // The constant is 1/512. With a pixel size of 5.17 one column is 5.17 * 2048 / 1000 / 512 =
    // 0.02068 mm, which is 4 pixels; without a pixel size the factor is 2048 / 512 = 4 px.
    ui->xjqtAxisX->setUnitFactor((p > 0.0 ? p * 2048.0 / 1000.0 : 2048.0) * 0.001953125);
    p = pixelSize();
    // Here the constant is 1/128, so a row gets the same size as a column: 512 / 128 is again 4
    // pixels.
    ui->xjqtAxisY->setUnitFactor((p > 0.0 ? p * 512.0 / 1000.0 : 512.0) * 0.0078125);
    const QString unit = pixelSize() > 0.0 ? QStringLiteral("mm") : QStringLiteral("px");
    ui->xjqtAxisX->setAxisLabel(unit);
    ui->xjqtAxisY->setAxisLabel(unit);

    // Both lines cross at the origin, which is where writeSample() centres the image.
    ui->xjqtPlotChannelCenterHorizontalLine->setLine(QLineF(-1.0, 0.0, 1.0, 0.0));
    ui->xjqtPlotChannelCenterVerticalLine->setLine(QLineF(0.0, -1.0, 0.0, 1.0));

    m_imageFeature = new PlotImageFeature;
    connect(ui->pushButton, &QPushButton::clicked, this,
            [this]() { ui->xjqtPlot->setScaling(XJQtPlot::AutoFit, XJQtPlot::COSY_0); });

    m_stream = m_sensor ? m_sensor->getService<SignalOutputStream>() : nullptr;
    if (manager) {
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
        manager->findWidget<DAQControl>(this, QString(), nullptr);
    }

    m_setupModeControl = new DialogTBV8566SetupModeControl(m_sensor, this);
    connect(m_setupModeControl, &DialogTBV8566SetupModeControl::enableSetupMode, this,
            &DialogTBV8566SetupDisplayPlugin::onSetupModeRequested);
    if (manager)
        manager->adoptWidget(this, m_setupModeControl);
    // The manager's shared table is preferred. Otherwise the parent's table is only noted here,
    // and it stays in its own page until showBorrowedTables() moves it.
    const auto shareTable = [this, manager, parent](const QString& name, QLayout* into) {
        if (!manager || !manager->findWidget<QTableWidget>(this, name, into))
            borrowTable(parent, name, into);
    };
    shareTable(QStringLiteral("headerTable"), ui->headerTableLayout);
    shareTable(QStringLiteral("tableChannelInfo"), ui->tableChannelInfoLayout);
    ui->splitter->setSizes({300, 100});

    if (NivoraQt::SensorInstance* instance = sensorInstance()) {
        QMap<int, QString> names;
        instance->activeVideoSignals(&names, true);
        // The map is sorted by key, so the lowest index whose name contains "2D" is taken. While
        // m_videoSignalIndex is -1, onEnableSetupMode() does nothing.
        for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
            if (it.value().contains(QLatin1String("2D"))) {
                m_videoSignalIndex = it.key();
                break;
            }
        }
    }

    // Registered only now because setChannelInfos() and writeSample() use the ui, the image
    // feature and the setup mode control without checking them.
    if (m_stream)
        m_stream->addSink(this);
    // Comes after setSizes(), so a stored splitter state replaces the default 300 to 100 split.
    loadSettings();
}

DialogTBV8566SetupDisplayPlugin::~DialogTBV8566SetupDisplayPlugin()
{
    // In this page's layouts the tables are children of this page and would be destroyed with it,
    // so they go back first. This and saveSettings() still need the ui.
    returnBorrowedTables();
    saveSettings();
    // The plot channel was given m_imageFeature, so it is cleared before the feature is deleted.
    ui->xjqtPlotChannel->clear();
    delete ui;
    ui = nullptr;
    delete m_imageFeature;
    m_imageFeature = nullptr;
    if (m_stream)
        m_stream->removeSink(this);
}

NivoraQt::SensorInstance* DialogTBV8566SetupDisplayPlugin::sensorInstance() const
{
    return m_sensor ? m_sensor->sensorInstance() : nullptr;
}

QString DialogTBV8566SetupDisplayPlugin::title()
{
    return pageTr("Positioning Assistance");
}

QString DialogTBV8566SetupDisplayPlugin::icon()
{
    return QStringLiteral(":icons/Tabbar_video.svg");
}

void DialogTBV8566SetupDisplayPlugin::suspend()
{
    // Samples that still arrive are dropped by writeSample() from here on.
    m_shown = false;
    returnBorrowedTables();
}

void DialogTBV8566SetupDisplayPlugin::resume()
{
    m_shown = true;
    showBorrowedTables();
    if (m_videoChannelIndex == -1) {
        showNoSetupModeOverlay();
        ui->xjqtPlotChannel->clear();
    }
    SorvexPluginWidget::resume();
}

void DialogTBV8566SetupDisplayPlugin::retranslate()
{
    ui->retranslateUi(this);
}

namespace {

// The layout below root that holds widget, with its index there.
QLayout* layoutHolding(QLayout* root, QWidget* widget, int* index)
{
    if (!root)
        return nullptr;
    // indexOf() sees only the direct items of a layout, hence the recursion into nested layouts
    // below. The index is written only on a hit.
    const int at = root->indexOf(widget);
    if (at >= 0) {
        *index = at;
        return root;
    }
    for (int i = 0; i < root->count(); ++i) {
        // layout() is null for an item that is a widget or a spacer, and the null check at the top
        // ends the recursion there.
        if (QLayout* found = layoutHolding(root->itemAt(i)->layout(), widget, index))
            return found;
    }
    return nullptr;
}

}  // namespace

// The window's widget manager does not share the measurement page's tables;
// the page that the window makes this one's parent holds them.
void DialogTBV8566SetupDisplayPlugin::borrowTable(QWidget* owner, const QString& name, QLayout* into)
{
    auto* table = owner ? owner->findChild<QTableWidget*>(name) : nullptr;
    // A page may show a widget of its own that is not its child.
    auto* page = qobject_cast<SorvexPluginWidget*>(owner);
    if (!table && page && page->widget())
        table = page->widget()->findChild<QTableWidget*>(name);
    if (table)
        m_borrowedTables.append({table, nullptr, -1, 0, 0, 1, 1, into});
}

void DialogTBV8566SetupDisplayPlugin::showBorrowedTables()
{
    for (BorrowedTable& borrowed : m_borrowedTables) {
        // A table that is already here is skipped; looking it up again would record this page's
        // layout as its home.
        if (!borrowed.table || borrowed.home)
            continue;
        QWidget* holder = borrowed.table->parentWidget();
        // Searched anew each time: the owner may have laid it out again.
        int index = -1;
        QLayout* home = nullptr;
        // Climbs from the table's direct parent until some layout turns out to hold it. A table
        // that is in no layout stays where it is.
        for (QWidget* w = holder; w && !home; w = w->parentWidget())
            home = layoutHolding(w->layout(), borrowed.table, &index);
        if (!home)
            continue;
        borrowed.home = home;
        borrowed.index = index;
        // The cell must be read before removeWidget(), since the index refers to the item only
        // while it is in the grid.
        if (auto* grid = qobject_cast<QGridLayout*>(home))
            grid->getItemPosition(index, &borrowed.row, &borrowed.column, &borrowed.rowSpan, &borrowed.columnSpan);
        home->removeWidget(borrowed.table);
        // Adding the table to this layout also makes it a child of this page's widget.
        borrowed.into->addWidget(borrowed.table);
        borrowed.table->show();
    }
}

void DialogTBV8566SetupDisplayPlugin::returnBorrowedTables()
{
    for (BorrowedTable& borrowed : m_borrowedTables) {
        if (!borrowed.table || !borrowed.home)
            continue;
        if (ui)
            borrowed.into->removeWidget(borrowed.table);
        // A box layout needs only the old index: a table taken from position 1 of three goes back
        // between its two neighbours. In a grid the index says nothing about the place, so the
        // recorded cell and spans are used.
        if (auto* box = qobject_cast<QBoxLayout*>(borrowed.home.data()))
            box->insertWidget(borrowed.index, borrowed.table);
        else if (auto* grid = qobject_cast<QGridLayout*>(borrowed.home.data()))
            grid->addWidget(borrowed.table, borrowed.row, borrowed.column, borrowed.rowSpan, borrowed.columnSpan);
        else
            borrowed.home->addWidget(borrowed.table);
        // Allows the next showBorrowedTables() to take the table again, and turns a second return,
        // such as suspend() followed by the destructor, into a no-op.
        borrowed.home = nullptr;
    }
}

double DialogTBV8566SetupDisplayPlugin::pixelSize() const
{
    NivoraQt::SensorInstance* instance = sensorInstance();
    const QVariant range = instance ? instance->sensorInformationValue(1, QStringLiteral("SA_Range")) : QVariant();
    // Only ranges of exactly 40 and 10 have a known pixel size, in micrometres. Any other value,
    // say 20, falls through to the warning and gives 0.0, which the constructor takes as the sign
    // to label the axes in pixels.
    if (range.isValid()) {
        bool ok = false;
        const double value = range.toDouble(&ok);
        if (ok && value == 40.0)
            return 22.0875;
        if (ok && value == 10.0)
            return 5.17;
    }
    qCWarning(lcTBV8566Setup).noquote()
        << "Could not determine measurement range of sensor. Using pixel count as x and y axis instead.";
    return 0.0;
}

void DialogTBV8566SetupDisplayPlugin::setChannelInfos(const ChannelInfos& channelInfos)
{
    m_channelInfos = channelInfos;
    // Lets a new channel description log one more warning about a bad image.
    m_badVideoLogged = false;
    const int values = m_channelInfos.valueChannelCount();
    for (int k = 0; k < m_channelInfos.arrayChannelCount(); ++k) {
        // Hidden channels are numbered with the value channels first: with 3 value channels, array
        // channel 0 is asked for as 3. The first hidden array channel is taken as the video, and
        // its plain array index is kept because writeSample() indexes sample.arrays with it.
        if (m_channelInfos.isHiddenChannel(values + k)) {
            m_videoChannelIndex = k;
            m_setupModeControl->setSetupModeActive(true);
            emit hideOverlay(OverlayKombi::OverlayType(1), QString::fromLatin1(kPageKey),
                             QString::fromLatin1(kNoSetupModeInfo));
            return;
        }
    }
    m_videoChannelIndex = -1;
    m_setupModeControl->setSetupModeActive(false);
    showNoSetupModeOverlay();
    ui->xjqtPlotChannel->clear();
}

void DialogTBV8566SetupDisplayPlugin::writeSample(const SignalSample& sample)
{
    if (!m_shown || m_videoChannelIndex == -1)
        return;
    // Nothing is read past the end of what the sample carries.
    const int count = qMin(sample.arrayCount, int(sample.arrays.size()));
    // QBitmap::fromData() is given no length and would read past the end of a short block. A
    // longer block is accepted and its surplus ignored.
    if (m_videoChannelIndex >= count || sample.arrays.at(m_videoChannelIndex).size() < kImageBytes) {
        if (!m_badVideoLogged) {
            m_badVideoLogged = true;
            // A logged size of -1 means that the channel does not exist, as opposed to 0 for an
            // empty block.
            const int size = m_videoChannelIndex < count ? int(sample.arrays.at(m_videoChannelIndex).size()) : -1;
            qCWarning(lcTBV8566Setup).noquote()
                << QStringLiteral("Video image skipped: array channel %1 holds %2 bytes, %3 needed.")
                       .arg(m_videoChannelIndex)
                       .arg(size)
                       .arg(kImageBytes);
        }
        return;
    }
    const SampleBlock& block = sample.arrays.at(m_videoChannelIndex);
    // Each byte holds eight pixels, lowest bit leftmost, so a byte of 0x01 lights only the first
    // of its eight.
    const QBitmap bitmap = QBitmap::fromData(QSize(kImageWidth, kImageHeight),
                                             reinterpret_cast<const uchar*>(block.constData()), QImage::Format_MonoLSB);
    // Set bits are drawn in the pen colour and clear bits leave the background alone, so without
    // this fill white pixels of the previous image would remain.
    m_image.fill(Qt::black);
    {
        QPainter painter(&m_image);
        painter.setPen(Qt::white);
        painter.drawPixmap(0, 0, bitmap);
    }
    // Shifts the image by half its size, so a 512 x 128 image starts at -256, -64.
    m_imageFeature->setImage(-kImageWidth / 2, -kImageHeight / 2, m_image.width(), m_image.height(), &m_image);
    ui->xjqtPlotChannel->setCustomFeature(m_imageFeature);
}

void DialogTBV8566SetupDisplayPlugin::showNoSetupModeOverlay()
{
    // setChannelInfos() hides this overlay by the same page key and info string, so the two calls
    // must stay in step.
    emit showInfoWarningActionOverlay(
        QString::fromLatin1(kPageKey), this, false,
        pageTr("Setup mode is not activated.<br/>Activate the setup mode on the left menu.<br/>Warning: By doing this "
               "the data buffer will be deleted."),
        QString::fromLatin1(kNoSetupModeInfo), OverlayKombi::OverlayPriority(2), QString(), QString());
}

void DialogTBV8566SetupDisplayPlugin::onSetupModeRequested(bool enable)
{
    NivoraQt::SensorInstance* instance = sensorInstance();
    // Only switching on needs the question; switching off goes straight through.
    if (enable && instance && instance->hasPrepareVideositeCommand()) {
        emit showInfoWarningActionOverlay(
            QString::fromLatin1(kPageKey), nullptr, false,
            pageTr("Currently video signals are transferred over other interfaces.<br>You need to deactivate them "
                   "first, to be able to show them now.<br>Do you want to deactivate video signals for all other "
                   "interfaces?"),
            QString::fromLatin1(kPrepareVideositeInfo), OverlayKombi::OverlayPriority(4), pageTr("Cancel"),
            pageTr("Deactivate"));
        // Nothing has changed on the sensor yet; the work continues in onInfoWarningAccepted() if
        // the user agrees.
        return;
    }
    onEnableSetupMode(enable);
}

void DialogTBV8566SetupDisplayPlugin::onEnableSetupMode(bool enable)
{
    NivoraQt::SensorInstance* instance = sensorInstance();
    if (m_videoSignalIndex == -1 || !instance)
        return;
    // The results are not examined: the next description tells the state.
    if (m_stream)
        m_stream->stopDAQ();
    // Copied so that the lambda captures plain values and not this page.
    const int index = m_videoSignalIndex;
    DriverCall::run([instance, index, enable]() { instance->activateVideoSignal(index, enable ? 1 : 0); });
    if (m_stream)
        m_stream->startDAQ(true);
}

void DialogTBV8566SetupDisplayPlugin::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    // The overlay for missing setup mode carries the same page key, so the info string has to
    // match as well.
    if (key != QLatin1String(kPageKey) || additionalInfo != QLatin1String(kPrepareVideositeInfo))
        return;
    if (NivoraQt::SensorInstance* instance = sensorInstance())
        DriverCall::run([instance]() { instance->prepareVideosite(); });
    // Bypasses onSetupModeRequested(), which could otherwise ask the same question again.
    onEnableSetupMode(true);
}

void DialogTBV8566SetupDisplayPlugin::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kPageKey));
    // With nothing stored yet the array is empty, restoreState() rejects it and the splitter keeps
    // its sizes.
    ui->splitter->restoreState(settings.value(QString::fromLatin1(kSplitterStateKey)).toByteArray());
}

void DialogTBV8566SetupDisplayPlugin::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kPageKey));
    settings.setValue(QString::fromLatin1(kSplitterStateKey), ui->splitter->saveState());
}
