/*
 * Folds batches of log records into a four-column table in a non-modal window. A batch enters
 * through updateLogMessageDisplay(), directly or by the queued signal, and goes record by record
 * to showRecord(), which updates a known row or appends a new one. m_repetitionIndex maps a
 * repetition key to the row that shows it, so code that inserts or removes rows has to adjust it
 * in the same step. The context menu slots do nothing while the window is hidden, whereas records
 * are still taken in.
 */
#include "General/CLogMessageDisplay.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace LogMessageDisplayDetail {

constexpr int kMaxRows = 100;
constexpr int kMaxRecordsPerUpdate = 100;
const QString kTimeFormat = QStringLiteral("dd.MM.yy hh:mm:ss.zzz");
// Stands between the first and the latest time of a repeated message. showRecord() also searches
// for it to find where the first time ends, so kTimeFormat must not produce it.
const QString kRepeatSeparator = QStringLiteral("\r\n...\r\n");

// The values are column numbers and have to match the order of the labels in retranslateHeader()
// and the 4 columns made in createDialog().
enum Column { TimeColumn = 0, CountColumn = 1, ContextColumn = 2, MessageColumn = 3 };

QTableWidgetItem* makeItem(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(int(alignment));
    item->setToolTip(text);
    return item;
}

}  // namespace LogMessageDisplayDetail

namespace LMD = LogMessageDisplayDetail;

CLogMessageDisplay::CLogMessageDisplay(QWidget* parent)
{
    // A queued signal stores its arguments in an event, which needs registered types; the queued
    // connection made in createDialog() depends on this.
    qRegisterMetaType<CLogMessageType>("CLogMessageType");
    qRegisterMetaType<QList<CLogMessageType>>("QList<CLogMessageType>");
    m_pendingMessages.reserve(1500);
    createDialog(parent);
}

CLogMessageDisplay::~CLogMessageDisplay() = default;

// Digits are dropped from the message but kept in the context: context "COM3" with "Timeout after
// 250 ms" or "timeout after 90 ms" gives the same key, while context "COM4" gets a row of its own.
QString CLogMessageDisplay::repetitionKey(const QString& context, const QString& message)
{
    QString key = context.toLower();
    const QString lowered = message.toLower();
    key.reserve(key.size() + lowered.size());
    for (const QChar c : lowered) {
        if (!c.isDigit())
            key.append(c);
    }
    return key;
}

void CLogMessageDisplay::createDialog(QWidget* parent)
{
    if (m_dialog)
        return;
    m_dialog = new QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_dialog->setWindowTitle(QStringLiteral("Status Log"));
    // Opens at 800 x 400 and can be resized afterwards.
    m_dialog->setFixedSize(800, 400);
    // setFixedSize() has set both limits to 800 x 400, so both must be replaced after it, or the
    // window could not be resized.
    m_dialog->setMinimumSize(500, 300);
    m_dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_dialog->setModal(false);

    auto* layout = new QVBoxLayout(m_dialog);
    m_table = new QTableWidget(0, 4, m_dialog);
    m_table->setObjectName(QStringLiteral("logMessageDisplayTable"));
    m_table->horizontalHeader()->setObjectName(QStringLiteral("logMessageDisplayTableHeader"));
    layout->addWidget(m_table);
    retranslateHeader();

    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSortingEnabled(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(true);
    QHeaderView* header = m_table->horizontalHeader();
    header->setStretchLastSection(true);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    // Room for the three lines of a repeated message's time: twice the
    // default height, or more where the font needs it.
    // A longer message makes its row taller (it wraps in its column), so
    // that a hint at its end is not cut off.
    QHeaderView* rows = m_table->verticalHeader();
    const int threeLines = 3 * m_table->fontMetrics().lineSpacing() + 8;
    const int rowHeight = qMax(2 * rows->defaultSectionSize(), threeLines);
    rows->setDefaultSectionSize(rowHeight);
    // With ResizeToContents the content decides the height, and this minimum keeps short rows from
    // shrinking. With a default size of 30 and a line spacing of 16 it is max(60, 3 * 16 + 8 = 56)
    // = 60.
    rows->setMinimumSectionSize(rowHeight);
    rows->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setWordWrap(true);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(m_dialog, &QDialog::finished, this, &CLogMessageDisplay::closeLogMessageDisplay);
    connect(m_table, &QWidget::customContextMenuRequested, this, &CLogMessageDisplay::showCustomContextMenu);
    // Queued, so the signal may be emitted from another thread: the table is changed later, from
    // the event loop of this object's thread.
    connect(this, &CLogMessageDisplay::updateLogMessageDisplaySignal, this,
            &CLogMessageDisplay::updateLogMessageDisplay, Qt::QueuedConnection);
}

void CLogMessageDisplay::retranslateHeader()
{
    if (!m_dialog || !m_table)
        return;
    m_table->setHorizontalHeaderLabels({tr("$Time$"), tr("$Count$"), tr("Context"), tr("$Message$")});
}

void CLogMessageDisplay::updateLogMessageDisplay(const QList<CLogMessageType>& messages)
{
    const int count = messages.size();
    // Exactly 100 records still pass in full; 250 leave the first, the last and "Ignoring 248
    // messages!". As digits do not count in the key, later notices with the same context raise the
    // count of one row.
    if (count > LMD::kMaxRecordsPerUpdate) {
        // A burst becomes three rows: its first and last record and a notice.
        m_pendingMessages.append(messages.first());
        m_pendingMessages.append(messages.last());
        const QString notice = QStringLiteral("Ignoring %1 messages!").arg(count - 2);
        m_pendingMessages.append(
            {QDateTime::currentDateTime(), QCoreApplication::translate("StatusBar", "$General$"), notice.simplified()});
    } else {
        m_pendingMessages.append(messages);
    }
    if (!m_dialog || !m_table || m_pendingMessages.isEmpty())
        return;
    const int handled = qMin(m_pendingMessages.size(), LMD::kMaxRecordsPerUpdate);
    for (int i = 0; i < handled; ++i)
        showRecord(m_pendingMessages.at(i));
    m_pendingMessages.clear();
}

// Looks the key up in m_repetitionIndex: a hit updates that row in place and returns, a miss
// appends a row, after dropping the top row of a full table. Expects m_table to exist, which the
// caller has checked.
void CLogMessageDisplay::showRecord(const CLogMessageType& record)
{
    const QString key = repetitionKey(record.context, record.message);
    const QString time = record.time.toString(LMD::kTimeFormat);
    int rows = m_table->rowCount();
    const auto known = m_repetitionIndex.constFind(key);
    if (rows > 0 && known != m_repetitionIndex.constEnd() && known.value() < rows) {
        const int row = known.value();
        QTableWidgetItem* timeItem = m_table->item(row, LMD::TimeColumn);
        QString first = timeItem->text();
        // Cuts off a latest time stored earlier, so the cell holds two times at most: "A ... B"
        // becomes "A ... C" when C arrives. At the first repetition there is no separator to find.
        const int separator = first.indexOf(LMD::kRepeatSeparator);
        if (separator >= 0)
            first.truncate(separator);
        timeItem->setText(first + LMD::kRepeatSeparator + time);
        QTableWidgetItem* countItem = m_table->item(row, LMD::CountColumn);
        countItem->setData(Qt::DisplayRole, countItem->data(Qt::DisplayRole).toInt() + 1);
        // The row takes over the newest wording. Its key equals the old one, so
        // removeSelectedRows() can still rebuild the key from these cells.
        m_table->item(row, LMD::ContextColumn)->setText(record.context);
        m_table->item(row, LMD::ContextColumn)->setToolTip(record.context);
        m_table->item(row, LMD::MessageColumn)->setText(record.message);
        m_table->item(row, LMD::MessageColumn)->setToolTip(record.message);
        if (m_table->selectedRanges().isEmpty())
            m_table->scrollToItem(countItem);
        return;
    }

    if (rows >= LMD::kMaxRows) {
        const int removed = qMax(rows - LMD::kMaxRows, 1);
        for (int i = 0; i < removed; ++i)
            m_table->removeRow(0);
        // Row numbers have shifted and the index must follow: with 100 rows one goes, the entry
        // for row 0 becomes -1 and is erased, the entry for row 57 becomes 56, and the new row
        // gets number 99.
        for (auto it = m_repetitionIndex.begin(); it != m_repetitionIndex.end();) {
            it.value() -= removed;
            if (it.value() < 0)
                it = m_repetitionIndex.erase(it);
            else
                ++it;
        }
        rows = m_table->rowCount();
    }

    m_table->insertRow(rows);
    m_table->setItem(rows, LMD::TimeColumn, LMD::makeItem(time, Qt::AlignLeft | Qt::AlignVCenter));
    QTableWidgetItem* countItem = LMD::makeItem(QString(), Qt::AlignCenter);
    // Stored as a number, so that a repetition can read it back with toInt() and add 1.
    countItem->setData(Qt::DisplayRole, 1);
    m_table->setItem(rows, LMD::CountColumn, countItem);
    m_table->setItem(rows, LMD::ContextColumn, LMD::makeItem(record.context, Qt::AlignCenter));
    m_table->setItem(rows, LMD::MessageColumn, LMD::makeItem(record.message, Qt::AlignLeft | Qt::AlignVCenter));
    m_repetitionIndex.insert(key, rows);
    if (rows == 0)
        m_table->resizeColumnToContents(LMD::TimeColumn);

    // A selection holds the view at its top row; without one the view follows the new row.
    const QList<QTableWidgetSelectionRange> selection = m_table->selectedRanges();
    if (!selection.isEmpty())
        m_table->scrollToItem(m_table->item(selection.first().topRow(), LMD::TimeColumn));
    else
        m_table->scrollToBottom();
}

void CLogMessageDisplay::showLogMessageDisplay()
{
    if (!m_dialog)
        return;
    if (m_dialog->isHidden()) {
        m_dialog->show();
        // The stored rectangle is invalid until the window has been closed once, so the first
        // showing keeps the size from createDialog().
        if (m_storedGeometry.isValid())
            m_dialog->setGeometry(m_storedGeometry);
    }
    m_dialog->activateWindow();
    m_dialog->raise();
    m_dialog->setFocus();
}

bool CLogMessageDisplay::isLogMessageDisplayVisible() const
{
    return m_dialog && m_dialog->isVisible();
}

// Guards the context menu and its slots; updateLogMessageDisplay() does not ask it and goes on
// filling the table of a hidden window.
bool CLogMessageDisplay::windowShown() const
{
    return m_dialog && m_table && m_dialog->isVisible();
}

void CLogMessageDisplay::closeLogMessageDisplay(int iResult)
{
    Q_UNUSED(iResult)
    if (!m_dialog)
        return;
    m_storedGeometry = m_dialog->geometry();
    m_dialog->hide();
}

void CLogMessageDisplay::showCustomContextMenu(QPoint pos)
{
    if (!windowShown())
        return;
    const bool hasRows = m_table->rowCount() > 0;
    const bool hasSelection = !m_table->selectedRanges().isEmpty();
    QMenu menu(m_table);
    menu.setProperty("showShortcutsInContextMenus", false);
    auto addAction = [&menu](const QString& text, bool enabled) {
        QAction* action = menu.addAction(text);
        action->setStatusTip(text);
        action->setEnabled(enabled);
        return action;
    };
    QAction* selectAll = addAction(tr("$Select all$"), hasRows);
    menu.addSeparator();
    QAction* copy = addAction(tr("$Copy$"), hasSelection);
    QAction* cut = addAction(tr("$Cut$"), hasSelection);
    menu.addSeparator();
    QAction* clear = addAction(tr("$Clear all$"), hasRows);
    connect(selectAll, &QAction::triggered, this, &CLogMessageDisplay::selectAllLogMessageDisplay);
    connect(copy, &QAction::triggered, this, &CLogMessageDisplay::copyLogMessageDisplay);
    connect(cut, &QAction::triggered, this, &CLogMessageDisplay::cutLogMessageDisplay);
    connect(clear, &QAction::triggered, this, &CLogMessageDisplay::clearLogMessageDisplay);
    // The menu lives on the stack: exec() blocks until it closes, and the slot of a chosen action
    // runs before the menu is destroyed.
    menu.exec(m_table->viewport()->mapToGlobal(pos));
}

void CLogMessageDisplay::selectAllLogMessageDisplay()
{
    if (!windowShown())
        return;
    m_table->selectAll();
}

void CLogMessageDisplay::copyLogMessageDisplay()
{
    if (!windowShown())
        return;
    const QList<QTableWidgetSelectionRange> selection = m_table->selectedRanges();
    if (selection.isEmpty())
        return;
    const QTableWidgetSelectionRange& range = selection.first();
    QString text;
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
        QStringList cells;
        for (int column = range.leftColumn(); column <= range.rightColumn(); ++column) {
            const QTableWidgetItem* item = m_table->item(row, column);
            // A missing item gives an empty cell, so the columns after it keep their place between
            // the tabs.
            cells.append(item ? item->text() : QString());
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void CLogMessageDisplay::cutLogMessageDisplay()
{
    if (!windowShown())
        return;
    copyLogMessageDisplay();
    removeSelectedRows();
}

void CLogMessageDisplay::clearLogMessageDisplay()
{
    if (!windowShown())
        return;
    // Goes through the selection so that removeSelectedRows() also clears the matching index
    // entries.
    m_table->selectAll();
    removeSelectedRows();
}

// Removes the selected rows and keeps m_repetitionIndex in step. With rows 2-3 and 7-8 selected,
// 7-8 go first and an entry for row 9 becomes 7; then 2-3 go and it becomes 5, while an entry for
// row 1 stays.
void CLogMessageDisplay::removeSelectedRows()
{
    QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges();
    // From the bottom up, so that the rows of the ranges still to come keep
    // their numbers.
    std::sort(ranges.begin(), ranges.end(),
              [](const QTableWidgetSelectionRange& a, const QTableWidgetSelectionRange& b) {
                  return a.topRow() > b.topRow();
              });
    m_table->setUpdatesEnabled(false);
    for (const QTableWidgetSelectionRange& range : ranges) {
        const int top = range.topRow();
        const int bottom = qMin(range.bottomRow(), m_table->rowCount() - 1);
        if (bottom < top)
            continue;
        // The keys are rebuilt from the cells, so this has to happen before the rows go. An entry
        // is erased only if it points to this very row.
        for (int row = top; row <= bottom; ++row) {
            const QTableWidgetItem* context = m_table->item(row, LMD::ContextColumn);
            const QTableWidgetItem* message = m_table->item(row, LMD::MessageColumn);
            const QString key =
                repetitionKey(context ? context->text() : QString(), message ? message->text() : QString());
            const auto it = m_repetitionIndex.find(key);
            if (it != m_repetitionIndex.end() && it.value() == row)
                m_repetitionIndex.erase(it);
        }
        const int removed = bottom - top + 1;
        for (int row = bottom; row >= top; --row)
            m_table->removeRow(row);
        for (auto it = m_repetitionIndex.begin(); it != m_repetitionIndex.end(); ++it) {
            if (it.value() > bottom)
                it.value() -= removed;
        }
    }
    m_table->setUpdatesEnabled(true);
}
