// The material table and material information readers of the QNV898x
// family, its sensor properties and the sync mode it reports, in process.
#include "QNV898xTestModels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds hand-written answer texts straight to the interpreters of one sensor object and checks the
// parameters, the error text and the end position they leave. Table and Info begin with an empty
// container and a cleared error record, so a test may call them repeatedly without seeing results
// of an earlier call. Int, Dbl, Str and Error therefore describe the latest call only. The last
// test needs no answer text: it builds the four models itself and sets the sync mode directly.
class QNV898xTables : public ::testing::Test {
protected:
    ERR_CODE Table(const std::string& text)
    {
        m_Params = ParamExchange{};
        m_Sensor->m_SensorErrorMsg.Clear();
        const char* cursor = text.c_str();
        const ERR_CODE r = m_Sensor->InterpretGetMaterialTable(&cursor, int32(text.size()), m_Params);
        // The interpreter gets the cursor by address and moves it, so the difference is the number
        // of characters it consumed.
        m_Moved = cursor - text.c_str();
        return r;
    }
    ERR_CODE Info(const std::string& text, const char* suffix)
    {
        m_Params = ParamExchange{};
        m_Sensor->m_SensorErrorMsg.Clear();
        const char* cursor = text.c_str();
        return m_Sensor->InterpretGetMaterialInfo(suffix, &cursor, int32(text.size()), m_Params);
    }
    int32 Int(const char* name)
    {
        const ParamExchange::Entry* e = m_Params.FindParameter(name, ParamExchange::INT32);
        // The marker stands for a parameter that is absent or of another type, so a test can also
        // expect absence: the unknown "Described by" value below is checked that way.
        return e ? e->GetInt() : -12345;
    }
    double Dbl(const char* name)
    {
        const ParamExchange::Entry* e = m_Params.FindParameter(name, ParamExchange::DOUBLE);
        return e ? e->GetDouble() : -12345.0;
    }
    std::string Str(const char* name)
    {
        const ParamExchange::Entry* e = m_Params.FindParameter(name, ParamExchange::STRING);
        return e ? e->m_StringValue.c_str() : "<missing>";
    }
    std::string Error() { return m_Sensor->m_SensorErrorMsg.GetText().c_str(); }

    // Must stay above m_Sensor: members are initialised in order of declaration, and the sensor's
    // initialiser already takes this list by reference. Destruction runs the other way round, so
    // the list outlives the sensor.
    XJLogFileList m_Logs;
    std::unique_ptr<SensorQNV898x> m_Sensor = MakeQNV898xModel(47, m_Logs);
    ParamExchange m_Params;
    long m_Moved = 0;
};

const char kHeadings[] = "Pos, Name, nF, nd, nC, vd, Description\r\n----\r\n";

TEST_F(QNV898xTables, MaterialLinesGiveNumberedParameters)
{
    // The rows mix an empty line, leading blanks and a line end without carriage return. The
    // suffix counts rows that hold a material, so the row at position 7 becomes number 2 and the
    // count is 2.
    const std::string rows = "1, \"Air\",1.000000, 1.000000, 1.000000, 0.000000, \"Default\"\r\n"
                             "\r\n"
                             "  7, \"BK7 glass\",1.522380, 1.516800, 1.514320, 64.170000, \"Crown\"\n";
    const std::string text = std::string(kHeadings) + rows;
    ASSERT_EQ(Table(text), ERR_NOERROR) << Error();
    EXPECT_EQ(m_Moved, long(text.size()));
    // The raw text is kept from behind the two heading lines on, with the empty line and the
    // blanks unchanged.
    EXPECT_EQ(Str("SA_MaterialTable"), rows);
    EXPECT_EQ(Int("SA_MaterialTableCount"), 2);
    EXPECT_EQ(Int("SA_Pos2"), 7);
    EXPECT_EQ(Str("SA_MaterialName2"), "BK7 glass");
    EXPECT_EQ(Dbl("SA_RefractiveIndex_nF2"), 1.52238);
    // The nF value is stored under both spellings of the name. The Abbe number has no such second
    // name, as the null check below shows.
    EXPECT_EQ(Dbl("SA_RefracticeIndex_nF2"), 1.52238);
    EXPECT_EQ(Dbl("SA_RefractiveIndex_nd2"), 1.5168);
    EXPECT_EQ(Dbl("SA_RefracticeIndex_nC2"), 1.51432);
    EXPECT_EQ(Dbl("SA_AbbeNumber_vd2"), 64.17);
    EXPECT_EQ(m_Params.FindParameter("SA_RefracticeIndex_vd2"), nullptr);
    EXPECT_EQ(Str("SA_Description1"), "Default");
    EXPECT_EQ(Str("SA_Description2"), "Crown");

    // Only the headings: an empty table.
    ASSERT_EQ(Table(kHeadings), ERR_NOERROR);
    EXPECT_EQ(Int("SA_MaterialTableCount"), 0);
    EXPECT_EQ(Str("SA_MaterialTable"), "");

    // A description without its closing quote takes the rest of the line.
    ASSERT_EQ(Table(std::string(kHeadings) + "1, \"Air\",1.0, 1.0, 1.0, 0.0, \"Open end"), ERR_NOERROR) << Error();
    EXPECT_EQ(Str("SA_Description1"), "Open end");
}

TEST_F(QNV898xTables, UnreadableMaterialFieldsFailWithTheirParameter)
{
    struct Case {
        const char* line;
        const char* missing;
    };
    const Case cases[] = {
        {"x, \"Air\",1.0, 1.0, 1.0, 0.0, \"D\"", "SA_Pos1"},
        // A name not closed by a quote and a comma swallows the line.
        {"1, \"Air,1.0, 1.0, 1.0, 0.0, \"D\"", "SA_RefractiveIndex_nF1"},
        {"1, \"Air\",1.0, 1.0, 1.0, none, \"D\"", "SA_AbbeNumber_vd1"},
    };
    for (const Case& c : cases) {
        // A good row goes in front, so the faulty line is row 2.
        EXPECT_EQ(Table(std::string(kHeadings) + "2, \"Ok\",1.0, 1.0, 1.0, 0.0, \"D\"\r\n" + c.line),
                  ERR_UNKNOWN_SENSOR_ANSWER)
            << c.line;
        std::string missing = c.missing;
        // The cases name their parameter as if the line stood alone. Changing the last digit moves
        // it to row 2: "SA_Pos1" becomes "SA_Pos2".
        missing.back() = '2';
        EXPECT_NE(Error().find("Missing parameter " + missing + " in sensor answer"), std::string::npos)
            << c.line << ": " << Error();
        // A failure in row 2 leaves the parameters already read from row 1 in the container.
        EXPECT_EQ(Str("SA_MaterialName1"), "Ok");
    }
}

TEST_F(QNV898xTables, MaterialInformationKeys)
{
    // Blanks around key and value are dropped. A line without a colon and one with an unknown key
    // are passed over without an error.
    const std::string text = "Name: Glass\r\nDescription :  Crown glass \r\nDescribed by: nd and abbe value\r\n"
                             "Refraction index nd at 587nm: 1.5168\r\nAbbenumber vd: 64.17\r\nNo colon here\r\n"
                             "Unknown key: 3\r\n";
    ASSERT_EQ(Info(text, "_Ch2"), ERR_NOERROR) << Error();
    EXPECT_EQ(Str("SA_MaterialName_Ch2"), "Glass");
    EXPECT_EQ(Str("SA_Description_Ch2"), "Crown glass");
    EXPECT_EQ(Int("SA_Described_by_Ch2"), 1);
    EXPECT_EQ(Dbl("SA_RefractiveIndex_nd_Ch2"), 1.5168);
    EXPECT_EQ(Dbl("SA_AbbeNumber_vd_Ch2"), 64.17);

    struct Described {
        const char* value;
        int32 code;
    };
    for (const Described& d :
         {Described{"nF, nd and nC", 0}, Described{"nd and abbe value", 1}, Described{"something else", -12345}}) {
        // The Abbe line behind it shows that reading goes on after a description that has no code;
        // such a description gives no parameter and no error.
        ASSERT_EQ(Info(std::string("Described by: ") + d.value + "\r\nAbbe value vd: 30\r\n", ""), ERR_NOERROR);
        EXPECT_EQ(Int("SA_Described_by"), d.code) << d.value;
        EXPECT_EQ(Dbl("SA_AbbeNumber_vd"), 30.0);
    }
    // A known key with an unreadable number does fail, unlike an unknown key, and the error names
    // the parameter with its suffix.
    EXPECT_EQ(Info("Refraction index nF at 486nm: n/a\r\n", "_Ch1"), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("Missing parameter SA_RefractiveIndex_nF_Ch1 in sensor answer"), std::string::npos)
        << Error();
}

TEST_F(QNV898xTables, PropertiesAndSyncModeByModel)
{
    for (int32 type : {46, 47, 62, 63}) {
        std::unique_ptr<SensorQNV898x> sensor = MakeQNV898xModel(type, m_Logs);
        ParamExchange p;
        ASSERT_EQ(sensor->GetSensorProperties(p), ERR_NOERROR);
        const ParamExchange::Entry* rate = p.FindParameter("CA_MaximumDatarate", ParamExchange::DOUBLE);
        ASSERT_NE(rate, nullptr);
        EXPECT_EQ(rate->GetDouble(), type >= 62 ? 30000.0 : 10000.0) << type;
        const ParamExchange::Entry* rs232 = p.FindParameter("CA_SupportedInterfaceRS232", ParamExchange::INT32);
        ASSERT_NE(rs232, nullptr);
        EXPECT_EQ(rs232->GetInt(), 0);

        // What the caller set beforehand stays.
        ParamExchange mine;
        mine.SetParameter("CA_MaximumDatarate", 5.0, true);
        mine.SetParameter("CA_SupportedInterfaces", XJStringA("RS422"), true);
        ASSERT_EQ(sensor->GetSensorProperties(mine), ERR_NOERROR);
        EXPECT_EQ(mine.FindParameter("CA_MaximumDatarate", ParamExchange::DOUBLE)->GetDouble(), 5.0);
        EXPECT_EQ(std::string(mine.FindParameter("CA_SupportedInterfaces")->m_StringValue.c_str()), "RS422");
    }

    struct Sync {
        int32 mode;
        int32 value;
    };
    // Modes 2 and 3 share the value 3, and a mode outside 0 to 3, on either side, gives -1.
    for (const Sync& s : {Sync{0, 0}, Sync{1, 1}, Sync{2, 3}, Sync{3, 3}, Sync{4, -1}, Sync{-1, -1}}) {
        m_Sensor->m_SyncMode.store(s.mode);
        EXPECT_EQ(m_Sensor->SyncModeValue(), s.value) << s.mode;
    }
}

}  // namespace
