// SignalProcessingControl: the sidebar that owns the software filter chain of
// one connection's acquisition stream: averaging, trigger, sub-sampling and
// mastering, one collapsible pane each, linked in that order behind the
// stream. It keeps one summary line per filter (the signal processing header
// of recordings), stores each line as that filter's setting and restores it
// when it is created again for the same sensor type and serial text.
//
// Threads: GUI thread only; the stream forwards into the chain from there.
// Ownership: the filters belong to the sidebar; sinks the pages add to
// outputSource() are theirs.
#pragma once

#include "DAQ/signalmasteringfilter.h"
#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QList>
#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class QSettings;
class SignalOutputStream;
class SignalSampleFilter;
class SignalSampleSource;
struct Ui_SignalProcessingControl;

namespace SignalProcessingPanes {
class AveragingPane;
class TriggerPane;
class SubsamplingPane;
class MasteringPane;
}  // namespace SignalProcessingPanes

class SignalProcessingControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    static constexpr const char* kSettingsGroup = "SignalProcessingControl";

    SignalProcessingControl(SignalOutputStream* stream, const QString& sensorTypeName, const QString& serialText,
                            QWidget* parent = nullptr);
    // Saves the summary lines, takes the chain off the stream, deletes it.
    ~SignalProcessingControl() override;

    // The end of the chain (the stream itself when there is no filter);
    // null without stream.
    SignalSampleSource* outputSource() const;
    QVector<SignalMasteringFilter::MasteringSettings> activeMasteringSettings() const;
    const QStringList& signalProcessingHeader() const { return m_header; }
    const QList<SignalSampleFilter*>& filters() const { return m_filters; }

    void retranslate() override;

    // For the panes: the settings key of a filter ("<type>_<serial>_<filter>"),
    // empty until the key pattern is set.
    QString settingsKey(const QString& filterName) const;
    // Replaces the line with the same filter name, or appends it.
    void setSummaryLine(const QString& line);
    SignalOutputStream* stream() const;
    // Renews the " : <suffix>" part of a pane's title.
    static void setTitleSuffix(Flankpane* pane, bool on, const QString& suffix);

public slots:
    // Every pane but the trigger's is locked while a recording runs.
    void setFilterDisabled(bool disabled);

signals:
    void signalProcessingHeaderChanged(QStringList signalprocssingHeaderLine);
    void masteringEnableToggled(int signalIndex);
    void masterTargetValueChanged(int signal, double targetValue);
    void applyMasterParameters(QVector<SignalMasteringFilter::MasteringSettings> settings);
    void saveMasterTargetValues();
    void resetMasterParameters();
    void retranslateFilterUi();
    void saveFilterSettings(QSettings& settings);
    void loadFilterSettings(const QSettings& settings);
    void onEnableExpertMode(bool enabled);

private:
    friend class SignalProcessingPanes::AveragingPane;
    friend class SignalProcessingPanes::TriggerPane;
    friend class SignalProcessingPanes::SubsamplingPane;
    friend class SignalProcessingPanes::MasteringPane;

    // A new pane in the filters layout, collapsed; its number is the count
    // of panes before it.
    Flankpane* addPane(const char* nameFormat);
    // Links the filter behind the chain's end, names it and gives it the
    // line "<name>:Disabled"; the filter's number is the count of panes.
    void appendFilter(SignalSampleFilter* filter, const char* nameFormat);
    void assignAveragingChannels(const ChannelInfos& channelInfos);
    void saveSettings();

    QScopedPointer<Ui_SignalProcessingControl> m_ui;
    QPointer<SignalOutputStream> m_stream;
    QList<SignalSampleFilter*> m_filters;
    QStringList m_header;
    QString m_keyPattern;
    QString m_settingsGroup;
    QList<Flankpane*> m_panes;
};
