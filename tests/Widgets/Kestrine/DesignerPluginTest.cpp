// The plot library as a form-designer plug-in: metadata, the collection and its six plug-ins.
#include <QIcon>
#include <QJsonObject>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <gtest/gtest.h>

namespace {

struct Expected
{
    const char* plugin;
    const char* name;
    const char* include;
    const char* icon;
    const char* toolTip;
    bool container;
};

// In the collection's order.
const Expected kPlugins[] = {
    {"XJQtPlotPlugin", "XJQtPlot", "Kestrine/xjqtplot.h", ":/images/xjqtplot.png", "", true},
    {"XJQtPlotChannelEditPlugin", "XJQtPlotChannelEdit", "Kestrine/xjqtplotchanneledit.h",
     ":/images/xjqtplotchanneledit.png", "A Widget to control the appearance of a plot channel.", false},
    {"XJQtAxisPlugin", "XJQtAxis", "Kestrine/xjqtaxis.h", ":/images/xjqtaxis.png", "", false},
    {"XJQtPlotChannelPlugin", "XJQtPlotChannel", "Kestrine/xjqtplotchannel.h", ":images/xjqtplotchannel.png", "",
     false},
    {"XJQtPlotSliderPlugin", "XJQtPlotSlider", "Kestrine/xjqtplotslider.h", ":/images/xjqtplotslider.png",
     "A graphical slider widget to control a qplot widget", false},
    {"XJQtBufferedChannelPlugin", "XJQtBufferedChannel", "Kestrine/xjqtbufferedchannel.h",
     ":/images/xjqtbufferedchannel.png", "", false},
};

const char* const kPlotXml = "<ui language=\"c++\" displayname=\"XJQtPlot\">\n"
                             " <widget class=\"XJQtPlot\" name=\"XJQtPlot\">\n"
                             "  <property name=\"geometry\">\n"
                             "   <rect>\n"
                             "    <x>0</x>\n"
                             "    <y>0</y>\n"
                             "    <width>200</width>\n"
                             "    <height>200</height>\n"
                             "   </rect>\n"
                             "  </property>\n"
                             "  <property name=\"objectName\" >\n"
                             "   <string>xjqtPlot</string>\n"
                             "  </property>\n"
                             " </widget>\n"
                             "</ui>\n";

const char* const kAxisXml = "<ui language=\"c++\" displayname=\"XJQtAxis\">\n"
                             " <widget class=\"XJQtAxis\" name=\"XJQtAxis\">\n"
                             "  <property name=\"objectName\" >\n"
                             "   <string>xjqtAxis</string>\n"
                             "  </property>\n"
                             "  <property name=\"whatsThis\" >\n"
                             "   <string>A graph axis widget</string>\n"
                             "  </property>\n"
                             " </widget>\n"
                             "</ui>\n";

const char* const kSliderXml = "<ui language=\"c++\" displayname=\"XJQtPlotSlider\">\n"
                               " <widget class=\"XJQtPlotSlider\" name=\"XJQtPlotSlider\">\n"
                               "  <property name=\"geometry\">\n"
                               "   <rect>\n"
                               "    <x>0</x>\n"
                               "    <y>0</y>\n"
                               "    <width>200</width>\n"
                               "    <height>40</height>\n"
                               "   </rect>\n"
                               "  </property>\n"
                               "  <property name=\"objectName\" >\n"
                               "   <string>xjqtPlotSlider</string>\n"
                               "  </property>\n"
                               "  <property name=\"whatsThis\" >\n"
                               "   <string>A graphical slider widget to control a qplot widget</string>\n"
                               "  </property>\n"
                               " </widget>\n"
                               "</ui>\n";

const char* const kChannelXml = "<ui language=\"c++\" displayname=\"XJQtPlotChannel\">\n"
                                " <widget class=\"XJQtPlotChannel\" name=\"XJQtPlotChannel\">\n"
                                "  <property name=\"objectName\" >\n"
                                "   <string>xjqtPlotChannel</string>\n"
                                "  </property>\n"
                                " </widget>\n"
                                "</ui>\n";

} // namespace

TEST(KestrineDesigner, MetadataNamesTheCollection)
{
    QPluginLoader loader(QStringLiteral(KESTRINE_LIBRARY_FILE));
    const QJsonObject meta = loader.metaData();
    ASSERT_FALSE(meta.isEmpty()) << loader.errorString().toStdString();
    EXPECT_EQ(meta.value("IID").toString(), "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface");
    EXPECT_EQ(meta.value("className").toString(), "XJQtPlotCollection");
    EXPECT_FALSE(meta.value("debug").toBool());
    EXPECT_EQ(meta.value("version").toInt() >> 8, 0x050f);
    EXPECT_TRUE(meta.value("MetaData").toObject().isEmpty());

    QPluginLoader designerFolder(QStringLiteral(KESTRINE_DESIGNER_PLUGIN_FILE));
    EXPECT_EQ(designerFolder.metaData().value("className").toString(), "XJQtPlotCollection")
        << designerFolder.errorString().toStdString();
}

TEST(KestrineDesigner, CollectionHandsOverTheSixPluginsInOrder)
{
    QPluginLoader loader(QStringLiteral(KESTRINE_LIBRARY_FILE));
    QObject* instance = loader.instance();
    ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
    EXPECT_STREQ(instance->metaObject()->className(), "XJQtPlotCollection");
    EXPECT_EQ(instance, loader.instance()) << "one collection per library";
    EXPECT_NE(instance->qt_metacast("QDesignerCustomWidgetCollectionInterface"), nullptr);
    EXPECT_NE(instance->qt_metacast("org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface"), nullptr);
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
    ASSERT_NE(collection, nullptr);

    const QList<QDesignerCustomWidgetInterface*> plugins = collection->customWidgets();
    ASSERT_EQ(plugins.size(), 6);
    EXPECT_EQ(plugins, collection->customWidgets());
    for (int i = 0; i < plugins.size(); ++i) {
        QDesignerCustomWidgetInterface* plugin = plugins.at(i);
        const Expected& e = kPlugins[i];
        SCOPED_TRACE(e.name);
        auto* object = dynamic_cast<QObject*>(plugin);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->metaObject()->className(), e.plugin);
        EXPECT_EQ(object->parent(), instance);
        EXPECT_NE(object->qt_metacast("QDesignerCustomWidgetInterface"), nullptr);
        EXPECT_NE(object->qt_metacast("org.qt-project.QDesignerCustomWidgetInterface"), nullptr);

        EXPECT_EQ(plugin->name(), e.name);
        EXPECT_EQ(plugin->group(), "Veltrana Widgets");
        EXPECT_EQ(plugin->toolTip(), e.toolTip);
        EXPECT_EQ(plugin->whatsThis(), e.toolTip);
        EXPECT_EQ(plugin->includeFile(), e.include);
        EXPECT_EQ(plugin->isContainer(), e.container) << "only the plot takes children";
        EXPECT_TRUE(plugin->codeTemplate().isEmpty());
        EXPECT_FALSE(plugin->isInitialized());
        plugin->initialize(nullptr);
        EXPECT_FALSE(plugin->isInitialized());
        EXPECT_FALSE(QIcon(QString::fromLatin1(e.icon)).pixmap(16, 16).isNull()) << e.icon;
        EXPECT_FALSE(plugin->icon().pixmap(16, 16).isNull());

        QWidget parent;
        QWidget* widget = plugin->createWidget(&parent);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), e.name);
        EXPECT_EQ(widget->parentWidget(), &parent);
        const QMetaObject* mo = widget->metaObject();
        for (int p = 0; p < mo->propertyCount(); ++p)
            EXPECT_TRUE(mo->property(p).read(widget).isValid()) << mo->property(p).name();
    }

    EXPECT_EQ(plugins.at(0)->domXml(), kPlotXml);
    EXPECT_EQ(plugins.at(2)->domXml(), kAxisXml);
    EXPECT_EQ(plugins.at(3)->domXml(), kChannelXml);
    EXPECT_EQ(plugins.at(4)->domXml(), kSliderXml);
    EXPECT_TRUE(plugins.at(1)->domXml().contains(
        "  <property name=\"whatsThis\" >\n   <string>A Widget to control the appearance of a plot channel.</string>"));
    EXPECT_TRUE(plugins.at(5)->domXml().contains("<string>xjqtBufferedChannel</string>"));
}
