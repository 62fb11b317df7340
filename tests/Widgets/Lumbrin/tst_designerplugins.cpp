// The library as a form-designer plug-in: metadata, collection, the ten plug-ins and their texts.
#include <QIcon>
#include <QJsonObject>
#include <QLibrary>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QPointer>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <gtest/gtest.h>

namespace {

// One row of expectations for each plug-in. Rows are matched to the collection by index, so a new
// or moved plug-in needs its row at the same position, and a new one also needs the count of 10 in
// the tests changed.
struct Expected
{
    const char* name;
    const char* toolTip;
    // True when the what's-this text must repeat the tool tip; false when it must be empty, as for
    // the title bar and the colour button.
    bool whatsThisIsToolTip;
    const char* icon; // nullptr: no icon
    const char* include;
    // Expected answer of isContainer(), which tells the designer whether other widgets may be
    // placed inside this one. Only the number label's row has true.
    bool container;
};

// In the collection's order.
const Expected kPlugins[] = {
    {"XJQtTitlebar", "Displays a title bar, which gets extended horizontally and to the top.", false,
     ":/images/xjqttitlebar.png", "Lumbrin/xjqttitlebar.h", false},
    {"XJQtStatusLed", "A status LED with optional text.", true, ":/images/xjqtstatusled.png", "Lumbrin/xjqtstatusled.h",
     false},
    {"XJQtSwitch", "An android style toggle switch with optional text.", true, ":/images/xjqtswitch.png",
     "Lumbrin/xjqtswitch.h", false},
    {"XJQtRadialChart", "A radial chart graph for data visualization", true, ":/images/xjqtradialchart.PNG",
     "Lumbrin/xjqtradialchart.h", false},
    {"XJQtCompass", "A Compass widget for the visualization of angular values.", true, ":/images/compass.PNG",
     "Lumbrin/xjqtcompass.h", false},
    {"XJQtLinearizationPlot",
     "A plot for visualisizing linearization problems (e.g. Two-Point-Scaling or Zero-Point-Search)", true,
     ":/images/xjqtlinearizationplot.png", "Lumbrin/xjqtlinearizationplot.h", false},
    {"XJQtTargetGraph", "A graph for visualizing 'good' and 'bad' values based on different thresholds", true,
     ":/images/xjqttargetgraph.png", "Lumbrin/xjqttargetgraph.h", false},
    {"XJQtNumberLabel", "A Number label with fixed sign, so flickering near zero is avoided", true,
     ":/images/xjqtnumberlabel.PNG", "Lumbrin/xjqtnumberlabel.h", true},
    {"XJQtDropList", "QComboBox in ZK Corporate Design", true, ":/images/xjqtdroplist.png", "Lumbrin/xjqtdroplist.h",
     false},
    {"XJQtColorButton", "", false, nullptr, "Lumbrin/xjqtcolorbutton.h", false},
};

// The widget-box fragments, written out as the designer receives them.
const char* const kRadialChartXml = "<ui language=\"c++\" displayname=\"XJQtRadialChart\">\n"
                                    " <widget class=\"XJQtRadialChart\" name=\"XJQtRadialChart\">\n"
                                    "  <property name=\"objectName\" >\n"
                                    "   <string>xjqtRadialChart</string>\n"
                                    "  </property>\n"
                                    " <property name=\"geometry\">\n"
                                    "  <rect>\n"
                                    "   <x>0</x>\n"
                                    "   <y>0</y>\n"
                                    "   <width>100</width>\n"
                                    "   <height>100</height>\n"
                                    "  </rect>\n"
                                    " </property>\n"
                                    "  <property name=\"whatsThis\" >\n"
                                    "   <string>A radial chart graph for data visualization</string>\n"
                                    "  </property>\n"
                                    " </widget>\n"
                                    "</ui>\n";

// This fragment has neither a geometry nor a what's-this block, so it gives the designer no
// initial size.
const char* const kTitlebarXml = "<ui language=\"c++\" displayname=\"XJQtTitlebar\">\n"
                                 " <widget class=\"XJQtTitlebar\" name=\"XJQtTitlebar\">\n"
                                 "  <property name=\"objectName\" >\n"
                                 "   <string>xjqtTitlebar</string>\n"
                                 "  </property>\n"
                                 " </widget>\n"
                                 "</ui>\n";

// The root here is a bare widget element: there is no ui wrapper, hence no displayname, and no
// objectName property. fragment() writes these parts unconditionally and so cannot produce this
// text.
const char* const kColorButtonXml = "<widget class=\"XJQtColorButton\" name=\"XJQtColorButton\">\n"
                                    " <property name=\"geometry\">\n"
                                    "  <rect>\n"
                                    "   <x>0</x>\n"
                                    "   <y>0</y>\n"
                                    "   <width>100</width>\n"
                                    "   <height>100</height>\n"
                                    "  </rect>\n"
                                    " </property>\n"
                                    "</widget>\n";

// Every other fragment: the radial chart's text with its own values in lines 1, 2, 4, 10, 11
// and 15, and without the blocks that are marked as none (width 0, what's-this nullptr).
QString fragment(const char* cls, const char* name, const char* object, int w, int h, const char* whatsThis)
{
    // The pieces must keep their order, indentation and line feeds, because the result is compared
    // as a plain string and not as parsed XML.
    QString x = QStringLiteral("<ui language=\"c++\" displayname=\"%1\">\n").arg(cls);
    // The two-argument arg() fills both markers in one pass, so text inserted for %1 is not itself
    // searched for %2.
    x += QStringLiteral(" <widget class=\"%1\" name=\"%2\">\n").arg(cls, name);
    x += QStringLiteral("  <property name=\"objectName\" >\n   <string>%1</string>\n  </property>\n").arg(object);
    // The width alone decides about this block; with w = 0 the height is ignored. Chained arg()
    // calls fill the lowest marker left, so w goes to %1 and then h to %2.
    if (w)
        x += QStringLiteral(" <property name=\"geometry\">\n  <rect>\n   <x>0</x>\n   <y>0</y>\n   <width>%1</width>\n"
                            "   <height>%2</height>\n  </rect>\n </property>\n")
                 .arg(w)
                 .arg(h);
    if (whatsThis)
        x += QStringLiteral("  <property name=\"whatsThis\" >\n   <string>%1</string>\n  </property>\n").arg(whatsThis);
    return x + QStringLiteral(" </widget>\n</ui>\n");
}

// Returns null when loading or the cast fails, so callers assert on the result. The loader is
// local, but its destructor does not unload the library, and the returned pointer stays usable
// after this function ends.
QDesignerCustomWidgetCollectionInterface* collection()
{
    QPluginLoader loader(QStringLiteral(LUMBRIN_LIBRARY_FILE));
    QObject* instance = loader.instance();
    // A fatal ASSERT can only be used in a function returning void, so this records the failure
    // and carries on. qobject_cast accepts the null pointer and gives null back.
    EXPECT_NE(instance, nullptr) << loader.errorString().toStdString();
    return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
}

} // namespace

TEST(LumbrinDesigner, PluginMetadataNamesTheCollection)
{
    QPluginLoader loader(QStringLiteral(LUMBRIN_LIBRARY_FILE));
    // metaData() reads what is embedded in the library file without creating the plug-in object.
    // It is empty when the file is not found or is not a plug-in.
    const QJsonObject meta = loader.metaData();
    ASSERT_FALSE(meta.isEmpty()) << loader.errorString().toStdString();
    EXPECT_EQ(meta.value("IID").toString(), "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface");
    EXPECT_EQ(meta.value("className").toString(), "Lumbrin");
    EXPECT_FALSE(meta.value("debug").toBool()) << "recorded as a release build";
    // The version is packed as major, minor and patch bytes. Shifting out the patch byte leaves
    // 0x050f, which is Qt 5.15, so the patch level does not matter.
    EXPECT_EQ(meta.value("version").toInt() >> 8, 0x050f);
    EXPECT_TRUE(meta.value("MetaData").toObject().isEmpty()) << "no further metadata keys";

    // The designer finds the same library through the link in its plug-in folder.
    QPluginLoader designerFolder(QStringLiteral(LUMBRIN_DESIGNER_PLUGIN_FILE));
    // A path that leads to no plug-in yields empty metadata, so comparing the class name also
    // catches a link that points nowhere.
    EXPECT_EQ(designerFolder.metaData().value("className").toString(), "Lumbrin")
        << designerFolder.errorString().toStdString();
}

TEST(LumbrinDesigner, CollectionCastsAndListsTheTenPluginsInOrder)
{
    QPluginLoader loader(QStringLiteral(LUMBRIN_LIBRARY_FILE));
    QObject* instance = loader.instance();
    ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
    EXPECT_STREQ(instance->metaObject()->className(), "Lumbrin");
    // The object must answer to the interface's class name as well as to its IID. The qobject_cast
    // below relies on the IID.
    EXPECT_NE(instance->qt_metacast("QDesignerCustomWidgetCollectionInterface"), nullptr);
    EXPECT_NE(instance->qt_metacast("org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface"), nullptr);
    auto* widgets = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
    ASSERT_NE(widgets, nullptr);

    const auto first = widgets->customWidgets();
    const auto second = widgets->customWidgets();
    // The size is asserted before the loop, which indexes both this list and kPlugins from 0 to 9.
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(first, second) << "the same plug-in objects every time";
    for (int i = 0; i < 10; ++i) {
        QDesignerCustomWidgetInterface* plugin = first[i];
        const Expected& e = kPlugins[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(plugin->name(), e.name);
        EXPECT_EQ(plugin->group(), "Veltrana Widgets");
        EXPECT_EQ(plugin->toolTip(), QString::fromUtf8(e.toolTip));
        // QString() compares equal to any empty string, so a row marked false accepts a null or an
        // empty text.
        EXPECT_EQ(plugin->whatsThis(), e.whatsThisIsToolTip ? plugin->toolTip() : QString());
        EXPECT_EQ(plugin->includeFile(), e.include);
        EXPECT_EQ(plugin->isContainer(), e.container);
        EXPECT_TRUE(plugin->codeTemplate().isEmpty());
        if (e.icon) {
            // An icon made from a path that does not exist need not be null itself. Asking for a
            // 16 x 16 pixmap forces the image to be read, and the result is null if that fails.
            // The second check goes through the resource path, so it also pins the name under
            // which the library registers the image.
            EXPECT_FALSE(plugin->icon().pixmap(16, 16).isNull()) << e.icon;
            EXPECT_FALSE(QIcon(QString::fromLatin1(e.icon)).pixmap(16, 16).isNull()) << e.icon;
        } else {
            EXPECT_TRUE(plugin->icon().isNull());
        }
        // The interface does not derive from QObject, so qobject_cast cannot start from it.
        // dynamic_cast crosses over to the QObject base of the concrete plug-in class.
        auto* object = dynamic_cast<QObject*>(plugin);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->parent(), instance) << "plug-ins are children of the collection";
        EXPECT_EQ(QString(object->metaObject()->className()), QString(e.name) + "Plugin");
        EXPECT_NE(object->qt_metacast(QDesignerCustomWidgetInterface_iid), nullptr);

        // The designer places a default-constructed widget of the named class.
        QWidget parent;
        // The parent lives on the stack for one pass of the loop and deletes this child when the
        // pass ends.
        QWidget* child = plugin->createWidget(&parent);
        ASSERT_NE(child, nullptr);
        EXPECT_STREQ(child->metaObject()->className(), e.name);
        EXPECT_EQ(child->parentWidget(), &parent);
        // The designer's property editor reads every property by name.
        const QMetaObject* mo = child->metaObject();
        // Starting at propertyOffset() leaves out the properties inherited from base classes.
        // read() returns an invalid QVariant when the value cannot be fetched; a property holding
        // an unset colour, such as the compass's borderColor, still passes because the QVariant
        // itself is valid.
        for (int p = mo->propertyOffset(); p < mo->propertyCount(); ++p)
            EXPECT_TRUE(mo->property(p).read(child).isValid()) << mo->property(p).name();
        // Without a parent the widget is a window of its own that no other object deletes, hence
        // the explicit delete below.
        QWidget* top = plugin->createWidget(nullptr);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->isWindow());
        delete top;
    }
}

TEST(LumbrinDesigner, InitialisationSticksOnlyToTheColourButton)
{
    auto* widgets = collection();
    ASSERT_NE(widgets, nullptr);
    for (QDesignerCustomWidgetInterface* plugin : widgets->customWidgets()) {
        const bool colourButton = plugin->name() == "XJQtColorButton";
        SCOPED_TRACE(plugin->name().toStdString());
        // The colour button keeps its flag once it is set, and the collection outlives a single
        // test. When the tests are repeated in one process, the check for false below would no
        // longer hold for it.
        if (colourButton && plugin->isInitialized())
            continue; // already initialised by an earlier run in this process
        EXPECT_FALSE(plugin->isInitialized());
        // The call is made twice to show that repeating it changes nothing: the colour button
        // stays initialised and the other plug-ins go on reporting false.
        plugin->initialize(nullptr);
        EXPECT_EQ(plugin->isInitialized(), colourButton);
        plugin->initialize(nullptr);
        EXPECT_EQ(plugin->isInitialized(), colourButton);
    }
}

TEST(LumbrinDesigner, WidgetBoxFragments)
{
    auto* widgets = collection();
    ASSERT_NE(widgets, nullptr);
    // Keyed by name, so the comparisons below do not depend on the collection's order.
    QMap<QString, QString> xml;
    for (QDesignerCustomWidgetInterface* plugin : widgets->customWidgets())
        xml[plugin->name()] = plugin->domXml();

    EXPECT_EQ(xml["XJQtRadialChart"], kRadialChartXml);
    EXPECT_EQ(xml["XJQtTitlebar"], kTitlebarXml);
    EXPECT_EQ(xml["XJQtColorButton"], kColorButtonXml);
    EXPECT_EQ(xml["XJQtStatusLed"],
              fragment("XJQtStatusLed", "XJQtStatusLed", "xjqtStatusLed", 0, 0, "A status LED with optional text."));
    EXPECT_EQ(
        xml["XJQtSwitch"],
        fragment("XJQtSwitch", "XJQtSwitch", "xjqtSwitch", 0, 0, "An android style toggle switch with optional text."));
    EXPECT_EQ(xml["XJQtCompass"],
              fragment("XJQtCompass", "XJQtCompasss", "xjqtCompass", 100, 100,
                       "A Compass widget for the visualization of angular values."));
    // The what's-this texts are spelled out here and not taken from kPlugins, because they can
    // differ from the tool tips: this one ends with a space, and the target graph's says 'data'
    // where its tool tip says 'values'.
    EXPECT_EQ(xml["XJQtLinearizationPlot"],
              fragment("XJQtLinearizationPlot", "XJQtLinearizationPlot", "XJQtLinearizationPlot", 300, 200,
                       "A plot for visualisizing linearization problems (e.g. Two-Point-Scaling or "
                       "Zero-Point-Search) "));
    EXPECT_EQ(xml["XJQtTargetGraph"],
              fragment("XJQtTargetGraph", "XJQtTargetGraph", "xjqtTargetGraph", 300, 100,
                       "A graph for visualizing 'good' and 'bad' data based on different thresholds n"));
    EXPECT_EQ(xml["XJQtNumberLabel"],
              fragment("XJQtNumberLabel", "XJQtNumberLabel", "xjqtNumberLabel", 0, 0,
                       "A Number label with fixed sign, so flickering near zero is avoided"));
    EXPECT_EQ(xml["XJQtDropList"],
              fragment("XJQtDropList", "XJQtDropList", "xjqtDropList", 0, 0, "QComboBox in ZK Corporate Design"));
    // operator[] adds an empty entry for a key it does not find. After the ten lookups above, a
    // plug-in with any other name would therefore push the size beyond 10.
    EXPECT_EQ(xml.size(), 10);
    // The shared text really has 18 lines, each ending with a line feed.
    EXPECT_EQ(QString(kRadialChartXml).count('\n'), 18);
    EXPECT_EQ(QString(kColorButtonXml).count('\n'), 10);
}

// The plug-in entry keeps one collection in a guarded pointer and makes a new one
// once the host has deleted it.
TEST(LumbrinDesigner, PluginInstanceIsGuarded)
{
    QLibrary library(QStringLiteral(LUMBRIN_LIBRARY_FILE));
    using Instance = QObject* (*)();
    // resolve() yields an untyped function address, so it is cast to the signature of Qt's plug-in
    // entry point, which takes nothing and returns the root object. Calling it directly tests the
    // entry without a QPluginLoader in between.
    auto instance = reinterpret_cast<Instance>(library.resolve("qt_plugin_instance"));
    ASSERT_NE(instance, nullptr) << library.errorString().toStdString();
    ASSERT_NE(library.resolve("qt_plugin_query_metadata"), nullptr);

    // A QPointer does not own its object and turns null when the object is destroyed, which makes
    // the deletion below observable.
    QPointer<QObject> first = instance();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(instance(), first.data());
    EXPECT_EQ(first->parent(), nullptr);
    // value(0) returns null for an empty list, so a collection without children fails the next
    // check instead of being indexed out of range.
    QPointer<QObject> plugin = first->children().value(0);
    ASSERT_FALSE(plugin.isNull());

    // The collection has no parent, so its host may delete it directly. Plug-in pointers taken
    // from it earlier dangle from here on and have to be fetched again from a new collection.
    delete first.data();
    EXPECT_TRUE(plugin.isNull()) << "the plug-ins go with their collection";
    QObject* second = instance();
    ASSERT_NE(second, nullptr);
    // The replacement has to be complete, with ten plug-ins of its own.
    EXPECT_EQ(qobject_cast<QDesignerCustomWidgetCollectionInterface*>(second)->customWidgets().size(), 10);
}
