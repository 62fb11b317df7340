#include "Dialogs/KH1466/Ui_DialogKH1466.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

template <typename T, typename Parent>
T* made(Parent* parent, const char* name)
{
    T* object = new T(parent);
    object->setObjectName(QLatin1String(name));
    return object;
}

QSpacerItem* verticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

QSpacerItem* horizontalSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QComboBox* combo(QWidget* parent, const char* name, std::initializer_list<const char*> items)
{
    auto* box = made<QComboBox>(parent, name);
    for (const char* item : items)
        box->addItem(QString::fromLatin1(item));
    box->setCurrentIndex(0);
    return box;
}

}  // namespace

void Ui_DialogKH1466::setupUi(QWidget* page)
{
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("DialogKH1466"));
    page->resize(1213, 705);
    page->setMinimumSize(QSize(0, 0));
    page->setWindowTitle(QStringLiteral("Form"));
    verticalLayout = made<QVBoxLayout>(page, "verticalLayout");
    scrollArea = made<QScrollArea>(page, "scrollArea");
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = made<QWidget>(static_cast<QWidget*>(nullptr), "scrollAreaWidgetContents");
    scrollAreaWidgetContents->setGeometry(QRect(0, 0, 1193, 685));
    gridLayout = made<QGridLayout>(scrollAreaWidgetContents, "gridLayout");
    tabPages = made<QStackedWidget>(scrollAreaWidgetContents, "tabPages");
    tabPages->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    tabPages->setMinimumSize(QSize(0, 0));
    gridLayout->addWidget(tabPages, 0, 0);
    gridLayout->addItem(horizontalSpacer(), 0, 1);
    gridLayout->addItem(verticalSpacer(), 1, 0);
    gridLayout->setRowStretch(1, 1);

    // Configuration page.
    pageConfiguration = made<QWidget>(static_cast<QWidget*>(nullptr), "pageConfiguration");
    pageConfiguration->setMinimumSize(QSize(0, 0));
    pageConfiguration->setMaximumSize(QSize(1500, 600));
    verticalLayout_10 = made<QVBoxLayout>(pageConfiguration, "verticalLayout_10");
    verticalLayout_12 = made<QVBoxLayout>(static_cast<QWidget*>(nullptr), "verticalLayout_12");
    verticalLayout_10->addLayout(verticalLayout_12);
    horizontalLayout_9 = made<QHBoxLayout>(static_cast<QWidget*>(nullptr), "horizontalLayout_9");
    verticalLayout_12->addLayout(horizontalLayout_9);
    horizontalLayout = made<QHBoxLayout>(static_cast<QWidget*>(nullptr), "horizontalLayout");
    horizontalLayout_9->addLayout(horizontalLayout, 1);

    groupBoxMeasurement = made<QGroupBox>(pageConfiguration, "groupBoxMeasurement");
    groupBoxMeasurement->setMinimumSize(QSize(400, 300));
    groupBoxMeasurement->setMaximumSize(QSize(16777215, 16777215));
    groupBoxMeasurement->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalLayout->addWidget(groupBoxMeasurement);
    verticalLayout_5 = made<QVBoxLayout>(groupBoxMeasurement, "verticalLayout_5");
    measurementRateBox = made<QGroupBox>(groupBoxMeasurement, "measurementRateBox");
    measurementRateBox->setMinimumSize(QSize(0, 0));
    measurementRateBox->setMaximumSize(QSize(16777215, 75));
    verticalLayout_5->addWidget(measurementRateBox);
    horizontalLayout_7 = made<QHBoxLayout>(measurementRateBox, "horizontalLayout_7");
    measurementCombo = combo(measurementRateBox, "measurementCombo", {"3600", "7200", "14400"});
    measurementCombo->setMinimumSize(QSize(0, 0));
    horizontalLayout_7->addWidget(measurementCombo);
    hz = made<QLabel>(measurementRateBox, "hz");
    hz->setText(QStringLiteral("Hz"));
    horizontalLayout_7->addWidget(hz);

    groupBoxAveraging = made<QGroupBox>(groupBoxMeasurement, "groupBoxAveraging");
    verticalLayout_5->addWidget(groupBoxAveraging);
    verticalLayout_6 = made<QVBoxLayout>(groupBoxAveraging, "verticalLayout_6");
    horizontalLayout_6 = made<QHBoxLayout>(static_cast<QWidget*>(nullptr), "horizontalLayout_6");
    radioButtonNone = made<QRadioButton>(groupBoxAveraging, "radioButtonNone");
    horizontalLayout_6->addWidget(radioButtonNone);
    verticalLayout_6->addLayout(horizontalLayout_6);
    const auto averagingRow = [this](QHBoxLayout*& row, const char* rowName, QRadioButton*& radio,
                                     const char* radioName, QComboBox*& box, const char* boxName,
                                     std::initializer_list<const char*> items, QLabel*& unit, const char* unitName) {
        row = made<QHBoxLayout>(static_cast<QWidget*>(nullptr), rowName);
        radio = made<QRadioButton>(groupBoxAveraging, radioName);
        box = combo(groupBoxAveraging, boxName, items);
        unit = made<QLabel>(groupBoxAveraging, unitName);
        row->addWidget(radio);
        row->addWidget(box);
        row->addWidget(unit);
        verticalLayout_6->addLayout(row);
    };
    averagingRow(horizontalLayout_3, "horizontalLayout_3", radioButtonMoving, "radioButtonMoving", movingCombo,
                 "movingCombo", {"4", "8", "16", "32"}, moving, "moving");
    averagingRow(horizontalLayout_4, "horizontalLayout_4", radioButtonRecursive, "radioButtonRecursive", recursiveCombo,
                 "recursiveCombo", {"4", "8", "16", "32"}, recursive, "recursive");
    averagingRow(horizontalLayout_5, "horizontalLayout_5", radioButtonMedian, "radioButtonMedian", medianCombo,
                 "medianCombo", {"3", "5", "7", "9"}, median, "median");

    groupBoxAcquisitionmode = made<QGroupBox>(pageConfiguration, "groupBoxAcquisitionmode");
    groupBoxAcquisitionmode->setMinimumSize(QSize(400, 300));
    groupBoxAcquisitionmode->setMaximumSize(QSize(16777215, 16777215));
    horizontalLayout->addWidget(groupBoxAcquisitionmode);
    horizontalLayout_8 = made<QHBoxLayout>(groupBoxAcquisitionmode, "horizontalLayout_8");
    verticalLayout_7 = made<QVBoxLayout>(static_cast<QWidget*>(nullptr), "verticalLayout_7");
    horizontalLayout_8->addLayout(verticalLayout_7);
    for (auto [slot, name] : {std::pair<QRadioButton**, const char*>{&radioButtonOff, "radioButtonOff"},
                              {&radioButtonOn, "radioButtonOn"},
                              {&radioButtonRisingEdge, "radioButtonRisingEdge"},
                              {&radioButtonFallingEdge, "radioButtonFallingEdge"},
                              {&radioButtonHighLevel, "radioButtonHighLevel"},
                              {&radioButtonLowLevel, "radioButtonLowLevel"}}) {
        *slot = made<QRadioButton>(groupBoxAcquisitionmode, name);
        verticalLayout_7->addWidget(*slot);
    }
    verticalLayout_3 = made<QVBoxLayout>(static_cast<QWidget*>(nullptr), "verticalLayout_3");
    horizontalLayout_8->addLayout(verticalLayout_3);
    verticalLayout_3->addItem(verticalSpacer());
    groupBoxValues = made<QGroupBox>(groupBoxAcquisitionmode, "groupBoxValues");
    groupBoxValues->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    groupBoxValues->setMinimumSize(QSize(0, 0));
    groupBoxValues->setMaximumSize(QSize(16777215, 16777215));
    verticalLayout_3->addWidget(groupBoxValues);
    verticalLayout_3->addItem(verticalSpacer());
    verticalLayout_4 = made<QVBoxLayout>(groupBoxValues, "verticalLayout_4");
    valueSpinBox = made<QSpinBox>(groupBoxValues, "valueSpinBox");
    valueSpinBox->setRange(1, 9999);
    valueSpinBox->setSingleStep(1);
    verticalLayout_4->addWidget(valueSpinBox);

    verticalLayout_8 = made<QVBoxLayout>(static_cast<QWidget*>(nullptr), "verticalLayout_8");
    horizontalLayout_9->addLayout(verticalLayout_8);
    horizontalLayout_9->addItem(horizontalSpacer());
    pushButtonSaveConfig = made<QPushButton>(pageConfiguration, "pushButtonSaveConfig");
    pushButtonSaveConfig->setMinimumSize(QSize(60, 60));
    pushButtonSaveConfig->setMaximumSize(QSize(60, 60));
    pushButtonSaveConfig->setLayoutDirection(Qt::LeftToRight);
    QIcon save;
    save.addFile(QStringLiteral(":/icons/TBV_Daten_schreiben_60px_m.png"), QSize(), QIcon::Normal, QIcon::Off);
    pushButtonSaveConfig->setIcon(save);
    pushButtonSaveConfig->setIconSize(QSize(60, 60));
    verticalLayout_8->addWidget(pushButtonSaveConfig, 0, Qt::AlignHCenter);
    label = made<QLabel>(pageConfiguration, "label");
    label->setAlignment(Qt::AlignCenter);
    verticalLayout_8->addWidget(label, 0, Qt::AlignHCenter);
    verticalLayout_8->addItem(verticalSpacer());
    helpText = made<QLabel>(pageConfiguration, "helpText");
    helpText->setMinimumSize(QSize(100, 100));
    helpText->setMaximumSize(QSize(16777215, 16777215));
    helpText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Help texts are long sentences.
    helpText->setWordWrap(true);
    verticalLayout_12->addWidget(helpText);
    verticalLayout_12->addItem(verticalSpacer());

    // Calibration page.
    pageCalibration = made<QWidget>(static_cast<QWidget*>(nullptr), "pageCalibration");
    pageCalibration->setMinimumSize(QSize(800, 600));
    verticalLayout_11 = made<QVBoxLayout>(pageCalibration, "verticalLayout_11");
    horizontalLayout_14 = made<QHBoxLayout>(static_cast<QWidget*>(nullptr), "horizontalLayout_14");
    verticalLayout_11->addLayout(horizontalLayout_14);
    verticalLayout_18 = made<QVBoxLayout>(static_cast<QWidget*>(nullptr), "verticalLayout_18");
    horizontalLayout_14->addLayout(verticalLayout_18);
    horizontalLayout_10 = made<QHBoxLayout>(static_cast<QWidget*>(nullptr), "horizontalLayout_10");
    verticalLayout_18->addLayout(horizontalLayout_10);
    groupBoxTargetMaterial = made<QGroupBox>(pageCalibration, "groupBoxTargetMaterial");
    horizontalLayout_10->addWidget(groupBoxTargetMaterial);
    verticalLayout_14 = made<QVBoxLayout>(groupBoxTargetMaterial, "verticalLayout_14");
    for (auto [slot, name] :
         {std::pair<QRadioButton**, const char*>{&radioButtonFerromagneticTarget, "radioButtonFerromagneticTarget"},
          {&radioButtonNonFerromagneticTarget, "radioButtonNonFerromagneticTarget"},
          {&radioButtonSpecialTargetMaterial1, "radioButtonSpecialTargetMaterial1"},
          {&radioButtonSpecialTargetMaterial2, "radioButtonSpecialTargetMaterial2"}}) {
        *slot = made<QRadioButton>(groupBoxTargetMaterial, name);
        verticalLayout_14->addWidget(*slot);
    }
    verticalLayout_16 = made<QVBoxLayout>(static_cast<QWidget*>(nullptr), "verticalLayout_16");
    horizontalLayout_10->addLayout(verticalLayout_16);
    groupBoxCalibrationMode = made<QGroupBox>(pageCalibration, "groupBoxCalibrationMode");
    verticalLayout_16->addWidget(groupBoxCalibrationMode);
    verticalLayout_15 = made<QVBoxLayout>(groupBoxCalibrationMode, "verticalLayout_15");
    radioButtonStandardCalibration = made<QRadioButton>(groupBoxCalibrationMode, "radioButtonStandardCalibration");
    verticalLayout_15->addWidget(radioButtonStandardCalibration);
    radioButtonExtendedCalibration = made<QRadioButton>(groupBoxCalibrationMode, "radioButtonExtendedCalibration");
    verticalLayout_15->addWidget(radioButtonExtendedCalibration);
    horizontalLayout_11 = made<QHBoxLayout>(static_cast<QWidget*>(nullptr), "horizontalLayout_11");
    verticalLayout_16->addLayout(horizontalLayout_11);
    pushButtonExportCalibration = made<QPushButton>(pageCalibration, "pushButtonExportCalibration");
    horizontalLayout_11->addWidget(pushButtonExportCalibration);
    pushButtonImportCalibration = made<QPushButton>(pageCalibration, "pushButtonImportCalibration");
    horizontalLayout_11->addWidget(pushButtonImportCalibration);

    groupBoxCalibrationVisualization = made<QGroupBox>(pageCalibration, "groupBoxCalibrationVisualization");
    groupBoxCalibrationVisualization->setMinimumSize(QSize(0, 300));
    verticalLayout_18->addWidget(groupBoxCalibrationVisualization);
    verticalLayout_17 = made<QVBoxLayout>(groupBoxCalibrationVisualization, "verticalLayout_17");
    StatusText = made<QLabel>(groupBoxCalibrationVisualization, "StatusText");
    // The step instructions are two lines of sentences.
    StatusText->setWordWrap(true);
    verticalLayout_17->addWidget(StatusText);
    calibrationState = made<QLabel>(groupBoxCalibrationVisualization, "calibrationState");
    verticalLayout_17->addWidget(calibrationState);
    verticalLayout_17->addItem(verticalSpacer());
    imageInstructions = made<QLabel>(groupBoxCalibrationVisualization, "imageInstructions");
    imageInstructions->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
    imageInstructions->setMinimumSize(QSize(0, 0));
    imageInstructions->setPixmap(QPixmap(QStringLiteral(":/icons/kalibrierung-SMR.png")));
    imageInstructions->setAlignment(Qt::AlignCenter);
    verticalLayout_17->addWidget(imageInstructions);
    horizontalLayout_15 = made<QHBoxLayout>(static_cast<QWidget*>(nullptr), "horizontalLayout_15");
    verticalLayout_17->addLayout(horizontalLayout_15);
    labelEnterValue = made<QLabel>(groupBoxCalibrationVisualization, "labelEnterValue");
    horizontalLayout_15->addWidget(labelEnterValue);
    for (int i = 0; i < 3; ++i)
        horizontalLayout_15->addItem(horizontalSpacer());
    labelMin = made<QLabel>(groupBoxCalibrationVisualization, "labelMin");
    labelMin->setText(QStringLiteral("Min: "));
    horizontalLayout_15->addWidget(labelMin);
    horizontalLayout_15->addItem(horizontalSpacer());
    labelMax = made<QLabel>(groupBoxCalibrationVisualization, "labelMax");
    labelMax->setText(QStringLiteral("Max: "));
    horizontalLayout_15->addWidget(labelMax);
    horizontalLayout_15->addItem(horizontalSpacer());
    CalibValueLineEdit = made<QLineEdit>(groupBoxCalibrationVisualization, "CalibValueLineEdit");
    horizontalLayout_15->addWidget(CalibValueLineEdit);
    labelum = made<QLabel>(groupBoxCalibrationVisualization, "labelum");
    labelum->setText(QString::fromUtf8("\xc2\xb5m"));
    horizontalLayout_15->addWidget(labelum);
    horizontalLayout_13 = made<QHBoxLayout>(static_cast<QWidget*>(nullptr), "horizontalLayout_13");
    verticalLayout_17->addLayout(horizontalLayout_13);
    pushButtonAbort = made<QPushButton>(groupBoxCalibrationVisualization, "pushButtonAbort");
    horizontalLayout_13->addWidget(pushButtonAbort);
    pushButtonNext = made<QPushButton>(groupBoxCalibrationVisualization, "pushButtonNext");
    pushButtonNext->setAutoDefault(false);
    pushButtonNext->setFlat(false);
    horizontalLayout_13->addWidget(pushButtonNext);

    groupBoxCalibrationProgress = made<QGroupBox>(pageCalibration, "groupBoxCalibrationProgress");
    groupBoxCalibrationProgress->setMinimumSize(QSize(0, 80));
    verticalLayout_18->addWidget(groupBoxCalibrationProgress);
    horizontalLayout_12 = made<QHBoxLayout>(groupBoxCalibrationProgress, "horizontalLayout_12");
    CalibProgressBar = made<QProgressBar>(groupBoxCalibrationProgress, "CalibProgressBar");
    CalibProgressBar->setRange(0, 100);
    CalibProgressBar->setValue(0);
    horizontalLayout_12->addWidget(CalibProgressBar);

    tabPages->addWidget(pageConfiguration);
    tabPages->addWidget(pageCalibration);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);

    retranslateUi(page);
    tabPages->setCurrentIndex(1);
    pushButtonNext->setDefault(false);
    QMetaObject::connectSlotsByName(page);
}

void Ui_DialogKH1466::retranslateUi(QWidget*)
{
    const auto tr = [](const char* key) { return QCoreApplication::translate("DialogKH1466", key); };
    groupBoxMeasurement->setTitle(tr("$Measurement$"));
    measurementRateBox->setTitle(tr("$Measurement rate:$"));
    groupBoxAveraging->setTitle(tr("$Averaging$"));
    radioButtonNone->setText(tr("$None$"));
    radioButtonMoving->setText(tr("$Moving over$"));
    moving->setText(tr("$values$"));
    radioButtonRecursive->setText(tr("$Recursive$"));
    recursive->setText(tr("$values$"));
    radioButtonMedian->setText(tr("$Median of$"));
    median->setText(tr("$values$"));
    groupBoxAcquisitionmode->setTitle(tr("$Acquisition mode$"));
    radioButtonOff->setText(tr("$Measuring off$"));
    radioButtonOn->setText(tr("$Measuring on$"));
    radioButtonRisingEdge->setText(tr("$Trigger: rising edge$"));
    radioButtonFallingEdge->setText(tr("$Trigger: falling edge$"));
    radioButtonHighLevel->setText(tr("$Gate: high level$"));
    radioButtonLowLevel->setText(tr("$Gate: low level$"));
    groupBoxValues->setTitle(tr("$Values$"));
    pushButtonSaveConfig->setText(QString());
    label->setText(tr("$SaveConfig$"));
    helpText->setText(QString());
    groupBoxTargetMaterial->setTitle(tr("$TargetMaterial$"));
    radioButtonFerromagneticTarget->setText(tr("$FerromagneticTarget$"));
    radioButtonNonFerromagneticTarget->setText(tr("$NonFerromagneticTraget$"));
    radioButtonSpecialTargetMaterial1->setText(tr("$SpecialTargetMaterial1$"));
    radioButtonSpecialTargetMaterial2->setText(tr("$SpecialTargetMaterial2$"));
    groupBoxCalibrationMode->setTitle(tr("$CalibrationMode$"));
    radioButtonStandardCalibration->setText(tr("$StandardCalibration$"));
    radioButtonExtendedCalibration->setText(tr("$ExtendedCalibration$"));
    pushButtonExportCalibration->setText(tr("$ExportCalibration$"));
    pushButtonImportCalibration->setText(tr("$ImportCalibration$"));
    groupBoxCalibrationVisualization->setTitle(tr("$CalibrationVisualization$"));
    StatusText->setText(tr("$StatusText$"));
    calibrationState->setText(tr("$CalibrationState$"));
    // The picture stays: only the (empty) text is set.
    if (imageInstructions->pixmap() == nullptr || imageInstructions->pixmap()->isNull())
        imageInstructions->setText(QString());
    labelEnterValue->setText(tr("$EnterValue$"));
    pushButtonAbort->setText(tr("$RestoreFactoryCalibration$"));
    pushButtonNext->setText(tr("$StartCalibration$"));
    groupBoxCalibrationProgress->setTitle(tr("$CalibrationProgress$"));
}
