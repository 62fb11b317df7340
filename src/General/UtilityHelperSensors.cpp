// The sensor questions of UtilityHelper: identity, baud rates, serial
// configuration and acceleration texts.
#include "General/UtilityHelper.h"

#include "NivoraQt/ShellRules.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

struct BaudrateRow {
    std::vector<int> types;
    std::vector<int> rates;
};

const std::vector<BaudrateRow>& baudrateTable()
{
    static const std::vector<BaudrateRow> table = {
        {{2}, {19200, 56000, 115200}},
        {{5}, {691200, 1250000}},
        {{8, 9}, {9600, 19200, 38400, 115200, 691200}},
        {{12, 13}, {9600, 19200, 38400, 57600, 115200, 230400, 256000, 460800}},
        {{19}, {4800, 9600, 19200, 38400, 57600}},
        {{20}, {4800, 9600, 19200, 38400}},
        {{21}, {9600, 19200, 38400, 57600, 115200, 230400, 460800}},
        {{23, 24}, {9600, 19200, 38400, 56000, 115200}},
        {{26, 29, 30, 35, 37, 39, 44},
         {9600, 115200, 230400, 460800, 691200, 921600, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000}},
        {{32}, {115200, 691200}},
        {{38},
         {9600, 115200, 230400, 460800, 691200, 921600, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000, 8000000}},
        {{40}, {9600, 115200, 230400, 460800, 921600}},
        {{41, 42, 56}, {9600, 19200, 56000, 115200, 128000, 230400, 256000, 460800, 691200, 921600, 1000000}},
        {{43}, {9600, 115200, 230400, 256000, 460800, 921600}},
        {{46, 47, 62, 63}, {9600, 38400, 115200, 230400, 460800, 691200, 921600, 2000000, 3000000, 4000000}},
        {{50, 80043}, {9600, 230400, 256000, 1000000}},
        {{51, 55, 58, 59, 64, 65, 66, 67, 70, 71, 73, 20055, 20058},
         {9600, 115200, 230400, 460800, 691200, 921600, 2000000, 3000000, 4000000}},
        {{60, 61, 72}, {9600, 115200, 230400}},
        {{69}, {9600, 19200, 38400, 115200, 230400, 460800, 921600, 1843200, 2000000}},
        {{10043, 50043, 60043}, {230400, 256000, 460800, 512000}},
        {{20043, 70043, 120043, 220043, 320043}, {9600, 256000}},
        {{30043, 40043}, {115200, 230400, 256000}},
        {{90043}, {19200, 38400, 56000, 115200, 128000, 230400, 256000, 500000, 921600, 1000000}},
        {{100043, 1100043, 2100043, 3100043}, {9600, 19200, 38400, 57600, 115200}},
        {{190043, 290043, 390043, 490043, 590043, 690043},
         {56000, 115200, 128000, 230400, 256000, 500000, 921600, 1000000}},
        {{200043}, {9600, 230400, 256000, 460800, 512000}},
    };
    return table;
}

const std::vector<int>& defaultBaudrates()
{
    static const std::vector<int> rates = {9600,    19200,   38400,   57600,   115200,  128000,
                                           230400,  256000,  460800,  691200,  921600,  1000000,
                                           1500000, 2000000, 2500000, 3000000, 3500000, 4000000};
    return rates;
}

const std::vector<int>& serialConfigurationTypes()
{
    static const std::vector<int> types = {
        8,      12,     13,     20,     21,     26,     29,     30,     35,     37,      38,      39,
        40,     41,     42,     43,     44,     46,     47,     51,     55,     56,      58,      59,
        60,     61,     62,     63,     64,     65,     66,     67,     69,     70,      71,      72,
        73,     10043,  10055,  10058,  20043,  20055,  20058,  30043,  40043,  50043,   60043,   70043,
        100043, 120043, 200043, 220043, 320043, 390043, 490043, 590043, 690043, 1100043, 2100043, 3100043};
    return types;
}

}  // namespace

int UtilityHelper::getSensorType(const QVariantMap& information, const QVariantMap& parameters,
                                 const QString& keySuffix)
{
    return NivoraQt::getSensorType(information, parameters, keySuffix);
}

QString UtilityHelper::getSerialNumber(const QVariantMap& information, const QVariantMap& parameters,
                                       const QString& keySuffix)
{
    if (information.isEmpty() && parameters.isEmpty())
        return QString();
    static const char* const keys[] = {"SA_ControllerSerialNumber", "SA_SerialNumber", "IP_SerialNumber", "SA_Serial"};
    for (const QString& suffix : {keySuffix, QString()}) {
        for (const QVariantMap* map : {&information, &parameters}) {
            for (const char* key : keys) {
                const QString text = map->value(QLatin1String(key) + suffix).toString();
                if (!text.isEmpty())
                    return text;
            }
        }
    }
    return QString();
}

void UtilityHelper::getSupportedBaudrates(int sensorType, QStringList& rates)
{
    const std::vector<int>* list = &defaultBaudrates();
    for (const BaudrateRow& row : baudrateTable()) {
        if (std::find(row.types.begin(), row.types.end(), sensorType) != row.types.end()) {
            list = &row.rates;
            break;
        }
    }
    rates.clear();
    for (int rate : *list)
        rates.append(QString::number(rate));
}

void UtilityHelper::getSupportedBaudratesText(int sensorType, QString& text, bool ascending)
{
    QStringList rates;
    getSupportedBaudrates(sensorType, rates);
    if (!ascending)
        std::reverse(rates.begin(), rates.end());
    text = rates.join(QStringLiteral(", "));
}

void UtilityHelper::getBusBaudratesText(QString& text, const QList<int>& sensorTypes)
{
    QSet<qint64> seen;
    QList<qint64> rates;
    for (int type : sensorTypes) {
        if (type % 10000 != 43)
            continue;
        QStringList list;
        getSupportedBaudrates(type, list);
        for (const QString& entry : list) {
            bool ok = false;
            const qint64 rate = entry.toLongLong(&ok);
            if (ok && !seen.contains(rate)) {
                seen.insert(rate);
                rates.append(rate);
            }
        }
    }
    std::sort(rates.begin(), rates.end());
    QStringList texts;
    for (qint64 rate : rates)
        texts.append(QString::number(rate));
    text = texts.join(QStringLiteral(", "));
}

bool UtilityHelper::supportsSerialConfiguration(int sensorType, const QString& busVersion)
{
    if ((sensorType == 190043 || sensorType == 290043) && !busVersion.isEmpty())
        return isZkbusVersionEqualOrGreater(busVersion, 3, 0, QChar());
    const std::vector<int>& types = serialConfigurationTypes();
    return std::find(types.begin(), types.end(), sensorType) != types.end();
}

void UtilityHelper::translateAccelerationTexts(int sensorType, QString& text)
{
    if (sensorType != 40043)
        return;
    text.replace(QStringLiteral("Acceleration"), QObject::tr("Acceleration"));
    text.replace(QStringLiteral("OFF"), QObject::tr("Off"));
    text.replace(QStringLiteral("SWITCH"), QObject::tr("Switch"));
    text.replace(QStringLiteral("Low-pass filter"), QObject::tr("LPF"));
}
