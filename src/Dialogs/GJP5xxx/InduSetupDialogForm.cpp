#include "Dialogs/GJP5xxx/InduSetupDialogForm.h"

#include "Lumbrin/xjqtlinearizationplot.h"
#include "Lumbrin/xjqtnumberlabel.h"
#include "Lumbrin/xjqtradialchart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

QVBoxLayout* vbox(QWidget* parent, const char* name)
{
    return named(new QVBoxLayout(parent), name);
}

QVBoxLayout* vbox(const char* name)
{
    return named(new QVBoxLayout(), name);
}

QHBoxLayout* hbox(const char* name)
{
    return named(new QHBoxLayout(), name);
}

QGroupBox* group(QWidget* parent, const char* name)
{
    return named(new QGroupBox(parent), name);
}

// A stacked page: its vertical layout with one resizable scroll area.
QScrollArea* scrollPage(QWidget* page, const char* layoutName, const char* areaName, QVBoxLayout** layout)
{
    *layout = vbox(page, layoutName);
    auto* area = named(new QScrollArea(page), areaName);
    area->setMinimumSize(100, 100);
    area->setWidgetResizable(true);
    (*layout)->addWidget(area);
    return area;
}

QWidget* scrollContent(QScrollArea* area, const char* name)
{
    auto* content = named(new QWidget(), name);
    area->setWidget(content);
    return content;
}

QComboBox* combo(QWidget* parent, const char* name, int visible, int maximum)
{
    auto* box = named(new QComboBox(parent), name);
    box->setMaxVisibleItems(visible);
    box->setMaxCount(maximum);
    return box;
}

QDoubleSpinBox* spin(QWidget* parent, const char* name, double minimum, double maximum, int minimumWidth)
{
    auto* box = named(new QDoubleSpinBox(parent), name);
    box->setAccelerated(true);
    box->setDecimals(3);
    box->setSingleStep(0.1);
    box->setRange(minimum, maximum);
    box->setMinimumWidth(minimumWidth);
    box->setMaximumWidth(70);
    return box;
}

QPushButton* bigIconButton(QWidget* parent, const char* name, const char* icon)
{
    auto* button = named(new QPushButton(parent), name);
    button->setFixedSize(60, 60);
    QIcon picture;
    picture.addFile(QString::fromLatin1(icon), QSize(), QIcon::Normal, QIcon::Off);
    button->setIcon(picture);
    button->setIconSize(QSize(60, 60));
    button->setFlat(false);
    return button;
}

XJQtNumberLabel* percentDisplay(QWidget* parent, const char* name)
{
    auto* label = named(new XJQtNumberLabel(parent), name);
    label->setWhatsThis(QStringLiteral("A Number label with fixed sign, so flickering near zero is avoided"));
    label->setValue(0.0);
    label->setMinimumSignWidth(15.0);
    return label;
}

XJQtLinearizationPlot* linearizationPlot(QWidget* parent, const char* name)
{
    auto* plot = named(new XJQtLinearizationPlot(parent), name);
    plot->setWhatsThis(QStringLiteral(
        "A plot for visualisizing linearization problems (e.g. Two-Point-Scaling or Zero-Point-Search) "));
    plot->setMinYAxis(0.0);
    plot->setMaxYAxis(20.0);
    plot->setCurrentX(2.000001);
    plot->setUnitXAxis(QString());
    plot->setUnitYAxis(QStringLiteral(" mA"));
    plot->setX3Label(QString());
    plot->setLineColor(QColor(31, 74, 129, 255));
    plot->setCurrentValueColor(QColor(85, 0, 127, 255));
    plot->setCurrentValueMarkerColor(QColor(85, 0, 127, 255));
    plot->setCurrentValueDotlineColor(QColor(85, 0, 127, 255));
    plot->setX3TextColor(QColor(255, 0, 0, 0));
    plot->setValidRangeStart(0.1);
    plot->setValidRangeEnd(0.4);
    plot->setCurrentMarkerWidth(2.0);
    plot->setTextMarginFromPlot(0.01);
    plot->setFontType(XJQtLinearizationPlot::OWN);
    plot->setProperty("backgroundColorOutOfRange", QColor(255, 170, 127, 150));
    plot->setProperty("backgroundColorAvailable", QColor(240, 240, 240, 255));
    plot->setProperty("colorValidRange", QColor(255, 169, 169, 100));
    plot->setProperty("colorInvalidRange", QColor(255, 169, 169, 0));
    plot->setProperty("dotlineColor", QColor(0, 0, 0, 255));
    return plot;
}

QLabel* helpLabel(QWidget* parent, const char* name)
{
    auto* label = named(new QLabel(parent), name);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(false);
    return label;
}

// The last row of a point group: position label, percent display and the
// accept button, spacing 1.
void percentRow(QVBoxLayout* group, QHBoxLayout* row, QLabel* label, QHBoxLayout* displayLayout,
                XJQtNumberLabel* display, QPushButton* accept)
{
    row->setSpacing(1);
    row->addWidget(label);
    row->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    displayLayout->addWidget(display);
    row->addLayout(displayLayout, 1);
    row->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    row->addWidget(accept);
    group->addLayout(row);
}

QVBoxLayout* emptyRow(const char* name)
{
    QVBoxLayout* row = vbox(name);
    row->setContentsMargins(0, 6, 0, 0);
    return row;
}

}  // namespace

void Ui_InduSetupDialog::setupUi(QWidget* page)
{
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("InduSetupDialog"));
    page->resize(1070, 636);
    verticalLayout_9 = vbox(page, "verticalLayout_9");
    horizontalLayout = hbox("horizontalLayout");
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_16 = hbox("horizontalLayout_16");
    horizontalLayout_16->setSpacing(4);
    {
        int top = 0, bottom = 0;
        horizontalLayout_16->getContentsMargins(nullptr, &top, nullptr, &bottom);
        horizontalLayout_16->setContentsMargins(0, top, 0, bottom);
    }
    tabSensorParamPages = named(new QStackedWidget(page), "tabSensorParamPages");
    tabSensorParamPages->setMinimumSize(100, 100);

    // Page 0: sensor setup.
    tabSensorParamPagesPage1 = named(new QWidget(), "tabSensorParamPagesPage1");
    scrollArea = scrollPage(tabSensorParamPagesPage1, "verticalLayout_15", "scrollArea", &verticalLayout_15);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    scrollAreaWidgetContents = scrollContent(scrollArea, "scrollAreaWidgetContents");
    verticalLayout_2 = vbox(scrollAreaWidgetContents, "verticalLayout_2");
    verticalLayout_7 = vbox("verticalLayout_7");
    groupBox_6 = group(scrollAreaWidgetContents, "groupBox_6");
    verticalLayout_19 = vbox(groupBox_6, "verticalLayout_19");
    verticalLayout_19->setSpacing(6);
    verticalLayout_19->setContentsMargins(4, 4, 4, 4);
    horizontalLayout_26 = hbox("horizontalLayout_26");
    gridLayout_5 = named(new QGridLayout(), "gridLayout_5");
    gridLayout_5->setSpacing(6);
    gridLayout_5->setContentsMargins(6, 6, 6, 6);
    label_13 = named(new QLabel(groupBox_6), "label_13");
    gridLayout_5->addWidget(label_13, 1, 0);
    comboSenAmpl = combo(groupBox_6, "comboSenAmpl", 30, 255);
    comboSenAmpl->setEditable(false);
    comboSenAmpl->addItems({QStringLiteral("550"), QStringLiteral("350"), QStringLiteral("150"), QStringLiteral("75")});
    gridLayout_5->addWidget(comboSenAmpl, 5, 1);
    comboSensorModel = combo(groupBox_6, "comboSensorModel", 30, 255);
    comboSensorModel->setMinimumWidth(150);
    gridLayout_5->addWidget(comboSensorModel, 1, 1);
    label_29 = named(new QLabel(groupBox_6), "label_29");
    gridLayout_5->addWidget(label_29, 5, 0);
    label_14 = named(new QLabel(groupBox_6), "label_14");
    gridLayout_5->addWidget(label_14, 4, 0);
    btnDetectSensor = named(new QPushButton(groupBox_6), "btnDetectSensor");
    gridLayout_5->addWidget(btnDetectSensor, 1, 2);
    comboSenFreq = combo(groupBox_6, "comboSenFreq", 30, 255);
    comboSenFreq->setEditable(false);
    comboSenFreq->addItems({QStringLiteral("5000"), QStringLiteral("2000")});
    gridLayout_5->addWidget(comboSenFreq, 4, 1);
    horizontalSpacer_5 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_5->addItem(horizontalSpacer_5, 4, 3);
    for (int column = 0; column < 4; ++column)
        gridLayout_5->setColumnStretch(column, column < 3 ? 2 : 10);
    horizontalLayout_26->addLayout(gridLayout_5);
    verticalLayout_19->addLayout(horizontalLayout_26);
    verticalLayout_7->addWidget(groupBox_6);
    verticalLayout_2->addLayout(verticalLayout_7);
    verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_2->addItem(verticalSpacer_2);
    verticalLayout_5 = vbox("verticalLayout_5");
    groupBox_5 = group(scrollAreaWidgetContents, "groupBox_5");
    groupBox_5->setMinimumHeight(30);
    verticalLayout_6 = vbox(groupBox_5, "verticalLayout_6");
    label_9 = helpLabel(groupBox_5, "label_9");
    verticalLayout_6->addWidget(label_9);
    verticalLayout_5->addWidget(groupBox_5);
    verticalLayout_2->addLayout(verticalLayout_5, 90);
    tabSensorParamPages->addWidget(tabSensorParamPagesPage1);

    // Page 1: analog output.
    tabSensorParamPagesPage2 = named(new QWidget(), "tabSensorParamPagesPage2");
    scrollArea_2 = scrollPage(tabSensorParamPagesPage2, "verticalLayout_21", "scrollArea_2", &verticalLayout_21);
    scrollAreaWidgetContents_2 = scrollContent(scrollArea_2, "scrollAreaWidgetContents_2");
    verticalLayout_27 = vbox(scrollAreaWidgetContents_2, "verticalLayout_27");
    verticalLayout_20 = vbox("verticalLayout_20");
    groupBox_2 = group(scrollAreaWidgetContents_2, "groupBox_2");
    verticalLayout_11 = vbox(groupBox_2, "verticalLayout_11");
    verticalLayout_11->setContentsMargins(4, 4, 4, 4);
    gridLayout_8 = named(new QGridLayout(), "gridLayout_8");
    {
        int bottom = 0;
        gridLayout_8->getContentsMargins(nullptr, nullptr, nullptr, &bottom);
        gridLayout_8->setContentsMargins(9, 9, 9, bottom);
    }
    comboSenBandWidth = combo(groupBox_2, "comboSenBandWidth", 10, 7);
    comboSenBandWidth->addItems({QStringLiteral("300 Hz"), QStringLiteral("200 Hz"), QStringLiteral("100 Hz"),
                                 QStringLiteral("50 Hz"), QStringLiteral("20 Hz")});
    gridLayout_8->addWidget(comboSenBandWidth, 5, 1);
    label_31 = named(new QLabel(groupBox_2), "label_31");
    gridLayout_8->addWidget(label_31, 5, 0);
    label_21 = named(new QLabel(groupBox_2), "label_21");
    gridLayout_8->addWidget(label_21, 2, 0);
    comboAnalogOutType = combo(groupBox_2, "comboAnalogOutType", 10, 8);
    comboAnalogOutType->addItems({QString(), QStringLiteral("0.0 V .. 10.0 V"), QStringLiteral("2.0 V .. 10.0 V"),
                                  QStringLiteral("0.0 V .. 5.0 V"), QStringLiteral("0.5 V .. 4.5 V"),
                                  QStringLiteral("4.0 mA .. 20.0 mA"), QStringLiteral("0.0 mA .. 20.0 mA"),
                                  QStringLiteral("0.0 mA .. 10.0 mA")});
    gridLayout_8->addWidget(comboAnalogOutType, 2, 1);
    label_AutomaticState = named(new QLabel(groupBox_2), "label_AutomaticState");
    gridLayout_8->addWidget(label_AutomaticState, 2, 3);
    btnAutoDetectAnalog = named(new QPushButton(groupBox_2), "btnAutoDetectAnalog");
    btnAutoDetectAnalog->setToolTip(QString());
    gridLayout_8->addWidget(btnAutoDetectAnalog, 2, 2);
    horizontalSpacer_8 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_8->addItem(horizontalSpacer_8, 2, 4);
    gridLayout_8->setColumnStretch(0, 2);
    gridLayout_8->setColumnStretch(4, 10);
    verticalLayout_11->addLayout(gridLayout_8);
    verticalLayout_20->addWidget(groupBox_2);
    verticalLayout_27->addLayout(verticalLayout_20);
    verticalSpacer_6 = new QSpacerItem(20, 50, QSizePolicy::Minimum, QSizePolicy::Fixed);
    verticalLayout_27->addItem(verticalSpacer_6);
    horizontalLayout_11 = hbox("horizontalLayout_11");
    radialAnalogOutput = named(new XJQtRadialChart(scrollAreaWidgetContents_2), "radialAnalogOutput");
    radialAnalogOutput->setWhatsThis(QStringLiteral("A radial chart graph for data visualization"));
    radialAnalogOutput->setValue(5.0);
    radialAnalogOutput->setStartAngle(-90.0);
    radialAnalogOutput->setMinValue(2.0);
    radialAnalogOutput->setMaxValue(10.0);
    radialAnalogOutput->setStartOrigin(-90.0);
    radialAnalogOutput->setTickCount(8);
    radialAnalogOutput->setGaugeColor(QColor(32, 117, 252, 200));
    radialAnalogOutput->setUnit(QString());
    radialAnalogOutput->setProperty("showQuadrants", 3);
    radialAnalogOutput->setTickFontType(XJQtRadialChart::OWN);
    horizontalLayout_11->addWidget(radialAnalogOutput);
    horizontalLayout_11->setStretch(0, 99);
    verticalLayout_27->addLayout(horizontalLayout_11, 1);
    verticalLayout_49 = vbox("verticalLayout_49");
    groupBox_14 = group(scrollAreaWidgetContents_2, "groupBox_14");
    groupBox_14->setMinimumHeight(30);
    verticalLayout_50 = vbox(groupBox_14, "verticalLayout_50");
    label_24 = helpLabel(groupBox_14, "label_24");
    verticalLayout_50->addWidget(label_24);
    verticalLayout_49->addWidget(groupBox_14);
    verticalLayout_27->addLayout(verticalLayout_49);
    tabSensorParamPages->addWidget(tabSensorParamPagesPage2);

    // Page 2: two-point adjustment.
    tabSensorParamPagesPage4 = named(new QWidget(), "tabSensorParamPagesPage4");
    scrollArea_5 = scrollPage(tabSensorParamPagesPage4, "verticalLayout", "scrollArea_5", &verticalLayout);
    scrollAreaWidgetContents_5 = scrollContent(scrollArea_5, "scrollAreaWidgetContents_5");
    verticalLayout_38 = vbox(scrollAreaWidgetContents_5, "verticalLayout_38");
    groupBox_12 = group(scrollAreaWidgetContents_5, "groupBox_12");
    verticalLayout_48 = vbox(groupBox_12, "verticalLayout_48");
    verticalLayout_48->setContentsMargins(6, 6, 6, 6);
    verticalLayout_18 = vbox("verticalLayout_18");
    horizontalLayout_4 = hbox("horizontalLayout_4");
    horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
    groupBox_Start_Abort_Two = group(groupBox_12, "groupBox_Start_Abort_Two");
    groupBox_Start_Abort_Two->setMinimumWidth(95);
    verticalLayout_32 = vbox(groupBox_Start_Abort_Two, "verticalLayout_32");
    btnStartTwoPtAdjust = bigIconButton(groupBox_Start_Abort_Two, "btnStartTwoPtAdjust", ":/icons/sorvex_start.svg");
    verticalLayout_32->addWidget(btnStartTwoPtAdjust);
    horizontalLayout_4->addWidget(groupBox_Start_Abort_Two);

    groupBox = group(groupBox_12, "groupBox");
    groupBox->setFixedWidth(370);
    verticalLayout_10 = vbox(groupBox, "verticalLayout_10");
    verticalLayout_10->setSpacing(1);
    verticalLayout_10->setContentsMargins(6, 2, 6, 6);
    horizontalLayout_6 = hbox("horizontalLayout_6");
    label_4 = named(new QLabel(groupBox), "label_4");
    horizontalLayout_6->addWidget(label_4);
    dSpinAnalogValX1 = spin(groupBox, "dSpinAnalogValX1", 0.0, 100.0, 60);
    horizontalLayout_6->addWidget(dSpinAnalogValX1);
    verticalLayout_10->addLayout(horizontalLayout_6);
    horizontalLayout_12 = hbox("horizontalLayout_12");
    checkBoxUseDistanceInMM_Two = named(new QCheckBox(groupBox), "checkBoxUseDistanceInMM_Two");
    horizontalLayout_12->addWidget(checkBoxUseDistanceInMM_Two);
    dSpinMillimeterX1 = spin(groupBox, "dSpinMillimeterX1", -199.0, 199.99, 70);
    dSpinMillimeterX1->setMinimumHeight(21);
    horizontalLayout_12->addWidget(dSpinMillimeterX1);
    verticalLayout_10->addLayout(horizontalLayout_12);
    verticalLayout_42 = emptyRow("verticalLayout_42");
    verticalLayout_10->addLayout(verticalLayout_42);
    horizontalLayout_5 = hbox("horizontalLayout_5");
    label_19 = named(new QLabel(groupBox), "label_19");
    PercentOutputVal_X1Layout = hbox("PercentOutputVal_X1Layout");
    xjqtNumberLabel = percentDisplay(groupBox, "xjqtNumberLabel");
    xjqtNumberLabel->setMinimumWidth(100);
    btnAcceptPosX1 = named(new QPushButton(groupBox), "btnAcceptPosX1");
    btnAcceptPosX1->setMinimumHeight(48);
    percentRow(verticalLayout_10, horizontalLayout_5, label_19, PercentOutputVal_X1Layout, xjqtNumberLabel,
               btnAcceptPosX1);
    horizontalLayout_4->addWidget(groupBox, 5);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_4->addItem(horizontalSpacer_2);

    groupBox_3 = group(groupBox_12, "groupBox_3");
    groupBox_3->setFixedWidth(370);
    verticalLayout_12 = vbox(groupBox_3, "verticalLayout_12");
    verticalLayout_12->setSpacing(1);
    verticalLayout_12->setContentsMargins(6, 2, 6, 6);
    horizontalLayout_7 = hbox("horizontalLayout_7");
    label_5 = named(new QLabel(groupBox_3), "label_5");
    horizontalLayout_7->addWidget(label_5);
    dSpinAnalogValX2 = spin(groupBox_3, "dSpinAnalogValX2", 0.0, 100.0, 70);
    horizontalLayout_7->addWidget(dSpinAnalogValX2);
    verticalLayout_12->addLayout(horizontalLayout_7);
    horizontalLayout_13 = hbox("horizontalLayout_13");
    x2TypeTwoPoint = named(new QComboBox(groupBox_3), "x2TypeTwoPoint");
    x2TypeTwoPoint->setMinimumWidth(175);
    x2TypeTwoPoint->addItems({QString(), QString()});
    horizontalLayout_13->addWidget(x2TypeTwoPoint);
    horizontalLayout_13->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    dSpinMillimeterX2 = spin(groupBox_3, "dSpinMillimeterX2", -199.0, 199.99, 70);
    horizontalLayout_13->addWidget(dSpinMillimeterX2);
    verticalLayout_12->addLayout(horizontalLayout_13);
    verticalLayout_43 = emptyRow("verticalLayout_43");
    verticalLayout_12->addLayout(verticalLayout_43);
    horizontalLayout_10 = hbox("horizontalLayout_10");
    label_22 = named(new QLabel(groupBox_3), "label_22");
    PercentOutputVal_X2Layout = hbox("PercentOutputVal_X2Layout");
    xjqtNumberLabel_2 = percentDisplay(groupBox_3, "xjqtNumberLabel_2");
    xjqtNumberLabel_2->setMinimumWidth(100);
    xjqtNumberLabel_2->setPrecision(2);
    btnAcceptPosX2 = named(new QPushButton(groupBox_3), "btnAcceptPosX2");
    btnAcceptPosX2->setMinimumHeight(48);
    percentRow(verticalLayout_12, horizontalLayout_10, label_22, PercentOutputVal_X2Layout, xjqtNumberLabel_2,
               btnAcceptPosX2);
    horizontalLayout_4->addWidget(groupBox_3, 5);

    groupBox_Send_Two = group(groupBox_12, "groupBox_Send_Two");
    verticalLayout_46 = vbox(groupBox_Send_Two, "verticalLayout_46");
    btnSendParams = bigIconButton(groupBox_Send_Two, "btnSendParams", ":/icons/sorvex_write-sensor-parameters.svg");
    verticalLayout_46->addWidget(btnSendParams);
    horizontalLayout_4->addWidget(groupBox_Send_Two);
    verticalLayout_18->addLayout(horizontalLayout_4);
    verticalLayout_48->addLayout(verticalLayout_18);

    horizontalLayout_15 = hbox("horizontalLayout_15");
    horizontalLayout_22 = hbox("horizontalLayout_22");
    groupBoxTwoPoint_3 = group(groupBox_12, "groupBoxTwoPoint_3");
    groupBoxTwoPoint_3->setMinimumSize(300, 200);
    verticalLayout_45 = vbox(groupBoxTwoPoint_3, "verticalLayout_45");
    verticalLayout_45->setSpacing(7);
    verticalLayout_45->setContentsMargins(0, 0, 0, 0);
    calibrationInfoTwoPoint = named(new QLabel(groupBoxTwoPoint_3), "calibrationInfoTwoPoint");
    calibrationInfoTwoPoint->setAlignment(Qt::AlignCenter);
    verticalLayout_45->addWidget(calibrationInfoTwoPoint);
    induJustageTwoPoint = linearizationPlot(groupBoxTwoPoint_3, "induJustageTwoPoint");
    induJustageTwoPoint->setX1Label(QStringLiteral("-100 %"));
    induJustageTwoPoint->setX2Label(QStringLiteral("+100 %"));
    induJustageTwoPoint->setProperty("backgroundColorInOutRange", QColor(255, 170, 127, 100));
    induJustageTwoPoint->setProperty("backgroundColorInRange", QColor(212, 236, 212, 255));
    induJustageTwoPoint->setCalibrationX1Value(-120.0);
    induJustageTwoPoint->setCalibrationX2Value(50.0);
    induJustageTwoPoint->setCalibrationY2Value(11.0);
    induJustageTwoPoint->setCalibrationLineColor(QColor(85, 170, 0, 255));
    verticalLayout_45->addWidget(induJustageTwoPoint, 1);
    horizontalLayout_22->addWidget(groupBoxTwoPoint_3);
    horizontalLayout_15->addLayout(horizontalLayout_22);
    verticalLayout_48->addLayout(horizontalLayout_15, 1);

    groupBox_15 = group(groupBox_12, "groupBox_15");
    groupBox_15->setMinimumHeight(75);
    verticalLayout_52 = vbox(groupBox_15, "verticalLayout_52");
    scrollArea_8 = named(new QScrollArea(groupBox_15), "scrollArea_8");
    scrollArea_8->setFixedHeight(120);
    scrollArea_8->setWidgetResizable(true);
    scrollAreaWidgetContents_8 = scrollContent(scrollArea_8, "scrollAreaWidgetContents_8");
    verticalLayout_17 = vbox(scrollAreaWidgetContents_8, "verticalLayout_17");
    label_28 = helpLabel(scrollAreaWidgetContents_8, "label_28");
    label_28->setMinimumWidth(1100);
    label_28->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    verticalLayout_17->addWidget(label_28);
    verticalLayout_52->addWidget(scrollArea_8);
    verticalLayout_48->addWidget(groupBox_15);
    verticalLayout_38->addWidget(groupBox_12);
    tabSensorParamPages->addWidget(tabSensorParamPagesPage4);

    // Page 3: zero-point scan.
    tabSensorParamPagesPage3 = named(new QWidget(), "tabSensorParamPagesPage3");
    scrollArea_3 = scrollPage(tabSensorParamPagesPage3, "verticalLayout_24", "scrollArea_3", &verticalLayout_24);
    scrollAreaWidgetContents_3 = scrollContent(scrollArea_3, "scrollAreaWidgetContents_3");
    verticalLayout_14 = vbox(scrollAreaWidgetContents_3, "verticalLayout_14");
    {
        int left = 0, top = 0, right = 0;
        verticalLayout_14->getContentsMargins(&left, &top, &right, nullptr);
        verticalLayout_14->setContentsMargins(left, top, right, 11);
    }
    groupBox_16 = group(scrollAreaWidgetContents_3, "groupBox_16");
    verticalLayout_53 = vbox(groupBox_16, "verticalLayout_53");
    verticalLayout_53->setContentsMargins(6, 6, 6, 6);
    verticalLayout_36 = vbox("verticalLayout_36");
    horizontalLayout_25 = hbox("horizontalLayout_25");
    horizontalLayout_25->setContentsMargins(0, 0, 0, 0);
    groupBox_Start_Abort_Zero = group(groupBox_16, "groupBox_Start_Abort_Zero");
    groupBox_Start_Abort_Zero->setMinimumWidth(95);
    verticalLayout_54 = vbox(groupBox_Start_Abort_Zero, "verticalLayout_54");
    btnStartZeroPointAdjustment =
        bigIconButton(groupBox_Start_Abort_Zero, "btnStartZeroPointAdjustment", ":/icons/sorvex_start.svg");
    verticalLayout_54->addWidget(btnStartZeroPointAdjustment);
    horizontalLayout_25->addWidget(groupBox_Start_Abort_Zero);

    groupBox_4 = group(groupBox_16, "groupBox_4");
    groupBox_4->setFixedWidth(370);
    verticalLayout_55 = vbox(groupBox_4, "verticalLayout_55");
    verticalLayout_55->setSpacing(1);
    verticalLayout_55->setContentsMargins(6, 2, 6, 6);
    horizontalLayout_27 = hbox("horizontalLayout_27");
    label_8 = named(new QLabel(groupBox_4), "label_8");
    horizontalLayout_27->addWidget(label_8);
    dSpinAnalog_ZeroPointX0 = spin(groupBox_4, "dSpinAnalog_ZeroPointX0", 0.0, 100.0, 70);
    horizontalLayout_27->addWidget(dSpinAnalog_ZeroPointX0);
    verticalLayout_55->addLayout(horizontalLayout_27);
    horizontalLayout_29 = hbox("horizontalLayout_29");
    checkBoxUseDistanceInMM_Zero = named(new QCheckBox(groupBox_4), "checkBoxUseDistanceInMM_Zero");
    horizontalLayout_29->addWidget(checkBoxUseDistanceInMM_Zero);
    dSpinMM_ZeroPointX0 = spin(groupBox_4, "dSpinMM_ZeroPointX0", -199.0, 199.99, 70);
    dSpinMM_ZeroPointX0->setMinimumHeight(21);
    horizontalLayout_29->addWidget(dSpinMM_ZeroPointX0);
    verticalLayout_55->addLayout(horizontalLayout_29);
    verticalLayout_40 = emptyRow("verticalLayout_40");
    verticalLayout_55->addLayout(verticalLayout_40);
    horizontalLayout_30 = hbox("horizontalLayout_30");
    label_20 = named(new QLabel(groupBox_4), "label_20");
    PercentZeroPoint_X1Layout = hbox("PercentZeroPoint_X1Layout");
    xjqtNumberLabel_3 = percentDisplay(groupBox_4, "xjqtNumberLabel_3");
    btnAccept_ZeroPointX0 = named(new QPushButton(groupBox_4), "btnAccept_ZeroPointX0");
    btnAccept_ZeroPointX0->setMinimumHeight(48);
    percentRow(verticalLayout_55, horizontalLayout_30, label_20, PercentZeroPoint_X1Layout, xjqtNumberLabel_3,
               btnAccept_ZeroPointX0);
    horizontalLayout_25->addWidget(groupBox_4, 5);
    horizontalLayout_25->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_25->setStretch(2, 5);

    groupBox_8 = group(groupBox_16, "groupBox_8");
    groupBox_8->setFixedWidth(370);
    verticalLayout_56 = vbox(groupBox_8, "verticalLayout_56");
    verticalLayout_56->setSpacing(1);
    verticalLayout_56->setContentsMargins(6, 2, 6, 6);
    horizontalLayout_31 = hbox("horizontalLayout_31");
    label_11 = named(new QLabel(groupBox_8), "label_11");
    horizontalLayout_31->addWidget(label_11);
    dSpinAnalog_ZeroPointX2 = spin(groupBox_8, "dSpinAnalog_ZeroPointX2", 0.0, 100.0, 70);
    horizontalLayout_31->addWidget(dSpinAnalog_ZeroPointX2);
    verticalLayout_56->addLayout(horizontalLayout_31);
    horizontalLayout_32 = hbox("horizontalLayout_32");
    x2TypeZero = named(new QComboBox(groupBox_8), "x2TypeZero");
    x2TypeZero->setMinimumWidth(175);
    x2TypeZero->addItems({QString(), QString()});
    horizontalLayout_32->addWidget(x2TypeZero);
    horizontalLayout_32->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    dSpinMM_ZeroPointX2 = spin(groupBox_8, "dSpinMM_ZeroPointX2", -199.0, 199.99, 70);
    horizontalLayout_32->addWidget(dSpinMM_ZeroPointX2);
    verticalLayout_56->addLayout(horizontalLayout_32);
    verticalLayout_41 = emptyRow("verticalLayout_41");
    verticalLayout_56->addLayout(verticalLayout_41);
    horizontalLayout_33 = hbox("horizontalLayout_33");
    label_23 = named(new QLabel(groupBox_8), "label_23");
    PercentZeroPoint_X2Layout = hbox("PercentZeroPoint_X2Layout");
    xjqtNumberLabel_4 = percentDisplay(groupBox_8, "xjqtNumberLabel_4");
    btnAccept_ZeroPointX2 = named(new QPushButton(groupBox_8), "btnAccept_ZeroPointX2");
    btnAccept_ZeroPointX2->setMinimumHeight(48);
    percentRow(verticalLayout_56, horizontalLayout_33, label_23, PercentZeroPoint_X2Layout, xjqtNumberLabel_4,
               btnAccept_ZeroPointX2);
    horizontalLayout_25->addWidget(groupBox_8, 5);

    groupBox_SendZero = group(groupBox_16, "groupBox_SendZero");
    verticalLayout_59 = vbox(groupBox_SendZero, "verticalLayout_59");
    btnSendParams_ZeroPoint =
        bigIconButton(groupBox_SendZero, "btnSendParams_ZeroPoint", ":/icons/sorvex_write-sensor-parameters.svg");
    verticalLayout_59->addWidget(btnSendParams_ZeroPoint);
    horizontalLayout_25->addWidget(groupBox_SendZero);
    verticalLayout_36->addLayout(horizontalLayout_25);
    verticalLayout_53->addLayout(verticalLayout_36);

    horizontalLayout_34 = hbox("horizontalLayout_34");
    horizontalLayout_35 = hbox("horizontalLayout_35");
    groupBoxZeroPoint = group(groupBox_16, "groupBoxZeroPoint");
    groupBoxZeroPoint->setMinimumSize(300, 200);
    verticalLayout_60 = vbox(groupBoxZeroPoint, "verticalLayout_60");
    verticalLayout_60->setContentsMargins(0, 0, 0, 0);
    calibrationInfoZeroPoint = named(new QLabel(groupBoxZeroPoint), "calibrationInfoZeroPoint");
    calibrationInfoZeroPoint->setAlignment(Qt::AlignCenter);
    verticalLayout_60->addWidget(calibrationInfoZeroPoint);
    induJustageZeroPoint = linearizationPlot(groupBoxZeroPoint, "induJustageZeroPoint");
    induJustageZeroPoint->setX1Label(QString());
    induJustageZeroPoint->setX2Label(QString());
    induJustageZeroPoint->setProperty("backgroundColorInOutRange", QColor(255, 170, 127, 125));
    induJustageZeroPoint->setCalibrationLineWidth(1.0);
    induJustageZeroPoint->setCalibrationLineColor(QColor(0, 170, 0, 255));
    verticalLayout_60->addWidget(induJustageZeroPoint, 1);
    horizontalLayout_35->addWidget(groupBoxZeroPoint);
    horizontalLayout_34->addLayout(horizontalLayout_35);
    verticalLayout_53->addLayout(horizontalLayout_34, 1);

    groupBox_13 = group(groupBox_16, "groupBox_13");
    groupBox_13->setMinimumHeight(75);
    verticalLayout_22 = vbox(groupBox_13, "verticalLayout_22");
    scrollArea_7 = named(new QScrollArea(groupBox_13), "scrollArea_7");
    scrollArea_7->setFixedHeight(120);
    scrollArea_7->setLineWidth(0);
    scrollArea_7->setWidgetResizable(true);
    scrollAreaWidgetContents_7 = scrollContent(scrollArea_7, "scrollAreaWidgetContents_7");
    verticalLayout_16 = vbox(scrollAreaWidgetContents_7, "verticalLayout_16");
    label_12 = helpLabel(scrollAreaWidgetContents_7, "label_12");
    verticalLayout_16->addWidget(label_12);
    verticalLayout_22->addWidget(scrollArea_7);
    verticalLayout_53->addWidget(groupBox_13);
    verticalLayout_14->addWidget(groupBox_16);
    tabSensorParamPages->addWidget(tabSensorParamPagesPage3);

    horizontalLayout_16->addWidget(tabSensorParamPages);
    horizontalLayout->addLayout(horizontalLayout_16);
    horizontalLayout->setStretch(0, 95);
    verticalLayout_9->addLayout(horizontalLayout);

    retranslateUi(page);
    tabSensorParamPages->setCurrentIndex(2);
}

void Ui_InduSetupDialog::retranslateUi(QWidget* page)
{
    const auto tr = [](const char* key) { return QCoreApplication::translate("InduSetupDialog", key); };
    page->setWindowTitle(tr("Form"));
    groupBox_6->setTitle(tr("$SensorSetup$"));
    label_13->setText(tr("$SensorModel$"));
    comboSensorModel->setToolTip(tr("$SensorModelTooltip$"));
    btnDetectSensor->setToolTip(tr("$AutoModelTooltip$"));
    btnDetectSensor->setText(tr("$AutoDetect$"));
    label_14->setText(tr("$Frequency$"));
    comboSenFreq->setToolTip(tr("$SensorModelTooltip$"));
    label_29->setText(tr("$Amplitude$"));
    comboSenAmpl->setToolTip(tr("$SensorModelTooltip$"));
    groupBox_5->setTitle(QString());
    label_9->setText(tr("$SensorSetupHelp$"));

    groupBox_2->setTitle(tr("$AnalogOutput$"));
    label_21->setText(tr("$OutputRange$"));
    comboAnalogOutType->setItemText(0, tr("$Automatic$"));
    comboAnalogOutType->setToolTip(QString());
    btnAutoDetectAnalog->setText(tr("$AutoOutput$"));
    label_AutomaticState->setText(tr("$NoData$"));
    label_31->setText(tr("$Bandwidth$"));
    comboSenBandWidth->setToolTip(QString());
    radialAnalogOutput->setTitle(QString());
    groupBox_14->setTitle(QString());
    label_24->setText(tr("$OutputHelp$"));

    groupBox_12->setTitle(tr("$TwoPointAdjustment$"));
    groupBox_Start_Abort_Two->setTitle(tr("$Start$"));
    btnStartTwoPtAdjust->setToolTip(tr("$StartAdjustTooltip$"));
    btnStartTwoPtAdjust->setText(QString());
    groupBox->setTitle(tr("$MoveTargetX1$"));
    label_4->setText(tr("$AnalogOutX1$"));
    dSpinAnalogValX1->setToolTip(tr("$DesiredX1$"));
    checkBoxUseDistanceInMM_Two->setToolTip(tr("$mmScalingCheckboxTooltip$"));
    checkBoxUseDistanceInMM_Two->setText(tr("$mmScaling$"));
    dSpinMillimeterX1->setToolTip(tr("$mmScalingTooltip$"));
    label_19->setToolTip(tr("$EstimatedDisplacement$"));
    label_19->setText(tr("$SensorPositionPerc$"));
    btnAcceptPosX1->setToolTip(tr("$MovePositionX1$"));
    btnAcceptPosX1->setText(tr("$AcceptX1$"));
    groupBox_3->setTitle(tr("$MoveTargetX2$"));
    label_5->setText(tr("$AnalogOutX2$"));
    dSpinAnalogValX2->setToolTip(tr("$DesiredX2$"));
    x2TypeTwoPoint->setItemText(0, tr("$Absolute2P$"));
    x2TypeTwoPoint->setItemText(1, tr("$Displacement2P$"));
    dSpinMillimeterX2->setToolTip(tr("$mmScalingCheckboxTooltipX2$"));
    label_22->setToolTip(tr("$EstimatedDisplacement$"));
    label_22->setText(tr("$SensorPositionPerc$"));
    xjqtNumberLabel_2->setToolTip(tr("$EstimatedDisplacement$"));
    btnAcceptPosX2->setToolTip(tr("$MovePositionX2$"));
    btnAcceptPosX2->setText(tr("$AcceptX2$"));
    groupBox_Send_Two->setTitle(tr("$Send$"));
    btnSendParams->setText(QString());
    groupBoxTwoPoint_3->setTitle(tr("$TwoPointDiagram$"));
    calibrationInfoTwoPoint->setText(QString());
    groupBox_15->setTitle(QString());
    label_28->setText(tr("$HelpTwoPoint$"));

    groupBox_16->setTitle(tr("$ZeroPointScan$"));
    groupBox_Start_Abort_Zero->setTitle(tr("$Start$"));
    btnStartZeroPointAdjustment->setToolTip(tr("$StartAdjustTooltip$"));
    btnStartZeroPointAdjustment->setText(QString());
    groupBox_4->setTitle(tr("$FindZero$"));
    label_8->setText(tr("$AnalogOutX0$"));
    dSpinAnalog_ZeroPointX0->setToolTip(tr("$DesiredX0$"));
    checkBoxUseDistanceInMM_Zero->setToolTip(tr("$mmScalingCheckboxTooltip$"));
    checkBoxUseDistanceInMM_Zero->setText(tr("$mmScalingX0$"));
    dSpinMM_ZeroPointX0->setToolTip(tr("$mmScalingZero$"));
    label_20->setToolTip(tr("$EstimatedDisplacement$"));
    label_20->setText(tr("$SensorPositionPerc$"));
    xjqtNumberLabel_3->setToolTip(tr("$EstimatedDisplacement$"));
    btnAccept_ZeroPointX0->setToolTip(tr("$MoveX0$"));
    btnAccept_ZeroPointX0->setText(tr("$AcceptX0$"));
    groupBox_8->setTitle(tr("$MoveToX2$"));
    label_11->setText(tr("$AnalogOutX2$"));
    dSpinAnalog_ZeroPointX2->setToolTip(tr("$DesiredX2_Zero$"));
    x2TypeZero->setItemText(0, tr("$AbsolutZero$"));
    x2TypeZero->setItemText(1, tr("$DisplacementZero$"));
    dSpinMM_ZeroPointX2->setToolTip(tr("$mmScalingZeroX2$"));
    label_23->setToolTip(tr("$EstimatedDisplacement$"));
    label_23->setText(tr("$SensorPositionPerc$"));
    btnAccept_ZeroPointX2->setToolTip(tr("$MovePositionX2$"));
    btnAccept_ZeroPointX2->setText(tr("$AcceptX2$"));
    groupBox_SendZero->setTitle(tr("$Send$"));
    btnSendParams_ZeroPoint->setText(QString());
    groupBoxZeroPoint->setTitle(tr("$ZeroPointDiagram$"));
    calibrationInfoZeroPoint->setText(QString());
    induJustageZeroPoint->setCalibrationX1Label(QString());
    induJustageZeroPoint->setCalibrationX2Label(QString());
    groupBox_13->setTitle(QString());
    label_12->setText(tr("$ZeroPointHelp$"));
}
