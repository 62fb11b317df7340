// The modulation wizard, the automatic gain sequence, and storing, loading
// and resetting the controller's settings.
#include "Dialogs/BKT5/DialogBKT5.h"

#include "General/DriverCall.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorInstance.h"

#include "Lumbrin/xjqtgroupboxcombo.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

// Qt resource paths are case sensitive, so the spaces and the mixed spelling of the extensions
// have to match the resource file exactly.
const char kLedOn[] = ":/icons/BKT/LED_ON_button_1x1.SVG";
const char kLedOff[] = ":/icons/BKT/LED_Off_button_1x1.svg";
const char kLedOnChecked[] = ":/icons/BKT/LED ON checked.svg";
const char kLedOffChecked[] = ":/icons/BKT/LED Off checked.svg";

}  // namespace

// Qt stacks override cursors, so m_busy pairs one push with one pop. A repeated value does
// nothing, which lets cancelModulation pass false twice without popping a cursor that someone else
// set.
void DialogBKT5::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Takes back the checked icons, which the wait timer, Step 2 and finishModulation set one after
// the other. Step 1 and Cancel both start from here.
void DialogBKT5::resetStepIcons()
{
    m_ui->ledOnButton->setIcon(QIcon(QLatin1String(kLedOn)));
    m_ui->ledOffButton->setIcon(QIcon(QLatin1String(kLedOff)));
    m_ui->ledOnButton_2->setIcon(QIcon(QLatin1String(kLedOn)));
}

// Snapshots the settings, prepares the controller and starts the automatic gain. It returns while
// the gain is still being found: onAutogainWaitTimer later opens Step 2 and ends the busy state
// set here.
void DialogBKT5::startModulationStep1()
{
    if (!m_sensor)
        return;
    resetStepIcons();
    setBusy(true);
    DriverCall::run([&]() { return BKTHelper::getAveraging(m_sensor, m_current); });
    // The snapshot sends gain and integration time of every channel back on
    // cancel, so it holds what the controller has, not only the shown channel.
    DriverCall::run([&]() { return BKTHelper::getGain(m_sensor, m_current); });
    DriverCall::run([&]() { return BKTHelper::getIntegrationTime(m_sensor, m_current); });
    // The copy has to come after the three reads and before the first write, otherwise Cancel
    // would restore the wizard's own values. White and dark corrections are not read here, so the
    // snapshot takes those m_current already held.
    m_saved = m_current;
    DriverCall::run([&]() { return BKTHelper::setAveraging(m_sensor, 0, 1); });
    m_current.colorSpace = m_ui->colorSpace_Combo->currentIndex();
    m_ui->correctionStep1a_GroupBox->setEnabled(false);
    m_ui->correctionChannel_comboBox->setEnabled(false);
    m_ui->colorCorrectionSetupCancel_Button->setEnabled(true);
    DriverCall::pause(500);

    // Row 0 gives -1, the channels with enabled output; row 1 gives 0, all channels; row 2 gives
    // 1, which is channel 1, and so on. The later steps choose their channels by this value.
    m_modulationChannel = m_ui->correctionChannel_comboBox->currentIndex() - 1;
    DriverCall::run([&]() { return BKTHelper::setColorSpace(m_sensor, 0); });
    // For all channels or a single one, one autoGain call is enough and the wait timer polls for
    // its end. The enabled channels need the sequencer, which takes them one at a time.
    if (m_modulationChannel >= 0) {
        DriverCall::run([&]() { return BKTHelper::resetWhiteCorrFactor(m_sensor, m_modulationChannel); });
        DriverCall::run([&]() { return BKTHelper::autoGain(m_sensor, m_modulationChannel); });
        m_autogainWaitTimer->start(500);
        return;
    }
    const int count = BKTHelper::channelsToRead(m_current);
    for (int n = 1; n <= count; ++n)
        if (m_current.channels.at(n - 1).outputEnabled)
            DriverCall::run([&]() { return BKTHelper::resetWhiteCorrFactor(m_sensor, n); });
    // -1 marks a channel whose automatic gain has not been started yet; the sequencer sets 1 once
    // the start command succeeds.
    for (int i = 0; i < count; ++i)
        m_current.channels[i].autogainState = -1;
    m_autogainTicks = 0;
    m_autogainChannel = 0;
    m_autogainTimer->start(500);
    // The direct call starts the first channel without waiting for the timer, and it counts as the
    // first tick.
    autogainSequencer();
}

// Does at most one thing per tick: start a channel, wait for it, or move on to the next. With two
// enabled channels, one tick starts channel 1, a later one finds it finished and advances, and the
// tick after that starts channel 2. When the channels or the ticks run out, control falls through
// to the end.
void DialogBKT5::autogainSequencer()
{
    const int t = m_autogainTicks;
    m_autogainTicks = t + 1;
    const int count = BKTHelper::channelsToRead(m_current);
    if (t <= kAutogainTickLimit && m_autogainChannel < count) {
        if (m_autogainChannel < 0 || !m_sensor)
            return;
        for (;;) {
            // Near the limit no new work starts. With a limit of 10, the ticks that find a count
            // of 9 or 10 with channels left return here, and the next one ends the sequence as
            // timed out.
            if (m_autogainTicks >= kAutogainTickLimit)
                return;
            if (m_current.channels.at(m_autogainChannel).outputEnabled)
                break;
            ++m_autogainChannel;
            // No enabled channel is left, so the index now equals count and the next tick finishes
            // the sequence.
            if (m_autogainChannel >= count)
                return;
        }
        const int channel = m_autogainChannel + 1;
        // A failed read is retried on the next tick; the tick limit bounds the retries.
        if (DriverCall::run([&]() { return BKTHelper::getStatus(m_sensor, channel, m_current); }) != 0)
            return;
        BKTChannelSettings& c = m_current.channels[m_autogainChannel];
        if (c.status == 1)
            return;
        // The channel was started earlier and its status is no longer 1, so it is done.
        if (c.autogainState >= 1) {
            ++m_autogainChannel;
            return;
        }
        // On failure autogainState stays at -1, so the next tick tries the same channel again.
        if (DriverCall::run([&]() { return BKTHelper::autoGain(m_sensor, channel); }) != 0)
            return;
        c.autogainState = 1;
        return;
    }

    qCInfo(lcConfiguration) << "Autogain finished";
    setStatusText(tr("Autogain finished"), LogInfo, false);
    m_autogainTimer->stop();
    // Both ways out of the sequence arrive here, and the tick count tells them apart. After a
    // timeout the wait timer is not started, so Step 2 stays closed.
    if (m_autogainTicks > kAutogainTickLimit) {
        qCWarning(lcConfiguration) << "Autogain timeout exceeded.";
        setStatusText(tr("Autogain timeout exceeded."), LogError, true);
        return;
    }
    m_autogainWaitTimer->start(500);
}

// Polls until no relevant channel reports status 1, then opens Step 2. Both paths of Step 1 end
// here, the single command directly and the sequencer after its last channel.
void DialogBKT5::onAutogainWaitTimer()
{
    if (!m_sensor)
        return;
    if (DriverCall::run([&]() { return BKTHelper::getStatus(m_sensor, 0, m_current); }) == 0)
        updateControlDisplay();
    int running = 0;
    // With -1 only enabled channels count, as only these were started. Otherwise the controller's
    // channels are checked, limited to the entries that m_current has.
    if (m_modulationChannel == -1) {
        for (int i = 0; i < BKTHelper::channelsToRead(m_current); ++i)
            running += m_current.channels.at(i).outputEnabled && m_current.channels.at(i).status == 1 ? 1 : 0;
    } else {
        for (int i = 0; i < std::min(m_controllerChannels, int(m_current.channels.size())); ++i)
            running += m_current.channels.at(i).status == 1 ? 1 : 0;
    }
    if (running > 0)
        return;
    m_autogainWaitTimer->stop();
    m_ui->correctionStep2a_GroupBox->setEnabled(true);
    m_ui->ledOnButton->setIcon(QIcon(QLatin1String(kLedOnChecked)));
    setBusy(false);
}

// Runs the dark correction. It relies on m_modulationChannel from Step 1 and opens Step 3 when the
// command has returned, whatever its result.
void DialogBKT5::startModulationStep2()
{
    if (!m_sensor)
        return;
    setBusy(true);
    // Disabled before the pause, so a second click cannot start the step again.
    m_ui->correctionStep2a_GroupBox->setEnabled(false);
    DriverCall::pause(900);
    // Both group choices, -1 and 0, are sent as channel 0; a single channel keeps its own number.
    const int channel = m_modulationChannel >= 1 ? m_modulationChannel : 0;
    DriverCall::run([&]() { return BKTHelper::darkCorrection(m_sensor, channel); });
    m_ui->correctionStep3a_GroupBox->setEnabled(true);
    m_ui->ledOffButton->setIcon(QIcon(QLatin1String(kLedOffChecked)));
    setBusy(false);
}

// Measures, writes the white correction and then puts colour space and averaging back. Gain,
// integration time and the new corrections stay in the controller, unlike after Cancel.
void DialogBKT5::startModulationStep3()
{
    if (!m_sensor)
        return;
    setBusy(true);
    m_ui->correctionStep3a_GroupBox->setEnabled(false);
    DriverCall::pause(500);
    m_modulationLevel = m_ui->ModulationLevel_dSpin->value();
    // This has to run before the two restores, because the factors are computed from XYZ values
    // taken with the wizard's averaging.
    calculateModulation();
    restoreColorSpace();
    restoreAveraging(m_saved);
    reloadSettings();
    // Keep this call last: it waits in an event loop, and the dialog may be gone when it returns.
    finishModulation();
}

// Measures the selected channels first and writes their factors afterwards, so no new factor can
// influence a measurement of the same run. Channel numbers start at 1, the vectors at 0.
void DialogBKT5::calculateModulation()
{
    DriverCall::pause(500);
    // Set only by a successful measurement, so old colour values still in m_current are not used
    // for a factor.
    QVector<bool> measured(m_current.channels.size(), false);
    const auto measure = [&](int channel) {
        if (channel < 1 || channel > m_current.channels.size())
            return;
        measured[channel - 1] =
            DriverCall::run([&]() {
                return BKTHelper::getChannelMeasure(m_sensor, channel, m_current.channels[channel - 1]);
            }) == 0;
    };
    const int controllerChannels = std::min(m_controllerChannels, int(m_current.channels.size()));
    if (m_modulationChannel >= 1) {
        measure(m_modulationChannel);
    } else {
        for (int n = 1; n <= controllerChannels; ++n)
            if (m_modulationChannel == 0 || m_current.channels.at(n - 1).outputEnabled)
                measure(n);
    }

    // A channel without a measurement or without light gets no factors:
    // dividing by nothing would write zeros or garbage into the controller.
    QStringList skipped;
    const auto writeFactors = [&](int channel) {
        if (channel < 1 || channel > m_current.channels.size())
            return;
        const BKTChannelSettings& c = m_current.channels.at(channel - 1);
        const double largest = std::max({c.color1, c.color2, c.color3});
        // The negated comparison also rejects a maximum that is not a number.
        if (!measured.at(channel - 1) || !(largest > 0.0)) {
            skipped << QString::number(channel);
            return;
        }
        // All three colours get the same factor, which keeps their ratio. Values of 20, 50 and 40
        // with a level of 80 give 50 / 80 = 0.625.
        const double factor = largest / m_modulationLevel;
        DriverCall::run([&]() { return BKTHelper::setWhiteCorrFactor(m_sensor, factor, factor, factor, channel); });
    };
    if (m_modulationChannel < 1) {
        // This range may reach beyond the measured channels; those count as not measured and end
        // up in the skipped list.
        for (int n = 1; n <= BKTHelper::channelsToRead(m_current); ++n) {
            DriverCall::pause(50);
            if (m_modulationChannel == 0 || m_current.channels.at(n - 1).outputEnabled)
                writeFactors(n);
        }
    } else {
        writeFactors(m_modulationChannel);
    }
    DriverCall::pause(50);
    // The skipped channels are gathered into one message, since a later status text could replace
    // an earlier one.
    if (!skipped.isEmpty()) {
        const QString text = tr("No white correction for channel %1: no measurement or no light.")
                                 .arg(skipped.join(QStringLiteral(", ")));
        qCWarning(lcConfiguration).noquote() << text;
        setStatusText(text, LogWarning, true);
    }
}

// The combo box and the controller both go back to the snapshot's colour
// space: Step 1 left the controller in XYZ.
void DialogBKT5::restoreColorSpace()
{
    {
        // The index change must not look like a choice by the user; the controller gets its value
        // explicitly below.
        const QSignalBlocker blocker(m_ui->colorSpace_Combo);
        m_ui->colorSpace_Combo->setCurrentIndex(m_saved.colorSpace);
    }
    m_current.colorSpace = m_saved.colorSpace;
    // A negative value clears the combo box and is not sent to the controller.
    if (m_saved.colorSpace >= 0)
        DriverCall::run([&]() { return BKTHelper::setColorSpace(m_sensor, m_saved.colorSpace); });
    updateColorValueCaptions();
}

// Step 1 set one averaging value through channel 0, so each channel's own value is written back
// here.
void DialogBKT5::restoreAveraging(const BKTMeasureParameters& snapshot)
{
    for (int n = 1; n <= BKTHelper::channelsToRead(snapshot); ++n) {
        const int value = snapshot.channels.at(n - 1).averaging;
        DriverCall::run([&]() { return BKTHelper::setAveraging(m_sensor, n, value); });
    }
}

// Only Step 1 and the channel choice are open, as before a run. Finishing and cancelling both end
// in this state.
void DialogBKT5::setIdleWizardState()
{
    m_ui->correctionStep1a_GroupBox->setEnabled(true);
    m_ui->correctionStep2a_GroupBox->setEnabled(false);
    m_ui->correctionStep3a_GroupBox->setEnabled(false);
    m_ui->colorCorrectionSetupCancel_Button->setEnabled(false);
    m_ui->correctionChannel_comboBox->setEnabled(true);
}

// Ends the wizard and asks whether to store the result permanently. The wizard is back in its idle
// state before the question appears, since the page can be used while the box is open.
void DialogBKT5::finishModulation()
{
    m_ui->ledOnButton_2->setIcon(QIcon(QLatin1String(kLedOnChecked)));
    setBusy(false);
    m_autogainWaitTimer->stop();
    setIdleWizardState();

    // Without modality: the window goes on while the box waits for an answer.
    QPointer<DialogBKT5> guard(this);
    // The box is a child of the dialog and is deleted with it, so both are held through guarded
    // pointers that turn null.
    QPointer<QMessageBox> box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("modulationCompleteBox"));
    box->setText(tr("BKT controller channel modulation complete.\r\nUse the save button to store the setup "
                    "permanently."));
    box->setWindowTitle(tr("Modulation setup"));
    box->setWindowModality(Qt::NonModal);
    QPushButton* permanent = box->addButton(tr(" Save to Permanent Memory "), QMessageBox::YesRole);
    QPushButton* ram = box->addButton(tr(" Save to RAM "), QMessageBox::NoRole);
    box->setDefaultButton(ram);
    QEventLoop loop;
    connect(box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    // If the dialog is deleted, the box goes without emitting finished; this connection still ends
    // the loop.
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->show();
    loop.exec();
    // After the loop no member may be touched unless both objects still exist.
    if (!guard || !box)
        return;
    // Any other answer, including closing the box, sends nothing: the new values are already in
    // the controller.
    const bool save = box->clickedButton() == permanent;
    box->deleteLater();
    if (save)
        saveMeasureParameters();
}

// Stores the measuring settings only, without the interface settings that saveParameters can add.
// Success is silent; a failure puts the command's error text into the status line.
void DialogBKT5::saveMeasureParameters()
{
    const QString command = QStringLiteral("Save_MeasureParameters");
    QString error;
    if (DriverCall::run([&]() { return BKTHelper::runCommand(m_sensor, command, {}, &error); }) != 0)
        setStatusText(tr("Command '%1' failed: %2").arg(command, error), LogInfo, false);
}

// Can be called in any step. It stops the timers' work and writes the snapshot from Step 1 back,
// parameter by parameter, for each channel the snapshot covers.
void DialogBKT5::cancelModulation()
{
    // With the count above kAutogainTickLimit, the sequencer's next tick stops its timer and
    // returns before it can start the wait timer.
    m_autogainTicks = 12345678;
    resetStepIcons();
    m_autogainWaitTimer->stop();
    // Comes before the sensor check, so the busy cursor goes away without a sensor too.
    setBusy(false);
    if (!m_sensor)
        return;
    restoreColorSpace();
    restoreAveraging(m_saved);
    const int count = BKTHelper::channelsToRead(m_saved);
    for (int n = 1; n <= count; ++n) {
        const int gain = m_saved.channels.at(n - 1).gain;
        DriverCall::run([&]() { return BKTHelper::setGain(m_sensor, n, gain); });
    }
    for (int n = 1; n <= count; ++n) {
        const int time = m_saved.channels.at(n - 1).integrationTime;
        DriverCall::run([&]() { return BKTHelper::setIntegrationTime(m_sensor, n, time); });
    }
    // Step 1 reset the white factors and Step 2 may have replaced the dark offsets, so both are
    // written back as well.
    for (int n = 1; n <= count; ++n) {
        const BKTChannelSettings& c = m_saved.channels.at(n - 1);
        DriverCall::run([&]() {
            return BKTHelper::setWhiteCorrFactor(m_sensor, c.whiteCorrFactor1, c.whiteCorrFactor2, c.whiteCorrFactor3,
                                                 n);
        });
    }
    for (int n = 1; n <= count; ++n) {
        const BKTChannelSettings& c = m_saved.channels.at(n - 1);
        DriverCall::run([&]() {
            return BKTHelper::setDarkCorrOffset(m_sensor, c.darkCorrOffset1, c.darkCorrOffset2, c.darkCorrOffset3, n);
        });
    }
    setIdleWizardState();
    reloadSettings();
    setBusy(false);
}

// Storing and loading

int DialogBKT5::storageType() const
{
    // Row 0 means both parameter sets, row 1 the measuring parameters and row 2 the interface
    // parameters.
    return m_ui->parameterManagement_GroupCombo->comboBox()->currentIndex();
}

// Each set is loaded and its error shown independently, so with row 0 a failed first command does
// not hold back the second. The page is then reloaded to show what the controller now uses.
void DialogBKT5::loadParameters()
{
    if (!m_sensor)
        return;
    const int type = storageType();
    if (type == 0 || type == 1)
        showSensorError(
            DriverCall::run([&]() { return m_sensor->sensorCommand(QStringLiteral("Load_MeasureParameters")); }));
    if (type == 0 || type == 2)
        showSensorError(
            DriverCall::run([&]() { return m_sensor->sensorCommand(QStringLiteral("Load_InterfaceParameters")); }));
    reloadSettings();
}

// Starts the storing and returns; the work is done in finishStoreToFlash about five seconds later.
// Polling stops for that time and is started again there.
void DialogBKT5::storeToFlash()
{
    if (!m_sensor)
        return;
    m_pollTimer->stop();
    emit showInfoWarningActionOverlay(QStringLiteral("DialogBKT5"), this, false,
                                      tr("Transferring setup to controller flash memory.<br>Please wait..."),
                                      QStringLiteral("saving"), OverlayKombi::MediumPriority, QString(), QString());
    const int type = storageType();
    // A changed output setting is still only in the page, so it is sent first and given time, or
    // the save would store the old one. Storing only the interface parameters leaves it pending.
    if (m_outputChanged && (type == 0 || type == 1)) {
        DriverCall::run([&]() { return BKTHelper::setOutput(m_sensor, m_output); });
        DriverCall::pause(1500);
        m_outputChanged = false;
    }
    // With the page as context, the timer does not fire after the page is deleted.
    QTimer::singleShot(5000, this, [this]() {
        // When the call is deferred, the same function runs later through the callback; otherwise
        // it runs right here, so it is not run twice.
        if (!DriverCall::deferWhilePending(m_ui->storePersistent_Button, this, [this]() { finishStoreToFlash(); }))
            finishStoreToFlash();
    });
}

void DialogBKT5::saveParameters()
{
    const int type = storageType();
    int measureResult = 0;
    if (type == 0 || type == 1) {
        QString answer = QStringLiteral("no answer");
        QString error = QStringLiteral("no answer");
        measureResult = DriverCall::run([&]() {
            // The command receives the address of the local answer, which therefore has to live
            // until the call has returned.
            return m_sensor->sendCommandWithParameters(
                QStringLiteral("Save_MeasureParameters"), {},
                {{QStringLiteral("SA_CompleteAnswer"), QVariant::fromValue<QString*>(&answer)}}, &error,
                NivoraQt::AnswerOnSuccess);
        });
        showSensorError(measureResult);
    }
    // For both sets, the interface parameters are saved only if the measuring parameters were;
    // chosen alone, they do not depend on that result.
    if (type == 2 || (type == 0 && measureResult == 0))
        showSensorError(
            DriverCall::run([&]() { return m_sensor->sensorCommand(QStringLiteral("Save_InterfaceParameters")); }));
}

// Second half of storeToFlash: saves, checks that the controller still answers, removes the
// overlay and resumes polling.
void DialogBKT5::finishStoreToFlash()
{
    if (!m_sensor)
        return;
    saveParameters();
    // A throwaway target: only the result of the read matters, and the page's own values stay as
    // they are.
    BKTChannelSettings check;
    if (DriverCall::run([&]() { return BKTHelper::getChannelMeasure(m_sensor, m_currentChannel, check); }) != 0)
        emit showInfoWarningActionOverlay(QStringLiteral("DialogBKT5"), this, false,
                                          tr("Failed: Settings might be lost!"), QString(),
                                          OverlayKombi::CriticalPriority, QString(), tr("Ok"));
    // The id has to be the one storeToFlash gave its overlay; the failure message was shown with
    // an empty id.
    emit hideOverlay(OverlayKombi::InfoWarningActionType, QStringLiteral("DialogBKT5"), QStringLiteral("saving"));
    // A page hidden meanwhile leaves the controller to the acquisition.
    if (m_resumed)
        m_pollTimer->start();
}

// Only a successful reset reloads the page. On failure the shown values stay and the result code
// goes to the log.
void DialogBKT5::doReset()
{
    if (!m_sensor)
        return;
    setStatusText(QStringLiteral("Restoring factory defaults...."), LogInfo, false);
    DriverCall::pause(100);
    const int result = DriverCall::run([&]() {
        return m_sensor->sendCommandSetParameters(QStringLiteral("Set_Default"),
                                                  {{QStringLiteral("SP_DefaultType"), 1}});
    });
    if (result == 0) {
        setStatusText(tr("$SuccessReset$"), LogInfo, true);
        reloadSettings();
        return;
    }
    qCWarning(lcConfiguration).noquote() << QStringLiteral("Set_Defaults failed: %1").arg(result);
    setStatusText(tr("$FailedReset$"), LogError, false);
}

int DialogBKT5::importSetup(NivoraQt::SensorInstance* instance, const QString& firstLine, QTextStream& in)
{
    const int result = InterfaceFirmwareReset::importSetup(instance, firstLine, in);
    // Reloads whatever the result, since a failed import may already have changed some settings;
    // the caller still gets the result unchanged.
    reloadSettings();
    return result;
}
