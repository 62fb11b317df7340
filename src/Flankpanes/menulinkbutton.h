// The entries of the page menus in the sidebar column: checkable command
// links with their icon at 30 pixels.
#pragma once

#include <QCommandLinkButton>
#include <QIcon>
#include <QString>

// Without an icon the entry keeps the link's own icon size.
inline QCommandLinkButton* makeMenuLinkButton(QWidget* parent, const char* name, const QIcon& icon,
                                              bool withIcon = true)
{
    auto* button = new QCommandLinkButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    if (withIcon) {
        button->setIcon(icon);
        button->setIconSize(QSize(30, 30));
    }
    button->setCheckable(true);
    return button;
}

inline QIcon menuLinkIcon(const char* path)
{
    QIcon icon;
    if (path)
        icon.addFile(QString::fromLatin1(path), QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}
