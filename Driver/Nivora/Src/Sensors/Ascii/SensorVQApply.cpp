// Copying the settings all ASCII sensors share from a command's SP_
// parameters or its SA_ answers into the sensor object, and correcting the
// data output interface when data arrive on another link.
#include "Src/Sensors/Ascii/SensorVQ.h"

#include "Src/Core/SensorApplyParams.h"

#include <cfloat>
#include <climits>

namespace {

// A row number stands for the same link here, in kVqaResampleFormats and in kResampleBits, so the
// three must keep one order. The column is the side: 0 for a command's parameter, 1 for the
// sensor's answer.
const char* const kVqaResampleNames[3][2] = {
    {"SP_ResampleRS422", "SA_ResampleRS422"},
    {"SP_ResampleEthernet", "SA_ResampleEthernet"},
    {"SP_ResampleUSB", "SA_ResampleUSB"},
};
const char* const kVqaResampleFormats[3] = {
    "m_ResamplingDevice.IF.RS422= %d (from ",
    "m_ResamplingDevice.IF.ETHERNET= %d (from ",
    "m_ResamplingDevice.IF.USB= %d (from ",
};

}  // namespace

// One flag of m_ResamplingDevice or m_BootloaderActive: the log line tells
// the output state, which does not change here.
int SensorVQ::ApplyFlag(ParamExchange& params, const XJStringA& location, const char* name, uint32 mask,
                        const char* prefixFormat)
{
    bool v = false;
    // The result is -1 for an error, 0 when the parameter is absent or changes nothing and 1 when
    // the flag was changed. An error that was already pending also gives -1.
    if (!params.ExtractParameter(name, v, m_SensorErrorMsg, false) || m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.HasError() ? -1 : 0;
    }
    const uint32 old = m_ResamplingDevice.load();
    if (((old & mask) != 0) == v) {
        return 0;
    }
    // The other flags are carried over: with old 3 and mask 2, false stores 1, while true would
    // have returned above because the bit is already set.
    m_ResamplingDevice.store(v ? (old | mask) : (old & ~mask));
    LogParamApplied(GetSensorLogs(), location, XJStringA::FormatS(prefixFormat, v ? 1 : 0), name,
                    XJStringA::FormatS("), set m_OutputChanged to %s", BoolToText(m_OutputChanged.load())).c_str());
    m_SettingsChanged.store(true);
    return 1;
}

// Brings the members in line with a command. A Set_ command is read from its own SP_ parameters, a
// Get_ command from the SA_ parameters that the answer left in the same exchange. Unless a
// parameter fails, the base class gets the exchange last and its result is returned.
ERR_CODE SensorVQ::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "SensorVQ");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorVQ\")");
    // The command as the caller named it, when this type has a row for it.
    XJStringA command;
    // Without an index the name stays empty, so no branch below matches and just the base class
    // applies its parameters.
    if (cmdIndex != 0) {
        ErrorMsgNoError ignored;
        parameters.ExtractParameter("S_Command", command, ignored, false);
    }
    const bool set = command.Left(4) == "Set_";
    // Picks the column of kVqaResampleNames. Anything that does not start with "Set_" reads the
    // answer side, which includes Get_Info and Get_AllParameters.
    const int side = set ? 0 : 1;
    // The Set_ commands below tell the caller that the data format may have
    // changed, whether or not a value did.
    bool dataChanged = false;

    // Applies count flags from row first on and stops at the first failure. A range of (0, 3)
    // covers RS422, Ethernet and USB, while (0, 2) leaves USB out.
    auto resampling = [&](int first, int count) -> ERR_CODE {
        for (int i = first; i < first + count; ++i) {
            const char* name = kVqaResampleNames[i][side];
            // 0 and 1 both mean success; whether the flag really changed does not matter to the
            // callers.
            if (ApplyFlag(parameters, classFuncParam, name, kResampleBits[i], kVqaResampleFormats[i]) < 0) {
                return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BIT_PARAM macro", name);
            }
        }
        return ERR_NOERROR;
    };

    const bool info = command == "Get_Info";
    const bool all = command == "Get_AllParameters";
    // Both commands report version and range, under the names that InterpretGetInfo also stores.
    if (info || all) {
        APPLY_STR_PARAM(parameters, "SA_Softwareversion", m_FirmwareVersion, "m_FirmwareVersion= %s (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "SA_Range", m_Range, 0.0, DBL_MAX, "m_Range= %.3f (from ", ApplyParam::NoOutput)
        ENDIF
    }
    if (all) {
        APPLY_INT_PARAM(parameters, "SA_EthernetMode", m_EthernetMode, 0, 1, "m_EthernetMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_TriggerOutput", m_TriggerOutput, 0, 1, "m_TriggerOutput= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "SA_Measrate", m_MeasRate, 0.0, DBL_MAX, "m_MeasRate= %.3f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        const ERR_CODE r = resampling(0, 3);
        if (r != ERR_NOERROR) {
            return r;
        }
        APPLY_INT_PARAM(parameters, "SA_Resampling", m_ResamplingCount, 0, INT_MAX, "m_ResamplingCount= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
    } else if (command == "Set_EthernetMode" || command == "Get_EthernetMode") {
        APPLY_INT_PARAM(parameters, set ? "SP_EthernetMode" : "SA_EthernetMode", m_EthernetMode, 0, 1,
                        "m_EthernetMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        dataChanged = set;
    } else if (command == "Set_Baudrate") {
        // The baud rate matters to the data just when they come over interface type 1, the one
        // CheckOutputChanged treats as serial.
        if (RemoteInterfaceType() == 1) {
            SetSensorDataChanged(parameters);
        }
    } else if (command == "Load_Parameters" || command == "Load_MeasureParameters") {
        // A loaded set can alter many settings and the command carries none of their values, so
        // nothing is copied and the data are simply reported as changed.
        SetSensorDataChanged(parameters);
    } else if (command == "Set_Default") {
        const int32 before = m_TimestampHelper.GetDataArrivingMode();
        // The mode is written and the settings marked as changed only if data were not already
        // stopped, so a repeated Set_Default does not log or mark this again.
        if (before != TimestampHelper::Stopped) {
            m_TimestampHelper.SetDataArrivingMode(TimestampHelper::Stopped);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_DataArrivingMode= %s",
                             TimestampHelper::DataArrivingModeText(TimestampHelper::Stopped));
            m_SettingsChanged.store(true);
        }
        SetSensorDataChanged(parameters);
        dataChanged = set;
    } else if (command == "Set_Samplerate" || command == "Get_Samplerate") {
        APPLY_DBL_PARAM(parameters, set ? "SP_Measrate" : "SA_Measrate", m_MeasRate, 0.0, DBL_MAX,
                        "m_MeasRate= %.3f (from ", ApplyParam::NoOutput)
        ENDIF
        dataChanged = set;
    } else if (command == "Set_Resampling" || command == "Get_Resampling") {
        const ERR_CODE r = resampling(0, 3);
        if (r != ERR_NOERROR) {
            return r;
        }
        APPLY_INT_PARAM(parameters, set ? "SP_Resampling" : "SA_Resampling", m_ResamplingCount, 0, INT_MAX,
                        "m_ResamplingCount= %d (from ", ApplyParam::NoOutput)
        ENDIF
        dataChanged = set;
    } else if (command == "Set_ResamplingDevice" || command == "Get_ResamplingDevice") {
        // This command knows two links, RS422 and Ethernet, so the USB flag keeps its value.
        const ERR_CODE r = resampling(0, 2);
        if (r != ERR_NOERROR) {
            return r;
        }
        dataChanged = set;
    } else if (command == "Set_ResamplingCount" || command == "Get_ResamplingCount") {
        APPLY_INT_PARAM(parameters, set ? "SP_Resampling" : "SA_Resampling", m_ResamplingCount, 0, INT_MAX,
                        "m_ResamplingCount= %d (from ", ApplyParam::NoOutput)
        ENDIF
        dataChanged = set;
    } else if (command == "Set_TriggerOutput" || command == "Get_TriggerOutput") {
        APPLY_INT_PARAM(parameters, set ? "SP_TriggerOutput" : "SA_TriggerOutput", m_TriggerOutput, 0, 1,
                        "m_TriggerOutput= %d (from ", ApplyParam::NoOutput)
        ENDIF
        dataChanged = set;
    } else if (command == "Get_DrvSetting") {
        // This branch works the other way round and fills the exchange from the members. The flags
        // are loaded once so that the three resampling values come from the same moment.
        const uint32 flags = m_ResamplingDevice.load();
        parameters.SetParameter("IA_SyncMode", int32_t(m_SyncMode.load()), true);
        parameters.SetParameter("IA_TriggerMode", int32_t(m_TriggerMode.load()), true);
        parameters.SetParameter("IA_Resampling", int32_t(m_ResamplingCount.load()), true);
        parameters.SetParameter("IA_ResampleRS422", int32_t((flags & kResampleBits[0]) ? 1 : 0), true);
        parameters.SetParameter("IA_ResampleEthernet", int32_t((flags & kResampleBits[1]) ? 1 : 0), true);
        parameters.SetParameter("IA_ResampleUSB", int32_t((flags & kResampleBits[2]) ? 1 : 0), true);
        parameters.SetParameter("IA_MeasureMode", int32_t(m_MeasureMode.load()), true);
        parameters.SetParameter("IA_ShutterMode", int32_t(m_ShutterMode.load()), true);
        parameters.SetParameter("IA_DataOutInterface", int32_t(m_DataOutInterface.load()), true);
        parameters.SetParameter("CA_BootloaderActive", int32_t(m_BootloaderActive.load() ? 1 : 0), true);
    } else if (command == "Use_Defaults") {
        bool v = false;
        // The flag is optional, and a value equal to the present one neither logs nor marks the
        // settings as changed.
        if (parameters.ExtractParameter("CP_BootloaderActive", v, m_SensorErrorMsg, false) &&
            !m_SensorErrorMsg.HasError() && v != m_BootloaderActive.load()) {
            m_BootloaderActive.store(v);
            LogParamApplied(
                GetSensorLogs(), classFuncParam, XJStringA::FormatS("m_BootloaderActive= %s (from ", BoolToText(v)),
                "CP_BootloaderActive",
                XJStringA::FormatS("), set m_OutputChanged to %s", BoolToText(m_OutputChanged.load())).c_str());
            m_SettingsChanged.store(true);
        }
        // Checked outside the block above because a failed extraction skips that block, and the
        // error would otherwise go on without the name of the parameter.
        if (m_SensorErrorMsg.HasError()) {
            return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BOOL_PARAM macro", "CP_BootloaderActive");
        }
    }
    // The branches assign set, not true, so reading a setting with a Get_ command does not report
    // changed data.
    if (dataChanged) {
        SetSensorDataChanged(parameters);
    }
    return ZKSensor::ApplySensorParams(parameters);
}

// Makes the data output interface follow the link on which data arrive. It returns true only when
// the member was replaced; an interface type without a case leaves it alone and gives false.
bool SensorVQ::CheckOutputChanged(int32 remoteInterfaceType)
{
    static const char* const kLocation = "SensorVQ::CheckOutputChanged";
    int32 wanted = 0;
    const char* text = nullptr;
    switch (remoteInterfaceType) {
    case 1:
        wanted = 1;
        text = "remoteIF==IFType::Serial && m_DataOutInterface (%d)!=SensorInterface::RS422 (1), set "
               "m_DataOutInterface= SensorInterface::RS422";
        break;
    case 4:
        // The two numberings differ: type 4 of the remote interface is value 5 of the output
        // interface, whereas 1 and 2 are the same in both.
        wanted = 5;
        text = "remoteIF==IFType::USB && m_DataOutInterface (%d)!=SensorInterface::USB (5), set "
               "m_DataOutInterface= SensorInterface::USB";
        break;
    case 2:
        wanted = 2;
        text = "remoteIF==IFType::Ethernet && m_DataOutInterface (%d)!=SensorInterface::Ethernet (2), set "
               "m_DataOutInterface= SensorInterface::Ethernet";
        break;
    default:
        return false;
    }
    // One exchange: a command writing the member at the same time never
    // loses its value to a stale read here, and the old value logged is
    // the one replaced.
    int32 old = m_DataOutInterface.load();
    // A failed exchange puts the current value into old, so the comparison is made again with it.
    // The weak form may also fail without a change, which the loop absorbs.
    do {
        if (old == wanted) {
            return false;
        }
    } while (!m_DataOutInterface.compare_exchange_weak(old, wanted));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, text, int(old));
    return true;
}
