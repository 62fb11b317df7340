/*
 * Plays the adapter object for the driver under test and keeps a process-wide registry of the
 * living ones. The installed factory builds an adapter, lets the test's hook script it and hands
 * it to the driver. Commands then run through SensorCommand and Answer, while pushed bytes wait in
 * a buffer until the driver's read takes them as words. The registry, the scripted and recorded
 * state, and the two error objects have separate locks. Open takes the registry lock while holding
 * the state lock, so code that holds the registry lock must not call an adapter method that takes
 * the state lock.
 */
#include "FakeEthAdapter.h"

#include "Base/XJAutoLock.h"
#include "Src/Drivers/QJ8662_EthDrv.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

const char* const kCommandLocation = "EthAdapterQJ8662::SensorCommand";

// Number behind a command prefix ("Set_ChannelMode3" -> 3); 0 when none.
int CommandNumber(const std::string& command, const std::string& prefix)
{
    // A bare prefix counts as no number. Since 0 is also the "no match" result, "Set_ChannelMode0"
    // is not treated as a numbered command either and falls through to the generic answer.
    if (command.compare(0, prefix.size(), prefix) != 0 || command.size() == prefix.size()) {
        return 0;
    }
    int n = 0;
    for (size_t i = prefix.size(); i < command.size(); ++i) {
        if (command[i] < '0' || command[i] > '9') {
            return 0;
        }
        n = n * 10 + (command[i] - '0');
    }
    return n;
}

std::string Name(const char* prefix, int n)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%d", prefix, n);
    return buffer;
}

struct Registry {
    std::mutex lock;
    std::function<void(FakeEthAdapter&)> onCreate;
    // In order of construction and not owned: the constructor appends, the destructor removes.
    // Install leaves this list alone because it mirrors objects that may still exist.
    std::vector<FakeEthAdapter*> live;
    std::set<std::string> unreachable;
    bool createFails = false;
    // Counts constructions since the last Install; deleting an adapter does not lower it.
    int created = 0;
    int deletedOpen = 0;
    QJ8662_EthDrv::AdapterFactory previous = nullptr;
};

Registry& TheRegistry()
{
    // Built on first use, so it exists whichever caller comes first, and lives until the program
    // ends.
    static Registry registry;
    return registry;
}

// Copies the hook under the registry lock but runs it, and the constructor, after releasing it.
// The constructor takes the same non-recursive mutex to register itself, so building the adapter
// inside the block would deadlock.
EthAdapterDevice* CreateFake(XJLogFileList& logs)
{
    std::function<void(FakeEthAdapter&)> onCreate;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        // Leaves before anything is constructed, so neither the live list nor the created count
        // changes.
        if (r.createFails) {
            return nullptr;
        }
        onCreate = r.onCreate;
    }
    FakeEthAdapter* adapter = new FakeEthAdapter(logs);
    if (onCreate) {
        // Runs before the driver has the pointer, which lets a hook script failures for the
        // commands sent during the driver's very first open.
        onCreate(*adapter);
    }
    return adapter;
}

}  // namespace

FakeEthAdapter::FakeEthAdapter(XJLogFileList& logs) : m_Logs(logs), m_SensorError(&m_Logs), m_AsyncError(&m_Logs)
{
    // Both error objects share one lock, so GetError can merge and clear them as one step under
    // it.
    m_SensorError.m_pOwnerLock = &m_ErrorLock;
    m_AsyncError.m_pOwnerLock = &m_ErrorLock;
    m_AsyncError.m_DuplicateMode = ERRMSG_APPEND_DIFFERENT;
    // Auto-reset: one signal per batch of words, as the adapter object gives it.
    m_DataEvent.Create(false, false);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.live.push_back(this);
    ++r.created;
}

FakeEthAdapter::~FakeEthAdapter()
{
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.live.erase(std::remove(r.live.begin(), r.live.end(), this), r.live.end());
        // Close resets the flag even when it is scripted to fail, so this counts adapters that
        // were opened and then deleted without a Close.
        if (m_Open) {
            ++r.deletedOpen;
        }
    }
    m_SensorError.m_pOwnerLock = nullptr;
    m_AsyncError.m_pOwnerLock = nullptr;
}

// Records the error and hands its code back, so a caller can refuse in one statement. The location
// ends up in front of the text, as in "-7 (ERR_HW_COMMUNICATION): EthAdapterQJ8662::SensorCommand,
// busy".
int32 FakeEthAdapter::Fail(const char* location, const Failure& failure)
{
    m_SensorError.SetError(failure.code, location, failure.text.c_str());
    return failure.code;
}

int32 FakeEthAdapter::SensorCommand(ParamExchange& params)
{
    const ParamExchange::Entry* entry = params.FindParameter("S_Command", ParamExchange::STRING);
    const std::string command = entry ? std::string(entry->m_StringValue.c_str()) : std::string();
    // Each command starts with a clean sensor error.
    m_SensorError.Clear();
    // Stays -1 unless Answer recognises a tunnelled command, so the responder is skipped for the
    // rest.
    int tunnelChannel = -1;
    std::string tunnelBytes;
    std::function<void(FakeEthAdapter&, int, const std::string&)> responder;
    int32 result = 0;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Recorded before the failure lookup and before Answer writes results, so refused commands
        // are counted too and the record shows the request rather than the reply.
        m_Commands.push_back(params);
        // A scripted failure wins over everything in Answer, including the check for an open
        // sensor.
        auto failure = m_Failures.find(command);
        if (failure != m_Failures.end()) {
            return Fail(kCommandLocation, failure->second);
        }
        result = Answer(params, command, tunnelChannel, tunnelBytes);
        responder = m_Responder;
    }
    // Called after the lock is released: a responder typically answers through PushWords, which
    // locks the same non-recursive mutex.
    if (result == 0 && tunnelChannel >= 0 && responder) {
        responder(*this, tunnelChannel, tunnelBytes);
    }
    return result;
}

// Expects the caller to hold m_Lock. Tries the known commands in turn and writes results into
// params; a tunnelled command is only unpacked into the two output arguments, for the caller to
// pass on.
int32 FakeEthAdapter::Answer(ParamExchange& params, const std::string& command, int& tunnelChannel,
                             std::string& tunnelBytes)
{
    ErrorMsg err;
    // Accepted even before the open; the commands below need an open sensor.
    if (command == "Use_Defaults") {
        return 0;
    }
    if (!m_Open) {
        return Fail(kCommandLocation, Failure{ERR_NOT_OPEN, "sensor is not open"});
    }
    if (command == "DataAvail_Event") {
        const bool wanted = params.ExtractParameterBool("IP_EventOnAvailableValues", false, err);
        const bool pointer = params.ExtractParameterBool("CP_GetTCEventPtr", false, err) ||
                             params.ExtractParameterBool("CP_GetXJEventPtr", false, err);
        if (!wanted || !pointer) {
            return Fail(kCommandLocation, Failure{ERR_WRONG_PARAMETER, "event pointer not asked for"});
        }
        // Without the event the command still succeeds and just lacks the parameter, so a test can
        // tell a missing pointer from a null one. The pointer refers to a member and is valid no
        // longer than this adapter.
        if (m_EventPresent) {
            params.SetParameter("IA_DataAvailEvent", ptr_t(m_EventNull ? 0 : reinterpret_cast<ptr_t>(&m_DataEvent)),
                                true);
        }
        return 0;
    }
    // Command numbers start at 1 and array indexes at 0: "Set_ChannelMode3" reads SP_ChannelMode3
    // and stores into m_Modes[2]. Numbers up to 9 are accepted here, but up to 8 for baud rates
    // and tunnelled commands.
    if (int n = CommandNumber(command, "Set_ChannelMode")) {
        int32_t mode = 0;
        if (n > 9 || !params.ExtractParameter(Name("SP_ChannelMode", n).c_str(), mode, 0, 2, err, true)) {
            return Fail(kCommandLocation, Failure{ERR_WRONG_PARAMETER, "bad channel mode"});
        }
        m_Modes[n - 1] = mode;
        return 0;
    }
    if (int n = CommandNumber(command, "Set_Baudrate")) {
        int32_t baud = 0;
        if (n > 8 || !params.ExtractParameter(Name("SP_SensorBaudrate", n).c_str(), baud, err, true)) {
            return Fail(kCommandLocation, Failure{ERR_WRONG_PARAMETER, "bad baud rate"});
        }
        m_Baudrates[n - 1] = baud;
        return 0;
    }
    if (int n = CommandNumber(command, "SensorCommand")) {
        XJBinaryBuffer bytes;
        if (n > 8 || !params.ExtractParameter(Name("SP_Command", n).c_str(), bytes, err, true)) {
            return Fail(kCommandLocation, Failure{ERR_WRONG_PARAMETER, "no command bytes"});
        }
        tunnelChannel = n - 1;
        // Copied by length, so zero bytes inside a binary command survive.
        tunnelBytes.assign(bytes.c_str(), size_t(bytes.GetLength()));
        return 0;
    }
    if (command == "Get_Info") {
        params.SetParameter("SA_CompleteAnswer", XJStringA(m_Info.c_str()), true);
        return 0;
    }
    if (command == "Get_DrvSetting") {
        for (int ch = 0; ch < 9; ++ch) {
            // -2 means "not scripted" and reports the mode last set. With m_Modes[0] at 1 and no
            // script, IA_ChannelMode1 is 1; a scripted -1 drops the parameter.
            const int32 mode = m_ReportedModes[ch] == -2 ? m_Modes[ch] : m_ReportedModes[ch];
            if (mode != -1) {
                params.SetParameter(Name("IA_ChannelMode", ch + 1).c_str(), int32_t(mode), true);
            }
        }
        return 0;
    }
    // Any other command of the adapter object is taken as it comes.
    params.SetParameter("SA_CompleteAnswer", XJStringA("done"), true);
    return 0;
}

int32 FakeEthAdapter::Open(ParamExchange& params)
{
    ErrorMsg err;
    const XJStringA address = params.ExtractParameterStr("IP_RemoteAddr", XJStringA(), err);
    m_SensorError.Clear();
    std::lock_guard<std::mutex> guard(m_Lock);
    // Attempt, parameters and address are stored before the refusals below, so a test can inspect
    // a failed open and Find can match its adapter while it lives.
    ++m_OpenCount;
    m_OpenParams = params;
    m_RemoteAddr = address.c_str();
    auto failure = m_Failures.find("Open");
    if (failure != m_Failures.end()) {
        return Fail("ZKSensor::Open", failure->second);
    }
    // Takes the registry lock while m_Lock is held. This fixes the lock order for the whole file.
    if (FakeEthAdapters::IsUnreachable(m_RemoteAddr)) {
        return Fail("HWTCPIP::OpenInterface",
                    Failure{ERR_CANNOT_OPEN, "Cannot connect to " + m_RemoteAddr + " (Connection refused)"});
    }
    m_Open = true;
    return 0;
}

int32 FakeEthAdapter::Close()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    ++m_CloseCount;
    // Cleared before the failure lookup: a refused close still leaves the adapter closed.
    m_Open = false;
    auto failure = m_Failures.find("Close");
    if (failure != m_Failures.end()) {
        return Fail("ZKSensor::Close", failure->second);
    }
    return 0;
}

int32 FakeEthAdapter::GetError(XJStringA& text)
{
    XJAutoLock lock(m_ErrorLock);
    // Folds the asynchronous error into the sensor error, so one call returns both. Text and code
    // must be read before the Clear that follows.
    m_SensorError.Move(m_AsyncError);
    text = m_SensorError.m_ErrorText;
    const int32 code = m_SensorError.GetErrorCode();
    m_SensorError.Clear();
    return code;
}

void FakeEthAdapter::AddSensorLogFile(XJLogFileList& list)
{
    m_Logs.AddLogFiles(list);
    std::lock_guard<std::mutex> guard(m_Lock);
    // A running balance, not a total: it returns to 0 once there are as many removals as
    // additions.
    ++m_LogFileChanges;
}

void FakeEthAdapter::RemoveSensorLogFile(XJLogFileList& list)
{
    m_Logs.RemoveLogFiles(list);
    std::lock_guard<std::mutex> guard(m_Lock);
    --m_LogFileChanges;
}

// Replaces the content of raw with the complete words and returns the time of the latest push,
// even when there are no words. Five pending bytes give two words and leave one byte behind.
double FakeEthAdapter::MoveDataFromInterface(std::vector<uint16>& raw)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const size_t words = m_Pending.size() / 2;
    raw.resize(words);
    for (size_t i = 0; i < words; ++i) {
        // The uint8 casts stop a signed char such as 0x88 from extending its sign into the high
        // byte. Bytes 0x41, 0x01 become 0x0141.
        raw[i] = uint16(uint8(m_Pending[2 * i]) | (uint8(m_Pending[2 * i + 1]) << 8));
    }
    // An odd byte waits for its partner.
    m_Pending.erase(0, words * 2);
    return m_LastReceiveTime;
}

// Expects m_Lock to be held. Sources 1..3 are timers and 4..7 are the driver's channels 0..3;
// other numbers give -1.0. A timer whose ratio is 0 or 1 yields 0.0 instead of its frequency.
double FakeEthAdapter::RateOfSource(int32 source) const
{
    if (source >= 1 && source <= 3) {
        const double ratio = m_TimerRatio[source - 1];
        return ratio != 0.0 && ratio != 1.0 ? m_TimerFrequency[source - 1] : 0.0;
    }
    if (source >= 4 && source <= 7) {
        QJ8662_EthDrv* driver = m_QJ8662EthDrv.load();
        return driver ? driver->GetDatarate(source - 4) : -1.0;
    }
    return -1.0;
}

double FakeEthAdapter::GetDatarateOfLatchSrc(int32 channel)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // The range test must come first, as it guards both array accesses. A channel whose mode is
    // not 1 has no latch rate.
    if (channel < 0 || channel > 7 || m_Modes[channel] != 1) {
        return -1.0;
    }
    return RateOfSource(m_LatchSources[channel]);
}

double FakeEthAdapter::GetDatarateOfLatchSrc()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_DigitalInLatchSource == 0 ? -1.0 : RateOfSource(m_DigitalInLatchSource);
}

void FakeEthAdapter::FailCommand(const std::string& command, int32 code, const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Replaces an earlier script for the same name and stays in force until ClearFailures. "Open"
    // and "Close" are looked up in the same map.
    m_Failures[command] = Failure{code, text};
}

void FakeEthAdapter::ClearFailures()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Failures.clear();
}

void FakeEthAdapter::SetReportedMode(int ch, int32 mode)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // The index is not checked; ch must be 0..8.
    m_ReportedModes[ch] = mode;
}

void FakeEthAdapter::SetInfo(const std::string& info)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Info = info;
}

void FakeEthAdapter::SetEventAnswer(bool present, bool null)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_EventPresent = present;
    m_EventNull = null;
}

void FakeEthAdapter::SetSensorResponder(std::function<void(FakeEthAdapter&, int, const std::string&)> responder)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Responder = std::move(responder);
}

void FakeEthAdapter::SetLatchSource(int ch, int32 source)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_LatchSources[ch] = source;
}

void FakeEthAdapter::SetDigitalInLatchSource(int32 source)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_DigitalInLatchSource = source;
}

void FakeEthAdapter::SetTimer(int timer, double frequency, double ratio)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // timer is 1..3, matching the latch source numbers, and is not checked.
    m_TimerFrequency[timer - 1] = frequency;
    m_TimerRatio[timer - 1] = ratio;
}

void FakeEthAdapter::RaiseAsyncError(int32 code, const std::string& text)
{
    // Does not signal the data event; the error waits for the next GetError.
    m_AsyncError.SetError(code, "EthAdapterQJ8662::CollectErrors", text.c_str());
}

void FakeEthAdapter::PushWords(const std::vector<uint16>& words, double receiveTime)
{
    std::string bytes;
    for (uint16 w : words) {
        // The mirror image of the read: 0x0141 is stored as 0x41, 0x01.
        bytes += char(w & 0xFF);
        bytes += char(w >> 8);
    }
    PushBytes(bytes, receiveTime);
}

void FakeEthAdapter::PushBytes(const std::string& bytes, double receiveTime)
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Pending += bytes;
        // One time serves the whole buffer, so words from two pushes read together carry the later
        // one.
        m_LastReceiveTime = receiveTime;
    }
    // Signalled after the bytes are in place and the lock is free, so a woken reader finds the
    // data and need not wait for this thread.
    m_DataEvent.Set();
}

size_t FakeEthAdapter::PendingBytes() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Pending.size();
}

std::vector<ParamExchange> FakeEthAdapter::Commands() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Commands;
}

std::vector<std::string> FakeEthAdapter::CommandNames() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<std::string> names;
    for (const ParamExchange& p : m_Commands) {
        const ParamExchange::Entry* e = p.FindParameter("S_Command", ParamExchange::STRING);
        // An entry without a name still gets a place, keeping the indexes in step with Commands.
        names.push_back(e ? e->m_StringValue.c_str() : "");
    }
    return names;
}

int FakeEthAdapter::CommandCount(const std::string& name) const
{
    // Must not lock m_Lock itself, since CommandNames does.
    const std::vector<std::string> names = CommandNames();
    return int(std::count(names.begin(), names.end(), name));
}

ParamExchange FakeEthAdapter::LastCommand(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    for (auto it = m_Commands.rbegin(); it != m_Commands.rend(); ++it) {
        const ParamExchange::Entry* e = it->FindParameter("S_Command", ParamExchange::STRING);
        if (e && name == e->m_StringValue.c_str()) {
            return *it;
        }
    }
    return ParamExchange();
}

ParamExchange FakeEthAdapter::OpenParams() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_OpenParams;
}

int FakeEthAdapter::OpenCount() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_OpenCount;
}

int FakeEthAdapter::CloseCount() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_CloseCount;
}

int32 FakeEthAdapter::ChannelMode(int ch) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Modes[ch];
}

int32 FakeEthAdapter::Baudrate(int ch) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Baudrates[ch];
}

int FakeEthAdapter::LogFileChanges() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_LogFileChanges;
}

bool FakeEthAdapter::IsOpen() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Open;
}

std::string FakeEthAdapter::RemoteAddr() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_RemoteAddr;
}

// ---------------------------------------------------------------------------

namespace FakeEthAdapters {

// May be called again inside a Scope to change the hook. Scripts and counters start afresh, while
// adapters that already exist stay registered.
void Install(std::function<void(FakeEthAdapter&)> onCreate)
{
    Registry& r = TheRegistry();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        r.onCreate = std::move(onCreate);
        r.unreachable.clear();
        r.createFails = false;
        r.created = 0;
        r.deletedOpen = 0;
    }
    const QJ8662_EthDrv::AdapterFactory previous = QJ8662_EthDrv::SetAdapterFactory(&CreateFake);
    // Installing again keeps the factory from before the first install.
    if (previous != &CreateFake) {
        r.previous = previous;
    }
}

void Uninstall()
{
    Registry& r = TheRegistry();
    // Puts the old factory back before dropping the script. The counters stay readable until the
    // next Install.
    QJ8662_EthDrv::SetAdapterFactory(r.previous);
    std::lock_guard<std::mutex> guard(r.lock);
    r.onCreate = nullptr;
    r.unreachable.clear();
    r.createFails = false;
}

void SetCreateFails(bool fails)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.createFails = fails;
}

void SetUnreachable(const std::string& address)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.unreachable.insert(address);
}

bool IsUnreachable(const std::string& address)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.unreachable.count(address) != 0;
}

FakeEthAdapter* Last()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The newest adapter still alive: after the latest one is deleted this falls back to an older
    // one.
    return r.live.empty() ? nullptr : r.live.back();
}

FakeEthAdapter* Find(const std::string& remoteAddr)
{
    std::vector<FakeEthAdapter*> live;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        // Works on a copy because RemoteAddr takes the adapter's lock; calling it under the
        // registry lock would reverse the order used by Open. With equal addresses the oldest
        // adapter is returned.
        live = r.live;
    }
    for (FakeEthAdapter* adapter : live) {
        if (adapter->RemoteAddr() == remoteAddr) {
            return adapter;
        }
    }
    return nullptr;
}

int LiveCount()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return int(r.live.size());
}

int CreatedCount()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.created;
}

}  // namespace FakeEthAdapters

namespace FakeEthAdapters {

int DeletedOpenCount()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.deletedOpen;
}

}  // namespace FakeEthAdapters
