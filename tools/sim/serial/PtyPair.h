// A pseudo-terminal pair for serial tests and simulators: the slave is the
// "port" a driver opens by its path, the master is the device's side.
#pragma once

#include "Platform/PlatformSerial.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace NivoraSim {

class PtyPair {
public:
    PtyPair() = default;
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Opens both ends; the slave in raw mode, the master non-blocking. The
    // slave fd stays open so the master never sees a hang-up while the
    // driver reopens the port.
    bool Open();
    void Close();
    void CloseMaster();
    void CloseSlave();

    int Master() const { return m_Master.load(); }
    int Slave() const { return m_Slave.load(); }
    const std::string& SlavePath() const { return m_SlavePath; }

    // Writes everything, waiting while the pty is full; false on error, when
    // the reader took nothing for timeoutMs (< 0: wait for ever) or when
    // keepOn turns false. A slow reader is waited for: a large write is not
    // cut inside a frame because it takes long as a whole.
    bool WriteAll(const void* data, size_t count, int timeoutMs = 5000, const std::atomic<bool>* keepOn = nullptr);
    bool WriteAll(const std::string& bytes, int timeoutMs = 5000, const std::atomic<bool>* keepOn = nullptr)
    {
        return WriteAll(bytes.data(), bytes.size(), timeoutMs, keepOn);
    }
    // Whatever arrives within timeoutMs (returns early once anything came).
    std::string ReadSome(int timeoutMs, size_t maxBytes = 65536);
    // Reads until the text holds `until` or timeoutMs passed.
    std::string ReadUntil(const std::string& until, int timeoutMs);

    // The slave's line settings as the master sees them.
    bool SlaveLine(Platform::SerialDcb& dcb) const { return Platform::QuerySerialLine(m_Master.load(), dcb); }

private:
    // A simulator's threads read them while its owner closes the pair.
    std::atomic<int> m_Master{-1};
    std::atomic<int> m_Slave{-1};
    std::string m_SlavePath;
};

}  // namespace NivoraSim
