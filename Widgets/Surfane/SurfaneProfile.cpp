#include "SurfaneProfile.h"

#include "SurfaneResult.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QWeakPointer>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>

#include <unistd.h>

namespace {

QHash<QString, QWeakPointer<SurfaneProfile>>& registry()
{
    static QHash<QString, QWeakPointer<SurfaneProfile>> profiles;
    return profiles;
}

// Chromium refuses to start its sandbox as root; the flag has to be in place
// before the engine reads it, which happens when the first profile is made.
void allowRootWithoutSandbox()
{
    if (::geteuid() != 0)
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--no-sandbox"))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += "--no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

QString registryKey(const QString& folder, bool persistent)
{
    return folder + (persistent ? QStringLiteral("|disk") : QStringLiteral("|memory"));
}

} // namespace

QString SurfaneProfile::engineProcessPath()
{
    // The candidates the engine itself tries; a missing helper would abort the
    // process inside the engine, so it is checked here first.
    QStringList candidates;
    const QString fromEnv = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnv.isEmpty()) {
        candidates << fromEnv;
    } else {
        candidates << QLibraryInfo::location(QLibraryInfo::LibraryExecutablesPath)
                + QStringLiteral("/QtWebEngineProcess");
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/QtWebEngineProcess");
    }
    for (const QString& candidate : qAsConst(candidates)) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QString();
}

QSharedPointer<SurfaneProfile> SurfaneProfile::acquire(const QString& userDataFolder, bool persistent, qint32* result)
{
    const QString folder = QDir::cleanPath(QDir(userDataFolder).absolutePath());
    const QString key = registryKey(folder, persistent);
    if (QSharedPointer<SurfaneProfile> shared = registry().value(key).toStrongRef()) {
        *result = SurfaneResult::Ok;
        return shared;
    }
    if (engineProcessPath().isEmpty()) {
        *result = SurfaneResult::FileNotFound;
        return {};
    }
    if (persistent && !QDir().mkpath(folder)) {
        *result = SurfaneResult::AccessDenied;
        return {};
    }
    allowRootWithoutSandbox();

    QWebEngineProfile* profile = nullptr;
    if (persistent) {
        // A storage name makes the profile persistent; the paths then put all
        // of its data below the user data folder.
        profile = new QWebEngineProfile(QStringLiteral("Surfane-%1").arg(qHash(folder), 8, 16, QLatin1Char('0')));
        profile->setPersistentStoragePath(folder);
        profile->setCachePath(folder + QStringLiteral("/Cache"));
    } else {
        profile = new QWebEngineProfile();
    }

    // As a browser does: a download goes to the download folder under the
    // name the engine made safe and unique.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadItem* download) { download->accept(); });

    QSharedPointer<SurfaneProfile> shared(new SurfaneProfile(key, folder, profile));
    registry().insert(key, shared);
    *result = SurfaneResult::Ok;
    return shared;
}

SurfaneProfile::SurfaneProfile(const QString& key, const QString& folder, QWebEngineProfile* profile)
    : m_key(key)
    , m_folder(folder)
    , m_profile(profile)
{
}

SurfaneProfile::~SurfaneProfile()
{
    registry().remove(m_key);
    delete m_profile;
    if (!m_cleanUp || registry().value(registryKey(m_folder, true)).toStrongRef())
        return;
    // Guard against removing anything but our own folder.
    if (m_folder.endsWith(QLatin1String("Surfane")) && QFileInfo::exists(m_folder))
        QDir(m_folder).removeRecursively();
}
