// The grid of cells: the layout codes of 2 to 9 cells, enlarging a cell with
// its button and restoring it, and ownership of the cells.
#include "Quadrel/quadrel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A QWidget can only be created while a QApplication exists. googletest calls SetUp before the
// first test and TearDown after the last, so one application serves the whole run.
class QuadrelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QApplication keeps a reference to argc and goes on using argv, so these must live as
        // long as it does; plain locals would end with SetUp. The array ends with a null pointer,
        // as argv does in main.
        static int argc = 1;
        static char name[] = "quadrel-tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication* m_app = nullptr;
};
// The initialiser runs before main, so the environment is registered before the tests start.
// googletest takes ownership of the object and deletes it; the pointer exists only to make the
// call happen.
const auto* const kQuadrelEnv = ::testing::AddGlobalTestEnvironment(new QuadrelEnvironment);

// A cell as the single-value page makes it: a coloured panel with its button.
struct QuadrelCell
{
    QWidget* widget = nullptr;
    QPushButton* button = nullptr;
};

QuadrelCell makeQuadrelCell(int index)
{
    QuadrelCell cell;
    cell.widget = new QWidget;
    cell.widget->setAutoFillBackground(true);
    QPalette palette = cell.widget->palette();
    // Steps of 40 degrees give nine distinct hues: index 3 gives 120, index 8 gives 320, and index
    // 9 would wrap back to 0. Nine is also the largest grid tested.
    palette.setColor(QPalette::Window, QColor::fromHsv((index * 40) % 360, 90, 230));
    cell.widget->setPalette(palette);
    auto* layout = new QVBoxLayout(cell.widget);
    layout->addWidget(new QLabel(QStringLiteral("Channel %1").arg(index + 1)));
    cell.button = new QPushButton(QStringLiteral("[]"));
    cell.button->setFixedSize(22, 22);
    layout->addWidget(cell.button, 0, Qt::AlignRight);
    return cell;
}

struct QuadrelGrid
{
    Quadrel grid;
    // Plain pointers for the checks. The widgets belong to the grid once they are added, so
    // nothing here deletes them.
    QVector<QuadrelCell> cells;

    QuadrelGrid(Quadrel::WidgetLayout code, int count)
    {
        grid.setLayoutWidget(code, true);
        QVector<QPushButton*> buttons;
        for (int i = 0; i < count; ++i) {
            cells.append(makeQuadrelCell(i));
            grid.add_container_widget(cells.last().widget);
            buttons.append(cells.last().button);
        }
        // The buttons go in the same order as the cells, so button i belongs to cell i. The
        // enlarging test clicks button 3 and expects cell 3.
        grid.setMinimizeMaximizeButtons(buttons);
        grid.setAutoFillBackground(true);
        grid.setContentsMargins(5, 5, 5, 5);
        grid.resize(480, 360);
        grid.show();
        // Cell rectangles mean something only after the layout has run, which needs the window on
        // screen and its pending events handled.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
        QApplication::processEvents();
    }
    // Mapped to the grid's coordinates whatever parents lie between, so that cells can be compared
    // with each other and with grid.rect().
    QRect cellRect(int i) const { return QRect(cells[i].widget->mapTo(&grid, QPoint(0, 0)), cells[i].widget->size()); }
    void save(const QString& name)
    {
        QDir().mkpath(QStringLiteral(QUADREL_ARTIFACT_DIR));
        grid.grab().save(QStringLiteral(QUADREL_ARTIFACT_DIR "/") + name);
    }
};

TEST(Quadrel, LayoutCodesGiveEveryDisplayItsOwnCell)
{
    const struct
    {
        int cells;
        Quadrel::WidgetLayout code;
        int rows;
    } cases[] = {
        {2, Quadrel::WidgetLayout(5), 1},  {3, Quadrel::WidgetLayout(2), 2},  {4, Quadrel::WidgetLayout(0), 2},
        {5, Quadrel::WidgetLayout(7), 2},  {6, Quadrel::WidgetLayout(8), 2},  {7, Quadrel::WidgetLayout(10), 2},
        {8, Quadrel::WidgetLayout(12), 2}, {9, Quadrel::WidgetLayout(13), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        EXPECT_EQ(Quadrel::cellCount(c.code), c.cells);
        QuadrelGrid g(c.code, c.cells);
        // Cells of one row share their top edge, so the number of distinct tops is the number of
        // rows. Five cells with code 7 must leave two values here.
        QSet<int> tops;
        for (int i = 0; i < c.cells; ++i) {
            const QRect r = g.cellRect(i);
            EXPECT_TRUE(g.cells[i].widget->isVisible());
            EXPECT_TRUE(g.grid.rect().contains(r));
            EXPECT_GT(r.width(), 40);
            EXPECT_GT(r.height(), 40);
            tops.insert(r.top());
            // Comparing with earlier cells only tests each pair once, which makes 36 pairs for
            // nine cells.
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(g.cellRect(j))) << i << " overlaps " << j;
        }
        EXPECT_EQ(tops.size(), c.rows);
        if (c.cells == 2 || c.cells == 5 || c.cells == 9)
            g.save(QStringLiteral("quadrel-%1.png").arg(c.cells));
    }
}

TEST(Quadrel, ButtonEnlargesItsCellAndRestoresTheGrid)
{
    QuadrelGrid g(Quadrel::WidgetLayout(7), 5);
    // Kept to show that restoring brings back the exact rectangle, not merely a visible cell.
    const QRect before = g.cellRect(3);
    QTest::mouseClick(g.cells[3].button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(g.grid.maximizedCell(), 3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.cells[i].widget->isVisible(), i == 3);
    const QRect enlarged = g.cellRect(3);
    // At a width of 480 the cell must be wider than 460. The two margins of 5 take 10, which
    // leaves 10 pixels for frames or spacing.
    EXPECT_GT(enlarged.width(), g.grid.width() - 20);
    EXPECT_GT(enlarged.height(), g.grid.height() - 20);
    g.save(QStringLiteral("quadrel-5-enlarged.png"));

    QTest::mouseClick(g.cells[3].button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(g.grid.maximizedCell(), -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(g.cells[i].widget->isVisible());
    EXPECT_EQ(g.cellRect(3), before);

    // Another cell's button while one is enlarged switches to that cell.
    g.grid.maximizeCell(0);
    // The grid is enlarged by the call and not by a button, so the click has to act on the grid's
    // current state: button 4 must switch, not restore.
    QTest::mouseClick(g.cells[4].button, Qt::LeftButton);
    EXPECT_EQ(g.grid.maximizedCell(), 4);
    EXPECT_FALSE(g.cells[0].widget->isVisible());
}

TEST(Quadrel, OwnsItsCellsAndKeepsThemAcrossANewLayout)
{
    // QPointer turns null when its widget is destroyed, so these can be read after the grid has
    // gone out of scope.
    QPointer<QWidget> first;
    QPointer<QWidget> last;
    {
        QuadrelGrid g(Quadrel::WidgetLayout(0), 4);
        first = g.cells.first().widget;
        last = g.cells.last().widget;
        // The layout changes while four cells are present, one more than code 3 has places for.
        g.grid.setLayoutWidget(Quadrel::WidgetLayout(3), true);
        QApplication::processEvents();
        // Three cells in one row; the fourth joins that row rather than being lost.
        EXPECT_EQ(g.grid.containerWidgets().size(), 4);
        EXPECT_TRUE(g.grid.isAncestorOf(last));
        // An equal top edge shows that the surplus cell sits in the same row as the first.
        EXPECT_EQ(g.cellRect(3).top(), g.cellRect(0).top());
        EXPECT_TRUE(last->isVisible());
    }
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(last.isNull());
}

} // namespace
