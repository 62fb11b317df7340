#include "Dialogs/SensorFinder/limitedinputspinbox.h"

LimitedInputSpinBox::LimitedInputSpinBox(QWidget* parent) : QSpinBox(parent), m_lastAcceptedValue(value())
{
    connect(this, &QSpinBox::editingFinished, this, &LimitedInputSpinBox::onEditingFinished);
}

bool LimitedInputSpinBox::isValueAllowed(int v) const
{
    if (m_excludedValues.contains(v))
        return false;
    if (m_parityMode == 0)
        return true;
    if (m_parityMode == 1)
        return v % 2 == 0;
    return v % 2 != 0;
}

void LimitedInputSpinBox::stepBy(int steps)
{
    const int step = singleStep() > 0 ? singleStep() : 1;
    const int direction = steps > 0 ? step : -step;
    int candidate = value() + step * steps;
    // Bounded: beyond the range nothing is excluded that matters.
    for (int guard = 0; m_excludedValues.contains(candidate) && guard < 1000; ++guard)
        candidate += direction;
    setValue(candidate);
    // The range clamps the candidate; what is shown is what was accepted.
    m_lastAcceptedValue = value();
}

void LimitedInputSpinBox::onEditingFinished()
{
    if (!isValueAllowed(value()))
        setValue(m_lastAcceptedValue);
}
