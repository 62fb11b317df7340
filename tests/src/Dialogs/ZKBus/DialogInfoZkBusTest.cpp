// The sensor-bus parameter table over the fake driver: rows from the
// configuration description, how a typed value is brought within its row's
// type, limits and length, what the Send button writes, the character codes
// of the interface, and values that must not be sent.
#include "SidebarTestSupport.h"

#include "FakeNivora.h"
#include "Support/ProgramTestSupport.h"
#include "Support/QtPrinters.h"

#include "Dialogs/ZKBus/dialoginfozkbus.h"

#include "General/SharedWidgetManager.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace sidebartest;

namespace {

// Every field is text, since it ends up in the driver's tab-separated description. The member
// order is the column order of a line, and the brace initialisers below depend on it.
struct Param {
    QString id, name, unit, type, min, max, length, value;
};

// Gives one line per parameter: eight fields joined by tabs and ended by "\r\n". A field must not
// hold a tab or a line end itself, and an empty list gives an empty text.
QString description(const std::vector<Param>& params)
{
    QString text;
    for (const Param& p : params)
        text += QStringList{p.id, p.name, p.unit, p.type, p.min, p.max, p.length, p.value}.join('\t') + "\r\n";
    return text;
}

// The text is captured by value because the handler runs later, when the caller's string may be
// gone. Tests call this again to change what the next read of the table finds.
void answerDescription(const QString& text)
{
    FakeNivora::onCommand("Get_ConfigDescription", [text](FakeNivora::Instance& in) {
        in.setText("SA_ConfigDescription", text.toStdString());
        return 0;
    });
}

// Filters the fake driver's command record, so that tests can count parameter writes without the
// reads that surround them.
std::vector<FakeNivora::Command> writes()
{
    std::vector<FakeNivora::Command> out;
    for (const auto& command : FakeNivora::commands())
        if (command.name == "Set_ConfigParameter")
            out.push_back(command);
    return out;
}

struct ZkFixture {
    explicit ZkFixture(int type, const std::vector<Param>& params)
    {
        FakeNivora::reset();
        managed = std::make_unique<TestManagedInstance>(type);
        page = std::make_unique<DialogInfoZkBus>(managed.get(), &widgets, nullptr);
        answerDescription(description(params));
        // The rows come from this call, so the answer has to be registered before it, and the fake
        // has to be reset before that, or the reset could drop the answer.
        page->resume();
    }
    QTableWidget* table() const { return page->form()->table; }
    QString cell(int row, int column) const
    {
        // A cell without an item reads as empty text, so a test for emptiness cannot tell a
        // missing item from a blank one.
        QTableWidgetItem* item = table()->item(row, column);
        return item ? item->text() : QString();
    }
    // The row whose ID column holds id (the table sorts).
    int rowOf(const QString& id) const
    {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (cell(r, DialogInfoZkBus::ColumnId) == id)
                return r;
        return -1;
    }
    QString type(const QString& id, const QString& text)
    {
        // The id must name an existing row, as the item is used without a check. setText reports
        // the change at once, so the text read back is what the page made of the typed one.
        const int row = rowOf(id);
        table()->item(row, DialogInfoZkBus::ColumnNew)->setText(text);
        return cell(row, DialogInfoZkBus::ColumnNew);
    }
    QPushButton* sendButton(int row) const
    {
        return qobject_cast<QPushButton*>(table()->cellWidget(row, DialogInfoZkBus::ColumnSend));
    }

    // Members are destroyed in reverse order: the page goes first, while the managed instance and
    // the widget manager it was given still exist.
    std::unique_ptr<TestManagedInstance> managed;
    SharedWidgetManager widgets;
    std::unique_ptr<DialogInfoZkBus> page;
};

// One row per rule: a plain limit, a list of up to three values, length "0" for a free list,
// missing limits, a minimum above the maximum, and a text of four characters.
const std::vector<Param> kBusParams = {
    {"10", "Limit", "%", "uint8", "0", "100", "1", "50"},  {"11", "Triple", "mm", "float", "-5", "5", "3", "1 2 3"},
    {"12", "Free", "", "double", "-1e9", "1e9", "0", "0"}, {"13", "Empty", "", "int16", "", "", "1", "0"},
    {"14", "Upside", "", "int16", "10", "3", "1", "0"},    {"15", "Label", "", "char", "", "", "4", "ABCD"},
};

}  // namespace

TEST(DialogInfoZkBus, ATypedValueIsBroughtWithinItsRow)
{
    struct Case {
        const char* id;
        const char* typed;
        const char* result;
    };
    // With limits -5 to 5, "9 -9 0.5" becomes "5 -5 0.5", value by value. A fourth value is
    // dropped from a length of 3, but a single one is not padded. Between two blanks lies an empty
    // value, read as 0, so "1  2" gives "1 0 2". Missing limits leave just 0, and with 10 as
    // minimum and 3 as maximum the result is 3.
    const Case cases[] = {
        {"10", "150", "100"},
        {"10", "-4", "0"},
        {"11", "5", "5"},
        {"11", "1 2 3 4", "1 2 3"},
        {"11", "9 -9 0.5", "5 -5 0.5"},
        {"12", "1  2", "1 0 2"},
        {"12", "1.23456789012345", "1.23456789012"},
        {"12", "", "0"},
        {"12", "abc", "0"},
        {"13", "42", "0"},
        {"14", "5", "3"},
        {"15", "ABCDEF", "ABCD"},
    };
    for (const Case& c : cases) {
        ZkFixture f(43, kBusParams);
        ASSERT_TRUE(f.page->isReady());
        if (!*c.typed)
            f.type(c.id, "7");  // emptying needs something to empty
        EXPECT_EQ(QString(c.result), f.type(c.id, c.typed)) << c.id << " " << c.typed;
        EXPECT_NE(nullptr, f.sendButton(f.rowOf(c.id))) << c.id;
    }
}

TEST(DialogInfoZkBus, TheTableShowsTheDescriptionAndOneSendButtonAtATime)
{
    ZkFixture f(43, kBusParams);
    EXPECT_EQ(int(kBusParams.size()), f.table()->rowCount());
    // Ten columns for eight described fields: the newly typed value and the Send button have
    // columns of their own.
    EXPECT_EQ(10, f.table()->columnCount());
    EXPECT_TRUE(f.table()->isColumnHidden(DialogInfoZkBus::ColumnLength));
    const int row = f.rowOf("11");
    EXPECT_EQ("Triple", f.cell(row, DialogInfoZkBus::ColumnName).toStdString());
    EXPECT_EQ("1 2 3", f.cell(row, DialogInfoZkBus::ColumnCurrent).toStdString());
    EXPECT_EQ("mm", f.cell(row, DialogInfoZkBus::ColumnUnit).toStdString());

    f.type("10", "20");
    f.type("11", "1");
    EXPECT_TRUE(f.cell(f.rowOf("10"), DialogInfoZkBus::ColumnNew).isEmpty()) << "the first row's value goes";
    EXPECT_EQ(nullptr, f.sendButton(f.rowOf("10")));
    ASSERT_NE(nullptr, f.sendButton(f.rowOf("11")));

    // Another column only adjusts the headers.
    f.table()->item(f.rowOf("12"), DialogInfoZkBus::ColumnUnit)->setText("x");
    EXPECT_NE(nullptr, f.sendButton(f.rowOf("11")));

    // Send writes the parameter and reads the table again.
    FakeNivora::onCommand("Set_ConfigParameter", [](FakeNivora::Instance&) { return 0; });
    // The new answer must be in place before the click, because the click reads the table again at
    // once: six rows become one.
    answerDescription(description({{"11", "Triple", "mm", "float", "-5", "5", "3", "1"}}));
    f.sendButton(f.rowOf("11"))->click();
    const auto sent = writes();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(11, sent[0].intOf("SP_ParameterID"));
    EXPECT_EQ("1", sent[0].textOf("SP_Value"));
    EXPECT_EQ(1, f.table()->rowCount());
    EXPECT_EQ("1", f.cell(0, DialogInfoZkBus::ColumnCurrent).toStdString());
}

TEST(DialogInfoZkBus, WithoutAReadTableTypingNeitherLimitsNorOffersSend)
{
    ZkFixture f(43, kBusParams);
    // An empty description makes the read fail, yet the old rows stay in the table, which is why
    // row "10" can still be typed into.
    answerDescription(QString());
    f.page->readParameters();
    EXPECT_FALSE(f.page->isReady());
    EXPECT_EQ("150", f.type("10", "150").toStdString());
    EXPECT_EQ(nullptr, f.sendButton(f.rowOf("10")));
}

TEST(DialogInfoZkBus, TheInterfaceKeepsTextsAsCharacterCodes)
{
    // 72 and 105 are "H" and "i"; the 0 ends the text, so the 33 behind it is dropped. The way
    // back puts a comma after each code, the last one included.
    EXPECT_EQ("Hi", DialogInfoZkBus::charCodesToText("72 105 0 33").toStdString());
    EXPECT_EQ("72,105,", DialogInfoZkBus::textToCharCodes("Hi").toStdString());

    // The parameter has the same type "char" and length 4 as row 15 above, but under this sensor
    // type the typed text is not cut to four characters.
    ZkFixture f(34, {{"5", "Name", "", "char", "", "", "4", "72 105 0 33"}});
    EXPECT_EQ("Hi", f.cell(0, DialogInfoZkBus::ColumnCurrent).toStdString());
    EXPECT_EQ("ABCDEF", f.type("5", "ABCDEF").toStdString()) << "the interface takes the whole text";
    FakeNivora::onCommand("Set_ConfigParameter", [](FakeNivora::Instance&) { return 0; });
    f.sendButton(0)->click();
    ASSERT_EQ(1u, writes().size());
    EXPECT_EQ("65,66,67,68,69,70,", writes()[0].textOf("SP_Value"));
}

TEST(DialogInfoZkBus, ValuesThatNameNoParameterOrCannotBeStoredAreNotSent)
{
    struct Case {
        const char* name;
        int type;
        Param param;
        const char* typed;
        const char* message;
    };
    // The euro sign is U+20AC, beyond the highest Latin-1 code 0xFF, so it has no one-byte
    // character code to be written as.
    const Case cases[] = {
        {"ID that is no number", 43, {"x7", "Odd", "", "uint8", "0", "9", "1", "1"}, "3", "is no number"},
        {"character beyond Latin-1", 34, {"5", "Name", "", "char", "", "", "4", "65"}, "A\u20ACB", "cannot store"},
    };
    for (const Case& c : cases) {
        ZkFixture f(c.type, {c.param});
        f.type(c.param.id, c.typed);
        // The button is offered even for these values; the refusal comes with the click, as a
        // message and without a write.
        ASSERT_NE(nullptr, f.sendButton(0)) << c.name;
        MessageCapture messages;
        f.sendButton(0)->click();
        EXPECT_TRUE(writes().empty()) << c.name;
        EXPECT_TRUE(messages.contains(c.message)) << c.name;
    }
}

TEST(DialogInfoZkBus, RenderedPageShowsTheTable)
{
    ZkFixture f(43, kBusParams);
    f.type("10", "150");
    f.page->resize(1000, 360);
    f.page->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Every header text whole, and the columns fill the table's width.
    QHeaderView* header = f.table()->horizontalHeader();
    int total = 0;
    for (int column = 0; column < f.table()->columnCount(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const int text =
            QFontMetrics(header->font()).horizontalAdvance(f.table()->horizontalHeaderItem(column)->text());
        // The margin counts twice, once for each side of the text.
        EXPECT_GE(header->sectionSize(column), text + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin))
            << f.table()->horizontalHeaderItem(column)->text().toStdString();
        total += header->sectionSize(column);
    }
    EXPECT_GE(total, f.table()->viewport()->width() - 1);
    EXPECT_LE(total, f.table()->viewport()->width()) << "no scroll bar while the texts fit";
    const QImage image = f.page->grab().toImage();
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/DialogInfoZkBus.png"));
    // The grabbed image shows the whole page, so the table's rectangle is moved into page
    // coordinates before its ink is counted.
    const QRect table(f.table()->mapTo(f.page.get(), QPoint(0, 0)), f.table()->size());
    EXPECT_GT(inkPixels(image, table), 500);
}
