// DialogKH168xMenuControl: the "Menu" sidebar of the KH168x page: four
// checkable command links, one per tab, of which exactly one is checked. A
// click checks it and emits its tab's number; the page, when it switches
// tabs itself, selects the matching item with the sidebar's signals blocked.
//
// GUI thread only.
#pragma once

#include "Flankpanes/PageMenuControl/pagemenucontrol.h"

class QCommandLinkButton;
class QSpacerItem;
class QVBoxLayout;

// The entries by name, as the page and its tests reach them.
struct Ui_DialogKH168xMenuControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QCommandLinkButton* btnFieldLinearizationTab = nullptr;
    QCommandLinkButton* btnLimitMonitoringTab = nullptr;
    QCommandLinkButton* btnStatusBits = nullptr;
    QCommandLinkButton* btnSignalProcessingTab = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
};

class DialogKH168xMenuControl : public PageMenuControl {
    Q_OBJECT

public:
    // The page's stacked-page indexes.
    enum MENU_CLICKED : qint32 {
        FIELD_LINEARIZATION = 0,
        LIMIT_MONITORING = 1,
        STATUS_BITS = 2,
        SIGNAL_PROCESSING = 3,
    };
    Q_ENUM(MENU_CLICKED)

    explicit DialogKH168xMenuControl(QWidget* parent = nullptr);
    ~DialogKH168xMenuControl() override;

    // The checked item emits nothing.
    void selectMenuItem(MENU_CLICKED item);

    Ui_DialogKH168xMenuControl* form() const { return ui; }

signals:
    void menuItemClicked(DialogKH168xMenuControl::MENU_CLICKED menuElement);

protected:
    void reportPage(int page) override { emit menuItemClicked(static_cast<MENU_CLICKED>(page)); }

private:
    Ui_DialogKH168xMenuControl* ui = nullptr;
};
