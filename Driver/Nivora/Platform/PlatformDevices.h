// Serial ports, numbered character devices and USB interfaces as sysfs and
// /dev show them, and the range of timer periods.
#pragma once

#include "Platform/XJTypes.h"

#include <string>
#include <vector>

namespace Platform {

// The trees the listings read, "/sys" and "/dev" unless changed; tests point
// them at a fake tree. A null or empty root restores the default.
void SetDeviceTreeRoots(const char* sysRoot, const char* devRoot);
std::string GetSysRoot();
std::string GetDevRoot();

struct SerialPortInfo {
    std::string devicePath;  // "<dev>/ttyUSB0"
    std::string kernelName;  // "ttyUSB0"
    std::string driver;      // "ftdi_sio", "cdc_acm", "serial8250" ...; may be empty
    bool isUsb = false;
    uint16 vendorId = 0;
    uint16 productId = 0;
    int interfaceNumber = -1;  // -1 when unknown
    std::string serialNumber;  // USB only; may be empty
    std::string manufacturer;  // USB only; may be empty
    std::string product;       // USB only; may be empty
    std::string description;   // friendly name for lists
};

// Every entry of <sys>/class/tty that belongs to a device (virtual consoles
// and pseudo-terminals have none), has a character device of the same name
// under <dev>, and is not an 8250 slot without a UART (type 0). Sorted by
// name, numbers compared as numbers (ttyS2 before ttyS10).
std::vector<SerialPortInfo> ListSerialPorts();

// Character devices <dev>/<prefix><n> (n decimal), ascending by n.
std::vector<std::string> ListNumberedCharDevices(const char* prefix);

struct UsbInterfaceInfo {
    std::string path;        // "<sys>/bus/usb/devices/1-1.2:1.0"
    int busNumber = -1;      // from the device's busnum, -1 when unreadable
    int deviceAddress = -1;  // from the device's devnum, -1 when unreadable
    int interfaceNumber = -1;
    uint16 vendorId = 0;
    uint16 productId = 0;
    std::string serialNumber;
};

// USB interfaces of devices with that vendor and product id; interfaceNumber
// -1 takes every interface. Sorted by sysfs name (bus and port order).
std::vector<UsbInterfaceInfo> ListUsbInterfaces(uint16 vendorId, uint16 productId, int interfaceNumber);

// Smallest and largest period in ms a periodic timer of this platform takes;
// false when the clock's resolution cannot be read.
bool GetTimerPeriodRange(uint32& minMs, uint32& maxMs);

}  // namespace Platform
