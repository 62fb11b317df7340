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
    // Raised in event(), which runs only if no event filter has consumed the event. It therefore
    // shows whether the help display let the event through.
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
        // The base class still handles the event, so counting does not change how the widget
        // behaves.
        return QWidget::event(e);
    }
};

// A page as the settings pages build it: the display in its event filter.
class HelpPage : public QWidget {
public:
    // Members are built in the order of their declaration, so list and label must stay above
    // display, which is given both.
    HelpPage() : label(new QLabel(this)), display(list, label) {}
    // Separate from the constructor because the tests fill the list first; it is called again
    // after the list was rebuilt.
    void build() { display.install(this); }
    // Counts hover enters seen by the page's filter. An event that is filtered twice would give 2.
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
        // The base implementation returns false, so the event goes on to the watched widget.
        return QWidget::eventFilter(watched, event);
    }
};

void hover(QWidget* widget, bool enter)
{
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the result can be checked right after the call.
    QHoverEvent event(enter ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(1, 1), QPointF(-1, -1));
    QCoreApplication::sendEvent(widget, &event);
}

void focus(QWidget* widget, bool in)
{
    // Sends only the event and does not move the real focus, so the widgets need not be shown.
    QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

TEST(WidgetHelp, EntriesKeepTheirFieldsAndANullWidgetAddsNone)
{
    WidgetHelpList list;
    QWidget a;
    addWidgetHelpEntry(list, &a, "Set_ErrorMode", "ErrorMode", "help of a");
    // This shorter form leaves command and parameter empty. The flags are given as 1 here and are
    // 3 when left out.
    addWidgetHelp(list, &a, "other", 1);
    addWidgetHelpEntry(list, nullptr, "Set_X", "X", "none");
    addWidgetHelp(list, nullptr, "none");
    // Four calls but two entries: those with a null widget are ignored.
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
    // Compares addresses, so the lookup has to return the entry in the list itself and not a copy.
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
    // A second entry for the same widget, so that clearing is also tried with one widget listed
    // twice.
    addWidgetHelp(*list, &a, "a again", 2);
    // The entry takes ownership of the timer. The middle entry keeps its null pointer, which
    // clearing has to accept too.
    list->entries()[0].timer = new QElapsedTimer;
    list->entries()[2].timer = new QElapsedTimer;
    clearWidgetHelpEntries(*list);
    EXPECT_TRUE(list->isEmpty());
    // Clearing a list that is already empty must do nothing, in particular not delete the old
    // timers again.
    clearWidgetHelpEntries(*list);
    addWidgetHelp(*list, &b, "b");
    list->entries()[0].timer = new QElapsedTimer;
    // Here the list is destroyed without being cleared first, so its destructor has to free the
    // timer.
    list.reset();
}

TEST(WidgetHelp, TheFirstHelpEntryIsShownOnHoverAndFocusAndLeavingClearsIt)
{
    HelpPage page;
    CountingWidget a, b, c;
    // An entry with flags 1 is passed over although it comes first for this widget; "first of a"
    // has the default flags 3 and is taken. The entry of b with flags 2 is not shown either.
    addWidgetHelp(page.list, &a, "hidden one", 1);
    addWidgetHelp(page.list, &a, "first of a");
    addWidgetHelp(page.list, &a, "second of a");
    addWidgetHelp(page.list, &b, "only flags 2", 2);
    addWidgetHelp(page.list, &c, "of c");
    page.build();
    // Qt sends hover events only to widgets with this attribute, so installing the display has to
    // set it. That includes b, which has no entry to show.
    EXPECT_TRUE(a.testAttribute(Qt::WA_Hover));
    EXPECT_TRUE(b.testAttribute(Qt::WA_Hover));

    struct Step {
        const char* name;
        QWidget* widget;
        bool hoverEvent;
        bool enter;
        const char* shown;
    };
    // The steps run on one page and build on each other: c gets the focus while the text of a is
    // still shown, and simply replaces it.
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
    // Widget a gets hover, leave and focus, which makes 3; c gets focus in and out, which makes 2.
    EXPECT_EQ(3, a.seen) << "the events still reach the widget";
    EXPECT_EQ(2, c.seen);
}

TEST(WidgetHelp, ARebuiltListFiltersEachEventOnceAndForgetsOldTexts)
{
    HelpPage page;
    QWidget a;
    addWidgetHelp(page.list, &a, "old");
    page.build();
    // Only the list is emptied. The page still filters the events of a, so the hover below reaches
    // the display and finds no entry.
    clearWidgetHelpEntries(page.list);
    hover(&a, true);
    EXPECT_EQ(QString(), page.label->text()) << "a cleared list shows nothing";
    addWidgetHelp(page.list, &a, "new");
    page.build();
    // The hover on the cleared list was counted too, so the counter restarts before the check.
    page.filtered = 0;
    hover(&a, true);
    // The page was installed on a twice, yet the event must arrive at the filter once.
    EXPECT_EQ(1, page.filtered);
    EXPECT_EQ(QString("new"), page.label->text());
}

TEST(WidgetHelp, NonWidgetObjectsShowNothingAndTheCategoryIsNamed)
{
    HelpPage page;
    QObject plain;
    page.label->setText("kept");
    QFocusEvent in(QEvent::FocusIn);
    // Calls the filter directly with an object that is no widget. The label keeps its text,
    // whereas a widget without an entry clears it under the default options.
    page.display.filter(&plain, &in);
    EXPECT_EQ(QString("kept"), page.label->text());
    page.display.showWidgetHelp(nullptr, true);
    EXPECT_EQ(QString("kept"), page.label->text());
    EXPECT_STREQ("Sorvex.Configuration", lcConfiguration().categoryName());
    EXPECT_TRUE(lcConfiguration().isInfoEnabled());
}

namespace {

enum class Act { Hover, Leave, FocusIn, FocusOut };
// The values index OptionPage::widgets, so their number and order must match that array.
enum Widget { A, EmptyText, Unlisted, WithRange };

// A page with three labels: the display's one, a second for two-label
// pages and one a chooser can pick.
struct OptionPage : QWidget {
    explicit OptionPage(const WidgetHelpDisplay::Options& options) : display(list, options)
    {
        // Iterates by reference to the pointers, so the new labels are stored in the array. The
        // text "start" marks a label the display has not touched yet.
        for (QLabel*& label : labels) {
            label = new QLabel(this);
            label->setText("start");
        }
        addWidgetHelp(list, &widgets[A], "help of a");
        // Has an entry with an empty text, unlike Unlisted, which has no entry at all. Both count
        // as widgets without text.
        addWidgetHelp(list, &widgets[EmptyText], QString());
        addWidgetHelp(list, &widgets[WithRange], "help of r");
        // Stands for a tool tip the form has set itself, which some options must preserve.
        widgets[WithRange].setToolTip("range");
        display.setHelpLabel(labels[0]);
        display.install(this);
        // This widget is not in the list, so its filter is installed by hand; otherwise its events
        // would not reach the display.
        widgets[Unlisted].installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        display.filter(watched, event);
        return QWidget::eventFilter(watched, event);
    }
    // Must stay above display, whose constructor is given this list.
    WidgetHelpList list;
    WidgetHelpDisplay display;
    QWidget widgets[4];
    QLabel* labels[3] = {};
};

void act(QWidget* widget, Act how)
{
    if (how == Act::Hover || how == Act::Leave)
        hover(widget, how == Act::Hover);
    else
        focus(widget, how == Act::FocusIn);
}

}  // namespace

// What each page's rule shows, one sequence of events per rule.
TEST(WidgetHelp, TheDisplayOptionsDecideWhatIsShownAndWhatStays)
{
    using D = WidgetHelpDisplay;
    // One event and what must be visible after it: the text of the display's label and the tool
    // tip of the widget that got the event.
    struct Step {
        Act act;
        Widget widget;
        const char* label;
        const char* toolTip;
    };
    // The third option, when true, makes widgets without text change nothing. In the hover-only
    // case, hovering A shows "help of a", entering and leaving EmptyText keeps it, and only
    // leaving A clears it. With the option off, hovering EmptyText or Unlisted empties the label.
    const struct {
        const char* name;
        D::Options options;
        std::vector<Step> steps;
    } cases[] = {
        {"default: set and clear",
         {},
         {{Act::Hover, A, "help of a", "help of a"},
          {Act::Leave, A, "", ""},
          {Act::FocusIn, WithRange, "help of r", "help of r"},
          {Act::FocusOut, WithRange, "", ""},
          {Act::Hover, EmptyText, "", ""},
          {Act::Hover, Unlisted, "", ""}}},
        {"a tool tip of the form stays",
         {D::Events::FocusAndHover, D::ToolTip::SetIfEmptyAndKeep},
         {{Act::FocusIn, WithRange, "help of r", "range"},
          {Act::FocusOut, WithRange, "", "range"},
          {Act::Hover, A, "help of a", "help of a"},
          {Act::Leave, A, "", "help of a"}}},
        {"leaving keeps the tool tip",
         {D::Events::FocusAndHover, D::ToolTip::SetAndKeep},
         {{Act::FocusIn, WithRange, "help of r", "help of r"},
          {Act::FocusOut, WithRange, "", "help of r"},
          {Act::Hover, Unlisted, "", ""},
          {Act::Leave, Unlisted, "", ""}}},
        {"hover only, no tool tips, the group's text stays",
         {D::Events::HoverOnly, D::ToolTip::Untouched, true},
         {{Act::FocusIn, A, "start", ""},
          {Act::Hover, A, "help of a", ""},
          {Act::Hover, EmptyText, "help of a", ""},
          {Act::Leave, EmptyText, "help of a", ""},
          {Act::Hover, Unlisted, "help of a", ""},
          {Act::Leave, A, "", ""},
          {Act::Hover, WithRange, "help of r", "range"}}},
        {"widgets without text change nothing",
         {D::Events::FocusAndHover, D::ToolTip::SetAndKeep, true},
         {{Act::Hover, Unlisted, "start", ""},
          {Act::FocusIn, A, "help of a", "help of a"},
          {Act::FocusOut, EmptyText, "help of a", ""},
          {Act::FocusOut, A, "", "help of a"}}},
    };
    for (const auto& c : cases) {
        // Each case gets a new page, because label texts and tool tips carry over from step to
        // step.
        OptionPage page(c.options);
        int n = 0;
        for (const Step& s : c.steps) {
            act(&page.widgets[s.widget], s.act);
            EXPECT_EQ(QString(s.label), page.labels[0]->text()) << c.name << ", step " << n;
            EXPECT_EQ(QString(s.toolTip), page.widgets[s.widget].toolTip()) << c.name << ", step " << n;
            ++n;
        }
        EXPECT_EQ(QString("start"), page.labels[1]->text()) << c.name << ": only the display's label";
    }
}

TEST(WidgetHelp, SeveralLabelsShowOneTextAndAChooserPicksTheShownOne)
{
    OptionPage page({});
    // The null pointer in the middle must be skipped without stopping the labels after it.
    page.display.setHelpLabels({page.labels[0], nullptr, page.labels[1]});
    hover(&page.widgets[A], true);
    EXPECT_EQ(QString("help of a"), page.labels[0]->text());
    EXPECT_EQ(QString("help of a"), page.labels[1]->text());
    hover(&page.widgets[A], false);
    EXPECT_EQ(QString(), page.labels[1]->text());

    QLabel* chosen = page.labels[2];
    // The variable is captured by reference, so changing it below changes the label that the next
    // event uses.
    page.display.setHelpLabelChooser([&chosen]() { return chosen; });
    hover(&page.widgets[WithRange], true);
    EXPECT_EQ(QString("help of r"), page.labels[2]->text());
    EXPECT_EQ(QString(), page.labels[0]->text()) << "the chooser replaces the labels";
    chosen = page.labels[0];
    hover(&page.widgets[A], true);
    EXPECT_EQ(QString("help of a"), page.labels[0]->text());
    // The label chosen before is not cleared when the choice moves on; it keeps its last text.
    EXPECT_EQ(QString("help of r"), page.labels[2]->text());
    // Without a label the leave event cannot clear any text, but the widget's tool tip is still
    // removed.
    chosen = nullptr;
    hover(&page.widgets[A], false);
    EXPECT_EQ(QString("help of a"), page.labels[0]->text()) << "no label, nothing shown";
    EXPECT_EQ(QString(), page.widgets[A].toolTip());

    // A label deleted under the display is skipped.
    page.display.setHelpLabels({page.labels[0], page.labels[1]});
    // Deleting the label also takes it out of its parent page, so it is not deleted twice. The
    // pointer in the array must not be used after this.
    delete page.labels[1];
    hover(&page.widgets[A], true);
    EXPECT_EQ(QString("help of a"), page.labels[0]->text());
}
