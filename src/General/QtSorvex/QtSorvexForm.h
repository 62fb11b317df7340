// The main window's form: title bar, sidebar column beside the page area,
// and the footer with the status-bar slot, the unit selector and the
// information button. Object names are those the style sheet and the
// program look for.
#pragma once

class QBoxLayout;
class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QMainWindow;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;
class XJQtCollapsibleWidget;
class XJQtTitlebar;

class Ui_QtSorvex {
public:
    QWidget* centralwidget = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    XJQtTitlebar* xjqtTitlebar = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QGroupBox* groupBoxFlankpanes = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    XJQtCollapsibleWidget* xjqtCollapsibleWidget = nullptr;
    QWidget* xjqtcollapsibleContainer = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* sideBarScrollArea = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QGroupBox* groupBox = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QWidget* widgetOverlay = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* line = nullptr;
    QWidget* footerWidget = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QWidget* widget = nullptr;
    QHBoxLayout* statusBarLayout = nullptr;
    QComboBox* unitComboBox = nullptr;
    QToolButton* btnInfo = nullptr;

    void setupUi(QMainWindow* window);
};
