#ifndef COLORINTENSITYGRADIENT_H
#define COLORINTENSITYGRADIENT_H

#include <QWidget>

// The strip of the gradient chart: the colour of hue H and saturation S from full
// value at the top to black at the bottom. V is kept but does not change the strip.
class ColorIntensityGradient : public QWidget
{
    Q_OBJECT

public:
    explicit ColorIntensityGradient(QWidget* parent = nullptr);

    double H = 0.0;
    double S = 0.0;
    double V = 0.0;

public slots:
    void setHsvColorH(double H_value);
    void setHsvColorS(double S_value);
    void setHsvColorV(double V_value);
    void setHsvColor(double& H, double& s, double& v);

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif // COLORINTENSITYGRADIENT_H
