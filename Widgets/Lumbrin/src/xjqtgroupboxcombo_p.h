#ifndef XJQTGROUPBOXCOMBO_P_H
#define XJQTGROUPBOXCOMBO_P_H

#include <QBoxLayout>
#include <QColor>
#include <QComboBox>
#include <QPointer>
#include <QSpacerItem>
#include <QWidget>

class XJQtGroupBoxCombo;

class XJQtGroupBoxComboPrivate : public QWidget
{
public:
    explicit XJQtGroupBoxComboPrivate(XJQtGroupBoxCombo* owner);

    void updateContainerMargins();

    XJQtGroupBoxCombo* owner;
    QColor frameColor = Qt::gray;
    double frameWidth = 1.0;
    double borderRadius = 1.0;
    QVBoxLayout* mainLayout;
    QPointer<QWidget> container;
    QVBoxLayout* containerLayout;
    QHBoxLayout* titleRow;
    QComboBox* comboBox;
    QSpacerItem* leftSpacer;
    QSpacerItem* rightSpacer;
};

#endif // XJQTGROUPBOXCOMBO_P_H
