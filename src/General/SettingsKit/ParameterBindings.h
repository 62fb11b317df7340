// A settings page's table of controls and the parameters they show: one row
// per control with its parameter, how its value is written as text and
// shown again (the codec), whether it is read, written or both, and the
// parameters that a write of it may change (its dependents).
//
// Showing a value never writes it: values are put into the controls with
// their signals blocked, and only commit() - a user's edit - writes (a row
// that echoes on purpose says so).
//
// GUI thread only.
#pragma once

#include "General/SettingsKit/ParameterExchange.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <functional>

namespace SettingsKit {

struct ParameterCodec {
    // The control's value as sent; a null string sends nothing.
    std::function<QString(const QWidget*)> valueOf;
    // Puts a read value into the control; false when it does not fit (the
    // control keeps what it showed).
    std::function<bool(QWidget*, const QString&)> show;
};

namespace Codecs {
// A check box or radio button: "1" checked, "0" not.
ParameterCodec checked();
// A combo box's index; with values, index i sends values[i] and a read
// value selects the index that holds it.
ParameterCodec comboIndex();
ParameterCodec comboIndex(const QVector<int>& values);
// A combo box's item data (as text), selected by the value read.
ParameterCodec comboData();
// A spin box's integer.
ParameterCodec spinBox();
// A double spin box's value as C-locale text of up to 15 significant
// digits (no trailing zeros); a read value is parsed in the C locale.
ParameterCodec doubleSpinBox();
// A line edit's text, shown as read.
ParameterCodec lineEdit();
// A label (read only): shows the text.
ParameterCodec label();
}  // namespace Codecs

// What a user can change in a control, as it stands (a combo box's index, a
// button's check, a spin box's value, a line edit's text); null for others.
QVariant controlState(const QWidget* widget);
// Puts such a state back, with the control's signals blocked; a null state
// changes nothing.
void setControlState(QWidget* widget, const QVariant& state);

enum class Direction { Read = 1, Write = 2, ReadWrite = 3 };

struct ParameterRow {
    QPointer<QWidget> widget;
    ParameterKey key;
    ParameterCodec codec;
    Direction direction = Direction::ReadWrite;
    // Read back and shown after a write of this row, before the row itself.
    QVector<ParameterKey> dependents;
    // Shown with the control's signals on: a shown value that differs from
    // the control's reaches the page's write path, for a page that sends
    // such a value back to the sensor on purpose. Off for every other row.
    bool echoes = false;
};

class ParameterBindings {
public:
    explicit ParameterBindings(ParameterExchange exchange);

    ParameterExchange& exchange() { return m_exchange; }
    const ParameterExchange& exchange() const { return m_exchange; }

    void add(ParameterRow row);
    void add(QWidget* widget, const ParameterKey& key, const ParameterCodec& codec,
             Direction direction = Direction::ReadWrite, const QVector<ParameterKey>& dependents = {});
    void clear() { m_rows.clear(); }
    const QVector<ParameterRow>& rows() const { return m_rows; }

    // The first row of the control or of the parameter; null without one.
    const ParameterRow* rowOfWidget(const QWidget* widget) const;
    const ParameterRow* rowOfKey(const ParameterKey& key) const;

    // Shows a value read elsewhere (a description, a bulk read) in every
    // readable row of the parameter, then calls onShown; false when no row
    // took it.
    bool show(const ParameterKey& key, const QString& value);
    // Reads the parameter from the sensor and shows it; the read's result.
    int refresh(const ParameterKey& key);
    // Reads every readable parameter once, in the order of the rows; the
    // first failed read's result, 0 when all succeeded.
    int refreshAll();
    // A user's edit of the control: writes its row's value, then reads back
    // the dependents and the row itself - also after a refusal, so the
    // control shows what the sensor kept. A refused value that no read-back
    // replaced goes back to what the control showed before the edit. The
    // write's result; 1 when the control has no writable row or its codec
    // sent nothing.
    int commit(const QWidget* widget);
    // The same with a value the page took before its own rules ran (a
    // choice that a nested read-back has shown over already).
    int commit(const QWidget* widget, const QString& value);
    // The same for the control's row of this parameter: a control that
    // shows one parameter and writes another.
    int commit(const QWidget* widget, const ParameterKey& key);

    // A page that puts a read value into a control by itself tells the kit
    // so: that value is what a refused edit of the control returns to.
    void keepShown(const QWidget* widget);
    // True while the control shows what was last shown in it or written
    // from it: a signal that fires again without a change (editing that
    // finishes once with Enter and once more when the focus leaves) is no
    // new edit.
    bool showsKept(const QWidget* widget) const;

    // After a value was shown: the page's own rules (enabling, labels).
    std::function<void(const ParameterKey& key, const QString& value)> onShown;
    // After a write, before the read-back: a page whose write changes more
    // than its dependents (a unit, a preset) may take over and return true,
    // and the kit reads nothing back.
    std::function<bool(const ParameterKey& key, int result)> afterWrite;

private:
    // What a control showed as the sensor's value, when it was last
    // confirmed (0: only taken when its row was added), and whether values
    // read are ever shown in it through the kit.
    struct Kept {
        QVariant state;
        quint64 confirmed = 0;
        bool shownRead = false;
    };

    // The value, or the row codec's value of the control when null.
    int commitRow(const ParameterRow* found, const QWidget* widget, const QString* value);
    void keep(const QWidget* widget, bool read);
    void keepRowsOf(const ParameterKey& key, bool read);
    // Puts back the kept state of the rows of key that nothing confirmed
    // after since; with shownReadOnly, only controls that show what is read
    // through the kit (a page reading back by itself may show it otherwise).
    void restoreRowsOf(const ParameterKey& key, quint64 since, bool shownReadOnly);

    ParameterExchange m_exchange;
    QVector<ParameterRow> m_rows;
    QHash<const QWidget*, Kept> m_kept;
    quint64 m_confirmations = 0;
};

}  // namespace SettingsKit
