// The status log window: batches, repetitions, the row limit, copy and cut.
#include "General/CLogMessageDisplay.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class LogWindowTest : public ::testing::Test {
protected:
    LogWindowTest() : m_display(&m_parent) { m_table = m_parent.findChild<QTableWidget*>("logMessageDisplayTable"); }

    static CLogMessageType record(const QString& context, const QString& message,
                                  const QDateTime& time = QDateTime::currentDateTime())
    {
        return {time, context, message};
    }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = m_table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    QStringList messages() const
    {
        QStringList list;
        for (int row = 0; row < m_table->rowCount(); ++row)
            list << cell(row, 3);
        return list;
    }
    void invoke(const char* slot) { ASSERT_TRUE(QMetaObject::invokeMethod(&m_display, slot)); }
    void select(int top, int bottom) { m_table->setRangeSelected(QTableWidgetSelectionRange(top, 0, bottom, 3), true); }

    QWidget m_parent;
    CLogMessageDisplay m_display;
    QTableWidget* m_table = nullptr;
};

TEST_F(LogWindowTest, TheWindowAndItsTable)
{
    ASSERT_NE(nullptr, m_table);
    auto* dialog = m_parent.findChild<QDialog*>();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("Status Log", dialog->windowTitle());
    EXPECT_EQ(QSize(800, 400), dialog->size());
    EXPECT_EQ(QSize(500, 300), dialog->minimumSize());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(m_display.isLogMessageDisplayVisible());
    EXPECT_EQ(4, m_table->columnCount());
    EXPECT_EQ("$Time$", m_table->horizontalHeaderItem(0)->text());
    EXPECT_EQ("$Count$", m_table->horizontalHeaderItem(1)->text());
    EXPECT_EQ("Context", m_table->horizontalHeaderItem(2)->text());
    EXPECT_EQ("$Message$", m_table->horizontalHeaderItem(3)->text());
    EXPECT_EQ("logMessageDisplayTableHeader", m_table->horizontalHeader()->objectName());
}

TEST_F(LogWindowTest, ABurstBecomesItsFirstAndLastRecordAndANotice)
{
    QList<CLogMessageType> hundred;
    for (int i = 1; i <= 100; ++i)
        hundred << record("Ctx", QStringLiteral("distinct %1").arg(QChar('A' + i % 26)) + QString(i / 26, 'x'));
    m_display.updateLogMessageDisplay(hundred);
    EXPECT_EQ(100, m_table->rowCount()) << "exactly 100 are shown in full";

    QList<CLogMessageType> burst;
    for (int i = 1; i <= 250; ++i)
        burst << record("Burst", QStringLiteral("record %1").arg(QString(i, 'r')));
    m_display.updateLogMessageDisplay(burst);
    ASSERT_EQ(100, m_table->rowCount());
    EXPECT_EQ(burst.first().message, cell(97, 3));
    EXPECT_EQ(burst.last().message, cell(98, 3));
    EXPECT_EQ("Ignoring 248 messages!", cell(99, 3));
    EXPECT_EQ("$General$", cell(99, 2));
    EXPECT_EQ("1", cell(99, 1));
}

TEST_F(LogWindowTest, RepetitionsRaiseTheCountAndKeepTheFirstTime)
{
    const QDateTime first(QDate(2024, 1, 15), QTime(12, 0, 5, 123));
    const QDateTime latest(QDate(2024, 1, 15), QTime(12, 0, 9, 456));
    m_display.updateLogMessageDisplay({record("Sensor", "Timeout after 5 ms", first)});
    m_display.updateLogMessageDisplay({record("Other", "Timeout after 5 ms", first)});
    m_display.updateLogMessageDisplay({record("Sensor", "TIMEOUT after 12 ms", latest)});
    ASSERT_EQ(2, m_table->rowCount());
    EXPECT_EQ("15.01.24 12:00:05.123\r\n...\r\n15.01.24 12:00:09.456", cell(0, 0));
    EXPECT_EQ("2", cell(0, 1));
    EXPECT_EQ("TIMEOUT after 12 ms", cell(0, 3));
    EXPECT_EQ("1", cell(1, 1)) << "another context is another message";

    m_display.updateLogMessageDisplay({record("sensor", "timeout after 7 ms", latest.addSecs(1))});
    EXPECT_EQ("3", cell(0, 1));
    EXPECT_EQ("15.01.24 12:00:05.123\r\n...\r\n15.01.24 12:00:10.456", cell(0, 0));
}

TEST_F(LogWindowTest, AFullTableLosesItsOldestRow)
{
    QList<CLogMessageType> batch;
    for (int i = 0; i < 100; ++i)
        batch << record("Ctx", QStringLiteral("message %1").arg(QString(i + 1, 'm')));
    m_display.updateLogMessageDisplay(batch);
    m_display.updateLogMessageDisplay({record("Ctx", "the 101st")});
    ASSERT_EQ(100, m_table->rowCount());
    EXPECT_EQ(batch[1].message, cell(0, 3));
    EXPECT_EQ("the 101st", cell(99, 3));

    // The dropped message comes back as a new row; a kept one still counts up.
    m_display.updateLogMessageDisplay({record("Ctx", batch[0].message)});
    EXPECT_EQ(batch[0].message, cell(99, 3));
    EXPECT_EQ("1", cell(99, 1));
    m_display.updateLogMessageDisplay({record("Ctx", batch[50].message)});
    EXPECT_EQ(100, m_table->rowCount());
    EXPECT_EQ(batch[50].message, cell(48, 3));
    EXPECT_EQ("2", cell(48, 1));
}

TEST_F(LogWindowTest, CutAndClearKeepTheRepetitionsPointingAtTheirRows)
{
    m_display.updateLogMessageDisplay(
        {record("A", "first"), record("A", "second"), record("A", "third"), record("A", "fourth")});
    m_display.showLogMessageDisplay();
    EXPECT_TRUE(m_display.isLogMessageDisplayVisible());

    select(1, 1);
    invoke("cutLogMessageDisplay");
    EXPECT_EQ(QStringList({"first", "third", "fourth"}), messages());
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith("\t1\tA\tsecond\n"));

    m_display.updateLogMessageDisplay({record("A", "fourth")});
    EXPECT_EQ("2", cell(2, 1));
    EXPECT_EQ("1", cell(1, 1));
    m_display.updateLogMessageDisplay({record("A", "second")});
    EXPECT_EQ(QStringList({"first", "third", "fourth", "second"}), messages());

    // Two separate ranges: copy takes the first, cut removes both.
    m_table->clearSelection();
    QApplication::clipboard()->setText("untouched");
    invoke("copyLogMessageDisplay");
    EXPECT_EQ("untouched", QApplication::clipboard()->text()) << "nothing selected";
    select(0, 0);
    select(2, 3);
    invoke("copyLogMessageDisplay");
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith("\tA\tfirst\n"));
    EXPECT_EQ(1, QApplication::clipboard()->text().count('\n'));
    invoke("cutLogMessageDisplay");
    EXPECT_EQ(QStringList({"third"}), messages());
    m_display.updateLogMessageDisplay({record("A", "third")});
    EXPECT_EQ("2", cell(0, 1));

    invoke("clearLogMessageDisplay");
    EXPECT_EQ(0, m_table->rowCount());
    m_display.updateLogMessageDisplay({record("A", "third")});
    EXPECT_EQ("1", cell(0, 1));
}

TEST_F(LogWindowTest, ClosingKeepsTheRowsAndTheGeometry)
{
    m_display.updateLogMessageDisplay({record("A", "kept")});
    m_display.showLogMessageDisplay();
    auto* dialog = m_parent.findChild<QDialog*>();
    dialog->setGeometry(120, 140, 640, 360);
    const QRect geometry = dialog->geometry();
    dialog->reject();
    EXPECT_FALSE(m_display.isLogMessageDisplayVisible());
    EXPECT_EQ(1, m_table->rowCount());
    m_display.showLogMessageDisplay();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(geometry, dialog->geometry());

    // Closed, the window's menu actions do nothing.
    dialog->reject();
    invoke("clearLogMessageDisplay");
    EXPECT_EQ(1, m_table->rowCount());
}

TEST_F(LogWindowTest, TheQueuedSignalDeliversABatch)
{
    emit m_display.updateLogMessageDisplaySignal({record("Q", "queued")});
    EXPECT_EQ(0, m_table->rowCount());
    QCoreApplication::processEvents();
    ASSERT_EQ(1, m_table->rowCount());
    EXPECT_EQ("queued", cell(0, 3));
}

}  // namespace
