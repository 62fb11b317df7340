#ifndef FRAMLET_H
#define FRAMLET_H

#include "framlet_global.h"

#include <QGroupBox>

// A titled frame around a panel. The widget tree owns it like any child widget.
class FRAMLET_EXPORT Framlet : public QGroupBox
{
    Q_OBJECT

public:
    explicit Framlet(QWidget* parent = nullptr);
    explicit Framlet(const QString& title, QWidget* parent = nullptr);
    ~Framlet() override;

    void setTitle(const QString& title);
};

#endif // FRAMLET_H
