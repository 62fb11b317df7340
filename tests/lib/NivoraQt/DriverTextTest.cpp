// Text at the driver's C boundary: UTF-8 out, UTF-8 or Windows-1252 in.
#include "NivoraQt/DriverText.h"

#include <gtest/gtest.h>

using namespace NivoraQt;

namespace {

// The texts cover UTF-8 sequences of one to four bytes, the last one a character outside the basic
// plane that QString stores as two units, and a null string.
TEST(DriverText, UnicodeRoundTripsAsUtf8)
{
    const QString texts[] = {QStringLiteral("àµ°"), QStringLiteral("plain"), QStringLiteral("\u20AC\U0001F600"),
                             QString()};
    for (const QString& text : texts) {
        const QByteArray bytes = toDriverText(text);
        EXPECT_EQ(text.toUtf8(), bytes);
        EXPECT_EQ(text, fromDriverText(bytes));
    }
}

// The fallback works on the single byte, not on the whole text: in the mixed row the valid pair C3
// A9 is read as UTF-8 and the lone E9 as Windows-1252, and both give the same letter.
TEST(DriverText, BytesThatAreNoUtf8ReadAsWindows1252)
{
    struct Row {
        QByteArray bytes;
        QString text;
    } rows[] = {
        {QByteArray("25 \xB5m"), QStringLiteral("25 µm")},
        {QByteArray("\x80\x9F\x81"), QString::fromUtf8("\u20AC\u0178\u0081")},
        {QByteArray("\xC0\xAF"), QString::fromUtf8("\u00C0\u00AF")},            // overlong form
        {QByteArray("\xED\xA0\x80"), QString::fromUtf8("\u00ED\u00A0\u20AC")},  // surrogate
        {QByteArray("\xC3"), QStringLiteral("Ã")},                              // cut sequence
        {QByteArray("ok \xC3\xA9 \xE9"), QStringLiteral("ok é é")},             // mixed
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.text, fromDriverText(row.bytes)) << row.bytes.toHex().constData();
    // A length of -1 means that the text ends at the first zero byte.
    EXPECT_EQ(QStringLiteral("ab"), fromDriverText("ab\0cd", -1));
}

}  // namespace
