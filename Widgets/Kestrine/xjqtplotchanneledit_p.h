// Private state of XJQtPlotChannelEdit.
#pragma once

#include "kestrine_global.h"
#include "xjqtbasechannel.h"
#include "xjqtplotchanneledit.h"

#include <QColor>
#include <QPointer>
#include <QString>

class QGridLayout;
class QLabel;
class QPushButton;

// Plain pointers to widgets here do not own them: the frame's Qt object tree deletes them.
class KESTRINE_EXPORT XJQtPlotChannelEditPrivate
{
    Q_DECLARE_PUBLIC(XJQtPlotChannelEdit)

public:
    explicit XJQtPlotChannelEditPrivate(XJQtPlotChannelEdit* q);

    static XJQtPlotChannelEditPrivate* get(XJQtPlotChannelEdit* edit) { return edit->d_func(); }

    XJQtPlotChannelEdit* q_ptr;
    QPushButton* visibilityButton = nullptr;
    QGridLayout* layout = nullptr;
    QPushButton* colorButton = nullptr;
    QWidget* colorSwatch = nullptr;
    QLabel* nameLabel = nullptr;
    // Colour as set, alpha included; getter value of channelColor().
    QColor channelColor;
    // The same colour as "rgb(r, g, b)" without alpha, ready for the style sheets. Rewritten by
    // setChannelColor together with channelColor.
    QString colorText;
    // Guarded: a channel deleted while bound is forgotten instead of being called.
    QPointer<XJQtBaseChannel> plotChannel;
};
