// The BKT controller page over the real driver: the simulated controller
// of the ASCII simulator's BKT script (7 channels) on a pseudo-terminal.
// Resume, polls, a gain edit and Step 1 of the wizard reach the simulator
// as command lines in the order the page sends them, and the painted front
// shows the simulator's channel states.
#include "AsciiSensorSim.h"
#include "Support/BusSensorOnTheDriver.h"

#include "Dialogs/BKT5/BKTControlDisplay.h"
#include "Dialogs/BKT5/DialogBKT5.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"
#include "General/StatusBar.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include "Lumbrin/xjqtgroupboxcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The lines the simulator received since mark.
Lines linesSince(NivoraSim::AsciiSensorSim& device, size_t mark)
{
    const auto all = device.Commands();
    return Lines(all.begin() + long(std::min(mark, all.size())), all.end());
}

// Whether wanted appear in lines in this order (other lines between).
bool inOrder(const Lines& lines, const Lines& wanted, std::string* missing)
{
    auto at = lines.begin();
    for (const auto& w : wanted) {
        at = std::find_if(at, lines.end(), [&w](const std::string& l) { return l.rfind(w, 0) == 0; });
        if (at == lines.end()) {
            *missing = w;
            return false;
        }
        ++at;
    }
    return true;
}

}  // namespace

TEST(BKT5OverTheDriver, PageCommandsReachTheSimulatedController)
{
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

    pagetest::AsciiSensorOnTheDriver sensor("BKT", 61, pagetest::Link::Pty);
    ASSERT_TRUE(sensor.opened);
    NivoraSim::AsciiSensorSim& device = sensor.sim;
    NivoraQt::SensorInstance* wrapper = sensor.wrapper;
    ManagedSensorInstance& managed = *sensor.managed;
    {
        DialogBKT5 page(&managed, nullptr);
        QSignalSpy overlays(&page, &SorvexPluginWidget::showInfoWarningActionOverlay);
        Ui_DialogBKT5* ui = page.form();
        size_t mark = device.Commands().size();
        page.resume();
        page.pollTimer()->stop();
        for (int i = 0; i < 3; ++i)
            page.onPollTimer();
        std::string missing;
        EXPECT_TRUE(inOrder(linesSince(device, mark),
                            {"OUTPUT\r\n", "OUTPUT NONE\r\n", "GETCHANNELCNT\r\n", "BAUDRATE\r\n", "COLORSPACE\r\n",
                             "DATARATE\r\n", "OUT\r\n", "WHITECORR_FACTOR ALL\r\n", "DARKCORR_OFFSET ALL\r\n",
                             "STATUS ALL\r\n", "STATUS ALL\r\n", "STATUS ALL\r\n", "STATUS ALL\r\n"},
                            &missing))
            << missing;
        EXPECT_EQ(7, page.controllerChannels());
        EXPECT_EQ(BKTControlDisplay::BKTType::BKT5, page.controlDisplay()->bktType());
        EXPECT_EQ(7, ui->channelManagement_GroupCombo->comboBox()->count());
        EXPECT_EQ(400, page.pollTimer()->interval());

        // Channel 3 shows the controller's gain 3; 5 and back to 3 are sent.
        ui->channelManagement_GroupCombo->comboBox()->setCurrentIndex(2);
        EXPECT_EQ(3, ui->gainLevel_Combo->currentIndex());
        mark = device.Commands().size();
        ui->gainLevel_Combo->setCurrentIndex(5);
        ui->gainLevel_Combo->setCurrentIndex(3);
        EXPECT_EQ((Lines{"GAIN CH03 5\r\n", "GAIN CH03 3\r\n"}), linesSince(device, mark));
        EXPECT_FALSE(StatusBar::instance()->statusText().contains("failed")) << "the setters returned 0";
        EXPECT_EQ(0, BKTHelper::setGain(wrapper, 3, 3));

        // Channels 3 and 6 join the output; the front shows their states.
        ui->addToOutput_checkBox->click();
        ui->channelManagement_GroupCombo->comboBox()->setCurrentIndex(5);
        ui->addToOutput_checkBox->click();
        page.onPollTimer();
        const QVector<QColor> colors = page.controlDisplay()->channelColors();
        ASSERT_EQ(7, colors.size());
        EXPECT_EQ(DialogBKT5::defaultStatusColor(4), colors[0]) << "measure";
        EXPECT_EQ(DialogBKT5::defaultStatusColor(1), colors[2]) << "autogain";
        EXPECT_EQ(DialogBKT5::defaultStatusColor(2), colors[5]) << "overflow";
        EXPECT_EQ(DialogBKT5::defaultStatusColor(DialogBKT5::DeactivatedKey), colors[1]) << "not output";

        // Step 1 for channel 3, in the order the fake controller's log has.
        ui->correctionChannel_comboBox->setCurrentIndex(4);
        mark = device.Commands().size();
        ui->startColorCorrSetup_Button->click();
        EXPECT_TRUE(inOrder(linesSince(device, mark),
                            {"AVERAGING ALL\r\n", "GAIN ALL\r\n", "INTEGRATIONTIME ALL\r\n", "AVERAGING ALL 1\r\n",
                             "COLORSPACE XYZ\r\n", "WHITECORR_FACTOR CH03 1", "AUTOGAIN CH03\r\n"},
                            &missing))
            << missing;
        EXPECT_EQ(3, page.modulationChannel());
        EXPECT_TRUE(page.autogainWaitTimer()->isActive()) << "channel 3 stays in autogain";
        EXPECT_EQ(0, overlays.count()) << "no command failed";
        page.cancelModulation();
        mark = device.Commands().size();
        page.suspend();
        EXPECT_TRUE(inOrder(linesSince(device, mark), {"OUTPUT ON\r\n"}, &missing)) << "data out back on";
    }
}
