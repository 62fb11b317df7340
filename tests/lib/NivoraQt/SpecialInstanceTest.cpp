// Special sensor instances: the stream or tracking mode left before a command
// and started again after it (fake driver).
#include "NivoraQtTestSupport.h"

#include "NivoraQt/SpecialSensorInstance.h"

#include <memory>

using namespace NivoraQt;

namespace {

// Drives special sensor instances against the fake driver and compares the driver commands logged
// under each handle with the expected sequence. A test registers handlers for the commands it
// wants to steer, makes an instance, notes the log's length as a mark, runs one operation and
// reads what was logged after the mark through sentSince. The mark keeps the commands of
// construction and of earlier steps out of the comparison. Handlers are registered by command name
// and not by handle, so one set before an instance is made also serves that instance.
class SpecialInstanceTest : public FakeDriverTest {
protected:
    // The commands sent after the instance was made.
    std::vector<std::string> sentSince(size_t from, int handle)
    {
        // One local copy supplies both iterators, since two calls could return separate vectors.
        // Clamping from to the size turns a mark beyond the end into an empty result instead of an
        // invalid iterator.
        const auto names = FakeNivora::commandNames(handle);
        return std::vector<std::string>(names.begin() + long(std::min(from, names.size())), names.end());
    }
};

TEST_F(SpecialInstanceTest, EachTypeGetsItsClass)
{
    // Types may share a class but must keep their own number: 21 and 69 are both PRK445x7x, yet
    // each reports the type it was made with. 22 and 40053 fall through to the plain class, the
    // latter although 20053 and 30053 are LPA types.
    struct Row {
        int type;
        const char* className;
        int storedType;
    } rows[] = {
        {20, "NivoraQt::SpecialSensorInstancePRK442x", 20},   {21, "NivoraQt::SpecialSensorInstancePRK445x7x", 21},
        {69, "NivoraQt::SpecialSensorInstancePRK445x7x", 69}, {25, "NivoraQt::SpecialSensorInstanceTBV4868", 25},
        {53, "NivoraQt::SpecialSensorInstanceLPA", 53},       {20053, "NivoraQt::SpecialSensorInstanceLPA", 20053},
        {30053, "NivoraQt::SpecialSensorInstanceLPA", 30053}, {22, "NivoraQt::SensorInstance", 22},
        {40053, "NivoraQt::SensorInstance", 40053},
    };
    for (const Row& row : rows) {
        // The caller owns the instance the factory returns. The name comes from the meta object,
        // so it is the class of the object made and not of the pointer's static type.
        std::unique_ptr<SensorInstance> instance(createSensorInstanceForType(row.type, 0));
        EXPECT_STREQ(row.className, instance->metaObject()->className()) << row.type;
        EXPECT_EQ(row.storedType, instance->sensorType()) << row.type;
    }
}

TEST_F(SpecialInstanceTest, AnLpaStreamFollowsEveryCommandThatIsNotExempt)
{
    std::unique_ptr<SensorInstance> lpa(createSensorInstanceForType(20053, 0));
    const int h = lpa->handle();
    // Before a measurement started the stream nothing follows.
    lpa->sensorCommand("Get_Info");
    // Starting at 1 skips the one command logged while the instance was made.
    EXPECT_EQ(std::vector<std::string>({"Get_Info"}), sentSince(1, h));

    // The serial interface has to be set before prepareMeasurement, because over TCP/IP no stream
    // is started.
    lpa->setOpenParameters({{"IP_Interface", "RS232"}});
    ASSERT_EQ(0, lpa->prepareMeasurement());
    // Taken after the measurement started, so the stream's first start is not mistaken for a
    // restart.
    size_t mark = FakeNivora::commandNames(h).size();
    EXPECT_EQ("Start_SensorSampleStream", FakeNivora::commandNames(h).back());

    lpa->isOpen();
    // isOpen does send a driver command, but no new stream start may follow it.
    EXPECT_EQ(std::vector<std::string>({"Get_OpenState"}), sentSince(mark, h)) << "exempt";
    mark = FakeNivora::commandNames(h).size();
    int value = 0;
    lpa->sendCommandGetInt("Get_Info", "SA_Nothing", &value);
    EXPECT_EQ(std::vector<std::string>({"Get_Info", "Start_SensorSampleStream"}), sentSince(mark, h));
}

TEST_F(SpecialInstanceTest, AnLpaOverEthernetOrInBinaryModeStreamsNothing)
{
    // Registered before an instance exists, so the answer is ready whenever the setting is read.
    FakeNivora::onCommand("Get_DrvSetting", [](FakeNivora::Instance& in) {
        in.setInt("IA_BinaryMode", 1);
        return 0;
    });
    std::unique_ptr<SensorInstance> binary(createSensorInstanceForType(30053, 0));
    binary->setOpenParameters({{"IP_Interface", "RS232"}});
    // Leaving the stream out is no error: preparing still returns 0.
    EXPECT_EQ(0, binary->prepareMeasurement());
    EXPECT_FALSE(contains(FakeNivora::commandNames(binary->handle()), "Start_SensorSampleStream"));

    std::unique_ptr<SensorInstance> network(createSensorInstanceForType(53, 0));
    network->setOpenParameters({{"IP_Interface", "TCP/IP"}});
    EXPECT_EQ(0, network->prepareMeasurement());
    EXPECT_FALSE(contains(FakeNivora::commandNames(network->handle()), "Start_SensorSampleStream"));
}

TEST_F(SpecialInstanceTest, RangefinderFlagsChooseTheSteps)
{
    // The two steps are independent: a stop goes before the command and tracking after it, and
    // leaving one out does not affect the other.
    struct Row {
        int flags;
        std::vector<std::string> sent;
    } rows[] = {
        {SpecialSensorInstance::NoPreparation, {"Get_Info"}},
        {SpecialSensorInstance::StopOnly, {"StopTracking", "Get_Info"}},
        {SpecialSensorInstance::RestartOnly, {"Get_Info", "DistanceTracking"}},
        {SpecialSensorInstance::StopAndRestart, {"StopTracking", "Get_Info", "DistanceTracking"}},
    };
    for (const Row& row : rows) {
        FakeNivora::reset();
        SpecialSensorInstancePRK445x7x prk(69, 0);
        const size_t mark = FakeNivora::commandNames(prk.handle()).size();
        int value = 0;
        // The variant carries a pointer to the local value, which therefore has to outlive the
        // call.
        prk.sendCommandWithParameters("Get_Info", {}, {{"SA_X", QVariant::fromValue(&value)}}, row.flags);
        EXPECT_EQ(row.sent, sentSince(mark, prk.handle())) << "flags " << row.flags;
        EXPECT_EQ(2, prk.autostartMode()) << "type 69 starts in mode 2 without asking";
    }
}

TEST_F(SpecialInstanceTest, TheAutostartModeIsAskedOnceAndChoosesTheTracking)
{
    // The answer is what the sensor reports, the mode what the instance makes of it. The same
    // answer can differ by family: 3 stays 3 for type 20 but becomes 2 for type 21. A mode of -1
    // marks an answer that is not kept; tracking then falls back to DistanceTracking.
    struct Row {
        int type;
        int answer;
        int mode;
        const char* tracking;
    } rows[] = {
        {20, 7, 2, "DistanceTracking10Hz"}, {20, 1, 1, "DistanceTracking7m"}, {20, 3, 3, "DistanceTracking50Hz"},
        {21, 5, 5, "SpeedTracking"},        {21, 3, 2, "DistanceTracking"},   {21, 40, -1, "DistanceTracking"},
    };
    for (const Row& row : rows) {
        FakeNivora::reset();
        // The handler refers to an element of rows, which outlives the instance made in this pass.
        FakeNivora::onCommand("Get_Autostart", [&](FakeNivora::Instance& in) {
            in.setInt("SA_AutostartCommand", row.answer);
            return 0;
        });
        std::unique_ptr<SensorInstance> prk(createSensorInstanceForType(row.type, 0));
        const size_t mark = FakeNivora::commandNames(prk->handle()).size();
        // Two equal commands tell a kept answer from a dropped one: for type 21 the answer 5
        // leaves one Get_Autostart in the log, the answer 40 leaves two.
        prk->sensorCommand("Get_Info");
        prk->sensorCommand("Get_Info");
        const auto sent = sentSince(mark, prk->handle());
        // An answer outside the family's list is asked again next time.
        EXPECT_EQ(row.mode == -1 ? 2 : 1, std::count(sent.begin(), sent.end(), "Get_Autostart"))
            << row.type << "/" << row.answer;
        // The tracking command has to come last, or the rangefinder would be left idle after the
        // command.
        EXPECT_EQ(row.tracking, sent.back()) << row.type << "/" << row.answer;
        // The casts rely on the factory's pairing of type and class checked in
        // EachTypeGetsItsClass; a wrong pairing would be undefined behaviour.
        const int mode = row.type == 20 ? static_cast<SpecialSensorInstancePRK442x&>(*prk).autostartMode()
                                        : static_cast<SpecialSensorInstancePRK445x7x&>(*prk).autostartMode();
        if (row.mode != -1) {
            EXPECT_EQ(row.mode, mode) << row.type << "/" << row.answer;
        }
    }
}

TEST_F(SpecialInstanceTest, AFailingCommandReturnsItsOwnCodeAfterTheRestart)
{
    for (int type : {25, 20, 21}) {
        FakeNivora::reset();
        FakeNivora::onCommand("Set_Thing",
                              [](FakeNivora::Instance& in) { return in.fail(-16, "-16 (E): S, refused"); });
        FakeNivora::onCommand("Get_Autostart", [](FakeNivora::Instance& in) {
            in.setInt("SA_AutostartCommand", 2);
            return 0;
        });
        std::unique_ptr<SensorInstance> instance(createSensorInstanceForType(type, 0));
        // Attached before the command, so that it sees the failure. One error is expected even
        // though more commands may run after the refused one.
        ErrorRecorder errors(*instance);
        QString text;
        EXPECT_EQ(-16, instance->sendCommandSetParameters("Set_Thing", {{"SP_A", 1}}, &text)) << type;
        EXPECT_EQ(1, errors.count()) << type;
        // The mode is asked to choose the tracking command, so its query in the log shows that the
        // restart was reached.
        if (type != 25) {
            EXPECT_TRUE(contains(FakeNivora::commandNames(instance->handle()), "Get_Autostart"))
                << "the restart still ran for " << type;
        }
        // sensorCommand returns a failure at once, without a restart.
        const size_t mark = FakeNivora::commandNames(instance->handle()).size();
        // With Set_Thing last in the log, no tracking command can have followed the failure.
        EXPECT_EQ(-16, instance->sensorCommand("Set_Thing", &text));
        const auto sent = sentSince(mark, instance->handle());
        EXPECT_EQ("Set_Thing", sent.back()) << type;
    }
}

TEST_F(SpecialInstanceTest, AFailingStopAbortsTheCommand)
{
    FakeNivora::onCommand("StopTracking", [](FakeNivora::Instance& in) { return in.fail(-8, "-8 (T): no answer"); });
    SpecialSensorInstancePRK445x7x prk(69, 0);
    const size_t mark = FakeNivora::commandNames(prk.handle()).size();
    // The stop's code -8 becomes the result, and neither Set_Thing nor DistanceTracking is sent.
    EXPECT_EQ(-8, prk.sendCommandSetParameters("Set_Thing", {}));
    EXPECT_EQ(std::vector<std::string>({"StopTracking"}), sentSince(mark, prk.handle()));
    // The early return must release the busy state as well.
    EXPECT_FALSE(prk.isBusy());
}

TEST_F(SpecialInstanceTest, MeasurementsStartAsEachModelNeeds)
{
    SpecialSensorInstanceTBV4868 tbv(0);
    ASSERT_EQ(0, tbv.prepareMeasurement());
    // Only the last command is examined, so preparation may send others before it.
    const FakeNivora::Command update = FakeNivora::commands(tbv.handle()).back();
    EXPECT_EQ("Update_ParamSet2", update.name);
    EXPECT_EQ(0, update.intOf("SP_Location"));
    EXPECT_EQ(3, update.intOf("SP_RS232Mode"));

    SpecialSensorInstancePRK445x7x prk(69, 0);
    const size_t mark = FakeNivora::commandNames(prk.handle()).size();
    ASSERT_EQ(0, prk.prepareMeasurement());
    EXPECT_EQ(std::vector<std::string>({"StopTracking", "DistanceTracking"}), sentSince(mark, prk.handle()));
}

TEST_F(SpecialInstanceTest, AStopThatWarnsStillRestartsTheTracking)
{
    // The driver warns when the stop cleared values of the old data rate;
    // only a failed stop keeps the rangefinder from tracking again.
    struct Case {
        const char* name;
        int code;
        const char* report;
        int result;
        std::vector<std::string> sent;
    };
    // The same stop command ends in two ways. The warning -26 is turned into 0 and tracking goes
    // on, while -8 is passed to the caller and ends the sequence.
    const Case cases[] = {
        {"output changed",
         -26,
         "-26 (ERR_WARNING): ZKSensor::OutputChanged, Datarate has changed from 0.0 to 200.0.",
         0,
         {"StopTracking", "DistanceTracking"}},
        {"no answer", -8, "-8 (T): no answer", -8, {"StopTracking"}},
    };
    for (const Case& c : cases) {
        // Nothing is reset between the cases, so the second relies on this call replacing the
        // first handler. The mark and the new instance keep the logs apart.
        FakeNivora::onCommand("StopTracking", [&c](FakeNivora::Instance& in) { return in.fail(c.code, c.report); });
        SpecialSensorInstancePRK445x7x prk(69, 0);
        const size_t mark = FakeNivora::commandNames(prk.handle()).size();
        EXPECT_EQ(c.result, prk.prepareMeasurement()) << c.name;
        EXPECT_EQ(c.sent, sentSince(mark, prk.handle())) << c.name;

        // A page's setting goes out and tracking resumes after a stop that warned.
        const size_t before = FakeNivora::commandNames(prk.handle()).size();
        EXPECT_EQ(c.result, prk.sendCommandSetParameters("Set_Thing", {})) << c.name;
        std::vector<std::string> setting = {"StopTracking"};
        // After -26 the log reads StopTracking, Set_Thing, DistanceTracking; after -8 it holds
        // StopTracking alone.
        if (c.result == 0)
            setting.insert(setting.end(), {"Set_Thing", "DistanceTracking"});
        EXPECT_EQ(setting, sentSince(before, prk.handle())) << c.name;
    }
}

}  // namespace
