// USB devices in the shape of the WinUSB calls, so that the USB interface
// above reads the same as on any platform: a device is opened by the path
// its device-interface listing gave, an interface handle sends and receives
// on its pipes, and reads run overlapped with a manual-reset event.
//
// Calls return true on success; on failure they return false and leave a
// Win32 error number as the calling thread's last error (Platform::GetLastError).
// A read that was started and still runs fails with kErrorIoPending.
//
// The real back end drives libusb-1.0; tests install a fake bulk device.
#pragma once

#include "Platform/PlatformEvent.h"
#include "Platform/XJTypes.h"

#include <memory>
#include <mutex>

namespace Platform {

// Win32 codes of the USB calls.
constexpr uint32 kErrorGenFailure = 31;            // ERROR_GEN_FAILURE: stall, protocol error
constexpr uint32 kErrorBusy = 170;                 // ERROR_BUSY
constexpr uint32 kErrorMoreData = 234;             // ERROR_MORE_DATA: the device sent more than asked for
constexpr uint32 kErrorNoMoreItems = 259;          // ERROR_NO_MORE_ITEMS: no such setting or pipe
constexpr uint32 kErrorOperationAborted = 995;     // ERROR_OPERATION_ABORTED
constexpr uint32 kErrorIoIncomplete = 996;         // ERROR_IO_INCOMPLETE
constexpr uint32 kErrorIoPending = 997;            // ERROR_IO_PENDING
constexpr uint32 kErrorDeviceNotConnected = 1167;  // ERROR_DEVICE_NOT_CONNECTED

// Pipe types as the endpoint descriptor's transfer type counts them.
constexpr uint8 kUsbPipeControl = 0;
constexpr uint8 kUsbPipeIsochronous = 1;
constexpr uint8 kUsbPipeBulk = 2;
constexpr uint8 kUsbPipeInterrupt = 3;

// Endpoint addresses with this bit are IN (device to host).
constexpr uint8 kUsbEndpointIn = 0x80;

// The interface descriptor of one alternate setting.
struct UsbInterfaceSettings {
    uint8 interfaceNumber = 0;
    uint8 alternateSetting = 0;
    uint8 numEndpoints = 0;
    uint8 interfaceClass = 0;
    uint8 interfaceSubClass = 0;
    uint8 interfaceProtocol = 0;
};

// One endpoint of an alternate setting.
struct UsbPipeInformation {
    uint8 pipeType = 0;
    uint8 pipeId = 0;  // endpoint address
    uint16 maximumPacketSize = 0;
    uint8 interval = 0;
};

// The state of one overlapped read with its event (manual reset, created
// with the object). The back end fills the caller's block only while the
// read stays attached: a new read, Detach or the destructor let go of a
// read still running, so its block may be freed or reused at once and the
// late completion lands nowhere.
class UsbOverlapped {
public:
    // Shared by the overlapped and the back end's transfer.
    struct Transfer;

    UsbOverlapped();
    ~UsbOverlapped();
    UsbOverlapped(const UsbOverlapped&) = delete;
    UsbOverlapped& operator=(const UsbOverlapped&) = delete;

    // Null when the event could not be created.
    EventHandle GetEvent() const { return m_Event; }
    // A read was started and has not ended.
    bool IsInFlight() const;
    // Lets go of a running read (see above); the result becomes "incomplete".
    void Detach();
    // The result of the last read without waiting: true with the count when
    // it succeeded; false with error kErrorIoIncomplete while it runs (or
    // when none was started), else with the read's error.
    bool GetResult(uint32& transferred, uint32& error) const;

    // Back-end side. Begin resets the event and attaches a new read of
    // length bytes into block; the back end keeps the returned transfer.
    std::shared_ptr<Transfer> Begin(void* block, uint32 length);
    // Copies up to the read's length into the block when still attached,
    // stores the result and sets the event. error 0 = success.
    static void Complete(const std::shared_ptr<Transfer>& transfer, const void* data, uint32 count, uint32 error);
    // Ends a read that could not be started: detached, result error, event
    // left reset (nothing completed).
    static void Fail(const std::shared_ptr<Transfer>& transfer, uint32 error);

private:
    mutable std::mutex m_Lock;
    std::shared_ptr<Transfer> m_Current;
    EventHandle m_Event = nullptr;
};

// An interface of an open device (a WinUSB interface handle). Freeing it
// aborts its transfers and gives the interface back.
class UsbInterfaceHandle {
public:
    virtual ~UsbInterfaceHandle() = default;

    // The index-th interface after this one (0 = the next).
    virtual bool GetAssociatedInterface(uint8 index, std::unique_ptr<UsbInterfaceHandle>& out) = 0;
    virtual bool QueryInterfaceSettings(uint8 alternateSetting, UsbInterfaceSettings& out) = 0;
    virtual bool QueryPipe(uint8 alternateSetting, uint8 pipeIndex, UsbPipeInformation& out) = 0;
    virtual bool SetCurrentAlternateSetting(uint8 setting) = 0;
    // The setting in use: 0 after opening, else the one set last.
    virtual uint8 GetCurrentAlternateSetting() const = 0;
    // Synchronous; waits as long as the device takes.
    virtual bool WritePipe(uint8 pipeId, const void* data, uint32 length, uint32* written) = 0;
    // Overlapped: false with kErrorIoPending once started; the event is set
    // when the read ends.
    virtual bool ReadPipe(uint8 pipeId, void* block, uint32 length, UsbOverlapped& overlapped) = 0;
    // wait: blocks until the read ended.
    virtual bool GetOverlappedResult(UsbOverlapped& overlapped, uint32* transferred, bool wait) = 0;
    // Ends every transfer running on the pipe (their result becomes
    // kErrorOperationAborted) before it returns.
    virtual bool AbortPipe(uint8 pipeId) = 0;
};

// An opened device path (the CreateFile handle of WinUSB).
class UsbDeviceHandle {
public:
    virtual ~UsbDeviceHandle() = default;
    // Claims the device's own interface (the one its path names).
    virtual bool Initialize(std::unique_ptr<UsbInterfaceHandle>& out) = 0;
};

class UsbBackend {
public:
    virtual ~UsbBackend() = default;
    // USB transfers can be made at all on this machine.
    virtual bool IsAvailable() = 0;
    // path: a device-interface path, for USB the interface's sysfs directory.
    virtual bool OpenDevice(const char* path, std::unique_ptr<UsbDeviceHandle>& out) = 0;
};

// The back end over libusb-1.0 (one per process, created on first use).
UsbBackend& GetLibUsbBackend();

// The back end in use: the one installed last, else the libusb one.
UsbBackend& GetUsbBackend();
// Installs a back end (not owned); null goes back to the libusb one.
void SetUsbBackend(UsbBackend* backend);
// Counts the installations, so that callers caching what a back end can do
// notice a new one.
uint32 GetUsbBackendGeneration();

}  // namespace Platform
