// The information page's settings export and import over the real driver and
// the simulated sensors the README starts, for the families without a bus
// parameter description and without a settings page of their own: the file
// holds the driver's setup record, one setting is changed on the sensor, and
// the import brings it back.
#include "FileNamedInfoDialog.h"

#include "AsciiSensorSim.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"
#include "NivoraQt/SensorInstance.h"
#include "Support/BusSensorOnTheDriver.h"
#include "Support/QtPrinters.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::string answerOf(const NivoraSim::AsciiSensorSim& sim, const std::string& key)
{
    const std::map<std::string, std::string> answers = sim.Answers();
    const auto found = answers.find(key);
    return found == answers.end() ? std::string("<none>") : found->second;
}

struct Row {
    const char* model;
    int type;
    pagetest::Link link;
    // The change, as the driver sends it, and the simulator's entry it lands in.
    const char* command;
    const char* parameter;
    int value;
    const char* entry;
};

void roundTrip(const Row& c)
{
    QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    pagetest::AsciiSensorOnTheDriver sensor(c.model, c.type, c.link, {{"CP_BaseLevelTimeout", 3000.0}});
    ASSERT_TRUE(sensor.opened);
    NivoraSim::AsciiSensorSim& device = sensor.sim;
    const std::string saved = answerOf(device, c.entry);

    SharedWidgetManager widgets;
    FileNamedInfoDialog page(sensor.managed.get(), &widgets, nullptr, nullptr);
    QSignalSpy overlays(&page, &SorvexPluginWidget::showInfoWarningActionOverlay);
    page.resume();
    page.fileName = QDir(folder.path()).filePath(QStringLiteral("%1.csv").arg(c.model));
    page.exportSettings();
    QFile file(page.fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    file.close();
    ASSERT_EQ(0, overlays.size()) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("S_Command=\"%1\"").arg(c.command))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("!!ERROR!!"))) << written.toStdString();

    QString error;
    ASSERT_EQ(0, sensor.wrapper->sendCommandSetParameters(c.command, {{c.parameter, c.value}}, &error))
        << error.toStdString();
    ASSERT_NE(saved, answerOf(device, c.entry)) << "the change took";

    page.importSettings();
    EXPECT_EQ(0, overlays.size()) << overlays.value(0).value(3).toString().toStdString();
    EXPECT_EQ(QCoreApplication::translate("QObject", "$ImportSuccess$"), StatusBar::instance()->statusText());
    EXPECT_EQ(saved, answerOf(device, c.entry)) << written.toStdString();
    page.suspend();
}

}  // namespace

TEST(InfoDialogSettingsOverTheDriver, AChangedSettingComesBackWithTheImport)
{
    const Row rows[] = {
        {"OTR3866", 73, pagetest::Link::Pty, "Set_PeakCount", "SP_NumberOfPeaks", 3, "PEAKCOUNT"},
        {"TBV8566", 70, pagetest::Link::Pty, "Set_ExpectedEdges", "SP_ExpectedEdges", 4, "EXPEDGES"},
        {"QNV8940", 67, pagetest::Link::Tcp, "Set_ShutterMode", "SP_ShutterMode", 2, "SHUTTERMODE"},
        {"KH0310", 54, pagetest::Link::Tcp, "Set_AvrNbr", "SP_AvrNbr", 4, "AVN?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        roundTrip(row);
    }
}
