// ControllerWYE: the unit's own cached settings (the calculation's scale
// range, channel modes, the output record) follow its commands' parameters
// and answers.
#include "Src/Sensors/Hosts/Boxes/ControllerWYE.h"

#include "Src/Sensors/Hosts/Boxes/WYETables.h"

namespace {

// Trace texts shared by the branches that set, read or collect the range. The %.4f needs a double
// argument.
const char* const kRangeMinPrefix = "dynamic_cast<WYECalc *>(m_SensorInst[ChWYE])->RangeMin()= %.4f (from ";
const char* const kRangeMaxPrefix = "dynamic_cast<WYECalc *>(m_SensorInst[ChWYE])->RangeMax()= %.4f (from ";

}  // namespace

// Walks through the 21 kinds and builds each parameter name from prefix, "Output", the flag text
// of the kind and the interface suffix. It stops at the first failing flag; flags handled before
// it stay applied.
ERR_CODE ControllerWYE::ApplyOutputFlags(ParamExchange& params, const XJStringA& location, const char* prefix,
                                         const char* suffix)
{
    for (int32 k = 0; k < kKindCount; ++k) {
        const XJStringA name = XJStringA::FormatS("%sOutput%s%s", prefix, WYETables::kKinds[k].flag, suffix);
        // Bit k of the output record belongs to kind k, so kind 8 is bit value 256. The kinds
        // reach bit 20 and fit in 32 bits. The order of WYETables::kKinds thus fixes the meaning
        // of the bits.
        if (ApplyOutputFlag(params, location, name, 1u << k, WYETables::kKinds[k].member) < 0) {
            return ShowSensorError(__FILE__, __LINE__, "APPLY_BIT_PARAM macro");
        }
    }
    return VerifyNoSensorError();
}

void ControllerWYE::DataOutputApplied()
{
    // MakeChild gave the object the output valid at its creation; without this step it would go on
    // converting for the old interface. Before opening and after Close there is no object and
    // nothing to do.
    if (WYECalc* calc = Calc()) {
        calc->m_DataOutInterface.store(m_DataOutInterface.load());
    }
}

// Takes over the settings after a command: a Set_ command is read from its SP_ parameters, a Get_
// command from its SA_ answers. recompute and mark are touched just where output flags are applied
// or the output record is cleared from use; other commands leave the caller's values alone.
ERR_CODE ControllerWYE::ApplyBoxParams(ParamExchange& params, const XJStringA& name, const XJStringA& classFuncParam,
                                       bool& recompute, bool& mark)
{
    WYECalc* calc = Calc();
    // The calculation object is there from opening on; a stand-in keeps
    // the steps harmless before that.
    std::atomic<double> noMin{0.0};
    std::atomic<double> noMax{0.0};
    // References, so the helpers write straight into the calculation object's atomics. The object
    // must stay in its place until this function has returned.
    std::atomic<double>& rangeMin = calc ? calc->m_RangeMin : noMin;
    std::atomic<double>& rangeMax = calc ? calc->m_RangeMax : noMax;

    if (name == "Set_Output_USB" || name == "Get_Output_USB" || name == "Get_OutputInfo_USB") {
        // The output record describes the interface in use, 5 for the _USB names and 2 for the
        // _ETH names. Flags of the other interface are ignored here; taking them over would make
        // the data path expect the wrong values.
        if (m_DataOutInterface.load() == 5) {
            const bool set = name == "Set_Output_USB";
            SHOW_SENSOR_ERROR(ApplyOutputFlags(params, classFuncParam, set ? "SP_" : "SA_", "_USB"));
            // Both setting and reading the flags can change the record, so both ask for a
            // recompute. mark is true for the Set_ command alone.
            recompute = true;
            mark = set;
        }
    } else if (name == "Set_Output_ETH" || name == "Get_Output_ETH" || name == "Get_OutputInfo_ETH") {
        if (m_DataOutInterface.load() == 2) {
            const bool set = name == "Set_Output_ETH";
            SHOW_SENSOR_ERROR(ApplyOutputFlags(params, classFuncParam, set ? "SP_" : "SA_", "_ETH"));
            recompute = true;
            mark = set;
        }
    } else if (name == "Set_ChannelMode1" || name == "Get_ChannelMode1") {
        // Values outside 0 to 2 are not accepted. This stores the number; the object behind the
        // channel is exchanged later by ChannelAfterModeChange, which reads the mode stored here.
        APPLY_INT_PARAM(params, name == "Set_ChannelMode1" ? "SP_ChannelMode1" : "SA_ChannelMode1", m_ChannelMode[0], 0,
                        2, "m_ChannelMode[ChIdx1]= %d (from ", ApplyParam::NoOutput)
        ENDIF
    } else if (name == "Set_ChannelMode2" || name == "Get_ChannelMode2") {
        APPLY_INT_PARAM(params, name == "Set_ChannelMode2" ? "SP_ChannelMode2" : "SA_ChannelMode2", m_ChannelMode[1], 0,
                        2, "m_ChannelMode[ChIdx2]= %d (from ", ApplyParam::NoOutput)
        ENDIF
    } else if (name == "Set_OutputScale_USB") {
        // The test relies on ERR_NOERROR being zero: any other code leaves the function at once.
        if (const ERR_CODE r =
                ApplyTwoPointScale(params, classFuncParam, rangeMin, rangeMax, kRangeMinPrefix, kRangeMaxPrefix)) {
            return r;
        }
    } else if (name == "Get_OutputScale_USB") {
        // The answer carries both limits, so they are taken over directly, without the two-point
        // step of the Set_ command.
        if (const ERR_CODE r = ApplyScaleRange(params, classFuncParam, "SA_OutputMinValue", "SA_OutputMaxValue",
                                               rangeMin, rangeMax, kRangeMinPrefix, kRangeMaxPrefix)) {
            return r;
        }
    } else if (name == "Get_AllParameters") {
        if (const ERR_CODE r = ApplyAllModes(params, classFuncParam)) {
            return r;
        }
        if (const ERR_CODE r = ApplyScaleRange(params, classFuncParam, "SA_OutputMinValue", "SA_OutputMaxValue",
                                               rangeMin, rangeMax, kRangeMinPrefix, kRangeMaxPrefix)) {
            return r;
        }
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, ChIdx1));
        APPLY_INT_PARAM(params, "SA_ChannelMode1", m_ChannelMode[0], 0, 2, "m_ChannelMode[ChIdx1]= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, ChIdx2));
        APPLY_INT_PARAM(params, "SA_ChannelMode2", m_ChannelMode[1], 0, 2, "m_ChannelMode[ChIdx2]= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        const int32 now = m_DataOutInterface.load();
        // The answer covers the whole unit, so the active interface decides which flags count: 5
        // reads the SA_ names ending in _USB, 2 those ending in _ETH.
        if (now == 5 || now == 2) {
            SHOW_SENSOR_ERROR(ApplyOutputFlags(params, classFuncParam, "SA_", now == 5 ? "_USB" : "_ETH"));
            recompute = true;
        } else {
            // With another data output neither set of flags applies, and a record kept from before
            // would describe values that are not expected.
            ClearOutputInfo();
        }
    }

    return ERR_NOERROR;
}
