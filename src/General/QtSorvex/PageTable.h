// The pages of a connected sensor, as data: one row per page class in tab
// order, each with the rule that decides whether a sensor gets it. The rule
// reads only the facts below, so the choice can be checked without any page.
//
// Creating a page is separate: a page class registers a factory under its
// class name (PageRegistry.h); a chosen row without a factory creates nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// What the choice of pages depends on.
struct PageChoiceFacts {
    int typeCode = 0;        // catalogue key, variant included
    int baseType = 0;        // typeCode modulo 10000, 99999 kept
    QString controllerName;  // "SA_ControllerName" of the description
    int webInterfaceSupport = 0;
    QString interfaceName;  // "IP_Interface" of the description
    bool prk442xInstance = false;
    bool prk445x7xInstance = false;
    bool hasVideoSignals = false;
    int groupFlags = 0;  // sensor groups of the base type
};

struct PageRow {
    const char* className;
    // chosenBefore: the classes of the rows above that were chosen.
    bool (*chosen)(const PageChoiceFacts& facts, const QStringList& chosenBefore);
};

// Every page of a connected sensor, the measurement page first.
const QVector<PageRow>& sensorPageTable();
// The classes a sensor gets, in tab order.
QStringList chooseSensorPages(const PageChoiceFacts& facts);

// The expert pages, in the order they are added.
struct ExpertPageChoice {
    bool busTable = false;       // DialogInfoZkBus
    bool terminal = false;       // DebugView
    bool parameterView = false;  // SensorParamView
};
ExpertPageChoice chooseExpertPages(const PageChoiceFacts& facts, bool supportsTerminal,
                                   bool hasParameterTableInTerminal);
