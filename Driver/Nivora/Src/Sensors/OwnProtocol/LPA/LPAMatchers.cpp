// Matchers, their tolerance bodies and detectables, samples and detections:
// request bodies from SP_ parameters and answer objects into SA_ parameters.
#include "Src/Sensors/OwnProtocol/LPA/LPAResources.h"
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include <climits>

using lpa::Name;

const char* const kLPAToleranceShapes[5] = {"infinite", "sphere", "cylinder", "box", "segment"};

namespace {

const json::UnknownElement* LpaMatcherFind(const json::UnknownElement& element, const char* member)
{
    const json::Object& object = element;
    const json::Object::const_iterator it = object.FindMember(member);
    return it == object.End() ? nullptr : &it->element;
}

bool LpaMatcherIsText(const json::UnknownElement* element)
{
    if (!element) {
        return false;
    }
    try {
        const json::String& text = *element;
        (void)text;
        return true;
    } catch (const json::Exception&) {
        return false;
    }
}

// Limits of a shape in the order of the shape table; parameter names are
// prefix + "ShapeSphereLimitRadius" and so on.
struct LpaShapeLimit {
    const char* member;
    const char* suffix;
};
const LpaShapeLimit kLpaSphereLimits[] = {{"radius", "ShapeSphereLimitRadius"}};
const LpaShapeLimit kLpaCylinderLimits[] = {{"half_height", "ShapeCylinderLimitHalfHeight"},
                                            {"radius", "ShapeCylinderLimitRadius"}};
const LpaShapeLimit kLpaSegmentLimits[] = {{"half_distance", "ShapeSegmentLimitHalfDistance"},
                                           {"half_angle", "ShapeSegmentLimitHalfAngle"},
                                           {"half_height", "ShapeSegmentLimitHalfHeight"}};

void LpaShapeLimits(int32 shape, const LpaShapeLimit*& limits, int32& count)
{
    limits = nullptr;
    count = 0;
    if (shape == 1) {
        limits = kLpaSphereLimits;
        count = 1;
    } else if (shape == 2) {
        limits = kLpaCylinderLimits;
        count = 2;
    } else if (shape == 4) {
        limits = kLpaSegmentLimits;
        count = 3;
    }
}

}  // namespace

bool CheckOutputPatternPins(SensorLPA& sensor, const char* name, const char* location)
{
    if (sensor.m_PinCount >= 0 && sensor.m_PinCount <= 32) {
        return true;
    }
    // Without the pin count the pattern's length is unknown: refused
    // rather than sent as an empty list.
    XJStringA text;
    text.Format("Parameter '%s' cannot be set while the output pin count is unknown (read "
                "Get_SensorCapabilities first)!",
                name);
    sensor.m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, location, text);
    return false;
}

int32 BuildMatcher(SensorLPA& sensor, ParamExchange& params, json::Object& body)
{
    static const char* const kLocation = "SensorLPA::BuildCommandHTTP";
    ErrorMsg& err = sensor.m_SensorErrorMsg;
    auto has = [&](const char* name) { return params.FindParameter(name) != nullptr; };
    if (has("SP_MatcherName")) {
        const XJStringA& name = params.ExtractParameterStr("SP_MatcherName", err);
        body["name"] = json::UnknownElement(std::string(name.c_str(), size_t(name.GetLength())));
    }
    if (has("SP_MatcherHoldTime")) {
        body["hold_time"] = json::UnknownElement(params.ExtractParameterDbl("SP_MatcherHoldTime", err));
    }
    if (has("SP_MatcherResetOutputAfterHoldTimeExpired")) {
        bool reset = false;
        params.ExtractParameter("SP_MatcherResetOutputAfterHoldTimeExpired", reset, err, true);
        body["reset_output_after_hold_time_expired"] = json::UnknownElement(reset);
    }
    if (has("SP_MatcherToleranceShape")) {
        int32 shape = 0;
        if (params.ExtractParameter("SP_MatcherToleranceShape", shape, 0, 4, err, true)) {
            json::Object& tolerance = body["tolerance"];
            tolerance["shape"] = json::UnknownElement(kLPAToleranceShapes[shape]);
            json::Object& limits = tolerance["limits"];
            if (shape == 3) {
                json::Array& edges = limits["half_edges"];
                sensor.ParametersToNumberArray(params, edges, 3, "SP_MatcherToleranceShapeBoxLimitHalfEdge");
            } else {
                const LpaShapeLimit* list = nullptr;
                int32 count = 0;
                LpaShapeLimits(shape, list, count);
                for (int32 i = 0; i < count; ++i) {
                    const std::string name = std::string("SP_MatcherTolerance") + list[i].suffix;
                    limits[list[i].member] = json::UnknownElement(params.ExtractParameterDbl(name.c_str(), err));
                }
            }
        }
    }
    if (has("SP_MatcherOutputPattern") && CheckOutputPatternPins(sensor, "SP_MatcherOutputPattern", kLocation)) {
        const int32 pins = sensor.m_PinCount;
        const int32 max = pins >= 31 ? INT_MAX : int32((1u << pins) - 1u);
        const int32 pattern = params.ExtractParameter("SP_MatcherOutputPattern", int32_t(0), max, err);
        json::Object& output = body["output_pattern"];
        json::Array& states = output["states"];
        BitsToBoolArray(states, uint32(pins), pattern);
    }
    return err.GetErrorCode();
}

int32 BuildSensorDetectable(SensorLPA& sensor, ParamExchange& params, json::Object& body)
{
    ErrorMsg& err = sensor.m_SensorErrorMsg;
    const XJStringA& matcher = params.ExtractParameter("SP_SensorDetectableMatcherID", err);
    body["matcher_id"] = json::UnknownElement(std::string(matcher.c_str(), size_t(matcher.GetLength())));
    if (params.FindParameter("SP_SensorDetectableColor1")) {
        json::Object& color = body["color"];
        json::Array& values = color["values"];
        sensor.ParametersToNumberArray(params, values, 3, "SP_SensorDetectableColor");
    }
    return err.GetErrorCode();
}

int32 InterpretMatcherTolerance(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& tolerance,
                                const std::string& prefix)
{
    const std::string shapeText = lpa::Text(tolerance, "shape");
    const char* cursor = shapeText.c_str();
    const std::string shapeName = Name("%sShape", prefix);
    const int32 shape = sensor.InterpretNormalAnswer(params, &cursor, kLPAToleranceShapes, 5, shapeName.c_str(), true);
    if (sensor.m_SensorErrorMsg.HasError()) {
        return sensor.ShowSensorError(__FILE__, __LINE__, "InterpretNormalAnswer (shape)");
    }
    const json::UnknownElement& limits = tolerance["limits"];
    if (shape == 3) {
        InterpretNumberArray(params, limits["half_edges"], Name("%sShapeBoxLimitHalfEdge", prefix), false);
    } else {
        const LpaShapeLimit* list = nullptr;
        int32 count = 0;
        LpaShapeLimits(shape, list, count);
        for (int32 i = 0; i < count; ++i) {
            lpa::Required(params, prefix + list[i].suffix, 3, limits, list[i].member);
        }
    }
    return sensor.VerifyNoSensorError();
}

int32 InterpretMatcher(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& matcher,
                       const std::string& prefix)
{
    lpa::Required(params, Name("%sUUID", prefix), 4, matcher, "uuid");
    lpa::Required(params, Name("%sName", prefix), 4, matcher, "name");
    lpa::Required(params, Name("%sHoldTime", prefix), 3, matcher, "hold_time");
    lpa::Required(params, Name("%sResetOutputAfterHoldTimeExpired", prefix), 5, matcher,
                  "reset_output_after_hold_time_expired");
    params.SetParameter(Name("%sOutputPattern", prefix).c_str(),
                        int32_t(InterpretBoolArray(matcher["output_pattern"]["states"])), true);
    lpa::Optional(params, Name("%sAlias", prefix), 1, matcher, "alias");
    return InterpretMatcherTolerance(sensor, params, matcher["tolerance"], Name("%sTolerance", prefix));
}

void InterpretSensorDetectable(ParamExchange& params, const json::UnknownElement& detectable, const std::string& prefix)
{
    lpa::Required(params, Name("%sUUID", prefix), 4, detectable, "uuid");
    lpa::Required(params, Name("%sMatcherID", prefix), 4, detectable, "matcher_id");
    InterpretNumberArray(params, detectable["color"]["values"], Name("%sColor", prefix), false);
    InterpretNumberArray(params, detectable["representations"]["RGB"], Name("%sRepresentationsRGB", prefix), false);
}

void InterpretDetection(ParamExchange& params, const json::UnknownElement& detection, const std::string& prefix)
{
    const json::UnknownElement* matcher = LpaMatcherFind(detection, "chosen_matcher_id");
    if (!LpaMatcherIsText(matcher)) {
        matcher = LpaMatcherFind(detection, "matcher");
    }
    if (LpaMatcherIsText(matcher)) {
        lpa::Required(params, Name("%sMatcher", prefix), 4, *matcher, nullptr);
    }
    params.SetParameter(Name("%sOutputPattern", prefix).c_str(),
                        int32_t(InterpretBoolArray(detection["output_pattern"]["states"])), true);
    if (const json::UnknownElement* distances = LpaMatcherFind(detection, "distances")) {
        try {
            InterpretNumberArray(params, *distances, Name("%sDistance", prefix), false);
        } catch (const json::Exception&) {
        }
    }
}

void InterpretSensorSample(ParamExchange& params, const json::UnknownElement& sample, const std::string& prefix)
{
    lpa::Required(params, Name("%sUUID", prefix), 4, sample, "uuid");
    InterpretDetection(params, sample["detection"], Name("%sDetection", prefix));
    params.SetParameter(Name("%sInputs", prefix).c_str(), int32_t(InterpretTriggerInputs(sample["inputs"])), true);
    lpa::Required(params, Name("%sTimestamp", prefix), 3, sample, "timestamp");
    lpa::Optional(params, Name("%sSignalLevel", prefix), 3, sample, "signal_level");
    InterpretNumberArray(params, sample["transformed_color"]["values"], Name("%sTransformedColor", prefix), false);
    InterpretNumberArray(params, sample["representations"]["RGB"], Name("%sRepresentationsRGB", prefix), false);
    InterpretNumberArray(params, sample["corrected_color"]["values"], Name("%sCorrectedColor", prefix), false);
}
