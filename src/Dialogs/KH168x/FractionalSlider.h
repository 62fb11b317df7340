// FractionalSlider: a slider over the integer fractions of a base value:
// position n (1 .. steps) stands for base / n. The values are shown on a
// linear scale: ticks crowd at the low end, and dragging moves linearly
// through the value range while snapping to the nearest fraction.
//
// SliderWrapper: watches a slider and reports one editingFinished per
// completed change: at the mouse release, or a second after the last wheel
// turn or arrow key.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QRect>
#include <QSlider>
#include <QTimer>

class QAbstractSlider;

class FractionalSlider : public QSlider {
    Q_OBJECT

public:
    FractionalSlider(double base, int steps, Qt::Orientation orientation, QWidget* parent = nullptr);

    double fractionalValue() const;
    // Fewer than one step changes nothing (a range without position 1
    // would divide the base by 0).
    void setSteps(int steps);
    void setBaseValue(double base);
    int positionForValue(double value) const;
    // The value under a widget point: the minimum at 6 pixels, the base at
    // the far end less 6.
    double valueAt(const QPointF& point) const;

    double baseValue() const { return m_baseValue; }
    double minimumValue() const { return m_minimumValue; }
    double valueRange() const { return m_valueRange; }
    int steps() const { return m_steps; }
    // Where the handle was painted last.
    QRect handleRect() const { return m_handleRect; }
    // The ticks of the last paint, in pixels along the track.
    const QVector<int>& drawnTicks() const { return m_drawnTicks; }

signals:
    void fractionalValueChanged(double fractionalValue);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void onSliderValueChanged(int sliderValue);

private:
    int trackLength() const;
    int pixelPosition(double value) const;
    void updateRange();

    QRect m_handleRect;
    double m_minimumValue = 0.0;
    double m_baseValue = 0.0;
    double m_valueRange = 0.0;
    double m_pressValue = 0.0;
    int m_steps = 1;
    bool m_dragging = false;
    bool m_buttonHeld = false;
    bool m_hovered = false;
    QVector<int> m_drawnTicks;
};

class SliderWrapper : public QObject {
    Q_OBJECT

public:
    SliderWrapper(QAbstractSlider* slider, QObject* parent = nullptr);

    bool isChangePending() const { return m_changed; }
    QAbstractSlider* slider() const { return m_slider; }

signals:
    void editingFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTimeout();

    QAbstractSlider* m_slider = nullptr;
    QTimer m_timer;
    bool m_changed = false;
};
