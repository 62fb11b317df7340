#ifndef XJQTNUMBERLABEL_H
#define XJQTNUMBERLABEL_H

#include "Lumbrin/lumbrin_global.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;
class XJQtNumberLabelPrivate;
class XJQtNumberLabelForm;

// A signed number with a fixed number of decimals. The minus sign has a label of
// its own so the digits stay in place near zero.
class LUMBRIN_EXPORT XJQtNumberLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double value READ getValue WRITE setValue DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int precision READ getPrecision WRITE setPrecision DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(HORIZONTAL_ALIGNMENT alignment READ getHorizontalAlignment WRITE setHorizontalAlignment
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double minimumSignWidth READ getMinimumSignWidth WRITE setMinimumSignWidth
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double horizontalSpacing READ getHorizontalSpacing WRITE setHorizontalSpacing
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QFont font READ getFont WRITE setFont DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor textColor READ getTextColor WRITE setTextColor DESIGNABLE true SCRIPTABLE true STORED true)

public:
    enum HORIZONTAL_ALIGNMENT { LEFT = 0, CENTER = 1, RIGHT = 2 };
    Q_ENUM(HORIZONTAL_ALIGNMENT)

    explicit XJQtNumberLabel(QWidget* parent = nullptr);
    ~XJQtNumberLabel() override;

    void setValue(double value, int precision);
    void setValue(double value, int precision, const QString& unit);
    void setValue(const QString& text, double value, int precision);
    void updateMinimumSignWidth();

    double getValue() const;
    int getPrecision() const;
    HORIZONTAL_ALIGNMENT getHorizontalAlignment() const;
    double getMinimumSignWidth() const;
    double getHorizontalSpacing() const;
    QFont getFont() const;
    QColor getTextColor() const;

    QLabel* getSignLabel() const;
    QLabel* getTextLabel() const;

    // The colour as the label shows it on that background: a colour too light to read on a
    // light background is darkened (same hue) to a contrast of 3:1.
    static QColor legibleColor(const QColor& color, const QColor& background);

    QSize minimumSizeHint() const override;

public slots:
    void setHorizontalSpacing(double spacing);
    void setValue(double value);
    void setPrecision(int precision);
    void setHorizontalAlignment(HORIZONTAL_ALIGNMENT alignment);
    void setMinimumSignWidth(double width);
    void setFont(const QFont& font);
    void setTextColor(const QColor& color);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Q_DISABLE_COPY(XJQtNumberLabel)
    Q_DECLARE_PRIVATE(XJQtNumberLabel)
    XJQtNumberLabelPrivate* const d_ptr;
    XJQtNumberLabelForm* ui;
};

#endif // XJQTNUMBERLABEL_H
