/*
 * Talks to FTDI USB chips through libftdi1, loaded at run time, behind an interface with D2XX-like
 * status codes. A caller builds the device list, opens an entry by its index and passes the
 * resulting handle to the transfer calls. The first call that needs the hardware claims the USB
 * interface; received bytes then go through a queue per device, from which Read and GetQueueStatus
 * answer. The back end keeps its device list and open handles under one lock, while each open
 * device has separate locks for claiming, reading and writing. At the end stands the process-wide
 * choice of back end, with a counter that tells when it was replaced.
 */
#include "Platform/PlatformFtdi.h"

#include "Platform/PlatformDevices.h"
#include "Platform/PlatformError.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

namespace {

// The few libftdi1 and libusb-1.0 types and calls used, declared here so that
// no development header is needed; the library itself is loaded at run time.
struct ftdi_context;
struct libusb_device;
// The library allocates and links these nodes, so the order and types of the fields must match its
// own list node exactly.
struct FtdiDeviceListNode {
    FtdiDeviceListNode* next;
    libusb_device* dev;
};

// dlsym checks no signatures: a parameter list here that differs from the library's goes unnoticed
// until the call misbehaves.
typedef ftdi_context* (*FnFtdiNew)();
typedef void (*FnFtdiFree)(ftdi_context*);
typedef int (*FnFtdiFindAll)(ftdi_context*, FtdiDeviceListNode**, int, int);
typedef void (*FnFtdiListFree)(FtdiDeviceListNode**);
typedef int (*FnFtdiGetStrings)(ftdi_context*, libusb_device*, char*, int, char*, int, char*, int);
typedef int (*FnFtdiOpenDev)(ftdi_context*, libusb_device*);
typedef int (*FnFtdiClose)(ftdi_context*);
typedef int (*FnFtdiRead)(ftdi_context*, unsigned char*, int);
typedef int (*FnFtdiWrite)(ftdi_context*, const unsigned char*, int);
typedef int (*FnFtdiSetLatency)(ftdi_context*, unsigned char);
typedef int (*FnFtdiSetChunk)(ftdi_context*, unsigned int);
typedef int (*FnFtdiPollModem)(ftdi_context*, unsigned short*);
typedef uint8 (*FnUsbGetBus)(libusb_device*);
typedef uint8 (*FnUsbGetAddress)(libusb_device*);
typedef int (*FnUsbGetPorts)(libusb_device*, uint8*, int);

// Largest piece taken from the device in one poll, and the most the receive
// queue holds before polling pauses.
constexpr int kPollChunk = 65536;
constexpr size_t kQueueLimit = 4u * 1024u * 1024u;

// Identifies a device across different libftdi contexts, where its libusb_device pointers differ.
// Equality uses bus and address alone, since portPath may be empty; a device that returns under
// another address counts as a different one.
struct UsbLocation {
    int bus = -1;
    int address = -1;
    std::string portPath;  // "1-1.2": the sysfs name of the device
    bool operator==(const UsbLocation& o) const { return bus == o.bus && address == o.address; }
};

class LibFtdiBackend;

// One open device. The USB interface is claimed on the first transfer, not
// at Open: libftdi unbinds the kernel's serial driver when it claims, and an
// open only made to read the serial-port number must leave that port alone.
struct OpenDevice {
    // Location, texts and comPort are filled in by OpenChecked before the handle is given out and
    // are not changed afterwards.
    UsbLocation location;
    std::string serial;
    std::string description;
    int32 comPort = -1;

    // Keeps a reading and a writing thread from both opening the device on their first transfer.
    // It may be taken while readLock is held, as PollLocked does, so code holding claimLock must
    // not ask for readLock.
    std::mutex claimLock;
    ftdi_context* context = nullptr;
    bool claimed = false;

    std::mutex readLock;  // guards rxQueue and the read side of the context
    std::vector<uint8> rxQueue;
    // Bytes before rxHead have been handed out already; the unread ones run from rxHead to the end
    // of rxQueue.
    size_t rxHead = 0;

    std::mutex writeLock;

    size_t Queued() const { return rxQueue.size() - rxHead; }
};

// ttyUSB<n> under one of the device's interfaces, as the kernel's FTDI serial
// driver shows it while it is bound; -1 when there is none.
int32 FindTtyUsbNumber(const std::string& portPath)
{
    if (portPath.empty())
        return -1;
    const std::string devices = GetSysRoot() + "/bus/usb/devices";
    DIR* dir = opendir(devices.c_str());
    if (!dir)
        return -1;
    int32 found = -1;
    // The colon keeps a hub port from matching the devices behind it: "1-1:" fits the interface
    // "1-1:1.0" but not "1-1.2:1.0".
    const std::string prefix = portPath + ":";
    while (dirent* e = readdir(dir)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const std::string ifPath = devices + "/" + e->d_name;
        DIR* ifDir = opendir(ifPath.c_str());
        if (!ifDir)
            continue;
        while (dirent* t = readdir(ifDir)) {
            if (std::strncmp(t->d_name, "ttyUSB", 6) == 0) {
                char* end = nullptr;
                long n = std::strtol(t->d_name + 6, &end, 10);
                // The whole rest of the name must be a number: "ttyUSB3" gives 3, while "ttyUSB"
                // without digits and "ttyUSB3x" are passed over. The upper bound also keeps the
                // value within int32.
                if (end && *end == 0 && end != t->d_name + 6 && n >= 0 && n < 1000000) {
                    found = int32(n);
                    break;
                }
            }
        }
        closedir(ifDir);
        if (found >= 0)
            break;
    }
    closedir(dir);
    return found;
}

// The methods ending in Locked expect their caller to hold a lock: m_Lock for the list and the
// handle table, the device's readLock for PollLocked and CompactLocked. Transfers hold m_Lock only
// while the handle is looked up, so a slow device does not hold up the others.
class LibFtdiBackend : public FtdiBackend {
public:
    explicit LibFtdiBackend(const char* soname) : m_Soname(soname ? soname : "") {}

    ~LibFtdiBackend() override
    {
        // Devices still open are closed and freed here, so their handles end with the back end.
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        FreeListLocked();
        for (OpenDevice* d : m_Open)
            ReleaseDevice(d);
        m_Open.clear();
        // The library stays loaded: other objects of the process may still
        // hold pointers into it.
    }

    bool IsAvailable() override
    {
        // The library is tried once and the outcome kept, failure included. OpenChecked can arrive
        // here with m_Lock held, through CreateDeviceInfoList, so Load must not take m_Lock.
        std::lock_guard<std::mutex> guard(m_LoadLock);
        if (m_LoadState < 0)
            m_LoadState = Load() ? 1 : 0;
        return m_LoadState == 1;
    }

    // Replaces the previous list, so an index from an earlier call may now mean another device.
    // Having no device attached is a success with a count of 0. Open handles are unaffected,
    // because each has a context of its own.
    FtStatus CreateDeviceInfoList(uint32* count) override
    {
        if (!count)
            return kFtInvalidParameter;
        *count = 0;
        if (!IsAvailable())
            return kFtDeviceNotFound;
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        FreeListLocked();
        m_ListContext = m_New();
        if (!m_ListContext)
            return kFtInsufficientResources;
        FtdiDeviceListNode* list = nullptr;
        // Vendor and product 0: the FTDI chips libftdi knows.
        int n = m_FindAll(m_ListContext, &list, 0, 0);
        // The list context is dropped as well, which leaves the same empty state as before the
        // first call.
        if (n < 0) {
            m_Free(m_ListContext);
            m_ListContext = nullptr;
            return kFtIoError;
        }
        m_List = list;
        for (FtdiDeviceListNode* node = list; node; node = node->next)
            m_Devices.push_back(node->dev);
        *count = uint32(m_Devices.size());
        return kFtOk;
    }

    // Works on the list last built and does not build one itself. Each output may be null; the
    // text buffers must hold kFtdiTextLength characters.
    FtStatus GetDeviceInfoDetail(uint32 index, char* serial, char* description, FtdiHandle* handle) override
    {
        if (!IsAvailable())
            return kFtDeviceNotFound;
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        if (index >= m_Devices.size())
            return kFtDeviceNotFound;
        libusb_device* dev = m_Devices[index];
        UsbLocation loc = LocationOf(dev);
        OpenDevice* open = FindOpenLocked(loc);
        std::string ser, desc;
        // For a device open here the texts read at Open are used, so the query does not touch a
        // device that may be in the middle of a transfer.
        if (open) {
            ser = open->serial;
            desc = open->description;
        } else {
            // A device this process cannot open shows empty texts, as one
            // that another process holds.
            ReadStrings(m_ListContext, dev, ser, desc);
        }
        if (serial)
            CopyText(serial, ser);
        if (description)
            CopyText(description, desc);
        // Non-null only when this back end has the device open, which lets a caller find the
        // existing handle.
        if (handle)
            *handle = open ? static_cast<FtdiHandle>(open) : nullptr;
        return kFtOk;
    }

    FtStatus GetComPortNumber(FtdiHandle handle, int32* port) override
    {
        if (!port)
            return kFtInvalidParameter;
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        OpenDevice* d = FindHandleLocked(handle);
        if (!d)
            return kFtInvalidHandle;
        // The number was looked up once, at Open. It is missing when no ttyUSB entry was found
        // then, for example because the serial driver was not bound.
        if (d->comPort < 0)
            return kFtOtherError;
        *port = d->comPort;
        return kFtOk;
    }

    // The thread's last error tells the caller why an open failed.
    FtStatus Open(uint32 deviceNumber, FtdiHandle* handle) override
    {
        // Only these three results set the last error; after any other status it keeps its earlier
        // value.
        FtStatus st = OpenChecked(deviceNumber, handle);
        if (st == kFtDeviceNotFound)
            SetLastError(kErrorFileNotFound);
        else if (st == kFtDeviceNotOpened)
            SetLastError(kErrorAccessDenied);
        else if (st == kFtInsufficientResources)
            SetLastError(kErrorNotEnoughMemory);
        return st;
    }

private:
    FtStatus OpenChecked(uint32 deviceNumber, FtdiHandle* handle)
    {
        if (!handle)
            return kFtInvalidParameter;
        if (!IsAvailable())
            return kFtDeviceNotFound;
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        // CreateDeviceInfoList takes m_Lock again on this thread, which is why the mutex is
        // recursive. An empty list is rebuilt at each open, so a device plugged in since then is
        // found.
        if (m_Devices.empty()) {
            // D2XX opens by number also without a list built first.
            uint32 ignored = 0;
            FtStatus st = CreateDeviceInfoList(&ignored);
            if (st != kFtOk)
                return st;
        }
        if (deviceNumber >= m_Devices.size())
            return kFtDeviceNotFound;
        libusb_device* dev = m_Devices[deviceNumber];
        UsbLocation loc = LocationOf(dev);
        if (FindOpenLocked(loc))
            return kFtDeviceNotOpened;  // one handle per device, as D2XX
        std::unique_ptr<OpenDevice> d(new OpenDevice);
        d->location = loc;
        // Reading the texts doubles as the access test: a device that cannot be read is reported
        // as not opened, and no handle is made.
        if (!ReadStrings(m_ListContext, dev, d->serial, d->description))
            return kFtDeviceNotOpened;  // no access to the device
        // Has to happen before anything claims the interface, since claiming unbinds the serial
        // driver and the ttyUSB entry disappears with it.
        d->comPort = FindTtyUsbNumber(loc.portPath);
        d->context = m_New();
        if (!d->context)
            return kFtInsufficientResources;
        // The handle is the address of the OpenDevice. Once it is in m_Open the table owns the
        // object, until Close or the destructor releases it.
        m_Open.push_back(d.get());
        *handle = static_cast<FtdiHandle>(d.release());
        return kFtOk;
    }

public:
    FtStatus Close(FtdiHandle handle) override
    {
        OpenDevice* d = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(m_Lock);
            d = FindHandleLocked(handle);
            if (!d)
                return kFtInvalidHandle;
            // Taken out of the table under the lock, so a second Close of the handle finds
            // nothing. The release follows outside the lock, as closing the USB device may take
            // time.
            m_Open.erase(std::remove(m_Open.begin(), m_Open.end(), d), m_Open.end());
        }
        ReleaseDevice(d);
        return kFtOk;
    }

    // Does not wait for count bytes: it polls at most once and returns what there is. With 10
    // bytes queued, 30 wanted and 15 arriving in the poll, the caller gets 25 and has to ask again
    // for the rest.
    FtStatus Read(FtdiHandle handle, void* data, uint32 count, uint32* read) override
    {
        if (!read)
            return kFtInvalidParameter;
        *read = 0;
        OpenDevice* d = Checked(handle);
        if (!d)
            return kFtInvalidHandle;
        if (!data && count)
            return kFtInvalidParameter;
        std::lock_guard<std::mutex> guard(d->readLock);
        // No poll when the queue already covers the request, which includes a count of 0.
        if (d->Queued() < count) {
            FtStatus st = PollLocked(d);
            // A failed poll is reported only when nothing is queued; bytes received earlier are
            // delivered first.
            if (st != kFtOk && d->Queued() == 0)
                return st;
        }
        uint32 n = uint32(std::min<size_t>(count, d->Queued()));
        if (n)
            std::memcpy(data, d->rxQueue.data() + d->rxHead, n);
        d->rxHead += n;
        CompactLocked(d);
        *read = n;
        return kFtOk;
    }

    FtStatus Write(FtdiHandle handle, const void* data, uint32 count, uint32* written) override
    {
        if (!written)
            return kFtInvalidParameter;
        *written = 0;
        OpenDevice* d = Checked(handle);
        if (!d)
            return kFtInvalidHandle;
        if (count == 0)
            return kFtOk;
        // The library takes the length as an int, so a larger count would turn negative.
        if (!data || count > 0x7FFFFFFFu)
            return kFtInvalidParameter;
        // Claimed before writeLock is taken, so a thread waiting for the claim does not hold the
        // write side.
        if (!Claim(d))
            return kFtIoError;
        std::lock_guard<std::mutex> guard(d->writeLock);
        int r = m_Write(d->context, static_cast<const unsigned char*>(data), int(count));
        // A result below count is still a success; the caller compares written with count and
        // sends the rest itself.
        if (r < 0)
            return kFtIoError;
        *written = uint32(r);
        return kFtOk;
    }

    FtStatus GetQueueStatus(FtdiHandle handle, uint32* rxBytes) override
    {
        if (!rxBytes)
            return kFtInvalidParameter;
        *rxBytes = 0;
        OpenDevice* d = Checked(handle);
        if (!d)
            return kFtInvalidHandle;
        std::lock_guard<std::mutex> guard(d->readLock);
        // Polls each time, even with bytes queued, so asking for the count is also what moves data
        // from the chip to the host.
        FtStatus st = PollLocked(d);
        if (st != kFtOk && d->Queued() == 0)
            return st;
        *rxBytes = uint32(std::min<size_t>(d->Queued(), 0xFFFFFFFFu));
        return kFtOk;
    }

    // Needs the claimed interface, so calling this on a handle opened just to read the port number
    // takes the device away from the serial driver. The same holds for SetUSBParameters and
    // ClearCommError.
    FtStatus SetLatencyTimer(FtdiHandle handle, uint8 ms) override
    {
        OpenDevice* d = Checked(handle);
        if (!d)
            return kFtInvalidHandle;
        if (!Claim(d))
            return kFtIoError;
        return m_SetLatency(d->context, ms) < 0 ? kFtIoError : kFtOk;
    }

    FtStatus SetUSBParameters(FtdiHandle handle, uint32 inTransferSize, uint32 outTransferSize) override
    {
        OpenDevice* d = Checked(handle);
        if (!d)
            return kFtInvalidHandle;
        if (!Claim(d))
            return kFtIoError;
        if (m_SetReadChunk(d->context, inTransferSize) < 0 || m_SetWriteChunk(d->context, outTransferSize) < 0)
            return kFtIoError;
        return kFtOk;
    }

    bool ClearCommError(FtdiHandle handle, uint32* errors, FtdiLineStatus* status) override
    {
        OpenDevice* d = Checked(handle);
        if (!d || !Claim(d))
            return false;
        // The low byte holds the modem lines and the high byte the line status: 0x0260 becomes
        // 0x02 after the shift, before the mask.
        unsigned short modem = 0;
        if (m_PollModem(d->context, &modem) < 0)
            return false;
        // The second status byte is the line status; its overrun, parity,
        // framing and break bits sit where the CE_ flags have them.
        const uint32 line = uint32(modem >> 8) & (kFtdiCeOverrun | kFtdiCeRxParity | kFtdiCeFrame | kFtdiCeBreak);
        if (errors)
            *errors = line;
        if (status) {
            std::lock_guard<std::mutex> guard(d->readLock);
            status->flags = 0;
            // Counts only bytes already fetched by a poll; those still in the chip do not show.
            // outQueue is 0 because this class keeps no transmit queue.
            status->inQueue = uint32(std::min<size_t>(d->Queued(), 0xFFFFFFFFu));
            status->outQueue = 0;
        }
        return true;
    }

private:
    template <typename F>
    bool Bind(F& fn, const char* name)
    {
        // The lookup also covers the libraries that m_Lib depends on. A missing name leaves fn
        // null.
        void* symbol = dlsym(m_Lib, name);
        static_assert(sizeof(F) == sizeof(symbol), "function and object pointers differ in size");
        // dlsym hands out functions as object pointers; POSIX guarantees the copy.
        std::memcpy(&fn, &symbol, sizeof(fn));
        return symbol != nullptr;
    }

    bool Load()
    {
        if (m_Soname.empty())
            return false;
        m_Lib = dlopen(m_Soname.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_Lib)
            return false;
        // The chain stops at the first missing name and leaves the later pointers null.
        // IsAvailable then reports false, and the methods that list or open devices return before
        // they call through one.
        bool ok =
            Bind(m_New, "ftdi_new") && Bind(m_Free, "ftdi_free") && Bind(m_FindAll, "ftdi_usb_find_all") &&
            Bind(m_ListFree, "ftdi_list_free") && Bind(m_GetStrings, "ftdi_usb_get_strings") &&
            Bind(m_OpenDev, "ftdi_usb_open_dev") && Bind(m_Close, "ftdi_usb_close") && Bind(m_Read, "ftdi_read_data") &&
            Bind(m_Write, "ftdi_write_data") && Bind(m_SetLatency, "ftdi_set_latency_timer") &&
            Bind(m_SetReadChunk, "ftdi_read_data_set_chunksize") &&
            Bind(m_SetWriteChunk, "ftdi_write_data_set_chunksize") && Bind(m_PollModem, "ftdi_poll_modem_status") &&
            // libusb-1.0 is a dependency of libftdi1, found through its handle.
            Bind(m_UsbBus, "libusb_get_bus_number") && Bind(m_UsbAddress, "libusb_get_device_address");
        // Its result is deliberately left out of ok: without it portPath stays empty,
        // FindTtyUsbNumber returns -1 and everything else works.
        Bind(m_UsbPorts, "libusb_get_port_numbers");  // optional: only for the serial-port number
        return ok;
    }

    UsbLocation LocationOf(libusb_device* dev) const
    {
        UsbLocation loc;
        loc.bus = m_UsbBus(dev);
        loc.address = m_UsbAddress(dev);
        if (m_UsbPorts) {
            // Eight entries suffice, as USB allows at most seven ports in a chain.
            uint8 ports[8] = {0};
            int n = m_UsbPorts(dev, ports, 8);
            if (n > 0) {
                // Follows the kernel's naming: bus 3 with ports 2 and 4 gives "3-2.4". Without
                // port numbers the path stays empty.
                loc.portPath = std::to_string(loc.bus) + "-";
                for (int i = 0; i < n; ++i) {
                    if (i)
                        loc.portPath += ".";
                    loc.portPath += std::to_string(ports[i]);
                }
            }
        }
        return loc;
    }

    bool ReadStrings(ftdi_context* ctx, libusb_device* dev, std::string& serial, std::string& description)
    {
        char ser[kFtdiTextLength] = {0};
        char desc[kFtdiTextLength] = {0};
        // The library's argument order is manufacturer, description, serial; the null pointer
        // skips the manufacturer.
        if (!ctx || m_GetStrings(ctx, dev, nullptr, 0, desc, kFtdiTextLength, ser, kFtdiTextLength) < 0) {
            serial.clear();
            description.clear();
            return false;
        }
        // Ends both texts even if the library filled a buffer to its last character.
        ser[kFtdiTextLength - 1] = 0;
        desc[kFtdiTextLength - 1] = 0;
        serial = ser;
        description = desc;
        return true;
    }

    static void CopyText(char* out, const std::string& text)
    {
        // Longer text is cut to leave room for the terminating zero, so out needs kFtdiTextLength
        // characters at most.
        size_t n = std::min<size_t>(text.size(), kFtdiTextLength - 1);
        std::memcpy(out, text.data(), n);
        out[n] = 0;
    }

    OpenDevice* FindOpenLocked(const UsbLocation& loc) const
    {
        for (OpenDevice* d : m_Open)
            if (d->location == loc)
                return d;
        return nullptr;
    }

    OpenDevice* FindHandleLocked(FtdiHandle handle) const
    {
        // The handle is compared, not dereferenced, so null or an unknown value simply finds
        // nothing.
        for (OpenDevice* d : m_Open)
            if (static_cast<FtdiHandle>(d) == handle)
                return d;
        return nullptr;
    }

    // A handle of this back end, or null. The caller must not close it
    // meanwhile (the FTDI driver above never closes while it transfers).
    OpenDevice* Checked(FtdiHandle handle)
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        return FindHandleLocked(handle);
    }

    // Claims the USB interface on first use: finds the device again in the
    // handle's own context and opens it there.
    bool Claim(OpenDevice* d)
    {
        std::lock_guard<std::mutex> guard(d->claimLock);
        if (d->claimed)
            return true;
        FtdiDeviceListNode* list = nullptr;
        // The pointers in m_Devices belong to the list's context and may not be opened in another
        // one, hence the new search in d->context.
        if (m_FindAll(d->context, &list, 0, 0) < 0)
            return false;
        bool ok = false;
        for (FtdiDeviceListNode* node = list; node; node = node->next) {
            if (LocationOf(node->dev) == d->location) {
                ok = m_OpenDev(d->context, node->dev) >= 0;
                break;
            }
        }
        // Can be freed right after opening, because an open libusb handle holds its own reference
        // to the device.
        m_ListFree(&list);
        // After a failure claimed stays false, so the next transfer tries again; a device that is
        // gone keeps failing here.
        d->claimed = ok;
        return ok;
    }

    // Moves what the device holds into the receive queue; returns at once
    // when the device has nothing (the chip answers within its latency time).
    FtStatus PollLocked(OpenDevice* d)
    {
        // A full queue is no error: the data waits in the device until the caller reads. As the
        // limit is tested before the poll, the queue can exceed it by up to one chunk.
        if (d->Queued() >= kQueueLimit)
            return kFtOk;
        if (!Claim(d))
            return kFtIoError;
        CompactLocked(d);
        size_t old = d->rxQueue.size();
        // The queue is grown for a full chunk and then cut to what arrived: with 100 bytes queued
        // and 40 read it goes from 100 to 65636 and back to 140. On failure it returns to its old
        // size and the queued bytes stay intact.
        d->rxQueue.resize(old + kPollChunk);
        int r = m_Read(d->context, d->rxQueue.data() + old, kPollChunk);
        d->rxQueue.resize(old + size_t(r > 0 ? r : 0));
        return r < 0 ? kFtIoError : kFtOk;
    }

    static void CompactLocked(OpenDevice* d)
    {
        if (d->rxHead == 0)
            return;
        // Clearing keeps the allocated memory for the next poll. Otherwise the unread rest moves
        // to the front: with rxHead 3 and 10 bytes stored, 7 remain and rxHead returns to 0.
        if (d->rxHead >= d->rxQueue.size()) {
            d->rxQueue.clear();
        } else {
            d->rxQueue.erase(d->rxQueue.begin(), d->rxQueue.begin() + long(d->rxHead));
        }
        d->rxHead = 0;
    }

    // The caller must have taken the device out of m_Open, or be about to empty that table,
    // because d is deleted here.
    void ReleaseDevice(OpenDevice* d)
    {
        if (d->context) {
            // Without a claim the context was never opened, so there is only the context itself to
            // free.
            if (d->claimed)
                m_Close(d->context);
            m_Free(d->context);
        }
        delete d;
    }

    void FreeListLocked()
    {
        // These pointers come from the list's nodes and become invalid with it. The list goes
        // before its context, to which its devices belong. The null checks let this run when the
        // library was never loaded.
        m_Devices.clear();
        if (m_List && m_ListFree)
            m_ListFree(&m_List);
        m_List = nullptr;
        if (m_ListContext && m_Free)
            m_Free(m_ListContext);
        m_ListContext = nullptr;
    }

    std::string m_Soname;
    std::mutex m_LoadLock;
    // -1 means not tried yet, 0 failed, 1 loaded with all required calls bound.
    int m_LoadState = -1;
    void* m_Lib = nullptr;

    FnFtdiNew m_New = nullptr;
    FnFtdiFree m_Free = nullptr;
    FnFtdiFindAll m_FindAll = nullptr;
    FnFtdiListFree m_ListFree = nullptr;
    FnFtdiGetStrings m_GetStrings = nullptr;
    FnFtdiOpenDev m_OpenDev = nullptr;
    FnFtdiClose m_Close = nullptr;
    FnFtdiRead m_Read = nullptr;
    FnFtdiWrite m_Write = nullptr;
    FnFtdiSetLatency m_SetLatency = nullptr;
    FnFtdiSetChunk m_SetReadChunk = nullptr;
    FnFtdiSetChunk m_SetWriteChunk = nullptr;
    FnFtdiPollModem m_PollModem = nullptr;
    FnUsbGetBus m_UsbBus = nullptr;
    FnUsbGetAddress m_UsbAddress = nullptr;
    FnUsbGetPorts m_UsbPorts = nullptr;

    // Guards the device list and the table of open devices.
    std::recursive_mutex m_Lock;
    // Stays alive as long as the list does, because GetDeviceInfoDetail and OpenChecked read
    // device texts through it.
    ftdi_context* m_ListContext = nullptr;
    FtdiDeviceListNode* m_List = nullptr;
    std::vector<libusb_device*> m_Devices;
    std::vector<OpenDevice*> m_Open;
};

std::mutex g_BackendLock;
// Not owned: whoever installs a back end keeps it alive while it is in use and deletes it
// afterwards.
FtdiBackend* g_Installed = nullptr;
std::atomic<uint32> g_Generation{1};

}  // namespace

// The caller owns the result. Nothing is loaded until the first IsAvailable; a null or empty
// soname gives a back end that is never available.
FtdiBackend* CreateLibFtdiBackend(const char* soname)
{
    return new LibFtdiBackend(soname);
}

FtdiBackend& GetFtdiBackend()
{
    // Lives to the end of the process, past every driver object.
    static FtdiBackend* const real = CreateLibFtdiBackend(kLibFtdiSoname);
    std::lock_guard<std::mutex> guard(g_BackendLock);
    // The lock covers only the choice, not the use of the returned object, so an installed back
    // end must outlive the calls made through it.
    return g_Installed ? *g_Installed : *real;
}

// Null brings back the libftdi back end. Handles belong to the back end that opened them, and
// another one does not know them.
void SetFtdiBackend(FtdiBackend* backend)
{
    std::lock_guard<std::mutex> guard(g_BackendLock);
    g_Installed = backend;
    // Raised by every call, even one that installs the same pointer. A caller that remembers the
    // number from its last look can tell that its handles may be out of date.
    g_Generation.fetch_add(1);
}

uint32 GetFtdiBackendGeneration()
{
    return g_Generation.load();
}

}  // namespace Platform
