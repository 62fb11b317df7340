#ifndef VSPLITTER_H
#define VSPLITTER_H

#include "animatedcontainers_global.h"

#include <QEasingCurve>
#include <QObject>
#include <QString>
#include <QVector>

class QPushButton;
class QSplitter;
class VSplitterPrivate;

// Closes one pane of a two-pane splitter to a small size and opens it again to a
// remembered share, animated by a time line. Direction 0 leftward, 1 rightward,
// 2 upward, 3 downward; leftward and upward move the first pane.
class ZKQT_ANIMATED_EXPORT VSplitter : public QObject
{
public:
    VSplitter(QSplitter* splitter, QPushButton* button, int closedSize, int openSharePercent, QString imageClosed,
              QString imageOpen, QString toolTipClosed, QString toolTipOpen, int initialSize, int direction,
              const QEasingCurve::Type& closeEasing, const QEasingCurve::Type& openEasing, QVector<int> collapsible);
    ~VSplitter() override;

private:
    Q_DISABLE_COPY(VSplitter)
    friend class BaseAnimation;
    friend class BaseAnimationPrivate;
    VSplitterPrivate* d;
};

#endif // VSPLITTER_H
