#include "Flankpanes/ParamTableView/paramtableview.h"

#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInstance.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString paramTableTr(const char* text)
{
    return QCoreApplication::translate("ParamTableView", text);
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const char* text, const char* toolTip, int maxWidth)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setText(QLatin1String(text));
    box->setToolTip(QLatin1String(toolTip));
    box->setMaximumSize(maxWidth, 20);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return box;
}

bool isTicked(const QCheckBox* box)
{
    return box->checkState() != Qt::Unchecked;
}

// A cell label: sensor texts are shown as they are, never as markup.
QLabel* cellLabel(QTableWidget* table, int row, int column, const QString& text, int minWidth)
{
    auto* label = qobject_cast<QLabel*>(table->cellWidget(row, column));
    if (!label) {
        label = new QLabel();
        label->setTextFormat(Qt::PlainText);
        table->setCellWidget(row, column, label);
    }
    label->setText(text);
    label->setMinimumSize(minWidth, 20);
    return label;
}

}  // namespace

void Ui_ParamTableView::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("ParamTableView"));
    sidebar->resize(679, 549);
    sidebar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    sidebar->setMinimumWidth(290);
    sidebar->setMaximumSize(16777215, 16777215);

    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    sidebarContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    gridLayout = new QGridLayout(sidebarContainer);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    const int top = horizontalLayout->contentsMargins().top();
    horizontalLayout->setContentsMargins(0, top, 0, 1);
    GetInfoPushButton = new QPushButton(sidebarContainer);
    GetInfoPushButton->setObjectName(QStringLiteral("GetInfoPushButton"));
    GetInfoPushButton->setToolTip(QStringLiteral("Requests the available parameters from the controller."));
    GetInfoPushButton->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    GetInfoPushButton->setMaximumSize(300, 24);
    horizontalLayout->addWidget(GetInfoPushButton);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(3, horizontalLayout_2->contentsMargins().top(), 3,
                                           horizontalLayout_2->contentsMargins().bottom());
    showAutoHelpCheckBox = makeCheckBox(sidebarContainer, "showAutoHelpCheckBox", "Show parameter help",
                                        "Request help for the parameter if you click on it.", 290);
    addCellContentCheckBox = makeCheckBox(sidebarContainer, "addCellContentCheckBox", "Add content to edit",
                                          "Saves time on typing the command.", 290);
    sortParamscheckBox = makeCheckBox(sidebarContainer, "sortParamscheckBox", "Sort list",
                                      "For quicker review the parameter list can be sorted.", 190);
    horizontalLayout_2->addWidget(showAutoHelpCheckBox);
    horizontalLayout_2->addWidget(addCellContentCheckBox);
    horizontalLayout_2->addWidget(sortParamscheckBox);
    horizontalLayout->addLayout(horizontalLayout_2);
    verticalLayout_2->addLayout(horizontalLayout);

    sensorParameterTable = new QTableWidget(sidebarContainer);
    sensorParameterTable->setObjectName(QStringLiteral("sensorParameterTable"));
    sensorParameterTable->setColumnCount(2);
    sensorParameterTable->setRowCount(20);
    sensorParameterTable->setFont(QFont(QStringLiteral("Courier New"), 8));
    sensorParameterTable->setToolTip(QStringLiteral("Clicking on the cells brings up more help (if checked)."));
    sensorParameterTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    sensorParameterTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sensorParameterTable->setTabKeyNavigation(false);
    sensorParameterTable->setDragDropOverwriteMode(false);
    sensorParameterTable->setDropIndicatorShown(false);
    sensorParameterTable->setAlternatingRowColors(true);
    sensorParameterTable->setSelectionMode(QAbstractItemView::NoSelection);
    sensorParameterTable->setTextElideMode(Qt::ElideLeft);
    sensorParameterTable->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    sensorParameterTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    sensorParameterTable->setGridStyle(Qt::DotLine);
    sensorParameterTable->horizontalHeader()->setMinimumSectionSize(12);
    sensorParameterTable->horizontalHeader()->setDefaultSectionSize(200);
    sensorParameterTable->horizontalHeader()->setStretchLastSection(true);
    sensorParameterTable->verticalHeader()->setMinimumSectionSize(20);
    sensorParameterTable->verticalHeader()->setDefaultSectionSize(22);
    sensorParameterTable->verticalHeader()->setStretchLastSection(false);
    sensorParameterTable->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    sensorParameterTable->setMaximumSize(16777215, 4000);
    verticalLayout_2->addWidget(sensorParameterTable, 10);

    gridLayout_2->addLayout(verticalLayout_2, 0, 0);
    gridLayout->addLayout(gridLayout_2, 0, 0);
    sidebar->setTitle(QStringLiteral("Parameter Overview"));
    sidebar->setToolTip(QString());
    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
}

void Ui_ParamTableView::retranslateUi(Flankpane* sidebar)
{
    Q_UNUSED(sidebar)
    GetInfoPushButton->setText(paramTableTr("Read Parameters from Sensor"));
    addCellContentCheckBox->setText(paramTableTr("Add content to edit"));
}

ParamTableView::ParamTableView(ManagedSensorInstance* managed, QWidget* parent)
    : Flankpane(parent), m_ui(new Ui_ParamTableView), m_managed(managed)
{
    m_ui->setupUi(this);
    const bool help = m_managed && m_managed->sensorInfo().supportsAdditionalParameterInfo();
    m_ui->showAutoHelpCheckBox->setChecked(help);
    m_ui->showAutoHelpCheckBox->setVisible(help);
    m_ui->addCellContentCheckBox->setChecked(true);
    m_ui->sortParamscheckBox->setChecked(true);
    m_ui->sortParamscheckBox->hide();
    connect(m_ui->GetInfoPushButton, &QPushButton::clicked, this, &ParamTableView::readParameters);
    connect(m_ui->sortParamscheckBox, &QCheckBox::clicked, this, &ParamTableView::readParameters);
    connect(m_ui->sensorParameterTable, &QTableWidget::cellPressed, this, &ParamTableView::onCellPressed);
    setCollapsible(false);
    setCollapsed(false, false);
    setTouchClickEnabled(true);
}

ParamTableView::~ParamTableView()
{
    delete m_ui;
}

void ParamTableView::retranslate()
{
    m_ui->retranslateUi(this);
}

QStringList ParamTableView::answerLines(const QString& answer)
{
    QString text = answer;
    text.remove(QStringLiteral("->"));
    text.replace(QStringLiteral("\\r"), QStringLiteral("\r"), Qt::CaseInsensitive);
    text = text.trimmed();
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"), Qt::CaseInsensitive);
    return text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
}

void ParamTableView::readParameters()
{
    QTableWidget* table = m_ui->sensorParameterTable;
    m_parameterNames.clear();
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({QStringLiteral("Parameter name"), QStringLiteral("Current setting")});
    NivoraQt::SensorInstance* sensor = m_managed ? m_managed->sensorInstance() : nullptr;
    if (!sensor)
        return;
    QString answer;
    const QVariantMap parameters{{QStringLiteral("SP_Additional"), 0}};
    const QVariantMap answers{{QStringLiteral("SA_CompleteAnswer"), QVariant::fromValue<QString*>(&answer)}};
    const int result = DriverCall::run([&]() {
        return int(sensor->sendCommandWithParameters(QStringLiteral("Get_AllParameters"), parameters, answers, nullptr,
                                                     NivoraQt::AnswerOnSuccess));
    });
    if (result != 0)
        return;
    QStringList lines = answerLines(answer);
    if (isTicked(m_ui->sortParamscheckBox))
        lines.sort(Qt::CaseSensitive);
    // One row per parameter: lines that name none make no row, and no row
    // of an earlier read stays behind.
    QStringList names;
    QStringList values;
    for (const QString& line : lines) {
        const int blank = line.indexOf(QLatin1Char(' '));
        if (blank < 2)
            continue;
        names << line.left(blank).trimmed();
        values << line.mid(blank);
    }
    table->setRowCount(0);
    table->setRowCount(names.size());
    const int height = table->verticalHeader()->defaultSectionSize();
    for (int r = 0; r < names.size(); ++r) {
        table->setRowHeight(r, height);
        cellLabel(table, r, 0, names.at(r), 100);
        cellLabel(table, r, 1, values.at(r), 300);
    }
    m_parameterNames = names;
}

void ParamTableView::onCellPressed(int row, int column)
{
    auto* label = qobject_cast<QLabel*>(m_ui->sensorParameterTable->cellWidget(row, column));
    if (!label)
        return;
    const QString text = label->text();
    if (column == 0) {
        if (isTicked(m_ui->addCellContentCheckBox))
            emit setSensorCmdLineEditText(text, false);
        if (isTicked(m_ui->showAutoHelpCheckBox))
            emit sensorHELPCommand(QStringLiteral("HELP ") + text + QStringLiteral("\r\n"));
    } else if (isTicked(m_ui->addCellContentCheckBox)) {
        emit setSensorCmdLineEditText(text, true);
    }
}

void ParamTableView::initGuiForSensorType()
{
    readParameters();
    emit sendSensorParamList(QStringList(m_parameterNames));
}
