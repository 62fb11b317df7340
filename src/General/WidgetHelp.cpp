#include "General/WidgetHelp.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QWidget>

Q_LOGGING_CATEGORY(lcConfiguration, "Sorvex.Configuration")

WidgetHelpList::~WidgetHelpList()
{
    clearWidgetHelpEntries(*this);
}

const WidgetHelpEntry* WidgetHelpList::entryOfWidget(const QWidget* widget, int32_t flags) const
{
    for (const WidgetHelpEntry& entry : m_entries) {
        if (entry.widget == widget && entry.flags == flags)
            return &entry;
    }
    return nullptr;
}

const WidgetHelpEntry* WidgetHelpList::entryOfParameter(const QString& parameter, int32_t flags) const
{
    for (const WidgetHelpEntry& entry : m_entries) {
        if (entry.parameter == parameter && entry.flags == flags)
            return &entry;
    }
    return nullptr;
}

void addWidgetHelpEntry(WidgetHelpList& list, QWidget* widget, const QString& command, const QString& parameter,
                        const QString& text, int32_t flags)
{
    if (!widget)
        return;
    WidgetHelpEntry entry;
    entry.widget = widget;
    entry.command = command;
    entry.parameter = parameter;
    entry.text = text;
    entry.flags = flags;
    list.entries().append(entry);
}

void addWidgetHelp(WidgetHelpList& list, QWidget* widget, const QString& text, int32_t flags)
{
    addWidgetHelpEntry(list, widget, QString(), QString(), text, flags);
}

void clearWidgetHelpEntries(WidgetHelpList& list)
{
    for (WidgetHelpEntry& entry : list.entries()) {
        delete entry.timer;
        entry.timer = nullptr;
    }
    list.entries().clear();
}

void WidgetHelpDisplay::install(QObject* filterOwner) const
{
    for (const WidgetHelpEntry& entry : m_list.entries()) {
        // Qt moves a filter installed twice to the front instead of adding
        // it again, so a rebuilt list still sees each event once.
        entry.widget->installEventFilter(filterOwner);
        entry.widget->setAttribute(Qt::WA_Hover, true);
    }
}

void WidgetHelpDisplay::setHelpLabels(const QList<QLabel*>& labels)
{
    m_chooser = nullptr;
    m_labels.clear();
    for (QLabel* label : labels) {
        if (label)
            m_labels.append(label);
    }
}

QList<QLabel*> WidgetHelpDisplay::labels() const
{
    if (m_chooser) {
        QLabel* label = m_chooser();
        return label ? QList<QLabel*>{label} : QList<QLabel*>();
    }
    QList<QLabel*> labels;
    for (const QPointer<QLabel>& label : m_labels) {
        if (label)
            labels.append(label);
    }
    return labels;
}

void WidgetHelpDisplay::showWidgetHelp(QWidget* widget, bool show) const
{
    if (!widget)
        return;
    const WidgetHelpEntry* entry = m_list.entryOfWidget(widget);
    if (m_options.onlyWidgetsWithText && (!entry || entry->text.isEmpty()))
        return;
    const QString text = show && entry ? entry->text : QString();
    for (QLabel* label : labels())
        label->setText(text);
    switch (m_options.toolTip) {
    case ToolTip::SetAndClear:
        widget->setToolTip(text);
        break;
    case ToolTip::SetAndKeep:
        if (show)
            widget->setToolTip(text);
        break;
    case ToolTip::SetIfEmptyAndKeep:
        if (show && widget->toolTip().isEmpty())
            widget->setToolTip(text);
        break;
    case ToolTip::Untouched:
        break;
    }
}

void WidgetHelpDisplay::filter(QObject* watched, QEvent* event) const
{
    QWidget* widget = watched && watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
    const bool focus = m_options.events == Events::FocusAndHover;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (focus)
            showWidgetHelp(widget, true);
        break;
    case QEvent::HoverEnter:
        showWidgetHelp(widget, true);
        break;
    case QEvent::FocusOut:
        if (focus)
            showWidgetHelp(widget, false);
        break;
    case QEvent::HoverLeave:
        showWidgetHelp(widget, false);
        break;
    default:
        break;
    }
}

void fitHelpLabelBelowForm(QLabel* helpLabel)
{
    if (!helpLabel)
        return;
    helpLabel->setMinimumHeight(3 * helpLabel->fontMetrics().lineSpacing());
    helpLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}
