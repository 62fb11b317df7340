#include "LPATestUtil.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace lpatest {

int32 IntParam(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : -12345;
}

double DblParam(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::DOUBLE);
    return e ? e->GetDouble() : -12345.0;
}

std::string TextParam(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())) : "<missing>";
}

std::string ModelState(const char* model)
{
    std::ifstream file(std::string(NIVORA_LPA_SIM_MODELS) + "/" + model + ".txt");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string StartLoopback(NivoraSim::LPASensorSim& sim)
{
    const int block = 20 + int(getpid() % 200);
    for (int host = 1; host < 255; ++host) {
        const std::string address = "127.56." + std::to_string(block) + "." + std::to_string(host);
        if (sim.Start(address, 80)) {
            return address;
        }
    }
    return std::string();
}

ParamExchange OpenParams(const std::string& address)
{
    ParamExchange params;
    params.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    params.SetParameter("IP_RemoteAddr", XJStringA(address.c_str()), true);
    params.SetParameter("CP_SensorAnswerTimeout", 8000.0, true);
    return params;
}

SensorLPA* AsLPA(const SensorPtr& sensor)
{
    return dynamic_cast<SensorLPA*>(sensor.get());
}

std::string ErrorText(ZKSensor& sensor)
{
    XJStringA text;
    sensor.GetError(text);
    return std::string(text.c_str());
}

}  // namespace lpatest
