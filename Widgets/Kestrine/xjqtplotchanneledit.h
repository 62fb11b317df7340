// Small frame standing for one plot channel: a colour button that switches the channel on
// and off, and the channel's name.
#pragma once

#include "kestrine_global.h"

#include <QColor>
#include <QFrame>
#include <QString>

class XJQtBaseChannel;
class XJQtPlotChannelEditPrivate;

class KESTRINE_EXPORT XJQtPlotChannelEdit : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString channelName READ channelName WRITE setChannelName)

public:
    explicit XJQtPlotChannelEdit(const QString& name, QWidget* parent = nullptr);
    explicit XJQtPlotChannelEdit(QWidget* parent = nullptr);
    ~XJQtPlotChannelEdit() override;

    void setChannelColor(QColor color);
    QColor channelColor() const;
    void setChannelName(const QString& name);
    QString channelName() const;
    // Only the button's state; the bound channel is not shown or hidden by it.
    void setChannelVisible(bool visible);
    bool channelVisible() const;
    // Not owned; the owner unbinds it (or it is forgotten when deleted).
    void setPlotChannel(XJQtBaseChannel* channel);

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void channelNameChanged(const QString& channelName);

protected:
    void changeEvent(QEvent* event) override;

private:
    void onVisibilityClicked();
    void onColorClicked();

    XJQtPlotChannelEditPrivate* d_ptr;
    Q_DECLARE_PRIVATE(XJQtPlotChannelEdit)
    Q_DISABLE_COPY(XJQtPlotChannelEdit)
};
