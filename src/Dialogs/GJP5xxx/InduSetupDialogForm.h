// The form of the inductive-controller setup page: four stacked pages
// (sensor setup, analog output, two-point adjustment, zero-point scan),
// built once by setupUi; retranslateUi sets every text again under the
// context "InduSetupDialog".
#pragma once

#include <QtGlobal>

// Forward declarations are enough here because the struct holds nothing but pointers. A source
// that calls a member of one of these widgets, or passes its pointer on as a QWidget or QObject,
// has to include the full class header.
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class XJQtLinearizationPlot;
class XJQtNumberLabel;
class XJQtRadialChart;

// A plain holder of pointers with no destructor: deleting it frees the struct alone and none of
// the widgets named in it. Copying it copies the pointers, so both copies refer to the same
// controls. Each pointer starts as null and must not be followed before setupUi has run.
struct Ui_InduSetupDialog {
    QVBoxLayout* verticalLayout_9 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QHBoxLayout* horizontalLayout_16 = nullptr;
    // The numbers in the page names do not follow the order of the groups below: Page1 is at index
    // 0, Page2 at 1, Page4 at 2 and Page3 at 3. Code that selects a page by index therefore needs
    // 3 for the zero-point scan, not 2.
    QStackedWidget* tabSensorParamPages = nullptr;

    // Page 0, sensor setup.
    QWidget* tabSensorParamPagesPage1 = nullptr;
    QVBoxLayout* verticalLayout_15 = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QGroupBox* groupBox_6 = nullptr;
    QVBoxLayout* verticalLayout_19 = nullptr;
    QHBoxLayout* horizontalLayout_26 = nullptr;
    QGridLayout* gridLayout_5 = nullptr;
    QLabel* label_13 = nullptr;
    QComboBox* comboSenAmpl = nullptr;
    QComboBox* comboSensorModel = nullptr;
    QLabel* label_29 = nullptr;
    QLabel* label_14 = nullptr;
    QPushButton* btnDetectSensor = nullptr;
    QComboBox* comboSenFreq = nullptr;
    // A spacer is neither a widget nor a QObject, so it can't be hidden or looked up by object
    // name. Its room is changed with changeSize, followed by invalidating the layout that holds
    // it.
    QSpacerItem* horizontalSpacer_5 = nullptr;
    QSpacerItem* verticalSpacer_2 = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QGroupBox* groupBox_5 = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QLabel* label_9 = nullptr;

    // Page 1, analog output.
    QWidget* tabSensorParamPagesPage2 = nullptr;
    QVBoxLayout* verticalLayout_21 = nullptr;
    QScrollArea* scrollArea_2 = nullptr;
    QWidget* scrollAreaWidgetContents_2 = nullptr;
    QVBoxLayout* verticalLayout_27 = nullptr;
    QVBoxLayout* verticalLayout_20 = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    QGridLayout* gridLayout_8 = nullptr;
    // Declared with the analog output page, although comboSenAmpl and comboSenFreq, which share
    // its prefix, belong to the sensor setup page.
    QComboBox* comboSenBandWidth = nullptr;
    QLabel* label_31 = nullptr;
    QLabel* label_21 = nullptr;
    QComboBox* comboAnalogOutType = nullptr;
    QLabel* label_AutomaticState = nullptr;
    QPushButton* btnAutoDetectAnalog = nullptr;
    QSpacerItem* horizontalSpacer_8 = nullptr;
    QSpacerItem* verticalSpacer_6 = nullptr;
    QHBoxLayout* horizontalLayout_11 = nullptr;
    XJQtRadialChart* radialAnalogOutput = nullptr;
    QVBoxLayout* verticalLayout_49 = nullptr;
    QGroupBox* groupBox_14 = nullptr;
    QVBoxLayout* verticalLayout_50 = nullptr;
    QLabel* label_24 = nullptr;

    // Page 2, two-point adjustment.
    QWidget* tabSensorParamPagesPage4 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QScrollArea* scrollArea_5 = nullptr;
    QWidget* scrollAreaWidgetContents_5 = nullptr;
    QVBoxLayout* verticalLayout_38 = nullptr;
    QGroupBox* groupBox_12 = nullptr;
    QVBoxLayout* verticalLayout_48 = nullptr;
    QVBoxLayout* verticalLayout_18 = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QGroupBox* groupBox_Start_Abort_Two = nullptr;
    QVBoxLayout* verticalLayout_32 = nullptr;
    QPushButton* btnStartTwoPtAdjust = nullptr;
    QGroupBox* groupBox = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QLabel* label_4 = nullptr;
    QDoubleSpinBox* dSpinAnalogValX1 = nullptr;
    QHBoxLayout* horizontalLayout_12 = nullptr;
    // The first point has a check box next to its millimetre field, while the second has the combo
    // box x2TypeTwoPoint. Code that handles both points in one way must allow for the two kinds of
    // control.
    QCheckBox* checkBoxUseDistanceInMM_Two = nullptr;
    QDoubleSpinBox* dSpinMillimeterX1 = nullptr;
    QVBoxLayout* verticalLayout_42 = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QLabel* label_19 = nullptr;
    // This is a layout and not a QWidget, so it can't be passed to a helper that takes widgets,
    // such as Private::lockInputs.
    QHBoxLayout* PercentOutputVal_X1Layout = nullptr;
    // The number labels are counted straight through both adjustment pages: this one and _2 stand
    // with the two-point controls, _3 and _4 with the zero-point controls.
    XJQtNumberLabel* xjqtNumberLabel = nullptr;
    QPushButton* btnAcceptPosX1 = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QGroupBox* groupBox_3 = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QLabel* label_5 = nullptr;
    QDoubleSpinBox* dSpinAnalogValX2 = nullptr;
    QHBoxLayout* horizontalLayout_13 = nullptr;
    QComboBox* x2TypeTwoPoint = nullptr;
    QDoubleSpinBox* dSpinMillimeterX2 = nullptr;
    QVBoxLayout* verticalLayout_43 = nullptr;
    QHBoxLayout* horizontalLayout_10 = nullptr;
    QLabel* label_22 = nullptr;
    QHBoxLayout* PercentOutputVal_X2Layout = nullptr;
    XJQtNumberLabel* xjqtNumberLabel_2 = nullptr;
    QPushButton* btnAcceptPosX2 = nullptr;
    QGroupBox* groupBox_Send_Two = nullptr;
    QVBoxLayout* verticalLayout_46 = nullptr;
    QPushButton* btnSendParams = nullptr;
    QHBoxLayout* horizontalLayout_15 = nullptr;
    QHBoxLayout* horizontalLayout_22 = nullptr;
    QGroupBox* groupBoxTwoPoint_3 = nullptr;
    QVBoxLayout* verticalLayout_45 = nullptr;
    QLabel* calibrationInfoTwoPoint = nullptr;
    // Each adjustment page has its own info label and plot. This pair is separate from
    // calibrationInfoZeroPoint and induJustageZeroPoint, so results have to be sent to the pair of
    // the page concerned.
    XJQtLinearizationPlot* induJustageTwoPoint = nullptr;
    QGroupBox* groupBox_15 = nullptr;
    QVBoxLayout* verticalLayout_52 = nullptr;
    QScrollArea* scrollArea_8 = nullptr;
    QWidget* scrollAreaWidgetContents_8 = nullptr;
    QVBoxLayout* verticalLayout_17 = nullptr;
    QLabel* label_28 = nullptr;

    // Page 3, zero-point scan.
    QWidget* tabSensorParamPagesPage3 = nullptr;
    QVBoxLayout* verticalLayout_24 = nullptr;
    QScrollArea* scrollArea_3 = nullptr;
    QWidget* scrollAreaWidgetContents_3 = nullptr;
    QVBoxLayout* verticalLayout_14 = nullptr;
    QGroupBox* groupBox_16 = nullptr;
    QVBoxLayout* verticalLayout_53 = nullptr;
    QVBoxLayout* verticalLayout_36 = nullptr;
    QHBoxLayout* horizontalLayout_25 = nullptr;
    QGroupBox* groupBox_Start_Abort_Zero = nullptr;
    QVBoxLayout* verticalLayout_54 = nullptr;
    QPushButton* btnStartZeroPointAdjustment = nullptr;
    QGroupBox* groupBox_4 = nullptr;
    QVBoxLayout* verticalLayout_55 = nullptr;
    QHBoxLayout* horizontalLayout_27 = nullptr;
    QLabel* label_8 = nullptr;
    QDoubleSpinBox* dSpinAnalog_ZeroPointX0 = nullptr;
    QHBoxLayout* horizontalLayout_29 = nullptr;
    QCheckBox* checkBoxUseDistanceInMM_Zero = nullptr;
    QDoubleSpinBox* dSpinMM_ZeroPointX0 = nullptr;
    QVBoxLayout* verticalLayout_40 = nullptr;
    QHBoxLayout* horizontalLayout_30 = nullptr;
    QLabel* label_20 = nullptr;
    // The first zero-point position is called X0 in its spin boxes and accept button but X1 in
    // this layout, which is declared in the same group. A search for X0 alone misses it.
    QHBoxLayout* PercentZeroPoint_X1Layout = nullptr;
    XJQtNumberLabel* xjqtNumberLabel_3 = nullptr;
    QPushButton* btnAccept_ZeroPointX0 = nullptr;
    QGroupBox* groupBox_8 = nullptr;
    QVBoxLayout* verticalLayout_56 = nullptr;
    QHBoxLayout* horizontalLayout_31 = nullptr;
    QLabel* label_11 = nullptr;
    QDoubleSpinBox* dSpinAnalog_ZeroPointX2 = nullptr;
    QHBoxLayout* horizontalLayout_32 = nullptr;
    QComboBox* x2TypeZero = nullptr;
    QDoubleSpinBox* dSpinMM_ZeroPointX2 = nullptr;
    QVBoxLayout* verticalLayout_41 = nullptr;
    QHBoxLayout* horizontalLayout_33 = nullptr;
    QLabel* label_23 = nullptr;
    QHBoxLayout* PercentZeroPoint_X2Layout = nullptr;
    XJQtNumberLabel* xjqtNumberLabel_4 = nullptr;
    QPushButton* btnAccept_ZeroPointX2 = nullptr;
    QGroupBox* groupBox_SendZero = nullptr;
    QVBoxLayout* verticalLayout_59 = nullptr;
    QPushButton* btnSendParams_ZeroPoint = nullptr;
    QHBoxLayout* horizontalLayout_34 = nullptr;
    QHBoxLayout* horizontalLayout_35 = nullptr;
    QGroupBox* groupBoxZeroPoint = nullptr;
    QVBoxLayout* verticalLayout_60 = nullptr;
    QLabel* calibrationInfoZeroPoint = nullptr;
    XJQtLinearizationPlot* induJustageZeroPoint = nullptr;
    QGroupBox* groupBox_13 = nullptr;
    QVBoxLayout* verticalLayout_22 = nullptr;
    QScrollArea* scrollArea_7 = nullptr;
    QWidget* scrollAreaWidgetContents_7 = nullptr;
    QVBoxLayout* verticalLayout_16 = nullptr;
    QLabel* label_12 = nullptr;

    // Fills the pointers above, so it has to run before retranslateUi and before the first access
    // to a control. It is meant for one call per struct: a second one would replace the pointers
    // while the first set of widgets still belonged to the page.
    void setupUi(QWidget* page);
    // Needs the pointers set by setupUi. Because it sets every text, a caption that was changed at
    // run time falls back to the form's wording and has to be set again after this call.
    void retranslateUi(QWidget* page);
};
