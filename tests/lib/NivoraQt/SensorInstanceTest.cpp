// SensorInstance over the fake driver: creation, commands, parameters and
// answers, the parameter text, and the handle's lifetime.
#include "NivoraQtTestSupport.h"

#include "NivoraQt/DriverText.h"

#include "Nivora.h"

#include <QDateTime>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using NivoraQt::SensorInstance;

namespace {

class SensorInstanceTest : public FakeDriverTest {};

TEST_F(SensorInstanceTest, CreatesTheDriverInstanceForTheBaseTypeOnly)
{
    struct Row {
        int type;
        int driverType;  // 0: no driver instance
        int base;
    } rows[] = {{20053, 53, 53}, {49, 49, 49}, {99999, 0, 99999}, {0, 0, 0}};
    for (const Row& row : rows) {
        FakeNivora::reset();
        SensorInstance instance(row.type, 0);
        EXPECT_EQ(row.type, instance.sensorType()) << row.type;
        EXPECT_EQ(row.base, instance.baseSensorType()) << row.type;
        const auto creates = FakeNivora::calls("CreateSensorInstance");
        if (row.driverType == 0) {
            EXPECT_TRUE(creates.empty()) << row.type;
            EXPECT_FALSE(instance.hasHandle());
        } else {
            ASSERT_EQ(1u, creates.size()) << row.type;
            EXPECT_EQ(std::to_string(row.driverType), creates[0].value);
            EXPECT_TRUE(instance.hasHandle());
        }
    }
}

TEST_F(SensorInstanceTest, AnAdoptedOpenHandleIsDescribedAtOnceAClosedOneIsNot)
{
    const int handle = CreateSensorInstance(49);
    FakeNivora::instance(handle)->setOpen(true);
    {
        SensorInstance adopted(49, handle);
        const auto names = FakeNivora::commandNames(handle);
        EXPECT_TRUE(contains(names, "Get_DrvSetting"));
        EXPECT_TRUE(contains(names, "Get_PossibleVideoSignals"));
        adopted.releaseInstance();
    }
    const int closed = CreateSensorInstance(49);
    SensorInstance adopted(49, closed);
    EXPECT_EQ(std::vector<std::string>{"Get_OpenState"}, FakeNivora::commandNames(closed));
    EXPECT_FALSE(adopted.isOpen());
}

TEST_F(SensorInstanceTest, AnswersAreReadAsTheAnswerModeAllows)
{
    struct Row {
        int commandResult;
        int answerMode;
        bool read;
        int result;
    } rows[] = {
        {0, 1, true, 0},      {-26, 1, false, -26}, {-26, 2, true, 0},  {-27, 2, true, 0},
        {-16, 2, false, -16}, {-16, 3, true, 0},    {-3, 1, false, -3},
    };
    for (const Row& row : rows) {
        FakeNivora::reset();
        FakeNivora::onCommand("Get_Thing", [&](FakeNivora::Instance& in) {
            in.setInt("SA_Thing", 42);
            return row.commandResult == 0 ? 0
                                          : in.fail(row.commandResult, std::to_string(row.commandResult) + " (X): y");
        });
        SensorInstance instance(49, 0);
        int thing = -1;
        const int result = instance.sendCommandWithParameters(
            "Get_Thing", {}, {{"SA_Thing", QVariant::fromValue(&thing)}}, nullptr, row.answerMode);
        EXPECT_EQ(row.result, result) << row.commandResult << " mode " << row.answerMode;
        EXPECT_EQ(row.read ? 42 : -1, thing) << row.commandResult << " mode " << row.answerMode;
    }
}

TEST_F(SensorInstanceTest, ParameterMapsGoOutByTypeInKeyOrderAndSkipOtherTypes)
{
    SensorInstance instance(49, 0);
    const int h = instance.handle();
    ASSERT_EQ(0, instance.sendCommandSetParameters("Set_All", {{"D_Double", 2.5},
                                                               {"A_Bool", true},
                                                               {"B_Int", 7},
                                                               {"C_Text", QStringLiteral("µm")},
                                                               {"E_Bytes", QByteArray("a\0b", 3)},
                                                               {"F_When", QDateTime::currentDateTime()}}));
    std::vector<std::string> order;
    for (const FakeNivora::Call& call : FakeNivora::calls()) {
        if (call.handle == h && call.function.rfind("SetParameter", 0) == 0 && call.name != "S_Command")
            order.push_back(call.function + " " + call.name);
    }
    EXPECT_EQ((std::vector<std::string>{"SetParameterInt A_Bool", "SetParameterInt B_Int", "SetParameterString C_Text",
                                        "SetParameterDouble D_Double", "SetParameterBinary E_Bytes"}),
              order);
    const FakeNivora::Command sent = FakeNivora::commands(h).back();
    EXPECT_EQ(1, sent.intOf("A_Bool"));
    EXPECT_EQ(std::string("\xC2\xB5m"), sent.textOf("C_Text")) << "texts go out as UTF-8";
    EXPECT_EQ(std::string("a\0b", 3), sent.textOf("E_Bytes"));
    EXPECT_FALSE(sent.has("F_When"));

    // Without a handle the first call fails and nothing else is sent.
    SensorInstance none(0, 0);
    FakeNivora::reset();
    EXPECT_EQ(-24, none.setParameters({{"A", 1}, {"B", 2}}));
    EXPECT_EQ(1u, FakeNivora::calls("SetParameterInt").size());
}

TEST_F(SensorInstanceTest, AnswerReferenceMapsFillEveryPointerType)
{
    FakeNivora::onCommand("Get_All", [](FakeNivora::Instance& in) {
        in.setInt("SA_Flag", 5);
        in.setInt("SA_Int", -3);
        in.setDouble("SA_Double", 1.25);
        in.setText("SA_Text", "caf\xC3\xA9");
        in.setBinary("SA_Bytes", std::string("\x00\xFF", 2));
        return 0;
    });
    SensorInstance instance(49, 0);
    bool flag = false;
    int number = 0;
    double real = 0.0;
    QString text;
    QByteArray bytes;
    QVariant asInt(0), asBool(false), asDouble(0.0), invalid;
    QVariant asText{QString()};
    QVariant asBytes{QByteArray()};
    const QVariantMap answers = {
        {"SA_Flag", QVariant::fromValue(&flag)},   {"SA_Int", QVariant::fromValue(&number)},
        {"SA_Double", QVariant::fromValue(&real)}, {"SA_Text", QVariant::fromValue(&text)},
        {"SA_Bytes", QVariant::fromValue(&bytes)},
    };
    ASSERT_EQ(0, instance.sendCommandWithParameters("Get_All", {}, answers));
    EXPECT_TRUE(flag);
    EXPECT_EQ(-3, number);
    EXPECT_DOUBLE_EQ(1.25, real);
    EXPECT_EQ(QStringLiteral("café"), text);
    EXPECT_EQ(QByteArray("\x00\xFF", 2), bytes);

    // Variants are read as the type they already hold; an invalid one is left.
    const QVariantMap variants = {
        {"SA_Int", QVariant::fromValue(&asInt)},       {"SA_Flag", QVariant::fromValue(&asBool)},
        {"SA_Double", QVariant::fromValue(&asDouble)}, {"SA_Text", QVariant::fromValue(&asText)},
        {"SA_Bytes", QVariant::fromValue(&asBytes)},   {"SA_Missing", QVariant::fromValue(&invalid)},
    };
    ASSERT_EQ(0, instance.sendCommandWithParameters("Get_All", {}, variants));
    EXPECT_EQ(QVariant(-3), asInt);
    EXPECT_EQ(QVariant(true), asBool);
    EXPECT_EQ(QVariant(1.25), asDouble);
    EXPECT_EQ(QVariant(QStringLiteral("café")), asText);
    EXPECT_EQ(QVariant(QByteArray("\x00\xFF", 2)), asBytes);
    EXPECT_FALSE(invalid.isValid());

    // The first missing answer ends the reading with its error.
    int missing = 7;
    EXPECT_EQ(-25, instance.sendCommandWithParameters("Get_All", {}, {{"SA_Nothing", QVariant::fromValue(&missing)}}));
    EXPECT_EQ(7, missing);
}

TEST_F(SensorInstanceTest, ParameterTextBecomesTypedEntries)
{
    const QVariantMap map = SensorInstance::parameterMapFromText(
        QStringLiteral("A=1 B=2.5 C=\"x y\" D=0x1F E=abc F=\"say \\\"hi\\\"\" G=\"tab\\there\" H=\"back\\x5c\" "
                       "I=1e5 J=9.9.9 A=3"));
    EXPECT_EQ(QVariant(3), map.value("A")) << "a later pair replaces an earlier one";
    EXPECT_EQ(QMetaType::Double, map.value("B").userType());
    EXPECT_DOUBLE_EQ(2.5, map.value("B").toDouble());
    EXPECT_EQ(QVariant(QStringLiteral("x y")), map.value("C"));
    EXPECT_EQ(QVariant(QStringLiteral("0x1F")), map.value("D"));
    EXPECT_FALSE(map.contains("E"));
    EXPECT_EQ(QVariant(QStringLiteral("say \"hi\"")), map.value("F"));
    EXPECT_EQ(QVariant(QStringLiteral("tab\there")), map.value("G"));
    EXPECT_EQ(QVariant(QStringLiteral("back\\")), map.value("H"));
    EXPECT_EQ(QVariant(1e5), map.value("I"));
    EXPECT_FALSE(map.contains("J"));
}

TEST_F(SensorInstanceTest, TextsRoundTripThroughTheDriverUnchanged)
{
    SensorInstance instance(49, 0);
    const QString sent = QStringLiteral("àµ° \u20AC \U0001F600");
    ASSERT_EQ(0, instance.setParameterString("SA_Echo", sent));
    QString back;
    ASSERT_EQ(0, instance.getParameterString("SA_Echo", &back));
    EXPECT_EQ(sent, back);
    // An old sensor's Windows-1252 bytes still read as what they meant.
    FakeNivora::instance(instance.handle())->setText("SA_Old", "25 \xB5m \x80");
    ASSERT_EQ(0, instance.getParameterString("SA_Old", &back));
    EXPECT_EQ(QStringLiteral("25 µm €"), back);
}

TEST_F(SensorInstanceTest, ACommandTextNamesTheCommandOfItsErrors)
{
    FakeNivora::onCommand("Set_Thing",
                          [](FakeNivora::Instance& in) { return in.fail(-5, "-5 (ERR_SEND_CMD_TO_SENSOR): x, y"); });
    SensorInstance instance(49, 0);
    ErrorRecorder errors(instance);
    ASSERT_EQ(0, instance.setParametersFromText(QStringLiteral("S_Command=Set_Thing SP_Value=3")));
    QString text;
    EXPECT_EQ(-5, instance.runSensorCommand(&text));
    ASSERT_EQ(1, errors.count());
    EXPECT_EQ(QStringLiteral("Set_Thing"), errors.reports()[0].command);
    EXPECT_EQ(QStringLiteral("-5 (ERR_SEND_CMD_TO_SENSOR): x, y"), text);
    EXPECT_EQ(3, FakeNivora::commands(instance.handle()).back().intOf("SP_Value"));
}

TEST_F(SensorInstanceTest, DestructionWaitsForACallInFlight)
{
    std::mutex lock;
    std::condition_variable changed;
    bool inCommand = false;
    bool letGo = false;
    FakeNivora::onCommand("Get_Slow", [&](FakeNivora::Instance& in) {
        std::unique_lock<std::mutex> guard(lock);
        inCommand = true;
        changed.notify_all();
        changed.wait(guard, [&] { return letGo; });
        in.setInt("SA_Slow", 1);
        return 0;
    });
    auto* instance = new SensorInstance(49, 0);
    const int h = instance->handle();
    std::atomic<int> answer{0};
    std::thread worker([&] {
        int value = 0;
        instance->sendCommandWithParameters("Get_Slow", {}, {{"SA_Slow", QVariant::fromValue(&value)}});
        answer = value;
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(5), [&] { return inCommand; }));
    }
    std::thread destroyer([&] { delete instance; });
    // The release must wait for the command: it does not come meanwhile.
    EXPECT_FALSE(waitUntil([] { return !FakeNivora::released().empty(); }, 100));
    {
        std::lock_guard<std::mutex> guard(lock);
        letGo = true;
    }
    changed.notify_all();
    worker.join();
    destroyer.join();
    EXPECT_EQ(1, answer.load()) << "the answer was read before the handle went";
    EXPECT_EQ(std::vector<int32_t>{h}, FakeNivora::released());
}

TEST_F(SensorInstanceTest, TakeHandleMovesHandleAndType)
{
    SensorInstance temporary(20043, 0);
    SensorInstance lasting(49, 0);
    const int old = lasting.handle();
    const int taken = temporary.handle();
    lasting.takeHandle(temporary);
    EXPECT_EQ(taken, lasting.handle());
    EXPECT_EQ(20043, lasting.sensorType());
    EXPECT_FALSE(temporary.hasHandle());
    EXPECT_EQ(std::vector<int32_t>{old}, FakeNivora::released());
    lasting.takeHandle(lasting);
    EXPECT_EQ(taken, lasting.handle());
}

}  // namespace
