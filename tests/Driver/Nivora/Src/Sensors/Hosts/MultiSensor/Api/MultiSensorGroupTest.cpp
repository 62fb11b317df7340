// A sensor group through libNivora.so, its members simulated HMQ8662
// controllers on ptys: opening with member-numbered parameters, the group's
// driver settings, commands sent to members with their answers and errors
// attributed, refusals, and members handed out as child instances.
#include "GroupTestSupport.h"

namespace {

TEST_F(GroupOnPtys, OpensMembersAndDescribesThem)
{
    // Member numbers in parameter names and error texts start at 1 and the simulators at 0, so
    // member 2 is m_Sims[1] throughout.
    StartSims(2);
    ASSERT_EQ(OpenGroup(2), 0) << GroupError(G());
    ASSERT_EQ(ExecSCmd(G(), "Get_DrvSetting"), 0) << GroupError(G());
    EXPECT_EQ(GroupInt(G(), "IA_SensorCount"), 2);
    EXPECT_EQ(GroupInt(G(), "IA_SensorType#1"), 32);
    EXPECT_EQ(GroupInt(G(), "IA_SensorType#2"), 32);
    EXPECT_EQ(GroupText(G(), "IA_SensorTypeName#1"), "HMQ8662");
    EXPECT_EQ(GroupText(G(), "IA_Interface#1"), "RS232");
    EXPECT_EQ(GroupText(G(), "IA_Interface#2"), "RS232");
    EXPECT_EQ(GroupInt(G(), "IA_Baudrate#2"), 115200);
    // Without a '#' suffix the name describes the group itself, so it must not pick up a member's
    // type name.
    EXPECT_EQ(GroupText(G(), "IA_SensorTypeName"), "MultiSensor");

    // A second open is refused and changes nothing.
    SetGroupParameters(G(), 2);
    EXPECT_EQ(OpenSensor(G()), -11);
    // The first Get_DrvSetting and the refused open both left parameters on the handle. Cleared
    // here, they cannot satisfy the checks below, which then show what the driver still knows.
    ClearAllParameters(G());
    ASSERT_EQ(ExecSCmd(G(), "Get_DrvSetting"), 0) << GroupError(G());
    EXPECT_EQ(GroupInt(G(), "IA_SensorCount"), 2);
    EXPECT_EQ(GroupText(G(), "IA_Interface#1"), "RS232");
}

TEST_F(GroupOnPtys, FailedOpenFreesWhatItOpened)
{
    StartSims(2);
    struct Case {
        const char* name;
        int32_t value;
        int32_t code;
        const char* text;
    };
    // Each case spoils one value of an otherwise valid set for two members. 57 is the group's own
    // type, nested as member 2; 257 and 0 lie just outside the allowed 1 to 256. The text is
    // searched for as a substring, so it may leave out the start of the message but must match its
    // spelling exactly.
    const Case cases[] = {
        {"IP_SensorType#2", 57, -18, "Sensor type MULTI_SENSOR not allowd within another MULTI_SENSOR (recursion!)"},
        {"IP_SensorCount", 257, -18, "Parameter 'IP_SensorCount' (257) is out of range (1 - 256)!"},
        {"IP_SensorCount", 0, -18, "is out of range (1 - 256)!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.value));
        Instance group(57);
        SetGroupParameters(group.handle, 2);
        // This has to follow SetGroupParameters, which would otherwise put the valid value back.
        ASSERT_EQ(SetParameterInt(group.handle, c.name, c.value), 0);
        EXPECT_EQ(OpenSensor(group.handle), c.code);
        EXPECT_NE(GroupError(group.handle).find(c.text), std::string::npos) << GroupError(group.handle);
        // Member 1's port is free at once, while the failed group still exists.
        Instance alone(32);
        ASSERT_EQ(SetParameterDouble(alone.handle, "CP_BaseLevelTimeout", 10000.0), 0);
        EXPECT_EQ(OpenSensorRS232(alone.handle, m_Sims[0]->PortPath().c_str()), 0) << GroupError(alone.handle);
    }
    Instance noType(57);
    // A count with no type for member 1 counts as a missing parameter (-25), while a type name
    // that is given but unknown is a bad value (-18).
    ASSERT_EQ(SetParameterInt(noType.handle, "IP_SensorCount", 1), 0);
    EXPECT_EQ(OpenSensor(noType.handle), -25);
    EXPECT_NE(
        GroupError(noType.handle).find("Parameter 'IP_SensorType(#..)' resp. 'IP_SensorTypeName(#..)' is missing!"),
        std::string::npos);
    Instance unknownName(57);
    ASSERT_EQ(SetParameterInt(unknownName.handle, "IP_SensorCount", 1), 0);
    ASSERT_EQ(SetParameterString(unknownName.handle, "IP_SensorTypeName#1", "NoSuchThing"), 0);
    EXPECT_EQ(OpenSensor(unknownName.handle), -18);
    EXPECT_NE(GroupError(unknownName.handle).find("Sensor with name 'NoSuchThing' is not supported by Nivora"),
              std::string::npos);
}

TEST_F(GroupOnPtys, ForwardedCommandsAnswerNumberedAndAttributeErrors)
{
    StartSims(3);
    ASSERT_EQ(OpenGroup(3), 0) << GroupError(G());
    m_Sims[0]->SetEntry("answer", "SWTRIGGERENABLE", "1");
    m_Sims[1]->SetEntry("silent", "SWTRIGGERENABLE", "1");
    // -1 addresses all members in one command. Member 1 answers 1, member 2 stays silent and
    // member 3 keeps its simulator's own value, so each outcome can be told apart.
    ASSERT_EQ(SetParameterInt(G(), "IP_SensorIndex", -1), 0);
    // The code is kept, not compared with a fixed number, because the error text must begin with
    // the same one; rfind from position 0 is a starts-with test.
    const int32_t r = ExecSCmd(G(), "Get_SoftwareTriggerEnable");
    const std::string error = GroupError(G());
    ASSERT_NE(r, 0);
    // The result is member 2's code, the error names it, and member 3 still ran.
    EXPECT_EQ(error.rfind(std::to_string(r) + " ", 0), 0u) << error;
    EXPECT_NE(error.find(" (for sensor HMQ8662 at index 2)"), std::string::npos) << error;
    EXPECT_EQ(error.find("at index 1)"), std::string::npos) << error;
    EXPECT_EQ(GroupInt(G(), "SA_SoftwareTriggerEnable#S1"), 1);
    EXPECT_EQ(GroupInt(G(), "SA_SoftwareTriggerEnable#S3"), 0);
    // A member that failed leaves no numbered result, and no unnumbered one appears that could be
    // taken for an answer of the whole group.
    EXPECT_FALSE(HasParameter(G(), "SA_SoftwareTriggerEnable#S2"));
    EXPECT_FALSE(HasParameter(G(), "SA_SoftwareTriggerEnable"));

    // One member by its number: only it is asked.
    m_Sims[1]->RemoveEntry("silent", "SWTRIGGERENABLE");
    // Member 1 was already asked by the command to all members, so its queries are counted first
    // and compared afterwards. The query is the bare word; setting adds the value, as in
    // "SWTRIGGERENABLE 1".
    const size_t asked1 = CountOf(m_Sims[0]->Commands(), "SWTRIGGERENABLE\r\n");
    ASSERT_EQ(SetParameterInt(G(), "IP_SensorIndex", 2), 0);
    ASSERT_EQ(SetParameterInt(G(), "SP_SoftwareTriggerEnable", 1), 0);
    ASSERT_EQ(ExecSCmd(G(), "Set_SoftwareTriggerEnable"), 0) << GroupError(G());
    EXPECT_EQ(m_Sims[1]->Commands().back(), "SWTRIGGERENABLE 1\r\n");
    EXPECT_NE(m_Sims[0]->Commands().back(), "SWTRIGGERENABLE 1\r\n");
    EXPECT_NE(m_Sims[2]->Commands().back(), "SWTRIGGERENABLE 1\r\n");
    EXPECT_EQ(CountOf(m_Sims[0]->Commands(), "SWTRIGGERENABLE\r\n"), asked1);

    // With three members, 4 is the first number past the end; the accepted range begins at -1, the
    // value for all members.
    ASSERT_EQ(SetParameterInt(G(), "IP_SensorIndex", 4), 0);
    EXPECT_EQ(ExecSCmd(G(), "Get_SoftwareTriggerEnable"), -18);
    EXPECT_NE(GroupError(G()).find("Parameter 'IP_SensorIndex' (4) is out of range (-1 - 3)!"), std::string::npos);
}

TEST_F(GroupOnPtys, RefusalsAndChildInstances)
{
    StartSims(2);
    ASSERT_EQ(OpenGroup(2), 0) << GroupError(G());
    struct Case {
        const char* command;
        int32_t sensorIndex;
        const char* text;
    };
    const Case refused[] = {
        {"Clear_Buffers", 1, "Function is not applicable for MultiSensor or its contained sensors/interfaces"},
        {"DataAvail_Event", 0, "Function is not applicable for MultiSensor or its contained sensors/interfaces"},
        {"Start_FindSensor", 0, "Function is not applicable for MultiSensor or its contained sensors/interfaces"},
        {"Use_Defaults", 0, "MultiSensor::CheckStaticCommand, Function is not applicable for MultiSensor"},
        {"Cmd_Generic", 0, "MultiSensor::CheckInternalCommand, Function is not applicable for MultiSensor"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.command);
        // Set again for every case, so that no refusal depends on the index the case before it
        // used.
        ASSERT_EQ(SetParameterInt(G(), "IP_SensorIndex", c.sensorIndex), 0);
        // All refusals share the code -1, so only the text shows which check turned the command
        // down.
        EXPECT_EQ(ExecSCmd(G(), c.command), -1);
        EXPECT_NE(GroupError(G()).find(c.text), std::string::npos) << GroupError(G());
    }

    // Get_SensorInstance picks its member by IP_Sensor; IP_SensorIndex still holds the 0 of the
    // last refused case and does not matter here.
    ASSERT_EQ(SetParameterInt(G(), "IP_Sensor", 2), 0);
    ASSERT_EQ(ExecSCmd(G(), "Get_SensorInstance"), 0) << GroupError(G());
    const int32_t child = GroupInt(G(), "SA_InstanceHandle");
    ASSERT_GT(child, 0);
    EXPECT_NE(child, G());
    // The two members answer differently, so the 1 read through the child can only come from
    // member 2. The start value -1 matches neither answer.
    m_Sims[0]->SetEntry("answer", "SWTRIGGERENABLE", "0");
    m_Sims[1]->SetEntry("answer", "SWTRIGGERENABLE", "1");
    int32_t enabled = -1;
    ASSERT_EQ(ExecSCmdGetInt(child, "Get_SoftwareTriggerEnable", "SA_SoftwareTriggerEnable", &enabled), 0)
        << GroupError(child);
    EXPECT_EQ(enabled, 1);
    // Nothing before this in the test sent the query to a member, so the counts can be absolute:
    // none for member 1, exactly one for member 2.
    EXPECT_EQ(CountOf(m_Sims[0]->Commands(), "SWTRIGGERENABLE\r\n"), 0u);
    EXPECT_EQ(CountOf(m_Sims[1]->Commands(), "SWTRIGGERENABLE\r\n"), 1u);
    // The child cannot close what the group owns.
    EXPECT_NE(CloseSensor(child), 0);

    ASSERT_EQ(SetParameterInt(G(), "IP_Sensor", 3), 0);
    EXPECT_EQ(ExecSCmd(G(), "Get_SensorInstance"), -18);
    // The earlier successful call had set this parameter. The refused one must remove it, or a
    // caller could go on with member 2's handle.
    EXPECT_FALSE(HasParameter(G(), "SA_InstanceHandle"));

    // Members on serial ports have no card object to hand out.
    ASSERT_EQ(SetParameterInt(G(), "IP_Sensor", 1), 0);
    EXPECT_NE(ExecSCmd(G(), "Get_HardwareInstance"), 0);
    // The group closes; its child goes with it.
    EXPECT_EQ(CloseSensor(G()), 0) << GroupError(G());
    // The number in child outlives the instance behind it, so every use of the child that should
    // succeed has to come before the group is closed.
    EXPECT_NE(ExecSCmd(child, "Get_SoftwareTriggerEnable"), 0);
}

}  // namespace
