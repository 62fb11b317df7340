// Error codes returned throughout the driver; 0 is success, negative values
// are errors or warnings. Their names appear in every error text.
#pragma once

#include "Platform/XJTypes.h"

typedef int32 ERR_CODE;

constexpr ERR_CODE ERR_NOERROR = 0;
constexpr ERR_CODE ERR_FUNCTION_NOT_SUPPORTED = -1;
constexpr ERR_CODE ERR_CANNOT_OPEN = -2;
constexpr ERR_CODE ERR_NOT_OPEN = -3;
constexpr ERR_CODE ERR_APPLYING_PARAMS = -4;
constexpr ERR_CODE ERR_SEND_CMD_TO_SENSOR = -5;
constexpr ERR_CODE ERR_CLEARING_BUFFER = -6;
constexpr ERR_CODE ERR_HW_COMMUNICATION = -7;
constexpr ERR_CODE ERR_TIMEOUT_READING_FROM_SENSOR = -8;
constexpr ERR_CODE ERR_READING_SENSOR_DATA = -9;
constexpr ERR_CODE ERR_INTERFACE_NOT_SUPPORTED = -10;
constexpr ERR_CODE ERR_ALREADY_OPEN = -11;
constexpr ERR_CODE ERR_CANNOT_CREATE_INTERFACE = -12;
constexpr ERR_CODE ERR_NO_SENSORDATA_AVAILABLE = -13;
constexpr ERR_CODE ERR_UNKNOWN_SENSOR_COMMAND = -14;
constexpr ERR_CODE ERR_UNKNOWN_SENSOR_ANSWER = -15;
constexpr ERR_CODE ERR_SENSOR_ANSWER_ERROR = -16;
constexpr ERR_CODE ERR_SENSOR_ANSWER_TOO_SHORT = -17;
constexpr ERR_CODE ERR_WRONG_PARAMETER = -18;
constexpr ERR_CODE ERR_NOMEMORY = -19;
constexpr ERR_CODE ERR_NO_ANSWER_RECEIVED = -20;
constexpr ERR_CODE ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND = -21;
constexpr ERR_CODE ERR_BAUDRATE_TOO_LOW = -22;
constexpr ERR_CODE ERR_OVERFLOW = -23;
constexpr ERR_CODE ERR_INSTANCE_NOT_EXIST = -24;
constexpr ERR_CODE ERR_NOT_FOUND = -25;
constexpr ERR_CODE ERR_WARNING = -26;
constexpr ERR_CODE ERR_SENSOR_ANSWER_WARNING = -27;

// Symbolic name of a code; "ERR_UNKNOWN_ERROR" for any value not listed above.
const char* GetErrorCodeName(ERR_CODE code);
