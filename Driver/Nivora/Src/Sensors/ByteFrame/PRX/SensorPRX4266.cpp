/*
 * Turns command parameters into long frames for one sensor model and turns its answers back into
 * SA_ parameters. BuildCommand collects the data words from a small table, or by hand for the
 * refraction index, and leaves other codes to the shared frame builder. InterpretAnswer splits the
 * information text into parameters, from which ApplySensorParams updates the sample rate and range
 * members.
 */
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4266.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

NIVORA_REGISTER_SENSOR_CLASS(3, SensorPRX4266);

namespace {

const PRXCommandRow kPRX4266Rows[] = {
    {0x075, {"SP_AvIndex"}, 0.0, 0.0, 15},
    {0x07A, {"SP_NumberLayers"}, 0.0, 0.0, 3},
    {0x07D, {"SP_AvType"}, 0.0, 0.0, 2},
};

}  // namespace

SensorPRX4266::SensorPRX4266(XJLogFileList& parentLogs) : SensorPRX(parentLogs)
{
    // Raw 0 to 16367 are measured values and 16370 to 16383 are error codes; 16368 and 16369 lie
    // in neither range.
    m_RawMin.store(0);
    m_RawMax.store(16367);
    m_ErrorRawMin.store(16370);
    m_ErrorRawMax.store(16383);
}

void SensorPRX4266::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    const int32 kind = m_InterfaceType;
    // The rate depends on the interface kind and goes into params before the base class receives
    // them. Other kinds get no rate from here.
    if (kind == 2 || kind == 6 || kind == 8 || kind == 10) {
        params.SetParameter("IP_Baudrate", int32_t(691200), false);
    } else if (kind == 1) {
        params.SetParameter("IP_Baudrate", int32_t(115200), false);
    }
    ZKSensor::SetHWParam(params, hwInterface);
}

ERR_CODE SensorPRX4266::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    return OneCommandSetup("SensorPRX4266::AutomaticSetup", params, mode, answer, specialTimeout, "Get_Info", -1);
}

ERR_CODE SensorPRX4266::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 5000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorPRX::GetSensorProperties(params);
}

ERR_CODE SensorPRX4266::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorPRX4266::BuildCommand";
    SCmd_t code = 0;
    if (const ERR_CODE r = CodeToBuild(kLocation, params, code)) {
        return r;
    }
    std::vector<int32> words;
    // Tells FinishModelFrame whether this model supplied the words; it turns false only for a code
    // that is neither in the table nor kRefraction.
    bool own = true;
    if (const PRXCommandRow* row = FindCommandRow(kPRX4266Rows, std::size(kPRX4266Rows), code)) {
        ReadCommandRow(params, *row, words);
    } else if (code == kRefraction) {
        const double index = params.ExtractParameter("SP_RefractIndex", 0.0, 10000000.0, m_SensorErrorMsg);
        // The index travels as the bit pattern of a 32-bit float in one data word, so 1.5 is sent
        // as 0x3FC00000. A plain cast to an integer would cut it to 1, and memcpy takes the bits
        // over without breaking the aliasing rules.
        const float single = float(index);
        uint32 bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        words.push_back(int32(bits));
    } else {
        own = false;
    }
    return FinishModelFrame(params, command, code, words, own);
}

void SensorPRX4266::ParseInfoText(const char* text, int32 length, ParamExchange& params)
{
    const XJStringA all(text, length);
    XJStringA key;
    XJStringA value;
    const char* cursor = nullptr;
    while (GetNextLine(all, cursor) && cursor) {
        // A line that does not split at a colon is skipped, so headings or blank lines do not end
        // the parsing.
        if (!SplitKeyValue(cursor, key, value, ":")) {
            continue;
        }
        const std::string k = key.c_str();
        // Keys are matched by a case-sensitive part of their text and the first hit wins, so the
        // order of the tests counts: a key containing "PRX" is taken as the name line whatever
        // else it contains.
        auto has = [&k](const char* part) { return k.find(part) != std::string::npos; };
        if (has("PRX")) {
            // The name is in the key, so this branch passes on the part before the colon and
            // ignores the value.
            PRXFrames::ParseNameLine(k.c_str(), params);
        } else if (has("Range")) {
            params.SetParameter("SA_Range", std::strtod(value.c_str(), nullptr), true);
        } else if (has("Option")) {
            params.SetParameter("SA_Option", value, true);
        } else if (has("SerialN")) {
            params.SetParameter("SA_SerialNumber", value, true);
        } else if (has("Average")) {
            const double n = std::strtod(value.c_str(), nullptr);
            // The text gives a number of averaged values, the parameter its power of two. Adding
            // 0.5 before the cut to an integer rounds it: 128 gives 7.5 and so 7. Zero or text
            // that is not a number gives index 0.
            params.SetParameter("SA_AvIndex", int32_t(n > 0.0 ? std::log2(n) + 0.5 : 0.0), true);
        } else if (has("RS232")) {
            params.SetParameter("SA_Output_Digital", int32_t(1), true);
        } else if (has("RS485")) {
            params.SetParameter("SA_Output_Digital", int32_t(2), true);
        } else if (has("voltage")) {
            params.SetParameter("SA_Output_Analog", int32_t(1), true);
        }
    }
}

ERR_CODE SensorPRX4266::InterpretAnswer(ParamExchange& params)
{
    CheckedAnswer answer;
    if (const ERR_CODE r = TakeCheckedAnswer(params, answer)) {
        return r;
    }
    if (answer.code == kGetInfo) {
        // The count is in 32-bit words and the parser wants characters, so 10 words are 40
        // characters.
        ParseInfoText(answer.text(), 4 * answer.count, params);
    } else if (answer.code == kGetVersion && answer.count >= 4) {
        // The version is the fourth word, bytes 12 to 15, hence the test for at least four words.
        // A shorter answer sets no version and raises no error at this point.
        params.SetParameter("SA_Softwareversion",
                            XJStringA::FormatS("%d", int(int32(PRXFrames::WordAt(answer.data + 12)))), true);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX4266::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t code = FormatApplyParams(classFuncParam, parameters, "SensorPRX4266");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRX4266\")");
    // Range and sample rate are taken over only for kGetInfo; other codes go straight on to the
    // base class.
    if (code == kGetInfo) {
        APPLY_DBL_PARAM(parameters, "SA_Samplerate", m_Samplerate, 0.0, DBL_MAX, "m_Samplerate= %.3f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "SA_Range", m_Range, 0.0, DBL_MAX, "m_Range= %.3f (from ", ApplyParam::NoOutput)
        ENDIF
    }
    return SensorPRX::ApplySensorParams(parameters);
}
