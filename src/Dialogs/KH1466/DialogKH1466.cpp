/*
 * Shows and changes a sensor's measuring rate, averaging and measure mode, and carries its
 * calibration. Widget signals run into OnLeaveWidget, which sends the matching command; type and
 * mode are then read back, so the page shows what the sensor holds. The helpers command, setInt
 * and getInt run inside DriverCall::run, and checkSensorError shows an overlay for a result other
 * than 0. The read methods block the signals of the widgets they set, and reset and import end in
 * these same methods.
 */
#include "Dialogs/KH1466/DialogKH1466.h"

#include "ui_DialogKH1466.h"

#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorInstance.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initKH1466Resources()
{
    // Registers the compiled-in resources by hand, which a static library needs because the linker
    // may drop the registration object. The constructor calls this before setupUi, so the form can
    // already use them.
    Q_INIT_RESOURCE(kh1466);
}

namespace {

const QString kOverlayKey = QStringLiteral("DialogKH1466");

}  // namespace

DialogKH1466::DialogKH1466(ManagedSensorInstance* instance, SharedWidgetManager* manager, QWidget* parent)
    : SorvexPluginWidget(manager, parent),
      m_instance(instance),
      m_calibrationTimer(new QTimer(this)),
      m_saveFileName(&UtilityHelper::getSaveFileName),
      m_openFileName([](QWidget* owner, const QString& caption, const QString& folder, const QString& filter) {
          return QFileDialog::getOpenFileName(owner, caption, folder, filter);
      }),
      m_helpDisplay(m_help)
{
    initKH1466Resources();
    ui = new Ui_DialogKH1466;
    ui->setupUi(this);
    m_helpDisplay.setHelpLabel(ui->helpText);

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setAutoFillBackground(true);
    setPalette(background);

    // Connected after setupUi has built the form, so the values it sets send nothing; from here on
    // the read methods need their signal blockers.
    connectWidgets();
    // A tick that comes while a command is pending waits for it.
    DriverCall::connectTimer(m_calibrationTimer, this, [this]() { StartStopCalibrationProgressBar(); });

    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    m_menu = new DialogKH1466MenuControl(nullptr);
    connect(m_menu, &DialogKH1466MenuControl::menuItemClicked, this, &DialogKH1466::ShowSelectedTab);
    m_menu->setCalibrationEnabled(true);
    if (manager)
        manager->adoptWidget(this, m_menu);

    // QLineEdit sends returnPressed only for input its validator accepts, so with this one Enter
    // acts as Next for whole numbers from 0 to 100000.
    ui->CalibValueLineEdit->setValidator(new QIntValidator(0, 100000, this));
    buildWidgetHelp();
    ui->tabPages->setCurrentIndex(0);

    readMeasurementSettings();
    readAveragingAndMode();
    hideValueEntry();
    ui->StatusText->setText(tr(""));
    updateCalibStateText();
    updateCalibStatePicture();
    // The calibration starts on the sensor's own target.
    showTarget(readCalibTarget());

    // Bit mask of the targets, bit 0 for the first button in the list. If it stays -1, as with no
    // sensor, all four are enabled; 5 has bits 0 and 2 set and enables the ferromagnetic target
    // and special material 1.
    int available = -1;
    checkSensorError(getInt(QStringLiteral("Get_Status"), QStringLiteral("SA_AvailableTargets"), &available));
    const QRadioButton* targets[] = {ui->radioButtonFerromagneticTarget, ui->radioButtonNonFerromagneticTarget,
                                     ui->radioButtonSpecialTargetMaterial1, ui->radioButtonSpecialTargetMaterial2};
    for (int bit = 0; bit < 4; ++bit)
        const_cast<QRadioButton*>(targets[bit])->setEnabled(available == -1 || (available & (1 << bit)));

    readMeasuringRange();
    connect(ui->CalibValueLineEdit, &QLineEdit::returnPressed, this, [this]() { OnLeaveWidget(ui->pushButtonNext); });
}

DialogKH1466::~DialogKH1466()
{
    delete ui;
    ui = nullptr;
    delete m_calibrationTimer;
    m_calibrationTimer = nullptr;
    clearWidgetHelpEntries(m_help);
}

QString DialogKH1466::title()
{
    return tr("Settings");
}

void DialogKH1466::setFileDialogs(FileNameDialog saveFileName, FileNameDialog openFileName)
{
    m_saveFileName = std::move(saveFileName);
    m_openFileName = std::move(openFileName);
}

NivoraQt::SensorInstance* DialogKH1466::sensor() const
{
    return m_instance ? m_instance->sensorInstance() : nullptr;
}

// Runs a command without parameters and returns the driver's result. With no sensor it gives -1,
// which checkSensorError reports like any other error.
int DialogKH1466::command(const QString& name)
{
    NivoraQt::SensorInstance* target = sensor();
    return target ? DriverCall::run([&]() { return int(target->sensorCommand(name)); }) : -1;
}

int DialogKH1466::setInt(const QString& name, const QString& parameter, int value)
{
    NivoraQt::SensorInstance* target = sensor();
    const QVariantMap parameters{{parameter, value}};
    return target ? DriverCall::run([&]() { return int(target->sendCommandSetParameters(name, parameters)); }) : -1;
}

// With no sensor, value is not touched, so callers set it to -1 first and take that as not known.
int DialogKH1466::getInt(const QString& name, const QString& answer, int* value)
{
    NivoraQt::SensorInstance* target = sensor();
    return target ? DriverCall::run([&]() { return int(target->sendCommandGetInt(name, answer, value)); }) : -1;
}

void DialogKH1466::connectWidgets()
{
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // Connected before the sending lambda and so run before it. The read leaves the combo indices
    // alone, so the user's choice is still there to be sent.
    for (QComboBox* combo : {ui->measurementCombo, ui->movingCombo, ui->recursiveCombo, ui->medianCombo})
        connect(combo, changed, this, &DialogKH1466::readAveragingAndMode);
    for (QComboBox* combo : {ui->measurementCombo, ui->movingCombo, ui->recursiveCombo, ui->medianCombo})
        connect(combo, changed, this, [this, combo]() { OnLeaveWidget(combo); });
    // clicked comes from the user and not from setChecked, so showing a value read from the sensor
    // does not send it.
    for (QRadioButton* radio :
         {ui->radioButtonOff, ui->radioButtonOn, ui->radioButtonRisingEdge, ui->radioButtonFallingEdge,
          ui->radioButtonHighLevel, ui->radioButtonLowLevel, ui->radioButtonNone, ui->radioButtonMoving,
          ui->radioButtonRecursive, ui->radioButtonMedian, ui->radioButtonExtendedCalibration,
          ui->radioButtonStandardCalibration, ui->radioButtonFerromagneticTarget, ui->radioButtonNonFerromagneticTarget,
          ui->radioButtonSpecialTargetMaterial1, ui->radioButtonSpecialTargetMaterial2})
        connect(radio, &QRadioButton::clicked, this, [this, radio]() { OnLeaveWidget(radio); });
    connect(ui->pushButtonSaveConfig, &QPushButton::clicked, this, [this]() {
        checkSensorError(command(QStringLiteral("Save_Settings")));
        readMeasurementSettings();
        readAveragingAndMode();
    });
    for (QPushButton* button :
         {ui->pushButtonExportCalibration, ui->pushButtonImportCalibration, ui->pushButtonAbort, ui->pushButtonNext})
        connect(button, &QPushButton::clicked, this, [this, button]() { OnLeaveWidget(button); });
    // OnLeaveWidget has no branch for these two boxes; a click on them just counts as an event
    // that leaves a finished calibration.
    for (QGroupBox* box : {ui->groupBoxValues, ui->groupBoxAveraging})
        connect(box, &QGroupBox::clicked, this, [this, box]() { OnLeaveWidget(box); });
    // editingFinished comes on Enter or loss of focus, so a count is sent once and not for each
    // digit or step.
    connect(ui->valueSpinBox, &QSpinBox::editingFinished, this, [this]() { OnLeaveWidget(ui->valueSpinBox); });
}

// Single entry point for user input: it finds out which widget was meant, sends the matching
// command and then handles the buttons. A widget matches at most one sending branch.
void DialogKH1466::OnLeaveWidget(QObject* widget)
{
    // The position in these arrays is the number sent to the sensor and must match the arrays in
    // readAveragingAndMode. A click on radioButtonRecursive gives type 2, Set_AvrType gets 2, and
    // the read back enables recursiveCombo.
    const QRadioButton* modes[] = {ui->radioButtonOff,         ui->radioButtonOn,        ui->radioButtonRisingEdge,
                                   ui->radioButtonFallingEdge, ui->radioButtonHighLevel, ui->radioButtonLowLevel};
    const QRadioButton* averaging[] = {ui->radioButtonNone, ui->radioButtonMoving, ui->radioButtonRecursive,
                                       ui->radioButtonMedian};
    int mode = -1;
    int type = -1;
    for (int i = 0; i < 6; ++i) {
        if (widget == modes[i])
            mode = i;
    }
    for (int i = 0; mode < 0 && i < 4; ++i) {
        if (widget == averaging[i])
            type = i;
    }
    if (widget == ui->radioButtonFerromagneticTarget || widget == ui->radioButtonNonFerromagneticTarget ||
        widget == ui->radioButtonSpecialTargetMaterial1 || widget == ui->radioButtonSpecialTargetMaterial2)
        sendCalibTarget();
    if (type >= 0) {
        checkSensorError(setInt(QStringLiteral("Set_AvrType"), QStringLiteral("SP_AvrType"), type));
        readAveragingAndMode();
    }
    if (mode >= 0) {
        checkSensorError(setInt(QStringLiteral("Set_MeasureMode"), QStringLiteral("SP_MeasureMode"), mode));
        readAveragingAndMode();
    }
    if (widget == ui->valueSpinBox)
        checkSensorError(
            setInt(QStringLiteral("Set_MeasureCnt"), QStringLiteral("SP_MeasureCount"), ui->valueSpinBox->value()));
    if (widget == ui->measurementCombo)
        checkSensorError(
            setInt(QStringLiteral("Set_SRIndex"), QStringLiteral("SP_SRIndex"), ui->measurementCombo->currentIndex()));
    // The three combos feed one sensor value, SP_AvrNbr, which is why readMeasurementSettings
    // shows it in all three. An index of -1 means no entry is selected and is not sent.
    for (QComboBox* combo : {ui->movingCombo, ui->recursiveCombo, ui->medianCombo}) {
        if (widget == combo && combo->currentIndex() != -1)
            checkSensorError(setInt(QStringLiteral("Set_AvrNbr"), QStringLiteral("SP_AvrNbr"), combo->currentIndex()));
    }
    // A finished calibration is left by any event of the page.
    if (m_calibrationStep >= 3)
        m_calibrationStep = -1;
    // Comes after the step has been reset, so onNext already sees -1 when a finished calibration
    // is left with Next.
    if (widget == ui->pushButtonNext)
        onNext();
    else if (widget == ui->pushButtonAbort)
        onAbort();
    else if (widget == ui->pushButtonExportCalibration)
        showInfoWarning(tr("$ExportCalib$"), QStringLiteral("ExportCalib"), QStringLiteral("Yes"),
                        QStringLiteral("No"));
    else if (widget == ui->pushButtonImportCalibration)
        showInfoWarning(tr("$ImportCalib$"), QStringLiteral("ImportCalib"), QStringLiteral("Yes"),
                        QStringLiteral("No"));
}

void DialogKH1466::readMeasurementSettings()
{
    int rate = -1;
    int count = -1;
    int number = -1;
    const bool rateRead = checkSensorError(getInt(QStringLiteral("Get_SRIndex"), QStringLiteral("SA_SRIndex"), &rate));
    const bool countRead =
        checkSensorError(getInt(QStringLiteral("Get_MeasureCnt"), QStringLiteral("SA_MeasureCount"), &count));
    const bool numberRead =
        checkSensorError(getInt(QStringLiteral("Get_AvrNbr"), QStringLiteral("SA_AvrNbr"), &number));
    // A shown value is never sent back, and a failed read shows nothing new.
    if (rateRead) {
        // Without the blocker, currentIndexChanged would reach OnLeaveWidget and send the rate
        // back with Set_SRIndex.
        const QSignalBlocker blocker(ui->measurementCombo);
        ui->measurementCombo->setCurrentIndex(rate);
    }
    if (numberRead) {
        for (QComboBox* combo : {ui->movingCombo, ui->recursiveCombo, ui->medianCombo}) {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(number);
        }
    }
    if (countRead) {
        const QSignalBlocker blocker(ui->valueSpinBox);
        ui->valueSpinBox->setValue(count);
    }
}

// Shows averaging type and mode and derives from them which controls can be used. If a value stays
// -1 after a failed read, its radio buttons keep their choice; a type of -1 also disables the
// three combos and both edge modes.
void DialogKH1466::readAveragingAndMode()
{
    int type = -1;
    int mode = -1;
    checkSensorError(getInt(QStringLiteral("Get_AvrType"), QStringLiteral("SA_AvrType"), &type));
    checkSensorError(getInt(QStringLiteral("Get_MeasureMode"), QStringLiteral("SA_MeasureMode"), &mode));
    ui->movingCombo->setEnabled(type == 1);
    ui->recursiveCombo->setEnabled(type == 2);
    ui->medianCombo->setEnabled(type == 3);
    QRadioButton* averaging[] = {ui->radioButtonNone, ui->radioButtonMoving, ui->radioButtonRecursive,
                                 ui->radioButtonMedian};
    QRadioButton* modes[] = {ui->radioButtonOff,         ui->radioButtonOn,        ui->radioButtonRisingEdge,
                             ui->radioButtonFallingEdge, ui->radioButtonHighLevel, ui->radioButtonLowLevel};
    if (type >= 0 && type < 4) {
        const QSignalBlocker blocker(averaging[type]);
        averaging[type]->setChecked(true);
    }
    if (mode >= 0 && mode < 6) {
        const QSignalBlocker blocker(modes[mode]);
        modes[mode]->setChecked(true);
    }
    // Edge modes and averaging exclude each other: the edges need type 0, radioButtonNone, while
    // modes 2 and 3, the two edges, switch groupBoxAveraging off and groupBoxValues on. With type
    // 1, for example, both edge buttons are disabled.
    ui->radioButtonRisingEdge->setEnabled(type == 0);
    ui->radioButtonFallingEdge->setEnabled(type == 0);
    const bool triggered = mode == 2 || mode == 3;
    ui->groupBoxAveraging->setEnabled(!triggered);
    ui->groupBoxValues->setEnabled(triggered);
    const QSignalBlocker blocker(ui->radioButtonStandardCalibration);
    ui->radioButtonStandardCalibration->setChecked(true);
}

// 0 means success; anything else, the -1 for a missing sensor included, shows the critical
// overlay. readMeasurementSettings uses the returned bool to decide which values it may show.
bool DialogKH1466::checkSensorError(int result)
{
    if (result == 0)
        return true;
    emit showInfoWarningActionOverlay(kOverlayKey, nullptr, false, QStringLiteral("$SensorError$"),
                                      QStringLiteral("SensorError"), OverlayKombi::CriticalPriority, QString(),
                                      QStringLiteral("Ok"));
    return false;
}

void DialogKH1466::ShowSelectedTab(DialogKH1466MenuControl::MENU_CLICKED item)
{
    if (item == DialogKH1466MenuControl::GENERAL)
        ui->tabPages->setCurrentWidget(ui->pageConfiguration);
    else if (item == DialogKH1466MenuControl::CALIBRATION)
        ui->tabPages->setCurrentWidget(ui->pageCalibration);
    else
        qCInfo(lcConfiguration).noquote() << QStringLiteral("Invalid Tab index: %1").arg(int(item));
}

void DialogKH1466::buildWidgetHelp()
{
    // Cleared first because retranslate builds the list again; otherwise each language change
    // would add the entries a second time.
    clearWidgetHelpEntries(m_help);
    // QT_TRANSLATE_NOOP marks the keys for the translation tools without translating them; the
    // lookup happens in the loop below. Respelling a key here would lose its translation. A
    // nullptr key gives the widget an empty help text.
    const struct {
        QWidget* widget;
        const char* key;
    } rows[] = {
        {ui->measurementCombo, nullptr},
        {ui->movingCombo, QT_TRANSLATE_NOOP("DialogKH1466", "movingCombo_HELP")},
        {ui->recursiveCombo, QT_TRANSLATE_NOOP("DialogKH1466", "recursiveCombo_HELP")},
        {ui->medianCombo, QT_TRANSLATE_NOOP("DialogKH1466", "medianCombo_HELP")},
        {ui->radioButtonNone, QT_TRANSLATE_NOOP("DialogKH1466", "radioButtonNone_HELP")},
        {ui->radioButtonMoving, QT_TRANSLATE_NOOP("DialogKH1466", "radioButtonMoving_HELP")},
        {ui->radioButtonRecursive, QT_TRANSLATE_NOOP("DialogKH1466", "radioButtonRecusive_HELP")},
        {ui->radioButtonOff, nullptr},
        {ui->radioButtonOn, nullptr},
        {ui->radioButtonHighLevel, nullptr},
        {ui->radioButtonLowLevel, nullptr},
        {ui->radioButtonMedian, QT_TRANSLATE_NOOP("DialogKH1466", "radioButtonMedian_HELP")},
        {ui->pushButtonSaveConfig, nullptr},
        {ui->radioButtonRisingEdge, QT_TRANSLATE_NOOP("DialogKH1466", "radioButtonRisingEdge_Help")},
        {ui->radioButtonFallingEdge, QT_TRANSLATE_NOOP("DialogKH1466", "radioButtonFallingEdge_Help")},
        {ui->groupBoxAveraging, QT_TRANSLATE_NOOP("DialogKH1466", "averagingBox_Help")},
    };
    for (const auto& row : rows)
        addWidgetHelp(m_help, row.widget, row.key ? QCoreApplication::translate("DialogKH1466", row.key) : QString());
    m_helpDisplay.install(this);
}

bool DialogKH1466::eventFilter(QObject* watched, QEvent* event)
{
    m_helpDisplay.filter(watched, event);
    return SorvexPluginWidget::eventFilter(watched, event);
}

void DialogKH1466::hideValueEntry()
{
    // The list type is written out because the widgets have different classes and the compiler
    // could not deduce a common one. showCalibrationValueEntry must name the same five.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->CalibValueLineEdit, ui->labelEnterValue, ui->labelMax,
                                                      ui->labelMin, ui->labelum})
        w->hide();
}

void DialogKH1466::showCalibrationValueEntry()
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->labelEnterValue, ui->labelMin, ui->labelMax,
                                                      ui->CalibValueLineEdit, ui->labelum})
        w->show();
}

void DialogKH1466::showInfoWarning(const QString& infoText, const QString& additionalInfo, const QString& acceptText,
                                   const QString& cancelText)
{
    // The signal takes the cancel text before the accept text, the reverse of this method's
    // parameters; a mix-up would compile and exchange the two buttons.
    emit showInfoWarningActionOverlay(kOverlayKey, nullptr, false, infoText, additionalInfo,
                                      OverlayKombi::MediumPriority, cancelText, acceptText);
}

void DialogKH1466::doReset()
{
    checkSensorError(command(QStringLiteral("Set_Defaults")));
    // Sent after Set_Defaults, which could otherwise replace it; 1 is radioButtonOn in the mode
    // arrays. A failure of either command does not stop the reset, so the reads below show what
    // the sensor holds.
    checkSensorError(setInt(QStringLiteral("Set_MeasureMode"), QStringLiteral("SP_MeasureMode"), 1));
    readMeasurementSettings();
    // The shown values are set without their signals, so the type and mode
    // are read here.
    readAveragingAndMode();
}

// Leaves the transfer to the base class and then reads the page's values again, also after an
// error, since part of the record may have been set. The result goes back to the caller for its
// report.
int DialogKH1466::importSetup(NivoraQt::SensorInstance* instance, const QString& firstLine, QTextStream& in)
{
    const int result = InterfaceFirmwareReset::importSetup(instance, firstLine, in);
    readMeasurementSettings();
    readAveragingAndMode();
    return result;
}

bool DialogKH1466::clearBufferOnResume()
{
    showTarget(readCalibTarget());
    updateCalibStateText();
    updateCalibStatePicture();
    return true;
}

void DialogKH1466::retranslate()
{
    buildWidgetHelp();
    QComboBox* combos[] = {ui->measurementCombo, ui->movingCombo, ui->recursiveCombo, ui->medianCombo};
    // retranslateUi rewrites the form's texts, so the selections are noted before it and put back
    // after it. The blockers below keep the putting back from being sent to the sensor.
    int indices[4];
    for (int i = 0; i < 4; ++i)
        indices[i] = combos[i]->currentIndex();
    ui->retranslateUi(this);
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker blocker(combos[i]);
        combos[i]->setCurrentIndex(indices[i]);
    }
    // Comes after retranslateUi, which has put the form's initial texts back; Standard gives step
    // 0 and Extended step 1.
    if (ui->radioButtonStandardCalibration->isChecked())
        showCalibrationStep(0);
    else if (ui->radioButtonExtendedCalibration->isChecked())
        showCalibrationStep(1);
    updateCalibStateText();
    if (m_resumeFlag == 1) {
        // The interrupted view again, on the step it was on (whatever the
        // sensor's state makes of it).
        const int step = m_calibrationStep;
        prepareResumeCalibration();
        // Set last, so a step chosen by prepareResumeCalibration does not replace the noted one.
        m_calibrationStep = step;
    }
}
