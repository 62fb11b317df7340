// The building blocks the KH168x form repeats: stacked pages, sections,
// labels, buttons and spin boxes as the form's conventions make them.
#pragma once

#include "Flankpane/flankpane.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

namespace kh168xform {

inline QString khTr(const char* text)
{
    return QCoreApplication::translate("DialogKH168x", text);
}

inline void setPointSize(QWidget* widget, int points, bool bold = false)
{
    QFont font = widget->font();
    font.setPointSize(points);
    font.setBold(bold);
    widget->setFont(font);
}

// A page without parent (the stacked widget adopts it): a box layout without
// margins around a scroll area whose contents carry a grid.
inline QWidget* makeStackedPage(const char* name, const char* boxName, const char* areaName, const char* contentsName,
                                const char* gridName, QHBoxLayout*& box, QScrollArea*& area, QWidget*& contents,
                                QGridLayout*& grid)
{
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(name));
    box = new QHBoxLayout(page);
    box->setObjectName(QString::fromLatin1(boxName));
    box->setContentsMargins(0, 0, 0, 0);
    area = new QScrollArea(page);
    area->setObjectName(QString::fromLatin1(areaName));
    area->setWidgetResizable(true);
    contents = new QWidget();
    contents->setObjectName(QString::fromLatin1(contentsName));
    grid = new QGridLayout(contents);
    grid->setObjectName(QString::fromLatin1(gridName));
    box->addWidget(area);
    return page;
}

// A section and its container; the caller gives the container its layout
// and content, then finishes the section.
inline Flankpane* makeSection(QWidget* parent, const char* name, const char* containerName, QWidget*& container)
{
    auto* section = new Flankpane(parent);
    section->setObjectName(QString::fromLatin1(name));
    container = new QWidget(section);
    container->setObjectName(QString::fromLatin1(containerName));
    // The content keeps the page's text size: the program's style makes the
    // section's title larger, and the content would take that size too.
    QFont regular;
    regular.setPointSizeF(QApplication::font().pointSizeF());
    container->setFont(regular);
    return section;
}

inline void finishSection(Flankpane* section, QWidget* container)
{
    section->set_container_widget(container);
    section->setTouchClickEnabled(true);
}

inline QGridLayout* makeGrid(QWidget* parent, const char* name)
{
    auto* grid = new QGridLayout(parent);
    grid->setObjectName(QString::fromLatin1(name));
    return grid;
}

inline QLabel* makeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

inline QGroupBox* makeGroupBox(QWidget* parent, const char* name)
{
    auto* box = new QGroupBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

inline QPushButton* makeButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

inline QPushButton* makeIconButton(QWidget* parent, const char* name, const char* icon)
{
    QPushButton* button = makeButton(parent, name);
    button->setFlat(true);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    return button;
}

inline QPushButton* makeResetButton(QWidget* parent, const char* name)
{
    QPushButton* button = makeButton(parent, name);
    button->setIcon(QIcon(QStringLiteral(":/icons/sorvex_reset_transparent.svg")));
    return button;
}

inline QPushButton* makeSetButton(QWidget* parent, const char* name)
{
    QPushButton* button = makeIconButton(parent, name, ":/icons/Added_Sensor.svg");
    button->setEnabled(true);
    return button;
}

// The plots' reset-scale buttons: fixed 32 x 32 with a 32 x 32 icon.
inline QPushButton* makeResetScaleButton(QWidget* parent, const char* name)
{
    QPushButton* button = makeButton(parent, name);
    button->setFixedSize(32, 32);
    button->setIcon(QIcon(QStringLiteral(":/icons/ZoomOut.ico")));
    button->setIconSize(QSize(32, 32));
    return button;
}

inline QDoubleSpinBox* makeDoubleSpin(QWidget* parent, const char* name, int decimals)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setDecimals(decimals);
    return spin;
}

inline QRadioButton* makeRadio(QWidget* parent, const char* name)
{
    auto* radio = new QRadioButton(parent);
    radio->setObjectName(QString::fromLatin1(name));
    return radio;
}

// Items get their texts in retranslateUi.
inline QComboBox* makeCombo(QWidget* parent, const char* name, int items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    for (int i = 0; i < items; ++i)
        combo->addItem(QString());
    return combo;
}

}  // namespace kh168xform
