#include "Flankpanes/DialogKH1466MenuControl/DialogKH1466MenuControl.h"

#include "Flankpanes/menulinkbutton.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QIcon>
#include <QVBoxLayout>

// Outside any namespace: the resource initialiser has external linkage.
static void initKH1466MenuResources()
{
    Q_INIT_RESOURCE(kh1466menu);
}

namespace {

QCommandLinkButton* menuButton(QWidget* parent, const char* name, const char* icon)
{
    QCommandLinkButton* button = makeMenuLinkButton(parent, name, menuLinkIcon(icon));
    button->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum));
    button->setMinimumSize(QSize(0, 50));
    return button;
}

}  // namespace

void Ui_DialogKH1466MenuControl::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("DialogKH1466MenuControl"));
    sidebar->resize(290, 318);
    sidebar->setMinimumSize(QSize(290, 0));
    sidebar->setMaximumSize(QSize(290, 16777215));
    sidebar->setWindowTitle(QStringLiteral("Form"));
    // The entries keep their height when the sidebar column has more.
    sidebar->setSizePolicy(sidebar->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    btnGeneralTab = menuButton(sidebarContainer, "btnGeneralTab", ":/icons/Home_Icon.PNG");
    btnGeneralTab->setChecked(true);
    verticalLayout->addWidget(btnGeneralTab);
    btnAdjustTabMain = menuButton(sidebarContainer, "btnAdjustTabMain", ":/icons/Config_ICON.PNG");
    verticalLayout->addWidget(btnAdjustTabMain);
    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
    QMetaObject::connectSlotsByName(sidebar);
}

void Ui_DialogKH1466MenuControl::retranslateUi(Flankpane* sidebar)
{
    sidebar->setTitle(QCoreApplication::translate("DialogKH1466MenuControl", "$Menu$"));
    btnGeneralTab->setText(QCoreApplication::translate("DialogKH1466MenuControl", "$General$"));
    btnAdjustTabMain->setText(QCoreApplication::translate("DialogKH1466MenuControl", "$Calibration$"));
}

DialogKH1466MenuControl::DialogKH1466MenuControl(QWidget* parent)
    : Flankpane(parent), ui(new Ui_DialogKH1466MenuControl)
{
    initKH1466MenuResources();
    ui->setupUi(this);
    qRegisterMetaType<DialogKH1466MenuControl::MENU_CLICKED>("DialogKH1466MenuControl::MENU_CLICKED");
    m_menuButtons = {ui->btnGeneralTab, ui->btnAdjustTabMain};
    for (QCommandLinkButton* button : m_menuButtons) {
        connect(
            button, &QCommandLinkButton::clicked, button, [this, button]() { onMenuElementClicked(button); },
            Qt::DirectConnection);
    }
    setTouchClickEnabled(true);
}

DialogKH1466MenuControl::~DialogKH1466MenuControl()
{
    delete ui;
}

void DialogKH1466MenuControl::setCalibrationEnabled(bool enabled)
{
    ui->btnAdjustTabMain->setEnabled(enabled);
}

void DialogKH1466MenuControl::retranslate()
{
    ui->retranslateUi(this);
}

void DialogKH1466MenuControl::onMenuElementClicked(QCommandLinkButton* button)
{
    for (QCommandLinkButton* entry : m_menuButtons)
        entry->setChecked(false);
    if (button == ui->btnAdjustTabMain || button == ui->btnGeneralTab) {
        // Grown for a moment so the frame lays the clicked entry out again.
        setMinimumHeight(1000);
        button->show();
        setMinimumHeight(0);
        emit menuItemClicked(button == ui->btnAdjustTabMain ? CALIBRATION : GENERAL);
    }
    button->setChecked(true);
}
