// Choosing how the members' frames belong together, the start of
// synchronised acquisition, and the questions asked of every member.
#include "Src/Sensors/MultiSensor/MultiSensor.h"

#include "Src/Interfaces/HWInterface.h"

#include <cmath>
#include <limits>

// Sets the group's synchronisation mode, restarts its members from empty buffers and passes
// questions on to them. The mode setters store the mode in m_GroupSyncMode and then call
// SyncStart, which stops all readers, empties all buffers and only then starts the readers again.
// Data rate checks and the yes/no questions go through the members one by one, skipping empty
// slots in m_SensorInst. Errors collect in m_SensorErrorMsg.
ERR_CODE MultiSensor::SyncStart()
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
        clear.SetParameter("SP_AllDevices", int32_t(0), true);
        if (member->CallSensorCmdInPlace(kLocation, clear, nullptr) != 0) {
            return GetSensorChError(int32(i));
        }
    }
    for (MemberBuffer& buffer : m_SensorData) {
        buffer.Clear();
    }
    // Has to be reset because the loop only adds: members with 3 and 5 values per frame give 8 at
    // every start, not 16 at the second.
    m_TotalValsPerFrame = 0;
    for (ZKSensor* member : m_SensorInst) {
        if (!member) {
            continue;
        }
        if (HWInterface* dataIf = member->DataHWDev()) {
            dataIf->ClearBuffers(false, true);
        }
        m_TotalValsPerFrame += member->ValsPerFrameForTransferData();
    }
    // A separate pass, so that no member delivers new frames while another is still being emptied.
    for (ZKSensor* member : m_SensorInst) {
        if (HWInterface* dataIf = member ? member->DataHWDev() : nullptr) {
            dataIf->CtrlDAQ(true, true);
        }
    }
    return VerifyNoSensorError();
}

// The locals start from the present settings and are stored together once both were read. The
// master's limits are -1 and the member count, so -1 and 2 for a group of two.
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
    m_GroupSyncMode = SyncLatest;
    return SyncStart();
}

ERR_CODE MultiSensor::SetManualSync(ParamExchange&)
{
    SHOW_SENSOR_ERROR(VerifySameDatarate(0.0, -1, 0.0));
    m_GroupSyncMode = SyncManual;
    return SyncStart();
}

// Changes only the mode; the readers keep running and the buffers keep their contents.
ERR_CODE MultiSensor::SyncStop()
{
    m_GroupSyncMode = SyncNone;
    return VerifyNoSensorError();
}

// The channel number comes out of the parameters the data interface hands back when it applies its
// settings. A missing member or interface gives ERR_WRONG_PARAMETER.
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
        // Falls back to ERR_APPLYING_PARAMS when the interface has no code of its own, as
        // returning 0 would look like success.
        return code != 0 ? code : m_SensorErrorMsg.SetError(ERR_APPLYING_PARAMS, "MultiSensor::CalcIFCardChannel", "");
    }
    SHOW_SENSOR_ERROR(channel = localParamsOut.ExtractParameterInt("IO_ChannelNumber", m_SensorErrorMsg));
    return VerifyNoSensorError();
}

// Keeps one entry per slot, so an index fits both this list and m_SensorInst. Empty slots hold 0,
// the same as a member on channel 0.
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

// A master channel other than -1 supplies the expected rate from its own IA_Datarate; otherwise
// the argument is used. The tolerance is a percentage, and the first member beyond it ends the
// check with an error.
ERR_CODE MultiSensor::VerifySameDatarate(double tolerance, int32 syncMasterChannel, double expected)
{
    if (syncMasterChannel != -1) {
        std::vector<int32> channels;
        SHOW_SENSOR_ERROR(CalcIFCardChannel(channels));
        int32 masterIndex = -1;
        for (size_t i = 0; i < channels.size() && masterIndex < 0; ++i) {
            // The member test keeps an empty slot's 0 from matching a master on channel 0.
            if (m_SensorInst[i] && channels[i] == syncMasterChannel) {
                masterIndex = int32(i);
            }
        }
        if (masterIndex < 0) {
            if (!Member(0)) {
                return ERR_WRONG_PARAMETER;
            }
            return GetSensorChError(0, ERR_FUNCTION_NOT_SUPPORTED, "Specified sync master channel is not opened");
        }
        ParamExchange localParamsOut;
        SHOW_SENSOR_ERROR(GetDriverSetting(masterIndex, localParamsOut));
        SHOW_SENSOR_ERROR(expected = localParamsOut.ExtractParameterDbl("IA_Datarate", m_SensorErrorMsg));
    }
    // With 0 as the expected rate there is no measure to compare with, and the members are not
    // asked.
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
        // Relative to the mean of both rates: 500 expected and 510 found give 10 * 100 / 505,
        // about 1.98 %. Tolerance 2.0 accepts that, 0.0 accepts equal rates only.
        const double deviation = std::fabs(expected - actDatarate) * 100.0 / ((actDatarate + expected) * 0.5);
        // A rate of 0 beside a rate deviates by 200 %; two rates of 0 by nothing.
        if (deviation > tolerance || (std::isnan(deviation) && actDatarate != expected)) {
            const XJStringA text = XJStringA::FormatS("Datarate %.15g does not match expected datarate %.15g",
                                                      actDatarate, expected);
            return GetSensorChError(index, ERR_READING_SENSOR_DATA, "%s", text.c_str());
        }
    }
    return VerifyNoSensorError();
}

namespace {

// What distinguishes one group question from another. clearText needs a single %d for the member's
// index from 0.
struct GroupModeQuery {
    const char* command;
    const char* answer;
    const char* location;
    const char* clearText;
};

// Looks for the first member that answers yes and then stops asking. "Not supported" counts as no
// and its error is cleared from the member, while other errors are returned. Answers 0 and "not
// supported" give 0 in params, as does a group without members.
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
