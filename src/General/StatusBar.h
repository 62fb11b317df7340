// StatusBar: the one status line of the main window. From left to right: the
// status LED with the tool-status text (the special acquisition modes that
// are active), the data-rate and debug texts, the current status message
// (elided, whole in its tool tip), a progress bar and the button that opens
// the status log window, which blinks while unseen warnings wait there.
//
// Every message carries a LogMessageType: it decides the log level, the
// display priority (a message within 301 ms of the shown one replaces it
// only with a higher type, or an equal one when forced) and whether it is
// collected for the status log window (warnings and above, handed over once
// a second, at most 1500 waiting).
//
// GUI thread only: other threads reach it through signals connected queued to
// setStatusText (LogMessageType is registered for that).
#pragma once

#include "General/CLogMessageDisplay.h"
#include "General/LogMessageType.h"

#include <QFlags>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QTimer>
#include <QWidget>

class QPropertyAnimation;

namespace Ui {
class StatusBar;
}

Q_DECLARE_LOGGING_CATEGORY(lcStatusBar)

class StatusBar : public QWidget {
    Q_OBJECT

public:
    enum ToolStatusType {
        ToolStatusReady = 0x01,
        ToolStatusProtocol = 0x02,
        ToolStatusTrigger = 0x04,
        ToolStatusSync = 0x08,
        ToolStatusTriggerSync = 0x10,
        ToolStatusVideoSignals = 0x20,
        ToolStatusScaleFactor = 0x40,
        ToolStatusLoopMaintenance = 0x80,
        // The sensor stopped answering while acquisition ran; cleared by
        // samples arriving again or by the reset at disconnecting.
        ToolStatusConnectionLost = 0x100,
        // The sensor was opened without its set-up: its values are raw.
        ToolStatusSetupMissing = 0x200,
    };
    Q_DECLARE_FLAGS(ToolStatusTypes, ToolStatusType)
    Q_FLAG(ToolStatusTypes)

    // The one status bar, built (without parent) on the first call.
    static StatusBar* instance();
    static void destroyInstance();

    void setStatusWidgetWidth(int width);
    void retranslate();

    ToolStatusTypes toolStatus() const { return m_toolStatus; }
    // The full text on display (the message and a note beside it); empty
    // when none.
    const QString& statusText() const { return m_statusText; }
    // Whether text is the message on display, a note beside it or not.
    bool showsMessage(const QString& text) const { return !text.isEmpty() && text == m_messageText; }
    int currentMessageType() const { return m_currentMessageType; }
    CLogMessageDisplay* logMessageDisplay() const { return m_logMessageDisplay; }

    // The monotonic clock of the 301 ms rule, in ns; tests set their own
    // (nullptr restores the steady clock).
    static void setClockForTesting(qint64 (*clock)());

public slots:
    // Clears the message on display when it is this text (a state that
    // has ended takes its own lasting message back, and only that).
    void withdrawStatusText(const QString& statusText);
    void setStatusText(const QString& statusText, LogMessageType logType, bool forceOverride = false,
                       int displayTime = 5000);
    // A warning that is to hide no result: beside an information or status
    // message it is shown after it in the same line, and such a message that
    // comes while it is shown keeps it there; a warning or worse on display
    // meets it as an ordinary message. Within 301 ms of a note shown the
    // next is only logged and collected.
    void setStatusNote(const QString& noteText, LogMessageType logType, int displayTime = 5000);
    void setProgressBarStatus(int progress, bool showProgress = false);
    void setToolStatus(StatusBar::ToolStatusTypes toolStatus, bool forceOverride = false);
    void unsetToolStatus(StatusBar::ToolStatusTypes toolStatus);
    void setDAQFrequencyText(const QString& daqFreqText);
    void setDebugText(const QString& debugText);
    void showLogMessageDisplay();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void clearStatusText();
    void clearStatusNote();
    void updateStatusLog();

private:
    StatusBar();
    ~StatusBar() override;

    void showStatusText(const QString& statusText, LogMessageType logType, bool forceOverride, int displayTime);
    // The message and the note beside it, as one line.
    void composeStatusText();
    void fillStatusLabel();
    void refreshToolStatus();
    void setSideText(class QLabel* label, class QLabel* other, const QString& text);
    void fitStatusWidget();
    void collect(const QString& statusText);

    Ui::StatusBar* m_ui = nullptr;
    CLogMessageDisplay* m_logMessageDisplay = nullptr;
    QPropertyAnimation* m_blinkAnimation = nullptr;
    qint64 m_lastDisplayTime = 0;
    ToolStatusTypes m_toolStatus = ToolStatusReady;
    int m_currentMessageType = -1;
    QTimer m_clearTimer;
    QTimer m_logTimer;
    QTimer m_noteTimer;
    QList<CLogMessageType> m_pendingLogEntries;
    QString m_statusText;
    QString m_messageText;
    QString m_noteText;
    qint64 m_noteDisplayTime = 0;
    int m_statusWidgetWidth = -1;  // unset until the main window sets it
};

Q_DECLARE_OPERATORS_FOR_FLAGS(StatusBar::ToolStatusTypes)
