#pragma once

#include <QSharedPointer>
#include <QString>

class QWebEngineProfile;

// The engine profile of a user data folder, shared by every browser widget and
// pop-up of the process that uses it. A persistent profile keeps its data in
// the folder. Data that is to be removed at close is kept in memory instead:
// the engine writes some files asynchronously after a profile has gone, so a
// folder in use cannot be removed reliably.
class SurfaneProfile
{
public:
    // Null on failure; *result then holds the HRESULT-style code.
    static QSharedPointer<SurfaneProfile> acquire(const QString& userDataFolder, bool persistent, qint32* result);

    // Folder of the engine's helper process; empty when it is missing.
    static QString engineProcessPath();

    ~SurfaneProfile();

    QWebEngineProfile* profile() const { return m_profile; }
    const QString& folder() const { return m_folder; }

    // Remove the folder once the last user releases the profile, unless a
    // persistent profile still keeps its data there.
    void requestCleanUp() { m_cleanUp = true; }

private:
    SurfaneProfile(const QString& key, const QString& folder, QWebEngineProfile* profile);
    Q_DISABLE_COPY(SurfaneProfile)

    QString m_key;
    QString m_folder;
    QWebEngineProfile* m_profile;
    bool m_cleanUp = false;
};
