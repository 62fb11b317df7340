// The packet-capture library (libpcap), loaded at run time: the entry points
// the PROFINET DCP binding calls, with the published pcap types it passes.
#pragma once

#include "Platform/XJTypes.h"

#include <sys/time.h>

#include <string>
#include <vector>

namespace Platform {

struct PcapAddr;
struct PcapIf {
    PcapIf* next;
    char* name;
    char* description;
    PcapAddr* addresses;
    uint32 flags;
};
struct PcapBpfProgram {
    unsigned bf_len;
    void* bf_insns;
};
struct PcapPacketHeader {
    struct timeval ts;
    uint32 caplen;
    uint32 len;
};
typedef struct PcapHandleOpaque PcapHandle;

struct PcapApi {
    int (*init)(unsigned options, char* errbuf) = nullptr;
    int (*findalldevs)(PcapIf** devices, char* errbuf) = nullptr;
    void (*freealldevs)(PcapIf* devices) = nullptr;
    PcapHandle* (*open_live)(const char* device, int snaplen, int promisc, int timeoutMs, char* errbuf) = nullptr;
    int (*datalink)(PcapHandle* handle) = nullptr;
    int (*set_datalink)(PcapHandle* handle, int type) = nullptr;
    int (*compile)(PcapHandle* handle, PcapBpfProgram* program, const char* filter, int optimize,
                   uint32 netmask) = nullptr;
    int (*setfilter)(PcapHandle* handle, PcapBpfProgram* program) = nullptr;
    void (*freecode)(PcapBpfProgram* program) = nullptr;
    int (*sendpacket)(PcapHandle* handle, const uint8* data, int size) = nullptr;
    const uint8* (*next)(PcapHandle* handle, PcapPacketHeader* header) = nullptr;
    int (*next_ex)(PcapHandle* handle, PcapPacketHeader** header, const uint8** data) = nullptr;
    void (*close)(PcapHandle* handle) = nullptr;
    // Not one of the thirteen: on Linux the read time-out does not end a
    // wait without traffic, so the handles are polled in non-blocking mode.
    int (*setnonblock)(PcapHandle* handle, int nonblock, char* errbuf) = nullptr;
};

// The library names tried in turn: "libpcap.so.1", then Debian's soname
// of the same library, "libpcap.so.0.8". Tests set their own list (an empty
// list: no library).
void SetPcapLibraryNames(const std::vector<std::string>& names);
std::vector<std::string> PcapLibraryNames();

// Loads the library and resolves every entry point; false when the library
// or an entry point is missing. Unload frees it again.
bool LoadPcap(void*& library, PcapApi& api);
void UnloadPcap(void*& library);

// The MAC address of an interface as "xx-xx-xx-xx-xx-xx"; empty when none.
std::string InterfaceMacText(const char* interfaceName);

}  // namespace Platform
