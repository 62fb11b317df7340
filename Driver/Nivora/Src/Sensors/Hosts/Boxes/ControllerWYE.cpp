// ControllerWYE: its model row, construction, the channel objects (hosted
// sensors and child objects), what opening resets, its own static commands
// and the hooks around set-up.
#include "Src/Sensors/Hosts/Boxes/ControllerWYE.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWGeneric.h"
#include "Src/Sensors/Hosts/Boxes/WYETables.h"

#include <cstring>

NIVORA_REGISTER_SENSOR_CLASS(68, ControllerWYE);

namespace {

// The entries match BoxModel's members by position, so a text can't be moved or dropped on its
// own. The paired lists hold channel 1 first and channel 2 second, in line with the two channels
// the constructor asks for.
const HostedSensorBox::BoxModel kWYEModel = {
    "ControllerWYE",
    "WYE",
    "c1a543ee-0d7a-41e0-84e6-c2c1aef67479",
    "WYE-BL",
    "Firmware version :       \tV%s\r\n",
    "Bootloader is active",
    "WYE in Bootloader mode returned CERR",
    5,
    true,
    {{"m_SensorInfo[ChIdx1].m_SensorName= %s (from ", "m_SensorInfo[ChIdx1].m_SerialNumber= %s (from ",
      "m_SensorInfo[ChIdx1].m_ArticleNumber= %s (from "},
     {"m_SensorInfo[ChIdx2].m_SensorName= %s (from ", "m_SensorInfo[ChIdx2].m_SerialNumber= %s (from ",
      "m_SensorInfo[ChIdx2].m_ArticleNumber= %s (from "}},
    {"RetriveSensorParameters (WYEChannel::Channel1)", "RetriveSensorParameters (WYEChannel::Channel2)"},
    {nullptr, "SP_OutputWYEValue_ETH", "SP_OutputWYEValue_USB"},
    "Get_OutputScale_USB",
    "ControllerWYE::GetOutputScaleUSB",
    false,
};

}  // namespace

ControllerWYE::ControllerWYE(XJLogFileList& parentLogs) : HostedSensorBox(parentLogs, 2, kWYEModel, kKindCount)
{
    // An atomic member without an initialiser has no defined value to rely on, hence the explicit
    // stores. Mode 0 is neither sensor (1) nor encoder (2), so CheckSensorInst gives both channels
    // a WYENoSensor until a command brings another mode.
    for (auto& mode : m_ChannelMode) {
        mode.store(0);
    }
    for (auto& value : m_ValInFrame) {
        value.store(0);
    }
    // BuildBoxText sends these words and InterpretBoxAnswer reads answers against
    // WYETables::kFilterMode. Filling one from the other keeps a mode number the same in both
    // directions. The pointers are copied, not the texts.
    for (int32 f = 0; f < FilterCount; ++f) {
        m_sFilterModes[f] = WYETables::kFilterMode.entries[f];
    }
}

// --- channel objects ---------------------------------------------------------

ZKSensor* ControllerWYE::PlaceObject(int32 place) const
{
    // Places run from 0 to 2; any other number gives null, so the -1 of PlaceOfKind may be passed
    // straight in. The atomic load yields a plain pointer that does not keep the object alive:
    // RemovePlaceObject must not run while a caller still uses it.
    return place >= 0 && place <= ChWYE ? m_SensorInst[place].load() : nullptr;
}

ControllerWYE::WYECalc* ControllerWYE::Calc() const
{
    // Null both when the place is empty and when it holds another class, since dynamic_cast passes
    // null through. Callers test the result before touching the range.
    return dynamic_cast<WYECalc*>(PlaceObject(ChWYE));
}

int32 ControllerWYE::ValInFrame(int32 kind) const
{
    // An invalid kind reads 0, while a stored -1 stands for a kind without a position. The result
    // has a meaning only for kinds 0 to 20.
    return kind >= 0 && kind < kKindCount ? m_ValInFrame[kind].load() : 0;
}

// Maps an output kind to the object that converts it: kind 2 or 13 gives ChIdx1, 5 or 16 gives
// ChIdx2, 9 or 19 gives ChWYE, and 21 gives -1. The ranges cover 0 to 20 without overlap and must
// stay in step with the ones RetriveSensorParameters fills.
int32 ControllerWYE::PlaceOfKind(int32 kind)
{
    if ((kind >= 0 && kind <= 3) || (kind >= 12 && kind <= 14)) {
        return ChIdx1;
    }
    if ((kind >= 4 && kind <= 7) || (kind >= 15 && kind <= 17)) {
        return ChIdx2;
    }
    if ((kind >= 8 && kind <= 11) || (kind >= 18 && kind <= 20)) {
        return ChWYE;
    }
    return -1;
}

// Creates the object but does not store it: the caller puts it into m_SensorInst and from then on
// RemovePlaceObject deletes it. Names must match exactly; an unknown one gives null and sets no
// error, which is left to CheckSensorInst.
ZKSensor* ControllerWYE::MakeChild(const XJStringA& name)
{
    WYEChannelHelper* child = nullptr;
    // The child starts with the data output the unit has at this moment, or 0 for a WYENoSensor.
    // For the calculation object DataOutputApplied renews it when the output changes.
    int32 output = m_DataOutInterface.load();
    if (name == "WYECalc") {
        child = new WYECalc(GetSensorLogs());
    } else if (name == "WYEEncoder") {
        child = new WYEEncoder(GetSensorLogs());
    } else if (name == "WYENoSensor") {
        child = new WYENoSensor(GetSensorLogs());
        output = 0;
    } else {
        return nullptr;
    }
    // These are copies taken now. InitAfterOpen copies them again, so that children made before
    // opening get the settings valid by then.
    child->m_ScaleErrorValues = m_ScaleErrorValues;
    child->m_FixedErrorValue = m_FixedErrorValue;
    child->m_DataOutInterface.store(output);
    return child;
}

void ControllerWYE::RemovePlaceObject(int32 place, ParamExchange* answers)
{
    // CheckSensorInst calls this with the lock already held, so the lock has to allow nested entry
    // by the same thread. There is no return before the release at the end; one added in between
    // would leave the exchange locked.
    LockCommandExchange(true);
    ZKSensor* old = PlaceObject(place);
    if (old && !IsHostedSensor(old)) {
        // Never handed out: no handle can reach it.
        m_SensorInst[place].store(nullptr);
        // The place is cleared before this deletion, so PlaceObject can't hand out a pointer to an
        // object that is being destroyed.
        CloseAndDeleteSensor(old);
    } else if (old && place != ChWYE) {
        // A hosted sensor may still be in use through its handle, so it is retired instead of
        // deleted. Close passes null for answers.
        RetireHostedSensor(place, answers);
    }
    LockCommandExchange(false);
}

ERR_CODE ControllerWYE::CheckSensorInst(int32 channel, ParamExchange* params)
{
    // One exchange serves both ways: SA_Sensor is read from it and a retired object is named in
    // it. With null the place gets its default child.
    return CheckSensorInst(channel, params, params);
}

// Finds the wanted class name, keeps the present object if it already has that name, and otherwise
// removes it and makes a new one. On failure the default child takes the place and the error is
// still returned, so a caller can meet an error and a filled place together.
ERR_CODE ControllerWYE::CheckSensorInst(int32 channel, ParamExchange* info, ParamExchange* answers)
{
    static const char* const kLocation = "ControllerWYE::CheckSensorInst";
    // Checked before anything is indexed: the channel selects an entry of m_ChannelMode and of
    // m_SensorInst below.
    if (channel < ChIdx1 || channel > ChWYE) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "No such channel");
    }
    XJStringA wanted;
    if (info) {
        info->ExtractParameter("SA_Sensor", wanted, m_SensorErrorMsg, true);
    }
    XJStringA fallback("WYECalc");
    // m_ChannelMode has two entries, so the unit's own place must not index it. Mode 2 falls back
    // to WYEEncoder; modes 0 and 1 both fall back to WYENoSensor, because a channel in sensor mode
    // needs a sensor name before a real object can be made.
    if (channel != ChWYE) {
        fallback = m_ChannelMode[channel].load() == 2 ? "WYEEncoder" : "WYENoSensor";
    }
    if (wanted.IsEmpty()) {
        wanted = fallback;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, channel= %d, sensorName=%s",
                     static_cast<void*>(this), int(channel), wanted.c_str());

    LockCommandExchange(true);
    // Releases the lock on every way out of the function, the early return for an unchanged object
    // included.
    struct Unlock {
        ControllerWYE& box;
        ~Unlock() { box.LockCommandExchange(false); }
    } unlock{*this};

    ZKSensor* current = PlaceObject(channel);
    // The comparison is exact. When the same sensor is reported again its object stays, and with
    // it the settings it holds and the handle to it.
    if (current && std::strcmp(current->SensorTypeName(), wanted.c_str()) != 0) {
        RemovePlaceObject(channel, answers);
        current = nullptr;
    }
    if (current) {
        return VerifyNoSensorError();
    }
    // The prefix WYE is reserved for child objects. "WYEEncoder" goes to MakeChild, another name
    // on a channel goes to the hosted path, and a WYE name MakeChild doesn't know ends in the
    // error below. On ChWYE no hosted sensor is made, whatever the name.
    if (std::strncmp(wanted.c_str(), "WYE", 3) != 0 && channel != ChWYE) {
        // A real sensor: created and opened on the unit's relay.
        HostedSensorBox::CheckSensorInst(channel, wanted, nullptr);
    } else if (ZKSensor* child = MakeChild(wanted)) {
        m_SensorInst[channel].store(child);
    } else {
        m_SensorErrorMsg.SetError(
            ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
            XJStringA::FormatS("Sensor instance '%s' cannot be created by Nivora", wanted.c_str()));
    }
    if (!PlaceObject(channel)) {
        // A sensor that could not be made or opened gives way to the
        // channel's default child (its error stands): the place never
        // stays empty, and the next scan tries again.
        if (ZKSensor* child = MakeChild(fallback)) {
            // The fallback is one of the three names MakeChild knows, so this fills the place.
            m_SensorInst[channel].store(child);
        }
    }
    // The result of the hosted creation is not looked at where it is called; its error is picked
    // up here, after the place has been filled.
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__, "CheckSensorInst (channel, params)");
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, return VerifyNoSensorError()");
    return VerifyNoSensorError();
}

void ControllerWYE::AddHostedOpenParams(int32 channel, ParamExchange& open)
{
    // The send function receives a carrier but no channel number, so each channel needs a function
    // of its own. The pointer travels as an integer and has to be cast back to
    // HWGenericSendFunction before it is called.
    const HWGenericSendFunction send = channel == 0 ? &SendFunctionChannel1 : &SendFunctionChannel2;
    open.SetParameter("IP_SendFunction", reinterpret_cast<ptr_t>(send), true);
}

int32 ControllerWYE::SendFunctionChannel1(HWSensorHooks* carrier, ParamExchange& params, const void* data, int32 length)
{
    // The carrier is known by its base type only. Null or an object of another class fails the
    // cast and is answered with an error code instead of a call.
    ControllerWYE* unit = dynamic_cast<ControllerWYE*>(carrier);
    return unit ? unit->SendCmdToSensor(0, params, data, length) : ERR_FUNCTION_NOT_SUPPORTED;
}

int32 ControllerWYE::SendFunctionChannel2(HWSensorHooks* carrier, ParamExchange& params, const void* data, int32 length)
{
    ControllerWYE* unit = dynamic_cast<ControllerWYE*>(carrier);
    return unit ? unit->SendCmdToSensor(1, params, data, length) : ERR_FUNCTION_NOT_SUPPORTED;
}

// Fills m_ValInFrame for one place: for each of its output kinds, the value index to use when
// asking the place's object. It must run after the object has changed, otherwise the indexes
// describe the previous one. With an empty place the entries stay as they were.
void ControllerWYE::RetriveSensorParameters(int32 channel)
{
    static const char* const kLocation = "ControllerWYE::RetriveSensorParameters";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, channel= %d",
                     static_cast<void*>(this), int(channel));
    ZKSensor* object = PlaceObject(channel);
    if (!object) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, m_SensorInst[%d]==nullptr", int(channel));
        return;
    }
    if (channel == ChWYE) {
        // Child objects take the output kind itself as value index, so kinds 8 to 11 map to
        // themselves. Kinds 18 to 20 are converted like kind 8.
        for (int32 k = 8; k <= 11; ++k) {
            m_ValInFrame[k].store(k);
        }
        for (int32 k = 18; k <= 20; ++k) {
            m_ValInFrame[k].store(8);
        }
    } else {
        const int32 first = channel == ChIdx1 ? 0 : 4;
        const int32 stats = channel == ChIdx1 ? 12 : 15;
        // The start values suit a child object, which uses the kind as index: channel 2 gets 4, 5,
        // 6, 7. A hosted sensor replaces them with positions in its own frame.
        int32 v[4] = {first, first + 1, first + 2, first + 3};
        if (IsHostedSensor(object)) {
            v[0] = object->FirstOutputOfKind0();
            v[1] = object->FirstOutputNotOfKind0();
            v[2] = object->FirstOutputOfKind2();  // shutter
            v[3] = object->FirstOutputOfKind1();  // intensity
            // The first output that is not of kind 0 may turn out to be the shutter or the
            // intensity, which have entries of their own. Positions 0, 2, 2, 3 therefore become 0,
            // -1, 2, 3, so that one output is not listed under two kinds.
            if (v[1] == v[2] || v[1] == v[3]) {
                v[1] = -1;
            }
        }
        for (int32 i = 0; i < 4; ++i) {
            m_ValInFrame[first + i].store(v[i]);
        }
        // These three kinds are converted like the channel's first one: 12 to 14 take the entry of
        // kind 0, 15 to 17 that of kind 4.
        for (int32 k = stats; k < stats + 3; ++k) {
            m_ValInFrame[k].store(v[0]);
        }
    }
    int32 f[12];
    // Twelve entries are enough for the trace, as kinds 12 to 20 repeat the entries of kinds 0, 4
    // and 8.
    for (int32 k = 0; k < 12; ++k) {
        f[k] = m_ValInFrame[k].load();
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Leave, m_ValInFrame= %d/%d/%d/%d %d/%d/%d/%d %d/%d/%d/%d", f[0], f[1], f[2], f[3], f[4], f[5],
                     f[6], f[7], f[8], f[9], f[10], f[11]);
}

// --- opening -------------------------------------------------------------------

void ControllerWYE::ResetBeforeOpen()
{
    // Clears positions left from an earlier opening; -1 marks a kind without one.
    for (auto& value : m_ValInFrame) {
        value.store(-1);
    }
    for (int32 place = ChIdx1; place <= ChWYE; ++place) {
        // Without parameters each place returns to its default child. A hosted sensor still there
        // has another class name and is therefore removed first.
        CheckSensorInst(place, nullptr);
    }
    // CheckSensorInst keeps an existing WYECalc, so its range from an earlier opening would
    // otherwise survive.
    if (WYECalc* calc = Calc()) {
        calc->m_RangeMin.store(0.0);
        calc->m_RangeMax.store(0.0);
    }
    // The layout of the unit's own values is fixed and can be entered now. The channels' kinds
    // stay at -1 until RetriveSensorParameters runs for them.
    RetriveSensorParameters(ChWYE);
}

ERR_CODE ControllerWYE::InitAfterOpen(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ControllerWYE::InitAfterOpen";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    // Hosted sensors are included here, not just children. It is done before the base class
    // continues, so the objects already carry the unit's error settings when it runs.
    for (int32 place = ChIdx1; place <= ChWYE; ++place) {
        if (ZKSensor* object = PlaceObject(place)) {
            object->m_ScaleErrorValues = m_ScaleErrorValues;
            object->m_FixedErrorValue = m_FixedErrorValue;
        }
    }
    return HostedSensorBox::InitAfterOpen(params, specialTimeout);
}

ZKSensor* ControllerWYE::ChannelSensor(int32 channel) const
{
    ZKSensor* object = PlaceObject(channel);
    // A child object is reported as null, the same as an empty place, so callers can treat any
    // result other than null as a real sensor.
    return channel != ChWYE && IsHostedSensor(object) ? object : nullptr;
}

void ControllerWYE::ReleaseChannelObjects(ParamExchange& answers)
{
    // The unit's calculation object is left in place here; Close removes it.
    for (int32 channel = ChIdx1; channel <= ChIdx2; ++channel) {
        RemovePlaceObject(channel, &answers);
    }
}

ERR_CODE ControllerWYE::Close()
{
    // Children go at once; hosted sensors wait for their handles.
    for (int32 place = ChIdx1; place <= ChWYE; ++place) {
        // This includes the calculation object, so Calc() gives null from here until
        // ResetBeforeOpen makes a new one.
        RemovePlaceObject(place, nullptr);
    }
    return HostedSensorBox::Close();
}

// --- driver-level commands -------------------------------------------------------

ERR_CODE ControllerWYE::CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    if (command == "Finish_USBReconnect") {
        bool inside = false;
        SHOW_SENSOR_ERROR(params.ExtractParameter("CP_InsideFirmwareUpdate", inside, m_SensorErrorMsg, false));
        // Without the firmware-update flag the command takes the general path below, like any
        // other.
        if (inside) {
            return FinishUSBReconnect(params);
        }
    }
    return SensorVQ::CheckStaticCommand(params, command, specialTimeout);
}

ERR_CODE ControllerWYE::IsSyncModeActive(ParamExchange& params, double* specialTimeout)
{
    // -1 means that the mode is not known yet, and the unit is asked. Later calls use the stored
    // value and send nothing.
    if (m_SyncMode.load() == -1) {
        ParamExchange local{XJStringA("Get_SyncMode")};
        const ERR_CODE r = CallSensorCmd("ControllerWYE::IsSyncModeActive", params, local, specialTimeout);
        if (r != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmd (__CLASS_FUNC__, paramOut, localParamsIn, specialTimeout)");
        }
    }
    // Read again, because the query above may have changed it. Modes 0 and 1 are reported as they
    // are with active 0; 2 to 5 are merged into mode 3 with active 1. For example 4 gives active 1
    // and mode 3, while a value still at -1 gives active 0 and mode -1.
    const int32 sync = m_SyncMode.load();
    int32 active = 0;
    int32 mode = -1;
    if (sync == 0 || sync == 1) {
        mode = sync;
    } else if (sync >= 2 && sync <= 5) {
        active = 1;
        mode = 3;
    }
    params.SetParameter("CA_SyncModeActive", active, true);
    params.SetParameter("CA_SyncMode", mode, true);
    return VerifyNoSensorError();
}

ERR_CODE ControllerWYE::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("TCPIP\r\nUSB"), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceUSB", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 80000.0, false);
    return SensorVQ::GetSensorProperties(params);
}

// The channels' objects and the retired ones are the helper's; the unit's
// own value object is the third place.
void ControllerWYE::AddSensorLogFile(XJLogFileList& logList, bool leaveOwnList)
{
    if (ZKSensor* calc = PlaceObject(ChWYE)) {
        calc->AddSensorLogFile(logList, false);
    }
    HostedSensorBox::AddSensorLogFile(logList, leaveOwnList);
}

void ControllerWYE::RemoveSensorLogFile(XJLogFileList& logList, bool leaveOwnList)
{
    if (ZKSensor* calc = PlaceObject(ChWYE)) {
        calc->RemoveSensorLogFile(logList, false);
    }
    HostedSensorBox::RemoveSensorLogFile(logList, leaveOwnList);
}
