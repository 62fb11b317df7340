// SensorParamView: the "Sensor Parameter" page of a plain-text sensor. Each
// parameter that "Get_AllParameters" lists is one table row with its name
// and its setting; a setting is edited in place and sent as "NAME VALUE",
// help is asked for the current row, and every command and answer is shown
// in the answer pane below the table. An error answer ("E", digits, blank)
// puts the setting as last read back into the row.
//
// Threads: GUI thread only; the list is read through DriverCall, sent lines
// go through the acquisition worker while acquisition runs.
#pragma once

#include "General/SorvexPluginWidget.h"

#include <QStringList>

class ManagedSensorInstance;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableWidget;
class QTextEdit;
class QVBoxLayout;
class Ui_SensorParamView;

class SensorParamView : public SorvexPluginWidget {
    Q_OBJECT

public:
    SensorParamView(ManagedSensorInstance* managed, SharedWidgetManager* manager, QWidget* parent = nullptr);
    ~SensorParamView() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override;
    bool usesAcquisition() override { return true; }
    void resume() override;
    void suspend() override;
    void retranslate() override;

    void setRowEditMode(int row, bool editing);
    void beginRowEdit(int row);
    void restoreRow(int row);
    void sendRowValue(int row);
    void requestHelp(int row);

    Ui_SensorParamView* form() const { return m_ui; }
    QLineEdit* valueField(int row) const;
    QPushButton* editSendButton(int row) const;
    const QStringList& parameterNames() const { return m_parameterNames; }
    const QStringList& parameterValues() const { return m_parameterValues; }
    const QString& lastCommand() const { return m_lastCommand; }
    int editRow() const { return m_editRow; }
    bool commandSent() const { return m_commandSent; }

public slots:
    void onInfoWarningAccepted(QString key, QString additionalInfo) override;
    void receiveSensorCommandGenericAnswer(QString command, QString szAnswer);
    void FillParametersList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sendLine(const QString& line);
    int rowOfField(QObject* field) const;

    Ui_SensorParamView* m_ui = nullptr;
    ManagedSensorInstance* m_managed = nullptr;
    QString m_lastCommand;
    QStringList m_parameterNames;
    QStringList m_parameterValues;
    int m_editRow = -1;
    bool m_commandSent = false;
};

class Ui_SensorParamView {
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* verticalLayoutWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QTableWidget* sensorParameterTable = nullptr;
    QPushButton* getAllParamsBtn = nullptr;
    QTextEdit* sensorAnswerTextOut = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
