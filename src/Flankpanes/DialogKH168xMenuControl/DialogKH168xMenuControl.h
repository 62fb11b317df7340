// DialogKH168xMenuControl: the "Menu" sidebar of the KH168x page: four
// checkable command links, one per tab, of which exactly one is checked. A
// click checks it and emits its tab's number; the page, when it switches
// tabs itself, selects the matching item with the sidebar's signals blocked.
//
// GUI thread only.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QMap>

class QCommandLinkButton;
class QSpacerItem;
class QVBoxLayout;

struct Ui_DialogKH168xMenuControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QCommandLinkButton* btnFieldLinearizationTab = nullptr;
    QCommandLinkButton* btnLimitMonitoringTab = nullptr;
    QCommandLinkButton* btnStatusBits = nullptr;
    QCommandLinkButton* btnSignalProcessingTab = nullptr;
    QSpacerItem* verticalSpacer = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class DialogKH168xMenuControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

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

    void selectMenuItem(MENU_CLICKED item);
    void retranslate() override;

    Ui_DialogKH168xMenuControl* form() const { return ui; }

signals:
    void menuItemClicked(DialogKH168xMenuControl::MENU_CLICKED menuElement);

private slots:
    void onMenuElementClicked(QCommandLinkButton* button);

private:
    Ui_DialogKH168xMenuControl* ui = nullptr;
    QMap<QCommandLinkButton*, MENU_CLICKED> m_buttons;
};
