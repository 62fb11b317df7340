// The sensor parameter page over the fake driver: how the parameter list
// becomes rows, sending an edited value by either road (queued while
// acquisition runs, directly otherwise), what an error answer restores, help
// requests, and that leaving the page stops acquisition only after it sent.
#include "SidebarTestSupport.h"

#include "FakeNivora.h"
#include "Support/QtPrinters.h"

#include "Dialogs/SensorParam/sensorparamview.h"

#include "General/SharedWidgetManager.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace sidebartest;

namespace {

// The text is captured by value, so the handler does not depend on the caller's string.
// ParamFixture resets the fake in its constructor, so the tests call this after building the
// fixture, and call it again to change the next answer.
void answerList(const std::string& answer)
{
    FakeNivora::onCommand("Get_AllParameters", [answer](FakeNivora::Instance& in) {
        in.setText("SA_CompleteAnswer", answer);
        return 0;
    });
}

// The sensor answers every direct line with the given text.
void answerLines(const std::string& answer)
{
    FakeNivora::onCommand("Cmd_Generic", [answer](FakeNivora::Instance& in) {
        in.setText("SA_CompleteAnswer", answer);
        return 0;
    });
}

// Collects, in sending order, the text of each line that went straight to the driver as
// Cmd_Generic. A line queued for a running acquisition does not show up here, which is how the
// tests tell the two roads apart.
std::vector<std::string> directLines()
{
    std::vector<std::string> lines;
    for (const auto& command : FakeNivora::commands())
        if (command.name == "Cmd_Generic")
            lines.push_back(command.textOf("SP_CmdStr"));
    return lines;
}

struct ParamFixture {
    // Type 20 gives no help, so moving the current cell adds no HELP line to directLines() unless
    // a test picks type 26.
    explicit ParamFixture(int sensorType = 20)
    {
        // The reset comes before the connection and the page exist, so commands recorded by an
        // earlier test or loop round are not counted in this one.
        FakeNivora::reset();
        managed = std::make_unique<TestManagedInstance>(sensorType);
        page = std::make_unique<SensorParamView>(managed.get(), &widgets);
    }

    QTableWidget* table() const { return page->form()->sensorParameterTable; }
    // Gives each row as "name|value". The value keeps the blank that separated it from the name,
    // so the line "AA 2.5" reads "AA| 2.5". A missing label or field yields an empty part instead
    // of a null access.
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r) {
            auto* label = qobject_cast<QLabel*>(table()->cellWidget(r, 0));
            QLineEdit* field = page->valueField(r);
            out << (label ? label->text() : QString()) + "|" + (field ? field->text() : QString());
        }
        return out;
    }
    QString pane() const { return page->form()->sensorAnswerTextOut->toPlainText(); }

    // Torn down page first, then the shared sidebars, then the connection
    // they work on.
    std::unique_ptr<TestManagedInstance> managed;
    // C++ destroys members in reverse order of declaration, so moving this line or its neighbours
    // changes the teardown order.
    SharedWidgetManager widgets;
    std::unique_ptr<SensorParamView> page;
};

}  // namespace

TEST(SensorParamView, TheListBecomesOneRowPerNamedParameter)
{
    struct Case {
        const char* name;
        std::string answer;
        QStringList rows;
    };
    // A name ends at the first blank, and the value starts with that blank: "NN  5" gives "NN" and
    // two blanks before the 5. "B 1" is dropped for its one-letter name, " lead 2" for its empty
    // one, "alone" for having no blank. The first two cases separate lines with a literal
    // backslash and letter, not with a real carriage return. Sorting puts capitals first, so "Zz"
    // stands before "aa".
    const Case cases[] = {
        {"escaped CR", "->AA 2.5\\rBB x\\r->", {"AA| 2.5", "BB| x"}},
        {"escaped capital R", "->AA 2.5\\RBB x\\R->", {"AA| 2.5", "BB| x"}},
        {"sorted case-sensitively", "b1 4\r\nA1 1\r\naa 3\r\nZz 2", {"A1| 1", "Zz| 2", "aa| 3", "b1| 4"}},
        {"short, leading-blank and blank-less lines", "B 1\r\n lead 2\r\nalone\r\nCC 2\r\nDD 3", {"CC| 2", "DD| 3"}},
        {"two blanks stay in the value", "NN  5", {"NN|  5"}},
    };
    for (const Case& c : cases) {
        ParamFixture f;
        answerList(c.answer);
        f.page->FillParametersList();
        EXPECT_EQ(c.rows, f.rows()) << c.name;
        EXPECT_EQ(c.rows.size(), f.page->parameterNames().size()) << c.name;
        EXPECT_EQ(2, f.table()->columnCount()) << c.name;
        EXPECT_EQ("Parameter name", f.table()->horizontalHeaderItem(0)->text().toStdString());
        EXPECT_EQ("Action", f.table()->horizontalHeaderItem(1)->text().toStdString());
        for (int r = 0; r < f.table()->rowCount(); ++r)
            EXPECT_GE(f.table()->rowHeight(r), 20) << c.name << ": row " << r << " must be readable";
    }

    // An empty answer keeps what is there; the bare prompt empties it.
    ParamFixture f;
    answerList("AA 1\r\nBB 2");
    f.page->FillParametersList();
    answerList("");
    f.page->FillParametersList();
    EXPECT_EQ((QStringList{"AA| 1", "BB| 2"}), f.rows());
    answerList("->");
    f.page->FillParametersList();
    EXPECT_TRUE(f.rows().isEmpty());
    // The name and value lists are checked beside the table, because they could keep old entries
    // after the rows are gone.
    EXPECT_TRUE(f.page->parameterNames().isEmpty());
    EXPECT_TRUE(f.page->parameterValues().isEmpty());
}

TEST(SensorParamView, AStoppedSensorGetsTheLineDirectlyAndErrorsRestoreTheField)
{
    struct Case {
        const char* answer;
        const char* fieldAfter;
    };
    // An answer starting with E puts back the value as last read, with its leading blank. Another
    // answer leaves the typed text untouched, blanks included, although the line sent carries the
    // trimmed "7.25".
    const Case cases[] = {
        {"E12 bad value\r\n->", " 2.5"},
        {"E out of range", " 2.5"},
        {"OK\r\n->", "  7.25 "},
    };
    for (const Case& c : cases) {
        ParamFixture f;
        answerList("AA 2.5\r\nBB x");
        f.page->FillParametersList();
        answerLines(c.answer);
        QSignalSpy queued(f.page.get(), &SorvexPluginWidget::addCommandToGenericToPipeline);

        // One button does both steps: the first click opens the field and turns the button into
        // "Send", the second click sends and locks the field again.
        f.page->editSendButton(0)->click();
        EXPECT_FALSE(f.page->valueField(0)->isReadOnly()) << c.answer;
        EXPECT_EQ("Send", f.page->editSendButton(0)->text().toStdString());
        f.page->valueField(0)->setText("  7.25 ");
        f.page->editSendButton(0)->click();

        EXPECT_EQ(0, queued.count()) << "a queued line would wait for an acquisition that does not run";
        // This has to be an ASSERT: the next line calls back() on the command list, which must not
        // be empty.
        ASSERT_EQ(std::vector<std::string>{"AA 7.25\r\n"}, directLines()) << c.answer;
        const auto sent = FakeNivora::commands().back();
        EXPECT_EQ(2500.0, sent.doubleOf("CP_SensorAnswerTimeout"));
        EXPECT_EQ(1, sent.intOf("CP_InitAfterSensorCommand"));
        EXPECT_EQ(c.fieldAfter, f.page->valueField(0)->text().toStdString()) << c.answer;
        EXPECT_TRUE(f.page->valueField(0)->isReadOnly());
        EXPECT_TRUE(f.pane().startsWith("AA 7.25\n")) << f.pane().toStdString();
        EXPECT_FALSE(f.pane().contains("->")) << "the prompt is not shown";
    }
}

TEST(SensorParamView, ARunningAcquisitionCarriesTheLineAndItsAnswer)
{
    ParamFixture f;
    answerList("AA 2.5\r\nBB x");
    f.page->FillParametersList();
    // Acquisition has to run before the value is sent, because that state selects the queue
    // instead of the direct command.
    f.managed->stream->startDAQ(2);
    QStringList queued;
    QObject::connect(f.managed->stream, &SensorService::addServiceCommandToGenericToPipeline,
                     [&](QString line) { queued << line; });

    f.page->beginRowEdit(1);
    f.page->valueField(1)->setText("y");
    f.page->sendRowValue(1);
    EXPECT_EQ(QStringList{"BB y\r\n"}, queued);
    EXPECT_TRUE(directLines().empty());

    // An answer to some other line (the terminal's, say) changes nothing.
    emit f.managed->stream->forwardServiceCommandGenericAnswer("AA 1\r\n", "E3 other");
    // The answer starts with E, yet the field keeps "y": an answer is matched by the line it
    // belongs to, and "AA 1" is not the line this page sent.
    EXPECT_EQ("y", f.page->valueField(1)->text().toStdString());
    EXPECT_FALSE(f.pane().contains("other"));
    // Now the line matches the one sent, so the same rule as on the direct road applies: the field
    // returns to " x" and the answer is shown.
    emit f.managed->stream->forwardServiceCommandGenericAnswer("BB y\r\n", "E3 not allowed\r\n->");
    EXPECT_EQ(" x", f.page->valueField(1)->text().toStdString());
    EXPECT_TRUE(f.pane().contains("E3 not allowed"));
    f.managed->stream->stopDAQ();
}

TEST(SensorParamView, EditingAnotherRowRestoresTheFirst)
{
    ParamFixture f;
    answerList("AA 1\r\nBB 2\r\nCC 3\r\nDD 4");
    f.page->FillParametersList();
    answerLines("OK");
    f.page->beginRowEdit(1);
    f.page->valueField(1)->setText("20");
    f.page->sendRowValue(1);
    // The row is opened again after "20" was accepted. The list has not been read since, so the
    // value to restore is still " 2", neither "20" nor "21".
    f.page->beginRowEdit(1);
    f.page->valueField(1)->setText("21");
    // The signal is emitted by hand, so the table needs no visible geometry for a real double
    // click.
    emit f.table()->cellDoubleClicked(3, 1);
    EXPECT_EQ(" 2", f.page->valueField(1)->text().toStdString()) << "the setting as last read";
    EXPECT_TRUE(f.page->valueField(1)->isReadOnly());
    EXPECT_FALSE(f.page->valueField(3)->isReadOnly());
    EXPECT_EQ(3, f.page->editRow());

    // Return on the table: the current row is sent.
    f.table()->setCurrentCell(3, 1);
    f.page->valueField(3)->setText("44");
    QTest::keyClick(f.table(), Qt::Key_Return);
    // The earlier send left "BB 20" as the last line, so this fails if Return sends nothing or
    // picks another row.
    EXPECT_EQ("DD 44\r\n", directLines().back());
}

TEST(SensorParamView, HelpFollowsTheCurrentRowOnlyWhereTheSensorGivesIt)
{
    for (const int type : {26, 20}) {
        ParamFixture f(type);
        answerList("B 1\r\nCC 2\r\nDD 3");
        f.page->FillParametersList();
        answerLines("CC: the gain\r\n->");
        // "B 1" never becomes a row, so row 0 is CC. The help line must therefore use the name of
        // the row, not the first line of the sensor's answer.
        f.table()->setCurrentCell(0, 0);
        if (type == 26) {
            EXPECT_EQ(std::vector<std::string>{"HELP CC\r\n"}, directLines());
            EXPECT_TRUE(f.pane().contains("CC: the gain"));
        } else {
            EXPECT_TRUE(directLines().empty()) << "type " << type << " has no help";
        }
    }
}

TEST(SensorParamView, LeavingThePageStopsAcquisitionOnlyAfterASend)
{
    for (const bool sent : {false, true}) {
        ParamFixture f;
        f.widgets.daqControl(f.page.get(), f.managed.get());
        answerList("AA 1");
        // Nothing here calls FillParametersList(), so resume() has to read the list as well as
        // start acquisition. The answer is scripted before it for that reason, and row 0 exists
        // afterwards.
        f.page->resume();
        ASSERT_EQ(SensorService::Running, f.managed->stream->state()) << "the page uses acquisition";
        if (sent) {
            f.page->beginRowEdit(0);
            // The value goes out unedited; sending it is enough to make suspend() stop
            // acquisition.
            f.page->sendRowValue(0);
        }
        // Stops are compared with this count, so stops made while the page was starting do not
        // matter.
        const int stopsBefore = f.managed->stream->stopCalls;
        f.page->suspend();
        EXPECT_EQ(sent ? stopsBefore + 1 : stopsBefore, f.managed->stream->stopCalls) << sent;
        // Without a send, suspend() leaves acquisition running, so the test ends it here.
        f.managed->stream->stopDAQ();
    }
}

TEST(SensorParamView, RenderedPageShowsItsRows)
{
    ParamFixture f(26);
    // Sorted by name the rows are GAIN, MODE, OFFSET, which makes MODE row 1 below. Its value
    // holds markup that must stay plain text.
    answerList("->GAIN 12\r\nOFFSET -3\r\nMODE <b>fast</b>\r\n->");
    f.page->FillParametersList();
    f.page->resize(700, 420);
    f.page->show();
    QCoreApplication::processEvents();
    const QImage image = f.page->grab().toImage();
    // QImage::save() does not create folders, so the target has to exist first.
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/SensorParamView.png"));
    EXPECT_EQ(" <b>fast</b>", f.page->valueField(1)->text().toStdString()) << "sensor text shown as it is";
    // The image shows the whole page, so the table's rectangle is mapped into page coordinates
    // before its pixels are counted.
    const QRect table(f.table()->mapTo(f.page.get(), QPoint(0, 0)), f.table()->size());
    EXPECT_GT(inkPixels(image, table), 300);
}
