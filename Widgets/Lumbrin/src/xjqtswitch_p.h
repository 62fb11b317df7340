#ifndef XJQTSWITCH_P_H
#define XJQTSWITCH_P_H

#include <QFont>
#include <QObject>
#include <QPropertyAnimation>
#include <QStaticText>

class XJQtSwitch;

class XJQtSwitchPrivate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int switchPos READ switchPos WRITE setSwitchPos NOTIFY switchPosChanged)

public:
    explicit XJQtSwitchPrivate(XJQtSwitch* owner);

    int switchPos() const { return m_switchPos; }
    void setSwitchPos(int pos);

    // Takes over the button's text and, while the knob rests, its resting position.
    // Inside painting no layout or repaint is requested, so an idle switch stays idle.
    void syncWithButton(bool requestRepaint);
    void animateToggle();
    void setStaticText(QStaticText& target, const QString& text);

    XJQtSwitch* owner;
    QStaticText textLeft;
    QStaticText textRight;
    int spacingLeft = 2;
    int spacingRight = 2;
    int m_switchPos = 0;
    int trackWidth = 0;
    QFont preparedFont;
    QPropertyAnimation* animation = nullptr;

signals:
    void switchPosChanged();
};

#endif // XJQTSWITCH_P_H
