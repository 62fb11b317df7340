#include "Src/Sensors/Ascii/QNV8993/SensorQNV8993.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Ascii/QNV8993/VQ_QNVLists.h"

NIVORA_REGISTER_SENSOR_CLASS(39, SensorQNV8993);
NIVORA_REGISTER_SENSOR_CLASS(30, SensorQNV8934);
NIVORA_REGISTER_SENSOR_CLASS(44, SensorQNV8904);
NIVORA_REGISTER_SENSOR_CLASS(26, SensorQNV8954);

namespace {

const VqqModelLimits kQNV8993Limits{100000, {8000, 200000}, {16000, 400000}, 5, 9};
const VqqModelLimits kQNV8934Limits{100000, {2000, 200000}, {4000, 400000}, 3, 9};
const VqqModelLimits kQNV8904Limits{100000, {800, 200000}, {1600, 400000}, 2, 9};
const VqqModelLimits kQNV8954Limits{33333, {285, 66666}, {571, 133333}, 0, 7};

// The commands of the QNV8993 that use the reduced lists, by index:
// the interface (0 RS-422, 1 Ethernet), distances (true) or thicknesses.
struct VqmReduced {
    SCmd_t index;
    int ifc;
    bool distances;
};
const VqmReduced kVqmReducedBuild[] = {{192, 0, true}, {193, 1, true}, {196, 0, false}, {197, 1, false}};
const VqmReduced kVqmReducedAnswer[] = {{194, 0, true}, {195, 1, true}, {198, 0, false}, {199, 1, false}};

const VqmReduced* VqmFind(const VqmReduced (&table)[4], SCmd_t index)
{
    for (const VqmReduced& r : table) {
        if (r.index == index) {
            return &r;
        }
    }
    return nullptr;
}

}  // namespace

ERR_CODE SensorVQ_QNVModel::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", m_MaximumDatarate, false);
    return SensorVQ_QNV::GetSensorProperties(params);
}

SensorQNV8993::SensorQNV8993(XJLogFileList& parentLogs) : SensorVQ_QNVModel(parentLogs, kQNV8993Limits, 2500.0) {}
SensorQNV8934::SensorQNV8934(XJLogFileList& parentLogs) : SensorVQ_QNVModel(parentLogs, kQNV8934Limits, 10000.0) {}
SensorQNV8904::SensorQNV8904(XJLogFileList& parentLogs) : SensorVQ_QNVModel(parentLogs, kQNV8904Limits, 25000.0) {}
SensorQNV8954::SensorQNV8954(XJLogFileList& parentLogs) : SensorVQ_QNVModel(parentLogs, kQNV8954Limits, 70000.0) {}

ERR_CODE SensorQNV8993::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    const VqmReduced* r = index != 0 ? VqmFind(kVqmReducedBuild, index) : nullptr;
    if (!r) {
        return SensorVQ_QNV::BuildCommand(params, command);
    }
    const VqqLists::List list =
        r->distances ? VqqLists::ReducedDistances(r->ifc, false) : VqqLists::ReducedThicknesses(r->ifc, false);
    XJStringA text;
    BuildMultiParamList(text, params, list.entries, list.count);
    return AssembleLine(command, keyword, text);
}

ERR_CODE SensorQNV8993::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    const VqmReduced* r = VqmFind(kVqmReducedAnswer, cmdIndex);
    if (!r) {
        return SensorVQ_QNV::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    const VqqLists::List list =
        r->distances ? VqqLists::ReducedDistances(r->ifc, true) : VqqLists::ReducedThicknesses(r->ifc, true);
    InterpretMultiParamAnswer(params, cursor, list.entries, list.count, nullptr);
    SHOW_SENSOR_ERROR_TEXT("InterpretMultiParamAnswer");
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV8954::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA name;
    ErrorMsgNoError ignored;
    params.ExtractParameter("S_Command", name, ignored, false);
    if (name == "LightCorr") {
        // The light correction takes its time on the controller.
        SetInternalAnswerTimeout(params, 15000.0, 0);
    }
    return SensorVQ_QNV::BuildCommand(params, command);
}
