// Error recording of SensorInstance: the driver's pending error of the
// instance becomes one line per error, completed with the sensor's own error
// number and text for sensor errors and warnings.
#include "NivoraQt/SensorInstance.h"

#include "NivoraQt/DriverText.h"

#include "Nivora.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace NivoraQt {

namespace {

// What a user who may not open a serial port can do about it: the port's
// device, and the group that may open it (usually "dialout").
QString serialPortAccessHint(const QString& port)
{
    if (port.isEmpty())
        return QString();
    // A bare name is looked up under /dev, as the driver does.
    const QString path = port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
    const QFileInfo device(path);
    if (!device.exists())
        return QString();
    const QString group = device.group();
    const QFileDevice::Permissions groupRW = QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    if (!group.isEmpty() && group != QLatin1String("root") && (device.permissions() & groupRW) == groupRW) {
        return QStringLiteral(" -> The serial port %1 may be opened by the members of the group \"%2\" only: "
                              "add this user to it (sudo adduser $USER %2) and log in again.")
            .arg(path, group);
    }
    return QStringLiteral(" -> This user may not open the serial port %1 (owner \"%2\", group \"%3\").")
        .arg(path, device.owner(), group);
}

// The condition of one report line "<code> (<NAME>): <origin>, <text>".
SensorInstance::DriverCondition conditionOfReport(const QString& line)
{
    using Condition = SensorInstance::DriverCondition;
    struct Origin {
        ErrorCode code;
        const char* origin;
        Condition condition;
    };
    static const Origin kOrigins[] = {
        {kWarning, "ZKSensor::OutputChanged", Condition::OutputChanged},
        {kWarning, "SensorVQ::CheckDataConvPossible", Condition::VideoSignalNotRead},
        {kOverflow, "MultiSensor::CheckSynchronizedData", Condition::GroupOutOfSync},
    };
    const int open = line.indexOf(QLatin1String(" ("));
    const int colon = line.indexOf(QLatin1String("): "));
    if (open < 1 || colon < open)
        return Condition::None;
    bool ok = false;
    const int code = line.left(open).toInt(&ok);
    if (!ok)
        return Condition::None;
    const int start = colon + 3;
    int end = line.indexOf(QLatin1Char(','), start);
    if (end < 0)
        end = line.size();
    const QStringRef origin = line.midRef(start, end - start).trimmed();
    for (const Origin& known : kOrigins) {
        if (known.code == code && origin == QLatin1String(known.origin))
            return known.condition;
    }
    return Condition::None;
}

// The code a report line opens with; 0 when it opens with none.
int codeOfReport(const QString& line)
{
    const int open = line.indexOf(QLatin1String(" ("));
    if (open < 1)
        return 0;
    bool ok = false;
    const int code = line.left(open).toInt(&ok);
    return ok ? code : 0;
}

thread_local SensorInstance::DriverCondition t_lastCondition = SensorInstance::DriverCondition::None;

}  // namespace

SensorInstance::DataLoss& SensorInstance::DataLoss::operator+=(const DataLoss& other)
{
    frames += other.frames;
    values += other.values;
    uncounted = uncounted || other.uncounted;
    return *this;
}

SensorInstance::DataLoss SensorInstance::dataLossOfReport(const QString& line, int valuesPerFrame)
{
    DataLoss loss;
    const int code = codeOfReport(line);
    if (code == kOverflow) {
        // An adapter's or card's overflow: the frames it counted, or a loss
        // of no known size. A group's members drifting apart lose nothing:
        // the group realigns them.
        if (conditionOfReport(line) == DriverCondition::GroupOutOfSync)
            return loss;
        static const QRegularExpression kFramesLost(QStringLiteral("(\\d+) frames lost"));
        bool counted = false;
        for (auto it = kFramesLost.globalMatch(line); it.hasNext();) {
            loss.frames += it.next().captured(1).toLongLong();
            counted = true;
        }
        loss.uncounted = !counted;
        return loss;
    }
    if (code != kWarning)
        return loss;
    // The forms the driver counts a loss in; a line may hold several parts.
    static const QRegularExpression kFrames(QStringLiteral("Lost \\((\\d+) frames, (\\d+) values\\)"));
    static const QRegularExpression kValues(QStringLiteral("complete: (?:at least )?(\\d+) values"));
    // A loss it could not count (bytes of an unknown frame width, a time).
    static const QRegularExpression kUncounted(QStringLiteral("\\b(lost|loss|overflow|cleared)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    bool counted = false;
    for (auto it = kFrames.globalMatch(line); it.hasNext();) {
        loss.frames += it.next().captured(1).toLongLong();
        counted = true;
    }
    qint64 values = 0;
    for (auto it = kValues.globalMatch(line); it.hasNext();) {
        values += it.next().captured(1).toLongLong();
        counted = true;
    }
    // A frame cut by the loss counts as one of its values, so the count of
    // a cut frame comes out a part of a frame above it.
    if (valuesPerFrame >= 1)
        loss.frames += (values + valuesPerFrame / 2) / valuesPerFrame;
    else
        loss.values = values;
    loss.uncounted = !counted && kUncounted.match(line).hasMatch();
    return loss;
}

void SensorInstance::forgetDataLoss()
{
    std::lock_guard<std::mutex> lock(m_dataLossLock);
    m_toldLoss = DataLoss();
}

SensorInstance::DriverCondition SensorInstance::lastDriverCondition()
{
    return t_lastCondition;
}

void SensorInstance::keepDriverCondition(DriverCondition condition)
{
    t_lastCondition = condition;
}

void SensorInstance::nameCommandForUser(const QString& driverCommand, const QString& userText)
{
    std::lock_guard<std::mutex> lock(m_userCommandNamesLock);
    if (userText.isEmpty())
        m_userCommandNames.remove(driverCommand);
    else
        m_userCommandNames.insert(driverCommand, userText);
}

QString SensorInstance::withUserCommandNames(QString text) const
{
    std::lock_guard<std::mutex> lock(m_userCommandNamesLock);
    for (auto it = m_userCommandNames.constBegin(); it != m_userCommandNames.constEnd(); ++it) {
        // The driver quotes a command's name inside its texts.
        if (text == it.key())
            return it.value();
        text.replace(QLatin1Char('\'') + it.key() + QLatin1Char('\''),
                     QLatin1Char('\'') + it.value() + QLatin1Char('\''));
    }
    return text;
}

void SensorInstance::recordError(ErrorCode code, QString* errorText, bool emitSignal)
{
    t_lastCondition = DriverCondition::None;
    if (code == kNoError) {
        if (errorText)
            errorText->clear();
        return;
    }
    char buffer[4096] = {};
    const ErrorCode driverCode = GetError(m_handle, buffer, int32_t(sizeof buffer));
    if (driverCode == kNoError)
        return;

    // A failed open names what it was aimed at.
    const QString target = m_openingTarget;

    // The driver starts each error with its negative code; the split at
    // "\r\n-" takes that sign, so it is put back.
    const QStringList parts = fromDriverText(buffer).split(QStringLiteral("\r\n-"), Qt::SkipEmptyParts);
    for (QString part : parts) {
        if (!part.isEmpty() && !part.startsWith(QLatin1Char('-')))
            part.prepend(QLatin1Char('-'));
        const DriverCondition condition = conditionOfReport(part);
        if (condition != DriverCondition::None)
            t_lastCondition = condition;
        // Whichever call is told a loss, it is a loss of the stream.
        const DataLoss loss = dataLossOfReport(part, m_lossValuesPerFrame.load());
        if (!loss.isEmpty() && m_overflowLossTarget && codeOfReport(part) == kOverflow) {
            *m_overflowLossTarget += loss;
        } else if (!loss.isEmpty()) {
            std::lock_guard<std::mutex> lock(m_dataLossLock);
            m_toldLoss += loss;
        }
        if (driverCode == kSensorAnswerError || driverCode == kSensorAnswerWarning) {
            QString detail;
            int number = -1;
            if (GetParameterInt(m_handle, "SA_ErrorNumber", &number) != kNoError)
                discardPendingError();
            if (number != -1) {
                detail = QStringLiteral("%1%2 ")
                             .arg(driverCode == kSensorAnswerError ? QLatin1Char('E') : QLatin1Char('W'))
                             .arg(number, 2, 10, QLatin1Char('0'));
            }
            QString sensorText;
            getParameterString(QStringLiteral("SA_ErrorText"), &sensorText, nullptr, true);
            if (!sensorText.isEmpty())
                detail += sensorText.simplified();
            if (!detail.isEmpty())
                part += QStringLiteral(" (") + detail.simplified() + QLatin1Char(')');
        }
        if (driverCode == kWarning && part.contains(QLatin1String("Packet counter does not match")))
            part += QLatin1String(" -> Please check hardware setup.");
        const QString hint = !m_openingPort.isEmpty() && part.contains(QLatin1String("ERROR_ACCESS_DENIED")) &&
                                     part.contains(QLatin1String("RS232Drv::OpenDevice"))
                                 ? serialPortAccessHint(m_openingPort)
                                 : QString();
        if (!target.isEmpty() && hint.isEmpty())
            part += QStringLiteral(" (%1)").arg(target);
        part += hint;
        part = withUserCommandNames(part);
        if (errorText)
            *errorText = part;
        if (emitSignal && !part.isEmpty())
            emit errorMessage(withUserCommandNames(m_lastCommand), driverCode, part);
    }
}

}  // namespace NivoraQt
