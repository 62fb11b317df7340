/*
 * Works out the sample rate from the rate index and keeps the pixel binning in step with it.
 * Applying a command first updates the rate index, then runs the base class's step, and then
 * compares the resulting m_Samplerate with the binning limit. The binning in turn sets the
 * spectrum length, so a rate change can also change the frame layout.
 */
#include "Src/Sensors/Dollar/QNV/SensorQNV8914.h"

#include "Base/DriverUtil.h"
#include "Src/Core/ConfocalApplyParams.h"
#include "Src/Core/SensorFactory.h"

NIVORA_REGISTER_SENSOR_CLASS(13, SensorQNV8914);

namespace {

const SensorQNV89x4::ModelCommand kQNV8914Commands[] = {
    {16, 2000.0, "%d", {"SP_SRIndex", nullptr}},
    {18, 4000.0, "%05d", {"SP_FreeSR", nullptr}},
    {20, 4000.0, "%05d", {"SP_Exposure", nullptr}},
};

// m_Samplerate by m_SRIndex 1..9 (0: the free rate).
const double kQNV8914Rates[] = {500.0, 1000.0, 2000.0, 5000.0, 10000.0, 15625.0, 20000.0, 25000.0, 31250.0};

// Above this rate the line is read with two pixels binned.
constexpr double kQNV8914BinningRate = 15625.0;

}  // namespace

SensorQNV8914::SensorQNV8914(XJLogFileList& parentLogs) : SensorQNV89x4(parentLogs)
{
    SetModelCommands(kQNV8914Commands);
}

ERR_CODE SensorQNV8914::Open(ParamExchange& params)
{
    // An already open sensor keeps its binning. Otherwise -1 marks it unknown, so the first rate
    // or status reading fills it in.
    if (!IsSensorOpen()) {
        m_Binning.store(-1);
    }
    return SensorQNV89x4::Open(params);
}

int32 SensorQNV8914::SpectrumValueCount()
{
    // Unknown binning (-1) counts as unbinned: 1024 values, against 512 with binning 2.
    const int32 binning = m_Binning.load();
    return binning >= 1 ? PixelCount() / binning : PixelCount();
}

double SensorQNV8914::CalcSamplerate()
{
    // Spectrum mode and an unknown index give 0. An index outside -1..9 leaves the last rate
    // standing.
    const int32 index = m_SRIndex.load();
    if (m_SpectrumMode.load()) {
        m_Samplerate.store(0.0);
    } else if (index == -1) {
        m_Samplerate.store(0.0);
    } else if (index == 0) {
        m_Samplerate.store(m_FreeSR);
    } else if (index >= 1 && index <= 9) {
        m_Samplerate.store(kQNV8914Rates[index - 1]);
    }
    const double rate = m_Samplerate.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorQNV8914::CalcSamplerate",
                     "this= %lpPtr, m_SpectrumMode= %s, m_SRIndex= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), BoolToText(m_SpectrumMode.load()), int(index), rate);
    return rate;
}

ERR_CODE SensorQNV8914::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 31250.0, false);
    return SensorQNV89x4::GetSensorProperties(params);
}

ERR_CODE SensorQNV8914::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "SensorQNV8914");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorQNV8914\")");
    CONFOCAL_APPLY_BEGIN;
    if (const ERR_CODE r = ApplyRateIndex(parameters, classFuncParam, index, 0, 9)) {
        return r;
    }
    switch (index) {
    case 203:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_Binning", m_Binning, 1, 2, "m_Binning= %d (from ");
        SetSensorDataChanged(parameters);
        break;
    case 204:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_Binning", m_Binning, 1, 2, "m_Binning= %d (from ");
        break;
    default:
        break;
    }
    // The result is held until the end, because the binning can only be judged after this call.
    const ERR_CODE result = SensorQNV89x4::ApplySensorParams(parameters);
    // The binning follows the sample rate the core has just recomputed.
    const int32 wanted = m_Samplerate.load() > kQNV8914BinningRate ? 2 : 1;
    bool set = false;
    // A command that changes the rate overrides the present binning, while a reading only fills in
    // an unknown one, so polling keeps an explicit choice. Index 6 (15625 Hz) gives 1, index 7
    // (20000 Hz) gives 2.
    if (index == 16 || index == 18 || index == 20) {
        set = m_Binning.load() != wanted;
    } else if (index == 17 || index == 19 || index == 21 || index == 112) {
        set = m_Binning.load() <= 0;
    }
    if (set) {
        m_Binning.store(wanted);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_Binning= %d", int(wanted));
        m_SettingsChanged.store(true);
        SetSensorDataChanged(parameters);
    }
    return result;
}
