#include "Flankpanes/DialogKH168xMenuControl/DialogKH168xMenuControl.h"

#include "Flankpanes/menulinkbutton.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QSpacerItem>
#include <QVBoxLayout>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initKH168xMenuResources()
{
    Q_INIT_RESOURCE(kh168xmenucontrol);
}

namespace {

QString menuTr(const char* text)
{
    return QCoreApplication::translate("DialogKH168xMenuControl", text);
}

QCommandLinkButton* makeKH168xMenuButton(QWidget* parent, const char* name, const char* icon)
{
    QCommandLinkButton* button = makeMenuLinkButton(parent, name, menuLinkIcon(icon));
    // A command link's own minimum is its whole title in the bold title
    // font, wider than the sidebar's column for the longer titles: the
    // buttons take the column's width instead of pushing past its edge.
    button->setMinimumWidth(1);
    return button;
}

}  // namespace

void Ui_DialogKH168xMenuControl::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("DialogKH168xMenuControl"));
    sidebar->resize(290, 401);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    sidebar->setSizePolicy(policy);
    sidebar->setMinimumSize(290, 0);
    sidebar->setMaximumSize(290, QWIDGETSIZE_MAX);
    sidebar->setWindowTitle(QStringLiteral("Form"));

    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    sidebarContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    sidebarContainer->setMinimumSize(0, 350);
    sidebarContainer->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setSizeConstraint(QLayout::SetMinimumSize);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    btnFieldLinearizationTab =
        makeKH168xMenuButton(sidebarContainer, "btnFieldLinearizationTab", ":/icons/Tabbar_settings.svg");
    btnFieldLinearizationTab->setChecked(true);
    verticalLayout->addWidget(btnFieldLinearizationTab);
    btnLimitMonitoringTab =
        makeKH168xMenuButton(sidebarContainer, "btnLimitMonitoringTab", ":/icons/Tabbar_settings.svg");
    btnLimitMonitoringTab->setEnabled(true);
    verticalLayout->addWidget(btnLimitMonitoringTab);
    btnStatusBits = makeKH168xMenuButton(sidebarContainer, "btnStatusBits", ":/icons/Tabbar_info.svg");
    btnStatusBits->setMinimumHeight(50);
    verticalLayout->addWidget(btnStatusBits);
    btnSignalProcessingTab =
        makeKH168xMenuButton(sidebarContainer, "btnSignalProcessingTab", ":/icons/Tabbar_home.svg");
    btnSignalProcessingTab->setEnabled(true);
    btnSignalProcessingTab->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    btnSignalProcessingTab->setMinimumHeight(50);
    btnSignalProcessingTab->setChecked(false);
    verticalLayout->addWidget(btnSignalProcessingTab, 0, Qt::AlignVCenter);
    verticalSpacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Ignored);
    verticalLayout->addItem(verticalSpacer);
    verticalLayout->setStretch(4, 1);
    sidebar->set_container_widget(sidebarContainer);

    retranslateUi(sidebar);
    QMetaObject::connectSlotsByName(sidebar);
}

void Ui_DialogKH168xMenuControl::retranslateUi(Flankpane* sidebar)
{
    sidebar->setTitle(menuTr("Menu"));
    btnFieldLinearizationTab->setText(menuTr("Field Linearization"));
    btnLimitMonitoringTab->setText(menuTr("Switching Output"));
    btnStatusBits->setText(menuTr("State Bits"));
    btnSignalProcessingTab->setText(menuTr("Filter and Measurement Rates"));
}

DialogKH168xMenuControl::DialogKH168xMenuControl(QWidget* parent) : Flankpane(parent)
{
    initKH168xMenuResources();
    ui = new Ui_DialogKH168xMenuControl;
    ui->setupUi(this);
    qRegisterMetaType<MENU_CLICKED>("DialogKH168xMenuControl::MENU_CLICKED");
    m_buttons.insert(ui->btnFieldLinearizationTab, FIELD_LINEARIZATION);
    m_buttons.insert(ui->btnLimitMonitoringTab, LIMIT_MONITORING);
    m_buttons.insert(ui->btnStatusBits, STATUS_BITS);
    m_buttons.insert(ui->btnSignalProcessingTab, SIGNAL_PROCESSING);
    for (QCommandLinkButton* button : m_buttons.keys())
        connect(
            button, &QCommandLinkButton::clicked, button, [this, button]() { onMenuElementClicked(button); },
            Qt::DirectConnection);
    setTouchClickEnabled(true);
}

DialogKH168xMenuControl::~DialogKH168xMenuControl()
{
    delete ui;
}

void DialogKH168xMenuControl::onMenuElementClicked(QCommandLinkButton* button)
{
    for (QCommandLinkButton* b : m_buttons.keys())
        b->setChecked(false);
    button->setChecked(true);
    // A button outside the map counts as the first item.
    emit menuItemClicked(m_buttons.value(button, FIELD_LINEARIZATION));
}

void DialogKH168xMenuControl::selectMenuItem(MENU_CLICKED item)
{
    for (auto it = m_buttons.constBegin(); it != m_buttons.constEnd(); ++it) {
        if (it.value() == item && !it.key()->isChecked()) {
            onMenuElementClicked(it.key());
            return;
        }
    }
}

void DialogKH168xMenuControl::retranslate()
{
    ui->retranslateUi(this);
}
