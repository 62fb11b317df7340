#include "Flankpanes/DialogKH168xMenuControl/DialogKH168xMenuControl.h"

#include <QCommandLinkButton>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initKH168xMenuResources()
{
    Q_INIT_RESOURCE(kh168xmenucontrol);
}

namespace {

PageMenuLayout kh168xMenuLayout()
{
    PageMenuLayout layout;
    layout.className = "DialogKH168xMenuControl";
    layout.title = QT_TRANSLATE_NOOP("DialogKH168xMenuControl", "Menu");
    layout.initialSize = QSize(290, 401);
    layout.vertical = QSizePolicy::Maximum;
    layout.containerMinimumHeight = 350;
    layout.containerExpanding = true;
    layout.spacing = 0;
    layout.constraint = QLayout::SetMinimumSize;
    layout.zeroMargins = true;
    layout.spacerStretch = 1;
    // A command link's own minimum is its whole title in the bold title
    // font, wider than the sidebar's column for the longer titles: the
    // buttons take the column's width instead of pushing past its edge.
    layout.buttonMinimumWidth = 1;
    layout.checkBeforeReport = true;
    return layout;
}

const QVector<PageMenuRow> kh168xMenuRows = {
    {"btnFieldLinearizationTab", QT_TRANSLATE_NOOP("DialogKH168xMenuControl", "Field Linearization"),
     ":/icons/Tabbar_settings.svg", DialogKH168xMenuControl::FIELD_LINEARIZATION, -1, QSizePolicy::Fixed, 0, false,
     true},
    {"btnLimitMonitoringTab", QT_TRANSLATE_NOOP("DialogKH168xMenuControl", "Switching Output"),
     ":/icons/Tabbar_settings.svg", DialogKH168xMenuControl::LIMIT_MONITORING},
    {"btnStatusBits", QT_TRANSLATE_NOOP("DialogKH168xMenuControl", "State Bits"), ":/icons/Tabbar_info.svg",
     DialogKH168xMenuControl::STATUS_BITS, -1, QSizePolicy::Fixed, 50},
    {"btnSignalProcessingTab", QT_TRANSLATE_NOOP("DialogKH168xMenuControl", "Filter and Measurement Rates"),
     ":/icons/Tabbar_home.svg", DialogKH168xMenuControl::SIGNAL_PROCESSING, -1, QSizePolicy::Minimum, 50, true},
};

}  // namespace

DialogKH168xMenuControl::DialogKH168xMenuControl(QWidget* parent)
    : PageMenuControl(parent), ui(new Ui_DialogKH168xMenuControl)
{
    initKH168xMenuResources();
    qRegisterMetaType<MENU_CLICKED>("DialogKH168xMenuControl::MENU_CLICKED");
    build(kh168xMenuLayout(), kh168xMenuRows);
    ui->sidebarContainer = sidebarContainer();
    ui->verticalLayout = mainLayout();
    ui->btnFieldLinearizationTab = button(0);
    ui->btnLimitMonitoringTab = button(1);
    ui->btnStatusBits = button(2);
    ui->btnSignalProcessingTab = button(3);
    ui->verticalSpacer = spacer();
}

DialogKH168xMenuControl::~DialogKH168xMenuControl()
{
    delete ui;
}

void DialogKH168xMenuControl::selectMenuItem(MENU_CLICKED item)
{
    const int row = rowOfPage(item);
    if (row >= 0 && !button(row)->isChecked())
        clickRow(row);
}
