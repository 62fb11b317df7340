// The form of the KH1466 settings page: a scroll area over a stacked widget
// with the configuration page (measuring rate, averaging, acquisition mode,
// values per trigger, save button, help line) and the calibration page
// (target material, calibration mode, export and import, the step view
// with picture, distance entry and buttons, the progress bar). Captions are
// translation keys of the context "DialogKH1466".
#pragma once

class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

class Ui_DialogKH1466 {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QGridLayout* gridLayout = nullptr;
    QStackedWidget* tabPages = nullptr;

    QWidget* pageConfiguration = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QHBoxLayout* horizontalLayout_9 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QGroupBox* groupBoxMeasurement = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QGroupBox* measurementRateBox = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QComboBox* measurementCombo = nullptr;
    QLabel* hz = nullptr;
    QGroupBox* groupBoxAveraging = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QRadioButton* radioButtonNone = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QRadioButton* radioButtonMoving = nullptr;
    QComboBox* movingCombo = nullptr;
    QLabel* moving = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QRadioButton* radioButtonRecursive = nullptr;
    QComboBox* recursiveCombo = nullptr;
    QLabel* recursive = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QRadioButton* radioButtonMedian = nullptr;
    QComboBox* medianCombo = nullptr;
    QLabel* median = nullptr;
    QGroupBox* groupBoxAcquisitionmode = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QRadioButton* radioButtonOff = nullptr;
    QRadioButton* radioButtonOn = nullptr;
    QRadioButton* radioButtonRisingEdge = nullptr;
    QRadioButton* radioButtonFallingEdge = nullptr;
    QRadioButton* radioButtonHighLevel = nullptr;
    QRadioButton* radioButtonLowLevel = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QGroupBox* groupBoxValues = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QSpinBox* valueSpinBox = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QPushButton* pushButtonSaveConfig = nullptr;
    QLabel* label = nullptr;
    QLabel* helpText = nullptr;

    QWidget* pageCalibration = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    QHBoxLayout* horizontalLayout_14 = nullptr;
    QVBoxLayout* verticalLayout_18 = nullptr;
    QHBoxLayout* horizontalLayout_10 = nullptr;
    QGroupBox* groupBoxTargetMaterial = nullptr;
    QVBoxLayout* verticalLayout_14 = nullptr;
    QRadioButton* radioButtonFerromagneticTarget = nullptr;
    QRadioButton* radioButtonNonFerromagneticTarget = nullptr;
    QRadioButton* radioButtonSpecialTargetMaterial1 = nullptr;
    QRadioButton* radioButtonSpecialTargetMaterial2 = nullptr;
    QVBoxLayout* verticalLayout_16 = nullptr;
    QGroupBox* groupBoxCalibrationMode = nullptr;
    QVBoxLayout* verticalLayout_15 = nullptr;
    QRadioButton* radioButtonStandardCalibration = nullptr;
    QRadioButton* radioButtonExtendedCalibration = nullptr;
    QHBoxLayout* horizontalLayout_11 = nullptr;
    QPushButton* pushButtonExportCalibration = nullptr;
    QPushButton* pushButtonImportCalibration = nullptr;
    QGroupBox* groupBoxCalibrationVisualization = nullptr;
    QVBoxLayout* verticalLayout_17 = nullptr;
    QLabel* StatusText = nullptr;
    QLabel* calibrationState = nullptr;
    QLabel* imageInstructions = nullptr;
    QHBoxLayout* horizontalLayout_15 = nullptr;
    QLabel* labelEnterValue = nullptr;
    QLabel* labelMin = nullptr;
    QLabel* labelMax = nullptr;
    QLineEdit* CalibValueLineEdit = nullptr;
    QLabel* labelum = nullptr;
    QHBoxLayout* horizontalLayout_13 = nullptr;
    QPushButton* pushButtonAbort = nullptr;
    QPushButton* pushButtonNext = nullptr;
    QGroupBox* groupBoxCalibrationProgress = nullptr;
    QHBoxLayout* horizontalLayout_12 = nullptr;
    QProgressBar* CalibProgressBar = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};
