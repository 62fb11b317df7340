/*
 * Drives the instance registry directly and through the library's exports, checking which handles
 * lead to a sensor and who deletes the sensor object. Most tests use a private registry in the
 * fixture. Its helpers lock a record by handle, imitate a command around it and leave the lock
 * again, so that "CA_" answers turn into child instances. A real sensor (parent 0) belongs to the
 * registry and dies with its release, while a child's object stays with the test. The CloseSensor
 * test uses the library's own registry, because the exports work on that one.
 */
#include "Api/InstanceRegistry.h"

#include "Api/Nivora.h"

#include "ApiTestSensor.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Waits (bounded) until the thread whose id lands in tid sleeps: a thread
// that only takes a lock sleeps in the wait for it.
bool WaitUntilAsleep(const std::atomic<pid_t>& tid)
{
    // The bound turns a thread that never blocks into a false result instead of a hung test. The
    // steady clock keeps clock changes from stretching or cutting the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // Zero means the thread has not stored its id yet, so there is no task entry to look at.
        if (const pid_t id = tid.load()) {
            // Opened anew on each round, since one read gives only the state of that moment. If
            // the thread has already ended, the open fails, the line stays empty and the search
            // below finds no parenthesis.
            std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The state follows the name in parentheses.
            const size_t close = line.rfind(')');
            // In "4711 (a) b) S 1" the last ')' is at index 9 and the state at 11. Searching from
            // the front would stop at the ')' inside the name. 'S' is the interruptible sleep in
            // which a blocked lock waits.
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S')
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// googletest builds a new fixture for each test, so the registry starts empty and the first handle
// is 1. Several tests rely on these fixed numbers.
class RegistryTest : public ::testing::Test {
protected:
    // Parent 0 makes the sensor a real one: the registry takes the new object over and deletes it
    // on release or teardown.
    int32 AddReal(std::atomic<bool>* destroyed = nullptr) { return reg.AddSensor(new ApiTestSensor(destroyed), 0); }

    // The pointer is returned after the lock is left, so it holds only as long as no one releases
    // the instance. The cast relies on the tests putting nothing but ApiTestSensor objects into
    // this registry.
    ApiTestSensor* SensorOf(int32 handle)
    {
        SENSOR* record = reg.LockInstance(handle);
        if (!record)
            return nullptr;
        ZKSensor* sensor = record->sensor.load();
        record->lock.Leave();
        return static_cast<ApiTestSensor*>(sensor);
    }

    // What a command export does around the sensor command: answers of the
    // last command removed, the command's answers in the container, the
    // children updated, the sent parameters removed.
    void Command(int32 handle, const std::function<void(ParamExchange&)>& answer)
    {
        // LockInstance returns the record with its lock held, or null without one. ASSERT_NE
        // leaves only this function, so a caller goes on after a failure here.
        SENSOR* record = reg.LockInstance(handle);
        ASSERT_NE(nullptr, record);
        // Takes the place of the explicit Leave() in the other helpers, so the lock is held over
        // all the steps below.
        NivoraApi::InstanceGuard instanceLock(record);
        record->ClearReceiveParameters();
        answer(record->parameters);
        // Has to follow the answer, whose "CA_" pointers it turns into registered or released
        // children. The "SA_InstanceHandle" it leaves survives the send clean-up below, which
        // spares answers, so AddChild can still fetch it.
        reg.UpdateChildInstances(handle, record);
        record->ClearSendParameters(true);
    }

    // The handle must name an instance: the expectation records a null record but does not stop
    // the function. The reference is used without the lock, which suits tests where no other
    // thread works on the instance.
    ParamExchange& ParamsOf(int32 handle)
    {
        SENSOR* record = reg.LockInstance(handle);
        EXPECT_NE(nullptr, record);
        record->lock.Leave();
        return record->parameters;
    }

    // A child object as a group owns it: the test deletes it.
    int32 AddChild(int32 parent, ApiTestSensor* child)
    {
        Command(parent, [&](ParamExchange& p) { p.SetParameter("CA_AddSensorPtr", ptr_t(child), true); });
        // Zero is no valid handle, so it can stand for "no child was registered".
        int32 handle = 0;
        ErrorMsgNoError ignored;
        ParamsOf(parent).ExtractParameter("SA_InstanceHandle", handle, ignored, true);
        return handle;
    }

    // Destroyed after the locals of the test body, so children on a test's stack are already gone
    // by then. That works because teardown leaves the objects of virtual instances alone.
    InstanceRegistry reg;
};

TEST_F(RegistryTest, HandlesAreSlotsPlusOneAndFreedSlotsComeFirst)
{
    EXPECT_EQ(1, AddReal());
    EXPECT_EQ(2, AddReal());
    EXPECT_EQ(3, AddReal());

    // Handle 2 is slot 1. Once freed, it refuses lookup and a second release, and the next sensor
    // gets it again instead of handle 4.
    EXPECT_EQ(ERR_NOERROR, reg.ReleaseInstance(2));
    EXPECT_EQ(nullptr, reg.LockInstance(2));
    EXPECT_EQ(ERR_INSTANCE_NOT_EXIST, reg.ReleaseInstance(2));
    EXPECT_EQ(2, AddReal());

    // With slots 0 and 2 free, the lower one is filled first. Six sensors were added in all, yet
    // the table never grew past three slots.
    EXPECT_EQ(ERR_NOERROR, reg.ReleaseInstance(1));
    EXPECT_EQ(ERR_NOERROR, reg.ReleaseInstance(3));
    EXPECT_EQ(1, AddReal());
    EXPECT_EQ(3, AddReal());
    EXPECT_EQ(3, reg.SlotCount());
}

TEST_F(RegistryTest, LookupRefusesHandlesWithoutInstance)
{
    AddReal();
    // With one instance, 0 and negative numbers lie below the first slot, 2 is the first handle
    // past the end and 1000 is far beyond it.
    for (int32 handle : {0, -5, 2, 1000})
        EXPECT_EQ(nullptr, reg.LockInstance(handle)) << handle;
    SENSOR* record = reg.LockInstance(1);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(1, reg.SlotCount());
    record->lock.Leave();
}

TEST_F(RegistryTest, ABusyContendedInstanceHoldsUpNoOther)
{
    const int32 a = AddReal();
    const int32 b = AddReal();
    // A long command holds A's lock until the test lets it go.
    std::promise<void> holding;
    // The future is taken before the thread starts, so the thread only waits on it and the test
    // alone decides when A is let go.
    std::promise<void> release;
    std::future<void> released = release.get_future();
    std::thread command([&] {
        SENSOR* record = reg.LockInstance(a);
        holding.set_value();
        released.wait();
        record->lock.Leave();
    });
    // Without this wait the second thread could get A's lock first and would never have to sleep
    // for it.
    holding.get_future().wait();
    // A second caller on A waits for it.
    std::atomic<pid_t> secondThread{0};
    std::thread second([&] {
        secondThread = pid_t(syscall(SYS_gettid));
        if (SENSOR* record = reg.LockInstance(a))
            record->lock.Leave();
    });
    // Kept in a variable and checked after the joins: leaving the test early with a joinable
    // std::thread would end the whole process.
    const bool waiting = WaitUntilAsleep(secondThread);

    // B is taken while both hold on to A; a lookup that waited for A would
    // keep it until A is let go.
    std::future<bool> other = std::async(std::launch::async, [&] {
        SENSOR* record = reg.LockInstance(b);
        if (record)
            record->lock.Leave();
        return record != nullptr;
    });
    // If B's lookup did hang behind A, this gives up after ten seconds with false instead of
    // blocking, and the release below lets all threads finish.
    const bool taken = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Must come before the joins, since both threads wait, directly or through A's lock, for this
    // signal.
    release.set_value();
    command.join();
    second.join();
    EXPECT_TRUE(waiting) << "the second caller never waited for A";
    EXPECT_TRUE(taken) << "B was held up by the wait for A";
    EXPECT_TRUE(other.get());
}

TEST_F(RegistryTest, AReleasedHandleReachesTheNextInstanceInItsSlot)
{
    const int32 handle = AddReal();
    // Left behind on purpose: the next instance in the same slot must not see it.
    ParamsOf(handle).SetParameter("SP_Old", int32_t(1), true);
    reg.ReleaseInstance(handle);
    EXPECT_EQ(nullptr, SensorOf(handle));
    EXPECT_EQ(handle, AddReal());
    EXPECT_NE(nullptr, SensorOf(handle));
    EXPECT_EQ(0, ParamsOf(handle).GetParameterCount()) << "the container was emptied";
}

TEST_F(RegistryTest, ReleaseClosesAndDeletesARealSensor)
{
    std::atomic<bool> destroyed{false};
    const int32 handle = AddReal(&destroyed);
    EXPECT_EQ(ERR_NOERROR, reg.ReleaseInstance(handle));
    EXPECT_TRUE(destroyed.load());
}

TEST_F(RegistryTest, AddSensorAnswerRegistersAVirtualChild)
{
    const int32 parent = AddReal();
    // Lives on the stack, so a registry that deleted it would corrupt the test rather than merely
    // fail a check.
    ApiTestSensor child;
    const int32 handle = AddChild(parent, &child);
    EXPECT_EQ(2, handle);
    EXPECT_EQ(nullptr, ParamsOf(parent).FindParameter("CA_AddSensorPtr"));

    SENSOR* record = reg.LockInstance(handle);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(&child, record->sensor.load());
    EXPECT_TRUE(record->IsVirtual());
    EXPECT_EQ(parent, record->parentHandle.load());
    record->lock.Leave();

    // A virtual release forgets the object without closing it.
    EXPECT_EQ(ERR_NOERROR, reg.ReleaseInstance(handle));
    EXPECT_EQ(0, child.m_Closes.load());
    EXPECT_EQ(nullptr, reg.LockInstance(handle));
}

TEST_F(RegistryTest, ChildAnswersThatAreNullOrNotPointersStay)
{
    const int32 parent = AddReal();
    Command(parent, [](ParamExchange& p) {
        p.SetParameter("CA_AddSensorPtr", ptr_t(0), true);
        p.SetParameter("CA_RemoveSensorPtr", int32_t(5), true);
    });
    // The reference stays in use across the next command, as the record remains in its slot.
    ParamExchange& params = ParamsOf(parent);
    EXPECT_NE(nullptr, params.FindParameter("CA_AddSensorPtr", ParamExchange::PTR));
    EXPECT_NE(nullptr, params.FindParameter("CA_RemoveSensorPtr", ParamExchange::INT32));
    EXPECT_EQ(nullptr, params.FindParameter("SA_InstanceHandle"));
    EXPECT_EQ(1, reg.SlotCount());
    // The next command's receive clean-up takes them away.
    Command(parent, [](ParamExchange&) {});
    EXPECT_EQ(0, params.GetParameterCount());
}

TEST_F(RegistryTest, RemoveSensorAnswerReleasesTheChildWithoutTouchingIt)
{
    const int32 parent = AddReal();
    auto* child = new ApiTestSensor;
    const int32 handle = AddChild(parent, child);
    ParamsOf(handle).SetParameter("SP_Kept", int32_t(1), true);

    // As the owner does it: the object is gone before the answer arrives.
    delete child;
    // The pointer is now only a number to compare with the registered ones. Following it would
    // touch freed memory.
    Command(parent, [&](ParamExchange& p) { p.SetParameter("CA_RemoveSensorPtr", ptr_t(child), true); });

    EXPECT_EQ(nullptr, reg.LockInstance(handle));
    EXPECT_EQ(nullptr, ParamsOf(parent).FindParameter("CA_RemoveSensorPtr"));
    EXPECT_NE(nullptr, SensorOf(parent)) << "the parent stays";
}

TEST_F(RegistryTest, ReleasingAParentReleasesItsChildrenButLeavesTheirObjects)
{
    const int32 parent = AddReal();
    const int32 other = AddReal();
    // The handles become 3 and 4 under parent 1, and 5 under parent 2, so the release has to go by
    // the parent and not by neighbouring slots.
    ApiTestSensor a, b, foreign;
    const int32 ha = AddChild(parent, &a);
    const int32 hb = AddChild(parent, &b);
    const int32 hf = AddChild(other, &foreign);

    EXPECT_EQ(ERR_NOERROR, reg.ReleaseInstance(parent));
    EXPECT_EQ(nullptr, reg.LockInstance(ha));
    EXPECT_EQ(nullptr, reg.LockInstance(hb));
    EXPECT_EQ(0, a.m_Closes.load() + b.m_Closes.load());
    SENSOR* record = reg.LockInstance(hf);
    ASSERT_NE(nullptr, record) << "another parent's child stays";
    record->lock.Leave();
}

// Its command "Add_Child" answers m_Child as a new child, as a group answers
// its members; the object stays the test's.
class ParentSensor : public ApiTestSensor {
public:
    using ApiTestSensor::ApiTestSensor;
    ERR_CODE CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* timeout) override
    {
        // Only this command is handled here. Others go to the base class, so the sensor otherwise
        // behaves like a plain ApiTestSensor.
        if (command == "Add_Child") {
            params.SetParameter("CA_AddSensorPtr", ptr_t(m_Child), true);
            return ERR_NOERROR;
        }
        return ApiTestSensor::CheckStaticCommand(params, command, timeout);
    }
    ZKSensor* m_Child = nullptr;
};

// The child handle a parent's "Add_Child" answers, through the exports.
int32 AddChildByExport(int32 parent, ParentSensor& sensor, ZKSensor& child)
{
    // Set before the call, because the command reads the member while it runs.
    sensor.m_Child = &child;
    int32_t handle = 0;
    EXPECT_EQ(0, ExecSCmdGetInt(parent, "Add_Child", "SA_InstanceHandle", &handle));
    return handle;
}

// CloseSensor itself, in the library's registry.
TEST(RegistryCloseSensor, ReleasesTheChildrenAndKeepsTheParentsHandle)
{
    // Shared by the whole process, so the test checks handles only for being positive and assumes
    // no fixed numbers.
    InstanceRegistry& registry = InstanceRegistry::Instance();
    std::atomic<bool> destroyed{false};
    // The registry owns this object. The raw pointer may be used until ReleaseSensorInstance
    // below, as closing alone does not delete it.
    auto* parentSensor = new ParentSensor(&destroyed);
    const int32 parent = registry.AddSensor(parentSensor, 0);
    ParentSensor child;
    ApiTestSensor grandchild;
    // The child is a ParentSensor too, so that it can answer "Add_Child" itself and bring in a
    // third generation.
    const int32 hc = AddChildByExport(parent, *parentSensor, child);
    const int32 hg = AddChildByExport(hc, child, grandchild);
    ASSERT_GT(hc, 0);
    ASSERT_GT(hg, 0);

    EXPECT_EQ(0, CloseSensor(parent));
    int32_t avail = 0;
    EXPECT_EQ(ERR_INSTANCE_NOT_EXIST, DataAvail(hc, &avail));
    EXPECT_EQ(ERR_INSTANCE_NOT_EXIST, DataAvail(hg, &avail)) << "a child's child outlived the close";
    EXPECT_EQ(0, child.m_Closes.load() + grandchild.m_Closes.load()) << "the children's objects are their owners'";
    EXPECT_EQ(1, parentSensor->m_Closes.load());
    EXPECT_FALSE(destroyed.load());

    // The parent's handle stays and answers children again.
    const int32 again = AddChildByExport(parent, *parentSensor, child);
    EXPECT_GT(again, 0);
    EXPECT_EQ(0, ReleaseSensorInstance(parent));
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(ERR_INSTANCE_NOT_EXIST, DataAvail(again, &avail));
}

TEST_F(RegistryTest, ChildrenOfAChildGoWithIt)
{
    const int32 parent = AddReal();
    ApiTestSensor child, grandchild;
    const int32 hc = AddChild(parent, &child);
    const int32 hg = AddChild(hc, &grandchild);
    // A zero handle would make the lookups below return null for the wrong reason.
    ASSERT_NE(0, hg);

    // The grandchild's object belongs to the child's, which its owner may
    // delete once the child is released: no handle may lead to it then.
    EXPECT_EQ(ERR_NOERROR, reg.ReleaseInstance(hc));
    EXPECT_EQ(nullptr, reg.LockInstance(hg));

    // The same objects can be registered again after a release. The three rounds reach the
    // grandchild by a direct release, a remove answer and the release of the top parent.
    const int32 hc2 = AddChild(parent, &child);
    const int32 hg2 = AddChild(hc2, &grandchild);
    Command(parent, [&](ParamExchange& p) { p.SetParameter("CA_RemoveSensorPtr", ptr_t(&child), true); });
    EXPECT_EQ(nullptr, reg.LockInstance(hc2));
    EXPECT_EQ(nullptr, reg.LockInstance(hg2));

    const int32 hc3 = AddChild(parent, &child);
    const int32 hg3 = AddChild(hc3, &grandchild);
    reg.ReleaseInstance(parent);
    EXPECT_EQ(nullptr, reg.LockInstance(hg3));
}

TEST_F(RegistryTest, TeardownDeletesRealSensorsOnly)
{
    std::atomic<bool> realGone{false}, childGone{false};
    auto* child = new ApiTestSensor(&childGone);
    {
        InstanceRegistry local;
        const int32 parent = local.AddSensor(new ApiTestSensor(&realGone), 0);
        // A parent handle other than 0 makes the instance virtual, so the object stays with the
        // test, which deletes it after checking the flag.
        local.AddSensor(child, parent);
    }
    EXPECT_TRUE(realGone.load());
    EXPECT_FALSE(childGone.load());
    delete child;
}

TEST_F(RegistryTest, ReceiveCleanupRemovesAnswersOfAnyLetterCase)
{
    const int32 handle = AddReal();
    ParamExchange& params = ParamsOf(handle);
    // The removed names have an 'A' as second letter, or are "IO", followed by an underscore, in
    // either case. "SAX" lacks the underscore and "X" is shorter than any prefix.
    struct {
        const char* name;
        bool removed;
    } const cases[] = {
        {"SA_Answer", true}, {"sa_lower", true},   {"Ca_Mixed", true}, {"IA_Info", true},
        {"XA_Hidden", true}, {"IO_Out", true},     {"SP_Sent", false}, {"IP_Port", false},
        {"CP_Ctrl", false},  {"S_Command", false}, {"SAX", false},     {"X", false},
    };
    for (const auto& c : cases)
        params.SetParameter(c.name, int32_t(1), true);
    SENSOR* record = reg.LockInstance(handle);
    record->ClearReceiveParameters();
    record->lock.Leave();
    for (const auto& c : cases)
        EXPECT_EQ(c.removed, params.FindParameter(c.name) == nullptr) << c.name;

    // Switched off for one call; the switch itself is consumed.
    params.SetParameter("SA_Answer", int32_t(1), true);
    params.SetParameter("CP_ClearReceiveParameters", int32_t(0), true);
    record = reg.LockInstance(handle);
    record->ClearReceiveParameters();
    record->lock.Leave();
    EXPECT_NE(nullptr, params.FindParameter("SA_Answer"));
    EXPECT_EQ(nullptr, params.FindParameter("CP_ClearReceiveParameters"));
}

TEST_F(RegistryTest, SendCleanupWarnsAboutParametersNobodyRead)
{
    const int32 handle = AddReal();
    SENSOR* record = reg.LockInstance(handle);
    ASSERT_NE(nullptr, record);
    NivoraApi::InstanceGuard instanceLock(record);
    LogCapture log(record->sensor.load()->GetSensorLogs());
    ParamExchange& params = record->parameters;

    // Leaves "sp_Unread" as the one sent parameter not marked as used. "SA_Answer" is unmarked as
    // well, but being an answer it is neither warned about nor removed.
    auto fill = [&] {
        params.SetParameter("S_Command", XJStringA("Get_Info"), true);
        params.SetParameter("SP_Read", int32_t(1), true);
        params.SetParameter("sp_Unread", int32_t(2), true);
        params.SetParameter("IP_Port", XJStringA("/dev/null"), true);
        params.SetParameter("SA_Answer", int32_t(3), true);
        params.MarkParameterUsed("S_Command");
        params.MarkParameterUsed("SP_Read");
        params.MarkParameterUsed("IP_Port");
    };
    fill();
    record->ClearSendParameters(true);
    EXPECT_EQ(1, log.Count("Never used parameter"));
    EXPECT_TRUE(log.Contains("Never used parameter sp_Unread deleted"));
    EXPECT_TRUE(log.Contains("SENSOR::ClearSendParameters"));
    ASSERT_EQ(1, params.GetParameterCount());
    EXPECT_NE(nullptr, params.FindParameter("SA_Answer"));

    // A call that failed for a wrong parameter removes them without warning.
    fill();
    record->ClearSendParameters(false);
    // The capture counts over the whole test, so still 1 means that this second clean-up added no
    // warning.
    EXPECT_EQ(1, log.Count("Never used parameter"));
    EXPECT_EQ(1, params.GetParameterCount());

    // Kept for one call.
    fill();
    // The switch is removed although it keeps the others, so a later clean-up works as usual
    // again.
    params.SetParameter("CP_ClearSendParameters", int32_t(0), true);
    record->ClearSendParameters(true);
    EXPECT_NE(nullptr, params.FindParameter("SP_Read"));
    EXPECT_NE(nullptr, params.FindParameter("S_Command"));
    EXPECT_EQ(nullptr, params.FindParameter("CP_ClearSendParameters"));
}

}  // namespace
