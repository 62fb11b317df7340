// The settings pages' help list: what an entry holds, which entry the help
// display takes, clearing with the entries' timers, and the display reacting
// to hover and focus without taking the event from the widget.
#include "General/WidgetHelp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QHoverEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the hover and focus events that reach it.
class CountingWidget : public QWidget {
public:
    int seen = 0;

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            ++seen;
            break;
        default:
            break;
        }
        return QWidget::event(e);
    }
};

// A page as the settings pages build it: the display in its event filter.
class HelpPage : public QWidget {
public:
    HelpPage() : label(new QLabel(this)), display(list, label) {}
    void build() { display.install(this); }
    int filtered = 0;
    WidgetHelpList list;
    QLabel* label;
    WidgetHelpDisplay display;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::HoverEnter)
            ++filtered;
        display.filter(watched, event);
        return QWidget::eventFilter(watched, event);
    }
};

void hover(QWidget* widget, bool enter)
{
    QHoverEvent event(enter ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(1, 1), QPointF(-1, -1));
    QCoreApplication::sendEvent(widget, &event);
}

void focus(QWidget* widget, bool in)
{
    QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

TEST(WidgetHelp, EntriesKeepTheirFieldsAndANullWidgetAddsNone)
{
    WidgetHelpList list;
    QWidget a;
    addWidgetHelpEntry(list, &a, "Set_ErrorMode", "ErrorMode", "help of a");
    addWidgetHelp(list, &a, "other", 1);
    addWidgetHelpEntry(list, nullptr, "Set_X", "X", "none");
    addWidgetHelp(list, nullptr, "none");
    ASSERT_EQ(2, list.size());
    const WidgetHelpEntry& first = list.entries().at(0);
    EXPECT_EQ(&a, first.widget);
    EXPECT_EQ(QString("Set_ErrorMode"), first.command);
    EXPECT_EQ(QString("ErrorMode"), first.parameter);
    EXPECT_EQ(QString("help of a"), first.text);
    EXPECT_EQ(nullptr, first.timer);
    EXPECT_EQ(3, first.flags);
    EXPECT_TRUE(list.entries().at(1).command.isEmpty());
    EXPECT_EQ(1, list.entries().at(1).flags);

    const WidgetHelpEntry defaults;
    EXPECT_EQ(nullptr, defaults.widget);
    EXPECT_EQ(3, defaults.flags);
    EXPECT_EQ(&list.entries().at(0), list.entryOfParameter("ErrorMode"));
    EXPECT_EQ(nullptr, list.entryOfParameter("ErrorMode", 1));
}

TEST(WidgetHelp, ClearingDeletesTheTimersAndEmptiesTheList)
{
    // A timer deleted twice or not at all shows in the sanitizer builds.
    auto list = std::make_unique<WidgetHelpList>();
    QWidget a, b;
    addWidgetHelp(*list, &a, "a");
    addWidgetHelp(*list, &b, "b");
    addWidgetHelp(*list, &a, "a again", 2);
    list->entries()[0].timer = new QElapsedTimer;
    list->entries()[2].timer = new QElapsedTimer;
    clearWidgetHelpEntries(*list);
    EXPECT_TRUE(list->isEmpty());
    clearWidgetHelpEntries(*list);
    addWidgetHelp(*list, &b, "b");
    list->entries()[0].timer = new QElapsedTimer;
    list.reset();
}

TEST(WidgetHelp, TheFirstHelpEntryIsShownOnHoverAndFocusAndLeavingClearsIt)
{
    HelpPage page;
    CountingWidget a, b, c;
    addWidgetHelp(page.list, &a, "hidden one", 1);
    addWidgetHelp(page.list, &a, "first of a");
    addWidgetHelp(page.list, &a, "second of a");
    addWidgetHelp(page.list, &b, "only flags 2", 2);
    addWidgetHelp(page.list, &c, "of c");
    page.build();
    EXPECT_TRUE(a.testAttribute(Qt::WA_Hover));
    EXPECT_TRUE(b.testAttribute(Qt::WA_Hover));

    struct Step {
        const char* name;
        QWidget* widget;
        bool hoverEvent;
        bool enter;
        const char* shown;
    };
    const Step steps[] = {
        {"hover a", &a, true, true, "first of a"},  {"leave a", &a, true, false, ""},
        {"focus a", &a, false, true, "first of a"}, {"focus c replaces it", &c, false, true, "of c"},
        {"leave c", &c, false, false, ""},          {"b has no help entry", &b, true, true, ""},
    };
    for (const Step& s : steps) {
        if (s.hoverEvent)
            hover(s.widget, s.enter);
        else
            focus(s.widget, s.enter);
        EXPECT_EQ(QString(s.shown), page.label->text()) << s.name;
        EXPECT_EQ(QString(s.shown), s.widget->toolTip()) << s.name;
    }
    EXPECT_EQ(3, a.seen) << "the events still reach the widget";
    EXPECT_EQ(2, c.seen);
}

TEST(WidgetHelp, ARebuiltListFiltersEachEventOnceAndForgetsOldTexts)
{
    HelpPage page;
    QWidget a;
    addWidgetHelp(page.list, &a, "old");
    page.build();
    clearWidgetHelpEntries(page.list);
    hover(&a, true);
    EXPECT_EQ(QString(), page.label->text()) << "a cleared list shows nothing";
    addWidgetHelp(page.list, &a, "new");
    page.build();
    page.filtered = 0;
    hover(&a, true);
    EXPECT_EQ(1, page.filtered);
    EXPECT_EQ(QString("new"), page.label->text());
}

TEST(WidgetHelp, NonWidgetObjectsShowNothingAndTheCategoryIsNamed)
{
    HelpPage page;
    QObject plain;
    page.label->setText("kept");
    QFocusEvent in(QEvent::FocusIn);
    page.display.filter(&plain, &in);
    EXPECT_EQ(QString("kept"), page.label->text());
    page.display.showWidgetHelp(nullptr, true);
    EXPECT_EQ(QString("kept"), page.label->text());
    EXPECT_STREQ("Sorvex.Configuration", lcConfiguration().categoryName());
    EXPECT_TRUE(lcConfiguration().isInfoEnabled());
}
