/*
 * Wraps a non-blocking socket for use with blocking calls or with event handlers. CreateSocket or
 * OnAccept attaches a handle and puts the socket into the shared list. ProcessEvent then reads its
 * network events and calls a handler or an On method; the latter signal the events that Connect,
 * SendData and Close wait on. Received bytes pass through OnRead into a queue of chunks, which
 * GetInternalData empties. The first error is kept and makes later sends and reads fail until it
 * is cleared. Where the two nest, the global lock is taken before the handle lock.
 */
#include "Base/XJSocket.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Base/XJSocketList.h"
#include "Platform/PlatformError.h"
#include "Platform/PlatformEvent.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <initializer_list>

namespace {

// Every line of a socket has the "Low type" bit.
constexpr unsigned kSocketLogType = XJLOGTYPE_LOW;

// The events AttachSocketAs asks for. Selecting 0 instead, as OnDestroySocket does, ends the
// reports for a handle.
constexpr int32 kSelectedEvents =
    Platform::FD_READ | Platform::FD_WRITE | Platform::FD_ACCEPT | Platform::FD_CONNECT | Platform::FD_CLOSE;

// Recorded by Connect when its wait runs out. kErrorNames has no entry for it, so GetErrorText
// names it "Unknown error" and the location text has to tell what happened.
constexpr int32 kWaitTimeoutCode = 258;
// A read event gives other sockets of the thread their turn after this long.
constexpr double kReadSliceMs = 50.0;
// Spare queue chunks are kept for reuse up to this many bytes; fresh
// memory costs a page fault per page on the first receive into it.
constexpr int64 kMaxSpareBytes = 32 * 1024 * 1024;
// Chunk sizes are rounded up to powers of two from this size on, so that
// spares fit the next receives.
constexpr int32 kChunkGranule = 4 * 1024;
// Upper limit for one receive on a stream. With kMaxSpareBytes at 32 MiB, up to 32 chunks of this
// size can be kept as spares.
constexpr int32 kMaxStreamChunk = 1024 * 1024;

// Pairs a number with its text for GetErrorName and GetStateName, which search the tables from the
// top and hand out the literal itself, so the caller must not free it.
struct CodeName {
    int32 code;
    const char* name;
};

// The socket error table, as the Windows SDK names these codes.
const CodeName kErrorNames[] = {
    {10091, "WSASYSNOTREADY"},    {10092, "WSAVERNOTSUPPORTED"}, {10036, "WSAEINPROGRESS"},
    {10067, "WSAEPROCLIM"},       {10014, "WSAEFAULT"},          {183, "ERROR_ALREADY_EXISTS"},
    {10093, "WSANOTINITIALISED"}, {10050, "WSAENETDOWN"},        {10047, "WSAEAFNOSUPPORT"},
    {10024, "WSAEMFILE"},         {10055, "WSAENOBUFS"},         {10043, "WSAEPROTONOSUPPORT"},
    {10041, "WSAEPROTOTYPE"},     {10044, "WSAESOCKTNOSUPPORT"}, {10022, "WSAEINVAL"},
    {8, "WSA_NOT_ENOUGH_MEMORY"}, {10038, "WSAENOTSOCK"},        {10004, "WSAEINTR"},
    {10035, "WSAEWOULDBLOCK"},    {6, "WSA_INVALID_HANDLE"},     {10052, "WSAENETRESET"},
    {10042, "WSAENOPROTOOPT"},    {10057, "WSAENOTCONN"},        {10013, "WSAEACCES"},
    {10048, "WSAEADDRINUSE"},     {10049, "WSAEADDRNOTAVAIL"},   {10056, "WSAEISCONN"},
    {10045, "WSAEOPNOTSUPP"},     {10037, "WSAEALREADY"},        {10061, "WSAECONNREFUSED"},
    {10051, "WSAENETUNREACH"},    {10060, "WSAETIMEDOUT"},       {997, "WSA_IO_PENDING"},
    {10058, "WSAESHUTDOWN"},      {10040, "WSAEMSGSIZE"},        {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"},     {10101, "WSAEDISCON"},         {995, "WSA_OPERATION_ABORTED"},
    {10039, "WSAEDESTADDRREQ"},   {11001, "WSAHOST_NOT_FOUND"},  {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY"},    {11004, "WSANO_DATA"},         {10065, "WSAEHOSTUNREACH"},
};
// Stops the build when an entry is added or lost by accident; a change to the table that is meant
// has to change this count too.
static_assert(sizeof(kErrorNames) / sizeof(kErrorNames[0]) == 45, "socket error table");

// Must be kept in step with the values of State. The numbers have gaps: for 3, 4 or 5 GetStateName
// finds nothing and returns an empty text.
const CodeName kStateNames[] = {
    {0, "Closed (0)"},    {1, "Open (1)"},    {2, "Listening (2)"}, {6, "Connecting (6)"},
    {7, "Connected (7)"}, {8, "Closing (8)"}, {9, "Error (9)"},
};

// The callers of SetLogTypeNames pass the length 3 by hand, so a name added here needs a new count
// there as well.
const char* const kLogTypeNames[] = {"High type", "Middle type", "Low type"};

// Both sides go through SocketNativeFamily, so a family given as the API constant and one given as
// the platform's own number compare equal.
bool IsIPv6Family(int32 family)
{
    return Platform::SocketNativeFamily(family) == Platform::SocketNativeFamily(Platform::kAfInet6Api);
}

// Copies as much as fits and always ends the text once out has room for at least one character.
// With length 4, "abcdef" becomes "abc". A null out or a length of zero or less is left alone,
// which lets callers pass on optional output parameters unchecked.
void CopyText(char* out, int32 length, const char* text)
{
    if (!out || length <= 0) {
        return;
    }
    // A null text counts as empty; n is then 0, and the test below keeps memcpy away from the null
    // pointer.
    const size_t n = std::min<size_t>(std::strlen(text ? text : ""), size_t(length - 1));
    if (n > 0) {
        std::memcpy(out, text, n);
    }
    out[n] = '\0';
}

// System error texts may end in a line break, which would split the line GetErrorText builds. Just
// the end is trimmed: " refused.\r\n" becomes " refused.", with its leading space kept.
XJStringA TrimmedText(const std::string& text)
{
    size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n')) {
        --n;
    }
    return XJStringA(text.data(), int(n));
}

}  // namespace

// ---------------------------------------------------------------- HostInfoCache

void HostInfoCache::Clear()
{
    // Empty texts and a zero port mean "not looked up yet"; the getters fill them on first use.
    // All fields are therefore cleared together, or a name would outlive the address it belongs
    // to.
    m_AddressLength = 0;
    std::memset(m_Address, 0, sizeof m_Address);
    m_IP[0] = '\0';
    m_HostName[0] = '\0';
    m_Port = 0;
}

// Takes a new address and forgets the texts found for the old one.
void HostInfoCache::Reset(const XJSockAddr& address)
{
    Clear();
    // The length is forced into 0 to sizeof m_Address before it is used as a copy size: -1 becomes
    // 0, and a length above the array's size is cut to that size.
    m_AddressLength = std::min<int32>(std::max<int32>(address.length, 0), int32(sizeof m_Address));
    std::memcpy(m_Address, address.address, size_t(m_AddressLength));
}

// Copies the whole array, not just m_AddressLength bytes. What lies beyond the length is zero,
// because Clear wiped it before Reset copied the address in.
XJSockAddr HostInfoCache::GetAddress() const
{
    XJSockAddr a;
    a.length = m_AddressLength;
    std::memcpy(a.address, m_Address, sizeof m_Address);
    return a;
}

// Returns a pointer into this object, valid until the next Clear or Reset or the end of the cache.
// On failure the text is empty and the reason is in the platform's last error, where QueryAddress
// and GetInternalDataInfo pick it up. A failed look-up is not remembered, so the next call tries
// again.
const char* HostInfoCache::GetIP()
{
    if (!m_IP[0]) {
        if (!HasAddress()) {
            Platform::SetLastError(Platform::WSAENOTCONN);
            return m_IP;
        }
        // The text carries no port.
        XJSockAddr a = GetAddress();
        // Works on a copy, so the port in m_Address stays intact for GetPort.
        Platform::SetSockAddrPort(a, 0);
        const std::string text = Platform::SockAddrToText(a, false);
        if (text.empty()) {
            Platform::SetLastError(Platform::WSAEINVAL);
        }
        CopyText(m_IP, int32(sizeof m_IP), text.c_str());
    }
    return m_IP;
}

// Port 0 stands for "not known yet" and also for failure. An address that really holds port 0 is
// thus reported as WSAEINVAL and examined again on each call.
uint16 HostInfoCache::GetPort()
{
    if (m_Port == 0) {
        if (!HasAddress()) {
            Platform::SetLastError(Platform::WSAENOTCONN);
            return 0;
        }
        m_Port = Platform::SockAddrPort(GetAddress());
        if (m_Port == 0) {
            Platform::SetLastError(Platform::WSAEINVAL);
        }
    }
    return m_Port;
}

// May wait for a name server, which is why QueryAddress calls it on a copy with no lock held. A
// failed look-up leaves the name empty and sets no last error here; callers take whatever is there
// and fall back to WSANO_RECOVERY when it is 0.
const char* HostInfoCache::GetRemoteHost()
{
    if (!m_HostName[0]) {
        if (!HasAddress()) {
            Platform::SetLastError(Platform::WSAENOTCONN);
            return m_HostName;
        }
        std::string name;
        if (Platform::SockAddrHostName(GetAddress(), name) == 0) {
            CopyText(m_HostName, int32(sizeof m_HostName), name.c_str());
        }
    }
    return m_HostName;
}

// Asks the system just once, then answers from the cache. Bind and CreateSocket clear the cache,
// since the local address changes there.
bool HostInfoCache::GetLocalAddr(Platform::SocketHandle socket)
{
    if (HasAddress()) {
        return true;
    }
    XJSockAddr a;
    if (Platform::SocketLocalAddress(socket, a) != 0) {
        return false;
    }
    Reset(a);
    return true;
}

// Gives the name of this machine. It does not depend on the held address, so unlike GetRemoteHost
// it has no check for one.
const char* HostInfoCache::GetLocalHost()
{
    if (!m_HostName[0]) {
        std::string name;
        if (Platform::LocalHostName(name) == 0) {
            CopyText(m_HostName, int32(sizeof m_HostName), name.c_str());
        }
    }
    return m_HostName;
}

// ---------------------------------------------------------------- receive queue

std::unique_ptr<XJSocket::Chunk> XJSocket::DataBuffer::TakeSpare(int32 size)
{
    // The most recently returned spare that fits (still warm), else the last one.
    if (m_Spare.empty()) {
        // Null tells OnRead to allocate a new chunk. The caller must hold the queue's lock.
        return nullptr;
    }
    size_t pick = m_Spare.size() - 1;
    // Counts down through index 0 without the unsigned index wrapping. With capacities 4096, 65536
    // and 8192 and a wanted size of 16384, the 8192 at the end is too small and the 65536 is
    // taken. For 100000 nothing fits, pick stays at the last one, and Reserve gives that chunk new
    // memory.
    for (size_t i = m_Spare.size(); i-- > 0;) {
        if (m_Spare[i]->capacity >= size) {
            pick = i;
            break;
        }
    }
    std::unique_ptr<Chunk> chunk = std::move(m_Spare[pick]);
    m_Spare.erase(m_Spare.begin() + std::ptrdiff_t(pick));
    // The spare leaves the account together with the list. Recycle adds the capacity again, by
    // then perhaps a larger one, since Reserve may have grown the chunk.
    m_SpareBytes -= chunk->capacity;
    return chunk;
}

// Gets a chunk ready for a receive of up to size bytes. Existing content is dropped, not carried
// over. It touches nothing but the chunk, so OnRead calls it without the queue's lock.
void XJSocket::DataBuffer::Reserve(Chunk& chunk, int32 size)
{
    if (chunk.capacity < size) {
        // Counted in 64 bits so that doubling cannot overflow: 5000 gives 8192, and a size just
        // above 1 GiB gives 2^31, which the next step cuts to INT32_MAX.
        int64 rounded = kChunkGranule;
        while (rounded < size) {
            rounded *= 2;
        }
        const int32 capacity = int32(std::min<int64>(rounded, INT32_MAX));
        chunk.data.reset(new uint8[size_t(capacity)]);
        chunk.capacity = capacity;
    }
    chunk.length = 0;
    // A reused chunk may still carry the sender of an earlier datagram; the flag makes that
    // address invalid.
    chunk.hasSender = false;
}

// Puts a filled chunk at the end of the queue and takes over its ownership. count is what was
// really received and may be less than the capacity. The caller holds the lock, because
// m_TotalBytes and m_Filled have to change together.
void XJSocket::DataBuffer::Add(std::unique_ptr<Chunk> chunk, int32 count, const XJSockAddr* sender)
{
    chunk->length = count;
    chunk->hasSender = sender && sender->length > 0;
    if (chunk->hasSender) {
        chunk->sender = *sender;
    }
    m_TotalBytes += count;
    m_Filled.push_back(std::move(chunk));
}

// Takes a chunk back for reuse. Above the limit it is not stored, and the unique_ptr frees it on
// return. The caller holds the queue's lock.
void XJSocket::DataBuffer::Recycle(std::unique_ptr<Chunk> chunk)
{
    if (m_SpareBytes + chunk->capacity > kMaxSpareBytes) {
        return;
    }
    m_SpareBytes += chunk->capacity;
    m_Spare.push_back(std::move(chunk));
}

// Frees the spares as well as the waiting data. A chunk that OnRead or GetInternalData has taken
// out at this moment is not affected and comes back through Add or Recycle afterwards.
void XJSocket::DataBuffer::Clear()
{
    m_Filled.clear();
    m_Spare.clear();
    m_TotalBytes = 0;
    m_SpareBytes = 0;
}

// ---------------------------------------------------------------- life and set-up

XJSocket::XJSocket()
    : m_ConnectTimeout(5000),
      m_CloseTimeout(1000),
      m_SendTimeout(1000),
      m_ReplyToSender(false),
      m_hSocket(Platform::kInvalidSocket),
      m_NetworkEvent(nullptr),
      m_AddressFamily(Platform::kAfInet),
      m_LastError(0),
      m_iState(State::Closed)
{
    // The list exists before the global lock is first used.
    GetSocketList();
    // An event that cannot be created does not stop the construction. The failure is recorded
    // through SetError, and PeekError shows it to the owner.
    const char* const location = "XJSocket::XJSocket";
    if (!m_ConnectEvent.Create(false, false)) {
        SetError(location, "m_ConnectEvent.Create", m_ConnectEvent.GetLastError());
    }
    if (!m_ConnectedEvent.Create(false, false)) {
        SetError(location, "m_ConnectedEvent.Create", m_ConnectedEvent.GetLastError());
    }
    if (!m_SendEvent.Create(false, false)) {
        SetError(location, "m_SendEvent.Create", m_SendEvent.GetLastError());
    }
    if (!m_CloseEvent.Create(false, false)) {
        SetError(location, "m_CloseEvent.Create", m_CloseEvent.GetLastError());
    }
    if (!m_DataEvent.Create(false, false)) {
        SetError(location, "m_DataEvent.Create", m_DataEvent.GetLastError());
    }
}

// The log files are added after the other constructor has finished, so what it records while
// creating the events does not reach them.
XJSocket::XJSocket(XJLogFileList& ownerLogFiles) : XJSocket()
{
    AddSocketLogFile(ownerLogFiles);
}

// Order matters: Close first ends the traffic and the socket leaves the list, then the clients go,
// then the events they and the waits could use. The log files are removed after the last line has
// been written to them.
XJSocket::~XJSocket()
{
    const char* const location = "XJSocket::~XJSocket";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr", this);
    Close();
    Log(XJLOG_TRACE, location, "Socket closed");
    GetSocketList().RemoveSocket(this, false);
    Log(XJLOG_TRACE, location, "Socket removed from list");
    std::vector<XJSocket*> clients;
    {
        XJAutoLock lock(m_Lock);
        // The clients are swapped out under the lock and deleted outside it. Each destructor runs
        // its own Close, which can wait for the peer, and nobody should be kept from m_Lock that
        // long.
        clients.swap(m_ClientSockets);
    }
    for (XJSocket* client : clients) {
        delete client;
    }
    Log(XJLOG_TRACE, location, "Client sockets deleted");
    EmptyDataBuffer();
    m_ConnectEvent.Close();
    m_ConnectedEvent.Close();
    m_SendEvent.Close();
    m_CloseEvent.Close();
    m_DataEvent.Close();
    Log(XJLOG_TRACE, location, "Sleep 1 ms");
    m_LogFiles.RemoveAll();
    SleepMs(1);
}

// Starts afresh: an old socket is closed, then the error and the queue are cleared, so that the
// PeekError checks from here on speak about the new socket. If the old one does not close cleanly,
// nothing new is created and its error stays recorded.
bool XJSocket::CreateSocket(int32 family, int32 type, int32 protocol)
{
    const char* const location = "XJSocket::CreateSocket";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr, family= %d, type= %d, protocol= %d", this, family, type, protocol);
    if (m_hSocket.load() || m_NetworkEvent.load()) {
        if (!Close()) {
            Log(XJLOG_TRACE, location, "Leave, Close failed, returned false");
            return false;
        }
    }
    ClearError();
    EmptyDataBuffer();
    Platform::SocketHandle handle = Platform::kInvalidSocket;
    uint32 rc;
    {
        XJAutoLock global(GetGlobalLock());
        // MakeSockAddr resolves every later address in this family, so it has to be set before
        // Bind or Connect is called.
        m_AddressFamily = family;
        m_LocalHost.Clear();
        rc = Platform::SocketCreate(family, type, protocol, handle);
    }
    if (rc != 0) {
        SetError(location, "WSASocket", int32(rc));
        return LeaveBool(location);
    }
    return AttachSocket(handle);
}

// For a socket that is newly created, not yet connected; OnAccept uses AttachSocketAs with
// Connecting instead.
bool XJSocket::AttachSocket(Platform::SocketHandle handle)
{
    return AttachSocketAs(handle, State::Open);
}

// Stores the handle, gives it an event object, selects the network events and at last shows the
// socket to the list. When a step after the store fails, the state becomes Error and the handle
// stays in m_hSocket, so a later Close still releases it.
bool XJSocket::AttachSocketAs(Platform::SocketHandle handle, int32 state)
{
    const char* const location = "XJSocket::AttachSocket";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr, socket= %lpPtr", this, handle);
    if (PeekError()) {
        return LeaveBool(location);
    }
    {
        XJAutoLock global(GetGlobalLock());
        {
            // ReadData, ReadAvail and ProcessEvent look at the handle under this lock alone, so
            // each change of m_hSocket has to take it, here nested inside the global lock.
            std::lock_guard<std::mutex> handleLock(m_HandleLock);
            m_hSocket.store(handle);
        }
        Platform::NetEventHandle event = Platform::NetEventCreate();
        if (!event) {
            SetError(location, "WSACreateEvent", int32(Platform::WSA_NOT_ENOUGH_MEMORY));
        } else {
            m_NetworkEvent.store(event);
            const uint32 rc = Platform::NetEventSelect(handle, event, kSelectedEvents);
            if (rc != 0) {
                SetError(location, "WSAEventSelect", int32(rc));
            }
        }
        // Set before the socket thread can see the socket: an accepted
        // connection must meet its first write event in Connecting.
        m_iState.store(PeekError() ? State::Error : state);
    }
    if (PeekError()) {
        return LeaveBool(location);
    }
    // Comes last, after handle, event and state are in place. From here on the socket thread may
    // call ProcessEvent, even before this method returns.
    GetSocketList().AddSocket(this);
    return LeaveBool(location);
}

// Turns host and port into an address of the socket's family. With resolve false the text must
// already be an address, as Bind and SetMembership need it; Connect, SendDataTo and
// SetRemoteAddress also accept names and may therefore wait here. On failure the error is recorded
// and out must not be used.
bool XJSocket::MakeSockAddr(uint32 port, const char* host, bool resolve, XJSockAddr& out)
{
    // Large enough for every uint32: the longest, 4294967295, takes ten digits and the terminator.
    char portText[16];
    std::snprintf(portText, sizeof portText, "%u", port);
    // getaddrinfo may wait for a name server; it needs no lock of ours.
    const uint32 rc = Platform::ResolveSocketAddress(host, portText, m_AddressFamily, !resolve, false, out);
    if (rc != 0) {
        SetError("XJSocket::MakeSockAddr", "getaddrinfo", int32(rc));
        return false;
    }
    return true;
}

bool XJSocket::Bind(uint32 localPort, const char* localIP)
{
    const char* const location = "XJSocket::Bind";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr, localPort= %u, localIP= %s", this, localPort,
        localIP ? localIP : "");
    if (PeekError()) {
        return LeaveBool(location);
    }
    if (!localIP || !*localIP) {
        localIP = IsIPv6Family(m_AddressFamily) ? "::" : "0.0.0.0";
    }
    XJSockAddr address;
    if (!MakeSockAddr(localPort, localIP, false, address)) {
        return LeaveBool(location);
    }
    XJAutoLock global(GetGlobalLock());
    const uint32 rc = Platform::SocketBind(m_hSocket.load(), address);
    if (rc != 0) {
        SetError(location, "bind", int32(rc));
    }
    // Forgets the cached address, so that the next GetLocalAddress asks the system and sees, for
    // example, the port it chose for localPort 0.
    m_LocalHost.Clear();
    return LeaveBool(location);
}

// Changes the meaning of the socket for other methods: in state Listening, SendData no longer
// sends on this socket but to its connected clients.
bool XJSocket::Listen()
{
    const char* const location = "XJSocket::Listen";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr", this);
    if (PeekError()) {
        return LeaveBool(location);
    }
    XJAutoLock global(GetGlobalLock());
    const uint32 rc = Platform::SocketListen(m_hSocket.load(), -1);
    if (rc != 0) {
        SetError(location, "listen", int32(rc));
    } else {
        m_iState.store(State::Listening);
    }
    return LeaveBool(location);
}

// Has three outcomes. An immediate answer returns at once. A pending attempt with an OnConnect
// handler returns false with no error recorded, so the caller tells it from a failure by PeekError
// being 0. A pending attempt without a handler waits until OnConnected signals m_ConnectedEvent,
// an abort event is set or m_ConnectTimeout has passed.
bool XJSocket::Connect(const char* remoteHost, uint32 remotePort)
{
    const char* const location = "XJSocket::Connect";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr, remoteHost= %s, remotePort= %u", this,
        remoteHost ? remoteHost : "", remotePort);
    if (PeekError()) {
        return LeaveBool(location);
    }
    XJSockAddr address;
    if (!MakeSockAddr(remotePort, remoteHost, true, address)) {
        return LeaveBool(location);
    }
    bool pending = false;
    {
        XJAutoLock global(GetGlobalLock());
        // Must come before SocketConnect. A signal left from an earlier attempt would end the wait
        // too soon, and a reset after the call could wipe out the signal of this one.
        if (!m_ConnectedEvent.Reset()) {
            SetError(location, "m_ConnectedEvent.Reset", m_ConnectedEvent.GetLastError());
        }
        ResetRemoteIfDifferent(address);
        // Set before the attempt starts, because ProcessEvent treats the first write event as the
        // end of the set-up only while the state is Connecting. Even when SocketConnect returns 0
        // the state stays so until the socket thread has seen an event.
        m_iState.store(State::Connecting);
        const uint32 rc = Platform::SocketConnect(m_hSocket.load(), address);
        if (rc == 0) {
            Log(XJLOG_TRACE, location, "WSAConnect returned 0 (OK)");
        } else if (rc == Platform::WSAEWOULDBLOCK) {
            Log(XJLOG_TRACE, location, "WSAConnect returned WSAEWOULDBLOCK");
            pending = true;
        } else {
            SetError(location, "WSAConnect", int32(rc));
            // No connection is on its way; Close can end the socket at once.
            m_iState.store(State::Error);
        }
    }
    if (pending) {
        if (HandlerAt(XJSOCKET_ON_CONNECT)) {
            Log(XJLOG_TRACE, location,
                "Leave, returned false (WSAEWOULDBLOCK occured and user defined event handler available)");
            return false;
        }
        if (PeekError()) {
            return LeaveBool(location);
        }
        // The connected event is at index 0; the abort events, where present and created, follow.
        // The order decides how the result of the wait is read.
        Platform::EventHandle events[3] = {m_ConnectedEvent.GetHandle()};
        uint32 count = 1;
        for (XJEvent* abort : {m_ConnectAbort.load(), m_ConnectCancel.load()}) {
            if (abort && abort->IsCreated()) {
                events[count++] = abort->GetHandle();
            }
        }
        uint32 wait =
            Platform::WaitForMultipleObjects(count, events, false, uint32(std::max<int32>(m_ConnectTimeout, 0)));
        // With both abort events in the array count is 3, and a result of kWaitObject0 + 1 or + 2
        // means that one of them was set. Index 0 is excluded, as it means success or a failure
        // OnConnected has recorded.
        if (wait != Platform::kWaitFailed && wait > Platform::kWaitObject0 && wait < Platform::kWaitObject0 + count) {
            // Aborted: ends as a time-out would.
            wait = Platform::kWaitTimeout;
        }
        // The wait ran through the platform call and not through the event object, so its error
        // has to be stored there before GetLastError is read below.
        if (wait == Platform::kWaitFailed) {
            m_ConnectedEvent.StoreLastError();
        }
        if (wait == Platform::kWaitTimeout) {
            SetError(location, "m_ConnectedEvent.WaitForSingleObject returned WAIT_TIMEOUT", kWaitTimeoutCode);
        } else if (wait != Platform::kWaitObject0) {
            SetError(location, "m_ConnectedEvent.WaitForSingleObject", m_ConnectedEvent.GetLastError());
        }
    }
    return LeaveBool(location);
}

// Ends the connection and waits for a bounded time until the socket thread has seen it end.
// m_PeerClosed is looked at three times, because the socket thread may give the socket up at any
// moment, and after that no event would come to end the wait. Returns true at once when there is
// no socket.
bool XJSocket::Close()
{
    const char* const location = "XJSocket::Close";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr, m_iState= %s", this, GetStateName(GetState()));
    // The peer has ended already and no socket thread serves it: no FIN to wait for.
    auto closeAfterPeerEnded = [&]() {
        {
            XJAutoLock global(GetGlobalLock());
            const Platform::SocketHandle handle = m_hSocket.load();
            if (handle) {
                Platform::SocketShutdown(handle, Platform::kShutdownBoth);
            }
        }
        m_iState.store(State::Closed);
        OnDestroySocket(0);
        EmptyDataBuffer();
        Log(XJLOG_TRACE, location, "Leave, closed after the peer had ended sending");
        return true;
    };
    // The exchange consumes the flag, so just one call takes this path for a connection, and the
    // next use of the object starts without it.
    if (m_PeerClosed.exchange(false)) {
        return closeAfterPeerEnded();
    }
    // Closing twice, or closing a socket the socket thread has already destroyed, succeeds and
    // also clears the recorded error.
    if (!m_hSocket.load()) {
        ClearError();
        m_iState.store(State::Closed);
        Log(XJLOG_TRACE, location, "Leave, m_hSocket==INVALID_SOCKET");
        return true;
    }
    {
        XJAutoLock global(GetGlobalLock());
        // Reset before the shutdown: the answer to the shutdown may arrive at once, and its signal
        // must not be lost.
        if (!m_CloseEvent.Reset() && !PeekError()) {
            SetError(location, "m_CloseEvent.Reset", m_CloseEvent.GetLastError());
        }
        const int32 state = GetState();
        Platform::SocketHandle handle = m_hSocket.load();
        if (handle && (state == State::Connecting || state == State::Connected)) {
            const uint32 rc = Platform::SocketShutdown(handle, Platform::kShutdownBoth);
            if (rc != 0) {
                SetError(location, "shutdown", int32(rc));
            } else {
                // Tells ProcessEvent that this side is closing: a connect event is then taken as
                // the end of the socket, and a peer that ends sending no longer keeps it open for
                // answers.
                m_iState.store(State::Closing);
            }
        }
    }
    // The peer may have ended sending since the first look: the socket
    // thread then left the socket before it saw this close (it tells a
    // close that waits already, below).
    if (m_PeerClosed.exchange(false)) {
        return closeAfterPeerEnded();
    }
    const int32 state = GetState();
    // In these cases no closing event is to be expected from a peer: the shutdown found no
    // connection, or the socket was never connected, only listened, or had failed. It is destroyed
    // here instead of waiting for the socket thread.
    if (PeekError() == int32(Platform::WSAENOTCONN) || state == State::Open || state == State::Listening ||
        state == State::Error) {
        ClearError();
        m_iState.store(State::Closed);
        OnDestroySocket(0);
        Log(XJLOG_TRACE, location, "Leave, return, because not connected");
        return true;
    }
    // With an OnClose handler set, ProcessEvent calls that handler instead of OnClose and
    // m_CloseEvent is not signalled. The wait would just run to its limit, so such sockets go
    // straight to the loop below, which watches the state.
    if (!PeekError() && !HandlerAt(XJSOCKET_ON_CLOSE)) {
        const uint32 wait = m_CloseEvent.Wait(uint32(std::max<int32>(m_CloseTimeout, 0)));
        if (wait == Platform::kWaitFailed) {
            SetError(location, "m_CloseEvent.WaitForSingleObject", m_CloseEvent.GetLastError());
        }
    }
    if (m_PeerClosed.exchange(false)) {
        return closeAfterPeerEnded();
    }
    // Covers what the event cannot: a wait that timed out, or a handler in place of the event.
    // ProcessEvent stores Closed when it is done, and the loop sees it within about 10 ms.
    const double start = GetSystemTimeMs();
    int passes = 0;
    while (GetState() != State::Closed && GetState() != State::Error) {
        SleepMs(10);
        const double elapsed = GetSystemTimeMs() - start;
        Log(XJLOG_TRACE, location, "waiting for m_iState==State::Closed, %.3f ms elapsed", elapsed);
        // Gives up on the eleventh pass, after roughly 110 ms, or earlier if m_ConnectTimeout is
        // shorter. The socket is then destroyed on this thread, whether or not the peer has
        // answered.
        if (++passes >= 11 || elapsed >= double(m_ConnectTimeout)) {
            Log(XJLOG_TRACE, location, "loop aborted after 10 tries or m_ConnectTimeout is reached");
            m_iState.store(State::Closed);
            OnDestroySocket(0);
            break;
        }
    }
    EmptyDataBuffer();
    return LeaveBool(location);
}

// Releases the handle and the event object. It can be reached from Close and from the socket
// thread; the exchanges below make sure that each of the two is closed just once, and the second
// caller finds nothing to do.
bool XJSocket::OnDestroySocket(int32 error)
{
    const char* const location = "XJSocket::OnDestroySocket";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr, error= %d", this, error);
    // WSAECONNABORTED is taken as a normal end and not recorded; a reset by the peer, for example,
    // is recorded and later reaches the OnClose handler.
    if (error != 0 && error != int32(Platform::WSAECONNABORTED)) {
        SetError(location, "from OnDestroySocket (int32_t error)", error);
    }
    {
        XJAutoLock global(GetGlobalLock());
        // Closed and forgotten in one step: the number may be reused at once.
        std::lock_guard<std::mutex> handleLock(m_HandleLock);
        Platform::SocketHandle handle = m_hSocket.exchange(Platform::kInvalidSocket);
        if (handle) {
            // Ends the event reports before the handle is closed, while its number still belongs
            // to this socket.
            uint32 rc = Platform::NetEventSelect(handle, m_NetworkEvent.load(), 0);
            if (rc != 0 && !PeekError()) {
                SetError(location, "WSAEventSelect", int32(rc));
            }
            rc = Platform::SocketClose(handle);
            if (rc != 0 && !PeekError()) {
                SetError(location, "closesocket", int32(rc));
            }
        }
    }
    // Called with neither the global lock nor the handle lock held.
    GetSocketList().RemoveSocket(this, true);
    {
        XJAutoLock global(GetGlobalLock());
        // The event object goes last, when the socket is out of the list and no handle is tied to
        // it any more.
        Platform::NetEventHandle event = m_NetworkEvent.exchange(nullptr);
        if (event) {
            Platform::NetEventClose(event);
        }
    }
    return LeaveBool(location);
}

// A null handler brings back the built-in reaction, for example OnRead, which fills the queue.
// Clients accepted earlier keep the handlers they were given; those accepted later get a copy of
// the new ones.
bool XJSocket::SetEventHandler(int32 index, XJSocketEventHandler handler, void* userParam)
{
    if (index < 0 || index >= XJSOCKET_EVENT_COUNT) {
        return false;
    }
    XJAutoLock lock(m_Lock);
    m_EventHandlers[index].handler = handler;
    m_EventHandlers[index].params.userParam = userParam;
    m_EventHandlers[index].params.eventArg1 = nullptr;
    m_EventHandlers[index].params.eventArg2 = nullptr;
    return true;
}

// Gives a snapshot that may be out of date right after the return; CallHandler therefore reads the
// handler again. The index is not checked, so callers have to pass a valid one.
XJSocketEventHandler XJSocket::HandlerAt(int32 index) const
{
    XJAutoLock lock(m_Lock);
    return m_EventHandlers[index].handler;
}

// Also reaches the clients present now, and through the recursion their clients. A client accepted
// later gets the files in OnAccept.
void XJSocket::AddSocketLogFile(XJLogFileList& list)
{
    m_LogFiles.AddLogFiles(list);
    m_LogFiles.SetLogTypeNames(const_cast<const char**>(kLogTypeNames), 3);
    for (XJSocket* client : GetClientSockets()) {
        client->AddSocketLogFile(list);
    }
}

// The counterpart of AddSocketLogFile; it walks the same tree, so a list added through a listening
// socket also leaves its clients.
void XJSocket::RemoveSocketLogFile(XJLogFileList& list)
{
    m_LogFiles.RemoveLogFiles(list);
    for (XJSocket* client : GetClientSockets()) {
        client->RemoveSocketLogFile(list);
    }
}

// Null removes all files. Any other file is added to those present and replaces none of them.
// Unlike AddSocketLogFile, it leaves the clients as they are.
void XJSocket::SetLogFile(XJLogFile* file)
{
    if (!file) {
        m_LogFiles.RemoveAll();
        return;
    }
    m_LogFiles.AddLogFile(file);
    m_LogFiles.SetLogTypeNames(const_cast<const char**>(kLogTypeNames), 3);
}

// ---------------------------------------------------------------- data transfer

bool XJSocket::SendData(const void* data, int32 len, bool logData)
{
    // Chooses the way by state: a listening socket sends to its connected clients, an open
    // datagram socket to the remembered remote address, anything else goes to SendStream, which
    // insists on Connected. An error recorded earlier makes the call fail before anything is sent.
    const char* const location = "XJSocket::SendData";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr, len= %d", this, len);
    if (PeekError()) {
        Log(XJLOG_TRACE, location, "PeekError() is %d, returned false", PeekError());
        return false;
    }
    // A zero length with a null pointer is allowed; a null pointer with a length is reported as
    // WSAEFAULT, without asking the system.
    if (len < 0 || (len > 0 && !data)) {
        SetError(location, "WSASend", int32(Platform::WSAEFAULT));
        return LeaveBool(location);
    }
    if (logData) {
        LogData(location, "<h>", len, data);
    }
    const int32 state = GetState();
    if (state == State::Listening) {
        return SendToClients(data, len, logData);
    }
    Platform::SocketHandle handle = m_hSocket.load();
    // Open is also the state of a stream socket that has not connected yet, so the kind of socket
    // has to be asked for. Such a stream falls through to SendStream and ends there with
    // WSAENOTCONN.
    if (state == State::Open && handle && Platform::SocketIsDatagram(handle)) {
        bool haveTarget;
        {
            XJAutoLock global(GetGlobalLock());
            haveTarget = m_RemoteHost.HasAddress();
        }
        if (!haveTarget) {
            SetError(location, "WSASend", int32(Platform::WSAENOTCONN));
            return LeaveBool(location);
        }
        // A null host and port 0 make SendDataTo keep the remembered address instead of resolving
        // a new one.
        return SendDataTo(data, len, nullptr, 0);
    }
    return SendStream(data, len);
}

// Sends the whole buffer in as many parts as the system takes. The global lock is held for each
// single attempt and not during the waits, so other sockets go on meanwhile. Unless an OnWrite
// handler is set, it blocks for up to about m_SendTimeout.
bool XJSocket::SendStream(const void* data, int32 len)
{
    const char* const location = "XJSocket::SendData";
    {
        XJAutoLock global(GetGlobalLock());
        // Drops a signal left from an earlier send. One that comes between a refused attempt and
        // the wait below stays set, so the wait ends at once and the loop tries again.
        if (!m_SendEvent.Reset()) {
            SetError(location, "m_SendEvent.Reset", m_SendEvent.GetLastError());
            return LeaveBool(location);
        }
    }
    // One deadline for the whole buffer, partial sends included.
    XJExactTimeDiff deadline(double(std::max<int32>(m_SendTimeout, 0)));
    const uint8* bytes = static_cast<const uint8*>(data);
    int32 offset = 0;
    for (;;) {
        if (GetState() == State::Connecting) {
            // The socket thread has not seen the connection's first write event yet.
            while (GetState() == State::Connecting && deadline.GetRemainingTime() > 0) {
                // Waits in steps of 1 to 10 ms and looks at the state each time. The event alone
                // would not do: ProcessEvent signals it through OnConnect before it stores
                // Connected, and with an OnConnect handler it does not signal it at all.
                m_ConnectEvent.Wait(uint32(std::min(10.0, std::max(1.0, deadline.GetRemainingTime()))));
            }
        }
        uint32 rc;
        int32 sent = 0;
        {
            XJAutoLock global(GetGlobalLock());
            Platform::SocketHandle handle = m_hSocket.load();
            // Checked anew for each part under the lock, because the connection may have ended
            // during a wait. An attempt still in Connecting when the deadline passes also ends
            // here.
            if (GetState() != State::Connected || !handle) {
                Log(XJLOG_TRACE, location, "m_iState (%s)!=State::Connected, returned false", GetStateName(GetState()));
                SetError(location, "WSASend", int32(Platform::WSAENOTCONN));
                return false;
            }
            rc = Platform::SocketSend(handle, bytes + offset, len - offset, sent);
        }
        if (rc == 0) {
            // A part may be taken: of 10000 bytes the first call may send 4000, and the next one
            // starts at offset 4000 with 6000 left. With len 0 one empty send is made and the loop
            // ends.
            offset += sent;
            if (offset >= len) {
                break;
            }
            continue;
        }
        if (rc == Platform::WSAEWOULDBLOCK) {
            Log(XJLOG_TRACE, location, "WSASend returned WSAEWOULDBLOCK");
            // With an OnWrite handler the call does not block. It returns false without recording
            // an error, and PeekError being 0 tells this case from a failure.
            if (HandlerAt(XJSOCKET_ON_WRITE)) {
                Log(XJLOG_TRACE, location, "Leave, WSASend returned WSAEWOULDBLOCK, returned false");
                return false;
            }
            const double remaining = deadline.GetRemainingTime();
            if (remaining <= 0) {
                SetError(location, "WSASend", int32(Platform::WSAETIMEDOUT));
                break;
            }
            // At least 1 ms: a remainder of 0.4 would be cut to 0, and the loop would spin until
            // the deadline.
            const uint32 wait = m_SendEvent.Wait(uint32(std::max(1.0, remaining)));
            if (wait == Platform::kWaitFailed) {
                SetError(location, "m_SendEvent.WaitForSingleObject", m_SendEvent.GetLastError());
                break;
            }
            continue;
        }
        // This shortage is not waited for through m_SendEvent; the send is simply tried again
        // every millisecond until the deadline.
        if (rc == Platform::WSAENOBUFS) {
            Log(XJLOG_TRACE, location, "WSASend returned WSAENOBUFS");
            if (deadline.GetRemainingTime() <= 0) {
                SetError(location, "WSASend", int32(rc));
                break;
            }
            SleepMs(1);
            continue;
        }
        SetError(location, "WSASend", int32(rc));
        break;
    }
    return LeaveBool(location);
}

// Sends to each connected client in turn, each with its own timeout, so one slow client delays
// those behind it. It works on a copy of the list, and m_Lock is free while sending.
bool XJSocket::SendToClients(const void* data, int32 len, bool logData)
{
    const char* const location = "XJSocket::SendData";
    int32 sentTo = 0;
    for (XJSocket* client : GetClientSockets()) {
        if (client->GetState() != State::Connected) {
            continue;
        }
        ++sentTo;
        // A failure does not stop the round; the other clients still get the data. The first code
        // is recorded on the listening socket, which then refuses further sends until the error is
        // cleared. A client that failed without a code counts as WSAENOTCONN.
        if (!client->SendData(data, len, logData)) {
            SetError(location, "WSASend (client socket)",
                     client->PeekError() ? client->PeekError() : int32(Platform::WSAENOTCONN));
        }
    }
    // Clients that are not connected are passed over silently, but it is an error if nobody at all
    // was there to receive.
    if (sentTo == 0) {
        SetError(location, "WSASend (no connected client)", int32(Platform::WSAENOTCONN));
    }
    return LeaveBool(location);
}

// Keeps the cached IP text and host name when the address is the same as before, which saves
// another look-up. Connect calls this with the global lock already held, so that lock has to allow
// the same thread to enter twice.
void XJSocket::ResetRemoteIfDifferent(const XJSockAddr& address)
{
    XJAutoLock global(GetGlobalLock());
    const XJSockAddr held = m_RemoteHost.GetAddress();
    if (!m_RemoteHost.HasAddress() || !Platform::SameSockAddr(held, address)) {
        m_RemoteHost.Reset(address);
        // Tells ReadData that the reply address has changed, so that its remembered sender no
        // longer proves the address to be current.
        m_RemoteHostGeneration.fetch_add(1);
    }
}

// Sends one datagram. A host with a non-zero port becomes the remembered remote address, also for
// later calls; without them the present one is used. The state must be Open, so a connected stream
// is refused with WSAENOTCONN.
bool XJSocket::SendDataTo(const void* data, int32 len, const char* remoteHost, uint32 remotePort)
{
    const char* const location = "XJSocket::SendDataTo";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr, len= %d, remoteHost= %s, remotePort= %u", this, len,
        remoteHost ? remoteHost : "", remotePort);
    LogData(location, "<h>", len, data);
    if (PeekError()) {
        return LeaveBool(location);
    }
    if (len < 0 || (len > 0 && !data)) {
        SetError(location, "WSASendTo", int32(Platform::WSAEFAULT));
        return LeaveBool(location);
    }
    if (remoteHost && *remoteHost && remotePort != 0) {
        XJSockAddr address;
        if (!MakeSockAddr(remotePort, remoteHost, true, address)) {
            return LeaveBool(location);
        }
        ResetRemoteIfDifferent(address);
    }
    {
        XJAutoLock global(GetGlobalLock());
        if (!m_SendEvent.Reset()) {
            SetError(location, "m_SendEvent.Reset", m_SendEvent.GetLastError());
            return LeaveBool(location);
        }
    }
    XJExactTimeDiff deadline(double(std::max<int32>(m_SendTimeout, 0)));
    // Limits the tries when buffers are short: ten sends in all with nine pauses of 1 ms between
    // them, then the error is recorded.
    int attempts = 10;
    for (;;) {
        uint32 rc;
        {
            XJAutoLock global(GetGlobalLock());
            Platform::SocketHandle handle = m_hSocket.load();
            if (GetState() != State::Open || !handle) {
                SetError(location, "WSASendTo", int32(Platform::WSAENOTCONN));
                return LeaveBool(location);
            }
            // Reading the pending error also clears it in the system, so one left by an earlier
            // datagram does not spoil this send. The value itself is dropped; just a failure of
            // the query counts.
            int32 pendingError = 0;
            rc = Platform::SocketPendingError(handle, pendingError);
            if (rc != 0) {
                SetError(location, "getsockopt (before WSASendTo)", int32(rc));
                return LeaveBool(location);
            }
            if (!m_RemoteHost.HasAddress()) {
                SetError(location, "WSASendTo", int32(Platform::WSAEDESTADDRREQ));
                return LeaveBool(location);
            }
            int32 sent = 0;
            rc = Platform::SocketSendTo(handle, data, len, m_RemoteHost.GetAddress(), sent);
            // The two codes left out are temporary and are dealt with below, after the global lock
            // has been released, because both may wait.
            if (rc != 0 && rc != Platform::WSAEWOULDBLOCK && rc != Platform::WSAENOBUFS) {
                SetError(location, "WSASendTo", int32(rc));
            }
            int32 after = 0;
            const uint32 rcAfter = Platform::SocketPendingError(handle, after);
            if (rcAfter != 0) {
                SetError(location, "getsockopt (after WSASendTo)", int32(rcAfter));
            }
        }
        if (rc == Platform::WSAEWOULDBLOCK) {
            // As in SendStream: with a handler the caller gets false and no recorded error, and
            // has to send the datagram again itself.
            if (HandlerAt(XJSOCKET_ON_WRITE)) {
                Log(XJLOG_TRACE, location, "Leave, WSASendTo returned WSAEWOULDBLOCK, returned false");
                return false;
            }
            const double remaining = deadline.GetRemainingTime();
            if (remaining <= 0) {
                SetError(location, "WSASendTo", int32(Platform::WSAETIMEDOUT));
                break;
            }
            if (m_SendEvent.Wait(uint32(std::max(1.0, remaining))) == Platform::kWaitFailed) {
                SetError(location, "m_SendEvent.WaitForSingleObject", m_SendEvent.GetLastError());
                break;
            }
            continue;
        }
        if (rc == Platform::WSAENOBUFS) {
            if (--attempts > 0) {
                SleepMs(1);
                continue;
            }
            SetError(location, "WSASendTo", int32(rc));
        }
        break;
    }
    return LeaveBool(location);
}

// Prepares a target for SendData on a datagram socket. Nothing is sent, and the name is resolved
// here, so a wrong host shows up now and not at the first send.
bool XJSocket::SetRemoteAddress(const char* remoteHost, uint32 remotePort)
{
    const char* const location = "XJSocket::SetRemoteAddress";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr, remoteHost= %s, remotePort= %u", this,
        remoteHost ? remoteHost : "", remotePort);
    if (PeekError()) {
        return LeaveBool(location);
    }
    XJSockAddr address;
    if (!MakeSockAddr(remotePort, remoteHost, true, address)) {
        return LeaveBool(location);
    }
    ResetRemoteIfDifferent(address);
    return LeaveBool(location);
}

// Gives the number of bytes that can be read without waiting, or 0 when there is no socket or the
// query fails. Another state than Connected is logged and no more, since open datagram sockets are
// read as well.
int32 XJSocket::ReadAvail()
{
    const char* const location = "XJSocket::ReadAvail";
    const int32 state = GetState();
    if (state != State::Connected) {
        Log(XJLOG_TRACE, location, "m_iState (%s)!=State::Connected", GetStateName(state));
    }
    int32 available = 0;
    uint32 rc;
    {
        // The handle lock is enough: it keeps the handle from being closed during the query and,
        // unlike the global lock, does not hold up other sockets.
        std::lock_guard<std::mutex> handleLock(m_HandleLock);
        Platform::SocketHandle handle = m_hSocket.load();
        if (!handle) {
            return 0;
        }
        rc = Platform::SocketBytesAvailable(handle, available);
    }
    if (rc != 0) {
        SetError(location, "WSAIoctl", int32(rc));
        return 0;
    }
    return available;
}

// On entry len holds the room in data, on return the bytes received. It does not wait: with
// nothing to read it returns true and a length of 0. remoteAddr is written just for an open socket
// whose receive gave a sender.
bool XJSocket::ReadData(void* data, int32* len, XJSockAddr* remoteAddr)
{
    const char* const location = "XJSocket::ReadData";
    if (!len) {
        return false;
    }
    if (PeekError()) {
        *len = 0;
        return false;
    }
    if (*len < 0 || (*len > 0 && !data)) {
        *len = 0;
        SetError(location, "WSARecv/WSARecvFrom", int32(Platform::WSAEFAULT));
        return false;
    }
    int32 received = 0;
    bool newSender = false;
    XJSockAddr from;
    {
        std::lock_guard<std::mutex> handleLock(m_HandleLock);
        const int32 state = GetState();
        if (state != State::Connected && state != State::Open) {
            Log(XJLOG_TRACE, location, "m_iState (%s)!=State::Connected or State::Open", GetStateName(state));
        }
        Platform::SocketHandle handle = m_hSocket.load();
        uint32 rc = 0;
        if (handle && state == State::Open) {
            rc = Platform::SocketRecvFrom(handle, data, *len, received, &from);
            // A datagram larger than the buffer still names its sender, so that case is treated
            // like a success here; further down its received part is kept too, although the error
            // is recorded and the call returns false.
            if ((rc == 0 || rc == Platform::WSAEMSGSIZE) && from.length > 0) {
                if (m_ReplyToSender.load()) {
                    // Many datagrams in a row often have one sender. As long as it matches the
                    // last one and nobody has set another remote address since, the global lock is
                    // not needed. A changed generation forces the update even for the same sender.
                    newSender = !Platform::SameSockAddr(from, m_ReplySender) ||
                                m_ReplySenderGeneration != m_RemoteHostGeneration.load();
                }
                if (remoteAddr) {
                    *remoteAddr = from;
                }
            }
        } else if (handle && state == State::Connected) {
            rc = Platform::SocketRecv(handle, data, *len, received);
        }
        if (rc != 0 && rc != Platform::WSAEWOULDBLOCK) {
            SetError(location, "WSARecv/WSARecvFrom", int32(rc));
        }
        if (rc != 0 && rc != Platform::WSAEMSGSIZE) {
            received = 0;
        }
    }
    // The handle lock has been released by now. AttachSocketAs and OnDestroySocket take the global
    // lock first and the handle lock second; taking the global lock inside the block above would
    // reverse that order and could deadlock.
    if (newSender) {
        // Under the global lock only when the reply address may change.
        ResetRemoteIfDifferent(from);
        std::lock_guard<std::mutex> handleLock(m_HandleLock);
        m_ReplySender = from;
        m_ReplySenderGeneration = m_RemoteHostGeneration.load();
    }
    *len = received;
    LogData(location, "<h>", received, data);
    // The error belongs to the socket, not just to this call, so one recorded by another thread in
    // the meantime also gives false.
    return PeekError() == 0;
}

// Takes whole chunks from the front of the queue as long as they fit, and never splits one. With
// chunks of 100, 200 and 300 bytes and room for 350, it copies 300 and leaves the third. A first
// chunk larger than the room gives 0. Several datagrams may come back joined; passing the size
// from GetInternalDataSize(false) as room fetches just the first.
int32 XJSocket::GetInternalData(void* data, int32* maxLen)
{
    const char* const location = "XJSocket::GetInternalData";
    if (!maxLen) {
        return 0;
    }
    const int32 room = *maxLen;
    int32 copied = 0;
    std::vector<std::unique_ptr<Chunk>> taken;
    {
        XJAutoLock lock(m_DataBuffer.m_Lock);
        while (!m_DataBuffer.m_Filled.empty()) {
            std::unique_ptr<Chunk>& first = m_DataBuffer.m_Filled.front();
            // With a null data pointer a chunk that holds bytes stays in the queue, so nothing is
            // lost by such a call.
            if (first->length > room - copied || (!data && first->length > 0)) {
                break;
            }
            copied += first->length;
            m_DataBuffer.m_TotalBytes -= first->length;
            taken.push_back(std::move(first));
            m_DataBuffer.m_Filled.pop_front();
        }
    }
    // Copied unlocked: the socket thread goes on filling the queue meanwhile.
    int32 offset = 0;
    for (const std::unique_ptr<Chunk>& chunk : taken) {
        if (chunk->length > 0) {
            std::memcpy(static_cast<uint8*>(data) + offset, chunk->data.get(), size_t(chunk->length));
        }
        offset += chunk->length;
    }
    if (!taken.empty()) {
        // The emptied chunks go back as spares in one go, and the lock is taken a second time just
        // for that.
        XJAutoLock lock(m_DataBuffer.m_Lock);
        for (std::unique_ptr<Chunk>& chunk : taken) {
            m_DataBuffer.Recycle(std::move(chunk));
        }
    }
    *maxLen = copied;
    LogData(location, "<h>", copied, data);
    return copied;
}

// With all set, the sum of the queue, cut to INT32_MAX; otherwise the length of the first chunk,
// which is the room GetInternalData needs at least. An empty queue gives 0.
int32 XJSocket::GetInternalDataSize(bool all)
{
    XJAutoLock lock(m_DataBuffer.m_Lock);
    if (m_DataBuffer.m_Filled.empty()) {
        return 0;
    }
    if (all) {
        return int32(std::min<int64>(m_DataBuffer.m_TotalBytes, INT32_MAX));
    }
    return m_DataBuffer.m_Filled.front()->length;
}

// Describes the sender of the first chunk in the queue, so it has to be called before
// GetInternalData takes that chunk. Chunks from a stream carry no sender; for them, as for an
// empty queue, it returns false without recording an error.
bool XJSocket::GetInternalDataInfo(char* hostName, int32 nameLen, char* hostIP, int32 ipLen, int32* remotePort)
{
    const char* const location = "XJSocket::GetInternalDataInfo";
    if (PeekError()) {
        return LeaveBool(location);
    }
    XJSockAddr sender;
    {
        XJAutoLock lock(m_DataBuffer.m_Lock);
        if (m_DataBuffer.m_Filled.empty() || !m_DataBuffer.m_Filled.front()->hasSender) {
            Log(XJLOG_TRACE, location, "Leave, no data or no sender, returned false");
            return false;
        }
        sender = m_DataBuffer.m_Filled.front()->sender;
    }
    // A cache of its own, used for this one sender: the look-ups run without a lock and leave
    // m_RemoteHost as it is.
    HostInfoCache cache;
    cache.Reset(sender);
    const XJStringA ip = cache.GetIP();
    if (ip.IsEmpty()) {
        SetError(location, "HostInfoCache::GetIP", int32(Platform::GetLastError()));
    }
    const uint16 port = cache.GetPort();
    if (port == 0) {
        SetError(location, "HostInfoCache::GetPort", int32(Platform::GetLastError()));
    }
    XJStringA name;
    // The name is looked up just when the caller has room for it, as this step may wait for a name
    // server.
    if (hostName && nameLen > 0) {
        name = cache.GetRemoteHost();
        if (name.IsEmpty()) {
            const uint32 err = Platform::GetLastError();
            // The address simply has no name. That is common and not recorded as an error; the
            // caller gets the code's name as text.
            if (err == Platform::WSANO_DATA) {
                name = "WSANO_DATA";
            } else {
                SetError(location, "HostInfoCache::GetRemoteHost", int32(err ? err : Platform::WSANO_RECOVERY));
            }
        }
    }
    CopyText(hostName, nameLen, name.c_str());
    CopyText(hostIP, ipLen, ip.c_str());
    if (remotePort) {
        *remotePort = port;
    }
    if (PeekError()) {
        return LeaveBool(location);
    }
    Log(XJLOG_TRACE, location, "Leave, hostName= %s, hostIP= %s, remotePort= %u, returned true", name.c_str(),
        ip.c_str(), unsigned(port));
    return true;
}

// Serves both address queries. After a failed look-up the outputs are still written, with empty
// texts or port 0, and the result is false; when an error was pending already or the local address
// cannot be had, they are not touched.
bool XJSocket::QueryAddress(bool remote, char* hostName, int32 nameLen, char* hostIP, int32 ipLen, int32* port)
{
    const char* const location = remote ? "XJSocket::GetRemoteAddress" : "XJSocket::GetLocalAddress";
    if (PeekError()) {
        return LeaveBool(location);
    }
    HostInfoCache cache;
    {
        XJAutoLock global(GetGlobalLock());
        HostInfoCache& held = remote ? m_RemoteHost : m_LocalHost;
        // The local address is fetched from the system on first use, while the lock keeps the
        // socket in place. The remote one is known already from Connect, OnAccept, SendDataTo,
        // SetRemoteAddress or a received datagram.
        if (!remote && !held.GetLocalAddr(m_hSocket.load())) {
            SetError(location, "HostInfoCache::GetLocalAddr", int32(Platform::GetLastError()));
            return LeaveBool(location);
        }
        cache = held;
    }
    // Lookups run on a copy: a name server must not hold up the other sockets.
    const XJStringA ip = cache.GetIP();
    if (ip.IsEmpty()) {
        SetError(location, "HostInfoCache::GetIP", int32(Platform::GetLastError()));
    }
    const uint16 number = cache.GetPort();
    if (number == 0) {
        SetError(location, "HostInfoCache::GetPort", int32(Platform::GetLastError()));
    }
    XJStringA name;
    if (hostName && nameLen > 0) {
        name = remote ? cache.GetRemoteHost() : cache.GetLocalHost();
        if (name.IsEmpty()) {
            const uint32 err = Platform::GetLastError();
            SetError(location, remote ? "HostInfoCache::GetRemoteHost" : "HostInfoCache::GetLocalHost",
                     int32(err ? err : Platform::WSANO_RECOVERY));
        }
    }
    {
        XJAutoLock global(GetGlobalLock());
        HostInfoCache& held = remote ? m_RemoteHost : m_LocalHost;
        // Stores the texts found, so that the next call needs no look-up. If the address was
        // changed while the lock was free, they belong to the old one and are dropped.
        if (Platform::SameSockAddr(held.GetAddress(), cache.GetAddress())) {
            held = cache;
        }
    }
    CopyText(hostName, nameLen, name.c_str());
    CopyText(hostIP, ipLen, ip.c_str());
    if (port) {
        *port = number;
    }
    return LeaveBool(location);
}

bool XJSocket::GetLocalAddress(char* hostName, int32 nameLen, char* hostIP, int32 ipLen, int32* port)
{
    return QueryAddress(false, hostName, nameLen, hostIP, ipLen, port);
}

bool XJSocket::GetRemoteAddress(char* hostName, int32 nameLen, char* hostIP, int32 ipLen, int32* port)
{
    return QueryAddress(true, hostName, nameLen, hostIP, ipLen, port);
}

// Returns 0 both on a failed query and when an error is pending already, so 0 must not be taken as
// a size.
int32 XJSocket::GetMaxMsgSize()
{
    if (PeekError()) {
        return 0;
    }
    int32 size = 0;
    XJAutoLock global(GetGlobalLock());
    const uint32 rc = Platform::SocketMaxMessageSize(m_hSocket.load(), size);
    if (rc != 0) {
        SetError("XJSocket::GetMaxMsgSize", "getsockopt", int32(rc));
        return 0;
    }
    return size;
}

// CreateSocket and Close call this, so data not fetched before Close is gone afterwards.
void XJSocket::EmptyDataBuffer()
{
    XJAutoLock lock(m_DataBuffer.m_Lock);
    m_DataBuffer.Clear();
}

// ---------------------------------------------------------------- clients

std::vector<XJSocket*> XJSocket::GetClientSockets(int32* count) const
{
    // Hands out a copy of the list, but the sockets in it stay owned by this one. A pointer is
    // good until CleanupClient, CleanupClients or the destructor deletes its socket.
    XJAutoLock lock(m_Lock);
    if (count) {
        *count = int32(m_ClientSockets.size());
    }
    return m_ClientSockets;
}

// Whoever finds the client in the list removes it under the lock and so alone gets to delete it; a
// second call for the same pointer returns false and does not touch it. The delete runs unlocked,
// because the client's destructor closes it and may wait.
bool XJSocket::CleanupClient(XJSocket* client)
{
    {
        XJAutoLock lock(m_Lock);
        auto it = std::find(m_ClientSockets.begin(), m_ClientSockets.end(), client);
        if (it == m_ClientSockets.end()) {
            return false;
        }
        m_ClientSockets.erase(it);
    }
    delete client;
    return true;
}

// With onlyClosed set, clients in state Closed go and those in state Error stay. Returns whether
// any was deleted.
bool XJSocket::CleanupClients(bool onlyClosed)
{
    std::vector<XJSocket*> doomed;
    {
        XJAutoLock lock(m_Lock);
        // No increment in the loop head: erase already gives the iterator to the next element, and
        // a further step would pass over one.
        for (auto it = m_ClientSockets.begin(); it != m_ClientSockets.end();) {
            if (!onlyClosed || (*it)->GetState() == State::Closed) {
                doomed.push_back(*it);
                it = m_ClientSockets.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (XJSocket* client : doomed) {
        delete client;
    }
    return !doomed.empty();
}

// ---------------------------------------------------------------- errors

bool XJSocket::SetError(const char* location, const char* what, int32 code)
{
    // Keeps the first error and its place until ClearError or GetErrorText; later ones are just
    // logged, since they mostly follow from the first. Code 0 records nothing. Callers may hold
    // the global or the handle lock, so m_Lock must not be held while taking either of those.
    XJAutoLock lock(m_Lock);
    if (code != 0 && m_LastError.load() == 0) {
        m_ErrorText.Format("%s, %s", location ? location : "", what ? what : "");
        m_LastError.store(code);
    }
    Log(XJLOG_CRITICAL, "XJSocket::SetError", "%s failed with error %d", m_ErrorText.c_str(), code);
    return false;
}

// Makes the socket usable again after a failure, as far as its state allows; the state itself is
// not changed here.
void XJSocket::ClearError()
{
    XJAutoLock lock(m_Lock);
    m_LastError.store(0);
    m_ErrorText.Empty();
}

// Reading the text also clears the error, even when another code was asked for; -1 stands for the
// recorded one. A refused connection reads like "10061 (WSAECONNREFUSED): XJSocket::Connect,
// WSAConnect (...)", with the system's text in the brackets. A caller that needs the number too
// must read it before this call.
XJStringA XJSocket::GetErrorText(int32 code)
{
    XJAutoLock lock(m_Lock);
    const uint32 value = code == -1 ? uint32(m_LastError.load()) : uint32(code);
    const XJStringA system = TrimmedText(Platform::SocketErrorText(value));
    const char* name = GetErrorName(int32(value));
    XJStringA text;
    if (!system.IsEmpty()) {
        text.Format("%u (%s): %s (%s)", value, name, m_ErrorText.c_str(), system.c_str());
    } else if (!m_ErrorText.IsEmpty()) {
        // Where the system has no text the location still tells what failed.
        text.Format("%u (%s): %s (Unknown error)", value, name, m_ErrorText.c_str());
    } else {
        text.Format("%u (%s): Unknown error", value, name);
    }
    m_LastError.store(0);
    m_ErrorText.Empty();
    return text;
}

// Returns a fixed text, also for unknown codes, so the result can go straight into a format.
const char* XJSocket::GetErrorName(int32 code)
{
    for (const CodeName& entry : kErrorNames) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return "Unknown error";
}

const char* XJSocket::GetStateName(int32 state)
{
    for (const CodeName& entry : kStateNames) {
        if (entry.code == state) {
            return entry.name;
        }
    }
    return "";
}

// ---------------------------------------------------------------- options

bool XJSocket::AllowBroadcast(bool allow)
{
    // The option methods share one pattern: a pending error refuses the call, the global lock
    // keeps the handle from being closed during the change, and a failure is recorded, which then
    // blocks the following calls too.
    if (PeekError()) {
        return false;
    }
    XJAutoLock global(GetGlobalLock());
    const uint32 rc = Platform::SocketSetOption(m_hSocket.load(), Platform::SocketOption::Broadcast, allow ? 1 : 0);
    if (rc != 0) {
        SetError("XJSocket::AllowBroadcast", "setsockopt", int32(rc));
    }
    return PeekError() == 0;
}

bool XJSocket::AllowReuseAddr(bool allow)
{
    if (PeekError()) {
        return false;
    }
    XJAutoLock global(GetGlobalLock());
    const uint32 rc = Platform::SocketSetOption(m_hSocket.load(), Platform::SocketOption::ReuseAddress, allow ? 1 : 0);
    if (rc != 0) {
        SetError("XJSocket::AllowReuseAddr", "setsockopt", int32(rc));
    }
    return PeekError() == 0;
}

// Negative times are raised to 0 before the change to unsigned; otherwise -1 would turn into
// 4294967295.
bool XJSocket::SetKeepAlive(bool active, int32 aliveTime, int32 aliveIntervall)
{
    if (PeekError()) {
        return false;
    }
    XJAutoLock global(GetGlobalLock());
    const uint32 rc = Platform::SocketSetKeepAlive(m_hSocket.load(), active, uint32(std::max<int32>(aliveTime, 0)),
                                                   uint32(std::max<int32>(aliveIntervall, 0)));
    if (rc != 0) {
        SetError("XJSocket::SetKeepAlive", "setsockopt", int32(rc));
    }
    return PeekError() == 0;
}

bool XJSocket::SetupNoDelay(bool enable)
{
    if (PeekError()) {
        return false;
    }
    XJAutoLock global(GetGlobalLock());
    const uint32 rc = Platform::SocketSetOption(m_hSocket.load(), Platform::SocketOption::NoDelay, enable ? 1 : 0);
    if (rc != 0) {
        SetError("XJSocket::SetupNoDelay", "setsockopt", int32(rc));
    }
    return PeekError() == 0;
}

// A size of -1 leaves that buffer as it is. If the send buffer cannot be set, the receive buffer
// is not tried.
bool XJSocket::SetupBuffers(int32 sendBufferSize, int32 recvBufferSize)
{
    if (PeekError()) {
        return false;
    }
    XJAutoLock global(GetGlobalLock());
    if (sendBufferSize != -1) {
        const uint32 rc =
            Platform::SocketSetOption(m_hSocket.load(), Platform::SocketOption::SendBuffer, sendBufferSize);
        if (rc != 0) {
            SetError("XJSocket::SetupBuffers", "setsockopt (SO_SNDBUF)", int32(rc));
            return false;
        }
    }
    if (recvBufferSize != -1) {
        const uint32 rc =
            Platform::SocketSetOption(m_hSocket.load(), Platform::SocketOption::ReceiveBuffer, recvBufferSize);
        if (rc != 0) {
            SetError("XJSocket::SetupBuffers", "setsockopt (SO_RCVBUF)", int32(rc));
        }
    }
    return PeekError() == 0;
}

// Both addresses must be given as numbers, as no name is resolved. An empty localIP passes no
// interface, which leaves the choice to the system. They are prepared before the global lock is
// taken.
bool XJSocket::SetMembership(bool set, const char* multicastAddr, const char* localIP)
{
    if (PeekError()) {
        return false;
    }
    XJSockAddr group;
    XJSockAddr local;
    if (!MakeSockAddr(0, multicastAddr, false, group)) {
        return false;
    }
    const bool anyInterface = !localIP || !*localIP;
    if (!anyInterface && !MakeSockAddr(0, localIP, false, local)) {
        return false;
    }
    XJAutoLock global(GetGlobalLock());
    const uint32 rc = Platform::SocketMembership(m_hSocket.load(), set, group, anyInterface ? nullptr : &local);
    if (rc != 0) {
        SetError("XJSocket::SetMembership", "setsockopt", int32(rc));
    }
    return PeekError() == 0;
}

bool XJSocket::SetMulticastTimeToLive(int32 timeToLive)
{
    if (PeekError()) {
        return false;
    }
    XJAutoLock global(GetGlobalLock());
    const uint32 rc = Platform::SocketSetOption(m_hSocket.load(), Platform::SocketOption::MulticastTtl, timeToLive);
    if (rc != 0) {
        SetError("XJSocket::SetMulticastTimeToLive", "setsockopt", int32(rc));
    }
    return PeekError() == 0;
}

bool XJSocket::SetErrorOnICMPPortUnreachable(bool enable)
{
    if (PeekError()) {
        return false;
    }
    XJAutoLock global(GetGlobalLock());
    const uint32 rc = Platform::SocketSetOption(m_hSocket.load(), Platform::SocketOption::IcmpErrors, enable ? 1 : 0);
    if (rc != 0) {
        SetError("XJSocket::SetErrorOnICMPPortUnreachable", "WSAIoctl", int32(rc));
    }
    return PeekError() == 0;
}

// ---------------------------------------------------------------- event handling

bool XJSocket::SetEventAndRecord(XJEvent& event, const char* location, const char* name)
{
    // Signals a waiting call. If that fails, the error is recorded, such as "m_SendEvent.Set",
    // unless one is pending already, because the waiting side would otherwise see no more than a
    // time-out.
    if (!event.Set()) {
        if (!PeekError()) {
            XJStringA what;
            what.Format("%s.Set", name);
            SetError(location, what.c_str(), event.GetLastError());
        }
        return false;
    }
    return true;
}

void XJSocket::DrainToReadHandler()
{
    // Nothing more arrives on an ended connection: bounded by its queue,
    // and left when a call takes nothing.
    for (int32 avail = ReadAvail(); avail > 0;) {
        CallHandler(XJSOCKET_ON_READ, 0, "User defined OnRead function");
        // With 5000 bytes waiting and a handler that takes 2000, 3000 are left and it is called
        // again. If it then takes nothing, 3000 is not less than 3000 and the loop ends.
        const int32 left = ReadAvail();
        if (left >= avail) {
            break;
        }
        avail = left;
    }
}

// Calls the owner's handler, if there is one, and records a non-zero result as an error of the
// socket. Without a handler the result is 0, the same as for success.
int32 XJSocket::CallHandler(int32 index, int32 error, const char* what)
{
    XJSocketEventHandler handler;
    XJSocketEventParams* params;
    {
        XJAutoLock lock(m_Lock);
        handler = m_EventHandlers[index].handler;
        params = &m_EventHandlers[index].params;
        params->eventArg1 = nullptr;
        params->eventArg2 = nullptr;
    }
    if (!handler) {
        return 0;
    }
    // Called without m_Lock, so the handler may take its time and may itself call methods of this
    // socket, SetEventHandler included.
    const int32 rc = handler(this, error, params);
    if (rc != 0) {
        SetError("XJSocket::ProcessEvent", what, rc);
    }
    return rc;
}

// Runs on the socket thread and serves whatever the system has reported for this socket. False
// means that nothing was served or that the socket has ended or left the list. Connect events come
// before reads and reads before the close, so that an owner learns of a connection before its data
// and gets the data before the end.
bool XJSocket::ProcessEvent()
{
    const char* const location = "XJSocket::ProcessEvent";
    if (!m_hSocket.load() || PeekError()) {
        return false;
    }
    Platform::NetworkEvents ne;
    uint32 rc;
    {
        // Every read event passes here: the handle lock keeps the handle
        // from being closed meanwhile without a process-wide lock.
        std::lock_guard<std::mutex> handleLock(m_HandleLock);
        Platform::SocketHandle handle = m_hSocket.load();
        if (!handle) {
            return false;
        }
        // Fetches the events and clears them in one step. What is not served in this pass will not
        // be reported by this call again.
        rc = Platform::NetEventEnum(handle, m_NetworkEvent.load(), ne);
    }
    if (rc != 0) {
        SetError(location, "WSAEnumNetworkEvents", int32(rc));
        return false;
    }
    const int32 events = ne.networkEvents;
    const int32* codes = ne.errorCodes;
    bool handled = false;
    bool result = true;

    if (events & Platform::FD_WRITE) {
        handled = true;
        const int32 error = codes[Platform::FD_WRITE_BIT];
        // The first write event shows that the connection is ready, for an outgoing as well as for
        // an accepted one. Later write events mean that there is room to send again.
        if (GetState() == State::Connecting) {
            if (HandlerAt(XJSOCKET_ON_CONNECT)) {
                CallHandler(XJSOCKET_ON_CONNECT, codes[Platform::FD_CONNECT_BIT], "User defined OnConnect function");
            } else {
                OnConnect(error);
            }
            // Stored after the call, so a handler run from here still sees Connecting. SendStream
            // allows for this by watching the state and not just the event.
            m_iState.store(error ? State::Error : State::Connected);
        } else if (HandlerAt(XJSOCKET_ON_WRITE)) {
            CallHandler(XJSOCKET_ON_WRITE, error, "User defined OnWrite function");
        } else {
            OnWrite(error);
        }
    }
    if (events & Platform::FD_OOB) {
        handled = true;
        CallHandler(XJSOCKET_ON_OOB, codes[Platform::FD_OOB_BIT], "User defined OnOOB function");
    }
    if (events & Platform::FD_ACCEPT) {
        handled = true;
        OnAccept(codes[Platform::FD_ACCEPT_BIT]);
    }
    // A connection attempt that ends while Close waits has nothing more to
    // report: it is closed as if the peer had closed it.
    const bool connectEndsClose = (events & Platform::FD_CONNECT) && GetState() == State::Closing;
    if ((events & Platform::FD_CONNECT) && !connectEndsClose) {
        handled = true;
        const int32 error = codes[Platform::FD_CONNECT_BIT];
        // Stored before the call here, so that a Connect woken by OnConnected finds the final
        // state.
        m_iState.store(error ? State::Error : State::Connected);
        if (HandlerAt(XJSOCKET_ON_CONNECT)) {
            CallHandler(XJSOCKET_ON_CONNECT, error, "User defined OnConnected function");
        } else {
            OnConnected(error);
        }
    }
    if (events & Platform::FD_READ) {
        handled = true;
        const int32 error = codes[Platform::FD_READ_BIT];
        if (HandlerAt(XJSOCKET_ON_READ)) {
            // While Close is at work the state is already Closing; the handler is then no longer
            // called for data.
            const int32 state = GetState();
            if (state == State::Connected || state == State::Open) {
                CallHandler(XJSOCKET_ON_READ, error, "User defined OnRead function");
            } else {
                Log(XJLOG_TRACE, location, "FD_READ, GetState()= %d (not open or connected), sleep 1 ms", state);
                SleepMs(1);
            }
        } else {
            OnRead(error);
        }
    }
    // The peer has ended its side in good order and the owner wants to answer still, as a server
    // does whose client shuts down sending after its request. An error code, or a Close already
    // begun on this side, leads to the normal end below instead.
    const bool peerEndedSending = (events & Platform::FD_CLOSE) && !connectEndsClose &&
                                  codes[Platform::FD_CLOSE_BIT] == 0 && m_AnswerAfterPeerClose.load() &&
                                  GetState() == State::Connected;
    if (peerEndedSending) {
        handled = true;
        // Bytes that came with the FIN are queued first.
        if (ReadAvail() > 0) {
            if (HandlerAt(XJSOCKET_ON_READ)) {
                DrainToReadHandler();
            } else {
                OnRead(0);
            }
        }
        // Out of the waits (nothing more can be read); the handle stays for the answers.
        {
            XJAutoLock global(GetGlobalLock());
            const Platform::SocketHandle handle = m_hSocket.load();
            if (handle) {
                Platform::NetEventSelect(handle, m_NetworkEvent.load(), 0);
            }
        }
        // Set before the socket leaves the list: a Close running on another thread must be able to
        // see that no closing event will come. The state stays Connected, so SendData goes on
        // working.
        m_PeerClosed.store(true);
        GetSocketList().RemoveSocket(this, true);
        // A close that began meanwhile waits for an event this thread no
        // longer reports: it is told now.
        if (GetState() != State::Connected) {
            OnClose();
        }
        Log(XJLOG_TRACE, location, "FD_CLOSE, the peer ended sending; kept open for the answers");
        // Not a failure; it tells the caller that this socket takes part in the waits no longer.
        result = false;
    } else if ((events & Platform::FD_CLOSE) || connectEndsClose) {
        handled = true;
        // What the connection still holds goes to the owner before the
        // socket does: its handler may stop early (a time limit), and no
        // further read event comes.
        if ((events & Platform::FD_CLOSE) && HandlerAt(XJSOCKET_ON_READ) &&
            (GetState() == State::Connected || GetState() == State::Open)) {
            DrainToReadHandler();
        }
        // Passes on the reason of the end, such as a reset. For an attempt that ended during Close
        // there is none to report, so 0 is passed.
        OnDestroySocket((events & Platform::FD_CLOSE) ? codes[Platform::FD_CLOSE_BIT] : 0);
        // Closed before the owner learns of it, so Close finds it so at once.
        m_iState.store(State::Closed);
        if (HandlerAt(XJSOCKET_ON_CLOSE)) {
            // The handler gets the error as an argument, and the record is cleared first, so the
            // handler can go on using the socket, for instance to create it anew.
            const int32 code = PeekError();
            ClearError();
            CallHandler(XJSOCKET_ON_CLOSE, code, "User defined OnClose function");
        } else {
            OnClose();
        }
        result = false;
    } else {
        static const char* const kOtherEvents[] = {"User defined OnQOS function", "User defined OnGroupQOS function",
                                                   "User defined OnRoutingInterfaceChange function",
                                                   "User defined OnAddressListChange function"};
        // The bit number serves at once as event bit, handler index and, less XJSOCKET_ON_QOS, as
        // index of the name. The table above must therefore hold one name for each value up to
        // XJSOCKET_EVENT_COUNT, in the same order.
        for (int32 bit = XJSOCKET_ON_QOS; bit < XJSOCKET_EVENT_COUNT; ++bit) {
            if (events & (1 << bit)) {
                handled = true;
                CallHandler(bit, codes[bit], kOtherEvents[bit - XJSOCKET_ON_QOS]);
            }
        }
    }
    // The list of codes is built just when it will be written, as this runs for each event.
    if (Logs(XJLOG_TRACE)) {
        XJStringA list;
        for (int32 i = 0; i < Platform::FD_MAX_EVENTS; ++i) {
            list.FormatAppend("%d/", codes[i]);
        }
        // Takes off the last slash: "0/0/0/" becomes "0/0/0".
        list.SetLength(list.GetLength() - 1);
        const bool returned = handled && result;
        Log(XJLOG_TRACE, location, "Leave, networkEvents.lNetworkEvents= %d, networkEvents.iErrorCode= %s, returned %s",
            events, list.c_str(), returned ? "true" : "false");
    }
    return handled && result;
}

// Takes one waiting connection, lets the owner's handler judge it and makes it a client of this
// socket. Until it is released below, the new object is owned by the unique_ptr, so each early
// return deletes it.
bool XJSocket::OnAccept(int32 error)
{
    const char* const location = "XJSocket::OnAccept";
    if (error != 0) {
        SetError(location, "from OnAccept (int32_t error)", error);
    }
    std::unique_ptr<XJSocket> client(new XJSocket());
    client->AddSocketLogFile(m_LogFiles);
    Platform::SocketHandle handle = Platform::kInvalidSocket;
    XJSockAddr peer;
    uint32 rc;
    {
        XJAutoLock global(GetGlobalLock());
        rc = Platform::SocketAccept(m_hSocket.load(), handle, &peer);
    }
    if (rc != 0) {
        if (rc == uint32(Platform::WSAEMFILE)) {
            // The connection waits in the backlog; trying again at once would
            // only spin the socket thread until a descriptor is free.
            const double now = GetSystemTimeMs();
            // Logged at the start of a pause only; a refusal during a running pause just extends
            // it.
            if (!IsAcceptPaused(now)) {
                Log(XJLOG_WARNING, location, "WSAAccept returned %u (no descriptor free), pausing accepts for %.0f ms",
                    rc, kAcceptPauseMs);
            }
            m_AcceptPausedUntil.store(now + kAcceptPauseMs);
            return false;
        }
        Log(XJLOG_TRACE, location, "WSAAccept returned %u, no connection", rc);
        return false;
    }
    // The condition: the caller's address first, then the owner's handler decides.
    {
        XJAutoLock global(GetGlobalLock());
        // Set before the handler runs, so that it can already ask the client for its remote
        // address. The family is copied as well, since the client never goes through CreateSocket.
        client->m_RemoteHost.Reset(peer);
        client->m_RemoteHostGeneration.fetch_add(1);
        client->m_AddressFamily = m_AddressFamily;
    }
    XJSocketEventHandler handler;
    XJSocketEventParams* params;
    {
        XJAutoLock lock(m_Lock);
        handler = m_EventHandlers[XJSOCKET_ON_ACCEPT].handler;
        params = &m_EventHandlers[XJSOCKET_ON_ACCEPT].params;
        // The client and the address are lent to the handler for the call. Both are cleared
        // afterwards, because peer is a local variable and the client may be deleted.
        params->eventArg1 = client.get();
        params->eventArg2 = &peer;
    }
    if (handler) {
        const int32 result = handler(this, PeekError(), params);
        if (result != 0) {
            SetError("XJSocket::ProcessEvent", "User defined OnAccept function", result);
        }
    }
    {
        XJAutoLock lock(m_Lock);
        params->eventArg1 = nullptr;
        params->eventArg2 = nullptr;
    }
    // A non-zero result of the handler refuses the connection, and so does an error that was
    // passed in or was pending already.
    if (PeekError()) {
        // Refused: the caller gets a reset, as a rejected connection does.
        Platform::SocketClose(handle, true);
        Log(XJLOG_TRACE, location, "Connection refused, error %d", PeekError());
        return false;
    }
    {
        XJAutoLock lock(m_Lock);
        XJAutoLock clientLock(client->m_Lock);
        // Copies handlers and their userParam, so one set on the listening socket serves all its
        // clients. As this happens after the accept handler has run, it replaces whatever that
        // handler set on the client itself.
        for (int32 i = 0; i < XJSOCKET_EVENT_COUNT; ++i) {
            client->m_EventHandlers[i] = m_EventHandlers[i];
        }
        client->m_AnswerAfterPeerClose.store(m_AnswerAfterPeerClose.load());
    }
    // From here on the raw pointer is owned through m_ClientSockets; CleanupClient, CleanupClients
    // and the destructor delete it.
    XJSocket* accepted = client.release();
    accepted->AttachSocketAs(handle, State::Connecting);
    {
        XJAutoLock lock(m_Lock);
        m_ClientSockets.push_back(accepted);
    }
    Log(XJLOG_TRACE, location, "Leave, accepted socket %lpPtr", accepted);
    return true;
}

// Ends the wait in SendStream for a connection that is still being set up. It is called for the
// first write event, before the state changes.
bool XJSocket::OnConnect(int32 error)
{
    if (error != 0) {
        SetError("XJSocket::OnConnect", "from OnConnect (int32_t error)", error);
    }
    return SetEventAndRecord(m_ConnectEvent, "XJSocket::OnConnect", "m_ConnectEvent");
}

// Ends the wait in Connect. The event is set after a failure too, so Connect returns at once with
// the recorded error instead of running into its time-out.
bool XJSocket::OnConnected(int32 error)
{
    Log(XJLOG_TRACE, "XJSocket::OnConnected", "error= %d", error);
    if (error != 0) {
        SetError("XJSocket::OnConnected", "from caller", error);
    }
    return SetEventAndRecord(m_ConnectedEvent, "XJSocket::OnConnected", "m_ConnectedEvent");
}

// Wakes SendStream or SendDataTo to try again. An error is recorded first and the event set all
// the same, so the sender does not sleep on.
bool XJSocket::OnWrite(int32 error)
{
    if (error != 0) {
        SetError("XJSocket::OnWrite", "from OnWrite (int32_t error)", error);
    }
    return SetEventAndRecord(m_SendEvent, "XJSocket::OnWrite", "m_SendEvent");
}

// Ends the wait in Close. ProcessEvent calls it after the state is Closed, or when the peer ended
// sending while a Close was already waiting.
bool XJSocket::OnClose()
{
    return SetEventAndRecord(m_CloseEvent, "XJSocket::OnClose", "m_CloseEvent");
}

// Waits until the queue holds data, but takes none out. With a timeout of 0 it looks once and
// returns. The queue is checked before the time, so data that arrives at the last moment still
// counts.
bool XJSocket::WaitForInternalData(double timeoutMs)
{
    XJExactTimeDiff timer(timeoutMs);
    for (;;) {
        if (GetInternalDataSize(false) > 0) {
            return true;
        }
        const double remaining = timer.GetRemainingTime();
        if (remaining <= 0) {
            return false;
        }
        // A chunk queued after the look above has set the event already.
        const uint32 waitMs = uint32(std::min(std::ceil(remaining), 60000.0));
        // If the event cannot be used, the method falls back to looking every millisecond.
        if (!m_DataEvent.IsCreated() || m_DataEvent.Wait(waitMs) == Platform::kWaitFailed) {
            SleepMs(1);
        }
    }
}

// The built-in reaction to a read event: moves what has arrived into the queue until nothing is
// left, the time slice is used up or an error is recorded. It runs on the socket thread and holds
// the queue's lock just for short steps.
bool XJSocket::OnRead(int32 error)
{
    const char* const location = "XJSocket::OnRead";
    XJExactTimeDiff watch;
    for (;;) {
        const int32 available = ReadAvail();
        if (available <= 0 || watch.GetTimeDiff() >= kReadSliceMs) {
            break;
        }
        if (error != 0) {
            SetError(location, "from OnRead (int32_t error)", error);
        }
        if (PeekError()) {
            break;
        }
        const bool datagram = GetState() == State::Open;
        // A stream is taken in chunks of a bounded size, so that spare chunks
        // fit again; a datagram always goes whole into one chunk.
        const int32 size = datagram ? available : std::min(available, kMaxStreamChunk);
        // The queue stays unlocked while the chunk is filled, so that readers
        // copy out of it meanwhile.
        std::unique_ptr<Chunk> chunk;
        {
            // Held for taking the spare only; growing the chunk and receiving into it follow
            // unlocked.
            XJAutoLock lock(m_DataBuffer.m_Lock);
            chunk = m_DataBuffer.TakeSpare(size);
        }
        if (!chunk) {
            chunk.reset(new Chunk());
        }
        DataBuffer::Reserve(*chunk, size);
        XJSockAddr sender;
        // Goes in as the room and comes back as the bytes received, which may be fewer than
        // announced.
        int32 length = size;
        const bool ok = ReadData(chunk->data.get(), &length, datagram ? &sender : nullptr);
        // Taken again after the receive and held to the end of the pass, since both Recycle and
        // Add need it.
        XJAutoLock lock(m_DataBuffer.m_Lock);
        // Nothing read (not connected any more): stop rather than queue empty chunks.
        if (!ok || length <= 0) {
            m_DataBuffer.Recycle(std::move(chunk));
            break;
        }
        m_DataBuffer.Add(std::move(chunk), length, datagram ? &sender : nullptr);
        // Set after the chunk is in the queue, so whoever wakes in WaitForInternalData finds it
        // there.
        m_DataEvent.Set();
        Log(XJLOG_TRACE, location, "returned %s, m_DataBuffer.Add (%d)", ok ? "true" : "false", length);
    }
    return PeekError() == 0;
}

// ---------------------------------------------------------------- process-wide

XJCriticalSection& XJSocket::GetGlobalLock()
{
    // Never destroyed: sockets may still close while the process exits.
    static XJCriticalSection* lock = [] {
        // Creates the list before the lock, in the same order as the constructor does. The static
        // is initialised once, even when several threads arrive here together.
        GetSocketList();
        return new XJCriticalSection();
    }();
    return *lock;
}

// Returns 0, which stands for success.
int32 XJSocket::StartupWinSock()
{
    // BSD sockets need no start-up; kept so that callers need not know.
    return 0;
}

// ---------------------------------------------------------------- logging

bool XJSocket::Logs(unsigned level) const
{
    // Lets callers leave out costly text when no file wants this level.
    return m_LogFiles.IsLogging(kSocketLogType, level);
}

// The level is tested before the arguments are touched, so a switched-off trace line costs little.
// The format must match its arguments, as they are passed on unchecked.
void XJSocket::Log(unsigned level, const char* location, const char* format, ...)
{
    if (!Logs(level)) {
        return;
    }
    va_list args;
    va_start(args, format);
    m_LogFiles.LogV(kSocketLogType, level, location, format, args);
    va_end(args);
}

// Does nothing for an empty or missing buffer, so callers may pass the results of a failed read as
// they are.
void XJSocket::LogData(const char* location, const char* tag, int32 count, const void* data)
{
    if (count <= 0 || !data || !Logs(XJLOG_DATA)) {
        return;
    }
    m_LogFiles.LogData(kSocketLogType, XJLOG_DATA, location, tag, count, data);
}

// The common exit: the result is the error state of the socket, not of the one call. An error
// recorded earlier, or by another thread, therefore gives false even when the call itself worked.
bool XJSocket::LeaveBool(const char* location)
{
    const bool ok = PeekError() == 0;
    Log(XJLOG_TRACE, location, "Leave, returned %s", ok ? "true" : "false");
    return ok;
}
