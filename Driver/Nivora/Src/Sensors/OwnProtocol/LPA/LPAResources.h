// Interpreters of the LPA sensor's JSON resources: each writes the answer
// parameters of one object under a name prefix. Required members throw
// json::Exception when absent or of another type; optional ones are skipped.
#pragma once

#include "Base/ParamExchange.h"
#include "Base/XJJson.h"

#include <string>

class SensorLPA;
struct LpaCopiedMember;
class ZKSensor;

extern const char* const kLPAColorSpaceKeywords[6];
extern const char* const kLPAToleranceShapes[5];

namespace lpa {

// Throwing reads of a member (member null: the element itself).
std::string Text(const json::UnknownElement& element, const char* member = nullptr);
double Number(const json::UnknownElement& element, const char* member = nullptr);
bool Flag(const json::UnknownElement& element, const char* member = nullptr);
// Required member written as a parameter: type 1 int32, 3 double, 4 string, 5 bool as int32.
void Required(ParamExchange& params, const std::string& name, int32 type, const json::UnknownElement& element,
              const char* member);
// The same, skipped silently when absent or of another type.
void Optional(ParamExchange& params, const std::string& name, int32 type, const json::UnknownElement& element,
              const char* member);
// The members of element under names of the format "%s..." with prefix,
// up to count or a member without a name.
void CopyMembers(ParamExchange& params, const std::string& prefix, const LpaCopiedMember* members, size_t count,
                 const json::UnknownElement& element);

std::string Name(const char* format, const std::string& prefix);
std::string Name(const char* format, const std::string& prefix, int n);

}  // namespace lpa

int32 InterpretColorSpace(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& object,
                          const std::string& prefix);
int32 InterpretColorSpaces(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& array);
int32 InterpretDetectionProfile(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& object,
                                const std::string& prefix);
void InterpretSamplingSettings(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix);
void InterpretNumberArray(ParamExchange& params, const json::UnknownElement& array, const std::string& prefix,
                          bool withCount);
void InterpretStringArray(ParamExchange& params, const json::UnknownElement& array, const std::string& name);
uint32 InterpretBoolArray(const json::UnknownElement& array);
// The 16 trigger inputs of a sample as a mask (absent or non-boolean: bit 0).
uint32 InterpretTriggerInputs(const json::UnknownElement& inputs);
int32 InterpretTrigger(ZKSensor& sensor, ParamExchange& params, const std::string& text, bool withEvent,
                       const std::string& prefix);

void InterpretDevice(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix);
int32 InterpretDeviceInfo(ZKSensor& sensor, const char* text, int32 length, ParamExchange& params);
void InterpretFirmware(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix);
void InterpretFirmwareUpload(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix);
void InterpretTime(ParamExchange& params, const json::UnknownElement& object);
void InterpretKeypadOutput(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix);
void InterpretDefault(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix);

// Matchers, detectables and samples. Builders record parameter problems in
// the sensor's error holder, complete the body and return its error code.
int32 BuildMatcher(SensorLPA& sensor, ParamExchange& params, json::Object& body);
int32 BuildSensorDetectable(SensorLPA& sensor, ParamExchange& params, json::Object& body);
// False (and -18 recorded) while the pin count is unknown.
bool CheckOutputPatternPins(SensorLPA& sensor, const char* name, const char* location);
int32 InterpretMatcher(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& matcher,
                       const std::string& prefix);
int32 InterpretMatcherTolerance(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& tolerance,
                                const std::string& prefix);
void InterpretSensorDetectable(ParamExchange& params, const json::UnknownElement& detectable,
                               const std::string& prefix);
void InterpretSensorSample(ParamExchange& params, const json::UnknownElement& sample, const std::string& prefix);
void InterpretDetection(ParamExchange& params, const json::UnknownElement& detection, const std::string& prefix);

// Action triggers and actions.
int32 BuildActionTriggerActions(SensorLPA& sensor, ParamExchange& params, json::Array& actions);
int32 InterpretActionTrigger(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& trigger,
                             const std::string& prefix);
void InterpretAction(ParamExchange& params, const json::UnknownElement& action, const std::string& prefix);
void InterpretActions(ParamExchange& params, const json::UnknownElement& actions);

// Network interfaces and users.
int32 BuildNetworkAddressConfigurations(SensorLPA& sensor, ParamExchange& params, json::Object& family,
                                        const char* prefix);
int32 BuildUser(SensorLPA& sensor, ParamExchange& params, json::Object& body);
int32 InterpretNetworkInterface(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& iface,
                                const std::string& prefix);
int32 InterpretNetworkAddress(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& addresses,
                              const std::string& prefix);
void InterpretUser(ParamExchange& params, const json::UnknownElement& user, const std::string& prefix);
