// Settings export and import of InfoDialog: a header naming the program and
// the sensor, then either one ";"-separated line per description entry or
// the settings page's setup record. A parameter import sends one
// parameter write per timer tick; for the inductive bus sensors the
// special word 32803 goes first in a first-stage form and last in its
// final form, each followed by a pause of 1000 ms.
#include "Dialogs/Info/infodialog.h"
#include "Dialogs/Info/infodialogimport.h"

#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"
#include "General/SettingsKit/ParameterExchange.h"
#include "General/StatusBar.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QTextCodec>
#include <QTextStream>

#include <cmath>

namespace {

const char kProgramVersion[] = "2.2.0.3918";
constexpr int kSpecialParameter = SettingsImport::kSpecialParameter;
constexpr int kSpecialPauseMs = 1000;
constexpr int kReloadPauseMs = 50;

// Looks the key up in the translation context "QObject". The dialog's own tr() calls use the class
// context instead, so the same key, such as $ExportSuccess$, can be translated differently there.
QString generalText(const char* key)
{
    return QCoreApplication::translate("QObject", key);
}

// Only the bus sensors describe their parameters; every other sensor has
// nothing for the parameter lines, so its settings travel as the driver's
// setup record, as the record pages' own do.
bool usesSetupRecord(int fullType, int baseType)
{
    // These four full types take the record whatever their base type is. Otherwise the base type
    // decides: full type 28 with base 0 gives true, full type 5 with base 43 false, and full type
    // 5 with base 7 true.
    if (fullType == 28 || fullType == 60 || fullType == 72 || fullType == 61)
        return true;
    return baseType != 0 && baseType != 43 && baseType != 34;
}

// The driver's record read and write, for a sensor whose settings page offers
// no transfer of its own.
class DriverSetupTransfer : public InterfaceFirmwareReset {
public:
    // Just this member is overridden; importSetup and exportSetup stay those of
    // InterfaceFirmwareReset, which runSetupTransfer calls when there is no settings page object.
    bool canReset() override { return false; }
};

}  // namespace

QString InfoDialog::settingsDirectory() const
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("InfoDialog"));
    QString folder =
        settings.value(QStringLiteral("SettingsDir"), UtilityHelper::getAppDataPath(QStringLiteral("Settings")))
            .toString();
    // A stored folder may have been deleted since. mkpath runs just when the folder is missing and
    // creates it with its parents; if that fails, the default folder is used instead.
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        folder = UtilityHelper::getAppDataPath(QStringLiteral("Settings"));
    return QDir::toNativeSeparators(folder);
}

void InfoDialog::storeSettingsDirectory(const QString& path)
{
    if (path.isEmpty())
        return;
    const QDir folder = QFileInfo(path).absoluteDir();
    if (!folder.exists())
        return;
    QSettings settings;
    settings.beginGroup(QStringLiteral("InfoDialog"));
    settings.setValue(QStringLiteral("SettingsDir"), folder.absolutePath());
}

QString InfoDialog::askSaveFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return UtilityHelper::getSaveFileName(this, caption, folder, filter);
}

QString InfoDialog::askOpenFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(this, caption, folder, filter);
}

QString InfoDialog::describedValue(const QString& key) const
{
    const QString described = m_managed ? m_managed->sensorInfo().value(key).toString() : QString();
    if (!described.isEmpty() || !m_sensorInstance)
        return described;
    // A sensor opened from the command line or a script has no finder description: what it
    // told about itself when it was opened stands in, or its own file never matched it.
    return m_sensorInstance->sensorInformationValue(1, key).toString();
}

void InfoDialog::writeExportHeader(QTextStream& stream)
{
    const NivoraQt::SensorInfo info = m_managed ? m_managed->sensorInfo() : NivoraQt::SensorInfo();
    QString name = info.value(QStringLiteral("SA_ControllerName")).toString();
    if (name.isEmpty())
        name = NivoraQt::sensorTypeName(sensorType(), false);
    stream << "### Sorvex V" << kProgramVersion << "\r\n";
    stream << "### SensorTypeName:" << name << "\r\n";
    const QString serial = describedValue(QStringLiteral("SA_SerialNumber"));
    if (!serial.isEmpty())
        stream << "### SerialNumber:" << serial << "\r\n";
    const QString version = describedValue(QStringLiteral("SA_Softwareversion"));
    if (!version.isEmpty())
        stream << "### SoftwareVersion:" << version << "\r\n";
    if (isInductiveBusSensor())
        stream << "### ZK-INTERN: E746712\r\n";
}

void InfoDialog::exportSettings()
{
    const QString fileName = askSaveFileName(tr("Save File"), settingsDirectory(), tr("CSV-Dateien (*.csv)"));
    if (fileName.isEmpty())
        return;
    storeSettingsDirectory(fileName);
    StatusBar* status = StatusBar::instance();
    QFile file(fileName);
    // Truncate empties an existing file at once; a failure after this point does not bring its old
    // content back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        status->setProgressBarStatus(-1, false);
        status->setStatusText(generalText("$SensorError$"), LogInfo, false, 5000);
        return;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    writeExportHeader(stream);
    if (usesSetupRecord(sensorType(), baseType())) {
        runSetupTransfer(false, stream);
        return;
    }
    if (m_configDescription.isEmpty()) {
        status->setStatusText(tr("$ExportFailed$"), LogError, false, 5000);
        return;
    }
    status->setStatusText(tr("$ExportingSettings$"), LogInfo, false, 5000);
    QString output;
    const int n = m_configDescription.size();
    for (int i = 0; i < n; ++i) {
        const ConfigDescriptionEntry& entry = m_configDescription.at(i);
        if (!m_firmwareReset || !m_firmwareReset->exportsParameter(entry))
            continue;
        // Padded, never cut: a long name keeps every character.
        output += entry.id().leftJustified(5) + QLatin1Char(';') + entry.name().leftJustified(16) + QLatin1Char(';') +
                  entry.field(7) + QStringLiteral("\r\n");
        // The loop takes the first half of the bar: with 4 entries, the second gives floor(2 / 4 *
        // 50) = 25. Integer division would give 0 until the last entry.
        status->setProgressBarStatus(int(std::floor(double(i + 1) / n * 50.0)), true);
    }
    status->setProgressBarStatus(80, true);
    stream << output;
    stream.flush();
    status->setProgressBarStatus(90, true);
    // A full disk or a vanished folder: the file is not what the user asked
    // for, so it is never reported as exported.
    const bool written = stream.status() == QTextStream::Ok && file.flush();
    file.close();
    status->setProgressBarStatus(100, true);
    status->setProgressBarStatus(-1, false);
    if (!written) {
        status->setStatusText(tr("$ExportFailed$") + QLatin1Char(' ') + file.errorString(), LogError, false, 5000);
        return;
    }
    status->setStatusText(tr("$ExportSuccess$"), LogInfo, true, 5000);
}

// Runs the record transfer in either direction. On import, line is the first setup line, already
// taken from the file, and stream holds what follows it; on export, stream is the open file after
// its header.
void InfoDialog::runSetupTransfer(bool import, QTextStream& stream, const QString& line)
{
    if (!m_sensorInstance)
        return;
    DriverSetupTransfer driverTransfer;
    // A settings page's own transfer may do more than the driver's, as DialogKH1466 does by
    // reading its values again after an import. driverTransfer lives for the whole call, so the
    // pointer stays valid.
    InterfaceFirmwareReset* transfer = m_firmwareReset ? m_firmwareReset : &driverTransfer;
    StatusBar* status = StatusBar::instance();
    // Override cursors are stacked, so this call needs its one restoreOverrideCursor below; a
    // return between the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    status->setProgressBarStatus(70, true);
    int result = 0;
    bool holdsSettings = true;
    bool written = true;
    QString reason;
    if (import) {
        result = transfer->importSetup(m_sensorInstance, line, stream);
    } else {
        QString record;
        QTextStream recordStream(&record);
        result = transfer->exportSetup(m_sensorInstance, recordStream);
        recordStream.flush();
        // A record of comments alone (a sensor that reports no setting)
        // restores nothing: written for its notes, but no export.
        holdsSettings = SettingsImport::recordHoldsSettings(record);
        stream << record;
        stream.flush();
        auto* file = qobject_cast<QFileDevice*>(stream.device());
        written = stream.status() == QTextStream::Ok && (!file || file->flush());
        reason = file ? file->errorString() : QString();
    }
    status->setProgressBarStatus(100, true);
    status->setProgressBarStatus(-1, false);
    QApplication::restoreOverrideCursor();
    // A file that was not written outranks an error of the driver, and that outranks a record
    // without settings. On import, written and holdsSettings keep their true, so result alone
    // decides.
    if (!written) {
        status->setStatusText(tr("$ExportFailed$") + QLatin1Char(' ') + reason, LogError, false, 5000);
    } else if (result != 0) {
        requestOverlay(generalText("$SensorError$"), QStringLiteral("SensorError"), 4, QString(), QStringLiteral("Ok"));
    } else if (!holdsSettings) {
        status->setStatusText(tr("$ExportFailed$"), LogError, false, 5000);
    } else {
        status->setStatusText(import ? generalText("$ImportSuccess$") : generalText("$ExportSuccess$"), LogInfo, true,
                              5000);
    }
}

void InfoDialog::importSettings()
{
    // sendConfigParameter computes the progress from this count, so a leftover from an earlier
    // import would start the bar too high.
    m_importSent = 0;
    const QString answer = askOpenFileName(tr("Load File"), settingsDirectory(), tr("CSV-Dateien (*.csv)"));
    m_importFileName = QDir::toNativeSeparators(answer);
    if (m_importFileName.isEmpty())
        return;
    storeSettingsDirectory(m_importFileName);
    // If the header does not match, the user is asked and this call ends without an import; the
    // file name stays in m_importFileName for startImport.
    if (!isImportCompatible()) {
        requestOverlay(tr("The connected sensor is not compatible with the import file.<br>Do you really want to "
                          "import this file?"),
                       QStringLiteral("ImportSensorNotCompatible"), 4, QStringLiteral("No"), QStringLiteral("Yes"));
        return;
    }
    startImport();
}

bool InfoDialog::isImportCompatible()
{
    QFile file(m_importFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const SettingsImport::Header header = SettingsImport::readImportHeader(file);
    const QString currentVersion = describedValue(QStringLiteral("SA_Softwareversion")).trimmed();
    return SettingsImport::importHeaderMatches(header, isInductiveBusSensor(), sensorType(), currentVersion);
}

void InfoDialog::startImport()
{
    if (!usesSetupRecord(sensorType(), baseType())) {
        importConfigParameters();
        return;
    }
    QFile file(m_importFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        finishImport(false);
        return;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QString line;
    const bool hasRecord = SettingsImport::nextSetupLine(stream, line);
    QString rest = hasRecord ? stream.readAll() : QString();
    file.close();
    // An empty file, the header alone, or a file of another form (parameter
    // lines): nothing in it sets anything, so nothing goes to the sensor.
    if (!hasRecord || !SettingsImport::recordHoldsSettings(line + QStringLiteral("\r\n") + rest)) {
        reportNothingToImport();
        return;
    }
    QTextStream restStream(&rest, QIODevice::ReadOnly);
    runSetupTransfer(true, restStream, line);
}

void InfoDialog::reportNothingToImport()
{
    m_importFileName.clear();
    StatusBar* status = StatusBar::instance();
    status->setProgressBarStatus(-1, false);
    status->setStatusText(tr("$ImportNoSettings$"), LogWarning, true, 5000);
    enableControlsAfterImport();
}

// Undoes what importConfigParameters switched off. The reset button comes back only if the page
// can reset, and stays off for base type 34 while m_qj4618Reader is set.
void InfoDialog::enableControlsAfterImport()
{
    setImportButtonsEnabled(true);
    const bool supported = m_firmwareReset && m_firmwareReset->canReset();
    m_ui->resetSensor->setEnabled(supported && !(baseType() == 34 && m_qj4618Reader));
    // Lets the special word of the next file be split again.
    m_specialParameterSeen = false;
}

void InfoDialog::setImportButtonsEnabled(bool enabled)
{
    m_ui->loadSettings->setEnabled(enabled);
    m_ui->saveSettings->setEnabled(enabled);
    m_ui->copyClipboard->setEnabled(enabled);
}

void InfoDialog::importConfigParameters()
{
    // Switched off first, since the writes run from a timer and the user could otherwise start a
    // second import, an export or a reset between them. Each way out has to reach
    // enableControlsAfterImport, through finishImport or reportNothingToImport.
    m_ui->resetSensor->setEnabled(false);
    setImportButtonsEnabled(false);
    m_importFailed = false;
    QFile file(m_importFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        finishImport(false);
        return;
    }
    const QVector<SettingsImport::Entry> entries = SettingsImport::readImportEntries(file);
    file.close();
    m_importFileName.clear();

    // sendNextImportParameter empties the lists in this order; entries left from an earlier import
    // must not go out with this one.
    m_importFirst.clear();
    m_importParameters.clear();
    m_importFinal.clear();
    for (const SettingsImport::Entry& read : entries) {
        const ImportEntry entry{read.id, read.value};
        if (!preprocessImportEntry(entry))
            m_importParameters.append(entry);
    }
    // Counts writes, not lines of the file: the special word counts twice and refused entries not
    // at all. Five entries with one special word and one refused give 1 + 3 + 1 = 5.
    m_importTotal = m_importFirst.size() + m_importParameters.size() + m_importFinal.size();
    // Nothing in the file for this sensor: it is left as it was.
    if (m_importTotal == 0) {
        reportNothingToImport();
        return;
    }
    m_importTimer.start(200);
}

// Returns true when the entry is dealt with here, either dropped or put into the first and final
// lists, and false when the caller has to queue it as an ordinary parameter.
bool InfoDialog::preprocessImportEntry(const ImportEntry& entry)
{
    if (m_firmwareReset && !m_firmwareReset->importsParameter(QString::number(entry.id)))
        return true;
    // Just the first special word of a file is split in two; once the flag is set, a further one
    // is queued like an ordinary parameter.
    if (isInductiveBusSensor() && !m_specialParameterSeen && entry.id == kSpecialParameter) {
        m_specialParameterSeen = true;
        SettingsImport::SpecialWords words;
        // An unreadable word is dropped.
        if (!SettingsImport::splitSpecialWord(entry.value, words))
            return true;
        m_importFirst.append({kSpecialParameter, QString::number(words.firstStage)});
        m_importFinal.append({kSpecialParameter, QString::number(words.final)});
        return true;
    }
    return false;
}

// Sends one entry and arranges what comes next: another tick, a pause or the end. For an inductive
// bus sensor with the special word and two parameters: the first stage goes out, 1000 ms pass, the
// first parameter, 200 ms later the second, 200 ms later the final form, another 1000 ms, then
// finishImport.
void InfoDialog::sendNextImportParameter()
{
    if (m_importPaused)
        return;
    const auto allEmpty = [this]() {
        return m_importFirst.isEmpty() && m_importParameters.isEmpty() && m_importFinal.isEmpty();
    };
    if (allEmpty()) {
        finishImport(!m_importFailed);
        return;
    }
    // Points at the member list itself, so takeFirst shortens the real queue and isEmpty below
    // tells whether this was its last entry.
    QVector<ImportEntry>* list = !m_importFirst.isEmpty()        ? &m_importFirst
                                 : !m_importParameters.isEmpty() ? &m_importParameters
                                                                 : &m_importFinal;
    const ImportEntry entry = list->takeFirst();
    sendConfigParameter(entry.id, entry.value);
    ++m_importSent;
    const bool specialDone = list != &m_importParameters && list->isEmpty();
    if (specialDone && isInductiveBusSensor()) {
        continueImportAfter(kSpecialPauseMs);
        return;
    }
    if (allEmpty()) {
        finishImport(!m_importFailed);
        return;
    }
    m_importTimer.start(200);
}

// The import stands still for ms, then goes on at once where it stopped.
void InfoDialog::continueImportAfter(int ms)
{
    m_importTimer.stop();
    m_importPaused = true;
    // Passing this as context drops the call if the dialog is destroyed during the pause.
    QTimer::singleShot(ms, this, [this]() {
        m_importPaused = false;
        if (m_importFirst.isEmpty() && m_importParameters.isEmpty() && m_importFinal.isEmpty()) {
            finishImport(!m_importFailed);
            return;
        }
        // The timer is started before the send, because the send may stop it again by pausing or
        // finishing; started afterwards, it would keep ticking through the pause.
        m_importTimer.start(200);
        sendNextImportParameter();
    });
}

// Writes one parameter by its id. A failed write is remembered in m_importFailed but does not stop
// the import, so the remaining entries still go out and the failure is reported at the end.
void InfoDialog::sendConfigParameter(const int& id, const QString& value)
{
    NivoraQt::SensorInstance* sensor = m_sensorInstance;
    const int result = SettingsKit::ParameterExchange([sensor]() { return sensor; }, lcInfoDialog(),
                                                      SettingsKit::ParameterExchange::noLog())
                           .write(SettingsKit::ParameterKey::byId(id), value);
    if (result != 0)
        m_importFailed = true;
    const QString message = QStringLiteral("Set ConfigParameter: (ParameterID=%1, SP_Value=%2)->ERROR=%3")
                                .arg(QString::number(id), value, QString::number(result));
    qCInfo(lcInfoDialog).noquote() << message;
    StatusBar* status = StatusBar::instance();
    status->setStatusText(message, LogInfo, false, 5000);
    const int total = qMax(1, m_importTotal);
    // m_importSent is raised after this call, hence the + 1: with 3 writes in total, the second
    // gives ceil(2 * 100 / 3) = 67 and the third 100.
    status->setProgressBarStatus(int(std::ceil((m_importSent + 1) * 100.0 / total)), true);
}

// Ends an import in two parts: the timer is stopped and ticks are blocked now, and
// completeFinishImport reloads and reports after the short pause. success is copied into the
// lambda, since this call has returned by then.
void InfoDialog::finishImport(bool success)
{
    if (m_qj4618Reader)
        m_qj4618Reader->refreshBlocks();
    m_importTimer.stop();
    m_importPaused = true;
    QTimer::singleShot(kReloadPauseMs, this, [this, success]() { completeFinishImport(success); });
}

void InfoDialog::completeFinishImport(bool success)
{
    // Must be cleared, or sendNextImportParameter would ignore the ticks of the next import.
    m_importPaused = false;
    // Reloaded after a failure too, because some of the writes may have reached the sensor.
    reloadConfigDescription();
    StatusBar* status = StatusBar::instance();
    status->setProgressBarStatus(-1, false);
    if (success)
        status->setStatusText(generalText("$ImportSuccess$"), LogInfo, true, 5000);
    else
        status->setStatusText(generalText("$SensorError$"), LogInfo, false, 5000);
    enableControlsAfterImport();
}
