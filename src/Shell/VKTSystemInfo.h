#pragma once

#include "Shell/VKTMetricsEvent.h"

#include <QString>
#include <QStringList>

#include <optional>

/*!
    \brief Facts about the machine and the library's volume, as the "SystemInfo" usage event and
    the support package report them. Every fact is asked afresh on each call, on the caller's
    thread (screens on the main thread only).

    The anonymised instance reports paths with the account name (the last component of the home
    folder, else the login name) replaced by "[redacted]" at every occurrence; the volume facts
    are always those of the real library path. Facts that cannot be had give none, 0, 0.0 or -1
    as each says. No accessibility settings are offered by the desktop here, so none is reported;
    the web view's version is not asked by the core (none).
*/
class VKTSystemInfo : public VKTMetricsProvider
{
public:
    static VKTSystemInfo &sharedSystemInfo();
    static VKTSystemInfo &sharedUnredactedSystemInfo();
    static VKTSystemInfo &sharedSystemInfoAnonymized(bool anonymized);

    explicit VKTSystemInfo(bool anonymized);

    std::optional<QString> anonymizedPathForPath(const std::optional<QString> &path) const;
    QString appPath() const;
    std::optional<QString> libraryPath() const;
    std::optional<QString> screen1Resolution() const;
    std::optional<QString> screen2Resolution() const;
    std::optional<QString> preferredLanguage() const;
    QStringList preferredLanguages() const;
    std::optional<QString> machineModel() const;
    std::optional<QString> webKitVersion() const;
    std::optional<QString> libraryFilesystemType() const;
    qint64 RAMSize() const;
    qint64 CPUCores() const;
    qint64 CPUFrequency() const;
    qint64 screenCount() const;
    double screen1scaleFactor() const;
    double screen2scaleFactor() const;
    qint64 screensHaveSeparateSpaces() const;
    qint64 libraryFilesystemFreeDiskSpace() const;
    qint64 libraryFilesystemDiskSize() const;
    qint64 libraryFilesystemIsCaseSensitive() const;
    qint64 libraryFilesystemSupportsSymLinks() const;
    qint64 libraryFilesystemSupportsHardLinks() const;
    qint64 libraryFilesystemIsLocal() const;

    QString metricEventName() const override;
    QVariantMap metricProperties() const override;
    QVariantMap metricMeasurements() const override;

    bool anonymized() const { return m_anonymized; }
    void setAnonymized(bool anonymized) { m_anonymized = anonymized; }

    // The library path the facts are asked of (the resource manager's, unless set; for tests).
    void setLibraryPathForTesting(const QString &path) { m_libraryPath = path; }
    // The home folder and login name the redaction uses (the user's, unless set).
    void setAccountForTesting(const QString &homePath, const QString &loginName)
    {
        m_homePath = homePath;
        m_loginName = loginName;
    }

private:
    QString realLibraryPath() const;
    std::optional<QString> resolutionOfScreen(qsizetype index) const;

    bool m_anonymized;
    std::optional<QString> m_libraryPath;
    std::optional<QString> m_homePath;
    std::optional<QString> m_loginName;
};

inline const QString VKTSystemInfoEventName = QStringLiteral("SystemInfo");
inline const QString VKTSystemInfoAppBundlePathPropertiesKey = QStringLiteral("appPath");
inline const QString VKTSystemInfoLibraryPathPropertiesKey = QStringLiteral("libraryPath");
inline const QString VKTSystemInfoScreen1ResolutionPropertiesKey
    = QStringLiteral("screen1Resolution");
inline const QString VKTSystemInfoScreen2ResolutionPropertiesKey
    = QStringLiteral("screen2Resolution");
inline const QString VKTSystemInfoPreferredLanguagePropertiesKey
    = QStringLiteral("preferredLanguage");
inline const QString VKTSystemInfoMachineModelPropertiesKey = QStringLiteral("machineModel");
inline const QString VKTSystemInfoWebKitVersionPropertiesKey = QStringLiteral("webKitVersion");
inline const QString VKTSystemInfoLibraryFilesystemTypePropertiesKey
    = QStringLiteral("libraryFilesystemType");
inline const QString VKTSystemInfoRAMSizeMeasurementsKey = QStringLiteral("RAMSize");
inline const QString VKTSystemInfoCPUCoresMeasurementsKey = QStringLiteral("CPUCores");
inline const QString VKTSystemInfoCPUFrequencyMeasurementsKey = QStringLiteral("CPUFrequency");
inline const QString VKTSystemInfoScreenCountMeasurementsKey = QStringLiteral("sceenCount");
inline const QString VKTSystemInfoScreen1scaleFactorMeasurementsKey
    = QStringLiteral("screen1scaleFactor");
inline const QString VKTSystemInfoScreen2scaleFactorMeasurementsKey
    = QStringLiteral("screen2scaleFactor");
inline const QString VKTSystemInfoScreensHaveSeparateSpacesMeasurementsKey
    = QStringLiteral("screensHaveSeparateSpaces");
inline const QString VKTSystemInfoLibraryFilesystemFreeDiskSpaceMeasurementsKey
    = QStringLiteral("libraryFilesystemFreeSpace");
inline const QString VKTSystemInfoLibraryFilesystemDiskSizeMeasurementsKey
    = QStringLiteral("libraryFilesystemDiskSize");
inline const QString VKTSystemInfoLibraryFilesystemIsCaseSensitiveMeasurementsKey
    = QStringLiteral("libraryFilesystemIsCaseSensitive");
inline const QString VKTSystemInfoLibraryFilesystemSupportsSymLinksMeasurementsKey
    = QStringLiteral("libraryFilesystemSupportsSymLinks");
inline const QString VKTSystemInfoLibraryFilesystemSupportsHardLinksMeasurementsKey
    = QStringLiteral("libraryFilesystemSupportsHardLinks");
inline const QString VKTSystemInfoLibraryFilesystemIsLocalMeasurementsKey
    = QStringLiteral("libraryFilesystemIsLocal");
