// DAQControl: the sidebar with the two large buttons that start and stop the
// acquisition (or the replay of a recording) of one managed connection. One
// object per connection, shared by every page through the shared-widget
// manager; the buttons mirror the stream's state. Other parts start and stop
// acquisition through startOrStopDAQ and onTryToStopDAQ.
//
// Threads: GUI thread only.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QPointer>
#include <QScopedPointer>

class ManagedSensorInstance;
class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class SignalOutputStream;

struct Ui_DAQControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnDaqStart = nullptr;
    QPushButton* btnDaqStop = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class DAQControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    DAQControl(SignalOutputStream* stream, ManagedSensorInstance* instance, QWidget* parent = nullptr);
    // Stops the stream's service (and with it a running acquisition) first.
    ~DAQControl() override;

    // true: as a click on start, false: as a click on stop; a call that does
    // not fit the stream's state does nothing.
    void startOrStopDAQ(bool start);
    void retranslate() override;

    QPushButton* startButton() const;
    QPushButton* stopButton() const;

signals:
    // Part of the interface for the pages; the sidebar emits neither.
    void DAQstarted();
    void DAQstopped();

public slots:
    void onTryToStopDAQ();

private:
    void onButtonClicked(QAbstractButton* button);
    void setButtonState(int state);
    bool isReplay() const;
    void applyReplayTitle();

    QScopedPointer<Ui_DAQControl> m_ui;
    QPointer<SignalOutputStream> m_stream;
    QPointer<ManagedSensorInstance> m_instance;
};
