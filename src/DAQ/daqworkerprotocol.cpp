// The replay worker: converts the data lines of a recording into samples.
#include "DAQ/daqworkersensor.h"

#include "General/TextConversion.h"
#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>

namespace {

constexpr int kMaxLineLength = 250000;
// Samples between two hand-overs at most: a file whose time steps are tiny
// (a fraction of a nanosecond) would ask for more than an int holds.
constexpr double kMaxFlushInterval = 100000.0;

// The samples of 40 ms (1 s / 25) at period ms each, plus one.
int flushIntervalFor(double samples)
{
    return samples < kMaxFlushInterval ? int(samples) : int(kMaxFlushInterval);
}

QString dwpTr(const char* text)
{
    return QCoreApplication::translate("DAQWorkerProtocol", text);
}

}  // namespace

DAQWorkerProtocol::DAQWorkerProtocol(NivoraQt::SensorInstance* sensorInstance, const XJDataBuffer& buffer,
                                     const ChannelInfos& channelInfos, const QString& filePath,
                                     const QString& separator, const QVector<int>& excludedColumns,
                                     double nominalPeriodMs, QObject* parent)
    : DAQWorkerBase(sensorInstance, buffer, channelInfos, nominalPeriodMs, parent),
      m_filePath(filePath),
      m_separator(separator.toStdString()),
      m_doubleSeparator(m_separator + m_separator),
      m_excludedColumns(excludedColumns),
      m_localBuffer(1, 0)
{
    m_fieldTexts.reserve(20);
}

DAQWorkerProtocol::~DAQWorkerProtocol() = default;

bool DAQWorkerProtocol::isExcluded(int field) const
{
    return m_excludedColumns.contains(field);
}

void DAQWorkerProtocol::prepareWork()
{
    if (m_filePath.isEmpty()) {
        m_running.store(false);
        return;
    }
    if (m_nominalPeriod < 1e-10)
        m_nominalPeriod = 1.0;
    m_file.setFileName(m_filePath);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        emit sendWorkerErrorMessage(dwpTr("Error: Could not open file!"), LogError, false, 5000);
        m_running.store(false);
        return;
    }
    m_stream = std::make_unique<QTextStream>(&m_file);
    m_stream->setCodec("UTF-8");
    m_currentLine.reserve(kMaxLineLength);
    m_firstSample = SignalSample(1, 0);

    bool found = false;
    while (!m_stream->atEnd() && m_running.load() && m_stream->readLineInto(&m_currentLine, kMaxLineLength)) {
        ++m_lineCount;
        if (!m_currentLine.isEmpty() && !m_currentLine.startsWith(QLatin1Char('#'))) {
            found = true;
            break;
        }
    }
    if (!found) {
        m_running.store(false);
        return;
    }
    std::string line = m_currentLine.toStdString();
    if (!parseFirstLine(0, line, m_firstSample)) {
        emit sendWorkerErrorMessage(dwpTr("Error: Unsupported file format!"), LogError, false, 5000);
        m_running.store(false);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_bufferLock);
        m_sharedBuffer.appendSample(m_firstSample);
    }
    m_lastTime = m_firstSample.timestamp;
    m_sampleCount = 1;
    m_currentSample = SignalSample(m_firstSample.valueCount, m_firstSample.arrayCount);
    m_localBuffer = XJDataBuffer(m_firstSample.valueCount, m_firstSample.arrayCount);
    m_flushInterval = flushIntervalFor(std::ceil(1000.0 / m_nominalPeriod / 25.0) + 1.0);
}

bool DAQWorkerProtocol::lineTimestamp(int fieldCount, int sampleIndex, double& timeStamp) const
{
    if (fieldCount == 1) {
        timeStamp = sampleIndex;
        return true;
    }
    if (m_timeFormat == 0)
        return !m_fieldTexts.empty() && parseDoubleFast(m_fieldTexts[0].c_str(), timeStamp);
    // A damaged date or time shorter than its 26 characters gives NaN: the
    // line fails instead of reading beyond its text.
    const std::string text = m_timeFormat == 1 ? m_fieldTexts[0] : m_fieldTexts[0] + m_fieldTexts[1];
    timeStamp = timestampTextToMilliSec(text);
    return !std::isnan(timeStamp);
}

bool DAQWorkerProtocol::parseFirstLine(int sampleIndex, std::string& line, SignalSample& sample)
{
    m_firstLineParts = 1;
    if (!m_separator.empty()) {
        m_firstLineParts = splitString(line, m_parts, m_doubleSeparator, true, true);
        if (m_firstLineParts >= 1)
            line = m_parts[0];
    }
    trimRight(line);
    int n = 0;
    if (m_separator.empty()) {
        if (!line.empty()) {
            m_fieldTexts.assign(1, line);
            n = 1;
        }
    } else {
        n = splitString(line, m_fieldTexts, m_separator, true, true);
    }
    if (n < 1)
        return false;
    int valueCount = 1;
    if (n != 1) {
        const int k = n - m_excludedColumns.size();
        if (k == 1)
            return false;
        valueCount = k - 1;
    }
    m_timeFormat = 0;
    if (n > 1 && QTime::fromString(QString::fromStdString(m_fieldTexts[1]).trimmed(), Qt::TextDate).isValid())
        m_timeFormat = 2;
    else if (QDateTime::fromString(QString::fromStdString(m_fieldTexts[0]), Qt::ISODateWithMs).isValid())
        m_timeFormat = 1;
    double timeStamp = 0.0;
    if (!lineTimestamp(n, sampleIndex, timeStamp))
        return false;
    sample.timestamp = timeStamp;

    const int slotCount = valueCount + m_channelInfos.intermediateChannelCount();
    sample.values.resize(std::max(slotCount, 1));
    std::vector<std::string> scratchTexts(static_cast<std::size_t>(n));
    SignalSample scratch(slotCount, 0);
    if (!parseValueFields(valueCount, n == 1, n, sample, scratchTexts, scratch))
        return false;
    m_previousFieldTexts.assign(m_fieldTexts.begin(), m_fieldTexts.begin() + n);
    if (m_firstLineParts >= 2) {
        parseArrayParts(m_firstLineParts, sample);
        if (m_sensorInstance)
            m_sensorInstance->setFileHasVideoSignals(true);
    }
    return true;
}

bool DAQWorkerProtocol::parseLine(int sampleIndex, std::string& line, SignalSample& sample)
{
    for (std::string& text : m_fieldTexts)
        text.clear();
    int partCount = 1;
    if (m_firstLineParts > 1) {
        for (std::string& part : m_parts)
            part.clear();
        partCount = splitString(line, m_parts, m_doubleSeparator, true, true);
        if (partCount >= 1)
            line = m_parts[0];
    }
    trimRight(line);
    if (line.empty())
        return false;
    if (m_separator.empty()) {
        if (m_fieldTexts.empty())
            m_fieldTexts.emplace_back();
        m_fieldTexts[0] = line;
    } else {
        splitString(line, m_fieldTexts, m_separator, true, true);
    }
    const int n = int(m_fieldTexts.size());
    int valueCount = 1;
    if (n != 1) {
        const int k = n - m_excludedColumns.size();
        if (k == 1)
            return false;
        valueCount = k - 1;
    }
    double timeStamp = 0.0;
    if (!lineTimestamp(n, sampleIndex, timeStamp))
        return false;
    sample.timestamp = timeStamp;
    if (!parseValueFields(valueCount, n == 1, n, sample, m_previousFieldTexts, m_firstSample))
        return false;
    if (partCount >= 2)
        parseArrayParts(partCount, sample);
    return true;
}

bool DAQWorkerProtocol::parseValueFields(int valueCount, bool singleField, int fieldCount, SignalSample& sample,
                                         std::vector<std::string>& previousTexts, SignalSample& previousSample)
{
    sample.valueCount = m_channelInfos.intermediateChannelCount() + valueCount;
    if (sample.values.size() < sample.valueCount)
        sample.values.resize(sample.valueCount);
    if (previousSample.values.size() < sample.valueCount)
        previousSample.values.resize(sample.valueCount);
    int slot = 0;
    const bool comparable = int(previousTexts.size()) >= fieldCount;
    for (int f = 0; f < fieldCount; ++f) {
        if ((f == 0 && !singleField) || isExcluded(f))
            continue;
        if (slot >= sample.valueCount) {
            sample.valueCount = slot;
            return false;
        }
        const std::string& text = m_fieldTexts[std::size_t(f)];
        if (comparable && previousTexts[std::size_t(f)] == text) {
            sample.values[slot] = previousSample.values[slot];
        } else {
            if (f < int(previousTexts.size()))
                previousTexts[std::size_t(f)] = text;
            double value = 0.0;
            if (!parseDoubleFast(text.c_str(), value)) {
                sample.valueCount = slot;
                return false;
            }
            sample.values[slot] = value;
            previousSample.values[slot] = value;
        }
        ++slot;
    }
    return true;
}

void DAQWorkerProtocol::parseArrayParts(int partCount, SignalSample& sample)
{
    std::string arraySeparator = m_separator;
    trimRight(arraySeparator);
    if (arraySeparator.empty())
        arraySeparator = m_separator;
    int channel = 0;
    for (int p = 2; p < partCount; ++p) {
        const int tokens = splitString(m_parts[std::size_t(p)], m_arrayTokens, arraySeparator, true, true);
        if (tokens < 2)
            continue;
        SampleBlock block;
        block.resize(2 * (tokens - 1));
        for (int t = 1; t < tokens; ++t) {
            std::int32_t magnitude = 0;
            parseInt32Fast(m_arrayTokens[std::size_t(t)].c_str(), magnitude);
            const quint16 value = quint16(quint32(magnitude) & 0xFFFFu);
            std::memcpy(block.data() + 2 * (t - 1), &value, 2);
        }
        if (channel < sample.arrays.size())
            sample.arrays[channel] = block;
        else
            sample.arrays.append(block);
        ++channel;
    }
    sample.arrayCount = channel;
}

void DAQWorkerProtocol::processLine()
{
    ++m_lineCount;
    std::string line = m_currentLine.toStdString();
    if (parseLine(m_sampleCount, line, m_currentSample)) {
        m_localBuffer.appendSample(m_currentSample);
        ++m_sampleCount;
        const double d = m_currentSample.timestamp - m_lastTime;
        if (d > 0.0) {
            m_nominalPeriod = d;
            m_lastTime = m_currentSample.timestamp;
        }
    } else {
        emit sendWorkerErrorMessage(dwpTr("$ErrorConvert$") + QStringLiteral(" (Around line %1)").arg(m_lineCount),
                                    LogError, false, 5000);
    }
}

void DAQWorkerProtocol::doWork()
{
    processLine();
    if (m_flushInterval <= 0 || m_sampleCount % m_flushInterval != 0)
        return;
    if (m_nominalPeriod > 0.0)
        m_flushInterval = flushIntervalFor(std::floor(40.0 / m_nominalPeriod + 1.0));
    std::lock_guard<std::mutex> lock(m_bufferLock);
    m_sharedBuffer.append(m_localBuffer);
    m_localBuffer.clear();
    if (m_sharedBuffer.sampleCount() >= m_sharedBuffer.maxSampleCount())
        m_sharedBuffer.compact();
}

bool DAQWorkerProtocol::isRunning()
{
    return m_running.load() && m_stream && !m_stream->atEnd() && m_stream->readLineInto(&m_currentLine, kMaxLineLength);
}

void DAQWorkerProtocol::finishWork()
{
    if (!m_localBuffer.isEmpty()) {
        std::lock_guard<std::mutex> lock(m_bufferLock);
        m_sharedBuffer.append(m_localBuffer);
        m_localBuffer.clear();
    }
    m_lineCount = 0;
    m_sampleCount = 0;
    m_flushInterval = 1000;
    m_lastTime = 0.0;
    m_currentLine.clear();
    m_stream.reset();
    if (m_file.isOpen())
        m_file.close();
}
