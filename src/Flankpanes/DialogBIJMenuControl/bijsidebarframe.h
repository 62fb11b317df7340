// The frame the pyrometer sidebars' forms share: a fixed width of 290
// pixels, the height left to the layout, and the content widget
// "sidebarContainer" that the form fills and hands to the sidebar base.
#pragma once

#include <QSizePolicy>
#include <QString>
#include <QWidget>

inline QWidget* setupBIJSidebarFrame(QWidget* sidebar, const char* className, const QSize& initialSize)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QLatin1String(className));
    sidebar->resize(initialSize);
    sidebar->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    sidebar->setMinimumSize(QSize(290, 0));
    sidebar->setMaximumSize(QSize(290, 16777215));
    sidebar->setWindowTitle(QStringLiteral("Form"));
    auto* container = new QWidget(sidebar);
    container->setObjectName(QStringLiteral("sidebarContainer"));
    container->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding));
    container->setMaximumSize(QSize(16777215, 16777215));
    return container;
}
