// The forms of the signal-processing sidebar and of its four filter panes.
// Each builds its controls inside one "sidebarContainer" widget and hands it
// to its panel; texts are looked up with the form's name as context.
#pragma once

#include <QDoubleSpinBox>

class Flankpane;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// A time box that takes a fraction: the locale's decimal point or the other
// of "." and "," (the box shows no digit groups, so either is the point),
// shown in the locale's form without trailing zeros. An integer box dropped
// a typed point and made "2.7" 27.
class DecimalTimeBox : public QDoubleSpinBox {
public:
    explicit DecimalTimeBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;
    // The value as a recording header and the stored settings write it
    // ("2.7", whatever the locale).
    static QString headerText(double value);

private:
    QString withLocalePoint(QString text) const;
};

struct Ui_SignalProcessingControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelSeparateFilterChannels = nullptr;
    QComboBox* comboBoxIntermediateResults = nullptr;
    QVBoxLayout* filters = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

struct Ui_SignalAveragingFilter {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QComboBox* comboAveraging = nullptr;
    QFrame* groupFilterParams = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* averagingThresholdLabel = nullptr;
    QDoubleSpinBox* averagingThresholdSizeSpinBox = nullptr;
    QLabel* averagingSmartFactorLabel = nullptr;
    QDoubleSpinBox* averagingSmartFactorSpinBox = nullptr;
    QLabel* averagingMinWidthLabel = nullptr;
    QSpinBox* averagingMinWidthSizeSpinBox = nullptr;
    QLabel* averagingMaxWidthLabel = nullptr;
    QSpinBox* averagingMaxWidthSizeSpinBox = nullptr;
    QLabel* averagingWidthTypeLabel = nullptr;
    QComboBox* averagingWidthTypeComboBox = nullptr;
    QLabel* averagingWeightTypeLabel = nullptr;
    QComboBox* averagingWeightTypeComboBox = nullptr;
    QLabel* averagingWeightsLabel = nullptr;
    QLineEdit* averagingWeightsLineEdit = nullptr;
    QLabel* averagingCutoffFrequencyLabel = nullptr;
    QDoubleSpinBox* averagingCutoffFrequencySpinBox = nullptr;
    QLabel* averagingDataRateLabel = nullptr;
    QDoubleSpinBox* averagingDataRateSpinbox = nullptr;
    QLabel* averagingErrorHandlingLabel = nullptr;
    QComboBox* averagingErrorHandlingComboBox = nullptr;
    QCheckBox* averagingEnableSmartFilterCheckBox = nullptr;

    void setupUi(Flankpane* pane);
    void retranslateUi(Flankpane* pane);
};

struct Ui_SignalTriggeringFilter {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QComboBox* comboTrigger = nullptr;
    QStackedWidget* stackTrigger = nullptr;
    QWidget* page_9 = nullptr;
    QWidget* page_11 = nullptr;
    QWidget* page = nullptr;
    QWidget* page_12 = nullptr;
    QPushButton* btnTriggerContinuous = nullptr;
    QSpinBox* spinTriggerSamples = nullptr;
    QLabel* label_6 = nullptr;
    QPushButton* btnTriggerSamples = nullptr;
    DecimalTimeBox* spinTriggerMS = nullptr;
    QLabel* label_3 = nullptr;
    QPushButton* btnTriggerMs = nullptr;

    void setupUi(Flankpane* pane);
    void retranslateUi(Flankpane* pane);
};

struct Ui_SignalSubsamplingFilter {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QComboBox* comboSubsample = nullptr;
    QStackedWidget* stackSubsample = nullptr;
    QWidget* page_7 = nullptr;
    QWidget* page_8 = nullptr;
    QWidget* page_6 = nullptr;
    QSpinBox* spinSubsampleCount = nullptr;
    QLabel* label_4 = nullptr;
    DecimalTimeBox* spinSubsampleTime = nullptr;
    QComboBox* comboSubsampleTimeUnit = nullptr;

    void setupUi(Flankpane* pane);
    void retranslateUi(Flankpane* pane);
};

struct Ui_SignalMasteringFilter {
    QWidget* sidebarContainer = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnMasterReset = nullptr;
    QPushButton* btnMasterApply = nullptr;

    void setupUi(Flankpane* pane);
    void retranslateUi(Flankpane* pane);
};
