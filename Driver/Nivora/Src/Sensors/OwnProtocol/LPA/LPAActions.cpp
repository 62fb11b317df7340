// Action triggers and actions; network interfaces and users: request
// bodies from SP_ parameters and answer objects into SA_ parameters.
#include "Src/Sensors/OwnProtocol/LPA/LPAResources.h"
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include <climits>

using lpa::Name;

namespace {

// The nine actions in the order a trigger's request lists them.
struct LpaActionFlag {
    const char* action;
    const char* requestFlag;
    const char* answerFlag;  // after the prefix
};
const LpaActionFlag kLpaActionFlags[9] = {
    {"enable_switching_output", "SP_ActionTriggerEnableSwitchingOutput", "%sEnableSwitchingOutput"},
    {"teach_single", "SP_ActionTriggerTeachSingle", "%sTeachSingle"},
    {"keylock", "SP_ActionTriggerKeylock", "%sKeylock"},
    {"run_autogain", "SP_ActionTriggerAutogain", "%sAutogain"},
    {"remove_all_detectables", "SP_ActionTriggerRemoveAllDetectables", "%sRemoveAllDetectables"},
    {"remove_all_matchers", "SP_ActionTriggerRemoveAllMatchers", "%sRemoveAllMatchers"},
    {"api_view_lock", "SP_ActionTriggerAPIViewLock", "%sAPIViewLock"},
    {"api_edit_lock", "SP_ActionTriggerAPIEditLock", "%sAPIEditLock"},
    {"select_detection_profile", "SP_ActionTriggerSelectDetectionProfile", "%sSelectDetectionProfile"},
};

const char* const kLpaAddressMethods[4] = {"", "static", "dhcp", "auto"};

std::string LpaActionsStd(const XJStringA& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

// A boolean argument: a JSON boolean or the strings "true" and "false".
bool LpaLenientFlag(const json::UnknownElement& arguments, const char* member)
{
    const json::UnknownElement& value = arguments[member];
    try {
        const json::Boolean& flag = value;
        return flag;
    } catch (const json::Exception&) {
    }
    try {
        const json::String& text = value;
        const std::string& s = text;
        if (s == "true") {
            return true;
        }
        if (s == "false") {
            return false;
        }
    } catch (const json::Exception&) {
    }
    throw json::Exception("Bad cast");
}

bool LpaActionsIsText(const json::UnknownElement& element)
{
    try {
        const json::String& text = element;
        (void)text;
        return true;
    } catch (const json::Exception&) {
        return false;
    }
}

}  // namespace

int32 BuildActionTriggerActions(SensorLPA& sensor, ParamExchange& params, json::Array& actions)
{
    ErrorMsg& err = sensor.m_SensorErrorMsg;
    auto flag = [&](const char* name) {
        bool value = false;
        params.ExtractParameter(name, value, err, false);
        return value;
    };
    for (const LpaActionFlag& entry : kLpaActionFlags) {
        if (!flag(entry.requestFlag)) {
            continue;
        }
        json::Object action;
        action["name"] = json::UnknownElement(entry.action);
        json::Object arguments;
        const std::string name = entry.action;
        if (name == "teach_single") {
            const XJStringA& matcher = params.ExtractParameterStr("SP_ActionTriggerMatcherID", err);
            if (matcher.IsEmpty()) {
                arguments["matcher_id"] = json::UnknownElement(json::Null());
            } else {
                arguments["matcher_id"] = json::UnknownElement(LpaActionsStd(matcher));
            }
            if (params.FindParameter("SP_ActionTriggerRemoveMatcherDetectablesBefore")) {
                arguments["remove_matcher_detectables_before"] =
                    json::UnknownElement(flag("SP_ActionTriggerRemoveMatcherDetectablesBefore"));
            }
        } else if (name == "keylock") {
            arguments["locked"] = json::UnknownElement(flag("SP_ActionTriggerLockState"));
        } else if (name == "api_view_lock") {
            arguments["locked"] = json::UnknownElement(flag("SP_ActionTriggerAPIViewLockState"));
        } else if (name == "api_edit_lock") {
            arguments["locked"] = json::UnknownElement(flag("SP_ActionTriggerAPIEditLockState"));
        } else if (name == "select_detection_profile") {
            arguments["profile_id"] = json::UnknownElement(
                LpaActionsStd(params.ExtractParameterStr("SP_ActionTriggerDetectionProfileUUID", err)));
        }
        action["arguments"] = json::UnknownElement(arguments);
        actions.Resize(actions.Size() + 1);
        actions[actions.Size() - 1] = json::UnknownElement(action);
    }
    return err.GetErrorCode();
}

int32 InterpretActionTrigger(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& trigger,
                             const std::string& prefix)
{
    lpa::Required(params, Name("%sUUID", prefix), 4, trigger, "uuid");
    InterpretTrigger(sensor, params, lpa::Text(trigger, "event"), true, prefix);
    if (sensor.m_SensorErrorMsg.HasError()) {
        return sensor.ShowSensorError(__FILE__, __LINE__, "InterpretTrigger (event)");
    }
    bool written[9] = {};
    const json::Array& actions = trigger["actions"];
    for (const json::UnknownElement& action : actions) {
        const std::string name = lpa::Text(action, "name");
        for (int i = 0; i < 9; ++i) {
            if (name != kLpaActionFlags[i].action) {
                continue;
            }
            params.SetParameter(Name(kLpaActionFlags[i].answerFlag, prefix).c_str(), int32_t(1), true);
            written[i] = true;
            const json::UnknownElement& arguments = action["arguments"];
            if (name == "teach_single") {
                const json::Object& object = arguments;
                const json::Object::const_iterator it = object.FindMember("matcher_id");
                std::string matcher;
                if (it != object.End() && LpaActionsIsText(it->element)) {
                    matcher = lpa::Text(it->element);
                }
                params.SetParameter(Name("%sMatcherID", prefix).c_str(), XJStringA(matcher.data(), int(matcher.size())),
                                    true);
                params.SetParameter(Name("%sRemoveMatcherDetectablesBefore", prefix).c_str(),
                                    int32_t(LpaLenientFlag(arguments, "remove_matcher_detectables_before") ? 1 : 0),
                                    true);
            } else if (name == "keylock") {
                params.SetParameter(Name("%sLockState", prefix).c_str(),
                                    int32_t(LpaLenientFlag(arguments, "locked") ? 1 : 0), true);
            } else if (name == "api_view_lock") {
                params.SetParameter(Name("%sAPIViewLockState", prefix).c_str(),
                                    int32_t(LpaLenientFlag(arguments, "locked") ? 1 : 0), true);
            } else if (name == "api_edit_lock") {
                params.SetParameter(Name("%sAPIEditLockState", prefix).c_str(),
                                    int32_t(LpaLenientFlag(arguments, "locked") ? 1 : 0), true);
            } else if (name == "select_detection_profile") {
                lpa::Required(params, Name("%sDetectionProfileUUID", prefix), 4, arguments, "profile_id");
            }
            break;
        }
    }
    for (int i = 0; i < 9; ++i) {
        if (!written[i]) {
            params.SetParameter(Name(kLpaActionFlags[i].answerFlag, prefix).c_str(), int32_t(0), false);
        }
    }
    return sensor.VerifyNoSensorError();
}

void InterpretAction(ParamExchange& params, const json::UnknownElement& action, const std::string& prefix)
{
    lpa::Required(params, Name("%sName", prefix), 4, action, "name");
    const std::string arguments = JsonToText(action["arguments"]);
    params.SetParameter(Name("%sArguments", prefix).c_str(), XJStringA(arguments.data(), int(arguments.size())), true);
}

void InterpretActions(ParamExchange& params, const json::UnknownElement& actions)
{
    const json::Array& list = actions;
    int n = 0;
    for (const json::UnknownElement& action : list) {
        ++n;
        InterpretAction(params, action, "SA_Action" + std::to_string(n));
    }
    params.SetParameter("SA_ActionEntries", int32_t(n), true);
}

// ---------------------------------------------------------------------------
// Network interfaces and users.

int32 BuildNetworkAddressConfigurations(SensorLPA& sensor, ParamExchange& params, json::Object& family,
                                        const char* prefix)
{
    ErrorMsg& err = sensor.m_SensorErrorMsg;
    const std::string p = prefix;
    const bool ipv6 = p.find("IPv6") != std::string::npos;
    const int32 count = params.ExtractParameterInt(Name("%sEntries", p).c_str(), 0, -1, 1, err);
    if (count == -1) {
        family["address_configurations"] = json::UnknownElement(json::Array());
        return err.GetErrorCode();
    }
    for (int32 k = 1; k <= count; ++k) {
        int32 method = 0;
        if (!params.ExtractParameter(Name("%s%dMethod", p, k).c_str(), method, 1, ipv6 ? 3 : 2, err, true)) {
            continue;
        }
        json::Array& list = family["address_configurations"];
        if (list.Size() < size_t(k)) {
            list.Resize(size_t(k));
        }
        json::Object element;
        element["method"] = json::UnknownElement(kLpaAddressMethods[method]);
        if (method == 1) {
            element["address"] =
                json::UnknownElement(LpaActionsStd(params.ExtractParameter(Name("%s%dAddress", p, k).c_str(), err)));
            const std::string gateway = Name("%s%dGateway", p, k);
            if (params.FindParameter(gateway.c_str())) {
                element["gateway"] =
                    json::UnknownElement(LpaActionsStd(params.ExtractParameterStr(gateway.c_str(), err)));
            }
        }
        list[size_t(k - 1)] = json::UnknownElement(element);
    }
    return err.GetErrorCode();
}

int32 BuildUser(SensorLPA& sensor, ParamExchange& params, json::Object& body)
{
    ErrorMsg& err = sensor.m_SensorErrorMsg;
    if (params.FindParameter("SP_UserPassword")) {
        body["password"] = json::UnknownElement(LpaActionsStd(params.ExtractParameterStr("SP_UserPassword", err)));
    } else {
        body["password_hash"] =
            json::UnknownElement(LpaActionsStd(params.ExtractParameter("SP_UserPasswordHash", err)));
    }
    json::Array& roles = body["roles"];
    sensor.LinesToStringArray(roles, params.ExtractParameter("SP_UserRoles", err));
    return err.GetErrorCode();
}

int32 InterpretNetworkAddress(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& addresses,
                              const std::string& prefix)
{
    const json::Array& list = addresses;
    int n = 0;
    for (const json::UnknownElement& address : list) {
        ++n;
        const json::Object& object = address;
        const json::Object::const_iterator method = object.FindMember("method");
        if (method != object.End() && LpaActionsIsText(method->element)) {
            const std::string text = lpa::Text(method->element);
            const char* cursor = text.c_str();
            // An empty text is the method "" (code 0).
            if (text.empty()) {
                params.SetParameter(Name("%s%dMethod", prefix, n).c_str(), int32_t(0), true);
            } else {
                sensor.InterpretNormalAnswer(params, &cursor, kLpaAddressMethods, 4,
                                             Name("%s%dMethod", prefix, n).c_str(), true);
            }
            if (sensor.m_SensorErrorMsg.HasError()) {
                return sensor.ShowSensorError(__FILE__, __LINE__, "InterpretNormalAnswer (method)");
            }
        }
        SetParameterFromJson(params, Name("%s%dAddress", prefix, n).c_str(), 4, address, "address");
        SetParameterFromJson(params, Name("%s%dGateway", prefix, n).c_str(), 4, address, "gateway");
    }
    params.SetParameter(Name("%sEntries", prefix).c_str(), int32_t(n), true);
    return sensor.VerifyNoSensorError();
}

int32 InterpretNetworkInterface(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& iface,
                                const std::string& prefix)
{
    lpa::Required(params, Name("%sName", prefix), 4, iface, "iface");
    lpa::Required(params, Name("%sHardwareAddress", prefix), 4, iface, "hardware_address");
    lpa::Required(params, Name("%sHasLink", prefix), 5, iface, "has_link");
    const json::UnknownElement& ipv4 = iface["ipv4"];
    const json::UnknownElement& ipv6 = iface["ipv6"];
    const struct {
        const json::UnknownElement& list;
        const char* suffix;
    } lists[] = {
        {ipv4["current_addresses"], "%sIPv4Current"},
        {ipv4["address_configurations"], "%sIPv4Config"},
        {ipv6["current_addresses"], "%sIPv6Current"},
        {ipv6["address_configurations"], "%sIPv6Config"},
    };
    for (const auto& entry : lists) {
        InterpretNetworkAddress(sensor, params, entry.list, Name(entry.suffix, prefix));
        if (sensor.m_SensorErrorMsg.HasError()) {
            return sensor.ShowSensorError(__FILE__, __LINE__, "InterpretNetworkAddress");
        }
    }
    return sensor.VerifyNoSensorError();
}

void InterpretUser(ParamExchange& params, const json::UnknownElement& user, const std::string& prefix)
{
    lpa::Required(params, Name("%sName", prefix), 4, user, "name");
    lpa::Required(params, Name("%sPasswordHash", prefix), 4, user, "password_hash");
    InterpretStringArray(params, user["roles"], Name("%sRoles", prefix));
}
