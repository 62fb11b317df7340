/*
 * Builds the widget tree of the colour page and gives it its texts. A vertical splitter holds two
 * halves: above, a group box with a stack of five view pages; below, the value table. setupUi
 * creates the widgets from the outside in, each with a parent, so Qt deletes them together with
 * the form, and keeps them in members for the page to use. It ends by calling retranslateUi, which
 * fills in the translatable texts and can be called again after a change of language. The small
 * helpers keep names and view settings alike across the pages.
 */
#include "Dialogs/ColorDisplay/DialogColorDisplayPlugin.h"

#include "Chromaly/xjqtciexychromaticitydiagram.h"
#include "Chromaly/xjqtcolordreitafelplot.h"
#include "Chromaly/xjqtcolorintensitygradientchart.h"
#include "Chromaly/xjqtcolorrectangle.h"
#include "Chromaly/xjqtcolorwheel.h"
#include "Lumbrin/xjqtgroupboxcombo.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSlider>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Looks the text up in the context that tr() of the page class uses as well, so both share one set
// of translations. A text without a translation comes back unchanged.
QString formTr(const char* text)
{
    return QCoreApplication::translate("DialogColorDisplayPlugin", text);
}

// With a parent, the layout installs itself on that widget, which must not have another layout
// yet. Without one, nobody owns it until it is passed to addLayout, as setupUi does for each
// layout made that way.
QHBoxLayout* hbox(const char* name, QWidget* parent = nullptr)
{
    auto* layout = parent ? new QHBoxLayout(parent) : new QHBoxLayout();
    layout->setObjectName(QLatin1String(name));
    return layout;
}

// The parent owns the widget, but it gets no place on screen by that alone; setupUi still has to
// add it to a layout, the stack or the splitter.
QWidget* namedWidget(const char* name, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* namedLabel(const char* name, const QString& text, QWidget* parent, Qt::Alignment alignment = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // An empty alignment leaves QLabel's own default, left and vertically centred, which is what
    // the labels at the left end of the sliders rely on.
    if (alignment)
        label->setAlignment(alignment);
    return label;
}

// A slider's tick label, small enough for three in the panel's width.
QLabel* tickLabel(const char* name, const char* text, QWidget* parent, Qt::Alignment alignment = {})
{
    QLabel* label = namedLabel(name, QLatin1String(text), parent, alignment);
    QFont font = label->font();
    // Scaled from the label's own font, so the tick labels follow the application font: 10 points
    // become 8.
    font.setPointSizeF(font.pointSizeF() * 0.8);
    label->setFont(font);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

// Shared by the CIE diagram, the rectangle and the wheel. The three-panel plot does not pass
// through here and gets its cursor radius of 15 in setupUi, so a new radius has to be entered in
// both places to stay equal.
void setColorViewProperties(XJQtColorWidgetBase* view)
{
    view->setConvertColorSpaceIfNecessary(true);
    view->setDrawIntensity(false);
    view->setCursorRadius(15);
}

// Each of the first three pages needs its own chart, because a widget can have just one parent.
// The width limit of 100 leaves the remaining width of the page to the view beside it.
XJQtColorIntensityGradientChart* gradientChart(const char* name, QWidget* parent)
{
    auto* chart = new XJQtColorIntensityGradientChart(parent);
    chart->setObjectName(QLatin1String(name));
    chart->setMaximumWidth(100);
    chart->setConvertColorSpaceIfNecessary(true);
    return chart;
}

// The range is set before the value because QSlider clamps a value to the range in force; 0 lies
// within both ranges used here, -1 to 1 and 0 to 200. With a tick interval of 0, Qt derives the
// ticks from the single and page steps.
QSlider* correctionSlider(const char* name, int minimum, int maximum, int singleStep, int tickInterval, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(minimum, maximum);
    slider->setSingleStep(singleStep);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setTickInterval(tickInterval);
    slider->setValue(0);
    return slider;
}

}  // namespace

// Meant to run once per form, before any member is used: the form can take one layout, so a second
// run could not install its grid.
void Ui_DialogColorDisplayPlugin::setupUi(QWidget* form)
{
    // A name the form already has is kept, so lookups and style sheets that use it go on matching.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("DialogColorDisplayPlugin"));
    form->resize(849, 711);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    form->setMinimumSize(150, 0);
    form->setWindowTitle(QStringLiteral("Form"));

    gridLayout_3 = new QGridLayout(form);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    // The style's margins are read before they are overwritten: the bottom one is kept, while
    // left, top and right become 10, 6 and 10.
    const QMargins defaults = gridLayout_3->contentsMargins();
    gridLayout_3->setContentsMargins(10, 6, 10, defaults.bottom());
    splitter = new QSplitter(form);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setFrameShape(QFrame::NoFrame);
    splitter->setFrameShadow(QFrame::Raised);
    splitter->setLineWidth(2);
    splitter->setOrientation(Qt::Vertical);
    splitter->setOpaqueResize(true);
    splitter->setHandleWidth(3);
    // Neither half can be dragged down to nothing, so the views and the table both stay reachable.
    splitter->setChildrenCollapsible(false);

    widget_3 = namedWidget("widget_3", splitter);
    widget_3->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    widget_3->setMinimumSize(0, 300);
    gridLayout_5 = new QGridLayout(widget_3);
    gridLayout_5->setObjectName(QStringLiteral("gridLayout_5"));
    gridLayout_5->setSpacing(1);
    gridLayout_5->setContentsMargins(0, 0, 0, 0);
    // Nothing is put into this layout here; it reserves row 0 of the grid above the colour views,
    // which go into row 2. The left and top margins are zero, the other two stay as the style has
    // them.
    headerTableLayout = hbox("headerTableLayout");
    const QMargins headerDefaults = headerTableLayout->contentsMargins();
    headerTableLayout->setContentsMargins(0, 0, headerDefaults.right(), headerDefaults.bottom());
    gridLayout_5->addLayout(headerTableLayout, 0, 0, 1, 1);

    horizontalLayout_2 = hbox("horizontalLayout_2");
    colorVisualizationWidget = namedWidget("colorVisualizationWidget", widget_3);
    horizontalLayout_8 = hbox("horizontalLayout_8", colorVisualizationWidget);
    horizontalLayout_8->setSpacing(0);
    horizontalLayout_8->setContentsMargins(0, 0, 0, 0);
    colorVisualizationLayout = new QVBoxLayout();
    colorVisualizationLayout->setObjectName(QStringLiteral("colorVisualizationLayout"));
    xjqtGroupBoxCombo = new XJQtGroupBoxCombo(colorVisualizationWidget);
    xjqtGroupBoxCombo->setObjectName(QStringLiteral("xjqtGroupBoxCombo"));
    xjqtGroupBoxCombo->setWhatsThis(
        QStringLiteral("A GroupBox kind of widget, which supports a QComboBox instead of the title text"));
    // The container is a child of the group box and carries the stack. It is handed over with
    // setContainerWidget at the end, once its contents are complete.
    XJQtGroupBoxComboContainer = namedWidget("XJQtGroupBoxComboContainer", xjqtGroupBoxCombo);
    horizontalLayout_3 = hbox("horizontalLayout_3", XJQtGroupBoxComboContainer);
    stackedWidget = new QStackedWidget(XJQtGroupBoxComboContainer);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // The pages are added in the order of ViewId, so the index of a page equals its view id: 0 for
    // the CIE diagram, 1 rectangle, 2 wheel, 3 three-panel plot, 4 BKT front. A page inserted in
    // between would shift the ones after it and break that match.
    pageCIE31 = namedWidget("pageCIE31", stackedWidget);
    horizontalLayout_5 = hbox("horizontalLayout_5", pageCIE31);
    horizontalLayout_5->setSpacing(7);
    horizontalLayout_5->setContentsMargins(11, 6, 11, 0);
    xjqtCieDiagram = new XJQtCiexyChromaticityDiagram(pageCIE31);
    xjqtCieDiagram->setObjectName(QStringLiteral("xjqtCieDiagram"));
    xjqtCieDiagram->setWhatsThis(QStringLiteral("Diagram for the CIE 1931 xy chromaticity space"));
    setColorViewProperties(xjqtCieDiagram);
    horizontalLayout_5->addWidget(xjqtCieDiagram);
    xjqtColorIntensityGradientChart = gradientChart("xjqtColorIntensityGradientChart", pageCIE31);
    horizontalLayout_5->addWidget(xjqtColorIntensityGradientChart);
    stackedWidget->addWidget(pageCIE31);

    pageColorRectangle = namedWidget("pageColorRectangle", stackedWidget);
    horizontalLayout_6 = hbox("horizontalLayout_6", pageColorRectangle);
    horizontalLayout_6->setContentsMargins(11, 6, 11, 11);
    xjqtColorRectangle = new XJQtColorRectangle(pageColorRectangle);
    xjqtColorRectangle->setObjectName(QStringLiteral("xjqtColorRectangle"));
    xjqtColorRectangle->setWhatsThis(QStringLiteral("Color Rectangle for visualizing HSV color values"));
    setColorViewProperties(xjqtColorRectangle);
    horizontalLayout_6->addWidget(xjqtColorRectangle);
    xjqtColorIntensityGradientChart_2 = gradientChart("xjqtColorIntensityGradientChart_2", pageColorRectangle);
    horizontalLayout_6->addWidget(xjqtColorIntensityGradientChart_2);
    stackedWidget->addWidget(pageColorRectangle);

    pageColorWheel = namedWidget("pageColorWheel", stackedWidget);
    horizontalLayout_7 = hbox("horizontalLayout_7", pageColorWheel);
    horizontalLayout_7->setContentsMargins(11, 6, 11, 11);
    xjqtColorWheel = new XJQtColorWheel(pageColorWheel);
    xjqtColorWheel->setObjectName(QStringLiteral("xjqtColorWheel"));
    xjqtColorWheel->setWhatsThis(QStringLiteral("Color Rectangle for visualizing HSV color values"));
    setColorViewProperties(xjqtColorWheel);
    horizontalLayout_7->addWidget(xjqtColorWheel);
    xjqtColorIntensityGradientChart_3 = gradientChart("xjqtColorIntensityGradientChart_3", pageColorWheel);
    horizontalLayout_7->addWidget(xjqtColorIntensityGradientChart_3);
    stackedWidget->addWidget(pageColorWheel);

    pageDreitafelPlot = namedWidget("pageDreitafelPlot", stackedWidget);
    gridLayout = new QGridLayout(pageDreitafelPlot);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(11, 6, 11, 11);
    xjqtColorDreitafelPlot = new XJQtColorDreitafelPlot(pageDreitafelPlot);
    xjqtColorDreitafelPlot->setObjectName(QStringLiteral("xjqtColorDreitafelPlot"));
    xjqtColorDreitafelPlot->setWhatsThis(
        QStringLiteral("Dreitafelplot for visualizing learnt colors for LPA color sensor."));
    // Conversion and intensity drawing are not set for this plot, unlike for the three views
    // before it; it gets just the common cursor radius.
    xjqtColorDreitafelPlot->setCursorRadius(15);
    gridLayout->addWidget(xjqtColorDreitafelPlot, 0, 0, 1, 1);
    stackedWidget->addWidget(pageDreitafelPlot);

    pageBKTControlDisplay = namedWidget("pageBKTControlDisplay", stackedWidget);
    horizontalLayout = hbox("horizontalLayout", pageBKTControlDisplay);
    // Two expanding spacers with an empty layout between them: whatever is later put into that
    // layout stays centred in the width left of the correction panel.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    BKTControlDisplayPlaceHolder = hbox("BKTControlDisplayPlaceHolder");
    horizontalLayout->addLayout(BKTControlDisplayPlaceHolder);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_2);
    colorCorrectionWidget = namedWidget("colorCorrectionWidget", pageBKTControlDisplay);
    colorCorrectionWidget->setMinimumSize(150, 0);
    // Equal minimum and maximum widths fix the panel at 150, while the maximum height is Qt's
    // limit for widgets, so it can grow with the page.
    colorCorrectionWidget->setMaximumSize(150, 16777215);
    horizontalLayout_10 = hbox("horizontalLayout_10", colorCorrectionWidget);
    // The panel is 150 wide: its titles wrap and its tick labels are small,
    // so that no text leaves it.
    horizontalLayout_10->setContentsMargins(0, 0, 0, 0);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    QFont bold;
    bold.setBold(true);
    bold.setWeight(75);
    // The two titles are created empty; retranslateUi gives them their text, so it is written in
    // one place.
    label = namedLabel("label", QString(), colorCorrectionWidget);
    label->setFont(bold);
    label->setWordWrap(true);
    verticalLayout->addWidget(label);
    horizontalLayout_4 = hbox("horizontalLayout_4");
    // The margins are read once and used for both rows of tick labels, so the labels of the two
    // sliders line up. The top margin of 10 sets each row apart from the title above it.
    const QMargins sliderLabelMargins = horizontalLayout_4->contentsMargins();
    horizontalLayout_4->setContentsMargins(sliderLabelMargins.left(), 10, sliderLabelMargins.right(),
                                           sliderLabelMargins.bottom());
    label_2 = tickLabel("label_2", "-25%", colorCorrectionWidget);
    label_3 = tickLabel("label_3", "0%", colorCorrectionWidget, Qt::AlignCenter);
    label_4 =
        tickLabel("label_4", "+25%", colorCorrectionWidget, Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    horizontalLayout_4->setSpacing(0);
    horizontalLayout_4->addWidget(label_2);
    horizontalLayout_4->addWidget(label_3);
    horizontalLayout_4->addWidget(label_4);
    verticalLayout->addLayout(horizontalLayout_4);
    // Three positions for three labels: -1 stands under -25%, 0 under 0% and 1 under +25%. The
    // slider's value is thus a step, not a percentage.
    sliderSaturationCorrection = correctionSlider("sliderSaturationCorrection", -1, 1, 1, 0, colorCorrectionWidget);
    verticalLayout->addWidget(sliderSaturationCorrection);
    label_5 = namedLabel("label_5", QString(), colorCorrectionWidget);
    label_5->setFont(bold);
    label_5->setWordWrap(true);
    verticalLayout->addWidget(label_5);
    horizontalLayout_9 = hbox("horizontalLayout_9");
    horizontalLayout_9->setContentsMargins(sliderLabelMargins.left(), 10, sliderLabelMargins.right(),
                                           sliderLabelMargins.bottom());
    label_6 = tickLabel("label_6", "0%", colorCorrectionWidget);
    label_7 = tickLabel("label_7", "+100%", colorCorrectionWidget, Qt::AlignCenter);
    label_8 =
        tickLabel("label_8", "+200%", colorCorrectionWidget, Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    horizontalLayout_9->setSpacing(0);
    horizontalLayout_9->addWidget(label_6);
    horizontalLayout_9->addWidget(label_7);
    horizontalLayout_9->addWidget(label_8);
    verticalLayout->addLayout(horizontalLayout_9);
    // Here the value has the scale of the labels: 0, 100 and 200 stand under 0%, +100% and +200%,
    // with ticks at every 50.
    sliderBrightnessCorrection = correctionSlider("sliderBrightnessCorrection", 0, 200, 50, 50, colorCorrectionWidget);
    verticalLayout->addWidget(sliderBrightnessCorrection);
    // Takes up the spare height, so the titles and sliders stay together at the top of the panel.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacer);
    horizontalLayout_10->addLayout(verticalLayout);
    horizontalLayout->addWidget(colorCorrectionWidget);
    stackedWidget->addWidget(pageBKTControlDisplay);

    horizontalLayout_3->addWidget(stackedWidget);
    colorVisualizationLayout->addWidget(xjqtGroupBoxCombo);
    horizontalLayout_8->addLayout(colorVisualizationLayout);
    horizontalLayout_2->addWidget(colorVisualizationWidget);
    gridLayout_5->addLayout(horizontalLayout_2, 2, 0, 1, 1);
    // The order of the two addWidget calls on the splitter decides what is on top: the views
    // first, then the table.
    splitter->addWidget(widget_3);

    widget_4 = namedWidget("widget_4", splitter);
    widget_4->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    gridLayout_6 = new QGridLayout(widget_4);
    gridLayout_6->setObjectName(QStringLiteral("gridLayout_6"));
    gridLayout_6->setContentsMargins(1, 1, 1, 1);
    tableChannelInfo = new QTableWidget(widget_4);
    tableChannelInfo->setObjectName(QStringLiteral("tableChannelInfo"));
    tableChannelInfo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The table is for display: it takes no keyboard focus, no edits and no selection. The row to
    // show is chosen by the check boxes in the rows instead.
    tableChannelInfo->setFocusPolicy(Qt::NoFocus);
    tableChannelInfo->setFrameShadow(QFrame::Plain);
    tableChannelInfo->setLineWidth(1);
    tableChannelInfo->setMidLineWidth(1);
    tableChannelInfo->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    tableChannelInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableChannelInfo->setTabKeyNavigation(false);
    tableChannelInfo->setProperty("showDropIndicator", QVariant(false));
    tableChannelInfo->setDragDropOverwriteMode(false);
    tableChannelInfo->setDragDropMode(QAbstractItemView::InternalMove);
    tableChannelInfo->setAlternatingRowColors(true);
    tableChannelInfo->setSelectionMode(QAbstractItemView::NoSelection);
    tableChannelInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Long values are not shortened with an ellipsis; a column that is too narrow cuts them off,
    // so the widths have to follow the contents.
    tableChannelInfo->setTextElideMode(Qt::ElideNone);
    // Without sorting, rows keep the order in which they were inserted, so a remembered row number
    // is not moved by a click on the header.
    tableChannelInfo->setSortingEnabled(false);
    tableChannelInfo->setCornerButtonEnabled(false);
    // The table starts without rows and columns; both have to be created before cells can be
    // filled.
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
    gridLayout_6->addWidget(tableChannelInfo, 0, 0, 1, 1);
    splitter->addWidget(widget_4);
    gridLayout_3->addWidget(splitter, 0, 0, 1, 1);

    xjqtGroupBoxCombo->setContainerWidget(XJQtGroupBoxComboContainer);
    // Has to come after the group box, the charts and the titles exist, since retranslateUi uses
    // their members without a check.
    retranslateUi(form);
    // Index 4 exists only now that the five pages are added; QStackedWidget ignores an index it
    // does not have. The BKT page is thus current until another one is chosen.
    stackedWidget->setCurrentIndex(4);
}

// Works on the members alone, so the form passed in is not used. The percentages on the tick
// labels and the help texts of the views are set once in setupUi and do not change here.
void Ui_DialogColorDisplayPlugin::retranslateUi(QWidget*)
{
    // The group box gets an empty list and no view titles, so the caller has to fill in the view
    // rows after each call, not before.
    xjqtGroupBoxCombo->setComboBoxItems(QStringList());
    const QString chartHelp = formTr("Chart for visualizing color intensity of a specific color");
    xjqtColorIntensityGradientChart->setWhatsThis(chartHelp);
    xjqtColorIntensityGradientChart_2->setWhatsThis(chartHelp);
    xjqtColorIntensityGradientChart_3->setWhatsThis(chartHelp);
    label->setText(formTr("Saturation Correction"));
    label_5->setText(formTr("Brightness Correction"));
}
