// The KH168x form's limit-monitoring page (stacked page 1) and signal-
// processing page (stacked page 3).
#include "Dialogs/KH168x/PixmapTextOverlayWidget.h"
#include "Dialogs/KH168x/ui_DialogKH168x.h"
#include "Dialogs/KH168x/ui_DialogKH168xParts.h"

#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtbufferedchannel.h"
#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kh168xform;

namespace {

// Both makeAxis and makeChannel set this text as What's This help. It stays in English, since
// neither retranslate method sets a What's This text again.
const char kAxisHelp[] = "A graph axis widget";

// The centred flag depends on how the caller places the arrow. The limit-monitoring page lets the
// label fill its grid cell and passes true, so the pixmap is centred inside the label. The
// measuring-rate column passes false, because its layout already centres the label itself.
QLabel* makeArrow(QWidget* parent, const char* name, bool centred)
{
    QLabel* arrow = makeLabel(parent, name);
    arrow->setPixmap(QPixmap(QStringLiteral(":/icons/KH168x/limit-monitoring/arrow_down.svg")));
    if (centred)
        arrow->setAlignment(Qt::AlignCenter);
    return arrow;
}

// Sets what the four plots of the limit-monitoring page have in common: pan and scan, wheel zoom
// and no side margins. Grid modes and the top and bottom margins differ between the plots, so the
// caller sets them, and the caller also puts the plot into a layout.
XJQtPlot* makePlot(QWidget* parent, const char* name)
{
    auto* plot = new XJQtPlot(parent);
    plot->setObjectName(QString::fromLatin1(name));
    plot->setInteraction(XJQtPlot::PanAndScan);
    plot->setCanvasMarginLeft(0.0);
    plot->setCanvasMarginRight(0.0);
    plot->setMouseWheelZoom(true);
    return plot;
}

// A horizontal axis is moved to the bottom edge. A vertical one keeps the position the library
// gives it and gets its label written vertically instead. Tick distances and label texts are left
// to the setup and retranslate methods.
XJQtAxis* makeAxis(XJQtPlot* plot, const char* name, bool horizontal)
{
    auto* axis = new XJQtAxis(plot);
    axis->setObjectName(QString::fromLatin1(name));
    axis->setWhatsThis(QString::fromLatin1(kAxisHelp));
    if (horizontal)
        axis->setPosition(Qt::BottomEdge);
    else
        axis->setVerticalYLabel(true);
    return axis;
}

// Channel can't be deduced from the arguments, so each call must name it. Returning the concrete
// type lets callers go on with members of that type, and store the result in the matching form
// member without a cast.
template <typename Channel>
Channel* makeChannel(XJQtPlot* plot, const char* name, const QColor& colour, Qt::PenStyle style = Qt::SolidLine)
{
    // Passing the plot to the constructor is the one link made here between channel and plot; no
    // call follows that adds the channel. A channel meant for another plot therefore has to be
    // created with that plot.
    auto* channel = new Channel(plot);
    channel->setObjectName(QString::fromLatin1(name));
    channel->setWhatsThis(QString::fromLatin1(kAxisHelp));
    channel->setLineWidth(2);
    // This covers the line alone. Point colour is a separate property, so callers that want points
    // in the same colour set it themselves after this call.
    channel->setLineColor(colour);
    channel->setLineStyle(style);
    return channel;
}

// The marks of state changes: dashed grey, never part of a fit.
XJQtPlotChannel* makeStateChangeChannel(XJQtPlot* plot, const char* name)
{
    auto* channel = makeChannel<XJQtPlotChannel>(plot, name, QColor(168, 168, 168), Qt::DashLine);
    channel->setUseForScaling(false);
    return channel;
}

// The one widget of a section of the monitoring chain, in the container's
// grid without spacing or margins. The chain's sections are 1050 pixels
// wide, wider only where the texts of a font or language need it (a
// widget's own minimum width would replace the room its content needs and
// cut the texts off): the width is the grid column's minimum.
QWidget* makeChainWidget(QWidget* container, const char* gridName, const char* name, QGridLayout*& grid,
                         int minimumHeight, int maximumHeight)
{
    // The grid parameter is a reference to a form member and is assigned first, so the caller can
    // use that member as soon as the function returns. The member holds the outer grid with its
    // one cell; the section's own grid goes on the returned widget.
    grid = makeGrid(container, gridName);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 1050);
    auto* widget = new QWidget(container);
    widget->setObjectName(QString::fromLatin1(name));
    // Minimum lets the widget grow in width but not shrink below what its content needs. Fixed
    // holds the height at the size hint within the limits set next, so equal limits such as 230
    // and 230 give exactly that height.
    widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    widget->setMinimumHeight(minimumHeight);
    widget->setMaximumHeight(maximumHeight);
    grid->addWidget(widget, 0, 0, 1, 1);
    return widget;
}

// The table on the signal-processing page uses the vertical form between columns and the
// horizontal form between rows. The line has no length of its own; the row or column span given to
// addWidget decides how far it reaches.
QFrame* makeLine(QWidget* parent, const char* name, bool vertical)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// For texts that are values or symbols rather than phrases. They don't pass through khTr and the
// retranslate methods don't touch them, so a change of language leaves a value on show as it is.
QLabel* makeValueLabel(QWidget* parent, const char* name, const QString& text, bool richText = false)
{
    QLabel* label = makeLabel(parent, name);
    // The format is set before the text, so the label reads the text in the right format from the
    // start. With AutoText, Qt guesses from the content whether it is rich text.
    label->setTextFormat(richText ? Qt::RichText : Qt::AutoText);
    label->setText(text);
    return label;
}

// The table's check marks: rich text at 11 pt.
QLabel* makeCheckMark(QWidget* parent, const char* name)
{
    // The mark is written as a numeric character entity. It contains no tag that Qt's automatic
    // guess could recognise, so without the rich text flag the label could show the characters of
    // the entity instead of the check mark.
    QLabel* label = makeValueLabel(parent, name, QStringLiteral("&#10003;"), true);
    setPointSize(label, 11);
    return label;
}

// Stands in a table cell where a transmission type has nothing to offer. It uses 11 pt like the
// check marks, so both symbols have the same size within a column.
QLabel* makeDash(QWidget* parent, const char* name, bool richText)
{
    QLabel* label = makeValueLabel(parent, name, QStringLiteral("-"), richText);
    setPointSize(label, 11, false);
    return label;
}

// The text may be left out, as the table heads do: theirs is translatable and arrives in the
// retranslate method. Rate values pass their starting text here.
QLabel* makeBoldLabel(QWidget* parent, const char* name, const QString& text = QString())
{
    QLabel* label = makeValueLabel(parent, name, text);
    // The font is changed on a copy and set back, since a label's font can't be edited in place.
    // Starting from the label's own font keeps its family and size.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

// Builds the monitoring chain from top to bottom: detector in row 0 of gridLayout_3, limit type in
// row 2, time condition in row 4, output type in row 8, with an arrow between neighbours.
// Translatable texts are missing until retranslateLimitMonitoringPage runs, which needs the
// pointers assigned here. Each section follows one order: makeSection, fill the container,
// finishSection, place it in the page grid.
void Ui_DialogKH168x::setupLimitMonitoringPage()
{
    // The last four arguments are members that this call fills, so contents can be read only after
    // it. Mind the names: scrollAreaSignalProcessing is the scroll area of this page, while the
    // signal-processing page uses scrollArea.
    pageLimitMonitoring = makeStackedPage("pageLimitMonitoring", "horizontalLayout_2", "scrollAreaSignalProcessing",
                                          "scrollAreaWidgetContents_5", "gridLayout_3", horizontalLayout_2,
                                          scrollAreaSignalProcessing, scrollAreaWidgetContents_5, gridLayout_3);
    QWidget* contents = scrollAreaWidgetContents_5;
    // Shared by the signal traces of the four plots, so the signal can be followed by colour from
    // one section to the next.
    const QColor signalBlue(0, 100, 175);

    // Detector.
    flankpaneDetectorSettings = makeSection(contents, "flankpaneDetectorSettings", "sidebarContainerDetectorSettings",
                                            sidebarContainerDetectorSettings);
    widgetDetectorSettings = makeChainWidget(sidebarContainerDetectorSettings, "gridLayout_15",
                                             "widgetDetectorSettings", gridLayout_15, 230, 230);
    // Column 0 holds the detector modes. Row 0 carries the head from column 1 on: label, spacer,
    // data source, path, file button and reset button. The plot lies below the head in row 2, and
    // column 4 stays empty.
    gridLayout_5 = makeGrid(widgetDetectorSettings, "gridLayout_5");
    labelDetectorInputSignal = makeLabel(widgetDetectorSettings, "labelDetectorInputSignal");
    setPointSize(labelDetectorInputSignal, labelDetectorInputSignal->font().pointSize(), false);
    gridLayout_5->addWidget(labelDetectorInputSignal, 0, 1, 1, 1);
    horizontalSpacer_9 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_5->addItem(horizontalSpacer_9, 0, 2, 1, 1);
    // Radio buttons exclude each other among children of one parent. This container keeps the two
    // data sources apart from the three detector modes in the member named widget; with a shared
    // parent, choosing a mode would uncheck the data source.
    widget_6 = new QWidget(widgetDetectorSettings);
    widget_6->setObjectName(QStringLiteral("widget_6"));
    horizontalLayout_3 = new QHBoxLayout(widget_6);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    radioButtonGenerateTestData = makeRadio(widget_6, "radioButtonGenerateTestData");
    radioButtonGenerateTestData->setChecked(true);
    radioButtonGenerateTestData->setAutoExclusive(true);
    horizontalLayout_3->addWidget(radioButtonGenerateTestData);
    radioButtonLoadDataFromProtocol = makeRadio(widget_6, "radioButtonLoadDataFromProtocol");
    radioButtonLoadDataFromProtocol->setAutoExclusive(true);
    horizontalLayout_3->addWidget(radioButtonLoadDataFromProtocol);
    gridLayout_5->addWidget(widget_6, 0, 3, 1, 1);
    lineEditPathToProtocolFile = new QLineEdit(widgetDetectorSettings);
    lineEditPathToProtocolFile->setObjectName(QStringLiteral("lineEditPathToProtocolFile"));
    // Starts disabled to match the checked test-data button: a path has no use until loading from
    // a protocol is chosen.
    lineEditPathToProtocolFile->setEnabled(false);
    gridLayout_5->addWidget(lineEditPathToProtocolFile, 0, 5, 1, 1);
    toolButtonOpenFileDialog = new QToolButton(widgetDetectorSettings);
    toolButtonOpenFileDialog->setObjectName(QStringLiteral("toolButtonOpenFileDialog"));
    toolButtonOpenFileDialog->setText(QStringLiteral("..."));
    gridLayout_5->addWidget(toolButtonOpenFileDialog, 0, 6, 1, 1);
    pushButtonResetScaleDetectorSettings =
        makeResetScaleButton(widgetDetectorSettings, "pushButtonResetScaleDetectorSettings");
    gridLayout_5->addWidget(pushButtonResetScaleDetectorSettings, 0, 7, 1, 1);

    // Parent of the three detector modes, which makes them one exclusive group. None of them is
    // checked in this method, so the initial mode has to be set after setup.
    widget = new QWidget(widgetDetectorSettings);
    widget->setObjectName(QStringLiteral("widget"));
    // The least widths as the columns' minimums: a widget's own minimum
    // width would replace the room its text needs.
    gridLayout_5->setColumnMinimumWidth(0, 400);
    gridLayout_7 = makeGrid(widget, "gridLayout_7");
    gridLayout_7->setContentsMargins(0, 0, 0, 0);
    gridLayout_7->setColumnMinimumWidth(0, 110);
    radioButtonAbsoluteValue = makeRadio(widget, "radioButtonAbsoluteValue");
    gridLayout_7->addWidget(radioButtonAbsoluteValue, 0, 0, 1, 1);
    radioButtonPeakToPeak = makeRadio(widget, "radioButtonPeakToPeak");
    gridLayout_7->addWidget(radioButtonPeakToPeak, 1, 0, 1, 1);
    // The last argument is the number of decimals, as the limit table further down shows by
    // passing its decimals field in the same place.
    doubleSpinBoxPeakToPeak = makeDoubleSpin(widget, "doubleSpinBoxPeakToPeak", 3);
    doubleSpinBoxPeakToPeak->setFixedWidth(75);
    gridLayout_7->addWidget(doubleSpinBoxPeakToPeak, 1, 1, 1, 1);
    // The 3 has to agree with the retranslate method, which names the entries 0 to 2 as ms, s and
    // min. QComboBox ignores setItemText for an index that doesn't exist, so a smaller count would
    // lose entries without any error.
    comboBoxPeakToPeakUnit = makeCombo(widget, "comboBoxPeakToPeakUnit", 3);
    gridLayout_7->addWidget(comboBoxPeakToPeakUnit, 1, 2, 1, 1);
    labelPeakToPeakUnit = makeLabel(widget, "labelPeakToPeakUnit");
    gridLayout_7->addWidget(labelPeakToPeakUnit, 1, 3, 1, 1);
    radioButtonDynamic = makeRadio(widget, "radioButtonDynamic");
    gridLayout_7->addWidget(radioButtonDynamic, 2, 0, 1, 1);
    doubleSpinBoxDynamic = makeDoubleSpin(widget, "doubleSpinBoxDynamic", 3);
    doubleSpinBoxDynamic->setFixedWidth(75);
    gridLayout_7->addWidget(doubleSpinBoxDynamic, 2, 1, 1, 1);
    labelDynamicUnit = makeLabel(widget, "labelDynamicUnit");
    // Spans columns 2 and 3, because this row has no unit combo box. In the peak-to-peak row
    // above, the combo box takes column 2 and the label column 3.
    gridLayout_7->addWidget(labelDynamicUnit, 2, 2, 1, 2);
    // Takes up the spare height below the modes, so the three rows stay together at the top
    // instead of spreading over the height of the plot.
    verticalSpacer_7 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_7->addItem(verticalSpacer_7, 3, 0, 1, 1);
    gridLayout_5->addWidget(widget, 1, 0, 2, 1);

    xjqtPlotInputSignal = makePlot(widgetDetectorSettings, "xjqtPlotInputSignal");
    xjqtPlotInputSignal->setGridModeX(XJQtPlot::NoGrid);
    xjqtPlotInputSignal->setGridModeY(XJQtPlot::NoGrid);
    xjqtAxis = makeAxis(xjqtPlotInputSignal, "xjqtAxis", true);
    xjqtAxisYInputSignal = makeAxis(xjqtPlotInputSignal, "xjqtAxisYInputSignal", false);
    // A step of 20 with sub-steps of 5 divides each interval into four parts. The limit-type plot
    // uses the same two values, so the signal before and after the detector is read on a like
    // scale.
    xjqtAxisYInputSignal->setTickDistance(20.0);
    xjqtAxisYInputSignal->setSubTickDistance(5.0);
    xjqtBufferedChannelSignal =
        makeChannel<XJQtBufferedChannel>(xjqtPlotInputSignal, "xjqtBufferedChannelSignal", signalBlue);
    xjqtBufferedChannelSignal->setPointColor(signalBlue);
    // The two bounds look like the state-change marks, dashed in the same grey, but they are
    // buffered channels made directly with makeChannel. They don't get the setUseForScaling(false)
    // that makeStateChangeChannel applies.
    xjqtBufferedChannelPeakToPeakMax = makeChannel<XJQtBufferedChannel>(
        xjqtPlotInputSignal, "xjqtBufferedChannelPeakToPeakMax", QColor(168, 168, 168), Qt::DashLine);
    xjqtBufferedChannelPeakToPeakMin = makeChannel<XJQtBufferedChannel>(
        xjqtPlotInputSignal, "xjqtBufferedChannelPeakToPeakMin", QColor(168, 168, 168), Qt::DashLine);
    // Starts in column 1 and spans seven columns, so the plot ends under the reset button in
    // column 7 and leaves column 0 to the modes.
    gridLayout_5->addWidget(xjqtPlotInputSignal, 2, 1, 1, 7);
    // Comes after the container has its content, and before any setCollapsed call in the sections
    // that have one. Keep that order when adding a section.
    finishSection(flankpaneDetectorSettings, sidebarContainerDetectorSettings);
    gridLayout_3->addWidget(flankpaneDetectorSettings, 0, 0, 1, 1);

    label_3 = makeArrow(contents, "label_3", true);
    gridLayout_3->addWidget(label_3, 1, 0, 1, 1);

    // Limit type.
    flankpaneLimitTypeSettings = makeSection(contents, "flankpaneLimitTypeSettings",
                                             "sidebarContainerLimitTypeSettings", sidebarContainerLimitTypeSettings);
    widgetLimitTypeSettings = makeChainWidget(sidebarContainerLimitTypeSettings, "gridLayout_16",
                                              "widgetLimitTypeSettings", gridLayout_16, 270, 270);
    gridLayout_6 = makeGrid(widgetLimitTypeSettings, "gridLayout_6");
    // Column 1 holds the plot and is the one column with a stretch factor, so extra width goes to
    // the plot while the input fields in column 0 keep theirs.
    gridLayout_6->setColumnStretch(1, 1);
    widget_2 = new QWidget(widgetLimitTypeSettings);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    widget_2->setMinimumWidth(400);
    gridLayout_10 = makeGrid(widget_2, "gridLayout_10");
    gridLayout_10->setContentsMargins(0, 0, 0, 0);
    labelLimitType = makeLabel(widget_2, "labelLimitType");
    labelLimitType->setMinimumWidth(110);
    gridLayout_10->addWidget(labelLimitType, 0, 0, 1, 1);
    // Five entries, matching the limitTypes list in retranslateLimitMonitoringPage. A new limit
    // type needs this count, that list and the bound of its loop changed together.
    comboBoxLimitType = makeCombo(widget_2, "comboBoxLimitType", 5);
    comboBoxLimitType->setMinimumWidth(130);
    gridLayout_10->addWidget(comboBoxLimitType, 0, 1, 1, 2);
    horizontalSpacer_10 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_10->addItem(horizontalSpacer_10, 0, 3, 1, 1);
    // One row of label, spin box and unit. The fields point to the form's member pointers, not to
    // widgets, because the widgets don't exist yet when the table is filled; the loop creates them
    // and writes them into the members through these addresses.
    struct LimitRow {
        QLabel** label;
        QDoubleSpinBox** spin;
        QLabel** unit;
        int decimals;
        const char* names[3];
    };
    // The names follow the order label, spin box, unit, which the loop relies on by index.
    // Hysteresis gets four decimals and the thresholds three: with the unit [mm], that means
    // entries as fine as 0.0001 against 0.001.
    const LimitRow limitRows[3] = {
        {&labelThresholdA,
         &doubleSpinBoxThresholdA,
         &labelThresholdAUnit,
         3,
         {"labelThresholdA", "doubleSpinBoxThresholdA", "labelThresholdAUnit"}},
        {&labelThresholdB,
         &doubleSpinBoxThresholdB,
         &labelThresholdBUnit,
         3,
         {"labelThresholdB", "doubleSpinBoxThresholdB", "labelThresholdBUnit"}},
        {&labelHysteresis,
         &doubleSpinBoxHysteresis,
         &labelHysteresisUnit,
         4,
         {"labelHysteresis", "doubleSpinBoxHysteresis", "labelHysteresisUnit"}},
    };
    // Row 0 of the grid already holds the limit type, hence i + 1: threshold A lands in row 1,
    // threshold B in row 2 and hysteresis in row 3. The spacer after the loop sits in row 4, so a
    // fourth table entry would also have to move it.
    for (int i = 0; i < 3; ++i) {
        const LimitRow& r = limitRows[i];
        *r.label = makeLabel(widget_2, r.names[0]);
        (*r.label)->setMinimumWidth(110);
        gridLayout_10->addWidget(*r.label, i + 1, 0, 1, 1);
        *r.spin = makeDoubleSpin(widget_2, r.names[1], r.decimals);
        (*r.spin)->setMinimumWidth(130);
        gridLayout_10->addWidget(*r.spin, i + 1, 1, 1, 1);
        *r.unit = makeLabel(widget_2, r.names[2]);
        gridLayout_10->addWidget(*r.unit, i + 1, 2, 1, 1);
    }
    verticalSpacer_8 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_10->addItem(verticalSpacer_8, 4, 0, 1, 1);
    gridLayout_6->addWidget(widget_2, 0, 0, 3, 1);
    pushButtonResetScaleLimitTypeSettings =
        makeResetScaleButton(widgetLimitTypeSettings, "pushButtonResetScaleLimitTypeSettings");
    // With an alignment the button keeps its own size at the right edge of the column. Without
    // one, the layout could stretch it across the width of the plot.
    gridLayout_6->addWidget(pushButtonResetScaleLimitTypeSettings, 0, 1, 1, 1, Qt::AlignRight);
    xjqtPlotLimitSettings = makePlot(widgetLimitTypeSettings, "xjqtPlotLimitSettings");
    xjqtPlotLimitSettings->setGridModeY(XJQtPlot::TickGrid);
    xjqtPlotLimitSettings->setGridSpacing(QSizeF(10.0, 10.0));
    xjqtPlotLimitSettings->setDrawBorderGridLines(false);
    xjqtAxis_3 = makeAxis(xjqtPlotLimitSettings, "xjqtAxis_3", true);
    xjqtAxisYLimitTypeSettings = makeAxis(xjqtPlotLimitSettings, "xjqtAxisYLimitTypeSettings", false);
    xjqtAxisYLimitTypeSettings->setTickDistance(20.0);
    xjqtAxisYLimitTypeSettings->setSubTickDistance(5.0);
    const QColor thresholdRed(237, 45, 45);
    const QColor hysteresisOrange(255, 209, 132);
    xjqtPlotChannelThresholdA =
        makeChannel<XJQtPlotChannel>(xjqtPlotLimitSettings, "xjqtPlotChannelThresholdA", thresholdRed);
    xjqtPlotChannelThresholdB =
        makeChannel<XJQtPlotChannel>(xjqtPlotLimitSettings, "xjqtPlotChannelThresholdB", thresholdRed);
    // There is one hysteresis spin box but two channels, A and B like the thresholds, so one value
    // has to be drawn on two lines.
    xjqtPlotChannelHysteresisA =
        makeChannel<XJQtPlotChannel>(xjqtPlotLimitSettings, "xjqtPlotChannelHysteresisA", hysteresisOrange);
    xjqtPlotChannelHysteresisB =
        makeChannel<XJQtPlotChannel>(xjqtPlotLimitSettings, "xjqtPlotChannelHysteresisB", hysteresisOrange);
    // makeChannel colours the line and not the points, so these two loops give the points the
    // colour of their lines.
    for (XJQtPlotChannel* c : {xjqtPlotChannelThresholdA, xjqtPlotChannelThresholdB})
        c->setPointColor(thresholdRed);
    for (XJQtPlotChannel* c : {xjqtPlotChannelHysteresisA, xjqtPlotChannelHysteresisB})
        c->setPointColor(hysteresisOrange);
    xjqtBufferedChannelSignalAfterDetector =
        makeChannel<XJQtBufferedChannel>(xjqtPlotLimitSettings, "xjqtBufferedChannelSignalAfterDetector", signalBlue);
    // The signal is drawn as a bare line, without point marks.
    xjqtBufferedChannelSignalAfterDetector->setPointStyle(XJQtBaseChannel::PointStyle_None);
    xjqtPlotChannelStateChangesPositions =
        makeStateChangeChannel(xjqtPlotLimitSettings, "xjqtPlotChannelStateChangesPositions");
    gridLayout_6->addWidget(xjqtPlotLimitSettings, 1, 1, 1, 1);
    finishSection(flankpaneLimitTypeSettings, sidebarContainerLimitTypeSettings);
    // This section starts collapsed, as do the time condition and the output type. The detector
    // section gets no such call, which leaves the start of the chain as the part in view.
    flankpaneLimitTypeSettings->setCollapsed(true, false);
    gridLayout_3->addWidget(flankpaneLimitTypeSettings, 2, 0, 1, 1);

    label_7 = makeArrow(contents, "label_7", true);
    gridLayout_3->addWidget(label_7, 3, 0, 1, 1);

    // Time condition.
    flankpaneTimeConditionSettings =
        makeSection(contents, "flankpaneTimeConditionSettings", "sidebarContainerTimeConditionSettings",
                    sidebarContainerTimeConditionSettings);
    // The one section with two different height limits: it may lie between 200 and 370 pixels,
    // where the detector and limit-type widgets are held to a single height.
    widgetTimeConditionSettings = makeChainWidget(sidebarContainerTimeConditionSettings, "gridLayout_17",
                                                  "widgetTimeConditionSettings", gridLayout_17, 200, 370);
    // Replaces the Fixed height policy set by makeChainWidget. With Fixed the height would stay at
    // the size hint, and the range of 200 to 370 would have no use.
    widgetTimeConditionSettings->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    gridLayout_11 = makeGrid(widgetTimeConditionSettings, "gridLayout_11");
    gridLayout_11->setColumnStretch(1, 1);
    widget_5 = new QWidget(widgetTimeConditionSettings);
    widget_5->setObjectName(QStringLiteral("widget_5"));
    widget_5->setMinimumWidth(405);
    gridLayout_9 = makeGrid(widget_5, "gridLayout_9");
    gridLayout_9->setContentsMargins(0, 0, 0, 0);
    labelDurationDelayTime = makeLabel(widget_5, "labelDurationDelayTime");
    labelDurationDelayTime->setMinimumWidth(60);
    gridLayout_9->addWidget(labelDurationDelayTime, 0, 0, 1, 1);
    doubleSpinBoxDelayTime = makeDoubleSpin(widget_5, "doubleSpinBoxDelayTime", 3);
    doubleSpinBoxDelayTime->setMinimumWidth(70);
    // The arrows move in steps of 0.1 although the field takes three decimals: from 0.5 a click
    // leads to 0.6, while 0.125 can still be typed. The hold time below behaves the same way.
    doubleSpinBoxDelayTime->setSingleStep(0.1);
    gridLayout_9->addWidget(doubleSpinBoxDelayTime, 0, 1, 1, 1);
    comboBoxDelayTimeUnit = makeCombo(widget_5, "comboBoxDelayTimeUnit", 3);
    gridLayout_9->addWidget(comboBoxDelayTimeUnit, 0, 2, 1, 1);
    horizontalSpacer_11 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_9->addItem(horizontalSpacer_11, 0, 3, 1, 1);
    labelDurationHoldTime = makeLabel(widget_5, "labelDurationHoldTime");
    labelDurationHoldTime->setMinimumWidth(60);
    gridLayout_9->addWidget(labelDurationHoldTime, 1, 0, 1, 1);
    doubleSpinBoxHoldTime = makeDoubleSpin(widget_5, "doubleSpinBoxHoldTime", 3);
    doubleSpinBoxHoldTime->setMinimumWidth(70);
    doubleSpinBoxHoldTime->setSingleStep(0.1);
    gridLayout_9->addWidget(doubleSpinBoxHoldTime, 1, 1, 1, 1);
    comboBoxHoldTimeUnit = makeCombo(widget_5, "comboBoxHoldTimeUnit", 3);
    gridLayout_9->addWidget(comboBoxHoldTimeUnit, 1, 2, 1, 1);
    horizontalSpacer_12 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_9->addItem(horizontalSpacer_12, 1, 3, 1, 1);
    verticalSpacer_9 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_9->addItem(verticalSpacer_9, 2, 1, 1, 1);
    // Spans both rows, beside the reset button in row 0 and the plot in row 1, so the height of
    // the input fields doesn't push the plot down.
    gridLayout_11->addWidget(widget_5, 0, 0, 2, 1);
    pushButtonResetScaleTimeConditionSettings =
        makeResetScaleButton(widgetTimeConditionSettings, "pushButtonResetScaleTimeConditionSettings");
    gridLayout_11->addWidget(pushButtonResetScaleTimeConditionSettings, 0, 1, 1, 1, Qt::AlignRight);
    xjqtPlotTimeConditionSettings = makePlot(widgetTimeConditionSettings, "xjqtPlotTimeConditionSettings");
    // A state trace runs flat along its lowest and highest level. The margins above and below keep
    // those lines off the edge of the canvas, where they would be hard to see.
    xjqtPlotTimeConditionSettings->setCanvasMarginTop(0.05);
    xjqtPlotTimeConditionSettings->setCanvasMarginBottom(0.05);
    xjqtPlotTimeConditionSettings->setGridModeX(XJQtPlot::NoGrid);
    xjqtAxis_5 = makeAxis(xjqtPlotTimeConditionSettings, "xjqtAxis_5", true);
    xjqtAxis_6 = makeAxis(xjqtPlotTimeConditionSettings, "xjqtAxis_6", false);
    xjqtAxis_6->setMinimumWidth(57);
    // The axis shows states, not a measured quantity, so it is set for few marks: at most four
    // ticks, a distance of 1.0, no sub-ticks and no labels at the bounds. The output-type plot has
    // the same four settings.
    xjqtAxis_6->setMaxTicks(4);
    xjqtAxis_6->setMaxSubTicks(0);
    xjqtAxis_6->setEqualSpaced(false);
    xjqtAxis_6->setTickDistance(1.0);
    xjqtAxis_6->setPrecision(1);
    xjqtAxis_6->setAllowIncreasedPrecision(true);
    xjqtAxis_6->setShowBoundLabels(false);
    xjqtBufferedChannelAfterLimitSettings = makeChannel<XJQtBufferedChannel>(
        xjqtPlotTimeConditionSettings, "xjqtBufferedChannelAfterLimitSettings", signalBlue);
    // A channel belongs to the plot it was created with, so the limit, time-condition and output
    // plots each have a state-change channel of their own. Code that sets the mark positions has
    // to feed each of them.
    xjqtPlotChannelStateChangesPositionsInTimeConditionSettings = makeStateChangeChannel(
        xjqtPlotTimeConditionSettings, "xjqtPlotChannelStateChangesPositionsInTimeConditionSettings");
    gridLayout_11->addWidget(xjqtPlotTimeConditionSettings, 1, 1, 1, 1);
    finishSection(flankpaneTimeConditionSettings, sidebarContainerTimeConditionSettings);
    flankpaneTimeConditionSettings->setCollapsed(true, false);
    // This section can change its height, so it is aligned to the top of its row. Otherwise the
    // layout could stretch it over a taller row.
    gridLayout_3->addWidget(flankpaneTimeConditionSettings, 4, 0, 1, 1, Qt::AlignTop);
    horizontalSpacer_13 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_3->addItem(horizontalSpacer_13, 4, 2, 1, 1);

    label_4 = makeArrow(contents, "label_4", true);
    // Rows 5 and 7 of the page grid hold nothing. The row numbers need only keep the order, with
    // this arrow between the time condition in row 4 and the output type in row 8.
    gridLayout_3->addWidget(label_4, 6, 0, 1, 1);

    // Output type.
    flankpaneOutputTypeSettings = makeSection(contents, "flankpaneOutputTypeSettings",
                                              "sidebarContainerOutputTypeSettings", sidebarContainerOutputTypeSettings);
    // This section doesn't use makeChainWidget, because its container holds several items side by
    // side: the output picture on the left, and the reset button above the plot on the right. It
    // therefore sets its own spacing and margins.
    gridLayout_18 = makeGrid(sidebarContainerOutputTypeSettings, "gridLayout_18");
    gridLayout_18->setHorizontalSpacing(7);
    gridLayout_18->setVerticalSpacing(0);
    gridLayout_18->setContentsMargins(10, 10, 10, 10);
    widgetOutputTypeSettings = new QWidget(sidebarContainerOutputTypeSettings);
    widgetOutputTypeSettings->setObjectName(QStringLiteral("widgetOutputTypeSettings"));
    // The minimum and maximum height are both 285, so the height is fixed while the width may grow
    // beyond 405.
    widgetOutputTypeSettings->setMinimumSize(405, 285);
    widgetOutputTypeSettings->setMaximumHeight(285);
    gridLayout_13 = makeGrid(widgetOutputTypeSettings, "gridLayout_13");
    gridLayout_13->setContentsMargins(0, 0, 0, 0);
    labelOutputType = makeLabel(widgetOutputTypeSettings, "labelOutputType");
    gridLayout_13->addWidget(labelOutputType, 0, 0, 1, 1);
    // Seven entries, to agree with the outputTypes list and the loop bound in
    // retranslateLimitMonitoringPage.
    comboBoxOutputType = makeCombo(widgetOutputTypeSettings, "comboBoxOutputType", 7);
    gridLayout_13->addWidget(comboBoxOutputType, 0, 1, 1, 1);
    horizontalSpacer_14 = new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    gridLayout_13->addItem(horizontalSpacer_14, 0, 2, 1, 1);
    // Created without a parent because it is nested: addLayout further down hands it to
    // gridLayout_13. Giving it the widget as parent would make it try to become the widget's own
    // layout, which gridLayout_13 already is.
    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // The -1 leaves the left and right margins at their default. The 35 above and 50 below move
    // the two level labels inwards from the ends, and the expanding spacer between the labels
    // holds them apart.
    verticalLayout_2->setContentsMargins(-1, 35, -1, 50);
    // Starting texts for the two levels. They are set here and not in the retranslate method, so
    // they can be replaced at run time without a language change bringing them back.
    labelHigh = makeValueLabel(widgetOutputTypeSettings, "labelHigh", QStringLiteral("GND"));
    labelHigh->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    verticalLayout_2->addWidget(labelHigh);
    verticalSpacer_10 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_2->addItem(verticalSpacer_10);
    labelLow = makeValueLabel(widgetOutputTypeSettings, "labelLow", QStringLiteral("Open"));
    labelLow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    verticalLayout_2->addWidget(labelLow);
    gridLayout_13->addLayout(verticalLayout_2, 0, 3, 2, 1);
    labelOutputTypeImage = new PixmapTextOverlayWidget(widgetOutputTypeSettings);
    labelOutputTypeImage->setObjectName(QStringLiteral("labelOutputTypeImage"));
    // Spans columns 0 to 2, under the output type's label, combo box and spacer. The level labels
    // in column 3 span both rows and so stand to the right of the picture.
    gridLayout_13->addWidget(labelOutputTypeImage, 1, 0, 1, 3);
    gridLayout_18->addWidget(widgetOutputTypeSettings, 0, 0, 2, 1);
    pushButtonResetScaleOutputTypeSettings =
        makeResetScaleButton(sidebarContainerOutputTypeSettings, "pushButtonResetScaleOutputTypeSettings");
    gridLayout_18->addWidget(pushButtonResetScaleOutputTypeSettings, 0, 1, 1, 1, Qt::AlignRight);
    widgetOutputTypeSettingsPlot = new QWidget(sidebarContainerOutputTypeSettings);
    widgetOutputTypeSettingsPlot->setObjectName(QStringLiteral("widgetOutputTypeSettingsPlot"));
    verticalLayout_3 = new QVBoxLayout(widgetOutputTypeSettingsPlot);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    xjqtPlotOutputTypeSettings = makePlot(widgetOutputTypeSettingsPlot, "xjqtPlotOutputTypeSettings");
    xjqtPlotOutputTypeSettings->setCanvasMarginTop(0.05);
    xjqtPlotOutputTypeSettings->setCanvasMarginBottom(0.05);
    xjqtAxis_7 = makeAxis(xjqtPlotOutputTypeSettings, "xjqtAxis_7", true);
    xjqtAxis_8 = makeAxis(xjqtPlotOutputTypeSettings, "xjqtAxis_8", false);
    xjqtAxis_8->setMaxTicks(4);
    xjqtAxis_8->setMaxSubTicks(0);
    xjqtAxis_8->setTickDistance(1.0);
    xjqtAxis_8->setShowBoundLabels(false);
    xjqtPlotChannelStateChangesPositionsInOutputTypeSettings =
        makeStateChangeChannel(xjqtPlotOutputTypeSettings, "xjqtPlotChannelStateChangesPositionsInOutputTypeSettings");
    xjqtBufferedChannelAfterOutputTypeSettings = makeChannel<XJQtBufferedChannel>(
        xjqtPlotOutputTypeSettings, "xjqtBufferedChannelAfterOutputTypeSettings", signalBlue);
    verticalLayout_3->addWidget(xjqtPlotOutputTypeSettings);
    gridLayout_18->addWidget(widgetOutputTypeSettingsPlot, 1, 1, 1, 1);
    finishSection(flankpaneOutputTypeSettings, sidebarContainerOutputTypeSettings);
    flankpaneOutputTypeSettings->setCollapsed(true, false);
    gridLayout_3->addWidget(flankpaneOutputTypeSettings, 8, 0, 1, 1);
    // Row 9 takes the spare height, which keeps the sections packed at the top when they are
    // collapsed.
    verticalSpacer_11 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_3->addItem(verticalSpacer_11, 9, 0, 1, 1);
    // Comes last on purpose: Qt wants the content widget to have its layout before it is given to
    // the scroll area. The scroll area owns the widget from here on.
    scrollAreaSignalProcessing->setWidget(scrollAreaWidgetContents_5);
}

// Builds the page in gridLayout_2: presets in row 0, the filter with the measuring-rate column
// beside it in row 1, the RS485 table in row 2 and the diagnosis in row 3. As on the other page,
// translatable texts come later, from retranslateSignalProcessingPage, which must not run before
// this method has assigned the members.
void Ui_DialogKH168x::setupSignalProcessingPage()
{
    pageSignalProcessing =
        makeStackedPage("pageSignalProcessing", "horizontalLayout", "scrollArea", "scrollAreaWidgetContents",
                        "gridLayout_2", horizontalLayout, scrollArea, scrollAreaWidgetContents, gridLayout_2);
    // Row 3, the diagnosis, is the row with a stretch factor, so spare height goes there ahead of
    // the rows whose factor is 0.
    gridLayout_2->setRowStretch(3, 1);
    QWidget* contents = scrollAreaWidgetContents;

    // Presets: one exclusive group in their own container.
    flankpanePresetSettings =
        makeSection(contents, "flankpanePresetSettings", "sidebarContainer_2", sidebarContainer_2);
    horizontalLayout_6 = new QHBoxLayout(sidebarContainer_2);
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    radioButtonPresetResolution = makeRadio(sidebarContainer_2, "radioButtonPresetResolution");
    radioButtonPresetDataConsistency = makeRadio(sidebarContainer_2, "radioButtonPresetDataConsistency");
    radioButtonPresetBalanced = makeRadio(sidebarContainer_2, "radioButtonPresetBalanced");
    radioButtonPresetSpeed = makeRadio(sidebarContainer_2, "radioButtonPresetSpeed");
    radioButtonPresetCustom = makeRadio(sidebarContainer_2, "radioButtonPresetCustom");
    // The user can't pick this entry, but setChecked still works on a disabled button. Code can
    // therefore show that the settings match none of the other presets.
    radioButtonPresetCustom->setEnabled(false);
    // The order in this list is the order from left to right on the page.
    for (QRadioButton* r : {radioButtonPresetResolution, radioButtonPresetDataConsistency, radioButtonPresetBalanced,
                            radioButtonPresetSpeed, radioButtonPresetCustom})
        horizontalLayout_6->addWidget(r);
    finishSection(flankpanePresetSettings, sidebarContainer_2);
    gridLayout_2->addWidget(flankpanePresetSettings, 0, 0, 1, 1);

    // Filter and averaging.
    flankpaneFilterConfiguration =
        makeSection(contents, "flankpaneFilterConfiguration", "sidebarContainerFilterConfiguration",
                    sidebarContainerFilterConfiguration);
    flankpaneFilterConfiguration->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QWidget* fc = sidebarContainerFilterConfiguration;
    gridLayout_19 = makeGrid(fc, "gridLayout_19");
    // Column 4 has no scale label, but the cutoff slider spans it. Stretching it lengthens the
    // slider and pushes the right-hand scale labels in column 5 out to the slider's end.
    gridLayout_19->setColumnStretch(4, 1);
    // The scale runs downwards: 5 kHz stands at the left end and 10 Hz at the right. The analog
    // rate below runs the other way, from 20 Hz on the left to 80000 Hz on the right.
    labelFilterStart = makeValueLabel(fc, "labelFilterStart", QStringLiteral("5 kHz"));
    gridLayout_19->addWidget(labelFilterStart, 0, 2, 1, 1);
    labelFilterEnd = makeValueLabel(fc, "labelFilterEnd", QStringLiteral("10 Hz"));
    labelFilterEnd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout_19->addWidget(labelFilterEnd, 0, 5, 1, 1, Qt::AlignRight);
    labelCutoffFrequency = makeLabel(fc, "labelCutoffFrequency");
    labelCutoffFrequency->setMinimumWidth(200);
    gridLayout_19->addWidget(labelCutoffFrequency, 1, 1, 1, 1);
    sliderCutoffFrequency = new QSlider(fc);
    sliderCutoffFrequency->setObjectName(QStringLiteral("sliderCutoffFrequency"));
    sliderCutoffFrequency->setOrientation(Qt::Horizontal);
    // The slider's value is a position from 0 to 10, eleven in all, and not a frequency. Whoever
    // reads it has to translate the position into a cutoff frequency, and the number of
    // frequencies has to match this range.
    sliderCutoffFrequency->setMinimum(0);
    sliderCutoffFrequency->setMaximum(10);
    // A click beside the handle moves one position. Qt's default page step of 10 would jump from
    // one end of this range to the other.
    sliderCutoffFrequency->setPageStep(1);
    sliderCutoffFrequency->setTickPosition(QSlider::TicksAbove);
    gridLayout_19->addWidget(sliderCutoffFrequency, 1, 2, 1, 4);
    labelCurrentCutoffFrequency = makeBoldLabel(fc, "labelCurrentCutoffFrequency", QStringLiteral("10 Hz"));
    gridLayout_19->addWidget(labelCurrentCutoffFrequency, 1, 6, 1, 2);
    labelAnalogMeasrateMin = makeValueLabel(fc, "labelAnalogMeasrateMin", QStringLiteral("20 Hz"));
    gridLayout_19->addWidget(labelAnalogMeasrateMin, 2, 2, 1, 1, Qt::AlignLeft);
    labelAnalogMeasrateMax = makeValueLabel(fc, "labelAnalogMeasrateMax", QStringLiteral("80000 Hz"));
    labelAnalogMeasrateMax->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout_19->addWidget(labelAnalogMeasrateMax, 2, 5, 1, 1, Qt::AlignRight);
    labelAnalogMeasuringRate = makeLabel(fc, "labelAnalogMeasuringRate");
    gridLayout_19->addWidget(labelAnalogMeasuringRate, 3, 1, 1, 1);
    // This layout is still empty when the method returns. It holds the place for the analog rate's
    // control in columns 2 to 5, the same span as the cutoff slider, so both line up under their
    // scale labels.
    horizontalLayoutAnalogMeasrateSlider = new QHBoxLayout();
    horizontalLayoutAnalogMeasrateSlider->setObjectName(QStringLiteral("horizontalLayoutAnalogMeasrateSlider"));
    gridLayout_19->addLayout(horizontalLayoutAnalogMeasrateSlider, 3, 2, 1, 4);
    labelAnalogMeasRate = makeBoldLabel(fc, "labelAnalogMeasRate", QStringLiteral("80 kHz"));
    // The minimum width keeps the column steady when a shorter value replaces the current one.
    labelAnalogMeasRate->setMinimumWidth(75);
    gridLayout_19->addWidget(labelAnalogMeasRate, 3, 6, 1, 1);
    // The averaging has a row of its own under the rates: beside the analog
    // rate it made the section, with the rate column, wider than the window.
    checkBoxBlockBasedAveraging = new QCheckBox(fc);
    checkBoxBlockBasedAveraging->setObjectName(QStringLiteral("checkBoxBlockBasedAveraging"));
    gridLayout_19->addWidget(checkBoxBlockBasedAveraging, 5, 1, 1, 1);
    spinBoxBlockBasedAveraging = new QSpinBox(fc);
    spinBoxBlockBasedAveraging->setObjectName(QStringLiteral("spinBoxBlockBasedAveraging"));
    spinBoxBlockBasedAveraging->setMinimumWidth(75);
    // The range includes 0, so code that uses this number as a block length or divisor can't take
    // it to be at least 1.
    spinBoxBlockBasedAveraging->setRange(0, 4096);
    gridLayout_19->addWidget(spinBoxBlockBasedAveraging, 5, 2, 1, 1);
    labelBlockBasedAveraging = makeLabel(fc, "labelBlockBasedAveraging");
    gridLayout_19->addWidget(labelBlockBasedAveraging, 5, 3, 1, 4);
    // Room the rate column beside leaves goes below the rows.
    gridLayout_19->setRowStretch(6, 1);
    // The bandwidth factor belongs in row 4, above the averaging, although it is created after it.
    // The grid coordinates decide the position; the creation order affects the default tab order,
    // in which the averaging controls come first.
    labelBandwidthFactor = makeLabel(fc, "labelBandwidthFactor");
    labelBandwidthFactor->setEnabled(false);
    gridLayout_19->addWidget(labelBandwidthFactor, 4, 2, 1, 1, Qt::AlignVCenter);
    labelBandWidthFactorValue = makeValueLabel(fc, "labelBandWidthFactorValue", QStringLiteral("2"));
    labelBandWidthFactorValue->setEnabled(false);
    gridLayout_19->addWidget(labelBandWidthFactorValue, 4, 3, 1, 1, Qt::AlignVCenter);
    pushButtonBandwidthFactorIcon =
        makeIconButton(fc, "pushButtonBandwidthFactorIcon", ":/icons/Added_Sensor_Green.svg");
    // Button and icon are both held to 12 pixels, so the button is no larger than its picture.
    // What it has to say is in its tooltip, set in the retranslate method.
    pushButtonBandwidthFactorIcon->setMaximumSize(12, 12);
    pushButtonBandwidthFactorIcon->setIconSize(QSize(12, 12));
    gridLayout_19->addWidget(pushButtonBandwidthFactorIcon, 4, 4, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    finishSection(flankpaneFilterConfiguration, fc);
    flankpaneFilterConfiguration->setCollapsed(false, false);
    gridLayout_2->addWidget(flankpaneFilterConfiguration, 1, 0, 1, 1);

    // The measuring-rate column.
    widget_4 = new QWidget(contents);
    widget_4->setObjectName(QStringLiteral("widget_4"));
    widget_4->setMinimumSize(0, 0);
    verticalLayout = new QVBoxLayout(widget_4);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Appends a label to the column and returns it, so one statement can create the label, place
    // it and store it in its member. The layout only appends, so the order of the statements below
    // is the order on screen from top to bottom.
    const auto centred = [this](QLabel* l) {
        verticalLayout->addWidget(l, 0, Qt::AlignHCenter);
        return l;
    };
    // The policy decides what a gap does: Fixed keeps it at the given height between the entries,
    // while Expanding lets the last one fill the rest of the column.
    const auto gap = [this](int height, QSizePolicy::Policy policy) {
        auto* spacer = new QSpacerItem(20, height, QSizePolicy::Minimum, policy);
        verticalLayout->addItem(spacer);
        return spacer;
    };
    const auto arrow = [this](const char* name) {
        QLabel* a = makeArrow(widget_4, name, false);
        verticalLayout->addWidget(a, 0, Qt::AlignHCenter);
        return a;
    };
    // The column follows the data: the rate at the input, at the analog output, at the digital
    // output and finally over USB, with an arrow between the stages. The values are starting
    // texts, kept apart from the headings so that they can change alone.
    labelMeasuringRateInput = centred(makeLabel(widget_4, "labelMeasuringRateInput"));
    labelMeasuringRateInputValue =
        centred(makeBoldLabel(widget_4, "labelMeasuringRateInputValue", QStringLiteral("80000 Hz")));
    verticalSpacer_13 = gap(10, QSizePolicy::Fixed);
    label_6 = arrow("label_6");
    verticalSpacer_14 = gap(10, QSizePolicy::Fixed);
    labelMeasuringRateAnalogOutput = centred(makeLabel(widget_4, "labelMeasuringRateAnalogOutput"));
    labelMeasuringRateAnalogOutputValue =
        centred(makeBoldLabel(widget_4, "labelMeasuringRateAnalogOutputValue", QStringLiteral("80000 Hz")));
    verticalSpacer_15 = gap(10, QSizePolicy::Fixed);
    label_11 = arrow("label_11");
    labelMeasuringRateDigitalOutput = centred(makeLabel(widget_4, "labelMeasuringRateDigitalOutput"));
    labelMeasuringRateDigitalOutputValue =
        centred(makeBoldLabel(widget_4, "labelMeasuringRateDigitalOutputValue", QStringLiteral("2000 Hz")));
    verticalSpacer_16 = gap(10, QSizePolicy::Fixed);
    label_14 = arrow("label_14");
    verticalSpacer_17 = gap(10, QSizePolicy::Fixed);
    labelMaxDataRateSorvex = centred(makeLabel(widget_4, "labelMaxDataRateSorvex"));
    labelMaxDataRateSorvexValue =
        centred(makeBoldLabel(widget_4, "labelMaxDataRateSorvexValue", QStringLiteral("1000 Hz")));
    verticalSpacer_18 = gap(40, QSizePolicy::Expanding);
    // The stretch goes to the item added last, so this must directly follow the expanding gap. At
    // this point the layout holds 17 items, which makes the index 16. A label added between the
    // two lines would get the stretch instead.
    verticalLayout->setStretch(verticalLayout->count() - 1, 1);
    // Beside the filter, whose rates it follows; the table and the diagnosis
    // below take the whole width, which beside the column they overran.
    gridLayout_2->addWidget(widget_4, 1, 1, 1, 1);
    horizontalSpacer_16 = new QSpacerItem(78, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_2->addItem(horizontalSpacer_16, 1, 4, 1, 1);

    // Data transmission RS485: the table of the three transmission types.
    flankpaneDataFormat = makeSection(contents, "flankpaneDataFormat", "sidebarContainerDataFormatSettings",
                                      sidebarContainerDataFormatSettings);
    flankpaneDataFormat->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QWidget* df = sidebarContainerDataFormatSettings;
    // Row 0 holds the heads, rows 1, 3 and 5 the three transmission types, rows 2 and 4 the
    // separating lines and row 6 the baud rate note. Columns 2 and 4 belong to the vertical lines,
    // so the data columns are not numbered in sequence.
    gridLayoutDataFormat = makeGrid(df, "gridLayoutDataFormat");
    gridLayoutDataFormat->setHorizontalSpacing(7);
    // The twoLines flag centres a head and has to agree with its text in the retranslate method:
    // the heads passed true there contain a line break, the others don't. Aligning them at the
    // bottom puts single-line heads level with the last line of the taller ones.
    const auto header = [this, df](const char* name, int column, bool twoLines) {
        QLabel* h = makeBoldLabel(df, name);
        h->setAlignment(twoLines ? Qt::AlignHCenter | Qt::AlignBottom : Qt::AlignLeft | Qt::AlignBottom);
        gridLayoutDataFormat->addWidget(h, 0, column, 1, 1);
        return h;
    };
    // Centres a value under its head and returns the label, so creating, placing and storing it
    // fit into one statement.
    const auto cell = [this](QLabel* l, int row, int column) {
        gridLayoutDataFormat->addWidget(l, row, column, 1, 1, Qt::AlignHCenter);
        return l;
    };
    labelTransmissionType = header("labelTransmissionType", 0, false);
    // The three type buttons share the container as parent, so they exclude each other although
    // they stand in separate rows of the table.
    radioButtonSingleValueHighResolution = makeRadio(df, "radioButtonSingleValueHighResolution");
    gridLayoutDataFormat->addWidget(radioButtonSingleValueHighResolution, 1, 0, 1, 1);
    radioButtonSingleValueDataReduced = makeRadio(df, "radioButtonSingleValueDataReduced");
    gridLayoutDataFormat->addWidget(radioButtonSingleValueDataReduced, 3, 0, 1, 1);
    radioButtonPackageDataReduced = makeRadio(df, "radioButtonPackageDataReduced");
    gridLayoutDataFormat->addWidget(radioButtonPackageDataReduced, 5, 0, 1, 1);
    labelDistanceValuesPerPacket = header("labelDistanceValuesPerPacket", 1, true);
    labelDistanceValuesPerPacketSingleHighResolution =
        cell(makeValueLabel(df, "labelDistanceValuesPerPacketSingleHighResolution", QStringLiteral("1")), 1, 1);
    labelDistanceValuesPerPacketSingleDataReduced =
        cell(makeValueLabel(df, "labelDistanceValuesPerPacketSingleDataReduced", QStringLiteral("1")), 3, 1);
    labelDistanceValuesPerPacketPackageDataReduced =
        cell(makeValueLabel(df, "labelDistanceValuesPerPacketPackageDataReduced", QStringLiteral("100")), 5, 1);
    line = makeLine(df, "line", true);
    gridLayoutDataFormat->addWidget(line, 1, 2, 3, 1);
    labelTemperatureValues = header("labelTemperatureValues", 3, true);
    checkBoxTransmitTemperature = new QCheckBox(df);
    checkBoxTransmitTemperature->setObjectName(QStringLiteral("checkBoxTransmitTemperature"));
    // One check box serves both single-value types: it spans rows 1 to 3, as do the vertical lines
    // on either side of it. The package type has a dash in row 5 instead, since it offers no
    // choice of temperature values.
    gridLayoutDataFormat->addWidget(checkBoxTransmitTemperature, 1, 3, 3, 1, Qt::AlignHCenter);
    labelTemperatureValuesPackage = cell(makeDash(df, "labelTemperatureValuesPackage", false), 5, 3);
    line_2 = makeLine(df, "line_2", true);
    gridLayoutDataFormat->addWidget(line_2, 1, 4, 3, 1);
    labelStateBits = header("labelStateBits", 5, false);
    labelStateBitsSingleHigh = cell(makeCheckMark(df, "labelStateBitsSingleHigh"), 1, 5);
    labelStateBitsSingleDataReduced = cell(makeCheckMark(df, "labelStateBitsSingleDataReduced"), 3, 5);
    labelStateBitsPackageDataReduced = cell(makeCheckMark(df, "labelStateBitsPackageDataReduced"), 5, 5);
    labelCounter = header("labelCounter", 6, false);
    labelCounterSingleHigh = cell(makeDash(df, "labelCounterSingleHigh", true), 1, 6);
    labelCounterSingleDataReduced = cell(makeCheckMark(df, "labelCounterSingleDataReduced"), 3, 6);
    labelCounterPackageDataReduced = cell(makeCheckMark(df, "labelCounterPackageDataReduced"), 5, 6);
    labelResolutionDistanceValues = header("labelResolutionDistanceValues", 7, true);
    // With 20 bits a distance value can take 1,048,576 steps, with 16 bits 65,536. That is what
    // the two data-reduced types give up against the high-resolution type.
    labelSingleHighResolution = cell(makeValueLabel(df, "labelSingleHighResolution", QStringLiteral("20 Bit")), 1, 7);
    labelSingleLowResolution = cell(makeValueLabel(df, "labelSingleLowResolution", QStringLiteral("16 Bit")), 3, 7);
    labelPackageLowResolution = cell(makeValueLabel(df, "labelPackageLowResolution", QStringLiteral("16 Bit")), 5, 7);
    labelEffectiveSampleRate = header("labelEffectiveSampleRate", 8, true);
    labelSampleRateSingleHigh = cell(makeValueLabel(df, "labelSampleRateSingleHigh", QStringLiteral("80000")), 1, 8);
    labelSampleRateSingleDataReduced =
        cell(makeValueLabel(df, "labelSampleRateSingleDataReduced", QStringLiteral("1000")), 3, 8);
    labelSampleRatePackageDataReduced =
        cell(makeValueLabel(df, "labelSampleRatePackageDataReduced", QStringLiteral("1000")), 5, 8);
    labelMaximumDataRateUSB = header("labelMaximumDataRateUSB", 9, true);
    labelDataRateSingleHigh = cell(makeValueLabel(df, "labelDataRateSingleHigh", QStringLiteral("50")), 1, 9);
    labelDataRateSingleDataReduced =
        cell(makeValueLabel(df, "labelDataRateSingleDataReduced", QStringLiteral("40")), 3, 9);
    labelDataRatePackageDataReduced =
        cell(makeValueLabel(df, "labelDataRatePackageDataReduced", QStringLiteral("500")), 5, 9);
    line_9 = makeLine(df, "line_9", false);
    // The line between the first two types comes in two pieces, columns 0 to 1 here and columns 5
    // to 9 next. The gap leaves room for the temperature check box, which spans this row; a single
    // line would run through it.
    gridLayoutDataFormat->addWidget(line_9, 2, 0, 1, 2);
    line_14 = makeLine(df, "line_14", false);
    gridLayoutDataFormat->addWidget(line_14, 2, 5, 1, 5);
    line_12 = makeLine(df, "line_12", false);
    // Between the second and third type no cell is shared, so this line can cross the full ten
    // columns.
    gridLayoutDataFormat->addWidget(line_12, 4, 0, 1, 10);
    widget_3 = new QWidget(df);
    widget_3->setObjectName(QStringLiteral("widget_3"));
    horizontalLayout_9 = new QHBoxLayout(widget_3);
    horizontalLayout_9->setObjectName(QStringLiteral("horizontalLayout_9"));
    horizontalLayout_9->setContentsMargins(0, 0, 0, 0);
    labelCurrentBaudrateText = makeLabel(widget_3, "labelCurrentBaudrateText");
    horizontalLayout_9->addWidget(labelCurrentBaudrateText);
    // The baud rate is a label of its own between two translated texts. A new rate can be written
    // without building the sentence again, and a language change doesn't overwrite it.
    labelCurrentBaudrateValue = makeValueLabel(widget_3, "labelCurrentBaudrateValue", QStringLiteral("256000 Bd."));
    horizontalLayout_9->addWidget(labelCurrentBaudrateValue);
    labelCurrentBaudrateText2 = makeLabel(widget_3, "labelCurrentBaudrateText2");
    horizontalLayout_9->addWidget(labelCurrentBaudrateText2);
    // The note ends under the last two columns but may reach back under the
    // others: held to those two, it widened them beyond the window.
    gridLayoutDataFormat->addWidget(widget_3, 6, 0, 1, 10, Qt::AlignRight);
    finishSection(flankpaneDataFormat, df);
    flankpaneDataFormat->setCollapsed(false, false);
    flankpaneDataFormat->setArrowDirInverted(false);
    // Spans columns 0 and 1, so the table reaches under both the filter section and the
    // measuring-rate column.
    gridLayout_2->addWidget(flankpaneDataFormat, 2, 0, 1, 2);

    // Data transmission diagnosis.
    flankpaneDataLossDiagnosis =
        makeSection(contents, "flankpaneDataLossDiagnosis", "sidebarContainer", sidebarContainer);
    flankpaneDataLossDiagnosis->setCollapsible(true);
    gridLayout_8 = makeGrid(sidebarContainer, "gridLayout_8");
    labelDiagnosisHint = makeLabel(sidebarContainer, "labelDiagnosisHint");
    QFont italic = labelDiagnosisHint->font();
    italic.setItalic(true);
    labelDiagnosisHint->setFont(italic);
    gridLayout_8->addWidget(labelDiagnosisHint, 0, 0, 1, 5);
    labelDataTransmissionLossFree = makeLabel(sidebarContainer, "labelDataTransmissionLossFree");
    gridLayout_8->addWidget(labelDataTransmissionLossFree, 2, 0, 1, 1);
    // Shown until there is a result. The frame count below starts in the same way with dashes in
    // place of a number.
    labelDiagnosisDataRate = makeValueLabel(sidebarContainer, "labelDiagnosisDataRate", QStringLiteral("--/--"));
    labelDiagnosisDataRate->setAlignment(Qt::AlignCenter);
    gridLayout_8->addWidget(labelDiagnosisDataRate, 2, 1, 1, 1);
    horizontalSpacer_17 = new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    gridLayout_8->addItem(horizontalSpacer_17, 2, 2, 1, 1);
    pushButtonDiagnosis = makeButton(sidebarContainer, "pushButtonDiagnosis");
    // Maximum keeps the button from growing beyond its size hint, although its cell spans the two
    // result rows 2 and 3.
    pushButtonDiagnosis->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    pushButtonDiagnosis->setIcon(QIcon(QStringLiteral(":/icons/Tabbar_diagnostic.svg")));
    pushButtonDiagnosis->setIconSize(QSize(40, 40));
    pushButtonDiagnosis->setAutoRepeat(false);
    // Push buttons in a dialog are auto-default unless told otherwise, so pressing Enter could
    // trigger this one. Turning it off means a diagnosis isn't started by confirming an entry
    // elsewhere.
    pushButtonDiagnosis->setAutoDefault(false);
    pushButtonDiagnosis->setFlat(false);
    // Clears the shortcut for now. Setting a button's text also sets its shortcut from an
    // ampersand in that text, so a translation containing one would bring a shortcut back.
    pushButtonDiagnosis->setShortcut(QKeySequence());
    gridLayout_8->addWidget(pushButtonDiagnosis, 2, 3, 2, 1);
    labelLostFramesPerSecond = makeLabel(sidebarContainer, "labelLostFramesPerSecond");
    gridLayout_8->addWidget(labelLostFramesPerSecond, 3, 0, 1, 1);
    labelReceivedEveryNthFrame =
        makeValueLabel(sidebarContainer, "labelReceivedEveryNthFrame", QStringLiteral("n = --"));
    // The minimum width keeps the column from jumping when the dashes give way to a number.
    labelReceivedEveryNthFrame->setMinimumWidth(75);
    labelReceivedEveryNthFrame->setAlignment(Qt::AlignCenter);
    gridLayout_8->addWidget(labelReceivedEveryNthFrame, 3, 1, 1, 1);
    finishSection(flankpaneDataLossDiagnosis, sidebarContainer);
    gridLayout_2->addWidget(flankpaneDataLossDiagnosis, 3, 0, 1, 2);

    verticalSpacer_19 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_2->addItem(verticalSpacer_19, 4, 0, 1, 1);
    verticalSpacer_20 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_2->addItem(verticalSpacer_20, 5, 0, 1, 1);
    scrollArea->setWidget(scrollAreaWidgetContents);
}

// Sets texts on existing widgets and creates nothing, so it can run again after each change of
// language. It must follow setupLimitMonitoringPage, since it uses the members without testing
// them. Texts that are values, such as those of labelHigh and labelLow, are left alone.
void Ui_DialogKH168x::retranslateLimitMonitoringPage()
{
    flankpaneDetectorSettings->setTitle(khTr("Detector Settings"));
    labelDetectorInputSignal->setText(khTr("Input Signal"));
    radioButtonGenerateTestData->setText(khTr("Generate Test Data"));
    radioButtonLoadDataFromProtocol->setText(khTr("Load from Protocol:"));
    radioButtonAbsoluteValue->setText(khTr("Absolute Value"));
    radioButtonPeakToPeak->setText(khTr("Peak to Peak"));
    labelPeakToPeakUnit->setText(khTr("(Window Time)"));
    radioButtonDynamic->setText(khTr("Dynamic"));
    labelDynamicUnit->setText(khTr("[Hz] (Cutoff Frequency)"));
    for (QPushButton* reset : {pushButtonResetScaleDetectorSettings, pushButtonResetScaleLimitTypeSettings,
                               pushButtonResetScaleTimeConditionSettings, pushButtonResetScaleOutputTypeSettings}) {
        // The button shows no caption, so this tooltip is where the user reads what it does.
        reset->setToolTip(khTr("Reset Scale"));
        reset->setText(QString());
    }
    // The horizontal axes of the four plots share one unit, so the traces of the sections can be
    // compared in time.
    for (XJQtAxis* axis : {xjqtAxis, xjqtAxis_3, xjqtAxis_5, xjqtAxis_7})
        axis->setAxisLabel(khTr("ms"));
    xjqtAxisYInputSignal->setAxisLabel(QString());
    xjqtAxisYLimitTypeSettings->setAxisLabel(QString());
    xjqtAxis_6->setAxisLabel(khTr("State"));
    xjqtAxis_8->setAxisLabel(khTr("State"));
    for (QComboBox* unit : {comboBoxPeakToPeakUnit, comboBoxDelayTimeUnit, comboBoxHoldTimeUnit}) {
        // Entries are renamed by index instead of being cleared and added again, so the user's
        // selection survives a change of language. The order ms, s, min must stay as it is for
        // code that reads the unit by index.
        unit->setItemText(0, khTr("ms"));
        unit->setItemText(1, khTr("s"));
        unit->setItemText(2, khTr("min"));
    }
    for (QLabel* arrow : {label_3, label_7, label_4})
        arrow->setText(QString());

    flankpaneLimitTypeSettings->setTitle(khTr("Limit Type Settings"));
    labelLimitType->setText(khTr("Type"));
    // The position in this list is the entry's index in the combo box: 0 is Off, 3 is Window
    // (Exit). Changing the order would give a new meaning to indexes that other code reads or
    // stores.
    const char* const limitTypes[] = {"Off", "Limit (Above)", "Limit (Below)", "Window (Exit)", "Window (Enter)"};
    for (int i = 0; i < 5; ++i)
        comboBoxLimitType->setItemText(i, khTr(limitTypes[i]));
    labelThresholdA->setText(khTr("Threshold A"));
    labelThresholdB->setText(khTr("Threshold B"));
    labelHysteresis->setText(khTr("Hysteresis"));
    for (QLabel* unit : {labelThresholdAUnit, labelThresholdBUnit, labelHysteresisUnit})
        unit->setText(khTr("[mm]"));

    flankpaneTimeConditionSettings->setTitle(khTr("Time Condition Settings"));
    labelDurationDelayTime->setText(khTr("Delay Time"));
    labelDurationHoldTime->setText(khTr("Hold Time"));

    flankpaneOutputTypeSettings->setTitle(khTr("Output Type Settings"));
    labelOutputType->setText(khTr("Output Type"));
    // As with the limit types, the position is the index: 1 is NPN Normally Open, 5 is Push Pull.
    // The seven names fill the seven entries made in the setup method.
    const char* const outputTypes[] = {
        "Off",       "NPN Normally Open", "NPN Normally Closed", "PNP Normally Open", "PNP Normally Closed",
        "Push Pull", "Push Pull Negated"};
    for (int i = 0; i < 7; ++i)
        comboBoxOutputType->setItemText(i, khTr(outputTypes[i]));
}

// The counterpart for the signal-processing page, with the same conditions: it runs after
// setupSignalProcessingPage and may be repeated. Rates, bit widths and baud rate are not written
// here, so the current values stay on show.
void Ui_DialogKH168x::retranslateSignalProcessingPage()
{
    flankpanePresetSettings->setTitle(khTr("Presets"));
    radioButtonPresetResolution->setText(khTr("Resolution"));
    radioButtonPresetDataConsistency->setText(khTr("Data Consistency"));
    radioButtonPresetBalanced->setText(khTr("Balanced"));
    radioButtonPresetSpeed->setText(khTr("Speed"));
    radioButtonPresetCustom->setText(khTr("Custom"));

    flankpaneFilterConfiguration->setTitle(khTr("Filter and Averaging"));
    labelCutoffFrequency->setText(khTr("Bandwidth, Low Pass Filter (-3dB):"));
    // The adjacent literals join into one string, so changing any piece changes the text that khTr
    // is given. The figures in it agree: an amplitude of about 70% is 20 * log10(0.707), or
    // roughly -3 dB, the same point as in the label's text.
    sliderCutoffFrequency->setToolTip(
        khTr("Note: Oscillations or signals up to this frequency can be measured. A measurement signal at exactly 5 "
             "kHz is displayed with an amplitude of 70% (=3 dB). Signal components with higher frequencies are "
             "suppressed at -40 dB/decade."));
    labelAnalogMeasuringRate->setText(khTr("Analog Measuring Rate:"));
    checkBoxBlockBasedAveraging->setText(khTr("Block-based Averaging over"));
    labelBlockBasedAveraging->setText(khTr("Measurement Values"));
    labelBandwidthFactor->setText(khTr("Bandwidth Factor:"));
    pushButtonBandwidthFactorIcon->setToolTip(khTr("Note: Factor should be greater than or equal to 10."));
    pushButtonBandwidthFactorIcon->setText(QString());

    labelMeasuringRateInput->setText(khTr("Measuring Rate at Input"));
    labelMeasuringRateAnalogOutput->setText(khTr("Measuring Rate at Analog Output"));
    labelMeasuringRateDigitalOutput->setText(khTr("Measuring Rate at Digital Output"));
    labelMaxDataRateSorvex->setText(khTr("Data Rate Sorvex (via USB)"));
    for (QLabel* arrow : {label_6, label_11, label_14})
        arrow->setText(QString());

    flankpaneDataFormat->setTitle(khTr("Data Transmission RS485"));
    labelTransmissionType->setText(khTr("Transmission Type"));
    radioButtonSingleValueHighResolution->setText(khTr("(1) Single Value, High Resolution"));
    radioButtonSingleValueDataReduced->setText(khTr("(2) Single Value, Data Reduced"));
    radioButtonPackageDataReduced->setText(khTr("(3) Package, Data Reduced"));
    // The line break belongs with the twoLines flag given to header for this column. It keeps the
    // column narrow, since the values below are short.
    labelDistanceValuesPerPacket->setText(khTr("Distance Values\nper Packet"));
    labelTemperatureValues->setText(khTr("Temperature\nValues"));
    // The check box has no text of its own because the column head above it names it.
    checkBoxTransmitTemperature->setText(QString());
    labelStateBits->setText(khTr("State Bits"));
    labelCounter->setText(khTr("Counter"));
    labelResolutionDistanceValues->setText(khTr("Resolution\nDistance Value"));
    labelEffectiveSampleRate->setText(khTr("Effective\nSample Rate"));
    // The asterisk points to the note in the last row of the table, whose text begins with the
    // same sign. Both have to be kept in a translation.
    labelMaximumDataRateUSB->setText(khTr("Theoretical\nTransfer Rate USB*"));
    labelCurrentBaudrateText->setText(khTr("*at current baudrate:"));
    labelCurrentBaudrateText2->setText(khTr("Actual transfer rate depends on PC load."));

    flankpaneDataLossDiagnosis->setTitle(khTr("Data Transmission Diagnosis Sorvex"));
    // The numbers (2) and (3) refer to the ones written in the texts of the transmission type
    // buttons. If the types are numbered differently there, this hint has to follow.
    labelDiagnosisHint->setText(khTr("Diagnosis can only be carried out at transmission type (2) or (3)."));
    labelDataTransmissionLossFree->setText(khTr("Effective Data Rate Sorvex:"));
    labelLostFramesPerSecond->setText(khTr("Received every n-th Measurement Frame:"));
    pushButtonDiagnosis->setText(khTr("Start\nDiagnosis"));
}
