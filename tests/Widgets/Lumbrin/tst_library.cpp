// Library frame: the resource bundle and the exported symbol set.
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Paths below :/images/, spelled exactly as in the bundle, including the mixed case of the
// extensions. Order does not matter, but adding or removing a name also means changing the count
// checked at the end of the first test.
const char* const kResourceFiles[] = {
    "xjqtstatusled.png",
    "xjqtradialchart.PNG",
    "xjqtlinearizationplot.png",
    "xjqttargetgraph.png",
    "compass.PNG",
    "xjqtswitch.png",
    "xjqttitlebar.png",
    "xjqtnumberlabel.PNG",
    "xjqtdroplist.png",
    "flags/en.gif",
    "flags/de.gif",
    "VeltranaLogo.png",
    "VeltranaLogo.svg",
    "Arrow_down.svg",
    "Arrow_down_m.svg",
    "Arrow_down_p.svg",
    "Arrow_down_d.svg",
    "Arrow_up.svg",
    "Arrow_up_m.svg",
    "Arrow_up_p.svg",
    "Arrow_up_d.svg",
    "show_settings.ico",
    "show_settings_m.ico",
    "show_settings_p.ico",
    "hide_settings.ico",
    "hide_settings_m.ico",
    "hide_settings_p.ico",
    "show_vsettings.ico",
    "show_vsettings_m.ico",
    "show_vsettings_p.ico",
    "hide_vsettings.ico",
    "hide_vsettings_m.ico",
    "hide_vsettings_p.ico",
    "FileNotFound.png",
    "Webinterface-Tabbar_22px_down.svg",
    "xj2000.ico",
    "Framlet.png",
};

// Returns an empty array both for a file that cannot be opened and for one without content;
// callers treat either as a failure.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Lets nm list the library's dynamic symbols: -D picks the dynamic table, -C demangles the C++
// names and --defined-only leaves out what the library merely imports.
QStringList exportedSymbols()
{
    QStringList lines;
    // The single quotes keep a path with spaces in one shell argument. Error output is merged in,
    // so a failing nm shows its message among the returned lines.
    const QByteArray command = QByteArray("nm -DC --defined-only '") + LUMBRIN_LIBRARY_FILE + "' 2>&1";
    FILE* pipe = popen(command.constData(), "r");
    if (!pipe)
        return lines;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe))
        lines << QString::fromUtf8(buffer).trimmed();
    pclose(pipe);
    return lines;
}

} // namespace

// Runs before any test creates a widget: the bundle is there as soon as the library is loaded.
TEST(LumbrinResources, EveryFileExistsUnderItsExactNameAndDecodes)
{
    int count = 0;
    for (const char* name : kResourceFiles) {
        const QString path = QStringLiteral(":/images/") + QLatin1String(name);
        EXPECT_TRUE(QFile::exists(path)) << name;
        EXPECT_FALSE(readAll(path).isEmpty()) << name;
        // SVG files are checked for content only, since QImage can read them only through Qt's
        // separate SVG plug-in.
        if (!path.endsWith(QLatin1String(".svg"))) {
            EXPECT_FALSE(QImage(path).isNull()) << name << " does not decode";
        }
        ++count;
    }
    EXPECT_EQ(count, 37);
}

TEST(LumbrinResources, NamesAreCaseSensitive)
{
    EXPECT_TRUE(QFile::exists(":/images/compass.PNG"));
    EXPECT_TRUE(QFile::exists(":/images/xjqtnumberlabel.PNG"));
    EXPECT_FALSE(QFile::exists(":/images/compass.png"));
    EXPECT_FALSE(QFile::exists(":/images/xjqtnumberlabel.png"));
    // A QIcon made from a file name need not be null when the file is missing, so the test asks
    // for a pixmap instead.
    EXPECT_TRUE(QIcon(":/images/compass.png").pixmap(16, 16).isNull());
    EXPECT_TRUE(QIcon(":/images/xjqtnumberlabel.png").pixmap(16, 16).isNull());
    EXPECT_FALSE(QIcon(":/images/compass.PNG").pixmap(16, 16).isNull());
}

// Compares the bytes read through ":/", ":" and "://" paths. The plain form must be non-empty
// first, otherwise three failed reads would count as equal.
TEST(LumbrinResources, ThreePrefixFormsReachTheSameFile)
{
    for (const char* name : {"Arrow_down.svg", "hide_settings.ico", "VeltranaLogo.png", "flags/de.gif"}) {
        const QByteArray plain = readAll(QStringLiteral(":/images/") + QLatin1String(name));
        ASSERT_FALSE(plain.isEmpty()) << name;
        EXPECT_EQ(readAll(QStringLiteral(":images/") + QLatin1String(name)), plain) << name;
        EXPECT_EQ(readAll(QStringLiteral("://images/") + QLatin1String(name)), plain) << name;
    }
}

TEST(LumbrinExports, WidgetAndSwipeClassesAreExportedAndNothingPrivate)
{
    const QStringList symbols = exportedSymbols();
    // Guards the search for forbidden names at the end, which an empty list would pass. On failure
    // the message holds whatever nm printed.
    ASSERT_GT(symbols.size(), 10) << symbols.join('\n').toStdString();

    // Plain substring search over the demangled lines, so a needle may sit anywhere in a line,
    // after the address and symbol type.
    auto has = [&](const QString& needle) {
        for (const QString& s : symbols)
            if (s.contains(needle))
                return true;
        return false;
    };

    const char* const widgets[] = {"XJQtStatusLed",         "XJQtNumberLabel", "XJQtColorButton",
                                   "XJQtGroupBoxCombo",     "XJQtDropList",    "XJQtTitlebar",
                                   "XJQtCollapsibleWidget", "XJQtRadialChart", "XJQtLinearizationPlot",
                                   "XJQtTargetGraph",       "XJQtCompass",     "XJQtSwitch"};
    // For XJQtSwitch this looks for its meta-object, its QWidget* constructor, its vtable and its
    // qt_metacall, which programs need for creating, subclassing and connecting the widget across
    // the library boundary.
    for (const char* w : widgets) {
        const QString cls = QLatin1String(w);
        EXPECT_TRUE(has(cls + "::staticMetaObject")) << w;
        EXPECT_TRUE(has(cls + "::" + cls + "(QWidget*)")) << w;
        EXPECT_TRUE(has("vtable for " + cls)) << w;
        EXPECT_TRUE(has(cls + "::qt_metacall")) << w;
    }
    EXPECT_TRUE(has("ZkQtSwipeGesture::staticMetaObject"));
    EXPECT_TRUE(has("ZkQtSwipeGesture::ZkQtSwipeGesture(QObject*)"));
    EXPECT_TRUE(has("ZkQtSwipeRecognizer::DELTA"));
    EXPECT_TRUE(has("ZkQtSwipeRecognizer::setDelta(double)"));
    EXPECT_TRUE(has("ZkQtSwipeRecognizer::recognize(QGesture*, QObject*, QEvent*)"));

    // The designer reaches the plug-ins only through these two entry points.
    EXPECT_TRUE(symbols.filter(QRegularExpression("\\bqt_plugin_instance$")).size() == 1);
    // The word boundary and the end anchor make the name match as a whole, and a size of 1 rejects
    // both a missing and a repeated entry.
    EXPECT_TRUE(symbols.filter(QRegularExpression("\\bqt_plugin_query_metadata$")).size() == 1);

    // Matching is case-sensitive, which lets qt_plugin_instance pass while a class name ending in
    // Plugin is caught. XJQtNumberLabelForm is listed in full because the public XJQtNumberLabel
    // must remain allowed.
    const QRegularExpression forbidden(
        QStringLiteral("XJQt\\w*Private|OrientationLabel|BaseAnimation|HideWidget|C2x2Widget|VSplitter|"
                       "ScrollAreaCtrl|imageButtonStyleSheet|Plugin\\b|XJQtNumberLabelForm|\\bLumbrin::|"
                       "for Lumbrin\\b|widgetBoxXml"));
    for (const QString& s : symbols)
        EXPECT_FALSE(forbidden.match(s).hasMatch()) << s.toStdString();
}
