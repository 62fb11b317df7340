// Interface selection: the IP_Interface names, the interface each kind
// creates, the link categories and the default interface parameters.
#include "Src/Core/ZKSensor.h"

#include "Src/Core/SensorTypeTable.h"

#include "Base/XJExactTime.h"

#include "Src/Interfaces/HWGeneric.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Interfaces/HWRS232.h"

#if __has_include("Src/Interfaces/HWTCPIP.h")
#include "Src/Interfaces/HWTCPIP.h"
// Defined when the header is present in the build. BuiltInMaker compiles the matching case under
// this macro, so without it the kind keeps its name and index but has no built-in class.
#define NIVORA_HAVE_HWTCPIP 1
#endif
#if __has_include("Src/Interfaces/HWWinUSB.h")
#include "Src/Interfaces/HWWinUSB.h"
#define NIVORA_HAVE_HWWINUSB 1
#endif
#if __has_include("Src/Interfaces/HWQJ8669.h")
#include "Src/Interfaces/HWQJ8669.h"
#define NIVORA_HAVE_HWQJ8669 1
#endif
#if __has_include("Src/Interfaces/HWQJ8662.h")
#include "Src/Interfaces/HWQJ8662.h"
#define NIVORA_HAVE_HWQJ8662 1
#endif
#if __has_include("Src/Interfaces/HWQJ8669_USB.h")
#include "Src/Interfaces/HWQJ8669_USB.h"
#define NIVORA_HAVE_HWQJ8669_USB 1
#endif
#if __has_include("Src/Interfaces/HWQJ8662_Eth.h")
#include "Src/Interfaces/HWQJ8662_Eth.h"
#define NIVORA_HAVE_HWQJ8662_ETH 1
#endif

#include <atomic>
#include <cstring>
#include <new>

namespace {

struct InterfaceKind {
    const char* name;
    // Link category, not the kind index. SetHWParam picks its defaults by it: 1 and 3 get serial
    // settings, 2 and 3 get network ports.
    int32 localType;
};

// Index = m_InterfaceType.
const InterfaceKind kInterfaceKinds[] = {
    {"None", 0},       {"RS232", 1},  {"QJ8669", 1}, {"TCP/IP", 2},     {"VoziviZ_IVE", 4},
    {"USBIO", 4},      {"QJ8662", 1}, {"WinUSB", 4}, {"QJ8669_USB", 1}, {"Generic", 0},
    {"QJ8662_ETH", 3}, {"R-Pak", 5},  {"WYE", 6},
};
// Taken from the table, so g_ReplacedMakers and the range checks grow with a new row. Rows must
// keep their places, because the switches below use the row index as a literal.
constexpr int32 kInterfaceKindCount = int32(sizeof(kInterfaceKinds) / sizeof(kInterfaceKinds[0]));

template <class T>
HWInterface* Make(HWSensorHooks* owner, XJLogFileList& logs)
{
    // The nothrow form turns an allocation failure into null, which AllocHWInterface reports
    // through its error object.
    return new (std::nothrow) T(owner, logs);
}

// The class each kind creates; null: none (refused).
ZKSensor::HWInterfaceMaker BuiltInMaker(int32 type)
{
    switch (type) {
    case 1:
        return &Make<HWRS232>;
#ifdef NIVORA_HAVE_HWQJ8669
    case 2:
        return &Make<HWQJ8669>;
#endif
#ifdef NIVORA_HAVE_HWTCPIP
    case 3:
        return &Make<HWTCPIP>;
#endif
#ifdef NIVORA_HAVE_HWQJ8662
    case 6:
        return &Make<HWQJ8662>;
#endif
#ifdef NIVORA_HAVE_HWWINUSB
    // "USBIO": the USB controller's own device, reached like a WinUSB one.
    case 5:
    case 7:
        return &Make<HWWinUSB>;
#endif
#ifdef NIVORA_HAVE_HWQJ8669_USB
    case 8:
        return &Make<HWQJ8669_USB>;
#endif
#ifdef NIVORA_HAVE_HWQJ8662_ETH
    case 10:
        return &Make<HWQJ8662_Eth>;
#endif
    case 9:
    case 11:
    case 12:
        // The generic channel, also the relay of a controller box or unit.
        return &Make<HWGeneric>;
    default:
        return nullptr;
    }
}

// Kinds that create an interface object at all.
bool KindCreatesInterface(int32 type)
{
    // Independent of the headers in the build, unlike BuiltInMaker. Indexes 0 ("None") and 4
    // ("VoziviZ_IVE") answer false, so a maker registered for them is stored but not used.
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        return true;
    default:
        return false;
    }
}

// One slot per kind, shared by all sensors of the process. Null, the start value, means the
// built-in maker is used.
std::atomic<ZKSensor::HWInterfaceMaker> g_ReplacedMakers[kInterfaceKindCount];

}  // namespace

// Compares case-sensitively, so "rs232" is not found. The result 0 stands for null, for an unknown
// name and for "None" alike; callers cannot tell them apart.
int32 ZKSensor::InterfaceIndexFromName(const char* name)
{
    if (!name) {
        return 0;
    }
    for (int32 i = 0; i < kInterfaceKindCount; ++i) {
        if (std::strcmp(kInterfaceKinds[i].name, name) == 0) {
            return i;
        }
    }
    return 0;
}

const char* ZKSensor::InterfaceNameFromIndex(int32 index)
{
    return index >= 0 && index < kInterfaceKindCount ? kInterfaceKinds[index].name : nullptr;
}

// Returns the maker that was set before, so a caller can put it back later; passing null returns
// the kind to its built-in class. A null result also comes from an index out of range. Interfaces
// that already exist are not touched.
ZKSensor::HWInterfaceMaker ZKSensor::SetHWInterfaceMaker(int32 interfaceType, HWInterfaceMaker maker)
{
    if (interfaceType < 0 || interfaceType >= kInterfaceKindCount) {
        return nullptr;
    }
    return g_ReplacedMakers[interfaceType].exchange(maker);
}

bool ZKSensor::CreatesHWInterface(int32 interfaceType)
{
    // The range test has to come first, since the index goes into g_ReplacedMakers below. A
    // replaced maker is enough for a kind whose built-in class is not in the build.
    if (interfaceType < 0 || interfaceType >= kInterfaceKindCount || !KindCreatesInterface(interfaceType)) {
        return false;
    }
    return g_ReplacedMakers[interfaceType].load() != nullptr || BuiltInMaker(interfaceType) != nullptr;
}

ERR_CODE ZKSensor::SelectHWInterface(const XJStringA& interfaceName)
{
    static const char* const kLocation = "ZKSensor::SelectHWInterface";
    // Cleared before anything is checked, so a failed selection leaves no interface selected
    // rather than the previous one. "None" has index 0 and is therefore answered like an unknown
    // name.
    m_InterfaceType = 0;
    const int32 index = InterfaceIndexFromName(interfaceName.c_str());
    if (index == 0) {
        XJStringA text;
        text.Format("Interface '%s' does not exist!", interfaceName.c_str());
        return m_SensorErrorMsg.SetError(ERR_INTERFACE_NOT_SUPPORTED, kLocation, text);
    }
    m_InterfaceType = index;
    if (!IsInterfaceSupported(0)) {
        // A refused kind stays unselected.
        m_InterfaceType = 0;
        XJStringA text;
        text.Format("Interface '%s' is not supported for this sensor!", interfaceName.c_str());
        return m_SensorErrorMsg.SetError(ERR_INTERFACE_NOT_SUPPORTED, kLocation, text);
    }
    return VerifyNoSensorError();
}

// Creates the object but does not enter it in m_hwIf; the caller receives the pointer. A kind
// without an interface gives ERR_INTERFACE_NOT_SUPPORTED, a maker that is absent or returns null
// gives ERR_CANNOT_CREATE_INTERFACE. With a null err the null result is the only sign of failure.
HWInterface* ZKSensor::AllocHWInterface(int32 interfaceType, ErrorMsg* err, const char* errText)
{
    static const char* const kLocation = "ZKSensor::AllocHWInterface";
    const char* text = errText ? errText : "";
    if (!KindCreatesInterface(interfaceType)) {
        if (err) {
            err->SetError(ERR_INTERFACE_NOT_SUPPORTED, kLocation, text);
        }
        return nullptr;
    }
    // Read once into a local, so that a concurrent SetHWInterfaceMaker cannot change it between
    // the test and the call.
    HWInterfaceMaker maker = g_ReplacedMakers[interfaceType].load();
    if (!maker) {
        maker = BuiltInMaker(interfaceType);
    }
    HWInterface* hw = maker ? maker(this, *m_SensorLogs) : nullptr;
    // An error already present in err is kept, as it may be more specific than this one.
    if (!hw && err && !err->HasError()) {
        err->SetError(ERR_CANNOT_CREATE_INTERFACE, kLocation, text);
    }
    if (hw) {
        // Handed over here because SetAbortEvent reaches only interfaces already held in m_hwIf.
        hw->SetAbortEvent(m_AbortEvent.load());
    }
    return hw;
}

void ZKSensor::SetAbortEvent(XJEvent* event)
{
    // Stored before the slots are walked, so an interface created from now on picks up the new
    // event as well. Only the pointer is kept: the event must live until another one, or null, is
    // set.
    m_AbortEvent.store(event);
    for (std::atomic<HWInterface*>& slot : m_hwIf) {
        if (HWInterface* hw = slot.load()) {
            hw->SetAbortEvent(event);
        }
    }
}

bool ZKSensor::AbortRequested() const
{
    XJEvent* abort = m_AbortEvent.load();
    return abort && abort->IsSignalled();
}

// True means the full time has passed; an abort or a lost link gives false. Callers must take
// false as a reason to stop waiting.
bool ZKSensor::PauseMs(double ms)
{
    // Nothing a pause waits for comes over a lost link: it ends at once,
    // as an abort ends it.
    if (m_LostConnectionText.load()) {
        return false;
    }
    // Without a link event there is only the abort event to watch during the pause.
    if (!m_LinkLostEvent.IsCreated()) {
        return SleepMsOrAbort(ms, m_AbortEvent.load());
    }
    // A negative time is raised to 0 below. Cast directly, -1 would become 4294967295 ms, a wait
    // of about 49 days.
    const int64 whole = XJExactTimeDetail::SleepMsToWhole(ms);
    bool aborted = false;
    const uint32 result = XJEvent::WaitUnlessAborted(m_LinkLostEvent.GetHandle(), m_AbortEvent.load(),
                                                     whole < 0 ? 0 : uint32(whole), &aborted);
    // Running into the timeout is the normal end here; a signalled link event gives another
    // result.
    return result == Platform::kWaitTimeout && !aborted;
}

int32 ZKSensor::LocalInterfaceType()
{
    // The -1 matches none of the categories tested in SetHWParam, so an invalid index brings no
    // serial or port defaults.
    if (m_InterfaceType < 0 || m_InterfaceType >= kInterfaceKindCount) {
        return -1;
    }
    return kInterfaceKinds[m_InterfaceType].localType;
}

int32 ZKSensor::RemoteInterfaceType()
{
    const int32 local = LocalInterfaceType();
    // Categories 3, 5 and 6 have a serial link at the far end: "R-Pak" is 5 locally and 1
    // remotely. Others, -1 included, pass through unchanged.
    return local == 3 || local == 5 || local == 6 ? 1 : local;
}

// Fills in what the caller left open: false as the last argument marks a default, true a value
// that replaces an existing one.
void ZKSensor::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    params.SetParameter("IP_RingBufferSize", int32_t(1048576), false);
    if (HWInterfaceType(0) == 1) {
        params.SetParameter("IP_TimerResolution", int32_t(0), false);
    }
    const int32 local = LocalInterfaceType();
    const int32 type = SensorType();
    if ((local == 1 || local == 3) && type != SensorTypeCode::kPCICardQJ8669 &&
        type != SensorTypeCode::kPCICardQJ8662 && type != SensorTypeCode::kUSBAdapterQJ8669 &&
        type != SensorTypeCode::kEthAdapterQJ8662) {
        // All five lists are fetched before the first serial value is set, so a sensor with one
        // empty list does not end up with a partial set. The first entry of each list is the
        // default.
        const int32* first[SERIAL_LIST_COUNT];
        for (int i = 0; i < SERIAL_LIST_COUNT; ++i) {
            int32 count = 0;
            first[i] = SupportedSerialList(SerialDefaultList(i), count);
            if (count <= 0) {
                // A class that lists no settings leaves all of them to the caller.
                return;
            }
        }
        params.SetParameter("IP_Baudrate", int32_t(*first[SERIAL_BAUDRATES]), false);
        params.SetParameter("IP_ByteSize", int32_t(*first[SERIAL_BYTESIZES]), false);
        params.SetParameter("IP_Parity", int32_t(*first[SERIAL_PARITIES]), false);
        params.SetParameter("IP_Stopbits", int32_t(*first[SERIAL_STOPBITS]), false);
        params.SetParameter("IP_SensorAddress", int32_t(*first[SERIAL_SENSORADDRESSES]), false);
        params.SetParameter("IP_ReadTimeout", 8.0, false);
        // A bad value is the interface's to report when it applies it.
        ErrorMsg dropped;
        int32_t baudrate = 0;
        // Reads back the rate now in force, whether given or defaulted. From 1000000 up, the
        // sensor's real rate may differ from the nominal one: it is rounded to a whole number
        // (1499999.6 becomes 1500000) and passed on only if it differs.
        if (params.ExtractParameter("IP_Baudrate", baudrate, dropped, false) && baudrate >= 1000000) {
            const int32 real = int32(RealSensorBaudrate(baudrate) + 0.5);
            if (real != baudrate) {
                params.SetParameter("IP_RealSensorBaudrate", int32_t(real), false);
            }
        }
    }
    if (local == 2 || local == 3) {
        HWInterface* cmd = m_hwIf[0].load();
        HWInterface* data = DataHWDevForParams();
        // Tested before the data interface. If one interface serves both purposes it counts as the
        // command interface and gets port 23.
        if (hwInterface && hwInterface == cmd) {
            params.SetParameter("IP_RemotePort", int32_t(23), false);
        } else if (hwInterface && hwInterface == data && data != cmd) {
            // IP_DataPort, 1024 if not given, replaces any IP_RemotePort, because that parameter
            // may hold the command port.
            const int32 dataPort = params.ExtractParameterInt("IP_DataPort", 1024, 0, 65535, m_SensorErrorMsg);
            params.SetParameter("IP_RemotePort", int32_t(dataPort), true);
            params.SetParameter("IP_TCPKeepAlive", int32_t(1), false);
        }
    }
}

// Converts the baud rate of the data interface to characters per second: 115200 baud at 10 bits
// per character gives 11520. Without an interface, or with 0 bits, the result is 0.
double ZKSensor::DataLinkByteRate(double* baudrate, int32* bitsPerCharacter)
{
    HWInterface* hw = DataHWDevForParams();
    const double rate = hw ? double(hw->GetBaudrate()) : 0.0;
    const int32 bits = hw ? int32(hw->GetBitsPerCharacter()) : 0;
    if (baudrate) {
        *baudrate = rate;
    }
    if (bitsPerCharacter) {
        *bitsPerCharacter = bits;
    }
    return bits > 0 ? rate / double(bits) : 0.0;
}

const int32* ZKSensor::SupportedSerialList(SerialDefaultList list, int32& count) const
{
    // Lists set on this object go before those of the type table.
    if (m_SerialDefaultsCount[list] > 0) {
        count = m_SerialDefaultsCount[list];
        return m_SerialDefaults[list];
    }
    // SensorType() reads no state of the object.
    const SensorTypeInfo* info = FindSensorTypeInfo(const_cast<ZKSensor*>(this)->SensorType());
    if (info && info->line) {
        // The order must follow SerialDefaultList, since list is the index. Baud rates belong to
        // the type's own row, the other four to its line entry.
        const SensorSerialList* rowLists[SERIAL_LIST_COUNT] = {&info->baudrates, &info->line->byteSizes,
                                                               &info->line->parities, &info->line->stopbits,
                                                               &info->line->addresses};
        const SensorSerialList& row = *rowLists[list];
        if (row.values && row.count > 0) {
            count = row.count;
            return row.values;
        }
    }
    // With count 0 the returned pointer must not be read; callers have to check count first.
    count = 0;
    return m_SerialDefaults[list];
}

XJStringA ZKSensor::SupportedBaudratesText() const
{
    int32 count = 0;
    const int32* rates = GetSupportedBaudrates(count);
    XJStringA text;
    for (int32 i = 0; i < count; ++i) {
        // One rate per line with no line break at the end; no rates give an empty text.
        text.FormatAppend(i == 0 ? "%d" : "\r\n%d", int(rates[i]));
    }
    return text;
}

const int32* ZKSensor::GetSupportedBaudrates(int32& count) const
{
    return SupportedSerialList(SERIAL_BAUDRATES, count);
}

const int32* ZKSensor::GetSupportedByteSizes(int32& count) const
{
    return SupportedSerialList(SERIAL_BYTESIZES, count);
}

const int32* ZKSensor::GetSupportedParities(int32& count) const
{
    return SupportedSerialList(SERIAL_PARITIES, count);
}

const int32* ZKSensor::GetSupportedStopbits(int32& count) const
{
    return SupportedSerialList(SERIAL_STOPBITS, count);
}

const int32* ZKSensor::GetSupportedSensorAddresses(int32& count) const
{
    return SupportedSerialList(SERIAL_SENSORADDRESSES, count);
}
