// A sensor with video signals over the fake driver, for the video sidebars
// and the video page: its capabilities ("Get_PossibleVideoSignals") from a
// record, the active signals reported by "Get_Signals" and switched by
// "Update_Signals" with "SP_Video<n>", as a sensor keeps them.
#pragma once

#include "SidebarTestSupport.h"

#include "FakeNivora.h"

#include <QStringList>

#include <memory>
#include <set>
#include <string>

namespace videotest {

struct VideoCaps {
    int channels = 1;
    std::string roiCommand = "ROI";
    std::string roiParameters = "ROIStart ROIEnd";
    int roiMax = 511;
    std::string thresholdCommand;
    std::string thresholdParameter;
    QStringList signalNames = {QStringLiteral("Abs")};
    std::set<int> active = {0};
    std::string activateVideoModeCommand;
    std::string prepareVideosite;
};

// The signals the fake sensor sends now (0-based), shared with its handlers.
using ActiveSignals = std::shared_ptr<std::set<int>>;

inline ActiveSignals scriptVideoSensor(const VideoCaps& caps)
{
    auto active = std::make_shared<std::set<int>>(caps.active);
    FakeNivora::onCommand("Get_PossibleVideoSignals", [caps](FakeNivora::Instance& in) {
        in.setInt("SA_PossibleVideoSignalsCnt", caps.signalNames.size());
        in.setInt("SA_ChannelCnt", caps.channels);
        in.setText("SA_ActivateSignalCmd", "S_Command=Update_Signals");
        in.setText("SA_ReadSignalCmd", "S_Command=Get_Signal");
        in.setText("SA_ROICmd", caps.roiCommand);
        in.setText("SA_ROIParameter", caps.roiParameters);
        in.setInt("SA_ROIMax", caps.roiMax);
        in.setText("SA_ThresholdCmd", caps.thresholdCommand);
        in.setText("SA_ThresholdParameter", caps.thresholdParameter);
        in.setText("SA_ActivateVideoModeCmd", caps.activateVideoModeCommand);
        in.setText("SA_PrepareVideosite", caps.prepareVideosite);
        for (int i = 0; i < caps.signalNames.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            in.setText("SA_PossibleVideoSignalName#" + n, caps.signalNames.at(i).toStdString());
            in.setText("SA_ActivateSignalParameter#" + n, "SP_Video" + n);
            in.setText("SA_ReadSignalParameter#" + n, "SA_Video" + n);
            in.setInt("SA_PixelCount#" + n, 512);
            in.setInt("SA_PixelByteSize#" + n, 2);
            in.setInt("SA_PixelValueMax#" + n, 1024);
        }
        return 0;
    });
    const int count = caps.signalNames.size();
    FakeNivora::onCommand("Get_Signals", [active, count](FakeNivora::Instance& in) {
        for (int i = 0; i < count; ++i)
            in.setInt("SA_Video" + std::to_string(i + 1), active->count(i) ? 1 : 0);
        return 0;
    });
    FakeNivora::onCommand("Update_Signals", [active, count](FakeNivora::Instance& in) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "SP_Video" + std::to_string(i + 1);
            if (!in.has(name))
                continue;
            if (in.value(name).i != 0)
                active->insert(i);
            else
                active->erase(i);
        }
        return 0;
    });
    return active;
}

// A managed connection of that type whose sensor has read the scripted
// capabilities and its active signals.
inline std::unique_ptr<sidebartest::TestManagedInstance> videoSensor(int type)
{
    auto managed = std::make_unique<sidebartest::TestManagedInstance>(type);
    managed->sensorInstance()->readVideoCapabilities();
    managed->sensorInstance()->refreshActiveVideoSignals();
    return managed;
}

}  // namespace videotest
