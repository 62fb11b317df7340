// What each box takes from its model row in the steps the boxes share: the
// sync modes it accepts, when its frames come at the measuring rate, the
// locations and texts of its errors. The layerPROBE runs the R-Pak's steps.
#include "Src/Sensors/Hosts/Boxes/ControllerRPak.h"
#include "Src/Sensors/Hosts/Boxes/ControllerWYE.h"
#include "Src/Sensors/Hosts/Boxes/LayerProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace box_model_row {

struct Model {
    const char* name;
    std::function<HostedSensorBox*(XJLogFileList&)> make;
    // The highest SP_SyncMode it takes, -1 where Set_SyncMode is not its.
    int32 maxSyncMode;
    // CalcSamplerate without trigger for sync modes -1 (unknown) up to the
    // highest the box knows, at a measuring rate of 2 kHz.
    int32 highestSync;
    double rate[7];
    const char* firmwareUpdateRefusal;
    const char* bootloaderError;
};

const Model kModels[] = {
    {"R-Pak",
     [](XJLogFileList& logs) { return new ControllerRPak(logs); },
     2,
     2,
     {0.0, 2000.0, 2000.0, 0.0},
     "-1 (ERR_FUNCTION_NOT_SUPPORTED): ControllerRPak::StartUpdateFirmware, Firmware update only supported via "
     "USB interface",
     "-16 (ERR_SENSOR_ANSWER_ERROR): ControllerRPak::InterpretAnswer, R-Pak in Bootloader mode returned CERR"},
    // Without a synchronisation command its mode stays unknown, and it
    // measures at its rate all the same.
    {"layerPROBE",
     [](XJLogFileList& logs) { return new LayerProbe(logs); },
     -1,
     -1,
     {2000.0},
     "-1 (ERR_FUNCTION_NOT_SUPPORTED): ControllerRPak::StartUpdateFirmware, Firmware update only supported via "
     "USB interface",
     "-16 (ERR_SENSOR_ANSWER_ERROR): LayerProbe::InterpretAnswer, R-Pak in Bootloader mode returned CERR"},
    {"WYE",
     [](XJLogFileList& logs) { return new ControllerWYE(logs); },
     5,
     5,
     {0.0, 2000.0, 2000.0, 0.0, 0.0, 0.0, 0.0},
     "-1 (ERR_FUNCTION_NOT_SUPPORTED): ControllerWYE::StartUpdateFirmware, Firmware update only supported via USB "
     "interface",
     "-16 (ERR_SENSOR_ANSWER_ERROR): ControllerWYE::InterpretAnswer, WYE in Bootloader mode returned CERR"},
};

std::string ErrorText(HostedSensorBox& box)
{
    return box.m_SensorErrorMsg.GetText().c_str();
}

TEST(BoxModelRow, SyncModesAndTheFreeRunningRate)
{
    for (const Model& m : kModels) {
        XJLogFileList logs;
        std::unique_ptr<HostedSensorBox> box(m.make(logs));
        for (int32 mode = 0; mode <= 5; ++mode) {
            ParamExchange p;
            p.SetParameter("S_Command", XJStringA("Set_SyncMode"), true);
            p.SetParameter("SP_SyncMode", mode, true);
            box->m_SensorErrorMsg.Clear();
            const ERR_CODE r = box->ApplySensorParams(p);
            if (m.maxSyncMode < 0) {
                EXPECT_EQ(box->m_SyncMode.load(), -1) << m.name << " keeps no sync mode";
            } else if (mode <= m.maxSyncMode) {
                EXPECT_EQ(r, 0) << m.name << " sync " << mode << ": " << ErrorText(*box);
                EXPECT_EQ(box->m_SyncMode.load(), mode) << m.name;
            } else {
                EXPECT_EQ(r, ERR_WRONG_PARAMETER) << m.name << " sync " << mode;
            }
        }
        box->m_MeasRate.store(2.0);
        for (int32 sync = -1; sync <= m.highestSync; ++sync) {
            box->m_SyncMode.store(sync);
            box->m_TriggerMode.store(0);
            EXPECT_EQ(box->CalcSamplerate(), m.rate[sync + 1]) << m.name << " sync " << sync;
            box->m_TriggerMode.store(1);
            EXPECT_EQ(box->CalcSamplerate(), 0.0) << m.name << " triggered, sync " << sync;
        }
    }
}

TEST(BoxModelRow, ErrorsNameTheModelsStepAndBox)
{
    for (const Model& m : kModels) {
        XJLogFileList logs;
        std::unique_ptr<HostedSensorBox> box(m.make(logs));
        EXPECT_EQ(box->StartUpdateFirmware(), ERR_FUNCTION_NOT_SUPPORTED) << m.name;
        EXPECT_EQ(ErrorText(*box), m.firmwareUpdateRefusal);

        box->m_SensorErrorMsg.Clear();
        ParamExchange p;
        p.SetParameter("S_Command", XJStringA("Get_Info"), true);
        p.SetParameter("SA_CompleteAnswer", XJStringA("CERR\r\n->"), true);
        EXPECT_EQ(box->InterpretAnswer(p), ERR_SENSOR_ANSWER_ERROR) << m.name;
        EXPECT_EQ(ErrorText(*box), m.bootloaderError);
        ErrorMsgNoError ignored;
        EXPECT_EQ(p.ExtractParameterStr("SA_ErrorText", XJStringA(), ignored), "CERR") << m.name;
    }
}

}  // namespace box_model_row
