// A USB device behind the transport seam, for the USB interface tests and
// the device simulators built on it (UsbControllerSim): its
// descriptors (interfaces, alternate settings, endpoints), bulk OUT writes
// it records, bulk IN transfers it completes against the reads pending on
// the pipe, aborts, unplugging, and faults injected into single calls.
//
// FakeUsbTree puts the device's interface directories into a temporary
// sysfs tree, so that the device-interface listing finds them.
#pragma once

#include "Platform/PlatformUsb.h"
#include "Support/TempFolder.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct FakeUsbEndpoint {
    uint8 address;
    uint8 type;
    uint16 maxPacketSize;
    uint8 interval;
};

struct FakeUsbSetting {
    uint8 alternateSetting;
    std::vector<FakeUsbEndpoint> endpoints;
};

struct FakeUsbInterface {
    uint8 number;
    std::vector<FakeUsbSetting> settings;
};

class FakeUsbDevice : public std::enable_shared_from_this<FakeUsbDevice> {
public:
    enum class Op { Open, Initialize, Associated, QuerySettings, QueryPipe, SetAlternate, Write, Read, Abort };

    explicit FakeUsbDevice(std::vector<FakeUsbInterface> interfaces);
    // Interface 0 with bulk IN 0x81 and bulk OUT 0x02, 64-byte packets.
    static std::shared_ptr<FakeUsbDevice> Bulk();

    // Device side. One IN transfer: completes the oldest read pending on
    // the pipe with up to its length; what does not fit (or finds no read)
    // waits for the next read.
    void SendIn(uint8 endpoint, const std::string& bytes);
    // Everything written to an OUT pipe so far.
    std::string Received(uint8 endpoint) const;
    std::vector<uint32> WriteSizes(uint8 endpoint) const;
    // Every read ends with "device not connected", every later call fails so.
    void Unplug();
    // Present again: handles opened from now on work; queued IN data is gone.
    void Replug();
    bool IsUnplugged() const;
    // Called with every OUT write after it was recorded, on the writer's
    // thread and outside the device's lock (it may call SendIn).
    typedef std::function<void(uint8 endpoint, const std::string& bytes)> WriteHandler;
    void SetWriteHandler(WriteHandler handler);
    // Writes take at most this many bytes (0: all).
    void SetWriteLimit(uint32 limit);
    // The next call of op fails with error.
    void FailNext(Op op, uint32 error);
    // Called with every write's bytes after they were recorded, outside the
    // device's lock (so that it may answer with SendIn).
    using WriteObserver = std::function<void(uint8 endpoint, const std::string& bytes)>;
    void SetWriteObserver(WriteObserver observer);

    // Observation.
    int PendingReads(uint8 endpoint) const;
    std::vector<uint32> PendingReadLengths(uint8 endpoint) const;
    int AbortCount(uint8 endpoint) const;
    // Interface handles not yet freed, device handles not yet closed.
    int OpenInterfaceHandles() const;
    int OpenDeviceHandles() const;
    int OpenCount() const;
    uint8 CurrentAlternateSetting(uint8 interfaceNumber) const;
    // The first bytes of the caller's block when the last read was started.
    std::string LastReadBlockAtStart() const;

    // Transport side, used by the fake handles.
    bool TakeFault(Op op);
    const FakeUsbInterface* FindInterface(uint8 number) const;
    const std::vector<FakeUsbInterface>& Interfaces() const { return m_Interfaces; }

private:
    friend class FakeUsbInterfaceHandle;
    friend class FakeUsbDeviceHandle;
    friend class FakeUsbBackend;

    struct PendingRead {
        uint8 endpoint;
        const void* owner;
        uint32 length;
        std::shared_ptr<Platform::UsbOverlapped::Transfer> transfer;
    };

    // With m_Lock held.
    void ServeReads(uint8 endpoint);
    void AbortReads(const void* owner, const uint8* endpoint, uint32 error);

    const std::vector<FakeUsbInterface> m_Interfaces;
    mutable std::mutex m_Lock;
    std::deque<PendingRead> m_Pending;
    std::map<uint8, std::deque<std::string>> m_InQueue;
    std::map<uint8, std::string> m_Out;
    std::map<uint8, std::vector<uint32>> m_WriteSizes;
    std::map<uint8, int> m_Aborts;
    std::map<uint8, uint8> m_Alternate;
    std::map<Op, uint32> m_Faults;
    std::string m_LastReadBlock;
    WriteHandler m_WriteHandler;
    uint32 m_WriteLimit = 0;
    std::shared_ptr<WriteObserver> m_WriteObserver;
    bool m_Unplugged = false;
    int m_InterfaceHandles = 0;
    int m_DeviceHandles = 0;
    int m_Opens = 0;
};

class FakeUsbBackend : public Platform::UsbBackend {
public:
    // Installs itself as the back end in use; the destructor goes back.
    FakeUsbBackend();
    ~FakeUsbBackend() override;
    FakeUsbBackend(const FakeUsbBackend&) = delete;
    FakeUsbBackend& operator=(const FakeUsbBackend&) = delete;

    void AddDevice(const std::string& path, std::shared_ptr<FakeUsbDevice> device, uint8 ownInterface = 0);
    void SetAvailable(bool available) { m_Available = available; }

    bool IsAvailable() override { return m_Available; }
    bool OpenDevice(const char* path, std::unique_ptr<Platform::UsbDeviceHandle>& out) override;

private:
    struct Entry {
        std::shared_ptr<FakeUsbDevice> device;
        uint8 ownInterface;
    };
    std::mutex m_Lock;
    std::map<std::string, Entry> m_Devices;
    bool m_Available = true;
};

// A temporary sysfs and /dev tree with USB devices, installed as the
// device trees while it lives.
class FakeUsbTree {
public:
    FakeUsbTree();
    ~FakeUsbTree();
    FakeUsbTree(const FakeUsbTree&) = delete;
    FakeUsbTree& operator=(const FakeUsbTree&) = delete;

    bool Ok() const { return !m_Root.empty(); }
    // Adds device "name" (for example "1-2") with one interface directory
    // "name:1.<interface>"; returns that directory's path.
    std::string AddInterface(const std::string& name, uint16 vendorId, uint16 productId, int interfaceNumber,
                             int busNumber, int deviceAddress);

private:
    static void WriteFile(const std::string& path, const std::string& text);
    nivoratest::TempFolder m_Folder{"nivora-usb"};
    std::string m_Root = m_Folder.Path();
};
