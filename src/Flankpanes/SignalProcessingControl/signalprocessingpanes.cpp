// The trigger, sub-sampling and mastering panes of the signal-processing
// sidebar.
#include "Flankpanes/SignalProcessingControl/signalprocessingpanes.h"

#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"

#include "DAQ/sensordaqhandler.h"
#include "DAQ/signalmasteringfilter.h"
#include "DAQ/signalsubsampler.h"

#include "Flankpane/flankpane.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>

namespace SignalProcessingPanes {

namespace {

// Milliseconds per item of the sub-sampling unit box: ms, s, min, h, d.
constexpr qint64 kSppUnitMs[] = {1, 1000, 60000, 3600000, 86400000};

// Cuts one stored summary line at its colons and also hands the uncut text back through text, so
// that the load methods can show it as it was stored. An empty key gives empty text without asking
// the settings.
QStringList sppStoredParts(const QSettings& settings, const QString& key, QString* text)
{
    *text = key.isEmpty() ? QString() : settings.value(key, QString()).toString();
    // Empty pieces are dropped, so a missing entry gives an empty list and not a list with one
    // empty string. The load methods test the number of parts: "X:Sample-based:100" gives three,
    // "X:Time-based:5:ms" gives four.
    return text->split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// Shows page i; the stack is visible for every mode but the first.
void sppShowPage(QStackedWidget* stack, int i)
{
    // Visibility changes only together with the page. A call for the page already shown leaves it
    // alone, so the load methods set the stack's visibility themselves.
    if (stack->currentIndex() != i) {
        stack->setCurrentIndex(i);
        stack->setVisible(i >= 1);
    }
}

}  // namespace

// loadOffsets and saveOffsets both take their key from here, so they stay in step: for a summary
// line under "K" the offsets lie under "K_OFFSETS".
QString offsetsKey(const QString& lineKey)
{
    return lineKey + QStringLiteral("_OFFSETS");
}

// --- trigger ---------------------------------------------------------------

TriggerPane::TriggerPane(SignalProcessingControl* control, Flankpane* pane, PassFilter* filter)
    : QObject(pane), m_control(control), m_pane(pane), m_filter(filter), m_ui(new Ui_SignalTriggeringFilter)
{
    // The form is filled before the connections exist, so its starting values do not run
    // configure.
    m_ui->setupUi(pane);
    connect(m_ui->comboTrigger, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TriggerPane::configure);
    connect(m_ui->spinTriggerSamples, QOverload<int>::of(&QSpinBox::valueChanged), this, &TriggerPane::configure);
    connect(m_ui->spinTriggerMS, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &TriggerPane::configure);
    // Held down: everything passes; let go: the gate closes again.
    connect(m_ui->btnTriggerContinuous, &QPushButton::pressed, this,
            [this]() { m_filter->setSamplesToPass(PassFilter::kUnlimited); });
    connect(m_ui->btnTriggerContinuous, &QPushButton::released, this, [this]() { m_filter->setSamplesToPass(0); });
    // The count is read at the click. Editing the box later runs configure, which in this mode
    // rewrites the summary line but does not pass a new count to the filter.
    connect(m_ui->btnTriggerSamples, &QPushButton::clicked, this,
            [this]() { m_filter->setSamplesToPass(quint64(m_ui->spinTriggerSamples->value())); });
    connect(m_ui->btnTriggerMs, &QPushButton::clicked, this,
            [this]() { m_filter->setTimeToPassMs(m_ui->spinTriggerMS->value()); });
}

TriggerPane::~TriggerPane() = default;

// Runs on each change of the mode or of a spin box, also when load makes the change. It derives
// everything from the present state of the controls, so running it several times in a row ends in
// the same result. The line it writes has the form that load takes apart.
void TriggerPane::configure()
{
    const int i = m_ui->comboTrigger->currentIndex();
    sppShowPage(m_ui->stackTrigger, i);
    // Choosing a mode never arms the gate; only the buttons do.
    m_filter->setEnabled(i > 0);
    QString suffix;
    // Each branch clears the limits its mode does not use. Without this, a sample count left over
    // from one mode could go on letting samples through in the time mode.
    switch (i) {
    case 1:
        suffix = QStringLiteral(":Continuous");
        m_filter->setTimeToPassMs(0.0);
        break;
    case 2:
        suffix = QStringLiteral(":Sample-based:%1").arg(m_ui->spinTriggerSamples->value());
        m_filter->setTimeToPassMs(0.0);
        break;
    case 3:
        // The unit is fixed text here. It makes this line four parts long, which load checks for,
        // while load reads only the number.
        suffix = QStringLiteral(":Time-based:%1:ms").arg(DecimalTimeBox::headerText(m_ui->spinTriggerMS->value()));
        m_filter->setSamplesToPass(0);
        break;
    // Index -1, a combo box with no selection, also ends up here and counts as disabled, in line
    // with the i > 0 tests.
    default:
        suffix = QStringLiteral(":Disabled");
        m_filter->setSamplesToPass(0);
        m_filter->setTimeToPassMs(0.0);
        break;
    }
    m_control->setSummaryLine(QString::fromLatin1(m_filter->name()) + suffix);
    SignalProcessingControl::setTitleSuffix(m_pane, i > 0, m_ui->comboTrigger->currentText());
}

// Sets the controls from the stored line and lets their change signals run configure, which passes
// the mode on to the filter. A line with an unknown kind or the wrong number of parts falls back
// to mode 0.
void TriggerPane::load(const QSettings& settings)
{
    QString text;
    const QStringList parts =
        sppStoredParts(settings, m_control->settingsKey(QString::fromLatin1(m_filter->name())), &text);
    // As stored, until a control it changes rewrites it.
    m_control->setSummaryLine(text);
    int mode = 0;
    if (parts.size() >= 2) {
        const QString& kind = parts.at(1);
        if (kind.startsWith(QLatin1String("Continuous"))) {
            mode = 1;
        } else if (kind.startsWith(QLatin1String("Sample-based")) && parts.size() == 3) {
            mode = 2;
            // This can run configure while the combo box still shows the old mode; the mode change
            // further down then runs it again with both in place. Text that is no number reads as
            // 0, which the box moves into its own range.
            m_ui->spinTriggerSamples->setValue(parts.at(2).toInt());
        } else if (kind.startsWith(QLatin1String("Time-based")) && parts.size() == 4) {
            mode = 3;
            m_ui->spinTriggerMS->setValue(parts.at(2).toDouble());
        }
    }
    // A combo box already at this index emits nothing, so configure does not run. The visibility
    // and the collapsed state are therefore set directly afterwards.
    m_ui->comboTrigger->setCurrentIndex(mode);
    m_ui->stackTrigger->setVisible(mode >= 1);
    m_pane->setCollapsed(mode < 1, false);
}

void TriggerPane::retranslate()
{
    // New item texts can move the combo box's index, and each move would run configure and touch
    // the filter. Signals stay blocked until the old index is back.
    const bool blocked = m_ui->comboTrigger->blockSignals(true);
    const int index = m_ui->comboTrigger->currentIndex();
    m_ui->retranslateUi(m_pane);
    m_ui->comboTrigger->setCurrentIndex(index);
    m_ui->comboTrigger->blockSignals(blocked);
    SignalProcessingControl::setTitleSuffix(m_pane, index > 0, m_ui->comboTrigger->currentText());
}

// --- sub-sampling ----------------------------------------------------------

SubsamplingPane::SubsamplingPane(SignalProcessingControl* control, Flankpane* pane, SignalSubSampler* filter)
    : QObject(pane), m_control(control), m_pane(pane), m_filter(filter), m_ui(new Ui_SignalSubsamplingFilter)
{
    m_ui->setupUi(pane);
    connect(m_ui->comboSubsample, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SubsamplingPane::configure);
    connect(m_ui->comboSubsampleTimeUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SubsamplingPane::configure);
    connect(m_ui->spinSubsampleCount, QOverload<int>::of(&QSpinBox::valueChanged), this, &SubsamplingPane::configure);
    connect(m_ui->spinSubsampleTime, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &SubsamplingPane::configure);
}

SubsamplingPane::~SubsamplingPane() = default;

// Factor and interval exclude each other: each branch sets the one it uses and zeroes the other,
// so that switching modes leaves no old setting at work.
void SubsamplingPane::configure()
{
    const int i = m_ui->comboSubsample->currentIndex();
    sppShowPage(m_ui->stackSubsample, i);
    QString suffix;
    if (i == 1) {
        m_filter->setFactor(m_ui->spinSubsampleCount->value());
        m_filter->setIntervalMs(0.0);
        suffix = QStringLiteral(":Sample-based:%1").arg(m_ui->spinSubsampleCount->value());
    } else if (i == 2) {
        // The clamp keeps the index inside the five-entry table; -1, no selection, counts as
        // milliseconds. A value of 2.5 with index 2 (minutes) gives 2.5 * 60000 = 150000 ms.
        const int unit = qBound(0, m_ui->comboSubsampleTimeUnit->currentIndex(), 4);
        // Up to 9999 days: a double holds the milliseconds exactly enough.
        const double ms = m_ui->spinSubsampleTime->value() * double(kSppUnitMs[unit]);
        m_filter->setFactor(0);
        m_filter->setIntervalMs(ms);
        // The number is stored in the chosen unit, not in milliseconds, so load needs both parts
        // to restore the interval.
        suffix = QStringLiteral(":Time-based:%1:%2")
                     .arg(DecimalTimeBox::headerText(m_ui->spinSubsampleTime->value()))
                     .arg(m_ui->comboSubsampleTimeUnit->currentText());
    } else {
        m_filter->setFactor(0);
        m_filter->setIntervalMs(0.0);
        suffix = QStringLiteral(":Disabled");
    }
    m_control->setSummaryLine(QString::fromLatin1(m_filter->name()) + suffix);
    SignalProcessingControl::setTitleSuffix(m_pane, i > 0, m_ui->comboSubsample->currentText());
}

void SubsamplingPane::load(const QSettings& settings)
{
    QString text;
    const QStringList parts =
        sppStoredParts(settings, m_control->settingsKey(QString::fromLatin1(m_filter->name())), &text);
    m_control->setSummaryLine(text);
    int mode = 0;
    if (parts.size() >= 2) {
        const QString& kind = parts.at(1);
        if (kind.startsWith(QLatin1String("Sample-based")) && parts.size() == 3) {
            mode = 1;
            m_ui->spinSubsampleCount->setValue(parts.at(2).toInt());
        } else if (kind.startsWith(QLatin1String("Time-based")) && parts.size() == 4) {
            mode = 2;
            // Number, unit and mode each send their own change signal, so configure may run with a
            // half-restored set. The last change leaves all three in place, and its run decides
            // what the filter keeps.
            m_ui->spinSubsampleTime->setValue(parts.at(2).toDouble());
            // A unit text not found in the box gives -1, and the unit selected before stays.
            const int unit = m_ui->comboSubsampleTimeUnit->findText(parts.at(3));
            if (unit >= 0)
                m_ui->comboSubsampleTimeUnit->setCurrentIndex(unit);
        }
    }
    m_ui->comboSubsample->setCurrentIndex(mode);
    m_ui->stackSubsample->setVisible(mode >= 1);
    m_pane->setCollapsed(mode < 1, false);
}

void SubsamplingPane::retranslate()
{
    m_ui->retranslateUi(m_pane);
    const int i = m_ui->comboSubsample->currentIndex();
    SignalProcessingControl::setTitleSuffix(m_pane, i > 0, m_ui->comboSubsample->currentText());
}

// --- mastering -------------------------------------------------------------

MasteringPane::MasteringPane(SignalProcessingControl* control, Flankpane* pane, SignalMasteringFilter* filter)
    : QObject(pane), m_control(control), m_pane(pane), m_filter(filter), m_ui(new Ui_SignalMasteringFilter)
{
    m_ui->setupUi(pane);
    connect(m_ui->btnMasterApply, &QPushButton::clicked, this, &MasteringPane::masterNow);
    connect(m_ui->btnMasterReset, &QPushButton::clicked, this, &MasteringPane::reset);
    connect(control, &SignalProcessingControl::masteringEnableToggled, this, &MasteringPane::toggle);
    connect(control, &SignalProcessingControl::masterTargetValueChanged, this,
            [this](int channel, double value) { m_filter->setSetPoint(channel, value); });
    // Without a stream there is nothing to follow. Otherwise a change of channels matches the
    // stored offsets to the new channels again.
    if (control->stream())
        connect(control->stream(), &SignalOutputStream::channelInfosChanged, this, &MasteringPane::loadOffsets);
}

MasteringPane::~MasteringPane() = default;

bool MasteringPane::filterActive() const
{
    return m_filter->isScalingActive() || m_filter->isOffsetActive();
}

// Takes a bit mask and stops at the first channel record that has one of its bits set; with no
// records the answer is false.
bool MasteringPane::anyWithState(int bit) const
{
    for (const SignalMasteringFilter::MasteringSettings& record : m_filter->masteringSettings()) {
        if (record.state & bit)
            return true;
    }
    return false;
}

// The line has two parts, name and state, and loadOffsets restores offsets only for a line of that
// length.
QString MasteringPane::lineFor(bool active) const
{
    return QString::fromLatin1(m_filter->name()) + (active ? QStringLiteral(":Enabled") : QStringLiteral(":Disabled"));
}

// The filter has to apply first: the records sent out, the button state, the summary line and the
// saved offsets are all read back from it afterwards.
void MasteringPane::masterNow()
{
    m_filter->applyMastering();
    emit m_control->applyMasterParameters(m_filter->masteringSettings());
    emit m_control->saveMasterTargetValues();
    const bool mastered = anyWithState(SignalMasteringFilter::Applied);
    m_ui->btnMasterReset->setEnabled(mastered);
    m_control->setSummaryLine(lineFor(filterActive()));
    SignalProcessingControl::setTitleSuffix(m_pane, mastered,
                                            QCoreApplication::translate("SignalMasteringFilter", "Enabled"));
    saveOffsets();
}

// saveOffsets comes after resetMastering, so it stores the offsets the filter holds once reset.
// Apply stays off until toggle or loadOffsets sets it again.
void MasteringPane::reset()
{
    m_filter->resetMastering();
    emit m_control->resetMasterParameters();
    emit m_control->saveMasterTargetValues();
    m_ui->btnMasterReset->setEnabled(false);
    m_ui->btnMasterApply->setEnabled(false);
    m_control->setSummaryLine(lineFor(false));
    SignalProcessingControl::setTitleSuffix(m_pane, false, QString());
    saveOffsets();
}

// Sets both buttons anew from the channel records. Nothing is written to the settings here;
// masterNow and reset do that.
void MasteringPane::toggle(int channel)
{
    m_filter->toggleMastering(channel);
    emit m_control->applyMasterParameters(m_filter->masteringSettings());
    m_ui->btnMasterApply->setEnabled(anyWithState(SignalMasteringFilter::Selected));
    m_ui->btnMasterReset->setEnabled(anyWithState(SignalMasteringFilter::Applied));
}

// Matches stored offsets to the present channels by name, so their order may change. With
// "A;1.5;B;-2" stored and the channels B, A, C, the offsets become -2, 1.5 and 0.
void MasteringPane::loadOffsets()
{
    const QString lineKey = m_control->settingsKey(QString::fromLatin1(m_filter->name()));
    if (lineKey.isEmpty())
        return;
    QSettings settings;
    const QString group = QString::fromLatin1(SignalProcessingControl::kSettingsGroup);
    if (!settings.childGroups().contains(group))
        return;
    settings.beginGroup(group);
    const QStringList parts = settings.value(lineKey, QString()).toString().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() == 2) {
        const QStringList stored =
            settings.value(offsetsKey(lineKey), QString()).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const ChannelInfos infos = m_filter->channelInfos();
        SignalScaler::ValueList offsets;
        for (int c = 0; c < infos.valueChannelCount(); ++c) {
            double offset = 0.0;
            // Walks over name and value pairs; the i + 1 bound ignores a last name that has no
            // value.
            for (int i = 0; i + 1 < stored.size(); i += 2) {
                if (stored.at(i) == infos.channelName(c)) {
                    bool ok = false;
                    const double value = stored.at(i + 1).toDouble(&ok);
                    offset = ok ? value : 0.0;
                    break;
                }
            }
            // A channel with no stored value still adds its 0, which keeps the list index equal to
            // the channel index.
            offsets.append(offset);
        }
        // The offsets must be in the filter before filterActive is asked, since the summary,
        // title, buttons and collapsed state follow its answer.
        m_filter->setOffsets(offsets);
        emit m_control->applyMasterParameters(m_filter->masteringSettings());
        const bool active = filterActive();
        m_control->setSummaryLine(lineFor(active));
        SignalProcessingControl::setTitleSuffix(m_pane, active,
                                                QCoreApplication::translate("SignalMasteringFilter", "Enabled"));
        m_ui->btnMasterApply->setEnabled(active);
        m_ui->btnMasterReset->setEnabled(active);
        m_pane->setCollapsed(!active, false);
    }
    settings.endGroup();
}

// Merges into the stored list and does not replace it: entries of channels that are not present
// now stay, and their offsets are found again when those channels return.
void MasteringPane::saveOffsets()
{
    const QString lineKey = m_control->settingsKey(QString::fromLatin1(m_filter->name()));
    if (lineKey.isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(SignalProcessingControl::kSettingsGroup));
    QStringList list =
        settings.value(offsetsKey(lineKey), QString()).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const ChannelInfos infos = m_filter->channelInfos();
    const SignalScaler::ValueList& current = m_filter->offsets();
    for (int c = 0; c < infos.valueChannelCount(); ++c) {
        const QString& name = infos.channelName(c);
        // Channels beyond the end of the filter's offset list are saved as 0.
        const QString text = QString::number(c < current.size() ? current.at(c) : 0.0, 'g', 12);
        const int at = list.indexOf(name);
        if (at < 0)
            list << name << text;
        else if (at + 1 < list.size())
            list[at + 1] = text;
    }
    settings.setValue(offsetsKey(lineKey), list.join(QLatin1Char(';')));
    settings.endGroup();
}

void MasteringPane::retranslate()
{
    m_ui->retranslateUi(m_pane);
    // The state of the reset button serves as the record of whether mastering is on, so the title
    // needs no new look at the filter.
    SignalProcessingControl::setTitleSuffix(m_pane, m_ui->btnMasterReset->isEnabled(),
                                            QCoreApplication::translate("SignalMasteringFilter", "Enabled"));
}

}  // namespace SignalProcessingPanes
