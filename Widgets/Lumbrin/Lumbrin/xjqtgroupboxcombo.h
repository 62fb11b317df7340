/*
 * Combines a painted frame, a combo box used as title and a content widget supplied by the host.
 * Frame look and item list are properties with slot setters, while the content widget is handed
 * over in code through setContainerWidget().
 */
#ifndef XJQTGROUPBOXCOMBO_H
#define XJQTGROUPBOXCOMBO_H

#include "Lumbrin/lumbrin_global.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

class QComboBox;
class XJQtGroupBoxComboPrivate;

// A rounded group-box frame whose title is a combo box; one container widget
// fills the frame.
class LUMBRIN_EXPORT XJQtGroupBoxCombo : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double frameWidth READ frameWidth WRITE setFrameWidth DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double borderRadius READ borderRadius WRITE setBorderRadius DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        QStringList comboBoxItems READ comboBoxItems WRITE setComboBoxItems DESIGNABLE true SCRIPTABLE true STORED true)

public:
    explicit XJQtGroupBoxCombo(QWidget* parent = nullptr);
    ~XJQtGroupBoxCombo() override;

    // The combo box is only forward declared here, so callers that use the result must include
    // QComboBox. Edits made through this pointer do not pass through setComboBoxItems().
    QComboBox* comboBox() const;
    QStringList comboBoxItems() const;
    void setContainerWidget(QWidget* widget);

    QColor frameColor() const;
    double frameWidth() const;
    double borderRadius() const;

    // Layouts cache the hints until updateGeometry() is called, so a setter that changes their
    // result has to trigger it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Shares its name and int argument with the signal of QComboBox, in which -1 means that
    // nothing is selected.
    void currentIndexChanged(int index);

public slots:
    void setFrameColor(const QColor& color);
    void setFrameWidth(double width);
    void setBorderRadius(double radius);
    void setComboBoxItems(const QStringList& items);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Q_DISABLE_COPY(XJQtGroupBoxCombo)
    Q_DECLARE_PRIVATE(XJQtGroupBoxCombo)
    XJQtGroupBoxComboPrivate* const d_ptr;
};

#endif // XJQTGROUPBOXCOMBO_H
