/*
 * Checks the adapter, address table and neighbour lookup functions against what the ip tool and
 * sysfs report about the same machine. The helpers turn the tool's text into names, addresses and
 * prefix lengths, and the tests look each of them up in the enumerated lists. The namespace test
 * builds two joined network namespaces, then starts this same test program again inside one of
 * them with a filter for the child test. Device name and peer MAC reach the child through
 * environment variables, and its exit status comes back as the parent's result. Without those
 * variables the child test skips itself.
 */
#include "Base/XJNetAdapter.h"
#include "Base/XJNetAdapterAddress.h"
#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Shell(const std::string& command, int* status = nullptr)
{
    return RunShell(command, status);
}

// One address line of the ip tool, reduced to the fields that the tests compare.
struct ToolAddress {
    std::string ifname;
    bool v6 = false;
    std::string address;
    int prefix = 0;
};

// The tool shows a veth end together with its peer, as in "nva12@if3"; the enumerated adapter
// names have no such tail, so this gives "nva12". A name without '@' comes back unchanged.
std::string StripAt(const std::string& name)
{
    const size_t at = name.find('@');
    return at == std::string::npos ? name : name.substr(0, at);
}

// The addresses as the ip tool shows them: an independent view of the machine.
std::vector<ToolAddress> ToolAddresses()
{
    std::vector<ToolAddress> list;
    std::istringstream lines(Shell("ip -o addr show"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string index, name, family, cidr;
        if (!(f >> index >> name >> family >> cidr) || (family != "inet" && family != "inet6")) {
            continue;
        }
        const size_t slash = cidr.find('/');
        ToolAddress a;
        a.ifname = StripAt(name);
        a.v6 = family == "inet6";
        a.address = cidr.substr(0, slash);
        a.prefix = slash == std::string::npos ? (a.v6 ? 128 : 32) : std::atoi(cidr.c_str() + slash + 1);
        list.push_back(a);
    }
    return list;
}

std::vector<std::string> ToolInterfaces()
{
    std::vector<std::string> names;
    std::istringstream lines(Shell("ip -o link show"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string index, name;
        if (f >> index >> name) {
            // The link listing ends the name with a colon, "lo:", which the address listing does
            // not. Without removing it a plain name would never match an adapter.
            if (!name.empty() && name.back() == ':') {
                name.pop_back();
            }
            names.push_back(StripAt(name));
        }
    }
    return names;
}

// Cuts the zone from a link-local address, "fe80::1%2" to "fe80::1", because the tool prints the
// address without it.
std::string WithoutScope(const std::string& text)
{
    const size_t percent = text.find('%');
    return percent == std::string::npos ? text : text.substr(0, percent);
}

// Returns a pointer into the caller's vector, so it holds only while that vector lives and is not
// changed; nullptr when no adapter has the name.
const AdapterAddresses* FindAdapter(const std::vector<AdapterAddresses>& list, const std::string& name)
{
    for (const AdapterAddresses& a : list) {
        if (name == a.adapterName.c_str()) {
            return &a;
        }
    }
    return nullptr;
}

const AdapterInfo* FindInfo(const std::vector<AdapterInfo>& list, const std::string& name)
{
    for (const AdapterInfo& a : list) {
        if (name == a.adapterName.c_str()) {
            return &a;
        }
    }
    return nullptr;
}

// Sysfs writes "02:00:00:00:00:01" and the adapters use dashes, hence the replacement. Letters
// keep their lower case, so the comparison also fixes the case of the adapter's text. A file that
// cannot be read gives an empty string.
std::string SysfsMac(const std::string& name)
{
    std::ifstream in("/sys/class/net/" + name + "/address");
    std::string mac;
    std::getline(in, mac);
    std::replace(mac.begin(), mac.end(), ':', '-');
    return mac;
}

// Every address the system shows appears at its adapter with its prefix length.
void ExpectMatchesTool(const std::vector<AdapterAddresses>& adapters)
{
    // Works in one direction only: an enumerated address that the tool does not show goes
    // unnoticed here.
    for (const ToolAddress& t : ToolAddresses()) {
        const AdapterAddresses* a = FindAdapter(adapters, t.ifname);
        // ASSERT leaves just this helper; the test that called it is marked as failed but runs on.
        ASSERT_NE(a, nullptr) << t.ifname;
        bool found = false;
        for (const UnicastAddressEntry& u : a->unicastAddresses) {
            if (WithoutScope(u.address.c_str()) == t.address) {
                found = true;
                EXPECT_EQ(int(u.onLinkPrefixLength), t.prefix) << t.ifname << " " << t.address;
                EXPECT_EQ(int(u.family), t.v6 ? AF_INET6 : AF_INET) << t.address;
            }
        }
        EXPECT_TRUE(found) << t.ifname << " " << t.address;
    }
}

}  // namespace

TEST(XJNetAdapter, AdaptersAddressesListEveryInterfaceAndAddress)
{
    std::vector<AdapterAddresses> adapters;
    const int n = EnumAdaptersAddresses(0, 0x86, adapters);
    ASSERT_GT(n, 0);
    EXPECT_EQ(size_t(n), adapters.size());
    // The names come from the link list and not from the address list, so interfaces without an
    // address must be found as well.
    for (const std::string& name : ToolInterfaces()) {
        EXPECT_NE(FindAdapter(adapters, name), nullptr) << name;
    }
    ExpectMatchesTool(adapters);

    const AdapterAddresses* lo = FindAdapter(adapters, "lo");
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(lo->ifType, XJ_IF_TYPE_LOOPBACK);
    EXPECT_EQ(lo->operStatus, XJ_IF_OPER_STATUS_UP);
    EXPECT_GT(lo->mtu, 0u);
    EXPECT_TRUE(lo->multicastAddresses.empty());  // skipped by 0x04
    // The LUID text carries the interface index for the neighbour lookups.
    unsigned long long value = 0;
    unsigned reserved = 0, index = 0, type = 0;
    // All four numbers must be read before they are compared. Any change in the wording of the
    // text lowers the count and ends the test here.
    ASSERT_EQ(std::sscanf(lo->luidText.c_str(),
                          "Value= %llu, Info.Reserved= %u, Info.NetLuidIndex= %u, Info.IfType= %u", &value, &reserved,
                          &index, &type),
              4)
        << lo->luidText.c_str();
    EXPECT_EQ(index, lo->zoneIndices[1]);
    EXPECT_EQ(type, XJ_IF_TYPE_LOOPBACK);
    // The index sits above the lowest 24 bits of the value: index 1 adds 1 << 24 = 16777216, and
    // shifting back and masking 24 bits gives 1 again. The shift binds tighter than the mask, so
    // no parentheses are needed.
    EXPECT_EQ(value >> 24 & 0xFFFFFF, index);

    // Only one family when asked for it.
    std::vector<AdapterAddresses> v4;
    ASSERT_GT(EnumAdaptersAddresses(AF_INET, 0x86, v4), 0);
    for (const AdapterAddresses& a : v4) {
        for (const UnicastAddressEntry& u : a.unicastAddresses) {
            EXPECT_EQ(int(u.family), AF_INET) << u.address.c_str();
        }
    }
    std::vector<AdapterAddresses> v6;
    // The family may also be given as 23, which selects IPv6; the entries still come back with the
    // system's own AF_INET6. With the prefix flag set there is one prefix for each unicast
    // address.
    ASSERT_GT(EnumAdaptersAddresses(23, XJ_GAA_FLAG_INCLUDE_PREFIX, v6), 0);
    for (const AdapterAddresses& a : v6) {
        for (const UnicastAddressEntry& u : a.unicastAddresses) {
            EXPECT_EQ(int(u.family), AF_INET6) << u.address.c_str();
        }
        EXPECT_EQ(a.prefixes.size(), a.unicastAddresses.size());
    }
    // Starts with three entries to show that a call with an unsupported family empties the list
    // instead of leaving old content in it.
    std::vector<AdapterAddresses> none(3);
    EXPECT_EQ(EnumAdaptersAddresses(5, 0, none), 0);
    EXPECT_TRUE(none.empty());
}

TEST(XJNetAdapter, AdaptersInfoAndAddressTable)
{
    std::vector<AdapterInfo> infos;
    ASSERT_GT(EnumAdaptersInfo(infos), 0);
    std::vector<IpAddrRow> rows;
    ASSERT_GT(EnumIpAddrTable(rows), 0);
    for (const ToolAddress& t : ToolAddresses()) {
        // Both tables are compared by dotted IPv4 masks, so IPv6 addresses take no part.
        if (t.v6) {
            continue;
        }
        const AdapterInfo* info = FindInfo(infos, t.ifname);
        ASSERT_NE(info, nullptr) << t.ifname;
        const std::string mask = PrefixLengthToSubnetMask(unsigned(t.prefix)).c_str();
        bool listed = false;
        for (const AdapterAddressEntry& e : info->ipAddresses) {
            // An adapter can have several addresses; one entry where address and mask both match
            // is enough.
            listed |= t.address == e.address.c_str() && mask == e.mask.c_str();
        }
        EXPECT_TRUE(listed) << t.ifname << " " << t.address;
        bool row = false;
        for (const IpAddrRow& r : rows) {
            // The row must also carry the index of the same adapter, which ties the two
            // enumerations together.
            row |= t.address == r.address.c_str() && mask == r.mask.c_str() && r.index == info->index;
        }
        EXPECT_TRUE(row) << t.address;
        // No DHCP here: the lists stay empty and the leases 0.
        EXPECT_EQ(info->dhcpEnabled, 0u);
        EXPECT_TRUE(info->dhcpServers.empty());
        EXPECT_EQ(info->leaseObtained, 0);
        EXPECT_EQ(info->leaseExpires, 0);
    }
    for (const AdapterInfo& info : infos) {
        if (info.adapterName == "lo") {
            EXPECT_EQ(info.type, XJ_IF_TYPE_LOOPBACK);
            continue;
        }
        const std::string mac = SysfsMac(info.adapterName.c_str());
        // Six bytes as hex pairs with five dashes make 6 * 2 + 5 = 17 characters. Interfaces with
        // no hardware address or one of another length are not compared.
        if (mac.size() == 17) {
            EXPECT_EQ(std::string(info.macAddress.c_str()), mac) << info.adapterName.c_str();
        }
        // Without an address the list keeps the single empty entry.
        ASSERT_FALSE(info.ipAddresses.empty());
    }
}

// Runs XJNetAdapterNetnsChild inside a namespace joined to a second one by a
// veth pair, so ARP and neighbour discovery happen only on that pair.
TEST(XJNetAdapterNetns, VethPairSeenInsideNamespace)
{
    // Inside the child process this test must not build namespaces and start yet another child.
    if (std::getenv("NIVORA_NETNS_CHILD")) {
        GTEST_SKIP() << "parent side only";
    }
    // The process id keeps test runs at the same time apart. At most five digits are kept, so
    // "nva" plus id has up to 8 characters, below the 15 that Linux allows for an interface name.
    const std::string id = std::to_string(getpid() % 100000);
    const std::string nsA = "nvla" + id;
    const std::string nsB = "nvlb" + id;
    const std::string devA = "nva" + id;
    const std::string devB = "nvb" + id;
    int status = 0;
    // The first namespace also serves as the probe for permission: failing here skips the test,
    // while a failure in any later step is an error.
    AddTestNetns(nsA, &status);
    if (status != 0) {
        GTEST_SKIP() << "ip netns is not permitted here";
    }
    // Removes the namespaces on every way out, including the early return of a failed ASSERT. It
    // is set up before the second namespace is created, so the first one goes even if that step
    // fails. The veth ends vanish with their namespaces.
    struct Cleanup {
        std::string a, b;
        ~Cleanup()
        {
            Shell("ip netns del " + a);
            Shell("ip netns del " + b);
        }
    } cleanup{nsA, nsB};
    AddTestNetns(nsB, &status);
    ASSERT_EQ(status, 0);
    // The capital names are placeholders. Addresses carry nodad because an IPv6 address under
    // duplicate address detection is not usable at once.
    const char* const setup[] = {
        "ip link add name DEVA netns NSA type veth peer name DEVB netns NSB",
        "ip -n NSA link set lo up",
        "ip -n NSA addr add 10.213.7.1/24 dev DEVA",
        "ip -n NSA addr add fd00:213:7::1/64 dev DEVA nodad",
        "ip -n NSA link set DEVA up",
        "ip -n NSB addr add 10.213.7.2/24 dev DEVB",
        "ip -n NSB addr add fd00:213:7::2/64 dev DEVB nodad",
        "ip -n NSB link set DEVB up",
    };
    // Taken by value, because the placeholders are replaced in the string itself.
    for (std::string command : setup) {
        for (auto [from, to] :
             {std::pair<std::string, std::string>{"NSA", nsA}, {"NSB", nsB}, {"DEVA", devA}, {"DEVB", devB}}) {
            // Repeats until the placeholder is gone. This ends because the inserted names are
            // lower case and cannot contain a placeholder again.
            for (size_t p; (p = command.find(from)) != std::string::npos;) {
                command.replace(p, from.size(), to);
            }
        }
        Shell(command, &status);
        ASSERT_EQ(status, 0) << command;
    }
    std::string state;
    // Commands returning success do not mean that the links carry traffic yet; the child's lookups
    // need both ends up.
    ASSERT_TRUE(WaitForNetnsLinksUp({{nsA, devA}, {nsB, devB}}, &state)) << state;
    std::string peerMac = Shell("ip netns exec " + nsB + " cat /sys/class/net/" + devB + "/address");
    // Drops the newline at the end. Empty output gives npos + 1 = 0, so the whole string is erased
    // and the length check below fails.
    peerMac.erase(peerMac.find_last_not_of("\n") + 1);
    std::replace(peerMac.begin(), peerMac.end(), ':', '-');
    ASSERT_EQ(peerMac.size(), 17u);

    // readlink writes no terminating zero; the cleared buffer and the size less one provide it.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The variables set in front of the command are inherited through ip into the test program.
    // The filter limits that run to the child test.
    const std::string command = "NIVORA_NETNS_CHILD=1 NIVORA_NETNS_DEV=" + devA + " NIVORA_NETNS_PEER_MAC=" + peerMac +
                                " ip netns exec " + nsA + " " + self + " --gtest_filter=XJNetAdapterNetnsChild.* 1>&2";
    const int rc = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "child test failed, see its output above";
}

TEST(XJNetAdapterNetnsChild, AddressesAndNeighbours)
{
    const char* dev = std::getenv("NIVORA_NETNS_DEV");
    const char* peerMac = std::getenv("NIVORA_NETNS_PEER_MAC");
    if (!std::getenv("NIVORA_NETNS_CHILD") || !dev || !peerMac) {
        GTEST_SKIP() << "started by XJNetAdapterNetns inside its namespace";
    }
    std::vector<AdapterAddresses> adapters;
    // A new namespace has nothing but these two, so an exact count is possible, unlike on the
    // host.
    ASSERT_EQ(EnumAdaptersAddresses(0, 0x86, adapters), 2);  // lo and the veth end
    ExpectMatchesTool(adapters);
    const AdapterAddresses* veth = FindAdapter(adapters, dev);
    ASSERT_NE(veth, nullptr);
    EXPECT_EQ(veth->ifType, XJ_IF_TYPE_ETHERNET);
    EXPECT_EQ(std::string(veth->macAddress.c_str()), SysfsMac(dev));
    EXPECT_TRUE(veth->flags & XJ_IP_ADAPTER_IPV4_ENABLED);
    EXPECT_TRUE(veth->flags & XJ_IP_ADAPTER_IPV6_ENABLED);

    std::vector<AdapterInfo> infos;
    ASSERT_EQ(EnumAdaptersInfo(infos), 2);
    const AdapterInfo* info = FindInfo(infos, dev);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->ipAddresses.size(), 1u);
    EXPECT_EQ(std::string(info->ipAddresses[0].address.c_str()), "10.213.7.1");
    EXPECT_EQ(std::string(info->ipAddresses[0].mask.c_str()), "255.255.255.0");
    // No default route in the namespace: the one empty gateway entry.
    ASSERT_EQ(info->gateways.size(), 1u);
    EXPECT_EQ(std::string(info->gateways[0].address.c_str()), "0.0.0.0");

    XJStringA mac;
    // Starts at a value that no check expects, so a call that leaves the result unwritten is
    // noticed.
    int result = -1;
    EXPECT_TRUE(GetMacAddressByArp(mac, "10.213.7.2", "10.213.7.1", &result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(mac.c_str()), peerMac);
    // Own address: the own MAC without asking the network.
    EXPECT_TRUE(GetMacAddressByArp(mac, "10.213.7.1", nullptr, &result));
    EXPECT_EQ(std::string(mac.c_str()), SysfsMac(dev));
    // Nobody answers, and an address off every subnet.
    EXPECT_FALSE(GetMacAddressByArp(mac, "10.213.7.77", "10.213.7.1", &result));
    EXPECT_EQ(result, 67);
    EXPECT_FALSE(GetMacAddressByArp(mac, "10.99.0.1", nullptr, &result));
    EXPECT_EQ(result, 67);
    // Text that is not an address is told apart from an address that cannot be resolved: 87 here,
    // 67 for both cases above.
    EXPECT_FALSE(GetMacAddressByArp(mac, "no address", nullptr, &result));
    EXPECT_EQ(result, 87);

    // The IPv4 entry is in the table now; IPv6 is resolved on demand.
    XJStringA fromTable;
    EXPECT_TRUE(GetMacAddressFromNeighborTable(fromTable, "10.213.7.2", AF_INET, veth->luidText.c_str()));
    EXPECT_EQ(std::string(fromTable.c_str()), peerMac);
    EXPECT_TRUE(GetMacAddressFromNeighborTable(fromTable, "fd00:213:7::2", 23, veth->luidText.c_str()));
    EXPECT_EQ(std::string(fromTable.c_str()), peerMac);
    // No host has this address, so resolving on demand finds nothing and the lookup must say so.
    EXPECT_FALSE(GetMacAddressFromNeighborTable(fromTable, "fd00:213:7::99", 23, veth->luidText.c_str()));
    EXPECT_FALSE(GetMacAddressFromNeighborTable(fromTable, "not an address", AF_INET, nullptr));
}
