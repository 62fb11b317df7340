// The group object: its members and card objects, opening and closing,
// and the log files it passes on.
#include "Src/Sensors/Hosts/MultiSensor/MultiSensor.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"

#include <limits>

NIVORA_REGISTER_SENSOR_CLASS(MultiSensor::kType, MultiSensor);

MultiSensor::MultiSensor(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    // The errors of several members collect in the group's error.
    m_SensorErrorMsg.m_DuplicateMode = ERRMSG_APPEND;
}

MultiSensor::~MultiSensor()
{
    // The API closes a group before deleting it; a group deleted without
    // that must not leave its members' ports and channels taken.
    CloseMembers();
}

bool MultiSensor::IsInterfaceSupported(int32 interfaceType)
{
    if (interfaceType == 0) {
        interfaceType = m_InterfaceType;
    }
    return interfaceType == HWInterface::kTypeGeneric;
}

void MultiSensor::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    params.SetParameter("IP_SendFunction", ptr_t(0), true);
    params.SetParameter("IP_TimerCallback", ptr_t(0), true);
    params.SetParameter("IP_VirtualInterface", ptr_t(0), true);
    params.SetParameter("IP_RingBufferSize", int32_t(512), true);
    ZKSensor::SetHWParam(params, hwInterface);
}

ERR_CODE MultiSensor::DetectSensor(ParamExchange& params, bool findSimilarSensors, double*)
{
    // No device of its own: nothing to ask.
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, true);
}

void MultiSensor::ResetGroup()
{
    m_GroupSyncMode = SyncNone;
    m_SensorInst.clear();
    m_HWIfInst.clear();
    m_FirstHWIfInst = nullptr;
    m_TotalValsPerFrame = 0;
    m_TotalMaxValsPerFrame = 0;
    m_SensorData.clear();
    m_LastTransferTime = 0.0;
    m_CycleTime = 2000.0;
    m_GroupDatarate = 0.0;
    m_MaxTimeRange = 200.0;
    m_MaxFrameRange = 1000;
    m_LatestSyncMaster = -1;
}

ERR_CODE MultiSensor::ExtractSensorType(ParamExchange& params, const char* number, int32& sensorType)
{
    static const char* const kLocation = "MultiSensor::ExtractSensorType";
    XJStringA paramName("IP_SensorType");
    const bool member = number && *number;
    if (member) {
        paramName += "#";
        paramName += number;
    }
    bool found = false;
    SHOW_SENSOR_ERROR(found = params.ExtractParameter(paramName.c_str(), (int32_t&)sensorType, 1, NUMBER_OF_SENSORS,
                                                      m_SensorErrorMsg, false));
    if (!found) {
        paramName.Replace("Type", "TypeName");
        XJStringA sensorTypeName;
        SHOW_SENSOR_ERROR(found = params.ExtractParameter(paramName.c_str(), sensorTypeName, m_SensorErrorMsg, false));
        if (found) {
            const int32 code = SensorTypeFromName(sensorTypeName.c_str());
            if (code == 0) {
                return m_SensorErrorMsg.SetError(
                    ERR_WRONG_PARAMETER, kLocation,
                    XJStringA::FormatS("Sensor with name '%s' is not supported by Nivora", sensorTypeName.c_str()));
            }
            sensorType = code;
        }
    }
    if (member && sensorType == 0) {
        return m_SensorErrorMsg.SetError(ERR_NOT_FOUND, kLocation,
                                         "Parameter 'IP_SensorType(#..)' resp. 'IP_SensorTypeName(#..)' is missing!");
    }
    return VerifyNoSensorError();
}

ERR_CODE MultiSensor::Open(ParamExchange& params)
{
    static const char* const kLocation = "MultiSensor::Open";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ClearUnreadErrors(kLocation, "Enter", false);
    if (m_SensorOpen.load()) {
        return m_SensorErrorMsg.SetError(ERR_ALREADY_OPEN, kLocation, "");
    }
    Close();
    ResetGroup();
    ClearUnreadErrors(kLocation, "after Close", true);

    // A failed opening leaves nothing behind: the members' ports and the
    // cards' channels are free again at once.
    auto fail = [this]() {
        const ERR_CODE code = m_SensorErrorMsg.GetErrorCode();
        CloseMembers();
        ResetGroup();
        return code != 0 ? code : ERR_WRONG_PARAMETER;
    };

    // At most 256 members, checked before anything is allocated.
    int32 sensorCount = 0;
    sensorCount = params.ExtractParameter("IP_SensorCount", 1, kMaxMembers, m_SensorErrorMsg);
    if (m_SensorErrorMsg.HasError()) {
        ShowSensorError(__FILE__, __LINE__,
                        "const Index_t sensorCount= paramExchange.ExtractParameter (\"IP_SensorCount\", 1, "
                        "std::numeric_limits<int32_t>::max(), m_SensorErrorMsg)");
        return fail();
    }
    m_SensorInst.assign(size_t(sensorCount), nullptr);
    m_HWIfInst.assign(size_t(sensorCount), nullptr);
    m_SensorData.assign(size_t(sensorCount), MemberBuffer());

    int32 globalSensorType = 0;
    if (ExtractSensorType(params, nullptr, globalSensorType) != 0) {
        ShowSensorError(__FILE__, __LINE__, "ExtractSensorType (paramExchange, nullptr, globalSensorType)");
        return fail();
    }

    for (int32 k = 1; k <= sensorCount; ++k) {
        const size_t i = size_t(k - 1);
        const XJStringA sChannel = XJStringA::FormatS("%d", int(k));
        int32 sensorType = globalSensorType;
        if (ExtractSensorType(params, sChannel.c_str(), sensorType) != 0) {
            ShowSensorError(__FILE__, __LINE__, "ExtractSensorType (paramExchange, sChannel.c_str(), sensorType)");
            return fail();
        }
        if (sensorType == kType) {
            m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                      "Sensor type MULTI_SENSOR not allowd within another MULTI_SENSOR (recursion!)");
            return fail();
        }
        ZKSensor* member = CreateSensor(sensorType, m_SensorLogs);
        m_SensorInst[i] = member;
        if (!member) {
            m_SensorErrorMsg.SetError(
                ERR_WRONG_PARAMETER, kLocation,
                XJStringA::FormatS("Sensor instance for index %s cannot be created by Nivora", sChannel.c_str()));
            return fail();
        }
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "At index %s, open sensor %s (%lpPtr)",
                         sChannel.c_str(), member->SensorTypeName(), static_cast<void*>(member));

        ParamExchange memberParams;
        memberParams.CopyParametersForIndex(params, sChannel.c_str(), "#", true);
        const int before = memberParams.GetParameterCount();
        memberParams.SetParameter("CP_MultiChannelSlavePostfix", XJStringA::FormatS(" (Ch%d)", int(k)), true);
        if (member->Open(memberParams) != 0) {
            GetSensorChError(int32(i));
            return fail();
        }
        const XJStringA suffix = XJStringA::FormatS("#S%d", int(k));
        for (int e = before; e < memberParams.GetParameterCount(); ++e) {
            ParamExchange::Entry copy = memberParams.GetParameterAt(e);
            copy.m_Name += suffix;
            params.SetParameterEntry(copy, true);
        }
    }

    params.SetParameter("IP_Interface", XJStringA("Generic"), true);
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Leave, returned ZKSensor::Open");
    if (ZKSensor::Open(params) != 0) {
        return fail();
    }
    return VerifyNoSensorError();
}

void MultiSensor::CloseMembers()
{
    const size_t n = m_SensorInst.size() < m_HWIfInst.size() ? m_HWIfInst.size() : m_SensorInst.size();
    m_SensorInst.resize(n, nullptr);
    m_HWIfInst.resize(n, nullptr);
    for (size_t i = 0; i < n; ++i) {
        ZKSensor* member = m_SensorInst[i];
        if (m_HWIfInst[i]) {
            // Another position that still holds the same card object keeps it.
            bool shared = false;
            for (size_t j = i + 1; j < n; ++j) {
                shared = shared || m_HWIfInst[j] == m_HWIfInst[i];
            }
            if (!shared) {
                CloseAndDeleteSensor(m_HWIfInst[i]);
            }
            m_HWIfInst[i] = nullptr;
        }
        if (member) {
            CloseAndDeleteSensor(m_SensorInst[i]);
        }
    }
    m_FirstHWIfInst = nullptr;
    m_SensorInst.clear();
    m_HWIfInst.clear();
    m_SensorData.clear();
}

ERR_CODE MultiSensor::Close()
{
    if (m_SensorInst.size() != m_HWIfInst.size()) {
        return ERR_WRONG_PARAMETER;
    }
    CloseMembers();
    ResetGroup();
    return ZKSensor::Close();
}

ZKSensor* MultiSensor::FindHWIfInstance(HWInterface* hwInterface)
{
    if (!hwInterface || m_SensorInst.size() != m_HWIfInst.size() || m_SensorInst.size() < 2) {
        return nullptr;
    }
    for (size_t i = 0; i < m_SensorInst.size(); ++i) {
        ZKSensor* member = m_SensorInst[i];
        if (!member) {
            continue;
        }
        HWInterface* other = member->DataHWDev();
        if (!other || other == hwInterface) {
            continue;
        }
        if (hwInterface->UsesSameDevice(other) && m_HWIfInst[i]) {
            return m_HWIfInst[i];
        }
    }
    return nullptr;
}

ERR_CODE MultiSensor::CheckSingleHWInterface()
{
    ZKSensor* first = Member(0);
    HWInterface* firstIf = first ? first->DataHWDev() : nullptr;
    if (!firstIf) {
        return ERR_WRONG_PARAMETER;
    }
    for (size_t i = 1; i < m_SensorInst.size(); ++i) {
        HWInterface* other = m_SensorInst[i] ? m_SensorInst[i]->DataHWDev() : nullptr;
        if (!other || !firstIf->UsesSameDevice(other)) {
            return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "MultiSensor::CheckSingleHWInterface",
                                             "Driver/Hardware synchronization is only supported if all sensors are "
                                             "connected to same hardware interface at computer");
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE MultiSensor::OpenHWInterfaceCh(int32 index)
{
    static const char* const kLocation = "MultiSensor::OpenHWInterfaceCh";
    if (index == -1) {
        SHOW_SENSOR_ERROR(CheckSingleHWInterface());
        index = 0;
    }
    ZKSensor* member = Member(index);
    HWInterface* dataIf = member ? member->DataHWDev() : nullptr;
    if (!dataIf || m_HWIfInst.size() != m_SensorInst.size()) {
        return m_SensorErrorMsg.SetError(ERR_INSTANCE_NOT_EXIST, kLocation, "No instance available");
    }
    if (m_HWIfInst[size_t(index)]) {
        return VerifyNoSensorError();
    }
    if (ZKSensor* shared = FindHWIfInstance(dataIf)) {
        m_HWIfInst[size_t(index)] = shared;
        return VerifyNoSensorError();
    }
    const char* ifName = dataIf->GetInterfaceName();
    ZKSensor* card = CreateSensor(SensorTypeFromName(ifName), m_SensorLogs);
    if (!card) {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, kLocation,
            XJStringA::FormatS("Instance for hardware interface %s at index %d cannot be created by Nivora", ifName,
                               int(index + 1)));
    }
    m_HWIfInst[size_t(index)] = card;
    if (!m_FirstHWIfInst) {
        m_FirstHWIfInst = card;
    }
    ParamExchange applied;
    if (dataIf->ApplyHWParams(applied) != 0) {
        const ERR_CODE code = dataIf->TakeHWError(m_SensorErrorMsg);
        return code != 0 ? code : m_SensorErrorMsg.SetError(ERR_APPLYING_PARAMS, kLocation, ifName);
    }
    applied.RenameParameters("IO_", "IP_");
    // What the interface does not report (the adapter's port) as the member
    // was opened with it, so the card object reaches the same device.
    applied.CopyParameters(member->m_IfParams, false);
    applied.SetParameter("IP_Interface", XJStringA(ifName), true);
    applied.SetParameter("IP_ChannelNumber", int32_t(-1), true);
    if (card->Open(applied) != 0) {
        const ERR_CODE code = GetHWIfError(index);
        // A card object that did not open is not kept: the next call tries again.
        if (m_FirstHWIfInst == card) {
            m_FirstHWIfInst = nullptr;
        }
        m_HWIfInst[size_t(index)] = nullptr;
        CloseAndDeleteSensor(card);
        return code;
    }
    return VerifyNoSensorError();
}

void MultiSensor::AddSensorLogFile(XJLogFileList& logList, bool leaveOwnList)
{
    for (ZKSensor* member : m_SensorInst) {
        if (member) {
            member->AddSensorLogFile(logList, false);
        }
    }
    for (ZKSensor* card : m_HWIfInst) {
        if (card) {
            card->AddSensorLogFile(logList, false);
        }
    }
    ZKSensor::AddSensorLogFile(logList, leaveOwnList);
}

void MultiSensor::RemoveSensorLogFile(XJLogFileList& logList, bool leaveOwnList)
{
    for (ZKSensor* member : m_SensorInst) {
        if (member) {
            member->RemoveSensorLogFile(logList, false);
        }
    }
    for (ZKSensor* card : m_HWIfInst) {
        if (card) {
            card->RemoveSensorLogFile(logList, false);
        }
    }
    ZKSensor::RemoveSensorLogFile(logList, leaveOwnList);
}

ERR_CODE MultiSensor::GetSensorChError(int32 index, ERR_CODE code, const char* message, const char* argument)
{
    ZKSensor* member = Member(index);
    if (!member) {
        return ERR_WRONG_PARAMETER;
    }
    XJStringA text;
    if (message) {
        text = argument ? XJStringA::FormatS(message, argument) : XJStringA(message);
    } else {
        member->GetError(text);
    }
    text.FormatAppend(" (for sensor %s at index %d)", member->SensorTypeName(), int(index + 1));
    if (code != 0) {
        m_SensorErrorMsg.SetError(code, "MultiSensor::GetSensorChError", text);
    } else {
        m_SensorErrorMsg.Error_SetText(text);
    }
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE MultiSensor::GetHWIfError(int32 index, ERR_CODE code, const char* message, const char* argument)
{
    ZKSensor* card = index >= 0 && index < int32(m_HWIfInst.size()) ? m_HWIfInst[size_t(index)] : nullptr;
    if (!card) {
        return ERR_WRONG_PARAMETER;
    }
    XJStringA text;
    if (message) {
        text = argument ? XJStringA::FormatS(message, argument) : XJStringA(message);
    } else {
        card->GetError(text);
    }
    text.FormatAppend(" (for hardware interface %s)", card->SensorTypeName());
    if (code != 0) {
        m_SensorErrorMsg.SetError(code, "MultiSensor::GetHWIfError", text);
    } else {
        m_SensorErrorMsg.Error_SetText(text);
    }
    return m_SensorErrorMsg.GetErrorCode();
}
