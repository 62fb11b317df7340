// The four filter panes of the signal-processing sidebar. Each is a helper
// object living on its Flankpane (deleted with it) that owns the pane's form,
// drives its filter from the controls, writes the filter's summary line and
// reads it back from the settings. Internal to the sidebar.
#pragma once

#include "Flankpanes/SignalProcessingControl/signalprocessingforms.h"

#include <QObject>
#include <QScopedPointer>
#include <QString>

class ChannelInfos;
class Flankpane;
class PassFilter;
class QSettings;
class SignalAveragingFilter;
class SignalMasteringFilter;
class SignalProcessingControl;
class SignalSubSampler;

namespace SignalProcessingPanes {

class AveragingPane : public QObject {
public:
    AveragingPane(SignalProcessingControl* control, Flankpane* pane, SignalAveragingFilter* filter);
    ~AveragingPane() override;
    void apply();
    void load(const QSettings& settings);
    void retranslate();

private:
    void fillTypeTexts();
    QString summaryLine(const QList<int>& accepted, bool adaptive) const;

    SignalProcessingControl* m_control;
    Flankpane* m_pane;
    SignalAveragingFilter* m_filter;
    QScopedPointer<Ui_SignalAveragingFilter> m_ui;
};

class TriggerPane : public QObject {
public:
    TriggerPane(SignalProcessingControl* control, Flankpane* pane, PassFilter* filter);
    ~TriggerPane() override;
    void configure();
    void load(const QSettings& settings);
    void retranslate();

private:
    SignalProcessingControl* m_control;
    Flankpane* m_pane;
    PassFilter* m_filter;
    QScopedPointer<Ui_SignalTriggeringFilter> m_ui;
};

class SubsamplingPane : public QObject {
public:
    SubsamplingPane(SignalProcessingControl* control, Flankpane* pane, SignalSubSampler* filter);
    ~SubsamplingPane() override;
    void configure();
    void load(const QSettings& settings);
    void retranslate();

private:
    SignalProcessingControl* m_control;
    Flankpane* m_pane;
    SignalSubSampler* m_filter;
    QScopedPointer<Ui_SignalSubsamplingFilter> m_ui;
};

class MasteringPane : public QObject {
public:
    MasteringPane(SignalProcessingControl* control, Flankpane* pane, SignalMasteringFilter* filter);
    ~MasteringPane() override;
    void masterNow();
    void reset();
    void toggle(int channel);
    void loadOffsets();
    void saveOffsets();
    void retranslate();

private:
    bool filterActive() const;
    bool anyWithState(int bit) const;
    QString lineFor(bool active) const;

    SignalProcessingControl* m_control;
    Flankpane* m_pane;
    SignalMasteringFilter* m_filter;
    QScopedPointer<Ui_SignalMasteringFilter> m_ui;
};

// "%1_OFFSETS" key suffix of the mastering offsets.
QString offsetsKey(const QString& lineKey);

}  // namespace SignalProcessingPanes
