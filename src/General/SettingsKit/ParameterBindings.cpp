#include "General/SettingsKit/ParameterBindings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

namespace SettingsKit {

namespace Codecs {

namespace {

bool toInt(const QString& text, int* value)
{
    bool ok = false;
    *value = QLocale::c().toInt(text.trimmed(), &ok);
    return ok;
}

}  // namespace

ParameterCodec checked()
{
    return {[](const QWidget* widget) {
                const auto* button = qobject_cast<const QAbstractButton*>(widget);
                return button ? QString(QLatin1Char(button->isChecked() ? '1' : '0')) : QString();
            },
            [](QWidget* widget, const QString& text) {
                auto* button = qobject_cast<QAbstractButton*>(widget);
                int value = 0;
                if (!button || !toInt(text, &value))
                    return false;
                button->setChecked(value != 0);
                return true;
            }};
}

ParameterCodec comboIndex()
{
    return comboIndex({});
}

ParameterCodec comboIndex(const QVector<int>& values)
{
    return {[values](const QWidget* widget) {
                const auto* combo = qobject_cast<const QComboBox*>(widget);
                if (!combo || combo->currentIndex() < 0)
                    return QString();
                const int index = combo->currentIndex();
                if (values.isEmpty())
                    return QString::number(index);
                return index < values.size() ? QString::number(values[index]) : QString();
            },
            [values](QWidget* widget, const QString& text) {
                auto* combo = qobject_cast<QComboBox*>(widget);
                int value = 0;
                if (!combo || !toInt(text, &value))
                    return false;
                const int index = values.isEmpty() ? value : values.indexOf(value);
                if (index < 0 || index >= combo->count())
                    return false;
                combo->setCurrentIndex(index);
                return true;
            }};
}

ParameterCodec comboData()
{
    return {[](const QWidget* widget) {
                const auto* combo = qobject_cast<const QComboBox*>(widget);
                return combo && combo->currentIndex() >= 0 ? combo->currentData().toString() : QString();
            },
            [](QWidget* widget, const QString& text) {
                auto* combo = qobject_cast<QComboBox*>(widget);
                if (!combo)
                    return false;
                const int index = combo->findData(text);
                if (index < 0)
                    return false;
                combo->setCurrentIndex(index);
                return true;
            }};
}

ParameterCodec spinBox()
{
    return {[](const QWidget* widget) {
                const auto* box = qobject_cast<const QSpinBox*>(widget);
                return box ? QString::number(box->value()) : QString();
            },
            [](QWidget* widget, const QString& text) {
                auto* box = qobject_cast<QSpinBox*>(widget);
                int value = 0;
                if (!box || !toInt(text, &value))
                    return false;
                box->setValue(value);
                return true;
            }};
}

ParameterCodec doubleSpinBox()
{
    return {[](const QWidget* widget) {
                const auto* box = qobject_cast<const QDoubleSpinBox*>(widget);
                return box ? QLocale::c().toString(box->value(), 'g', 15) : QString();
            },
            [](QWidget* widget, const QString& text) {
                auto* box = qobject_cast<QDoubleSpinBox*>(widget);
                bool ok = false;
                const double value = QLocale::c().toDouble(text.trimmed(), &ok);
                if (!box || !ok || !std::isfinite(value))
                    return false;
                box->setValue(value);
                return true;
            }};
}

ParameterCodec lineEdit()
{
    return {[](const QWidget* widget) {
                const auto* edit = qobject_cast<const QLineEdit*>(widget);
                return edit ? edit->text() : QString();
            },
            [](QWidget* widget, const QString& text) {
                auto* edit = qobject_cast<QLineEdit*>(widget);
                if (!edit)
                    return false;
                edit->setText(text);
                return true;
            }};
}

ParameterCodec label()
{
    return {nullptr, [](QWidget* widget, const QString& text) {
                auto* label = qobject_cast<QLabel*>(widget);
                if (!label)
                    return false;
                label->setText(text);
                return true;
            }};
}

}  // namespace Codecs

namespace {

bool reads(const ParameterRow& row)
{
    return (int(row.direction) & int(Direction::Read)) != 0;
}

bool writes(const ParameterRow& row)
{
    return (int(row.direction) & int(Direction::Write)) != 0;
}

}  // namespace

QVariant controlState(const QWidget* widget)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentIndex();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->isCheckable() ? QVariant(button->isChecked()) : QVariant();
    if (const auto* box = qobject_cast<const QDoubleSpinBox*>(widget))
        return box->value();
    if (const auto* box = qobject_cast<const QSpinBox*>(widget))
        return box->value();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    return QVariant();
}

void setControlState(QWidget* widget, const QVariant& state)
{
    if (!state.isValid())
        return;
    const QSignalBlocker blocker(widget);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentIndex(state.toInt());
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setChecked(state.toBool());
    else if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
        box->setValue(state.toDouble());
    else if (auto* box = qobject_cast<QSpinBox*>(widget))
        box->setValue(state.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(state.toString());
}

ParameterBindings::ParameterBindings(ParameterExchange exchange) : m_exchange(std::move(exchange)) {}

void ParameterBindings::add(ParameterRow row)
{
    // Until the sensor's value is shown, an edit refused returns to the
    // form's own value.
    if (row.widget && !m_kept.contains(row.widget.data()))
        m_kept.insert(row.widget.data(), Kept{controlState(row.widget.data()), 0});
    m_rows.append(std::move(row));
}

void ParameterBindings::add(QWidget* widget, const ParameterKey& key, const ParameterCodec& codec, Direction direction,
                            const QVector<ParameterKey>& dependents)
{
    add(ParameterRow{widget, key, codec, direction, dependents});
}

const ParameterRow* ParameterBindings::rowOfWidget(const QWidget* widget) const
{
    if (!widget)
        return nullptr;
    for (const ParameterRow& row : m_rows) {
        if (row.widget == widget)
            return &row;
    }
    return nullptr;
}

const ParameterRow* ParameterBindings::rowOfKey(const ParameterKey& key) const
{
    for (const ParameterRow& row : m_rows) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}

bool ParameterBindings::show(const ParameterKey& key, const QString& value)
{
    bool shown = false;
    for (ParameterRow& row : m_rows) {
        if (row.key != key || !reads(row) || !row.widget || !row.codec.show)
            continue;
        QWidget* widget = row.widget.data();
        const bool wasBlocked = widget->blockSignals(!row.echoes);
        shown = row.codec.show(widget, value) || shown;
        widget->blockSignals(wasBlocked);
    }
    if (onShown)
        onShown(key, value);
    // What the controls show now is the sensor's value, put there by a
    // codec or by the page's own rules.
    keepRowsOf(key, true);
    return shown;
}

int ParameterBindings::refresh(const ParameterKey& key)
{
    QString value;
    const int result = m_exchange.read(key, &value);
    if (result == 0)
        show(key, value);
    return result;
}

int ParameterBindings::refreshAll()
{
    int first = 0;
    // Rows may be rebuilt by onShown; iterate over the keys, not the rows.
    QVector<ParameterKey> keys;
    for (const ParameterRow& row : m_rows) {
        if (reads(row) && !keys.contains(row.key))
            keys.append(row.key);
    }
    for (const ParameterKey& key : keys) {
        const int result = refresh(key);
        if (result != 0 && first == 0)
            first = result;
    }
    return first;
}

int ParameterBindings::commit(const QWidget* widget)
{
    return commitRow(rowOfWidget(widget), widget, nullptr);
}

int ParameterBindings::commit(const QWidget* widget, const QString& value)
{
    return commitRow(rowOfWidget(widget), widget, &value);
}

int ParameterBindings::commit(const QWidget* widget, const ParameterKey& key)
{
    const ParameterRow* found = nullptr;
    for (const ParameterRow& row : m_rows) {
        if (widget && row.widget == widget && row.key == key) {
            found = &row;
            break;
        }
    }
    return commitRow(found, widget, nullptr);
}

int ParameterBindings::commitRow(const ParameterRow* found, const QWidget* widget, const QString* value)
{
    if (!found || !writes(*found))
        return 1;
    // Copies: a page rule run while showing may rebuild the rows.
    const ParameterKey key = found->key;
    const QVector<ParameterKey> dependents = found->dependents;
    const bool readBack = reads(*found);
    const QString text = value ? *value : found->codec.valueOf ? found->codec.valueOf(widget) : QString();
    if (text.isNull())
        return 1;
    const quint64 before = m_confirmations;
    const int result = m_exchange.write(key, text);
    if (result == 0)
        keepRowsOf(key, false);
    if (afterWrite && afterWrite(key, result)) {
        // The page read back by itself; a control it did not show again
        // (its parameter missing on the sensor) would keep the refused value.
        if (result != 0)
            restoreRowsOf(key, before, true);
        return result;
    }
    for (const ParameterKey& dependent : dependents)
        refresh(dependent);
    if (readBack)
        refresh(key);
    if (result != 0)
        restoreRowsOf(key, before, false);
    return result;
}

void ParameterBindings::keepShown(const QWidget* widget)
{
    keep(widget, true);
}

bool ParameterBindings::showsKept(const QWidget* widget) const
{
    const auto kept = m_kept.constFind(widget);
    return kept != m_kept.constEnd() && kept->state.isValid() && kept->state == controlState(widget);
}

void ParameterBindings::keep(const QWidget* widget, bool read)
{
    if (!widget)
        return;
    Kept& kept = m_kept[widget];
    kept.state = controlState(widget);
    kept.confirmed = ++m_confirmations;
    kept.shownRead = kept.shownRead || read;
}

void ParameterBindings::keepRowsOf(const ParameterKey& key, bool read)
{
    for (const ParameterRow& row : m_rows) {
        if (row.key == key && row.widget)
            keep(row.widget.data(), read);
    }
}

void ParameterBindings::restoreRowsOf(const ParameterKey& key, quint64 since, bool shownReadOnly)
{
    bool restored = false;
    QString value;
    // Copies: a page rule run below may rebuild the rows.
    const QVector<ParameterRow> rows = m_rows;
    for (const ParameterRow& row : rows) {
        if (row.key != key || !row.widget)
            continue;
        const auto kept = m_kept.constFind(row.widget.data());
        if (kept == m_kept.constEnd() || kept->confirmed > since || (shownReadOnly && !kept->shownRead))
            continue;
        setControlState(row.widget.data(), kept->state);
        if (!restored && reads(row) && row.codec.valueOf)
            value = row.codec.valueOf(row.widget.data());
        restored = true;
    }
    // The page's rules follow the value the control shows again.
    if (restored && !value.isNull() && onShown)
        onShown(key, value);
}

}  // namespace SettingsKit
