/*
 * Appends single samples and whole blocks to the XJDataBuffer given at construction and replaces
 * its channel description, each under one mutex, so a reader that holds this mutex meets no
 * half-written block.
 */
#include "DAQ/xjdatabuffer.h"

#include <QMutexLocker>

DataBufferSink::DataBufferSink(XJDataBuffer* buffer) : m_buffer(buffer) {}

DataBufferSink::~DataBufferSink() = default;

void DataBufferSink::writeSample(const SignalSample& sample)
{
    QMutexLocker lock(&m_mutex);
    m_buffer->appendSample(sample);
}

void DataBufferSink::writeBuffer(const XJDataBuffer& buffer)
{
    QMutexLocker lock(&m_mutex);
    m_buffer->append(buffer);
}

void DataBufferSink::setChannelInfos(const ChannelInfos& channelInfos)
{
    // A snapshot in another thread reads the buffer under this mutex.
    QMutexLocker lock(&m_mutex);
    m_buffer->setChannelInfos(channelInfos);
}
