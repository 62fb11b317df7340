// The questions of the main window about a connected sensor: software
// filters, trigger and synchronisation, the data separator, loop
// maintenance and data on the data port after connecting; the video mode
// and a started field linearization before a disconnect or quit; and what
// each answer does. The tool flags of the status bar and the unit
// selector follow the sensor's channels.
#include "General/QtSorvex/QtSorvex.h"

#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvexForm.h"

#include "DAQ/sensordaqhandler.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/OverlayKombi.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"

#include "Lumbrin/xjqttitlebar.h"

#include "NivoraQt/SensorInstance.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// Goes out with the window's own questions and comes back with the answer. The answer signals
// reach the loaded pages too, so the key tells whose question was answered.
const char kWindowKey[] = "QtSorvex";
const char kFieldLinearizationRequest[] = "fieldLinearizationKH1686";
// Its address, not its value, identifies the deferred question to DriverCall.
const char kDeferredQuestion = 0;
constexpr int kKH168xTypeCode = 200043;
// Four bits, 0x04 + 0x08 + 0x10 + 0x20, cleared in one call when a sensor has neither an active
// mode nor a signal.
const StatusBar::ToolStatusTypes kModeFlags = StatusBar::ToolStatusTypes(0x3C);

struct SensorModes {
    bool trigger = false;
    bool sync = false;
};

SensorModes readSensorModes(NivoraQt::SensorInstance* sensor)
{
    return DriverCall::run([sensor]() {
        SensorModes modes;
        modes.trigger = sensor->isTriggerModeActive();
        modes.sync = sensor->isSyncModeActive();
        return modes;
    });
}

bool isPyrometer(int type)
{
    // Exact matches: the numbers differ by whole millions, but 4100043 is not accepted.
    return type == 100043 || type == 1100043 || type == 2100043 || type == 3100043;
}

}  // namespace

// A protocol file is left out, as is a window without an active instance. One pass can raise
// several questions; they go to the overlays with different priorities, and answers to those under
// the window's key arrive later in onInfoWarningAccepted(), recognised by the identifier given
// here.
void QtSorvex::checkSensorWarnings()
{
    if (!m_activeInstance || m_baseSensorType == NivoraQt::kProtocolFile)
        return;
    NivoraQt::SensorInstance* sensor = m_activeInstance->sensorInstance();
    QWidget* pageArea = m_ui->widgetOverlay;
    const QString key = QLatin1String(kWindowKey);

    const SorvexPages::MeasurementPageOps& measurement = SorvexPages::measurementPage();
    QStringList header;
    if (m_measurementPage && measurement.signalProcessingHeader &&
        measurement.signalProcessingHeader(m_sharedWidgetManager, &header)) {
        // One line without the word "Disabled" is enough: "A: Disabled" with "B: 4" counts as
        // active. An empty header counts as inactive. The test is on the text, case included, so
        // the header's wording must keep that word.
        const bool filterActive = std::any_of(header.begin(), header.end(), [](const QString& line) {
            return !line.contains(QLatin1String("Disabled"));
        });
        if (filterActive) {
            m_overlays->showInfoWarningActionOverlay(
                QStringLiteral("DaqPlugin"), measurement.view(m_measurementPage), false,
                tr("At least one software signal processing filter is active (e.g. trigger, subsample, etc.)."),
                QStringLiteral("SwProcessingActive"), OverlayKombi::MediumPriority, QString(), tr("Ok"));
        }
    }

    const SensorModes modes = readSensorModes(sensor);
    StatusBar* status = StatusBar::instance();
    // The combined case comes first, so a sensor with both modes gets one question and not two.
    // The identifier, here triggerSync, selects the branch in onInfoWarningAccepted() that
    // switches the modes off.
    if (modes.trigger && modes.sync) {
        m_overlays->showInfoWarningActionOverlay(key, pageArea, false, tr("$TriggerSyncActive$"),
                                                 QStringLiteral("triggerSync"), OverlayKombi::HighPriority, tr("No"),
                                                 tr("Yes"));
        status->setToolStatus(StatusBar::ToolStatusTriggerSync);
    } else if (modes.sync) {
        m_overlays->showInfoWarningActionOverlay(key, pageArea, false, tr("$SyncActive$"), QStringLiteral("sync"),
                                                 OverlayKombi::HighPriority, tr("No"), tr("Yes"));
        status->setToolStatus(StatusBar::ToolStatusSync);
    } else if (modes.trigger) {
        m_overlays->showInfoWarningActionOverlay(key, pageArea, false, tr("$TriggerActive$"), QStringLiteral("trigger"),
                                                 OverlayKombi::HighPriority, tr("No"), tr("Yes"));
        status->setToolStatus(StatusBar::ToolStatusTrigger);
    } else if (sensor->signalCount() < 1) {
        status->unsetToolStatus(kModeFlags);
    } else {
        status->setToolStatus(StatusBar::ToolStatusVideoSignals);
    }

    if (m_baseSensorType == 21 || m_baseSensorType == 69) {
        bool ok = false;
        const int separator = sensor->sensorInformationValue(1, QStringLiteral("SA_TerminationChar")).toInt(&ok);
        // ok is false for a missing or non-numeric value, so that is not taken for a separator
        // code.
        if (ok && separator == 6) {
            m_overlays->showInfoWarningActionOverlay(
                key, pageArea, false,
                tr("The current data transmission separator \"Space\" is not supported. <br>Do you want to change it "
                   "to the default separator?"),
                QStringLiteral("changeSeparator"), OverlayKombi::CriticalPriority, tr("No"), tr("Yes"));
        }
    }

    if (isPyrometer(sensor->sensorType())) {
        QString value;
        const NivoraQt::ErrorCode result = DriverCall::run([sensor, &value]() {
            const QVariantMap parameters{{QStringLiteral("SP_ParameterID"), 50038},
                                         {QStringLiteral("CP_UseCachedParameter"), 1}};
            // The answer is written into value through this pointer, so value must live until the
            // command has returned.
            const QVariantMap answers{{QStringLiteral("SA_Value"), QVariant::fromValue(&value)}};
            return sensor->sendCommandWithParameters(QStringLiteral("Get_ConfigParameter"), parameters, answers,
                                                     nullptr, NivoraQt::AnswerOnSuccess);
        });
        bool ok = false;
        // The command must have succeeded and the trimmed text must read as the decimal number 1:
        // "1 " passes, while an empty text leaves ok false.
        if (result == NivoraQt::kNoError && value.trimmed().toInt(&ok, 10) == 1 && ok) {
            m_overlays->showInfoWarningActionOverlay(
                QStringLiteral("LoopMaintenance"), pageArea, false,
                tr("Loop Maintenance is still active!<br/> Do you want to deactivate it?"), QString(),
                OverlayKombi::HighPriority, tr("No"), tr("Yes"));
        }
    }
}

void QtSorvex::onConnectionLost()
{
    if (!m_measurementPage)
        return;
    // Over every page: no page can reach the sensor now. Accepting
    // disconnects (its identifier holds "quit").
    m_overlays->showInfoWarningActionOverlay(
        QLatin1String(kWindowKey), m_ui->widgetOverlay, false,
        tr("The connection to the sensor is lost.<br>Disconnect and connect the sensor again."),
        QStringLiteral("quitConnectionLost"), OverlayKombi::CriticalPriority, tr("Close"), tr("Disconnect"));
}

void QtSorvex::checkDataPort()
{
    if (!m_measurementPage)
        return;
    SignalOutputStream* stream = m_activeInstance ? m_activeInstance->getService<SignalOutputStream>() : nullptr;
    if (m_channelInfos.channelCount() == 0 && stream && stream->isConnectionLost()) {
        // A start after the loss finds nothing to describe: it is the
        // loss again, not a sensor without output.
        onConnectionLost();
        return;
    }
    if (m_channelInfos.channelCount() == 0) {
        const SorvexPages::MeasurementPageOps& measurement = SorvexPages::measurementPage();
        m_overlays->showInfoWarningActionOverlay(QStringLiteral("DaqPlugin"),
                                                 measurement.page(m_measurementPage)->widget(), false,
                                                 tr("The sensor does not transmit any data via data port!"), QString(),
                                                 OverlayKombi::MediumPriority, QString(), QString());
    } else {
        m_overlays->hideOverlay(OverlayKombi::InfoWarningActionType, QStringLiteral("DaqPlugin"), QString());
    }
}

void QtSorvex::onChannelInfosChanged(ChannelInfos channelInfos)
{
    // Stored first: checkDataPort() and the unit selector read the member, not the argument.
    m_channelInfos = channelInfos;
    checkDataPort();
    m_unitSelectorVisible = m_channelInfos.hasDistanceChannel();
    m_ui->unitComboBox->setVisible(m_unitSelectorVisible);
    updateToolStatus();
}

// Sets or clears each flag from the sensor's present state, so it can be called again after a mode
// change. With trigger and sync both active three mode flags are on: the combined one and the two
// single ones.
void QtSorvex::updateToolStatus()
{
    if (!m_activeInstance || !m_activeInstance->sensorInstance())
        return;
    NivoraQt::SensorInstance* sensor = m_activeInstance->sensorInstance();
    const SensorModes modes = readSensorModes(sensor);
    StatusBar* status = StatusBar::instance();
    auto apply = [status](StatusBar::ToolStatusType flag, bool on) {
        if (on)
            status->setToolStatus(flag);
        else
            status->unsetToolStatus(flag);
    };
    apply(StatusBar::ToolStatusVideoSignals, sensor->signalCount() >= 1);
    apply(StatusBar::ToolStatusTriggerSync, modes.trigger && modes.sync);
    apply(StatusBar::ToolStatusTrigger, modes.trigger);
    apply(StatusBar::ToolStatusSync, modes.sync);
}

// Returns true when the sensor was closed, false when a question is open or the call was put off;
// a put-off call runs again later with the same prefix. The prefix starts the identifier of the
// question, so it decides what the answer closes: "quit" in it closes the sensor, "quitApp" the
// window as well.
bool QtSorvex::onTryQuitDaq(QString prefix)
{
    if (DriverCall::deferWhilePending(&kDeferredQuestion, this, [this, prefix]() { onTryQuitDaq(prefix); }))
        return false;
    if (m_activeInstance && m_activeInstance->sensorInstance() &&
        m_activeInstance->sensorInstance()->sensorType() == kKH168xTypeCode) {
        // For this type the linearization is the one question asked; the video mode is not looked
        // at.
        if (currentPageIsFieldLinearizing()) {
            askAbortFieldLinearization(prefix);
            return false;
        }
        closeSensor(true);
        return true;
    }
    // A sensor whose link is gone cannot switch its video off: nothing to ask.
    SignalOutputStream* stream = m_activeInstance ? m_activeInstance->getService<SignalOutputStream>() : nullptr;
    const bool lost = stream && stream->isConnectionLost();
    if (!lost && askDisableVideoMode(prefix))
        return false;
    closeSensor(true);
    return true;
}

// True means a question was raised and the caller must not close the sensor yet; false means there
// is nothing to ask, which includes having no open sensor.
bool QtSorvex::askDisableVideoMode(const QString& prefix)
{
    if (!m_activeInstance || !m_activeInstance->sensorInstance())
        return false;
    NivoraQt::SensorInstance* sensor = m_activeInstance->sensorInstance();
    const QString key = QLatin1String(kWindowKey);
    // Accepting this one leads straight to closing: its identifier lacks SetMeasMode, so
    // disableVideoMode() is not called.
    if (sensor->videoStreamSignal() && sensor->signalCount() >= 1) {
        m_overlays->showInfoWarningActionOverlay(key, this, false, tr("$DisableActiveVideos$"),
                                                 prefix + QStringLiteral("DisableActiveVideos"),
                                                 OverlayKombi::CriticalPriority, tr("Cancel"), tr("Ok"));
        return true;
    }
    // With the prefix "quitApp" the identifier is "quitAppSetMeasMode". onInfoWarningAccepted()
    // finds SetMeasMode in it and switches the video mode off, then finds quit and closes the
    // sensor through acceptQuitAnswer(), which finds quitApp and closes the window.
    if (sensor->hasDisableVideoModeCommand() && !sensor->videoStreamSignal()) {
        m_overlays->showInfoWarningActionOverlay(
            key, this, false,
            tr("Attention: The video mode is still active.<br>This may affect the maximum data rate.<br><br>Deactivate "
               "the video mode?"),
            prefix + QStringLiteral("SetMeasMode"), OverlayKombi::CriticalPriority, tr("Cancel"), tr("Ok"));
        return true;
    }
    return false;
}

// The request decides what acceptance does: the text from a tab switch leads to the abort and then
// the requested page, a quit prefix to closing the sensor.
void QtSorvex::askAbortFieldLinearization(const QString& request)
{
    m_overlays->showInfoWarningActionOverlay(
        QLatin1String(kWindowKey), nullptr, false,
        tr("Warning: The field linearization that has already been started will be aborted.<br>In order to save the "
           "field linearization, click on \"Calculate and Activate\"."),
        request, OverlayKombi::HighPriority, tr("Cancel"), tr("Continue"));
}

void QtSorvex::abortFieldLinearization()
{
    SorvexPluginWidget* current = m_pages.value(m_currentPageIndex, nullptr);
    const SorvexPages::FieldLinearizationOps& ops = SorvexPages::fieldLinearization();
    if (current && current->inherits("DialogKH168x") && ops.abort)
        ops.abort(current);
}

// The order of the steps matters: leave the video mode, then quit, then the questions that need an
// open sensor. One identifier can pass through the first two, as a quit from video mode does, so
// the first step returns early just on failure.
void QtSorvex::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    const bool ours = key == QLatin1String(kWindowKey);
    NivoraQt::SensorInstance* sensor = m_activeInstance ? m_activeInstance->sensorInstance() : nullptr;
    QWidget* pageArea = m_ui->widgetOverlay;

    if (ours && additionalInfo.contains(QLatin1String("SetMeasMode"))) {
        if (m_activeInstance) {
            if (SignalOutputStream* stream = m_activeInstance->getService<SignalOutputStream>())
                stream->stopDAQ();
        }
        const int result = sensor ? DriverCall::run([sensor]() { return sensor->disableVideoMode(); }) : 0;
        // Non-zero is a failure: the sensor stays open and the question returns with the same
        // identifier. Without a sensor the result is 0 and the answer moves on to the quit test.
        if (result != 0) {
            // Accepting this one tries the same answer again.
            m_overlays->showInfoWarningActionOverlay(key, pageArea, false, tr("$SensorError$"), additionalInfo,
                                                     OverlayKombi::CriticalPriority, tr("Cancel"), tr("Quit"));
            return;
        }
    }

    // Tested before the key and the sensor, so a quit accepted under another key, or with no
    // sensor left, is still carried out.
    if (additionalInfo.contains(QLatin1String("quit"))) {
        acceptQuitAnswer(additionalInfo);
        return;
    }
    if (!ours || !sensor)
        return;

    // The branches below pass their own identifier again, so pressing Ok on the error repeats the
    // same attempt.
    auto refused = [this, &key, pageArea](const char* text, const QString& info) {
        m_overlays->showInfoWarningActionOverlay(key, pageArea, false, tr(text), info, OverlayKombi::CriticalPriority,
                                                 QString(), tr("Ok"));
    };
    if (additionalInfo == QLatin1String("triggerSync")) {
        // && stops at the first failure: if the trigger mode cannot be switched off, the sync mode
        // is left as it is and the error is shown.
        const bool done =
            DriverCall::run([sensor]() { return sensor->disableTriggerMode() == 0 && sensor->disableSyncMode() == 0; });
        if (done)
            updateToolStatus();
        else
            refused("$TriggerSyncActiveSomethingWrong$", additionalInfo);
    } else if (additionalInfo == QLatin1String("trigger")) {
        if (DriverCall::run([sensor]() { return sensor->disableTriggerMode(); }) == 0)
            updateToolStatus();
        else
            refused("$TriggerActiveSomethingWrong$", additionalInfo);
    } else if (additionalInfo == QLatin1String("sync")) {
        if (DriverCall::run([sensor]() { return sensor->disableSyncMode(); }) == 0)
            updateToolStatus();
        else
            refused("$SyncActiveSomethingWrong$", additionalInfo);
    } else if (additionalInfo == QLatin1String("changeSeparator")) {
        DriverCall::run([sensor]() {
            return sensor->sendCommandSetParameters(QStringLiteral("Set_TerminatingChar"),
                                                    {{QStringLiteral("SP_TerminationChar"), 0}}, nullptr);
        });
    } else if (additionalInfo == QLatin1String(kFieldLinearizationRequest)) {
        // Abort first, because onCurrentTabChanged() asks again as long as the page reports a
        // running linearization. The requested index was stored when the tab was clicked.
        abortFieldLinearization();
        onCurrentTabChanged(m_requestedPageIndex);
    }
}

void QtSorvex::acceptQuitAnswer(const QString& additionalInfo)
{
    if (m_activeInstance && m_activeInstance->sensorInstance() &&
        m_activeInstance->sensorInstance()->sensorType() == kKH168xTypeCode) {
        const SorvexPages::FieldLinearizationOps& ops = SorvexPages::fieldLinearization();
        // Goes through all pages, not just the shown one as abortFieldLinearization() does, and
        // comes before closeSensor(), while the sensor is still open.
        for (SorvexPluginWidget* page : m_pages) {
            if (page && page->inherits("DialogKH168x") && ops.abort)
                ops.abort(page);
        }
    }
    closeSensor(true);
    // No sensor is left, so the window closes without asking.
    if (additionalInfo.contains(QLatin1String("quitApp")))
        close();
}

void QtSorvex::onInfoWarningCanceled(QString key, QString additionalInfo)
{
    // The tab bar already marks the clicked tab while the old page is still shown, so it is set
    // back: with page 2 shown and tab 3 clicked, the bar returns to 2. A refused quit moved no tab
    // and needs nothing.
    if (key == QLatin1String(kWindowKey) && additionalInfo == QLatin1String(kFieldLinearizationRequest))
        m_ui->xjqtTitlebar->setCurrentTab(m_currentPageIndex);
}

void QtSorvex::onInterfaceParamsChanged()
{
    QMessageBox box(this);
    box.setText(tr("$InterfaceChanged$"));
    box.setInformativeText(tr("$SuggestNewSearch$"));
    QPushButton* yes = box.addButton(tr("$Yes$"), QMessageBox::YesRole);
    yes->setObjectName(QStringLiteral("btnNewSearchYes"));
    // Enter therefore answers yes. Escape or closing the box counts as the button with the No
    // role, and no search is requested.
    box.setDefaultButton(yes);
    QPushButton* no = box.addButton(tr("$No$"), QMessageBox::NoRole);
    no->setObjectName(QStringLiteral("btnNewSearchNo"));
    box.exec();
    if (box.clickedButton() == yes)
        emit SignalManager::instance()->notifyNewSearchRequested();
}
