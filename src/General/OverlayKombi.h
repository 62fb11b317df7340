// OverlayKombi: the one overlay manager of the main window. Pages, sidebars
// and workers never show an overlay themselves; they send a request with
// their key and an additional info, and the manager decides what is shown.
//
// The enumerations are used program-wide (requests travel through the signal
// hub, also queued from the acquisition thread).
#pragma once

#include <QMetaType>
#include <QObject>

class OverlayKombi : public QObject {
    Q_OBJECT

public:
    // Bit values: a hide request may name several.
    enum OverlayType {
        InfoWarningActionType = 1,
        LoadingType = 2,
        MultiSelectType = 4,
        AllTypes = 7,
    };
    Q_ENUM(OverlayType)

    // A greater value wins.
    enum OverlayPriority {
        NoPriority = 0,
        LowPriority = 1,
        MediumPriority = 2,
        HighPriority = 3,
        CriticalPriority = 4,
    };
    Q_ENUM(OverlayPriority)

    // Registers both enumerations for queued connections (also under the
    // typedef name "OverlayPriority"); any thread, any number of times.
    static void registerMetaTypes();
};

using OverlayPriority = OverlayKombi::OverlayPriority;

Q_DECLARE_METATYPE(OverlayKombi::OverlayType)
Q_DECLARE_METATYPE(OverlayKombi::OverlayPriority)
