// FinderResultWidget: one entry of the finder's result list, a framed panel
// for one found sensor: picture, name, where it is connected, its type name,
// serial number and software version, on demand every reported parameter,
// and the actions that fit the sensor (open it, add it to the multi-sensor
// group, its web interface, IP or serial configuration, PROFINET blink).
// Works on the managed instance the page made for the result and on a copy
// of its description taken at construction.
//
// Threads: GUI thread only.
#pragma once

#include "NivoraQt/SensorInfo.h"

#include <QFrame>
#include <QIcon>
#include <QScopedPointer>
#include <QTimer>

class ManagedSensorInstance;
class QCheckBox;
class QCommandLinkButton;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QWidget;

struct Ui_FinderResultWidget {
    QWidget* horizontalWidget = nullptr;
    QGridLayout* gridLayout_1 = nullptr;
    QLabel* labelName = nullptr;
    QLabel* labelInterface = nullptr;
    QCheckBox* checkBoxBlinkLED = nullptr;
    QToolButton* btnShowAllParams = nullptr;
    QFrame* line = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* labelImage = nullptr;
    QStackedWidget* stackParams = nullptr;
    QWidget* page = nullptr;
    QGroupBox* gbParameters = nullptr;
    QCheckBox* cbAddToMultiDAQ = nullptr;
    QWidget* page_2 = nullptr;
    QGroupBox* gbRawParams = nullptr;
    QCommandLinkButton* btnShowDaq = nullptr;
    QCommandLinkButton* btnOpenWebPage = nullptr;
    QLabel* baudRateInfoLabel = nullptr;
    QCommandLinkButton* btnIpConfig = nullptr;
    QCommandLinkButton* configureSerial = nullptr;

    void setupUi(QFrame* frame);
    void retranslateUi(QFrame* frame);
};

class FinderResultWidget : public QFrame {
    Q_OBJECT

public:
    FinderResultWidget(ManagedSensorInstance* managedInstance, QWidget* parent = nullptr);
    ~FinderResultWidget() override;

    NivoraQt::SensorInfo sensorInfo() const { return m_info; }
    bool isInMultiSensorDAQ() const;
    void setAddToMultiSensorEnabled(bool enabled, const QString& reason);
    void openForDaq();
    void retranslate();

    ManagedSensorInstance* managedInstance() const { return m_managedInstance; }
    Ui_FinderResultWidget* form() const { return m_ui.data(); }
    QTableWidget* rawTable() const { return m_rawTable; }
    QGridLayout* parameterGrid() const { return m_parameterGrid; }
    bool canOpenForDaq() const;
    // The selected raw rows as "name=value " pairs on one line.
    QString selectedRawText() const;
    void copyRawSelection();
    QTimer* blinkTimer() { return &m_blinkTimer; }

    // The interface text of a description; network addresses become a link
    // only when they are an IP literal, everything else is escaped.
    static QString interfaceText(const NivoraQt::SensorInfo& info, int webSupport);

signals:
    void sensorAddedToMultiSensor(ManagedSensorInstance& sensor, NivoraQt::SensorInfo sensorInfo);
    void enableLogging(bool enable);
    void startMultiModeDAQButtonPressed();

public slots:
    void onTunnelOpened();
    void onTunnelClosed();
    void onAddToMultiDAQToggled(bool selected);
    void onClearMultiSensorMode();
    void onStartMultiModeDAQButtonPressed();
    void onSensorConnected();
    void onSensorDisconnected();
    void onExpertModeEnabled(bool expertModeEnabled);

private:
    void sendProfinetSignal();
    void updateBinaryModeHint();
    void onWebButtonClicked();
    void onBrowserClosed();
    void runConfiguration(bool serial);
    void onShowAllParamsToggled(bool checked);
    void fillRawParameters();
    void updateNameAndInterface();
    void fillParameterRows();
    void addParameterRows(const QString& key, int row);
    void updateAddToMultiSensorText(bool selected);
    void clearParameterGrid();
    void requestOpen();

    QScopedPointer<Ui_FinderResultWidget> m_ui;
    ManagedSensorInstance* m_managedInstance = nullptr;
    NivoraQt::SensorInfo m_info;
    QGridLayout* m_parameterGrid = nullptr;
    QTableWidget* m_rawTable = nullptr;
    QIcon m_sensorIcon;
    QIcon m_webButtonIcon;
    QTimer m_blinkTimer;
    QString m_localAdapterDescription;
    QString m_localPhysicalAddress;
    QString m_macAddress;
    bool m_connected = false;
    bool m_expertMode = false;
};
