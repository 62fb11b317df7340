#include "Dialogs/KH1466/KH1466CalibrationFile.h"

#include <QIODevice>
#include <QMap>
#include <QRegularExpression>
#include <QTextStream>

namespace KH1466CalibrationFile {

const char* const kLabels[kLineCount] = {"SN_Sensor",     "Type_Sensor",   "PC_Sensor",       "OP_Sensor",
                                         "RI_Sensor",     "SN_Controller", "Name_Controller", "PC_Controller",
                                         "OP_Controller", "RI_Controller", "SW_Controller",   "TAR",
                                         "DA_Null",       "DA_Gain",       "DA_Lin"};

QString calibrationText(const QStringList& values)
{
    QStringList lines;
    for (int i = 0; i < kLineCount; ++i)
        lines << QLatin1String(kLabels[i]) + QStringLiteral(": ") + values.value(i);
    return lines.join(QLatin1Char('\n'));
}

bool readCalibration(QIODevice& device, Calibration& calibration)
{
    QMap<QString, QString> fields;
    QTextStream in(&device);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0 && !fields.contains(line.left(colon)))
            fields.insert(line.left(colon), line.mid(colon + 2));
    }
    for (const char* label : kLabels) {
        if (!fields.contains(QLatin1String(label)))
            return false;
    }
    bool nullOk = false, gainOk = false, linOk = false;
    const int null = fields.value(QStringLiteral("DA_Null")).trimmed().toInt(&nullOk);
    const int gain = fields.value(QStringLiteral("DA_Gain")).trimmed().toInt(&gainOk);
    const int lin = fields.value(QStringLiteral("DA_Lin")).trimmed().toInt(&linOk);
    if (!nullOk || !gainOk || !linOk)
        return false;
    calibration.sensorSerial = fields.value(QStringLiteral("SN_Sensor")).trimmed();
    calibration.targetName = fields.value(QStringLiteral("TAR")).trimmed();
    calibration.nullPoti = null;
    calibration.gainPoti = gain;
    calibration.linPoti = lin;
    return true;
}

bool sameSensorSerial(const QString& a, const QString& b)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(a).hasMatch() && digits.match(b).hasMatch()) {
        const auto significant = [](const QString& s) {
            int first = 0;
            while (first < s.size() - 1 && s.at(first) == QLatin1Char('0'))
                ++first;
            return s.mid(first);
        };
        return significant(a) == significant(b);
    }
    return a == b;
}

}  // namespace KH1466CalibrationFile
