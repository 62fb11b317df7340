#include "Flankpanes/DialogTBV8566SetupModeControl/DialogTBV8566SetupModeControl.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initSetupModeResources()
{
    Q_INIT_RESOURCE(setupmodecontrol);
}

namespace {

QString sidebarTr(const char* text)
{
    return QCoreApplication::translate("DialogTBV8566SetupModeControl", text);
}

}  // namespace

void Ui_DialogTBV8566SetupModeControl::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("DialogTBV8566SetupModeControl"));
    sidebar->resize(290, 117);
    sidebar->setMinimumSize(290, 0);
    sidebar->setMaximumSize(290, QWIDGETSIZE_MAX);
    // Its one row stays under the title instead of filling the column.
    sidebar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    sidebar->setWindowTitle(QStringLiteral("Form"));
    sidebar->setTouchClickEnabled(true);

    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    horizontalLayout = new QHBoxLayout(sidebarContainer);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(25);
    labelIcon = new QLabel(sidebarContainer);
    labelIcon->setObjectName(QStringLiteral("labelIcon"));
    labelIcon->setPixmap(QPixmap(QStringLiteral(":/icons/setup_mode.svg")));
    horizontalLayout->addWidget(labelIcon);
    pushButton = new QPushButton(sidebarContainer);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setMinimumSize(0, 25);
    pushButton->setStyleSheet(QStringLiteral("QPushButton\n{\n\tborder: 1px solid #ccc;\n}\n"
                                             "QPushButton:hover:!pressed\n{\n\tbackground-color: #ddebf7;\n}"));
    pushButton->setCheckable(true);
    pushButton->setChecked(false);
    pushButton->setFlat(true);
    horizontalLayout->addWidget(pushButton);
    horizontalLayout->setStretch(1, 1);
    sidebar->set_container_widget(sidebarContainer);

    retranslateUi(sidebar);
    QMetaObject::connectSlotsByName(sidebar);
}

void Ui_DialogTBV8566SetupModeControl::retranslateUi(Flankpane* sidebar)
{
    sidebar->setTitle(sidebarTr("Setup Mode"));
    labelIcon->setText(QString());
    pushButton->setText(sidebarTr("On"));
}

DialogTBV8566SetupModeControl::DialogTBV8566SetupModeControl(ManagedSensorInstance* sensor, QWidget* parent)
    : Flankpane(parent), m_sensor(sensor)
{
    initSetupModeResources();
    ui = new Ui_DialogTBV8566SetupModeControl;
    ui->setupUi(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &DialogTBV8566SetupModeControl::onSetupModeButtonClicked);
}

DialogTBV8566SetupModeControl::~DialogTBV8566SetupModeControl()
{
    delete ui;
}

void DialogTBV8566SetupModeControl::onSetupModeButtonClicked()
{
    emit enableSetupMode(!m_active);
}

void DialogTBV8566SetupModeControl::setSetupModeActive(bool active)
{
    m_active = active;
    ui->pushButton->setText(active ? sidebarTr("Off") : sidebarTr("On"));
}

void DialogTBV8566SetupModeControl::retranslate()
{
    ui->retranslateUi(this);
    setSetupModeActive(m_active);
}
