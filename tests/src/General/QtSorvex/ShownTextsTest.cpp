// In English no page shows a translation key: the finder page with a found
// sensor, and the pages and sidebars of connected sensors of several kinds,
// expert pages included. Every text a widget holds is looked at, whether
// it is on screen now or only once its page, tab or tool tip shows.
#include "MainWindowSupport.h"

#include "Dialogs/SensorFinder/sensorfinderplugin.h"
#include "Dialogs/SensorFinder/sensorfinderresults.h"
#include "General/SharedWidgetManager.h"
#include "General/SignalManager.h"
#include "General/SorvexPluginWidget.h"
#include "General/StatusBar.h"

#include "Lumbrin/xjqttitlebar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>

using namespace mainwindowtest;

namespace {

// "$Key$" anywhere in a text; a lone dollar sign is no key.
bool holdsKey(const QString& text)
{
    // The first dollar must be followed by a letter, digit or underscore, and the closing one must
    // stand on the same line. "$Range$" is a key, while "5 $" is not, as nothing follows its
    // dollar sign.
    static const QRegularExpression key(QStringLiteral("\\$[A-Za-z0-9_][^$\\n]*\\$"));
    return key.match(text).hasMatch();
}

// Adds one line for each text that still holds a key, naming the widget's class and object name,
// so a failure tells where to look. Keys from several roots gather in the same set.
void collectKeys(QWidget* root, QSet<QString>& found)
{
    // A null root adds nothing, so callers pass on what they get without a check.
    if (!root)
        return;
    // findChildren goes through the whole tree, hidden widgets included, but leaves out the root
    // itself, which is therefore put in front.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        const QString where = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/') + w->objectName();
        // Texts without a key are dropped here, so the branches below can hand over whatever they
        // read.
        auto check = [&](const QString& what, const QString& text) {
            if (holdsKey(text))
                found.insert(where + QLatin1Char(' ') + what + QStringLiteral(": ") + text);
        };
        check(QStringLiteral("tool tip"), w->toolTip());
        check(QStringLiteral("window title"), w->windowTitle());
        // The casts are independent tests and not an else chain, because one widget can match
        // several: a QCommandLinkButton is also a QAbstractButton, so its text is read there and
        // its description by the branch after it.
        if (auto* label = qobject_cast<QLabel*>(w))
            check(QStringLiteral("text"), label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            check(QStringLiteral("text"), button->text());
        if (auto* link = qobject_cast<QCommandLinkButton*>(w))
            check(QStringLiteral("description"), link->description());
        if (auto* box = qobject_cast<QGroupBox*>(w))
            check(QStringLiteral("title"), box->title());
        // What the line edit contains is not read, only the hint shown while it is empty.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            check(QStringLiteral("placeholder"), edit->placeholderText());
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                check(QStringLiteral("item"), combo->itemText(i));
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                check(QStringLiteral("tab"), tabs->tabText(i));
        }
        if (auto* header = qobject_cast<QHeaderView*>(w)) {
            // A header has no model until its view gets one, and such a header has no texts to
            // read.
            if (QAbstractItemModel* model = header->model()) {
                // A horizontal header has one section per column and a vertical one per row, so
                // the orientation picks the count as well as the data.
                const int count = header->orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
                for (int i = 0; i < count; ++i)
                    check(QStringLiteral("header"), model->headerData(i, header->orientation()).toString());
            }
        }
        if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int r = 0; r < table->rowCount(); ++r) {
                for (int c = 0; c < table->columnCount(); ++c) {
                    // A cell that never got an item returns null and is passed over.
                    if (QTableWidgetItem* item = table->item(r, c))
                        check(QStringLiteral("cell"), item->text());
                }
            }
        }
    }
}

// The window, its pages and their sidebars, and the shared sidebars that
// are not in the window at the moment.
QStringList shownKeys(QtSorvex& window)
{
    // A page's widget can also be reached through the window, and the set keeps a text found twice
    // as one entry.
    QSet<QString> found;
    collectKeys(&window, found);
    for (SorvexPluginWidget* page : window.pages()) {
        collectKeys(page->widget(), found);
        for (QWidget* sidebar : page->sidebars())
            collectKeys(sidebar, found);
        // Hidden sidebars are kept in a list of their own and would be missed by the loop over
        // sidebars().
        for (QWidget* sidebar : page->hiddenSidebars)
            collectKeys(sidebar, found);
    }
    for (QWidget* shared : window.sharedWidgetManager().sharedWidgets())
        collectKeys(shared, found);
    // The tab titles are read from the title bar as plain strings, without going through a
    // widget's text.
    for (const QString& title : window.titlebar()->tabTitles()) {
        if (holdsKey(title))
            found.insert(QStringLiteral("tab title: ") + title);
    }
    // A QSet has no fixed order, so sorting keeps the list the same from one failing run to the
    // next.
    QStringList sorted = found.values();
    sorted.sort();
    return sorted;
}

// Switches expert mode on through the keyboard. All three keys go down before the first comes up,
// so they count as held together; pressing and releasing them one by one would not be the same
// input.
void expertKeys(QtSorvex& window)
{
    QWidget* target = window.unitSelector();
    for (int key : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_F12}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers at once and does not take the event over, so an event on the stack is
        // enough.
        QApplication::sendEvent(target, &press);
    }
    for (int key : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_F12}) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
}

}  // namespace

TEST(ShownTexts, TheFinderPageShowsNoKey)
{
    WindowFixture f;
    // The language is stored before f.open() builds the window, so its texts are looked up in
    // English from the start.
    QSettings().setValue("lang", QStringLiteral("en"));
    QtSorvex& window = f.open();
    window.resize(1280, 800);
    window.show();
    auto* finder = qobject_cast<SensorFinderPlugin*>(window.finderPage());
    ASSERT_NE(finder, nullptr);
    // A found sensor's entry, as a search adds it.
    finder->resultList()->addResult(window.sensorInstanceManager().getOrCreateInstance(serialSensor(kPRX4986)));
    // Lets events posted by showing the window and adding the entry run before the texts are read.
    QCoreApplication::processEvents();
    // Comparing with an empty list, and not just its size, makes a failure print the keys it
    // found.
    EXPECT_EQ(shownKeys(window), QStringList());
    // The title counts the entry in words, not as a key.
    EXPECT_EQ(finder->resultList()->titleText(), QStringLiteral("Search Results (1)"));
}

TEST(ShownTexts, ConnectedPagesShowNoKey)
{
    const struct {
        const char* name;
        int type;
    } rows[] = {
        {"PRX4986 with its web interface", kPRX4986},
        {"spectrum and information behind a QJ4618", 20034},
        {"inductive sensor with the bus table", 10034},
    };
    // Each row opens a window of its own, so no page or sidebar of the sensor before can add to
    // its result.
    for (const auto& row : rows) {
        WindowFixture f;
        QSettings().setValue("lang", QStringLiteral("en"));
        QtSorvex& window = f.open();
        window.resize(1280, 800);
        window.show();
        // Expert mode comes before the connection, so that the expert pages belong to what is
        // checked. The assertion after it keeps a row from passing merely because those pages were
        // absent.
        expertKeys(window);
        ASSERT_TRUE(window.expertMode()) << row.name;
        ASSERT_NE(nullptr, connectTo(window, serialSensor(row.type))) << row.name;
        // Every page shown once, as the user goes through the tabs.
        for (int i = 0; i < window.pages().size(); ++i) {
            // The slot is called directly with each index, which gives a page that fills in its
            // texts on being shown the chance to do so before they are collected.
            window.onCurrentTabChanged(i);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(shownKeys(window), QStringList()) << row.name;
        emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    }
}
