#include "Src/Sensors/Dollar/DollarCommandLine.h"

#include "Base/DriverUtil.h"
#include "Src/Sensors/Dollar/DollarFrames.h"

namespace {

void PutLine(const XJStringA& keyword, const XJStringA& text, XJBinaryBuffer& command)
{
    XJStringA line;
    DollarFrames::BuildDollarCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
}

}  // namespace

ERR_CODE PutDollarCommand(ZKSensor& sensor, const XJStringA& keyword, const XJStringA& text, XJBinaryBuffer& command)
{
    if (sensor.m_SensorErrorMsg.HasError()) {
        return sensor.m_SensorErrorMsg.GetErrorCode();
    }
    PutLine(keyword, text, command);
    return sensor.VerifyNoSensorError();
}

ERR_CODE PutDollarCommandAfterCore(ZKSensor& sensor, bool handled, ParamExchange& params, const XJStringA& keyword,
                                   const XJStringA& text, XJBinaryBuffer& command)
{
    if (!handled) {
        const ERR_CODE r = sensor.ZKSensor::BuildCommand(params, command);
        if (r != ERR_FUNCTION_NOT_SUPPORTED || sensor.m_SensorErrorMsg.HasError()) {
            return r;
        }
    }
    PutLine(keyword, text, command);
    return sensor.m_SensorErrorMsg.GetErrorCode();
}

bool HasControlByte(const XJStringA& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text.GetAt(i));
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

bool TakeAnswerNumber(const char*& cursor, bool isDouble, const char* name, ParamExchange& params)
{
    if (isDouble) {
        double v = 0.0;
        if (!ParseDouble(cursor, v)) {
            return false;
        }
        params.SetParameter(name, v, true);
    } else {
        int32 v = 0;
        if (!ParseDecimalInt(cursor, v)) {
            return false;
        }
        params.SetParameter(name, int32_t(v), true);
    }
    return true;
}
