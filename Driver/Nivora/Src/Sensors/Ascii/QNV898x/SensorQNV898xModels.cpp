/*
 * Registers the four models under their numbers and sends each command and each answer through two
 * levels. BuildCommand and InterpretGenericAnswer first offer the work to the model step; when
 * that step returns true its result is final, otherwise the series class takes over. QNV8984 and
 * QNV8988 fall back to SensorQNV898x, QNV8903 and QNV8900 to SensorQNV890x. Within a series the
 * bodies differ only in the location text they pass on.
 */
#include "Src/Sensors/Ascii/QNV898x/SensorQNV898xModels.h"

#include "Src/Core/SensorFactory.h"

NIVORA_REGISTER_SENSOR_CLASS(46, SensorQNV8984);
NIVORA_REGISTER_SENSOR_CLASS(47, SensorQNV8988);
NIVORA_REGISTER_SENSOR_CLASS(62, SensorQNV8903);
NIVORA_REGISTER_SENSOR_CLASS(63, SensorQNV8900);

// The bool tells whether the model step took the command, result tells how it went. A command that
// was taken but failed therefore returns its error here and is not built again by the series.
ERR_CODE SensorQNV8984::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    ERR_CODE result = ERR_NOERROR;
    if (BuildModelCommand(params, command, "SensorQNV8984::BuildCommand", result)) {
        return result;
    }
    return SensorQNV898x::BuildCommand(params, command);
}

// cursor is passed on by address, so after a false from the model step the series reads from
// wherever that step left it.
ERR_CODE SensorQNV8984::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    ERR_CODE result = ERR_NOERROR;
    if (InterpretModelAnswer(params, cursor, cmdIndex, "SensorQNV8984::InterpretGenericAnswer", result)) {
        return result;
    }
    return SensorQNV898x::InterpretGenericAnswer(params, cursor, cmdIndex);
}

ERR_CODE SensorQNV8988::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    ERR_CODE result = ERR_NOERROR;
    if (BuildModelCommand(params, command, "SensorQNV8988::BuildCommand", result)) {
        return result;
    }
    return SensorQNV898x::BuildCommand(params, command);
}

ERR_CODE SensorQNV8988::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    ERR_CODE result = ERR_NOERROR;
    if (InterpretModelAnswer(params, cursor, cmdIndex, "SensorQNV8988::InterpretGenericAnswer", result)) {
        return result;
    }
    return SensorQNV898x::InterpretGenericAnswer(params, cursor, cmdIndex);
}

ERR_CODE SensorQNV8903::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    ERR_CODE result = ERR_NOERROR;
    if (BuildModelCommand(params, command, "SensorQNV8903::BuildCommand", result)) {
        return result;
    }
    return SensorQNV890x::BuildCommand(params, command);
}

ERR_CODE SensorQNV8903::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    ERR_CODE result = ERR_NOERROR;
    if (InterpretModelAnswer(params, cursor, cmdIndex, "SensorQNV8903::InterpretGenericAnswer", result)) {
        return result;
    }
    return SensorQNV890x::InterpretGenericAnswer(params, cursor, cmdIndex);
}

ERR_CODE SensorQNV8900::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    ERR_CODE result = ERR_NOERROR;
    if (BuildModelCommand(params, command, "SensorQNV8900::BuildCommand", result)) {
        return result;
    }
    return SensorQNV890x::BuildCommand(params, command);
}

ERR_CODE SensorQNV8900::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    ERR_CODE result = ERR_NOERROR;
    if (InterpretModelAnswer(params, cursor, cmdIndex, "SensorQNV8900::InterpretGenericAnswer", result)) {
        return result;
    }
    return SensorQNV890x::InterpretGenericAnswer(params, cursor, cmdIndex);
}
