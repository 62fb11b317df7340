#include "Flankpanes/DialogBIJMenuControl/dialogbijmenucontrol.h"

#include "Flankpanes/menulinkbutton.h"

#include "Flankpanes/DialogBIJMenuControl/bijsidebarframe.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QIcon>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

QCommandLinkButton* menuButton(QWidget* parent, const char* name, const QIcon& icon, QSizePolicy::Policy vertical,
                               bool checked)
{
    QCommandLinkButton* button = makeMenuLinkButton(parent, name, icon);
    if (vertical != QSizePolicy::Fixed) {
        QSizePolicy policy(QSizePolicy::Preferred, vertical);
        policy.setHeightForWidth(button->sizePolicy().hasHeightForWidth());
        button->setSizePolicy(policy);
        button->setMinimumSize(QSize(0, 50));
    }
    button->setChecked(checked);
    return button;
}

}  // namespace

void Ui_DialogBIJMenuControl::setupUi(DialogBIJMenuControl* sidebar)
{
    sidebarContainer = setupBIJSidebarFrame(sidebar, "DialogBIJMenuControl", QSize(290, 411));
    sidebarContainer->setMinimumSize(QSize(0, 350));
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    // A minimum-size constraint would replace the container's 350 pixels
    // by the four buttons' height.
    verticalLayout->setSizeConstraint(QLayout::SetDefaultConstraint);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    const QIcon home(QStringLiteral(":/icons/Tabbar_home.svg"));
    // Output shares the Signal Processing picture.
    const QIcon measurement(QStringLiteral(":/icons/Tabbar_measurement.svg"));
    const QIcon settings(QStringLiteral(":/icons/Tabbar_settings.svg"));
    btnGeneralTab = menuButton(sidebarContainer, "btnGeneralTab", home, QSizePolicy::Minimum, true);
    btnSignalProcessingAndMeasurementTab = menuButton(sidebarContainer, "btnSignalProcessingAndMeasurementTab",
                                                      measurement, QSizePolicy::Preferred, false);
    btnSignalProcessingAndMeasurementTab->setInputMethodHints(Qt::ImhNone);
    btnOutputTab = menuButton(sidebarContainer, "btnOutputTab", measurement, QSizePolicy::Minimum, false);
    btnAlarmAndFailsafeTab =
        menuButton(sidebarContainer, "btnAlarmAndFailsafeTab", settings, QSizePolicy::Fixed, false);
    for (QCommandLinkButton* button :
         {btnGeneralTab, btnSignalProcessingAndMeasurementTab, btnOutputTab, btnAlarmAndFailsafeTab})
        verticalLayout->addWidget(button, 0, Qt::AlignVCenter);
    verticalLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Ignored));

    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
    QMetaObject::connectSlotsByName(sidebar);
}

void Ui_DialogBIJMenuControl::retranslateUi(DialogBIJMenuControl* sidebar)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("DialogBIJMenuControl", text); };
    sidebar->setTitle(tr("Menu"));
    btnGeneralTab->setText(tr("General"));
    btnSignalProcessingAndMeasurementTab->setText(tr("Signal Processing"));
    btnOutputTab->setText(tr("Output"));
    btnAlarmAndFailsafeTab->setText(tr("Alarm and Failsafe"));
}

DialogBIJMenuControl::DialogBIJMenuControl(QWidget* parent) : Flankpane(parent)
{
    ui = new Ui_DialogBIJMenuControl;
    ui->setupUi(this);
    qRegisterMetaType<DialogBIJMenuControl::MENU_CLICKED>("DialogBIJMenuControl::MENU_CLICKED");
    m_menuButtons = {ui->btnGeneralTab, ui->btnSignalProcessingAndMeasurementTab, ui->btnOutputTab,
                     ui->btnAlarmAndFailsafeTab};
    for (QCommandLinkButton* button : qAsConst(m_menuButtons)) {
        connect(
            button, &QCommandLinkButton::clicked, button, [this, button]() { onMenuElementClicked(button); },
            Qt::DirectConnection);
    }
    setTouchClickEnabled(true);
}

DialogBIJMenuControl::~DialogBIJMenuControl()
{
    delete ui;
}

void DialogBIJMenuControl::selectMenuElement(int position)
{
    onMenuElementClicked(m_menuButtons.value(position));
}

void DialogBIJMenuControl::retranslate()
{
    ui->retranslateUi(this);
}

void DialogBIJMenuControl::onMenuElementClicked(QCommandLinkButton* button)
{
    for (QCommandLinkButton* entry : qAsConst(m_menuButtons))
        entry->setChecked(false);
    // Receivers see no entry checked; the clicked one is checked after them.
    for (int i = 0; i < qMin(4, m_menuButtons.size()); ++i) {
        if (m_menuButtons.at(i) == button)
            emit menuItemClicked(static_cast<MENU_CLICKED>(i));
    }
    if (button)
        button->setChecked(true);
}
