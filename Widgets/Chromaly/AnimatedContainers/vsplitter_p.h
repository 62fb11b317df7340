/*
 * Keeps the state of one splitter animation: the VSplitter constructor writes the settings, while
 * openShare, endFrame and closing change as the user drags or clicks.
 */
#ifndef VSPLITTER_P_H
#define VSPLITTER_P_H

#include "vsplitter.h"

#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTimeLine>

class Q_DECL_HIDDEN VSplitterPrivate : public QObject
{
    Q_OBJECT

public:
    VSplitterPrivate();
    ~VSplitterPrivate() override;

    void toggle();
    void onFrameChanged(int frame);
    void onSplitterMoved(int pos, int index);
    void applyInitialSizes();
    void updateButton(int pos, int index);

    VSplitter* q = nullptr;
    // Nonzero until applyInitialSizes() has run.
    int initialSizesPending = 1;
    QTimeLine* timeLine = nullptr;
    QPointer<QSplitter> splitter;
    QPointer<QPushButton> button;
    int closedSize = 0;
    int initialSize = 0;
    // Target of the current run in thousandths of the total, unlike openShare, which is in
    // percent.
    int endFrame = 0;
    bool closing = false;
    int openShare = 0;
    int defaultOpenShare = 0;
    QString styleSheetClosed;
    QString styleSheetOpen;
    QString toolTipClosed;
    QString toolTipOpen;
    // True when the pane that closes is the one at index 0.
    bool paneFirst = false;
    QVector<int> collapsible;
    int direction = 0;
    QEasingCurve::Type closeEasing = QEasingCurve::Linear;
    QEasingCurve::Type openEasing = QEasingCurve::Linear;

private:
    bool paneSizes(QList<int>& sizes, int& pane, int& total) const;
};

#endif // VSPLITTER_P_H
