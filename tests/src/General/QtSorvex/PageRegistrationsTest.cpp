// The pages register themselves from their own folders: linked into the
// window's users, every page the table can choose has its factory (or the
// operations the window asks it for) before anything is built.
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/PageTable.h"

#include <gtest/gtest.h>

TEST(PageRegistrations, EveryPageTheWindowCanChooseHasAFactory)
{
    QStringList missing;
    for (const PageRow& row : sensorPageTable()) {
        const QString className = QLatin1String(row.className);
        if (className == QLatin1String("DaqPlugin")) {
            const SorvexPages::MeasurementPageOps& ops = SorvexPages::measurementPage();
            if (!ops.create || !ops.connect || !ops.page || !ops.clearBuffer || !ops.view || !ops.viewRefreshCount ||
                !ops.dataBuffer || !ops.connectSharedSidebars || !ops.signalProcessingHeader)
                missing << className;
        } else if (className == QLatin1String("DisplayPluginWebInterfaceStarter")) {
            const SorvexPages::WebStarterOps& ops = SorvexPages::webStarter();
            if (!ops.create || !ops.setSensor || !ops.reset || !ops.isEmbeddedBrowserEnabled ||
                !ops.usesExternalBrowser)
                missing << className;
        } else if (!SorvexPages::hasFactory(className)) {
            missing << className;
        }
    }
    // The expert pages, added by class name after the table's.
    for (const char* expert : {"DialogInfoZkBus", "DebugView", "SensorParamView"}) {
        if (!SorvexPages::hasFactory(QLatin1String(expert)))
            missing << QLatin1String(expert);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1String(", ")).toStdString();

    const SorvexPages::FinderPageOps& finder = SorvexPages::finderPage();
    EXPECT_TRUE(finder.create && finder.setActiveInstance);
    const SorvexPages::FieldLinearizationOps& linearization = SorvexPages::fieldLinearization();
    EXPECT_TRUE(linearization.isActive && linearization.abort);
}
