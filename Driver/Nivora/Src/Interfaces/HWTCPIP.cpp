#include "Src/Interfaces/HWTCPIP.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Base/XJSocketList.h"
#include "Platform/PlatformSocket.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A ms value that the caller may give as int32 or as double; absent: the default.
bool ExtractMs(ParamExchange& params, const char* name, double defaultValue, double min, double max, double& value,
               ErrorMsg& err)
{
    value = defaultValue;
    const ParamExchange::Entry* entry = params.FindParameter(name);
    if (!entry) {
        return true;
    }
    if (entry->m_Type == ParamExchange::INT32) {
        int32 whole = 0;
        const int32 low = int32(std::max(min, double(INT32_MIN)));
        const int32 high = int32(std::min(max, double(INT32_MAX)));
        if (!params.ExtractParameter(name, whole, low, high, err, true)) {
            return false;
        }
        value = double(whole);
        return true;
    }
    return params.ExtractParameter(name, value, min, max, err, true);
}

int32 RoundToMs(double ms)
{
    return int32(std::min(std::llround(ms), (long long)INT32_MAX));
}

// The address without port; an IPv4 peer of a dual-stack socket, should
// the platform make one, shows as "::ffff:a.b.c.d".
std::string PeerText(const XJSockAddr& address)
{
    std::string text = Platform::SockAddrToText(address, false);
    static const char kMapped[] = "::ffff:";
    if (text.size() > sizeof kMapped - 1 && text.compare(0, sizeof kMapped - 1, kMapped) == 0 &&
        text.find('.') != std::string::npos) {
        text.erase(0, sizeof kMapped - 1);
    }
    return text;
}

// Addresses that name no host; with one of them every peer is taken.
bool IsWildcardAddress(const XJStringA& address)
{
    return address.IsEmpty() || address.Compare("0.0.0.0") == 0 || address.Compare("::") == 0;
}

// Send failures of a connection the sensor reset or closed.
bool IsPeerGoneError(int32 code)
{
    switch (uint32(code)) {
    case Platform::WSAENETRESET:
    case Platform::WSAECONNABORTED:
    case Platform::WSAECONNRESET:
    case Platform::WSAENOTCONN:
    case Platform::WSAESHUTDOWN:
    case Platform::WSAEDISCON:
        return true;
    default:
        return false;
    }
}

}  // namespace

HWTCPIP::HWTCPIP(HWSensorHooks* owner, XJLogFileList& ownerLogs) : HWInterface(owner, ownerLogs), m_Socket(ownerLogs)
{
    m_SocketConnectTimeout = m_Socket.m_ConnectTimeout;
    m_ConnectCancel.Create(true, false);
}

HWTCPIP::~HWTCPIP()
{
    HWTCPIP::Close();
}

const char* HWTCPIP::GetInterfaceName() const
{
    return "TCP/IP";
}

int32 HWTCPIP::LocalProtocolFor(int32 remoteProtocol)
{
    static const int32 kLocalRoles[] = {kLocalTcpClient, kLocalTcpServer, kLocalUdpReceiver, kLocalUdpSender};
    if (remoteProtocol < 0 || remoteProtocol > 3) {
        return -1;
    }
    return kLocalRoles[remoteProtocol];
}

void HWTCPIP::AddHWLogFile(XJLogFileList& logList)
{
    HWInterface::AddHWLogFile(logList);
    m_Socket.AddSocketLogFile(logList);
}

void HWTCPIP::RemoveHWLogFile(XJLogFileList& logList)
{
    m_Socket.RemoveSocketLogFile(logList);
    HWInterface::RemoveHWLogFile(logList);
}

void HWTCPIP::LogOpenState(const char* location)
{
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, location,
          "Enter, this= %lpPtr, m_AddressFamily= %d, m_LocalProtocol= %d, m_RemoteAddr= %s, m_RemotePort= %d", this,
          m_AddressFamily, m_LocalProtocol, m_RemoteAddr.c_str(), m_RemotePort);
}

bool HWTCPIP::IsDataChannelOpen() const
{
    return m_RemotePort != 0 && IsOpen();
}

// ---------------------------------------------------------------------------
// Opening and closing.

int HWTCPIP::FailOpen(const char* location)
{
    m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, location, m_Socket.GetErrorText());
    std::function<void()> hook;
    {
        // Set by a test's thread while the reopen's thread opens.
        std::lock_guard<std::mutex> lock(m_OpenFailedHookLock);
        hook = m_OpenFailedHook;
    }
    if (hook) {
        hook();
    }
    // Nothing of a failed open stays bound, listening or half connected.
    m_ClosingSocket.store(true);
    m_Socket.CleanupClients(false);
    ForgetRefusedClients();
    m_Socket.Close();
    AwaitDispatchEnd();
    return FailedWith(ERR_CANNOT_OPEN);
}

void HWTCPIP::SetOpenFailedHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_OpenFailedHookLock);
    m_OpenFailedHook = std::move(hook);
}

bool HWTCPIP::CreateRoleSocket(int32 type, int32 protocol, bool tcp)
{
    // Set before the socket joins a socket thread. The socket object is
    // reused across opens: no handler of an earlier role may stay (an
    // OnConnect handler would make Connect return at once).
    for (int32 i = 0; i < XJSOCKET_EVENT_COUNT; ++i) {
        m_Socket.SetEventHandler(i, nullptr, nullptr);
    }
    m_Socket.SetEventHandler(XJSOCKET_ON_READ, &HWTCPIP::OnSocketRead, this);
    if (tcp) {
        m_Socket.SetEventHandler(XJSOCKET_ON_CLOSE, &HWTCPIP::OnSocketClose, this);
    }
    if (m_LocalProtocol == kLocalTcpServer) {
        // Copied to each accepted connection together with the others.
        m_Socket.SetEventHandler(XJSOCKET_ON_ACCEPT, &HWTCPIP::OnSocketAccept, this);
        m_Socket.SetEventHandler(XJSOCKET_ON_CONNECT, &HWTCPIP::OnSocketConnect, this);
    }
    return m_Socket.CreateSocket(m_AddressFamily, type, protocol);
}

int HWTCPIP::PreparePeerFilter(const char* location)
{
    {
        XJAutoLock readLock(m_ReadLock);
        m_LastSender = XJSockAddr();
        m_GoneBySendCode = 0;
        m_GoneBySendText.Empty();
    }
    bool filter = false;
    std::string allowed;
    if ((m_LocalProtocol == kLocalTcpServer || m_LocalProtocol == kLocalUdpReceiver) &&
        !IsWildcardAddress(m_RemoteAddr)) {
        XJSockAddr address;
        uint32 rc;
        {
            XJAutoLock global(XJSocket::GetGlobalLock());
            rc = Platform::ResolveSocketAddress(m_RemoteAddr.c_str(), "0", m_AddressFamily, false, false, address);
        }
        if (rc != 0) {
            XJStringA text;
            text.Format("IP_RemoteAddr (%s) cannot be resolved for IP_AddressFamily %d, so the sensor cannot be told "
                        "from other hosts: %u (%s): %s",
                        m_RemoteAddr.c_str(), m_AddressFamily, rc, XJSocket::GetErrorName(int32(rc)),
                        Platform::SocketErrorText(rc).c_str());
            m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, location, text);
            return FailedWith(ERR_CANNOT_OPEN);
        }
        filter = true;
        allowed = PeerText(address);
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, location, "Only the sensor at %s is accepted", allowed.c_str());
    } else if (m_LocalProtocol == kLocalTcpServer || m_LocalProtocol == kLocalUdpReceiver) {
        LogHW(HWLOG_MIDDLE, XJLOG_NOTICE, location, "IP_RemoteAddr= %s, data are taken from every host",
              m_RemoteAddr.c_str());
    }
    std::lock_guard<std::mutex> lock(m_PeerLock);
    m_FilterPeers = filter;
    m_AllowedPeer = allowed;
    return 0;
}

int HWTCPIP::OpenInterface(ParamExchange& paramIn)
{
    static const char* const kLocation = "HWTCPIP::OpenInterface";
    if (IsOpen()) {
        return VerifyNoHWError();
    }
    bool keepRecent = false;
    CHECK_HARDWARE_ERROR(keepRecent = paramIn.ExtractParameterBool("CP_KeepRecentParameters", false, m_HWErrorMsgMain));

    // Read into locals first: a refused open leaves the previous values.
    int32 family = m_AddressFamily;
    XJStringA remoteAddr = m_RemoteAddr;
    int32 localProtocol = m_LocalProtocol;
    int32 remotePort = m_RemotePort;
    double connectTimeout = m_ConnectTimeout;
    if (keepRecent) {
        if (!m_HaveRecentParameters) {
            m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation,
                                      "CP_KeepRecentParameters is set, but no earlier open has given the parameters");
            return VerifyNoHWError();
        }
    } else {
        family = kFamilyIPv4;
        int32 remoteProtocol = TCP_SERVER;
        remotePort = 10001;
        CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_AddressFamily", family, 2, 23, m_HWErrorMsgMain, false));
        if (family != kFamilyIPv4 && family != kFamilyIPv6) {
            XJStringA text;
            text.Format("Parameter IP_AddressFamily (%d) is invalid (AF_INET (2) or AF_INET6 (23))!", family);
            m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, text);
            return VerifyNoHWError();
        }
        CHECK_HARDWARE_ERROR(
            paramIn.ExtractParameter("IP_RemoteAddr", remoteAddr, m_HWErrorMsgMain, true);
            paramIn.ExtractParameter("IP_RemoteProtocol", remoteProtocol, 0, 3, m_HWErrorMsgMain, false);
            paramIn.ExtractParameter("IP_RemotePort", remotePort, 0, 65535, m_HWErrorMsgMain, false);
            ExtractMs(paramIn, "IP_ConnectTimeout", -1.0, -1.0, 100000.0, connectTimeout, m_HWErrorMsgMain));
        localProtocol = LocalProtocolFor(remoteProtocol);
    }

    bool keepAlive = false;
    double keepAliveTime = 1000.0;
    double keepAliveInterval = 1000.0;
    if (localProtocol == kLocalTcpClient && remotePort != 0) {
        // The names are spelt so, trailing blanks included.
        CHECK_HARDWARE_ERROR(
            keepAlive = paramIn.ExtractParameterBool("IP_TCPKeepAlive", false, m_HWErrorMsgMain);
            ExtractMs(paramIn, "IP_TCPKeelAliveTime ", 1000.0, 1.0, 4294967295.0, keepAliveTime, m_HWErrorMsgMain);
            ExtractMs(paramIn, "IP_KeepAliveIntervall  ", 1000.0, 1.0, 4294967295.0, keepAliveInterval,
                      m_HWErrorMsgMain));
    }

    m_AddressFamily = family;
    m_RemoteAddr = remoteAddr;
    m_LocalProtocol = localProtocol;
    m_RemotePort = remotePort;
    m_ConnectTimeout = connectTimeout;
    m_HaveRecentParameters = true;

    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation,
          "CP_KeepRecentParameters= %s, IP_AddressFamily= %d, m_LocalProtocol= %d, IP_RemoteAddr= %s, "
          "IP_RemotePort= %d, IP_ConnectTimeout= %.3f",
          BoolToText(keepRecent), m_AddressFamily, m_LocalProtocol, m_RemoteAddr.c_str(), m_RemotePort,
          m_ConnectTimeout);

    // Whatever an earlier open left goes before the new socket comes.
    m_ClosingSocket.store(true);
    m_Socket.CleanupClients(false);
    ForgetRefusedClients();
    m_Socket.Close();
    m_Socket.ClearError();
    AwaitDispatchEnd();
    m_ClosingSocket.store(false);

    if (m_RemotePort == 0) {
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Do not connect to sensor, m_RemotePort is 0");
        return HWInterface::OpenInterface(paramIn);
    }
    if (m_LocalProtocol < kLocalTcpServer || m_LocalProtocol > kLocalUdpReceiver) {
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, "No valid local protocol is specified!");
        return FailedWith(ERR_CANNOT_OPEN);
    }
    const int filterResult = PreparePeerFilter(kLocation);
    if (filterResult != 0) {
        return filterResult;
    }
    {
        // With a known sensor the read path itself makes each datagram of
        // the sensor's the reply address, so that no other host can take it.
        std::lock_guard<std::mutex> lock(m_PeerLock);
        m_Socket.m_ReplyToSender.store(m_LocalProtocol == kLocalUdpReceiver && !m_FilterPeers);
    }

    switch (m_LocalProtocol) {
    case kLocalTcpServer:
        // SO_REUSEADDR on Linux only lets a listener bind beside connections
        // of an earlier one in TIME_WAIT (as Windows allows anyway); it never
        // lets two listeners share the port.
        if (!CreateRoleSocket(Platform::kSockStream, Platform::kIpProtoTcp, true) || !m_Socket.AllowReuseAddr(true) ||
            !m_Socket.Bind(uint32(m_RemotePort), nullptr) || !m_Socket.Listen()) {
            return FailOpen(kLocation);
        }
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Waiting for connection request from sensor");
        break;
    case kLocalTcpClient:
        if (!CreateRoleSocket(Platform::kSockStream, Platform::kIpProtoTcp, true) ||
            !m_Socket.SetKeepAlive(keepAlive, RoundToMs(keepAliveTime), RoundToMs(keepAliveInterval))) {
            return FailOpen(kLocation);
        }
        m_Socket.m_ConnectTimeout = m_ConnectTimeout >= 0.0 ? RoundToMs(m_ConnectTimeout) : m_SocketConnectTimeout;
        m_Socket.m_ConnectAbort.store(GetAbortEvent());
        m_Socket.m_ConnectCancel.store(&m_ConnectCancel);
        if (!m_Socket.Connect(m_RemoteAddr.c_str(), uint32(m_RemotePort))) {
            return FailOpen(kLocation);
        }
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Connected to sensor as server");
        break;
    case kLocalUdpSender:
        if (!CreateRoleSocket(Platform::kSockDgram, Platform::kIpProtoUdp, false) ||
            !m_Socket.SetRemoteAddress(m_RemoteAddr.c_str(), uint32(m_RemotePort))) {
            return FailOpen(kLocation);
        }
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Set up UDP protocol");
        break;
    case kLocalUdpReceiver:
        if (!CreateRoleSocket(Platform::kSockDgram, Platform::kIpProtoUdp, false) ||
            !m_Socket.Bind(uint32(m_RemotePort), nullptr)) {
            return FailOpen(kLocation);
        }
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Waiting for UDP packets from sensor");
        break;
    }
    return HWInterface::OpenInterface(paramIn);
}

void HWTCPIP::CancelConnects(bool cancel)
{
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWTCPIP::CancelConnects", "cancel= %s", BoolToText(cancel));
    if (cancel) {
        m_ConnectCancel.Set();
    } else {
        m_ConnectCancel.Reset();
    }
}

int HWTCPIP::Close()
{
    static const char* const kLocation = "HWTCPIP::Close";
    LogOpenState(kLocation);
    m_ClosingSocket.store(true);
    // Accepted connections first, so that no data comes in behind the listener.
    m_Socket.CleanupClients(false);
    ForgetRefusedClients();
    if (!m_Socket.Close()) {
        m_HWErrorMsgMain.SetError(ERR_HW_COMMUNICATION, kLocation, m_Socket.GetErrorText());
    }
    AwaitDispatchEnd();
    return HWInterface::Close();
}

void HWTCPIP::AwaitDispatchEnd()
{
    // A closed socket has left its socket thread, but an event of it may
    // still be dispatched there (the close event of an own close). Removing
    // it once more waits for that, so that its handler table and this
    // object may change afterwards.
    GetSocketList().RemoveSocket(&m_Socket, false);
}

// ---------------------------------------------------------------------------
// Peers.

HWTCPIP::PeerCheck HWTCPIP::CheckPeer(const XJSockAddr& peer)
{
    std::lock_guard<std::mutex> lock(m_PeerLock);
    if (!m_FilterPeers) {
        return PeerCheck::AnyPeer;
    }
    return PeerText(peer) == m_AllowedPeer ? PeerCheck::Sensor : PeerCheck::Refused;
}

std::string HWTCPIP::AllowedPeer()
{
    std::lock_guard<std::mutex> lock(m_PeerLock);
    return m_AllowedPeer;
}

void HWTCPIP::DeleteEndedClients()
{
    // Only connections already in the listener's list count: one that the
    // socket thread is accepting right now is not attached yet and would
    // look closed.
    const std::vector<XJSocket*> listed = m_Socket.GetClientSockets();
    std::vector<XJSocket*> ended;
    {
        std::lock_guard<std::mutex> lock(m_PeerLock);
        for (XJSocket* client : listed) {
            if (client->GetState() != XJSocket::State::Closed) {
                continue;
            }
            ended.push_back(client);
            // Forgotten before the object goes, so that a new connection
            // that gets the same address is not taken for a refused one.
            auto it = std::find(m_RefusedClients.begin(), m_RefusedClients.end(), client);
            if (it != m_RefusedClients.end()) {
                m_RefusedClients.erase(it);
            }
        }
    }
    for (XJSocket* client : ended) {
        m_Socket.CleanupClient(client);
    }
}

bool HWTCPIP::IsRefusedClient(XJSocket* client)
{
    std::lock_guard<std::mutex> lock(m_PeerLock);
    return std::find(m_RefusedClients.begin(), m_RefusedClients.end(), client) != m_RefusedClients.end();
}

void HWTCPIP::ForgetRefusedClients()
{
    std::lock_guard<std::mutex> lock(m_PeerLock);
    m_RefusedClients.clear();
}

std::vector<XJSocket*> HWTCPIP::SensorClients()
{
    std::vector<XJSocket*> clients = m_Socket.GetClientSockets();
    std::lock_guard<std::mutex> lock(m_PeerLock);
    clients.erase(std::remove_if(clients.begin(), clients.end(),
                                 [this](XJSocket* c) {
                                     return std::find(m_RefusedClients.begin(), m_RefusedClients.end(), c) !=
                                            m_RefusedClients.end();
                                 }),
                  clients.end());
    return clients;
}

// ---------------------------------------------------------------------------
// Socket events, all on the socket thread.

int32 HWTCPIP::OnSocketRead(XJSocket* socket, int32 errorCode, XJSocketEventParams* params)
{
    HWTCPIP* self = static_cast<HWTCPIP*>(params->userParam);
    if (errorCode == 0 && self) {
        ReadTCPIP(self, socket);
    }
    return errorCode;
}

int32 HWTCPIP::OnSocketClose(XJSocket* socket, int32 errorCode, XJSocketEventParams* params)
{
    static const char* const kLocation = "HWTCPIP::OnSocketClose";
    HWTCPIP* self = static_cast<HWTCPIP*>(params->userParam);
    if (!self || self->m_ClosingSocket.load()) {
        return errorCode;
    }
    if (self->IsRefusedClient(socket)) {
        self->LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Refused connection %lpPtr closed", socket);
        return 0;
    }
    // A connection the sensor reset is gone as well as one it closed in
    // order, so the owner learns of either.
    self->LogHW(HWLOG_MIDDLE, errorCode ? XJLOG_WARNING : XJLOG_TRACE, kLocation,
                "Connection closed by the sensor, error= %d", errorCode);
    {
        // A send on another thread that met the reset may hold the link's
        // last bytes and not have stored them yet: no value after the loss.
        XJAutoLock readLock(self->m_ReadLock);
    }
    self->InterfaceClosed();
    return errorCode;
}

int32 HWTCPIP::OnSocketAccept(XJSocket*, int32, XJSocketEventParams* params)
{
    static const char* const kLocation = "HWTCPIP::OnSocketAccept";
    HWTCPIP* self = static_cast<HWTCPIP*>(params->userParam);
    XJSocket* client = static_cast<XJSocket*>(params->eventArg1);
    const XJSockAddr* peer = static_cast<const XJSockAddr*>(params->eventArg2);
    if (!self || !client || !peer) {
        return 0;
    }
    const std::string peerText = Platform::SockAddrToText(*peer, true);
    if (self->CheckPeer(*peer) != PeerCheck::Refused) {
        self->LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Connection request from %s accepted", peerText.c_str());
        return 0;
    }
    // Accepted by the socket and shut down on its first event: refusing here
    // would leave the error on the listener and stop it for the sensor too.
    {
        std::lock_guard<std::mutex> lock(self->m_PeerLock);
        self->m_RefusedClients.push_back(client);
    }
    self->m_RefusedPeers.fetch_add(1);
    self->LogHW(HWLOG_MIDDLE, XJLOG_WARNING, kLocation,
                "Connection request from %s refused, only the sensor at %s is accepted", peerText.c_str(),
                self->AllowedPeer().c_str());
    return 0;
}

int32 HWTCPIP::OnSocketConnect(XJSocket* socket, int32 errorCode, XJSocketEventParams* params)
{
    HWTCPIP* self = static_cast<HWTCPIP*>(params->userParam);
    if (self && self->IsRefusedClient(socket)) {
        XJAutoLock global(XJSocket::GetGlobalLock());
        Platform::SocketHandle handle = socket->GetSocketHandle();
        if (handle) {
            Platform::SocketShutdown(handle, Platform::kShutdownBoth);
        }
        return 0;
    }
    return errorCode;
}

uint8* HWTCPIP::ReadBufferOf(int32 size)
{
    if (m_ReadBuffer.size() < size_t(size)) {
        m_ReadBuffer.resize(size_t(size));
    }
    return m_ReadBuffer.data();
}

uint8* HWTCPIP::StreamBufferOf(int32 size)
{
    // A piece that begins at about the same offset in a page as the owner's
    // store into the ring buffer (seen from 64 bytes before it to 31 after)
    // is copied at a third of the speed, and a busy stream keeps that offset
    // from piece to piece for as long as it lasts. Half a page apart, the
    // copies' loads and stores never seem to alias.
    constexpr uintptr_t kPage = 4096;
    if (m_ReadBuffer.size() < size_t(size) + kPage) {
        m_ReadBuffer.resize(size_t(size) + kPage);
    }
    int32 room = 0;
    const uintptr_t dest = reinterpret_cast<uintptr_t>(m_RingBuffer.GetWritePointer(room, true));
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_ReadBuffer.data());
    return m_ReadBuffer.data() + ((dest + kPage / 2 - base) & (kPage - 1));
}

void HWTCPIP::ReadTCPIP(HWTCPIP* hw, XJSocket* socket)
{
    static const char* const kLocation = "HWTCPIP::ReadTCPIP";
    hw->LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", hw);
    XJExactTimeDiff watch;
    const bool datagram = hw->m_LocalProtocol == kLocalUdpSender || hw->m_LocalProtocol == kLocalUdpReceiver;
    int32 completeRead = 0;
    {
        XJAutoLock readLock(hw->m_ReadLock);
        if (!datagram && hw->IsRefusedClient(socket)) {
            hw->DiscardSocketData(socket, kLocation, false);
        } else {
            completeRead = hw->ReadLoop(socket, datagram, watch);
        }
    }
    // No pause after an empty pass: the socket thread's poll wakes on the
    // next bytes, and a pause here would delay every socket of that thread.
    if (completeRead == 0) {
        hw->LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "nothing read");
    }
    hw->LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Leave, completeRead= %d, expired= %.3f ms", completeRead,
              watch.GetTimeDiff());
}

bool HWTCPIP::StoreRead(const uint8* bytes, int32 count, double receiveTime)
{
    bool stored = false;
    if (m_Owner) {
        XJAutoLock writeLock(m_BufferWriteLock);
        stored = m_Owner->ProcessReadDataToRingBuffer(bytes, count, this, receiveTime);
    }
    if (!stored) {
        LogHW(HWLOG_LOW, XJLOG_WARNING, "HWTCPIP::ReadTCPIP",
              "ProcessReadDataToRingBuffer (len= %d) failed, discard data and break loop!", count);
    }
    return stored;
}

bool HWTCPIP::TakeGoneBySendError(XJSocket* socket)
{
    const int32 code = socket->PeekError();
    if (code == 0 || !IsPeerGoneError(code) || m_ClosingSocket.load()) {
        return false;
    }
    if (m_GoneBySendCode == 0) {
        m_GoneBySendCode = code;
        m_GoneBySendText = socket->GetErrorText();
    }
    socket->ClearError();
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWTCPIP::ReadTCPIP", "The link is gone (error %d), reading what it still holds",
          int(code));
    return true;
}

int32 HWTCPIP::ReadLoop(XJSocket* socket, bool datagram, XJExactTimeDiff& watch, bool toTheEnd)
{
    static const char* const kLocation = "HWTCPIP::ReadTCPIP";
    // A reply the owner sends while it stores finds this read running.
    struct Running {
        HWTCPIP& hw;
        explicit Running(HWTCPIP& h) : hw(h)
        {
            hw.m_InReadLoop = true;
            hw.m_LostInRead = false;
        }
        ~Running()
        {
            hw.m_InReadLoop = false;
            hw.m_LostInRead = false;
        }
    } running(*this);
    int32 completeRead = 0;
    if (!datagram && TakeGoneBySendError(socket)) {
        toTheEnd = true;
    }
    bool retried = false;
    for (;;) {
        // A datagram is read whole, so its size is asked first; a stream is
        // read in pieces straight away, one call per piece, and a piece
        // shorter than asked for has emptied the socket.
        int32 avail = kMaxStreamPiece;
        if (datagram) {
            avail = socket->ReadAvail();
            if (avail <= 0) {
                break;
            }
        }
        const double receiveTime = GetSystemTimeMs(true);
        const int32 shouldRead = avail;
        LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "avail= %d, should read= %d, expired= %.3f ms", avail, shouldRead,
              watch.GetTimeDiff());
        uint8* buffer = datagram ? ReadBufferOf(shouldRead) : StreamBufferOf(shouldRead);
        int32 count = shouldRead;
        XJSockAddr sender;
        if (!socket->ReadData(buffer, &count, datagram ? &sender : nullptr)) {
            // A read that another thread's error met on its way out (a send
            // that met the reset) has its bytes all the same.
            if (!datagram && count > 0) {
                if (!StoreRead(buffer, count, receiveTime)) {
                    break;
                }
                completeRead += count;
            }
            toTheEnd = toTheEnd || m_LostInRead;
            // A send may have met the reset just now.
            if (!datagram && !retried && TakeGoneBySendError(socket)) {
                retried = true;
                toTheEnd = true;
                continue;
            }
            // The end of a gone link is no read error: its loss is told.
            if (!toTheEnd || !IsPeerGoneError(socket->PeekError())) {
                m_HWErrorMsgAsync.SetError(ERR_READING_SENSOR_DATA, kLocation, socket->GetErrorText());
            }
            break;
        }
        if (count == 0) {
            if (datagram) {
                LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation,
                      "XJSocket::ReadData returned no error but did not read data.");
            }
            break;
        }
        // A datagram of another host is dropped; the time limit still counts.
        if (!datagram || Platform::SameSockAddr(sender, m_LastSender) || TakeSender(socket, sender, count)) {
            if (!StoreRead(buffer, count, receiveTime)) {
                break;
            }
            completeRead += count;
        }
        if (m_LostInRead && !toTheEnd) {
            // A reply sent while the piece was stored met the reset: what
            // came behind the piece is queued still, and nothing after it.
            toTheEnd = true;
            continue;
        }
        if (!datagram && count < shouldRead) {
            break;
        }
        if (toTheEnd) {
            // Nothing more comes on a gone link: its queue is read out.
            if (watch.GetTimeDiff() > kMaxDrainMs) {
                LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation, "Reading a gone link took more than %.1f ms, so break!",
                      kMaxDrainMs);
                break;
            }
            continue;
        }
        if (watch.GetTimeDiff() > kMaxReadMs) {
            LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation, "XJSocket::ReadData take more than 50.0 ms, so break reading!");
            break;
        }
    }
    return completeRead;
}

bool HWTCPIP::TakeSender(XJSocket* socket, const XJSockAddr& sender, int32 count)
{
    static const char* const kLocation = "HWTCPIP::ReadTCPIP";
    const PeerCheck check = CheckPeer(sender);
    if (check == PeerCheck::Refused) {
        m_RefusedPeers.fetch_add(1);
        LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation,
              "Datagram of %d bytes from %s dropped, only the sensor at %s is accepted", count,
              Platform::SockAddrToText(sender, true).c_str(), AllowedPeer().c_str());
        return false;
    }
    m_LastSender = sender;
    if (check == PeerCheck::Sensor && m_LocalProtocol == kLocalUdpReceiver) {
        // Replies go to where the sensor sends from.
        const std::string ip = Platform::SockAddrToText(sender, false);
        if (!socket->SetRemoteAddress(ip.c_str(), Platform::SockAddrPort(sender))) {
            LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation, "The sensor's address %s cannot be set as reply address: %s",
                  ip.c_str(), socket->GetErrorText().c_str());
        }
    }
    return true;
}

void HWTCPIP::DiscardSocketData(XJSocket* socket, const char* location, bool logReads)
{
    XJExactTimeDiff watch;
    while (watch.GetTimeDiff() <= kMaxReadMs) {
        const int32 avail = socket->ReadAvail();
        if (avail <= 0) {
            break;
        }
        int32 count = avail;
        uint8* buffer = ReadBufferOf(avail);
        const bool ok = socket->ReadData(buffer, &count, nullptr);
        if (logReads) {
            LogHW(HWLOG_LOW, XJLOG_TRACE, location, "Avail= %d, read %d bytes from socket", avail, count);
        }
        if (!ok) {
            m_HWErrorMsgAsync.SetError(ERR_READING_SENSOR_DATA, location, socket->GetErrorText());
            break;
        }
        if (count == 0) {
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Buffers and sending.

int HWTCPIP::ClearBuffers(bool clearHWDevice, bool clearTimestamp)
{
    static const char* const kLocation = "HWTCPIP::ClearBuffers";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, clearHWDevice= %s, clearTimestamp= %s", this,
          BoolToText(clearHWDevice), BoolToText(clearTimestamp));
    if (clearHWDevice) {
        if (!IsOpen()) {
            m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
            return VerifyNoHWError();
        }
        if (m_LocalProtocol == kLocalTcpServer) {
            DeleteEndedClients();
        }
        XJAutoLock readLock(m_ReadLock);
        if (m_RemotePort != 0) {
            if (m_LocalProtocol == kLocalTcpServer) {
                for (XJSocket* client : SensorClients()) {
                    DiscardSocketData(client, kLocation, true);
                }
            } else {
                DiscardSocketData(&m_Socket, kLocation, true);
            }
        }
        // Lets a sensor class drop a half-assembled frame.
        XJAutoLock writeLock(m_BufferWriteLock);
        if (m_Owner) {
            m_Owner->ProcessReadDataToRingBuffer(nullptr, 0, this, 0.0);
        }
    }
    return HWInterface::ClearBuffers(clearHWDevice, clearTimestamp);
}

bool HWTCPIP::DrainAfterFailedSend(XJSocket& socket, int32& code, XJStringA& text)
{
    XJAutoLock readLock(m_ReadLock);
    // The code first: taking the text clears the socket's error.
    code = socket.PeekError();
    text = socket.GetErrorText();
    if (code == 0 && m_GoneBySendCode != 0) {
        // The socket thread met the error first and read on.
        code = m_GoneBySendCode;
        text = m_GoneBySendText;
    } else if (code == 0 && socket.GetState() == XJSocket::State::Closed) {
        // The socket thread's close event took the error with it.
        code = int32(Platform::WSAECONNRESET);
        text = socket.GetErrorText(code);
    }
    if (m_InReadLoop) {
        // Sent by the owner while it stores what a read of this thread
        // brought. A drain here would store what follows before the bytes
        // that read still holds: it reads on to the end itself, and the
        // close that follows tells the loss, once.
        if (!m_ClosingSocket.load() && IsPeerGoneError(code)) {
            m_LostInRead = true;
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWTCPIP::SendCmdToSensor",
                  "The link is gone (error %d), the read in progress takes what it still holds", int(code));
        }
        return false;
    }
    m_GoneBySendCode = 0;
    m_GoneBySendText.Empty();
    if (m_ClosingSocket.load() || !IsPeerGoneError(code)) {
        return true;
    }
    socket.ClearError();
    XJExactTimeDiff watch;
    const int32 read = ReadLoop(&socket, false, watch, true);
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWTCPIP::SendCmdToSensor", "Read %d bytes the gone link still held", int(read));
    // The send's failure stays recorded, not the reads' end of the link.
    m_GoneBySendCode = 0;
    m_GoneBySendText.Empty();
    return true;
}

bool HWTCPIP::SendPiece(const void* data, int32 length, const char* location, bool logData, bool& linkGone,
                        ErrorMsg& errors)
{
    const bool stream = m_LocalProtocol == kLocalTcpServer || m_LocalProtocol == kLocalTcpClient;
    // A send that finds the sensor gone tells the owner now: the socket
    // thread's close event may come after the caller's next step, which
    // must report the loss, not this send's own failure. The bytes the
    // sensor sent before its reset are still queued; they reach the owner
    // first, so that no value comes after the loss is told.
    auto failed = [&](XJSocket& socket) {
        int32 code = 0;
        XJStringA text;
        bool tell = stream;
        if (stream) {
            tell = DrainAfterFailedSend(socket, code, text);
        } else {
            code = socket.PeekError();
            text = socket.GetErrorText();
        }
        errors.SetError(ERR_HW_COMMUNICATION, location, text);
        linkGone = stream && (IsPeerGoneError(code) || m_ClosingSocket.load() || !IsOpen());
        if (tell && !m_ClosingSocket.load() && IsPeerGoneError(code)) {
            InterfaceClosed();
        }
        return false;
    };
    if (m_LocalProtocol != kLocalTcpServer || m_RemotePort == 0) {
        if (!m_Socket.SendData(data, length, logData)) {
            return failed(m_Socket);
        }
        return true;
    }
    // Only to the sensor's connections, never to a refused one.
    int sentTo = 0;
    for (XJSocket* client : SensorClients()) {
        if (client->GetState() != XJSocket::State::Connected) {
            continue;
        }
        ++sentTo;
        if (!client->SendData(data, length, logData)) {
            return failed(*client);
        }
    }
    if (sentTo == 0) {
        m_Socket.SetError(location, "WSASend (no connected sensor)", int32(Platform::WSAENOTCONN));
        errors.SetError(ERR_HW_COMMUNICATION, location, m_Socket.GetErrorText());
        return false;
    }
    return true;
}

int HWTCPIP::SendCmdToSensor(ParamExchange& params)
{
    static const char* const kLocation = "HWTCPIP::SendCmdToSensor";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    XJBinaryBuffer command;
    bool hideAtLogging = false;
    bool reply = false;
    CHECK_HARDWARE_ERROR(params.ExtractParameter("SP_CmdStr", command, m_HWErrorMsgMain, true);
                         hideAtLogging = params.ExtractParameterBool("CP_HideAtLogging", false, m_HWErrorMsgMain);
                         reply = params.ExtractParameterBool("CP_ReplyToReceivedData", false, m_HWErrorMsgMain));
    // A reply sent on behalf of received data (not on the caller's thread)
    // keeps its failure out of the interface's error, which the caller's
    // data calls take meanwhile: it comes back in CA_SendError.
    ErrorMsg replyError;
    ErrorMsg& errors = reply ? replyError : m_HWErrorMsgMain;
    const int total = command.GetLength();
    if (!hideAtLogging) {
        LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "SP_CmdStr <h>", total, command.c_str());
    }
    if (m_LocalProtocol == kLocalTcpServer) {
        DeleteEndedClients();
    }
    const int pieceLimit = std::max(m_MaxPacketSize, int32(1));
    for (int sent = 0; sent < total;) {
        const int piece = std::min(pieceLimit, total - sent);
        const char* bytes = command.c_str() + sent;
        if (piece < total && !hideAtLogging) {
            LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "Socket.SendData <h>", piece, bytes);
        }
        bool linkGone = false;
        if (!SendPiece(bytes, piece, kLocation, !hideAtLogging, linkGone, errors)) {
            if (linkGone) {
                // The connection ended: its close tells the loss.
                params.SetParameter("CA_SendMetGoneLink", int32_t(1), true);
            }
            if (reply) {
                params.SetParameter("CA_SendError", replyError.GetText(), true);
                return replyError.GetErrorCode();
            }
            return FailedWith(ERR_HW_COMMUNICATION);
        }
        sent += piece;
        if (m_PacketDelay > 0) {
            SleepMs(int(m_PacketDelay));
        }
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return reply ? 0 : VerifyNoHWError();
}
