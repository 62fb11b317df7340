/*
 * Builds the widget tree of the measurement view and gives it its texts. setupUi works from the
 * outside in: a vertical splitter, in it the plot area with header row, main plot and overview
 * plot, and below that the channel table. It ends by calling retranslateUi, which can be called
 * again on its own after a language change. Nothing is connected here and no data is set, so
 * behaviour comes from the user of the form.
 */
#include "Dialogs/DAQ/ui_daqview.h"

#include <QIcon>
#include <QKeySequence>
#include <QSpacerItem>

namespace {

// Serves QPushButton and QToolButton alike, since it needs just a parent constructor and setters
// both classes have. The layout may shrink a button to 16 pixels but not grow it beyond 32, so
// icon sizes above 32 would not fit.
template <class Button>
Button* daqFormButton(QWidget* parent, const char* name, const char* icon, int iconSize)
{
    auto* button = new Button(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(16, 16);
    button->setMaximumSize(32, 32);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(iconSize, iconSize));
    return button;
}

}  // namespace

// Call it once per view, with a view that has no layout yet: Qt refuses a second layout on the
// same widget, and the members would then point to a second set of widgets.
void Ui_DAQView::setupUi(QWidget* view)
{
    // A name chosen by the caller wins over the form's default.
    if (view->objectName().isEmpty())
        view->setObjectName(QStringLiteral("DAQView"));
    view->resize(1047, 527);

    verticalLayout_3 = new QVBoxLayout(view);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Vertical, view);
    splitter->setObjectName(QStringLiteral("splitter"));

    plotOverlayContainer = new QWidget(splitter);
    plotOverlayContainer->setObjectName(QStringLiteral("plotOverlayContainer"));
    verticalLayout_2 = new QVBoxLayout(plotOverlayContainer);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    stackedWidget_2 = new QStackedWidget(plotOverlayContainer);
    stackedWidget_2->setObjectName(QStringLiteral("stackedWidget_2"));
    stackedWidget_2->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    stackedWidget_2->setMinimumHeight(300);
    // Made without a parent; adding it to the stacked widget further down hands it over to that
    // widget.
    stackedWidget_2Page1 = new QWidget();
    stackedWidget_2Page1->setObjectName(QStringLiteral("stackedWidget_2Page1"));
    gridLayout_4 = new QGridLayout(stackedWidget_2Page1);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_4->setHorizontalSpacing(0);
    gridLayout_4->setVerticalSpacing(1);
    // Layouts made without a parent belong to nobody until addLayout places them in another one,
    // so each of them needs its addLayout call below.
    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(10, 0, 0, 0);
    // Left empty here. Whatever is added later appears to the left of the buttons, kept apart by
    // the spacer that follows.
    headerTableLayout = new QHBoxLayout();
    headerTableLayout->setObjectName(QStringLiteral("headerTableLayout"));
    horizontalLayout->addLayout(headerTableLayout);
    horizontalLayout->addItem(new QSpacerItem(30, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    verticalLayout_4 = new QVBoxLayout();
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    btnSwitchAxesMode =
        daqFormButton<QPushButton>(stackedWidget_2Page1, "btnSwitchAxesMode", ":/icons/two-axes-mode.svg", 28);
    // Checkable, so the button itself keeps the on or off state, as does the invert button. Reset
    // and jump have no state and act on each click.
    btnSwitchAxesMode->setCheckable(true);
    btnInvertVerticalAxis =
        daqFormButton<QPushButton>(stackedWidget_2Page1, "btnInvertVerticalAxis", ":/icons/invert-vertical.svg", 28);
    btnInvertVerticalAxis->setCheckable(true);
    btnResetYScale = daqFormButton<QPushButton>(stackedWidget_2Page1, "btnResetYScale", ":/icons/ZoomOut.ico", 32);
    btnJumpToHead = daqFormButton<QToolButton>(stackedWidget_2Page1, "btnJumpToHead", ":/icons/play.ico", 32);
    // Qt treats a shortcut used twice in the same window as ambiguous and triggers neither, so
    // Ctrl+S must not be given to another action beside this view.
    btnJumpToHead->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    horizontalLayout_2->addWidget(btnSwitchAxesMode);
    horizontalLayout_2->addWidget(btnInvertVerticalAxis);
    horizontalLayout_2->addWidget(btnResetYScale);
    horizontalLayout_2->addWidget(btnJumpToHead);
    verticalLayout_4->addLayout(horizontalLayout_2);
    horizontalLayout->addLayout(verticalLayout_4);
    gridLayout_2->addLayout(horizontalLayout, 0, 0);

    // Axes, cursor and curves take the plot as their parent; only the plot itself is placed in a
    // layout.
    plotDaq = new XJQtPlot(stackedWidget_2Page1);
    plotDaq->setObjectName(QStringLiteral("plotDaq"));
    plotDaq->setMinimumSize(133, 64);
    plotDaq->setMinMarginLeft(50);
    plotDaq->setInteraction(XJQtPlot::PanAndScan);
    // The overview plot below is given the same interaction and the same two scaling modes; keep
    // them in step if both are to react alike.
    plotDaq->setDefaultScalingX(XJQtPlot::KeepAtHead);
    plotDaq->setDefaultScalingY(XJQtPlot::Manual);
    plotDaq->setCanvasMarginLeft(50.0);
    plotDaq->setCanvasMarginRight(0.1);
    plotDaq->setCanvasMarginTop(0.0);
    plotDaq->setCanvasMarginBottom(0.0);
    plotDaq->setGridModeY(XJQtPlot::SubTickGrid);
    plotDaq->setGridStyle(Qt::DotLine);
    plotDaq->setMouseWheelZoom(true);
    plotDaq->setTooltipMode(XJQtPlot::SHOW_ALWAYS);

    plotAxisX = new XJQtAxis(plotDaq);
    plotAxisX->setObjectName(QStringLiteral("plotAxisX"));
    plotAxisX->setPosition(Qt::BottomEdge);
    plotAxisX->setMin(0.0);
    plotAxisX->setAxisLabel(QString());
    plotAxisX->setEqualSpaced(false);
    plotAxisX->setTickDistance(90.0);
    plotAxisX->setPrecision(2);
    plotAxisX->setShowBoundLabels(true);
    plotAxisX->setTickSize(8);
    plotAxisX->setSubTickSize(4);
    // Named explicitly for the time axis; where the font is not installed Qt substitutes another.
    QFont xFont(QStringLiteral("Segoe UI"));
    xFont.setPointSize(10);
    plotAxisX->setAxisLabelFont(xFont);
    // The curves carry their sample time in milliseconds as x, so the labels are written as times,
    // down to the milliseconds.
    plotAxisX->setLabelFormat(XJQtAxis::DateTime);
    plotAxisX->setTimeFormat(QStringLiteral("%hh:%mm:%ss.%Ms"));

    // The application's default font at 10 points, shared by both vertical axes.
    QFont yFont;
    yFont.setPointSize(10);
    // No edge is set, so this axis keeps the position its class starts with; the other two axes
    // name theirs.
    plotAxisY = new XJQtAxis(plotDaq);
    plotAxisY->setObjectName(QStringLiteral("plotAxisY"));
    plotAxisY->setFixedWidth(69);
    plotAxisY->setMax(10.0);
    plotAxisY->setMaxTicks(99);
    plotAxisY->setMaxSubTicks(99);
    plotAxisY->setEqualSpaced(false);
    plotAxisY->setTickDistance(30.0);
    plotAxisY->setSubTickDistance(5.0);
    plotAxisY->setPrecision(6);
    plotAxisY->setShowBoundLabels(true);
    plotAxisY->setTickSize(4);
    plotAxisY->setSubTickSize(2);
    plotAxisY->setAxisOffset(0.0);
    plotAxisY->setAxisLabelFont(yFont);
    plotAxisY->setLabelFormat(XJQtAxis::FloatingPoint);
    plotAxisY->setScientificExponent(false);
    plotAxisY->setTimeFormat(QStringLiteral("%hh:%mm:%ss"));
    plotAxisY->setDrawAxisLine(true);
    plotAxisY->setUseForGrid(true);

    plotCursor = new XJQtPlotChannel(plotDaq);
    plotCursor->setObjectName(QStringLiteral("plotCursor"));

    // Repeats the maximum, tick limits, tick distances and precision of the left axis so that both
    // scales read alike, but belongs to the second coordinate system, COSY_1. That is the place
    // for the channels which the two-axis mode moves away from the distance channels. It is not
    // hidden here; showing it only in that mode is up to the user of the form.
    plotAxisYRight = new XJQtAxis(plotDaq);
    plotAxisYRight->setObjectName(QStringLiteral("plotAxisYRight"));
    plotAxisYRight->setPosition(Qt::RightEdge);
    plotAxisYRight->setCosy(XJQtPlot::COSY_1);
    plotAxisYRight->setMax(10.0);
    plotAxisYRight->setMaxTicks(99);
    plotAxisYRight->setMaxSubTicks(99);
    plotAxisYRight->setTickDistance(30.0);
    plotAxisYRight->setSubTickDistance(5.0);
    plotAxisYRight->setPrecision(6);
    plotAxisYRight->setTickSize(4);
    plotAxisYRight->setSubTickSize(2);
    plotAxisYRight->setAxisLabelFont(yFont);
    plotAxisYRight->setLabelFormat(XJQtAxis::FloatingPoint);
    plotAxisYRight->setTimeFormat(QStringLiteral("%hh:%mm:%ss"));
    plotAxisYRight->setDrawAxisLine(true);
    // The grid follows the left axis alone; two scales would otherwise draw two sets of lines
    // through each other.
    plotAxisYRight->setUseForGrid(false);
    gridLayout_2->addWidget(plotDaq, 1, 0);
    gridLayout_4->addLayout(gridLayout_2, 0, 0);

    plotSlider = new XJQtPlot(stackedWidget_2Page1);
    plotSlider->setObjectName(QStringLiteral("plotSlider"));
    // Capped at 50 pixels, so extra height goes to the main plot.
    plotSlider->setMaximumHeight(50);
    plotSlider->setInteraction(XJQtPlot::PanAndScan);
    plotSlider->setDefaultScalingX(XJQtPlot::KeepAtHead);
    plotSlider->setDefaultScalingY(XJQtPlot::Manual);
    plotSlider->setCanvasMarginTop(0.05);
    plotSlider->setCanvasMarginBottom(0.05);
    plotSlider->setTooltipMode(XJQtPlot::SHOW_NEVER);
    // Lives inside the overview plot. Nothing here ties it to the main plot; the user of the form
    // has to link the two.
    xjqtPlotSlider = new XJQtPlotSlider(plotSlider);
    xjqtPlotSlider->setObjectName(QStringLiteral("xjqtPlotSlider"));
    // An alpha of 40 out of 255 is about 16 percent opaque, so the curve stays visible beneath the
    // handle.
    xjqtPlotSlider->setSlaveHandleColor(QColor(0, 100, 175, 40));
    xjqtPlotSlider->setSlaveHandlePen(Qt::NoPen);
    gridLayout_4->addWidget(plotSlider, 1, 0);
    stackedWidget_2->addWidget(stackedWidget_2Page1);
    verticalLayout_2->addWidget(stackedWidget_2);
    // The order of adding is the order in the splitter: plots on top, table below.
    splitter->addWidget(plotOverlayContainer);

    widget = new QWidget(splitter);
    widget->setObjectName(QStringLiteral("widget"));
    tableChannelInfoLayout = new QVBoxLayout(widget);
    tableChannelInfoLayout->setObjectName(QStringLiteral("tableChannelInfoLayout"));
    tableChannelInfoLayout->setSpacing(1);
    tableChannelInfoLayout->setContentsMargins(1, 1, 1, 1);
    tableChannelInfo = new QTableWidget(widget);
    tableChannelInfo->setObjectName(QStringLiteral("tableChannelInfo"));
    // The table is for display: it takes no focus, no edits and no selection, so clicking it does
    // not pull the keyboard focus away from another widget.
    tableChannelInfo->setFocusPolicy(Qt::NoFocus);
    tableChannelInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableChannelInfo->setDropIndicatorShown(false);
    tableChannelInfo->setDragDropMode(QAbstractItemView::InternalMove);
    tableChannelInfo->setAlternatingRowColors(true);
    tableChannelInfo->setSelectionMode(QAbstractItemView::NoSelection);
    tableChannelInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Text too long for its cell is cut off rather than shortened with dots.
    tableChannelInfo->setTextElideMode(Qt::ElideNone);
    // Rows stay where they are put. With sorting on, a row could move while its cells are still
    // being filled.
    tableChannelInfo->setSortingEnabled(false);
    tableChannelInfo->setCornerButtonEnabled(false);
    // Starts without rows or columns; the section sizes set below apply to the columns that are
    // added later.
    tableChannelInfo->setRowCount(0);
    tableChannelInfo->setColumnCount(0);
    tableChannelInfo->horizontalHeader()->setCascadingSectionResizes(true);
    tableChannelInfo->horizontalHeader()->setMinimumSectionSize(30);
    tableChannelInfo->horizontalHeader()->setDefaultSectionSize(101);
    tableChannelInfo->horizontalHeader()->setSortIndicatorShown(false);
    tableChannelInfo->verticalHeader()->setVisible(false);
    tableChannelInfo->verticalHeader()->setCascadingSectionResizes(true);
    tableChannelInfo->verticalHeader()->setMinimumSectionSize(20);
    tableChannelInfo->verticalHeader()->setHighlightSections(false);
    tableChannelInfoLayout->addWidget(tableChannelInfo);
    splitter->addWidget(widget);
    verticalLayout_3->addWidget(splitter);

    // Has to come last, because it dereferences the axes, plots and buttons made above.
    retranslateUi(view);
}

// Changes texts only. Button states, the shortcut and the scaling of the plots survive a language
// change.
void Ui_DAQView::retranslateUi(QWidget* view)
{
    // The context has to equal the one in the translation files. Without a translation Qt returns
    // the source text, so a key such as $ResetScale$ would then appear as it is.
    auto tr = [](const char* text) { return QCoreApplication::translate("DAQView", text); };
    view->setWindowTitle(tr("Form"));
    const QString axisWhatsThis = tr("A graph axis widget");
    const QString sliderWhatsThis = tr("A graphical slider widget to control a qplot widget");
    plotAxisX->setWhatsThis(axisWhatsThis);
    plotAxisY->setWhatsThis(axisWhatsThis);
    plotAxisYRight->setWhatsThis(axisWhatsThis);
    plotCursor->setWhatsThis(axisWhatsThis);
    plotDaq->setWhatsThis(sliderWhatsThis);
    plotSlider->setWhatsThis(sliderWhatsThis);
    xjqtPlotSlider->setWhatsThis(sliderWhatsThis);
    btnSwitchAxesMode->setToolTip(
        tr("Two-axis mode.<br>Activates a second y-axis as soon as distance channels and other signals are "
           "displayed.<br>Non-distance channels are then moved to another coordinate system, in order to ensure "
           "optimal auto-scaling."));
    btnInvertVerticalAxis->setToolTip(tr("Invert vertical axis."));
    btnResetYScale->setToolTip(tr("$ResetScale$"));
    btnJumpToHead->setToolTip(tr("$JumptoHead$"));
}
