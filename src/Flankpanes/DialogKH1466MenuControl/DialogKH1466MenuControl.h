// The menu sidebar of the KH1466 settings page: General and Calibration,
// each click reported with menuItemClicked while no entry is checked, the
// clicked entry checked afterwards.
#pragma once

#include "Flankpanes/PageMenuControl/pagemenucontrol.h"

#include <QMetaType>

class QCommandLinkButton;
class QVBoxLayout;
class QWidget;

// The entries by name, as the page and its tests reach them.
struct Ui_DialogKH1466MenuControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QCommandLinkButton* btnGeneralTab = nullptr;
    QCommandLinkButton* btnAdjustTabMain = nullptr;
};

class DialogKH1466MenuControl : public PageMenuControl {
    Q_OBJECT

public:
    enum MENU_CLICKED { GENERAL = 0, CALIBRATION = 1 };

    explicit DialogKH1466MenuControl(QWidget* parent = nullptr);
    ~DialogKH1466MenuControl() override;

    void setCalibrationEnabled(bool enabled);

    Ui_DialogKH1466MenuControl* form() const { return ui; }

signals:
    void menuItemClicked(DialogKH1466MenuControl::MENU_CLICKED menuElement);

protected:
    void reportPage(int page) override { emit menuItemClicked(static_cast<MENU_CLICKED>(page)); }

private:
    Ui_DialogKH1466MenuControl* ui = nullptr;
};

Q_DECLARE_METATYPE(DialogKH1466MenuControl::MENU_CLICKED)
