#include "Flankpanes/InduSetupDialogMenuControl/indusetupdialogmenucontrol.h"

#include "Flankpanes/menulinkbutton.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QIcon>
#include <QMetaType>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

QCommandLinkButton* makeInduMenuButton(QWidget* parent, const char* name, const char* icon)
{
    QCommandLinkButton* button = makeMenuLinkButton(parent, name, menuLinkIcon(icon), icon != nullptr);
    if (icon) {
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        button->setMinimumSize(0, 50);
    }
    return button;
}

}  // namespace

void Ui_InduSetupDialogMenuControl::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("InduSetupDialogMenuControl"));
    sidebar->resize(290, 411);
    sidebar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    sidebar->setMinimumSize(290, 0);
    sidebar->setMaximumSize(290, QWIDGETSIZE_MAX);
    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    sidebarContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    sidebarContainer->setMinimumSize(0, 350);
    sidebarContainer->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(7);
    verticalLayout->setSizeConstraint(QLayout::SetMinimumSize);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    btnGeneralTab = makeInduMenuButton(sidebarContainer, "btnGeneralTab", ":/icons/Tabbar_home.svg");
    verticalLayout->addWidget(btnGeneralTab);
    btnOutputTab = makeInduMenuButton(sidebarContainer, "btnOutputTab", ":/icons/Tabbar_measurement.svg");
    verticalLayout->addWidget(btnOutputTab);
    btnAdjustTabMain = makeInduMenuButton(sidebarContainer, "btnAdjustTabMain", ":/icons/Tabbar_settings.svg");
    verticalLayout->addWidget(btnAdjustTabMain);
    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    int top = 0;
    int bottom = 0;
    verticalLayout_2->getContentsMargins(nullptr, &top, nullptr, &bottom);
    verticalLayout_2->setContentsMargins(20, top, 2, bottom);
    btnAdjustmentTab_2pt = makeInduMenuButton(sidebarContainer, "btnAdjustmentTab_2pt", nullptr);
    verticalLayout_2->addWidget(btnAdjustmentTab_2pt);
    btnAdjustmentTab_ZeroPt = makeInduMenuButton(sidebarContainer, "btnAdjustmentTab_ZeroPt", nullptr);
    verticalLayout_2->addWidget(btnAdjustmentTab_ZeroPt);
    verticalLayout->addLayout(verticalLayout_2);
    verticalSpacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Ignored);
    verticalLayout->addItem(verticalSpacer);
    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
}

void Ui_InduSetupDialogMenuControl::retranslateUi(Flankpane* sidebar)
{
    const auto tr = [](const char* key) { return QCoreApplication::translate("InduSetupDialogMenuControl", key); };
    sidebar->setWindowTitle(tr("Form"));
    btnGeneralTab->setText(tr("$General$"));
    btnOutputTab->setText(tr("$Output$"));
    btnAdjustTabMain->setText(tr("$Adjustment$"));
    btnAdjustmentTab_2pt->setText(tr("$TwoPoint$"));
    btnAdjustmentTab_ZeroPt->setText(tr("$ZeroPoint$"));
}

InduSetupDialogMenuControl::InduSetupDialogMenuControl(bool outputOnly, QWidget* parent)
    : Flankpane(parent), m_ui(new Ui_InduSetupDialogMenuControl)
{
    m_ui->setupUi(this);
    qRegisterMetaType<InduSetupDialogMenuControl::MENU_CLICKED>("InduSetupDialogMenuControl::MENU_CLICKED");
    m_buttons = {m_ui->btnGeneralTab, m_ui->btnOutputTab, m_ui->btnAdjustTabMain, m_ui->btnAdjustmentTab_2pt,
                 m_ui->btnAdjustmentTab_ZeroPt};
    for (QCommandLinkButton* button : m_buttons)
        connect(button, &QCommandLinkButton::clicked, button, [this, button]() { onMenuElementClicked(button); });
    if (outputOnly) {
        m_ui->btnGeneralTab->hide();
        onMenuElementClicked(m_ui->btnOutputTab);
    }
    setSubEntriesVisible(false);
    setTouchClickEnabled(true);
    retranslate();
}

InduSetupDialogMenuControl::~InduSetupDialogMenuControl()
{
    delete m_ui;
}

void InduSetupDialogMenuControl::retranslate()
{
    setTitle(tr("$Menu$"));
    m_ui->retranslateUi(this);
}

// The minimum height jumps so that the layout grows or shrinks in one step.
void InduSetupDialogMenuControl::setSubEntriesVisible(bool visible)
{
    setMinimumHeight(1000);
    m_ui->btnAdjustmentTab_2pt->setVisible(visible);
    m_ui->btnAdjustmentTab_ZeroPt->setVisible(visible);
    setMinimumHeight(0);
}

void InduSetupDialogMenuControl::onMenuElementClicked(QCommandLinkButton* button)
{
    for (QCommandLinkButton* entry : m_buttons)
        entry->setChecked(false);
    if (button == m_ui->btnGeneralTab || button == m_ui->btnOutputTab) {
        setSubEntriesVisible(false);
        m_lastAdjustment = ADJUSTMENT;
        emit menuItemClicked(button == m_ui->btnGeneralTab ? GENERAL : OUTPUT);
        button->setChecked(true);
    } else if (button == m_ui->btnAdjustTabMain) {
        setSubEntriesVisible(true);
        if (m_lastAdjustment == ZERO_POINT) {
            m_ui->btnAdjustTabMain->setChecked(true);
            m_ui->btnAdjustmentTab_ZeroPt->setChecked(true);
            emit menuItemClicked(ZERO_POINT);
        } else if (m_lastAdjustment == TWO_POINT || m_lastAdjustment == ADJUSTMENT) {
            m_ui->btnAdjustTabMain->setChecked(true);
            m_ui->btnAdjustmentTab_2pt->setChecked(true);
            m_lastAdjustment = TWO_POINT;
            emit menuItemClicked(TWO_POINT);
        } else {
            button->setChecked(true);
        }
    } else if (button == m_ui->btnAdjustmentTab_2pt || button == m_ui->btnAdjustmentTab_ZeroPt) {
        m_ui->btnAdjustTabMain->setChecked(true);
        const MENU_CLICKED entry = button == m_ui->btnAdjustmentTab_2pt ? TWO_POINT : ZERO_POINT;
        m_lastAdjustment = entry;
        emit menuItemClicked(entry);
        button->setChecked(true);
    } else if (button) {
        button->setChecked(true);
    }
}

void InduSetupDialogMenuControl::enableAdjustmentMenu(bool on)
{
    if (!on)
        setSubEntriesVisible(false);
    m_ui->btnAdjustTabMain->setEnabled(on);
}

void InduSetupDialogMenuControl::enableOutputMenu(bool on)
{
    m_ui->btnOutputTab->setEnabled(on);
}
