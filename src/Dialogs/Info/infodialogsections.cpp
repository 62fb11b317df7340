// The information sections of InfoDialog: what each reads for which sensor
// type, which answer entries it leaves out, and how it shows the rest as
// rows and as lines of the clipboard text.
#include "Dialogs/Info/infodialog.h"

#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Looks the key up in the "QObject" translation context instead of that of the dialog; without a
// translation the key itself comes back.
QString generalText(const char* key)
{
    return QCoreApplication::translate("QObject", key);
}

// The spacer has no owner until a layout takes it through addItem. It expands vertically and so
// keeps the rows above it together at the top.
QSpacerItem* verticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// The last run of digits of the key, taken only when it ends the key; -1
// for a key without one.
int trailingNumber(const QString& key)
{
    // Walks back from the end over the digits: "SA_SensorName12" gives 12, "SA_SensorName" gives
    // -1 because start never moves.
    int start = key.size();
    while (start > 0 && key.at(start - 1).isDigit())
        --start;
    if (start == key.size())
        return -1;
    // A run of digits too long for an int fails the conversion and counts as no number.
    bool ok = false;
    const int n = key.mid(start).toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

// Fills the answer map and the sensor count in the way the base type needs. On false the map may
// already hold entries, since some cases pass on the driver's answers before the result is
// checked; fillSensorInformation therefore shows the map only after true and a count of at least
// 1.
bool InfoDialog::readSensorInformation(QVariantMap& information, int& sensorCount)
{
    NivoraQt::SensorInstance* sensor = m_sensorInstance;
    if (!sensor)
        return false;
    const int b = baseType();
    // Both helpers return the driver's result, 0 for success, and pass no error text buffer. They
    // capture the sensor pointer by value and are used only within this call.
    const auto getString = [sensor](const char* command, const char* answer, QString* text) {
        return DriverCall::run([&]() {
            return int(sensor->sendCommandGetString(QLatin1String(command), QLatin1String(answer), text, nullptr));
        });
    };
    const auto getAll = [sensor](const char* command, const QVariantMap& parameters, QVariantMap* answers) {
        return DriverCall::run([&]() {
            return int(sensor->sendCommandGetParameters(QLatin1String(command), parameters, answers, nullptr,
                                                        NivoraQt::AnswerOnSuccess));
        });
    };
    switch (b) {
    case 20:
    case 21: {
        QString version;
        if (getString("Get_Info", "SA_Version", &version) != 0)
            return false;
        // The version answer is one string that holds several items. Base type 20 separates them
        // with a comma and a space, so "A, 12, 1.3" gives name, serial number and version; base
        // type 21 uses a space and has no serial number, so "A 1.3" gives name and version. An
        // answer with too few parts adds no entry but still counts as one sensor.
        const QStringList parts = version.split(b == 20 ? QStringLiteral(", ") : QStringLiteral(" "));
        if (b == 20 && parts.size() >= 3) {
            information.insert(QStringLiteral("SA_SensorName"), parts.at(0));
            information.insert(QStringLiteral("SA_SerialNumber"), parts.at(1));
            information.insert(QStringLiteral("SA_SoftwareVersion"), parts.at(2));
        } else if (b == 21 && parts.size() >= 2) {
            information.insert(QStringLiteral("SA_SensorName"), parts.at(0));
            information.insert(QStringLiteral("SA_SoftwareVersion"), parts.at(1));
        }
        sensorCount = 1;
        return true;
    }
    case 28: {
        const int result = getAll("Get_SensorInfo", {}, &information);
        const QString cable = QStringLiteral("SA_SensorCableLength");
        // The length arrives as a whole number of tenths: 35 becomes "3.5 m". Six significant
        // digits hide the rounding error of the multiplication, so 3 becomes "0.3 m". The check
        // avoids inventing a length of "0 m" for a sensor that sent none.
        if (information.contains(cable))
            information.insert(cable,
                               QString::number(information.value(cable).toInt() * 0.1, 'g', 6) + QStringLiteral(" m"));
        sensorCount = 1;
        return result == 0;
    }
    // The values come from the reader object, which also sets the sensor count; without it there
    // is nothing to ask.
    case 34:
        if (!m_qj4618Reader)
            return false;
        return m_qj4618Reader->getSensorValues(information, sensorCount);
    case 40: {
        const int result = getAll("Get_SensorInfo", {}, &information);
        sensorCount = 1;
        return result == 0;
    }
    case 43: {
        const int result = getAll("Get_ChannelInfos",
                                  {{QStringLiteral("SP_Read"), 2}, {QStringLiteral("SP_PageNo"), 0}}, &information);
        // The count comes from the answer itself. A missing entry gives 0 and makes the read fail.
        // It has to be taken here, because removeHiddenSensorInformation later erases this key.
        sensorCount = information.value(QStringLiteral("SA_ChannelCount"), 0).toInt();
        return result == 0 && sensorCount > 0;
    }
    case 60:
    case 61:
    case 72:
        if (getAll("Get_Info", {}, &information) != 0)
            return false;
        sensorCount = 1;
        return true;
    case 69: {
        QString version;
        // The version is optional for this base type: when it cannot be read, the section still
        // appears with its heading and without the version row.
        if (getString("Get_Info", "SA_Version", &version) == 0)
            information.insert(QStringLiteral("SA_SoftwareVersion"), version);
        sensorCount = 1;
        return true;
    }
    default:
        return false;
    }
}

// Edits the map in place before it is shown, so the rows and the clipboard text leave out the same
// entries. It runs once for all channels, before they are sorted into boxes.
void InfoDialog::removeHiddenSensorInformation(QVariantMap& information)
{
    const QString typeName = sensorTypeDisplayName();
    // The iterator moves on in only one place per pass: erase returns the next entry, and ++it is
    // reached only for an entry that stays. The key is a reference into the map and must not be
    // used after erase.
    for (auto it = information.begin(); it != information.end();) {
        const QString& key = it.key();
        const QString text = it.value().toString();
        // Most keys are matched by a part of their name so that numbered ones such as
        // "SA_SerialNumber2" are covered too. Empty or "0" counts as not given only for serial and
        // article numbers; for other keys a zero is a value and stays.
        const bool hidden =
            key == QLatin1String("SA_ChannelCount") || key == QLatin1String("SA_CompleteAnswer") ||
            key.contains(QLatin1String("SA_SensorPage")) || key.contains(QLatin1String("SA_SensorIndex")) ||
            key.contains(QLatin1String("SA_MaxPages")) || !it.value().isValid() ||
            ((key.contains(QLatin1String("SA_SerialNumber")) || key.contains(QLatin1String("SA_ArticleNumber"))) &&
             (text.isEmpty() || text == QLatin1String("0")));
        if (hidden) {
            it = information.erase(it);
            continue;
        }
        // The raw type value gives way to the display name, except for sensor type 34, which keeps
        // what it answered.
        if (key.contains(QLatin1String("SensorType")) && sensorType() != 34)
            it.value() = typeName;
        ++it;
    }
}

// Filters like removeHiddenSensorInformation but with its own key list, and also hands the result
// to the sensor instance. It therefore belongs after a successful read, as in
// fillControllerInformation.
void InfoDialog::removeHiddenControllerInformation(QVariantMap& information)
{
    const QString typeName = sensorTypeDisplayName();
    for (auto it = information.begin(); it != information.end();) {
        const QString& key = it.key();
        if (key == QLatin1String("SA_CompleteAnswer") || key == QLatin1String("SA_DataAvailAfterCommand") ||
            key == QLatin1String("SA_BlockData") || !it.value().isValid()) {
            it = information.erase(it);
            continue;
        }
        if (key.contains(QLatin1String("SensorType")) && sensorType() != 34)
            it.value() = typeName;
        ++it;
    }
    // Stored only after the loop, so the sensor instance receives the filtered map with the
    // display name already in it.
    if (m_sensorInstance)
        m_sensorInstance->storeSensorInformation(information, 1);
}

void InfoDialog::removeCompleteAnswer(QVariantMap& information)
{
    information.remove(QStringLiteral("SA_CompleteAnswer"));
}

// Writes each item twice, as a row in the group box and as a line of m_informationText. One sensor
// puts its rows straight into the section's grid; several get a titled box each.
void InfoDialog::fillSensorInformation()
{
    QGridLayout* layout = sectionLayout(m_sensorInfoLayout, m_ui->SensorInfoGroupBox);
    QVariantMap information;
    int count = 0;
    // A failed read and a count of zero end in the same message.
    if (!readSensorInformation(information, count) || count < 1) {
        const QString text = tr("$NoSensorConnected$");
        m_informationText += text + QStringLiteral("\r\n");
        addValueRow(layout, text);
    } else {
        m_informationText += tr("$SensorInformation$").trimmed() + QStringLiteral("\r\n");
        removeHiddenSensorInformation(information);
        if (count == 1) {
            for (auto it = information.constBegin(); it != information.constEnd(); ++it) {
                const QString value = it.value().toString();
                appendTextRow(it.key(), value, false);
                QString key = it.key();
                // Works on a copy because remove changes the string: "SA_SensorName1" is shown
                // under "SA_SensorName", while the clipboard line above keeps the numbered key.
                addTranslatedRow(key.remove(QLatin1Char('1')), value, layout);
            }
        } else {
            for (int n = 1; n <= count; ++n) {
                auto* box = new QGroupBox(m_ui->SensorInfoGroupBox);
                box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
                auto* boxLayout = new QVBoxLayout(box);
                // Fills the grid column by column with two boxes in each: sensors 1 and 2 go to
                // rows 0 and 1 of column 0, sensors 3 and 4 to column 1.
                layout->addWidget(box, (n - 1) % 2, (n - 1) / 2);
                m_informationText += QStringLiteral("Sensor %1").arg(n) + QStringLiteral("\r\n");
                const QString digits = QString::number(n);
                for (auto it = information.constBegin(); it != information.constEnd(); ++it) {
                    // Each box goes through the whole map and picks its own entries. Comparing the
                    // full number keeps a key ending in 12 out of box 2. A key without a number at
                    // its end belongs to no box and is not shown when there are several sensors.
                    if (trailingNumber(it.key()) != n)
                        continue;
                    const QString value = it.value().toString();
                    appendTextRow(it.key(), value, false);
                    // The name becomes the title of the box instead of a row; in the clipboard
                    // text it is still a line like the others.
                    if (it.key().startsWith(QLatin1String("SA_SensorName"))) {
                        box->setTitle(value);
                    } else {
                        QString key = it.key();
                        addTranslatedRow(key.remove(digits), value, boxLayout);
                    }
                }
                boxLayout->addItem(verticalSpacer());
                m_informationText += QStringLiteral("\r\n");
            }
        }
    }
    m_informationText += QStringLiteral("\r\n");
}

// Places its heading at the front of the clipboard text, ahead of what other sections have already
// added, instead of at the end as they do.
void InfoDialog::fillControllerInformation()
{
    QGridLayout* layout = sectionLayout(m_controllerLayout, m_ui->ControllerInfoGroupBox);
    // Prepended before anything else of this section, so the blank line ends up between it and the
    // older text. It stays there even when the read below fails and no heading follows.
    m_informationText.prepend(QStringLiteral("\r\n"));
    QVariantMap information;
    bool read = false;
    // Base type 34 is read through the reader object if there is one; otherwise the general
    // command is tried, provided a sensor instance exists.
    if (baseType() == 34 && m_qj4618Reader) {
        read = m_qj4618Reader->getValues(information);
    } else if (NivoraQt::SensorInstance* sensor = m_sensorInstance) {
        read = DriverCall::run([&]() {
                   return int(sensor->sendCommandGetParameters(QStringLiteral("Get_ControllerInfo"), QVariantMap(),
                                                               &information, nullptr, NivoraQt::AnswerOnSuccess));
               }) == 0;
    }
    if (!read)
        return;
    removeHiddenControllerInformation(information);
    for (auto it = information.constBegin(); it != information.constEnd(); ++it) {
        const QString value = it.value().toString();
        appendTextRow(it.key(), value, true);
        addTranslatedRowIn("InfoDialog", it.key(), value, layout);
    }
    // The heading comes last because each prepend lands in front of the earlier ones.
    m_informationText.prepend(tr("$ControllerInformation$").trimmed() + QStringLiteral("\r\n"));
}

// True only when the sensor delivered text; lines is left untouched otherwise. No sensor, an
// unsupported command, a failure and an empty answer all give false, and the caller shows the same
// "$NoInfo$" for them.
bool InfoDialog::readDiagnosticInformation(QStringList& lines)
{
    // These sensors are not asked at all, so no command goes out for them.
    if (m_qj4618Reader || sensorType() == 40043 || isInductiveBusSensor() || !m_sensorInstance)
        return false;
    NivoraQt::SensorInstance* sensor = m_sensorInstance;
    QString text;
    QString errorText;
    // A sensor without diagnostics says so, and the box says "$NoInfo$": that
    // answer is no error for the status line, where it would also hide the
    // end of an import; any other failure is reported as every command's.
    const bool wasBlocked = sensor->blockSignals(true);
    const int result = DriverCall::run([&]() {
        return int(sensor->sendCommandGetString(QStringLiteral("Get_DiagnosticInfo"),
                                                QStringLiteral("SA_DiagnosticInfo"), &text, &errorText));
    });
    sensor->blockSignals(wasBlocked);
    // Emitted by hand after the earlier state is restored, because the signals were blocked during
    // the command. If they were already blocked on entry, the error stays silent.
    if (result != 0 && result != NivoraQt::kFunctionNotSupported && !errorText.isEmpty() && !wasBlocked)
        emit sensor->errorMessage(QStringLiteral("Get_DiagnosticInfo"), NivoraQt::ErrorCode(result), errorText);
    if (result != 0 || text.isEmpty())
        return false;
    // Splits at either line break character and drops empty parts, so "a\r\nb" gives two lines. A
    // text of nothing but line breaks gives an empty list although true is returned, which is why
    // fillDiagnosticInformation checks the list as well.
    lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    return true;
}

void InfoDialog::fillDiagnosticInformation()
{
    QGridLayout* layout = sectionLayout(m_diagnosticLayout, m_ui->DiagnosticInfoGroupBox);
    QStringList lines;
    const bool read = readDiagnosticInformation(lines);
    m_informationText += tr("$DiagnosticInformation$").trimmed() + QStringLiteral("\r\n");
    if (read && !lines.isEmpty()) {
        for (const QString& line : lines) {
            addValueRow(layout, line);
            m_informationText += line.trimmed() + QStringLiteral("\r\n");
        }
    } else {
        m_informationText += tr("$NoInfo$") + QStringLiteral("\r\n");
        addValueRow(layout, tr("$NoInfo$"));
    }
    m_informationText += QStringLiteral("\r\n");
}

void InfoDialog::fillSensorParameters()
{
    QGridLayout* layout = sectionLayout(m_parameterLayout, m_ui->SensorParamsGroupBox);
    m_informationText += tr("$SensorParameters$").trimmed() + QStringLiteral("\r\n");
    QVariantMap parameters;
    // Starts as a failure, so a missing sensor takes the same path as a command that did not
    // succeed.
    int result = -1;
    if (NivoraQt::SensorInstance* sensor = m_sensorInstance) {
        result = DriverCall::run([&]() {
            return int(sensor->sendCommandGetParameters(QStringLiteral("Get_AllParameters"), QVariantMap(), &parameters,
                                                        nullptr, NivoraQt::AnswerOnSuccess));
        });
    }
    if (result != 0) {
        m_informationText += tr("$NoInfo$") + QStringLiteral("\r\n");
        addValueRow(layout, tr("$NoInfo$"));
    } else {
        // Only the combined answer is dropped here; unlike in the sensor section, empty and zero
        // values stay visible.
        removeCompleteAnswer(parameters);
        for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
            const QString value = it.value().toString();
            appendTextRow(it.key(), value, false);
            addTranslatedRow(it.key(), value, layout);
        }
    }
    m_informationText += QStringLiteral("\r\n");
}

void InfoDialog::fillCalibrationState()
{
    QGridLayout* layout = sectionLayout(m_calibrationLayout, m_ui->CalibGroupBox);
    m_informationText += tr("$currentCalibState$").trimmed() + QStringLiteral("\r\n");
    // Lies outside the accepted range, so "$NoInfo$" is shown when there is no sensor or the
    // command leaves the state unset. The range check below decides, not the driver's result.
    int state = -1;
    if (NivoraQt::SensorInstance* sensor = m_sensorInstance) {
        DriverCall::run([&]() {
            return sensor->sendCommandGetInt(QStringLiteral("Get_CalibState"), QStringLiteral("SA_CalibState"), &state,
                                             nullptr);
        });
    }
    // Indexed with state - 1: state 1 gives the first key, state 6 "$incompatible$". The order is
    // fixed by the sensor's numbering, and the upper limit in the check below has to match the
    // length of the table.
    static const char* const kStateKeys[] = {"$noOperationSensorConnected$", "$uncalibrated$",  "$startCalibrated$",
                                             "$startAndEndCalibrated$",      "$allCalibrated$", "$incompatible$"};
    if (state >= 1 && state <= 6) {
        StatusBar::instance()->setStatusText(tr("$CalibStateError$"), LogInfo, false, 5000);
        const QString text = generalText(kStateKeys[state - 1]);
        m_informationText += text.trimmed() + QStringLiteral("\r\n");
        addInformationRow(layout, generalText("$currentCalibState$"), text);
    } else {
        m_informationText += tr("$NoInfo$") + QStringLiteral("\r\n");
        addValueRow(layout, tr("$NoInfo$"));
    }
    m_informationText += QStringLiteral("\r\n");
}

// Sets two existing labels only; neither temperature is added to the clipboard text.
void InfoDialog::fillTemperatures()
{
    NivoraQt::SensorInstance* sensor = m_sensorInstance;
    const auto read = [sensor](const char* command, const char* answer, QLabel* label) {
        // Shown only when the result is 0, with two decimals: 21.5 becomes "21.50 °C". A missing
        // sensor counts as -1 and gives the same dashes as a failed command, so an old reading
        // does not stay on the label.
        double value = 0.0;
        const int result = sensor ? DriverCall::run([&]() {
            return int(sensor->sendCommandGetDouble(QLatin1String(command), QLatin1String(answer), &value, nullptr));
        })
                                  : -1;
        label->setText(result == 0 ? QStringLiteral("%1 °C").arg(value, 0, 'f', 2) : QStringLiteral("-- °C"));
    };
    read("Get_ControllerTemp", "SA_ControllerTemperature", m_ui->labelControllerTemperatureValue);
    read("Get_SensorTemp", "SA_SensorTemperature", m_ui->labelSensorTemperatureValue);
}

// Sorts entries already held in m_configDescription into four layouts and sends no command itself.
// Within a layout the rows keep the order of the description.
void InfoDialog::fillCharacteristicCurveInformation()
{
    static const QSet<QString> kCalibration{"50024", "50025", "50026", "50027", "50028", "50029",
                                            "50030", "50031", "50032", "50033", "50069"};
    // A cable entry whose value is "-1" is left out: it fails the condition for this set and its
    // id is in none of the later ones.
    static const QSet<QString> kCable{"646", "647", "648", "649", "650", "651", "662", "663", "664",  "665",
                                      "666", "667", "694", "695", "696", "697", "698", "699", "50071"};
    static const QSet<QString> kDistance{"166", "198", "262", "294", "326", "358", "390", "422", "454"};
    static const QSet<QString> kTemperature{"310", "311", "342", "343"};
    Ui_InfoDialog& ui = *m_ui;
    for (const ConfigDescriptionEntry& e : m_configDescription) {
        const QString& id = e.id();
        // The ids are compared as text and no id is in two sets, so an entry gives at most one
        // row; an id in none of them is passed over.
        if (kCalibration.contains(id))
            addInformationRow(ui.layoutCalibrationInformation, e.name(), e.field(7));
        else if (kCable.contains(id) && e.field(7) != QLatin1String("-1"))
            addInformationRow(ui.layoutCableInformation, e.name(), e.field(7));
        else if (kDistance.contains(id))
            addInformationRow(ui.layoutSensorInformation, e.name(), e.field(7));
        else if (kTemperature.contains(id))
            addInformationRow(ui.layoutTemperatureSensorsInformation, e.name(), e.field(7));
    }
    // Added after the loop so that the spacers come below the rows. A layout that received no row
    // gets one too.
    ui.layoutCalibrationInformation->addItem(verticalSpacer());
    ui.layoutCableInformation->addItem(verticalSpacer());
    ui.layoutSensorInformation->addItem(verticalSpacer());
    ui.layoutTemperatureSensorsInformation->addItem(verticalSpacer());
}
