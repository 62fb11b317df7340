// The USB back end over libusb-1.0. A device path is the sysfs directory of
// one interface; its device node /dev/bus/usb/BBB/DDD is opened like a file
// and handed to libusb, so opening fails the way opening a file does.
#include "Platform/PlatformDevices.h"
#include "Platform/PlatformError.h"
#include "Platform/PlatformThread.h"
#include "Platform/PlatformUsb.h"

#include <libusb.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Platform {

namespace {

// How long freeing an interface or aborting a pipe waits for the
// cancelled transfers to come back.
constexpr auto kCancelWait = std::chrono::seconds(2);

uint32 Win32FromLibUsb(int error)
{
    switch (error) {
    case LIBUSB_SUCCESS:
        return 0;
    case LIBUSB_ERROR_INVALID_PARAM:
        return kErrorInvalidParameter;
    case LIBUSB_ERROR_ACCESS:
        return kErrorAccessDenied;
    case LIBUSB_ERROR_NO_DEVICE:
        return kErrorDeviceNotConnected;
    case LIBUSB_ERROR_NOT_FOUND:
        return kErrorFileNotFound;
    case LIBUSB_ERROR_BUSY:
        return kErrorBusy;
    case LIBUSB_ERROR_TIMEOUT:
        return kErrorTimeout;
    case LIBUSB_ERROR_OVERFLOW:
        return kErrorMoreData;
    case LIBUSB_ERROR_INTERRUPTED:
        return kErrorOperationAborted;
    case LIBUSB_ERROR_NO_MEM:
        return kErrorNotEnoughMemory;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return 50;  // ERROR_NOT_SUPPORTED
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_PIPE:
    default:
        return kErrorGenFailure;
    }
}

uint32 Win32FromTransferStatus(int status)
{
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return 0;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return kErrorTimeout;
    case LIBUSB_TRANSFER_CANCELLED:
        return kErrorOperationAborted;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return kErrorDeviceNotConnected;
    case LIBUSB_TRANSFER_OVERFLOW:
        return kErrorMoreData;
    case LIBUSB_TRANSFER_STALL:
    case LIBUSB_TRANSFER_ERROR:
    default:
        return kErrorGenFailure;
    }
}

bool Fail(uint32 error)
{
    SetLastError(error);
    return false;
}

// The process's libusb context. Transfers complete on one event thread,
// started with the first open device and kept for the process's life (the
// context is never freed, so the thread never outlives it).
struct LibUsbContext {
    libusb_context* ctx = nullptr;
    bool ok = false;
    std::once_flag eventThreadOnce;

    void StartEventThread()
    {
        std::call_once(eventThreadOnce, [this] {
            std::thread([this] {
                SetCurrentThreadName("NVLUsbEvents");
                for (;;) {
                    timeval step{0, 100000};
                    libusb_handle_events_timeout_completed(ctx, &step, nullptr);
                }
            }).detach();
        });
    }
};

LibUsbContext& Context()
{
    static LibUsbContext* context = [] {
        LibUsbContext* made = new LibUsbContext;
        made->ok = libusb_init(&made->ctx) == LIBUSB_SUCCESS;
        return made;
    }();
    return *context;
}

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    std::getline(in, text);
    return true;
}

bool ReadNumber(const std::string& path, int base, long& value)
{
    std::string text;
    if (!ReadText(path, text) || text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, base);
    return errno == 0 && end != text.c_str();
}

// One opened device node, shared by the handles made from it.
struct OpenedDevice {
    libusb_device_handle* handle = nullptr;
    int fd = -1;
    uint8 ownInterface = 0;

    ~OpenedDevice()
    {
        if (handle) {
            libusb_close(handle);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }

    // Interface numbers of the active configuration in descriptor order.
    bool InterfaceNumbers(std::vector<uint8>& numbers)
    {
        libusb_config_descriptor* config = nullptr;
        const int result = libusb_get_active_config_descriptor(libusb_get_device(handle), &config);
        if (result != LIBUSB_SUCCESS) {
            return Fail(Win32FromLibUsb(result));
        }
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            if (config->interface[i].num_altsetting > 0) {
                numbers.push_back(config->interface[i].altsetting[0].bInterfaceNumber);
            }
        }
        libusb_free_config_descriptor(config);
        return true;
    }
};

struct InFlight;

// What transfers in flight share with their interface handle; it lives
// until the last of them has come back.
struct InterfaceCore {
    std::shared_ptr<OpenedDevice> device;
    uint8 number = 0;
    std::mutex lock;
    std::condition_variable ended;
    std::set<InFlight*> inFlight;
};

struct InFlight {
    std::shared_ptr<InterfaceCore> core;
    std::shared_ptr<UsbOverlapped::Transfer> overlapped;
    libusb_transfer* transfer = nullptr;
    std::vector<unsigned char> data;
    uint8 pipeId = 0;
};

void LIBUSB_CALL TransferDone(libusb_transfer* transfer)
{
    InFlight* read = static_cast<InFlight*>(transfer->user_data);
    const uint32 error = Win32FromTransferStatus(transfer->status);
    const uint32 count = transfer->actual_length > 0 ? uint32(transfer->actual_length) : 0;
    UsbOverlapped::Complete(read->overlapped, read->data.data(), count, error);
    std::shared_ptr<InterfaceCore> core = read->core;
    {
        std::lock_guard<std::mutex> guard(core->lock);
        core->inFlight.erase(read);
    }
    core->ended.notify_all();
    libusb_free_transfer(transfer);
    delete read;
}

class LibUsbInterface : public UsbInterfaceHandle {
public:
    explicit LibUsbInterface(std::shared_ptr<InterfaceCore> core) : m_Core(std::move(core)) {}

    ~LibUsbInterface() override
    {
        CancelAndWait(nullptr);
        libusb_release_interface(m_Core->device->handle, m_Core->number);
    }

    bool GetAssociatedInterface(uint8 index, std::unique_ptr<UsbInterfaceHandle>& out) override
    {
        std::vector<uint8> numbers;
        if (!m_Core->device->InterfaceNumbers(numbers)) {
            return false;
        }
        size_t own = 0;
        while (own < numbers.size() && numbers[own] != m_Core->number) {
            ++own;
        }
        const size_t wanted = own + 1 + index;
        if (own >= numbers.size() || wanted >= numbers.size()) {
            return Fail(kErrorNoMoreItems);
        }
        std::unique_ptr<UsbInterfaceHandle> made;
        if (!Claim(m_Core->device, numbers[wanted], made)) {
            return false;
        }
        out = std::move(made);
        return true;
    }

    bool QueryInterfaceSettings(uint8 alternateSetting, UsbInterfaceSettings& out) override
    {
        return WithSetting(alternateSetting, [&](const libusb_interface_descriptor& setting) {
            out.interfaceNumber = setting.bInterfaceNumber;
            out.alternateSetting = setting.bAlternateSetting;
            out.numEndpoints = setting.bNumEndpoints;
            out.interfaceClass = setting.bInterfaceClass;
            out.interfaceSubClass = setting.bInterfaceSubClass;
            out.interfaceProtocol = setting.bInterfaceProtocol;
            return true;
        });
    }

    bool QueryPipe(uint8 alternateSetting, uint8 pipeIndex, UsbPipeInformation& out) override
    {
        return WithSetting(alternateSetting, [&](const libusb_interface_descriptor& setting) {
            if (pipeIndex >= setting.bNumEndpoints) {
                return Fail(kErrorNoMoreItems);
            }
            const libusb_endpoint_descriptor& endpoint = setting.endpoint[pipeIndex];
            out.pipeType = endpoint.bmAttributes & 0x03;
            out.pipeId = endpoint.bEndpointAddress;
            out.maximumPacketSize = endpoint.wMaxPacketSize;
            out.interval = endpoint.bInterval;
            return true;
        });
    }

    bool SetCurrentAlternateSetting(uint8 setting) override
    {
        const int result = libusb_set_interface_alt_setting(m_Core->device->handle, m_Core->number, setting);
        if (result != LIBUSB_SUCCESS) {
            return Fail(Win32FromLibUsb(result));
        }
        m_AlternateSetting = setting;
        return true;
    }

    uint8 GetCurrentAlternateSetting() const override { return m_AlternateSetting; }

    bool WritePipe(uint8 pipeId, const void* data, uint32 length, uint32* written) override
    {
        int transferred = 0;
        // No time-out, as a WinUSB pipe has none unless one is set.
        const int result =
            libusb_bulk_transfer(m_Core->device->handle, pipeId, static_cast<unsigned char*>(const_cast<void*>(data)),
                                 int(length), &transferred, 0);
        if (written) {
            *written = transferred > 0 ? uint32(transferred) : 0;
        }
        if (result != LIBUSB_SUCCESS) {
            return Fail(Win32FromLibUsb(result));
        }
        return true;
    }

    bool ReadPipe(uint8 pipeId, void* block, uint32 length, UsbOverlapped& overlapped) override
    {
        InFlight* read = new InFlight;
        read->core = m_Core;
        read->pipeId = pipeId;
        read->data.resize(length);
        read->overlapped = overlapped.Begin(block, length);
        read->transfer = libusb_alloc_transfer(0);
        if (!read->transfer) {
            UsbOverlapped::Fail(read->overlapped, kErrorNotEnoughMemory);
            delete read;
            return Fail(kErrorNotEnoughMemory);
        }
        libusb_fill_bulk_transfer(read->transfer, m_Core->device->handle, pipeId, read->data.data(), int(length),
                                  TransferDone, read, 0);
        {
            std::lock_guard<std::mutex> guard(m_Core->lock);
            m_Core->inFlight.insert(read);
        }
        const int result = libusb_submit_transfer(read->transfer);
        if (result != LIBUSB_SUCCESS) {
            {
                std::lock_guard<std::mutex> guard(m_Core->lock);
                m_Core->inFlight.erase(read);
            }
            const uint32 error = Win32FromLibUsb(result);
            UsbOverlapped::Fail(read->overlapped, error);
            libusb_free_transfer(read->transfer);
            delete read;
            return Fail(error);
        }
        return Fail(kErrorIoPending);
    }

    bool GetOverlappedResult(UsbOverlapped& overlapped, uint32* transferred, bool wait) override
    {
        if (wait) {
            while (overlapped.IsInFlight()) {
                WaitForSingleObject(overlapped.GetEvent(), 100);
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
        if (!CancelAndWait(&pipeId)) {
            return Fail(kErrorTimeout);
        }
        return true;
    }

    static bool Claim(const std::shared_ptr<OpenedDevice>& device, uint8 number,
                      std::unique_ptr<UsbInterfaceHandle>& out)
    {
        // The kernel's own driver (if any) is given the interface back on release.
        libusb_set_auto_detach_kernel_driver(device->handle, 1);
        const int result = libusb_claim_interface(device->handle, number);
        if (result != LIBUSB_SUCCESS) {
            return Fail(Win32FromLibUsb(result));
        }
        std::shared_ptr<InterfaceCore> core = std::make_shared<InterfaceCore>();
        core->device = device;
        core->number = number;
        out.reset(new LibUsbInterface(std::move(core)));
        return true;
    }

private:
    template <class Visit>
    bool WithSetting(uint8 alternateSetting, Visit visit)
    {
        libusb_config_descriptor* config = nullptr;
        const int result = libusb_get_active_config_descriptor(libusb_get_device(m_Core->device->handle), &config);
        if (result != LIBUSB_SUCCESS) {
            return Fail(Win32FromLibUsb(result));
        }
        const libusb_interface_descriptor* found = nullptr;
        for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
            const libusb_interface& iface = config->interface[i];
            for (int a = 0; a < iface.num_altsetting; ++a) {
                if (iface.altsetting[a].bInterfaceNumber == m_Core->number &&
                    iface.altsetting[a].bAlternateSetting == alternateSetting) {
                    found = &iface.altsetting[a];
                    break;
                }
            }
        }
        const bool ok = found ? visit(*found) : Fail(kErrorNoMoreItems);
        const uint32 error = GetLastError();
        libusb_free_config_descriptor(config);
        SetLastError(error);
        return ok;
    }

    // Cancels the transfers of one pipe (null: all) and waits until they
    // came back; false when some are still out after the wait.
    bool CancelAndWait(const uint8* pipeId)
    {
        std::unique_lock<std::mutex> guard(m_Core->lock);
        auto matches = [pipeId](const InFlight* read) { return !pipeId || read->pipeId == *pipeId; };
        for (InFlight* read : m_Core->inFlight) {
            if (matches(read)) {
                // Already finished transfers answer NOT_FOUND; a vanished
                // device gives its transfers back on its own.
                libusb_cancel_transfer(read->transfer);
            }
        }
        return m_Core->ended.wait_for(guard, kCancelWait, [&] {
            for (const InFlight* read : m_Core->inFlight) {
                if (matches(read)) {
                    return false;
                }
            }
            return true;
        });
    }

    std::shared_ptr<InterfaceCore> m_Core;
    uint8 m_AlternateSetting = 0;
};

class LibUsbDevice : public UsbDeviceHandle {
public:
    explicit LibUsbDevice(std::shared_ptr<OpenedDevice> device) : m_Device(std::move(device)) {}

    bool Initialize(std::unique_ptr<UsbInterfaceHandle>& out) override
    {
        return LibUsbInterface::Claim(m_Device, m_Device->ownInterface, out);
    }

private:
    std::shared_ptr<OpenedDevice> m_Device;
};

class LibUsbBackend : public UsbBackend {
public:
    bool IsAvailable() override { return Context().ok; }

    bool OpenDevice(const char* path, std::unique_ptr<UsbDeviceHandle>& out) override
    {
        LibUsbContext& context = Context();
        if (!context.ok) {
            return Fail(kErrorFileNotFound);
        }
        // "<...>/1-1.2:1.0": the device directory is "<...>/1-1.2".
        const std::string interfaceDir = path ? path : "";
        const size_t slash = interfaceDir.rfind('/');
        const size_t colon = interfaceDir.rfind(':');
        if (interfaceDir.empty() || colon == std::string::npos || (slash != std::string::npos && colon < slash)) {
            return Fail(kErrorFileNotFound);
        }
        const std::string deviceDir = interfaceDir.substr(0, colon);
        long bus = 0;
        long address = 0;
        long number = 0;
        if (!ReadNumber(deviceDir + "/busnum", 10, bus) || !ReadNumber(deviceDir + "/devnum", 10, address) ||
            !ReadNumber(interfaceDir + "/bInterfaceNumber", 16, number) || bus < 0 || bus > 999 || address < 0 ||
            address > 999 || number < 0 || number > 255) {
            return Fail(kErrorFileNotFound);
        }
        char node[64];
        std::snprintf(node, sizeof node, "/bus/usb/%03ld/%03ld", bus, address);
        const std::string nodePath = GetDevRoot() + node;
        const int fd = ::open(nodePath.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            return Fail(Win32ErrorFromErrno(errno));
        }
        std::shared_ptr<OpenedDevice> device = std::make_shared<OpenedDevice>();
        device->fd = fd;
        device->ownInterface = uint8(number);
        const int result = libusb_wrap_sys_device(context.ctx, intptr_t(fd), &device->handle);
        if (result != LIBUSB_SUCCESS) {
            device->handle = nullptr;
            return Fail(Win32FromLibUsb(result));
        }
        context.StartEventThread();
        out.reset(new LibUsbDevice(std::move(device)));
        return true;
    }
};

}  // namespace

UsbBackend& GetLibUsbBackend()
{
    static LibUsbBackend* backend = new LibUsbBackend;
    return *backend;
}

}  // namespace Platform
