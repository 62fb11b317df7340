// The status bar on the offscreen platform, with a clock the test moves.
#include "General/StatusBar.h"

#include "Support/ProgramTestSupport.h"

#include "Lumbrin/xjqtstatusled.h"

#include <QCoreApplication>
#include <QGraphicsColorizeEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>

namespace {

qint64 g_nowNs = 0;
qint64 testClock()
{
    return g_nowNs;
}

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nowNs = 10'000'000'000;
        StatusBar::setClockForTesting(&testClock);
        m_bar = StatusBar::instance();
        m_bar->resize(700, 26);
        m_bar->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        StatusBar::destroyInstance();
        StatusBar::setClockForTesting(nullptr);
    }
    static void advanceMs(qint64 ms) { g_nowNs += ms * 1'000'000; }
    template <typename T>
    T* child(const char* name) const
    {
        T* widget = m_bar->findChild<T*>(name);
        EXPECT_NE(nullptr, widget) << name;
        return widget;
    }
    QString shown() const { return child<QLabel>("statusText")->text(); }
    QTableWidget* logTable() const { return m_bar->findChild<QTableWidget*>("logMessageDisplayTable"); }
    void handOver() { ASSERT_TRUE(QMetaObject::invokeMethod(m_bar, "updateStatusLog")); }
    QPropertyAnimation* blink() const { return child<QToolButton>("toolLogButton")->findChild<QPropertyAnimation*>(); }

    StatusBar* m_bar = nullptr;
};

TEST_F(StatusBarTest, AShownMessageStaysReadableFor301Ms)
{
    MessageCapture log;
    m_bar->setStatusText("error shown", LogError);
    advanceMs(100);
    m_bar->setStatusText("info suppressed", LogInfo);
    EXPECT_EQ("error shown", shown());
    EXPECT_TRUE(log.contains("Sorvex.StatusBar: \"info suppressed\"")) << "suppressed messages are still logged";

    advanceMs(100);
    m_bar->setStatusText("critical higher", LogCritical);
    EXPECT_EQ("critical higher", shown());
    advanceMs(100);
    m_bar->setStatusText("critical forced", LogCritical, true);
    EXPECT_EQ("critical forced", shown());
    advanceMs(100);
    m_bar->setStatusText("critical again", LogCritical);
    EXPECT_EQ("critical forced", shown()) << "equal type needs the force flag";

    advanceMs(301);
    m_bar->setStatusText("status after 301 ms", LogStatus);
    EXPECT_EQ("status after 301 ms", shown());
    EXPECT_EQ(0, m_bar->currentMessageType());
    EXPECT_FALSE(log.contains("status after 301 ms")) << "LogStatus is not logged";

    m_bar->setStatusText(QString(), LogCritical, true);
    EXPECT_EQ("status after 301 ms", shown()) << "an empty text is ignored";
}

TEST_F(StatusBarTest, TheClearTimerAndTheDisplayTime)
{
    QTimer* timer = nullptr;
    for (QTimer* candidate : m_bar->findChildren<QTimer*>()) {
        if (candidate->isSingleShot())
            timer = candidate;
    }
    ASSERT_NE(nullptr, timer);
    m_bar->setStatusText("short", LogInfo, false, 1200);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(1200, timer->interval());
    advanceMs(10);
    m_bar->setStatusText("suppressed", LogInfo, false, 99);
    EXPECT_EQ(1200, timer->interval()) << "a suppressed message leaves the timer alone";

    advanceMs(400);
    m_bar->setStatusText("stays", LogInfo, false, 0);
    EXPECT_FALSE(timer->isActive());
    ASSERT_TRUE(QMetaObject::invokeMethod(m_bar, "clearStatusText"));
    EXPECT_EQ("", shown());
    EXPECT_EQ(-1, m_bar->currentMessageType());
    // Within 301 ms of the cleared one, any message shows at once.
    advanceMs(5);
    m_bar->setStatusText("after clearing", LogStatus, false, 700);
    EXPECT_EQ("after clearing", shown());
    EXPECT_TRUE(timer->isActive());
}

// A warning told as a note hides no result: it stands after an information
// message in the same line, whichever of the two came first, while a
// warning or worse takes the line as before.
TEST_F(StatusBarTest, ANoteStandsBesideTheResultItCameWith)
{
    m_bar->setStatusText("Import done", LogInfo);
    advanceMs(50);
    m_bar->setStatusNote("Data_Avail:: cleared", LogWarning);
    EXPECT_EQ("Import done | Data_Avail:: cleared", m_bar->statusText());
    EXPECT_EQ("Import done | Data_Avail:: cleared", shown());
    EXPECT_EQ(LogInfo, m_bar->currentMessageType());
    advanceMs(50);
    m_bar->setStatusNote("Data_Avail:: second line", LogWarning);
    EXPECT_EQ("Import done | Data_Avail:: cleared", m_bar->statusText()) << "the first line of a report stays";
    handOver();
    ASSERT_EQ(2, logTable()->rowCount()) << "both collected, without the result";
    EXPECT_EQ("Data_Avail", logTable()->item(0, 2)->text());
    EXPECT_EQ("cleared", logTable()->item(0, 3)->text());

    // The note came first: the result follows within 301 ms and keeps it.
    ASSERT_TRUE(QMetaObject::invokeMethod(m_bar, "clearStatusText"));
    ASSERT_TRUE(QMetaObject::invokeMethod(m_bar, "clearStatusNote"));
    advanceMs(400);
    m_bar->setStatusNote("Data_Avail:: early", LogWarning);
    EXPECT_EQ("Data_Avail:: early", shown());
    advanceMs(50);
    m_bar->setStatusText("Export done", LogInfo);
    EXPECT_EQ("Export done | Data_Avail:: early", shown());
    // Each clears by its own time.
    ASSERT_TRUE(QMetaObject::invokeMethod(m_bar, "clearStatusNote"));
    EXPECT_EQ("Export done", shown());
    m_bar->setStatusNote("Data_Avail:: late", LogWarning);
    ASSERT_TRUE(QMetaObject::invokeMethod(m_bar, "clearStatusText"));
    EXPECT_EQ("Data_Avail:: late", shown());
    advanceMs(400);
    m_bar->withdrawStatusText("Data_Avail:: late");
    EXPECT_EQ("Data_Avail:: late", shown()) << "a note is no message to withdraw";

    // An error takes the whole line; a note within its 301 ms is an
    // ordinary warning and waits.
    m_bar->setStatusText("Connection lost", LogError);
    EXPECT_EQ("Connection lost", shown());
    advanceMs(50);
    m_bar->setStatusNote("Data_Avail:: cleared", LogWarning);
    EXPECT_EQ("Connection lost", shown());
    advanceMs(301);
    m_bar->setStatusNote("Data_Avail:: cleared", LogWarning);
    EXPECT_EQ("Data_Avail:: cleared", shown());
    EXPECT_EQ(LogWarning, m_bar->currentMessageType());
}

TEST_F(StatusBarTest, WarningsAreCollectedWithTheirContext)
{
    const QTableWidget* table = logTable();
    ASSERT_NE(nullptr, table);
    m_bar->setStatusText("Ctx:: a:: b", LogWarning);
    m_bar->setStatusText("no   context \n here", LogError);
    m_bar->setStatusText(":: leading", LogCritical);
    m_bar->setStatusText("Info:: never collected", LogInfo);
    m_bar->setStatusText("Status:: never collected", LogStatus);
    EXPECT_EQ(0, table->rowCount()) << "handed over once a second";
    handOver();
    ASSERT_EQ(3, table->rowCount());
    EXPECT_EQ("Ctx", table->item(0, 2)->text());
    EXPECT_EQ("a:: b", table->item(0, 3)->text());
    EXPECT_EQ("$General$", table->item(1, 2)->text());
    EXPECT_EQ("no context here", table->item(1, 3)->text());
    EXPECT_EQ("", table->item(2, 2)->text());
    EXPECT_EQ("leading", table->item(2, 3)->text());
}

TEST_F(StatusBarTest, TheLogButtonBlinksUntilTheWindowIsShown)
{
    m_bar->setStatusText("Info:: quiet", LogInfo);
    EXPECT_NE(QAbstractAnimation::Running, blink()->state());
    m_bar->setStatusText("Ctx:: loud", LogWarning);
    EXPECT_EQ(QAbstractAnimation::Running, blink()->state());
    auto* effect = qobject_cast<QGraphicsColorizeEffect*>(child<QToolButton>("toolLogButton")->graphicsEffect());
    ASSERT_NE(nullptr, effect);
    EXPECT_EQ(QColor(255, 180, 0), effect->color());

    child<QToolButton>("toolLogButton")->click();
    EXPECT_NE(QAbstractAnimation::Running, blink()->state());
    EXPECT_EQ(0.0, effect->strength()) << "the button looks normal again";
    EXPECT_TRUE(m_bar->logMessageDisplay()->isLogMessageDisplayVisible());
    m_bar->setStatusText("Ctx:: while visible", LogError);
    EXPECT_NE(QAbstractAnimation::Running, blink()->state());
}

TEST_F(StatusBarTest, AFloodIsHandedOverAsTheNewest1500)
{
    for (int i = 1; i <= 1600; ++i)
        m_bar->setStatusText(QStringLiteral("Flood:: warning %1").arg(QString(i % 40 + 1, 'w') + QChar('A' + i / 40)),
                             LogWarning);
    handOver();
    const QTableWidget* table = logTable();
    ASSERT_EQ(3, table->rowCount());
    EXPECT_EQ(QStringLiteral("warning %1").arg(QString(101 % 40 + 1, 'w') + QChar('A' + 101 / 40)),
              table->item(0, 3)->text());
    EXPECT_EQ(QStringLiteral("warning %1").arg(QString(1600 % 40 + 1, 'w') + QChar('A' + 1600 / 40)),
              table->item(1, 3)->text());
    EXPECT_EQ("Ignoring 1498 messages!", table->item(2, 3)->text());
}

TEST_F(StatusBarTest, ToolStatusLightsTheLed)
{
    auto* led = child<XJQtStatusLed>("xjqtStatusLed");
    auto* label = child<QLabel>("labelStatus");
    EXPECT_EQ("Ready", label->text()) << "the form's text until the first change";
    EXPECT_EQ(QColor(6, 176, 37), led->color());

    const struct {
        const char* name;
        StatusBar::ToolStatusTypes set;
        StatusBar::ToolStatusTypes unset;
        bool force;
        const char* text;
        QColor color;
    } steps[] = {
        {"trigger", StatusBar::ToolStatusTrigger, {}, false, "$statusTrigger$", QColor(255, 255, 70)},
        {"trigger and sync", StatusBar::ToolStatusTriggerSync, {}, false, "$statusTriggerSync$", QColor(255, 255, 70)},
        {"recording", StatusBar::ToolStatusProtocol, {}, false, "$statusTriggerSync$", QColor(255, 255, 70)},
        {"clear four bits", {}, StatusBar::ToolStatusTypes(0x3C), false, "$ProtocolActive$", QColor(255, 255, 70)},
        {"loop maintenance wins",
         StatusBar::ToolStatusTypes(0xC0),
         {},
         false,
         "Loop Maintenance active",
         QColor(255, 170, 0)},
        {"scale factor below it",
         {},
         StatusBar::ToolStatusLoopMaintenance,
         false,
         "$statusScaleFactorPRK$",
         QColor(255, 255, 70)},
        {"video", StatusBar::ToolStatusVideoSignals, StatusBar::ToolStatusScaleFactor, false, "Video signals active",
         QColor(255, 255, 70)},
        {"a lost connection wins over every mode",
         StatusBar::ToolStatusConnectionLost | StatusBar::ToolStatusLoopMaintenance,
         {},
         false,
         "Connection lost",
         QColor(230, 30, 30)},
        {"ready replaces all", StatusBar::ToolStatusReady, {}, true, "$Ready$", QColor(6, 176, 37)},
    };
    for (const auto& step : steps) {
        if (step.set || step.force)
            m_bar->setToolStatus(step.set, step.force);
        if (step.unset)
            m_bar->unsetToolStatus(step.unset);
        EXPECT_EQ(step.text, label->text()) << step.name;
        EXPECT_EQ(step.color, led->color()) << step.name;
    }
    EXPECT_EQ(StatusBar::ToolStatusTypes(StatusBar::ToolStatusReady), m_bar->toolStatus());

    m_bar->setToolStatus(StatusBar::ToolStatusTrigger);
    m_bar->unsetToolStatus(StatusBar::ToolStatusTrigger);
    EXPECT_EQ("$Ready$", label->text());
    EXPECT_EQ(QColor(6, 176, 37), led->color());
    // The LED shows its colour on screen too.
    const QImage picture = led->grab().toImage();
    int green = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.saturation() > 100 && qAbs(pixel.hue() - QColor(6, 176, 37).hue()) < 12)
                ++green;
        }
    }
    EXPECT_GT(green, picture.width() * picture.height() / 8);
}

TEST_F(StatusBarTest, TriggerThenTriggerSyncThenClearingTheirBitsIsReadyAgain)
{
    auto* led = child<XJQtStatusLed>("xjqtStatusLed");
    auto* label = child<QLabel>("labelStatus");
    m_bar->setToolStatus(StatusBar::ToolStatusTypes(0x04));
    m_bar->setToolStatus(StatusBar::ToolStatusTypes(0x10));
    EXPECT_EQ("$statusTriggerSync$", label->text());
    EXPECT_EQ(QColor(255, 255, 70), led->color());
    m_bar->unsetToolStatus(StatusBar::ToolStatusTypes(0x3C));
    EXPECT_EQ("$Ready$", label->text());
    EXPECT_EQ(QColor(6, 176, 37), led->color());
}

TEST_F(StatusBarTest, LongTextsAreElidedWithTheWholeTextInTheToolTip)
{
    auto* text = child<QLabel>("statusText");
    m_bar->setStatusText("short", LogInfo);
    EXPECT_EQ("short", text->text());
    EXPECT_EQ("", text->toolTip());

    advanceMs(400);
    const QString longText = QString("A long status message that does not fit ").repeated(10);
    m_bar->setStatusText(longText, LogInfo);
    EXPECT_TRUE(text->text().endsWith(QChar(0x2026))) << text->text().toStdString();
    EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()), child<QWidget>("logTextWidget")->width());
    EXPECT_EQ(longText, text->toolTip());
    const int fullWidth = text->text().size();

    m_bar->setProgressBarStatus(50);
    QCoreApplication::processEvents();
    auto* bar = child<QProgressBar>("statusProgressBar");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(50, bar->value());
    EXPECT_FALSE(bar->isTextVisible());
    EXPECT_LT(text->text().size(), fullWidth * 2 / 3) << "half the room while the bar shows";
    m_bar->setProgressBarStatus(80, true);
    EXPECT_TRUE(bar->isTextVisible());
    m_bar->setProgressBarStatus(-1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(fullWidth, text->text().size());

    advanceMs(400);
    m_bar->setStatusText("first line\nsecond line", LogInfo);
    EXPECT_EQ("first line", text->text());
    EXPECT_EQ("first line\nsecond line", text->toolTip());
}

TEST_F(StatusBarTest, TheLeftPartGrowsOnlyForItsTexts)
{
    auto* statusWidget = child<QWidget>("statusWidget");
    m_bar->setStatusWidgetWidth(250);
    EXPECT_EQ(250, statusWidget->minimumWidth());
    EXPECT_EQ(250, statusWidget->maximumWidth());
    m_bar->setDAQFrequencyText("1000.0 Hz");
    EXPECT_EQ("1000.0 Hz", child<QLabel>("labelDAQFreq")->text());
    EXPECT_EQ(250, statusWidget->minimumWidth());
    EXPECT_EQ(16777215, statusWidget->maximumWidth());

    // A long message does not squeeze the texts of the left part.
    m_bar->setToolStatus(StatusBar::ToolStatusTriggerSync);
    m_bar->setDAQFrequencyText("1000000.0 Hz, 3 sensors synchronised");
    m_bar->setStatusText(QString("A long status message that does not fit ").repeated(10), LogInfo);
    QCoreApplication::processEvents();
    for (const char* name : {"labelStatus", "labelDAQFreq"}) {
        auto* label = child<QLabel>(name);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
    }
    EXPECT_GT(statusWidget->minimumWidth(), 250);
    m_bar->setDAQFrequencyText("1000.0 Hz");
    m_bar->setDebugText("debug");
    m_bar->setDAQFrequencyText("");
    EXPECT_EQ(16777215, statusWidget->maximumWidth()) << "the debug text still needs room";
    m_bar->setDebugText("");
    EXPECT_EQ(250, statusWidget->maximumWidth());
}

TEST_F(StatusBarTest, LogMessageTypeTravelsQueuedFromAnotherThread)
{
    EXPECT_NE(0, QMetaType::type("LogMessageType"));
    std::thread worker([this]() {
        QMetaObject::invokeMethod(m_bar, "setStatusText", Qt::QueuedConnection, Q_ARG(QString, "from a worker"),
                                  Q_ARG(LogMessageType, LogWarning), Q_ARG(bool, false), Q_ARG(int, 5000));
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ("from a worker", shown());
}

}  // namespace
