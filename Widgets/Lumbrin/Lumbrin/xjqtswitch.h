#ifndef XJQTSWITCH_H
#define XJQTSWITCH_H

#include "Lumbrin/lumbrin_global.h"

#include <QAbstractButton>
#include <QString>

class XJQtSwitchPrivate;

// Checkable button drawn as a slide switch: text, track with a sliding knob, right text.
class LUMBRIN_EXPORT XJQtSwitch : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QString textRight READ textRight WRITE setTextRight DESIGNABLE true SCRIPTABLE true STORED true)

public:
    explicit XJQtSwitch(QWidget* parent = nullptr);
    ~XJQtSwitch() override;

    QString textRight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setTextRight(QString text);

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    Q_DISABLE_COPY(XJQtSwitch)
    Q_DECLARE_PRIVATE(XJQtSwitch)
    XJQtSwitchPrivate* const d_ptr;
};

#endif // XJQTSWITCH_H
