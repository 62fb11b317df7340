// The sample types of the program and their column store.
//
// ChannelInfos describes the channels of one stream (value channels, one
// double per sample, then array channels, one byte block per sample such as a
// video line), with its data rates and how views size their time axis.
// SignalSample is one time-stamped set of channel values. XJDataBuffer keeps
// samples in columns: one time-stamp vector, one vector of doubles per value
// channel and one list of byte blocks per array channel. Consumed samples are
// dropped by advancing read positions (cheap) and removed later by
// compaction, one value column per call, so the read positions are kept per
// value column. SignalSampleSink is the interface of every receiver of
// samples; DataBufferSink fills a data buffer.
//
// Threads: ChannelInfos, SignalSample and XJDataBuffer are plain values; the
// buffer's own mutex orders only holds against compaction, and its owner
// serialises everything else (DataBufferSink with its mutex).
#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVarLengthArray>
#include <QVector>
#include <QtGlobal>

#include <cstddef>
#include <iterator>
#include <mutex>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcXJDataBuffer)

// The bytes of one array channel of one sample.
using SampleBlock = QVarLengthArray<char, 256>;

struct ChannelInfo;

class ChannelInfos {
    Q_GADGET

public:
    // Length units of the channels; NoUnit for any text that is none.
    enum Unit : qint32 {
        NoUnit = -2,
        Meter = 0,
        Millimeter = 1,
        Micrometer = 2,
        Inch = 3,
        Mil = 4,
    };
    Q_ENUM(Unit)

    ChannelInfos();
    // Default entries 0 .. valueChannels-1, then array channels numbered
    // 0 .. arrayChannels-1.
    ChannelInfos(int valueChannels, double dataRate, const QString& name, int arrayChannels = 0);
    ChannelInfos(const ChannelInfos& other);
    ChannelInfos& operator=(const ChannelInfos& other);
    // The moved-from description keeps its name and is left empty.
    ChannelInfos(ChannelInfos&& other) noexcept;
    ChannelInfos& operator=(ChannelInfos&& other) noexcept;
    ~ChannelInfos();

    // Compares the entries, the data rate and the three counters; not the
    // name, the sensor rate, the fixed span or the live flag. A NaN differs.
    bool operator!=(const ChannelInfos& other) const;
    bool operator==(const ChannelInfos& other) const { return !(*this != other); }

    static Unit unitFromString(const QString& text);
    static QString unitToString(int unit);

    void appendChannel(int number);
    void appendArrayChannel(int number);
    // Copies the listed value channels once per stage behind the value
    // channels, named "<name> (<label>[ <stage>])".
    void addIntermediateChannels(const QList<int>& channelIndexes, int stageCount, const QString& label);

    // The description as a whole.
    int channelCount() const { return m_channels.size(); }
    int valueChannelCount() const { return m_channels.size() - m_arrayChannelCount; }
    int arrayChannelCount() const { return m_arrayChannelCount; }
    const QString& name() const { return m_name; }
    QString& name() { return m_name; }
    double dataRate() const { return m_dataRate; }
    double sensorDataRate() const { return m_sensorDataRate; }
    bool isLive() const { return m_live; }
    double fixedTimeSpanMs() const { return m_fixedTimeSpanMs; }
    int intermediateChannelCount() const { return m_intermediateChannelCount; }
    int intermediateStageCount() const { return m_intermediateStageCount; }
    bool hasDistanceChannel() const;
    // Ignores values not above 0.
    void setDataRate(double rate);
    void setSensorDataRate(double rate) { m_sensorDataRate = rate; }
    void setFixedTimeSpanMs(double span) { m_fixedTimeSpanMs = span; }
    void setLive(bool live) { m_live = live; }
    const QVector<ChannelInfo>& channels() const { return m_channels; }

    // Entry i, value channels first; i must be valid except where noted.
    int channelNumber(int i) const;
    const QString& channelName(int i) const;
    const QString& originalUnitText(int i) const;
    Unit originalUnit(int i) const;
    const QString& channelUnitText(int i) const;
    Unit channelUnit(int i) const;
    bool isDistanceChannel(int i) const;
    // Checked: false outside the entries.
    bool isMajorSignal(int i) const;
    bool isHiddenChannel(int i) const;
    // Checked: empty outside the entries.
    const QString& additionalInfo(int i) const;
    double rangeMin(int i) const;
    double rangeMax(int i) const;
    double viewRange(int i) const;
    int pixelCount(int i) const;
    int bytesPerPixel(int i) const;
    int videoResolution(int i) const;
    int signalCode(int i) const;
    // Checked: false outside the entries. Raw counts of a channel the driver
    // could not scale (its measuring range unknown): whole numbers.
    bool isRawCounts(int i) const;

    void setChannelName(int i, const QString& name);
    // Both unit texts also set their unit and whether the channel is a length.
    void setOriginalUnitText(int i, const QString& text);
    void setChannelUnitText(int i, const QString& text);
    void setRangeMin(int i, double value);
    void setRangeMax(int i, double value);
    void setViewRange(int i, double value);
    void setPixelCount(int i, int value);
    void setBytesPerPixel(int i, int value);
    void setVideoResolution(int i, int value);
    void setSignalCode(int i, int value);
    void setHiddenChannel(int i, bool hidden);
    void setMajorSignal(int i, bool major);
    void setAdditionalInfo(int i, const QString& text);
    void setRawCounts(int i, bool raw);

private:
    QString m_name;
    QVector<ChannelInfo> m_channels;
    qint32 m_intermediateChannelCount = 0;
    qint32 m_intermediateStageCount = 0;
    qint32 m_arrayChannelCount = 0;
    double m_dataRate = 0.0;
    double m_sensorDataRate = -1.0;
    double m_fixedTimeSpanMs = 0.0;
    bool m_live = true;
};

// One channel of a ChannelInfos; plain data.
struct ChannelInfo {
    explicit ChannelInfo(int channelNumber = 0);

    qint32 number;
    QString name;
    QString sourceUnitText;
    ChannelInfos::Unit sourceUnit = ChannelInfos::NoUnit;
    ChannelInfos::Unit unit = ChannelInfos::NoUnit;
    double rangeMin = 0.0;
    double rangeMax = 1.0;
    qint32 pixelCount = 512;
    qint32 bytesPerPixel = 2;
    qint32 videoResolution = 1024;
    bool hidden = false;
    QString unitText;
    bool isDistance = false;
    bool isMajorSignal = false;
    QString additionalInfo;
    double viewRange = 0.0;
    // 0 an ordinary channel, 65535 a whole status word, else a bit of one.
    qint32 statusBit = 0;
    bool rawCounts = false;
};
Q_DECLARE_METATYPE(ChannelInfos)

// One time-stamped set of channel values. Consumers take valueCount and
// arrayCount, not the container sizes; blocks are shared between copies.
struct SignalSample {
    SignalSample(int valueCount = 0, int arrayCount = 0);
    SignalSample(const SignalSample& other);
    SignalSample& operator=(const SignalSample& other);
    ~SignalSample();

    double timestamp = 0.0;
    qint32 valueCount = 0;
    qint32 arrayCount = 0;
    QVarLengthArray<double, 256> values;
    QList<SampleBlock> arrays;
};
Q_DECLARE_METATYPE(SignalSample)

class XJDataBuffer {
public:
    class const_iterator;

    // One empty column per value channel, one empty list per array channel.
    explicit XJDataBuffer(int valueChannels = 1, int arrayChannels = 0);
    XJDataBuffer(const XJDataBuffer& other);
    // Takes the samples over and clears the source.
    XJDataBuffer(XJDataBuffer&& other) noexcept;
    // Swaps with the argument: the samples, read positions, limit and
    // description come over; time window, compaction state, holds stay.
    XJDataBuffer& operator=(XJDataBuffer other);
    virtual ~XJDataBuffer();

    // Layout and counts.
    const ChannelInfos& channelInfos() const { return m_channelInfos; }
    int channelCount() const { return m_channelInfos.valueChannelCount(); }
    int arrayChannelCount() const { return m_channelInfos.arrayChannelCount(); }
    quint64 maxSampleCount() const { return m_maxSampleCount; }
    // Unread samples.
    quint64 sampleCount() const { return quint64(m_timestamps.size()) - m_readOffset; }
    // Time stamps stored, consumed ones included.
    quint64 storedCount() const { return quint64(m_timestamps.size()); }
    bool isEmpty() const { return sampleCount() == 0; }
    quint64 capacity() const { return quint64(m_timestamps.capacity()); }
    // The samples that fit the memory budget of 3,000,000,000 bytes.
    quint64 memoryLimitedSampleCount() const;

    // Clears, takes the description and sizes the columns, lists and read
    // positions to it.
    void setChannelInfos(const ChannelInfos& channelInfos);

    // Time stamps of unread samples; 0.0 where there is none.
    double firstTimestamp() const;
    double lastTimestamp() const;
    double timestampAt(quint64 index) const;
    // Value of channel c of unread sample index; both must be in range.
    double valueAt(quint64 index, int c) const
    {
        return m_sampleVec[std::size_t(c)][std::size_t(m_channelReadOffsets[std::size_t(c)] + index)];
    }

    // Unread sample i (i below sampleCount; a column too short for it logs
    // and gives 0.0).
    SignalSample operator[](quint64 index) const;
    // The same without the check; zeros beyond the stored samples.
    SignalSample sampleAt(quint64 index) const;
    // The newest sample; false (sample untouched) when none is unread.
    bool getLatestSample(SignalSample& sample) const;
    const_iterator begin() const;
    const_iterator end() const;

    // Appends the unread samples of a block, adopting its number of value
    // columns and growing the array lists to its number.
    void append(const XJDataBuffer& other);
    // Appends count samples of other from its stored position start on;
    // returns the number appended.
    quint64 appendRange(const XJDataBuffer& other, quint64 count, quint64 start);
    void appendSample(const SignalSample& sample);
    // Empties the samples (capacity kept) and the list of array lists; the
    // description, limit, time window and holds stay.
    void clear();
    // Drops the n oldest unread samples by advancing the read positions.
    void advance(quint64 count);

    // Two points per time bin (minimum and maximum in time order) of value
    // channel c, for count samples from stored position start on; error
    // values (at or below -1e10) never become a bin's minimum after the first.
    void appendMinMaxPoints(int channel, QVector<QPointF>& points, double binWidth, quint64 start, quint64 count) const;

    // Readers that work on the stored vectors across calls hold off
    // compaction meanwhile.
    void blockCompaction();
    void unblockCompaction();
    int holdCount() const;

    void swap(XJDataBuffer& other);

    // Room for min(count, 30,000,000) samples in every column and list.
    void reserve(quint64 count);
    // The same beyond the stored samples.
    void reserveAdditional(quint64 count);
    // Every column to count entries (new ones 0.0); the array lists to at
    // least count blocks.
    void resize(quint64 count);
    // Overwrites unread sample index; false when there is none.
    bool replaceSample(quint64 index, const SignalSample& sample);
    // Empties the buffer and describes it by count default value channels.
    void resetChannels(int valueChannels);

    // Stores min(count, 1,000,000,000); outside time-window mode the oldest
    // samples beyond it are dropped at once.
    void setMaxSampleCount(quint64 count);
    void setTimeWindowSecs(qint64 seconds) { m_timeWindowSecs = seconds; }
    qint64 timeWindowSecs() const { return m_timeWindowSecs; }
    // Compaction keeps the time window when set, the sample count when not.
    void setTimeWindowMode(bool on) { m_timeWindowMode = on; }
    bool isTimeWindowMode() const { return m_timeWindowMode; }
    // Drops the unread samples not later than the first one plus span ms.
    void dropTimeSpan(double spanMs);
    // Drops what exceeds the limits and removes dropped samples from the
    // columns (one value column per call, all when most was dropped). Never
    // waits: a busy lock or a hold leaves the removal for the next call.
    void compact(bool force = false);
    // Removes what is older than the time window (from 10 samples on) and
    // what exceeds the memory budget.
    void compactByTime();

    // A new buffer with the unread samples from first on, at most count.
    XJDataBuffer mid(quint64 first, quint64 count) const;
    // -1.0 when empty; the nearest unread time stamp below (above) t, or the
    // first (last) one when there is none.
    double timestampBefore(double t) const;
    double timestampAfter(double t) const;
    // Whether a sample at t may follow the newest one.
    bool acceptsTimestamp(double t) const;
    // Min/max points per bin of the samples in [t0, t1], for every selected
    // value channel below points.size() and always for the first.
    void pointsInTimeRange(QVector<QVector<QPointF>>& points, double t0, double t1, double binWidth,
                           const QVector<bool>& selected) const;

protected:
    quint64 m_readOffset = 0;
    qint32 m_nextCompactChannel = 0;
    qint64 m_timeWindowSecs = 300;
    bool m_timeWindowMode = true;
    quint64 m_maxSampleCount = ~quint64(0);
    // Plain vectors: appending a block is one bulk copy per column, and
    // clearing keeps their room for the next acquisition.
    std::vector<double> m_timestamps;
    std::vector<std::vector<double>> m_sampleVec;
    std::vector<quint64> m_channelReadOffsets;
    QVector<QList<SampleBlock>> m_arrays;
    ChannelInfos m_channelInfos;
    qint32 m_holdCount = 0;
    mutable std::mutex m_mutex;

private:
    friend class const_iterator;
    // New columns get zeros for the unread samples, so the read rule holds.
    void resizeValueColumns(int count);
    void reserveStored(std::size_t count);
    // Steps of compaction after the limits: remove `removed` stored time
    // stamps, trim value columns, arrays and the start offset.
    void removeFront(std::size_t removed);
    // Lowers the limit to the memory budget; drops the excess outside
    // time-window mode.
    void applyMemoryLimit();
    // Stored positions [first, last) of the unread time stamps in [t0, t1].
    std::size_t firstStoredNotBelow(double t) const;
    std::size_t firstStoredAbove(double t) const;
    // Unread sample index with the given channel counts; zeros where a
    // column or list does not hold it.
    SignalSample buildSample(quint64 index, int valueCount, int arrayCount, bool logFailures) const;
};

// Walks the unread samples oldest first; valid while the buffer is unchanged.
// The channel counts are those of the description when it was made.
class XJDataBuffer::const_iterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = SignalSample;
    using difference_type = std::ptrdiff_t;
    using pointer = const SignalSample*;
    using reference = SignalSample;

    const_iterator(const XJDataBuffer& buffer, quint64 index);

    SignalSample operator*() const;
    const_iterator& operator++()
    {
        ++m_index;
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator before = *this;
        ++m_index;
        return before;
    }
    const_iterator& operator+=(difference_type n)
    {
        m_index += n;
        return *this;
    }
    const_iterator operator+(difference_type n) const { return const_iterator(*this) += n; }
    const_iterator operator-(difference_type n) const { return const_iterator(*this) += -n; }
    difference_type operator-(const const_iterator& other) const { return m_index - other.m_index; }
    bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
    bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }
    bool operator<(const const_iterator& other) const { return m_index < other.m_index; }
    bool operator>(const const_iterator& other) const { return m_index > other.m_index; }

private:
    const XJDataBuffer* m_buffer;
    difference_type m_index;
    int m_valueCount;
    int m_arrayCount;
};

// Every receiver of samples. A source calls setChannelInfos when the sink is
// added and whenever the stream's description changes.
class SignalSampleSink {
public:
    virtual ~SignalSampleSink();
    virtual void writeSample(const SignalSample& sample) = 0;
    // Passes only the newest sample of a block (nothing of an empty one);
    // sinks that need every sample override it.
    virtual void writeBuffer(const XJDataBuffer& buffer);
    virtual void setChannelInfos(const ChannelInfos& channelInfos) = 0;
    virtual void flush();
};
// Pages that are sinks too answer a cast by this name (Q_INTERFACES).
Q_DECLARE_INTERFACE(SignalSampleSink, "SignalSampleSink")

// Fills a data buffer (not owned) from the signal chain. Its mutex
// serialises every change of the buffer through the sink; a reader in
// another thread takes it too.
class DataBufferSink : public SignalSampleSink {
public:
    explicit DataBufferSink(XJDataBuffer* buffer);
    ~DataBufferSink() override;

    void writeSample(const SignalSample& sample) override;
    void writeBuffer(const XJDataBuffer& buffer) override;
    // Empties the buffer and takes the new layout, under the mutex too.
    void setChannelInfos(const ChannelInfos& channelInfos) override;

    QMutex* mutex() { return &m_mutex; }
    XJDataBuffer* buffer() const { return m_buffer; }

private:
    XJDataBuffer* m_buffer;
    QMutex m_mutex;
};
