// UDPSensorBrowser: finds network sensors by their discovery protocols and
// changes their IP settings. A scan thread creates one per local adapter,
// attaches the sensor object searched for, calls Init with the adapter's
// IP_ parameters and lets the sensor's StartBrowseSensor / BrowseSensor send
// the requests and collect the answers (ProcessAnswer); a sensor's
// SetIPConfig creates one on the stack for a single IP change.
//
// Speaks GigE Vision control (GVCP, UDP 3956), SSDP/UPnP (UDP 1900),
// EtherNet/IP List Identity (UDP 44818) and the XPort device-server protocol
// (UDP 30718) for discovery and IP configuration. Each protocol has its own
// expected flag, a row of the answer dispatch table and its parser.
//
// Threads: used by one thread at a time; it takes no lock of its own except
// the one its error record borrows. The discovery socket is served by the
// shared socket threads, which queue datagrams until ReadSensorAnswer takes
// them.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/XJLogFile.h"
#include "Base/XJSocket.h"
#include "Base/XJString.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"
#include "Src/Finder/DCPFrame.h"
#include "Src/Finder/GVCPFrames.h"
#include "Src/Finder/SensorBrowserClient.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ZKSensor;

// After a step that may have left an error in m_BrowserErrorMsg: logs where
// it happened and returns the held code. For members of UDPSensorBrowser.
#define CHECK_BROWSER_ERROR(statement)                                                                                 \
    do {                                                                                                               \
        statement;                                                                                                     \
        if (m_BrowserErrorMsg.HasError()) {                                                                            \
            return ShowBrowserError(__FILE__, __LINE__, #statement);                                                   \
        }                                                                                                              \
    } while (0)

// The same for members whose result is not an error code: returns failValue.
#define CHECK_BROWSER_ERROR_RETURN(statement, failValue)                                                               \
    do {                                                                                                               \
        statement;                                                                                                     \
        if (m_BrowserErrorMsg.HasError()) {                                                                            \
            ShowBrowserError(__FILE__, __LINE__, #statement);                                                          \
            return failValue;                                                                                          \
        }                                                                                                              \
    } while (0)

class UDPSensorBrowser {
public:
    explicit UDPSensorBrowser(XJLogFileList& creatorLogFiles);
    ~UDPSensorBrowser();
    UDPSensorBrowser(const UDPSensorBrowser&) = delete;
    UDPSensorBrowser& operator=(const UDPSensorBrowser&) = delete;

    void AddBrowserLogFile(XJLogFileList& logList);
    void RemoveBrowserLogFile(XJLogFileList& logList);
    void SetSensor(SensorBrowserClient* sensor);
    // The sensor object searched for, through a client the browser owns.
    void SetSensor(ZKSensor* sensor);
    // The search's abort (null: none; it outlives the browser): it ends
    // the wait for answers at once.
    void SetAbortEvent(XJEvent* event) { m_AbortEvent = event; }

    // IP_FindSimilarSensors, the local adapter's IP_ parameters and the
    // discovery socket bound to IP_LocalIPAddress.
    ERR_CODE Init(ParamExchange& paramIn);
    // A UDP socket of the family bound to any free port of bindAddress, with
    // broadcast allowed.
    ERR_CODE InitSocket(XJSocket& socket, int32 addressFamily, const char* bindAddress);

    // The GVCP discovery command to 255.255.255.255:3956.
    ERR_CODE SendGVCPRequest();
    // The SSDP search to the multicast address of the socket's family.
    ERR_CODE SendUPnPRequest();
    // The List Identity request to 255.255.255.255:44818.
    ERR_CODE SendENETIPListIdentityRequest();
    // F6, E2, E0, E3 to the adapter's XPort broadcast address, 20 ms apart;
    // needs IP_LocalSubnetMask in paramIn.
    ERR_CODE SendXPortRequest(ParamExchange& paramIn);
    // DCP Identify all on the adapter of SA_LocalAdapterDescription /
    // SA_LocalPhysicalAddress; without packet capture nothing is sent.
    ERR_CODE SendProfinetDCPIndentityRequest();
    // DCP Set of the IP configuration (IA_Success) and the control signal.
    ERR_CODE SendProfinetDCPIPConfig(ParamExchange& params);
    ERR_CODE ExecPNETControlSignal(ParamExchange& params);
    // result's SA_IPAddress holds the receiving adapter's physical address.
    bool ProcessProfinetAnswer(ParamExchange& result, const uint8* packet, int32 length);
    // Waits up to 2000 ms for the answer to the DCP request in the frame.
    ERR_CODE CheckAcknowledge(ParamExchange& result);
    // The next DCP transaction id: one random start per browser, counted on.
    uint32 NextDCPTransactionId();
    const DCPFrame* Frame() const { return m_DCPFrame.get(); }

    // "255.255.255.255", the address current systems broadcast XPort
    // packets to, sent from a socket bound to the adapter's address.
    static XJStringA GetXPIPv4DirectedBroadcastAddress(const char* address, const char* mask);

    // Takes at most one answer per 10 ms until timeout (ms) has passed and
    // appends one parameter set per accepted device to results.
    ERR_CODE ProcessAnswer(std::vector<ParamExchange>& results, double timeout);
    // One datagram of the socket's receive queue, if one waits: its bytes
    // (followed by a zero byte, not counted in length), its sender's
    // address text and port. False when none was taken or its sender
    // cannot be read.
    bool ReadSensorAnswer(XJSocket& socket, std::vector<uint8>& data, int32& length, XJStringA& from, int32& port);

    // SA_SensorAccessible: whether the device is reached from this adapter
    // without changing its IP settings.
    ERR_CODE CheckSensorAccessibleOnTCPIP(ParamExchange& result);
    // Whether the device stays in the results (its name belongs to the
    // sensor's class, or similar sensors are searched). An error is left in
    // m_BrowserErrorMsg.
    bool CheckSimilarSensor(ParamExchange& result);
    // An ARP request for ipAddress from each local address; true when any answered.
    bool RetrieveMACAddress(const char* ipAddress, const std::vector<XJStringA>& localIPAddresses);

    // GVCP answer handler: true when packet is a discovery acknowledge of the
    // latest request; its fields go into result.
    bool ProcessGVCPAnswer(ParamExchange& result, const uint8* packet, int32 length);
    bool ProcessUPnPAnswer(ParamExchange& result, const uint8* packet, int32 length);
    bool ProcessENETIPAnswer(ParamExchange& result, const uint8* packet, int32 length);
    bool CheckEncapsulationHeader(const uint8* packet, int32 length, uint16 command);
    bool ProcessXPortAnswer(ParamExchange& result, const uint8* packet, int32 length);
    // The first entry with the result's IP_RemoteAddr, or results.end().
    std::vector<ParamExchange>::iterator FindDuplicatePacket(std::vector<ParamExchange>& results,
                                                             const ParamExchange& result);
    // A further XPort answer of a device into its entry.
    ERR_CODE MergePacket(ParamExchange& entry, ParamExchange& result);

    // Logs why an acknowledge does not answer the latest GVCP command.
    bool CheckGVCPHeader(const uint8* packet, int32 length, uint16 status, uint16 answerCode, uint16 payloadLength);

    // IP configuration over GVCP. params: IP_OldIPAddress, IP_NewIPAddress,
    // IP_SubnetMask, IP_Gateway, IP_MACAddress, IP_StaticIP, IP_DHCPEnabled,
    // optional IP_AllowReserved; answers IA_Success.
    ERR_CODE SendGVCPIPConfig(const std::vector<XJStringA>& localIPAddresses, ParamExchange& params);
    ERR_CODE WriteStaticIPConfig(const char* deviceAddress, ParamExchange& params, bool& written);
    ERR_CODE WriteRegister(XJSocket& socket, const char* deviceAddress, uint32 registerAddress, uint32 registerValue,
                           bool& timedOut);
    ERR_CODE CheckWriteAnswer(XJSocket& socket, const char* deviceAddress, bool& timedOut);
    // The WRITEREG command with the current request counter.
    void BuildWriteRegisterPacket(uint8 (&packet)[GVCP::kWriteRegCmdSize], uint32 registerAddress,
                                  uint32 registerValue) const;
    ERR_CODE BuildForceIPPacket(uint8 (&packet)[GVCP::kForceIPCmdSize], ParamExchange& params, bool& renew);
    ERR_CODE ForceIP(const std::vector<XJStringA>& localIPAddresses, ParamExchange& params, bool& success);
    bool CheckForceIPAnswer(std::vector<std::unique_ptr<XJSocket>>& sockets);
    ERR_CODE IPConfig_Renew(const std::vector<XJStringA>& localIPAddresses, ParamExchange& params);

    // IP configuration over UPnP: IP_UUID, IP_Password, IP_NewIPAddress,
    // IP_Gateway, IP_SubnetMask, IP_DHCPEnabled, optional IP_AllowReserved.
    ERR_CODE SendUPnPIPConfig(const std::vector<XJStringA>& localIPAddresses, ParamExchange& params);
    ERR_CODE BuildUPnPIPConfig(std::vector<uint8>& datagram, ParamExchange& params);
    ERR_CODE CheckAcknowledge(std::vector<std::unique_ptr<XJSocket>>& sockets, ParamExchange& params);

    // IP configuration over XPort: IP_OldIPAddress, IP_NewIPAddress,
    // IP_Gateway, IP_SubnetMask, IP_MACAddress, IP_AutoIPEnabled,
    // IP_DHCPEnabled, IP_BootPEnabled, optional IP_AllowReserved.
    ERR_CODE SendXPortIPConfig(const std::vector<XJStringA>& localIPAddresses,
                               const std::vector<XJStringA>& localSubnetMasks, ParamExchange& params);
    ERR_CODE UpdateIPConfig1(const char* deviceAddress, double timeout, ParamExchange& params, bool& success);
    // record is emptied when no configuration came within timeout.
    ERR_CODE ReadIPConfig1(XJSocket& socket, const char* deviceAddress, double& timeout, std::vector<uint8>& record);
    ERR_CODE ChangeIPConfig1(std::vector<uint8>& record, ParamExchange& params);
    ERR_CODE WriteIPConfig1(XJSocket& socket, const char* deviceAddress, const std::vector<uint8>& record);
    ERR_CODE CheckAcknowledge(XJSocket& socket, const char* deviceAddress, double timeout);
    ERR_CODE SetIPAddress(const std::vector<XJStringA>& localIPAddresses,
                          const std::vector<XJStringA>& localSubnetMasks, ParamExchange& params, bool& staticAddress);
    ERR_CODE BuildIPAddressPacket(std::vector<uint8>& record, ParamExchange& params, bool& staticAddress);

    ERR_CODE VerifyNoBrowserError();

    // The computer's local IPv4 addresses an IP change is sent from: the
    // first address of every adapter when it is a usable host address, with
    // its subnet mask in the parallel list (masks may be null).
    static void CollectLocalIPv4Addresses(std::vector<XJStringA>& addresses, std::vector<XJStringA>* masks);

    uint16 GVCPRequestCounter() const { return m_GVCPRequestCounter; }
    bool IsGVCPExpected() const { return m_GVCPExpected; }
    bool IsSSDPExpected() const { return m_SSDPExpected; }
    bool IsXPortExpected() const { return m_XPortExpected; }
    const ParamExchange& LocalAdapterParams() const { return m_LocalAdapterParams; }
    XJSocket& DiscoverySocket() { return m_Socket; }

private:
    // A discovery protocol's row of the answer dispatch.
    struct AnswerHandler {
        int32 remotePort;
        bool UDPSensorBrowser::*expected;
        bool (UDPSensorBrowser::*process)(ParamExchange& result, const uint8* packet, int32 length);
        const char* rejectedText;
    };
    static const AnswerHandler kAnswerHandlers[];

    void CopyLocalAdapterInfo(ParamExchange& paramIn);
    int32 AddressFamily();
    XJStringA LocalIPAddress();
    // The next request id; 0 is skipped when the 16-bit counter wraps, as
    // devices drop commands with id 0.
    uint16 NextGVCPRequestId();
    // Builds the result of one answer, dispatches it by sender port and
    // keeps an accepted device; an error ends ProcessAnswer.
    ERR_CODE HandleAnswer(std::vector<ParamExchange>& results, const uint8* packet, int32 length, const XJStringA& from,
                          int32 port);
    ERR_CODE AcceptAnswer(std::vector<ParamExchange>& results, ParamExchange& result, int32 port);
    // Sets the destination and sends; -4 / -7 with the socket's text.
    ERR_CODE SendRequest(const char* location, const XJStringA& host, int32 port, const void* data, int32 length);
    // The capture and the frame of the DCP operations; false when no
    // adapter could be opened.
    bool OpenProfinet(const XJStringA& description, const XJStringA& physicalAddress);
    // The destination of a set request: six hexadecimal bytes of a device.
    ERR_CODE DCPDestination(const char* location, ParamExchange& params, uint8 (&mac)[6]);

    bool Logs(unsigned level) const;
    void Log(unsigned level, const char* location, const char* format, ...);
    void LogData(const char* location, const char* tag, int32 count, const void* data);
    // The CHECK_BROWSER_ERROR line; returns the held code.
    ERR_CODE ShowBrowserError(const char* file, int line, const char* statement);

    SensorBrowserClient* m_Sensor = nullptr;
    class ObjectClient;
    std::unique_ptr<ObjectClient> m_OwnClient;
    XJEvent* m_AbortEvent = nullptr;
    // SA_ copies of the local adapter's IP_ parameters, copied into every result.
    ParamExchange m_LocalAdapterParams;
    std::unique_ptr<XJLogFileList> m_LogFiles;
    // Borrowed by m_BrowserErrorMsg; taken alone.
    XJCriticalSection m_ErrorLock;

public:
    // The first error of the current call; a sensor moves it into its own.
    ErrorMsg m_BrowserErrorMsg;

private:
    XJSocket m_Socket;
    // MAC addresses looked up in the neighbour table, by sender address
    // (empty: none found), so that a burst of answers from one sender waits
    // for its resolution once.
    std::map<std::string, XJStringA> m_NeighborCache;
    std::unique_ptr<ProfinetCapture> m_DCPCapture;
    std::unique_ptr<DCPFrame> m_DCPFrame;
    uint32 m_DCPTransactionId = 0;
    bool m_DCPTransactionStarted = false;
    // Set by a protocol's request after a successful send and never cleared,
    // so later ProcessAnswer calls accept that protocol's answers.
    bool m_DCPExpected = false;
    bool m_SSDPExpected = false;
    bool m_ENETIPExpected = false;
    bool m_XPortExpected = false;
    bool m_GVCPExpected = false;
    bool m_FindSimilarSensors = false;
    uint16 m_GVCPRequestCounter = 0;
};
