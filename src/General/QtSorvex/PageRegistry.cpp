/*
 * Keeps one process-wide store of page factories and page operations, which register calls fill
 * and lookups read back. PageRegistration objects write to it from their constructors during
 * static initialisation, and all access goes through registry(). Nothing here locks.
 */
#include "General/QtSorvex/PageRegistry.h"

#include "General/InterfaceFirmwareReset.h"
#include "General/SorvexPluginWidget.h"

#include <QMap>

namespace SorvexPages {

namespace {

struct Registry {
    QMap<QString, Factory> factories;
    WebStarterOps webStarter;
    FieldLinearizationOps fieldLinearization;
    FinderPageOps finderPage;
    MeasurementPageOps measurementPage;
};

Registry& registry()
{
    // Built on the first call, so a registration from another file's static initialiser finds it
    // ready whatever the initialisation order.
    static Registry instance;
    return instance;
}

}  // namespace

void registerFactory(const QString& className, Factory factory)
{
    registry().factories.insert(className, std::move(factory));
}

Factory factory(const QString& className)
{
    // An unknown name gives an empty std::function and adds no entry; test the result before
    // calling it, since calling an empty one throws.
    return registry().factories.value(className);
}

bool hasFactory(const QString& className)
{
    return registry().factories.contains(className);
}

void unregisterFactory(const QString& className)
{
    registry().factories.remove(className);
}

void registerWebStarter(const WebStarterOps& ops)
{
    // Replaces the whole set, so an operation left unset in ops becomes empty even if it was set
    // before.
    registry().webStarter = ops;
}

const WebStarterOps& webStarter()
{
    return registry().webStarter;
}

void registerFieldLinearization(const FieldLinearizationOps& ops)
{
    registry().fieldLinearization = ops;
}

const FieldLinearizationOps& fieldLinearization()
{
    return registry().fieldLinearization;
}

void registerFinderPage(const FinderPageOps& ops)
{
    registry().finderPage = ops;
}

const FinderPageOps& finderPage()
{
    return registry().finderPage;
}

void registerMeasurementPage(const MeasurementPageOps& ops)
{
    registry().measurementPage = ops;
}

const MeasurementPageOps& measurementPage()
{
    return registry().measurementPage;
}

InterfaceFirmwareReset* firmwareResetOf(SorvexPluginWidget* page)
{
    return page ? dynamic_cast<InterfaceFirmwareReset*>(page) : nullptr;
}

PageRegistration::PageRegistration(const char* className, Factory factory)
{
    registerFactory(QLatin1String(className), std::move(factory));
}

PageRegistration::PageRegistration(const std::function<void()>& registerOps)
{
    registerOps();
}

}  // namespace SorvexPages
