#include "Flankpanes/InduSetupDialogMenuControl/indusetupdialogmenucontrol.h"

#include <QCommandLinkButton>

namespace {

enum InduMenuRow { InduGeneralRow, InduOutputRow, InduAdjustmentRow, InduTwoPointRow, InduZeroPointRow };

PageMenuLayout induMenuLayout()
{
    PageMenuLayout layout;
    layout.className = "InduSetupDialogMenuControl";
    layout.title = QT_TRANSLATE_NOOP("InduSetupDialogMenuControl", "$Menu$");
    layout.initialSize = QSize(290, 411);
    layout.vertical = QSizePolicy::Maximum;
    layout.containerMinimumHeight = 350;
    layout.containerExpanding = true;
    layout.spacing = 7;
    layout.constraint = QLayout::SetMinimumSize;
    layout.zeroMargins = true;
    return layout;
}

// The sub-entries have no picture.
const QVector<PageMenuRow> induMenuRows = {
    {"btnGeneralTab", QT_TRANSLATE_NOOP("InduSetupDialogMenuControl", "$General$"), ":/icons/Tabbar_home.svg",
     InduSetupDialogMenuControl::GENERAL, -1, QSizePolicy::Minimum, 50},
    {"btnOutputTab", QT_TRANSLATE_NOOP("InduSetupDialogMenuControl", "$Output$"), ":/icons/Tabbar_measurement.svg",
     InduSetupDialogMenuControl::OUTPUT, -1, QSizePolicy::Minimum, 50},
    {"btnAdjustTabMain", QT_TRANSLATE_NOOP("InduSetupDialogMenuControl", "$Adjustment$"), ":/icons/Tabbar_settings.svg",
     InduSetupDialogMenuControl::ADJUSTMENT, -1, QSizePolicy::Minimum, 50},
    {"btnAdjustmentTab_2pt", QT_TRANSLATE_NOOP("InduSetupDialogMenuControl", "$TwoPoint$"), nullptr,
     InduSetupDialogMenuControl::TWO_POINT, InduAdjustmentRow},
    {"btnAdjustmentTab_ZeroPt", QT_TRANSLATE_NOOP("InduSetupDialogMenuControl", "$ZeroPoint$"), nullptr,
     InduSetupDialogMenuControl::ZERO_POINT, InduAdjustmentRow},
};

}  // namespace

InduSetupDialogMenuControl::InduSetupDialogMenuControl(bool outputOnly, QWidget* parent)
    : PageMenuControl(parent), m_ui(new Ui_InduSetupDialogMenuControl)
{
    qRegisterMetaType<InduSetupDialogMenuControl::MENU_CLICKED>("InduSetupDialogMenuControl::MENU_CLICKED");
    build(induMenuLayout(), induMenuRows);
    m_ui->sidebarContainer = sidebarContainer();
    m_ui->verticalLayout = mainLayout();
    m_ui->btnGeneralTab = button(InduGeneralRow);
    m_ui->btnOutputTab = button(InduOutputRow);
    m_ui->btnAdjustTabMain = button(InduAdjustmentRow);
    m_ui->verticalLayout_2 = subLayout(InduAdjustmentRow);
    m_ui->btnAdjustmentTab_2pt = button(InduTwoPointRow);
    m_ui->btnAdjustmentTab_ZeroPt = button(InduZeroPointRow);
    m_ui->verticalSpacer = spacer();
    if (outputOnly) {
        m_ui->btnGeneralTab->hide();
        clickRow(InduOutputRow);
    }
}

InduSetupDialogMenuControl::~InduSetupDialogMenuControl()
{
    delete m_ui;
}

void InduSetupDialogMenuControl::retranslate()
{
    PageMenuControl::retranslate();
    setWindowTitle(tr("Form"));
}

void InduSetupDialogMenuControl::enableAdjustmentMenu(bool on)
{
    if (!on)
        setSubEntriesVisible(InduAdjustmentRow, false);
    m_ui->btnAdjustTabMain->setEnabled(on);
}

void InduSetupDialogMenuControl::enableOutputMenu(bool on)
{
    m_ui->btnOutputTab->setEnabled(on);
}
