// The settings pages' firmware-reset interface over the fake driver: the
// program's description lines are written to the sensor once, the parsed
// description keeps only eight-field lines, and the setup record travels
// out and in.
#include "General/InterfaceFirmwareReset.h"

#include "FakeNivora.h"

#include "NivoraQt/SensorInstance.h"

#include <QTextStream>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class FirmwareResetTestPage : public InterfaceFirmwareReset {
public:
    QString lines = QStringLiteral("1\tRange\tfloat\t0\t10\t\t80\t1\t1\t1\r\n");
    bool canReset() override { return true; }
    QString parameterDescription() override { return lines; }
};

// A sensor that keeps the description written to it and answers it back.
struct FirmwareResetSensor {
    std::shared_ptr<std::string> stored = std::make_shared<std::string>();
    std::unique_ptr<NivoraQt::SensorInstance> sensor;

    explicit FirmwareResetSensor(int type, const std::string& initial = std::string())
    {
        FakeNivora::reset();
        *stored = initial;
        auto description = stored;
        FakeNivora::onCommand("Get_ConfigDescription", [description](FakeNivora::Instance& in) {
            in.setText("SA_ConfigDescription", *description);
            return 0;
        });
        FakeNivora::onCommand("Set_ConfigDescription", [description](FakeNivora::Instance& in) {
            *description = in.value("IP_ConfigDescription").bytes;
            return 0;
        });
        sensor = std::make_unique<NivoraQt::SensorInstance>(type, 0);
    }
    std::vector<FakeNivora::Command> writes() const
    {
        std::vector<FakeNivora::Command> out;
        for (const FakeNivora::Command& c : FakeNivora::commands(sensor->handle())) {
            if (c.name == "Set_ConfigDescription")
                out.push_back(c);
        }
        return out;
    }
};

constexpr const char* kGeneratorLine = "65535\tSorvexgen\tuint8\t0\t1\t\t80\t1\t1\t1\r\n";

TEST(InterfaceFirmwareReset, DescriptionIsWrittenOnceWithTheGeneratorEntry)
{
    FirmwareResetSensor s(49, "5\tOffset\tfloat\t0\t1\t\t\t\r\n");
    FirmwareResetTestPage page;
    const ConfigDescription first = page.updateConfigDescription(s.sensor.get(), nullptr);
    const auto writes = s.writes();
    ASSERT_EQ(writes.size(), 1u);
    const std::string written = writes[0].textOf("IP_ConfigDescription");
    EXPECT_EQ(written, "1\tRange\tfloat\t0\t10\t\t80\t1\t1\t1\r\n" + std::string(kGeneratorLine));
    EXPECT_EQ(written.substr(written.size() - std::string(kGeneratorLine).size()), kGeneratorLine);
    EXPECT_EQ(writes[0].intOf("CP_Persistant"), 1);
    // The description read back after the write: ten-field lines are not entries.
    EXPECT_TRUE(first.isEmpty());

    page.updateConfigDescription(s.sensor.get(), nullptr);
    EXPECT_EQ(s.writes().size(), 1u) << "the sensor's description holds the generator entry now";
}

TEST(InterfaceFirmwareReset, NeverWrittenWhenMarkedTypeThirtyFourOrNothingToAdd)
{
    {
        FirmwareResetSensor s(49, "7\tGain\tuint8\t0\t5\t\t\t\r\n65535\tSorvexgen\tuint8\t0\t1\t\t\t\r\n");
        FirmwareResetTestPage page;
        const ConfigDescription entries = page.updateConfigDescription(s.sensor.get(), nullptr);
        EXPECT_TRUE(s.writes().empty());
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].name(), QStringLiteral("Gain"));
    }
    {
        FirmwareResetSensor s(34);
        FirmwareResetTestPage page;
        page.updateConfigDescription(s.sensor.get(), nullptr);
        EXPECT_TRUE(s.writes().empty());
        EXPECT_TRUE(FakeNivora::commandNames(s.sensor->handle()) == std::vector<std::string>{"Get_OpenState"});
    }
    {
        FirmwareResetSensor s(49);
        FirmwareResetTestPage page;
        page.lines.clear();
        page.updateConfigDescription(s.sensor.get(), nullptr);
        EXPECT_TRUE(s.writes().empty());
    }
    {
        FirmwareResetSensor s(49);
        FakeNivora::onCommand("Get_ConfigDescription",
                              [](FakeNivora::Instance& in) { return in.fail(-16, "no description"); });
        FirmwareResetTestPage page;
        EXPECT_TRUE(page.updateConfigDescription(s.sensor.get(), nullptr).isEmpty());
        EXPECT_TRUE(s.writes().empty()) << "a failed read writes nothing";
    }
}

TEST(InterfaceFirmwareReset, ParseKeepsEightFieldLinesTrimmed)
{
    const QString text = QStringLiteral("1\t Range \tfloat\t0\t10\t\t\t\r\n"  // eight fields, some empty
                                        "2\tSeven\ta\tb\tc\td\te\r\n"         // seven
                                        "3\tNine\ta\tb\tc\td\te\tf\tg\r\n"    // nine
                                        "\r\n"
                                        "9\tSorvexgen\ta\tb\tc\td\te\tf\r\n"  // the generator entry
                                        "4\tLast\tuint16\t1\t2\t3\t4\t5");
    const ConfigDescription entries = InterfaceFirmwareReset::parseConfigDescription(text);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].id(), QStringLiteral("1"));
    EXPECT_EQ(entries[0].name(), QStringLiteral("Range"));
    EXPECT_TRUE(entries[0].field(7).isEmpty());
    EXPECT_EQ(entries[1].field(7), QStringLiteral("5"));
    EXPECT_TRUE(InterfaceFirmwareReset::parseConfigDescription(QString()).isEmpty());
}

TEST(InterfaceFirmwareReset, SetupRecordTravelsOutAndIn)
{
    FakeNivora::reset();
    FakeNivora::onCommand("Get_Setup", [](FakeNivora::Instance& in) {
        in.setText("SA_SetupRecord", "SETUP 1\r\nSETUP 2");
        return 0;
    });
    NivoraQt::SensorInstance sensor(49, 0);
    FirmwareResetTestPage page;
    QString file;
    QTextStream out(&file);
    EXPECT_EQ(page.exportSetup(&sensor, out), 0);
    out.flush();
    EXPECT_EQ(file, QStringLiteral("SETUP 1\r\nSETUP 2"));

    QString rest = QStringLiteral("\nB \n");
    QTextStream in(&rest);
    EXPECT_EQ(page.importSetup(&sensor, QStringLiteral("A"), in), 0);
    const auto commands = FakeNivora::commands(sensor.handle());
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().name, "Set_Setup");
    EXPECT_EQ(commands.back().textOf("SP_SetupRecord"), "A\r\n\r\nB");
}

}  // namespace
