#include "Flankpanes/CsvLoadControl/csvloadcontrol.h"

#include "General/StatusBar.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/InterfaceTable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kReplayInterface = 128;
constexpr int kReplaySensorType = 99999;
constexpr int kSpeedAtOnce = 3;
constexpr int kCommandLineDelayMs = 500;

QString csvLoadTr(const char* text)
{
    return QCoreApplication::translate("CsvLoadControl", text);
}

QString csvLoadDefaultFolder()
{
    return UtilityHelper::getAppDataPath(QStringLiteral("Protocols"));
}

}  // namespace

void Ui_CsvLoadControl::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("CsvLoadControl"));
    sidebar->resize(290, 213);
    sidebar->setMinimumWidth(290);
    sidebar->setMaximumSize(290, 16777215);
    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    sidebarContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    label_4 = new QLabel(sidebarContainer);
    label_4->setObjectName(QStringLiteral("label_4"));
    horizontalLayout_5->addWidget(label_4);
    verticalLayout->addLayout(horizontalLayout_5);

    horizontalLayout_6 = new QHBoxLayout();
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    fromPath = new QLineEdit(sidebarContainer);
    fromPath->setObjectName(QStringLiteral("fromPath"));
    fromPath->setEnabled(false);
    fromPath->setMinimumWidth(200);
    horizontalLayout_6->addWidget(fromPath);
    pathButton = new QToolButton(sidebarContainer);
    pathButton->setObjectName(QStringLiteral("pathButton"));
    horizontalLayout_6->addWidget(pathButton);
    verticalLayout->addLayout(horizontalLayout_6);

    expertWidget = new QWidget(sidebarContainer);
    expertWidget->setObjectName(QStringLiteral("expertWidget"));
    verticalLayout_2 = new QVBoxLayout(expertWidget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    expertLayout = new QHBoxLayout();
    expertLayout->setObjectName(QStringLiteral("expertLayout"));
    verticalLayout_3 = new QVBoxLayout();
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(2);
    label_6 = new QLabel(expertWidget);
    label_6->setObjectName(QStringLiteral("label_6"));
    verticalLayout_3->addWidget(label_6);
    playSpeedCombo = new QComboBox(expertWidget);
    playSpeedCombo->setObjectName(QStringLiteral("playSpeedCombo"));
    playSpeedCombo->setMinimumWidth(109);
    playSpeedCombo->addItems({QString(), QString(), QString(), QString()});
    playSpeedCombo->setCurrentIndex(-1);
    verticalLayout_3->addWidget(playSpeedCombo);
    expertLayout->addLayout(verticalLayout_3);
    expertLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    loadFromGivenFileNames = new QPushButton(expertWidget);
    loadFromGivenFileNames->setObjectName(QStringLiteral("loadFromGivenFileNames"));
    loadFromGivenFileNames->setMinimumSize(48, 48);
    loadFromGivenFileNames->setIcon(QIcon(QStringLiteral(":/icons/sorvex_import.svg")));
    loadFromGivenFileNames->setIconSize(QSize(48, 48));
    expertLayout->addWidget(loadFromGivenFileNames);
    verticalLayout_2->addLayout(expertLayout);
    verticalLayout->addWidget(expertWidget);
    verticalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
}

void Ui_CsvLoadControl::retranslateUi(Flankpane* sidebar)
{
    sidebar->setTitle(csvLoadTr("$CsvLoadControl$"));
    label_4->setText(csvLoadTr("$LoadFromFile$"));
    fromPath->setPlaceholderText(csvLoadTr("$pathToFile$"));
    pathButton->setText(QStringLiteral("..."));
    label_6->setText(csvLoadTr("$playSpeed$"));
    playSpeedCombo->setItemText(0, csvLoadTr("$slow$"));
    playSpeedCombo->setItemText(1, csvLoadTr("$normal$"));
    playSpeedCombo->setItemText(2, csvLoadTr("$fast$"));
    playSpeedCombo->setItemText(3, csvLoadTr("$atOnce$"));
    loadFromGivenFileNames->setToolTip(csvLoadTr("$LoadFromFileNames$"));
}

CsvLoadControl::CsvLoadControl(QWidget* parent) : CsvLoadControl(QCoreApplication::arguments(), parent) {}

CsvLoadControl::CsvLoadControl(const QStringList& arguments, QWidget* parent)
    : Flankpane(parent), m_ui(new Ui_CsvLoadControl)
{
    Q_INIT_RESOURCE(csvloadcontrol);
    m_ui->setupUi(this);
    connect(m_ui->pathButton, &QToolButton::clicked, this, &CsvLoadControl::getPathsFromExplorer);
    connect(m_ui->loadFromGivenFileNames, &QPushButton::clicked, this, &CsvLoadControl::onLoadFromFilesClicked);
    connect(m_ui->fromPath, &QLineEdit::textEdited, this, &CsvLoadControl::updateLoadFromFileButton);

    m_expert = QSettings().value(QStringLiteral("csvexpert"), false).toBool();
    if (!m_expert) {
        m_ui->expertWidget->hide();
        m_ui->playSpeedCombo->setCurrentIndex(kSpeedAtOnce);
    } else {
        const int speed = QSettings().value(QStringLiteral("replaySpeed"), 1).toInt();
        m_ui->playSpeedCombo->setCurrentIndex(speed >= 0 && speed < m_ui->playSpeedCombo->count() ? speed : 1);
    }
    setCollapsed(true, false);
    setTouchClickEnabled(true);
    m_ui->loadFromGivenFileNames->setEnabled(false);
    takeCommandLineFile(arguments);
}

CsvLoadControl::~CsvLoadControl()
{
    QSettings().setValue(QStringLiteral("replaySpeed"), m_ui->playSpeedCombo->currentIndex());
}

QString CsvLoadControl::fileFilter()
{
    return csvLoadTr("CSV-Files (*.csv *.txt)");
}

void CsvLoadControl::retranslate()
{
    const QSignalBlocker blocker(m_ui->playSpeedCombo);
    const int speed = m_ui->playSpeedCombo->currentIndex();
    m_ui->retranslateUi(this);
    m_ui->playSpeedCombo->setCurrentIndex(speed);
}

void CsvLoadControl::updateLoadFromFileButton()
{
    m_ui->loadFromGivenFileNames->setEnabled(!m_ui->fromPath->text().isEmpty());
}

QString CsvLoadControl::askForFile(const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(this, title, folder, filter);
}

void CsvLoadControl::getPathsFromExplorer()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("CSVControl"));
    const QString recordings =
        QDir::toNativeSeparators(settings.value(QStringLiteral("FilePath"), csvLoadDefaultFolder()).toString());
    const QString lastLoaded = QDir::toNativeSeparators(settings.value(QStringLiteral("LoadFilePath")).toString());
    QString folder = lastLoaded.isEmpty() ? recordings : lastLoaded;
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        folder = csvLoadDefaultFolder();

    const QString chosen = askForFile(csvLoadTr("$SelectOfflineChannel$"), folder, fileFilter());
    if (chosen.isEmpty())
        return;
    m_ui->fromPath->setText(chosen);
    settings.setValue(QStringLiteral("LoadFilePath"), QFileInfo(chosen).absolutePath());
    if (m_expert)
        updateLoadFromFileButton();
    else
        onLoadFromFilesClicked();
}

void CsvLoadControl::onLoadFromFilesClicked()
{
    const QString path = m_ui->fromPath->text();
    if (!QFileInfo(path).isFile()) {
        StatusBar::instance()->setStatusText(csvLoadTr("$fileNotFound$") + path + QLatin1Char('\''), LogWarning, false,
                                             5000);
        return;
    }
    m_parameters.clear();
    m_parameters.insert(QStringLiteral("IP_SensorType"), kReplaySensorType);
    m_parameters.insert(QStringLiteral("IP_Interface"), NivoraQt::interfaceName(kReplayInterface, false));
    m_parameters.insert(QStringLiteral("IP_InterfaceIdx"), NivoraQt::interfaceIndex(kReplayInterface));
    m_parameters.insert(QStringLiteral("IP_ReplaySpeed"), m_ui->playSpeedCombo->currentIndex());
    m_parameters.insert(QStringLiteral("IP_FilePaths"), path);
    m_sensorInfo = NivoraQt::SensorInfo(m_parameters, 0);
    emit connectDirectly(m_sensorInfo);
}

void CsvLoadControl::takeCommandLineFile(const QStringList& arguments)
{
    const QFileInfo file = UtilityHelper::findFileArgument(arguments, QStringLiteral(".csv"), QStringLiteral("/CSV="));
    if (file.filePath().isEmpty() || !file.isFile())
        return;
    m_ui->fromPath->setText(file.absoluteFilePath());
    QSettings settings;
    settings.beginGroup(QStringLiteral("CSVControl"));
    settings.setValue(QStringLiteral("LoadFilePath"), file.absolutePath());
    QTimer::singleShot(kCommandLineDelayMs, this, &CsvLoadControl::onLoadFromFilesClicked);
}
