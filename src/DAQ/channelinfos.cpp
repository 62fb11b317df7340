/*
 * Describes the channels of a sample stream as one list: value channels in front, array channels
 * at the tail, with m_arrayChannelCount marking where the tail begins. The append methods and
 * addIntermediateChannels keep that order, and the list and its counts have to change together.
 * Getters and setters then work on an entry by its position in the list, which can differ from the
 * number stored in it. Setting a unit text also derives the unit code and the distance flag
 * through the one lookup in unitFromString.
 */
#include "DAQ/xjdatabuffer.h"

#include <QHash>

#include <cmath>

namespace ChannelInfosDetail {

// Doubles compare by value; a NaN on either side is a difference.
inline bool sameDouble(double a, double b)
{
    return a == b;
}

// operator!= sees only the fields listed here; a field left out never makes two descriptions
// differ.
bool sameEntry(const ChannelInfo& a, const ChannelInfo& b)
{
    return a.number == b.number && a.name == b.name && a.sourceUnitText == b.sourceUnitText &&
           a.sourceUnit == b.sourceUnit && a.unit == b.unit && sameDouble(a.rangeMin, b.rangeMin) &&
           sameDouble(a.rangeMax, b.rangeMax) && a.pixelCount == b.pixelCount && a.bytesPerPixel == b.bytesPerPixel &&
           a.videoResolution == b.videoResolution && a.hidden == b.hidden && a.unitText == b.unitText &&
           a.isDistance == b.isDistance && a.isMajorSignal == b.isMajorSignal && a.additionalInfo == b.additionalInfo &&
           sameDouble(a.viewRange, b.viewRange) && a.statusBit == b.statusBit && a.rawCounts == b.rawCounts;
}

// additionalInfo returns a reference, so its answer for a bad index needs an object that outlives
// the call.
const QString& emptyText()
{
    static const QString empty;
    return empty;
}

}  // namespace ChannelInfosDetail

// The text "unknown" matches no entry of unitFromString, so a new channel carries no length unit
// by its texts.
ChannelInfo::ChannelInfo(int channelNumber)
    : number(channelNumber),
      name(QStringLiteral("Channel %1").arg(channelNumber)),
      sourceUnitText(QStringLiteral("unknown")),
      unitText(QStringLiteral("unknown"))
{
}

ChannelInfos::ChannelInfos() : ChannelInfos(0, 0.0, QString(), 0) {}

// Array channels are numbered from 0 again: two value channels and one array channel get the
// numbers 0, 1, 0. A negative count adds nothing, and qMax keeps it from shrinking the reserved
// size.
ChannelInfos::ChannelInfos(int valueChannels, double dataRate, const QString& name, int arrayChannels)
    : m_name(name), m_dataRate(dataRate)
{
    m_channels.reserve(qMax(valueChannels, 0) + qMax(arrayChannels, 0));
    for (int i = 0; i < valueChannels; ++i)
        appendChannel(i);
    for (int i = 0; i < arrayChannels; ++i)
        appendArrayChannel(i);
}

ChannelInfos::ChannelInfos(const ChannelInfos& other) = default;
ChannelInfos& ChannelInfos::operator=(const ChannelInfos& other) = default;
ChannelInfos::~ChannelInfos() = default;

// The name is copied, so the source keeps it; everything else in the source is reset to an empty,
// live description.
ChannelInfos::ChannelInfos(ChannelInfos&& other) noexcept
    : m_name(other.m_name),
      m_channels(std::move(other.m_channels)),
      m_intermediateChannelCount(other.m_intermediateChannelCount),
      m_intermediateStageCount(other.m_intermediateStageCount),
      m_arrayChannelCount(other.m_arrayChannelCount),
      m_dataRate(other.m_dataRate),
      m_sensorDataRate(other.m_sensorDataRate),
      m_fixedTimeSpanMs(other.m_fixedTimeSpanMs),
      m_live(other.m_live)
{
    // The counts must fall to zero along with the list: appendChannel computes its place as size
    // minus array count, which would be negative with a stale count.
    other.m_channels.clear();
    other.m_intermediateChannelCount = 0;
    other.m_intermediateStageCount = 0;
    other.m_arrayChannelCount = 0;
    other.m_dataRate = 0.0;
    other.m_sensorDataRate = -1.0;
    other.m_fixedTimeSpanMs = 0.0;
    other.m_live = true;
}

ChannelInfos& ChannelInfos::operator=(ChannelInfos&& other) noexcept
{
    // Without this test a self-assignment would run into the resets below and empty the object.
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_channels = std::move(other.m_channels);
    m_intermediateChannelCount = other.m_intermediateChannelCount;
    m_intermediateStageCount = other.m_intermediateStageCount;
    m_arrayChannelCount = other.m_arrayChannelCount;
    m_dataRate = other.m_dataRate;
    m_sensorDataRate = other.m_sensorDataRate;
    m_fixedTimeSpanMs = other.m_fixedTimeSpanMs;
    m_live = other.m_live;
    // A moved-from container is only promised to be valid, not empty, hence the explicit clear.
    other.m_channels.clear();
    other.m_intermediateChannelCount = 0;
    other.m_intermediateStageCount = 0;
    other.m_arrayChannelCount = 0;
    other.m_dataRate = 0.0;
    other.m_sensorDataRate = -1.0;
    other.m_fixedTimeSpanMs = 0.0;
    other.m_live = true;
    return *this;
}

// Compares entries in order, then the data rate and the three counts. The name, the sensor data
// rate, the fixed time span and the live flag do not count. A NaN in a range or rate makes a
// description differ even from itself.
bool ChannelInfos::operator!=(const ChannelInfos& other) const
{
    if (m_channels.size() != other.m_channels.size())
        return true;
    for (int i = 0; i < m_channels.size(); ++i) {
        if (!ChannelInfosDetail::sameEntry(m_channels.at(i), other.m_channels.at(i)))
            return true;
    }
    return !ChannelInfosDetail::sameDouble(m_dataRate, other.m_dataRate) ||
           m_arrayChannelCount != other.m_arrayChannelCount ||
           m_intermediateChannelCount != other.m_intermediateChannelCount ||
           m_intermediateStageCount != other.m_intermediateStageCount;
}

// The match is exact, including case and blanks: "mm" gives Millimeter, "MM" gives NoUnit. Both
// "in" and "inch" give Inch.
ChannelInfos::Unit ChannelInfos::unitFromString(const QString& text)
{
    static const QHash<QString, Unit> units = {
        {QStringLiteral("m"), Meter}, {QStringLiteral("mm"), Millimeter}, {QString::fromUtf8("\xC2\xB5m"), Micrometer},
        {QStringLiteral("in"), Inch}, {QStringLiteral("inch"), Inch},     {QStringLiteral("mil"), Mil},
    };
    return units.value(text, NoUnit);
}

// Not a full inverse of unitFromString: "inch" comes back as "in", and a unit without an entry
// gives a null string.
QString ChannelInfos::unitToString(int unit)
{
    static const QHash<int, QString> texts = {
        {Meter, QStringLiteral("m")}, {Millimeter, QStringLiteral("mm")}, {Micrometer, QString::fromUtf8("\xC2\xB5m")},
        {Inch, QStringLiteral("in")}, {Mil, QStringLiteral("mil")},
    };
    return texts.value(unit);
}

void ChannelInfos::appendChannel(int number)
{
    // Value channels go in front of the array channels.
    m_channels.insert(m_channels.size() - m_arrayChannelCount, ChannelInfo(number));
}

// The new entry is appended before it is counted, which moves the border used by appendChannel
// past it.
void ChannelInfos::appendArrayChannel(int number)
{
    m_channels.append(ChannelInfo(number));
    ++m_arrayChannelCount;
}

// Adds one copy of each listed value channel per stage, behind the existing value channels and
// before the arrays. With two value channels, index 0, two stages and the label "Avg", positions 2
// and 3 become "Channel 0 (Avg 1)" and "Channel 0 (Avg 2)"; with one stage the name is "Channel 0
// (Avg)".
void ChannelInfos::addIntermediateChannels(const QList<int>& channelIndexes, int stageCount, const QString& label)
{
    // Replaced on each call, even by a count below 1, whereas the channel count at the end adds up
    // over calls.
    m_intermediateStageCount = stageCount;
    if (stageCount < 1)
        return;
    const int before = valueChannelCount();
    int added = 0;
    for (int stage = 1; stage <= stageCount; ++stage) {
        const QString tag = stageCount == 1 ? label : label + QLatin1Char(' ') + QString::number(stage);
        for (int c = 0; c < valueChannelCount(); ++c) {
            if (!channelIndexes.contains(c))
                continue;
            // A real copy rather than a reference, since the insert below can move the list's
            // storage. Its number is set to the position it is inserted at.
            ChannelInfo copy = m_channels.at(c);
            copy.name = copy.name + QStringLiteral(" (") + tag + QLatin1Char(')');
            copy.number = before + added;
            m_channels.insert(before + added, copy);
            ++added;
        }
    }
    m_intermediateChannelCount += added;
}

// Looks at value channels only; an array channel with a length unit does not count.
bool ChannelInfos::hasDistanceChannel() const
{
    const int values = valueChannelCount();
    for (int i = 0; i < values; ++i) {
        if (m_channels.at(i).isDistance)
            return true;
    }
    return false;
}

// Zero, negative and NaN rates are ignored and the previous rate stays.
void ChannelInfos::setDataRate(double rate)
{
    if (rate > 0.0)
        m_dataRate = rate;
}

// This getter and the ones down to signalCode do not check the index, so the caller must keep it
// within the list. Returned references hold only until the list changes.
int ChannelInfos::channelNumber(int i) const
{
    return m_channels.at(i).number;
}
const QString& ChannelInfos::channelName(int i) const
{
    return m_channels.at(i).name;
}
const QString& ChannelInfos::originalUnitText(int i) const
{
    return m_channels.at(i).sourceUnitText;
}
ChannelInfos::Unit ChannelInfos::originalUnit(int i) const
{
    return m_channels.at(i).sourceUnit;
}
const QString& ChannelInfos::channelUnitText(int i) const
{
    return m_channels.at(i).unitText;
}
ChannelInfos::Unit ChannelInfos::channelUnit(int i) const
{
    return m_channels.at(i).unit;
}
bool ChannelInfos::isDistanceChannel(int i) const
{
    return m_channels.at(i).isDistance;
}
bool ChannelInfos::isHiddenChannel(int i) const
{
    return m_channels.at(i).hidden;
}
double ChannelInfos::rangeMin(int i) const
{
    return m_channels.at(i).rangeMin;
}
double ChannelInfos::rangeMax(int i) const
{
    return m_channels.at(i).rangeMax;
}
double ChannelInfos::viewRange(int i) const
{
    return m_channels.at(i).viewRange;
}
int ChannelInfos::pixelCount(int i) const
{
    return m_channels.at(i).pixelCount;
}
int ChannelInfos::bytesPerPixel(int i) const
{
    return m_channels.at(i).bytesPerPixel;
}
int ChannelInfos::videoResolution(int i) const
{
    return m_channels.at(i).videoResolution;
}
int ChannelInfos::signalCode(int i) const
{
    return m_channels.at(i).statusBit;
}

// Unlike the plain getters, this one and the next two accept any index and answer false or an
// empty text outside the list.
bool ChannelInfos::isRawCounts(int i) const
{
    return i >= 0 && i < m_channels.size() && m_channels.at(i).rawCounts;
}

bool ChannelInfos::isMajorSignal(int i) const
{
    return i >= 0 && i < m_channels.size() && m_channels.at(i).isMajorSignal;
}

const QString& ChannelInfos::additionalInfo(int i) const
{
    if (i < 0 || i >= m_channels.size())
        return ChannelInfosDetail::emptyText();
    return m_channels.at(i).additionalInfo;
}

// The setters index without a check too; an entry must exist before it is set.
void ChannelInfos::setChannelName(int i, const QString& name)
{
    m_channels[i].name = name;
}
void ChannelInfos::setRangeMin(int i, double value)
{
    m_channels[i].rangeMin = value;
}
void ChannelInfos::setRangeMax(int i, double value)
{
    m_channels[i].rangeMax = value;
}
void ChannelInfos::setViewRange(int i, double value)
{
    m_channels[i].viewRange = value;
}
void ChannelInfos::setPixelCount(int i, int value)
{
    m_channels[i].pixelCount = value;
}
void ChannelInfos::setBytesPerPixel(int i, int value)
{
    m_channels[i].bytesPerPixel = value;
}
void ChannelInfos::setVideoResolution(int i, int value)
{
    m_channels[i].videoResolution = value;
}
void ChannelInfos::setSignalCode(int i, int value)
{
    m_channels[i].statusBit = value;
}
void ChannelInfos::setHiddenChannel(int i, bool hidden)
{
    m_channels[i].hidden = hidden;
}
void ChannelInfos::setMajorSignal(int i, bool major)
{
    m_channels[i].isMajorSignal = major;
}
void ChannelInfos::setAdditionalInfo(int i, const QString& text)
{
    m_channels[i].additionalInfo = text;
}
void ChannelInfos::setRawCounts(int i, bool raw)
{
    m_channels[i].rawCounts = raw;
}

// Unit code, distance flag and text are set together so that they agree.
void ChannelInfos::setOriginalUnitText(int i, const QString& text)
{
    ChannelInfo& entry = m_channels[i];
    entry.sourceUnit = unitFromString(text);
    entry.isDistance = entry.sourceUnit != NoUnit;
    entry.sourceUnitText = text;
}

// Writes the same distance flag as setOriginalUnitText, so the later call decides: original unit
// "mm" followed by channel unit "V" leaves isDistance false.
void ChannelInfos::setChannelUnitText(int i, const QString& text)
{
    ChannelInfo& entry = m_channels[i];
    entry.unit = unitFromString(text);
    entry.isDistance = entry.unit != NoUnit;
    entry.unitText = text;
}
