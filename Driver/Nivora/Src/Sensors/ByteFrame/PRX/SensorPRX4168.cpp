/*
 * Fits the shared output-mode base class to one sensor model by giving it a model record and
 * overriding the steps that differ. Initialisation may read the settings back from the sensor, and
 * ApplySettingsValue takes the reported sample rate from them. CalcSamplerate writes the same
 * m_Samplerate from the line and output mode, so the later of the two writers decides its value.
 */
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4168.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Interfaces/HWInterface.h"

#include <iterator>

NIVORA_REGISTER_SENSOR_CLASS(24, SensorPRX4168);

namespace {

// Beside the rows both output-mode models have (SensorPRX).
const PRXCommandRow kPRX4168Commands[] = {
    {0x049, {}, 0.0, 900.0, -1},
};

// The row count comes from std::size, so a row added to kPRX4168Commands is counted without a
// change here.
const PRXOutputModeModel kPRX4168 = {"SensorPRX4168", 4095, 750.0, kPRX4168Commands, std::size(kPRX4168Commands)};

}  // namespace

SensorPRX4168::SensorPRX4168(XJLogFileList& parentLogs) : SensorPRXOutputMode(parentLogs, kPRX4168) {}

ERR_CODE SensorPRX4168::LogSensorInformation(XJStringA& text)
{
    return LogInfoAnswer("SensorPRX4168::LogSensorInformation", text);
}

ERR_CODE SensorPRX4168::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                               double* completeTimeout)
{
    static const char* const kLocation = "SensorPRX4168::InitAfterSensorCommand";
    LogInitEnter(kLocation, cmdIdx, warning, genericInit, completeTimeout);
    // A generic initialisation reads the settings whatever the mode; after 0x0F0 or 0x0F1 they are
    // read only when the AUTO_SETUP_NIVORA bit is set.
    if (genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) && (cmdIdx == 0x0F0 || cmdIdx == 0x0F1))) {
        SHOW_SENSOR_ERROR(ReadSettingsInto(params, kLocation, completeTimeout));
    }
    return ZKSensor::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, completeTimeout);
}

bool SensorPRX4168::CheckDataOn()
{
    // Output type 1 is the one AutomaticSetup asks for. With another type the answer is false and
    // the base class is not asked.
    return m_OutputType.load() == 1 && ZKSensor::CheckDataOn();
}

double SensorPRX4168::CalcSamplerate()
{
    // The baudrate step comes first and the output-mode step works on its result. The 750 is the
    // same ceiling as in kPRX4168, so the two must change together.
    const double rate = OutputModeSamplerate(CalcSamplerateOfBaudrate(750.0));
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX4168::CalcSamplerate",
                     "this= %lpPtr, m_OutputMode= %d, m_OutputTime= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(m_OutputMode.load()), int(m_OutputTime.load()), rate);
    return rate;
}

double SensorPRX4168::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    // This model has no laser-off code, nor an internal error.
    switch (rawValue - m_ErrorRawMin.load()) {
    // The cases are offsets from m_ErrorRawMin, not raw values: with a minimum of 16370, raw 16378
    // and 16383 would end here.
    case 8:
    case 13:
        return -1e10;
    default:
        return MovingTargetErrorValue(rawValue, valueIndex, mode);
    }
}

ERR_CODE SensorPRX4168::ErrorValueText(ParamExchange& params)
{
    return EditErrorValueText(params, "-10: Laser is off\r\n",
                              "-12: Target moves towards the sensor\r\n-13: Target moves away from sensor\r\n");
}

ERR_CODE SensorPRX4168::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    return OneCommandSetup("SensorPRX4168::AutomaticSetup", params, mode, answer, specialTimeout, "Get_Settings", 1);
}

ERR_CODE SensorPRX4168::ApplySettingsValue(ParamExchange& parameters, const XJStringA& classFuncParam)
{
    APPLY_DBL_PARAM(parameters, "SA_Samplerate", m_Samplerate, 0.0, DBL_MAX, "m_Samplerate= %.3f (from ",
                    ApplyParam::NoOutput)
    ENDIF
    return ERR_NOERROR;
}
