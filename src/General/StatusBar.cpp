/*
 * Shows one status line made of a message and an optional note, and gathers warnings and errors
 * for a log display. A text is logged first, then competes for the line by severity and age; from
 * warning level up it is also queued, whether or not it was shown, and a timer hands the queue to
 * the display once a second. Changes of message, note, width or progress bar lead to the label
 * being filled again. A separate left part shows the tool mode as a coloured LED with text and
 * widens for data-rate and debug texts.
 */
#include "General/StatusBar.h"

#include "ui_StatusBar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsColorizeEffect>
#include <QPointer>
#include <QPropertyAnimation>

#include <atomic>
#include <chrono>

Q_LOGGING_CATEGORY(lcStatusBar, "Sorvex.StatusBar")

namespace StatusBarDetail {

StatusBar* g_instance = nullptr;
// Null means the steady clock; a function stored here replaces it for the display times compared
// below.
std::atomic<qint64 (*)()> g_clock{nullptr};

// In nanoseconds, so 301 ms: a text that has been up this long gives way to any other, even a less
// severe one.
constexpr qint64 kReplaceAfterNs = 301000000;
constexpr int kMaxPendingEntries = 1500;
constexpr int kStatusSpacerWidth = 10;
// Qt's largest widget size; as a maximum width it lifts the limit that setFixedWidth left behind.
constexpr int kUnlimitedWidth = 16777215;

qint64 steadyNanoseconds()
{
    if (qint64(*clock)() = g_clock.load(std::memory_order_relaxed))
        return clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Logged under the name of the public operation that was called.
void logStatusText(const char* function, const QString& statusText, LogMessageType logType)
{
    const QMessageLogger logger(__FILE__, __LINE__, function);
    switch (logType) {
    case LogStatus:
        // Plain status texts appear in the bar but write nothing to the log output.
        break;
    case LogWarning:
        logger.warning(lcStatusBar()) << statusText;
        break;
    case LogError:
    case LogCritical:
        logger.critical(lcStatusBar()) << statusText;
        break;
    case LogInfo:
    default:
        logger.info(lcStatusBar()) << statusText;
        break;
    }
}

struct ToolStatusLook {
    StatusBar::ToolStatusType bit;
    // Marked for translation here and passed through tr() when shown, so a language change takes
    // effect at the next refresh.
    const char* text;
};

// Highest bit first: the first set one names the mode shown.
const ToolStatusLook kToolStatusLooks[] = {
    {StatusBar::ToolStatusScaleFactor, QT_TRANSLATE_NOOP("StatusBar", "$statusScaleFactorPRK$")},
    {StatusBar::ToolStatusVideoSignals, QT_TRANSLATE_NOOP("StatusBar", "Video signals active")},
    {StatusBar::ToolStatusTriggerSync, QT_TRANSLATE_NOOP("StatusBar", "$statusTriggerSync$")},
    {StatusBar::ToolStatusSync, QT_TRANSLATE_NOOP("StatusBar", "$statusSync$")},
    {StatusBar::ToolStatusTrigger, QT_TRANSLATE_NOOP("StatusBar", "$statusTrigger$")},
    {StatusBar::ToolStatusProtocol, QT_TRANSLATE_NOOP("StatusBar", "$ProtocolActive$")},
};

}  // namespace StatusBarDetail

namespace SBD = StatusBarDetail;

static void initSorvexGeneralResources()
{
    // Q_INIT_RESOURCE declares an external function and so cannot be used inside a namespace,
    // which is why this wrapper stands at file level.
    Q_INIT_RESOURCE(general);
}

StatusBar* StatusBar::instance()
{
    // Built on the first call, and again on a call after destroyInstance. As this creates a
    // widget, the first call belongs in the GUI thread with the application object already
    // present.
    if (!SBD::g_instance)
        SBD::g_instance = new StatusBar();
    return SBD::g_instance;
}

void StatusBar::destroyInstance()
{
    delete SBD::g_instance;
    SBD::g_instance = nullptr;
}

void StatusBar::setClockForTesting(qint64 (*clock)())
{
    SBD::g_clock.store(clock);
}

StatusBar::StatusBar() : QWidget(nullptr), m_clearTimer(this), m_logTimer(this)
{
    initSorvexGeneralResources();
    m_logMessageDisplay = new CLogMessageDisplay(this);
    m_ui = new Ui::StatusBar;
    m_ui->setupUi(this);
    m_ui->statusProgressBar->installEventFilter(this);
    m_ui->logTextWidget->installEventFilter(this);
    m_ui->statusProgressBar->hide();

    auto* effect = new QGraphicsColorizeEffect(m_ui->toolLogButton);
    effect->setColor(QColor(255, 180, 0));
    effect->setStrength(0.0);
    m_ui->toolLogButton->setGraphicsEffect(effect);
    m_blinkAnimation = new QPropertyAnimation(effect, "strength", m_ui->toolLogButton);
    m_blinkAnimation->setDuration(1000);
    m_blinkAnimation->setLoopCount(-1);
    m_blinkAnimation->setKeyValueAt(0.0, 0.0);
    m_blinkAnimation->setKeyValueAt(0.7, 1.0);
    m_blinkAnimation->setKeyValueAt(1.0, 0.0);
    // The button owns the effect and can delete it before the animation is gone; the guarded
    // pointer lets both lambdas below notice that.
    QPointer<QGraphicsColorizeEffect> guardedEffect(effect);
    // stop() ends an endless animation without finished(): the button gets
    // its normal look back on every stop.
    connect(m_blinkAnimation, &QAbstractAnimation::stateChanged, this,
            [guardedEffect](QAbstractAnimation::State state) {
                if (state == QAbstractAnimation::Stopped && guardedEffect)
                    guardedEffect->setStrength(0.0);
            });
    connect(m_blinkAnimation, &QObject::destroyed, [guardedEffect]() {
        if (guardedEffect)
            guardedEffect->deleteLater();
    });
    connect(m_ui->toolLogButton, &QToolButton::clicked, this, &StatusBar::showLogMessageDisplay);

    m_pendingLogEntries.reserve(SBD::kMaxPendingEntries);
    m_clearTimer.setInterval(5000);
    m_clearTimer.setSingleShot(true);
    connect(&m_clearTimer, &QTimer::timeout, this, &StatusBar::clearStatusText);
    m_noteTimer.setSingleShot(true);
    connect(&m_noteTimer, &QTimer::timeout, this, &StatusBar::clearStatusNote);
    // Entries are passed on in batches, so a burst of warnings costs the log display one update
    // per second instead of one per text.
    m_logTimer.setInterval(1000);
    connect(&m_logTimer, &QTimer::timeout, this, &StatusBar::updateStatusLog);
    m_logTimer.start();
    qRegisterMetaType<LogMessageType>("LogMessageType");
    qRegisterMetaType<StatusBar::ToolStatusTypes>("StatusBar::ToolStatusTypes");
}

StatusBar::~StatusBar()
{
    m_logTimer.stop();
    // Stopping runs the state handler, which resets the button while its effect still exists.
    m_blinkAnimation->stop();
    delete m_logMessageDisplay;
    m_logMessageDisplay = nullptr;
    // This frees just the struct of pointers; the widgets it names are children of the bar and are
    // deleted by QWidget's destructor.
    delete m_ui;
    m_ui = nullptr;
    m_pendingLogEntries.clear();
    // Covers a bar deleted by its parent widget instead of destroyInstance: instance() must not
    // return a dangling pointer.
    if (SBD::g_instance == this)
        SBD::g_instance = nullptr;
}

void StatusBar::setStatusWidgetWidth(int width)
{
    m_statusWidgetWidth = width;
    m_ui->statusWidget->setFixedWidth(width);
}

void StatusBar::retranslate()
{
    refreshToolStatus();
    if (m_logMessageDisplay)
        m_logMessageDisplay->retranslateHeader();
}

void StatusBar::setStatusText(const QString& statusText, LogMessageType logType, bool forceOverride, int displayTime)
{
    if (statusText.isEmpty())
        return;
    SBD::logStatusText(Q_FUNC_INFO, statusText, logType);
    showStatusText(statusText, logType, forceOverride, displayTime);
    // Does not depend on the call above: a warning that loses the contest for the line still
    // reaches the log display. The comparison relies on the log types being ordered by severity.
    if (logType >= LogWarning)
        collect(statusText);
}

void StatusBar::setStatusNote(const QString& noteText, LogMessageType logType, int displayTime)
{
    if (noteText.isEmpty())
        return;
    SBD::logStatusText(Q_FUNC_INFO, noteText, logType);
    // A note below warning level, or one arriving while a warning or worse is shown, competes as
    // an ordinary message. Otherwise it is a warning beside a milder message, and the message
    // stays readable next to it.
    if (logType < LogWarning || m_currentMessageType >= LogWarning) {
        showStatusText(noteText, logType, false, displayTime);
    } else {
        // With notes at 0 ms and 100 ms the first stays and the second is just collected; one
        // arriving at 301 ms or later replaces it.
        const qint64 now = SBD::steadyNanoseconds();
        // The first line of a report of several stays in view.
        if (m_noteText.isEmpty() || now - m_noteDisplayTime >= SBD::kReplaceAfterNs) {
            m_noteText = noteText;
            m_noteDisplayTime = now;
            if (displayTime > 0) {
                m_noteTimer.setInterval(displayTime);
                m_noteTimer.start();
            } else {
                m_noteTimer.stop();
            }
            composeStatusText();
        }
    }
    if (logType >= LogWarning)
        collect(noteText);
}

void StatusBar::showStatusText(const QString& statusText, LogMessageType logType, bool forceOverride, int displayTime)
{
    const qint64 now = SBD::steadyNanoseconds();
    const int type = static_cast<int>(logType);
    // Three ways to win the line: the current text is old enough, the new one is more severe, or
    // it is equally severe and forced. After an error at 0 ms, an info at 100 ms is dropped even
    // when forced, while one at 301 ms is shown.
    const bool shown = now - m_lastDisplayTime >= SBD::kReplaceAfterNs || type > m_currentMessageType ||
                       (type == m_currentMessageType && forceOverride);
    if (!shown)
        return;
    m_messageText = statusText;
    if (displayTime > 0) {
        m_clearTimer.setInterval(displayTime);
        m_clearTimer.start();
    } else {
        // Without a positive display time the text stays until replaced or cleared, so a timer
        // left running by the previous message must not end it.
        m_clearTimer.stop();
    }
    m_lastDisplayTime = now;
    m_currentMessageType = type;
    // A warning or worse takes the whole line.
    if (type >= LogWarning) {
        m_noteText.clear();
        m_noteTimer.stop();
    }
    composeStatusText();
}

void StatusBar::composeStatusText()
{
    // With one part empty the sum is simply the other part, without a separator. "Scan running"
    // and "Low signal" together give "Scan running | Low signal".
    if (m_messageText.isEmpty() || m_noteText.isEmpty())
        m_statusText = m_messageText + m_noteText;
    else
        m_statusText = m_messageText + QStringLiteral(" | ") + m_noteText;
    if (m_statusText.isEmpty()) {
        m_ui->statusText->clear();
        m_ui->statusText->setToolTip(QString());
    } else {
        fillStatusLabel();
    }
}

void StatusBar::collect(const QString& statusText)
{
    QString context = tr("$General$");
    QString message = statusText;
    const QLatin1String separator(":: ");
    // The first part becomes the context and the rest is joined again: "Sensor:: Range:: too low"
    // gives context "Sensor" and message "Range:: too low". A text without the separator keeps the
    // general context.
    const QStringList parts = statusText.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() > 1) {
        context = parts.first();
        message = parts.mid(1).join(separator);
    }
    // When the queue is full the oldest entry goes, so the latest reports survive.
    if (m_pendingLogEntries.size() >= SBD::kMaxPendingEntries)
        m_pendingLogEntries.removeFirst();
    m_pendingLogEntries.append({QDateTime::currentDateTime(), context, message.simplified()});

    if (m_blinkAnimation->state() != QAbstractAnimation::Running && m_logMessageDisplay &&
        !m_logMessageDisplay->isLogMessageDisplayVisible()) {
        m_blinkAnimation->start();
        // Starting the animation applies its first key value, 0.0; full strength here makes the
        // colour visible at once instead of fading in.
        if (auto* effect = qobject_cast<QGraphicsColorizeEffect*>(m_ui->toolLogButton->graphicsEffect()))
            effect->setStrength(1.0);
    }
}

void StatusBar::fillStatusLabel()
{
    if (m_statusText.isEmpty())
        return;
    // A text widget 410 wide leaves 400 for the label, or 200 while the progress bar is visible.
    int available = m_ui->logTextWidget->width() - SBD::kStatusSpacerWidth;
    if (m_ui->statusProgressBar->isVisible())
        available /= 2;
    const QString firstLine = m_statusText.section(QLatin1Char('\n'), 0, 0);
    const QString elided = m_ui->statusText->fontMetrics().elidedText(firstLine, Qt::ElideRight, qMax(available, 0));
    // The tooltip carries the full text whenever the label does not, be it shortened or cut after
    // its first line.
    m_ui->statusText->setToolTip(elided == m_statusText ? QString() : m_statusText);
    m_ui->statusText->setText(elided);
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event)
{
    // These events change the room for the label, so the text is shortened anew from the full
    // status text. They are observed, not consumed.
    if ((watched == m_ui->logTextWidget && event->type() == QEvent::Resize) ||
        (watched == m_ui->statusProgressBar &&
         (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)))
        fillStatusLabel();
    return QWidget::eventFilter(watched, event);
}

void StatusBar::withdrawStatusText(const QString& statusText)
{
    // Compares with the message alone, without the note, so a caller takes back its own text and
    // leaves a newer one standing.
    if (!statusText.isEmpty() && statusText == m_messageText)
        clearStatusText();
}

void StatusBar::clearStatusText()
{
    m_messageText.clear();
    // Below any type of 0 or more, so the next message is shown at once without waiting for the
    // 301 ms.
    m_currentMessageType = -1;
    composeStatusText();
}

void StatusBar::clearStatusNote()
{
    m_noteText.clear();
    composeStatusText();
}

void StatusBar::updateStatusLog()
{
    if (m_pendingLogEntries.isEmpty() || !m_logMessageDisplay)
        return;
    m_logMessageDisplay->updateLogMessageDisplay(m_pendingLogEntries);
    m_pendingLogEntries.clear();
    m_pendingLogEntries.reserve(SBD::kMaxPendingEntries);
}

void StatusBar::setProgressBarStatus(int progress, bool showProgress)
{
    QProgressBar* bar = m_ui->statusProgressBar;
    // A negative progress hides the bar. Showing or hiding it also reaches eventFilter, which fits
    // the label to the new space.
    if (progress >= 0) {
        bar->setValue(progress);
        bar->show();
    } else {
        bar->hide();
    }
    bar->setTextVisible(showProgress);
}

void StatusBar::setToolStatus(StatusBar::ToolStatusTypes toolStatus, bool forceOverride)
{
    // Without the override, bits add up: setting Trigger and then Sync keeps both and shows Sync,
    // which stands earlier in the table. Unsetting Sync brings Trigger back into view.
    if (forceOverride)
        m_toolStatus = toolStatus;
    else
        m_toolStatus |= toolStatus;
    refreshToolStatus();
}

void StatusBar::unsetToolStatus(StatusBar::ToolStatusTypes toolStatus)
{
    m_toolStatus &= ~toolStatus;
    refreshToolStatus();
}

void StatusBar::refreshToolStatus()
{
    QString text = tr("$Ready$");
    QColor color(6, 176, 37);
    if (m_toolStatus.testFlag(ToolStatusConnectionLost)) {
        // No mode matters while no value arrives: the loss is what shows.
        text = tr("Connection lost");
        color = QColor(230, 30, 30);
    } else if (m_toolStatus.testFlag(ToolStatusSetupMissing)) {
        text = tr("Raw values, no set-up");
        color = QColor(255, 120, 0);
    } else if (m_toolStatus.testFlag(ToolStatusLoopMaintenance)) {
        text = tr("Loop Maintenance active");
        color = QColor(255, 170, 0);
    } else {
        for (const SBD::ToolStatusLook& look : SBD::kToolStatusLooks) {
            if (m_toolStatus.testFlag(look.bit)) {
                text = tr(look.text);
                color = QColor(255, 255, 70);
                break;
            }
        }
    }
    color.setAlpha(255);
    m_ui->xjqtStatusLed->setColor(color);
    m_ui->labelStatus->setText(text);
    fitStatusWidget();
}

void StatusBar::setSideText(QLabel* label, QLabel* other, const QString& text)
{
    label->setText(text);
    // The fixed page width returns once both labels are empty; while either has text, the maximum
    // is lifted so that the part can grow. A negative stored width means there is none to restore.
    if (text.isEmpty() && other->text().isEmpty()) {
        if (m_statusWidgetWidth >= 0)
            m_ui->statusWidget->setFixedWidth(m_statusWidgetWidth);
    } else {
        m_ui->statusWidget->setMaximumWidth(SBD::kUnlimitedWidth);
    }
    fitStatusWidget();
}

void StatusBar::fitStatusWidget()
{
    // While the data-rate or debug text shows, the left part grows to fit its
    // texts (a long status message must not squeeze them); it never gets
    // narrower than the page column it lines up with.
    if (m_ui->labelDAQFreq->text().isEmpty() && m_ui->labelDebugStatus->text().isEmpty())
        return;
    // The layout caches its size hint, so it is invalidated to measure the text just set.
    m_ui->statusWidget->layout()->invalidate();
    const int needed = m_ui->statusWidget->layout()->sizeHint().width();
    // With a page width of 200, texts needing 260 widen the part to 260, while texts needing 150
    // leave it at 200.
    m_ui->statusWidget->setMinimumWidth(qMax(m_statusWidgetWidth, needed));
}

void StatusBar::setDAQFrequencyText(const QString& daqFreqText)
{
    setSideText(m_ui->labelDAQFreq, m_ui->labelDebugStatus, daqFreqText);
}

void StatusBar::setDebugText(const QString& debugText)
{
    setSideText(m_ui->labelDebugStatus, m_ui->labelDAQFreq, debugText);
}

void StatusBar::showLogMessageDisplay()
{
    if (!m_logMessageDisplay)
        return;
    // Opening the log counts as having noticed the warnings; collect starts the blinking again for
    // a later one that arrives while the display is hidden.
    m_blinkAnimation->stop();
    m_logMessageDisplay->showLogMessageDisplay();
}
