// The overlay panels: glued to their parent, no clicks through, which buttons
// a question shows, the loading text and its fade, the chosen option and
// retranslation.
#include "General/OverlayWidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Counts the presses that reach the page below an overlay.
class OverlayTestPage : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

// Translates every text of the general context to "<text> (de)".
class OverlayTestTranslator : public QTranslator {
public:
    // A null string tells Qt that there is no translation here, so it goes on to other translators
    // and finally to the source text. In the context "QObject", "$first$" becomes "$first$ (de)";
    // the last two arguments are ignored.
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        if (QByteArray(context) != "QObject" || !source || !*source)
            return QString();
        return QString::fromUtf8(source) + QStringLiteral(" (de)");
    }
};

// Runs the event loop in steps of 10 ms until the condition holds or ms have passed. A timeout is
// not reported, so the caller has to check the outcome itself. The condition is called again on
// each round and may have side effects.
void waitForOverlay(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QTest::qWait(10);
}

QString overlayArtifactDir()
{
    const QString dir = QStringLiteral(SORVEX_ARTIFACT_DIR "/Overlays");
    QDir().mkpath(dir);
    return dir;
}

// A failed ASSERT_TRUE leaves this helper only; the calling test goes on without the style. The
// style sheet applies to the whole application, so the caller has to take it off again.
void applyProgramStyle()
{
    QFile style(QStringLiteral(":/style.qss"));
    ASSERT_TRUE(style.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
}

TEST(OverlayWidgets, FollowTheParentAndStayOnTop)
{
    OverlayTestPage page;
    page.resize(400, 300);
    // The page has to be visible: Qt sends a resize event at once to a shown widget but holds it
    // back for a hidden one, and the size checks below follow directly on a resize.
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // On the heap, because the overlay moves to another parent further down. That parent is a
    // later local and so is destroyed first, deleting its children; an overlay on the stack would
    // then be deleted twice.
    auto* owned = new InfoWarningActionOverlay(&page);
    InfoWarningActionOverlay& overlay = *owned;
    overlay.setContent(QStringLiteral("q"), QStringLiteral("Question?"), QStringLiteral("Ok"),
                       QStringLiteral("Cancel"));
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.size(), page.size());
    page.resize(520, 330);
    EXPECT_EQ(overlay.size(), QSize(520, 330));
    // A widget added later to the page stays below the overlay.
    auto* late = new QLabel(QStringLiteral("late"), &page);
    late->show();
    QApplication::processEvents();
    // childAt gives the topmost child at a point, and Qt keeps children in stacking order, last on
    // top. The label was added after the overlay, so both checks hold only if the overlay was
    // raised again.
    EXPECT_EQ(page.childAt(10, 10), static_cast<QWidget*>(&overlay));
    EXPECT_EQ(page.children().last(), static_cast<QObject*>(&overlay));

    // Clicks on the veil do not reach the page.
    QTest::mouseClick(&overlay, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(page.presses, 0);

    // A new parent gets the filter; the old one no longer moves the overlay.
    QWidget other;
    other.resize(200, 100);
    other.show();
    overlay.setParent(&other);
    page.resize(300, 200);
    EXPECT_NE(overlay.size(), QSize(300, 200));
    other.resize(220, 120);
    EXPECT_EQ(overlay.size(), QSize(220, 120));
}

TEST(OverlayWidgets, QuestionShowsAButtonPerCaption)
{
    QWidget page;
    page.resize(400, 300);
    InfoWarningActionOverlay overlay(&page);
    auto* accept = overlay.findChild<QPushButton*>(QStringLiteral("btnInfoWarningActionOverlayOK"));
    auto* cancel = overlay.findChild<QPushButton*>(QStringLiteral("btnInfoWarningActionOverlayCancel"));
    auto* row = overlay.findChild<QHBoxLayout*>(QStringLiteral("userButtonLayout"));
    ASSERT_TRUE(accept && cancel && row);
    EXPECT_EQ(accept->text(), QStringLiteral("Ok"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // isVisible is true only when the parents are visible too, so the page is shown before the
    // rows are checked.
    page.show();

    const struct {
        const char* accept;
        const char* cancel;
        bool acceptShown;
        bool cancelShown;
        int spacerWidth;
    } cases[] = {
        {"Ok", "Cancel", true, true, 20},
        {"Ok", "", true, false, 0},
        {"", "", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancel);
        overlay.setContent(QStringLiteral("SensorError"), QStringLiteral("Text"), QString::fromLatin1(c.accept),
                           QString::fromLatin1(c.cancel));
        EXPECT_EQ(accept->isVisible(), c.acceptShown);
        EXPECT_EQ(cancel->isVisible(), c.cancelShown);
        // Item 2 of the row has to stay a spacer, since spacerItem() gives null for anything else.
        // It is 20 wide only with both buttons shown and shrinks to 0 otherwise.
        EXPECT_EQ(row->itemAt(2)->spacerItem()->sizeHint().width(), c.spacerWidth);
    }

    overlay.setKey(QStringLiteral("DaqPlugin"));
    // The last row hid both buttons; this content brings the accept button back for the click. The
    // signal then carries the key from setKey and the first argument of setContent.
    overlay.setContent(QStringLiteral("SensorError"), QStringLiteral("Text"), QStringLiteral("Ok"), QString());
    QSignalSpy accepted(&overlay, &InfoWarningActionOverlay::infoWarningAccepted);
    QTest::mouseClick(accept, Qt::LeftButton);
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(accepted.at(0).at(0).toString(), QStringLiteral("DaqPlugin"));
    EXPECT_EQ(accepted.at(0).at(1).toString(), QStringLiteral("SensorError"));
}

TEST(OverlayWidgets, LoadingTextCyclesAndAMessageStays)
{
    QWidget page;
    page.resize(400, 400);
    page.show();
    LoadingOverlay overlay(&page);
    auto* label = overlay.findChild<QLabel*>(QStringLiteral("LoadingAnimation"));
    ASSERT_NE(label, nullptr);
    overlay.setOverlayVisible(true);
    EXPECT_TRUE(overlay.isShown());
    EXPECT_EQ(label->text(), QStringLiteral("$load$"));
    QStringList seen;
    // The condition also collects: it appends a text only when it differs from the last one, so a
    // text seen in many polls counts once. Six entries cover a whole round of four texts and the
    // step from $load3$ back to $load$.
    waitForOverlay(
        [&]() {
            if (seen.isEmpty() || seen.last() != label->text())
                seen.append(label->text());
            return seen.size() >= 6;
        },
        20000);
    EXPECT_EQ(seen, QStringList({"$load$", "$load1$", "$load2$", "$load3$", "$load$", "$load1$"}));

    overlay.setMessage(true, QStringLiteral("Reading 100%"));
    // A cycle still running would replace the message at its next step; the wait gives it time for
    // that.
    QTest::qWait(600);
    EXPECT_EQ(label->text(), QStringLiteral("Reading 100%"));

    // Shown again while the fade runs: stays visible at full opacity.
    overlay.setOverlayVisible(false);
    // isShown follows the request and turns false at once, while isVisible stays true until the
    // fade has ended.
    EXPECT_FALSE(overlay.isShown());
    QTest::qWait(30);
    overlay.setMessage(true, QStringLiteral("Again"));
    QTest::qWait(200);
    EXPECT_TRUE(overlay.isVisible());
    // And a fade that runs out hides it.
    overlay.setOverlayVisible(false);
    waitForOverlay([&]() { return !overlay.isVisible(); });
    EXPECT_FALSE(overlay.isVisible());
}

TEST(OverlayWidgets, MultiSelectReportsTheChosenValue)
{
    QWidget page;
    page.resize(400, 300);
    page.show();
    MultiSelectOverlay overlay(&page);
    overlay.setKey(QStringLiteral("InfoDialog"));
    const OverlayOptions options = {{"Sensor 1", 11}, {"Sensor 2", 12}, {"Sensor 3", 13}};
    overlay.setContent(true, QStringLiteral("Which sensor?"), QStringLiteral("pick"), options, QStringLiteral("Ok"),
                       QStringLiteral("Cancel"));
    QSignalSpy accepted(&overlay, &MultiSelectOverlay::multiSelectAccepted);
    auto* ok = overlay.findChild<QPushButton*>(QStringLiteral("btnMultiSelectOverlayOK"));
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(accepted.count(), 1);
    // Untouched: 0, whatever the first option's value.
    EXPECT_EQ(accepted.at(0).at(1).toInt(), 0);

    const auto buttons = overlay.findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 3);
    // The last click decides: the option with 13 is chosen first, then the one with 12, so the
    // second report carries 12.
    buttons[2]->click();
    buttons[1]->click();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(accepted.at(1).at(1).toInt(), 12);
    EXPECT_EQ(accepted.at(1).at(2).toString(), QStringLiteral("pick"));

    // New content replaces the options and starts again at 0.
    overlay.setContent(true, QStringLiteral("Again?"), QStringLiteral("pick2"), {{"A", 5}}, QStringLiteral("Ok"),
                       QString());
    // No event loop has run since setContent, so old buttons merely marked with deleteLater would
    // still be found here. The count of 1 needs them gone already.
    EXPECT_EQ(overlay.findChildren<QRadioButton*>().size(), 1);
    EXPECT_EQ(overlay.selectedValue(), 0);
    EXPECT_FALSE(overlay.findChild<QPushButton*>(QStringLiteral("btnMultiSelectOverlayCancel"))->isVisible());
}

TEST(OverlayWidgets, RetranslateReadsEveryStoredText)
{
    QWidget page;
    page.resize(400, 300);
    InfoWarningActionOverlay question(&page);
    MultiSelectOverlay choice(&page);
    question.setContent(QStringLiteral("x"), QStringLiteral("$SensorError$"), QStringLiteral("Ok"),
                        QStringLiteral("Cancel"));
    choice.setContent(false, QStringLiteral("$Which$"), QStringLiteral("y"), {{"$first$", 1}}, QStringLiteral("Ok"),
                      QStringLiteral("Cancel"));
    OverlayTestTranslator translator;
    // The translator is in place only around the two retranslate calls. The texts were set before
    // it, so the suffix in the checks can come only from retranslate reading the stored source
    // texts again.
    QCoreApplication::installTranslator(&translator);
    question.retranslate();
    choice.retranslate();
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(question.findChild<QLabel*>(QStringLiteral("labelInfoWarningActionOverlay"))->text(),
              QStringLiteral("$SensorError$ (de)"));
    EXPECT_EQ(question.findChild<QPushButton*>(QStringLiteral("btnInfoWarningActionOverlayCancel"))->text(),
              QStringLiteral("Cancel (de)"));
    EXPECT_EQ(choice.findChild<QLabel*>(QStringLiteral("labelMultiSelectOverlay"))->text(),
              QStringLiteral("$Which$ (de)"));
    EXPECT_EQ(choice.findChild<QRadioButton*>()->text(), QStringLiteral("$first$ (de)"));
}

TEST(OverlayWidgets, RendersOverThePage)
{
    applyProgramStyle();
    QWidget page;
    page.resize(480, 320);
    page.setAutoFillBackground(true);
    auto* below = new QLabel(QStringLiteral("Page content below the overlay"), &page);
    below->move(20, 20);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The panels in this test are locals made after the page, so they are destroyed first and
    // leave its child list; the page never deletes them.
    InfoWarningActionOverlay question(&page);
    question.setContent(QStringLiteral("SensorError"),
                        QStringLiteral("The sensor reported an error.<br>Do you want to disconnect?"),
                        QStringLiteral("Ok"), QStringLiteral("Cancel"));
    QApplication::processEvents();
    const QImage image = page.grab().toImage();
    image.save(overlayArtifactDir() + QStringLiteral("/question.png"));
    // The veil darkens the page's background at a free corner.
    const QColor corner = image.pixelColor(image.width() - 3, image.height() - 3);
    // Lightness runs from 0 to 255. With a window colour of lightness 240, the corner has to be
    // below 200.
    EXPECT_LT(corner.lightness(), page.palette().color(QPalette::Window).lightness() - 40);
    question.hide();

    MultiSelectOverlay choice(&page);
    choice.setContent(true, QStringLiteral("Which synchronisation?"), QStringLiteral("triggerSync"),
                      {{"Master", 1}, {"Slave", 2}, {"Off", 0}}, QStringLiteral("Ok"), QStringLiteral("Cancel"));
    QApplication::processEvents();
    page.grab().save(overlayArtifactDir() + QStringLiteral("/multiselect.png"));
    choice.hide();
    LoadingOverlay loading(&page);
    loading.setMessage(true, QStringLiteral("Connecting..."));
    QApplication::processEvents();
    page.grab().save(overlayArtifactDir() + QStringLiteral("/loading.png"));
    // Tests that run later in this process must not inherit the style.
    qApp->setStyleSheet(QString());
}

}  // namespace
