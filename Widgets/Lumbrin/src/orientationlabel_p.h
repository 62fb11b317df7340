#ifndef ORIENTATIONLABEL_P_H
#define ORIENTATIONLABEL_P_H

#include <QLabel>

// A label that draws its text turned by 0, 90, 180 or 270 degrees.
class OrientationLabel : public QLabel
{
    Q_OBJECT

public:
    explicit OrientationLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    int angle = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif // ORIENTATIONLABEL_P_H
