/*
 * Builds the widgets of the KH168x page, puts them into their layouts and gives them their texts.
 * setupUi creates a stack of four pages, has one method fill each page, and then links the tab
 * order, sets the texts and connects slots by object name. The methods share the member pointers:
 * page methods fill them, and setupTabOrder and the retranslate methods use them, so they may run
 * only after all pages exist. Object names are given as strings beside the members and have to
 * stay equal to the names the page's slots use.
 */
#include "Dialogs/KH168x/ui_DialogKH168x.h"

#include "Dialogs/KH168x/PixmapTextOverlayWidget.h"
#include "Dialogs/KH168x/ui_DialogKH168xParts.h"

#include "Flankpane/flankpane.h"
#include "Lumbrin/xjqtlinearizationplot.h"
#include "Lumbrin/xjqtnumberlabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initKH168xResources()
{
    // Has to run before the first picture of this set is looked up by its path, hence it is the
    // first call in setupUi.
    Q_INIT_RESOURCE(kh168x);
}

using namespace kh168xform;

// Meant to run once per page. A second call would create another set of widgets, point the members
// at it and find that the page already has a layout.
void Ui_DialogKH168x::setupUi(QWidget* page)
{
    initKH168xResources();
    // A name the caller has already given is kept.
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("DialogKH168x"));
    // Only the starting size; the layout of the surrounding window decides later.
    page->resize(1121, 671);
    page->setWindowTitle(QStringLiteral("Form"));
    page->setStyleSheet(QString());

    gridLayout = new QGridLayout(page);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    const QStyle* style = page->style();
    // Left, right and bottom margins follow the current style, while the top margin is 0, so the
    // stack begins at the upper edge of the page.
    gridLayout->setContentsMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin), 0,
                                   style->pixelMetric(QStyle::PM_LayoutRightMargin),
                                   style->pixelMetric(QStyle::PM_LayoutBottomMargin));
    stackedWidget = new QStackedWidget(page);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setEnabled(true);

    // The order of the addWidget calls fixes the page numbers of the stack: 0 field linearization,
    // 1 limit monitoring, 2 status bits, 3 signal processing. A page put in between shifts the
    // numbers after it, and with them any code that selects a page by its index.
    setupFieldLinearizationPage();
    stackedWidget->addWidget(pageFieldLinearization);
    setupLimitMonitoringPage();
    stackedWidget->addWidget(pageLimitMonitoring);
    setupStatusBitsPage();
    stackedWidget->addWidget(pageStatusBits);
    setupSignalProcessingPage();
    stackedWidget->addWidget(pageSignalProcessing);
    gridLayout->addWidget(stackedWidget, 0, 0, 1, 1);

    // Uses widgets of all four pages, so it cannot move ahead of any page method.
    setupTabOrder();
    // Also needs the finished pages: it writes through the member pointers and sets combo box
    // texts by item index.
    retranslateUi(page);
    stackedWidget->setCurrentIndex(0);
    // Keeps the Enter key from triggering this button when the page is shown inside a dialog.
    pushButtonDiagnosis->setDefault(false);
    // Looks through the page's children for object names that match slots of the form
    // on_name_signal. It therefore comes last, when the widgets exist and have their names; a name
    // changed in only one of the two places leaves that slot unconnected.
    QMetaObject::connectSlotsByName(page);
}

// Fills the first page with two sections, one above the other: scaling in row 0 and field
// linearization in row 1 of gridLayout_12. Within the scaling section the plot has the analog
// values at its right and the distance values below it.
void Ui_DialogKH168x::setupFieldLinearizationPage()
{
    // The name strings come in the same order as the members behind them. Those members are used
    // right after this call, so it has to come first.
    pageFieldLinearization =
        makeStackedPage("pageFieldLinearization", "horizontalLayout_5", "scrollArea_4", "scrollAreaWidgetContents_4",
                        "gridLayout_12", horizontalLayout_5, scrollArea_4, scrollAreaWidgetContents_4, gridLayout_12);
    // Row 3 holds only a spacer and takes the spare height, which keeps both sections at the top
    // of the page.
    gridLayout_12->setRowStretch(3, 1);

    // Scaling of the measuring range.
    flankpaneScaling =
        makeSection(scrollAreaWidgetContents_4, "flankpaneScaling", "sidebarContainerScaling", sidebarContainerScaling);
    flankpaneScaling->setCollapsible(true);
    gridLayoutScaling = makeGrid(sidebarContainerScaling, "gridLayoutScaling");
    // Created without a parent; addLayout below hands it over to gridLayoutScaling.
    _2 = new QHBoxLayout();
    _2->setObjectName(QStringLiteral("_2"));
    _2->setSizeConstraint(QLayout::SetMinimumSize);
    // A margin of -1 leaves the style's own value in place, so only the top margin is really
    // changed, to 0.
    _2->setContentsMargins(-1, 0, -1, -1);
    // Together with the 15 pixel spacer at the other end this insets the row of labels against the
    // plot below it.
    horizontalSpacer_6 = new QSpacerItem(25, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    _2->addItem(horizontalSpacer_6);
    labelNominalRangeMin = makeLabel(sidebarContainerScaling, "labelNominalRangeMin");
    setPointSize(labelNominalRangeMin, 8);
    // setAlignment replaces the whole alignment. Without a horizontal flag the text stands at the
    // left, while labelNominalRangeMax asks for the right.
    labelNominalRangeMin->setAlignment(Qt::AlignBottom);
    // This text and the one of labelNominalRangeMax are starting values. The retranslate methods
    // do not touch them, so a change of language leaves whatever range is shown there at the time.
    labelNominalRangeMin->setText(QStringLiteral("10.00mm"));
    _2->addWidget(labelNominalRangeMin);
    label = makeLabel(sidebarContainerScaling, "label");
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _2->addWidget(label);
    labelNominalRangeMax = makeLabel(sidebarContainerScaling, "labelNominalRangeMax");
    setPointSize(labelNominalRangeMax, 8);
    labelNominalRangeMax->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    labelNominalRangeMax->setText(QStringLiteral("50.00mm"));
    _2->addWidget(labelNominalRangeMax);
    horizontalSpacer_7 = new QSpacerItem(15, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    _2->addItem(horizontalSpacer_7);
    // Row 1, directly above the plot in row 2; row 0 of this grid gets no widget here.
    gridLayoutScaling->addLayout(_2, 1, 0, 1, 1);

    xjqtLinearizationPlot = new XJQtLinearizationPlot(sidebarContainerScaling);
    xjqtLinearizationPlot->setObjectName(QStringLiteral("xjqtLinearizationPlot"));
    // The plot does not shrink below this size; in a smaller window the contents have to be
    // scrolled.
    xjqtLinearizationPlot->setMinimumSize(500, 300);
    setPointSize(xjqtLinearizationPlot, 8);
    // The start values belong together: the axis from 1.5 to 7.5 contains the calibration points
    // 3.5 and 4.5, and these stand at 10 and 50, the same numbers as in the two range labels
    // above.
    xjqtLinearizationPlot->setMinYAxis(1.5);
    xjqtLinearizationPlot->setMaxYAxis(7.5);
    xjqtLinearizationPlot->setCurrentX(87.0);
    // Properties set by name are looked up at run time. A misspelt name still compiles and merely
    // adds a dynamic property without any effect on the plot, unlike the setter calls around it,
    // which the compiler checks.
    xjqtLinearizationPlot->setProperty("backgroundColorOutOfRange", QColor(224, 249, 224, 255));
    xjqtLinearizationPlot->setProperty("backgroundColorInRange", QColor(205, 233, 209, 255));
    xjqtLinearizationPlot->setProperty("backgroundColorAvailable", QColor(230, 242, 232, 255));
    xjqtLinearizationPlot->setLineColor(QColor(0, 170, 0, 255));
    // The last number of a QColor is its opacity. This colour and the two after it have 0 there
    // and so are fully transparent; raising that number is enough to make them visible.
    xjqtLinearizationPlot->setProperty("colorValidRange", QColor(0, 170, 0, 0));
    xjqtLinearizationPlot->setProperty("colorInvalidRange", QColor(255, 169, 169, 0));
    xjqtLinearizationPlot->setX3TextColor(QColor(255, 0, 0, 0));
    xjqtLinearizationPlot->setValidRangeStart(0.0);
    xjqtLinearizationPlot->setValidRangeEnd(1.0);
    xjqtLinearizationPlot->setTextMarginFromPlot(0.02);
    xjqtLinearizationPlot->setCalibrationLineWidth(1.0);
    xjqtLinearizationPlot->setLinearizationLineWidth(3.0);
    xjqtLinearizationPlot->setCalibrationX1Value(10.0);
    xjqtLinearizationPlot->setCalibrationX2Value(50.0);
    xjqtLinearizationPlot->setCalibrationY1Value(3.5);
    xjqtLinearizationPlot->setCalibrationY2Value(4.5);
    xjqtLinearizationPlot->setCalibrationLineColor(QColor(0, 0, 0, 255));
    xjqtLinearizationPlot->setFontType(XJQtLinearizationPlot::OWN);
    // A fixed text: it does not pass through khTr, so it stays the same in every language.
    xjqtLinearizationPlot->setWhatsThis(QStringLiteral(
        "A plot for visualisizing linearization problems (e.g. Two-Point-Scaling or Zero-Point-Search) "));
    gridLayoutScaling->addWidget(xjqtLinearizationPlot, 2, 0, 1, 1);

    // One column with each label above its box, in the order end, start, range, and the two
    // buttons at the bottom.
    groupBoxAnalogValues = makeGroupBox(sidebarContainerScaling, "groupBoxAnalogValues");
    gridLayoutAnalogValues = makeGrid(groupBoxAnalogValues, "gridLayoutAnalogValues");
    labelMeasuringEndAnalog = makeLabel(groupBoxAnalogValues, "labelMeasuringEndAnalog");
    gridLayoutAnalogValues->addWidget(labelMeasuringEndAnalog, 0, 0, 1, 1);
    doubleSpinBoxMeasuringEndAnalog = makeDoubleSpin(groupBoxAnalogValues, "doubleSpinBoxMeasuringEndAnalog", 2);
    // The suffix belongs to the displayed text only; value() still returns the plain number. The
    // mA and mm suffixes are set here once, whereas the temperature boxes get theirs when the
    // texts are set.
    doubleSpinBoxMeasuringEndAnalog->setSuffix(QStringLiteral("mA"));
    gridLayoutAnalogValues->addWidget(doubleSpinBoxMeasuringEndAnalog, 1, 0, 1, 1);
    // A gap of fixed height between two pairs of label and box. It does not grow with the window,
    // so the pairs stay together.
    verticalSpacer_5 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Fixed);
    gridLayoutAnalogValues->addItem(verticalSpacer_5, 2, 0, 1, 1);
    labelMeasuringStartAnalog = makeLabel(groupBoxAnalogValues, "labelMeasuringStartAnalog");
    gridLayoutAnalogValues->addWidget(labelMeasuringStartAnalog, 3, 0, 1, 1);
    doubleSpinBoxMeasuringStartAnalog = makeDoubleSpin(groupBoxAnalogValues, "doubleSpinBoxMeasuringStartAnalog", 2);
    doubleSpinBoxMeasuringStartAnalog->setSuffix(QStringLiteral("mA"));
    gridLayoutAnalogValues->addWidget(doubleSpinBoxMeasuringStartAnalog, 4, 0, 1, 1);
    verticalSpacer_6 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Fixed);
    gridLayoutAnalogValues->addItem(verticalSpacer_6, 5, 0, 1, 1);
    labelMeasuringRangeAnalog = makeLabel(groupBoxAnalogValues, "labelMeasuringRangeAnalog");
    gridLayoutAnalogValues->addWidget(labelMeasuringRangeAnalog, 6, 0, 1, 1);
    doubleSpinBoxMeasuringRangeAnalog = makeDoubleSpin(groupBoxAnalogValues, "doubleSpinBoxMeasuringRangeAnalog", 2);
    doubleSpinBoxMeasuringRangeAnalog->setSuffix(QStringLiteral("mA"));
    gridLayoutAnalogValues->addWidget(doubleSpinBoxMeasuringRangeAnalog, 7, 0, 1, 1);
    pushButtonApplyMeasuringRangeAnalog = makeButton(groupBoxAnalogValues, "pushButtonApplyMeasuringRangeAnalog");
    gridLayoutAnalogValues->addWidget(pushButtonApplyMeasuringRangeAnalog, 8, 0, 1, 1);
    pushButtonResetMeasuringRangeAnalog = makeButton(groupBoxAnalogValues, "pushButtonResetMeasuringRangeAnalog");
    gridLayoutAnalogValues->addWidget(pushButtonResetMeasuringRangeAnalog, 9, 0, 1, 1);
    // Column 1, beside the plot, in the same row.
    gridLayoutScaling->addWidget(groupBoxAnalogValues, 2, 1, 1, 1);

    // Unlike the analog box this one runs across: labels in row 0, their boxes below them in row
    // 1, and the two buttons after them in that same row.
    groupBoxDistanceValues = makeGroupBox(sidebarContainerScaling, "groupBoxDistanceValues");
    gridLayoutDistanceValues = makeGrid(groupBoxDistanceValues, "gridLayoutDistanceValues");
    labelMeasuringRangeStartDistance = makeLabel(groupBoxDistanceValues, "labelMeasuringRangeStartDistance");
    gridLayoutDistanceValues->addWidget(labelMeasuringRangeStartDistance, 0, 0, 1, 1);
    labelMeasuringRangeEndDistance = makeLabel(groupBoxDistanceValues, "labelMeasuringRangeEndDistance");
    gridLayoutDistanceValues->addWidget(labelMeasuringRangeEndDistance, 0, 1, 1, 1);
    labelMeasuringRangeDistance = makeLabel(groupBoxDistanceValues, "labelMeasuringRangeDistance");
    gridLayoutDistanceValues->addWidget(labelMeasuringRangeDistance, 0, 2, 1, 1);
    doubleSpinBoxMeasuringRangeStartDistance =
        makeDoubleSpin(groupBoxDistanceValues, "doubleSpinBoxMeasuringRangeStartDistance", 2);
    doubleSpinBoxMeasuringRangeStartDistance->setSuffix(QStringLiteral("mm"));
    gridLayoutDistanceValues->addWidget(doubleSpinBoxMeasuringRangeStartDistance, 1, 0, 1, 1);
    doubleSpinBoxMeasuringRangeEndDistance =
        makeDoubleSpin(groupBoxDistanceValues, "doubleSpinBoxMeasuringRangeEndDistance", 2);
    doubleSpinBoxMeasuringRangeEndDistance->setSuffix(QStringLiteral("mm"));
    gridLayoutDistanceValues->addWidget(doubleSpinBoxMeasuringRangeEndDistance, 1, 1, 1, 1);
    doubleSpinBoxMeasuringRangeDistance =
        makeDoubleSpin(groupBoxDistanceValues, "doubleSpinBoxMeasuringRangeDistance", 2);
    doubleSpinBoxMeasuringRangeDistance->setSuffix(QStringLiteral("mm"));
    gridLayoutDistanceValues->addWidget(doubleSpinBoxMeasuringRangeDistance, 1, 2, 1, 1);
    pushButtonApplyDistance = makeButton(groupBoxDistanceValues, "pushButtonApplyDistance");
    gridLayoutDistanceValues->addWidget(pushButtonApplyDistance, 1, 3, 1, 1);
    pushButtonResetDistance = makeButton(groupBoxDistanceValues, "pushButtonResetDistance");
    gridLayoutDistanceValues->addWidget(pushButtonResetDistance, 1, 4, 1, 1);
    gridLayoutScaling->addWidget(groupBoxDistanceValues, 3, 0, 1, 1);
    // The sections here follow one order: fill the container, call finishSection, then add the
    // section to the page's grid. A new widget for this section belongs above this line.
    finishSection(flankpaneScaling, sidebarContainerScaling);
    gridLayout_12->addWidget(flankpaneScaling, 0, 0, 1, 1);

    // Field linearization.
    flankpaneFieldLinearization = makeSection(scrollAreaWidgetContents_4, "flankpaneFieldLinearization",
                                              "sidebarContainerFieldLinearization", sidebarContainerFieldLinearization);
    // Only a shorter name for the parent of the widgets that follow.
    QWidget* fl = sidebarContainerFieldLinearization;
    gridLayoutFieldLinearization = makeGrid(fl, "gridLayoutFieldLinearization");
    // Row 9 holds the create and calculate buttons, the success icon and its text. The minimum
    // keeps its height at 30 pixels or more, whichever of them are visible.
    gridLayoutFieldLinearization->setRowMinimumHeight(9, 30);
    labelFieldLinearizationState = makeLabel(fl, "labelFieldLinearizationState");
    gridLayoutFieldLinearization->addWidget(labelFieldLinearizationState, 0, 0, 1, 3);
    pushButtonActivateFieldLinearization = makeButton(fl, "pushButtonActivateFieldLinearization");
    // The button starts disabled and checked. A user cannot toggle it until other code enables it,
    // but setChecked from code works all the same.
    pushButtonActivateFieldLinearization->setEnabled(false);
    pushButtonActivateFieldLinearization->setCheckable(true);
    pushButtonActivateFieldLinearization->setChecked(true);
    setPointSize(pushButtonActivateFieldLinearization, 8);
    // The green background applies to the checked state alone; unchecked, the button keeps the
    // look of the style.
    pushButtonActivateFieldLinearization->setStyleSheet(
        QStringLiteral("QPushButton:checked {background-color: rgb(78,197,73);}"));
    gridLayoutFieldLinearization->addWidget(pushButtonActivateFieldLinearization, 0, 3, 1, 1);

    groupBoxCurrentDistance = makeGroupBox(fl, "groupBoxCurrentDistance");
    groupBoxCurrentDistance->setMinimumSize(134, 70);
    horizontalLayoutCurrentDistance = new QHBoxLayout(groupBoxCurrentDistance);
    horizontalLayoutCurrentDistance->setObjectName(QStringLiteral("horizontalLayoutCurrentDistance"));
    horizontalLayoutCurrentDistance->setSpacing(3);
    horizontalLayoutCurrentDistance->setContentsMargins(15, 0, 0, 0);
    xjqtNumberLabelCurrentValue = new XJQtNumberLabel(groupBoxCurrentDistance);
    xjqtNumberLabelCurrentValue->setObjectName(QStringLiteral("xjqtNumberLabelCurrentValue"));
    xjqtNumberLabelCurrentValue->setEnabled(false);
    xjqtNumberLabelCurrentValue->setProperty("alignment", XJQtNumberLabel::RIGHT);
    setPointSize(xjqtNumberLabelCurrentValue, 12, true);
    horizontalLayoutCurrentDistance->addWidget(xjqtNumberLabelCurrentValue);
    labelUnit = makeLabel(groupBoxCurrentDistance, "labelUnit");
    setPointSize(labelUnit, 12, true);
    horizontalLayoutCurrentDistance->addWidget(labelUnit);
    // Equal stretch factors share the spare width evenly between the number and its unit.
    horizontalLayoutCurrentDistance->setStretch(0, 1);
    horizontalLayoutCurrentDistance->setStretch(1, 1);
    // Spans rows 0 and 1 and columns 4 and 5, so the box stands beside both the state row and the
    // type row.
    gridLayoutFieldLinearization->addWidget(groupBoxCurrentDistance, 0, 4, 2, 2);

    labelFieldLinearizationType = makeLabel(fl, "labelFieldLinearizationType");
    setPointSize(labelFieldLinearizationType, 9, true);
    gridLayoutFieldLinearization->addWidget(labelFieldLinearizationType, 1, 0, 1, 3);
    // The item texts are set later by index 0 to 3, and setItemText does nothing for an index that
    // does not exist. The number of items given here and the list of texts must therefore be
    // changed together.
    comboBoxFieldLinearizationType = makeCombo(fl, "comboBoxFieldLinearizationType", 4);
    gridLayoutFieldLinearization->addWidget(comboBoxFieldLinearizationType, 1, 3, 1, 1);

    // One line of the point table. It holds the addresses of the members, not their values,
    // because the widgets do not exist yet when the table is set up; the loop below creates them
    // and stores them through these pointers.
    struct PointRow {
        QLabel** label;
        QPushButton** reset;
        QDoubleSpinBox** spin;
        QPushButton** setValue;
        QPushButton** done;
        const char* names[5];
    };
    // The names stand in the order label, reset, spin, setValue, done, the same as the pointers
    // before them. Swapping two names would still compile, but the widgets would carry the wrong
    // object names and slots connected by name would answer the wrong button.
    const PointRow rows[3] = {
        {&labelPoint1,
         &pushButtonResetPoint1,
         &doubleSpinBoxPoint1,
         &pushButtonPoint1,
         &pushButtonPoint1Set,
         {"labelPoint1", "pushButtonResetPoint1", "doubleSpinBoxPoint1", "pushButtonPoint1", "pushButtonPoint1Set"}},
        {&labelPoint2,
         &pushButtonResetPoint2,
         &doubleSpinBoxPoint2,
         &pushButtonPoint2,
         &pushButtonPoint2Set,
         {"labelPoint2", "pushButtonResetPoint2", "doubleSpinBoxPoint2", "pushButtonPoint2", "pushButtonPoint2Set"}},
        {&labelPoint3,
         &pushButtonResetPoint3,
         &doubleSpinBoxPoint3,
         &pushButtonPoint3,
         &pushButtonPoint3Set,
         {"labelPoint3", "pushButtonResetPoint3", "doubleSpinBoxPoint3", "pushButtonPoint3", "pushButtonPoint3Set"}},
    };
    for (int i = 0; i < 3; ++i) {
        const PointRow& r = rows[i];
        // Points 1 to 3 go to grid rows 6, 7 and 8, right above the create and calculate buttons
        // in row 9. A fourth point would collide with that row.
        const int row = 6 + i;
        *r.label = makeLabel(fl, r.names[0]);
        gridLayoutFieldLinearization->addWidget(*r.label, row, 0, 1, 2);
        *r.reset = makeResetButton(fl, r.names[1]);
        gridLayoutFieldLinearization->addWidget(*r.reset, row, 2, 1, 1, Qt::AlignCenter);
        *r.spin = makeDoubleSpin(fl, r.names[2], 3);
        // Column 3 is shared with the activate button, the type box and the create button, so they
        // stand in line above and below the values.
        gridLayoutFieldLinearization->addWidget(*r.spin, row, 3, 1, 1);
        *r.setValue = makeButton(fl, r.names[3]);
        gridLayoutFieldLinearization->addWidget(*r.setValue, row, 4, 1, 2);
        *r.done = makeSetButton(fl, r.names[4]);
        gridLayoutFieldLinearization->addWidget(*r.done, row, 6, 1, 1, Qt::AlignVCenter);
        // One expanding spacer is enough for the whole grid, since it widens column 7 for all
        // rows. It is placed in the row of the second point, row 7, and pushes the columns before
        // it to the left.
        if (i == 1) {
            horizontalSpacer_8 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
            gridLayoutFieldLinearization->addItem(horizontalSpacer_8, row, 7, 1, 1);
        }
    }
    pushButtonCreateEditFieldLinearization = makeButton(fl, "pushButtonCreateEditFieldLinearization");
    pushButtonCreateEditFieldLinearization->setEnabled(true);
    // Checkable, so the button stays pressed after a click and its state can be read as on or off.
    pushButtonCreateEditFieldLinearization->setCheckable(true);
    gridLayoutFieldLinearization->addWidget(pushButtonCreateEditFieldLinearization, 9, 3, 1, 1, Qt::AlignVCenter);
    pushButtonCalculate = makeButton(fl, "pushButtonCalculate");
    gridLayoutFieldLinearization->addWidget(pushButtonCalculate, 9, 4, 1, 2, Qt::AlignVCenter);
    pushButtonFieldLinSuccessIcon =
        makeIconButton(fl, "pushButtonFieldLinSuccessIcon", ":/icons/Added_Sensor_Green.svg");
    // The success icon stands behind the calculate button, with its text in column 7. The error
    // icon and text get row 10 to themselves, where the text can run across five columns.
    gridLayoutFieldLinearization->addWidget(pushButtonFieldLinSuccessIcon, 9, 6, 1, 1, Qt::AlignVCenter);
    labelStatusSuccessText = makeLabel(fl, "labelStatusSuccessText");
    gridLayoutFieldLinearization->addWidget(labelStatusSuccessText, 9, 7, 1, 1);
    pushButtonFieldLinErrorIcon =
        makeIconButton(fl, "pushButtonFieldLinErrorIcon", ":/icons/Icons-sor-vex_48px_alert.svg");
    gridLayoutFieldLinearization->addWidget(pushButtonFieldLinErrorIcon, 10, 0, 1, 1);
    labelStatusErrorText = makeLabel(fl, "labelStatusErrorText");
    gridLayoutFieldLinearization->addWidget(labelStatusErrorText, 10, 1, 1, 5);
    finishSection(flankpaneFieldLinearization, fl);
    gridLayout_12->addWidget(flankpaneFieldLinearization, 1, 0, 1, 1);

    // Takes the spare width to the right of the section in row 1.
    horizontalSpacer_5 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_12->addItem(horizontalSpacer_5, 1, 1, 1, 1);
    // Stands in row 3, the one with the stretch factor, and fills the free height below the
    // sections.
    verticalSpacer_4 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_12->addItem(verticalSpacer_4, 3, 0, 1, 1);
    // Comes after the contents have their layout: QScrollArea does not show a widget whose layout
    // is added only after setWidget. The scroll area owns the widget from here on.
    scrollArea_4->setWidget(scrollAreaWidgetContents_4);
}

// Fills the status bits page with one section that holds two boxes of the same build side by side,
// for the sensor and for the controller temperature.
void Ui_DialogKH168x::setupStatusBitsPage()
{
    pageStatusBits =
        makeStackedPage("pageStatusBits", "horizontalLayout_4", "scrollArea_2", "scrollAreaWidgetContents_2",
                        "gridLayout_4", horizontalLayout_4, scrollArea_2, scrollAreaWidgetContents_2, gridLayout_4);
    // Row 1 and column 1 contain only spacers and take all the spare room, so the section stays in
    // the upper left corner.
    gridLayout_4->setRowStretch(1, 1);
    gridLayout_4->setColumnStretch(1, 1);
    flankpaneTemperatureThresholds =
        makeSection(scrollAreaWidgetContents_2, "flankpaneTemperatureThresholds",
                    "sidebarContainerTemperatureThresholdSettings", sidebarContainerTemperatureThresholdSettings);
    flankpaneTemperatureThresholds->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The width does not fall below 500 pixels, even when column 1 claims the rest of the page.
    flankpaneTemperatureThresholds->setMinimumWidth(500);
    QWidget* c = sidebarContainerTemperatureThresholdSettings;
    horizontalLayoutTemperatureThresholds_2 = new QHBoxLayout(c);
    horizontalLayoutTemperatureThresholds_2->setObjectName(QStringLiteral("horizontalLayoutTemperatureThresholds_2"));

    // Describes one temperature box, again by the addresses of the members that the loop fills.
    struct Group {
        QGroupBox** box;
        QGridLayout** grid;
        QLabel** lowLabel;
        QDoubleSpinBox** low;
        QLabel** highLabel;
        QDoubleSpinBox** high;
        const char* names[6];
    };
    // The six names follow the order of the six pointers. The order of the two entries is also the
    // order of the boxes from left to right.
    const Group groups[2] = {
        {&groupBoxSensorTemperature,
         &gridLayoutSensorTemperature_2,
         &labelSensorTempLow,
         &doubleSpinBoxSensorTempLow,
         &labelSensorTempHigh,
         &doubleSpinBoxSensorTempHigh,
         {"groupBoxSensorTemperature", "gridLayoutSensorTemperature_2", "labelSensorTempLow",
          "doubleSpinBoxSensorTempLow", "labelSensorTempHigh", "doubleSpinBoxSensorTempHigh"}},
        {&groupBoxControllerTemperature,
         &gridLayoutControllerTemperature_2,
         &labelControllerTempLow,
         &doubleSpinBoxControllerTempLow,
         &labelControllerTempHigh,
         &doubleSpinBoxControllerTempHigh,
         {"groupBoxControllerTemperature", "gridLayoutControllerTemperature_2", "labelControllerTempLow",
          "doubleSpinBoxControllerTempLow", "labelControllerTempHigh", "doubleSpinBoxControllerTempHigh"}},
    };
    // The box has to be created first, because its grid, labels and spin boxes take it as their
    // parent. Each box has one column: lower label, lower value, upper label, upper value in rows
    // 0 to 3.
    for (const Group& g : groups) {
        *g.box = makeGroupBox(c, g.names[0]);
        *g.grid = makeGrid(*g.box, g.names[1]);
        *g.lowLabel = makeLabel(*g.box, g.names[2]);
        (*g.grid)->addWidget(*g.lowLabel, 0, 0, 1, 1);
        *g.low = makeDoubleSpin(*g.box, g.names[3], 2);
        (*g.grid)->addWidget(*g.low, 1, 0, 1, 1);
        *g.highLabel = makeLabel(*g.box, g.names[4]);
        (*g.grid)->addWidget(*g.highLabel, 2, 0, 1, 1);
        *g.high = makeDoubleSpin(*g.box, g.names[5], 2);
        (*g.grid)->addWidget(*g.high, 3, 0, 1, 1);
        horizontalLayoutTemperatureThresholds_2->addWidget(*g.box);
    }
    finishSection(flankpaneTemperatureThresholds, c);
    // Sets the section to its open state, after its contents are complete.
    flankpaneTemperatureThresholds->setCollapsed(false, false);
    gridLayout_4->addWidget(flankpaneTemperatureThresholds, 0, 0, 1, 1);
    verticalSpacer_12 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_4->addItem(verticalSpacer_12, 1, 0, 1, 1);
    horizontalSpacer_15 = new QSpacerItem(78, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_4->addItem(horizontalSpacer_15, 0, 1, 1, 1);
    scrollArea_2->setWidget(scrollAreaWidgetContents_2);
}

// Sets the order in which the Tab key moves through the page. It reads the member pointers at the
// moment of the call, so a widget replaced later would have to be linked again.
void Ui_DialogKH168x::setupTabOrder()
{
    // Follows the page order of the stack. The temperature boxes alternate: sensor low, controller
    // low, sensor high, controller high, so Tab moves across the two groups and not down one of
    // them. A new input field has to be entered here at its place, or it is not part of this
    // chain.
    QWidget* const chain[] = {scrollArea_4,
                              doubleSpinBoxMeasuringEndAnalog,
                              doubleSpinBoxMeasuringStartAnalog,
                              doubleSpinBoxMeasuringRangeAnalog,
                              pushButtonApplyMeasuringRangeAnalog,
                              pushButtonResetMeasuringRangeAnalog,
                              doubleSpinBoxMeasuringRangeStartDistance,
                              doubleSpinBoxMeasuringRangeEndDistance,
                              doubleSpinBoxMeasuringRangeDistance,
                              pushButtonApplyDistance,
                              pushButtonResetDistance,
                              pushButtonActivateFieldLinearization,
                              comboBoxFieldLinearizationType,
                              pushButtonResetPoint1,
                              doubleSpinBoxPoint1,
                              pushButtonPoint1,
                              pushButtonPoint1Set,
                              pushButtonResetPoint2,
                              doubleSpinBoxPoint2,
                              pushButtonPoint2,
                              pushButtonPoint2Set,
                              pushButtonResetPoint3,
                              doubleSpinBoxPoint3,
                              pushButtonPoint3,
                              pushButtonPoint3Set,
                              pushButtonCreateEditFieldLinearization,
                              pushButtonCalculate,
                              pushButtonFieldLinSuccessIcon,
                              pushButtonFieldLinErrorIcon,
                              scrollAreaSignalProcessing,
                              radioButtonGenerateTestData,
                              radioButtonLoadDataFromProtocol,
                              lineEditPathToProtocolFile,
                              toolButtonOpenFileDialog,
                              pushButtonResetScaleDetectorSettings,
                              radioButtonAbsoluteValue,
                              radioButtonPeakToPeak,
                              doubleSpinBoxPeakToPeak,
                              comboBoxPeakToPeakUnit,
                              radioButtonDynamic,
                              doubleSpinBoxDynamic,
                              comboBoxLimitType,
                              pushButtonResetScaleLimitTypeSettings,
                              doubleSpinBoxThresholdA,
                              doubleSpinBoxThresholdB,
                              doubleSpinBoxHysteresis,
                              doubleSpinBoxDelayTime,
                              comboBoxDelayTimeUnit,
                              pushButtonResetScaleTimeConditionSettings,
                              doubleSpinBoxHoldTime,
                              comboBoxHoldTimeUnit,
                              comboBoxOutputType,
                              pushButtonResetScaleOutputTypeSettings,
                              scrollArea_2,
                              doubleSpinBoxSensorTempLow,
                              doubleSpinBoxControllerTempLow,
                              doubleSpinBoxSensorTempHigh,
                              doubleSpinBoxControllerTempHigh,
                              scrollArea,
                              radioButtonPresetResolution,
                              radioButtonPresetDataConsistency,
                              radioButtonPresetBalanced,
                              radioButtonPresetSpeed,
                              radioButtonPresetCustom,
                              sliderCutoffFrequency,
                              checkBoxBlockBasedAveraging,
                              spinBoxBlockBasedAveraging,
                              pushButtonBandwidthFactorIcon,
                              radioButtonSingleValueHighResolution,
                              checkBoxTransmitTemperature,
                              radioButtonSingleValueDataReduced,
                              radioButtonPackageDataReduced,
                              pushButtonDiagnosis};
    // Links each widget to the one before it, beginning with the pair 0 and 1. The pairs must be
    // set from front to back, as each call places the second widget right behind the first. Hidden
    // and disabled widgets are passed over when the user presses Tab.
    for (size_t i = 1; i < sizeof chain / sizeof chain[0]; ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Works on the members alone, so the page argument is not used. It may be called again after a
// change of language, but it then also puts back the starting texts, such as "Inactive" and
// "Create" on the buttons and empty status lines; texts that depend on the current state have to
// be set again afterwards.
void Ui_DialogKH168x::retranslateUi(QWidget*)
{
    retranslateFieldLinearizationPage();
    retranslateLimitMonitoringPage();
    retranslateStatusBitsPage();
    retranslateSignalProcessingPage();
}

void Ui_DialogKH168x::retranslateFieldLinearizationPage()
{
    flankpaneScaling->setTitle(khTr("Scaling of Measurement Range"));
    label->setText(khTr("Nominal Measuring Range (mm)"));
    // The three X labels of the plot are left empty; only the two calibration points are named,
    // with start and end.
    xjqtLinearizationPlot->setX1Label(QString());
    xjqtLinearizationPlot->setX2Label(QString());
    xjqtLinearizationPlot->setX3Label(QString());
    xjqtLinearizationPlot->setCalibrationX1Label(khTr("Start"));
    xjqtLinearizationPlot->setCalibrationX2Label(khTr("End"));
    groupBoxAnalogValues->setTitle(khTr("Analog Values"));
    labelMeasuringEndAnalog->setText(khTr("Measuring Range End"));
    labelMeasuringStartAnalog->setText(khTr("Measuring Range Start"));
    labelMeasuringRangeAnalog->setText(khTr("Measuring Range"));
    pushButtonApplyMeasuringRangeAnalog->setText(khTr("Apply"));
    pushButtonResetMeasuringRangeAnalog->setText(khTr("Reset"));
    groupBoxDistanceValues->setTitle(khTr("Distance Values"));
    labelMeasuringRangeStartDistance->setText(khTr("Measuring Range Start"));
    labelMeasuringRangeEndDistance->setText(khTr("Measuring Range End"));
    labelMeasuringRangeDistance->setText(khTr("Measuring Range"));
    pushButtonApplyDistance->setText(khTr("Apply"));
    pushButtonResetDistance->setText(khTr("Reset"));

    flankpaneFieldLinearization->setTitle(khTr("Field Linearization"));
    labelFieldLinearizationState->setText(khTr("Field Linearization State:"));
    // The text for the starting state. It does not follow the checked state by itself, so code
    // that toggles the button has to change the text too.
    pushButtonActivateFieldLinearization->setText(khTr("Inactive"));
    groupBoxCurrentDistance->setTitle(khTr("Current Distance Value"));
    xjqtNumberLabelCurrentValue->setWhatsThis(
        khTr("A Number label with fixed sign, so flickering near zero is avoided"));
    labelUnit->setText(khTr("mm"));
    labelFieldLinearizationType->setText(khTr("Stored Field Linearization:"));
    // The index equals the number of points: 0 for none, 1 for the offset, up to 3 for offset,
    // gradient and linearity. Reordering these texts would break that relation.
    comboBoxFieldLinearizationType->setItemText(0, khTr("No Field Linearization Available"));
    comboBoxFieldLinearizationType->setItemText(1, khTr("1-Point (Offset)"));
    comboBoxFieldLinearizationType->setItemText(2, khTr("2-Point (Offset, Gradient)"));
    comboBoxFieldLinearizationType->setItemText(3, khTr("3-Point (Offset, Gradient, Linearity)"));
    labelPoint1->setText(khTr("Point 1 (mm)"));
    labelPoint2->setText(khTr("Point 2 (mm)"));
    labelPoint3->setText(khTr("Point 3 (mm)"));
    // The reset buttons have no text, so the tooltip is the only thing that tells the user what
    // they do.
    for (QPushButton* reset : {pushButtonResetPoint1, pushButtonResetPoint2, pushButtonResetPoint3}) {
        reset->setToolTip(khTr("Reset to Default Value"));
        reset->setText(QString());
    }
    for (QPushButton* setValue : {pushButtonPoint1, pushButtonPoint2, pushButtonPoint3})
        setValue->setText(khTr("Set Value"));
    // These buttons serve as pure icons and therefore get an empty text.
    for (QPushButton* done : {pushButtonPoint1Set, pushButtonPoint2Set, pushButtonPoint3Set,
                              pushButtonFieldLinSuccessIcon, pushButtonFieldLinErrorIcon})
        done->setText(QString());
    pushButtonCreateEditFieldLinearization->setText(khTr("Create"));
    pushButtonCalculate->setText(khTr("Calculate and Activate"));
    // Both status lines start empty and stay so until a result is written to them.
    labelStatusSuccessText->setText(QString());
    labelStatusErrorText->setText(QString());
}

// Sets the texts of the temperature page; the lower and the upper labels are shared by both
// groups, so their wording stays the same.
void Ui_DialogKH168x::retranslateStatusBitsPage()
{
    flankpaneTemperatureThresholds->setTitle(khTr("Temperature Thresholds"));
    groupBoxSensorTemperature->setTitle(khTr("Sensor Temperature"));
    groupBoxControllerTemperature->setTitle(khTr("Controller Temperature"));
    for (QLabel* low : {labelSensorTempLow, labelControllerTempLow})
        low->setText(khTr("Lower warn level"));
    for (QLabel* high : {labelSensorTempHigh, labelControllerTempHigh})
        high->setText(khTr("Upper warn level"));
    for (QDoubleSpinBox* spin : {doubleSpinBoxSensorTempLow, doubleSpinBoxSensorTempHigh,
                                 doubleSpinBoxControllerTempLow, doubleSpinBoxControllerTempHigh})
        spin->setSuffix(khTr("\u00b0C"));
}
