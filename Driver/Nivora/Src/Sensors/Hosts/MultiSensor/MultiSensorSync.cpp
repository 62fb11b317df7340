// Choosing how the members' frames belong together, the start of
// synchronised acquisition, and the questions asked of every member.
#include "Src/Sensors/Hosts/MultiSensor/MultiSensor.h"

#include "Src/Drivers/QJ8662_EthDrv.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Interfaces/HWQJ8662_Eth.h"
#include "Src/Sensors/Adapters/EthAdapter/EthAdapterQJ8662.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// Puts the group into a synchronisation mode and restarts acquisition with emptied buffers. The
// mode setters record their choice in m_GroupSyncMode and end in SyncStart, which collects the
// adapter drivers behind the members and runs SyncStartMembers inside their reading holds. Driver
// synchronisation first turns members into card channel numbers and sends commands to
// m_FirstHWIfInst: the master goes out before the latch sources, because the first step shortens
// the channel list the second one works on. m_SensorInst may contain empty slots, so loops over it
// test each entry.
ERR_CODE MultiSensor::SyncStart()
{
    // The members on an adapter get their values from the adapter driver's
    // read thread, which hands every channel its part of one read pass in
    // turn: it rests while the members are emptied and started again, or a
    // pass half handed over would leave some members a frame ahead.
    std::vector<std::pair<QJ8662_EthDrv*, std::vector<int>>> adapters;
    for (ZKSensor* member : m_SensorInst) {
        HWQJ8662_Eth* eth = member ? dynamic_cast<HWQJ8662_Eth*>(member->DataHWDev()) : nullptr;
        // A member counts as an adapter member only if its interface is of the adapter type, has a
        // channel assigned and has a driver; the others are still restarted, but without a hold.
        QJ8662_EthDrv* driver = eth && eth->GetChannelNumber() != HWQJ8662_Eth::kNoChannel ? eth->GetDriver() : nullptr;
        if (!driver) {
            continue;
        }
        // One entry per driver, however many members share it: members on driver A channels 0 and
        // 2 and on driver B channel 1 give {A, {0, 2}} and {B, {1}}. Each driver is thus held once
        // and gets its channels in a single ClearChannels call.
        auto at = std::find_if(adapters.begin(), adapters.end(), [driver](const auto& a) { return a.first == driver; });
        if (at == adapters.end()) {
            adapters.push_back({driver, {}});
            // push_back may move the vector's storage and invalidates the end iterator, so the
            // position is taken anew.
            at = adapters.end() - 1;
        }
        at->second.push_back(int(eth->GetChannelNumber()));
    }
    ERR_CODE result = 0;
    // Each level holds one driver and enters the next from inside that hold, so all holds are
    // nested when the members restart. With two drivers the calls run held(0), held(1), held(2),
    // and held(2) finds no driver left and does the work. With no driver, held(0) does it
    // directly. The std::function gives the lambda a name by which it can call itself.
    std::function<void(size_t)> held = [&](size_t k) {
        if (k < adapters.size()) {
            HWQJ8662_Eth::QJ8662_EthDrvManager::Instance().WithReadingHeld(adapters[k].first, [&] { held(k + 1); });
        } else {
            result = SyncStartMembers(adapters);
        }
    };
    held(0);
    return result;
}

// Works in whole passes over the group: every reader is stopped before the first buffer is
// emptied, and every buffer is emptied before the first reader starts again. Merging the passes
// into one loop would let early members collect frames while later ones are still being cleared.
// Expects the drivers in adapters to be held by the caller, as SyncStart does.
ERR_CODE MultiSensor::SyncStartMembers(const std::vector<std::pair<QJ8662_EthDrv*, std::vector<int>>>& adapters)
{
    static const char* const kLocation = "MultiSensor::SyncStart";
    // No reader may write into a buffer being emptied.
    for (ZKSensor* member : m_SensorInst) {
        if (HWInterface* dataIf = member ? member->DataHWDev() : nullptr) {
            dataIf->CtrlDAQ(false, false);
            dataIf->WaitWhileReading();
        }
    }
    for (size_t i = 0; i < m_SensorInst.size(); ++i) {
        ZKSensor* member = m_SensorInst[i];
        if (!member) {
            continue;
        }
        ParamExchange clear(XJStringA("Clear_Buffers"));
        // The loop addresses each member by itself, so the command is sent with SP_AllDevices set
        // to 0.
        clear.SetParameter("SP_AllDevices", int32_t(0), true);
        if (member->CallSensorCmdInPlace(kLocation, clear, nullptr) != 0) {
            return GetSensorChError(int32(i));
        }
    }
    for (MemberBuffer& buffer : m_SensorData) {
        buffer.Clear();
    }
    // Summed up afresh at each start, since a member's frame size may differ from the last one:
    // members with 2, 4 and 1 values per frame give 7.
    m_TotalValsPerFrame = 0;
    for (size_t i = 0; i < m_SensorInst.size(); ++i) {
        ZKSensor* member = m_SensorInst[i];
        if (!member) {
            continue;
        }
        if (HWInterface* dataIf = member->DataHWDev()) {
            dataIf->ClearBuffers(false, true);
        }
        const int32 v = member->ValsPerFrameForTransferData();
        // m_SensorData is indexed like m_SensorInst but its length is not taken for granted; a
        // member beyond its end still counts in the total.
        if (i < m_SensorData.size()) {
            m_SensorData[i].vals = v;
        }
        m_TotalValsPerFrame += v;
    }
    // The members were emptied one after another while the adapter went on
    // handing frames to all its channels together: its channels of the
    // group are emptied once more, at once, and start again at one tick.
    for (const auto& adapter : adapters) {
        adapter.first->ClearChannels(adapter.second);
    }
    for (ZKSensor* member : m_SensorInst) {
        if (HWInterface* dataIf = member ? member->DataHWDev() : nullptr) {
            dataIf->CtrlDAQ(true, true);
        }
    }
    return VerifyNoSensorError();
}

// Both values are read into locals preset with the present settings and copied to the fields
// together. The limits for the master are -1 and the member count, so a group of three passes -1
// and 3.
ERR_CODE MultiSensor::SetLatestSync(ParamExchange& paramIn)
{
    // A refused value changes neither setting nor mode.
    double cycleTime = m_CycleTime;
    int32 latestMaster = m_LatestSyncMaster;
    SHOW_SENSOR_ERROR(paramIn.ExtractParameter("IP_CycleTime", cycleTime, 0, std::numeric_limits<double>::max(),
                                               m_SensorErrorMsg, false));
    SHOW_SENSOR_ERROR(paramIn.ExtractParameter("IP_LatestSyncMasterChannel", latestMaster, -1,
                                               int32(m_SensorInst.size()), m_SensorErrorMsg, false));
    m_CycleTime = cycleTime;
    m_LatestSyncMaster = latestMaster;
    // The mode has to be in place before acquisition restarts, so that the first new frames
    // already meet it.
    m_GroupSyncMode = SyncLatest;
    return SyncStart();
}

ERR_CODE MultiSensor::SetManualSync(ParamExchange&)
{
    SHOW_SENSOR_ERROR(VerifySameDatarate(0.0, -1, 0.0));
    m_GroupSyncMode = SyncManual;
    return SyncStart();
}

// Gets the card channel by having the member's data interface apply its parameters and reading
// IO_ChannelNumber from what it hands back. An index without a member, or a member without a data
// interface, yields ERR_WRONG_PARAMETER and leaves channel untouched.
ERR_CODE MultiSensor::CalcIFCardChannel(int32 index, int32& channel)
{
    ZKSensor* member = Member(index);
    if (!member) {
        return ERR_WRONG_PARAMETER;
    }
    HWInterface* dataIf = member->DataHWDev();
    if (!dataIf) {
        return ERR_WRONG_PARAMETER;
    }
    ParamExchange localParamsOut;
    if (dataIf->ApplyHWParams(localParamsOut) != 0) {
        const ERR_CODE code = dataIf->TakeHWError(m_SensorErrorMsg);
        // If the interface failed but has no error code to hand over, ERR_APPLYING_PARAMS is set
        // instead, so the failure can't come back as 0.
        return code != 0 ? code : m_SensorErrorMsg.SetError(ERR_APPLYING_PARAMS, "MultiSensor::CalcIFCardChannel", "");
    }
    SHOW_SENSOR_ERROR(channel = localParamsOut.ExtractParameterInt("IO_ChannelNumber", m_SensorErrorMsg));
    return VerifyNoSensorError();
}

// The list runs parallel to m_SensorInst, one entry per slot. An empty slot keeps 0, which is also
// a valid channel number, so code that must tell the two apart has to look at m_SensorInst as
// well.
ERR_CODE MultiSensor::CalcIFCardChannel(std::vector<int32>& channels)
{
    channels.assign(m_SensorInst.size(), 0);
    for (size_t i = 0; i < m_SensorInst.size(); ++i) {
        if (!m_SensorInst[i]) {
            continue;
        }
        int32 channel = 0;
        SHOW_SENSOR_ERROR(CalcIFCardChannel(int32(i), channel));
        channels[i] = channel;
    }
    return VerifyNoSensorError();
}

// Compares each member's IA_Datarate with one expected rate; tolerance is in percent. With a
// master channel other than -1 the master's own rate replaces the expected argument. The first
// member outside the tolerance ends the check with an error naming both rates.
ERR_CODE MultiSensor::VerifySameDatarate(double tolerance, int32 syncMasterChannel, double expected)
{
    if (syncMasterChannel != -1) {
        std::vector<int32> channels;
        SHOW_SENSOR_ERROR(CalcIFCardChannel(channels));
        int32 masterIndex = -1;
        for (size_t i = 0; i < channels.size() && masterIndex < 0; ++i) {
            // Without the member test, an empty slot with its default 0 would be taken for a
            // master on channel 0.
            if (m_SensorInst[i] && channels[i] == syncMasterChannel) {
                masterIndex = int32(i);
            }
        }
        if (masterIndex < 0) {
            // The error is reported through member 0, so that member has to exist first.
            if (!Member(0)) {
                return ERR_WRONG_PARAMETER;
            }
            return GetSensorChError(0, ERR_FUNCTION_NOT_SUPPORTED, "Specified sync master channel is not opened");
        }
        ParamExchange localParamsOut;
        SHOW_SENSOR_ERROR(GetDriverSetting(masterIndex, localParamsOut));
        SHOW_SENSOR_ERROR(expected = localParamsOut.ExtractParameterDbl("IA_Datarate", m_SensorErrorMsg));
    }
    // An expected rate of 0 means there is nothing to compare with; no member is asked.
    if (expected == 0.0) {
        return VerifyNoSensorError();
    }
    for (size_t i = 0; i < m_SensorInst.size(); ++i) {
        if (!m_SensorInst[i]) {
            continue;
        }
        const int32 index = int32(i);
        ParamExchange localParamsOut;
        SHOW_SENSOR_ERROR(GetDriverSetting(index, localParamsOut));
        double actDatarate = 0.0;
        SHOW_SENSOR_ERROR(actDatarate = localParamsOut.ExtractParameterDbl("IA_Datarate", m_SensorErrorMsg));
        // The difference is taken relative to the mean of both rates, so swapping them gives the
        // same result. For 1000 expected and 990 found it is 10 * 100 / 995, about 1.005 %, which
        // a tolerance of 1.0 refuses. A tolerance of 0.0 accepts only equal rates. The isnan test
        // below is needed because a comparison with NaN is false, which would let a NaN rate pass.
        const double deviation = std::fabs(expected - actDatarate) * 100.0 / ((actDatarate + expected) * 0.5);
        // A rate of 0 beside a rate deviates by 200 %; two rates of 0 by nothing.
        if (deviation > tolerance || (std::isnan(deviation) && actDatarate != expected)) {
            const XJStringA text =
                XJStringA::FormatS("Datarate %.15g does not match expected datarate %.15g", actDatarate, expected);
            return GetSensorChError(index, ERR_READING_SENSOR_DATA, "%s", text.c_str());
        }
    }
    return VerifyNoSensorError();
}

namespace {

// The strings in which the group's yes/no questions differ. clearText is a format that must hold
// exactly one %d, filled with the member's index counted from 0.
struct GroupModeQuery {
    const char* command;
    const char* answer;
    const char* location;
    const char* clearText;
};

// The group's answer is yes as soon as one member says yes; later members are then not asked.
// Members that don't support the question count as no, while any other error ends the round. Three
// members answering "not supported", 0 and 1 give 1; an empty group gives 0. The result is written
// to params under q.answer.
ERR_CODE GroupAskEveryMember(MultiSensor& group, const GroupModeQuery& q, ParamExchange& params, double* specialTimeout)
{
    for (size_t i = 0; i < group.m_SensorInst.size(); ++i) {
        ZKSensor* member = group.m_SensorInst[i];
        if (!member) {
            continue;
        }
        ParamExchange local(XJStringA(q.command));
        const ERR_CODE r = member->CallSensorCmd(q.location, params, local, specialTimeout);
        if (r == ERR_FUNCTION_NOT_SUPPORTED) {
            // This member cannot tell.
            member->ClearUnreadErrors(q.location, XJStringA::FormatS(q.clearText, int(i)).c_str(), false);
            continue;
        }
        if (r != 0) {
            return group.GetSensorChError(int32(i));
        }
        bool active = false;
        // The answer is read into a local set, so a member's reply reaches the caller's params
        // only as the group's 0 or 1.
        if (local.ExtractParameter(q.answer, active, group.m_SensorErrorMsg, true) && active) {
            params.SetParameter(q.answer, int32_t(1), true);
            return group.VerifyNoSensorError();
        }
    }
    params.SetParameter(q.answer, int32_t(0), true);
    return group.VerifyNoSensorError();
}

}  // namespace

ERR_CODE MultiSensor::IsSyncModeActive(ParamExchange& params, double* specialTimeout)
{
    static const GroupModeQuery q = {"Is_SyncModeActive", "CA_SyncModeActive", "MultiSensor::IsSyncModeActive",
                                     "(Is_SyncModeActive for index %d)"};
    return GroupAskEveryMember(*this, q, params, specialTimeout);
}

ERR_CODE MultiSensor::IsTriggerModeActive(ParamExchange& params, double* specialTimeout)
{
    static const GroupModeQuery q = {"Is_TriggerModeActive", "CA_TriggerModeActive", "MultiSensor::IsTriggerModeActive",
                                     "(Is_TriggerModeActive for index %d)"};
    return GroupAskEveryMember(*this, q, params, specialTimeout);
}

// ---------------------------------------------------------------------------
// Driver synchronisation over the card the members sit on.

namespace {

// The kCard values are compared with SensorType() of m_FirstHWIfInst and select the channel layout
// in IsCardSensorChannel, SetLatchSource and UseGate. A type not listed here gets no
// synchronisation or gate commands.
constexpr int32 kCardPCIQJ8662 = 22;
constexpr int32 kCardUSBQJ8669 = 36;
constexpr int32 kCardEthQJ8662 = 52;
constexpr int32 kEthModeSensor = 2;

// Returns -1 for a null card, a card of another type or a channel outside the array, and so never
// equals kEthModeSensor in these cases. The range test must stay ahead of the array access.
int32 EthChannelMode(ZKSensor* card, int32 channel)
{
    auto* adapter = dynamic_cast<EthAdapterQJ8662*>(card);
    return adapter && channel >= 0 && channel < EthAdapterQJ8662::ChannelCnt ? adapter->m_ChannelMode[channel].load()
                                                                             : -1;
}

}  // namespace

// Uses m_FirstHWIfInst without testing it; SetSyncMaster, SetLatchSource and UseGate each return
// early when it is null.
ERR_CODE MultiSensor::SendCardCommand(const char* location, ParamExchange& command)
{
    if (m_FirstHWIfInst->CallSensorCmdInPlace(location, command, nullptr) != 0) {
        return GetHWIfError(0);
    }
    return VerifyNoSensorError();
}

// Tells whether a channel takes Set_SyncMaster or is left for SetLatchSource. The limits depend on
// the card: 0 to 5, 0 to 3, or the adapter's channels that are in sensor mode. On the adapter the
// master itself counts whatever its mode. No card gives false.
bool MultiSensor::IsCardSensorChannel(int32 channel, int32 syncMaster)
{
    switch (m_FirstHWIfInst ? m_FirstHWIfInst->SensorType() : 0) {
    case kCardPCIQJ8662:
        return channel >= 0 && channel <= 5;
    case kCardUSBQJ8669:
        return channel >= 0 && channel <= 3;
    case kCardEthQJ8662:
        return channel >= 0 && channel < EthAdapterQJ8662::ChannelCnt &&
               (channel == syncMaster || EthChannelMode(m_FirstHWIfInst, channel) == kEthModeSensor);
    default:
        return false;
    }
}

// Sends each sensor channel its master and shortens channels to those it did not handle, which is
// the input SetLatchSource needs. On the PCI card, channels {0, 1, 6, 10} with master 0 send one
// command, for channel 1, and leave {6, 10}. The master gets no command but is removed too. With
// master -1 no channel is skipped as master, so every sensor channel is sent -1.
ERR_CODE MultiSensor::SetSyncMaster(std::vector<int32>& channels, int32 syncMaster)
{
    if (!m_FirstHWIfInst) {
        return ERR_WRONG_PARAMETER;
    }
    std::vector<int32> rest;
    for (const int32 channel : channels) {
        if (!IsCardSensorChannel(channel, syncMaster)) {
            rest.push_back(channel);
            continue;
        }
        if (channel == syncMaster) {
            continue;
        }
        ParamExchange command(XJStringA("Set_SyncMaster"));
        command.SetParameter("SP_SensorChannel", int32_t(channel), true);
        command.SetParameter("SP_SyncMasterChannel", int32_t(syncMaster), true);
        SHOW_SENSOR_ERROR(SendCardCommand("MultiSensor::SetSyncMaster", command));
    }
    // Swapped only after the loop, so an early error return leaves the caller's list as it was.
    channels.swap(rest);
    return VerifyNoSensorError();
}

// Ties the channels that are not sensors to the master's signal. Run it after SetSyncMaster has
// taken the sensor channels out of the list; on the Ethernet adapter a number from 0 up would
// otherwise be treated as an encoder channel although it carries a sensor. A combination the card
// can't do sets refusal and sends nothing for that channel.
ERR_CODE MultiSensor::SetLatchSource(const std::vector<int32>& channels, int32 syncMaster)
{
    if (!m_FirstHWIfInst) {
        return ERR_WRONG_PARAMETER;
    }
    static const char* const kLocation = "MultiSensor::SetLatchSource";
    const int32 kind = m_FirstHWIfInst->SensorType();
    for (const int32 c : channels) {
        ParamExchange command;
        const char* refusal = nullptr;
        if (kind == kCardPCIQJ8662) {
            if (c == syncMaster) {
                continue;
            }
            if (c == 6 || c == 7) {
                command.SetParameter("S_Command", XJStringA("Set_EncoderLatchSource"), true);
                command.SetParameter("SP_EncoderNumber", int32_t(c), true);
                // Sources for sensor channels are numbered from 4 here: master 0 is source 4,
                // master 5 is source 9.
                command.SetParameter("SP_EncoderLatchSource", int32_t(syncMaster + 4), true);
            } else if (c == 8 || c == 9) {
                // The digital input accepts sources 4 to 7 only, hence masters 0 to 3. The message
                // counts channels from 1, so its 5 and 6 are masters 4 and 5. Channels 8 and 9
                // share this one setting, which carries no channel number.
                if (syncMaster >= 4) {
                    refusal = "Sensor channel 5 or 6 are not possible as DigitalInLatchSource";
                } else {
                    command.SetParameter("S_Command", XJStringA("Set_DigitalInLatchSource"), true);
                    command.SetParameter("SP_DigitalInLatchSource", int32_t(syncMaster + 4), true);
                }
            } else if (c == 10 || c == 11) {
                command.SetParameter("S_Command", XJStringA("Set_ADCLatchSource"), true);
                command.SetParameter("SP_ADCNumber", int32_t(c), true);
                command.SetParameter("SP_ADCLatchSource", int32_t(syncMaster + 4), true);
            } else {
                continue;
            }
        } else if (kind == kCardUSBQJ8669) {
            if (c != 4) {
                continue;
            }
            // Only masters 0 and 2 can be trigger sources, sent as 0 and 1. Masters 1 and 3 are
            // the "2 or 4" of the message, which counts from 1.
            if (syncMaster != 0 && syncMaster != 2) {
                refusal = "Sensor channel 2 or 4 are not possible as ExtTriggerInSource";
            } else {
                command.SetParameter("S_Command", XJStringA("Set_ExtTriggerInSource"), true);
                command.SetParameter("SP_ExtTriggerInSource", int32_t(syncMaster == 0 ? 0 : 1), true);
            }
        } else if (kind == kCardEthQJ8662) {
            if (c >= 0 && c < EthAdapterQJ8662::ChannelCnt) {
                // Master 3 gives source 7 and passes; master 4 would give 8 and is refused.
                if (syncMaster + 4 > 7) {
                    refusal = "Sensor channel 5 to 8 are not possible as EncoderLatchSource";
                } else {
                    // The channel is part of both the command and the parameter name and counts
                    // from 1 there: c = 2 sends Set_EncoderLatchSource3.
                    command.SetParameter("S_Command", XJStringA::FormatS("Set_EncoderLatchSource%d", int(c + 1)), true);
                    command.SetParameter(XJStringA::FormatS("SP_EncoderLatchSource%d", int(c + 1)).c_str(),
                                         int32_t(syncMaster + 4), true);
                }
            } else if (c == EthAdapterQJ8662::ChannelDigitalIn) {
                if (syncMaster + 4 > 7) {
                    refusal = "Sensor channel 5 to 8 are not possible as DigitalInLatchSource";
                } else {
                    command.SetParameter("S_Command", XJStringA("Set_DigitalInLatchSource"), true);
                    command.SetParameter("SP_DigitalInLatchSource", int32_t(syncMaster + 4), true);
                }
            } else {
                continue;
            }
        } else {
            continue;
        }
        if (refusal) {
            return GetHWIfError(0, ERR_WRONG_PARAMETER, refusal);
        }
        SHOW_SENSOR_ERROR(SendCardCommand(kLocation, command));
    }
    return VerifyNoSensorError();
}

// Switches the gate for the given channels. The PCI and USB cards have a setting per channel,
// while the Ethernet adapter has one per group of four: channels 0, 1 and 5 send
// Set_DigitalInMode2 twice with the same value and Set_DigitalInMode3 once.
ERR_CODE MultiSensor::UseGate(const std::vector<int32>& channels, bool useGate)
{
    if (!m_FirstHWIfInst) {
        return ERR_WRONG_PARAMETER;
    }
    static const char* const kLocation = "MultiSensor::UseGate";
    const int32 kind = m_FirstHWIfInst->SensorType();
    for (const int32 c : channels) {
        ParamExchange command;
        if (kind == kCardPCIQJ8662 || kind == kCardUSBQJ8669) {
            command.SetParameter("S_Command", XJStringA("Use_Gate"), true);
            command.SetParameter("SP_GateChannel", int32_t(c), true);
            // The USB adapter's gate bit is the inverse.
            const bool activate = kind == kCardPCIQJ8662 ? useGate : !useGate;
            command.SetParameter("SP_ActivateGate", int32_t(activate ? 1 : 0), true);
        } else if (kind == kCardEthQJ8662) {
            if (c >= 0 && c <= 3) {
                command.SetParameter("S_Command", XJStringA("Set_DigitalInMode2"), true);
                command.SetParameter("SP_DigitalInMode2", int32_t(useGate ? 1 : 0), true);
            } else if (c >= 4 && c <= 7) {
                command.SetParameter("S_Command", XJStringA("Set_DigitalInMode3"), true);
                command.SetParameter("SP_DigitalInMode3", int32_t(useGate ? 1 : 0), true);
            } else if (c == EthAdapterQJ8662::ChannelDigitalIn && !useGate) {
                continue;
            } else {
                return GetHWIfError(0, ERR_FUNCTION_NOT_SUPPORTED, "For Digital In there is no Gate available");
            }
        } else {
            continue;
        }
        SHOW_SENSOR_ERROR(SendCardCommand(kLocation, command));
    }
    return VerifyNoSensorError();
}

// False is passed as the default for IP_UseGate, and UseGate then sends it to the card explicitly,
// so a gate left on from an earlier set-up goes off.
ERR_CODE MultiSensor::SetupGate(ParamExchange& paramIn)
{
    bool useGate = false;
    SHOW_SENSOR_ERROR(useGate = paramIn.ExtractParameterBool("IP_UseGate", false, m_SensorErrorMsg));
    std::vector<int32> ifCardChannels;
    SHOW_SENSOR_ERROR(CalcIFCardChannel(ifCardChannels));
    SHOW_SENSOR_ERROR(UseGate(ifCardChannels, useGate));
    return VerifyNoSensorError();
}

// SetSyncMaster must come first, since it strips the sensor channels from the list that
// SetLatchSource goes through. The mode is recorded last, after both steps.
ERR_CODE MultiSensor::EnableDriverSync(int32 syncMaster)
{
    std::vector<int32> ifCardChannels;
    SHOW_SENSOR_ERROR(CalcIFCardChannel(ifCardChannels));
    SHOW_SENSOR_ERROR(SetSyncMaster(ifCardChannels, syncMaster));
    SHOW_SENSOR_ERROR(SetLatchSource(ifCardChannels, syncMaster));
    m_GroupSyncMode = SyncDriver;
    return VerifyNoSensorError();
}

// Passing -1 as the master addresses all sensor channels, the former master's included if it is in
// sensor mode.
ERR_CODE MultiSensor::DisableDriverSync()
{
    std::vector<int32> ifCardChannels;
    SHOW_SENSOR_ERROR(CalcIFCardChannel(ifCardChannels));
    SHOW_SENSOR_ERROR(SetSyncMaster(ifCardChannels, -1));
    return VerifyNoSensorError();
}

// Checks that the members share a supported card, then sets gate, master and latch sources,
// compares data rates and starts. IP_SyncMasterChannel is a card channel number here, compared
// with the numbers from CalcIFCardChannel, and not a member's position in the group.
ERR_CODE MultiSensor::SetDriverSync(ParamExchange& paramIn)
{
    static const char* const kLocation = "MultiSensor::SetDriverSync";
    SHOW_SENSOR_ERROR(CheckSingleHWInterface());
    ZKSensor* first = Member(0);
    HWInterface* firstIf = first ? first->DataHWDev() : nullptr;
    if (!firstIf) {
        return m_SensorErrorMsg.SetError(ERR_INSTANCE_NOT_EXIST, kLocation, "No instance available");
    }
    const XJStringA ifName(firstIf->GetInterfaceName());
    if (ifName != "QJ8662" && ifName != "QJ8662_ETH" && ifName != "QJ8669_USB") {
        if (!m_HWIfInst.empty() && m_HWIfInst[0]) {
            return GetHWIfError(0, ERR_FUNCTION_NOT_SUPPORTED, "Driver synchronisation not supported");
        }
        return ERR_WRONG_PARAMETER;
    }
    int32 syncMaster = 0;
    SHOW_SENSOR_ERROR(syncMaster = paramIn.ExtractParameterInt("IP_SyncMasterChannel", m_SensorErrorMsg));
    SHOW_SENSOR_ERROR(OpenHWInterfaceCh(-1));

    // A refused set-up changes nothing: the card's synchronisation goes off
    // again and the previous mode stays.
    const int32 previousMode = m_GroupSyncMode;
    // The caller must learn the first failure, but the clean-up calls use m_SensorErrorMsg
    // themselves. The error is therefore moved aside, the channels are sent master -1, whatever
    // the clean-up reported is dropped, and the first error is put back. The code returned is the
    // one taken before the clean-up.
    auto rollBack = [this, previousMode](const char* step) {
        const ERR_CODE code = ShowSensorError(__FILE__, __LINE__, step);
        ErrorMsg kept;
        kept.Move(m_SensorErrorMsg);
        std::vector<int32> ifCardChannels;
        if (CalcIFCardChannel(ifCardChannels) == 0) {
            SetSyncMaster(ifCardChannels, -1);
        }
        m_SensorErrorMsg.Clear();
        m_SensorErrorMsg.Move(kept);
        m_GroupSyncMode = previousMode;
        return code;
    };
    if (SetupGate(paramIn) != 0) {
        return rollBack("SetupGate (paramIn)");
    }
    if (EnableDriverSync(syncMaster) != 0) {
        return rollBack("EnableDriverSync (syncMaster)");
    }
    // The rates are calculated anew once the card is set up, ahead of the comparison that reads
    // them.
    for (ZKSensor* member : m_SensorInst) {
        if (member) {
            member->CalcDatarate();
        }
    }
    // The master's rate replaces the 0.0 given as expected, and with tolerance 0.0 every member
    // has to run at exactly that rate.
    if (VerifySameDatarate(0.0, syncMaster, 0.0) != 0) {
        return rollBack("VerifySameDatarate (0.0 , syncMaster)");
    }
    if (SyncStart() != 0) {
        return rollBack("SyncStart ()");
    }
    return VerifyNoSensorError();
}

ERR_CODE MultiSensor::SyncStop()
{
    if (m_GroupSyncMode == SyncDriver) {
        SHOW_SENSOR_ERROR(DisableDriverSync());
        return VerifyNoSensorError();
    }
    m_GroupSyncMode = SyncNone;
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Reference time stamps.

ERR_CODE MultiSensor::SetupReferenceTimestamp(ParamExchange& paramExchange)
{
    // This value applies to members without an entry of their own. IP_ReferenceTimestamp#n, with n
    // counted from 1, overrides it for one member.
    int32 globalReferenceTimestamp = 0;
    SHOW_SENSOR_ERROR(globalReferenceTimestamp =
                          paramExchange.ExtractParameterInt("IP_ReferenceTimestamp", 0, 0, 6, m_SensorErrorMsg));
    // Stays -1 unless a member reports a positive value. If several do, the last one wins: answers
    // 0, 3 and 5 leave 5.
    paramExchange.SetParameter("IA_ReferenceTimestamp", int32_t(-1), true);
    for (size_t i = 0; i < m_SensorInst.size(); ++i) {
        ZKSensor* member = m_SensorInst[i];
        if (!member) {
            continue;
        }
        const XJStringA name = XJStringA::FormatS("IP_ReferenceTimestamp#%d", int(i + 1));
        int32 kind = 0;
        SHOW_SENSOR_ERROR(
            kind = paramExchange.ExtractParameterInt(name.c_str(), globalReferenceTimestamp, 0, 6, m_SensorErrorMsg));
        ParamExchange localParamExchange(XJStringA("Enable_ReferenceTimestamp"));
        localParamExchange.SetParameter("IP_ReferenceTimestamp", int32_t(kind), true);
        if (member->CallSensorCmd("MultiSensor::SetupReferenceTimestamp", paramExchange, localParamExchange, nullptr) !=
            0) {
            return GetSensorChError(int32(i));
        }
        int32 newTS = 0;
        SHOW_SENSOR_ERROR(newTS = localParamExchange.ExtractParameterInt("IA_ReferenceTimestamp", m_SensorErrorMsg));
        if (newTS > 0) {
            paramExchange.SetParameter("IA_ReferenceTimestamp", int32_t(newTS), true);
        }
    }
    return VerifyNoSensorError();
}

// Turns on reference time stamp 1 as the default for all members and starts. IP_SyncMasterChannel
// is a member's position counted from 1 here, unlike in SetDriverSync, and is kept in
// m_SyncMasterCh for EnableRefTS to compare with.
ERR_CODE MultiSensor::SetRefTimeSync(ParamExchange& paramExchange)
{
    static const char* const kLocation = "MultiSensor::SetRefTimeSync";
    ZKSensor* first = Member(0);
    if (!first || !first->DataHWDev()) {
        return m_SensorErrorMsg.SetError(ERR_INSTANCE_NOT_EXIST, kLocation, "No instance available");
    }
    int32 syncMaster = 0;
    SHOW_SENSOR_ERROR(syncMaster = paramExchange.ExtractParameter("IP_SyncMasterChannel", 1, int32(m_SensorInst.size()),
                                                                  m_SensorErrorMsg));
    m_SyncMasterCh = syncMaster;
    paramExchange.SetParameter("IP_ReferenceTimestamp", int32_t(1), true);
    SHOW_SENSOR_ERROR(SetupReferenceTimestamp(paramExchange));
    // The entry was only put in to steer SetupReferenceTimestamp, so it is taken out of the
    // caller's set again.
    paramExchange.RemoveParameter("IP_ReferenceTimestamp");
    m_GroupSyncMode = SyncRefTime;
    return SyncStart();
}

// In mode SyncRefTime the time stamps are already set up, so asking for the master's channel
// succeeds without doing anything and another channel is refused. In the other modes the chosen
// member alone gets a reference time stamp.
ERR_CODE MultiSensor::EnableRefTS(ParamExchange& paramExchange)
{
    int32 refTSChannel = 0;
    SHOW_SENSOR_ERROR(refTSChannel = paramExchange.ExtractParameter("IP_RefTSChannel", 1, int32(m_SensorInst.size()),
                                                                    m_SensorErrorMsg));
    if (m_GroupSyncMode == SyncRefTime) {
        if (refTSChannel == m_SyncMasterCh) {
            return VerifyNoSensorError();
        }
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "MultiSensor::EnableRefTS",
                                         "At synchronisation mode RefTimeSync only the reference timestamp of the "
                                         "IP_SyncMasterChannel can be output!");
    }
    int32 desiredReferenceTimestamp = 0;
    SHOW_SENSOR_ERROR(desiredReferenceTimestamp =
                          paramExchange.ExtractParameter("IP_ReferenceTimestamp", 1, 6, m_SensorErrorMsg));
    ParamExchange localParamExchange;
    // A default of 0 with one numbered override switches the others off: channel 2 of three with
    // value 4 hands the members 0, 4 and 0.
    localParamExchange.SetParameter("IP_ReferenceTimestamp", int32_t(0), true);
    localParamExchange.SetParameter(XJStringA::FormatS("IP_ReferenceTimestamp#%d", int(refTSChannel)).c_str(),
                                    int32_t(desiredReferenceTimestamp), true);
    SHOW_SENSOR_ERROR(SetupReferenceTimestamp(localParamExchange));
    int32 answered = 0;
    SHOW_SENSOR_ERROR(answered = localParamExchange.ExtractParameterInt("IA_ReferenceTimestamp", m_SensorErrorMsg));
    paramExchange.SetParameter("IA_ReferenceTimestamp", int32_t(answered), true);
    return VerifyNoSensorError();
}
