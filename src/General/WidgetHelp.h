// The help list of a settings page: one entry per widget the page explains,
// which is at once the page's table of widget, sensor command and parameter.
// WidgetHelpDisplay shows the help of the widget under the pointer or
// holding the focus in the page's help label and as the widget's tool tip.
//
// GUI thread only.
#pragma once

#include <QLabel>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <utility>

class QElapsedTimer;
class QEvent;
class QObject;
class QWidget;

// Parameter and command logs of the settings pages, at info level.
Q_DECLARE_LOGGING_CATEGORY(lcConfiguration)

struct WidgetHelpEntry {
    QWidget* widget = nullptr;
    QString command;
    QString parameter;
    QString text;
    // Owned: deleted by clearWidgetHelpEntries.
    QElapsedTimer* timer = nullptr;
    // Entries for the help display carry 3; pages keep other values for
    // lookups of their own.
    int32_t flags = 3;
};

// Owns its entries' timers, so it is not copied.
class WidgetHelpList {
public:
    static constexpr int32_t kHelpFlags = 3;

    WidgetHelpList() = default;
    WidgetHelpList(const WidgetHelpList&) = delete;
    WidgetHelpList& operator=(const WidgetHelpList&) = delete;
    ~WidgetHelpList();

    QVector<WidgetHelpEntry>& entries() { return m_entries; }
    const QVector<WidgetHelpEntry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return m_entries.size(); }

    // The first entry of the widget, or of the parameter, with those flags;
    // null when there is none.
    const WidgetHelpEntry* entryOfWidget(const QWidget* widget, int32_t flags = kHelpFlags) const;
    const WidgetHelpEntry* entryOfParameter(const QString& parameter, int32_t flags = kHelpFlags) const;

private:
    QVector<WidgetHelpEntry> m_entries;
};

// A null widget adds nothing.
void addWidgetHelpEntry(WidgetHelpList& list, QWidget* widget, const QString& command, const QString& parameter,
                        const QString& text, int32_t flags = WidgetHelpList::kHelpFlags);
void addWidgetHelp(WidgetHelpList& list, QWidget* widget, const QString& text,
                   int32_t flags = WidgetHelpList::kHelpFlags);
// Deletes every entry's timer once, then empties the list.
void clearWidgetHelpEntries(WidgetHelpList& list);

// A help line below a scrolled form takes the height left under the form,
// at least three lines: a fixed 200 px gave pages a scroll bar over empty
// space.
void fitHelpLabelBelowForm(QLabel* helpLabel);

// The help display of one page: the page's eventFilter hands every event to
// filter() and then returns what its base filter returns. By default focus
// and hover show the widget's help in the label and as its tool tip, and
// leaving clears both; Options carry the pages' own rules.
class WidgetHelpDisplay {
public:
    enum class Events { FocusAndHover, HoverOnly };
    enum class ToolTip {
        SetAndClear,
        // Leaving keeps the tool tip.
        SetAndKeep,
        // A tool tip of the form or of a range check is not replaced.
        SetIfEmptyAndKeep,
        Untouched,
    };
    struct Options {
        Events events = Events::FocusAndHover;
        ToolTip toolTip = ToolTip::SetAndClear;
        // Widgets without a help text change nothing, so the help of the
        // group around them stays.
        bool onlyWidgetsWithText = false;
    };

    explicit WidgetHelpDisplay(const WidgetHelpList& list, QLabel* helpLabel = nullptr)
        : WidgetHelpDisplay(list, Options(), helpLabel)
    {
    }
    WidgetHelpDisplay(const WidgetHelpList& list, const Options& options, QLabel* helpLabel = nullptr)
        : m_list(list), m_options(options)
    {
        setHelpLabel(helpLabel);
    }
    void setHelpLabel(QLabel* helpLabel) { setHelpLabels({helpLabel}); }
    // Every label shows the same text.
    void setHelpLabels(const QList<QLabel*>& labels);
    // Asked at each change, for pages whose label depends on what they show;
    // no label shows nothing. Replaces the labels set before.
    void setHelpLabelChooser(std::function<QLabel*()> chooser) { m_chooser = std::move(chooser); }

    // Installs filterOwner as event filter of every listed widget and turns
    // their hover events on; again after each rebuild of the list.
    void install(QObject* filterOwner) const;
    // The first help-flagged text of the widget in the labels and as its
    // tool tip (empty without entry); hiding clears them, as the options say.
    void showWidgetHelp(QWidget* widget, bool show) const;
    // Focus and hover changes show or clear the help; consumes nothing.
    void filter(QObject* watched, QEvent* event) const;

private:
    QList<QLabel*> labels() const;

    const WidgetHelpList& m_list;
    Options m_options;
    QList<QPointer<QLabel>> m_labels;
    std::function<QLabel*()> m_chooser;
};
