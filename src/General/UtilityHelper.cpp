#include "General/UtilityHelper.h"

#include "General/TextConversion.h"

#include "NivoraQt/DriverText.h"
#include "NivoraQt/ShellRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>

#include <cstring>
#include <string>

Q_LOGGING_CATEGORY(lcUtilityHelper, "Sorvex.UtilityHelper")

double UtilityHelper::GetMilliSecFixedFormat(const QByteArray& text)
{
    return timestampTextToMilliSec(std::string(text.constData(), static_cast<std::size_t>(text.size())));
}

double UtilityHelper::GetMilliSecFixedFormat(const char* text)
{
    if (!text)
        return timestampTextToMilliSec(std::string());
    // Nothing beyond the fixed layout is read.
    const void* end = std::memchr(text, '\0', 27);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : 27;
    return timestampTextToMilliSec(std::string(text, length));
}

void UtilityHelper::ReadHeaderLine(const QString& path, QStringList& commentLines, QStringList& headLines,
                                   QString& lastLine, int& lineCount)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUtilityHelper).noquote() << QStringLiteral("Error opening file: ") + file.errorString();
        return;
    }
    int count = 0;
    QByteArray line;
    while (!file.atEnd()) {
        line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QString text = NivoraQt::fromDriverText(line);
        if (line.startsWith('#')) {
            commentLines.append(text);
            continue;
        }
        if (count < 2)
            headLines.append(text);
        lastLine = text;
        ++count;
    }
    lineCount = count;
    file.close();
}

QString UtilityHelper::detectCsvSeparator(const QString& line)
{
    return NivoraQt::detectCsvSeparator(line);
}

double UtilityHelper::getDistanceUnitFactor(int fromUnit, int toUnit)
{
    // [from][to]: a value in "from" times the factor is the value in "to".
    static const double kFactors[5][5] = {
        {1.0, 1000.0, 1000000.0, 1.0 / 0.0254, 1000.0 / 0.0254},
        {0.001, 1.0, 1000.0, 0.1 / 2.54, 1.0 / 0.0254},
        {0.000001, 0.001, 1.0, 0.0001 / 2.54, 0.1 / 2.54},
        {0.0254, 25.4, 25400.0, 1.0, 1000.0},
        {0.0000254, 0.0254, 25.4, 0.001, 1.0},
    };
    if (static_cast<unsigned>(fromUnit) < 5u && static_cast<unsigned>(toUnit) < 5u)
        return kFactors[fromUnit][toUnit];
    return 1.0;
}

QString UtilityHelper::getAppDataPath(const QString& subFolder)
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation);
    QString path = locations.isEmpty() ? QString() : locations.first();
    if (!subFolder.isEmpty())
        path += QLatin1Char('/') + subFolder;
    QDir folder(path);
    if (!folder.exists())
        folder.mkpath(QStringLiteral("."));
    return QDir::toNativeSeparators(path);
}

QFileInfo UtilityHelper::findFileArgument(const QStringList& arguments, const QString& extension, const QString& prefix)
{
    static const QString kExePath = QStringLiteral("/InstallerExePath=");
    static const QString kWorkingDir = QStringLiteral("/InstallerWorkingDir=");
    QString candidate;
    QString exeFolder;
    QString workingFolder;
    for (int i = arguments.size() - 1; i >= 1; --i) {
        QString argument = arguments.at(i);
        if (argument.startsWith(kExePath)) {
            exeFolder = QFileInfo(argument.mid(kExePath.size())).absolutePath();
            continue;
        }
        if (argument.startsWith(kWorkingDir)) {
            workingFolder = argument.mid(kWorkingDir.size());
            continue;
        }
        if (!prefix.isEmpty() && argument.startsWith(prefix, Qt::CaseInsensitive))
            argument.remove(prefix, Qt::CaseInsensitive);
        if (argument.endsWith(extension))
            candidate = argument;
        else if (!candidate.isEmpty())
            candidate = argument + QLatin1Char(' ') + candidate;
        if (candidate.isEmpty())
            continue;
        // A folder of that name is no recording.
        QFileInfo direct(candidate);
        if (direct.isFile())
            return direct;
        for (const QString& folder : {exeFolder, workingFolder}) {
            if (folder.isEmpty())
                continue;
            QFileInfo inFolder(QDir(folder), candidate);
            if (inFolder.isFile())
                return inFolder;
        }
    }
    return QFileInfo();
}

QString UtilityHelper::getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter)
{
    // A name typed without extension gets the filter's, as the Windows dialog
    // gives it; so the file is found again under the same filter, and the
    // dialog asks before it replaces a file of that full name.
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    static const QRegularExpression firstPattern(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch extension = firstPattern.match(filter);
    if (extension.hasMatch())
        dialog.setDefaultSuffix(extension.captured(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

QMainWindow* UtilityHelper::getMainWindow()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (QMainWindow* window = qobject_cast<QMainWindow*>(widget))
            return window;
    }
    return nullptr;
}

QString UtilityHelper::getIPv6Url(const QString& address)
{
    QString host = address;
    const int slash = host.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        host.truncate(slash);
    const int zone = host.lastIndexOf(QLatin1Char('%'));
    if (zone >= 0)
        host.truncate(zone);
    host.remove(QLatin1Char('['));
    host.remove(QLatin1Char(']'));
    return QStringLiteral("http://[") + host + QLatin1Char(']');
}

bool UtilityHelper::blockChildSignals(QWidget* widget, bool block, bool onlyInputWidgets)
{
    if (!widget)
        return false;
    bool allChanged = true;
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (!child || child->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (onlyInputWidgets && !qobject_cast<QSpinBox*>(child) && !qobject_cast<QDoubleSpinBox*>(child) &&
            !qobject_cast<QComboBox*>(child) && !qobject_cast<QCheckBox*>(child))
            continue;
        if (child->blockSignals(block) == block)
            allChanged = false;
    }
    return allChanged;
}

bool UtilityHelper::isVersionEqualOrGreater(const QString& version, int major, int minor, int patch)
{
    const QStringList parts = version.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() != 3) {
        qWarning("Invalid version format. Expected 'major.minor.patch'.");
        return false;
    }
    bool ok = false;
    const int haveMajor = parts[0].toInt(&ok, 10);
    if (!ok) {
        qWarning("Failed to convert major part to integer.");
        return false;
    }
    const int haveMinor = parts[1].toInt(&ok, 10);
    if (!ok) {
        qWarning("Failed to convert minor part to integer.");
        return false;
    }
    const int havePatch = parts[2].toInt(&ok, 10);
    if (!ok) {
        qWarning("Failed to convert patch part to integer.");
        return false;
    }
    if (haveMajor != major)
        return haveMajor > major;
    if (haveMinor != minor)
        return haveMinor > minor;
    return havePatch >= patch;
}

bool UtilityHelper::isZkbusVersionEqualOrGreater(const QString& version, int major, int minor, QChar letter)
{
    const QStringList parts = version.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() != 2 || !parts[1].at(0).isDigit()) {
        qWarning("Invalid version format. Expected 'major.minor[char]'.");
        return false;
    }
    bool ok = false;
    const int haveMajor = parts[0].toInt(&ok, 10);
    if (!ok) {
        qWarning("Failed to convert major part to integer.");
        return false;
    }
    QString minorText = parts[1];
    QChar haveLetter;
    if (minorText.size() >= 2 && minorText.back().isLetter()) {
        haveLetter = minorText.back();
        minorText.chop(1);
    }
    const int haveMinor = minorText.toInt(&ok, 10);
    if (!ok) {
        qWarning("Failed to convert minor part to integer.");
        return false;
    }
    if (haveMajor != major)
        return haveMajor > major;
    if (haveMinor != minor)
        return haveMinor > minor;
    return haveLetter.unicode() >= letter.unicode();
}
