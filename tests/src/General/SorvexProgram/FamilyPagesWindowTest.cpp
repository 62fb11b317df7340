// The settings pages of the ASCII families in the whole window on the real
// driver, each made by the window's page factory for a connection from the
// command line, as a user's connect makes it, against the family's
// simulator: one setting changed on the page reaches the simulator, and
// after a disconnect and a new connection the new page reads it back.
#include "General/QtSorvex/QtSorvex.h"

#include "AsciiSensorSim.h"
#include "LPASensorSim.h"

#include "Dialogs/BKT5/DialogBKT5.h"
#include "Dialogs/ColorDisplay/DialogColorDisplayPlugin.h"
#include "Dialogs/PRK442x/DialogPRK442x.h"
#include "Dialogs/PRK445x7x/DialogPRK445x7x.h"
#include "Dialogs/PRK8836_PRK1266/DialogPRK8836_PRK1266.h"
#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"
#include "Support/ProgramTestSupport.h"
#include "ui_DialogPRK442x.h"
#include "ui_DialogPRK8836_PRK1266.h"

#include "Lumbrin/xjqtgroupboxcombo.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Deadlines that hold on a loaded two-core machine: a connection at 9600 baud
// takes seconds there already.
constexpr int kConnectMs = 90000;
constexpr int kDeadlineMs = 60000;

// The window with settings of its own; connects and disconnects as a user does.
class FamilyWindow {
public:
    FamilyWindow()
    {
        m_window = std::make_unique<QtSorvex>();
        m_window->resize(1280, 800);
        m_window->show();
    }
    ~FamilyWindow()
    {
        disconnect();
        m_window.reset();
    }
    FamilyWindow(const FamilyWindow&) = delete;
    FamilyWindow& operator=(const FamilyWindow&) = delete;

    // "/SENSOR=<sensor>" as typed; the page of class Page once the window made it, shown.
    template <class Page>
    Page* connect(const QString& sensor)
    {
        m_window->connectFromCommandLine({QStringLiteral("/opt/Sorvex/Sorvex"), QStringLiteral("/SENSOR=") + sensor});
        Page* page = nullptr;
        waitProcessingEvents(
            [&]() {
                page = find<Page>();
                return page != nullptr && m_window->activeInstance() != nullptr;
            },
            kConnectMs);
        if (page) {
            const int index = int(m_window->pages().indexOf(page));
            m_window->onCurrentTabChanged(index);
            if (!waitProcessingEvents([&]() { return m_window->currentPageIndex() == index; }, kDeadlineMs))
                return nullptr;
        }
        return page;
    }
    template <class Page>
    Page* find() const
    {
        for (SorvexPluginWidget* page : m_window->pages())
            if (auto* found = qobject_cast<Page*>(page))
                return found;
        return nullptr;
    }
    // Back to the finder page alone.
    bool disconnect()
    {
        if (!m_window || (m_window->activeInstance() == nullptr && m_window->pages().size() <= 1))
            return true;
        // The finder page first, as a user leaves a settings page before the disconnect.
        m_window->onCurrentTabChanged(0);
        emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
        return waitProcessingEvents(
            [&]() { return m_window->activeInstance() == nullptr && m_window->pages().size() == 1; }, kDeadlineMs);
    }
    NivoraQt::SensorInstance* sensor() const
    {
        return m_window->activeInstance() ? m_window->activeInstance()->sensorInstance() : nullptr;
    }
    QStringList pageClasses() const
    {
        QStringList names;
        for (SorvexPluginWidget* page : m_window->pages())
            names << QString::fromLatin1(page->metaObject()->className());
        return names;
    }

private:
    ProgramSettingsFolder m_folder;
    std::unique_ptr<QtSorvex> m_window;
};

QString serialLine(const char* type, const NivoraSim::AsciiSensorSim& sim, int baud)
{
    return QStringLiteral("%1,RS232,%2,%3").arg(QLatin1String(type), QString::fromStdString(sim.PortPath())).arg(baud);
}

bool received(const NivoraSim::AsciiSensorSim& sim, size_t mark, const std::string& opening)
{
    const auto lines = sim.Commands();
    return std::any_of(lines.begin() + std::ptrdiff_t(std::min(mark, lines.size())), lines.end(),
                       [&](const std::string& l) { return l.rfind(opening, 0) == 0; });
}

std::string linesSince(const NivoraSim::AsciiSensorSim& sim, size_t mark)
{
    std::string out;
    const auto lines = sim.Commands();
    for (size_t i = mark; i < lines.size(); ++i)
        out += lines[i];
    return out;
}

}  // namespace

// Channel 2's gain, edited on the BKT page, is kept by the controller: the
// next poll and the next connection show it, and the wizard's white
// correction factors read back as written.
TEST(FamilyPagesWindow, ABktGainEditedOnThePageStaysAcrossAReconnect)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("BKT", &error)) << error;
    ASSERT_TRUE(sim.StartPty());
    FamilyWindow f;
    DialogBKT5* page = f.connect<DialogBKT5>(serialLine("BKT", sim, 115200));
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    Ui_DialogBKT5* ui = page->form();
    QComboBox* channel = ui->channelManagement_GroupCombo->comboBox();
    ASSERT_TRUE(waitProcessingEvents([&]() { return channel->count() == 7; }, kDeadlineMs)) << channel->count();
    // Channel 2 measures (channel 3 is in autogain, its controls disabled).
    channel->setCurrentIndex(1);
    ASSERT_TRUE(ui->gainLevel_Combo->isEnabled());
    EXPECT_EQ(2, ui->gainLevel_Combo->currentIndex()) << "the simulator's gain of channel 2";
    EXPECT_EQ(5, ui->integrationTime_Combo->currentIndex()) << "an index of the list, not a time";

    size_t mark = sim.Commands().size();
    ui->gainLevel_Combo->setCurrentIndex(5);
    ASSERT_TRUE(waitProcessingEvents([&]() { return received(sim, mark, "GAIN CH02 5\r\n"); }, kDeadlineMs))
        << linesSince(sim, mark);
    mark = sim.Commands().size();
    page->onPollTimer();
    page->onPollTimer();
    EXPECT_TRUE(received(sim, mark, "GAIN CH02\r\n")) << linesSince(sim, mark);
    EXPECT_EQ(5, ui->gainLevel_Combo->currentIndex()) << "the poll reads the new gain";
    // As the wizard's third step writes them.
    EXPECT_EQ(0, BKTHelper::setWhiteCorrFactor(f.sensor(), 1.25, 1.25, 1.25, 2));

    ASSERT_TRUE(f.disconnect());
    page = f.connect<DialogBKT5>(serialLine("BKT", sim, 115200));
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    ui = page->form();
    channel = ui->channelManagement_GroupCombo->comboBox();
    ASSERT_TRUE(waitProcessingEvents([&]() { return channel->count() == 7; }, kDeadlineMs));
    channel->setCurrentIndex(1);
    EXPECT_EQ(5, ui->gainLevel_Combo->currentIndex()) << "read back after the new connection";
    channel->setCurrentIndex(2);
    EXPECT_EQ(3, ui->gainLevel_Combo->currentIndex()) << "the other channels keep theirs";
    channel->setCurrentIndex(1);
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    page->grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/bkt-settings-after-reconnect.png"));

    BKTMeasureParameters read;
    read.channelCount = 7;
    for (int i = 0; i < 28; ++i)
        read.channels.append(BKTChannelSettings());
    ASSERT_EQ(0, BKTHelper::getWhiteCorrFactor(f.sensor(), read));
    EXPECT_DOUBLE_EQ(1.25, read.channels[1].whiteCorrFactor2) << "channel 2's written factors";
    EXPECT_DOUBLE_EQ(0.95, read.channels[2].whiteCorrFactor2) << "channel 3 keeps its own";
}

// The PRK8836 page shows the switching outputs the sensor's whole listing
// holds; output 1's level set to NPN is read back after a new connection.
TEST(FamilyPagesWindow, APrk8836OutputLevelSetOnThePageStaysAcrossAReconnect)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRK8836", &error)) << error;
    sim.SetEntry("answer", "ERRORLIMITVALUES2", "12.5 750.0");
    sim.SetEntry("answer", "ANALOGSCALERANGE", "5.0 900.0");
    ASSERT_TRUE(sim.StartPty());
    FamilyWindow f;
    auto* page = f.connect<DialogPRK8836_PRK1266>(serialLine("PRK8836", sim, 115200));
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    Ui_DialogPRK8836_PRK1266* ui = page->form();
    ASSERT_TRUE(waitProcessingEvents([&]() { return ui->digOutLevel_Switch1_Combo->currentIndex() == 1; }, kDeadlineMs))
        << "PNP, as the listing says: " << ui->digOutLevel_Switch1_Combo->currentText().toStdString();
    EXPECT_DOUBLE_EQ(12.5, ui->digOutLimitMin_Switch2_Spin->value());
    EXPECT_DOUBLE_EQ(750.0, ui->digOutLimitMax_Switch2_Spin->value());
    EXPECT_DOUBLE_EQ(900.0, ui->analogOutScaleUpper_Spin->value());

    const size_t mark = sim.Commands().size();
    ui->digOutLevel_Switch1_Combo->setCurrentIndex(0);
    ASSERT_TRUE(waitProcessingEvents([&]() { return received(sim, mark, "ERRORLEVELOUT1 NPN\r\n"); }, kDeadlineMs))
        << linesSince(sim, mark);
    EXPECT_EQ("NPN", sim.Body("ERRORLEVELOUT1"));
    std::string outputs;
    ASSERT_TRUE(sim.AnswerLine("GETOUTINFO_RS422\r\n", outputs));
    EXPECT_EQ("GETOUTINFO_RS422 DIST1 TIMESTAMP TEMPERATURE\r\n->", outputs) << "the data outputs are unchanged";

    ASSERT_TRUE(f.disconnect());
    page = f.connect<DialogPRK8836_PRK1266>(serialLine("PRK8836", sim, 115200));
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    ui = page->form();
    EXPECT_TRUE(waitProcessingEvents([&]() { return ui->digOutLevel_Switch1_Combo->currentIndex() == 0; }, kDeadlineMs))
        << ui->digOutLevel_Switch1_Combo->currentText().toStdString();
    EXPECT_EQ(1, ui->digOutLevel_Switch2_Combo->currentIndex()) << "output 2 stays PNP";
}

// The PRK442x page's floating average reaches the module ("SA") and the
// parameter listing of the next connection shows it.
TEST(FamilyPagesWindow, APrk442xAverageSetOnThePageStaysAcrossAReconnect)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRK442x", &error)) << error;
    ASSERT_TRUE(sim.StartPty());
    FamilyWindow f;
    auto* page = f.connect<DialogPRK442x>(serialLine("PRK442", sim, 9600));
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    Ui_DialogPRK442x* ui = page->form();
    ASSERT_TRUE(waitProcessingEvents([&]() { return received(sim, 0, "PA"); }, kDeadlineMs)) << linesSince(sim, 0);
    EXPECT_EQ(1, ui->floatingAverageBox->value());

    const size_t mark = sim.Commands().size();
    ui->floatingAverageBox->setValue(7);
    emit ui->floatingAverageBox->editingFinished();
    ASSERT_TRUE(
        waitProcessingEvents([&]() { return received(sim, mark, "SA7") || received(sim, mark, "SA 7"); }, kDeadlineMs))
        << linesSince(sim, mark);
    EXPECT_EQ("7", sim.Body("SA"));

    ASSERT_TRUE(f.disconnect());
    page = f.connect<DialogPRK442x>(serialLine("PRK442", sim, 9600));
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    ui = page->form();
    EXPECT_TRUE(waitProcessingEvents([&]() { return ui->floatingAverageBox->value() == 7; }, kDeadlineMs))
        << ui->floatingAverageBox->value();
}

// The same for the PRK4454's page of the PRK445x7x family.
TEST(FamilyPagesWindow, APrk4454AverageSetOnThePageStaysAcrossAReconnect)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRK4454", &error)) << error;
    ASSERT_TRUE(sim.StartPty());
    FamilyWindow f;
    auto* page = f.connect<DialogPRK445x7x>(serialLine("PRK4454", sim, 115200));
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    QSpinBox* average = page->widgets().floatingAverageBox;
    ASSERT_NE(nullptr, average);
    ASSERT_TRUE(waitProcessingEvents([&]() { return received(sim, 0, "PA"); }, kDeadlineMs)) << linesSince(sim, 0);
    EXPECT_EQ(1, average->value());

    const size_t mark = sim.Commands().size();
    average->setValue(9);
    emit average->editingFinished();
    ASSERT_TRUE(
        waitProcessingEvents([&]() { return received(sim, mark, "SA9") || received(sim, mark, "SA 9"); }, kDeadlineMs))
        << linesSince(sim, mark);
    EXPECT_EQ("9", sim.Body("SA"));

    ASSERT_TRUE(f.disconnect());
    page = f.connect<DialogPRK445x7x>(serialLine("PRK4454", sim, 115200));
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    average = page->widgets().floatingAverageBox;
    EXPECT_TRUE(waitProcessingEvents([&]() { return average->value() == 9; }, kDeadlineMs)) << average->value();
}

// The colour page of an EZH5666: the wheel takes light source and observer
// of the sensor's first colour table entry; a table taught anew (the
// simulator's table changed between the connections) is what the page of
// the next connection shows.
TEST(FamilyPagesWindow, TheEzh5666ColourPageReadsTheSensorsTableAtEachConnection)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("EZH5666", &error)) << error;
    ASSERT_TRUE(sim.StartPty());
    FamilyWindow f;
    auto* page = f.connect<DialogColorDisplayPlugin>(serialLine("EZH5666", sim, 115200));
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    EXPECT_TRUE(
        waitProcessingEvents([&]() { return page->wheelLightSource() == XJQtColorWidgetBase::D50; }, kDeadlineMs))
        << page->wheelLightSource();
    EXPECT_EQ(XJQtColorWidgetBase::TwoDegrees, page->wheelObserver());
    EXPECT_TRUE(received(sim, 0, "COLORTABLE")) << linesSince(sim, 0);

    ASSERT_TRUE(f.disconnect());
    std::string table = sim.Body("COLORTABLE");
    const size_t first = table.find("| 2 deg    | D50   |");
    ASSERT_NE(std::string::npos, first) << table;
    table.replace(first, 20, "| 10 deg   | D65   |");
    sim.SetEntry("answer", "COLORTABLE", table);
    page = f.connect<DialogColorDisplayPlugin>(serialLine("EZH5666", sim, 115200));
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    EXPECT_TRUE(
        waitProcessingEvents([&]() { return page->wheelLightSource() == XJQtColorWidgetBase::D65; }, kDeadlineMs))
        << page->wheelLightSource();
    EXPECT_EQ(XJQtColorWidgetBase::TenDegrees, page->wheelObserver());
}

// The colour page of an LPA on its serial line: the colour space the
// sensor reports, also after the sensor was switched to another one.
TEST(FamilyPagesWindow, TheLpaColourPageFollowsTheSensorsColourSpace)
{
    NivoraSim::LPASensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadStateFile(NIVORA_LPA_SIM_MODELS "/lpa866.txt", error)) << error;
    ASSERT_TRUE(sim.StartSerial());
    const QString line = QStringLiteral("LPA866,RS232,%1,19200").arg(QString::fromStdString(sim.SerialPath()));
    FamilyWindow f;
    auto* page = f.connect<DialogColorDisplayPlugin>(line);
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    EXPECT_TRUE(waitProcessingEvents([&]() { return page->colorSpace() == XJQtColorWidgetBase::LAB; }, kDeadlineMs))
        << page->colorSpace();
    EXPECT_NE(std::string::npos, sim.SerialReceived().find("sensor colorspace show")) << sim.SerialReceived();

    ASSERT_TRUE(f.disconnect());
    sim.SetSerialAnswer("sensor colorspace show",
                        "{\"name\":\"CIE L*u*v*\",\"space_id\":\"Luv\",\"axes\":[{\"label\":\"L*\",\"minimum\":0,"
                        "\"maximum\":100},{\"label\":\"u*\",\"minimum\":-200,\"maximum\":200},{\"label\":\"v*\","
                        "\"minimum\":-200,\"maximum\":200}]}");
    sim.ClearSerialReceived();
    page = f.connect<DialogColorDisplayPlugin>(line);
    ASSERT_NE(nullptr, page) << f.pageClasses().join(", ").toStdString();
    EXPECT_TRUE(waitProcessingEvents([&]() { return page->colorSpace() == XJQtColorWidgetBase::Luv; }, kDeadlineMs))
        << page->colorSpace();
    sim.StopSerial();
}
