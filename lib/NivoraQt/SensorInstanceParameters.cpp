// Parameters of SensorInstance: single typed calls, maps of parameters,
// answer reference maps and the driver's parameter text.
#include "NivoraQt/SensorInstance.h"

#include "NivoraQt/DriverText.h"
#include "NivoraQt/SensorInfo.h"

#include "Nivora.h"

#include <QRegularExpression>

namespace NivoraQt {

namespace {

// Returns the bytes by value. The setters may pass constData() of this temporary because it lives
// until the end of the full expression, thus through the driver call; readBytes needs the name
// twice and keeps it in a variable.
QByteArray paramDriverName(const QString& name)
{
    return toDriverText(name);
}

// Undoes the escapes the driver writes into a quoted parameter value:
// \" \' \? \\, the control letters, \xHH and up to three octal digits.
QString unescapeDriverValue(const QString& quoted)
{
    QString in = quoted;
    if (in.startsWith(QLatin1Char('"')))
        in.remove(0, 1);
    // Tested after the opening quote is gone, so a text of one single quote becomes empty and is
    // not shortened twice.
    if (in.endsWith(QLatin1Char('"')) && !in.isEmpty())
        in.chop(1);
    QString out;
    out.reserve(in.size());
    const int n = in.size();
    // One pass from left to right: decoded characters are not looked at again. An escaped
    // backslash followed by n therefore gives a backslash and an n, not a line feed.
    for (int i = 0; i < n; ++i) {
        const QChar c = in.at(i);
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out.append(c);
            continue;
        }
        const QChar e = in.at(++i);
        switch (e.unicode()) {
        case 'a':
            out.append(QChar(7));
            break;
        case 'b':
            out.append(QChar(8));
            break;
        case 'c':
            out.append(QChar(17));
            break;
        case 'f':
            out.append(QChar(12));
            break;
        case 'n':
            out.append(QChar(10));
            break;
        case 'r':
            out.append(QChar(13));
            break;
        case 't':
            out.append(QChar(9));
            break;
        case 'v':
            out.append(QChar(11));
            break;
        case 'x': {
            int value = 0;
            int digits = 0;
            // Takes two hex digits at most, so \x41B gives "A" (4 * 16 + 1 = 65) followed by a
            // plain "B".
            while (digits < 2 && i + 1 < n) {
                bool ok = false;
                const int d = QString(in.at(i + 1)).toInt(&ok, 16);
                if (!ok)
                    break;
                value = value * 16 + d;
                ++digits;
                ++i;
            }
            // Without a hex digit the \x is dropped, and the character after it is read normally
            // in the next round.
            if (digits > 0)
                out.append(QChar(value));
            break;
        }
        default:
            if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
                int value = e.unicode() - '0';
                int digits = 1;
                // The first digit is already in value, so up to two more follow: \101 runs through
                // 1, 8 and 65, which is "A".
                while (digits < 3 && i + 1 < n && in.at(i + 1) >= QLatin1Char('0') &&
                       in.at(i + 1) <= QLatin1Char('7')) {
                    value = value * 8 + (in.at(i + 1).unicode() - '0');
                    ++digits;
                    ++i;
                }
                // Three octal digits reach 511, more than a byte holds; the mask keeps the low
                // eight bits, so \777 becomes 255.
                out.append(QChar(value & 0xFF));
            } else {
                out.append(e);  // \" \' \? \\ and anything unknown: the character itself
            }
            break;
        }
    }
    return out;
}

}  // namespace

ErrorCode SensorInstance::setParameterInt(const QString& name, int value, QString* errorText)
{
    const ErrorCode result = SetParameterInt(m_handle, paramDriverName(name).constData(), value);
    recordResult(result, errorText);
    return result;
}

ErrorCode SensorInstance::setParameterDouble(const QString& name, double value, QString* errorText)
{
    const ErrorCode result = SetParameterDouble(m_handle, paramDriverName(name).constData(), value);
    recordResult(result, errorText);
    return result;
}

// The value goes to the driver as a C string without a length, so a zero character inside it would
// end it there. Data that may hold zeros belongs in setParameterBinary, which passes the size.
ErrorCode SensorInstance::setParameterString(const QString& name, const QString& value, QString* errorText)
{
    const ErrorCode result =
        SetParameterString(m_handle, paramDriverName(name).constData(), toDriverText(value).constData());
    recordResult(result, errorText);
    return result;
}

ErrorCode SensorInstance::setParameterBinary(const QString& name, const QByteArray& value, QString* errorText)
{
    const ErrorCode result =
        SetParameterBinary(m_handle, paramDriverName(name).constData(), value.constData(), int32_t(value.size()));
    recordResult(result, errorText);
    return result;
}

// Sets the parameters in the map's key order, the value's type choosing the driver call. It stops
// at the first failure; what was set before stays set.
ErrorCode SensorInstance::setParameters(const QVariantMap& parameters, QString* errorText)
{
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        const QVariant& value = it.value();
        ErrorCode result = kNoError;
        switch (value.userType()) {
        case QMetaType::Bool:
        case QMetaType::Int:
            result = setParameterInt(it.key(), value.toInt(), errorText);
            break;
        case QMetaType::Double:
            result = setParameterDouble(it.key(), value.toDouble(), errorText);
            break;
        case QMetaType::QString:
            result = setParameterString(it.key(), value.toString(), errorText);
            break;
        case QMetaType::QByteArray:
            result = setParameterBinary(it.key(), value.toByteArray(), errorText);
            break;
        default:
            // Other types, such as a 64-bit integer or an invalid QVariant, are skipped without an
            // error, so a caller has to convert them first.
            continue;
        }
        if (result != kNoError)
            return result;
    }
    return kNoError;
}

void SensorInstance::discardPendingError()
{
    // A silent read that failed leaves its error in the driver; left there it
    // would open the text of the next, unrelated failure.
    GetError(m_handle, nullptr, 0);
}

// A silent read leaves errorText alone and takes its error out of the driver instead of recording
// it. recordError depends on this kind of read: it fetches SA_ErrorText silently while it is
// handling an error itself.
ErrorCode SensorInstance::getParameterInt(const QString& name, int* value, QString* errorText, bool silent)
{
    const ErrorCode result = GetParameterInt(m_handle, paramDriverName(name).constData(), value);
    if (!silent)
        recordResult(result, errorText);
    else if (result != kNoError)
        discardPendingError();
    return result;
}

ErrorCode SensorInstance::getParameterDouble(const QString& name, double* value, QString* errorText, bool silent)
{
    const ErrorCode result = GetParameterDouble(m_handle, paramDriverName(name).constData(), value);
    if (!silent)
        recordResult(result, errorText);
    else if (result != kNoError)
        discardPendingError();
    return result;
}

// Shared by the string and binary getters. The driver is asked twice: first without a buffer for
// the length, then with a buffer of that size. *bytes is written only when both calls succeed, and
// bytes must not be null.
ErrorCode SensorInstance::readBytes(bool binary, const QString& name, QByteArray* bytes, QString* errorText,
                                    bool silent)
{
    const QByteArray key = paramDriverName(name);
    // Works because both driver functions have the same signature; only the kind of data differs.
    auto get = binary ? GetParameterBinary : GetParameterString;
    uint32_t length = 0;
    ErrorCode result = get(m_handle, key.constData(), nullptr, &length);
    if (!silent)
        recordResult(result, errorText);
    if (result != kNoError) {
        if (silent)
            discardPendingError();
        return result;
    }
    QByteArray buffer(int(length), '\0');
    // Passed in as the room in the buffer, read back as the number of bytes written.
    uint32_t copied = length;
    result = get(m_handle, key.constData(), buffer.data(), &copied);
    if (!silent)
        recordResult(result, errorText);
    if (result != kNoError) {
        if (silent)
            discardPendingError();
        return result;
    }
    // Cuts off the zeros left from filling the buffer when the second call delivers fewer bytes
    // than announced: 10 announced and 8 copied leave 8.
    buffer.truncate(int(copied));
    *bytes = buffer;
    return kNoError;
}

ErrorCode SensorInstance::getParameterString(const QString& name, QString* value, QString* errorText, bool silent)
{
    QByteArray bytes;
    const ErrorCode result = readBytes(false, name, &bytes, errorText, silent);
    // A null value is allowed: the read still runs and its result tells whether the parameter can
    // be read.
    if (result == kNoError && value)
        *value = fromDriverText(bytes);
    return result;
}

ErrorCode SensorInstance::getParameterBinary(const QString& name, QByteArray* value, QString* errorText, bool silent)
{
    QByteArray bytes;
    const ErrorCode result = readBytes(true, name, &bytes, errorText, silent);
    if (result == kNoError && value)
        *value = bytes;
    return result;
}

// The map's values are pointers to the caller's variables, and the pointer type chooses the
// getter. The variables must live until the call returns. Names are read in key order up to the
// first failure, so earlier targets may already be filled when an error is returned. An entry of
// an unlisted type is skipped.
ErrorCode SensorInstance::readAnswerParameters(const QVariantMap& answers, QString* errorText, bool silent)
{
    for (auto it = answers.constBegin(); it != answers.constEnd(); ++it) {
        const QVariant& target = it.value();
        const QString& name = it.key();
        const int type = target.userType();
        ErrorCode result = kNoError;
        if (type == qMetaTypeId<bool*>()) {
            bool* flag = target.value<bool*>();
            int number = 0;
            // Booleans are read as an integer, and anything but 0 counts as true. Unlike the other
            // pointer types, a null bool* still reads the parameter, so its failure ends the call
            // as well.
            result = getParameterInt(name, &number, errorText, silent);
            if (result == kNoError && flag)
                *flag = number != 0;
        } else if (type == qMetaTypeId<int*>()) {
            if (int* p = target.value<int*>())
                result = getParameterInt(name, p, errorText, silent);
        } else if (type == qMetaTypeId<double*>()) {
            if (double* p = target.value<double*>())
                result = getParameterDouble(name, p, errorText, silent);
        } else if (type == qMetaTypeId<QString*>()) {
            if (QString* p = target.value<QString*>())
                result = getParameterString(name, p, errorText, silent);
        } else if (type == qMetaTypeId<QByteArray*>()) {
            if (QByteArray* p = target.value<QByteArray*>())
                result = getParameterBinary(name, p, errorText, silent);
        } else if (type == qMetaTypeId<QVariant*>()) {
            QVariant* p = target.value<QVariant*>();
            if (!p)
                continue;
            // The value already in the variant tells which type is wanted, so the caller presets
            // it: QVariant(0.0) asks for a double, QVariant(QString()) for a text. An invalid
            // variant is passed over unchanged, and a failed read keeps the preset value.
            switch (p->userType()) {
            case QMetaType::Bool:
            case QMetaType::Int: {
                int number = 0;
                result = getParameterInt(name, &number, errorText, silent);
                if (result == kNoError)
                    *p = p->userType() == QMetaType::Bool ? QVariant(number != 0) : QVariant(number);
                break;
            }
            case QMetaType::Double: {
                double number = 0.0;
                result = getParameterDouble(name, &number, errorText, silent);
                if (result == kNoError)
                    *p = number;
                break;
            }
            case QMetaType::QString: {
                QString text;
                result = getParameterString(name, &text, errorText, silent);
                if (result == kNoError)
                    *p = text;
                break;
            }
            case QMetaType::QByteArray: {
                QByteArray bytes;
                result = getParameterBinary(name, &bytes, errorText, silent);
                if (result == kNoError)
                    *p = bytes;
                break;
            }
            default:
                continue;
            }
        }
        if (result != kNoError)
            return result;
    }
    return kNoError;
}

// Turns the driver's text into typed values. A="x y" B=1.5 C=7 D=0x1F gives the text "x y", the
// double 1.5, the int 7 and the text "0x1F". When a name occurs twice, the last one decides.
QVariantMap SensorInstance::parameterMapFromText(const QString& text)
{
    // name: no blank, no quote; value: a quoted run with backslash escapes,
    // or a run without blanks and quotes.
    static const QRegularExpression pattern(QStringLiteral("%1=%2").arg(
        QStringLiteral(R"(([^\s"]+))"), QStringLiteral(R"(("(?:[^"\\]++|\\.)*+"|[^"\s]+))")));
    QVariantMap map;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.lastCapturedIndex() < 2)
            continue;
        const QString name = match.captured(1);
        const QString value = match.captured(2);
        // Quotes settle the type: "12" in quotes stays a text and is not turned into a number.
        if (value.startsWith(QLatin1Char('"'))) {
            map.insert(name, unescapeDriverValue(value));
        } else if (value.contains(QLatin1Char('.'))) {
            bool ok = false;
            // An unquoted value with a dot must be a number. One like 1.2.3 is not, and its name
            // is removed, so an earlier value of that name does not survive either.
            const double number = value.toDouble(&ok);
            if (ok)
                map.insert(name, number);
            else
                map.remove(name);
        } else if (value.contains(QLatin1String("0x"))) {
            // Kept as text in the driver's own notation; the decimal conversion below would reject
            // it and lose the entry.
            map.insert(name, value);
        } else {
            bool ok = false;
            const int number = value.toInt(&ok, 10);
            if (ok) {
                map.insert(name, number);
            } else {
                // Catches numbers an int cannot take: 3000000000 is beyond 32 bits and 1e5 has an
                // exponent, so both are stored as doubles. A bare word fails here too, and its
                // name is removed.
                const double real = value.toDouble(&ok);
                if (ok)
                    map.insert(name, real);
                else
                    map.remove(name);
            }
        }
    }
    return map;
}

// Fetches all parameters as one text, asking for the length first like readBytes, and maps it.
// *answers is replaced only on success; after a failure it keeps its old content.
ErrorCode SensorInstance::readAllAnswerParameters(QVariantMap* answers, QString* errorText, bool silent)
{
    uint32_t length = 0;
    ErrorCode result = GetParameters(m_handle, nullptr, &length);
    if (!silent)
        recordResult(result, errorText);
    if (result != kNoError)
        return result;
    QByteArray buffer(int(length), '\0');
    uint32_t copied = length;
    result = GetParameters(m_handle, buffer.data(), &copied);
    if (!silent)
        recordResult(result, errorText);
    if (result != kNoError)
        return result;
    buffer.truncate(int(copied));
    QVariantMap map = parameterMapFromText(fromDriverText(buffer));

    // Internal controller names some sensors report, as the catalogue knows them.
    static const struct {
        const char* reported;
        const char* model;
    } kControllerNames[] = {
        {"EVTSENS461_A", "EVT3561"},
        {"EVTIS466_DYN_B", "OAL3564D"},
        {"EVTIS466_B", "OAL3564S"},
    };
    const QString controllerKey = QStringLiteral("SA_ControllerName");
    if (map.contains(controllerKey)) {
        const QString name = map.value(controllerKey).toString();
        // Only an exact match is renamed; a name not in the table stays as reported.
        for (const auto& entry : kControllerNames) {
            if (name == QLatin1String(entry.reported)) {
                map.insert(controllerKey, QString::fromLatin1(entry.model));
                break;
            }
        }
    }
    const QString typeKey = QStringLiteral("IP_SensorType");
    // Runs after the renaming, so sensorTypeFromParameters sees the catalogue's controller name.
    // Its result replaces the type the driver reported.
    if (map.contains(typeKey))
        map.insert(typeKey, sensorTypeFromParameters(map));
    if (answers)
        *answers = map;
    return kNoError;
}

}  // namespace NivoraQt
