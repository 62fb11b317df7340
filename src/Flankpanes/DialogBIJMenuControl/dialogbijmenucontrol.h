// The menu beside the pyrometer settings page: four entries, one per page
// of its stacked form. A click (or selectMenuElement) unchecks every entry,
// reports the entry's page and then checks the entry.
#pragma once

#include "Flankpanes/PageMenuControl/pagemenucontrol.h"

#include <QMetaType>

class QCommandLinkButton;
class QVBoxLayout;
class QWidget;

// The entries by name, as the page and its tests reach them.
struct Ui_DialogBIJMenuControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QCommandLinkButton* btnGeneralTab = nullptr;
    QCommandLinkButton* btnSignalProcessingAndMeasurementTab = nullptr;
    QCommandLinkButton* btnOutputTab = nullptr;
    QCommandLinkButton* btnAlarmAndFailsafeTab = nullptr;
};

class DialogBIJMenuControl : public PageMenuControl {
    Q_OBJECT

public:
    // Equals the entry's position and the page's index in the stacked form.
    enum MENU_CLICKED { GENERAL = 0, SIGNAL_PROCESSING = 1, OUTPUT = 2, ALARM_AND_FAILSAFE = 3 };

    explicit DialogBIJMenuControl(QWidget* parent = nullptr);
    ~DialogBIJMenuControl() override;

    // As if the user had clicked the entry at this position (0 to 3).
    void selectMenuElement(int position) { clickRow(position); }
    Ui_DialogBIJMenuControl* form() const { return ui; }

signals:
    void menuItemClicked(DialogBIJMenuControl::MENU_CLICKED menuElement);

protected:
    void reportPage(int page) override { emit menuItemClicked(static_cast<MENU_CLICKED>(page)); }

private:
    Ui_DialogBIJMenuControl* ui = nullptr;
};

Q_DECLARE_METATYPE(DialogBIJMenuControl::MENU_CLICKED)
