#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class VKTHPRXCreatorInfo;
class VKTProgressMonitor;

// One entry of an exchange container: its stored name and declared (uncompressed) length.
struct VKTExchangeFileInfo
{
    QString name;
    qint64 length = 0;
};

/*!
    \brief What an HPRX reader needs from the import that runs it: the file, the container's
    entries, the creator check, the error objects and the progress monitor. The import action is
    the one implementation; its calls come from the project context's queue while the import's
    own thread waits.
*/
class VKTHPRXParserDelegate
{
public:
    // 1: a zip container; 2: a plain XML file.
    enum ProjectFormat { ContainerFormat = 1, PlainFormat = 2 };
    // (entry name, bytes or nothing, error, stop flag).
    using EntryBlock
        = std::function<void(const QString &name, const std::optional<QByteArray> &data,
                             const Platform::Error &error, bool *stop)>;

    virtual ~VKTHPRXParserDelegate();

    virtual QUrl URL() const = 0;
    virtual VKTProgressMonitor *monitor() const = 0;
    virtual int projectFormat() const = 0;
    // Every entry of the container in archive order (duplicates after the first left out).
    virtual QList<VKTExchangeFileInfo> allFileInfos() const = 0;
    // The entry \a path, its parts joined; nothing without an error when there is no such entry
    // (always for a plain file); nothing with an error when it cannot be read.
    virtual std::optional<QByteArray> dataFromPathInZip(const QString &path, Platform::Error *error)
        = 0;
    // Hands the entries of \a paths that exist to \a block, in archive order, each once.
    virtual void dataFromPathsInZip(const QSet<QString> &paths, const EntryBlock &block) = 0;
    // The entry \a path, its parts joined, streamed into a new file at \a filePath; false with
    // an error when there is no such entry or it cannot be read (no file stays then).
    virtual bool extractPathInZip(const QString &path, const QString &filePath,
                                  Platform::Error *error)
        = 0;
    virtual bool isCreatorCompatible(const VKTHPRXCreatorInfo &creator,
                                     Platform::Error *error) const = 0;
    virtual Platform::Error
    defaultErrorWithUnderlyingError(const Platform::Error &underlying) const = 0;
    virtual QString
    defaultErrorRecoverySuggestionForCreatorInfo(const VKTHPRXCreatorInfo *creator) const = 0;
};
