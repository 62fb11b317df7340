// The main window on the real driver while no acquisition runs: the
// simulated rangefinder on a pseudo-terminal goes away while its settings
// page is shown (the PRK4454 idle, the PRK8836 while the page writes a
// setting). The loss shows as it does during a measurement: the red status
// and one overlay that offers Disconnect; back on the measurement page and
// after a Start it is still there, and Disconnect disconnects. A protocol
// recording ends with the loss, and a stopped one no longer says it writes.
#include "General/QtSorvex/QtSorvex.h"

#include "AsciiSensorSim.h"

#include "DAQ/sensordaqhandler.h"
#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/PRK445x7x/DialogPRK445x7x.h"
#include "Dialogs/PRK8836_PRK1266/DialogPRK8836_PRK1266.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/OverlayWidget.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"
#include "Support/ProgramTestSupport.h"
#include "Support/QtPrinters.h"
#include "ui_DialogPRK8836_PRK1266.h"

#include "Lumbrin/xjqttitlebar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Named: the folder's tests are compiled as one unit.
namespace LostWhileStoppedWindowTest {

// Deadlines that hold on a loaded two-core machine.
constexpr int kConnectMs = 90000;
// An upper limit, not a fixed delay: a wait ends as soon as its condition holds. Waits that don't
// name a limit of their own use this one; the two waits for the first connection take the longer
// kConnectMs.
constexpr int kDeadlineMs = 30000;

// The result has to be checked, since a time-out is reported only as false. Events are processed
// meanwhile because the window lives in this thread: a plain sleep would keep it from repainting
// or reacting to the loss.
bool waitFor(const std::function<bool()>& done, int ms = kDeadlineMs)
{
    return waitProcessingEvents(done, ms);
}

// The condition never holds, so the whole time passes with events processed. Meant for showing
// that a state lasts, such as no restart after the loss; for something that is expected to happen,
// waitFor is quicker and tells whether it did.
void runFor(int ms)
{
    waitFor([]() { return false; }, ms);
}

// The question overlays on screen.
QList<QWidget*> shownOverlays(QtSorvex& window)
{
    QList<QWidget*> shown;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // An overlay counts only if it is visible and holds a label somewhere below it. One
        // without a label is left out, so a size of 1 means one overlay with text, not one overlay
        // of any kind.
        if (dynamic_cast<OverlayWidget*>(widget) && widget->isVisible() && widget->findChild<QLabel*>())
            shown << widget;
    }
    return shown;
}

QString overlayText(QWidget* overlay)
{
    const QLabel* label = overlay->findChild<QLabel*>();
    // Without a label the text is empty, so a startsWith check fails the test instead of crashing
    // it.
    return label ? label->text() : QString();
}

QPushButton* overlayButton(QWidget* overlay, const char* name)
{
    // Null if the overlay has no button of that object name; the name is the widget's, not the
    // text shown on it.
    return overlay->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The one widget of the program with that object name, wherever it hangs.
template <class Widget>
Widget* programWidget(const char* name)
{
    Widget* found = nullptr;
    // Goes through the widgets of the whole application, top-level ones included, so the result
    // need not be a child of the window. Name and type must both match; with several matches the
    // last one visited wins, and without any the result is null.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == QLatin1String(name) && qobject_cast<Widget*>(widget))
            found = qobject_cast<Widget*>(widget);
    }
    return found;
}

// The colour the status LED shows at its centre, as drawn.
QColor ledColour()
{
    QWidget* led = StatusBar::instance()->findChild<QWidget*>(QStringLiteral("xjqtStatusLed"));
    // An invalid colour has zero for red, green and blue, so a missing LED is neither reddish nor
    // greenish and the colour check fails.
    if (!led)
        return QColor();
    // Rendering the widget tests what its painting gives, not a property that might have been set
    // without a repaint.
    const QImage image = led->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The short state label, such as "Ready" or "Connection lost". It is separate from
// StatusBar::statusText(), which carries the longer message with its details, and the tests check
// both.
QString toolStatusText()
{
    const QLabel* label = StatusBar::instance()->findChild<QLabel*>(QStringLiteral("labelStatus"));
    return label ? label->text() : QString();
}

bool reddish(const QColor& c)
{
    // Wide limits leave room for shading: (200, 40, 40) passes, while an orange of (230, 140, 0)
    // fails on its green part. Red must exceed 150 here and stay below 100 in greenish(), so no
    // colour passes both.
    return c.red() > 150 && c.green() < 110 && c.blue() < 110;
}

bool greenish(const QColor& c)
{
    return c.green() > 120 && c.red() < 100 && c.blue() < 100;
}

void saveShot(QtSorvex& window, const QString& name)
{
    const QString artifacts = QStringLiteral(SORVEX_ARTIFACT_DIR);
    QDir().mkpath(artifacts);
    // The picture is a record for people to look at; whether it could be saved has no influence on
    // the test's result.
    window.grab().save(artifacts + QLatin1Char('/') + name);
}

// The tab chosen as a click on the title bar chooses it.
bool showPage(QtSorvex& window, int index)
{
    XJQtTitlebar* bar = window.findChild<XJQtTitlebar*>();
    if (!bar)
        return false;
    bar->setCurrentTab(index);
    // The tab's number doubles as the index into the window's pages, so callers take it from
    // pages().indexOf(). The wait ends only when the window itself reports the page, not when the
    // tab is marked.
    return waitFor([&]() { return window.currentPageIndex() == index; });
}

bool received(const NivoraSim::AsciiSensorSim& sim, size_t mark, const std::string& opening)
{
    // A local copy keeps begin and end on one list while the simulator may go on receiving. With a
    // mark of 12 and 15 commands, the entries 12 to 14 are looked at; the min keeps a mark beyond
    // the end from giving an iterator past it. rfind with position 0 is a "starts with" test.
    const auto lines = sim.Commands();
    return std::any_of(lines.begin() + std::ptrdiff_t(std::min(mark, lines.size())), lines.end(),
                       [&](const std::string& l) { return l.rfind(opening, 0) == 0; });
}

// Settings and data folders of the test's own, English texts, no browser.
class WindowOnTheDriver : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no window is opened
    // without its own folder.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // Lives as long as the fixture, and so outlasts the window, which is a local of the test body.
    ProgramSettingsFolder m_folder;
};

struct SettingsPageCase {
    const char* model;
    // Killed while the page's write of a setting waits for its answer.
    bool duringWrite;
};

class SettingsPageLoss : public WindowOnTheDriver, public ::testing::WithParamInterface<SettingsPageCase> {};

TEST_P(SettingsPageLoss, TheLossShowsAndDisconnectIsOffered)
{
    const SettingsPageCase c = GetParam();
    // Declared before the window: when an ASSERT leaves the test early, locals are destroyed in
    // reverse order, so the window goes first and the simulator after it.
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel(c.model, &error)) << error;
    ASSERT_TRUE(sim.StartPty());
    auto window = std::make_unique<QtSorvex>();
    window->resize(1280, 800);
    window->show();
    window->connectFromCommandLine({QStringLiteral("/opt/Sorvex/Sorvex"),
                                    QStringLiteral("/SENSOR=%1,RS232,%2,115200")
                                        .arg(QLatin1String(c.model), QString::fromStdString(sim.PortPath()))});
    SorvexPluginWidget* page = nullptr;
    ASSERT_TRUE(waitFor(
        [&]() {
            // Looked up anew on each poll until one of the two settings dialogs is there. The
            // active instance and the measurement page are awaited as well, because the steps
            // below use both without checking for null.
            for (SorvexPluginWidget* p : window->pages()) {
                if (qobject_cast<DialogPRK445x7x*>(p) || qobject_cast<DialogPRK8836_PRK1266*>(p))
                    page = p;
            }
            return page && window->activeInstance() && window->measurementPage();
        },
        kConnectMs));
    StatusBar* status = StatusBar::instance();
    // Obtained from the active instance and used only up to the Start further down, before
    // Disconnect takes the instance away.
    SignalOutputStream* stream = window->activeInstance()->getService<SignalOutputStream>();
    ASSERT_NE(nullptr, stream);

    // The settings page: acquisition stops while it is shown.
    const int pageIndex = int(window->pages().indexOf(page));
    // Taken before the page is shown, so that a "PA" command sent while connecting is not mistaken
    // for the page reading its values.
    const size_t shownMark = sim.Commands().size();
    ASSERT_TRUE(showPage(*window, pageIndex));
    // Needed before the simulator is stopped: otherwise a running acquisition could find the loss,
    // which is not the case tested here.
    ASSERT_TRUE(waitFor([&]() { return stream->state() == SensorService::Stopped; }));
    // Null for the PRK4454. The write branch below uses it unchecked, so a case with duringWrite
    // set must have a model that opens this dialog.
    auto* prk8836 = qobject_cast<DialogPRK8836_PRK1266*>(page);
    if (prk8836) {
        QComboBox* level = prk8836->form()->digOutLevel_Switch1_Combo;
        // Index 1 also prepares the write: a combo box signals a change only when its index really
        // changes, so setCurrentIndex(0) below would do nothing if it already stood at 0.
        ASSERT_TRUE(waitFor([&]() { return level->currentIndex() == 1; })) << "the page read its outputs";
    } else {
        ASSERT_TRUE(waitFor([&]() { return received(sim, shownMark, "PA"); })) << "the page read its values";
    }
    // Time for a false alarm to appear: the two checks that follow prove that the flag and the
    // overlay seen later come from the loss.
    runFor(500);
    EXPECT_FALSE(status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost));
    EXPECT_TRUE(shownOverlays(*window).isEmpty());

    if (c.duringWrite) {
        // Gone while the page's write waits for the sensor: its query is
        // answered late (within the driver's time-out), and a timer that
        // ticks inside the page's driver call stops the simulator then.
        sim.SetEntry("hold", "ERRORLEVELOUT1\r", "200");
        // Stopping on a thread of its own lets the timer's callback return at once, so the pending
        // driver call goes on while its sensor disappears. The thread also serves as the flag
        // "stop was begun": it is joinable from its assignment until the join.
        std::thread stopper;
        QTimer inCall;
        // Short against the 200 ms for which the answer is held, so that a tick falls into the
        // pending call.
        inCall.setInterval(1);
        QObject::connect(&inCall, &QTimer::timeout, [&]() {
            // Ticks outside a driver call are ignored. The second condition prevents another
            // assignment, which on a joinable std::thread would terminate the program.
            if (!DriverCall::isPending() || stopper.joinable())
                return;
            stopper = std::thread([&sim]() { sim.Stop(); });
            inCall.stop();
        });
        // Started before the index changes, so that the timer is already running when the page
        // makes its call.
        inCall.start();
        prk8836->form()->digOutLevel_Switch1_Combo->setCurrentIndex(0);
        // The result is kept and asserted only after the join. An ASSERT returns from the test,
        // and destroying a thread that is still joinable would terminate the whole program.
        const bool stopped = waitFor([&]() { return stopper.joinable(); });
        if (stopper.joinable())
            stopper.join();
        ASSERT_TRUE(stopped);
    } else {
        sim.Stop();
    }

    // Seen where it happened, on the settings page.
    ASSERT_TRUE(waitFor([&]() { return status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost); }))
        << status->statusText().toStdString();
    ASSERT_TRUE(waitFor([&]() {
        const QList<QWidget*> shown = shownOverlays(*window);
        // The size is tested first because first() must not be called on an empty list.
        return shown.size() == 1 &&
               overlayText(shown.first()).startsWith(QStringLiteral("The connection to the sensor is lost."));
    })) << status->statusText().toStdString();
    EXPECT_EQ(QStringLiteral("Connection lost"), toolStatusText());
    EXPECT_TRUE(waitFor([]() { return reddish(ledColour()); })) << ledColour().name().toStdString();
    saveShot(*window, QStringLiteral("lost-on-settings-page-%1.png").arg(QLatin1String(c.model)));

    // Back on the measurement page: still the loss, nothing plots.
    const int measurementIndex = int(window->pages().indexOf(window->measurementPage()));
    ASSERT_TRUE(showPage(*window, measurementIndex));
    // Gives the measurement page time to start an acquisition or raise a second overlay; neither
    // may happen.
    runFor(1500);
    EXPECT_EQ(SensorService::Stopped, stream->state());
    QList<QWidget*> shown = shownOverlays(*window);
    ASSERT_EQ(1, shown.size());
    EXPECT_TRUE(overlayText(shown.first()).startsWith(QStringLiteral("The connection to the sensor is lost.")))
        << overlayText(shown.first()).toStdString();
    // The object names are those of a general OK/Cancel overlay: here OK carries the text
    // "Disconnect" and Cancel the text "Close".
    QPushButton* disconnect = overlayButton(shown.first(), "btnInfoWarningActionOverlayOK");
    QPushButton* close = overlayButton(shown.first(), "btnInfoWarningActionOverlayCancel");
    ASSERT_NE(nullptr, disconnect);
    ASSERT_NE(nullptr, close);
    EXPECT_TRUE(disconnect->isVisible());
    EXPECT_EQ(QStringLiteral("Disconnect"), disconnect->text());
    EXPECT_EQ(QStringLiteral("Close"), close->text());
    EXPECT_EQ(QStringLiteral("Connection lost"), toolStatusText());
    EXPECT_TRUE(reddish(ledColour())) << ledColour().name().toStdString();
    EXPECT_TRUE(status->statusText().startsWith(QStringLiteral("Connection lost:: -7")))
        << status->statusText().toStdString();
    saveShot(*window, QStringLiteral("lost-back-on-measurement-%1.png").arg(QLatin1String(c.model)));

    // Closed, then Start: the loss again, not nothing.
    close->click();
    // The old overlay must be gone before Start is clicked, or the wait for one overlay afterwards
    // would be met by the old one.
    ASSERT_TRUE(waitFor([&]() { return shownOverlays(*window).isEmpty(); }));
    QPushButton* start = programWidget<QPushButton>("btnDaqStart");
    ASSERT_NE(nullptr, start);
    // click() does nothing on a disabled button, so this check keeps a blocked Start from looking
    // like a missing overlay.
    ASSERT_TRUE(start->isVisible() && start->isEnabled());
    start->click();
    ASSERT_TRUE(waitFor([&]() { return shownOverlays(*window).size() == 1; }));
    EXPECT_EQ(SensorService::Stopped, stream->state());
    EXPECT_TRUE(status->statusText().startsWith(QStringLiteral("Connection lost:: -7")))
        << status->statusText().toStdString();

    // Fetched again, since the buttons found earlier belong to the overlay that was closed.
    overlayButton(shownOverlays(*window).first(), "btnInfoWarningActionOverlayOK")->click();
    ASSERT_TRUE(waitFor([&]() { return window->activeInstance() == nullptr && window->pages().size() == 1; }));
    EXPECT_FALSE(status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost));
    EXPECT_TRUE(waitFor([]() { return greenish(ledColour()); })) << ledColour().name().toStdString();
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(Rangefinders, SettingsPageLoss,
                         ::testing::Values(SettingsPageCase{"PRK4454", false}, SettingsPageCase{"PRK8836", true}),
                         [](const ::testing::TestParamInfo<SettingsPageCase>& info) {
                             // Gives "PRK4454Idle" and "PRK8836DuringAWrite". The names must be
                             // unique and hold only letters, digits and underscores, so a model
                             // name with a hyphen could not be used as it is.
                             return std::string(info.param.model) + (info.param.duringWrite ? "DuringAWrite" : "Idle");
                         });

bool sameIcon(const QIcon& icon, const char* path)
{
    // QIcon has no comparison of its own, so both icons are rendered at the same size and compared
    // pixel by pixel.
    return icon.pixmap(48, 48).toImage() == QIcon(QString::fromLatin1(path)).pixmap(48, 48).toImage();
}

// Sums the rows of all protocol files in the folder, so earlier recordings count too and callers
// compare with a count taken before. Empty lines and lines that start with '#' are left out:
// "#a\n1\n2\n" splits into four pieces and gives 2. A folder that doesn't exist gives 0.
int protocolDataLines(const QString& folder)
{
    int lines = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("protocol_*.csv")}, QDir::Files)) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n'))
            lines += !line.trimmed().isEmpty() && !line.startsWith('#') ? 1 : 0;
    }
    return lines;
}

using RecordingLoss = WindowOnTheDriver;

TEST_F(RecordingLoss, TheCsvButtonAndTheStatusFollowTheEndOfARecording)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRX4986", &error)) << error;
    sim.SetEntry("value", "DIST1", "32760");
    ASSERT_TRUE(sim.StartPty());
    auto window = std::make_unique<QtSorvex>();
    window->resize(1280, 800);
    window->show();
    window->connectFromCommandLine(
        {QStringLiteral("/opt/Sorvex/Sorvex"), QStringLiteral("/Nivora=PRX4986"), QStringLiteral("IP_Interface=RS232"),
         QStringLiteral("IP_Port=") + QString::fromStdString(sim.PortPath()), QStringLiteral("IP_Baudrate=115200"),
         QStringLiteral("CP_BaseLevelTimeout=3000.0")});
    ASSERT_TRUE(waitFor(
        [&]() { return window->measurementPage() && window->measurementPage()->dataBuffer()->sampleCount() > 0; },
        kConnectMs));
    StatusBar* status = StatusBar::instance();
    QPushButton* record = programWidget<QPushButton>("btnStartProtocol");
    QProgressBar* busy = programWidget<QProgressBar>("progressbar");
    XJQtTitlebar* titlebar = window->findChild<XJQtTitlebar*>();
    ASSERT_NE(nullptr, record);
    ASSERT_NE(nullptr, busy);
    ASSERT_NE(nullptr, titlebar);
    const char* const idleIcon = ":/icons/sorvex_save-continuously.svg";
    const char* const recordingIcon = ":/icons/sorvex_save-continuously-cancel.svg";
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/Protocols";
    // All four signs must agree, including the title bar, which is disabled while a recording
    // runs.
    auto recording = [&]() {
        return sameIcon(record->icon(), recordingIcon) && busy->isVisible() &&
               status->toolStatus().testFlag(StatusBar::ToolStatusProtocol) && !titlebar->isEnabled();
    };
    // Not simply the opposite of recording(): each sign must have turned back. In a mixed state,
    // such as the idle icon with the busy bar still visible, both are false and the wait goes on.
    auto idle = [&]() {
        return sameIcon(record->icon(), idleIcon) && !busy->isVisible() &&
               !status->toolStatus().testFlag(StatusBar::ToolStatusProtocol) && titlebar->isEnabled();
    };

    // A recording stopped by its button: the status no longer says it writes.
    record->click();
    ASSERT_TRUE(waitFor([&]() {
        return recording() && status->statusText().startsWith(QStringLiteral("Writing to: "));
    })) << status->statusText().toStdString();
    // "Writing to: " is 12 characters long, so the rest is the file: "Writing to: /a/b.csv" gives
    // "/a/b.csv".
    const QString file = status->statusText().mid(12);
    ASSERT_TRUE(waitFor([&]() { return protocolDataLines(folder) > 10; })) << folder.toStdString();
    record->click();
    ASSERT_TRUE(waitFor(idle));
    EXPECT_EQ(QStringLiteral("Written to: ") + file, status->statusText());
    EXPECT_EQ(QStringLiteral("Ready"), toolStatusText());
    EXPECT_TRUE(greenish(ledColour())) << ledColour().name().toStdString();
    saveShot(*window, QStringLiteral("recording-stopped.png"));

    // A driver's warning beside "Writing to": the end still says "Written to",
    // with the warning beside it.
    record->click();
    ASSERT_TRUE(waitFor([&]() {
        return recording() && status->statusText().startsWith(QStringLiteral("Writing to: "));
    })) << status->statusText().toStdString();
    // Read before the warning is sent; afterwards the text also carries the note, which would end
    // up in the file name.
    const QString written = status->statusText().mid(12);
    const QString warning = QStringLiteral("Unread data cleared before command Get_Info: 12 bytes.");
    // The signal is emitted by hand in the driver's place, so the warning comes at a known moment
    // while the recording runs.
    emit window->activeInstance()->sensorInstance()->errorMessage(QStringLiteral("Get_Info"), NivoraQt::kWarning,
                                                                  warning);
    const QString note = QStringLiteral(" | Get_Info:: ") + warning;
    ASSERT_TRUE(waitFor([&]() { return status->statusText() == QStringLiteral("Writing to: ") + written + note; }))
        << status->statusText().toStdString();
    record->click();
    ASSERT_TRUE(waitFor(idle));
    // Only the opening words change at the end; the file and the note beside it must stay exactly
    // as they were.
    EXPECT_EQ(QStringLiteral("Written to: ") + written + note, status->statusText());
    saveShot(*window, QStringLiteral("recording-stopped-beside-a-warning.png"));

    // A recording the sensor's loss ends.
    record->click();
    ASSERT_TRUE(waitFor([&]() {
        return recording() && status->statusText().startsWith(QStringLiteral("Writing to: "));
    })) << status->statusText().toStdString();
    // The rows of the two recordings above are in this count. With 40 rows before, the wait below
    // needs at least 51, which proves that the third recording is writing when the sensor stops.
    const int before = protocolDataLines(folder);
    ASSERT_TRUE(waitFor([&]() { return protocolDataLines(folder) > before + 10; }));
    sim.Stop();
    ASSERT_TRUE(waitFor([&]() { return status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost); }));
    // A wait of its own, as the flag for the loss may be set before the recording has been wound
    // up.
    ASSERT_TRUE(waitFor(idle)) << "the recording ended with the loss";
    EXPECT_TRUE(record->isEnabled());
    EXPECT_EQ(QStringLiteral("Connection lost"), toolStatusText());
    EXPECT_TRUE(reddish(ledColour())) << ledColour().name().toStdString();
    EXPECT_TRUE(status->statusText().startsWith(QStringLiteral("Connection lost:: ")))
        << status->statusText().toStdString();
    // The button is drawn idle: its pixels are those of the idle icon's button.
    const QImage drawn = record->grab().toImage();
    // A cross-check of the method: if the button looked the same with either icon, the comparison
    // of its pixels below would prove nothing.
    record->setIcon(QIcon(QString::fromLatin1(recordingIcon)));
    EXPECT_NE(drawn, record->grab().toImage()) << "the grab tells the two icons apart";
    // Puts the idle icon back, both for the comparison with the first picture and for the
    // screenshot.
    record->setIcon(QIcon(QString::fromLatin1(idleIcon)));
    EXPECT_EQ(drawn, record->grab().toImage());
    saveShot(*window, QStringLiteral("recording-ended-by-loss.png"));

    // Disconnects by the signal instead of the overlay's button, which the settings page test
    // covers.
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    ASSERT_TRUE(waitFor([&]() { return window->activeInstance() == nullptr && window->pages().size() == 1; }));
    window.reset();
}

}  // namespace LostWhileStoppedWindowTest
