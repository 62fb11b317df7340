// VideoSelectControl: the sidebar of the video page in which the video
// signals the sensor sends are chosen, one check box per signal in the tab
// of its video channel (taken from "_Ch<n>" in the signal's name). The
// sidebar never talks to the sensor: a toggled box is reported by signal,
// and the page shows the sensor's resulting selection with
// setActiveVideoSignals. A release anywhere on an enabled box toggles it.
//
// Threads: GUI thread only.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QMap>
#include <QString>

class ManagedSensorInstance;
class QCheckBox;
class QLabel;
class QTabWidget;
class QVBoxLayout;

struct Ui_VideoSelectControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QVBoxLayout* multiselectlayout = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* tab_1 = nullptr;
    QWidget* tab_2 = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class VideoSelectControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    VideoSelectControl(ManagedSensorInstance* sensor, const QMap<int, QString>* signalNames, int channelCount,
                       QWidget* parent = nullptr);
    ~VideoSelectControl() override;

    // Checks exactly the boxes of the map's keys; emits nothing.
    void setActiveVideoSignals(const QMap<int, QString>& activeSignals);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void retranslate() override;

    Ui_VideoSelectControl* form() const { return m_ui; }
    // The box of a video signal, null without one.
    QCheckBox* checkBox(int signalIndex) const;

signals:
    void videoSignalChanged(int index, bool state);
    void channelChanged(int channel);

public slots:
    void setChannel(int channelIndex);
    // The boxes only; the sidebar's own enabled state stays.
    void setEnabled(bool enabled);

private slots:
    void checkBoxChanged(bool state);

private:
    void buildChannelTabs(const QMap<int, QString>* signalNames);

    Ui_VideoSelectControl* m_ui;
    ManagedSensorInstance* m_sensor;
    const QMap<int, QString>* m_signalNames;
    QMap<QCheckBox*, int> m_checkBoxes;
    int m_channelCount;
};
