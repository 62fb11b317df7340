// DebugView: the "Terminal" page. The user types plain-text command lines;
// each is echoed into the output pane and sent to the sensor, through the
// acquisition worker while acquisition runs or at once as "Cmd_Generic"
// otherwise, and the answer is appended below the echo. A completer offers
// "PRINT", "PRINT ALL", the HELP words, the lines entered before and HELP
// for every parameter of the sensor. In developer mode the page shows a
// Send button and, where the catalogue asks for it, the parameter table
// sidebar above the output.
//
// Threads: GUI thread only; answers of the acquisition route arrive as
// queued signals of the acquisition stream.
#pragma once

#include "General/SorvexPluginWidget.h"

#include <QPointer>
#include <QStringList>

class ManagedSensorInstance;
#include "Flankpanes/ParamTableView/paramtableview.h"
class QCompleter;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class Ui_DebugView;

class DebugView : public SorvexPluginWidget {
    Q_OBJECT

public:
    DebugView(ManagedSensorInstance* managed, SharedWidgetManager* manager, QWidget* parent = nullptr);
    ~DebugView() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override;
    bool usesAcquisition() override { return true; }
    void resume() override;
    void suspend() override;
    void retranslate() override;

    void sendSensorCommand(const QString& cmd);
    void RefreshCompleterModel();
    // The output pane's context menu (not yet shown); null while the pane
    // is hidden. The caller owns it.
    QMenu* createContextMenu();

    Ui_DebugView* form() const { return m_ui; }
    QCompleter* completer() const { return m_completer; }
    const QStringList& completerWords() const { return m_completerWords; }
    ParamTableView* parameterTable() const { return m_parameterTable; }
    bool commandSent() const { return m_commandSent; }

signals:
    void GetSensorParamList();

public slots:
    void UpdateCompleterList(QStringList completerWordList);
    void onEditingFinished();
    void receiveSensorCommandGenericAnswer(QString command, QString szAnswer);
    void prepareSensorHelpCommand(QString szCommand);
    void prepareSensorCommand();
    void fillCommandLineEdit(QString text, bool append);
    void showCustomContextMenu(const QPoint& position);
    void selectAllDebugView();
    void copyDebugView();
    void clearDebugView();
    void onSetDeveloperMode(bool bDeveloperMode);

private:
    bool takesHelpCommands() const;
    void appendHtml(const QString& html);

    Ui_DebugView* m_ui = nullptr;
    ManagedSensorInstance* m_managed = nullptr;
    bool m_developerMode = false;
    bool m_commandSent = false;
    QPointer<ParamTableView> m_parameterTable;
    QStringList m_completerWords;
    QCompleter* m_completer = nullptr;
};

class Ui_DebugView {
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* layoutWidget = nullptr;
    QVBoxLayout* ParameterTableVerticalLayout = nullptr;
    QPlainTextEdit* sensorAnswerTextOut = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* commandLabel = nullptr;
    QLineEdit* sensorCmdLineEdit = nullptr;
    QPushButton* sendCmdPushButton = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
