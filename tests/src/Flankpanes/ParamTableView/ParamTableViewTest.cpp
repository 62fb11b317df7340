// The terminal's parameter sidebar over the fake driver: which answer lines
// become rows, that no row of an earlier read lingers, what pressing a cell
// puts into the terminal, and that a failing read keeps the table.
#include "SidebarTestSupport.h"

#include "FakeNivora.h"
#include "Support/QtPrinters.h"

#include "Flankpanes/ParamTableView/paramtableview.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace sidebartest;

namespace {

// Sets what the fake driver answers to the next reads. A non-zero result fails the command before
// any text is set. The lambda holds copies of both arguments because it runs long after this
// function has returned.
void answerParameters(const std::string& answer, int result = 0)
{
    FakeNivora::onCommand("Get_AllParameters", [answer, result](FakeNivora::Instance& in) {
        if (result != 0)
            return in.fail(result, "timeout");
        in.setText("SA_CompleteAnswer", answer);
        return 0;
    });
}

// The table's cells hold QLabel widgets rather than items. A cell without a label gives a null
// string, which compares equal to an empty one.
QString cellText(QTableWidget* table, int row, int column)
{
    auto* label = qobject_cast<QLabel*>(table->cellWidget(row, column));
    return label ? label->text() : QString();
}

// Every row's label texts "name|value", and whether any cell widget lies
// beyond the rows.
QStringList tableRows(QTableWidget* table)
{
    QStringList rows;
    // The value keeps the blanks in front of it, so the line "AB 1" reads "AB| 1" here.
    for (int r = 0; r < table->rowCount(); ++r)
        rows << cellText(table, r, 0) + "|" + cellText(table, r, 1);
    return rows;
}

}  // namespace

// Goes through four reads on one view, each leaving the state the next one must replace or keep: a
// full answer, a shorter one, a failure and an empty success.
TEST(ParamTableView, RowsAreTheLinesThatNameAParameterAndNoneLingers)
{
    FakeNivora::reset();
    TestManagedInstance managed(26);
    ParamTableView view(&managed);
    QTableWidget* table = view.form()->sensorParameterTable;

    // The separators in this answer are written out as backslash characters, while the later
    // answers use real carriage returns and line feeds; both must split into lines. The arrows at
    // the ends and the empty line give no row. In "EEE  4" the name ends at the first blank, and
    // both blanks stay with the value.
    answerParameters("->AB 1\\r\\nX 2\\r\\nCD 3\\r\\n\\r\\nEEE  4\\r\\n->");
    QSignalSpy names(&view, &ParamTableView::sendSensorParamList);
    // Reads the parameters and also emits the list of names, once per call.
    view.initGuiForSensorType();
    // Sorted: "AB 1", "CD 3", "EEE  4", "X 2"; "X 2" names no parameter.
    EXPECT_EQ((QStringList{"AB| 1", "CD| 3", "EEE|  4"}), tableRows(table));
    EXPECT_EQ((QStringList{"AB", "CD", "EEE"}), view.parameterNames());
    ASSERT_EQ(1, names.count());
    EXPECT_EQ((QStringList{"AB", "CD", "EEE"}), names.at(0).at(0).toStringList());
    const FakeNivora::Command read = FakeNivora::commands().back();
    EXPECT_EQ("Get_AllParameters", read.name);
    EXPECT_EQ(0, read.intOf("SP_Additional"));
    for (int r = 0; r < table->rowCount(); ++r)
        EXPECT_GE(table->rowHeight(r), table->verticalHeader()->minimumSectionSize()) << "row " << r << " is readable";

    // A shorter answer: the table shrinks to it, nothing of the first read stays.
    answerParameters("ZZ 9\r\nY 1\r\n");
    // "Y 1" drops out because its name has a single letter, so one row remains of two lines.
    view.readParameters();
    EXPECT_EQ(QStringList{"ZZ| 9"}, tableRows(table));
    // The second row existed after the first read; its cell widget must be gone, not just emptied.
    EXPECT_EQ(nullptr, table->cellWidget(1, 0));

    // A failing read keeps the rows but forgets the names.
    answerParameters("", -16);
    // The emitted list is empty although the old row is still shown: rows and names are kept apart
    // when a read fails.
    view.initGuiForSensorType();
    EXPECT_EQ(QStringList{"ZZ| 9"}, tableRows(table));
    EXPECT_TRUE(view.parameterNames().isEmpty());
    EXPECT_TRUE(names.last().at(0).toStringList().isEmpty());

    // A successful empty answer empties the table.
    answerParameters("");
    // The result is 0 here, so the empty text counts as a valid answer and removes the rows that
    // the failure had kept.
    view.readParameters();
    EXPECT_EQ(0, table->rowCount());
}

TEST(ParamTableView, PressingACellFillsTheCommandLineAndAsksForHelp)
{
    struct Case {
        const char* name;
        int sensorType;
        bool addContent;
        int row, column;
        // Pairs of text and append flag. A name replaces the command line, while a value is
        // appended with its leading blank, so "AB" followed by " 1" makes "AB 1".
        QList<QList<QVariant>> lineTexts;
        QStringList helpCommands;
    };
    const Case cases[] = {
        {"name with help", 26, true, 0, 0, {{"AB", false}}, {"HELP AB\r\n"}},
        {"value appends with its blank", 26, true, 0, 1, {{" 1", true}}, {}},
        {"no help for a type without it", 20, true, 0, 0, {{"AB", false}}, {}},
        {"content box off: help only", 26, false, 0, 0, {}, {"HELP AB\r\n"}},
        {"empty cell", 26, true, 5, 0, {}, {}},
    };
    for (const Case& c : cases) {
        FakeNivora::reset();
        TestManagedInstance managed(c.sensorType);
        ParamTableView view(&managed);
        answerParameters("AB 1\r\n");
        view.readParameters();
        view.form()->addCellContentCheckBox->setChecked(c.addContent);
        // The help box is left at its default, checked for type 26 and unchecked for type 20, and
        // the expected help commands depend on it.
        EXPECT_EQ(c.sensorType == 26, view.form()->showAutoHelpCheckBox->isChecked()) << c.name;

        // Both handlers write to this one list, which shows that the command line is filled before
        // the help command goes out.
        QStringList order;
        QList<QList<QVariant>> lineTexts;
        QStringList helps;
        QObject::connect(&view, &ParamTableView::setSensorCmdLineEditText, [&](QString text, bool append) {
            order << "line";
            lineTexts.append({text, append});
        });
        QObject::connect(&view, &ParamTableView::sensorHELPCommand, [&](QString command) {
            order << "help";
            helps << command;
        });
        // Calls the slot directly, which also allows row 5 in a table of one row; such a press
        // must do nothing.
        view.onCellPressed(c.row, c.column);
        EXPECT_EQ(c.lineTexts, lineTexts) << c.name;
        EXPECT_EQ(c.helpCommands, helps) << c.name;
        if (!lineTexts.isEmpty() && !helps.isEmpty()) {
            EXPECT_EQ((QStringList{"line", "help"}), order) << c.name;
        }
    }
}

// The name ends at the first blank, so the value is " <img src=x>". A QLabel guesses by default
// whether its text is rich text and would turn such a value into markup; the fixed plain format
// keeps the sensor's characters visible.
TEST(ParamTableView, SensorTextsAreShownAsTheyAre)
{
    FakeNivora::reset();
    TestManagedInstance managed(26);
    ParamTableView view(&managed);
    answerParameters("<b>AB</b> <img src=x>\r\n");
    view.readParameters();
    auto* label = qobject_cast<QLabel*>(view.form()->sensorParameterTable->cellWidget(0, 1));
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(Qt::PlainText, label->textFormat());
    EXPECT_EQ(" <img src=x>", label->text());
}
