/*
 * Offers a tool button whose colour and alpha setting are Qt properties, with its one own data
 * member a pointer to a private object. Both setters are slots, so a signal can drive them
 * directly, and colorChanged() carries a colour out to listeners.
 */
#ifndef XJQTCOLORBUTTON_H
#define XJQTCOLORBUTTON_H

#include "Lumbrin/lumbrin_global.h"

#include <QColor>
#include <QToolButton>

class XJQtColorButtonPrivate;

// Tool button showing a swatch of its colour; a click opens the colour dialog.
class LUMBRIN_EXPORT XJQtColorButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        bool hasAlphaChannel READ hasAlphaChannel WRITE setHasAlphaChannel DESIGNABLE true SCRIPTABLE true STORED true)

public:
    explicit XJQtColorButton(QWidget* parent = nullptr);
    ~XJQtColorButton() override;

    QColor color() const;
    bool hasAlphaChannel() const;

signals:
    void colorChanged(const QColor& color);

public slots:
    void setColor(const QColor& color);
    void setHasAlphaChannel(bool hasAlphaChannel);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // This d_ptr hides the member of the same name inherited from QObject, and Q_DECLARE_PRIVATE
    // builds d_func() on it.
    Q_DISABLE_COPY(XJQtColorButton)
    Q_DECLARE_PRIVATE(XJQtColorButton)
    XJQtColorButtonPrivate* const d_ptr;
};

#endif // XJQTCOLORBUTTON_H
