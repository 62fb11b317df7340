// ParamTableView: the "Parameter Overview" sidebar of the command terminal.
// It lists every parameter of a plain-text sensor (name and current
// setting, read with "Get_AllParameters"); pressing a name or a value puts
// it into the terminal's command line and pressing a name can also ask the
// sensor for help on it through the terminal.
//
// Threads: GUI thread only; the read runs through DriverCall.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QStringList>

class ManagedSensorInstance;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class Ui_ParamTableView;

class ParamTableView : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    ParamTableView(ManagedSensorInstance* managed, QWidget* parent = nullptr);
    ~ParamTableView() override;

    void retranslate() override;
    void readParameters();
    void onCellPressed(int row, int column);

    const QStringList& parameterNames() const { return m_parameterNames; }
    Ui_ParamTableView* form() const { return m_ui; }

    // The lines of a "Get_AllParameters" answer of a plain-text sensor:
    // prompts removed, escaped line breaks made real, split, empty lines
    // dropped.
    static QStringList answerLines(const QString& answer);

signals:
    void setSensorCmdLineEditText(QString text, bool append);
    void sensorHELPCommand(QString command);
    void sendSensorParamList(QStringList names);

public slots:
    void initGuiForSensorType();

private:
    Ui_ParamTableView* m_ui = nullptr;
    ManagedSensorInstance* m_managed = nullptr;
    QStringList m_parameterNames;
};

class Ui_ParamTableView {
public:
    QWidget* sidebarContainer = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* GetInfoPushButton = nullptr;
    QCheckBox* showAutoHelpCheckBox = nullptr;
    QCheckBox* addCellContentCheckBox = nullptr;
    QCheckBox* sortParamscheckBox = nullptr;
    QTableWidget* sensorParameterTable = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};
