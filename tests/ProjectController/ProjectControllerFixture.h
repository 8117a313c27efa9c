#pragma once

// A library in a temporary application files folder: a started headless library controller
// (shared, "Quit" counted), one project record in the library store and the project's store,
// saved with a project entity and a given number of codes.

#include "Library/VKTProjectLibraryController.h"
#include "ProjectController/VKTProjectController.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

class VKTProjectProxy;
class VKTRestorableStoreManager;

namespace ProjectControllerTest {

class ProjectControllerFixture
{
public:
    ProjectControllerFixture();
    ~ProjectControllerFixture();

    // The project's record in the main library context.
    VKTProjectProxy *proxy() const { return m_proxy; }
    QUuid projectUUID() const { return m_uuid; }
    QUrl dataURL() const;
    std::unique_ptr<VKTRestorableStoreManager> storeManager(unsigned options = 0) const;
    QString persistentStorePath() const;
    QString workingCopyPath() const;
    QString workingCopyStorePath() const;

    // Writes the project's persistent copy: the project named \a name with \a tags codes.
    void makeSavedProject(int tags, const QString &name = QStringLiteral("Interviews"));
    // The saved project plus \a autosaved codes left in a working copy, as a crash leaves it.
    void makeCrashedProject(int saved, int autosaved);

    // Opens the project (headless unless other options are given); fails the test when it
    // does not open.
    std::shared_ptr<VKTProjectController> open(VKTProjectControllerOptions options
                                               = VKTProjectControllerOptionHeadless);
    // The saved project of \a tags codes, opened headless, with its library context naming the
    // project's data folder (imports and queries read below it), as an opened window has it.
    std::shared_ptr<VKTProjectController> openSavedProject(int tags);
    // Adds a code to the open project's main context inside one top-level undo group.
    static void addTag(VKTProjectController &controller, const QString &name);
    static qint64 tagsInContext(VKTProjectController &controller);

    // The number of codes the store file at \a path holds, opened read-only; nothing when it
    // does not open.
    static std::optional<qint64> tagsInStore(const QString &path);
    // The record's values in the persistent copy of the library store, read-only.
    struct StoredRecord
    {
        QString name;
        quint64 numberOfTags = 0;
        bool hasLastSaved = false;
    };
    std::optional<StoredRecord> storedRecord() const;

    std::shared_ptr<VKTProjectLibraryController> library;
    int quits = 0;

private:
    QTemporaryDir m_folder;
    QUuid m_uuid;
    VKTProjectProxy *m_proxy = nullptr;
};

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);

} // namespace ProjectControllerTest
