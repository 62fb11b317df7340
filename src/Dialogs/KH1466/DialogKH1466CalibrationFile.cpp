// The calibration file of the KH1466 settings page: the export asks the
// controller and writes the file, the import reads it and writes the
// potentiometers back into the controller of the same sensor.
#include "Dialogs/KH1466/DialogKH1466.h"
#include "Dialogs/KH1466/KH1466CalibrationFile.h"

#include "ui_DialogKH1466.h"

#include "General/DriverCall.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorInstance.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTextStream>

namespace {

// Moves a calibration between the controller and a text file. The export first collects the
// potentiometer values, the target and the identification of sensor and controller, and opens the
// file only after the checked reads succeeded. The import goes the other way: it parses the file,
// compares its sensor serial number with that of the connected sensor, and only then sends the
// three potentiometer values and has them saved. Both report through the shared status bar and set
// its progress to -1 when they are done, so a new exit after the first progress call must do the
// same.
void showStatus(const QString& text)
{
    StatusBar::instance()->setStatusText(text, LogInfo, false, 5000);
}

void progress(int value, bool textVisible = true)
{
    StatusBar::instance()->setProgressBarStatus(value, textVisible);
}

}  // namespace

// The readings come before the file dialog, so a failed read or a cancelled dialog leaves an
// existing file untouched; opening it for writing empties it at once.
void DialogKH1466::exportCalibration()
{
    NivoraQt::SensorInstance* target = sensor();
    if (!target)
        return;
    int null = 0;
    int gain = 0;
    int lin = 0;
    // The driver fills the locals through the pointers in the map. They must live until run
    // returns, which it does only with the command's result.
    const int potis = DriverCall::run([&]() {
        return int(target->sendCommandWithParameters(QStringLiteral("Get_Poti"), QVariantMap(),
                                                     {{QStringLiteral("SA_NullPoti"), QVariant::fromValue(&null)},
                                                      {QStringLiteral("SA_GainPoti"), QVariant::fromValue(&gain)},
                                                      {QStringLiteral("SA_LinPoti"), QVariant::fromValue(&lin)}}));
    });
    bool complete = checkSensorError(potis);
    const QString targetName = calibTargetName();

    QString sensorSerial, sensorName, sensorCode, sensorRevision;
    int sensorOption = 0;
    const int sensorInfo = DriverCall::run([&]() {
        return int(target->sendCommandWithParameters(
            QStringLiteral("Get_SensorInfo"), QVariantMap(),
            {{QStringLiteral("SA_SensorSerialNumber"), QVariant::fromValue(&sensorSerial)},
             {QStringLiteral("SA_SensorName"), QVariant::fromValue(&sensorName)},
             {QStringLiteral("SA_SensorProductCode"), QVariant::fromValue(&sensorCode)},
             {QStringLiteral("SA_SensorRevisionIndex"), QVariant::fromValue(&sensorRevision)},
             {QStringLiteral("SA_SensorOption"), QVariant::fromValue(&sensorOption)}}));
    });
    // The check stands on the left so that it runs even when an earlier read failed; with complete
    // first, && would skip it and this error would go unreported.
    complete = checkSensorError(sensorInfo) && complete;
    QString controllerSerial, controllerName, controllerCode, controllerRevision, controllerSoftware;
    int controllerOption = 0;
    const int controllerInfo = DriverCall::run([&]() {
        return int(target->sendCommandWithParameters(
            QStringLiteral("Get_ControllerInfo"), QVariantMap(),
            {{QStringLiteral("SA_ControllerSerialNumber"), QVariant::fromValue(&controllerSerial)},
             {QStringLiteral("SA_ControllerName"), QVariant::fromValue(&controllerName)},
             {QStringLiteral("SA_ControllerProductCode"), QVariant::fromValue(&controllerCode)},
             {QStringLiteral("SA_ControllerRevisionIndex"), QVariant::fromValue(&controllerRevision)},
             {QStringLiteral("SA_ControllerSoftwareVersion"), QVariant::fromValue(&controllerSoftware)},
             {QStringLiteral("SA_ControllerOption"), QVariant::fromValue(&controllerOption)}}));
    });
    complete = checkSensorError(controllerInfo) && complete;
    // A file with preset values would pass for a calibration of this sensor.
    if (!complete)
        return;

    // The values go to calibrationText as a plain list, so their position is their only label. A
    // value added or moved here has to be matched there.
    const QStringList values{sensorSerial,
                             QStringLiteral("NQ") + sensorName,
                             sensorCode,
                             QString::number(sensorOption),
                             sensorRevision,
                             controllerSerial,
                             controllerName,
                             controllerCode,
                             QString::number(controllerOption),
                             controllerRevision,
                             controllerSoftware,
                             targetName,
                             QString::number(null),
                             QString::number(gain),
                             QString::number(lin)};

    const QString name = m_saveFileName
                             ? m_saveFileName(this, tr("Save File"), QDir::currentPath(), tr("Calib-File (*.calib)"))
                             : QString();
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        progress(-1, false);
        showStatus(tr("$SensorError$"));
        return;
    }
    progress(80);
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << KH1466CalibrationFile::calibrationText(values);
    // Pushes the stream's own buffer into the file before its status is tested. The file.flush
    // below then hands the file's buffer to the system, where a full disk can still show up.
    out.flush();
    progress(90);
    // A full disk or a vanished folder leaves no calibration behind: that
    // is never reported as saved.
    const bool written = out.status() == QTextStream::Ok && file.flush();
    // Taken before close, which resets the error string in Qt; afterwards the message would have
    // no reason to show.
    const QString reason = file.errorString();
    file.close();
    progress(100);
    if (!written) {
        progress(-1, false);
        StatusBar::instance()->setStatusText(tr("$ExportFailed$") + QLatin1Char(' ') + reason, LogError, false, 5000);
        return;
    }
    // Leaves the full bar visible for a moment before it is reset.
    DriverCall::pause(500);
    progress(-1, false);
    showStatus(tr("$ExportSuccess$"));
}

// Nothing is sent to change the controller until the file has been parsed and the serial numbers
// agree, so the exits before that leave its calibration as it was.
void DialogKH1466::importCalibration()
{
    const QString chosen = m_openFileName
                               ? m_openFileName(this, tr("Load File"), QDir::currentPath(), tr("Calib-File (*.calib)"))
                               : QString();
    const QString name = QDir::toNativeSeparators(chosen);
    KH1466CalibrationFile::Calibration calibration;
    bool read = false;
    if (!name.isEmpty()) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly)) {
            read = KH1466CalibrationFile::readCalibration(file, calibration);
            progress(80);
            file.close();
            progress(90);
        }
    }
    if (name.isEmpty()) {
        progress(-1, false);
        showStatus(tr("$SensorError$"));
        return;
    }
    // An unreadable file, an empty one and one that is no calibration file
    // alike: the controller is never asked, so no error of its is told.
    if (!read) {
        progress(-1, false);
        StatusBar::instance()->setStatusText(tr("$ImportNoCalibration$"), LogWarning, true, 5000);
        return;
    }
    NivoraQt::SensorInstance* target = sensor();
    if (!target)
        return;
    QString serial;
    checkSensorError(DriverCall::run([&]() {
        return int(target->sendCommandGetString(QStringLiteral("Get_SensorInfo"),
                                                QStringLiteral("SA_SensorSerialNumber"), &serial));
    }));
    // Potentiometer values belong to one sensor, so a file from another one stops here, before
    // Set_Poti.
    if (!KH1466CalibrationFile::sameSensorSerial(calibration.sensorSerial, serial.trimmed())) {
        progress(-1, false);
        // The question offers only "Ok", which takes the place of the cancel button. The answer
        // therefore arrives in onInfoWarningCanceled under "ImportIncompatible", where the abort
        // is reported.
        emit showInfoWarningActionOverlay(
            QStringLiteral("DialogKH1466"), nullptr, false, QStringLiteral("$ImportCalibrationIncompatible$"),
            QStringLiteral("ImportIncompatible"), OverlayKombi::CriticalPriority, QString(), QStringLiteral("Ok"));
        return;
    }
    const QVariantMap potis{{QStringLiteral("SP_NullPoti"), calibration.nullPoti},
                            {QStringLiteral("SP_GainPoti"), calibration.gainPoti},
                            {QStringLiteral("SP_LinPoti"), calibration.linPoti}};
    const bool set = checkSensorError(
        DriverCall::run([&]() { return int(target->sendCommandSetParameters(QStringLiteral("Set_Poti"), potis)); }));
    progress(100);
    // True only when both setting and saving succeeded; the target selection and the success
    // message below depend on it.
    const bool saved = checkSensorError(command(QStringLiteral("Save_Poti"))) && set;
    const QString& targetName = calibration.targetName;
    const QStringList names{QStringLiteral("TARGET_FERRO"), QStringLiteral("TARGET_NONFERRO"),
                            QStringLiteral("TARGET_CUSTOM1"), QStringLiteral("TARGET_CUSTOM2")};
    // The position in the list gives the target code: TARGET_CUSTOM1 is at index 2, and 1 << 2 is
    // 4, as in kTargetCodes. An unknown name would give index -1, and shifting by a negative
    // number is undefined, hence the contains test.
    if (saved && names.contains(targetName))
        showTarget(1 << names.indexOf(targetName));
    progress(-1, false);
    // Success only once the controller took and stored the values.
    if (saved)
        showStatus(tr("$ImportSuccess$"));
    // Also runs when a command failed, so the page shows the state the controller reports now and
    // not the one expected from the file.
    updateCalibStatePicture();
    updateCalibStateText();
}
