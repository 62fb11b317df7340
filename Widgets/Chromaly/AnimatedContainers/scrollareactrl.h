#ifndef SCROLLAREACTRL_H
#define SCROLLAREACTRL_H

#include "animatedcontainers_global.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QScrollArea;

// Keeps wheel scrolling of a page from changing the combo boxes, sliders and spin
// boxes that pass under the pointer: for a short while after the viewport got a
// wheel event those controls do not see wheel events.
class ZKQT_ANIMATED_EXPORT ScrollAreaCtrl : public QObject
{
    Q_OBJECT

public:
    explicit ScrollAreaCtrl(QScrollArea* scrollArea);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QScrollArea> m_scrollArea;
    QElapsedTimer m_lastViewportWheel;
};

#endif // SCROLLAREACTRL_H
