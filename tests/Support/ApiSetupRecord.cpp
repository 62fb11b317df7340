#include "Support/ApiSetupRecord.h"

#include "Nivora.h"

#include "Support/ApiReads.h"

#include <gtest/gtest.h>

namespace {

// As bytes, with room for a record of every stored setup.
std::string RecordText(int32_t handle)
{
    std::vector<char> text(1 << 20);
    uint32_t length = uint32_t(text.size());
    if (GetParameterBinary(handle, "SA_SetupRecord", text.data(), &length) != 0) {
        return "<missing>";
    }
    return std::string(text.data(), length);
}

}  // namespace

std::string ApiCompleteSetupRecord(AsciiControllerOnSim& s)
{
    EXPECT_EQ(s.Run("S_Command=Get_Setup"), 0) << ApiError(s.Handle());
    const std::string record = RecordText(s.Handle());
    EXPECT_EQ(record.find("!!ERROR!!"), std::string::npos) << record;
    return record;
}

int32_t ApiLoadSetupRecord(AsciiControllerOnSim& s, const std::string& record)
{
    ClearAllParameters(s.Handle());
    EXPECT_EQ(SetParameterString(s.Handle(), "SP_SetupRecord", record.c_str()), 0);
    EXPECT_EQ(SetParameterString(s.Handle(), "S_Command", "Set_Setup"), 0);
    return s.Send();
}

void ExpectApiSetupRecordHoldsChanges(AsciiControllerOnSim& s, const std::vector<const char*>& changes)
{
    const std::string saved = ApiCompleteSetupRecord(s);
    for (const char* change : changes) {
        EXPECT_EQ(saved.find(std::string(change) + "\r\n"), std::string::npos) << change;
        EXPECT_EQ(s.Run(change), 0) << change << ": " << ApiError(s.Handle());
    }
    const std::string changed = ApiCompleteSetupRecord(s);
    for (const char* change : changes) {
        EXPECT_NE(changed.find(std::string(change) + "\r\n"), std::string::npos) << change << "\n" << changed;
    }
    ASSERT_EQ(ApiLoadSetupRecord(s, saved), 0) << ApiError(s.Handle());
    EXPECT_EQ(BelowSetupHeader(ApiCompleteSetupRecord(s)), BelowSetupHeader(saved));
}
