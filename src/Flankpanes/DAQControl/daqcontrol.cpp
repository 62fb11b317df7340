#include "Flankpanes/DAQControl/daqcontrol.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

static void initDaqControlResources()
{
    // The icons live in a static library: their registration must be pulled in.
    Q_INIT_RESOURCE(daqcontrol);
}

void Ui_DAQControl::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("DAQControl"));
    sidebar->resize(290, 123);
    sidebar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    sidebar->setMinimumWidth(290);
    sidebar->setMaximumSize(290, QWIDGETSIZE_MAX);
    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    sidebarContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout_5 = new QVBoxLayout(sidebarContainer);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setContentsMargins(0, 0, 0, 0);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

    const auto makeButton = [this](const char* name, const QString& iconPath) {
        auto* button = new QPushButton(sidebarContainer);
        button->setObjectName(QString::fromLatin1(name));
        button->setMaximumSize(60, 60);
        button->setIcon(QIcon(iconPath));
        button->setIconSize(QSize(60, 60));
        button->setCheckable(true);
        button->setFlat(false);
        return button;
    };
    btnDaqStart = makeButton("btnDaqStart", QStringLiteral(":/icons/sorvex_start-DAQ.svg"));
    btnDaqStart->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    btnDaqStop = makeButton("btnDaqStop", QStringLiteral(":/icons/sorvex_stop-DAQ.svg"));
    horizontalLayout->addWidget(btnDaqStart);
    horizontalLayout->addWidget(btnDaqStop);
    verticalLayout_5->addLayout(horizontalLayout);

    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
}

void Ui_DAQControl::retranslateUi(Flankpane* sidebar)
{
    const QString title = QCoreApplication::translate("DAQControl", "$DataAcquisition$");
    const QString tip = QCoreApplication::translate("DAQControl", "$toolTipDAQ$");
    sidebar->setWindowTitle(title);
    sidebar->setTitle(title);
    sidebar->setStatusTip(tip);
    sidebar->setToolTip(tip);
}

DAQControl::DAQControl(SignalOutputStream* stream, ManagedSensorInstance* instance, QWidget* parent)
    : Flankpane(parent), m_ui(new Ui_DAQControl), m_stream(stream), m_instance(instance)
{
    initDaqControlResources();
    m_ui->setupUi(this);
    setButtonState(m_stream ? m_stream->state() : SensorService::Stopped);
    connect(m_ui->btnDaqStart, &QPushButton::clicked, this, [this]() { onButtonClicked(m_ui->btnDaqStart); });
    connect(m_ui->btnDaqStop, &QPushButton::clicked, this, [this]() { onButtonClicked(m_ui->btnDaqStop); });
    if (m_stream)
        connect(m_stream, &SensorService::stateChanged, this, [this](SensorService::State s) { setButtonState(s); });
    setTouchClickEnabled(true);
    m_ui->retranslateUi(this);
    applyReplayTitle();
}

DAQControl::~DAQControl()
{
    if (m_stream)
        m_stream->stopService();
}

QPushButton* DAQControl::startButton() const
{
    return m_ui->btnDaqStart;
}

QPushButton* DAQControl::stopButton() const
{
    return m_ui->btnDaqStop;
}

void DAQControl::startOrStopDAQ(bool start)
{
    onButtonClicked(start ? m_ui->btnDaqStart : m_ui->btnDaqStop);
}

void DAQControl::onTryToStopDAQ()
{
    onButtonClicked(m_ui->btnDaqStop);
}

void DAQControl::onButtonClicked(QAbstractButton* button)
{
    if (!m_stream)
        return;
    const int state = m_stream->state();
    if (button == m_ui->btnDaqStart && state == SensorService::Stopped)
        m_stream->startDAQ(1);
    else if (button == m_ui->btnDaqStop && state == SensorService::Running)
        m_stream->stopDAQ();
}

void DAQControl::setButtonState(int state)
{
    const bool running = state == SensorService::Running;
    // A focused button that is disabled hands the focus down the chain (into
    // the CSV folder field, text selected); the other button takes it.
    QPushButton* enabled = running ? m_ui->btnDaqStop : m_ui->btnDaqStart;
    QPushButton* disabled = running ? m_ui->btnDaqStart : m_ui->btnDaqStop;
    const bool hadFocus = disabled->hasFocus();
    m_ui->btnDaqStart->setChecked(running);
    m_ui->btnDaqStop->setChecked(!running);
    enabled->setEnabled(true);
    if (hadFocus)
        enabled->setFocus(Qt::OtherFocusReason);
    disabled->setEnabled(false);
}

bool DAQControl::isReplay() const
{
    if (!m_instance || !m_instance->sensorInstance())
        return false;
    return m_instance->sensorInstance()->baseSensorType() == 99999;
}

void DAQControl::applyReplayTitle()
{
    if (isReplay())
        setTitle(QCoreApplication::translate("DaqPlugin", "$ProtocolDataAcquisition$"));
}

void DAQControl::retranslate()
{
    m_ui->retranslateUi(this);
    applyReplayTitle();
}
