#ifndef LUMBRIN_PROPERTYCHECK_H
#define LUMBRIN_PROPERTYCHECK_H

// Checks of the meta-object declarations and of the setter change rule,
// shared by the painted widgets.

#include <QMetaProperty>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace lumbrintest {

// Names of the class's own properties in declaration order; every one readable,
// writable, designable, scriptable and stored, none resettable.
inline QStringList ownProperties(const QObject& object)
{
    const QMetaObject* mo = object.metaObject();
    QStringList names;
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty prop = mo->property(i);
        names << prop.name();
        EXPECT_TRUE(prop.isReadable() && prop.isWritable() && prop.isDesignable() && prop.isScriptable()
                    && prop.isStored() && !prop.isResettable())
            << prop.name();
    }
    return names;
}

// Names of the class's own signals or slots in declaration order.
inline QStringList ownMethods(const QObject& object, QMetaMethod::MethodType type)
{
    const QMetaObject* mo = object.metaObject();
    QStringList names;
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod method = mo->method(i);
        if (method.methodType() == type && method.access() == QMetaMethod::Public)
            names << QString::fromLatin1(method.methodSignature());
    }
    return names;
}

inline QVariant differentValue(const QMetaProperty& prop, const QVariant& current)
{
    if (prop.isEnumType())
        return current.toInt() == 0 ? 1 : 0;
    switch (prop.userType()) {
    case QMetaType::Double:
        return current.toDouble() + 1.25;
    case QMetaType::Int:
        return current.toInt() + 3;
    case QMetaType::Bool:
        return !current.toBool();
    case QMetaType::QString:
        return current.toString() + QStringLiteral("x");
    case QMetaType::QColor:
        return QColor(1, 2, 3, 4);
    default:
        return QVariant();
    }
}

inline bool sameValue(const QMetaProperty& prop, const QVariant& a, const QVariant& b)
{
    if (prop.isEnumType())
        return a.toInt() == b.toInt();
    return a.toString() == b.toString() && a.value<QColor>() == b.value<QColor>();
}

// Writing a new value stores it and emits the notify signal once with that value;
// writing it again emits nothing.
inline void checkChangeRule(QObject& object)
{
    const QMetaObject* mo = object.metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty prop = mo->property(i);
        const QVariant next = differentValue(prop, prop.read(&object));
        ASSERT_TRUE(next.isValid()) << prop.name();
        std::unique_ptr<QSignalSpy> spy;
        if (prop.hasNotifySignal())
            spy = std::make_unique<QSignalSpy>(&object, QByteArray("2") + prop.notifySignal().methodSignature());
        ASSERT_TRUE(prop.write(&object, next)) << prop.name();
        EXPECT_TRUE(sameValue(prop, prop.read(&object), next)) << prop.name();
        ASSERT_TRUE(prop.write(&object, next)) << prop.name();
        if (spy) {
            ASSERT_EQ(spy->count(), 1) << prop.name();
            EXPECT_TRUE(sameValue(prop, spy->at(0).at(0), next)) << prop.name();
        }
    }
}

} // namespace lumbrintest

#endif // LUMBRIN_PROPERTYCHECK_H
