// The menu sidebar of the KH1466 settings page: General and Calibration,
// each click reported with menuItemClicked while no entry is checked, the
// clicked entry checked afterwards.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QList>
#include <QMetaType>

class QCommandLinkButton;
class QVBoxLayout;
class QWidget;

class Ui_DialogKH1466MenuControl {
public:
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QCommandLinkButton* btnGeneralTab = nullptr;
    QCommandLinkButton* btnAdjustTabMain = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class DialogKH1466MenuControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    enum MENU_CLICKED { GENERAL = 0, CALIBRATION = 1 };

    explicit DialogKH1466MenuControl(QWidget* parent = nullptr);
    ~DialogKH1466MenuControl() override;

    void setCalibrationEnabled(bool enabled);
    void retranslate() override;

    Ui_DialogKH1466MenuControl* form() const { return ui; }

signals:
    void menuItemClicked(DialogKH1466MenuControl::MENU_CLICKED menuElement);

private slots:
    void onMenuElementClicked(QCommandLinkButton* button);

private:
    Ui_DialogKH1466MenuControl* ui = nullptr;
    QList<QCommandLinkButton*> m_menuButtons;
};

Q_DECLARE_METATYPE(DialogKH1466MenuControl::MENU_CLICKED)
