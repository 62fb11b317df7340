/*
 * Formats recorded samples as CSV lines and spreads them over one or more files. Senders only
 * queue samples, start marks and descriptions under m_mutex; writePending takes the queue over in
 * one step and does the file work without the lock. writeSamples splits, writes and flushes, and
 * after a failure repeats the samples not yet confirmed in the next part. A caller can also bypass
 * the queue with beginDirectLines, writeLine, flushPart and closePart, in that order. The state of
 * the open part has no lock, so all file work belongs in one thread.
 */
#include "DAQ/csvwriter.h"

#include "General/TextConversion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutexLocker>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace CSVWriterDetail {

// Values at or below this are written without decimals, whatever the channel's precision.
constexpr double kErrorValueLimit = -1e10;
constexpr double kBytesPerMegabyte = 1048576.0;
// The stream is flushed before its own buffer (16384 characters) would be,
// so that every write to the file happens where its failure is seen and the
// samples since the last good flush can go to the next part.
constexpr qint64 kFlushCharacters = 8000;
// A failed recording without splitting goes on in parts of this many MB.
constexpr double kFallbackPartMegabytes = 1000.0;

// Keeps a precision within 0 to 18: -1 becomes 0 and 25 becomes 18.
int clampedPrecision(int precision)
{
    return std::max(0, std::min(precision, 18));
}

// Whether v is exactly a 32-bit float (a bus value is one): its digits are
// then the float's, not those of the float's binary expansion.
bool isExactFloat(double magnitude, double v)
{
    // The range is tested first because converting a double beyond the float range is undefined.
    // 0.5 passes; the double 0.1 fails, since its nearest float reads back as a slightly different
    // double.
    return magnitude <= double(std::numeric_limits<float>::max()) && double(float(v)) == v;
}

// The shortest decimal digits that read back as the float f, without sign
// and point, and the decimal exponent of the first of them.
int shortestFloatDigits(float f, char* digits, int* exponent)
{
    // For 0.00125f the text is "1.25e-03", which gives the digits "125", the exponent -3 and the
    // return value 3.
    char text[48];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, f, std::chars_format::scientific);
    const char* p = text;
    const char* const end = r.ptr;
    if (p < end && *p == '-')
        ++p;
    int count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    int e = 0;
    // from_chars accepts a minus but no plus, so the plus of "e+05" is stepped over.
    std::from_chars(p < end ? p + 1 + (p[1] == '+' ? 1 : 0) : end, end, e);
    *exponent = e;
    return count;
}

// The float's shortest digits as fixed text with at least the precision's
// decimals (zeros added), right-aligned in the channel's field.
int writeFloatFixed(char* out, double v, int precision, bool decimalComma)
{
    char digits[16];
    int exponent = 0;
    const int count = shortestFloatDigits(float(v), digits, &exponent);
    char* p = out;
    if (v < 0.0)
        *p++ = '-';
    int decimals = 0;
    // Example: -12.5 with precision 3 has the digits "125" and exponent 1. The integer part takes
    // "12", one decimal is left, and two zeros fill up to "-12.500".
    if (exponent >= 0) {
        // Places behind the last digit are zeros: digit "1" with exponent 5 becomes 100000.
        for (int i = 0; i <= exponent; ++i)
            *p++ = i < count ? digits[i] : '0';
        decimals = std::max(0, count - exponent - 1);
    } else {
        *p++ = '0';
        // Leading zeros count as decimals here: 0.00125 has three digits and exponent -3, so 3 + 3
        // - 1 = 5 decimals.
        decimals = count - exponent - 1;
    }
    const int shown = std::max(decimals, precision);
    if (shown > 0) {
        *p++ = decimalComma ? ',' : '.';
        for (int i = 0; i < shown; ++i) {
            // Decimal i stands for the power -(i + 1).
            const int at = exponent + 1 + i;
            *p++ = at >= 0 && at < count ? digits[at] : '0';
        }
    }
    int length = int(p - out);
    // A minimum width, not a limit: precision 3 pads to 7 characters, and longer text stays whole.
    const int width = precision + 4;
    if (length < width) {
        std::memmove(out + (width - length), out, std::size_t(length));
        std::memset(out, ' ', std::size_t(width - length));
        length = width;
    }
    out[length] = '\0';
    return length;
}

// A value keeps the digits the driver delivered: a float's shortest digits
// that read back as it, a double's up to 15 significant digits (what a
// double carries without its binary noise); at least the channel's own
// precision, trailing zeros beyond that dropped. A display precision alone
// writes a sub-micrometre value in mm as 0.000.
int writeValue(char* out, double v, int precision, bool decimalComma)
{
    int decimals = precision;
    const double magnitude = std::fabs(v);
    // Zero, infinity and NaN have no usable exponent (log10 of 0 is minus infinity), so they keep
    // the channel's precision.
    if (magnitude > 0.0 && std::isfinite(magnitude)) {
        // floor and not truncation: log10 of 0.02 is about -1.7 and the exponent must be -2.
        const int exponent = int(std::floor(std::log10(magnitude)));
        // The text is exponential outside these (one digit before the mark).
        const bool exponential = exponent > 18 || exponent < -15;
        const bool fromFloat = isExactFloat(magnitude, v);
        if (fromFloat && !exponential)
            return writeFloatFixed(out, v, precision, decimalComma);
        int significant = 15;
        if (fromFloat) {
            char digits[16];
            int floatExponent = 0;
            significant = shortestFloatDigits(float(v), digits, &floatExponent);
        }
        // 1234.5678 as a double has exponent 3, so 15 - 1 - 3 = 11 decimals are requested. With
        // precision 3 the zeros behind "1234.5678" are trimmed further down.
        decimals = std::max(precision, exponential ? significant - 1 : significant - 1 - exponent);
    }
    decimals = clampedPrecision(decimals);
    int length = formatDouble(out, v, decimals, decimalComma, 0);
    const char mark = decimalComma ? ',' : '.';
    char* point = static_cast<char*>(std::memchr(out, mark, std::size_t(length)));
    if (decimals > precision && point) {
        // In exponential text the zeros to drop stand before the 'e', so the mantissa is trimmed
        // and the exponent moved up: "1.500e+20" becomes "1.5e+20" at precision 1 or below.
        char* e = static_cast<char*>(std::memchr(point, 'e', std::size_t(length - (point - out))));
        const int mantissaEnd = e ? int(e - out) : length;
        const int keep = int(point - out) + 1 + precision;
        int end = mantissaEnd;
        while (end > keep && out[end - 1] == '0')
            --end;
        // With precision 0 all decimals can go; the decimal mark then goes with them.
        if (end == int(point - out) + 1)
            --end;
        if (end < mantissaEnd) {
            std::memmove(out + end, out + mantissaEnd, std::size_t(length - mantissaEnd));
            length -= mantissaEnd - end;
        }
    }
    // Right-aligned in the channel's field, as before.
    const int width = precision + 4;
    if (length < width) {
        std::memmove(out + (width - length), out, std::size_t(length));
        std::memset(out, ' ', std::size_t(width - length));
        length = width;
    }
    out[length] = '\0';
    return length;
}

QDateTime localTime(double ms)
{
    // floor also puts fractions before the epoch into the right millisecond: -0.5 belongs to -1,
    // not 0.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(ms)), Qt::LocalTime);
}

}  // namespace CSVWriterDetail

namespace CWD = CSVWriterDetail;

// Opens no file yet; the first part is opened by writePending or writeLine.
CSVWriter::CSVWriter(const QString& baseName, QObject* parent)
    : QObject(parent), m_baseName(baseName), m_file(new QFile(this)), m_pending(1, 0)
{
}

// Closes the open part only. Samples still queued are not written here, so a last writePending has
// to come first.
CSVWriter::~CSVWriter()
{
    closePart();
}

// Index 1 and every unknown index give the semicolon. The blank or tab is part of the separator
// and is written to the file.
void CSVWriter::setSeparator(int index)
{
    switch (index) {
    case 0:
        m_separator = QStringLiteral(", ");
        break;
    case 2:
        m_separator = QStringLiteral("\t ");
        break;
    default:
        m_separator = QStringLiteral("; ");
        break;
    }
}

// Set the unit before the size or the time: those setters interpret their argument by the current
// unit and ignore it if it does not fit.
void CSVWriter::setSplitUnit(int unit)
{
    m_splitUnit = unit;
    if (unit == SplitAcquisitionStart)
        m_splitThreshold = 0.0;
}

void CSVWriter::setSplitSize(int size)
{
    if (m_splitUnit >= SplitNone && m_splitUnit <= SplitMegabytes) {
        m_splitThreshold = size;
    } else if (m_splitUnit >= SplitMinutes && m_splitUnit <= SplitTimeOfDay) {
        // For the time-based units the size is a step, not a threshold. -1.0 marks the boundary as
        // not yet known; writeLine computes it from the next sample.
        m_splitSize = size;
        m_splitThreshold = -1.0;
    }
}

void CSVWriter::setSplitTime(const QTime& time)
{
    if (m_splitUnit >= SplitMinutes && m_splitUnit <= SplitTimeOfDay) {
        m_splitTime = time;
        m_splitThreshold = -1.0;
    }
}

// Only queues the sample. No holder of this mutex does file work, so the sender never waits for
// the disk.
void CSVWriter::writeSample(const SignalSample& sample)
{
    QMutexLocker lock(&m_mutex);
    m_pending.appendSample(sample);
}

void CSVWriter::writeBuffer(const XJDataBuffer& buffer)
{
    QMutexLocker lock(&m_mutex);
    m_pending.append(buffer);
}

// Compares what gives a value column its meaning: number of channels, names, units and ranges.
// Array channels, hidden flags and the data rate are left out, so a change in those starts no new
// part.
bool CSVWriter::sameValueMeaning(const ChannelInfos& a, const ChannelInfos& b)
{
    if (a.valueChannelCount() != b.valueChannelCount())
        return false;
    for (int c = 0; c < a.valueChannelCount(); ++c) {
        if (a.channelName(c) != b.channelName(c) || a.channelUnitText(c) != b.channelUnitText(c) ||
            a.originalUnitText(c) != b.originalUnitText(c) || a.rangeMin(c) != b.rangeMin(c) ||
            a.rangeMax(c) != b.rangeMax(c))
            return false;
    }
    return true;
}

void CSVWriter::setChannelInfos(const ChannelInfos& channelInfos)
{
    // Evaluated before m_lastDescription is overwritten. The first description never counts as a
    // change, as there is nothing to compare it with.
    const bool newMeaning = m_headerSource && m_described && !sameValueMeaning(m_lastDescription, channelInfos);
    m_lastDescription = channelInfos;
    m_described = true;
    // The callback runs before the mutex is taken, so it can neither hold up the senders nor lock
    // against them.
    const QList<QStringList> header = newMeaning ? m_headerSource() : QList<QStringList>();
    QMutexLocker lock(&m_mutex);
    // Samples still queued keep the description they came with.
    if (!m_pending.isEmpty() || !m_startMarks.empty() || !header.isEmpty()) {
        // Freezes the queue together with its start marks, which are positions in that queue, and
        // with the hidden arrays valid for it. A header that is not empty makes writePending open
        // a new part behind these samples.
        Segment segment;
        segment.samples = m_pending;
        segment.starts.swap(m_startMarks);
        segment.hiddenArrays = m_hiddenArrays;
        segment.nextHeader = header;
        m_segments.push_back(std::move(segment));
    }
    m_pending.setChannelInfos(channelInfos);
    m_hiddenArrays.clear();
    // The list holds array numbers, not channel positions: with two value channels, a hidden
    // channel at position 3 is stored as 1.
    const int values = channelInfos.valueChannelCount();
    for (int a = 0; a < channelInfos.arrayChannelCount(); ++a) {
        if (channelInfos.isHiddenChannel(values + a))
            m_hiddenArrays.append(a);
    }
}

void CSVWriter::flush()
{
    if (m_stream)
        m_stream->flush();
}

// Estimates the line length from one sample: 40 characters per value, 100 for the time stamps and
// 7 per array byte. Four values without arrays give 260. The buffer only grows, and writeLine
// checks it again for each sample.
void CSVWriter::prepareLineBuffer(const SignalSample& first, std::vector<char>& line)
{
    const std::size_t arrayBytes = first.arrays.isEmpty() ? 0 : std::size_t(first.arrays.first().size());
    const std::size_t size = std::size_t(std::max(0, int(first.valueCount))) * 40 + 100 +
                             arrayBytes * std::size_t(std::max(0, int(first.arrayCount))) * 7;
    if (line.size() < size)
        line.resize(size);
}

void CSVWriter::writeText(const char* text, int length)
{
    if (!m_stream || length <= 0)
        return;
    *m_stream << QLatin1String(text, length);
    // Counts characters since the last flush; writeSamples flushes once enough have gathered.
    m_unflushed += length;
}

// Runs for each part that is opened, so every file carries its own header. The characters count as
// unflushed but not towards the part's size.
void CSVWriter::writeHeader()
{
    if (!m_stream)
        return;
    const QString first =
        QStringLiteral("# Sorvex V") + QCoreApplication::applicationVersion() + QStringLiteral("\r\n");
    *m_stream << first;
    m_unflushed += first.size();
    for (const QStringList& items : qAsConst(m_header)) {
        if (items.isEmpty())
            continue;
        QString text = QStringLiteral("# ");
        for (int i = 0; i < items.size(); ++i) {
            if (i > 0)
                text += m_separator;
            // A line break inside a value (a sensor's answer text) would end
            // the header line and turn the rest into a data line: escaped.
            QString item = items.at(i);
            item.replace(QLatin1Char('\r'), QLatin1String("\\r"));
            item.replace(QLatin1Char('\n'), QLatin1String("\\n"));
            text += item;
        }
        text += QStringLiteral("\r\n");
        *m_stream << text;
        m_unflushed += text.size();
    }
}

bool CSVWriter::openPart()
{
    QString name = m_baseName;
    // An unsplit recording gets the plain name; otherwise part 7 becomes "_0007". The number is
    // used up even if opening fails, so the next attempt tries another name.
    if (m_splitUnit == SplitNone && !m_numbered)
        name += QStringLiteral(".csv");
    else
        name += QStringLiteral("_%1.csv").arg(m_partNumber++, 4, 10, QLatin1Char('0'));
    if (m_file->isOpen())
        m_file->close();
    // The file is opened for appending: one that already exists keeps its content and gets the
    // header and lines behind it.
    m_file->setFileName(name);
    // Text mode adds nothing on this platform; the lines carry CR LF.
    const bool ok = m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    if (ok) {
        emit showStatusMessage(QStringLiteral("Writing to: %1").arg(name), LogInfo, true);
        m_stream = new QTextStream(m_file);
        m_stream->setCodec("UTF-8");
        m_stream->setGenerateByteOrderMark(false);
        // Reset before writeHeader, whose characters already count for the new stream.
        m_unflushed = 0;
        // Lets writeSamples notice that a part was opened inside writeLine or splitAtStart.
        ++m_openedParts;
        writeHeader();
    } else {
        emit showStatusMessage(QStringLiteral("File write failed: %1").arg(name), LogCritical, false);
    }
    m_open = ok;
    return ok;
}

// Leaves the result of the close in m_lastCloseClean and m_lastCloseStatus, because the stream
// that knew it is deleted. With nothing open, m_lastCloseClean ends up false, so callers also
// remember whether a part was open.
void CSVWriter::closePart()
{
    m_lastCloseClean = false;
    if (m_open && m_file->isOpen() && m_stream) {
        // Flushed before the status is read: a write error shows only once the buffered text goes
        // to the file.
        if (m_stream->status() == QTextStream::Ok)
            m_stream->flush();
        m_lastCloseStatus = m_stream->status();
        m_lastCloseClean = m_lastCloseStatus == QTextStream::Ok;
        delete m_stream;
        m_stream = nullptr;
        m_file->close();
    }
    m_open = false;
}

// Takes over the hidden arrays for lines written without the queue. Call it after setChannelInfos
// and before the first writeLine, or the arrays are chosen by an older list.
void CSVWriter::beginDirectLines()
{
    QMutexLocker lock(&m_mutex);
    m_passHiddenArrays = m_hiddenArrays;
}

bool CSVWriter::flushPart()
{
    if (!m_open || !m_stream)
        return false;
    if (m_stream->status() == QTextStream::Ok)
        m_stream->flush();
    m_unflushed = 0;
    return streamOk();
}

// First split time after t. For a sample at 13:20, 10 minutes give 13:30, and 6 hours give 18:00,
// since hours are counted in steps from local midnight. A time of day gives its next occurrence. A
// sample exactly on an hour or day boundary gets the following one.
double CSVWriter::firstBoundary(double t) const
{
    // At least 1: with a step of 0 the hour loop below would never pass t.
    const qint64 size = std::max<qint64>(m_splitSize, 1);
    if (m_splitUnit == SplitMinutes)
        return t + double(size) * 60000.0;
    const QDateTime local = CWD::localTime(t);
    if (m_splitUnit == SplitHours) {
        QDateTime boundary(local.date(), QTime(0, 0), Qt::LocalTime);
        while (double(boundary.toMSecsSinceEpoch()) <= t)
            boundary = boundary.addSecs(size * 3600);
        return double(boundary.toMSecsSinceEpoch());
    }
    QDateTime boundary(local.date(), m_splitTime.isValid() ? m_splitTime : QTime(0, 0), Qt::LocalTime);
    if (double(boundary.toMSecsSinceEpoch()) <= t)
        boundary = boundary.addDays(1);
    return double(boundary.toMSecsSinceEpoch());
}

// Goes on from the last boundary and not from midnight, so 5-hour parts ending at 20:00 continue
// to 01:00.
double CSVWriter::nextBoundary(double boundary) const
{
    const qint64 size = std::max<qint64>(m_splitSize, 1);
    if (m_splitUnit == SplitMinutes)
        return boundary + double(size) * 60000.0;
    const QDateTime local = CWD::localTime(boundary);
    if (m_splitUnit == SplitHours)
        return double(local.addSecs(size * 3600).toMSecsSinceEpoch());
    // Adding a calendar day keeps the local clock time when the day has 23 or 25 hours.
    return double(local.addDays(1).toMSecsSinceEpoch());
}

bool CSVWriter::startNextPart()
{
    if (m_open)
        closePart();
    // An unsplit recording gets here only after a failure. Changing the unit makes openPart choose
    // a numbered name instead of the one that just failed.
    if (m_splitUnit == SplitNone) {
        m_splitUnit = SplitMegabytes;
        m_splitThreshold = CWD::kFallbackPartMegabytes;
    }
    m_partBytes = 0;
    m_partProgress = 0.0;
    // A boundary still at -1.0 stays open until writeLine sees a sample.
    if (m_splitUnit >= SplitMinutes && m_splitUnit <= SplitTimeOfDay && m_splitThreshold != -1.0)
        m_splitThreshold = nextBoundary(m_splitThreshold);
    return openPart();
}

void CSVWriter::onDaqStarted()
{
    QMutexLocker lock(&m_mutex);
    // The mark is the number of samples queued so far, which is the index of the first sample
    // after the start: with 5 queued, the split comes before sample 5.
    m_startMarks.push_back(m_pending.sampleCount());
}

bool CSVWriter::splitAtStart()
{
    // m_partBytes leaves out the header, so a start in a part without lines does not leave a file
    // holding only a header.
    if (m_splitUnit == SplitAcquisitionStart && m_partBytes > 0)
        return splitPart();
    return true;
}

// Builds date, time of day, the time stamp in milliseconds with three decimals, and then the
// values, each behind a separator. Returns the length; the caller must have sized the buffer.
int CSVWriter::writeTimeAndValues(const SignalSample& sample, const QByteArray& separator, char* out)
{
    const double ms = sample.timestamp;
    const int sepLength = separator.size();
    char* p = out;
    formatDateCached(ms, p, m_hourStart, m_dateCache, m_hour);
    // The date and time fields have fixed widths of 10 and 15 characters, and the pointer is
    // advanced by these numbers rather than by a returned length.
    p += 10;
    std::memcpy(p, separator.constData(), std::size_t(sepLength));
    p += sepLength;
    *p = '\0';
    appendTimeOfDay(ms, out, m_hourStart, m_decimalComma, m_hour);
    p += 15;
    std::memcpy(p, separator.constData(), std::size_t(sepLength));
    p += sepLength;
    p += formatDouble(p, ms, 3, m_decimalComma, 0);

    // The smaller of the stated and the stored count, so a short list is not read past its end.
    const int values = std::min(int(sample.valueCount), sample.values.size());
    // Beyond the list the last entry holds, whatever an error value took.
    const int fallback = m_precisions.isEmpty() ? 1 : m_precisions.last();
    for (int i = 0; i < values; ++i) {
        std::memcpy(p, separator.constData(), std::size_t(sepLength));
        p += sepLength;
        const double v = sample.values[i];
        if (v <= CWD::kErrorValueLimit) {
            p += formatDouble(p, v, 0, m_decimalComma, 4);
        } else {
            // With precisions 3 and 4 set, the value at index 5 uses 4.
            const int precision = CWD::clampedPrecision(i < m_precisions.size() ? m_precisions[i] : fallback);
            p += CWD::writeValue(p, v, precision, m_decimalComma);
        }
    }
    return int(p - out);
}

int CSVWriter::writeArrays(const SignalSample& sample, const QByteArray& separator, char* out) const
{
    const int sepLength = separator.size();
    const QByteArray sep = separator + '\0';
    char* p = out;
    // Together with the separator in front of the first array this leaves an empty column between
    // values and arrays.
    std::memcpy(p, separator.constData(), std::size_t(sepLength));
    p += sepLength;
    const int arrays = std::min(int(sample.arrayCount), sample.arrays.size());
    std::uint16_t elements[256];
    for (int a = 0; a < arrays; ++a) {
        // Uses the list belonging to the samples being written; m_hiddenArrays may already
        // describe later ones.
        if (m_passHiddenArrays.contains(a))
            continue;
        std::memcpy(p, separator.constData(), std::size_t(sepLength));
        p += sepLength;
        const SampleBlock& block = sample.arrays.at(a);
        // Two bytes per element; an odd last byte is left out.
        const int count = block.size() / 2;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(block.constData());
        // Converted in blocks that fit the local array: 600 elements go as 256, 256 and 88.
        for (int first = 0; first < count; first += 256) {
            const int n = std::min(256, count - first);
            // Low byte first, whatever the machine.
            for (int k = 0; k < n; ++k)
                elements[k] = std::uint16_t(bytes[2 * (first + k)] | (bytes[2 * (first + k) + 1] << 8));
            p += formatUInt16Values(p, elements, n, sep.constData());
        }
    }
    return int(p - out);
}

// Writes one line, opening or changing the part first if needed. True means no error is known yet;
// as text may still be buffered, only a flush confirms the line.
bool CSVWriter::writeLine(const SignalSample& sample, const QByteArray& separator, std::vector<char>& line)
{
    if (!m_open && !openPart())
        return false;

    switch (m_splitUnit) {
    case SplitLines:
    case SplitMegabytes:
        if (m_partProgress >= m_splitThreshold && !splitPart())
            return false;
        break;
    case SplitMinutes:
    case SplitHours:
    case SplitTimeOfDay:
        if (m_splitThreshold == -1.0)
            m_splitThreshold = firstBoundary(sample.timestamp);
        m_partProgress = sample.timestamp;
        if (m_partProgress >= m_splitThreshold && !splitPart())
            return false;
        break;
    default:
        break;
    }

    std::size_t arrayBytes = 0;
    for (const SampleBlock& block : sample.arrays)
        arrayBytes += std::size_t(block.size());
    // Computed again for this sample because its arrays can be larger than those of the first one.
    const std::size_t needed = std::size_t(std::max(0, int(sample.valueCount))) * 40 + 100 + arrayBytes * 7 +
                               std::size_t(sample.arrays.size() + 2) * 8;
    if (line.size() < needed)
        line.resize(needed);

    if (m_stream) {
        const int length = writeTimeAndValues(sample, separator, line.data());
        writeText(line.data(), length);
        m_partBytes += length;
        // With every array hidden the whole section is dropped, including its leading separator.
        if (std::min(int(sample.arrayCount), sample.arrays.size()) > m_passHiddenArrays.size()) {
            const int arrayLength = writeArrays(sample, separator, line.data());
            writeText(line.data(), arrayLength);
            m_partBytes += arrayLength;
        }
        writeText("\r\n", 2);
        m_partBytes += 2;
    }

    if (m_splitUnit == SplitLines)
        m_partProgress += 1.0;
    else if (m_splitUnit == SplitMegabytes)
        m_partProgress = double(m_partBytes) / CWD::kBytesPerMegabyte;

    return streamOk();
}

// Returns false if the old part did not close cleanly, even though the next may already be open.
// m_closeFailed tells writeSamples of this case.
bool CSVWriter::splitPart()
{
    // Read first, because startNextPart closes the old part and changes m_open.
    const bool wasOpen = m_open;
    startNextPart();
    if (wasOpen && !m_lastCloseClean) {
        // The lines still buffered for the old part did not reach it.
        m_closeFailed = true;
        return false;
    }
    return true;
}

// A missing stream is reported as a failed write; a stream in order gives no message.
void CSVWriter::reportStatus(bool hasStream, QTextStream::Status status)
{
    if (hasStream && status != QTextStream::Ok && status != QTextStream::WriteFailed)
        emit showStatusMessage(QStringLiteral("Error! File write status: %1").arg(int(status)), LogError, false);
    else if (!hasStream || status == QTextStream::WriteFailed)
        emit showStatusMessage(QStringLiteral("Error! File write status: WriteFailed"), LogError, false);
}

// Starts a file with a new header because the channels changed their meaning. Lines and bytes
// count from zero again, while a time boundary stays where it was. False means the old part lost
// text or the new one did not open.
bool CSVWriter::startDescriptionPart(const QList<QStringList>& header)
{
    m_header = header;
    if (m_splitUnit == SplitNone && !m_numbered) {
        // The first part keeps its plain name; the next is the second.
        m_numbered = true;
        m_partNumber = 2;
    }
    const bool wasOpen = m_open;
    closePart();
    const bool clean = !wasOpen || m_lastCloseClean;
    m_partBytes = 0;
    m_partProgress = 0.0;
    return openPart() && clean;
}

// One write pass: segments with earlier descriptions first, then the current queue, so the order
// of arrival is kept.
bool CSVWriter::writePending()
{
    XJDataBuffer local(1, 0);
    std::vector<quint64> starts;
    std::vector<Segment> segments;
    QVector<int> hidden;
    {
        // The lock covers only taking over the queue; samples arriving during the writing wait for
        // the next pass.
        QMutexLocker lock(&m_mutex);
        local = m_pending;
        m_pending.clear();
        starts.swap(m_startMarks);
        segments.swap(m_segments);
        hidden = m_hiddenArrays;
    }
    // Opens the file even if nothing is queued, so a recording without samples still gets its
    // header.
    if (!m_open)
        openPart();
    bool ok = true;
    for (const Segment& segment : segments) {
        m_passHiddenArrays = segment.hiddenArrays;
        // The call stands on the left of && so that a failure in one segment does not skip the
        // following ones.
        ok = writeSamples(segment.samples, segment.starts) && ok;
        if (!segment.nextHeader.isEmpty() && !startDescriptionPart(segment.nextHeader)) {
            reportStatus(true, m_lastCloseStatus);
            // If only the close of the old part failed and the new one is open, the recording goes
            // on.
            ok = m_open && ok;
        }
    }
    m_passHiddenArrays = hidden;
    return writeSamples(local, starts) && ok;
}

// Writes one queue with its start marks. False means no further part could be opened.
bool CSVWriter::writeSamples(const XJDataBuffer& local, const std::vector<quint64>& starts)
{
    const quint64 n = local.sampleCount();
    std::size_t nextStart = 0;
    if (n == 0) {
        // Starts without samples still split, and text left from before is flushed.
        for (; nextStart < starts.size(); ++nextStart)
            splitAtStart();
        if (streamOk())
            m_stream->flush();
        return true;
    }

    std::vector<char> line;
    prepareLineBuffer(local[0], line);
    const QByteArray separator = m_separator.toUtf8();

    // Samples from `safe` on are not known to be in a file yet: after a
    // failure they go to the next part.
    quint64 safe = 0;
    // A value that safe cannot reach, standing for no retry so far.
    quint64 lastRetry = std::numeric_limits<quint64>::max();
    quint64 i = 0;
    while (true) {
        bool ok = true;
        for (; i < n; ++i) {
            const int partsBefore = m_openedParts;
            // A retry starts again behind the starts already split at.
            while (ok && nextStart < starts.size() && starts[nextStart] <= i) {
                ok = splitAtStart();
                if (ok)
                    ++nextStart;
            }
            if (ok)
                ok = writeLine(local[i], separator, line);
            // The part changed while handling sample i and the old one closed cleanly, so
            // everything before i is in a file.
            if (ok && m_openedParts != partsBefore && m_lastCloseClean)
                safe = i;
            if (ok && m_unflushed >= CWD::kFlushCharacters) {
                m_stream->flush();
                m_unflushed = 0;
                ok = streamOk();
                if (ok)
                    safe = i + 1;
            }
            if (!ok)
                break;
        }
        // Marks behind the last sample, such as a start that came after all queued samples.
        while (ok && nextStart < starts.size()) {
            ok = splitAtStart();
            if (ok)
                ++nextStart;
        }
        if (ok && streamOk()) {
            m_stream->flush();
            m_unflushed = 0;
            if (streamOk())
                return true;
        }
        bool opened = false;
        if (m_closeFailed) {
            // A split already opened the next part.
            m_closeFailed = false;
            reportStatus(true, m_lastCloseStatus);
            // The next part is normally open already; another startNextPart would leave it behind
            // with only a header.
            opened = m_open || startNextPart();
        } else {
            reportStatus(m_stream != nullptr, m_stream ? m_stream->status() : QTextStream::Ok);
            opened = startNextPart();
        }
        // Nowhere to write, or the same samples failed in a fresh part too.
        if (!opened || safe == lastRetry) {
            emit showStatusMessage(QStringLiteral("Error! %1 samples were not written").arg(n - safe), LogError, false);
            // True with samples lost means a new part is open and later samples can still be
            // recorded; CSVWorker ends the recording on false.
            return opened;
        }
        lastRetry = safe;
        // Goes back to the first unconfirmed sample. With 100 samples, safe at 60 and a failure at
        // 85, samples 60 to 84 are written again, and some may also stand in the old part. A
        // second failure with safe still at 60 gives up and reports 40; progress beyond 60 allows
        // another try.
        i = safe;
    }
}
