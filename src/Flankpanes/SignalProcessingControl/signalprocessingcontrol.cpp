/*
 * Builds the signal-processing sidebar and the filter chain behind it: samples run from the stream
 * through averaging, triggering, subsampling and mastering, and outputSource() is the end
 * consumers attach to. Each filter is driven by a handler on its own pane, which reports its state
 * as a colon-separated line through setSummaryLine(). Those lines are the shared state: they are
 * sent out as the header and written to the settings when the control is destroyed. Stored
 * settings are loaded once, at the end of construction, when the panes are connected and the key
 * pattern is set.
 */
#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"

#include "Flankpanes/SignalProcessingControl/signalprocessingforms.h"
#include "Flankpanes/SignalProcessingControl/signalprocessingpanes.h"

#include "DAQ/sensordaqhandler.h"
#include "DAQ/signalaveragingfilter.h"
#include "DAQ/signalsubsampler.h"

#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

using namespace SignalProcessingPanes;

// The order of the four blocks is the order in the chain and in the layout. In each, the pane is
// added to the layout before appendFilter() runs, because the filter's number is taken from the
// layout's count.
SignalProcessingControl::SignalProcessingControl(SignalOutputStream* stream, const QString& sensorTypeName,
                                                 const QString& serialText, QWidget* parent)
    : Flankpane(parent), m_ui(new Ui_SignalProcessingControl), m_stream(stream)
{
    // Lets this vector type travel as an argument of queued signals.
    qRegisterMetaType<QVector<SignalMasteringFilter::MasteringSettings>>();
    m_ui->setupUi(this);

    Flankpane* pane = addPane("%1_AveragingFilter");
    auto* averaging = new SignalAveragingFilter;
    auto* averagingPane = new AveragingPane(this, pane, averaging);
    m_ui->filters->addWidget(pane);
    appendFilter(averaging, "%1_Averaging");

    // Only "Off" is offered: the selector stays hidden.
    m_ui->labelSeparateFilterChannels->hide();
    m_ui->comboBoxIntermediateResults->hide();
    connect(m_ui->comboBoxIntermediateResults, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                if (m_stream)
                    m_stream->setIntermediateChannelsMode(index, 1);
            });

    pane = addPane("%1_TriggeringFilter");
    auto* trigger = new PassFilter;
    auto* triggerPane = new TriggerPane(this, pane, trigger);
    m_ui->filters->addWidget(pane);
    appendFilter(trigger, "%1_Triggering");

    pane = addPane("%1_SubsamplingFilter");
    auto* subsampler = new SignalSubSampler;
    auto* subsamplingPane = new SubsamplingPane(this, pane, subsampler);
    m_ui->filters->addWidget(pane);
    appendFilter(subsampler, "%1_Subsampling");

    pane = addPane("%1_MasteringFilter");
    auto* mastering = new SignalMasteringFilter;
    auto* masteringPane = new MasteringPane(this, pane, mastering);
    m_ui->filters->addWidget(pane);
    appendFilter(mastering, "%1_Mastering");

    connect(this, &SignalProcessingControl::loadFilterSettings, averagingPane, &AveragingPane::load);
    connect(this, &SignalProcessingControl::loadFilterSettings, triggerPane, &TriggerPane::load);
    connect(this, &SignalProcessingControl::loadFilterSettings, subsamplingPane, &SubsamplingPane::load);
    connect(this, &SignalProcessingControl::retranslateFilterUi, averagingPane, &AveragingPane::retranslate);
    connect(this, &SignalProcessingControl::retranslateFilterUi, triggerPane, &TriggerPane::retranslate);
    connect(this, &SignalProcessingControl::retranslateFilterUi, subsamplingPane, &SubsamplingPane::retranslate);
    connect(this, &SignalProcessingControl::retranslateFilterUi, masteringPane, &MasteringPane::retranslate);

    // Connected after the averaging pane made its own connection to this signal, so apply() sets
    // the parameters before the channels are assigned.
    if (m_stream)
        connect(m_stream, &SignalOutputStream::channelInfosChanged, this,
                &SignalProcessingControl::assignAveragingChannels);

    // Both texts go in with one arg() call, so a percent sign in the sensor name is not taken for
    // a placeholder. "%3" is added afterwards and stays literal: type A and serial 7 give
    // "A_7_%3".
    m_keyPattern = QStringLiteral("%1_%2_").arg(sensorTypeName, serialText) + QStringLiteral("%3");
    m_settingsGroup = QString::fromLatin1(kSettingsGroup);

    QSettings settings;
    // Without a stored group no load is triggered, and the header keeps the ":Disabled" lines from
    // appendFilter().
    if (settings.childGroups().contains(m_settingsGroup)) {
        settings.beginGroup(m_settingsGroup);
        emit loadFilterSettings(settings);
        settings.endGroup();
    }

    m_ui->retranslateUi(this);
    emit retranslateFilterUi();
}

// Settings are saved first, while panes and filters still exist for anyone handling the save
// signal. The panes are also children of this widget; deleting them here takes them off the child
// list, so Qt does not delete them twice.
SignalProcessingControl::~SignalProcessingControl()
{
    saveSettings();
    // The stream must never forward into the deleted chain.
    if (m_stream && !m_filters.isEmpty())
        m_stream->removeSink(m_filters.first());
    // Panes (and the handlers on them) go before the filters they drive.
    qDeleteAll(m_panes);
    m_panes.clear();
    qDeleteAll(m_filters);
    m_filters.clear();
}

Flankpane* SignalProcessingControl::addPane(const char* nameFormat)
{
    auto* pane = new Flankpane(this);
    pane->setObjectName(QString::fromLatin1(nameFormat).arg(m_ui->filters->count()));
    pane->setCollapsed(true, false);
    m_panes.append(pane);
    return pane;
}

// Names the filter, links it behind its predecessor and enters its first summary line. The name
// carries the layout count and becomes part of the settings key, so moving or inserting a pane
// changes the number and the values stored under the old key are no longer found.
void SignalProcessingControl::appendFilter(SignalSampleFilter* filter, const char* nameFormat)
{
    const QString name = QString::fromLatin1(nameFormat).arg(m_ui->filters->count());
    filter->setName(name.toLatin1());
    // Only the first filter hangs on the stream; each later one is fed by the filter before it.
    if (!m_filters.isEmpty())
        m_filters.last()->addSink(filter);
    else if (m_stream)
        m_stream->addSink(filter);
    m_filters.append(filter);
    setSummaryLine(name + QStringLiteral(":Disabled"));
}

SignalOutputStream* SignalProcessingControl::stream() const
{
    return m_stream;
}

// Without a stream there is no source, even though the filters exist.
SignalSampleSource* SignalProcessingControl::outputSource() const
{
    if (!m_stream)
        return nullptr;
    if (m_filters.isEmpty())
        return m_stream.data();
    return m_filters.last();
}

// Gives the settings of the first mastering filter with scaling or offset switched on, and an
// empty list when neither is active.
QVector<SignalMasteringFilter::MasteringSettings> SignalProcessingControl::activeMasteringSettings() const
{
    for (SignalSampleFilter* filter : m_filters) {
        auto* mastering = dynamic_cast<SignalMasteringFilter*>(filter);
        if (mastering && (mastering->isScalingActive() || mastering->isOffsetActive()))
            return mastering->masteringSettings();
    }
    return {};
}

QString SignalProcessingControl::settingsKey(const QString& filterName) const
{
    if (m_keyPattern.isEmpty())
        return QString();
    QString key = m_keyPattern;
    // Cuts the two characters of "%3" and appends the name: "A_7_%3" and "1_Averaging" become
    // "A_7_1_Averaging".
    key.chop(2);
    return key + filterName;
}

// Replaces the line with the same first field in place, so the header keeps the chain's order, or
// appends a new one. The match is by prefix, so no filter name may be the beginning of another.
// Listeners are told even if the text is unchanged.
void SignalProcessingControl::setSummaryLine(const QString& line)
{
    if (line.isEmpty())
        return;
    const QString key = line.section(QLatin1Char(':'), 0, 0);
    bool replaced = false;
    for (QString& held : m_header) {
        if (held.startsWith(key)) {
            held = line;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_header.append(line);
    emit signalProcessingHeaderChanged(m_header);
}

// Cuts the title at the first " : " before adding the new suffix, so repeated calls do not pile
// up: "X : Moving Average" goes back to "X" and then becomes "X : Moving Median". A plain title
// must therefore not contain " : " itself.
void SignalProcessingControl::setTitleSuffix(Flankpane* pane, bool on, const QString& suffix)
{
    const QString title = pane->title();
    const int cut = title.indexOf(QLatin1String(" : "));
    const QString base = cut < 0 ? title : title.left(cut);
    pane->setTitle(on ? base + QStringLiteral(" : ") + suffix : base);
}

void SignalProcessingControl::setFilterDisabled(bool disabled)
{
    const auto panes = findChildren<Flankpane*>();
    for (Flankpane* pane : panes) {
        // The trigger pane stays usable and is recognised by the end of its object name, which
        // therefore has to match the format given to addPane(). The search also reaches nested
        // panes.
        if (!pane->objectName().endsWith(QLatin1String("TriggeringFilter")))
            pane->setEnabled(!disabled);
    }
}

void SignalProcessingControl::retranslate()
{
    m_ui->retranslateUi(this);
    emit retranslateFilterUi();
}

// Gives every averaging filter the indexes of the major signals, the same list on both sides of
// the mapping.
void SignalProcessingControl::assignAveragingChannels(const ChannelInfos& channelInfos)
{
    QList<SignalAveragingFilterBase*> averaging;
    for (SignalSampleFilter* filter : m_filters) {
        if (auto* a = dynamic_cast<SignalAveragingFilterBase*>(filter))
            averaging.append(a);
    }
    if (averaging.isEmpty())
        return;
    // Only the channels before the intermediate ones are examined: with 6 value channels, 2 of
    // them intermediate, indexes 0 to 3 are tested.
    const int n = channelInfos.valueChannelCount() - channelInfos.intermediateChannelCount();
    QVector<int> major;
    for (int i = 0; i < n; ++i) {
        if (channelInfos.isMajorSignal(i))
            major.append(i);
    }
    for (SignalAveragingFilterBase* filter : averaging)
        filter->setChannelMapping(major, major);
}

// Writes the header lines as they stand, each under the key of its first field, which is the form
// load() parses. The signal is sent while the group is still open, so receivers write into the
// same group.
void SignalProcessingControl::saveSettings()
{
    if (m_keyPattern.isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(m_settingsGroup);
    for (const QString& line : qAsConst(m_header))
        settings.setValue(settingsKey(line.section(QLatin1Char(':'), 0, 0)), line);
    emit saveFilterSettings(settings);
    settings.endGroup();
}
