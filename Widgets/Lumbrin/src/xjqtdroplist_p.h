/*
 * Switches the drop list between its normal and hover style sheets and remembers which one is set.
 */
#ifndef XJQTDROPLIST_P_H
#define XJQTDROPLIST_P_H

#include <QWidget>

class XJQtDropList;

class XJQtDropListPrivate : public QWidget
{
public:
    explicit XJQtDropListPrivate(XJQtDropList* owner);

    void applyNormalStyle();
    void applyHoverStyle();

    XJQtDropList* owner;
    bool hoverStyleActive = false;
};

#endif // XJQTDROPLIST_P_H
