/*
 * Gathers facts about the host, its screens and the volume that holds the library, and packs them
 * into one map of texts and one of numbers for a usage event. The getters keep no results, so each
 * map is put together fact by fact and not from a single snapshot. Volume facts go through
 * realLibraryPath, which is not redacted; the anonymized flag changes only the app and library
 * paths that are reported. A missing text becomes a nil marker in the map, and a missing volume
 * number becomes -1.
 */
#include "Shell/VKTSystemInfo.h"

#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/Volume.h"
#include "Platform/Foundation/Log.h"
#include "Platform/System/HostInfo.h"
#include "Platform/System/SystemUser.h"
#include "Shell/ShellLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QStorageInfo>

using namespace Qt::StringLiterals;

namespace {

// An empty path means there is no library to ask about, so the volume query is skipped and the
// callers report -1.
std::optional<Platform::FileSystem::VolumeInfo> systemInfoVolume(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return Platform::FileSystem::volumeInfo(path);
}

// Keeps a fact's key in the event even when the fact is missing, by storing VKTMetricsValueNil in
// its place.
QVariant systemInfoText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(VKTMetricsValueNil);
}

} // namespace

VKTSystemInfo &VKTSystemInfo::sharedSystemInfo()
{
    return sharedSystemInfoAnonymized(true);
}

VKTSystemInfo &VKTSystemInfo::sharedUnredactedSystemInfo()
{
    return sharedSystemInfoAnonymized(false);
}

VKTSystemInfo &VKTSystemInfo::sharedSystemInfoAnonymized(bool anonymized)
{
    // Both instances are built on the first call, whichever one is asked for, and live until the
    // program ends. They are shared and mutable, so setAnonymized or a testing setter called on
    // one changes it for every caller.
    static VKTSystemInfo anonymizedInfo(true);
    static VKTSystemInfo unredactedInfo(false);
    return anonymized ? anonymizedInfo : unredactedInfo;
}

VKTSystemInfo::VKTSystemInfo(bool anonymized)
    : m_anonymized(anonymized)
{ }

std::optional<QString>
VKTSystemInfo::anonymizedPathForPath(const std::optional<QString> &path) const
{
    if (!path)
        return std::nullopt;
    const QString home = m_homePath.value_or(QDir::homePath());
    // Skipping empty parts makes a trailing slash harmless: /home/user1 and /home/user1/ both give
    // user1. A home folder of / has no part left, so the login name is tried next.
    QString account = home.section(u'/', -1, -1, QString::SectionSkipEmpty);
    if (account.isEmpty())
        account = m_loginName.value_or(Platform::SystemUser::loginName());
    // Without a name to look for, a fixed text takes the place of the path, so the path itself is
    // not passed on unredacted.
    if (account.isEmpty())
        return u"[Unable to determine user account name for redaction]"_s;
    // Works on a copy, since replace edits its string in place. The match is case-sensitive: with
    // the account user1, /home/user1/Data becomes /home/[redacted]/Data.
    return QString(*path).replace(account, u"[redacted]"_s);
}

QString VKTSystemInfo::appPath() const
{
    const QString path = QCoreApplication::applicationFilePath();
    // A path that is present always gives a result that is present, so value_or only unwraps the
    // optional here.
    return m_anonymized ? anonymizedPathForPath(path).value_or(QString()) : path;
}

QString VKTSystemInfo::realLibraryPath() const
{
    if (m_libraryPath)
        return *m_libraryPath;
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    // toLocalFile gives an empty string for a URL that is not a local file. The users of this
    // method test for an empty path and treat it as no library.
    return resources.libraryPersistentURLWithDataURL(resources.applicationDataURL()).toLocalFile();
}

std::optional<QString> VKTSystemInfo::libraryPath() const
{
    const QString path = realLibraryPath();
    if (path.isEmpty())
        return std::nullopt;
    return m_anonymized ? anonymizedPathForPath(path) : path;
}

std::optional<QString> VKTSystemInfo::resolutionOfScreen(qsizetype index) const
{
    const QList<Platform::HostInfo::Screen> screens = Platform::HostInfo::screens();
    // With no screens, index 0 still reports a zero-sized frame while index 1 gives none. With a
    // single 1920 by 1080 screen at the origin, index 0 gives "1920 x 1080 at 0 0" and index 1
    // again gives none.
    if (index >= screens.size())
        return index == 0 ? std::optional<QString>(u"0 x 0 at 0 0"_s) : std::nullopt;
    const QRect frame = screens.at(index).frame;
    return u"%1 x %2 at %3 %4"_s.arg(frame.width())
        .arg(frame.height())
        .arg(frame.x())
        .arg(frame.y());
}

std::optional<QString> VKTSystemInfo::screen1Resolution() const
{
    return resolutionOfScreen(0);
}

std::optional<QString> VKTSystemInfo::screen2Resolution() const
{
    return resolutionOfScreen(1);
}

QStringList VKTSystemInfo::preferredLanguages() const
{
    return Platform::HostInfo::preferredLanguages();
}

std::optional<QString> VKTSystemInfo::preferredLanguage() const
{
    const QStringList languages = preferredLanguages();
    if (languages.isEmpty())
        return std::nullopt;
    return languages.first();
}

std::optional<QString> VKTSystemInfo::machineModel() const
{
    // Commas become hyphens, so a model such as "Box14,2" is reported as "Box14-2".
    return Platform::HostInfo::machineModel().replace(u',', u'-');
}

std::optional<QString> VKTSystemInfo::webKitVersion() const
{
    return std::nullopt;
}

std::optional<QString> VKTSystemInfo::libraryFilesystemType() const
{
    const QString path = realLibraryPath();
    if (path.isEmpty())
        return std::nullopt;
    // Asking the nearest existing ancestor lets a library folder that has not been created yet
    // still be matched to a file system.
    const QStorageInfo storage(Platform::FileSystem::nearestExistingAncestor(path));
    if (!storage.isValid())
        return std::nullopt;
    return QString::fromUtf8(storage.fileSystemType());
}

qint64 VKTSystemInfo::RAMSize() const
{
    const quint64 bytes = Platform::HostInfo::memorySize();
    if (bytes == 0)
        TAVREL_LOG(lcShell, Info).noquote() << "Failed to obtain RAM size";
    // Counts units of 1024 * 1024 bytes and drops the remainder: 17179869184 bytes give 16384. A
    // size of 0 is logged above and reported as 0.
    return qint64(bytes / 1048576);
}

qint64 VKTSystemInfo::CPUCores() const
{
    return Platform::HostInfo::processorCount();
}

qint64 VKTSystemInfo::CPUFrequency() const
{
    const quint64 hertz = Platform::HostInfo::processorFrequency();
    if (hertz == 0)
        TAVREL_LOG(lcShell, Info).noquote() << "Failed to obtain CPU speed";
    // Converts hertz to whole megahertz, so 2400000000 gives 2400. As with the memory size, a
    // failed query ends up as 0.
    return qint64(hertz / 1000000);
}

qint64 VKTSystemInfo::screenCount() const
{
    return Platform::HostInfo::screens().size();
}

double VKTSystemInfo::screen1scaleFactor() const
{
    const QList<Platform::HostInfo::Screen> screens = Platform::HostInfo::screens();
    return screens.isEmpty() ? 0.0 : screens.first().scaleFactor;
}

double VKTSystemInfo::screen2scaleFactor() const
{
    const QList<Platform::HostInfo::Screen> screens = Platform::HostInfo::screens();
    // Tests for fewer than two screens before at(1), which must not be called with an index out of
    // range.
    return screens.size() < 2 ? 0.0 : screens.at(1).scaleFactor;
}

qint64 VKTSystemInfo::screensHaveSeparateSpaces() const
{
    return 0;
}

qint64 VKTSystemInfo::libraryFilesystemFreeDiskSpace() const
{
    const auto volume = systemInfoVolume(realLibraryPath());
    // Uses decimal megabytes, unlike RAMSize: 5000000000 free bytes give 5000. The -1 keeps an
    // unknown volume apart from a full one, which gives 0.
    return volume ? qint64(volume->freeBytes / 1000000) : -1;
}

qint64 VKTSystemInfo::libraryFilesystemDiskSize() const
{
    const auto volume = systemInfoVolume(realLibraryPath());
    return volume ? qint64(volume->totalBytes / 1000000) : -1;
}

qint64 VKTSystemInfo::libraryFilesystemIsCaseSensitive() const
{
    const auto volume = systemInfoVolume(realLibraryPath());
    // Three results are possible: 1 for yes, 0 for no and -1 when the volume cannot be asked. The
    // symbolic link, hard link and local volume facts below follow the same scheme.
    return volume ? qint64(volume->isCaseSensitive) : -1;
}

qint64 VKTSystemInfo::libraryFilesystemSupportsSymLinks() const
{
    const auto volume = systemInfoVolume(realLibraryPath());
    return volume ? qint64(volume->supportsSymbolicLinks) : -1;
}

qint64 VKTSystemInfo::libraryFilesystemSupportsHardLinks() const
{
    const auto volume = systemInfoVolume(realLibraryPath());
    return volume ? qint64(volume->supportsHardLinks) : -1;
}

qint64 VKTSystemInfo::libraryFilesystemIsLocal() const
{
    const auto volume = systemInfoVolume(realLibraryPath());
    return volume ? qint64(volume->isLocal) : -1;
}

QString VKTSystemInfo::metricEventName() const
{
    return VKTSystemInfoEventName;
}

QVariantMap VKTSystemInfo::metricProperties() const
{
    QVariantMap properties {
        { VKTSystemInfoAppBundlePathPropertiesKey, appPath() },
        { VKTSystemInfoLibraryPathPropertiesKey, systemInfoText(libraryPath()) },
        { VKTSystemInfoScreen1ResolutionPropertiesKey, systemInfoText(screen1Resolution()) },
        { VKTSystemInfoPreferredLanguagePropertiesKey, systemInfoText(preferredLanguage()) },
        { VKTSystemInfoMachineModelPropertiesKey, systemInfoText(machineModel()) },
        { VKTSystemInfoWebKitVersionPropertiesKey, systemInfoText(webKitVersion()) },
        { VKTSystemInfoLibraryFilesystemTypePropertiesKey,
          systemInfoText(libraryFilesystemType()) },
    };
    // The second screen's key is left out, not set to nil, when there are fewer than two screens.
    // The screens are read again for the resolution, so one unplugged in between gives the nil
    // marker.
    if (screenCount() >= 2)
        properties.insert(VKTSystemInfoScreen2ResolutionPropertiesKey,
                          systemInfoText(screen2Resolution()));
    return properties;
}

QVariantMap VKTSystemInfo::metricMeasurements() const
{
    // Each of the six volume facts makes its own volume query, so free space and disk size may
    // come from slightly different moments.
    QVariantMap measurements {
        { VKTSystemInfoRAMSizeMeasurementsKey, RAMSize() },
        { VKTSystemInfoCPUCoresMeasurementsKey, CPUCores() },
        { VKTSystemInfoCPUFrequencyMeasurementsKey, CPUFrequency() },
        { VKTSystemInfoScreenCountMeasurementsKey, screenCount() },
        { VKTSystemInfoScreen1scaleFactorMeasurementsKey, screen1scaleFactor() },
        { VKTSystemInfoScreensHaveSeparateSpacesMeasurementsKey, screensHaveSeparateSpaces() },
        { VKTSystemInfoLibraryFilesystemFreeDiskSpaceMeasurementsKey,
          libraryFilesystemFreeDiskSpace() },
        { VKTSystemInfoLibraryFilesystemDiskSizeMeasurementsKey, libraryFilesystemDiskSize() },
        { VKTSystemInfoLibraryFilesystemIsLocalMeasurementsKey, libraryFilesystemIsLocal() },
        { VKTSystemInfoLibraryFilesystemIsCaseSensitiveMeasurementsKey,
          libraryFilesystemIsCaseSensitive() },
        { VKTSystemInfoLibraryFilesystemSupportsSymLinksMeasurementsKey,
          libraryFilesystemSupportsSymLinks() },
        { VKTSystemInfoLibraryFilesystemSupportsHardLinksMeasurementsKey,
          libraryFilesystemSupportsHardLinks() },
    };
    // Follows the same rule as the second resolution in metricProperties; a screen lost after this
    // check gives a factor of 0.0.
    if (screenCount() >= 2)
        measurements.insert(VKTSystemInfoScreen2scaleFactorMeasurementsKey, screen2scaleFactor());
    return measurements;
}
