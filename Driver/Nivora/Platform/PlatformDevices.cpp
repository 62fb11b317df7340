/*
 * Builds lists of serial ports, numbered character devices and USB interfaces by walking sysfs and
 * /dev, and derives the timer period range from the monotonic clock. Each listing copies the root
 * paths it needs, reads directory entries and their small attribute files, drops what does not fit
 * and returns the rest in a fixed order. The roots are the only state shared between calls,
 * guarded by a mutex. Unreadable entries are skipped or leave a field at its default without an
 * error, so an empty list can also mean an unreadable tree.
 */
#include "Platform/PlatformDevices.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

// Guards both roots below. They are handed out as copies, so the lock is not held while a listing
// walks directories.
std::mutex g_RootsLock;
std::string g_SysRoot = "/sys";
std::string g_DevRoot = "/dev";

// A directory that cannot be opened gives an empty list, just like an empty one. The names come in
// readdir's unspecified order, so the callers sort.
std::vector<std::string> ListDirectory(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return names;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    closedir(dir);
    return names;
}

// First line of a small sysfs attribute, trailing white space removed.
bool ReadAttribute(const std::string& path, std::string& value)
{
    // On failure value keeps what it held, which lets callers pass a field straight in and ignore
    // the result. An empty attribute is a success with empty text.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One read takes at most 511 bytes, which leaves room for the terminator written at buf[n].
    char buf[512];
    ssize_t n;
    do {
        n = read(fd, buf, sizeof(buf) - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n < 0)
        return false;
    buf[n] = 0;
    value.assign(buf, static_cast<size_t>(n));
    size_t nl = value.find('\n');
    if (nl != std::string::npos)
        value.resize(nl);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
        value.pop_back();
    return true;
}

bool ReadHexAttribute(const std::string& path, unsigned long& value)
{
    std::string text;
    // Empty text has to be refused here: strtoul would stop at its start, where *end is already 0,
    // and it would pass as a valid 0.
    if (!ReadAttribute(path, text) || text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 16);
    // The whole text must be a hex number: "00ff" gives 255, "00ff x" fails. value may have been
    // overwritten even when the result is false.
    return end && *end == 0;
}

int ReadDecimalAttribute(const std::string& path)
{
    std::string text;
    if (!ReadAttribute(path, text) || text.empty())
        return -1;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Trailing text, a negative number or one above INT_MAX all give -1, the same as an unreadable
    // file.
    return (end && *end == 0 && v >= 0 && v <= INT_MAX) ? static_cast<int>(v) : -1;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // stat follows links, so a dangling link counts as missing.
    return stat(path.c_str(), &st) == 0;
}

bool IsCharDevice(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::string RealPath(const std::string& path)
{
    // realpath allocates the result, which must go back through free. A path that does not resolve
    // gives an empty string, which callers test for.
    char* p = realpath(path.c_str(), nullptr);
    if (!p)
        return std::string();
    std::string r(p);
    free(p);
    return r;
}

// Gives the last component of what the link resolves to: a driver link ending in
// ".../drivers/cdc_acm" gives "cdc_acm". A missing link gives an empty string.
std::string LinkBaseName(const std::string& link)
{
    std::string target = RealPath(link);
    size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

// Names with their trailing decimal numbers compared as numbers.
bool NaturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            // Both names have a digit run here, so the runs are compared whole: for "1-2:1.0" and
            // "1-10:1.0" they are "2" and "10", and the shorter one is the smaller number.
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je])))
                ++je;
            std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            // Without leading zeros, a longer run is a larger number and equal lengths compare as
            // text, so no run is too long to compare. A run of zeros finds no other digit; the min
            // then erases it entirely, and 0 sorts as the shortest.
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // At least one name is used up here, so the one with less left sorts first: "tty" before
    // "ttyS0". Names that differ only in leading zeros, such as "a1" and "a01", count as equal.
    return a.size() - i < b.size() - j;
}

void DescribeUsbPort(SerialPortInfo& port, const std::string& deviceDir, const std::string& sysDevices)
{
    // Walk up from the tty's device to the USB device that carries idVendor;
    // the step below it is the interface.
    std::string dir = deviceDir;
    std::string below;
    // Stops at the devices directory, so a port without a USB ancestor leaves the fields at their
    // defaults. Both paths must already be resolved for the prefix test to work. From
    // ".../1-1.2/1-1.2:1.0/ttyUSB0" the walk goes up two steps to "1-1.2", with below left at
    // "1-1.2:1.0".
    while (dir.size() > sysDevices.size() && dir.compare(0, sysDevices.size(), sysDevices) == 0) {
        unsigned long vid = 0, pid = 0;
        if (ReadHexAttribute(dir + "/idVendor", vid) && ReadHexAttribute(dir + "/idProduct", pid)) {
            port.isUsb = true;
            port.vendorId = static_cast<uint16>(vid);
            port.productId = static_cast<uint16>(pid);
            ReadAttribute(dir + "/serial", port.serialNumber);
            ReadAttribute(dir + "/manufacturer", port.manufacturer);
            ReadAttribute(dir + "/product", port.product);
            unsigned long iface = 0;
            // below is empty if the starting directory itself carries the ids; interfaceNumber
            // then stays -1.
            if (!below.empty() && ReadHexAttribute(below + "/bInterfaceNumber", iface))
                port.interfaceNumber = static_cast<int>(iface);
            return;
        }
        below = dir;
        size_t slash = dir.rfind('/');
        if (slash == std::string::npos || slash == 0)
            break;
        dir.resize(slash);
    }
}

std::string DescribePort(const SerialPortInfo& port)
{
    char ids[48];
    if (port.isUsb) {
        const std::string& m = port.manufacturer;
        const std::string& p = port.product;
        // The manufacturer is put in front unless the product already starts with it: "ABC" with
        // "Bridge" gives "ABC Bridge", and "ABC" with "ABC Bridge" gives the same.
        if (!p.empty() && !m.empty() && p.compare(0, m.size(), m) != 0)
            return m + " " + p;
        if (!p.empty())
            return p;
        // Without a product name the ids stand in, padded to four digits: 0x12ab and 0x34 give
        // "USB serial port (12ab:0034)".
        std::snprintf(ids, sizeof(ids), "USB serial port (%04x:%04x)", port.vendorId, port.productId);
        return m.empty() ? std::string(ids) : m + " " + ids;
    }
    return port.driver.empty() ? std::string("Serial port") : "Serial port (" + port.driver + ")";
}

}  // namespace

void SetDeviceTreeRoots(const char* sysRoot, const char* devRoot)
{
    auto clean = [](const char* root, const char* fallback) {
        std::string r = (root && *root) ? root : fallback;
        // Paths are built by appending "/...", so trailing slashes go: "/tmp/fake//" becomes
        // "/tmp/fake". The size test keeps a lone "/" from becoming empty.
        while (r.size() > 1 && r.back() == '/')
            r.pop_back();
        return r;
    };
    std::lock_guard<std::mutex> lock(g_RootsLock);
    g_SysRoot = clean(sysRoot, "/sys");
    g_DevRoot = clean(devRoot, "/dev");
}

std::string GetSysRoot()
{
    std::lock_guard<std::mutex> lock(g_RootsLock);
    return g_SysRoot;
}

std::string GetDevRoot()
{
    std::lock_guard<std::mutex> lock(g_RootsLock);
    return g_DevRoot;
}

std::vector<SerialPortInfo> ListSerialPorts()
{
    const std::string sys = GetSysRoot();
    const std::string dev = GetDevRoot();
    const std::string classDir = sys + "/class/tty";
    // Resolved like each port's device directory, since DescribeUsbPort compares the two as text;
    // a link in the root would otherwise make the prefix differ. Without a devices directory the
    // whole root is the limit.
    std::string sysDevices = RealPath(sys + "/devices");
    if (sysDevices.empty())
        sysDevices = RealPath(sys);

    std::vector<SerialPortInfo> ports;
    for (const std::string& name : ListDirectory(classDir)) {
        const std::string entry = classDir + "/" + name;
        const std::string deviceLink = entry + "/device";
        if (!Exists(deviceLink))
            continue;
        // An 8250 slot without a UART behind it.
        std::string type;
        if (ReadAttribute(entry + "/type", type) && type == "0")
            continue;
        const std::string node = dev + "/" + name;
        if (!IsCharDevice(node))
            continue;

        SerialPortInfo port;
        port.devicePath = node;
        port.kernelName = name;
        const std::string deviceDir = RealPath(deviceLink);
        // Newer kernels put serial-base port and controller devices between
        // the tty and the UART; the UART's driver is the telling one.
        std::string driverDir = deviceDir;
        // Each pass cuts one path component; a missing subsystem link gives an empty name and ends
        // the loop. It works on a copy because the USB walk below starts from the unchanged
        // deviceDir.
        while (!driverDir.empty() && LinkBaseName(driverDir + "/subsystem") == "serial-base") {
            const size_t slash = driverDir.rfind('/');
            driverDir.resize(slash == std::string::npos ? 0 : slash);
        }
        if (!driverDir.empty() && Exists(driverDir + "/driver"))
            port.driver = LinkBaseName(driverDir + "/driver");
        if (!deviceDir.empty() && !sysDevices.empty())
            DescribeUsbPort(port, deviceDir, sysDevices);
        // Has to follow the driver lookup and DescribeUsbPort, whose results make up the text.
        port.description = DescribePort(port);
        ports.push_back(std::move(port));
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return NaturalLess(a.kernelName, b.kernelName); });
    return ports;
}

std::vector<std::string> ListNumberedCharDevices(const char* prefix)
{
    // Pairs sort by number first and by path only for equal numbers, such as "x7" and "x07", so
    // the order does not depend on readdir.
    std::vector<std::pair<unsigned long, std::string>> found;
    if (!prefix || !*prefix)
        return {};
    const std::string dev = GetDevRoot();
    const size_t n = std::strlen(prefix);
    for (const std::string& name : ListDirectory(dev)) {
        // Also drops a name equal to the prefix, which has no number.
        if (name.size() <= n || name.compare(0, n, prefix) != 0)
            continue;
        const std::string digits = name.substr(n);
        // At most nine digits, so the value stays within 999999999 and strtoul cannot overflow.
        // With prefix "qj8669-", "qj8669-12" gives 12 and "qj8669-12a" is skipped.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string path = dev + "/" + name;
        if (IsCharDevice(path))
            found.emplace_back(std::strtoul(digits.c_str(), nullptr, 10), path);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& f : found)
        paths.push_back(std::move(f.second));
    return paths;
}

std::vector<UsbInterfaceInfo> ListUsbInterfaces(uint16 vendorId, uint16 productId, int interfaceNumber)
{
    const std::string base = GetSysRoot() + "/bus/usb/devices";
    std::vector<std::string> names = ListDirectory(base);
    // Sorting the names up front is enough, as matches are appended in this order.
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<UsbInterfaceInfo> found;
    for (const std::string& name : names) {
        // Interfaces are "<device>:<configuration>.<interface>".
        const size_t colon = name.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        // The ids, bus numbers and serial belong to the device, whose directory is the part before
        // the colon: "1-1.2" for "1-1.2:1.0".
        const std::string deviceDir = base + "/" + name.substr(0, colon);
        const std::string ifaceDir = base + "/" + name;
        unsigned long vid = 0, pid = 0, iface = 0;
        if (!ReadHexAttribute(deviceDir + "/idVendor", vid) || !ReadHexAttribute(deviceDir + "/idProduct", pid))
            continue;
        if (vid != vendorId || pid != productId)
            continue;
        // The number is hexadecimal, so "0a" is interface 10. An interface without a readable
        // number is skipped even when every interface is wanted.
        if (!ReadHexAttribute(ifaceDir + "/bInterfaceNumber", iface))
            continue;
        if (interfaceNumber >= 0 && static_cast<int>(iface) != interfaceNumber)
            continue;
        UsbInterfaceInfo info;
        info.path = ifaceDir;
        info.busNumber = ReadDecimalAttribute(deviceDir + "/busnum");
        info.deviceAddress = ReadDecimalAttribute(deviceDir + "/devnum");
        info.interfaceNumber = static_cast<int>(iface);
        info.vendorId = static_cast<uint16>(vid);
        info.productId = static_cast<uint16>(pid);
        ReadAttribute(deviceDir + "/serial", info.serialNumber);
        found.push_back(std::move(info));
    }
    return found;
}

bool GetTimerPeriodRange(uint32& minMs, uint32& maxMs)
{
    // Both outputs stay untouched if the resolution cannot be read.
    timespec res;
    if (clock_getres(CLOCK_MONOTONIC, &res) != 0)
        return false;
    const int64 ns = static_cast<int64>(res.tv_sec) * 1000000000 + res.tv_nsec;
    // Whole milliseconds, at least one (the timer service sleeps in ms steps).
    int64 ms = (ns + 999999) / 1000000;
    // Rounding up turns 1 ns into (1 + 999999) / 1000000 = 1 ms and 4000001 ns into 5 ms; the max
    // covers a reported resolution of 0.
    minMs = static_cast<uint32>(std::max<int64>(1, ms));
    // The upper end is a constant of 1000 seconds and does not depend on the clock.
    maxMs = 1000000;
    return true;
}

}  // namespace Platform
