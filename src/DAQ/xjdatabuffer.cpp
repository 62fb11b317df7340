/*
 * Stores samples by column: one vector of time stamps, one of doubles per value channel and one
 * list of blocks per array channel. Dropping old samples is done in two stages: advance moves read
 * positions, and compact later erases the storage in front of them. Each value column has a read
 * offset of its own because compaction usually trims one column per call, while blocks share the
 * positions of the time stamps. Sample i is thus time stamp m_readOffset + i and column entry
 * m_channelReadOffsets[c] + i. The mutex and the hold count let a reader keep compaction from
 * shifting stored positions.
 */
#include "DAQ/xjdatabuffer.h"

#include <QDebug>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcXJDataBuffer, "Sorvex.XJDataBuffer")

namespace XJDataBufferDetail {

constexpr quint64 kMemoryBudgetBytes = 3000000000ull;
// A value at or below this never replaces the running minimum in appendMinMaxPoints.
constexpr double kErrorValueLimit = -1e10;

// Appends count values of source from position from; what the source lacks
// is filled with zeros so that the columns stay aligned with the time stamps.
void appendValues(std::vector<double>& target, const std::vector<double>& source, std::size_t from, std::size_t count)
{
    // From a source of 5 values, position 3 and a count of 4 give 2 copied values and 2 zeros.
    const std::size_t available = from < source.size() ? std::min(source.size() - from, count) : 0;
    target.insert(target.end(), source.begin() + std::ptrdiff_t(from),
                  source.begin() + std::ptrdiff_t(from + available));
    if (available < count)
        target.resize(target.size() + (count - available), 0.0);
}

// Writes a block to position of list: over the block held there, or at the
// end after padding with empty blocks.
void putBlock(QList<SampleBlock>& list, int position, const SampleBlock& block)
{
    while (list.size() < position)
        list.append(SampleBlock());
    // A list can be longer than the time stamps, because removeFront leaves some blocks behind.
    // The sample's position therefore decides where its block goes, not the length of the list.
    if (list.size() > position) {
        SampleBlock& target = list[position];
        target.clear();
        target.append(block.constData(), block.size());
    } else {
        list.append(block);
    }
}

}  // namespace XJDataBufferDetail

namespace XDB = XJDataBufferDetail;

// Negative counts give no columns, while the description receives the arguments unchanged.
XJDataBuffer::XJDataBuffer(int valueChannels, int arrayChannels)
    : m_sampleVec(std::size_t(qMax(valueChannels, 0))),
      m_channelReadOffsets(std::size_t(qMax(valueChannels, 0)), 0),
      m_channelInfos(valueChannels, 0.0, QString(), arrayChannels)
{
    const int arrays = qMax(arrayChannels, 0);
    m_arrays.reserve(arrays);
    m_arrays.resize(arrays);
}

// The hold count is not taken over: a hold concerns the storage of the buffer it was taken on, and
// the copy has its own storage and mutex.
XJDataBuffer::XJDataBuffer(const XJDataBuffer& other)
    : m_readOffset(other.m_readOffset),
      m_timeWindowSecs(other.m_timeWindowSecs),
      m_maxSampleCount(other.m_maxSampleCount),
      m_timestamps(other.m_timestamps),
      m_sampleVec(other.m_sampleVec),
      m_channelReadOffsets(other.m_channelReadOffsets),
      m_arrays(other.m_arrays),
      m_channelInfos(other.m_channelInfos)
{
}

XJDataBuffer::XJDataBuffer(XJDataBuffer&& other) noexcept
    : m_readOffset(other.m_readOffset),
      m_timeWindowSecs(other.m_timeWindowSecs),
      m_maxSampleCount(other.m_maxSampleCount),
      m_timestamps(std::move(other.m_timestamps)),
      m_sampleVec(std::move(other.m_sampleVec)),
      m_channelReadOffsets(std::move(other.m_channelReadOffsets)),
      m_arrays(std::move(other.m_arrays)),
      m_channelInfos(other.m_channelInfos),
      m_holdCount(other.m_holdCount)
{
    // The moved-from containers are in no particular state and the old read offset would point
    // into them, so everything is set back to empty. The description was copied, not moved,
    // because the column count is taken from it next.
    other.clear();
    // The source starts again with the empty columns of its description.
    const std::size_t columns = std::size_t(qMax(other.m_channelInfos.valueChannelCount(), 0));
    other.m_sampleVec.assign(columns, std::vector<double>());
    other.m_channelReadOffsets.assign(columns, 0);
}

// The argument is already a copy or a moved buffer, so exchanging contents completes the
// assignment, and the old contents go away with the argument.
XJDataBuffer& XJDataBuffer::operator=(XJDataBuffer other)
{
    swap(other);
    return *this;
}

XJDataBuffer::~XJDataBuffer() = default;

void XJDataBuffer::swap(XJDataBuffer& other)
{
    // Locking one mutex twice in the same thread would be undefined.
    if (&other == this)
        return;
    // Taking both mutexes in one step avoids a deadlock when two threads swap the same pair in
    // opposite order. The hold counts are not exchanged; each stays with its buffer object.
    std::scoped_lock lock(m_mutex, other.m_mutex);
    m_timestamps.swap(other.m_timestamps);
    m_sampleVec.swap(other.m_sampleVec);
    m_channelReadOffsets.swap(other.m_channelReadOffsets);
    m_arrays.swap(other.m_arrays);
    std::swap(m_readOffset, other.m_readOffset);
    std::swap(m_maxSampleCount, other.m_maxSampleCount);
    ChannelInfos mine(m_channelInfos);
    m_channelInfos = std::move(other.m_channelInfos);
    other.m_channelInfos = std::move(mine);
}

quint64 XJDataBuffer::memoryLimitedSampleCount() const
{
    const int arrayChannels = m_channelInfos.arrayChannelCount();
    // Assumed block size until a first block is stored; after that the first block of the first
    // array channel stands for all of them.
    quint64 blockBytes = 16;
    if (arrayChannels > 0 && !m_arrays.isEmpty() && !m_arrays.first().isEmpty())
        blockBytes = quint64(m_arrays.first().first().size());
    // The time stamp counts as one more column. Nine value channels without arrays take 80 bytes
    // per sample, which allows 37,500,000 samples.
    const quint64 bytesPerSample = blockBytes * quint64(arrayChannels) + quint64(m_sampleVec.size() + 1) * 8;
    return qMin<quint64>(XDB::kMemoryBudgetBytes / bytesPerSample, 2147483647ull);
}

// Drops all samples, then gives the buffer the columns of the new description. The surplus
// capacity of the outer containers is released, and all read offsets start again at zero.
void XJDataBuffer::setChannelInfos(const ChannelInfos& channelInfos)
{
    clear();
    m_channelInfos = channelInfos;
    const std::size_t values = std::size_t(qMax(m_channelInfos.valueChannelCount(), 0));
    m_sampleVec.resize(values);
    m_sampleVec.shrink_to_fit();
    m_arrays.resize(m_channelInfos.arrayChannelCount());
    m_arrays.squeeze();
    m_channelReadOffsets.assign(values, 0);
}

// Changes the number of value columns under samples already stored; the description is left alone.
// Surplus columns are lost with their values.
void XJDataBuffer::resizeValueColumns(int count)
{
    const std::size_t before = m_sampleVec.size();
    const std::size_t after = std::size_t(qMax(count, 0));
    m_sampleVec.resize(after);
    m_channelReadOffsets.resize(after, 0);
    // A new column has read offset 0, so it needs zeros for the unread samples alone, not for
    // those dropped but still stored.
    const std::size_t unread = std::size_t(sampleCount());
    for (std::size_t c = before; c < after; ++c)
        m_sampleVec[c].assign(unread, 0.0);
}

double XJDataBuffer::firstTimestamp() const
{
    return isEmpty() ? 0.0 : m_timestamps[std::size_t(m_readOffset)];
}

// Answers from the storage, not from the unread samples: after advance has dropped everything it
// still gives the newest time until the front is erased.
double XJDataBuffer::lastTimestamp() const
{
    return m_timestamps.empty() ? 0.0 : m_timestamps.back();
}

double XJDataBuffer::timestampAt(quint64 index) const
{
    return index < sampleCount() ? m_timestamps[std::size_t(m_readOffset + index)] : 0.0;
}

// Assembles one row from the columns. An index past the end gives a zeroed sample of the requested
// shape instead of an error, and a channel the buffer lacks reads as zero or as an empty block.
SignalSample XJDataBuffer::buildSample(quint64 index, int valueCount, int arrayCount, bool logFailures) const
{
    const quint64 position = m_readOffset + index;
    if (position >= quint64(m_timestamps.size()))
        return SignalSample(valueCount, arrayCount);
    // Created without arrays to avoid filling zero blocks that are replaced below; the array count
    // is therefore set by hand.
    SignalSample sample(valueCount, 0);
    sample.arrayCount = arrayCount;
    sample.timestamp = m_timestamps[std::size_t(position)];
    const int columns = qMin(valueCount, int(m_sampleVec.size()));
    for (int c = 0; c < columns; ++c) {
        const std::vector<double>& column = m_sampleVec[std::size_t(c)];
        // After 100 samples were removed from the front, a column not yet trimmed has offset 100
        // while m_readOffset is 0: index 5 is then time stamp 5 but column entry 105.
        const quint64 at = m_channelReadOffsets[std::size_t(c)] + index;
        if (quint64(column.size()) > at) {
            sample.values[c] = column[std::size_t(at)];
        } else if (logFailures) {
            qCCritical(lcXJDataBuffer).noquote()
                << "XJDataBuffer::operator[] failed! m_sampleVec[i].size():" << column.size() << "offsetPos: " << at;
        }
    }
    sample.arrays.reserve(arrayCount);
    for (int a = 0; a < arrayCount; ++a) {
        if (a < m_arrays.size() && quint64(m_arrays.at(a).size()) > position)
            sample.arrays.append(m_arrays.at(a).at(int(position)));
        else
            sample.arrays.append(SampleBlock());
    }
    return sample;
}

SignalSample XJDataBuffer::operator[](quint64 index) const
{
    return buildSample(index, int(m_sampleVec.size()), m_arrays.size(), true);
}

SignalSample XJDataBuffer::sampleAt(quint64 index) const
{
    return buildSample(index, int(m_sampleVec.size()), m_arrays.size(), false);
}

// Refills the caller's sample, so that one object can serve many calls. Its value container may
// stay longer than valueCount, which is what tells how many entries are meant.
bool XJDataBuffer::getLatestSample(SignalSample& sample) const
{
    if (isEmpty())
        return false;
    const int valueCount = m_channelInfos.valueChannelCount();
    sample.valueCount = valueCount;
    sample.timestamp = m_timestamps.back();
    if (sample.values.size() < valueCount)
        sample.values.resize(valueCount);
    const int columns = qMin(int(m_sampleVec.size()), valueCount);
    for (int c = 0; c < columns; ++c) {
        const std::vector<double>& column = m_sampleVec[std::size_t(c)];
        sample.values[c] = column.empty() ? 0.0 : column.back();
    }
    for (int c = columns; c < valueCount; ++c)
        sample.values[c] = 0.0;
    sample.arrayCount = m_arrays.size();
    // The newest sample's block: lists may hold spare blocks behind it.
    const int newest = int(m_timestamps.size()) - 1;
    for (int a = 0; a < m_arrays.size(); ++a) {
        const QList<SampleBlock>& list = m_arrays.at(a);
        if (list.isEmpty())
            continue;
        // A list that ends before the newest sample answers with its last block.
        const SampleBlock& block = list.size() > newest ? list.at(newest) : list.last();
        if (a < sample.arrays.size()) {
            SampleBlock& target = sample.arrays[a];
            target.clear();
            target.append(block.constData(), block.size());
        } else {
            sample.arrays.append(block);
        }
    }
    return true;
}

XJDataBuffer::const_iterator XJDataBuffer::begin() const
{
    return const_iterator(*this, 0);
}

XJDataBuffer::const_iterator XJDataBuffer::end() const
{
    return const_iterator(*this, sampleCount());
}

// The shape of the samples comes from the description, whereas operator[] and sampleAt go by the
// columns present.
XJDataBuffer::const_iterator::const_iterator(const XJDataBuffer& buffer, quint64 index)
    : m_buffer(&buffer),
      m_index(difference_type(index)),
      m_valueCount(buffer.m_channelInfos.valueChannelCount()),
      m_arrayCount(buffer.m_channelInfos.arrayChannelCount())
{
}

SignalSample XJDataBuffer::const_iterator::operator*() const
{
    return m_buffer->buildSample(quint64(m_index), m_valueCount, m_arrayCount, false);
}

// Takes over the unread samples of other, whose column count replaces the one here; an empty
// source changes nothing. The source has to be a different buffer, since a vector cannot insert a
// range of itself.
void XJDataBuffer::append(const XJDataBuffer& other)
{
    const std::size_t n = std::size_t(other.sampleCount());
    if (n == 0)
        return;
    // Read before the time stamps grow, because the blocks of the new samples start at this
    // position.
    const int firstNew = int(m_timestamps.size());
    const std::size_t sourceColumns = other.m_sampleVec.size();
    if (m_sampleVec.size() != sourceColumns)
        resizeValueColumns(int(sourceColumns));

    XDB::appendValues(m_timestamps, other.m_timestamps, std::size_t(other.m_readOffset), n);
    for (std::size_t c = 0; c < sourceColumns; ++c) {
        const std::size_t from = c < other.m_channelReadOffsets.size() ? std::size_t(other.m_channelReadOffsets[c]) : 0;
        XDB::appendValues(m_sampleVec[c], other.m_sampleVec[c], from, n);
    }

    if (m_arrays.size() < other.m_arrays.size())
        m_arrays.resize(other.m_arrays.size());
    for (int a = 0; a < other.m_arrays.size(); ++a) {
        const QList<SampleBlock>& source = other.m_arrays.at(a);
        QList<SampleBlock>& target = m_arrays[a];
        for (std::size_t k = 0; k < n; ++k) {
            const int from = int(other.m_readOffset + k);
            XDB::putBlock(target, firstNew + int(k), from < source.size() ? source.at(from) : SampleBlock());
        }
    }
}

// Here start is a stored position as the time searches return it, not an index among the unread
// samples. The range is cut at the end of the storage, and the result tells how many samples were
// appended.
quint64 XJDataBuffer::appendRange(const XJDataBuffer& other, quint64 count, quint64 start)
{
    const quint64 stored = quint64(other.m_timestamps.size());
    if (other.isEmpty() || start >= stored)
        return 0;
    count = qMin(count, stored - start);
    if (count == 0)
        return 0;
    const std::size_t n = std::size_t(count);
    const int firstNew = int(m_timestamps.size());
    const std::size_t sourceColumns = other.m_sampleVec.size();
    if (m_sampleVec.size() != sourceColumns)
        resizeValueColumns(int(sourceColumns));

    XDB::appendValues(m_timestamps, other.m_timestamps, std::size_t(start), n);
    // A stored position maps into each column by that column's read rule.
    for (std::size_t c = 0; c < sourceColumns; ++c) {
        const qint64 offset = c < other.m_channelReadOffsets.size() ? qint64(other.m_channelReadOffsets[c]) : 0;
        // With m_readOffset 10, column offset 60 and start 15 the sample is the unread one with
        // index 5, so its value is at 65. The clamp below covers a column that does not reach back
        // as far as start.
        const qint64 from = qint64(start) + offset - qint64(other.m_readOffset);
        XDB::appendValues(m_sampleVec[c], other.m_sampleVec[c], std::size_t(qMax<qint64>(from, 0)), n);
    }
    if (m_arrays.size() < other.m_arrays.size())
        m_arrays.resize(other.m_arrays.size());
    for (int a = 0; a < other.m_arrays.size(); ++a) {
        const QList<SampleBlock>& source = other.m_arrays.at(a);
        for (std::size_t k = 0; k < n; ++k) {
            const int from = int(start + k);
            XDB::putBlock(m_arrays[a], firstNew + int(k), from < source.size() ? source.at(from) : SampleBlock());
        }
    }
    return count;
}

void XJDataBuffer::appendSample(const SignalSample& sample)
{
    // The declared count is bounded by the values really held, so a mismatched sample cannot cause
    // a read past its end.
    const int valueCount = qBound(0, int(sample.valueCount), sample.values.size());
    if (int(m_sampleVec.size()) != valueCount)
        resizeValueColumns(valueCount);
    for (int c = 0; c < valueCount; ++c)
        m_sampleVec[std::size_t(c)].push_back(sample.values[c]);
    const int arrayCount = qBound(0, int(sample.arrayCount), sample.arrays.size());
    if (arrayCount > m_arrays.size())
        m_arrays.resize(arrayCount);
    const int position = int(m_timestamps.size());
    for (int a = 0; a < arrayCount; ++a)
        XDB::putBlock(m_arrays[a], position, sample.arrays.at(a));
    // Pushed last, because resizeValueColumns and the block position both count the samples before
    // this one.
    m_timestamps.push_back(sample.timestamp);
}

// Removes the samples but keeps the value columns with their capacity. The array channels go
// altogether and come back with the next append or description.
void XJDataBuffer::clear()
{
    m_timestamps.clear();
    for (std::vector<double>& column : m_sampleVec)
        column.clear();
    m_readOffset = 0;
    std::fill(m_channelReadOffsets.begin(), m_channelReadOffsets.end(), 0);
    for (QList<SampleBlock>& list : m_arrays)
        list.clear();
    m_arrays.clear();
    m_nextCompactChannel = 0;
}

// Drops the oldest samples by moving the read positions alone. The storage stays as it is until a
// compaction, so the cost depends on the number of channels and not on the samples.
void XJDataBuffer::advance(quint64 count)
{
    // The column positions move by the samples actually dropped: moving them
    // further would read later samples from the wrong places.
    const quint64 dropped = qMin(count, sampleCount());
    m_readOffset += dropped;
    for (quint64& offset : m_channelReadOffsets)
        offset += dropped;
}

// Reduces a stretch of one channel to two points per time bin, its minimum and maximum in the
// order they occurred, so that a curve keeps its peaks at any zoom. Like the searches, it takes
// start as a stored position. The points are added to what the vector already holds.
void XJDataBuffer::appendMinMaxPoints(int channel, QVector<QPointF>& points, double binWidth, quint64 start,
                                      quint64 count) const
{
    if (count < 1 || channel < 0 || channel >= int(m_sampleVec.size()) || start >= quint64(m_timestamps.size()) ||
        !(binWidth > 0.0))
        return;
    const std::vector<double>& column = m_sampleVec[std::size_t(channel)];
    const qint64 shift = qint64(m_channelReadOffsets[std::size_t(channel)]) - qint64(m_readOffset);
    const qint64 firstValue = qint64(start) + shift;
    if (firstValue < 0 || firstValue >= qint64(column.size()))
        return;
    // Bounded by the request, the time stamps and the column, whichever ends first.
    const qint64 n = qMin<qint64>(qMin<qint64>(qint64(count), qint64(m_timestamps.size()) - qint64(start)),
                                  qint64(column.size()) - firstValue);
    const double* times = m_timestamps.data() + start;
    const double* values = column.data() + firstValue;
    const double reciprocal = 1.0 / binWidth;

    double t = times[0];
    double v = values[0];
    // Bins end at multiples of the width and include their end: with a width of 10 a first time of
    // 12 gives 20, and a sample at exactly 20 still belongs to that bin.
    double binEnd = std::ceil(t * reciprocal) * binWidth;
    double minimum = v;
    double maximum = v;
    double minimumTime = t;
    double maximumTime = t;
    double previous = v;
    // The loop looks one sample ahead: t and v already belong to the next sample when the bin is
    // closed. With a width of 10, the pairs (11, 3), (14, 9), (19, 1) and (23, 5) give (14, 9),
    // (19, 1) and then (23, 5) twice.
    for (qint64 k = 0; k < n; ++k) {
        if (v < minimum && v > XDB::kErrorValueLimit) {
            minimum = v;
            minimumTime = t;
        }
        if (v > maximum) {
            maximum = v;
            maximumTime = t;
        }
        // The last value of a bin stands in for a bin of error values only;
        // the final bin's is the final sample's.
        previous = v;
        const bool last = k == n - 1;
        if (!last) {
            t = times[k + 1];
            v = values[k + 1];
        }
        if (t <= binEnd && !last)
            continue;
        // Computed from the next sample's time, so bins without samples are skipped and add no
        // points.
        binEnd = std::ceil(t * reciprocal) * binWidth;
        // Still the start value set below, so the bin held no usable minimum.
        if (minimum > 1.1e300)
            minimum = previous;
        if (minimumTime >= maximumTime) {
            points.append(QPointF(maximumTime, maximum));
            points.append(QPointF(minimumTime, minimum));
        } else {
            points.append(QPointF(minimumTime, minimum));
            points.append(QPointF(maximumTime, maximum));
        }
        // An error value must not start as the minimum, as no real value could get below it. The
        // huge number gives way to the first good value. The maximum needs no such care, because
        // good values exceed the error value.
        minimum = v <= XDB::kErrorValueLimit ? 1.2e300 : v;
        maximum = v;
        minimumTime = t;
        maximumTime = t;
    }
}

// Holds are counted, so several readers can overlap. The lock waits for a removal in progress;
// afterwards compaction erases nothing until each hold is returned, although it may still advance
// the read position.
void XJDataBuffer::blockCompaction()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_holdCount;
}

void XJDataBuffer::unblockCompaction()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A surplus release is ignored, so the count cannot go negative and block compaction for good.
    if (m_holdCount > 0)
        --m_holdCount;
}

int XJDataBuffer::holdCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holdCount;
}

SignalSampleSink::~SignalSampleSink() = default;

// The default reduces a block to its newest sample, which suits a sink that shows the current
// value. A sink that needs every sample has to override it.
void SignalSampleSink::writeBuffer(const XJDataBuffer& buffer)
{
    if (buffer.isEmpty())
        return;
    SignalSample sample;
    if (buffer.getLatestSample(sample))
        writeSample(sample);
}

void SignalSampleSink::flush() {}

namespace XJDataBufferDetail {

// Bounds one advance allocation: 30 million doubles are 240 MB for each column. Appending beyond
// it still works, as the vectors grow by themselves.
constexpr quint64 kMaxReserve = 30000000ull;
// Stays below the int range, which the block lists need because their positions are cast to int.
constexpr quint64 kMaxSampleLimit = 1000000000ull;

}  // namespace XJDataBufferDetail

void XJDataBuffer::reserveStored(std::size_t count)
{
    m_timestamps.reserve(count);
    for (std::vector<double>& column : m_sampleVec)
        column.reserve(count);
    for (QList<SampleBlock>& list : m_arrays)
        list.reserve(int(qMin<std::size_t>(count, std::size_t(INT_MAX))));
}

void XJDataBuffer::reserve(quint64 count)
{
    reserveStored(std::size_t(qMin(count, XDB::kMaxReserve)));
}

// Counts from the stored time stamps, including dropped ones that still occupy room.
void XJDataBuffer::reserveAdditional(quint64 count)
{
    reserveStored(m_timestamps.size() + std::size_t(qMin(count, XDB::kMaxReserve)));
}

// The count is one of stored positions, and the read offsets are not moved. New entries are zero
// or empty blocks; when shrinking, surplus blocks stay in their lists as spares.
void XJDataBuffer::resize(quint64 count)
{
    const std::size_t n = std::size_t(count);
    m_timestamps.resize(n, 0.0);
    for (std::vector<double>& column : m_sampleVec)
        column.resize(n, 0.0);
    for (QList<SampleBlock>& list : m_arrays) {
        while (quint64(list.size()) < count)
            list.append(SampleBlock());
    }
}

// Overwrites an unread sample in place and returns false past the end. Channels the new sample
// does not provide keep their old content. The time order is not checked, though the searches rely
// on it.
bool XJDataBuffer::replaceSample(quint64 index, const SignalSample& sample)
{
    if (index >= sampleCount())
        return false;
    const std::size_t position = std::size_t(m_readOffset + index);
    m_timestamps[position] = sample.timestamp;
    const int values = qMin(int(m_sampleVec.size()), qBound(0, int(sample.valueCount), sample.values.size()));
    for (int c = 0; c < values; ++c) {
        std::vector<double>& column = m_sampleVec[std::size_t(c)];
        const quint64 at = m_channelReadOffsets[std::size_t(c)] + index;
        if (at < quint64(column.size()))
            column[std::size_t(at)] = sample.values[c];
    }
    const int arrays = qMin(m_arrays.size(), qBound(0, int(sample.arrayCount), sample.arrays.size()));
    for (int a = 0; a < arrays; ++a) {
        if (quint64(m_arrays[a].size()) > position)
            m_arrays[a][int(position)] = sample.arrays.at(a);
    }
    return true;
}

void XJDataBuffer::resetChannels(int valueChannels)
{
    clear();
    m_channelInfos = ChannelInfos(valueChannels, 0.0, QString(), 0);
    const std::size_t n = std::size_t(qMax(valueChannels, 0));
    m_sampleVec.resize(n);
    m_channelReadOffsets.assign(n, 0);
}

// Drops the oldest samples at once when the new limit is exceeded. In time window mode the limit
// is merely stored here.
void XJDataBuffer::setMaxSampleCount(quint64 count)
{
    m_maxSampleCount = qMin(count, XDB::kMaxSampleLimit);
    if (!m_timeWindowMode && sampleCount() > m_maxSampleCount)
        advance(sampleCount() - m_maxSampleCount);
}

// Binary search over the unread samples, so the time stamps must not decrease. The result is a
// stored position, or the stored size if no sample qualifies. For 10, 20, 20, 30 and t = 20 this
// gives 1, and firstStoredAbove gives 3.
std::size_t XJDataBuffer::firstStoredNotBelow(double t) const
{
    return std::size_t(std::lower_bound(m_timestamps.begin() + std::ptrdiff_t(m_readOffset), m_timestamps.end(), t) -
                       m_timestamps.begin());
}

std::size_t XJDataBuffer::firstStoredAbove(double t) const
{
    return std::size_t(std::upper_bound(m_timestamps.begin() + std::ptrdiff_t(m_readOffset), m_timestamps.end(), t) -
                       m_timestamps.begin());
}

void XJDataBuffer::dropTimeSpan(double spanMs)
{
    if (isEmpty() || !(spanMs > 0.0))
        return;
    // The end of the span is included: with samples at 0, 10, 20 and 30 a span of 20 drops three
    // of them.
    const std::size_t end = firstStoredAbove(firstTimestamp() + spanMs);
    advance(quint64(end) - m_readOffset);
}

// Lowers the sample limit to what the memory budget allows and never raises it again. The
// allowance can shrink while running, since it depends on the size of the first block.
void XJDataBuffer::applyMemoryLimit()
{
    const quint64 capacity = memoryLimitedSampleCount();
    if (capacity >= m_maxSampleCount)
        return;
    m_maxSampleCount = qMin(capacity, XDB::kMaxSampleLimit);
    if (!m_timeWindowMode && sampleCount() > m_maxSampleCount)
        advance(sampleCount() - m_maxSampleCount);
}

// Erases the first stored samples for good. The caller holds the mutex and has already moved each
// column's offset past the removed samples, as trimming goes by these offsets.
void XJDataBuffer::removeFront(std::size_t removed)
{
    m_timestamps.erase(m_timestamps.begin(), m_timestamps.begin() + std::ptrdiff_t(removed));

    auto trim = [this](std::size_t c) {
        quint64& pending = m_channelReadOffsets[c];
        if (pending == 0)
            return;
        std::vector<double>& column = m_sampleVec[c];
        if (pending >= quint64(column.size()))
            column.clear();
        else
            column.erase(column.begin(), column.begin() + std::ptrdiff_t(pending));
        pending = 0;
    };
    const int columns = int(m_sampleVec.size());
    if (columns > 0) {
        // The columns take turns, one per call, which spreads the cost of shifting long vectors. A
        // call that removes nothing still trims the next column in line.
        m_nextCompactChannel = m_nextCompactChannel + 1 >= columns ? 0 : m_nextCompactChannel + 1;
        // Compares what is left with what was removed: 100 of 1000 leaves 900 and trims one
        // column, while 600 of 1000 leaves 400 and trims them all.
        if (m_timestamps.size() >= removed) {
            trim(std::size_t(m_nextCompactChannel));
        } else {
            // More than half was dropped: trimming everything now is cheaper.
            m_nextCompactChannel = 0;
            for (int c = 0; c < columns; ++c)
                trim(std::size_t(c));
        }
    }
    if (removed >= 1) {
        for (QList<SampleBlock>& list : m_arrays) {
            // Shorter lists keep their blocks for reuse by later appends.
            if (std::size_t(list.size()) > removed)
                list.erase(list.begin(), list.begin() + int(removed));
        }
    }
    // The time stamps now start at the first unread sample; columns not trimmed yet are read
    // through their own offsets.
    m_readOffset = 0;
}

// Enforces the sample limit and then releases storage. With force the count rule is also used in
// time window mode, in place of the window.
void XJDataBuffer::compact(bool force)
{
    if (m_timeWindowMode && !force) {
        compactByTime();
        return;
    }
    if (sampleCount() > m_maxSampleCount)
        advance(sampleCount() - m_maxSampleCount);
    applyMemoryLimit();

    // Does not wait: if the mutex is busy or a hold is active, the dropped samples simply stay
    // stored, and a later call erases them through the read offset.
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || m_holdCount != 0)
        return;
    removeFront(std::size_t(m_readOffset));
}

void XJDataBuffer::compactByTime()
{
    applyMemoryLimit();
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || m_holdCount != 0)
        return;
    const std::size_t stored = m_timestamps.size();
    if (stored < 10)
        return;
    // With a window of 60 s and a newest time of 100000 ms the limit is 40000; a sample at exactly
    // 40000 stays.
    const double limit = m_timestamps.back() - double(m_timeWindowSecs) * 1000.0;
    std::size_t n =
        std::size_t(std::lower_bound(m_timestamps.begin(), m_timestamps.end(), limit) - m_timestamps.begin());
    // Samples already dropped by advance go too, even if the window would still cover them.
    n = qMax(n, std::size_t(m_readOffset));
    const std::size_t capacity = std::size_t(memoryLimitedSampleCount());
    // The memory budget overrides the window: only the newest samples that fit are kept.
    if (stored - n > capacity)
        n = stored - capacity;
    // The column offsets already cover the samples before m_readOffset, so only the rest is added:
    // with m_readOffset 20 and n 50 each grows by 30. Adding n would skip 20 unread values.
    const quint64 extra = quint64(n) - m_readOffset;
    for (quint64& pending : m_channelReadOffsets)
        pending += extra;
    removeFront(n);
}

// Copies a range of unread samples into a buffer of its own, with all read offsets at zero. A
// range past the end is shortened, possibly to an empty buffer that still has the channels.
XJDataBuffer XJDataBuffer::mid(quint64 first, quint64 count) const
{
    const quint64 held = sampleCount();
    // The whole range is a plain copy, which also carries dropped samples still in storage and the
    // offsets that skip them.
    if (held == 0 || (first == 0 && count == held))
        return XJDataBuffer(*this);
    first = qMin(first, held);
    count = qMin(count, held - first);

    XJDataBuffer result(0, 0);
    result.m_channelInfos = m_channelInfos;
    result.m_maxSampleCount = m_maxSampleCount;
    result.m_timeWindowSecs = m_timeWindowSecs;
    result.m_timeWindowMode = true;
    const std::size_t from = std::size_t(m_readOffset + first);
    const std::size_t n = std::size_t(count);
    result.m_timestamps.assign(m_timestamps.begin() + std::ptrdiff_t(from),
                               m_timestamps.begin() + std::ptrdiff_t(from + n));
    result.m_sampleVec.resize(m_sampleVec.size());
    result.m_channelReadOffsets.assign(m_sampleVec.size(), 0);
    for (std::size_t c = 0; c < m_sampleVec.size(); ++c)
        XDB::appendValues(result.m_sampleVec[c], m_sampleVec[c], std::size_t(m_channelReadOffsets[c] + first), n);
    result.m_arrays.resize(m_arrays.size());
    for (int a = 0; a < m_arrays.size(); ++a) {
        const QList<SampleBlock>& list = m_arrays.at(a);
        QList<SampleBlock>& target = result.m_arrays[a];
        // A list that ends early is not padded; buildSample reads the missing blocks as empty.
        for (std::size_t k = 0; k < n && int(from + k) < list.size(); ++k)
            target.append(list.at(int(from + k)));
    }
    return result;
}

// Gives the nearest time strictly before t, or the first unread one if there is none. With 10, 20
// and 30, both 20 and 5 give 10. An empty buffer answers -1.
double XJDataBuffer::timestampBefore(double t) const
{
    if (isEmpty())
        return -1.0;
    const std::size_t at = firstStoredNotBelow(t);
    return at == std::size_t(m_readOffset) ? m_timestamps[at] : m_timestamps[at - 1];
}

// Mirrors timestampBefore: with 10, 20 and 30, a t of 20 gives 30, and 30 itself gives 30 again.
double XJDataBuffer::timestampAfter(double t) const
{
    if (isEmpty())
        return -1.0;
    const std::size_t at = firstStoredAbove(t);
    return at == m_timestamps.size() ? m_timestamps.back() : m_timestamps[at];
}

// Tells whether a sample at t would keep the time order the binary searches need. Equal times are
// allowed, while zero, negative and NaN are refused. The append methods do not ask this
// themselves.
bool XJDataBuffer::acceptsTimestamp(double t) const
{
    if (!(t > 0.0))
        return false;
    if (isEmpty())
        return true;
    return t >= m_timestamps.back();
}

// Adds the reduced curve of each wanted channel between t0 and t1, both included. Channel 0 is
// drawn whatever the selection says, and a channel beyond the end of the selection counts as not
// selected.
void XJDataBuffer::pointsInTimeRange(QVector<QVector<QPointF>>& points, double t0, double t1, double binWidth,
                                     const QVector<bool>& selected) const
{
    if (isEmpty())
        return;
    const std::size_t first = firstStoredNotBelow(t0);
    const std::size_t last = firstStoredAbove(t1);
    // Also covers a reversed range, for which the subtraction below would wrap around.
    if (first >= last)
        return;
    const int channels = qMin(points.size(), int(m_sampleVec.size()));
    for (int c = 0; c < channels; ++c) {
        if (c == 0 || (c < selected.size() && selected.at(c)))
            appendMinMaxPoints(c, points[c], binWidth, first, last - first);
    }
}
