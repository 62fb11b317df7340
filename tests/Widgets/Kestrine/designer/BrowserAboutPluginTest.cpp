// The browser and about-dialog libraries as form-designer plug-ins, loaded as the designer does.
#include <QApplication>
#include <QIcon>
#include <QJsonObject>
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Expected
{
    const char* file;
    const char* className;
    const char* name;
    const char* include;
    // Printed when the icon yields no pixmap, to show which resource was expected; the plug-in is
    // not asked for this path.
    const char* icon;
    const char* toolTip;
    // True when whatsThis() repeats the tool tip, false when it is empty.
    bool whatsThisIsToolTip;
    const char* domXml;
};

const Expected kPlugins[] = {
    {SURFANE_LIBRARY_FILE, "SurfanePlugin", "Surfane", "Surfane/Surfane.h", ":/Surfane_logo.png",
     "A web browser embedded into a widget for using in applications", true,
     "<widget class=\"Surfane\" name=\"surfane\">\n"
     " <property name=\"geometry\">\n"
     "  <rect>\n"
     "   <x>0</x>\n"
     "   <y>0</y>\n"
     "   <width>100</width>\n"
     "   <height>100</height>\n"
     "  </rect>\n"
     " </property>\n"
     "</widget>\n"},
    {COLOPHON_LIBRARY_FILE, "ColophonPlugin", "Colophon", "Colophon/colophon.h", ":/colophon/icons/designer",
     "About dialog with license information", false,
     "<widget class=\"Colophon\" name=\"colophon\">\n"
     " <property name=\"geometry\">\n"
     "  <rect>\n"
     "   <x>0</x>\n"
     "   <y>0</y>\n"
     "   <width>200</width>\n"
     "   <height>100</height>\n"
     "  </rect>\n"
     " </property>\n"
     "</widget>\n"},
};

} // namespace

TEST(BrowserAboutDesigner, EachLibraryIsOneWidgetPlugin)
{
    for (const Expected& e : kPlugins) {
        SCOPED_TRACE(e.name);
        QPluginLoader loader(QString::fromLatin1(e.file));
        // The metadata can be read without loading the library, so these checks come before any
        // code of the plug-in runs. An empty object means that Qt does not recognise the file as a
        // plug-in.
        const QJsonObject meta = loader.metaData();
        ASSERT_FALSE(meta.isEmpty()) << loader.errorString().toStdString();
        EXPECT_EQ(meta.value("IID").toString(), "org.qt-project.Qt.QDesignerCustomWidgetInterface");
        EXPECT_EQ(meta.value("className").toString(), e.className);
        EXPECT_FALSE(meta.value("debug").toBool());
        EXPECT_TRUE(meta.value("MetaData").toObject().isEmpty());

        // Loads the library and creates its root object. The object belongs to the plug-in system,
        // so it is not deleted here.
        QObject* instance = loader.instance();
        ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
        EXPECT_STREQ(instance->metaObject()->className(), e.className);
        EXPECT_NE(instance->qt_metacast("QDesignerCustomWidgetInterface"), nullptr);
        // This is the interface id that qobject_cast looks up. It differs from the IID in the
        // metadata, which has an extra "Qt" part, so both must be kept as they are.
        EXPECT_NE(instance->qt_metacast("org.qt-project.QDesignerCustomWidgetInterface"), nullptr);
        auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(instance);
        ASSERT_NE(plugin, nullptr);

        EXPECT_EQ(plugin->name(), e.name);
        EXPECT_EQ(plugin->group(), "Veltrana Widgets");
        EXPECT_EQ(plugin->toolTip(), e.toolTip);
        EXPECT_EQ(plugin->whatsThis(), e.whatsThisIsToolTip ? QString::fromLatin1(e.toolTip) : QString());
        EXPECT_EQ(plugin->includeFile(), e.include);
        EXPECT_FALSE(plugin->isContainer());
        EXPECT_FALSE(plugin->icon().pixmap(16, 16).isNull()) << e.icon;
        // Compared character by character, so indentation and the final line break count too.
        EXPECT_EQ(plugin->domXml(), e.domXml);
        EXPECT_TRUE(plugin->codeTemplate().isEmpty());

        EXPECT_FALSE(plugin->isInitialized());
        // No form editor is passed, so initialization must work without one. The second call
        // checks that repeating it does not reset the flag.
        plugin->initialize(nullptr);
        EXPECT_TRUE(plugin->isInitialized());
        plugin->initialize(nullptr);
        EXPECT_TRUE(plugin->isInitialized());

        QWidget parent;
        // The created widget becomes a child of the local parent, which deletes it at the end of
        // each pass; a widget made without that parent would leak.
        QWidget* widget = plugin->createWidget(&parent);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), e.name);
        EXPECT_EQ(widget->parentWidget(), &parent);
    }
}
