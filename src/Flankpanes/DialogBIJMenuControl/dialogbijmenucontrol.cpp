#include "Flankpanes/DialogBIJMenuControl/dialogbijmenucontrol.h"

#include <QCommandLinkButton>

namespace {

PageMenuLayout bijMenuLayout()
{
    PageMenuLayout layout;
    layout.className = "DialogBIJMenuControl";
    layout.title = QT_TRANSLATE_NOOP("DialogBIJMenuControl", "Menu");
    layout.initialSize = QSize(290, 411);
    layout.vertical = QSizePolicy::Fixed;
    layout.containerMinimumHeight = 350;
    layout.containerExpanding = true;
    layout.spacing = 0;
    // A minimum-size constraint would replace the container's 350 pixels
    // by the four buttons' height.
    layout.constraint = QLayout::SetDefaultConstraint;
    layout.zeroMargins = true;
    layout.keepHeightForWidth = true;
    return layout;
}

// Output shares the Signal Processing picture.
const QVector<PageMenuRow> bijMenuRows = {
    {"btnGeneralTab", QT_TRANSLATE_NOOP("DialogBIJMenuControl", "General"), ":/icons/Tabbar_home.svg",
     DialogBIJMenuControl::GENERAL, -1, QSizePolicy::Minimum, 50, true, true},
    {"btnSignalProcessingAndMeasurementTab", QT_TRANSLATE_NOOP("DialogBIJMenuControl", "Signal Processing"),
     ":/icons/Tabbar_measurement.svg", DialogBIJMenuControl::SIGNAL_PROCESSING, -1, QSizePolicy::Preferred, 50, true},
    {"btnOutputTab", QT_TRANSLATE_NOOP("DialogBIJMenuControl", "Output"), ":/icons/Tabbar_measurement.svg",
     DialogBIJMenuControl::OUTPUT, -1, QSizePolicy::Minimum, 50, true},
    {"btnAlarmAndFailsafeTab", QT_TRANSLATE_NOOP("DialogBIJMenuControl", "Alarm and Failsafe"),
     ":/icons/Tabbar_settings.svg", DialogBIJMenuControl::ALARM_AND_FAILSAFE, -1, QSizePolicy::Fixed, 0, true},
};

}  // namespace

DialogBIJMenuControl::DialogBIJMenuControl(QWidget* parent) : PageMenuControl(parent), ui(new Ui_DialogBIJMenuControl)
{
    qRegisterMetaType<DialogBIJMenuControl::MENU_CLICKED>("DialogBIJMenuControl::MENU_CLICKED");
    build(bijMenuLayout(), bijMenuRows);
    ui->sidebarContainer = sidebarContainer();
    ui->verticalLayout = mainLayout();
    ui->btnGeneralTab = button(0);
    ui->btnSignalProcessingAndMeasurementTab = button(1);
    ui->btnOutputTab = button(2);
    ui->btnAlarmAndFailsafeTab = button(3);
}

DialogBIJMenuControl::~DialogBIJMenuControl()
{
    delete ui;
}
