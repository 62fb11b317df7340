#include "BusSensorOnTheDriver.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <cstring>

namespace pagetest {

std::string busMapPath(const char* model)
{
    return std::string(NIVORA_ZKBUS_SENSOR_MAPS) + "/" + model + ".txt";
}

float floatAt(const std::vector<uint8_t>& block, size_t offset)
{
    float value = 0.0f;
    if (block.size() >= offset + 4)
        std::memcpy(&value, block.data() + offset, 4);
    return value;
}

void expectMapHolds(const char* model, const std::vector<NivoraSim::ZKbusImages::MapBlock>& blocks)
{
    NivoraSim::ZKbusSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadFile(busMapPath(model), &error)) << error;
    for (const NivoraSim::ZKbusImages::MapBlock& block : blocks)
        EXPECT_EQ(block.bytes, sim.Block(block.index, block.page))
            << model << " " << int(block.index) << " " << int(block.page);
}

BusSensor::BusSensor(const char* model, int type, const QString& controller)
{
    std::string error;
    loaded = sim.LoadFile(busMapPath(model), &error);
    EXPECT_TRUE(loaded) << error;
    EXPECT_TRUE(sim.Start());
    wrapper = NivoraQt::createSensorInstanceForType(type, 0);
    const QVariantMap parameters{{"IP_Interface", "RS232"},
                                 {"IP_Port", QString::fromStdString(sim.PortPath())},
                                 {"IP_Baudrate", 115200},
                                 {"CP_BaseLevelTimeout", 3000.0}};
    QString text;
    opened = wrapper->openSensor(parameters, &text) == 0;
    EXPECT_TRUE(opened) << text.toStdString();
    QVariantMap described = parameters;
    described.insert("SA_ControllerName", controller);
    managed = std::make_unique<ManagedSensorInstance>(NivoraQt::SensorInfo(described, type), wrapper, 0);
}

BusSensor::~BusSensor()
{
    managed->close();
    sim.Kill();
}

QString BusSensor::parameter(int id)
{
    QString value;
    const QVariantMap key{{"SP_ParameterID", id}, {"CP_UseCachedParameter", 0}};
    wrapper->sendCommandWithParameters("Get_ConfigParameter", key, {{"SA_Value", QVariant::fromValue(&value)}}, nullptr,
                                       1);
    return value;
}

AsciiSensorOnTheDriver::AsciiSensorOnTheDriver(const char* model, int type, Link link, const QVariantMap& extra)
{
    std::string error;
    EXPECT_TRUE(sim.LoadModel(model, &error)) << error;
    const bool started = link == Link::Tcp ? sim.StartTcp() : sim.StartPty();
    EXPECT_TRUE(started);
    wrapper = NivoraQt::createSensorInstanceForType(type, 0);
    QVariantMap parameters;
    if (link == Link::Tcp) {
        parameters = {
            {"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "127.0.0.1"}, {"IP_RemotePort", int(sim.TcpPort())}};
    } else {
        parameters = {
            {"IP_Interface", "RS232"}, {"IP_Port", QString::fromStdString(sim.PortPath())}, {"IP_Baudrate", 115200}};
    }
    for (auto it = extra.begin(); it != extra.end(); ++it)
        parameters.insert(it.key(), it.value());
    QString text;
    opened = started && wrapper->openSensor(parameters, &text) == 0;
    EXPECT_TRUE(opened) << text.toStdString();
    managed = std::make_unique<ManagedSensorInstance>(NivoraQt::SensorInfo(parameters, type), wrapper, 0);
}

AsciiSensorOnTheDriver::~AsciiSensorOnTheDriver()
{
    managed->close();
    sim.Stop();
}

}  // namespace pagetest
