// InduSetupDialogMenuControl: the menu sidebar of the inductive-controller
// setup page: general, output and the adjustment group with its two-point
// and zero-point sub-entries. A click checks the entry and emits the number
// of the page to show; the adjustment group remembers its last sub-entry.
//
// Threads: GUI thread only.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QList>

class QCommandLinkButton;
class QSpacerItem;
class QVBoxLayout;

struct Ui_InduSetupDialogMenuControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QCommandLinkButton* btnGeneralTab = nullptr;
    QCommandLinkButton* btnOutputTab = nullptr;
    QCommandLinkButton* btnAdjustTabMain = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QCommandLinkButton* btnAdjustmentTab_2pt = nullptr;
    QCommandLinkButton* btnAdjustmentTab_ZeroPt = nullptr;
    QSpacerItem* verticalSpacer = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class InduSetupDialogMenuControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    enum MENU_CLICKED : qint32 { GENERAL = 0, OUTPUT = 1, TWO_POINT = 2, ZERO_POINT = 3, ADJUSTMENT = 4 };
    Q_ENUM(MENU_CLICKED)

    explicit InduSetupDialogMenuControl(bool outputOnly = false, QWidget* parent = nullptr);
    ~InduSetupDialogMenuControl() override;

    void enableAdjustmentMenu(bool on);
    void enableOutputMenu(bool on);
    void retranslate() override;

    Ui_InduSetupDialogMenuControl* form() const { return m_ui; }

signals:
    void menuItemClicked(InduSetupDialogMenuControl::MENU_CLICKED menuElement);

private slots:
    void onMenuElementClicked(QCommandLinkButton* button);

private:
    void setSubEntriesVisible(bool visible);

    Ui_InduSetupDialogMenuControl* m_ui = nullptr;
    QList<QCommandLinkButton*> m_buttons;
    int m_lastAdjustment = ADJUSTMENT;
};

Q_DECLARE_METATYPE(InduSetupDialogMenuControl::MENU_CLICKED)
