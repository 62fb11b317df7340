// The pyrometer's emissivity sidebar over the fake driver's configuration
// description: the load sends nothing, a finished edit or a step writes
// once, and nothing is written before the first load.
#include "Flankpanes/DialogBIJInfraredControl/dialogbijinfraredcontrol.h"

#include "SidebarTestSupport.h"
#include "Support/ConfigDescriptionModel.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace bijinfrared {

// The member's address is called like a plain function, so the tests can write line(id, minimum,
// maximum, value) for one parameter of the description.
constexpr auto line = &fixtures::ConfigDescriptionModel::numeric;

using Writes = std::vector<std::pair<int, std::string>>;

struct InfraredFixture {
    // The comma expression resets the fake driver before the model takes the lines, so nothing
    // recorded by an earlier test is left when the model is installed.
    explicit InfraredFixture(std::vector<fixtures::ConfigDescriptionModel::Parameter> lines)
        : model((FakeNivora::reset(), std::move(lines)))
    {
        // The model has to answer before the sensor is opened and the sidebar is built on it.
        model.install();
        managed = std::make_unique<sidebartest::TestManagedInstance>(2100043);
        managed->sensorInstance()->openSensor(QVariantMap{{"IP_Interface", "RS232"}});
        sidebar = std::make_unique<DialogBIJInfraredControl>(managed.get(), nullptr);
    }
    QDoubleSpinBox* box() const { return sidebar->form()->doubleSpinBoxEmissivity; }
    // Counts the commands of one name that the fake driver has recorded, whatever their
    // parameters.
    size_t commandCount(const std::string& name) const
    {
        size_t n = 0;
        for (const auto& c : FakeNivora::commands())
            n += c.name == name ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order: the sidebar goes before the instance it points to,
    // and the model goes last.
    fixtures::ConfigDescriptionModel model;
    std::unique_ptr<sidebartest::TestManagedInstance> managed;
    std::unique_ptr<DialogBIJInfraredControl> sidebar;
};

TEST(BIJInfraredSidebar, LoadsValueAndRangeWithoutWritingThem)
{
    // The line for 50001 comes first with 0.5, so a load that took any line's value would be
    // caught; only 50000 may reach the box.
    InfraredFixture f({line(50001, "0", "1", "0.5"), line(50000, "0.1", "1.1", "0.95")});
    EXPECT_EQ(0.0, f.box()->value());
    f.sidebar->updateValues();
    EXPECT_DOUBLE_EQ(0.95, f.box()->value());
    EXPECT_DOUBLE_EQ(0.1, f.box()->minimum());
    EXPECT_DOUBLE_EQ(1.1, f.box()->maximum());
    EXPECT_EQ(QString("0.950"), f.box()->text());
    EXPECT_EQ(0u, f.commandCount("Set_ConfigParameter")) << "the load writes nothing";
    EXPECT_TRUE(f.model.writes().empty());
}

TEST(BIJInfraredSidebar, AFinishedEditOrAStepWritesOnce)
{
    InfraredFixture f({line(50000, "0.1", "1.1", "0.95")});
    // Before the first load the box holds the toolkit's 0, not the sensor's.
    f.box()->setValue(0.5);
    EXPECT_TRUE(f.model.writes().empty()) << "nothing before the first load";
    f.sidebar->updateValues();

    f.sidebar->show();
    f.box()->setFocus();
    // Selecting all first makes the typed 0.85 replace the old text instead of being inserted into
    // it.
    QTest::keyClick(f.box(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.box(), "0.85");
    EXPECT_TRUE(f.model.writes().empty()) << "typing alone sends nothing";
    QTest::keyClick(f.box(), Qt::Key_Return);
    EXPECT_EQ((Writes{{50000, "0.85"}}), f.model.writes());

    // One step is 0.1, so Down leads from 0.85 to 0.75, still above the minimum of 0.1. No Return
    // is needed here.
    QTest::keyClick(f.box(), Qt::Key_Down);
    EXPECT_EQ((Writes{{50000, "0.85"}, {50000, "0.75"}}), f.model.writes()) << "a step writes at once";
    f.box()->setValue(1.0);
    EXPECT_EQ((std::pair<int, std::string>{50000, "1"}), f.model.writes().back());
}

TEST(BIJInfraredSidebar, FieldsThatDoNotConvertKeepTheirProperty)
{
    // Both lines describe 50000 and apply in turn. The first gives only the maximum 1, as "low"
    // and "x" are no numbers; the second gives minimum 0.2 and value 0.6, and its empty maximum
    // changes nothing.
    InfraredFixture f({line(50000, "low", "1", "x"), line(50000, "0.2", "", "0.6")});
    f.sidebar->updateValues();
    EXPECT_DOUBLE_EQ(0.6, f.box()->value());
    EXPECT_DOUBLE_EQ(0.2, f.box()->minimum());
    EXPECT_DOUBLE_EQ(1.0, f.box()->maximum()) << "the first line's maximum stays";
    EXPECT_FALSE(f.sidebar->canReset());
    EXPECT_TRUE(f.sidebar->inherits("Flankpane"));
    EXPECT_EQ(QString("Infrared Settings"), f.sidebar->title());

    const QImage image = sidebartest::renderSidebar(f.sidebar.get(), QStringLiteral("BIJInfraredSidebar"));
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(290, f.sidebar->width());
    sidebartest::expectTextsInside(f.sidebar.get());
}

}  // namespace bijinfrared
