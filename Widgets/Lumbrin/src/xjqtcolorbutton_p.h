/*
 * Holds the colour and alpha setting of XJQtColorButton and runs its dialog; the button creates
 * and deletes it.
 */
#ifndef XJQTCOLORBUTTON_P_H
#define XJQTCOLORBUTTON_P_H

#include <QColor>
#include <QObject>

class XJQtColorButton;

class XJQtColorButtonPrivate : public QObject
{
    Q_OBJECT

public:
    explicit XJQtColorButtonPrivate(XJQtColorButton* owner);

    void chooseColor();

    QColor color = Qt::white;
    bool hasAlphaChannel = false;
    XJQtColorButton* owner;
};

#endif // XJQTCOLORBUTTON_P_H
