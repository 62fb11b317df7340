// A spin box reports its edit finished on Enter and once more when the focus
// leaves it, with the same text: a page writes one value per user change.
#pragma once

#include <QAbstractSpinBox>
#include <QVariant>

namespace SpinBoxEdit {

constexpr const char* kShownText = "sorvexShownText";

// The box shows what the sensor holds (read, or written by the page).
inline void keepShown(QWidget* widget)
{
    if (auto* box = qobject_cast<QAbstractSpinBox*>(widget))
        box->setProperty(kShownText, box->text());
}

// True once for a text the box did not show before; the text is kept.
inline bool isNewValue(QAbstractSpinBox* box)
{
    const QVariant shown = box->property(kShownText);
    if (shown.isValid() && shown.toString() == box->text())
        return false;
    box->setProperty(kShownText, box->text());
    return true;
}

}  // namespace SpinBoxEdit
