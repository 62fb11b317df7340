// Driver of a USB device built on an FTDI chip: one open device handle with
// the calls the adapters need on it (byte read and write, receive queue,
// latency timer, transfer sizes, line errors), and the process-wide
// enumeration of the attached FTDI devices with their serial numbers,
// descriptions and serial-port numbers. The chip is reached through the
// D2XX-shaped back end of the platform layer.
#pragma once

#include "Base/ParamExchange.h"
#include "Base/XJString.h"
#include "Platform/PlatformFtdi.h"
#include "Platform/XJTypes.h"
#include "Src/Drivers/XJDrv.h"

#include <atomic>
#include <vector>

class FTDIDrv : public XJDrv {
public:
    typedef Platform::FtdiHandle FT_HANDLE;
    typedef Platform::FtdiLineStatus FT_LINE_STATUS;

    explicit FTDIDrv(XJLogFileList& logList);
    // Closes an open handle first, so that no driver object leaks one.
    ~FTDIDrv() override;

    // Whether the FTDI library can be used; computed once per back end.
    static bool IsDriverAvailable();

    // The static operations log into logs when given (log type 16).
    // Every device whose description is exactly product, in device order;
    // each wanted vector is appended to. False when the library is missing
    // or the device list cannot be read (count then holds what was found).
    static bool EnumDevices(const char* product, uint32& count, std::vector<uint32>* deviceNumbers,
                            std::vector<XJStringA>* serialNumbers, std::vector<XJStringA>* portNames,
                            XJLogFileList* logs = nullptr);
    // The first device whose port name ("COM%d") equals portName exactly.
    static bool FindDeviceByPort(uint32& deviceNumber, const char* product, const XJStringA& portName,
                                 XJLogFileList* logs = nullptr);
    // The index-th matching device (0-based).
    static bool GetDeviceNumberByIndex(uint32& deviceNumber, const char* product, uint32 index,
                                       XJLogFileList* logs = nullptr);
    // The first device with this serial number: equal texts, or equal
    // numbers when both texts are decimal digits only ("0123" is "123").
    static bool FindDeviceBySerialNumber(uint32& deviceNumber, const char* product, const XJStringA& serialNumber,
                                         XJLogFileList* logs = nullptr);
    // Description of the FTDI device behind a serial-port number.
    static bool GetDescriptionByComPort(XJStringA& description, int32 comPort);
    // The USB product name of the tty at devicePath when the FTDI driver
    // ("ftdi_sio") serves it; false for any other port.
    static bool GetDescriptionOfComPort(XJStringA& description, const char* devicePath);
    // Port number of a device: through its open handle, or by opening,
    // reading and closing it (true only when all three succeed).
    static bool GetComPortNumber(uint32 deviceIndex, FT_HANDLE handle, int32& port);
    // Serial numbers equal in the sense of FindDeviceBySerialNumber.
    static bool SameSerialNumber(const XJStringA& a, const XJStringA& b);

    // CP_Product and CP_DeviceNumber (both required). Failures leave the
    // reason in m_ErrorMsg. True at once when a device is open already.
    virtual bool OpenDevice(ParamExchange& params);
    void CloseDevice();
    bool IsDeviceOpen() const;

    // Bytes in the receive queue; 0 on failure.
    uint32 DataAvail();
    // At most len bytes, never more than the queue holds, so it never waits;
    // len becomes the count read.
    bool Read(void* data, uint32& len);
    // len becomes the count written.
    bool Write(const void* data, uint32& len);
    // True without a call when no device is open.
    bool SetLatencyTimer(uint8 ms);
    bool SetUSBParameters(uint32 inTransferSize, uint32 outTransferSize);
    // The line-error flags (CE_ bits) since the last call.
    bool ClearCommError(uint32* errors, FT_LINE_STATUS* status);

    // Status of the most recent call that stores it (0 = success).
    uint32 GetLastStatus() const { return m_LastStatus.load(); }

protected:
    std::atomic<FT_HANDLE> m_Handle;
    std::atomic<uint32> m_LastStatus;
};
