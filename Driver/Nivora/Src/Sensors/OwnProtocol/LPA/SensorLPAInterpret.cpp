// The member `data` of an answer turned into SA_ parameters, by command.
#include "Src/Sensors/OwnProtocol/LPA/LPAResources.h"
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

namespace {

const char* const kLpaProtocols[] = {"none", "eliza", "modbus", "binary_emitter"};
const char* const kLpaSerialProtocols[] = {"__INVALID__", "eliza", "__INVALID__", "binary_emitter"};
const char* const kLpaFrameFormats[] = {"rtu", "ascii"};
const char* const kLpaTransports[] = {"__INVALID__", "udp", "rs232", "usb"};

const json::UnknownElement& LpaAt(const json::UnknownElement& element, const char* member)
{
    const json::Object& object = element;
    return object[member];
}

bool LpaHas(const json::UnknownElement& element, const char* member)
{
    try {
        const json::Object& object = element;
        return object.FindMember(member) != object.End();
    } catch (const json::Exception&) {
        return false;
    }
}

bool LpaIsNull(const json::UnknownElement& element)
{
    try {
        const json::Null& null = element;
        (void)null;
        return true;
    } catch (const json::Exception&) {
        return false;
    }
}

std::string LpaNumbered(const char* format, int n)
{
    char text[128];
    std::snprintf(text, sizeof(text), format, n);
    return text;
}

}  // namespace

ERR_CODE SensorLPA::InterpretData(ParamExchange& params, SCmd_t code, const json::UnknownElement& data)
{
    using lpa::Optional;
    using lpa::Required;
    ErrorMsg& err = m_SensorErrorMsg;
    // A keyword into its index; false (after the sensor-error line) when unknown.
    auto keyword = [&](const std::string& text, const char* const* table, int32 count, const char* name) {
        const char* cursor = text.c_str();
        InterpretNormalAnswer(params, &cursor, table, count, name, true);
        return !err.HasError();
    };
    auto list = [&](const json::UnknownElement& array, const char* format, const char* entries, auto&& one) {
        const json::Array& elements = array;
        int n = 0;
        for (const json::UnknownElement& element : elements) {
            ++n;
            one(element, LpaNumbered(format, n));
        }
        params.SetParameter(entries, int32_t(n), true);
    };
    auto protocolSettings = [&](const char* protocolName, const char* slaveName, const char* formatName) -> bool {
        const json::UnknownElement& protocol = LpaAt(data, "protocol");
        const json::UnknownElement& type = LpaAt(protocol, "type");
        if (LpaIsNull(type)) {
            params.SetParameter(protocolName, int32_t(0), true);
        } else if (!keyword(lpa::Text(type), kLpaProtocols, 4, protocolName)) {
            return false;
        }
        if (LpaHas(protocol, "slave_id")) {
            Optional(params, slaveName, 1, protocol, "slave_id");
        } else {
            params.SetParameter(slaveName, int32_t(0), true);
        }
        if (LpaHas(protocol, "frame_format")) {
            if (!keyword(lpa::Text(protocol, "frame_format"), kLpaFrameFormats, 2, formatName)) {
                return false;
            }
        }
        return true;
    };
    const bool serial = code >= cSerialOffset;

    switch (code) {
    case 5:  // Get_AccessControl
        InterpretStringArray(params, LpaAt(data, "actions"), "SA_Actions");
        InterpretStringArray(params, LpaAt(data, "scopes"), "SA_Scopes");
        break;
    case cLogin:
    case 8:  // Get_CurrentUser
        LpaAt(data, "logged_in_user");
        LpaAt(data, "session_timeout");
        SetParameterFromJson(params, "SA_UserName", 4, data, "logged_in_user");
        SetParameterFromJson(params, "SA_UserSessionTimeout", 1, data, "session_timeout");
        break;
    case 4103:
    case 4104: {  // serial Login, Get_CurrentUser
        try {
            const json::UnknownElement& session = LpaAt(data, "session");
            Required(params, "SA_TimeCreated", 4, session, "time_created");
            Required(params, "SA_Timeout", 4, session, "timeout");
            Required(params, "SA_TimeExpires", 4, session, "time_expires");
        } catch (const json::Exception&) {
        }
        break;
    }
    case 16:  // Get_DefaultsList
        list(LpaAt(data, "defaults"), "SA_Default%d", "SA_DefaultEntries",
             [&](const json::UnknownElement& e, const std::string& p) { InterpretDefault(params, e, p); });
        list(LpaAt(data, "factory_defaults"), "SA_FactoryDefault%d", "SA_FactoryDefaultEntries",
             [&](const json::UnknownElement& e, const std::string& p) { InterpretDefault(params, e, p); });
        break;
    case 18:
    case 19:
    case 20:  // Set_Defaults, Get_Defaults, Add_Defaults
        InterpretDefault(params, data, "SA_Default");
        break;
    case cGetDevice:
        InterpretDevice(params, data, "SA_Device");
        break;
    case cGetDevice + cSerialOffset: {
        static const char* const kNames[] = {nullptr,
                                             "SA_DeviceID",
                                             "SA_DeviceModelKey",
                                             "SA_DeviceModelName",
                                             "SA_DeviceVariant",
                                             "SA_DeviceVendorKey",
                                             "SA_DeviceVendorName"};
        const int32 property = params.ExtractParameterInt("SP_DeviceProperty", 0, 0, 6, err);
        if (property == 0) {
            InterpretDevice(params, data, "SA_Device");
        } else if (property == 4) {
            SetParameterFromJson(params, kNames[property], 4, data);
        } else {
            Required(params, kNames[property], 4, data, nullptr);
        }
        break;
    }
    case cGetInfoSerial:
        Optional(params, "SA_DeviceVariant", 4, data, "option");
        Required(params, "SA_CurrentFirmwareVersion", 4, data, "version");
        Required(params, "SA_DeviceID", 4, data, "serial");
        Required(params, "SA_DeviceModelName", 4, data, "name");
        if (!keyword(lpa::Text(data, "protocol"), kLpaSerialProtocols, 4, "SA_SerialProtocol")) {
            return ShowSensorError(__FILE__, __LINE__, "SA_SerialProtocol");
        }
        if (!keyword(lpa::Text(data, "colorspace"), kLPAColorSpaceKeywords, 6, "SA_ColorSpaceID")) {
            return ShowSensorError(__FILE__, __LINE__, "SA_ColorSpaceID");
        }
        break;
    case cGetDeviceConnection:
        Required(params, "SA_PeerAddress", 4, data, "peer_address");
        break;
    case cGetCurrentFirmware:
        InterpretFirmware(params, data, "SA_CurrentFirmware");
        break;
    case cGetCurrentFirmware + cSerialOffset:
        Required(params, "SA_CurrentFirmwareVersion", 4, data, "version");
        break;
    case 48:  // Get_RecoveryFirmware
        InterpretFirmware(params, data, "SA_RecoveryFirmware");
        break;
    case 50:
    case 59:  // Get_FirmwareSettings, Set_FirmwareSettings
        Required(params, "SA_FirmwareReleaseChannel", 4, data, "release_channel");
        break;
    case 51:  // Get_FirmwareStatus
        Optional(params, "SA_FirmwareSourceURL", 4, data, "source_url");
        Required(params, "SA_FirmwareBuildID", 4, data, "build_id");
        Required(params, "SA_FirmwareVersion", 4, data, "version");
        break;
    case 54: {  // Get_FirmwareList
        bool listed = false;
        try {
            const json::Array& images = LpaAt(data, "images");
            (void)images;
            listed = true;
        } catch (const json::Exception&) {
        }
        if (listed) {
            list(LpaAt(data, "images"), "SA_Firmware%d", "SA_FirmwareEntries",
                 [&](const json::UnknownElement& e, const std::string& p) { InterpretFirmwareUpload(params, e, p); });
        } else {
            params.SetParameter("SA_FirmwareEntries", int32_t(0), true);
        }
        break;
    }
    case 56:  // Get_Firmware
        InterpretFirmwareUpload(params, data, "SA_Firmware");
        break;
    case cSetKeypad:
    case cGetKeypad:
    case cSetKeypad + cSerialOffset:
    case cGetKeypad + cSerialOffset:
        Optional(params, "SA_KeypadVisualizationURL", 4, data, "visualization_url");
        Required(params, "SA_KeypadLocked", 5, data, "locked");
        break;
    case 82:  // Get_KeypadEvents
        list(LpaAt(data, "events"), "SA_KeypadEvent%d", "SA_KeypadEventEntries",
             [&](const json::UnknownElement& e, const std::string& p) {
                 Required(params, p + "Source", 4, e, "source");
                 Required(params, p + "Name", 4, e, "name");
                 Required(params, p + "Event", 4, e, "event");
                 Required(params, p + "Timestamp", 1, e, "timestamp");
             });
        break;
    case 112:  // Get_KeypadOutputList
        list(LpaAt(data, "outputs"), "SA_KeypadOutput%d", "SA_KeypadOutputEntries",
             [&](const json::UnknownElement& e, const std::string& p) { InterpretKeypadOutput(params, e, p); });
        break;
    case 113:  // Get_KeypadOutput
        InterpretKeypadOutput(params, data, "SA_KeypadOutput");
        break;
    case 99:
    case 100:  // Set_RS232Settings, Get_RS232Settings
        if (!protocolSettings("SA_RS232Protocol", "SA_RS232SlaveID", "SA_RS232FrameFormat")) {
            return ShowSensorError(__FILE__, __LINE__, "SA_RS232Protocol");
        }
        Required(params, "SA_RS232Baudrate", 1, data, "baud_rate");
        break;
    case 101:
    case 102:  // Set_USBSettings, Get_USBSettings
        if (!protocolSettings("SA_USBProtocol", "SA_USBSlaveID", "SA_USBFrameFormat")) {
            return ShowSensorError(__FILE__, __LINE__, "SA_USBProtocol");
        }
        break;
    case cSetBinaryEmitter:
    case cGetBinaryEmitter: {
        int32 medium = 0;
        std::string transport;
        bool haveTransport = false;
        try {
            transport = lpa::Text(data, "transport");
            haveTransport = true;
        } catch (const json::Exception&) {
        }
        if (haveTransport) {
            if (!keyword(transport, kLpaTransports, 4, "SA_TransportMedium")) {
                return ShowSensorError(__FILE__, __LINE__, "SA_TransportMedium");
            }
            params.ExtractParameter("SA_TransportMedium", medium, err, false);
        } else {
            params.SetParameter("SA_TransportMedium", int32_t(0), true);
        }
        if (medium == 1) {
            const json::UnknownElement& details = LpaAt(data, "transport_details");
            Required(params, "SA_UDPPort", 1, details, "port");
            Required(params, "SA_UDPPeerAddress", 4, details, "host");
        } else if (medium == 2) {
            Required(params, "SA_Baudrate", 1, LpaAt(data, "transport_details"), "baud_rate");
        }
        Required(params, "SA_PeriodTime", 3, data, "period");
        Required(params, "SA_TriggerLevelHigh", 1, data, "while_trigger_levels_high");
        Required(params, "SA_TriggerLevelLow", 1, data, "while_trigger_levels_low");
        Required(params, "SA_TriggerRisingEdge", 1, data, "on_trigger_edges_rising");
        Required(params, "SA_TriggerFallingEdge", 1, data, "on_trigger_edges_falling");
        Required(params, "SA_TriggerValueCount", 1, data, "wanted_edge_based_emission_count");
        break;
    }
    case cGetBinaryEmitter + cSerialOffset: {
        const json::UnknownElement& details = LpaAt(data, "details");
        Required(params, "SA_PeriodTime", 3, details, "period");
        Required(params, "SA_TriggerLevelHigh", 1, details, "while_trigger_levels_high");
        Required(params, "SA_TriggerLevelLow", 1, details, "while_trigger_levels_low");
        Required(params, "SA_TriggerRisingEdge", 1, details, "on_trigger_edges_rising");
        Required(params, "SA_TriggerFallingEdge", 1, details, "on_trigger_edges_falling");
        Required(params, "SA_TriggerValueCount", 1, details, "wanted_edge_based_emission_count");
        Required(params, "SA_Name", 4, data, "name");
        break;
    }
    case cGetSensorCapabilities: {
        Required(params, "SA_MaximumSamplerate", 1, data, "maximum_sample_rate");
        Optional(params, "SA_MaximumMatchersCount", 1, data, "maximum_matchers_count");
        Optional(params, "SA_MaximumDetectablesCount", 1, data, "maximum_detectables_count");
        Required(params, "SA_OutputPinCount", 1, data, "output_pin_count");
        list(LpaAt(data, "tolerances"), "SA_Tolerance%d", "SA_ToleranceEntries",
             [&](const json::UnknownElement& e, const std::string& p) {
                 Required(params, p + "Shape", 4, e, "shape");
                 const json::UnknownElement& limits = LpaAt(e, "limits");
                 Optional(params, p + "LimitRadius", 3, limits, "radius");
                 Optional(params, p + "LimitHalfHeight", 3, limits, "half_height");
                 Optional(params, p + "LimitHalfDistance", 3, limits, "half_distance");
                 Optional(params, p + "LimitHalfAngle", 3, limits, "half_angle");
                 try {
                     const json::Array& edges = LpaAt(limits, "half_edges");
                     for (size_t m = 0; m < 3 && m < edges.Size(); ++m) {
                         params.SetParameter((p + "LimitHalfEdge" + std::to_string(m + 1)).c_str(),
                                             lpa::Number(edges[m]), true);
                     }
                 } catch (const json::Exception&) {
                 }
             });
        {
            const json::Array& sources = LpaAt(data, "trigger_sources");
            int n = 0;
            for (const json::UnknownElement& source : sources) {
                ++n;
                const std::string prefix = LpaNumbered("SA_Trigger%d", n);
                InterpretTrigger(*this, params, lpa::Text(source, "name"), false, prefix);
                SHOW_SENSOR_ERROR_TEXT("InterpretTrigger");
                std::string events;
                const json::Array& eventList = LpaAt(source, "events");
                for (const json::UnknownElement& event : eventList) {
                    if (!events.empty()) {
                        events += "\r\n";
                    }
                    events += lpa::Text(event, "name");
                }
                params.SetParameter((prefix + "Events").c_str(), XJStringA(events.data(), int(events.size())), true);
            }
            params.SetParameter("SA_TriggerEntries", int32_t(n), true);
        }
        if (LpaHas(data, "actions")) {
            InterpretActions(params, LpaAt(data, "actions"));
        }
        InterpretStringArray(params, LpaAt(data, "settings_categories"), "SA_SettingCategories");
        InterpretStringArray(params, LpaAt(data, "output_drivers"), "SA_OutputDrivers");
        InterpretColorSpaces(*this, params, LpaAt(data, "colorspaces"));
        SHOW_SENSOR_ERROR_TEXT("InterpretColorSpaces");
        if (LpaHas(data, "colorspace_tolerance_maps")) {
            const json::Array& maps = LpaAt(data, "colorspace_tolerance_maps");
            int n = 0;
            for (const json::UnknownElement& map : maps) {
                ++n;
                const std::string p = LpaNumbered("SA_ColorSpaceToleranceMap%d", n);
                if (!keyword(lpa::Text(map, "colorspace_id"), kLPAColorSpaceKeywords, 6, (p + "ID").c_str())) {
                    return ShowSensorError(__FILE__, __LINE__, "colorspace_id");
                }
                Required(params, p + "Shape", 4, map, "tolerance_shape");
                const json::UnknownElement& axes = LpaAt(map, "limits_axes_map");
                static const char* const kAxes[][2] = {{"radius", "Radius"},
                                                       {"half_height", "HalfHeight"},
                                                       {"half_edges", "HalfEdge"},
                                                       {"half_distance", "HalfDistance"},
                                                       {"half_angle", "HalfAngle"}};
                for (const auto& axis : kAxes) {
                    try {
                        InterpretStringArray(params, LpaAt(axes, axis[0]), p + "LimitAxis" + axis[1]);
                    } catch (const json::Exception&) {
                    }
                }
            }
            params.SetParameter("SA_ColorSpaceToleranceMapEntries", int32_t(n), true);
        } else {
            params.SetParameter("SA_ColorSpaceToleranceMapEntries", int32_t(0), true);
        }
        break;
    }
    case cGetSensorColorSpaceList:
        InterpretColorSpaces(*this, params, LpaAt(data, "colorspaces"));
        SHOW_SENSOR_ERROR_TEXT("InterpretColorSpaces");
        break;
    case cGetSensorColorSpaceList + cSerialOffset:
        InterpretColorSpaces(*this, params, data);
        SHOW_SENSOR_ERROR_TEXT("InterpretColorSpaces");
        break;
    case cGetSensorColorSpace:
    case cGetSensorColorSpace + cSerialOffset:
        InterpretColorSpace(*this, params, data, "SA_ColorSpace");
        SHOW_SENSOR_ERROR_TEXT("InterpretColorSpace");
        break;
    case 4275:  // serial Set_DetectionProfile
        InterpretColorSpace(*this, params, data, "SA_DetectionProfileColorSpace");
        SHOW_SENSOR_ERROR_TEXT("InterpretColorSpace");
        break;
    case cGetDetectionProfileList:
    case cSelectDetectionProfile: {
        Required(params, "SA_CurrentProfileUUID", 4, data, "current_profile_id");
        const json::Array& profiles = LpaAt(data, "profiles");
        int n = 0;
        for (const json::UnknownElement& profile : profiles) {
            ++n;
            InterpretDetectionProfile(*this, params, profile, LpaNumbered("SA_DetectionProfile%d", n));
            SHOW_SENSOR_ERROR_TEXT("InterpretDetectionProfile");
        }
        params.SetParameter("SA_DetectionProfileEntries", int32_t(n), true);
        break;
    }
    case 178:
    case 179:
    case 180:  // Add_, Set_, Get_DetectionProfile
        InterpretDetectionProfile(*this, params, data, "SA_DetectionProfile");
        SHOW_SENSOR_ERROR_TEXT("InterpretDetectionProfile");
        break;
    case 182:
    case 4278: {  // Exec_DetectionProfileAutoGain
        const std::string text = JsonToText(LpaAt(data, "compensation_settings"));
        params.SetParameter("SA_DetectionProfileCompensationSettings", XJStringA(text.data(), int(text.size())), true);
        InterpretSamplingSettings(params, LpaAt(data, "sampling_settings"), "SA_DetectionProfile");
        break;
    }
    case 183:
    case 184:  // the white reference
        InterpretNumberArray(params, LpaAt(data, "white_reference"), "SA_DetectionProfileWhiteReference", true);
        break;
    case cGetSensorMatcherList:
    case cGetSensorMatcherList + cSerialOffset: {
        const json::Array& matchers =
            serial ? static_cast<const json::Array&>(data) : static_cast<const json::Array&>(LpaAt(data, "matchers"));
        int n = 0;
        for (const json::UnknownElement& matcher : matchers) {
            ++n;
            InterpretMatcher(*this, params, matcher, LpaNumbered("SA_Matcher%d", n));
            SHOW_SENSOR_ERROR_TEXT("InterpretMatcher");
        }
        params.SetParameter("SA_MatcherEntries", int32_t(n), true);
        break;
    }
    case 194:
    case 195:
    case 196:  // Set_, Get_, Add_SensorMatcher
    case 4290:
    case 4292:  // serial Set_, Add_SensorMatcher
        InterpretMatcher(*this, params, data, "SA_Matcher");
        SHOW_SENSOR_ERROR_TEXT("InterpretMatcher");
        break;
    case 4291: {  // serial Get_SensorMatcher
        const int32 property = params.ExtractParameterInt("SP_MatcherProperty", 0, 0, 7, err);
        switch (property) {
        case 0:
            InterpretMatcher(*this, params, data, "SA_Matcher");
            SHOW_SENSOR_ERROR_TEXT("InterpretMatcher");
            break;
        case 1:
            Required(params, "SA_MatcherName", 4, data, nullptr);
            break;
        case 2:
            Required(params, "SA_MatcherHoldTime", 3, data, nullptr);
            break;
        case 3:
            params.SetParameter("SA_MatcherOutputPattern", int32_t(InterpretBoolArray(data)), true);
            break;
        case 4:
            InterpretMatcherTolerance(*this, params, data, "SA_MatcherTolerance");
            SHOW_SENSOR_ERROR_TEXT("InterpretMatcherTolerance");
            break;
        case 5:
            Required(params, "SA_MatcherDetectableCount", 1, data, nullptr);
            break;
        case 6:
            Required(params, "SA_MatcherResetOutputAfterHoldTimeExpired", 5, data, nullptr);
            break;
        default:
            Required(params, "SA_MatcherUUID", 4, data, nullptr);
            break;
        }
        break;
    }
    case 4293:  // serial Delete_SensorMatcher
        Required(params, "SA_MatcherUUID", 4, data, "uuid");
        break;
    case 4115: {  // serial Get_Defaults
        const int32 property = params.ExtractParameterInt("SP_DefaultsProperty", 0, 0, 2, err);
        if (property == 1) {
            Required(params, "SA_DefaultsHoldTime", 3, data, nullptr);
            break;
        }
        InterpretMatcherTolerance(*this, params, property == 0 ? LpaAt(data, "tolerance") : data,
                                  "SA_DefaultsTolerance");
        SHOW_SENSOR_ERROR_TEXT("InterpretMatcherTolerance");
        if (property == 0) {
            Required(params, "SA_DefaultsHoldTime", 3, data, "hold_time");
        }
        break;
    }
    case 160:
    case 4256: {  // Get_SensorDetectableList
        list(serial ? data : LpaAt(data, "detectables"), "SA_SensorDetectable%d", "SA_SensorDetectableEntries",
             [&](const json::UnknownElement& e, const std::string& p) { InterpretSensorDetectable(params, e, p); });
        break;
    }
    case 162:
    case 163:
    case 164:
    case 165:
    case 4258:
    case 4260:
    case 4261:  // Set_, Get_, Learn_, Add_SensorDetectable
        InterpretSensorDetectable(params, data, "SA_SensorDetectable");
        break;
    case 4259: {  // serial Get_SensorDetectable
        const int32 property = params.ExtractParameterInt("SP_SensorDetectableProperty", 0, 0, 4, err);
        if (property == 0) {
            InterpretSensorDetectable(params, data, "SA_SensorDetectable");
        } else if (property == 1) {
            Required(params, "SA_SensorDetectableMatcherID", 4, data, nullptr);
        } else if (property == 2) {
            InterpretNumberArray(params, data, "SA_SensorDetectableColor", false);
        } else if (property == 3) {
            InterpretNumberArray(params, data, "SA_SensorDetectableRepresentationsRGB", false);
        } else {
            Required(params, "SA_SensorDetectableUUID", 4, data, nullptr);
        }
        break;
    }
    case 4262:  // serial Delete_SensorDetectable
        Required(params, "SA_SensorDetectableUUID", 4, data, "uuid");
        break;
    case 208:  // Get_SensorSampleList
        list(LpaAt(data, "samples"), "SA_SensorSample%d", "SA_SensorSampleEntries",
             [&](const json::UnknownElement& e, const std::string& p) { InterpretSensorSample(params, e, p); });
        break;
    case cGetSensorSample:
        // The command cycle takes -20 of an answer as "no answer expected"
        // and drops it: ApplySensorParams reports it.
        m_SampleMissing = LpaIsNull(data);
        if (!m_SampleMissing) {
            InterpretSensorSample(params, data, "SA_SensorSample");
        }
        break;
    case cGetSensorSample + cSerialOffset: {
        const int32 property = params.ExtractParameterInt("SP_SampleProperty", 0, 0, 5, err);
        if (property == 0) {
            InterpretSensorSample(params, data, "SA_SensorSample");
        } else if (property == 1) {
            InterpretNumberArray(params, data, "SA_SensorSampleTransformedColor", false);
        } else if (property == 2) {
            InterpretDetection(params, data, "SA_SensorSampleDetection");
        } else if (property == 3) {
            params.SetParameter("SA_SensorSampleDetectionOutputPattern", int32_t(InterpretBoolArray(data)), true);
        } else if (property == 4) {
            Required(params, "SA_SensorSampleTimestamp", 3, data, nullptr);
        } else {
            params.SetParameter("SA_SensorSampleInputs", int32_t(InterpretTriggerInputs(data)), true);
        }
        break;
    }
    case 1:  // Get_UserList
        list(LpaAt(data, "users"), "SA_User%d", "SA_UserEntries",
             [&](const json::UnknownElement& e, const std::string& p) { InterpretUser(params, e, p); });
        break;
    case 2:
    case 3:
    case 9:  // Get_, Add_, Set_User
        InterpretUser(params, data, "SA_User");
        break;
    case 65:
    case 4161: {  // Get_NetworkInterfaces
        const json::Array& interfaces = serial ? static_cast<const json::Array&>(data)
                                               : static_cast<const json::Array&>(LpaAt(data, "network_interfaces"));
        int n = 0;
        for (const json::UnknownElement& iface : interfaces) {
            ++n;
            InterpretNetworkInterface(*this, params, iface, LpaNumbered("SA_NetworkInterface%d", n));
            SHOW_SENSOR_ERROR_TEXT("InterpretNetworkInterface");
        }
        params.SetParameter("SA_NetworkInterfaceEntries", int32_t(n), true);
        break;
    }
    case 66:  // Set_NetworkInterface
        if (LpaHas(data, "network_interface")) {
            InterpretNetworkInterface(*this, params, LpaAt(data, "network_interface"), "SA_NetworkInterface");
            SHOW_SENSOR_ERROR_TEXT("InterpretNetworkInterface");
        }
        break;
    case 67:
    case 4162:  // Get_NetworkInterface, serial Set_NetworkInterface
        InterpretNetworkInterface(*this, params, data, "SA_NetworkInterface");
        SHOW_SENSOR_ERROR_TEXT("InterpretNetworkInterface");
        break;
    case 4163: {  // serial Get_NetworkInterface
        static const char* const kLists[] = {nullptr, "SA_NetworkInterfaceIPv4Current", "SA_NetworkInterfaceIPv4Config",
                                             "SA_NetworkInterfaceIPv6Current", "SA_NetworkInterfaceIPv6Config"};
        const int32 property = params.ExtractParameterInt("SP_NetworkInterfaceProperty", 0, 0, 7, err);
        if (property == 0) {
            InterpretNetworkInterface(*this, params, data, "SA_NetworkInterface");
            SHOW_SENSOR_ERROR_TEXT("InterpretNetworkInterface");
        } else if (property <= 4) {
            InterpretNetworkAddress(*this, params, data, kLists[property]);
            SHOW_SENSOR_ERROR_TEXT("InterpretNetworkAddress");
        } else if (property == 5) {
            Required(params, "SA_NetworkInterfaceHasLink", 5, data, nullptr);
        } else {
            Required(params, property == 6 ? "SA_NetworkInterfaceHardwareAddress" : "SA_NetworkInterfaceName", 4, data,
                     nullptr);
        }
        break;
    }
    case 98: {  // Get_TriggerSources
        const json::Array& sources = LpaAt(data, "trigger_sources");
        int n = 0;
        for (const json::UnknownElement& source : sources) {
            ++n;
            const std::string prefix = LpaNumbered("SA_Trigger%d", n);
            InterpretTrigger(*this, params, lpa::Text(source, "name"), false, prefix);
            SHOW_SENSOR_ERROR_TEXT("InterpretTrigger");
            const json::UnknownElement& counters = LpaAt(source, "event_counters");
            Required(params, prefix + "EventCntLevelHigh", 1, counters, "level_high");
            Required(params, prefix + "EventCntLevelLow", 1, counters, "level_low");
            Required(params, prefix + "EventCntEdgeRising", 1, counters, "edge_rising");
            Required(params, prefix + "EventCntEdgeFalling", 1, counters, "edge_falling");
        }
        params.SetParameter("SA_TriggerEntries", int32_t(n), true);
        break;
    }
    case 256: {  // Get_ActionTriggerList
        const json::Array& triggers = LpaAt(data, "action_triggers");
        int n = 0;
        for (const json::UnknownElement& trigger : triggers) {
            ++n;
            InterpretActionTrigger(*this, params, trigger, LpaNumbered("SA_ActionTrigger%d", n));
            SHOW_SENSOR_ERROR_TEXT("InterpretActionTrigger");
        }
        params.SetParameter("SA_ActionTriggerEntries", int32_t(n), true);
        break;
    }
    case 257:
    case 259:
    case 260:  // Add_, Set_, Get_ActionTrigger
        InterpretActionTrigger(*this, params, data, "SA_ActionTrigger");
        SHOW_SENSOR_ERROR_TEXT("InterpretActionTrigger");
        break;
    case 262:  // Get_ActionList
        InterpretActions(params, LpaAt(data, "actions"));
        break;
    case 263:  // Get_Action
        InterpretAction(params, data, "SA_Action");
        break;
    case 240:
    case 241:  // Set_System, Get_System
        Required(params, "SA_Hostname", 4, data, "hostname");
        break;
    case 4336:
    case 4337:
        Required(params, "SA_Hostname", 4, data, nullptr);
        break;
    case 244:
    case 245:  // Set_Time, Get_Time
        InterpretTime(params, data);
        break;
    case 4340:
        Required(params, "SA_Now", 4, data, nullptr);
        break;
    case 4341: {
        const int32 property = params.ExtractParameterInt("SP_TimeProperty", 0, 0, 2, err);
        if (property == 0) {
            InterpretTime(params, data);
        } else {
            Required(params, property == 1 ? "SA_Now" : "SA_Timezone", 4, data, nullptr);
        }
        break;
    }
    case 246:  // Get_Timezones
        InterpretStringArray(params, LpaAt(data, "timezone_names"), "SA_Timezones");
        break;
    case 4342:
        InterpretStringArray(params, data, "SA_Timezones");
        break;
    case 4345:
        Required(params, "SA_Timezone", 4, data, nullptr);
        break;
    case 264: {  // Exec_Action
        const XJStringA action = params.ExtractParameterStr("SP_ActionName", err);
        if (action == "enable_switching_output") {
            InterpretSensorSample(params, data, "SA_Action");
        } else if (action == "teach_single") {
            InterpretSensorDetectable(params, data, "SA_ActionSensorDetectable");
        } else if (action == "keylock") {
            Optional(params, "SA_ActionLockState", 5, data, "locked");
        } else if (action == "api_view_lock") {
            Required(params, "SA_ActionAPIViewLockState", 5, data, "locked");
        } else if (action == "api_edit_lock") {
            Required(params, "SA_ActionAPIEditLockState", 5, data, "locked");
        } else if (action == "run_autogain") {
            const std::string text = JsonToText(LpaAt(data, "compensation_settings"));
            params.SetParameter("SA_ActionCompensationSettings", XJStringA(text.data(), int(text.size())), true);
            InterpretSamplingSettings(params, LpaAt(data, "sampling_settings"), "SA_Action");
        }
        break;
    }
    default:
        break;
    }
    return VerifyNoSensorError();
}
