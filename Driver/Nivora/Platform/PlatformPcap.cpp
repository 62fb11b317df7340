#include "Platform/PlatformPcap.h"

#include <dlfcn.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

std::mutex g_NamesLock;
std::vector<std::string> g_Names{"libpcap.so.1", "libpcap.so.0.8"};

template <typename F>
bool Resolve(void* library, const char* name, F& target)
{
    void* symbol = dlsym(library, name);
    if (!symbol) {
        return false;
    }
    // dlsym hands out functions as object pointers; POSIX guarantees the copy.
    std::memcpy(&target, &symbol, sizeof target);
    return true;
}

}  // namespace

void SetPcapLibraryNames(const std::vector<std::string>& names)
{
    std::lock_guard<std::mutex> lock(g_NamesLock);
    g_Names = names;
}

std::vector<std::string> PcapLibraryNames()
{
    std::lock_guard<std::mutex> lock(g_NamesLock);
    return g_Names;
}

bool LoadPcap(void*& library, PcapApi& api)
{
    if (library) {
        return true;
    }
    for (const std::string& name : PcapLibraryNames()) {
        library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library) {
            break;
        }
    }
    if (!library) {
        return false;
    }
    const bool all =
        Resolve(library, "pcap_init", api.init) && Resolve(library, "pcap_findalldevs", api.findalldevs) &&
        Resolve(library, "pcap_freealldevs", api.freealldevs) && Resolve(library, "pcap_open_live", api.open_live) &&
        Resolve(library, "pcap_datalink", api.datalink) && Resolve(library, "pcap_set_datalink", api.set_datalink) &&
        Resolve(library, "pcap_compile", api.compile) && Resolve(library, "pcap_setfilter", api.setfilter) &&
        Resolve(library, "pcap_freecode", api.freecode) && Resolve(library, "pcap_sendpacket", api.sendpacket) &&
        Resolve(library, "pcap_next", api.next) && Resolve(library, "pcap_next_ex", api.next_ex) &&
        Resolve(library, "pcap_close", api.close) && Resolve(library, "pcap_setnonblock", api.setnonblock);
    if (!all) {
        UnloadPcap(library);
        api = PcapApi();
    }
    return all;
}

void UnloadPcap(void*& library)
{
    if (library) {
        dlclose(library);
        library = nullptr;
    }
}

std::string InterfaceMacText(const char* interfaceName)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0 || !interfaceName) {
        if (fd >= 0) {
            close(fd);
        }
        return std::string();
    }
    struct ifreq request;
    std::memset(&request, 0, sizeof request);
    std::snprintf(request.ifr_name, sizeof request.ifr_name, "%s", interfaceName);
    const bool ok = ioctl(fd, SIOCGIFHWADDR, &request) == 0;
    close(fd);
    if (!ok) {
        return std::string();
    }
    const unsigned char* mac = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
    char text[24];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

}  // namespace Platform
