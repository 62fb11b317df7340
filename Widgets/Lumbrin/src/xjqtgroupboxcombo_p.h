#ifndef XJQTGROUPBOXCOMBO_P_H
#define XJQTGROUPBOXCOMBO_P_H

#include <QBoxLayout>
#include <QColor>
#include <QComboBox>
#include <QPointer>
#include <QSpacerItem>
#include <QWidget>

class XJQtGroupBoxCombo;

// Qt 5 reads a negative layout margin as none; this layout moves its items up by the
// amount the container's negative top margin asks for.
class LiftedBoxLayout : public QVBoxLayout
{
public:
    void setLift(int pixels)
    {
        lift = pixels;
        invalidate();
    }
    void setGeometry(const QRect& rect) override { QVBoxLayout::setGeometry(rect.adjusted(0, -lift, 0, 0)); }

private:
    int lift = 0;
};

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
    LiftedBoxLayout* containerLayout;
    QHBoxLayout* titleRow;
    QComboBox* comboBox;
    QSpacerItem* leftSpacer;
    QSpacerItem* rightSpacer;
};

#endif // XJQTGROUPBOXCOMBO_P_H
