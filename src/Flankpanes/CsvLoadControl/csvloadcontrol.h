// CsvLoadControl: the sidebar of the sensor-search page that picks a CSV
// recording for replay. A chosen file (or one named on the command line
// with "/CSV=") becomes a connection request for the replay pseudo-sensor
// (type 99999 on the interface "Protocol") carrying the file path and the
// replay speed; the sidebar never reads the file itself. Without the
// "csvexpert" setting the replay is requested as soon as a file is chosen,
// at once ("$atOnce$"); in expert mode the user picks the speed and starts
// it with "loadFromGivenFileNames".
//
// Threads: GUI thread only.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include "NivoraQt/SensorInfo.h"

#include <QScopedPointer>
#include <QStringList>
#include <QVariantMap>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

struct Ui_CsvLoadControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QLabel* label_4 = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QLineEdit* fromPath = nullptr;
    QToolButton* pathButton = nullptr;
    QWidget* expertWidget = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* expertLayout = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* label_6 = nullptr;
    QComboBox* playSpeedCombo = nullptr;
    QPushButton* loadFromGivenFileNames = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class CsvLoadControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    // Looks for "/CSV=" in the program's arguments.
    explicit CsvLoadControl(QWidget* parent = nullptr);
    // The same with the given arguments (program path first).
    CsvLoadControl(const QStringList& arguments, QWidget* parent);
    ~CsvLoadControl() override;

    void retranslate() override;

    bool isExpertMode() const { return m_expert; }
    const NivoraQt::SensorInfo& sensorInfo() const { return m_sensorInfo; }
    Ui_CsvLoadControl* form() const { return m_ui.data(); }

    // The open-file dialog's filter: blank-separated patterns, which Qt on
    // this platform matches.
    static QString fileFilter();

signals:
    void connectDirectly(NivoraQt::SensorInfo sensorInfo);
    void playSpeedChanged(int playSpeed);

private slots:
    void updateLoadFromFileButton();
    void getPathsFromExplorer();
    void onLoadFromFilesClicked();

protected:
    // The modal file dialog; tests answer in its place.
    virtual QString askForFile(const QString& title, const QString& folder, const QString& filter);

private:
    void takeCommandLineFile(const QStringList& arguments);

    QScopedPointer<Ui_CsvLoadControl> m_ui;
    NivoraQt::SensorInfo m_sensorInfo;
    QVariantMap m_parameters;
    bool m_expert = false;
};
