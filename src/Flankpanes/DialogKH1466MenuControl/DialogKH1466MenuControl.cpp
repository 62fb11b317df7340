#include "Flankpanes/DialogKH1466MenuControl/DialogKH1466MenuControl.h"

#include <QCommandLinkButton>

// Outside any namespace: the resource initialiser has external linkage.
static void initKH1466MenuResources()
{
    Q_INIT_RESOURCE(kh1466menu);
}

namespace {

PageMenuLayout kh1466MenuLayout()
{
    PageMenuLayout layout;
    layout.className = "DialogKH1466MenuControl";
    layout.title = QT_TRANSLATE_NOOP("DialogKH1466MenuControl", "$Menu$");
    layout.initialSize = QSize(290, 318);
    // The entries keep their height when the sidebar column has more.
    layout.vertical = QSizePolicy::Maximum;
    layout.trailingSpacer = false;
    layout.regrowOnClick = true;
    return layout;
}

const QVector<PageMenuRow> kh1466MenuRows = {
    {"btnGeneralTab", QT_TRANSLATE_NOOP("DialogKH1466MenuControl", "$General$"), ":/icons/Home_Icon.PNG",
     DialogKH1466MenuControl::GENERAL, -1, QSizePolicy::Minimum, 50, false, true},
    {"btnAdjustTabMain", QT_TRANSLATE_NOOP("DialogKH1466MenuControl", "$Calibration$"), ":/icons/Config_ICON.PNG",
     DialogKH1466MenuControl::CALIBRATION, -1, QSizePolicy::Minimum, 50},
};

}  // namespace

DialogKH1466MenuControl::DialogKH1466MenuControl(QWidget* parent)
    : PageMenuControl(parent), ui(new Ui_DialogKH1466MenuControl)
{
    initKH1466MenuResources();
    qRegisterMetaType<DialogKH1466MenuControl::MENU_CLICKED>("DialogKH1466MenuControl::MENU_CLICKED");
    build(kh1466MenuLayout(), kh1466MenuRows);
    ui->sidebarContainer = sidebarContainer();
    ui->verticalLayout = mainLayout();
    ui->btnGeneralTab = button(0);
    ui->btnAdjustTabMain = button(1);
}

DialogKH1466MenuControl::~DialogKH1466MenuControl()
{
    delete ui;
}

void DialogKH1466MenuControl::setCalibrationEnabled(bool enabled)
{
    ui->btnAdjustTabMain->setEnabled(enabled);
}
