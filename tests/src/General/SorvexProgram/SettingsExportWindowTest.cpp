// The information page of a PRK8836 connected from the command line, in the
// whole window on the real driver and the simulated sensor: its settings
// export writes the driver's setup record behind a header that names the
// sensor's version, and that file counts as compatible with the same sensor.
#include "General/QtSorvex/QtSorvex.h"

#include "AsciiSensorSim.h"

#include "DAQ/xjdatabuffer.h"
#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/Info/infodialog.h"
#include "Support/ProgramTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

TEST(SettingsExportWindow, APRK8836ExportsItsSetupRecordAndReadsItBack)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRK8836", &error)) << error;
    sim.SetEntry("answer", "ROI", "100.0 2500.5");
    ASSERT_TRUE(sim.StartPty());

    QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    QSettings().clear();
    qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toLocal8Bit());
    QSettings().setValue(QStringLiteral("lang"), QStringLiteral("en"));
    QSettings().setValue(QStringLiteral("UseSurfane"), false);

    const QLocale locale;
    auto window = std::make_unique<QtSorvex>();
    window->resize(1280, 800);
    window->show();
    window->connectFromCommandLine({QStringLiteral("/opt/Sorvex/Sorvex"), QStringLiteral("/SENSOR=PRK8836,RS232,") +
                                                                              QString::fromStdString(sim.PortPath()) +
                                                                              QStringLiteral(",115200")});
    InfoDialog* info = nullptr;
    ASSERT_TRUE(waitProcessingEvents(
        [&]() {
            for (SorvexPluginWidget* page : window->pages())
                if (auto* found = qobject_cast<InfoDialog*>(page))
                    info = found;
            return info != nullptr;
        },
        40000));
    info->resume();

    const QString path = QDir(folder.path()).filePath("prk8836.csv");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        QSignalSpy overlays(info, &SorvexPluginWidget::showInfoWarningActionOverlay);
        info->writeExportHeader(stream);
        info->runSetupTransfer(false, stream);
        EXPECT_EQ(0, overlays.size()) << overlays.value(0).value(3).toString().toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    file.close();
    EXPECT_TRUE(written.contains("### SoftwareVersion:1.4.2\r\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("S_Command=\"Set_ROI\" SP_ROIStart=100.0 SP_ROIEnd=2500.5")) << written.toStdString();
    info->setImportFileName(path);
    EXPECT_TRUE(info->isImportCompatible());

    // Written back, the record leaves what the sensor sends as it was: its
    // output command sets the timestamp alone (the module keeps its
    // temperature output, as the simulator here does), and the window still
    // decodes timestamp, temperature and distance.
    EXPECT_TRUE(written.contains("SP_OutputAdditionalTemperature_RS422=1")) << written.toStdString();
    sim.SetEntry("set", "OUTADD_RS422", "OUTADD_TS");
    sim.SetEntry("answer", "OUTADD_TS", "TIMESTAMP");
    sim.SetEntry("answer", "TEMPOUT", "TEMPERATURE");
    sim.SetEntry("stream", "outputs", "OUTADD_TS TEMPOUT DISTOUT");
    auto channelNames = [&window]() {
        QStringList names;
        const ChannelInfos& infos = window->measurementPage()->dataBuffer()->channelInfos();
        for (int i = 0; i < infos.valueChannelCount(); ++i)
            names << infos.channelName(i);
        return names;
    };
    auto distance = [&window]() {
        const XJDataBuffer* buffer = window->measurementPage()->dataBuffer();
        const int c = buffer->channelInfos().valueChannelCount() - 1;
        return buffer->sampleCount() > 0 && c >= 0 ? buffer->valueAt(buffer->sampleCount() - 1, c) : -1.0;
    };
    ASSERT_NE(nullptr, window->measurementPage());
    ASSERT_TRUE(waitProcessingEvents([&]() { return distance() == 2500.0; }, 20000)) << distance();
    const QStringList before = channelNames();
    EXPECT_EQ(3, before.size()) << before.join('|').toStdString();
    const size_t mark = sim.Commands().size();
    info->startImport();
    waitProcessingEvents([]() { return false; }, 3000);
    const std::vector<std::string> all = sim.Commands();
    const std::vector<std::string> sent(all.begin() + long(mark), all.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::string("OUTADD_RS422 TIMESTAMP\r\n")), sent.end());
    ASSERT_TRUE(waitProcessingEvents([&]() { return channelNames() == before && distance() == 2500.0; }, 20000))
        << channelNames().join('|').toStdString() << " " << distance();
    waitProcessingEvents([]() { return false; }, 1000);
    EXPECT_EQ(2500.0, distance()) << "the distance decodes as the distance";

    window.reset();
    QLocale::setDefault(locale);
    sim.Stop();
}

}  // namespace
