/*
 * Registers the two models with the sensor factory and gives the PRK1266 its own handling of a few
 * commands. Its BuildCommand and InterpretGenericAnswer look at their own command names first and
 * hand the rest to SensorSilvarnPRK, which in turn falls back on SensorVQ. The lists here replace
 * the family's lists for the same commands, so the numbers in both have to agree where the meaning
 * is the same.
 */
#include "Src/Sensors/Ascii/SilvarnPRK/SensorSilvarnModels.h"

#include "Src/Core/SensorFactory.h"

#include <cstring>

NIVORA_REGISTER_SENSOR_CLASS(60, SensorPRK8836);
NIVORA_REGISTER_SENSOR_CLASS(72, SensorPRK1266);

namespace {

// Index 1 ("ON") is no setting of this laser.
const char* const kPrk1266LaserSet[] = {"OFF", "__INVALID__", "MEASURE"};
// The placeholder keeps "MEASURE" at 2, the value that AutomaticSetup writes.
const char* const kPrk1266LaserGet[] = {"OFF", "ON_(INVALID)", "MEASURE"};
// The fifth preset is appended, so 0 to 3 mean the same as in the family's list.
const char* const kPrk1266Presets[] = {"AUTO", "FAST", "ACCURATE", "PRECISE", "DYNAMIC"};
const MultiParamKeyword kPrk1266Additional[] = {{"TIMESTAMP", "SP_OutputAdditionalTimestamp_RS422"},
                                                {"TEMPERATURE", "SP_OutputAdditionalTemperature_RS422"},
                                                {"NONE", ""}};

}  // namespace

SensorPRK8836::SensorPRK8836(XJLogFileList& parentLogs) : SensorSilvarnPRK(parentLogs) {}

SensorPRK8836::~SensorPRK8836() = default;

SensorPRK1266::SensorPRK1266(XJLogFileList& parentLogs) : SensorSilvarnPRK(parentLogs) {}

SensorPRK1266::~SensorPRK1266() = default;

// The own commands have to be caught before the family sees them, because its tables would accept
// "ON" for the laser. Wrong parameters are reported by FinishCommand.
ERR_CODE SensorPRK1266::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    if (index == 0 || keyword == "___") {
        return SensorSilvarnPRK::BuildCommand(params, command);
    }
    XJStringA name;
    ErrorMsgNoError ignored;
    params.ExtractParameter("S_Command", name, ignored, false);
    XJStringA text;
    if (name == "Set_LaserPower") {
        ParameterToString(params, text, "SP_LaserPower", kPrk1266LaserSet, 3);
    } else if (name == "Set_OutputAdditional_RS422") {
        BuildMultiParamList(text, params, kPrk1266Additional, 3);
    } else if (name == "Set_MeasurePresetMode") {
        ParameterToString(params, text, "SP_PresetMode", kPrk1266Presets, 5);
    } else if (name == "Restore_RecoveryFirmware") {
        // No parameters, just a longer answer timeout.
        SetInternalAnswerTimeout(params, 7000.0, 0);
    } else {
        return SensorSilvarnPRK::BuildCommand(params, command);
    }
    return FinishCommand(keyword, text, command);
}

ERR_CODE SensorPRK1266::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    if (!cursor || !*cursor) {
        return SensorSilvarnPRK::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    if (name == "Get_LaserPower") {
        InterpretNormalAnswer(params, cursor, kPrk1266LaserGet, 3, "SA_LaserPower", true);
        return VerifyNoSensorError();
    }
    if (name == "Get_MeasurePresetMode") {
        InterpretNormalAnswer(params, cursor, kPrk1266Presets, 5, "SA_PresetMode", true);
        return VerifyNoSensorError();
    }
    if (name == "Get_RecoveryFirmwareVersion") {
        // The version is the rest of the line. For "1.2\r\nX" the length is 3 and the cursor moves
        // by 5 to "X"; without a line end it moves to the terminating zero.
        const char* end = std::strstr(*cursor, "\r\n");
        const size_t length = end ? size_t(end - *cursor) : std::strlen(*cursor);
        params.SetParameter("CA_RecoveryFirmwareVersion", XJStringA(*cursor, int(length)), true);
        *cursor += end ? length + 2 : length;
        return VerifyNoSensorError();
    }
    return SensorSilvarnPRK::InterpretGenericAnswer(params, cursor, cmdIndex);
}
