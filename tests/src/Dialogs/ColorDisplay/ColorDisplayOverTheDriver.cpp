// The colour page of a BKT over the real driver: the simulated controller
// of the ASCII simulator's BKT script on a pseudo-terminal. Resuming the
// page starts acquisition, whose start makes the page ask the controller
// for its colour space and then its channel count.
#include "AsciiSensorSim.h"
#include "Support/BusSensorOnTheDriver.h"

#include "Dialogs/BKT5/BKTControlDisplay.h"
#include "Dialogs/ColorDisplay/DialogColorDisplayPlugin.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include "Chromaly/xjqtciexychromaticitydiagram.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Checks the condition before the clock, so one that already holds succeeds without waiting.
// QTest::qWait keeps the event loop running between checks; a plain sleep would hold back the
// timers and queued signals the page may depend on.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

}  // namespace

TEST(ColorDisplayOverTheDriver, ResumeAsksTheBktForColourSpaceThenChannelCount)
{
    // Declared before the sensor so that the directory outlives it. The paths must be set first,
    // because QSettings::setPath has no effect on QSettings objects that already exist.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

    pagetest::AsciiSensorOnTheDriver sensor("BKT", 61, pagetest::Link::Pty);
    ASSERT_TRUE(sensor.opened);
    NivoraSim::AsciiSensorSim& device = sensor.sim;
    ManagedSensorInstance& managed = *sensor.managed;
    auto* stream = managed.getService<SignalOutputStream>();
    ASSERT_NE(nullptr, stream);

    {
        // The inner block destroys the page before the sensor whose managed instance it points to.
        DialogColorDisplayPlugin page(&managed, nullptr);
        // Commands logged while the sensor was opened lie before this mark and are left out of the
        // check.
        const size_t mark = device.Commands().size();
        page.resume();
        const auto sent = [&]() {
            const auto all = device.Commands();
            // Takes a fresh copy of the log on each call; std::min keeps the start within it.
            return std::vector<std::string>(all.begin() + long(std::min(mark, all.size())), all.end());
        };
        ASSERT_TRUE(
            waitFor([&]() { return page.bktControlDisplay()->bktType() == BKTControlDisplay::BKTType::BKT5; }, 20000));
        const auto lines = sent();
        const auto space = std::find(lines.begin(), lines.end(), "COLORSPACE\r\n");
        ASSERT_NE(lines.end(), space) << "no colour-space query";
        // The search starts at the colour-space query, so a channel-count query sent only before
        // it would not satisfy the test.
        EXPECT_NE(lines.end(), std::find(space, lines.end(), "GETCHANNELCNT\r\n")) << "the count comes after the space";
        EXPECT_EQ(XJQtColorWidgetBase::XYZ, page.colorSpace());
        EXPECT_EQ(XJQtColorWidgetBase::XYZ, page.form()->xjqtCieDiagram->getInputColorSpace());
        EXPECT_EQ(4, page.currentViewId());
        page.suspend();
        stream->stopDAQ();
    }
}
