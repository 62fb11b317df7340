// Channel editor frame: colour styles, binding to a channel, and the colour dialog.
#include "xjqtbufferedchannel.h"
#include "xjqtplotchanneledit.h"
#include "xjqtplotchanneledit_p.h"

#include "KestrineTestSupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers the next modal colour dialog with the colour, or cancels it (invalid colour).
void answerColourDialog(const QColor& colour)
{
    // A modal dialog blocks the click that opens it, so the answer must come from a timer running
    // in the dialog's own event loop. Call this before the click. The timer is on the heap because
    // it outlives this function.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, colour] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        // The dialog is not up yet: the timer keeps running and looks again 10 ms later.
        if (!dialog)
            return;
        timer->stop();
        // Deleted later, not here, because this code runs inside the timer's own timeout signal.
        timer->deleteLater();
        if (colour.isValid()) {
            // Comes before accept(), which takes whatever colour is current.
            dialog->setCurrentColor(colour);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    timer->start();
}

} // namespace

TEST(ChannelEdit, BuildsItsWidgetsAndColourStyles)
{
    XJQtPlotChannelEdit unnamed;
    EXPECT_EQ(unnamed.channelName(), QStringLiteral("Unnamed Channel"));
    EXPECT_EQ(unnamed.channelColor(), QColor(0, 0, 0, 255));
    EXPECT_FALSE(unnamed.channelVisible());
    auto* d = XJQtPlotChannelEditPrivate::get(&unnamed);
    EXPECT_EQ(d->colorButton->objectName(), QStringLiteral("colorBox"));
    // isHidden() tells a button hidden on purpose from one that is merely not visible because its
    // window was never shown.
    EXPECT_TRUE(d->colorButton->isHidden());
    EXPECT_EQ(d->nameLabel->objectName(), QStringLiteral("label"));
    EXPECT_TRUE(d->visibilityButton->isCheckable());
    EXPECT_EQ(d->visibilityButton->maximumWidth(), d->visibilityButton->maximumHeight());

    XJQtPlotChannelEdit edit(QStringLiteral("Distance"));
    EXPECT_EQ(edit.channelName(), QStringLiteral("Distance"));
    edit.setChannelColor(QColor(12, 34, 56));
    d = XJQtPlotChannelEditPrivate::get(&edit);
    EXPECT_EQ(d->colorText, QStringLiteral("rgb(12, 34, 56)"));
    // The second rule replaces the background while the button is unchecked. The border keeps the
    // channel colour, so a hidden channel can still be recognised.
    EXPECT_EQ(d->visibilityButton->styleSheet(),
              QStringLiteral("QPushButton {background-color: rgb(12, 34, 56);border-width: 2px;border-radius: 5px;"
                             "border-color: rgb(12, 34, 56);border-style: solid;padding: 6px;margin: 1px}"
                             "QPushButton:!checked {background-color: white;}"));
    EXPECT_EQ(d->colorSwatch->styleSheet(), QStringLiteral("QWidget {background: rgb(12, 34, 56);}"));
}

TEST(ChannelEdit, FollowsAndSwitchesTheBoundChannel)
{
    QWidget host;
    auto* channel = new XJQtBufferedChannel(&host);
    channel->setLineColor(QColor(200, 30, 40));
    auto* edit = new XJQtPlotChannelEdit(QStringLiteral("A"), &host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // Hidden before binding, so that binding has to take over the state and not just later
    // changes.
    channel->setVisible(false);
    edit->setPlotChannel(channel);
    EXPECT_EQ(edit->channelColor(), QColor(200, 30, 40));
    EXPECT_FALSE(edit->channelVisible()) << "a hidden channel leaves the button white";
    EXPECT_EQ(edit->channelName(), QStringLiteral("A")) << "the name is not taken over";

    // Shown and hidden elsewhere: the button follows.
    channel->setVisible(true);
    EXPECT_TRUE(edit->channelVisible());
    channel->setVisible(false);
    EXPECT_FALSE(edit->channelVisible());

    // The button switches the channel.
    auto* button = XJQtPlotChannelEditPrivate::get(edit)->visibilityButton;
    // A real click on a button that is off: it turns on and the channel must follow. The second
    // click takes both back.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(channel->isSelectedForDisplay());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(channel->isSelectedForDisplay());

    // Only the button: the channel stays as it is.
    channel->setVisible(true);
    // From here on button and channel disagree, which the unbinding check below builds on.
    edit->setChannelVisible(false);
    EXPECT_TRUE(channel->isSelectedForDisplay());
    EXPECT_FALSE(edit->channelVisible());

    // Unbound, the frame no longer follows; a deleted channel is forgotten.
    edit->setPlotChannel(nullptr);
    // The channel ends up visible. A frame that still followed it would now have its button on.
    channel->setVisible(false);
    channel->setVisible(true);
    EXPECT_FALSE(edit->channelVisible());
    edit->setPlotChannel(channel);
    EXPECT_TRUE(edit->channelVisible());
    // Deleted while still bound. The click after it has to toggle the button from on to off
    // without reaching for the channel.
    delete channel;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(edit->channelVisible()) << "only the frame changes";
}

TEST(ChannelEdit, ColourDialogRecoloursAndACancelChangesNothing)
{
    QWidget host;
    auto* channel = new XJQtBufferedChannel(&host);
    channel->setLineColor(QColor(200, 30, 40));
    XJQtPlotChannelEdit edit(QStringLiteral("A"));
    // Binding comes first, so that a chosen colour has to reach both the frame and the channel.
    edit.setPlotChannel(channel);
    auto* colourButton = XJQtPlotChannelEditPrivate::get(&edit)->colorButton;

    // Has to be armed before the click, which returns only once the dialog is closed.
    answerColourDialog(QColor(10, 160, 90));
    colourButton->click();
    EXPECT_EQ(edit.channelColor(), QColor(10, 160, 90));
    EXPECT_EQ(channel->lineColor(), QColor(10, 160, 90));

    // An invalid colour makes the helper reject the dialog. Both colours must stay at the one
    // chosen before, and no invalid colour may reach the channel.
    answerColourDialog(QColor());
    colourButton->click();
    EXPECT_EQ(edit.channelColor(), QColor(10, 160, 90));
    EXPECT_EQ(channel->lineColor(), QColor(10, 160, 90));
    EXPECT_TRUE(channel->lineColor().isValid());
}
