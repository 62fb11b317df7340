#ifndef XJQTDROPLIST_H
#define XJQTDROPLIST_H

#include "Lumbrin/lumbrin_global.h"

#include <QComboBox>
#include <QStringList>

class XJQtDropListPrivate;

// Combo box in the corporate look: light grey face, blue while hovered, the
// current text centred like a push-button label.
class LUMBRIN_EXPORT XJQtDropList : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList options READ options WRITE setOptions DESIGNABLE true SCRIPTABLE true STORED true)

public:
    explicit XJQtDropList(QWidget* parent = nullptr);
    ~XJQtDropList() override;

    QStringList options() const;
    void setOptions(const QStringList& options);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    Q_DISABLE_COPY(XJQtDropList)
    Q_DECLARE_PRIVATE(XJQtDropList)
    XJQtDropListPrivate* const d_ptr;
};

#endif // XJQTDROPLIST_H
