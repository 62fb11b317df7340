/*
 * Declares the two helpers behind the number label: one points to the child widgets and layout,
 * the other holds the requested values. Changing a stored value here does not touch the labels;
 * the public setters do both.
 */
#ifndef XJQTNUMBERLABEL_P_H
#define XJQTNUMBERLABEL_P_H

#include "Lumbrin/xjqtnumberlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QWidget>

// The widget's form, laid out as a designer form of the class would be.
class XJQtNumberLabelForm
{
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* labelSign = nullptr;
    QLabel* labelValue = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
};

class XJQtNumberLabelPrivate : public QWidget
{
public:
    explicit XJQtNumberLabelPrivate(XJQtNumberLabel* owner);

    XJQtNumberLabel* owner;
    int precision = 2;
    double value = 0.0;
    double horizontalSpacing = 0.0;
    double minimumSignWidth = 0.0;
    XJQtNumberLabel::HORIZONTAL_ALIGNMENT alignment = XJQtNumberLabel::LEFT;
    QFont font;
    // The requested colour; the labels may show a darker one.
    QColor textColor = QColor(0, 0, 0, 255);
};

#endif // XJQTNUMBERLABEL_P_H
