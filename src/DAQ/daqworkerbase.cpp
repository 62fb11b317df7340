#include "DAQ/daqworkersensor.h"

#include "General/TextConversion.h"

#include <QCoreApplication>

#include <algorithm>

DAQWorkerBase::DAQWorkerBase(NivoraQt::SensorInstance* sensorInstance, const XJDataBuffer& buffer,
                             const ChannelInfos& channelInfos, double nominalPeriodMs, QObject* parent)
    : QObject(parent),
      m_sensorInstance(sensorInstance),
      m_channelInfos(channelInfos),
      m_sharedBuffer(buffer),
      m_nominalPeriod(nominalPeriodMs),
      m_clock(&currentTimeMilliSec)
{
    qRegisterMetaType<LogMessageType>("LogMessageType");
}

DAQWorkerBase::~DAQWorkerBase() = default;

void DAQWorkerBase::setChannelInfos(const ChannelInfos& channelInfos, double nominalPeriodMs)
{
    m_channelInfos = channelInfos;
    {
        std::lock_guard<std::mutex> lock(m_bufferLock);
        m_sharedBuffer.setChannelInfos(channelInfos);
    }
    m_nominalPeriod = nominalPeriodMs;
}

XJDataBuffer DAQWorkerBase::takeBuffer()
{
    std::unique_lock<std::mutex> lock(m_bufferLock, std::try_to_lock);
    if (!lock.owns_lock())
        return XJDataBuffer(1, 0);
    // The moved-from buffer keeps its layout, empty; it gets room for as
    // many samples again (an allocation, nothing is touched).
    XJDataBuffer taken(std::move(m_sharedBuffer));
    m_sharedBuffer.reserve(std::max<quint64>(taken.sampleCount(), 1000));
    return taken;
}

bool DAQWorkerBase::takeBufferInto(XJDataBuffer& target)
{
    std::unique_lock<std::mutex> lock(m_bufferLock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    target.clear();
    target.swap(m_sharedBuffer);
    if (m_sharedBuffer.channelInfos() != m_channelInfos)
        m_sharedBuffer.setChannelInfos(m_channelInfos);
    return true;
}

void DAQWorkerBase::start()
{
    m_running.store(!m_stopRequested.exchange(false));
    prepareWork();
    while (isRunning()) {
        doWork();
        waitAfterWork();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    finishWork();
    emit finished();
}

void DAQWorkerBase::stop()
{
    m_stopRequested.store(true);
    m_running.store(false);
}

bool DAQWorkerBase::isRunning()
{
    return m_running.load();
}

void DAQWorkerBase::waitAfterWork() {}

void DAQWorkerBase::finishWork() {}
