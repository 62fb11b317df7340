/*
 * Filters wheel events by timing: one on the scroll area's viewport restarts a clock, and for a
 * short time after it wheel events sent to the controls are swallowed. Only controls that exist at
 * construction are covered.
 */
#include "scrollareactrl.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>

namespace zkqt_scrollguard {
const qint64 kGuardMs = 750;
}

ScrollAreaCtrl::ScrollAreaCtrl(QScrollArea* scrollArea)
    : QObject(nullptr)
    , m_scrollArea(scrollArea)
{
    if (!scrollArea)
        return;
    for (QComboBox* c : scrollArea->findChildren<QComboBox*>())
        c->installEventFilter(this);
    for (QSlider* c : scrollArea->findChildren<QSlider*>())
        c->installEventFilter(this);
    for (QSpinBox* c : scrollArea->findChildren<QSpinBox*>())
        c->installEventFilter(this);
    // QDoubleSpinBox does not derive from QSpinBox, so the search above misses it.
    for (QDoubleSpinBox* c : scrollArea->findChildren<QDoubleSpinBox*>())
        c->installEventFilter(this);
    if (scrollArea->viewport())
        scrollArea->viewport()->installEventFilter(this);
}

bool ScrollAreaCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    if (m_scrollArea && watched == m_scrollArea->viewport()) {
        m_lastViewportWheel.restart();
        return false;
    }
    // Before the page was ever scrolled a control takes its wheel events as usual.
    if (!m_lastViewportWheel.isValid())
        return false;
    // A control's wheel event 300 ms after the last viewport one is swallowed; after 900 ms it
    // goes through.
    return m_lastViewportWheel.elapsed() < zkqt_scrollguard::kGuardMs;
}
