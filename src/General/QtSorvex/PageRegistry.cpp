#include "General/QtSorvex/PageRegistry.h"

#include <QMap>

namespace SorvexPages {

namespace {

struct Registry {
    QMap<QString, Factory> factories;
    WebStarterOps webStarter;
    FieldLinearizationOps fieldLinearization;
};

Registry& registry()
{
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

}  // namespace SorvexPages
