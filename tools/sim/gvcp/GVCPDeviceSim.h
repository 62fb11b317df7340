// A simulated GigE Vision device on UDP port 3956, as the laser line
// scanners present themselves to the network browser: it answers DISCOVERY
// with a 256-byte discovery acknowledge, WRITEREG and FORCEIP with their
// acknowledges, and records what it was told. Faults make it answer with a
// wrong acknowledge id, a wrong length, a refused register write, or not at
// all.
//
// The device answers from the address a request was sent to (from its
// current address for broadcasts), as a device with one address would. It
// can run inside a network namespace of its own (the thread that serves it
// joins the namespace), so that broadcasts stay between the test's hosts.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NivoraSim {

class GVCPDeviceSim {
public:
    enum class Fault {
        None,
        WrongAckId,   // acknowledge id of the previous request
        WrongLength,  // one byte more than the acknowledge has
        NoAnswer,
        WrongValue,  // WRITEREG only: acknowledges 0 registers written
    };

    // What the discovery acknowledge tells; addresses as dotted texts.
    struct Identity {
        std::string manufacturer = "Nivora Test";
        std::string model = "sweepCHECK 8500";
        std::string deviceVersion = "1.0.0";
        std::string serialNumber = "SN0001";
        uint8_t mac[6] = {0x00, 0x0c, 0x12, 0x34, 0x56, 0x78};
        uint32_t ipConfigOptions = 3;  // persistent IP and DHCP supported
        uint32_t ipConfigCurrent = 1;  // persistent IP on
        std::string address = "0.0.0.0";
        std::string subnetMask = "255.255.255.0";
        std::string gateway = "0.0.0.0";
    };

    struct RegisterWrite {
        uint32_t registerAddress = 0;
        uint32_t value = 0;
        std::string destination;  // the address the command was sent to
        uint16_t requestId = 0;
    };

    struct ForceIPCommand {
        std::string mac;  // "xx-xx-xx-xx-xx-xx"
        std::string address;
        std::string subnetMask;
        std::string gateway;
        uint16_t requestId = 0;
        bool forThisDevice = false;
    };

    GVCPDeviceSim();
    ~GVCPDeviceSim();
    GVCPDeviceSim(const GVCPDeviceSim&) = delete;
    GVCPDeviceSim& operator=(const GVCPDeviceSim&) = delete;

    // Before Start.
    void SetIdentity(const Identity& identity);
    // Several devices may share one address and port (broadcasts reach all).
    void SetShareAddress(bool share) { m_ShareAddress = share; }

    // Binds bindAddress:port (in the named network namespace when given)
    // and serves until Stop.
    bool Start(const std::string& bindAddress = "0.0.0.0", uint16_t port = 3956, const std::string& netns = "");
    void Stop();
    bool IsRunning() const { return m_Running.load(); }
    // Why Start failed.
    std::string StartError() const;

    void SetDiscoveryFault(Fault fault) { m_DiscoveryFault.store(fault); }
    void SetWriteRegisterFault(Fault fault) { m_WriteRegisterFault.store(fault); }
    // Limits the WRITEREG fault to one register; 0 (the default) means every one.
    void SetWriteRegisterFaultAddress(uint32_t registerAddress) { m_WriteRegisterFaultAddress.store(registerAddress); }
    void SetForceIPFault(Fault fault) { m_ForceIPFault.store(fault); }

    int DiscoveryCount() const { return m_DiscoveryCount.load(); }
    // Acknowledges of any kind sent so far (faulty ones included).
    int AnswerCount() const { return m_AnswerCount.load(); }
    std::vector<RegisterWrite> RegisterWrites() const;
    std::vector<ForceIPCommand> ForceIPCommands() const;
    // The last value written to a register; 0 when never written.
    uint32_t Register(uint32_t registerAddress) const;
    // The identity as the device answers now (a FORCEIP changes its address).
    Identity CurrentIdentity() const;

private:
    void Run();
    void Serve(const uint8_t* packet, size_t length, uint32_t sender, uint16_t senderPort, uint32_t destination,
               uint32_t localAddress);
    void Reply(std::vector<uint8_t> answer, Fault fault, uint32_t sender, uint16_t senderPort, uint32_t source);

    Identity m_Identity;
    bool m_ShareAddress = false;
    std::atomic<Fault> m_DiscoveryFault{Fault::None};
    std::atomic<Fault> m_WriteRegisterFault{Fault::None};
    std::atomic<uint32_t> m_WriteRegisterFaultAddress{0};
    std::atomic<Fault> m_ForceIPFault{Fault::None};
    std::atomic<int> m_DiscoveryCount{0};
    std::atomic<int> m_AnswerCount{0};
    std::vector<RegisterWrite> m_Writes;
    std::vector<ForceIPCommand> m_ForceIPs;
    std::string m_StartError;
    // Guards the identity, the records and the start error.
    mutable std::mutex m_Lock;

    int m_Socket = -1;
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
};

}  // namespace NivoraSim
