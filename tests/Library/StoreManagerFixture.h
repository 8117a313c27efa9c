#pragma once

// A data folder in the suite's sandbox with one project's store managed by a
// VKTRestorableStoreManager, and helpers that put the two copies into the states a crash, a
// save or a half-finished shutdown leave behind.

#include "Library/VKTRestorableStoreManager.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

namespace LibraryTest {

class StoreManagerFixture
{
public:
    StoreManagerFixture();

    QUrl dataURL() const { return m_dataURL; }
    QUuid projectUUID() const { return m_uuid; }
    std::unique_ptr<VKTRestorableStoreManager> manager(unsigned options = 0) const;

    QString persistentPath() const;
    QString persistentStorePath() const;
    QString workingCopyPath() const;
    QString workingCopyStorePath() const;
    QString projectsPath() const;

    // Inserts the project object (when \a withProject) and \a tags tags into the started
    // manager's context.
    static void insertObjects(VKTRestorableStoreManager &manager, int tags, bool withProject);
    // The number of tags the store file at \a path holds, opened read-only; nothing when it
    // does not open.
    static std::optional<qint64> tagsInStore(const QString &path);
    // The number of tags the started manager's context sees.
    static qint64 tagsInContext(VKTRestorableStoreManager &manager);

    // A saved persistent copy with \a tags tags, shut down (no working copy).
    void makeSavedProject(int tags);
    // The saved project of makeSavedProject(\a saved) plus \a autosaved tags autosaved into the
    // working copy, left as a crash leaves it.
    void makeCrashedProject(int saved, int autosaved);

    // The folders beside the project's whose names mark a copy set aside.
    QStringList setAsideFolders() const;

private:
    QTemporaryDir m_folder;
    QUrl m_dataURL;
    QUuid m_uuid;
};

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);

} // namespace LibraryTest
