// A simulated network device that answers the discovery and IP-configuration
// protocols of the network browser other than GVCP: SSDP search (and the
// UPnP IP-configuration datagram) on UDP 1900, EtherNet/IP List Identity on
// UDP 44818, the XPort device-server packets (F6, E2, E0, E3, C0, FC) on UDP
// 30718, and PROFINET DCP (Identify, Set, signal) on raw Ethernet through an
// AF_PACKET socket on one interface.
//
// What the device says comes from a model script (models/<name>.txt), one
// "key value" line each ("#" comments):
//   ssdp on|off  enip on|off  xport on|off  dcp on|off
//   uuid <text>  model <text>  serial <number>  subnet <mask>  gateway <addr>
//   mac xx-xx-xx-xx-xx-xx  controller <text>  dhcpname1 <text>  dhcpname2 <text>
//   xportconfig static|dhcp  prefix <n>
//   dcpname <text>  dcpvendor <text>  dcpinfo <number>  dcpvlan on|off
//   dcpseterror <number>  upnpanswer <text>
// Unlisted keys keep their defaults.
//
// The device joins the named network namespace in its own thread (like the
// GVCP simulator), so that broadcasts stay between the test's hosts; it
// answers from the address it has there. Request loops are bounded by Stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NivoraSim {

class NetDiscoverySim {
public:
    struct Identity {
        bool ssdp = true, enip = true, xport = true, dcp = true;
        std::string uuid = "2fac1234-31f8-11b4-a222-08002b34c003";
        std::string model = "QNW8954";
        uint32_t serial = 4000000001u;
        std::string subnet = "255.255.255.0";
        std::string gateway = "";
        uint8_t mac[6] = {0x00, 0x80, 0xa3, 0x11, 0x22, 0x33};
        std::string controller = "KH0366_SN1234";
        std::string dhcpName1 = "KH03";
        std::string dhcpName2 = "66";
        bool xportStatic = true;
        int prefix = 24;
        std::string dcpName = "sensor-1";
        std::string dcpVendor = "Nivora";
        uint16_t dcpInfo = 0x0001;
        bool dcpVlan = false;
        uint8_t dcpSetError = 0;
        std::string upnpAnswer = "OK";
    };
    // A packet the device was given.
    struct Received {
        std::string protocol;  // "ssdp", "upnp", "enip", "xport", "dcp"
        std::vector<uint8_t> bytes;
        std::string destination;
    };

    static std::string ModelScriptPath(const std::string& name);
    bool LoadScriptFile(const std::string& path, std::string* error = nullptr);
    bool LoadScriptText(const std::string& text, std::string* error = nullptr);
    void SetIdentity(const Identity& identity);
    Identity CurrentIdentity() const;

    NetDiscoverySim() = default;
    ~NetDiscoverySim();
    NetDiscoverySim(const NetDiscoverySim&) = delete;
    NetDiscoverySim& operator=(const NetDiscoverySim&) = delete;

    // Serves on the interface (raw DCP) and its address until Stop; netns
    // empty: the caller's namespace.
    bool Start(const std::string& interfaceName, const std::string& netns);
    void Stop();
    std::string StartError() const;
    std::vector<Received> Packets() const;
    // Answers to send per datagram; more copies show the browser's handling
    // of a busy network.
    void SetSSDPRepeat(int count) { m_SSDPRepeat.store(count); }

private:
    void Run();
    void ServeUdp(int fd, int port);
    void ServeRaw();
    void Record(const std::string& protocol, const uint8_t* data, size_t length, const std::string& destination);

    Identity m_Identity;
    std::string m_Address;  // the interface's IPv4 address
    std::string m_Interface;
    int m_IfIndex = 0;
    mutable std::mutex m_Lock;
    std::vector<Received> m_Packets;
    std::string m_StartError;
    int m_Ssdp = -1, m_Enip = -1, m_XPort = -1, m_Raw = -1;
    std::atomic<int> m_SSDPRepeat{1};
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
};

}  // namespace NivoraSim
