// The view form of the measurement plots: main plot with its axes and
// cursor, the overview plot with its slider, the axis and scale buttons and
// the channel table, split vertically.
#pragma once

#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"
#include "Kestrine/xjqtplotslider.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// Holds plain pointers that are null until setupUi has run. Afterwards the widgets and layouts
// belong to the view's Qt object tree, so nothing is deleted here, and the pointers must not be
// used once the view is gone. retranslateUi may be called only after setupUi.
class Ui_DAQView {
public:
    QVBoxLayout* verticalLayout_3 = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* plotOverlayContainer = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    // Gets a single page from setupUi, the one with the plots; further pages would share the same
    // area.
    QStackedWidget* stackedWidget_2 = nullptr;
    QWidget* stackedWidget_2Page1 = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    // Empty after setupUi, to be filled by the user of the form.
    QHBoxLayout* headerTableLayout = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* btnSwitchAxesMode = nullptr;
    QPushButton* btnInvertVerticalAxis = nullptr;
    QPushButton* btnResetYScale = nullptr;
    QToolButton* btnJumpToHead = nullptr;
    XJQtPlot* plotDaq = nullptr;
    XJQtAxis* plotAxisX = nullptr;
    XJQtAxis* plotAxisY = nullptr;
    XJQtPlotChannel* plotCursor = nullptr;
    XJQtAxis* plotAxisYRight = nullptr;
    XJQtPlot* plotSlider = nullptr;
    XJQtPlotSlider* xjqtPlotSlider = nullptr;
    // Lower part of the splitter, holding just the channel table.
    QWidget* widget = nullptr;
    QVBoxLayout* tableChannelInfoLayout = nullptr;
    QTableWidget* tableChannelInfo = nullptr;

    void setupUi(QWidget* view);
    void retranslateUi(QWidget* view);
};
