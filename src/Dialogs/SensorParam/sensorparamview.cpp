/*
 * Lists the controller's parameters in a table, lets the user edit one row at a time and sends the
 * result as a text command. FillParametersList() rebuilds the table and two lists,
 * m_parameterNames and m_parameterValues, which share the table's row index. Edits start from the
 * row button, a double click or Return, and all pass through beginRowEdit() and setRowEditMode().
 * Commands leave through sendLine(), queued or direct, and both kinds of answer end in
 * receiveSensorCommandGenericAnswer(), which accepts only the answer to the last command and puts
 * the edited row back on an error.
 */
#include "Dialogs/SensorParam/sensorparamview.h"

#include "Dialogs/Terminal/genericcommand.h"

#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/ParamTableView/paramtableview.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initSensorParamResources()
{
    // Registers the compiled-in resources by hand, which is needed when they are linked from a
    // static library, where the linker may drop the automatic registration.
    Q_INIT_RESOURCE(sensorparam);
}

namespace {

// The two styles show whether a row is read-only or being edited; setRowEditMode() swaps them.
const char kDisplayStyle[] = "QLineEdit{background-color: rgba(240, 240, 240, 100);}";
const char kEditStyle[] = "QLineEdit{background-color: rgba(255, 255, 255, 100);}";

// Looks texts up under one fixed context, so the form struct and the view share their
// translations.
QString paramViewTr(const char* text)
{
    return QCoreApplication::translate("SensorParamView", text);
}

// Covers both the main Return key and Enter on the keypad. The event type is checked first,
// because the cast is valid only for key events.
bool isReturn(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// Creates the widgets with the form or one of its children as parent, so Qt deletes them with the
// form and the struct holds plain pointers only.
void Ui_SensorParamView::setupUi(QWidget* form)
{
    initSensorParamResources();
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("SensorParamView"));
    form->resize(579, 604);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout_2 = new QVBoxLayout(form);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    const QMargins m = verticalLayout_2->contentsMargins();
    verticalLayout_2->setContentsMargins(m.left(), m.top(), m.right(), 9);
    splitter = new QSplitter(Qt::Vertical, form);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(3);

    verticalLayoutWidget = new QWidget(splitter);
    verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
    verticalLayout = new QVBoxLayout(verticalLayoutWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(verticalLayoutWidget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(0, 0, 557, 473);
    horizontalLayout = new QHBoxLayout(scrollAreaWidgetContents);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    sensorParameterTable = new QTableWidget(scrollAreaWidgetContents);
    QTableWidget* t = sensorParameterTable;
    t->setObjectName(QStringLiteral("sensorParameterTable"));
    t->setFont(QFont(QStringLiteral("Courier New"), 8));
    t->setToolTip(QStringLiteral("Clicking on the command names brings up more help."));
    t->setFrameShape(QFrame::NoFrame);
    t->setLineWidth(0);
    // The table's own cell editors stay off; values are edited in the line edits that
    // FillParametersList() places into the cells.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setTabKeyNavigation(true);
    t->setDropIndicatorShown(false);
    t->setAlternatingRowColors(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setTextElideMode(Qt::ElideLeft);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setGridStyle(Qt::DotLine);
    t->horizontalHeader()->setMinimumSectionSize(12);
    t->horizontalHeader()->setDefaultSectionSize(200);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setMinimumSectionSize(20);
    t->verticalHeader()->setDefaultSectionSize(22);
    t->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    t->setMaximumSize(2000, 4000);
    horizontalLayout->addWidget(t);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);

    getAllParamsBtn = new QPushButton(verticalLayoutWidget);
    getAllParamsBtn->setObjectName(QStringLiteral("getAllParamsBtn"));
    getAllParamsBtn->setToolTip(QStringLiteral("Refreshes the parameter table"));
    verticalLayout->addWidget(getAllParamsBtn);
    splitter->addWidget(verticalLayoutWidget);

    sensorAnswerTextOut = new QTextEdit(splitter);
    sensorAnswerTextOut->setObjectName(QStringLiteral("sensorAnswerTextOut"));
    sensorAnswerTextOut->setMinimumHeight(80);
    sensorAnswerTextOut->setFont(QFont(QStringLiteral("Consolas")));
    sensorAnswerTextOut->setToolTip(QStringLiteral("Displays the controller answers"));
    sensorAnswerTextOut->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    splitter->addWidget(sensorAnswerTextOut);
    verticalLayout_2->addWidget(splitter);
    retranslateUi(form);
}

void Ui_SensorParamView::retranslateUi(QWidget* form)
{
    form->setWindowTitle(paramViewTr("Form"));
    getAllParamsBtn->setText(paramViewTr("Update controller parameter list"));
}

// Wires the view to the sensor's command stream, if there is one. A missing instance, manager or
// stream is skipped, and the table stays empty and hidden.
SensorParamView::SensorParamView(ManagedSensorInstance* managed, SharedWidgetManager* manager, QWidget* parent)
    : SorvexPluginWidget(manager, parent), m_ui(new Ui_SensorParamView), m_managed(managed)
{
    m_ui->setupUi(this);
    // Shown again by FillParametersList() once it has at least one row.
    m_ui->sensorParameterTable->hide();
    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    if (SignalOutputStream* stream = m_managed ? m_managed->getService<SignalOutputStream>() : nullptr) {
        // The two connections form a loop: lines go into the stream's queue, and its answers come
        // back to the view. The stream may also deliver answers to other commands, which the
        // receiver filters out.
        connect(this, &SorvexPluginWidget::addCommandToGenericToPipeline, stream,
                &SensorService::addServiceCommandToGenericToPipeline);
        connect(stream, &SensorService::forwardServiceCommandGenericAnswer, this,
                &SensorParamView::receiveSensorCommandGenericAnswer);
    }
    connect(m_ui->getAllParamsBtn, &QPushButton::clicked, this, &SensorParamView::FillParametersList);
    m_ui->sensorAnswerTextOut->setReadOnly(true);
    QTableWidget* table = m_ui->sensorParameterTable;
    if (m_managed && m_managed->sensorInfo().supportsAdditionalParameterInfo()) {
        // Moving to another cell asks the sensor for help on that row, so code that sets the
        // current cell can cause a command to be sent.
        connect(
            table, &QTableWidget::currentCellChanged, table, [this](int row, int, int, int) { requestHelp(row); },
            Qt::DirectConnection);
    }
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { beginRowEdit(row); });
    // Lets eventFilter() see Return while the table has the focus.
    table->installEventFilter(this);
}

SensorParamView::~SensorParamView()
{
    // Frees only the struct; the widgets it points to are children of the view and go with it.
    delete m_ui;
}

QString SensorParamView::title()
{
    return paramViewTr("Sensor Parameter");
}

QString SensorParamView::icon()
{
    return QStringLiteral(":icons/Tabbar_edit.svg");
}

void SensorParamView::retranslate()
{
    m_ui->getAllParamsBtn->setText(paramViewTr("Update controller parameter list"));
}

// Reads the parameters again each time the page is shown, since they may have changed meanwhile,
// and starts a new period for m_commandSent.
void SensorParamView::resume()
{
    SorvexPluginWidget::resume();
    m_commandSent = false;
    FillParametersList();
}

// Acts only if a command, a help request included, was sent since the last resume(). Then the
// first DAQControl among the shared widgets gets startOrStopDAQ(false); otherwise the acquisition
// is left as it is.
void SensorParamView::suspend()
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

// Trigger and synchronisation changes reported under this key lead to a new reading, but only
// while the page is shown; a hidden page catches up in resume().
void SensorParamView::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    if (key == QLatin1String("QtSorvex") && isPageShown() &&
        (additionalInfo == QLatin1String("trigger") || additionalInfo == QLatin1String("sync") ||
         additionalInfo == QLatin1String("triggerSync")))
        FillParametersList();
}

// Asks for all parameters at once and builds one row per usable line. Without a sensor, terminal
// support or an answer it returns early and leaves the present table as it was.
void SensorParamView::FillParametersList()
{
    if (!m_managed || !m_managed->sensorInfo().supportsTerminal())
        return;
    NivoraQt::SensorInstance* sensor = m_managed->sensorInstance();
    if (!sensor)
        return;
    QString answer;
    const QVariantMap parameters{{QStringLiteral("SP_Additional"), 0}};
    // The driver gets a pointer to the local string and writes the answer into it, so answer must
    // live until run() has returned.
    const QVariantMap answers{{QStringLiteral("SA_CompleteAnswer"), QVariant::fromValue<QString*>(&answer)}};
    DriverCall::run([&]() {
        return int(sensor->sendCommandWithParameters(QStringLiteral("Get_AllParameters"), parameters, answers, nullptr,
                                                     NivoraQt::AnswerOnSuccessOrWarning));
    });
    if (answer.isEmpty())
        return;
    QTableWidget* table = m_ui->sensorParameterTable;
    // Emptied before the rows are removed: removing them can move the current cell, and
    // requestHelp() then finds no name and sends nothing.
    m_parameterNames.clear();
    m_parameterValues.clear();
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({QStringLiteral("Parameter name"), QStringLiteral("Action")});
    table->setRowCount(0);
    QStringList lines = ParamTableView::answerLines(answer);
    lines.sort(Qt::CaseSensitive);
    // The rows keep the header's height; one pixel would hide them.
    const int height = table->verticalHeader()->defaultSectionSize();
    for (const QString& line : lines) {
        const int blank = line.indexOf(QLatin1Char(' '));
        // Skips lines without a blank (-1) and names shorter than two characters. "AB 5" has its
        // blank at 2 and is kept, "A 5" has it at 1 and is dropped.
        if (blank < 2)
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        table->setRowHeight(row, height);
        const QString name = line.left(blank).trimmed();
        // Keeps the separating blank, so "AB 5" gives the value " 5"; sendRowValue() trims it
        // before sending.
        const QString value = line.mid(blank);
        // Both lists grow only together with a new row, which keeps their indexes equal to the row
        // numbers even when lines are skipped.
        m_parameterNames << name;
        m_parameterValues << value;
        auto* label = new QLabel();
        label->setTextFormat(Qt::PlainText);
        label->setText(name);
        table->setCellWidget(row, 0, label);

        auto* cell = new QWidget();
        cell->setContentsMargins(0, 0, 0, 0);
        auto* box = new QHBoxLayout(cell);
        box->setContentsMargins(0, 0, 0, 0);
        auto* field = new QLineEdit(cell);
        field->setObjectName(QStringLiteral("parameterEdit"));
        field->setText(value);
        field->setTextMargins(0, 0, 0, 0);
        field->setMinimumSize(300, 20);
        field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        field->adjustSize();
        field->setReadOnly(true);
        // Mouse presses and Return in the field go through eventFilter() first.
        field->installEventFilter(this);
        field->setStyleSheet(QLatin1String(kDisplayStyle));
        auto* button = new QPushButton(QStringLiteral("Edit"), cell);
        button->setObjectName(QStringLiteral("EditSendButton"));
        button->setCheckable(true);
        button->setMinimumSize(100, 20);
        button->setMaximumSize(120, 40);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        box->addWidget(field);
        box->addWidget(button);
        table->setCellWidget(row, 1, cell);
        // The row number is captured by value. That holds because rows are only appended and the
        // table is always rebuilt as a whole; sorting or inserting rows would make the buttons act
        // on the wrong line.
        connect(button, &QPushButton::toggled, this, [this, row](bool checked) {
            if (checked) {
                beginRowEdit(row);
                m_ui->sensorParameterTable->setCurrentCell(row, 1);
            } else {
                // Leaving edit mode does not touch the text, so sendRowValue() still reads what
                // the user entered.
                setRowEditMode(row, false);
                sendRowValue(row);
            }
        });
    }
    if (table->rowCount() > 0)
        table->show();
}

// Gives null for a row that does not exist, such as the -1 of a table without a current row;
// eventFilter() relies on this.
QLineEdit* SensorParamView::valueField(int row) const
{
    QWidget* cell = m_ui->sensorParameterTable->cellWidget(row, 1);
    return cell ? cell->findChild<QLineEdit*>(QStringLiteral("parameterEdit")) : nullptr;
}

QPushButton* SensorParamView::editSendButton(int row) const
{
    QWidget* cell = m_ui->sensorParameterTable->cellWidget(row, 1);
    return cell ? cell->findChild<QPushButton*>(QStringLiteral("EditSendButton")) : nullptr;
}

void SensorParamView::setRowEditMode(int row, bool editing)
{
    QTableWidget* table = m_ui->sensorParameterTable;
    if (row < 0 || row >= table->rowCount())
        return;
    // Changing the focus can scroll the table, so the position is saved here and restored at the
    // end.
    const int scroll = table->verticalScrollBar()->value();
    QLineEdit* field = valueField(row);
    QPushButton* button = editSendButton(row);
    if (field && button) {
        field->setReadOnly(!editing);
        if (editing) {
            field->setStyleSheet(QLatin1String(kEditStyle));
            button->setText(QStringLiteral("Send"));
            field->setFocus();
            field->selectAll();
        } else {
            field->setStyleSheet(QLatin1String(kDisplayStyle));
            button->setText(QStringLiteral("Edit"));
            // Gives the keyboard back to the table, so the next Return acts on the current row.
            table->setFocus();
        }
        // The toggled signal must not fire here: its handler starts an edit or sends the row, so
        // switching the display would itself send a command. The former blocking state is put back
        // afterwards.
        const bool blocked = button->blockSignals(true);
        button->setChecked(editing);
        button->blockSignals(blocked);
    }
    table->verticalScrollBar()->setValue(scroll);
}

// Keeps at most one row in edit mode. If row 2 is open and row 5 is started, row 2 first goes back
// to its listed value and its unsent text is lost. Starting the same row again keeps its text.
void SensorParamView::beginRowEdit(int row)
{
    if (m_editRow != -1 && m_editRow != row)
        restoreRow(m_editRow);
    // Stays set after sending, because an error answer arrives later and needs to know which row
    // to put back.
    m_editRow = row;
    setRowEditMode(row, true);
}

// Ends the edit and shows the value from the last reading. The row is checked against the list as
// well as the table, since the text comes from the list.
void SensorParamView::restoreRow(int row)
{
    if (row < 0 || row >= m_ui->sensorParameterTable->rowCount() || row >= m_parameterValues.size())
        return;
    setRowEditMode(row, false);
    if (QLineEdit* field = valueField(row))
        field->setText(m_parameterValues.at(row));
}

void SensorParamView::sendLine(const QString& line)
{
    // Has to be set before sending: a direct answer is delivered within this call and is compared
    // with it.
    m_lastCommand = line;
    m_commandSent = true;
    // Queued lines reach the sensor only through a running acquisition.
    if (GenericCommand::acquisitionRuns(m_managed)) {
        emit addCommandToGenericToPipeline(line);
        return;
    }
    // Without an acquisition the answer is the return value and is passed on by hand, so both ways
    // share the same display and error handling.
    receiveSensorCommandGenericAnswer(line, GenericCommand::sendDirectly(m_managed, line));
}

// Sends name and current field text as one command line, for example "RATE 5" plus line end for
// the name "RATE" and the text " 5".
void SensorParamView::sendRowValue(int row)
{
    QTableWidget* table = m_ui->sensorParameterTable;
    if (row < 0 || row >= table->rowCount())
        return;
    m_ui->sensorAnswerTextOut->clear();
    auto* label = qobject_cast<QLabel*>(table->cellWidget(row, 0));
    QLineEdit* field = valueField(row);
    const QString name = label ? label->text().trimmed() : QString();
    const QString value = field ? field->text().trimmed() : QString();
    // Both texts are passed to a single arg() call, so a percent sign followed by a digit in the
    // value is not taken for a placeholder.
    const QString line = QStringLiteral("%1 %2\r\n").arg(name, value);
    // The echo goes first: a direct answer follows it at once.
    m_ui->sensorAnswerTextOut->append(
        QStringLiteral("<h5 style=\"color:#F0C000; \">%1</h5>").arg(line.trimmed().toHtmlEscaped()));
    sendLine(line);
}

// Clears the output in any case, then sends HELP with the row's name, if the row has one.
void SensorParamView::requestHelp(int row)
{
    m_ui->sensorAnswerTextOut->clear();
    if (row < 0 || row >= m_parameterNames.size())
        return;
    const QString line = QStringLiteral("HELP %1\r\n").arg(m_parameterNames.at(row));
    m_ui->sensorAnswerTextOut->append(
        QStringLiteral("<h5 style=\"color:#C05000; \">%1</h5>").arg(line.toHtmlEscaped()));
    sendLine(line);
}

// Shows an answer as HTML. Answers whose command is not exactly the last line sent, line end
// included, are dropped, so a late answer cannot appear under a newer command.
void SensorParamView::receiveSensorCommandGenericAnswer(QString command, QString szAnswer)
{
    if (command != m_lastCommand)
        return;
    QString text = szAnswer.trimmed().toHtmlEscaped();
    // Escaping has already turned the prompt "->" into "-&gt;", so that form is searched for. The
    // variant with a line break goes first; otherwise the break would remain as an empty line.
    // "E20 text\r\n->" ends up as "E20 text".
    text.remove(QStringLiteral("\r\n-&gt;"));
    text.remove(QStringLiteral("-&gt;"));
    text = text.trimmed();
    // The pair is replaced before the single characters, or each line end would become two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    text.replace(QLatin1String("\n"), QLatin1String("<br/>"));
    text.replace(QLatin1String("\r"), QLatin1String("<br/>"));
    m_ui->sensorAnswerTextOut->append(QStringLiteral("<span style=\"color:#303030; \">%1</span>").arg(text));
    m_ui->sensorAnswerTextOut->verticalScrollBar()->setValue(0);
    // Matches an E, optional digits and a blank at the very start: "E20 text" is an error, while
    // "ERROR 1" and an E20 on a later line are not.
    static const QRegularExpression kError(QStringLiteral("^E\\d* "));
    if (kError.match(text).hasMatch() && m_editRow != -1)
        restoreRow(m_editRow);
}

// Finds the row by comparing pointers; -1 means the object is not a value field of the present
// table.
int SensorParamView::rowOfField(QObject* field) const
{
    QTableWidget* table = m_ui->sensorParameterTable;
    for (int row = 0; row < table->rowCount(); ++row)
        if (valueField(row) == field)
            return row;
    return -1;
}

bool SensorParamView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Everything but mouse presses, double clicks and Return goes straight to the base class, as
    // filters see every event of the watched widgets.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && !isReturn(event))
        return SorvexPluginWidget::eventFilter(watched, event);
    QTableWidget* table = m_ui->sensorParameterTable;
    if (watched == table) {
        if (isReturn(event)) {
            const int row = table->currentRow();
            if (QLineEdit* field = valueField(row)) {
                // Return alternates between the two states: a read-only row is opened for editing,
                // an open one is closed and sent.
                if (!field->isReadOnly()) {
                    setRowEditMode(row, false);
                    sendRowValue(row);
                } else {
                    beginRowEdit(row);
                }
            }
        }
    } else if (auto* field = qobject_cast<QLineEdit*>(watched)) {
        const int row = rowOfField(field);
        if (row >= 0) {
            if (type == QEvent::MouseButtonPress) {
                // The cell is set only when the row differs, since a cell change can send a help
                // request and clear the answer.
                if (table->currentRow() != row)
                    table->setCurrentCell(row, 1);
                // A single press on a read-only field selects the row but leaves the keyboard with
                // the table.
                if (field->isReadOnly())
                    table->setFocus();
            } else if (field->isReadOnly()) {
                // Reached by a double click or Return. Return in a field that is already open is
                // not handled here: QLineEdit ignores the key, so it travels up to the table,
                // whose branch above sends the row.
                beginRowEdit(row);
            }
        }
    }
    // The handled events are not swallowed here; the base class decides whether they go on to the
    // widget.
    return SorvexPluginWidget::eventFilter(watched, event);
}
