// Text at the C boundary of the driver. Narrow text there is UTF-8; bytes
// that are not valid UTF-8 (an old sensor's answer, a file name written in
// another code page) are read as Windows-1252, so nothing is lost and every
// text the layer sends comes back unchanged.
#pragma once

#include <QByteArray>
#include <QString>

namespace NivoraQt {

QByteArray toDriverText(const QString& text);
// length < 0: up to the first zero byte.
QString fromDriverText(const char* bytes, int length = -1);
inline QString fromDriverText(const QByteArray& bytes)
{
    return fromDriverText(bytes.constData(), bytes.size());
}

}  // namespace NivoraQt
