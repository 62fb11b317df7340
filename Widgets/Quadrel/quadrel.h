#ifndef QUADREL_H
#define QUADREL_H

#include "quadrel_global.h"

#include <QScopedPointer>
#include <QVector>
#include <QWidget>

class QAbstractButton;
class QuadrelPrivate;

// A grid of cells in splitters: rows of cells in a vertical splitter, the
// cells of a row in a horizontal one. The layout code says how many rows and
// cells there are; widgets fill the cells in the order they are added. A
// cell's minimise/maximise button enlarges that cell to the whole grid and,
// pressed again, restores the grid. The grid owns the widgets in its cells.
class QUADREL_EXPORT Quadrel : public QWidget
{
    Q_OBJECT

public:
    // Cells per row, top row first.
    enum WidgetLayout {
        Grid2x2 = 0,        // 2 + 2
        TwoStacked = 1,     // 1 + 1
        TwoOverOne = 2,     // 2 + 1
        ThreeInRow = 3,     // 3
        ThreeStacked = 4,   // 1 + 1 + 1
        TwoSideBySide = 5,  // 2
        FourInRow = 6,      // 4
        ThreeOverTwo = 7,   // 3 + 2
        ThreeOverThree = 8, // 3 + 3
        TwoByThreeRows = 9, // 2 + 2 + 2
        FourOverThree = 10, // 4 + 3
        TwoByFourRows = 11, // 2 + 2 + 2 + 2
        FourOverFour = 12,  // 4 + 4
        Grid3x3 = 13        // 3 + 3 + 3
    };
    Q_ENUM(WidgetLayout)

    explicit Quadrel(QWidget* parent = nullptr);
    ~Quadrel() override;

    // Arranges the grid; widgets already added are laid out again in order.
    // equalSizes shares the room evenly between rows and cells.
    void setLayoutWidget(WidgetLayout layout, bool equalSizes = true);
    WidgetLayout layoutWidget() const;
    // Number of cells of a layout code (0 for an unknown code).
    static int cellCount(WidgetLayout layout);

    // Puts the widget into the next cell; widgets beyond the layout's cells
    // join the last row, so none is lost.
    void add_container_widget(QWidget* widget);
    QVector<QWidget*> containerWidgets() const;

    // Button i enlarges cell i and restores the grid when pressed again.
    void setMinimizeMaximizeButtons(const QVector<QAbstractButton*>& buttons);
    template <typename Button>
    void setMinimizeMaximizeButtons(const QVector<Button*>& buttons)
    {
        QVector<QAbstractButton*> list;
        list.reserve(buttons.size());
        for (Button* button : buttons)
            list.append(button);
        setMinimizeMaximizeButtons(list);
    }

    // The enlarged cell, -1 while the whole grid shows.
    int maximizedCell() const;
    void maximizeCell(int index);
    void restoreCells();

signals:
    void maximizedCellChanged(int index);

private:
    QScopedPointer<QuadrelPrivate> d;
};

#endif // QUADREL_H
