// The sensor side of a WebSocket connection, as the colour sensor uses it:
// while the client takes received data (its handshake waits, or it is
// connected) every block goes to it, and its messages are kept; otherwise
// blocks go to the ring buffer.
#pragma once

#include "Src/Interfaces/HWInterface.h"
#include "Src/Net/WebSocketClient.h"

#include "Base/XJAutoLock.h"
#include "Support/FakeSensor.h"

#include <mutex>
#include <string>
#include <vector>

class WsTestSensor : public FakeSensor {
public:
    void Attach(WebSocketClient* client) { m_Client = client; }

    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override
    {
        if (!source) {
            return false;
        }
        XJAutoLock writeLock(source->m_BufferWriteLock);
        if (!m_Client || !m_Client->TakesReceivedData()) {
            return FakeSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
        }
        Keep(m_Client->Receive(data, length));
        return true;
    }

    // After a successful Open: the frames that came with the handshake answer.
    void TakeEarlyMessages(HWInterface& source)
    {
        XJAutoLock writeLock(source.m_BufferWriteLock);
        Keep(m_Client->NextMessage());
    }

    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(m_MessageLock);
        return m_Messages;
    }

private:
    void Keep(XJStringA message)
    {
        for (; !message.IsEmpty(); message = m_Client->NextMessage()) {
            std::lock_guard<std::mutex> lock(m_MessageLock);
            m_Messages.emplace_back(message.c_str(), size_t(message.GetLength()));
        }
    }

    WebSocketClient* m_Client = nullptr;
    std::mutex m_MessageLock;
    std::vector<std::string> m_Messages;
};
