// The positioning page end to end: libNivora.so, the access layer and the
// acquisition stream against the simulated TBV8566 over loopback TCP. The
// sidebar's click switches the Raw2D signal on (4096 pixels of 2 bytes, so
// 8192 bytes of image a frame), the page draws the simulator's picture, and
// the next click brings the overlay back.
// The simulator's headers first: they name parameters "signals".
#include "AsciiPromptHttpVideo.h"
#include "AsciiSensorSim.h"

#include "TBV8566PageTestSupport.h"

#include "Dialogs/TBV8566/PlotImageFeature.h"
#include "Flankpanes/DialogTBV8566SetupModeControl/DialogTBV8566SetupModeControl.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtplotchannel.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace sidebartest;
using namespace tbv8566test;

namespace {

// Checks the condition before waiting at all, then about every 10 ms. QTest::qWait keeps the event
// loop running in between, so queued signals still reach the page. Once ms is exceeded, the result
// is the condition asked one last time, so a change during that final check still counts as
// success.
bool waitFor(const std::function<bool()>& condition, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return condition();
        QTest::qWait(10);
    }
    return true;
}

// The 4096 16-bit pixels back from the image's bits (LSB leftmost).
QVector<quint16> pixelsOf(const QImage& image)
{
    // The buffer starts at zero because the loop below only sets bits. A row of 512 pixels takes
    // 64 bytes, so 128 rows fill the 8192 bytes exactly.
    QByteArray bytes(8192, '\0');
    // Pixels brighter than 128 count as a one. For x = 10, y = 1 the byte is 1 * 64 + 10 / 8 = 65
    // and the bit is 10 % 8 = 2.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 512; ++x)
            if (qGray(image.pixel(x, y)) > 128)
                bytes[y * 64 + x / 8] = char(uchar(bytes[y * 64 + x / 8]) | (1u << (x % 8)));
    QVector<quint16> pixels(4096);
    // The low byte comes first: 0x34 followed by 0x12 gives 0x1234.
    for (int j = 0; j < 4096; ++j)
        pixels[j] = quint16(uchar(bytes[2 * j]) | uchar(bytes[2 * j + 1]) << 8);
    return pixels;
}

}  // namespace

TEST(TBV8566PageOverTheDriver, SetupModeShowsTheSimulatorsPicture)
{
    ScopedSettingsFolder settings;
    NivoraSim::AsciiSensorSim device;
    std::string error;
    ASSERT_TRUE(device.LoadModel("TBV8566", &error)) << error;
    ASSERT_TRUE(device.StartTcp());
    device.SetEntry("answer", "OUTPUT", "ETHERNET");
    // The same data port goes into this answer and into IP_DataPort below, so the device's answer
    // and the driver's parameters agree.
    device.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(device.DataTcpPort()));
    device.SetEntry("answer", "GETINFO",
                    "Name:            TBV8566\r\nSerial:          2512034\r\nVersion:         1.110\r\n"
                    "Measuring range: 40.000 mm");
    auto* wrapper = NivoraQt::createSensorInstanceForType(70, 0);
    const QVariantMap parameters{{"IP_Interface", "TCP/IP"},
                                 {"IP_RemoteAddr", "127.0.0.1"},
                                 {"IP_RemotePort", int(device.TcpPort())},
                                 {"IP_DataPort", int(device.DataTcpPort())},
                                 {"CP_BaseLevelTimeout", 3000.0}};
    QString text;
    ASSERT_EQ(0, wrapper->openSensor(parameters, &text)) << text.toStdString();
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, 70), wrapper, 0);
    auto* stream = managed.getService<SignalOutputStream>();
    ASSERT_NE(nullptr, stream);

    {
        // The inner scope destroys the page before managed.close() runs on the instance it was
        // given.
        DialogTBV8566SetupDisplayPlugin page(&managed, nullptr);
        OverlayRecorder recorder(&page);
        EXPECT_EQ(2, page.videoSignalIndex());
        // The 40 mm range of the answer to GETINFO.
        EXPECT_EQ(QStringLiteral("mm"), page.form()->xjqtAxisX->axisLabel());
        QPushButton* button = page.setupModeControl()->form()->pushButton;
        page.resize(860, 560);
        page.show();
        page.resume();
        ASSERT_EQ(0, stream->startDAQ(true));
        // Until the stream has described its channels there is nothing to find, and the -1
        // expected below would prove nothing.
        ASSERT_TRUE(waitFor([&]() { return stream->channelInfos().valueChannelCount() > 0; }));
        EXPECT_EQ(-1, page.videoChannelIndex());
        EXPECT_EQ(QStringLiteral("On"), button->text());

        button->click();
        ASSERT_TRUE(waitFor([&]() { return page.videoChannelIndex() >= 0; })) << "no video channel after the switch";
        EXPECT_EQ(QStringLiteral("Off"), button->text());
        // The channel index alone does not show that a picture was drawn, so the feature on the
        // plot is awaited before page.image() is read.
        ASSERT_TRUE(waitFor([&]() { return page.form()->xjqtPlotChannel->customFeature() != nullptr; }));
        ASSERT_FALSE(recorder.hidden.isEmpty());
        EXPECT_EQ(QStringLiteral("NoSetupMode"), recorder.hidden.last().info);

        // The picture is the simulator's Raw2D block of one frame.
        const QVector<quint16> pixels = pixelsOf(page.image().toImage());
        // Which frame the page drew is not known, so it is searched for by its first three pixels;
        // -1 stands for no match.
        qint64 frame = -1;
        for (quint64 f = 0; f < 400000 && frame < 0; ++f) {
            if (NivoraSim::SignalVideoPixel(f, 2, 0, true) == pixels[0] &&
                NivoraSim::SignalVideoPixel(f, 2, 1, true) == pixels[1] &&
                NivoraSim::SignalVideoPixel(f, 2, 2, true) == pixels[2])
                frame = qint64(f);
        }
        ASSERT_GE(frame, 0) << "not a frame of the simulator";
        // Three equal pixels only nominate a frame, so all 4096 are compared here. Counting the
        // differences gives one failure with a number instead of one per pixel.
        int wrong = 0;
        for (int j = 0; j < 4096; ++j)
            wrong += NivoraSim::SignalVideoPixel(quint64(frame), 2, j, true) != pixels[j] ? 1 : 0;
        EXPECT_EQ(0, wrong);
        // The window takes the sidebar into its own column.
        page.setupModeControl()->hide();
        page.grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/TBV8566SetupPageOnTheSimulator.png"));

        // Emptied so that last() below can only be a request made after the second click.
        recorder.shown.clear();
        button->click();
        ASSERT_TRUE(waitFor([&]() { return page.videoChannelIndex() == -1; }));
        EXPECT_EQ(QStringLiteral("On"), button->text());
        ASSERT_FALSE(recorder.shown.isEmpty());
        EXPECT_EQ(QStringLiteral("NoSetupMode"), recorder.shown.last().info);
        EXPECT_EQ(nullptr, page.form()->xjqtPlotChannel->customFeature());
        page.suspend();
        stream->stopDAQ();
    }
    managed.close();
}
