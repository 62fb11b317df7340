// The value an edited control of a PRK settings page sends: a spin box's
// number, a combo box's index.
#pragma once

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QVariant>

namespace PrkWidgetValue {

inline QVariant Of(QWidget* widget)
{
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
        return box->value();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentIndex();
    if (auto* box = qobject_cast<QSpinBox*>(widget))
        return box->value();
    return 0;
}

}  // namespace PrkWidgetValue
