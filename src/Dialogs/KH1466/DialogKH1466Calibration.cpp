// The calibration page of the KH1466 settings page: the three steps, the
// progress poll, the error questions, abort and the factory calibration.
#include "Dialogs/KH1466/DialogKH1466.h"

#include "ui_DialogKH1466.h"

#include "General/DriverCall.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// Runs the calibration on a step counter, m_calibrationStep: -1 is idle, 0 means the target was
// sent, and 1 to 3 stand for the start, end and mid position. onNext raises the counter and
// runCalibrationStep sends that step's command. StartStopCalibrationProgressBar then reads the
// progress until it has passed 250, and finishStep shows the next instructions and compares the
// controller's state with the step. Answers to the error questions arrive in onInfoWarningAccepted
// and onInfoWarningCanceled, which can move the counter back so that a step is repeated. The
// tables depend on the order of the step, state and target codes.
struct StepRow {
    const char* parameter;
    const char* command;
    // The command belongs to the step being run, but the texts and pictures from here on are shown
    // once it has finished, so they ask for the next position: row 1 sends Set_CalibStart and then
    // offers to calibrate the end position.
    const char* next;
    const char* abort;
    const char* standardText;
    const char* standardPicture;
    const char* extendedPicture;
    const char* extendedText;
};

// Indexed by the calibration step; row 4 holds the abort's texts.
const StepRow kSteps[5] = {
    {nullptr, nullptr, QT_TRANSLATE_NOOP("DialogKH1466", "$Calibrate Start Pos$"),
     QT_TRANSLATE_NOOP("DialogKH1466", "$Cancel Calibration$"),
     QT_TRANSLATE_NOOP("DialogKH1466", "$NQU0:\tStep 1/3: Acquisition of the measurement range beginning\nMove the "
                                       "measurement target to the start position and press the calibrate button.$"),
     ":/icons/kalibrierung-SMR.png", ":/icons/erweiterte-kalibrierung-SMR.png",
     QT_TRANSLATE_NOOP("DialogKH1466", "$NQU0:\tStep 1/3: Acquisition of the measurement range beginning\nExtended "
                                       "mode: Insert start pos target and enter the distance.$")},
    {"SP_CalibStart", "Set_CalibStart", QT_TRANSLATE_NOOP("DialogKH1466", "$Calibrate End Pos$"),
     QT_TRANSLATE_NOOP("DialogKH1466", "$Cancel Calibration$"),
     QT_TRANSLATE_NOOP("DialogKH1466", "$NQU0:\tStep 2/3: Acquisition of the measurement range end\nMove the "
                                       "measurement target to the end position and press the calibrate button.$"),
     ":/icons/kalibrierung-EMR.png", ":/icons/erweiterte-kalibrierung-EMR.png",
     QT_TRANSLATE_NOOP("DialogKH1466", "$NQU0:\tStep 2/3: Acquisition of the measurement range end\nExtended mode: "
                                       "Insert end pos target and enter the distance.$")},
    {"SP_CalibEnd", "Set_CalibEnd", QT_TRANSLATE_NOOP("DialogKH1466", "$Calibrate Mid Pos$"),
     QT_TRANSLATE_NOOP("DialogKH1466", "$Cancel Calibration$"),
     QT_TRANSLATE_NOOP("DialogKH1466", "$NQU0:\tStep 3/3: Acquisition of the measurement range center\nMove the "
                                       "measurement target to the mid position and press the calibrate button.$"),
     ":/icons/kalibrierung-MMR.png", ":/icons/erweiterte-kalibrierung-MMR.png",
     QT_TRANSLATE_NOOP("DialogKH1466", "$NQU0:\tStep 3/3: Acquisition of the measurement range center\nExtended "
                                       "mode: Insert mid pos target and enter the distance.$")},
    {"SP_CalibMid", "Set_CalibMid", QT_TRANSLATE_NOOP("DialogKH1466", "$Calibration Start$"),
     QT_TRANSLATE_NOOP("DialogKH1466", "$RestoreFactoryCalibration$"), nullptr,
     ":/icons/kalibrierung-status-abgeschlossen.png", ":/icons/kalibrierung-status-abgeschlossen.png", nullptr},
    {nullptr, nullptr, QT_TRANSLATE_NOOP("DialogKH1466", "$Calibration Start$"),
     QT_TRANSLATE_NOOP("DialogKH1466", "$RestoreFactoryCalibration$"),
     QT_TRANSLATE_NOOP("DialogKH1466", "$AbortCalibration$"), ":/icons/kalibrierung-SMR.png",
     ":/icons/kalibrierung-SMR.png", QT_TRANSLATE_NOOP("DialogKH1466", "$AbortCalibration$")},
};

struct StateRow {
    const char* text;
    const char* picture;
};

// Indexed by the SA_CalibState value, 0 to 6, so a reader must reject other values first. States 2
// to 5 follow the progress: uncalibrated, start taken, start and end taken, all taken.
const StateRow kStates[7] = {
    {QT_TRANSLATE_NOOP("DialogKH1466", "$noOperationSensorDisconnected$"),
     ":/icons/kalibrierung-status-nicht-kalibriert.png"},
    {QT_TRANSLATE_NOOP("DialogKH1466", "$noOperationSensorConnected$"),
     ":/icons/kalibrierung-status-nicht-kalibriert.png"},
    {QT_TRANSLATE_NOOP("DialogKH1466", "$uncalibrated$"), ":/icons/kalibrierung-status-nicht-kalibriert.png"},
    {QT_TRANSLATE_NOOP("DialogKH1466", "$startCalibrated$"), ":/icons/kalibrierung-status-SMR-kalibriert.png"},
    {QT_TRANSLATE_NOOP("DialogKH1466", "$startAndEndCalibrated$"),
     ":/icons/kalibrierung-status-SMR-EMR-kalibriert.png"},
    {QT_TRANSLATE_NOOP("DialogKH1466", "$allCalibrated$"), ":/icons/kalibrierung-status-abgeschlossen.png"},
    {QT_TRANSLATE_NOOP("DialogKH1466", "$incompatible$"), ":/icons/kalibrierung-status-nicht-kalibriert.png"},
};

// Each key serves twice: checkCalibrationError translates it for the question's text and also
// passes it on as additionalInfo, which the two answer handlers compare to find the step that
// failed.
const QString kErrorStart = QStringLiteral("$ErrorStart$");
const QString kErrorEnd = QStringLiteral("$ErrorEnd$");
const QString kErrorMid = QStringLiteral("$ErrorMid$");
const QString kIncompatibleError = QStringLiteral("$IncompatibleError$");

// The target codes of the radio buttons, in their order.
constexpr int kTargetCodes[4] = {1, 2, 4, 8};
// Same order as kTargetCodes, since calibTargetName uses one index for both. The import relies on
// this order too.
const char* const kTargetNames[4] = {"TARGET_FERRO", "TARGET_NONFERRO", "TARGET_CUSTOM1", "TARGET_CUSTOM2"};

// Looks the text up at the time it is shown, in the context QT_TRANSLATE_NOOP marked it with. A
// row without a text holds nullptr and gives an empty string, which is how StatusText is cleared
// after step 3.
QString translated(const char* key)
{
    return key ? QCoreApplication::translate("DialogKH1466", key) : QString();
}

void showStatus(const QString& text)
{
    StatusBar::instance()->setStatusText(text, LogInfo, false, 5000);
}

}  // namespace

int DialogKH1466::readCalibState()
{
    // The preset lies outside 0 to 6, so a read that delivers nothing ends in the status message,
    // and the callers' range checks keep it away from kStates.
    int state = -1;
    checkSensorError(getInt(QStringLiteral("Get_CalibState"), QStringLiteral("SA_CalibState"), &state));
    if (state < 0 || state > 6)
        showStatus(tr("$CalibStateError$"));
    return state;
}

int DialogKH1466::readCalibTarget()
{
    // 0 is none of the four target codes, so without an answer calibTargetName finds no name and
    // returns an empty string.
    int target = 0;
    checkSensorError(getInt(QStringLiteral("Get_CalibTarget"), QStringLiteral("SA_CalibTarget"), &target));
    return target;
}

QString DialogKH1466::calibTargetName()
{
    const int code = readCalibTarget();
    for (int i = 0; i < 4; ++i) {
        if (kTargetCodes[i] == code)
            return QLatin1String(kTargetNames[i]);
    }
    return QString();
}

// Selects the radio button for a target code; a code that is not in the table leaves the selection
// as it is.
void DialogKH1466::showTarget(int code)
{
    QRadioButton* targets[] = {ui->radioButtonFerromagneticTarget, ui->radioButtonNonFerromagneticTarget,
                               ui->radioButtonSpecialTargetMaterial1, ui->radioButtonSpecialTargetMaterial2};
    for (int i = 0; i < 4; ++i) {
        if (kTargetCodes[i] == code)
            targets[i]->setChecked(true);
    }
}

// The button's position picks the code, so the third button sends 4, not 3. With no button checked
// nothing is sent.
void DialogKH1466::sendCalibTarget()
{
    const QRadioButton* targets[] = {ui->radioButtonFerromagneticTarget, ui->radioButtonNonFerromagneticTarget,
                                     ui->radioButtonSpecialTargetMaterial1, ui->radioButtonSpecialTargetMaterial2};
    for (int i = 0; i < 4; ++i) {
        if (targets[i]->isChecked()) {
            checkSensorError(
                setInt(QStringLiteral("Set_CalibTarget"), QStringLiteral("SP_CalibTarget"), kTargetCodes[i]));
            return;
        }
    }
}

void DialogKH1466::readMeasuringRange()
{
    NivoraQt::SensorInstance* target = sensor();
    if (!target)
        return;
    // The answers are written straight into the members through these pointers.
    // showCalibrationStep derives the suggested distances and limits of the extended mode from
    // them.
    const QVariantMap answers{{QStringLiteral("SA_SensorEndMeasRange"), QVariant::fromValue<int*>(&m_rangeEnd)},
                              {QStringLiteral("SA_SensorStartMeasRange"), QVariant::fromValue<int*>(&m_rangeStart)},
                              {QStringLiteral("SA_SensorMidMeasRange"), QVariant::fromValue<int*>(&m_rangeMid)}};
    DriverCall::run([&]() {
        return int(target->sendCommandWithParameters(QStringLiteral("Get_SensorInfo"), QVariantMap(), answers));
    });
}

void DialogKH1466::updateCalibStateText()
{
    const int state = readCalibState();
    if (state < 0 || state > 6)
        return;
    ui->calibrationState->setText(tr("$currentCalibState$") + QStringLiteral(": ") + translated(kStates[state].text));
}

// Uses the same label as the step instructions, so whichever of this and showCalibrationStep runs
// last decides the picture.
void DialogKH1466::updateCalibStatePicture()
{
    const int state = readCalibState();
    if (state < 0 || state > 6)
        return;
    ui->imageInstructions->setPixmap(QPixmap(QLatin1String(kStates[state].picture)));
}

void DialogKH1466::onNext()
{
    if (ui->radioButtonStandardCalibration->isChecked()) {
        // After prepareResumeCalibration the first press only brings back the instructions of the
        // current step and clears the flag; the press after that raises the counter and sends the
        // command. Without this the step would run before the user had read where to put the
        // target.
        if (m_resumeFlag == 1) {
            showCalibrationStep(0);
            m_resumeFlag = 0;
            return;
        }
        hideValueEntry();
        ++m_calibrationStep;
        runCalibrationStep(0);
        // Step 0 has no progress to wait for, so its texts are shown here, while steps 1 to 3 get
        // theirs from finishStep. The test also holds when step 1 was refused and the counter fell
        // back to 0, which shows the start position again.
        if (m_calibrationStep == 0)
            showCalibrationStep(0);
    } else if (ui->radioButtonExtendedCalibration->isChecked()) {
        showCalibrationValueEntry();
        if (m_resumeFlag == 1) {
            showCalibrationStep(1);
            m_resumeFlag = 0;
            return;
        }
        ++m_calibrationStep;
        runCalibrationStep(1);
        if (m_calibrationStep == 0)
            showCalibrationStep(1);
    }
}

// Expects the counter to be raised already and takes it back when the step cannot begin, so that
// the next press tries the same step again. Mode 1 is the extended calibration, 0 the standard
// one.
void DialogKH1466::runCalibrationStep(int mode)
{
    m_stepMovedBack = false;
    if (mode == 1)
        showCalibrationValueEntry();
    // Step 0 only sends the target material. The material, the mode and the file buttons stay
    // locked from here until finishStep ends step 3 or the calibration is aborted, so the steps of
    // one calibration share one target and one mode.
    if (m_calibrationStep == 0) {
        sendCalibTarget();
        for (QWidget* w :
             std::initializer_list<QWidget*>{ui->pushButtonExportCalibration, ui->pushButtonImportCalibration,
                                             ui->groupBoxCalibrationMode, ui->groupBoxTargetMaterial})
            w->setEnabled(false);
        return;
    }
    if (m_calibrationStep < 1 || m_calibrationStep > 3)
        return;
    const StepRow& row = kSteps[m_calibrationStep];
    if (mode == 1) {
        // A step of the extended mode needs the distance the user measured.
        bool ok = false;
        const int distance = ui->CalibValueLineEdit->text().toInt(&ok);
        // toInt rejects an empty field or one with letters, hasAcceptableInput what the field's
        // own validator or mask refuses. Either way the counter goes back, from 1 to 0 for the
        // start position, and nothing is sent.
        if (!ok || ui->CalibValueLineEdit->hasAcceptableInput() == false) {
            --m_calibrationStep;
            showStatus(tr("$EnterValue$"));
            return;
        }
        m_enteredDistance = distance;
    } else {
        // The standard mode has no measured distance and sends -1 in its place. It also overwrites
        // a distance left from an earlier extended step.
        m_enteredDistance = -1;
    }
    m_calibrationTimer->start(400);
    const int result = setInt(QLatin1String(row.command), QLatin1String(row.parameter), m_enteredDistance);
    if (!checkSensorError(result)) {
        m_calibrationTimer->stop();
        // The step was not begun: "Next" sends it again.
        --m_calibrationStep;
        // Tells onInfoWarningCanceled that the counter was already lowered, so that cancelling the
        // error question does not lower it a second time.
        m_stepMovedBack = true;
        return;
    }
    // The first progress read happens at once instead of after the timer's 400 ms.
    StartStopCalibrationProgressBar();
    // With "Next" locked the counter cannot be raised while the controller is still taking the
    // start or end position. finishStep and abortCalibration unlock these widgets.
    if (m_calibrationStep == 1 || m_calibrationStep == 2) {
        for (QWidget* w : std::initializer_list<QWidget*>{ui->pushButtonNext, ui->StatusText, ui->calibrationState,
                                                          ui->imageInstructions})
            w->setEnabled(false);
    }
}

// Shows the row of the current counter, which after a finished step already describes the position
// to take next. At -1 there is no row and the page stays as it is.
void DialogKH1466::showCalibrationStep(int mode)
{
    if (m_calibrationStep < 0 || m_calibrationStep > 4)
        return;
    const StepRow& row = kSteps[m_calibrationStep];
    ui->pushButtonNext->setText(translated(row.next));
    ui->pushButtonAbort->setText(translated(row.abort));
    if (mode == 0) {
        ui->StatusText->setText(translated(row.standardText));
        ui->imageInstructions->setPixmap(QPixmap(QLatin1String(row.standardPicture)));
    } else if (mode == 1) {
        showCalibrationValueEntry();
        // A tenth of the measuring range, cut to a whole number: a range from 100 to 1100 gives
        // 100.
        const int tolerance = int((m_rangeEnd - m_rangeStart) * 0.1);
        // The size of the last entry tells which position it belongs to. With a range from 100 to
        // 1100, an entry of 90 is at most 200 and becomes the first distance, one of 1080 is at
        // least 1000 and becomes the second; 500 would change neither.
        if (m_enteredDistance <= 2 * m_rangeStart)
            m_firstDistance = m_enteredDistance;
        else if (m_enteredDistance >= m_rangeEnd - m_rangeStart)
            m_secondDistance = m_enteredDistance;
        // Suggested mid position, halfway between the two measured distances in whole numbers: 90
        // and 1080 give 585. It stays -1 until both are known.
        const int middle =
            m_firstDistance != -1 && m_secondDistance != -1 ? (m_firstDistance + m_secondDistance) / 2 : -1;
        const auto setRow = [this](int value, int minimum, int maximum) {
            ui->CalibValueLineEdit->setText(QString::number(value));
            ui->labelMin->setText(QStringLiteral("Min: ") + QString::number(minimum));
            ui->labelMax->setText(QStringLiteral("Max: ") + QString::number(maximum));
        };
        // Fills in a suggestion and the limits for the position to measure next. With a range from
        // 100 to 1100 and a first distance of 90, step 1 suggests 90 - 100 + 1100 = 1090 and shows
        // 1000 to 1090.
        if (m_calibrationStep == 0)
            setRow(m_rangeStart, m_rangeStart - tolerance, m_rangeStart + tolerance);
        else if (m_calibrationStep == 1)
            setRow(m_firstDistance - tolerance + m_rangeEnd, m_rangeEnd - tolerance,
                   m_firstDistance - tolerance + m_rangeEnd);
        else if (m_calibrationStep == 2)
            setRow(middle, m_rangeMid - tolerance, m_rangeMid + tolerance);
        ui->StatusText->setText(translated(row.extendedText));
        ui->imageInstructions->setPixmap(QPixmap(QLatin1String(row.extendedPicture)));
    }
}

void DialogKH1466::StartStopCalibrationProgressBar()
{
    // A step ends one call after the value has passed 250: a reading of 255 is first put on the
    // bar, and the next call finds it and goes to finishStep. Setting the member to 255 before a
    // call therefore ends the step without another progress read.
    if (m_calibrationProgress <= 250) {
        checkSensorError(
            getInt(QStringLiteral("Get_CalibProgress"), QStringLiteral("SA_CalibProgress"), &m_calibrationProgress));
        ui->CalibProgressBar->setValue(m_calibrationProgress);
        // For the mid position the bar stands at 50 whatever the controller reports; the reading
        // itself still decides when the step ends.
        if (m_calibrationStep == 3)
            ui->CalibProgressBar->setValue(50);
        return;
    }
    finishStep();
}

void DialogKH1466::finishStep()
{
    m_calibrationTimer->stop();
    ui->CalibProgressBar->setValue(0);
    // Back below the limit, so that the next step reads its progress afresh. A value left above
    // 250 would end that step on its first call.
    m_calibrationProgress = -1;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->pushButtonNext, ui->StatusText, ui->calibrationState,
                                                      ui->imageInstructions})
        w->setEnabled(true);
    updateCalibStateText();
    if (ui->radioButtonStandardCalibration->isChecked())
        showCalibrationStep(0);
    else if (ui->radioButtonExtendedCalibration->isChecked())
        showCalibrationStep(1);
    checkCalibrationError();
    if (m_calibrationStep == 3) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{ui->pushButtonExportCalibration, ui->pushButtonImportCalibration,
                                             ui->groupBoxCalibrationMode, ui->groupBoxTargetMaterial})
            w->setEnabled(true);
        hideValueEntry();
    }
}

// Compares the step just run with the state the controller now reports. After step 1 the start
// should be taken, state 3; if it is still 2, the start position failed, and steps 2 and 3 are
// judged the same way against states 3 and 4. A state that fits the step asks nothing.
void DialogKH1466::checkCalibrationError()
{
    const int state = readCalibState();
    int code = -1;
    checkSensorError(getInt(QStringLiteral("Get_Error"), QStringLiteral("SA_Error"), &code));
    QString key;
    if (m_calibrationStep == 1 && state == 2) {
        key = kErrorStart;
    } else if (m_calibrationStep == 2 && state == 3) {
        key = kErrorEnd;
    } else if (m_calibrationStep == 3 && state == 4) {
        key = kErrorMid;
    } else if (state == 6) {
        key = kIncompatibleError;
    } else if (state == 0 || state == 1) {
        showStatus(tr("$SensorHibernation$"));
    } else {
        return;
    }
    const QString text = tr("$CalibSensor$") + (key.isEmpty() ? QString() : translated(key.toLatin1().constData())) +
                         tr("$ErrorCode$") + QString::number(code);
    showInfoWarning(text, key, QStringLiteral("$Repeat$"), QStringLiteral("Cancel"));
}

void DialogKH1466::prepareResumeCalibration()
{
    hideValueEntry();
    updateCalibStateText();
    updateCalibStatePicture();
    ui->pushButtonNext->setText(tr("$ResumeCalibration$"));
    ui->pushButtonAbort->setText(tr("$Cancel Calibration$"));
    ui->StatusText->clear();
    const int state = readCalibState();
    // In states 2 to 5 the counter goes back by one, so a failed step 2 leaves it at 1 and the end
    // position is taken again. In states 0, 1 and 6 the calibration begins anew from -1.
    if (state == 0 || state == 1 || state == 6)
        m_calibrationStep = -1;
    else if (state >= 2 && state <= 5)
        --m_calibrationStep;
    m_resumeFlag = 1;
}

void DialogKH1466::onAbort()
{
    // With no calibration running the button means the factory calibration, which is asked about
    // first. Accepting calls abortCalibration with the counter still at -1, and that selects the
    // factory branch there.
    if (m_calibrationStep == -1)
        showInfoWarning(tr("$FactoryCalib$"), QStringLiteral("AbortCalibration"), QStringLiteral("$resetToDefault$"),
                        QStringLiteral("Cancel"));
    else
        abortCalibration();
}

void DialogKH1466::abortCalibration()
{
    if (m_calibrationStep == -1) {
        // Success is said only when the controller took the command.
        if (checkSensorError(command(QStringLiteral("Set_FactoryCalib"))))
            ui->StatusText->setText(tr("$Reset successful$"));
    } else {
        // At step 0 only the target was sent and no position command, so there is nothing for
        // Exit_Calib to end.
        if (m_calibrationStep != 0)
            checkSensorError(command(QStringLiteral("Exit_Calib")));
        ui->StatusText->setText(tr("$AbortCalibration$"));
    }
    // Must follow the branch above, which still needs the old counter to tell a reset to factory
    // values from an abort.
    m_calibrationStep = -1;
    m_resumeFlag = -1;
    ui->pushButtonNext->setText(translated(kSteps[4].next));
    ui->pushButtonAbort->setText(translated(kSteps[4].abort));
    updateCalibStatePicture();
    hideValueEntry();
    updateCalibStateText();
    m_calibrationTimer->stop();
    ui->CalibProgressBar->setValue(0);
    m_calibrationProgress = -1;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->pushButtonNext, ui->StatusText, ui->calibrationState,
                                                      ui->imageInstructions, ui->pushButtonExportCalibration,
                                                      ui->pushButtonImportCalibration, ui->groupBoxCalibrationMode,
                                                      ui->groupBoxTargetMaterial})
        w->setEnabled(true);
}

void DialogKH1466::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    // The key names the page that asked; answers meant for another one are ignored.
    if (key != QLatin1String("DialogKH1466"))
        return;
    if (additionalInfo == QLatin1String("AbortCalibration")) {
        abortCalibration();
    } else if (additionalInfo == kErrorStart || additionalInfo == kErrorEnd || additionalInfo == kErrorMid ||
               additionalInfo == kIncompatibleError) {
        // Sets the counter to the step before the failed one, so that "Next" raises it and sends
        // the failed command again: a failed end position, step 2, goes back to 1. The lowered
        // counter also no longer matches the state in checkCalibrationError, so the same position
        // error is not asked about again.
        m_calibrationStep = additionalInfo == kErrorStart ? 0
                            : additionalInfo == kErrorEnd ? 1
                            : additionalInfo == kErrorMid ? 2
                                                          : 3;
        m_calibrationProgress = 255;
        StartStopCalibrationProgressBar();
    } else if (additionalInfo == QLatin1String("ExportCalib")) {
        exportCalibration();
    } else if (additionalInfo == QLatin1String("ImportCalib")) {
        importCalibration();
    }
}

void DialogKH1466::onInfoWarningCanceled(QString key, QString additionalInfo)
{
    if (key != QLatin1String("DialogKH1466"))
        return;
    if (additionalInfo == kErrorStart || additionalInfo == kErrorEnd || additionalInfo == kErrorMid ||
        additionalInfo == kIncompatibleError) {
        prepareResumeCalibration();
    } else if (additionalInfo == QLatin1String("SensorError")) {
        // When the step command itself was refused the counter is already back, say from 2 to 1;
        // lowering it again would repeat the start position as well. An error while the progress
        // was read has not moved it yet, so that is done here.
        if (!m_stepMovedBack && m_calibrationStep > -1)
            --m_calibrationStep;
        m_stepMovedBack = false;
        m_calibrationProgress = 255;
        StartStopCalibrationProgressBar();
    } else if (additionalInfo == QLatin1String("ImportIncompatible")) {
        StatusBar::instance()->setProgressBarStatus(-1, false);
        showStatus(tr("$ImportAbort$"));
    }
}
