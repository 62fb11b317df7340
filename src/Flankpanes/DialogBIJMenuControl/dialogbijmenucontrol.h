// The menu beside the pyrometer settings page: four entries, one per page
// of its stacked form. A click (or selectMenuElement) unchecks every entry,
// reports the entry's page and then checks the entry.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QList>
#include <QMetaType>

class QCommandLinkButton;
class QVBoxLayout;
class QWidget;

class DialogBIJMenuControl;

class Ui_DialogBIJMenuControl {
public:
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QCommandLinkButton* btnGeneralTab = nullptr;
    QCommandLinkButton* btnSignalProcessingAndMeasurementTab = nullptr;
    QCommandLinkButton* btnOutputTab = nullptr;
    QCommandLinkButton* btnAlarmAndFailsafeTab = nullptr;

    void setupUi(DialogBIJMenuControl* sidebar);
    void retranslateUi(DialogBIJMenuControl* sidebar);
};

class DialogBIJMenuControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT

public:
    // Equals the entry's position and the page's index in the stacked form.
    enum MENU_CLICKED { GENERAL = 0, SIGNAL_PROCESSING = 1, OUTPUT = 2, ALARM_AND_FAILSAFE = 3 };

    explicit DialogBIJMenuControl(QWidget* parent = nullptr);
    ~DialogBIJMenuControl() override;

    // As if the user had clicked the entry at this position (0 to 3).
    void selectMenuElement(int position);
    void retranslate() override;
    Ui_DialogBIJMenuControl* form() const { return ui; }

signals:
    void menuItemClicked(DialogBIJMenuControl::MENU_CLICKED menuElement);

private slots:
    void onMenuElementClicked(QCommandLinkButton* button);

private:
    Ui_DialogBIJMenuControl* ui = nullptr;
    QList<QCommandLinkButton*> m_menuButtons;
};

Q_DECLARE_METATYPE(DialogBIJMenuControl::MENU_CLICKED)
