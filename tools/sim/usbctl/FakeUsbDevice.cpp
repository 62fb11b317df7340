/*
 * Simulates USB devices in memory behind the platform's USB interface, and builds a sysfs-like
 * directory tree in which they can be found. A path opened through the back end gives a device
 * handle, whose Initialize gives an interface handle; both act on one shared FakeUsbDevice, which
 * they keep alive. Data for the host and pending reads are matched in ServeReads, whichever comes
 * first. The device's mutex guards its changing state and is not recursive: ServeReads and
 * AbortReads expect it held, while TakeFault and the public methods that lock must be called
 * without it.
 */
#include "FakeUsbDevice.h"

#include "Platform/PlatformDevices.h"
#include "Platform/PlatformError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using Platform::kErrorDeviceNotConnected;
using Platform::kErrorFileNotFound;
using Platform::kErrorIoPending;
using Platform::kErrorNoMoreItems;
using Platform::kErrorOperationAborted;

namespace {

// Lets a failing call set the last error and return false in one statement.
bool Fail(uint32 error)
{
    Platform::SetLastError(error);
    return false;
}

}  // namespace

FakeUsbDevice::FakeUsbDevice(std::vector<FakeUsbInterface> interfaces) : m_Interfaces(std::move(interfaces)) {}

// One interface, number 0, with a single setting: bulk endpoint 0x81 towards the host and 0x02
// towards the device, 64-byte packets each. The top bit of an endpoint address marks the IN
// direction.
std::shared_ptr<FakeUsbDevice> FakeUsbDevice::Bulk()
{
    return std::make_shared<FakeUsbDevice>(std::vector<FakeUsbInterface>{
        {0, {{0, {{0x81, Platform::kUsbPipeBulk, 64, 0}, {0x02, Platform::kUsbPipeBulk, 64, 0}}}}}});
}

// Each call queues one transfer of its own, which waits if no read is pending. An empty string
// counts too: it completes a read with 0 bytes. While the device is unplugged the bytes are
// dropped.
void FakeUsbDevice::SendIn(uint8 endpoint, const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Unplugged) {
        return;
    }
    m_InQueue[endpoint].push_back(bytes);
    ServeReads(endpoint);
}

// Pairs the oldest read on the endpoint with the front transfer until either runs out; the caller
// holds m_Lock. A completion never joins two transfers, but a long transfer is spread over several
// reads: "ABCDE" with pending reads of 2 and 64 bytes gives "AB" and then "CDE".
void FakeUsbDevice::ServeReads(uint8 endpoint)
{
    std::deque<std::string>& queue = m_InQueue[endpoint];
    while (!queue.empty()) {
        auto read = std::find_if(m_Pending.begin(), m_Pending.end(),
                                 [endpoint](const PendingRead& r) { return r.endpoint == endpoint; });
        if (read == m_Pending.end()) {
            return;
        }
        std::string& front = queue.front();
        const uint32 count = std::min<uint32>(read->length, uint32(front.size()));
        // Must come before the two erases, which invalidate the read entry and change the bytes
        // passed here.
        Platform::UsbOverlapped::Complete(read->transfer, front.data(), count, 0);
        m_Pending.erase(read);
        front.erase(0, count);
        if (front.empty()) {
            queue.pop_front();
        }
    }
}

// Completes matching reads with the given error and no data; the caller holds m_Lock. A null owner
// matches the reads of every handle, a null endpoint those on every pipe.
void FakeUsbDevice::AbortReads(const void* owner, const uint8* endpoint, uint32 error)
{
    for (auto read = m_Pending.begin(); read != m_Pending.end();) {
        if ((!owner || read->owner == owner) && (!endpoint || read->endpoint == *endpoint)) {
            Platform::UsbOverlapped::Complete(read->transfer, nullptr, 0, error);
            read = m_Pending.erase(read);
        } else {
            ++read;
        }
    }
}

std::string FakeUsbDevice::Received(uint8 endpoint) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    auto found = m_Out.find(endpoint);
    return found == m_Out.end() ? std::string() : found->second;
}

std::vector<uint32> FakeUsbDevice::WriteSizes(uint8 endpoint) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    auto found = m_WriteSizes.find(endpoint);
    return found == m_WriteSizes.end() ? std::vector<uint32>() : found->second;
}

void FakeUsbDevice::Unplug()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // From here on TakeFault fails the handles' device operations, so no new read can join the
    // pending ones that are ended next.
    m_Unplugged = true;
    AbortReads(nullptr, nullptr, kErrorDeviceNotConnected);
}

void FakeUsbDevice::Replug()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Unplugged = false;
    // Data queued before the unplug must not reach the first read after the replug. Injected
    // faults and the records of earlier writes are kept.
    m_InQueue.clear();
}

bool FakeUsbDevice::IsUnplugged() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Unplugged;
}

void FakeUsbDevice::SetWriteHandler(WriteHandler handler)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_WriteHandler = std::move(handler);
}

void FakeUsbDevice::SetWriteObserver(WriteObserver observer)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Held by shared pointer so that WritePipe can take a reference under the lock and still call
    // the observer after it was replaced. An empty observer is stored as null, which WritePipe
    // skips.
    m_WriteObserver = observer ? std::make_shared<WriteObserver>(std::move(observer)) : nullptr;
}

void FakeUsbDevice::SetWriteLimit(uint32 limit)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // 0 means no limit.
    m_WriteLimit = limit;
}

void FakeUsbDevice::FailNext(Op op, uint32 error)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Holds one fault for each operation: a second call before the first is used up replaces its
    // error.
    m_Faults[op] = error;
}

// Run at the start of the handles' operations; true means the operation must fail, with the last
// error already set. An injected fault comes first and is used up, while an unplugged device fails
// every time. With both, the first call reports the injected error and later ones "not connected".
bool FakeUsbDevice::TakeFault(Op op)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    auto found = m_Faults.find(op);
    if (found != m_Faults.end()) {
        Platform::SetLastError(found->second);
        m_Faults.erase(found);
        return true;
    }
    if (m_Unplugged) {
        Platform::SetLastError(kErrorDeviceNotConnected);
        return true;
    }
    return false;
}

int FakeUsbDevice::PendingReads(uint8 endpoint) const
{
    // Takes no lock here, since PendingReadLengths locks the same non-recursive mutex.
    return int(PendingReadLengths(endpoint).size());
}

std::vector<uint32> FakeUsbDevice::PendingReadLengths(uint8 endpoint) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<uint32> lengths;
    for (const PendingRead& read : m_Pending) {
        if (read.endpoint == endpoint) {
            lengths.push_back(read.length);
        }
    }
    return lengths;
}

int FakeUsbDevice::AbortCount(uint8 endpoint) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    auto found = m_Aborts.find(endpoint);
    return found == m_Aborts.end() ? 0 : found->second;
}

int FakeUsbDevice::OpenInterfaceHandles() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_InterfaceHandles;
}

int FakeUsbDevice::OpenDeviceHandles() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_DeviceHandles;
}

int FakeUsbDevice::OpenCount() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Opens;
}

uint8 FakeUsbDevice::CurrentAlternateSetting(uint8 interfaceNumber) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    auto found = m_Alternate.find(interfaceNumber);
    return found == m_Alternate.end() ? 0 : found->second;
}

std::string FakeUsbDevice::LastReadBlockAtStart() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_LastReadBlock;
}

// Reads the interface list without the lock and returns a pointer into it, so the list must stay
// unchanged while handles exist.
const FakeUsbInterface* FakeUsbDevice::FindInterface(uint8 number) const
{
    for (const FakeUsbInterface& iface : m_Interfaces) {
        if (iface.number == number) {
            return &iface;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Handles.

class FakeUsbInterfaceHandle : public Platform::UsbInterfaceHandle {
public:
    FakeUsbInterfaceHandle(std::shared_ptr<FakeUsbDevice> device, uint8 number)
        : m_Device(std::move(device)), m_Number(number)
    {
        // Uses the member, because the parameter has been moved from. A new handle also puts the
        // interface back to alternate setting 0 in the device's record.
        std::lock_guard<std::mutex> guard(m_Device->m_Lock);
        ++m_Device->m_InterfaceHandles;
        m_Device->m_Alternate[m_Number] = 0;
    }

    ~FakeUsbInterfaceHandle() override
    {
        std::lock_guard<std::mutex> guard(m_Device->m_Lock);
        // Pending reads carry this handle as their owner, so they must be ended before it goes;
        // reads of other handles stay pending.
        m_Device->AbortReads(this, nullptr, kErrorOperationAborted);
        --m_Device->m_InterfaceHandles;
    }

    bool GetAssociatedInterface(uint8 index, std::unique_ptr<Platform::UsbInterfaceHandle>& out) override
    {
        if (m_Device->TakeFault(FakeUsbDevice::Op::Associated)) {
            return false;
        }
        const std::vector<FakeUsbInterface>& all = m_Device->Interfaces();
        size_t own = 0;
        while (own < all.size() && all[own].number != m_Number) {
            ++own;
        }
        // Counts from the entry after this handle's own: with interfaces 0, 1 and 2 and a handle
        // on 1, index 0 gives interface 2 and index 1 fails with "no more items". A number not in
        // the list ends the same way.
        const size_t wanted = own + 1 + index;
        if (wanted >= all.size()) {
            return Fail(kErrorNoMoreItems);
        }
        out.reset(new FakeUsbInterfaceHandle(m_Device, all[wanted].number));
        return true;
    }

    bool QueryInterfaceSettings(uint8 alternateSetting, Platform::UsbInterfaceSettings& out) override
    {
        if (m_Device->TakeFault(FakeUsbDevice::Op::QuerySettings)) {
            return false;
        }
        const FakeUsbSetting* setting = Setting(alternateSetting);
        // The "no more items" error lets a caller try settings 0, 1, 2 and so on until the list
        // ends; QueryPipe does the same for pipe indexes.
        if (!setting) {
            return Fail(kErrorNoMoreItems);
        }
        out.interfaceNumber = m_Number;
        out.alternateSetting = alternateSetting;
        out.numEndpoints = uint8(setting->endpoints.size());
        out.interfaceClass = 0xFF;
        return true;
    }

    bool QueryPipe(uint8 alternateSetting, uint8 pipeIndex, Platform::UsbPipeInformation& out) override
    {
        if (m_Device->TakeFault(FakeUsbDevice::Op::QueryPipe)) {
            return false;
        }
        const FakeUsbSetting* setting = Setting(alternateSetting);
        if (!setting || pipeIndex >= setting->endpoints.size()) {
            return Fail(kErrorNoMoreItems);
        }
        const FakeUsbEndpoint& endpoint = setting->endpoints[pipeIndex];
        out.pipeType = endpoint.type;
        out.pipeId = endpoint.address;
        out.maximumPacketSize = endpoint.maxPacketSize;
        out.interval = endpoint.interval;
        return true;
    }

    bool SetCurrentAlternateSetting(uint8 setting) override
    {
        if (m_Device->TakeFault(FakeUsbDevice::Op::SetAlternate)) {
            return false;
        }
        if (!Setting(setting)) {
            return Fail(Platform::kErrorInvalidParameter);
        }
        std::lock_guard<std::mutex> guard(m_Device->m_Lock);
        // The device's record serves CurrentAlternateSetting, which outlives this handle; the
        // handle's own copy decides in HasEndpoint which pipes can be used.
        m_Device->m_Alternate[m_Number] = setting;
        m_Alternate = setting;
        return true;
    }

    uint8 GetCurrentAlternateSetting() const override { return m_Alternate; }

    bool WritePipe(uint8 pipeId, const void* data, uint32 length, uint32* written) override
    {
        if (written) {
            *written = 0;
        }
        if (m_Device->TakeFault(FakeUsbDevice::Op::Write)) {
            return false;
        }
        // Writes need an endpoint of the current setting that points towards the device; ReadPipe
        // makes the opposite check.
        if (!HasEndpoint(pipeId) || (pipeId & Platform::kUsbEndpointIn)) {
            return Fail(Platform::kErrorInvalidParameter);
        }
        uint32 taken = 0;
        FakeUsbDevice::WriteHandler handler;
        std::shared_ptr<FakeUsbDevice::WriteObserver> observer;
        {
            std::lock_guard<std::mutex> guard(m_Device->m_Lock);
            // With a limit of 16, a write of 40 bytes succeeds but reports 16, and the records,
            // the handler and the observer see just those 16. The caller has to send the rest
            // itself.
            taken = m_Device->m_WriteLimit > 0 ? std::min(length, m_Device->m_WriteLimit) : length;
            m_Device->m_Out[pipeId].append(static_cast<const char*>(data), taken);
            m_Device->m_WriteSizes[pipeId].push_back(taken);
            handler = m_Device->m_WriteHandler;
            observer = m_Device->m_WriteObserver;
        }
        if (written) {
            *written = taken;
        }
        // The device answers outside its lock: the handler sends IN transfers.
        if (handler) {
            handler(pipeId, std::string(static_cast<const char*>(data), taken));
        }
        // Runs after the handler, so an answer sent from within the handler has already been
        // queued or has completed a read.
        if (observer) {
            (*observer)(pipeId, std::string(static_cast<const char*>(data), taken));
        }
        return true;
    }

    bool ReadPipe(uint8 pipeId, void* block, uint32 length, Platform::UsbOverlapped& overlapped) override
    {
        // Begun before any check, so that each failure below can end the transfer with its error
        // instead of leaving it in flight.
        std::shared_ptr<Platform::UsbOverlapped::Transfer> transfer = overlapped.Begin(block, length);
        if (m_Device->TakeFault(FakeUsbDevice::Op::Read)) {
            // Saved first, so the caller gets this code even if ending the transfer changes the
            // last error.
            const uint32 error = Platform::GetLastError();
            Platform::UsbOverlapped::Fail(transfer, error);
            return Fail(error);
        }
        if (!HasEndpoint(pipeId) || !(pipeId & Platform::kUsbEndpointIn)) {
            Platform::UsbOverlapped::Fail(transfer, Platform::kErrorInvalidParameter);
            return Fail(Platform::kErrorInvalidParameter);
        }
        std::lock_guard<std::mutex> guard(m_Device->m_Lock);
        // Keeps up to 16 bytes of the caller's buffer as they were when the read began, so it has
        // to come before ServeReads, which may complete the read at once.
        m_Device->m_LastReadBlock.assign(static_cast<const char*>(block), std::min<uint32>(length, 16));
        m_Device->m_Pending.push_back({pipeId, this, length, transfer});
        m_Device->ServeReads(pipeId);
        // Reports "pending" even when queued data has just completed the read; the caller fetches
        // the outcome through GetOverlappedResult in both cases.
        return Fail(kErrorIoPending);
    }

    bool GetOverlappedResult(Platform::UsbOverlapped& overlapped, uint32* transferred, bool wait) override
    {
        if (wait) {
            // Checks again at least every 10 ms and has no time limit: only data, an abort or an
            // unplug ends the wait. The device's lock is not held here, so other threads can
            // complete the read.
            while (overlapped.IsInFlight()) {
                Platform::WaitForSingleObject(overlapped.GetEvent(), 10);
            }
        }
        uint32 count = 0;
        uint32 error = 0;
        const bool ok = overlapped.GetResult(count, error);
        if (transferred) {
            *transferred = count;
        }
        return ok ? true : Fail(error);
    }

    bool AbortPipe(uint8 pipeId) override
    {
        if (m_Device->TakeFault(FakeUsbDevice::Op::Abort)) {
            return false;
        }
        std::lock_guard<std::mutex> guard(m_Device->m_Lock);
        // Counts the call even when no read was pending, but not one that failed through
        // TakeFault. Only this handle's reads on the pipe are ended.
        ++m_Device->m_Aborts[pipeId];
        m_Device->AbortReads(this, &pipeId, kErrorOperationAborted);
        return true;
    }

private:
    const FakeUsbSetting* Setting(uint8 alternateSetting) const
    {
        const FakeUsbInterface* iface = m_Device->FindInterface(m_Number);
        if (!iface) {
            return nullptr;
        }
        for (const FakeUsbSetting& setting : iface->settings) {
            if (setting.alternateSetting == alternateSetting) {
                return &setting;
            }
        }
        return nullptr;
    }

    // Looks only at the handle's current alternate setting, so an endpoint that exists just in
    // another setting is refused until that one is selected.
    bool HasEndpoint(uint8 pipeId) const
    {
        const FakeUsbSetting* setting = Setting(m_Alternate);
        if (!setting) {
            return false;
        }
        for (const FakeUsbEndpoint& endpoint : setting->endpoints) {
            if (endpoint.address == pipeId) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<FakeUsbDevice> m_Device;
    const uint8 m_Number;
    uint8 m_Alternate = 0;
};

class FakeUsbDeviceHandle : public Platform::UsbDeviceHandle {
public:
    FakeUsbDeviceHandle(std::shared_ptr<FakeUsbDevice> device, uint8 ownInterface)
        : m_Device(std::move(device)), m_OwnInterface(ownInterface)
    {
        std::lock_guard<std::mutex> guard(m_Device->m_Lock);
        ++m_Device->m_DeviceHandles;
        // This total never falls, unlike the count of open handles: after two opens and one close,
        // OpenCount gives 2 and OpenDeviceHandles 1.
        ++m_Device->m_Opens;
    }

    ~FakeUsbDeviceHandle() override
    {
        std::lock_guard<std::mutex> guard(m_Device->m_Lock);
        --m_Device->m_DeviceHandles;
    }

    bool Initialize(std::unique_ptr<Platform::UsbInterfaceHandle>& out) override
    {
        if (m_Device->TakeFault(FakeUsbDevice::Op::Initialize)) {
            return false;
        }
        if (!m_Device->FindInterface(m_OwnInterface)) {
            return Fail(kErrorFileNotFound);
        }
        // The new handle shares the device itself, not this object, so it stays usable after the
        // device handle is destroyed.
        out.reset(new FakeUsbInterfaceHandle(m_Device, m_OwnInterface));
        return true;
    }

private:
    std::shared_ptr<FakeUsbDevice> m_Device;
    const uint8 m_OwnInterface;
};

// ---------------------------------------------------------------------------
// Back end and device tree.

FakeUsbBackend::FakeUsbBackend()
{
    // The destructor resets the registration to null without checking whose it is, so the
    // lifetimes of two back ends must not overlap.
    Platform::SetUsbBackend(this);
}

FakeUsbBackend::~FakeUsbBackend()
{
    Platform::SetUsbBackend(nullptr);
}

void FakeUsbBackend::AddDevice(const std::string& path, std::shared_ptr<FakeUsbDevice> device, uint8 ownInterface)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Adding a path again replaces its entry for later opens; handles already open keep the device
    // they were made with.
    m_Devices[path] = Entry{std::move(device), ownInterface};
}

bool FakeUsbBackend::OpenDevice(const char* path, std::unique_ptr<Platform::UsbDeviceHandle>& out)
{
    // The entry is copied so that the back end's lock is released before the device's lock is
    // taken, and the device stays alive even if its path is replaced meanwhile.
    Entry entry;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto found = m_Devices.find(path ? path : "");
        if (found == m_Devices.end()) {
            return Fail(kErrorFileNotFound);
        }
        entry = found->second;
    }
    // An unplugged device is still found by its path but fails here with "not connected", whereas
    // an unknown path gives "file not found".
    if (entry.device->TakeFault(FakeUsbDevice::Op::Open)) {
        return false;
    }
    out.reset(new FakeUsbDeviceHandle(entry.device, entry.ownInterface));
    return true;
}

FakeUsbTree::FakeUsbTree()
{
    // Without a root directory nothing is created and the platform's roots are left as they are.
    if (m_Root.empty()) {
        return;
    }
    std::filesystem::create_directories(m_Root + "/sys/bus/usb/devices");
    std::filesystem::create_directories(m_Root + "/dev");
    Platform::SetDeviceTreeRoots((m_Root + "/sys").c_str(), (m_Root + "/dev").c_str());
}

FakeUsbTree::~FakeUsbTree()
{
    Platform::SetDeviceTreeRoots(nullptr, nullptr);
}

// Creates missing parent directories first, as the stream creates only the file; an existing file
// is overwritten.
void FakeUsbTree::WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// Writes the files of a device and one interface in sysfs style and returns the interface's
// directory. Name "1-2" with interface 10 gives "1-2:1.10", where bInterfaceNumber holds "0a": the
// directory name is decimal, the file hex. IDs are four hex digits, bus and device numbers
// decimal. Calling again with the same name and another interface number adds an interface and
// rewrites the device's files.
std::string FakeUsbTree::AddInterface(const std::string& name, uint16 vendorId, uint16 productId, int interfaceNumber,
                                      int busNumber, int deviceAddress)
{
    const std::string devices = m_Root + "/sys/bus/usb/devices/";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04x\n", vendorId);
    WriteFile(devices + name + "/idVendor", hex);
    std::snprintf(hex, sizeof hex, "%04x\n", productId);
    WriteFile(devices + name + "/idProduct", hex);
    WriteFile(devices + name + "/busnum", std::to_string(busNumber) + "\n");
    WriteFile(devices + name + "/devnum", std::to_string(deviceAddress) + "\n");
    const std::string interfaceDir = devices + name + ":1." + std::to_string(interfaceNumber);
    std::snprintf(hex, sizeof hex, "%02x\n", interfaceNumber);
    WriteFile(interfaceDir + "/bInterfaceNumber", hex);
    return interfaceDir;
}
