/*
 * Passes construction and title changes straight on to QGroupBox and adds no state of its own.
 */
#include "framlet.h"

Framlet::Framlet(QWidget* parent)
    : QGroupBox(parent)
{
}

Framlet::Framlet(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
{
}

Framlet::~Framlet() = default;

void Framlet::setTitle(const QString& title)
{
    QGroupBox::setTitle(title);
}
