// The library as a form-designer plug-in, and what the library exports.
#include "Chromaly/xjqtcolorwidgetbase.h"

#include <QImage>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>
#include <QXmlStreamReader>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace chromaly_designer_test {

// One row holds what a plug-in must report about itself and what its start XML must contain. Rows
// are matched to plug-ins by index, so a new plug-in needs its row at the same place as in the
// collection.
struct ExpectedPlugin
{
    const char* name;
    const char* toolTip;
    const char* include;
    const char* icon;
    // The size in pixels of the image behind the icon path. Comparing it shows that the right
    // picture was found, which a non-null icon alone would not.
    QSize iconSize;
    const char* objectName;
    // Property names of the start XML in order, and two of their values.
    const char* properties;
    // One property whose value is compared too. The expected text joins the value's element name
    // and its content with a colon, as in double:15.
    const char* checkedProperty;
    const char* checkedValue;
};

// In the collection's order.
const ExpectedPlugin kExpectedPlugins[] = {
    {"XJQtCiexyChromaticityDiagram",
     "Diagram for the CIE 1931 xy chromaticity space, also showing the chromaticities of black-body light sources of "
     "various temperatures, and lines of constant correlated color temperature.",
     "Chromaly/xjqtciexychromaticitydiagram.h", ":/images/cie1931diagram.png", QSize(338, 365), "xjqtCieDiagram",
     "objectName whatsThis firstColorValue secondColorValue thirdColorValue inputColorSpace toolTipMode "
     "toolTipPosition convertColorSpaceIfNecessary drawIntensity cursorRadius",
     "cursorRadius", "double:15"},
    {"XJQtColorIntensityGradientChart", "Chart for visualizing color intensity of a specific color.",
     "Chromaly/xjqtcolorintensitygradientchart.h", ":/images/colorgradientchart.png", QSize(577, 354),
     "xjqtColorIntensityGradientChart",
     "objectName whatsThis firstColorValue secondColorValue thirdColorValue inputColorSpace "
     "convertColorSpaceIfNecessary",
     "convertColorSpaceIfNecessary", "bool:true"},
    {"XJQtColorRectangle", "Color Rectangle for visualizing HSV color values", "Chromaly/xjqtcolorrectangle.h",
     ":/images/rectanglecolordiagram.png", QSize(496, 337), "xjqtColorRectangle",
     "objectName whatsThis firstColorValue secondColorValue thirdColorValue inputColorSpace "
     "convertColorSpaceIfNecessary drawIntensity cursorRadius toolTipMode toolTipPosition",
     "secondColorValue", "double:0.8"},
    {"XJQtColorWheel", "Color Wheel for visualizing HSV color values", "Chromaly/xjqtcolorwheel.h",
     ":/images/circlecolordiagram.png", QSize(372, 361), "xjqtColorWheel",
     "objectName whatsThis firstColorValue secondColorValue thirdColorValue inputColorSpace toolTipMode "
     "toolTipPosition convertColorSpaceIfNecessary drawIntensity cursorRadius",
     "inputColorSpace", "string:HSV"},
    {"XJQtColorDreitafelPlot", "Plot diagram for visualizing learnt colors for LPA sensor",
     "Chromaly/xjqtcolordreitafelplot.h", ":/images/dreitafelplot.PNG", QSize(1015, 593), "xjqtColorDreitafelPlot",
     "objectName whatsThis firstColorValue secondColorValue thirdColorValue inputColorSpace", "thirdColorValue",
     "double:1.0"},
};

struct XmlProperty
{
    // The kind is the tag of the element that holds the value, such as double, bool or string.
    QString name, kind, value;
};

// The start XML as the designer reads it: root, widget and its properties.
bool parseDomXml(const QString& xml, QString& displayName, QString& widgetClass, QString& widgetName,
                 std::vector<XmlProperty>& properties)
{
    QXmlStreamReader reader(xml);
    // Holds the name of a property whose value element has not been read yet, and is empty
    // otherwise.
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("ui")) {
                displayName = reader.attributes().value(QLatin1String("displayname")).toString();
                // A missing attribute reads as empty, so XML without a language is refused as
                // well.
                if (reader.attributes().value(QLatin1String("language")) != QLatin1String("c++"))
                    return false;
            } else if (name == QLatin1String("widget")) {
                widgetClass = reader.attributes().value(QLatin1String("class")).toString();
                widgetName = reader.attributes().value(QLatin1String("name")).toString();
            } else if (name == QLatin1String("property")) {
                // The value comes as the next start element. For a property named cursorRadius
                // holding a double element with 15, this keeps the name, and the next pass stores
                // cursorRadius, double and 15.
                current = reader.attributes().value(QLatin1String("name")).toString();
            } else if (!current.isEmpty()) {
                // The order matters: name is a view into the reader, and readElementText() moves
                // the reader on. Braces evaluate from left to right, so the name is copied first.
                // The call also consumes the value's end tag.
                properties.push_back({current, name.toString(), reader.readElementText()});
                // Without this, the next element that is not a property would be stored as a
                // second value under the old name.
                current.clear();
            }
        }
    }
    // A syntax error also makes atEnd() true and ends the loop, so only this check tells broken
    // XML from complete XML.
    return !reader.hasError();
}

TEST(ChromalyDesigner, MetadataNamesTheCollection)
{
    QPluginLoader loader(QStringLiteral(CHROMALY_LIBRARY_FILE));
    // The metadata is read from the library file without creating the plug-in object. It is empty
    // when the file is missing or is not a Qt plug-in, and errorString() then gives the reason.
    const QJsonObject meta = loader.metaData();
    ASSERT_FALSE(meta.isEmpty()) << loader.errorString().toStdString();
    EXPECT_EQ(meta.value("IID").toString(), "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface");
    EXPECT_EQ(meta.value("className").toString(), "Chromaly");
    // This key holds the plug-in's own JSON data, and the collection supplies none.
    EXPECT_TRUE(meta.value("MetaData").toObject().isEmpty());

    // The designer finds the library through the link in the build tree's designer folder.
    QPluginLoader designerFolder(QStringLiteral(CHROMALY_DESIGNER_PLUGIN_FILE));
    EXPECT_EQ(designerFolder.metaData().value("className").toString(), "Chromaly")
        << designerFolder.errorString().toStdString();
}

TEST(ChromalyDesigner, CollectionListsThePluginsInOrder)
{
    QPluginLoader loader(QStringLiteral(CHROMALY_LIBRARY_FILE));
    // Loads the library and creates the collection object. The icon resources checked below also
    // come from the library, so this has to happen first.
    QObject* instance = loader.instance();
    ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
    EXPECT_STREQ(instance->metaObject()->className(), "Chromaly");
    EXPECT_NE(instance->qt_metacast("QDesignerCustomWidgetCollectionInterface"), nullptr);
    // qobject_cast() looks an interface up by this identifier string, not by its C++ name, so the
    // cast below depends on it.
    EXPECT_NE(instance->qt_metacast("org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface"), nullptr);
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
    ASSERT_NE(collection, nullptr);

    const auto plugins = collection->customWidgets();
    // The loop uses its index on the table as well, so a different count has to stop the test
    // here.
    ASSERT_EQ(plugins.size(), int(std::size(kExpectedPlugins)));
    // A second call must return the same pointers in the same order: the plug-ins are created once
    // and not per call.
    EXPECT_EQ(plugins, collection->customWidgets());
    for (int i = 0; i < plugins.size(); ++i) {
        QDesignerCustomWidgetInterface* plugin = plugins[i];
        const ExpectedPlugin& e = kExpectedPlugins[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(plugin->name(), e.name);
        EXPECT_EQ(plugin->group(), "Veltrana Widgets");
        EXPECT_EQ(plugin->toolTip(), e.toolTip);
        EXPECT_EQ(plugin->whatsThis(), plugin->toolTip());
        EXPECT_EQ(plugin->includeFile(), e.include);
        EXPECT_FALSE(plugin->isContainer());
        EXPECT_FALSE(plugin->isInitialized());
        plugin->initialize(nullptr);
        // initialize() has to accept a null form editor, and it leaves the state unchanged:
        // isInitialized() stays false even after the call.
        EXPECT_FALSE(plugin->isInitialized());
        EXPECT_TRUE(plugin->codeTemplate().isEmpty());
        EXPECT_FALSE(plugin->icon().isNull());
        EXPECT_EQ(QImage(QString::fromLatin1(e.icon)).size(), e.iconSize);

        // The designer interface does not derive from QObject, so getting from one base of the
        // plug-in to the other takes a dynamic_cast.
        auto* object = dynamic_cast<QObject*>(plugin);
        ASSERT_NE(object, nullptr);
        // The collection is the parent and therefore deletes the plug-ins together with itself.
        EXPECT_EQ(object->parent(), instance);
        EXPECT_EQ(QString(object->metaObject()->className()), QString(e.name) + "Plugin");
        EXPECT_NE(object->qt_metacast("QDesignerCustomWidgetInterface"), nullptr);
        EXPECT_NE(object->qt_metacast("org.qt-project.QDesignerCustomWidgetInterface"), nullptr);

        QWidget parent;
        // The new widget belongs to the local parent and is deleted with it at the end of each
        // pass.
        QWidget* widget = plugin->createWidget(&parent);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), e.name);
        EXPECT_EQ(widget->parentWidget(), &parent);
        // qt_metacast() also answers to the names of base classes, so this shows that the widget
        // derives from the common base.
        EXPECT_NE(widget->qt_metacast("XJQtColorWidgetBase"), nullptr);

        QString displayName, widgetClass, widgetName;
        std::vector<XmlProperty> properties;
        ASSERT_TRUE(parseDomXml(plugin->domXml(), displayName, widgetClass, widgetName, properties))
            << plugin->domXml().toStdString();
        EXPECT_EQ(displayName, e.name);
        EXPECT_EQ(widgetClass, e.name);
        // The name attribute repeats the class name. The object name the widget ends up with is a
        // separate property and is checked below as the first one.
        EXPECT_EQ(widgetName, e.name);
        QStringList names;
        QString checked;
        for (const XmlProperty& p : properties) {
            names << p.name;
            if (p.name == QLatin1String(e.checkedProperty))
                checked = p.kind + QLatin1Char(':') + p.value;
        }
        // Joining the names checks their number, their order and the absence of duplicates in one
        // comparison.
        EXPECT_EQ(names.join(QLatin1Char(' ')), e.properties);
        // Stops the test before the first element of an empty vector is read.
        ASSERT_FALSE(properties.empty());
        EXPECT_EQ(properties[0].value, e.objectName);
        EXPECT_EQ(checked, e.checkedValue);

        // What the designer sets from the XML are real properties, except the colour values.
        for (const XmlProperty& p : properties) {
            const bool dynamic = p.name.endsWith(QLatin1String("ColorValue"));
            // For firstColorValue and its two companions the index must be -1: they are not
            // declared, so setting them creates dynamic properties. Every other name in the XML
            // must be declared, which also catches a misspelt one.
            EXPECT_EQ(widget->metaObject()->indexOfProperty(p.name.toLatin1()) >= 0, !dynamic) << p.name.toStdString();
        }
    }
}

TEST(ChromalyDesigner, OneCollectionObjectPerProcess)
{
    QLibrary library(QStringLiteral(CHROMALY_LIBRARY_FILE));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    using Instance = QObject* (*)();
    // This is the C entry point that Qt plug-ins export. Calling it directly goes round
    // QPluginLoader, so the repeated pointer below comes from the library itself.
    auto instance = reinterpret_cast<Instance>(library.resolve("qt_plugin_instance"));
    ASSERT_NE(instance, nullptr);
    QObject* first = instance();
    EXPECT_EQ(instance(), first);
    // Nothing in the library owns the collection object through a parent.
    EXPECT_EQ(first->parent(), nullptr);
}

TEST(ChromalyLibrary, ExportsTheWidgetsAndNothingInternal)
{
    QProcess nm;
    // Lists the dynamic symbols the library defines, with C++ names made readable. The tool nm has
    // to be on the path; if it cannot be started, waitForFinished() returns false and the test
    // stops there.
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-DC"), QStringLiteral("--defined-only"), QStringLiteral(CHROMALY_LIBRARY_FILE)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    const QString symbols = QString::fromLatin1(nm.readAllStandardOutput());
    // The second loop passes when it finds nothing, so empty output would satisfy it without
    // having checked anything.
    ASSERT_FALSE(symbols.isEmpty());
    for (const char* exported :
         {"XJQtColorWidgetBase::convertColor", "XJQtColorWidgetBase::getStringsForColorSpace",
          "XJQtColorWidgetBase::setColorValues", "XJQtColorWidgetBase::staticMetaObject",
          "XJQtCiexyChromaticityDiagram::XJQtCiexyChromaticityDiagram", "XJQtColorIntensityGradientChart::setHsvColor",
          "XJQtColorRectangle::XJQtColorRectangle", "XJQtColorWheel::updateSensorColorInfos", "qt_plugin_instance"})
        EXPECT_TRUE(symbols.contains(QLatin1String(exported))) << exported;
    // The match is case-sensitive, so "Plugin" does not hit the exported qt_plugin_instance. The
    // colons after ColorIntensityGradient keep the exported XJQtColorIntensityGradientChart from
    // matching.
    for (const char* hidden : {"ColorSpaceConverter", "ColorIntensityGradient::", "Plugin",
                               "Private::", "validColorSpace", "validLightSource", "validObserver"}) {
        // Whole lines are collected, so a failure names the symbols that became visible.
        const QStringList lines = symbols.split(QLatin1Char('\n')).filter(QLatin1String(hidden));
        EXPECT_TRUE(lines.isEmpty()) << hidden << ": " << lines.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace chromaly_designer_test
