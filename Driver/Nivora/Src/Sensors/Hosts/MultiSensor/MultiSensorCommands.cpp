// The group's command handlers: what it answers itself, what it refuses,
// the hand-out of members and card objects as child instances, and the
// forwarding to members ("#Sk" answers) and card objects ("#Ik").
#include "Src/Sensors/Hosts/MultiSensor/MultiSensor.h"

#include "Src/Interfaces/HWInterface.h"

#include <initializer_list>
#include <limits>

namespace {

// Answers commands that reach the group itself with both indexes 0. The same command may still
// work when IP_SensorIndex or IP_InterfaceIndex names a target.
const char* const kGroupNotApplicable = "Function is not applicable for MultiSensor";
// Answers commands that are refused before an index is looked at, so naming a member or a card
// object does not help.
const char* const kGroupNotApplicableAll =
    "Function is not applicable for MultiSensor or its contained sensors/interfaces";

bool GroupCommandIsOneOf(const XJStringA& command, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (command == name) {
            return true;
        }
    }
    return false;
}

// Every entry of source from index from on, under its name + suffix.
void GroupCopyAddedWithSuffix(ParamExchange& target, const ParamExchange& source, int from, const XJStringA& suffix)
{
    // The entry is copied before it is renamed, so source keeps its own names. With suffix "#S2"
    // an entry "IA_X" arrives in target as "IA_X#S2". If from is not below the entry count,
    // nothing is copied.
    for (int e = from; e < source.GetParameterCount(); ++e) {
        ParamExchange::Entry copy = source.GetParameterAt(e);
        copy.m_Name += suffix;
        target.SetParameterEntry(copy, true);
    }
}

}  // namespace

// Handles the few static commands that need group treatment and leaves the rest to ZKSensor.
// Unlike in CheckInternalCommand, the two target indexes are read for Use_Defaults only.
ERR_CODE MultiSensor::CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    static const char* const kLocation = "MultiSensor::CheckStaticCommand";
    if (command == "Use_Defaults") {
        // Both indexes share one scheme: 0 addresses no target, -1 addresses all of that kind, and
        // 1 up to the count addresses a single one. They default to 0, so a call without them
        // means the group itself.
        int32 sensorIndex = 0;
        int32 interfaceIndex = 0;
        SHOW_SENSOR_ERROR(sensorIndex = params.ExtractParameterInt("IP_SensorIndex", 0, -1, int32(m_SensorInst.size()),
                                                                   m_SensorErrorMsg));
        SHOW_SENSOR_ERROR(interfaceIndex = params.ExtractParameterInt("IP_InterfaceIndex", 0, -1,
                                                                      int32(m_HWIfInst.size()), m_SensorErrorMsg));
        if (sensorIndex == 0 && interfaceIndex == 0) {
            return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, kGroupNotApplicable);
        }
        return CallAnySensorWithCommand(params, sensorIndex, interfaceIndex, specialTimeout);
    }
    if (command == "Get_DrvSetting") {
        // The group's own entries go into params first. The base class then works on the same
        // params, so its settings and those of the members end up in one answer.
        SHOW_SENSOR_ERROR(GetGroupDrvSetting(params));
        return ZKSensor::CheckStaticCommand(params, command, specialTimeout);
    }
    if (GroupCommandIsOneOf(command, {"Start_FindSensor", "Get_FindSensorProgress", "Get_FoundSensor",
                                      "Abort_FindSensor", "Set_IPConfig"})) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, kGroupNotApplicableAll);
    }
    return ZKSensor::CheckStaticCommand(params, command, specialTimeout);
}

// The order of the steps decides the meaning. Commands nobody may run are refused first, then a
// non-zero index sends the command away, and only what is left is meant for the group. A group
// command placed above the index check would no longer reach a member addressed by index.
ERR_CODE MultiSensor::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    static const char* const kLocation = "MultiSensor::CheckInternalCommand";
    if (GroupCommandIsOneOf(command, {"Clear_Buffers", "DataAvail_Event"})) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, kGroupNotApplicableAll);
    }
    int32 sensorIndex = 0;
    int32 interfaceIndex = 0;
    SHOW_SENSOR_ERROR(sensorIndex = params.ExtractParameterInt("IP_SensorIndex", 0, -1, int32(m_SensorInst.size()),
                                                               m_SensorErrorMsg));
    SHOW_SENSOR_ERROR(interfaceIndex = params.ExtractParameterInt("IP_InterfaceIndex", 0, -1, int32(m_HWIfInst.size()),
                                                                  m_SensorErrorMsg));
    if (sensorIndex != 0 || interfaceIndex != 0) {
        return CallAnySensorWithCommand(params, sensorIndex, interfaceIndex, specialTimeout);
    }
    // These are refused for the group only; with a member or interface index they were already
    // forwarded above.
    if (GroupCommandIsOneOf(command, {"Automatic_Setup", "Cmd_Generic", "Open_DataSocket"})) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, kGroupNotApplicable);
    }
    if (command == "Get_SensorInstance") {
        int32 k = 0;
        // IP_Sensor counts from 1 while Member() and the vectors count from 0, hence k - 1. The
        // answer carries the pointer to the group's own member object, not a copy of the object.
        SHOW_SENSOR_ERROR(k = params.ExtractParameter("IP_Sensor", 1, int32(m_SensorInst.size()), m_SensorErrorMsg));
        params.SetParameter("CA_AddSensorPtr", ptr_t(Member(k - 1)), true);
        return VerifyNoSensorError();
    }
    if (command == "Get_HardwareInstance") {
        int32 k = 0;
        SHOW_SENSOR_ERROR(k = params.ExtractParameter("IP_Sensor", 1, int32(m_SensorInst.size()), m_SensorErrorMsg));
        // The card object has to be opened before its slot in m_HWIfInst is read, because the
        // pointer in that slot is what the caller receives.
        SHOW_SENSOR_ERROR(OpenHWInterfaceCh(k - 1));
        params.SetParameter("CA_AddSensorPtr", ptr_t(m_HWIfInst[size_t(k - 1)]), true);
        return VerifyNoSensorError();
    }
    if (command == "Set_MaximumTimeDiff") {
        // Both limits are used by CheckSynchronizedData, where a negative value switches the
        // respective check off. The accepted minimum of -1 is therefore the way to disable it,
        // while 0 tolerates no difference.
        SHOW_SENSOR_ERROR(params.ExtractParameter("IP_MaximumTimeDiff", m_MaxTimeRange, -1.0,
                                                  std::numeric_limits<double>::max(), m_SensorErrorMsg, false));
        SHOW_SENSOR_ERROR(params.ExtractParameter("IP_MaximumFrameDiff", m_MaxFrameRange, -1,
                                                  std::numeric_limits<int32_t>::max(), m_SensorErrorMsg, false));
        return VerifyNoSensorError();
    }
    if (command == "Enable_ReferenceTimestamp") {
        return EnableRefTS(params);
    }
    if (command == "Set_DriverSync") {
        return SetDriverSync(params);
    }
    if (command == "Set_RefTimeSync") {
        return SetRefTimeSync(params);
    }
    if (command == "Set_LatestSync") {
        return SetLatestSync(params);
    }
    if (command == "Set_ManualSync") {
        return SetManualSync(params);
    }
    if (command == "Sync_Start") {
        return SyncStart();
    }
    if (command == "Sync_Stop") {
        return SyncStop();
    }
    return ZKSensor::CheckInternalCommand(params, command, specialTimeout);
}

// Runs the command on a private copy of the parameters and brings back only the entries that were
// added, each with the target's suffix. This keeps the answers of several targets apart in one
// params.
ERR_CODE MultiSensor::ForwardTo(ZKSensor* obj, ParamExchange& params, const char* suffixFormat, int32 number,
                                double* specialTimeout)
{
    ParamExchange work(params);
    if (specialTimeout) {
        SetInternalAnswerTimeout(work, *specialTimeout, 0);
    }
    // Counted after the timeout is set, so that an entry added for it is not taken for an answer.
    // When all members are addressed, params already holds earlier answers such as "IA_X#S1"; they
    // lie below this count and do not get a second suffix. An entry the command merely changes in
    // place is not carried back either.
    const int before = work.GetParameterCount();
    ERR_CODE r = obj->CallSensorCmdInPlace("MultiSensor::CallAnySensorWithCommand", work, nullptr);
    if (r == 0) {
        // What the command set off on the object's interfaces (a driver
        // synchronisation it broke) is its answer too, as it is when the
        // object is called on its own.
        r = obj->CollectErrors(false, true);
    }
    // Done whatever r is, so entries added before a failure still reach the caller.
    GroupCopyAddedWithSuffix(params, work, before, XJStringA::FormatS(suffixFormat, int(number)));
    return r;
}

// Serves members first and card objects second; both indexes may be set in one call. The result is
// the group's collected error code, not the code of the last target.
ERR_CODE MultiSensor::CallAnySensorWithCommand(ParamExchange& params, int32 sensorIndex, int32 interfaceIndex,
                                               double* specialTimeout)
{
    if (sensorIndex == -1) {
        for (size_t i = 0; i < m_SensorInst.size(); ++i) {
            // Empty slots are skipped but still count, so the suffix gives the position in the
            // group: with slot 2 empty, the answers end in "#S1" and "#S3".
            if (m_SensorInst[i] && ForwardTo(m_SensorInst[i], params, "#S%d", int32(i + 1), specialTimeout) != 0) {
                // The others still get the command; the errors collect.
                GetSensorChError(int32(i));
            }
        }
    } else if (sensorIndex > 0) {
        if (ZKSensor* member = Member(sensorIndex - 1)) {
            if (ForwardTo(member, params, "#S%d", sensorIndex, specialTimeout) != 0) {
                GetSensorChError(sensorIndex - 1);
            }
        }
    }

    if (interfaceIndex == -1) {
        for (size_t i = 0; i < m_HWIfInst.size(); ++i) {
            const int32 idx = int32(i);
            // Card objects are opened on demand, so each one must be opened before its slot is
            // used for forwarding.
            SHOW_SENSOR_ERROR(OpenHWInterfaceCh(idx));
            if (ForwardTo(m_HWIfInst[i], params, "#I%d", idx + 1, specialTimeout) != 0) {
                GetHWIfError(idx);
            }
        }
    } else if (interfaceIndex > 0) {
        SHOW_SENSOR_ERROR(OpenHWInterfaceCh(interfaceIndex - 1));
        if (ForwardTo(m_HWIfInst[size_t(interfaceIndex - 1)], params, "#I%d", interfaceIndex, specialTimeout) != 0) {
            GetHWIfError(interfaceIndex - 1);
        }
    }
    return m_SensorErrorMsg.GetErrorCode();
}

// Describes the group for Get_DrvSetting. The numbers behind "#" are slot positions, and
// IA_SensorCount includes empty slots, so a reader must expect gaps in the numbering.
ERR_CODE MultiSensor::GetGroupDrvSetting(ParamExchange& params)
{
    params.SetParameter("IA_SensorCount", int32_t(m_SensorInst.size()), true);
    for (size_t i = 0; i < m_SensorInst.size(); ++i) {
        ZKSensor* member = m_SensorInst[i];
        if (!member) {
            continue;
        }
        const int k = int(i + 1);
        params.SetParameter(XJStringA::FormatS("IA_SensorType#%d", k).c_str(), int32_t(member->SensorType()), true);
        params.SetParameter(XJStringA::FormatS("IA_SensorTypeName#%d", k).c_str(), XJStringA(member->SensorTypeName()),
                            true);
        HWInterface* cmdIf = member->CmdHWDev();
        // A member without a command interface is still listed with its type and name; only the
        // interface entries are left out.
        if (!cmdIf) {
            continue;
        }
        params.SetParameter(XJStringA::FormatS("IA_Interface#%d", k).c_str(), XJStringA(cmdIf->GetInterfaceName()),
                            true);
        ParamExchange applied;
        cmdIf->ApplyHWParams(applied);
        // Its error is not the group's.
        cmdIf->ClearHWError();
        // What the interface reports as IO_ parameters is pure output here, so it is renamed to
        // IA_. The exchange started empty, which is why the copy below begins at entry 0.
        applied.RenameParameters("IO_", "IA_");
        GroupCopyAddedWithSuffix(params, applied, 0, XJStringA::FormatS("#%d", k));
    }
    return VerifyNoSensorError();
}

// Fetches the settings of one member, with index counting from 0. The answer is filled only after
// the member succeeded, so on an error the caller's parameters are unchanged.
ERR_CODE MultiSensor::GetDriverSetting(int32 index, ParamExchange& answer)
{
    ZKSensor* member = Member(index);
    if (!member) {
        return ERR_WRONG_PARAMETER;
    }
    ParamExchange outer;
    if (member->CallSensorCmdWithParams("MultiSensor::GetDriverSetting", outer, "Get_DrvSetting", nullptr) != 0) {
        return GetSensorChError(index);
    }
    answer.CopyParameters(outer, true);
    return VerifyNoSensorError();
}
