#include "quadrel.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// Cells per row of every layout code, top row first.
QVector<int> quadrelRowsOf(Quadrel::WidgetLayout layout)
{
    switch (layout) {
    case Quadrel::Grid2x2:
        return {2, 2};
    case Quadrel::TwoStacked:
        return {1, 1};
    case Quadrel::TwoOverOne:
        return {2, 1};
    case Quadrel::ThreeInRow:
        return {3};
    case Quadrel::ThreeStacked:
        return {1, 1, 1};
    case Quadrel::TwoSideBySide:
        return {2};
    case Quadrel::FourInRow:
        return {4};
    case Quadrel::ThreeOverTwo:
        return {3, 2};
    case Quadrel::ThreeOverThree:
        return {3, 3};
    case Quadrel::TwoByThreeRows:
        return {2, 2, 2};
    case Quadrel::FourOverThree:
        return {4, 3};
    case Quadrel::TwoByFourRows:
        return {2, 2, 2, 2};
    case Quadrel::FourOverFour:
        return {4, 4};
    case Quadrel::Grid3x3:
        return {3, 3, 3};
    }
    return {};
}

} // namespace

class QuadrelPrivate
{
public:
    Quadrel::WidgetLayout layout = Quadrel::Grid2x2;
    QVector<int> rowCells = quadrelRowsOf(Quadrel::Grid2x2);
    QSplitter* rows = nullptr;
    QVector<QSplitter*> rowSplitters;
    QVector<QPointer<QWidget>> cells;
    QVector<QPointer<QAbstractButton>> buttons;
    QVector<QMetaObject::Connection> buttonConnections;
    int maximized = -1;
    QList<int> savedRowSizes;
    QVector<QList<int>> savedCellSizes;

    QSplitter* rowForCell(int index) const
    {
        int first = 0;
        for (int r = 0; r < rowCells.size(); ++r) {
            if (index < first + rowCells[r])
                return rowSplitters.value(r);
            first += rowCells[r];
        }
        return rowSplitters.isEmpty() ? nullptr : rowSplitters.last();
    }

    void equalize()
    {
        if (!rows)
            return;
        rows->setSizes(QVector<int>(rowSplitters.size(), 1000).toList());
        for (QSplitter* row : rowSplitters)
            row->setSizes(QVector<int>(row->count(), 1000).toList());
    }
};

Quadrel::Quadrel(QWidget* parent)
    : QWidget(parent)
    , d(new QuadrelPrivate)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setLayoutWidget(Grid2x2, true);
}

Quadrel::~Quadrel() = default;

int Quadrel::cellCount(WidgetLayout layout)
{
    int count = 0;
    for (int cells : quadrelRowsOf(layout))
        count += cells;
    return count;
}

Quadrel::WidgetLayout Quadrel::layoutWidget() const
{
    return d->layout;
}

void Quadrel::setLayoutWidget(WidgetLayout layout, bool equalSizes)
{
    const QVector<int> rowCells = quadrelRowsOf(layout);
    if (rowCells.isEmpty())
        return;
    restoreCells();
    // Keep the widgets while the splitters are rebuilt.
    for (const QPointer<QWidget>& cell : d->cells) {
        if (cell) {
            cell->hide();
            cell->setParent(this);
        }
    }
    delete d->rows;
    d->rowSplitters.clear();
    d->layout = layout;
    d->rowCells = rowCells;
    d->rows = new QSplitter(Qt::Vertical, this);
    d->rows->setChildrenCollapsible(false);
    for (int r = 0; r < rowCells.size(); ++r) {
        auto* row = new QSplitter(Qt::Horizontal, d->rows);
        row->setChildrenCollapsible(false);
        d->rows->addWidget(row);
        d->rowSplitters.append(row);
    }
    static_cast<QVBoxLayout*>(this->layout())->addWidget(d->rows);

    QVector<QPointer<QWidget>> cells;
    for (const QPointer<QWidget>& cell : d->cells) {
        if (cell)
            cells.append(cell);
    }
    d->cells.clear();
    for (const QPointer<QWidget>& cell : cells)
        add_container_widget(cell);
    if (equalSizes)
        d->equalize();
}

void Quadrel::add_container_widget(QWidget* widget)
{
    if (!widget || d->cells.contains(widget))
        return;
    QSplitter* row = d->rowForCell(d->cells.size());
    if (!row)
        return;
    d->cells.append(widget);
    row->addWidget(widget);
    widget->show();
    if (d->maximized >= 0) {
        widget->hide();
    }
}

QVector<QWidget*> Quadrel::containerWidgets() const
{
    QVector<QWidget*> list;
    for (const QPointer<QWidget>& cell : d->cells) {
        if (cell)
            list.append(cell);
    }
    return list;
}

void Quadrel::setMinimizeMaximizeButtons(const QVector<QAbstractButton*>& buttons)
{
    for (const QMetaObject::Connection& connection : d->buttonConnections)
        disconnect(connection);
    d->buttonConnections.clear();
    d->buttons.clear();
    for (int i = 0; i < buttons.size(); ++i) {
        d->buttons.append(buttons[i]);
        if (!buttons[i])
            continue;
        d->buttonConnections.append(connect(buttons[i], &QAbstractButton::clicked, this, [this, i]() {
            if (d->maximized == i)
                restoreCells();
            else
                maximizeCell(i);
        }));
    }
}

int Quadrel::maximizedCell() const
{
    return d->maximized;
}

void Quadrel::maximizeCell(int index)
{
    if (index < 0 || index >= d->cells.size() || !d->cells[index] || index == d->maximized)
        return;
    if (d->maximized < 0) {
        d->savedRowSizes = d->rows->sizes();
        d->savedCellSizes.clear();
        for (QSplitter* row : d->rowSplitters)
            d->savedCellSizes.append(row->sizes());
    }
    QSplitter* ownRow = d->rowForCell(index);
    for (int i = 0; i < d->cells.size(); ++i) {
        if (d->cells[i])
            d->cells[i]->setVisible(i == index);
    }
    for (QSplitter* row : d->rowSplitters)
        row->setVisible(row == ownRow);
    d->maximized = index;
    for (int i = 0; i < d->buttons.size(); ++i) {
        if (d->buttons[i])
            d->buttons[i]->setProperty("maximized", i == index);
    }
    emit maximizedCellChanged(index);
}

void Quadrel::restoreCells()
{
    if (d->maximized < 0)
        return;
    for (QSplitter* row : d->rowSplitters)
        row->show();
    for (const QPointer<QWidget>& cell : d->cells) {
        if (cell)
            cell->show();
    }
    // The splitters take the shown children in before the sizes go back.
    for (QSplitter* row : d->rowSplitters)
        row->refresh();
    d->rows->refresh();
    if (d->savedRowSizes.size() == d->rows->count())
        d->rows->setSizes(d->savedRowSizes);
    for (int r = 0; r < d->rowSplitters.size() && r < d->savedCellSizes.size(); ++r) {
        if (d->savedCellSizes[r].size() == d->rowSplitters[r]->count())
            d->rowSplitters[r]->setSizes(d->savedCellSizes[r]);
    }
    d->maximized = -1;
    for (const QPointer<QAbstractButton>& button : d->buttons) {
        if (button)
            button->setProperty("maximized", false);
    }
    emit maximizedCellChanged(-1);
}
