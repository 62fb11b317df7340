// SingleValueWidget: a frame that shows one channel's current value in large
// figures under the channel's name, or for a status signal a coloured lamp.
// It only formats and sizes what the view hands it; none of its operations
// emits anything or touches the acquisition.
//
// Threads: GUI thread only.
#pragma once

#include <QColor>
#include <QFrame>
#include <QMap>

class ManagedSensorInstance;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class XJQtNumberLabel;
class XJQtStatusLed;

class SingleValueWidget : public QFrame {
    Q_OBJECT

public:
    SingleValueWidget(bool showButtonOnHover, QWidget* parent = nullptr);
    ~SingleValueWidget() override;

    QPushButton* minMaxButton() const { return m_buttonMinMax; }
    int channelIndex() const { return m_channelIndex; }
    // 0 or more: shows the channel's name; -1: an empty frame; other
    // negative indexes are ignored.
    void setChannel(int index);
    void setSignalName(const QString& name);
    void setTextColor(const QColor& color);
    // Sizes 1 to 210; others change nothing.
    void setFontSize(int size);
    void setLedMode(bool on, const QMap<double, QColor>& colors);
    bool isLedMode() const { return m_ledMode; }
    void setValue(ManagedSensorInstance* instance, bool valid, double value, int precision, int signalIndex,
                  int valueType, const QString* text);

    QLabel* signalNameLabel() const { return m_labelSignalName; }
    XJQtNumberLabel* numberLabel() const { return m_numberLabel; }
    XJQtStatusLed* statusLed() const { return m_statusLed; }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QVBoxLayout* m_verticalLayout;
    QHBoxLayout* m_headerLayout;
    QHBoxLayout* m_contentLayout;
    QGridLayout* m_gridLayout;
    QLabel* m_labelSignalName;
    QPushButton* m_buttonMinMax;
    XJQtNumberLabel* m_numberLabel;
    XJQtStatusLed* m_statusLed;
    int m_channelIndex = 0;
    bool m_showButtonOnHover;
    bool m_ledMode = false;
    QMap<double, QColor> m_valueColors;
};
