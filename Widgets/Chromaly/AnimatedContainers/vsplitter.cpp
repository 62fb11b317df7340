/*
 * Slides one pane of a splitter between a small closed size and a share of the total, driven by a
 * QTimeLine whose frame number is the pane's share in thousandths. A button click enters toggle(),
 * which sets the frame range; each new frame goes to onFrameChanged(), which sets both pane sizes
 * and refreshes the button. Dragging the handle goes to onSplitterMoved(), which records the share
 * the next opening aims for. Sizes are read back from the splitter each time, so drags and
 * animation work from the same state.
 */
#include "vsplitter.h"
#include "imagebuttonstylesheet.h"
#include "vsplitter_p.h"

#include <QtMath>

VSplitterPrivate::VSplitterPrivate()
    : QObject(nullptr)
    , timeLine(new QTimeLine(800))
{
}

VSplitterPrivate::~VSplitterPrivate()
{
    delete timeLine;
}

// Fails for a destroyed splitter or fewer than two panes; total covers the first two panes only.
bool VSplitterPrivate::paneSizes(QList<int>& sizes, int& pane, int& total) const
{
    if (!splitter)
        return false;
    sizes = splitter->sizes();
    if (sizes.size() < 2)
        return false;
    total = sizes.at(0) + sizes.at(1);
    pane = paneFirst ? sizes.at(0) : sizes.at(1);
    return true;
}

void VSplitterPrivate::toggle()
{
    QList<int> sizes;
    int pane = 0, total = 0;
    if (!paneSizes(sizes, pane, total) || total <= 0)
        return;

    // Clicks are not blocked: a click during a run turns it round from where it is.
    timeLine->stop();
    if (pane > closedSize) {
        // With 240 of 800 pixels open and a closed size of 20, the frames run from 300 down to 25.
        const int startFrame = qRound(double(pane) / total * 1000.0);
        endFrame = qRound(double(closedSize) / total * 1000.0);
        timeLine->setFrameRange(startFrame, endFrame);
        closing = true;
        timeLine->setEasingCurve(QEasingCurve(closeEasing));
    } else {
        // A remembered share of 30 percent becomes end frame 300.
        timeLine->setFrameRange(0, openShare * 10);
        endFrame = openShare * 10;
        closing = false;
        timeLine->setEasingCurve(QEasingCurve(openEasing));
    }
    timeLine->setUpdateInterval(1);
    timeLine->start();
}

void VSplitterPrivate::onFrameChanged(int frame)
{
    QList<int> sizes;
    int pane = 0, total = 0;
    if (!paneSizes(sizes, pane, total))
        return;

    int paneSize, otherSize;
    // The last closing frame uses the exact closed size, because rounding could miss it: with a
    // total of 3000 and a closed size of 20, frame 7 would give 21, which still counts as open.
    if (frame != endFrame || !closing) {
        paneSize = qRound(frame / 1000.0 * total);
        otherSize = qRound((1000 - frame) / 1000.0 * total);
    } else {
        paneSize = closedSize;
        otherSize = total - closedSize;
    }
    sizes[paneFirst ? 0 : 1] = paneSize;
    sizes[paneFirst ? 1 : 0] = otherSize;
    splitter->setSizes(sizes);
    updateButton(-1, -1);
}

// Ignores its arguments and reads the sizes instead. An empty style sheet or tooltip leaves the
// button's present one in place.
void VSplitterPrivate::updateButton(int, int)
{
    QList<int> sizes;
    int pane = 0, total = 0;
    if (!button || !paneSizes(sizes, pane, total))
        return;
    if (pane > closedSize) {
        if (!styleSheetOpen.isEmpty())
            button->setStyleSheet(styleSheetOpen);
        if (!toolTipOpen.isEmpty())
            button->setToolTip(toolTipOpen);
    } else {
        if (!styleSheetClosed.isEmpty())
            button->setStyleSheet(styleSheetClosed);
        if (!toolTipClosed.isEmpty())
            button->setToolTip(toolTipClosed);
    }
}

void VSplitterPrivate::onSplitterMoved(int, int)
{
    updateButton(-1, -1);
    QList<int> sizes;
    int pane = 0, total = 0;
    if (!paneSizes(sizes, pane, total) || total <= 0)
        return;
    // Reached by moving the handle, not by the animation, as setSizes() does not emit
    // splitterMoved. A share under 6 percent is not remembered: a drag to 4 percent restores the
    // default.
    openShare = qRound(double(pane) / total * 100.0);
    if (openShare < 6)
        openShare = defaultOpenShare;
}

// Does its work once. The flag is cleared even if the splitter has no size yet, so call it after
// layout. A negative initialSize stands for the closed size.
void VSplitterPrivate::applyInitialSizes()
{
    if (!initialSizesPending)
        return;
    const int size = initialSize >= 0 ? initialSize : closedSize;
    QList<int> sizes;
    int pane = 0, total = 0;
    if (paneSizes(sizes, pane, total) && total >= 1) {
        const QList<int> two = paneFirst ? QList<int>{size, total - size} : QList<int>{total - size, size};
        splitter->setSizes(two);
    }
    if (splitter) {
        const int count = splitter->count();
        // Entry 0 forbids collapsing, 1 allows it and other values leave the pane as it is. With
        // fewer than two entries only pane 0 is made collapsible.
        if (collapsible.size() >= 2) {
            for (int i = 0; i < 2 && i < count; ++i) {
                if (collapsible.at(i) == 0)
                    splitter->setCollapsible(i, false);
                else if (collapsible.at(i) == 1)
                    splitter->setCollapsible(i, true);
            }
        } else if (count > 0) {
            splitter->setCollapsible(0, true);
        }
    }
    initialSizesPending = 0;
}

// ---------------------------------------------------------------------------

VSplitter::VSplitter(QSplitter* splitter, QPushButton* button, int closedSize, int openSharePercent,
                     QString imageClosed, QString imageOpen, QString toolTipClosed, QString toolTipOpen,
                     int initialSize, int direction, const QEasingCurve::Type& closeEasing,
                     const QEasingCurve::Type& openEasing, QVector<int> collapsible)
    : QObject(nullptr)
    , d(new VSplitterPrivate)
{
    d->q = this;
    d->splitter = splitter;
    d->button = button;
    d->closedSize = closedSize;
    d->initialSize = initialSize;
    d->direction = direction;
    d->closeEasing = closeEasing;
    d->openEasing = openEasing;
    d->collapsible = collapsible;
    d->openShare = openSharePercent;
    d->defaultOpenShare = openSharePercent;
    d->styleSheetClosed = imageButtonStyleSheet(imageClosed);
    d->styleSheetOpen = imageButtonStyleSheet(imageOpen);
    d->toolTipClosed = toolTipClosed;
    d->toolTipOpen = toolTipOpen;
    d->paneFirst = direction == 0 || direction == 2;

    if (button)
        QObject::connect(button, &QPushButton::clicked, d, &VSplitterPrivate::toggle);
    QObject::connect(d->timeLine, &QTimeLine::frameChanged, d, &VSplitterPrivate::onFrameChanged);
    if (splitter)
        QObject::connect(splitter, &QSplitter::splitterMoved, d, &VSplitterPrivate::onSplitterMoved);
}

VSplitter::~VSplitter()
{
    delete d;
}
