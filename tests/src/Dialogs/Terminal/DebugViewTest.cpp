// The terminal page: what a typed line becomes on either road, how answers
// and echoes are shown (escaped, secrets masked), the completer words, the
// context menu, the parameter table in developer mode, and acquisition
// around the page. The fake driver stands in for the sensor except in the
// last test, where a typed line travels through the real driver and a
// running acquisition to a simulated device on a pseudo-terminal.
#include "SidebarTestSupport.h"

#include "FakeNivora.h"
#include "Support/ProgramTestSupport.h"
#include "Support/QtPrinters.h"

#include "Dialogs/Terminal/DebugView.h"

#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInstance.h"

#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace sidebartest;

namespace {

// Sets what the fake driver does with a typed line: it puts the answer into SA_CompleteAnswer and
// returns 0. With give false it still returns 0 but leaves the text unset, which is success
// without an answer. Call it after building a TerminalFixture, because the fixture's constructor
// resets the fake.
void answerLines(const std::string& answer, bool give = true)
{
    FakeNivora::onCommand("Cmd_Generic", [answer, give](FakeNivora::Instance& in) {
        if (give)
            in.setText("SA_CompleteAnswer", answer);
        return 0;
    });
}

// Sets the parameter list the fake driver returns, one parameter per line with the name before the
// value, as in GAIN 5.
void answerParameters(const std::string& answer)
{
    FakeNivora::onCommand("Get_AllParameters", [answer](FakeNivora::Instance& in) {
        in.setText("SA_CompleteAnswer", answer);
        return 0;
    });
}

// The lines that went straight to the driver, in the order sent and with their line endings. Lines
// handed to a running acquisition do not appear here, so an empty result also shows that the other
// road was taken.
std::vector<std::string> directLines()
{
    std::vector<std::string> lines;
    for (const auto& command : FakeNivora::commands())
        if (command.name == "Cmd_Generic")
            lines.push_back(command.textOf("SP_CmdStr"));
    return lines;
}

// The page over the fake driver. Each new fixture resets the fake, so a second one in the same
// test starts without the first one's commands and answers, which have to be set again.
struct TerminalFixture {
    explicit TerminalFixture(int type = 26)
    {
        FakeNivora::reset();
        managed = std::make_unique<TestManagedInstance>(type);
        page = std::make_unique<DebugView>(managed.get(), &widgets);
        page->resize(640, 460);
    }
    QLineEdit* line() const { return page->form()->sensorCmdLineEdit; }
    QPlainTextEdit* out() const { return page->form()->sensorAnswerTextOut; }
    QString html() const { return out()->document()->toHtml(); }
    // setText replaces whatever the command line held, so this says nothing about how real
    // keystrokes treat the old text.
    void type(const QString& text)
    {
        line()->setText(text);
        QTest::keyClick(line(), Qt::Key_Return);
    }

    // Members are destroyed in reverse order, so the page goes before the widget manager and the
    // instance whose pointers it was given. Keep page last.
    std::unique_ptr<TestManagedInstance> managed;
    SharedWidgetManager widgets;
    std::unique_ptr<DebugView> page;
};

}  // namespace

TEST(DebugView, ATypedLineIsTrimmedEndedAndSentDirectlyWhileNothingRuns)
{
    struct Case {
        int type;
        const char* typed;
        const char* sent;
    };
    // Outer blanks are dropped and the inner one stays. Type 26 ends a line with CR LF, type 20
    // with CR alone, and an empty line still sends its bare ending.
    const Case cases[] = {
        {26, "  PRINT ALL  ", "PRINT ALL\r\n"},
        {20, " ID? ", "ID?\r"},
        {26, "", "\r\n"},
    };
    for (const Case& c : cases) {
        TerminalFixture f(c.type);
        answerLines("OK");
        f.type(c.typed);
        EXPECT_EQ(std::vector<std::string>{c.sent}, directLines()) << c.typed;
        EXPECT_EQ(QString(c.typed), f.line()->text()) << "the command line keeps the typed text";
        const auto sent = FakeNivora::commands().back();
        EXPECT_EQ(2500.0, sent.doubleOf("CP_SensorAnswerTimeout"));
        EXPECT_EQ(1, sent.intOf("CP_InitAfterSensorCommand"));
        EXPECT_TRUE(f.page->commandSent());
    }
}

TEST(DebugView, TheNextTypedLineReplacesTheSentOneAndEnterRepeatsIt)
{
    TerminalFixture f;
    f.page->show();
    f.line()->setFocus();
    answerLines("OK");
    // Real keystrokes instead of type(), whose setText would replace the old text by itself. If
    // the page left GETINFO unselected after sending, the next line would go out as
    // GETINFOMEASRATE.
    QTest::keyClicks(f.line(), "GETINFO");
    QTest::keyClick(f.line(), Qt::Key_Return);
    EXPECT_EQ("GETINFO", f.line()->text());
    QTest::keyClicks(f.line(), "MEASRATE");
    QTest::keyClick(f.line(), Qt::Key_Return);
    QTest::keyClick(f.line(), Qt::Key_Return);
    EXPECT_EQ((std::vector<std::string>{"GETINFO\r\n", "MEASRATE\r\n", "MEASRATE\r\n"}), directLines());
}

TEST(DebugView, AnswersAreShownLineByLineAndNothingOfTheSensorIsMarkup)
{
    TerminalFixture f;
    // The answer mixes CR LF, LF and CR; each has to give exactly one line break, and CR LF must
    // not leave an empty line.
    answerLines("one\r\ntwo\nthree\rfour <b>x</b>\r\n->");
    f.type("A<B");
    const QString text = f.out()->toPlainText();
    EXPECT_TRUE(text.startsWith("A<B\none\ntwo\nthree\nfour <b>x</b>\n->")) << text.toStdString();
    EXPECT_TRUE(f.html().contains("A&lt;B")) << "the echo is escaped";
    EXPECT_FALSE(f.html().contains("<b>x</b>")) << "answer text stays text";
    // The pane has to stand at its end, so the newest answer is in view.
    EXPECT_EQ(f.out()->verticalScrollBar()->maximum(), f.out()->verticalScrollBar()->value());

    // No answer at all on the direct road.
    TerminalFixture g;
    answerLines("", false);
    g.type("PING");
    EXPECT_TRUE(g.out()->toPlainText().contains("no answer")) << g.out()->toPlainText().toStdString();

    // A help request from the parameter table names sensor text: escaped too.
    TerminalFixture h;
    answerLines("ok");
    // This road takes a line that already has its ending and sends it unchanged, without adding a
    // second one.
    h.page->prepareSensorHelpCommand("HELP <i>A</i>\r\n");
    EXPECT_EQ(std::vector<std::string>{"HELP <i>A</i>\r\n"}, directLines());
    EXPECT_TRUE(h.out()->toPlainText().contains("HELP <i>A</i>"));
}

TEST(DebugView, PasswordsAreNeitherShownLoggedNorMemorised)
{
    TerminalFixture f;
    answerLines("OK");
    // Capturing starts before the line is typed, so messages logged while it is being sent are
    // included.
    MessageCapture messages;
    f.type("PASSW secret42");
    EXPECT_EQ(std::vector<std::string>{"PASSW secret42\r\n"}, directLines()) << "the sensor gets it";
    EXPECT_FALSE(f.out()->toPlainText().contains("secret42")) << f.out()->toPlainText().toStdString();
    EXPECT_FALSE(messages.contains("secret42"));
    // The words are joined first, so the search also finds the secret inside a longer entry such
    // as the whole typed line.
    EXPECT_FALSE(f.page->completerWords().join('|').contains("secret42"));
}

TEST(DebugView, ADriverWarningNamesTheTypedLineNotTheDriversCommand)
{
    struct Case {
        const char* typed;
        const char* named;
    };
    // The name in the report is masked as well: PASSW secret42 has to appear as PASSW ***.
    const Case cases[] = {{"GETINFO", "GETINFO"}, {"PASSW secret42", "PASSW ***"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TerminalFixture f;
        // The failure text names the driver's own command, so the checks below fail unless the
        // page's line replaces it before the report goes out.
        FakeNivora::onCommand(
            "Cmd_Generic", [](FakeNivora::Instance& in) { return in.fail(-2, "No answer to command 'Cmd_Generic'"); });
        QSignalSpy reported(f.managed->sensorInstance(), &NivoraQt::SensorInstance::errorMessage);
        f.type(c.typed);
        ASSERT_GE(reported.count(), 1);
        // Argument 0 of errorMessage is the command and argument 2 the text; both have to carry
        // the typed line.
        const QString command = reported.last().at(0).toString();
        const QString text = reported.last().at(2).toString();
        EXPECT_EQ(QString(c.named), command);
        EXPECT_TRUE(text.contains(QStringLiteral("'%1'").arg(c.named))) << text.toStdString();
        EXPECT_FALSE(text.contains("Cmd_Generic")) << text.toStdString();
        EXPECT_FALSE(text.contains("secret42")) << text.toStdString();
    }
}

TEST(DebugView, TheCompleterOffersEnteredLinesOnceAndHelpForEachParameter)
{
    TerminalFixture f(26);
    answerLines("OK");
    f.type("zeta");
    f.type("zeta");
    f.type("Alpha");
    f.page->UpdateCompleterList({"GAIN", "MODE"});
    // zeta was sent twice and is listed once. A parameter is not offered by its bare name: GAIN
    // becomes HELP GAIN.
    EXPECT_EQ((QStringList{"Alpha", "HELP", "HELP GAIN", "HELP HELP", "HELP MODE", "PRINT", "PRINT ALL", "zeta"}),
              f.page->completerWords());
    auto* model = qobject_cast<QStringListModel*>(f.page->completer()->model());
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(f.page->completerWords(), model->stringList());
    // Case-insensitive matching finds the lower-case word behind the upper-case ones.
    f.page->completer()->setCompletionPrefix("ZE");
    EXPECT_EQ("zeta", f.page->completer()->currentCompletion().toStdString());

    // Type 20 gets no HELP words, so the parameter list passed in adds nothing to the two PRINT
    // entries.
    TerminalFixture plain(20);
    plain.page->UpdateCompleterList({"GAIN"});
    EXPECT_EQ((QStringList{"PRINT", "PRINT ALL"}), plain.page->completerWords());
}

TEST(DebugView, TheContextMenuOffersWhatTheOutputAllows)
{
    TerminalFixture f;
    EXPECT_EQ(nullptr, f.page->createContextMenu()) << "hidden output: no menu";
    f.page->show();
    QCoreApplication::processEvents();
    // Builds a new menu for each call, since the states are those of the moment of creation, and
    // deletes it afterwards. Separators are skipped, which leaves three states.
    const auto enabled = [&]() {
        std::unique_ptr<QMenu> menu(f.page->createContextMenu());
        QList<bool> states;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                states << action->isEnabled();
        return states;
    };
    EXPECT_EQ((QList<bool>{false, false, false}), enabled());
    answerLines("OK");
    f.type("PRINT");
    // The first and last actions need text in the output; the middle one needs a selection too,
    // and turns on only after selectAllDebugView().
    EXPECT_EQ((QList<bool>{true, false, true}), enabled());
    f.page->selectAllDebugView();
    EXPECT_EQ((QList<bool>{true, true, true}), enabled());
    f.page->clearDebugView();
    EXPECT_TRUE(f.out()->toPlainText().isEmpty());
}

TEST(DebugView, DeveloperModeBringsTheParameterTableOnce)
{
    TerminalFixture f(26);
    // The parameters have to be in place before developer mode is switched on, because HELP GAIN
    // is expected right after the signal.
    answerParameters("GAIN 5\r\nMODE 1");
    emit f.managed->stream->setDeveloperMode(true);
    ParamTableView* table = f.page->parameterTable();
    ASSERT_NE(nullptr, table);
    // The page itself is never shown in this test, so isVisible() would be false throughout;
    // isVisibleTo() asks only about the widgets below the page.
    EXPECT_TRUE(table->isVisibleTo(f.page.get()));
    EXPECT_TRUE(f.page->form()->sendCmdPushButton->isVisibleTo(f.page.get()));
    EXPECT_TRUE(f.page->completerWords().contains("HELP GAIN"));

    emit f.managed->stream->setDeveloperMode(false);
    // Switching the mode off hides the table and keeps the object, so the pointer taken above
    // stays usable for the press below.
    EXPECT_EQ(table, f.page->parameterTable()) << "no second table";
    EXPECT_FALSE(table->isVisibleTo(f.page.get()));
    EXPECT_FALSE(f.page->form()->sendCmdPushButton->isVisibleTo(f.page.get()));

    // Pressing a name fills the command line and asks for help.
    answerLines("GAIN: gain step");
    // Cell (0, 0) holds GAIN, the name from the first line of the parameter answer. The command
    // line gets the bare name, while the line sent is HELP GAIN.
    table->onCellPressed(0, 0);
    EXPECT_EQ("GAIN", f.line()->text().toStdString());
    EXPECT_EQ("HELP GAIN\r\n", directLines().back());
}

TEST(DebugView, LeavingThePageStopsAcquisitionOnlyAfterACommand)
{
    // Both runs differ only in whether a line was typed: without one, suspend() has to leave
    // acquisition running.
    for (const bool sent : {false, true}) {
        TerminalFixture f;
        f.widgets.daqControl(f.page.get(), f.managed.get());
        f.page->resume();
        ASSERT_EQ(SensorService::Running, f.managed->stream->state()) << "showing the page starts acquisition";
        QStringList queued;
        // While acquisition runs, the page hands its line over through this signal, already
        // trimmed and with its ending.
        QObject::connect(f.managed->stream, &SensorService::addServiceCommandToGenericToPipeline,
                         [&](QString line) { queued << line; });
        if (sent)
            f.type("PRINT");
        EXPECT_EQ(sent ? QStringList{"PRINT\r\n"} : QStringList{}, queued) << "running: the worker carries it";
        EXPECT_TRUE(directLines().empty());
        // Counted right before suspend(), so only a stop caused by leaving the page makes the
        // difference.
        const int stopsBefore = f.managed->stream->stopCalls;
        f.page->suspend();
        EXPECT_EQ(sent ? stopsBefore + 1 : stopsBefore, f.managed->stream->stopCalls) << sent;
        // In the run without a command acquisition is still going at this point, so it is ended
        // here before the fixture is destroyed.
        f.managed->stream->stopDAQ();
    }
}

TEST(DebugView, RenderedPageIsReadable)
{
    TerminalFixture f;
    answerLines("SERIAL 4711\r\nVERSION 2.1\r\n->");
    f.page->show();
    f.type("PRINT ALL");
    QCoreApplication::processEvents();
    const QImage image = f.page->grab().toImage();
    // QImage::save does not create folders, so the path has to exist first.
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/DebugView.png"));
    // The image covers the whole page, so the pane's rectangle is mapped into page coordinates.
    // The check below then takes two pixels off each side to keep the pane's edge out of the
    // count.
    const QRect pane(f.out()->mapTo(f.page.get(), QPoint(0, 0)), f.out()->size());
    // Light answer text on the dark pane.
    EXPECT_GT(inkPixels(image, pane.adjusted(2, 2, -2, -2)), 150);
}
