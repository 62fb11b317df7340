/*
 * Builds the terminal page's form and carries command lines to the sensor and answers back to the
 * output pane. Typed lines and HELP requests from the parameter table meet in sendSensorCommand(),
 * which queues them on the acquisition stream or sends them directly; the answers of both routes
 * end in receiveSensorCommandGenericAnswer(). The completer's word list grows with entered lines
 * and parameter names, and RefreshCompleterModel() has to run after a change to bring it into the
 * popup. m_commandSent lets suspend() know whether acquisition has to be stopped when the page is
 * left.
 */
#include "Dialogs/Terminal/DebugView.h"

#include "Dialogs/Terminal/genericcommand.h"

#include "DAQ/daqworkersensor.h"
#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/ParamTableView/paramtableview.h"
#include "General/ConnectedSensorInfo.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInstance.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStringListModel>
#include <QVBoxLayout>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initTerminalResources()
{
    Q_INIT_RESOURCE(terminal);
}

namespace {

// Looks the text up in the "DebugView" context, so that the form class, which is no QObject and
// has no tr() of its own, shares the page's translations.
QString debugViewTr(const char* text)
{
    return QCoreApplication::translate("DebugView", text);
}

}  // namespace

// Fills the form's pointers, so the constructor calls it before it touches any of them. The
// widgets end up below the form in Qt's object tree and are deleted with it; the destructor frees
// just the struct that holds the pointers.
void Ui_DebugView::setupUi(QWidget* form)
{
    initTerminalResources();
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("DebugView"));
    form->resize(630, 450);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout_2 = new QVBoxLayout(form);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    splitter = new QSplitter(Qt::Vertical, form);
    splitter->setObjectName(QStringLiteral("splitter"));
    // This upper pane starts empty; onSetDeveloperMode() puts the parameter table into its layout.
    layoutWidget = new QWidget(splitter);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    ParameterTableVerticalLayout = new QVBoxLayout(layoutWidget);
    ParameterTableVerticalLayout->setObjectName(QStringLiteral("ParameterTableVerticalLayout"));
    ParameterTableVerticalLayout->setSpacing(1);
    ParameterTableVerticalLayout->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(layoutWidget);
    sensorAnswerTextOut = new QPlainTextEdit(splitter);
    sensorAnswerTextOut->setObjectName(QStringLiteral("sensorAnswerTextOut"));
    splitter->addWidget(sensorAnswerTextOut);
    verticalLayout->addWidget(splitter);
    verticalLayout_2->addLayout(verticalLayout);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    const QMargins margins = horizontalLayout_2->contentsMargins();
    horizontalLayout_2->setContentsMargins(margins.left(), 0, margins.right(), 0);
    commandLabel = new QLabel(QStringLiteral("->"), form);
    commandLabel->setObjectName(QStringLiteral("commandLabel"));
    commandLabel->setToolTip(QString());
    sensorCmdLineEdit = new QLineEdit(form);
    sensorCmdLineEdit->setObjectName(QStringLiteral("sensorCmdLineEdit"));
    sensorCmdLineEdit->setToolTip(QStringLiteral("Insert space to see all memorized commands"));
    sendCmdPushButton = new QPushButton(form);
    sendCmdPushButton->setObjectName(QStringLiteral("sendCmdPushButton"));
    sendCmdPushButton->setToolTip(
        QStringLiteral("You can use the enter key to send the command to the controller, too."));
    horizontalLayout_2->addWidget(commandLabel);
    horizontalLayout_2->addWidget(sensorCmdLineEdit);
    horizontalLayout_2->addWidget(sendCmdPushButton);
    verticalLayout_2->addLayout(horizontalLayout_2);
    retranslateUi(form);
}

// Sets just the texts that go through the translator, so it can run again after a language change;
// the tool tips are literals set once in setupUi().
void Ui_DebugView::retranslateUi(QWidget* form)
{
    form->setWindowTitle(debugViewTr("Form"));
    sendCmdPushButton->setText(debugViewTr("Send"));
}

// Both pointers may be null. Without a manager no shared sidebar is requested; without a sensor no
// stream is connected, and a typed line takes the direct route, which returns "no answer".
DebugView::DebugView(ManagedSensorInstance* managed, SharedWidgetManager* manager, QWidget* parent)
    : SorvexPluginWidget(manager, parent), m_ui(new Ui_DebugView), m_managed(managed)
{
    m_ui->setupUi(this);
    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    connect(m_ui->sensorCmdLineEdit, &QLineEdit::returnPressed, this, &DebugView::prepareSensorCommand);
    connect(m_ui->sendCmdPushButton, &QPushButton::clicked, this, &DebugView::prepareSensorCommand);
    // QLineEdit emits editingFinished on Enter, after returnPressed, and also when it loses the
    // focus, so a line that was typed but not sent enters the word list as well.
    connect(m_ui->sensorCmdLineEdit, &QLineEdit::editingFinished, this, &DebugView::onEditingFinished);

    if (SignalOutputStream* stream = m_managed ? m_managed->getService<SignalOutputStream>() : nullptr) {
        // The stream takes the queued lines and also delivers their answers. Without these
        // connections the signal sendSensorCommand() emits would reach nobody.
        connect(this, &SorvexPluginWidget::addCommandToGenericToPipeline, stream,
                &SensorService::addServiceCommandToGenericToPipeline);
        connect(stream, &SensorService::forwardServiceCommandGenericAnswer, this,
                &DebugView::receiveSensorCommandGenericAnswer);
        connect(stream, &SensorService::setDeveloperMode, this, &DebugView::onSetDeveloperMode);
    }

    QPlainTextEdit* out = m_ui->sensorAnswerTextOut;
    out->setStyleSheet(QStringLiteral("font-family: Consolas, Lucida Console;"));
    // A dark pane: the answers are light grey and the echoes amber.
    QPalette palette = out->palette();
    palette.setColor(QPalette::Base, QColor(32, 32, 32));
    palette.setColor(QPalette::Text, QColor(240, 240, 240));
    out->setPalette(palette);
    out->setToolTip(QStringLiteral("Shows sensor answers and feedback."));
    out->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    out->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(out, &QWidget::customContextMenuRequested, this, &DebugView::showCustomContextMenu);

    // The words must be in place before the completer is built: it wraps the list in a
    // QStringListModel, the type RefreshCompleterModel() casts to later.
    m_completerWords << QStringLiteral("PRINT") << QStringLiteral("PRINT ALL");
    if (takesHelpCommands())
        m_completerWords << QStringLiteral("HELP") << QStringLiteral("HELP HELP");
    m_completer = new QCompleter(m_completerWords, this);
    // The popup lists all words instead of just those that match the typed prefix.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The words are kept in case-sensitive order, which a case-insensitive
    // binary search would misread: the completer searches them one by one.
    m_completer->setModelSorting(QCompleter::UnsortedModel);
    m_ui->sensorCmdLineEdit->setCompleter(m_completer);

    // The page starts as a plain terminal; the Send button shows up when onSetDeveloperMode(true)
    // arrives.
    m_ui->sendCmdPushButton->hide();
    m_ui->splitter->show();
    m_ui->splitter->setHandleWidth(1);
    m_ui->splitter->setEnabled(true);
    out->setReadOnly(true);
}

DebugView::~DebugView()
{
    // The table goes first, while the form and the page it is connected to still exist. The
    // pointer is null if the table was not created or is already gone, and deleting null does
    // nothing.
    delete m_parameterTable.data();
    delete m_ui;
}

QString DebugView::title()
{
    return debugViewTr("Terminal");
}

QString DebugView::icon()
{
    return QStringLiteral(":icons/Tabbar_terminal.svg");
}

void DebugView::retranslate()
{
    m_ui->retranslateUi(this);
}

// Decides whether HELP words enter the completer and whether the table's HELP requests are
// connected; false without a sensor.
bool DebugView::takesHelpCommands() const
{
    return m_managed && m_managed->sensorInfo().supportsAdditionalParameterInfo();
}

// Clears the flag at each showing of the page, so that suspend() reacts just to commands sent
// since then.
void DebugView::resume()
{
    SorvexPluginWidget::resume();
    m_commandSent = false;
}

// Acts only if a command was sent since the last resume(); a page that was merely looked at leaves
// acquisition as it is. The acquisition sidebar is not kept as a member but looked up among the
// shared widgets, and the first one found is used.
void DebugView::suspend()
{
    if (!m_commandSent || !m_sharedWidgetManager)
        return;
    for (QWidget* shared : m_sharedWidgetManager->sharedWidgets()) {
        if (auto* daq = qobject_cast<DAQControl*>(shared)) {
            daq->startOrStopDAQ(false);
            return;
        }
    }
}

void DebugView::appendHtml(const QString& html)
{
    m_ui->sensorAnswerTextOut->appendHtml(html);
}

// Echoes the line before sending it. The direct route appends its answer before
// sendSensorCommand() returns, so the opposite order would put the answer above its own command. A
// blank line is sent too, as the line end alone.
void DebugView::prepareSensorCommand()
{
    const QString text = m_ui->sensorCmdLineEdit->text().trimmed();
    // Log-in and password arguments are not shown in the clear.
    appendHtml(QStringLiteral("<h5 style=\"color:#F0C000; \">%1</h5>")
                   .arg(DAQWorkerSensor::maskedCommandText(text).toHtmlEscaped()));
    // Base types 20 and 21 get a lone carriage return, others CR LF. Without a sensor the base is
    // 0 and CR LF is used.
    const int base = m_managed && m_managed->sensorInstance() ? m_managed->sensorInstance()->baseSensorType() : 0;
    const QString lineEnd = base == 20 || base == 21 ? QStringLiteral("\r") : QStringLiteral("\r\n");
    sendSensorCommand(text + lineEnd);
    // The line stays for a repeat with Enter, selected, so that the next
    // typed command replaces it instead of running on from its end.
    m_ui->sensorCmdLineEdit->selectAll();
}

// Sends the text as it comes and adds no line end. The flag is set before the route is chosen, so
// that suspend() takes account of queued and direct commands alike.
void DebugView::sendSensorCommand(const QString& cmd)
{
    m_commandSent = true;
    // A type of 0, which also stands for a missing sensor, takes the direct route whatever the
    // stream does.
    const int key = m_managed ? m_managed->sensorInfo().sensorType() : 0;
    // Queued lines reach the sensor only through a running acquisition;
    // without one they go at once.
    if (key != 0 && GenericCommand::acquisitionRuns(m_managed)) {
        emit addCommandToGenericToPipeline(cmd);
        return;
    }
    // The direct route returns its answer, so the slot is called by hand; for a queued line the
    // stream's signal calls the same slot later.
    receiveSensorCommandGenericAnswer(cmd, GenericCommand::sendDirectly(m_managed, cmd));
}

// Escapes the answer before the line ends become break tags; in the opposite order the inserted
// tags would be escaped too and appear as text.
void DebugView::receiveSensorCommandGenericAnswer(QString command, QString szAnswer)
{
    Q_UNUSED(command)
    QString a = szAnswer.trimmed().toHtmlEscaped();
    // The CR LF pair has to be replaced first: if CR and LF were replaced singly, one line end
    // would give two breaks.
    a.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    a.replace(QLatin1String("\n"), QLatin1String("<br/>"));
    a.replace(QLatin1String("\r"), QLatin1String("<br/>"));
    appendHtml(QStringLiteral("<span style=\"color:#F0F0F0; \">%1</span>").arg(a));
    appendHtml(QStringLiteral("<br/>"));
    QScrollBar* bar = m_ui->sensorAnswerTextOut->verticalScrollBar();
    // Set after the appends, which may have raised the maximum, so that the newest answer is in
    // view.
    bar->setValue(bar->maximum());
}

// Serves the table's HELP requests and leaves the line edit alone. The echo comes first here too,
// because a direct answer is appended at once.
void DebugView::prepareSensorHelpCommand(QString szCommand)
{
    // Escaped like a typed line: a parameter name is sensor text.
    appendHtml(QStringLiteral("<h5 style=\"color:#F0C000; \">%1</h5>").arg(szCommand.toHtmlEscaped()) +
               QStringLiteral("<br/>"));
    sendSensorCommand(szCommand);
}

void DebugView::onEditingFinished()
{
    const QString text = m_ui->sensorCmdLineEdit->text();
    // A line carrying a password is not memorised.
    if (DAQWorkerSensor::maskedCommandText(text) != text)
        return;
    // The line is stored untrimmed. Entering the same line twice is harmless, as the refresh
    // removes the second copy.
    m_completerWords << text;
    RefreshCompleterModel();
}

// Takes the parameter names from the table and turns a name X into the word "HELP X". It may be
// called repeatedly, since duplicates are removed; for a sensor without HELP the names are
// ignored.
void DebugView::UpdateCompleterList(QStringList completerWordList)
{
    if (takesHelpCommands()) {
        for (const QString& name : completerWordList)
            m_completerWords << QStringLiteral("HELP %1").arg(name);
    }
    RefreshCompleterModel();
}

// Replaces the strings inside the existing model, so the completer and its settings stay.
// Duplicates are compared by case: "print" and "PRINT" both remain.
void DebugView::RefreshCompleterModel()
{
    m_completerWords.sort(Qt::CaseSensitive);
    m_completerWords.removeDuplicates();
    if (QCompleter* c = m_ui->sensorCmdLineEdit->completer()) {
        if (auto* model = qobject_cast<QStringListModel*>(c->model()))
            model->setStringList(m_completerWords);
    }
}

// With append, "PRINT" in the line and the text "X" give "PRINT X"; otherwise the text replaces
// the line. Appending to an empty line leaves a leading space, which prepareSensorCommand() trims
// off.
void DebugView::fillCommandLineEdit(QString text, bool append)
{
    const QString prefix = append ? QStringLiteral("%1 ").arg(m_ui->sensorCmdLineEdit->text()) : QString();
    m_ui->sensorCmdLineEdit->setText(prefix + text);
}

// Built anew for each opening, so that the enabled states fit the pane at that moment: copying
// needs a selection, the other two actions need some text. The actions are children of the menu
// and are deleted with it.
QMenu* DebugView::createContextMenu()
{
    QPlainTextEdit* out = m_ui->sensorAnswerTextOut;
    if (!out->isVisible())
        return nullptr;
    const bool empty = out->toPlainText().isEmpty();
    const bool selection = out->textCursor().hasSelection();
    auto* menu = new QMenu(out);
    menu->setProperty("showShortcutsInContextMenus", false);
    auto* selectAll = new QAction(debugViewTr("$Select all$"), menu);
    selectAll->setStatusTip(debugViewTr("$Select all$"));
    selectAll->setEnabled(!empty);
    selectAll->setShortcut(QKeySequence::SelectAll);
    connect(selectAll, &QAction::triggered, this, &DebugView::selectAllDebugView);
    auto* copy = new QAction(debugViewTr("$Copy$"), menu);
    copy->setStatusTip(QStringLiteral("Copy selection to clipboard"));
    copy->setEnabled(selection);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &DebugView::copyDebugView);
    auto* clear = new QAction(debugViewTr("$Clear all$"), menu);
    clear->setStatusTip(QStringLiteral("Clear the terminal window"));
    clear->setEnabled(!empty);
    connect(clear, &QAction::triggered, this, &DebugView::clearDebugView);
    menu->addAction(selectAll);
    menu->addSeparator();
    menu->addAction(copy);
    menu->addSeparator();
    menu->addAction(clear);
    return menu;
}

void DebugView::showCustomContextMenu(const QPoint& position)
{
    QMenu* menu = createContextMenu();
    if (!menu)
        return;
    // exec() blocks until the menu closes, so the menu can be deleted right after it. The position
    // arrives in the pane's coordinates and is mapped to the screen for the call.
    menu->exec(m_ui->sensorAnswerTextOut->mapToGlobal(position));
    delete menu;
}

void DebugView::selectAllDebugView()
{
    if (m_ui->sensorAnswerTextOut->isVisible())
        m_ui->sensorAnswerTextOut->selectAll();
}

void DebugView::copyDebugView()
{
    if (m_ui->sensorAnswerTextOut->isVisible())
        m_ui->sensorAnswerTextOut->copy();
}

void DebugView::clearDebugView()
{
    if (m_ui->sensorAnswerTextOut->isVisible())
        m_ui->sensorAnswerTextOut->setPlainText(QString());
}

// May be called repeatedly with either value. The first call creates the table even when the mode
// is off, then hidden; later calls only switch its visibility. A sensor without a table in the
// terminal gets just the Send button.
void DebugView::onSetDeveloperMode(bool bDeveloperMode)
{
    m_developerMode = bDeveloperMode;
    m_ui->sendCmdPushButton->setVisible(bDeveloperMode);
    m_ui->splitter->setEnabled(true);
    m_ui->splitter->setHandleWidth(3);
    if (m_parameterTable) {
        // The table follows the mode like the Send button.
        m_parameterTable->setVisible(bDeveloperMode);
        return;
    }
    if (!m_managed || !m_managed->sensorInfo().hasParameterTableInTerminal())
        return;
    m_parameterTable = new ParamTableView(m_managed, this);
    m_parameterTable->setVisible(bDeveloperMode);
    m_ui->ParameterTableVerticalLayout->addWidget(m_parameterTable);
    m_parameterTable->setCollapsed(false, false);
    connect(m_parameterTable, &ParamTableView::setSensorCmdLineEditText, this, &DebugView::fillCommandLineEdit);
    connect(m_parameterTable, &ParamTableView::sendSensorParamList, this, &DebugView::UpdateCompleterList);
    connect(this, &DebugView::GetSensorParamList, m_parameterTable, &ParamTableView::initGuiForSensorType);
    if (takesHelpCommands())
        connect(m_parameterTable, &ParamTableView::sensorHELPCommand, this, &DebugView::prepareSensorHelpCommand);
    // Has to come last: the signal starts initGuiForSensorType() in the table, and parameter names
    // sent from there reach the completer only if the connections above already exist.
    emit GetSensorParamList();
}
