// InduSetupDialogMenuControl: the menu sidebar of the inductive-controller
// setup page: general, output and the adjustment group with its two-point
// and zero-point sub-entries. A click checks the entry and emits the number
// of the page to show; the adjustment group remembers its last sub-entry.
//
// Threads: GUI thread only.
#pragma once

#include "Flankpanes/PageMenuControl/pagemenucontrol.h"

class QCommandLinkButton;
class QSpacerItem;
class QVBoxLayout;

// The entries by name, as the page and its tests reach them.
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
};

class InduSetupDialogMenuControl : public PageMenuControl {
    Q_OBJECT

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

protected:
    void reportPage(int page) override { emit menuItemClicked(static_cast<MENU_CLICKED>(page)); }

private:
    Ui_InduSetupDialogMenuControl* m_ui = nullptr;
};

Q_DECLARE_METATYPE(InduSetupDialogMenuControl::MENU_CLICKED)
