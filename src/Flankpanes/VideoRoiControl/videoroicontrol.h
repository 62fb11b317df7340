// VideoRoiControl: the sidebar of the video page in which the evaluation
// ranges (regions) and the threshold of every video channel are edited in
// percent, one tab per channel. Region 0 is always in use; further regions
// are switched on and off with their buttons. The sidebar never talks to
// the sensor: edits and applies go out as signals, the page puts the
// sensor's values back in through the setters (without echo).
//
// Tabs and widgets are built once from the sensor's channel count, region
// parameter list and threshold support; every look-up by object name
// tolerates a missing widget.
//
// Threads: GUI thread only.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

class ManagedSensorInstance;
class QDoubleSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace NivoraQt {
class SensorInstance;
}

struct Ui_VideoRoiControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* tab = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QWidget* tab_2 = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class VideoRoiControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    VideoRoiControl(ManagedSensorInstance* sensor, QWidget* parent = nullptr);
    ~VideoRoiControl() override;

    void setApplyButtonEnabled(bool enabled, int channelIndex);
    // Shows the values without emitting anything; pairs beyond the
    // channel's regions are ignored.
    void setRoiValues(const QVector<QPair<double, double>>& roiValues, int channelIndex);
    void setThresholdValue(double threshold, int channelIndex);
    void retranslate() override;

    Ui_VideoRoiControl* form() const { return m_ui; }

signals:
    void applyNewRoiValues(QVector<QPair<double, double>> roiValues, int channelIndex = 0);
    void roiValuesChangedInGui(QVector<QPair<double, double>> roiValues, int channelIndex = 0);
    void applyNewThresholdValue(double threshold, int channelIndex = 0);
    void channelChanged(int channel);

public slots:
    void setChannel(int channelIndex);
    void onActivateRoi(int roiIndex, int channelIndex = 0);
    void onDeactivateRoi(int roiIndex, int channelIndex = 0);

private slots:
    void onMinMaxRoiChanged(bool apply, int channelIndex = 0);
    void onThresholdChanged(QDoubleSpinBox* thresholdSpin, int channelIndex = 0);

private:
    NivoraQt::SensorInstance* sensor() const;
    void buildChannelTabs();
    // Remembers the untranslated text of a widget; number < 1: no "%1".
    void registerText(QWidget* widget, const char* source, int number);
    QString registeredText(const QString& objectName) const;
    template <typename T>
    T* find(const QString& objectName) const;

    Ui_VideoRoiControl* m_ui;
    ManagedSensorInstance* m_sensor;
    QMap<QString, QPair<QString, int>> m_texts;
};
