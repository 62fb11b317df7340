// LimitedInputSpinBox: a spin box that refuses excluded values and, for the
// two sensors of a dual controller, values of the wrong parity. Stepping
// jumps over excluded values; leaving the field with a refused value puts
// back the last accepted one.
#pragma once

#include <QSpinBox>
#include <QVector>

class LimitedInputSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit LimitedInputSpinBox(QWidget* parent = nullptr);

    // 0 any value, 1 even values only, 2 odd values only.
    void setParityMode(int mode) { m_parityMode = mode; }
    int parityMode() const { return m_parityMode; }
    void setExcludedValues(const QVector<int>& values) { m_excludedValues = values; }
    const QVector<int>& excludedValues() const { return m_excludedValues; }
    void setLastAcceptedValue(int value) { m_lastAcceptedValue = value; }
    int lastAcceptedValue() const { return m_lastAcceptedValue; }

    bool isValueAllowed(int value) const;
    void stepBy(int steps) override;

private slots:
    void onEditingFinished();

private:
    int m_parityMode = 0;
    QVector<int> m_excludedValues;
    int m_lastAcceptedValue = 0;
};
