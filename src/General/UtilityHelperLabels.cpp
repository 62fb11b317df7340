// How a sensor value shows in a number label. The label's precision doubles
// as its display state: -1 "no data", -2 .. -255 a sensor error with that
// code, 0 or more a number with that many decimals.
#include "General/UtilityHelper.h"

#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInstance.h"

#include "Lumbrin/xjqtnumberlabel.h"

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr double kLabelErrorValueLimit = -1e10;

bool labelShows(const XJQtNumberLabel* label, double value, int precision)
{
    return label->getValue() == value && label->getPrecision() == precision;
}

void clearLabelToolTip(XJQtNumberLabel* label)
{
    if (!label->toolTip().isEmpty())
        label->setToolTip(QString());
}

// "0x" and the code in lower-case hexadecimal, padded to 1, 2, 4 or 8 digits.
QString labelHexText(int n)
{
    const quint32 code = static_cast<quint32>(n);
    const int digits = code < 16 ? 1 : code < 256 ? 2 : code < 65536 ? 4 : 8;
    return QStringLiteral("0x%1").arg(code, digits, 16, QLatin1Char('0'));
}

}  // namespace

bool UtilityHelper::SetNumberLabelValue(ManagedSensorInstance* instance, XJQtNumberLabel* label, bool valid,
                                        double value, int precision, int signalIndex, int valueType,
                                        const QString* unit, bool textsInToolTip)
{
    if (!label)
        return true;
    if (!valid) {
        if (label->getPrecision() == -1)
            return true;
        label->setValue(QObject::tr("$NoData$"), 0.0, -1);
        clearLabelToolTip(label);
        return true;
    }
    NivoraQt::SensorInstance* sensor = instance ? instance->sensorInstance() : nullptr;

    if (valueType != 0) {
        if (labelShows(label, value, precision) || !(value >= 0.0))
            return true;
        const int n = static_cast<int>(value);
        QString text;
        if (sensor) {
            if (valueType == 65535) {
                sensor->stateText(signalIndex, static_cast<uint>(n), &text);
            } else {
                QStringList names;
                sensor->valueNames(signalIndex, valueType, &names);
                if (names.size() > n)
                    text = names.at(n);
                if (text.isEmpty() && names.size() == 2)
                    text = QStringLiteral("inactive");
            }
        }
        if (text.isEmpty())
            return true;
        if (!textsInToolTip) {
            label->setValue(text, value, precision);
        } else if (precision != 0) {
            label->setValue(value, precision);
            label->setToolTip(text);
        } else {
            label->setValue(labelHexText(n), value, 0);
            label->setToolTip(text);
        }
        return true;
    }

    if (value <= kLabelErrorValueLimit) {
        double shown = value;
        double code = value - kLabelErrorValueLimit - 2.0;
        if (code < -255.0) {
            code = -2.0;
            shown = kLabelErrorValueLimit;
        }
        const int errorCode = static_cast<int>(code);
        if (label->getPrecision() == errorCode)
            return true;
        QString errorText;
        if (sensor)
            sensor->errorValueText(signalIndex, shown, &errorText);
        if (textsInToolTip) {
            label->setValue(QStringLiteral("error"), shown, errorCode);
            label->setToolTip(errorText);
        } else {
            label->setValue(errorText, shown, errorCode);
        }
        return false;
    }

    if (labelShows(label, value, precision))
        return true;
    if (unit)
        label->setValue(value, precision, *unit);
    else
        label->setValue(value, precision);
    clearLabelToolTip(label);
    return true;
}

void UtilityHelper::setNoDataText(XJQtNumberLabel* label)
{
    if (!label || label->getPrecision() != -1)
        return;
    label->setValue(QObject::tr("$NoData$"), 0.0, -1);
    label->setToolTip(QString());
}
