// The fixture of the import suites: a library with one project, hand-written HPRX documents
// (plain or zipped at test time), the import performed and finished as the pipeline does, and
// what the library holds afterwards.
#pragma once

#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include "../Library/ContentActionFixture.h"

#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTTextImportHelper.h"
#include "Library/VKTGarbageCollectionAction_p.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSData+VKTAdditions.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"
#include "ProjectImport/VKTHPRXRangeConverters.h"
#include "TestSupport/PDFFixtures.h"
#include "TestSupport/ZipBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <span>

#include <gtest/gtest.h>

namespace ImportTest {

using namespace Qt::StringLiterals;

inline const QUuid templateProjectUUID(u"5A6B7C8D-1E2F-4A3B-8C4D-665544332211"_s);

// The "pass" of a project without a password: the empty password's verifier for the template's
// project (the older form, quick to make).
inline QString emptyPasswordText(const QUuid &project = templateProjectUUID)
{
    return VKTAdditions::vkt_hexString(
        VKTProjectProxy::legacyProjectPasswordHashForProjectUUID(project, QString()));
}

// A position's attributes in a file of a creator, and the natural range the text import
// helper makes of them or the failure it gives.
struct NaturalRangeCase
{
    const char *what;
    VKTHPRXCreatorInfo creator;
    VKTHPRXAttributesToRangeConverter::Attributes attributes;
    VKTNaturalRange expected;
    QString failure;
};

// Makes each case's range on the helper's text, under the vocabulary of \a version, into a
// range that holds \a start beforehand, and checks the range and the failure.
inline void expectNaturalRanges(VKTTextImportHelper &helper,
                                std::span<const NaturalRangeCase> cases, quint64 version,
                                VKTNaturalRange start)
{
    for (const NaturalRangeCase &c : cases) {
        const VKTHPRXPositionDefinition definition(VKTHPRXDefinition(version, c.creator));
        VKTNaturalRange range = start;
        QString failure;
        const bool made = helper.makeNaturalRange(&range, c.attributes, definition, true, &failure);
        EXPECT_EQ(made, c.failure.isNull()) << c.what << " " << failure.toStdString();
        EXPECT_EQ(failure, c.failure) << c.what;
        EXPECT_EQ(range.location, c.expected.location) << c.what;
        EXPECT_EQ(range.length, c.expected.length) << c.what;
    }
}

// A one-page PDF with a line of text, and the lookup table the program makes of it.
inline QByteArray onePagePDF()
{
    TavrelTest::PDFFixturePage page;
    page.texts.append({ 72, 700, "Paper text" });
    return TavrelTest::pdfFixture({ page });
}

inline QByteArray onePagePDFTable()
{
    const auto document = Platform::PDFDocument::documentWithData(onePagePDF(), nullptr);
    return VKTPDFLookupTable::lookupTableWithPDFDocument(*document, nullptr)
        ->serialRepresentation();
}

inline QByteArray importDocument(const QString &version, const QString &creator,
                                 const QString &creatorVersion, const QString &name = u"Study"_s)
{
    QString root = u"<ziziziRU"_s;
    if (!version.isNull())
        root += u" version=\"%1\""_s.arg(version);
    root += u" creator=\"%1\" creatorVersion=\"%2\">"_s.arg(creator, creatorVersion);
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"_s + root
            + u"\n  <users>\n  </users>\n  <dovaZode name=\"%1\" guid=\"%2\" pass=\"%3\"/>\n</ziziziRU>"_s
                  .arg(name, templateProjectUUID.toString(QUuid::WithoutBraces).toUpper(),
                       emptyPasswordText()))
        .toUtf8();
}

inline QByteArray macDocument(const QString &version = u"2.2"_s, const QString &name = u"Study"_s)
{
    return importDocument(version, VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s, name);
}

// Records the size of the first task begun.
class ImportMonitor : public VKTProgressMonitor
{
public:
    quint64 firstTask = 0;
    std::function<void()> onUpdate;
    void beginTask(quint64 units) override
    {
        if (firstTask == 0)
            firstTask = units;
        VKTProgressMonitor::beginTask(units);
    }
    void updateTask(quint64 units) override
    {
        VKTProgressMonitor::updateTask(units);
        if (onUpdate)
            onUpdate();
    }
};

class ImportProject : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        ContentActionFixture::SetUp();
        Platform::Error error;
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
        rememberLibrary();
    }
    // What expectLibraryUnchanged() compares with: the library as it is now.
    void rememberLibrary()
    {
        foldersBefore = projectFolders();
        recordsBefore = recordCount();
        contentFilesBefore = contentFiles();
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    QString writeZip(const QString &name, const TavrelTest::ZipBuilder &zip)
    {
        QString failure;
        EXPECT_TRUE(zip.write(path(name), &failure)) << failure.toStdString();
        return path(name);
    }
    QString container(const QByteArray &xml, const QString &name = u"Study.vrqproj"_s)
    {
        TavrelTest::ZipBuilder zip;
        zip.add(u"project.vrqx"_s, xml);
        return writeZip(name, zip);
    }

    // Performs and finishes as the pipeline does (the library saved in between).
    VKTActionResultPtr run(const std::shared_ptr<VKTImportProjectFromFileAction> &action,
                           ImportMonitor *monitor = nullptr)
    {
        ImportMonitor own;
        ImportMonitor &used = monitor ? *monitor : own;
        VKTActionContext context;
        const VKTActionResultPtr result = LibraryTest::performAction(stores, action, context, used);
        const bool completed = result->hasCompleted();
        Platform::Error error;
        if (completed)
            EXPECT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        else
            stores.library()->rollback();
        const VKTActionResultPtr finished = context.finishSuccessfully(completed);
        return completed && finished->hasNotCompleted() ? finished : result;
    }
    VKTActionResultPtr import(const QString &file, ImportMonitor *monitor = nullptr)
    {
        lastAction = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(file));
        return run(lastAction, monitor);
    }

    QString projectsPath() const
    {
        return VKTResourceManager::sharedResourceManager()
            .projectsURLWithDataURL(stores.dataURL())
            .toLocalFile();
    }
    QStringList projectFolders() const
    {
        return QDir(projectsPath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                       QDir::Name);
    }
    // The files of the library's "Contents" folder.
    QStringList contentFiles() const
    {
        return QDir(VKTResourceManager::sharedResourceManager()
                        .libraryContentsURLWithDataURL(stores.dataURL())
                        .toLocalFile())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                       QDir::Name);
    }
    qint64 recordCount() const
    {
        return stores.library()
            ->count(Platform::FetchRequest(VKTProjectProxy::entityName()))
            .value_or(-1);
    }
    void expectLibraryUnchanged(const std::string &label) const
    {
        EXPECT_EQ(projectFolders(), foldersBefore) << label;
        EXPECT_EQ(recordCount(), recordsBefore) << label;
        EXPECT_EQ(contentFiles(), contentFilesBefore) << label;
    }
    // The imported project's store, opened read-only: the number of objects of \a entity.
    // The imported project's store, opened read-only in a context of its own.
    std::shared_ptr<Platform::ManagedObjectContext> openImported() const
    {
        auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::Error error;
        const QString store = VKTResourceManager::sharedResourceManager()
                                  .projectPersistentStoreURLForUUID(lastAction->projectProxyUUID(),
                                                                    stores.dataURL())
                                  .toLocalFile();
        Platform::SQLiteStoreOptions options;
        options.readOnly = true;
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, store, options, &error))
            return nullptr;
        auto context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        context->setPersistentStoreCoordinator(coordinator);
        return context;
    }
    // The number of objects of \a entity in the imported project's store; -1 without one.
    qint64 importedCount(const QString &entity) const
    {
        const auto context = openImported();
        if (!context)
            return -1;
        qint64 count = -1;
        context->performAndWait(
            [&] { count = context->count(Platform::FetchRequest(entity)).value_or(-1); });
        return count;
    }

    // The library's clean-up of interrupted work, as a start runs it.
    void clearLeftovers() const
    {
        VKTLibraryLeftovers::Folders folders;
        folders.data = stores.dataURL().toLocalFile();
        folders.applicationFiles = QFileInfo(folders.data).absolutePath();
        folders.projects = projectsPath();
        folders.root = QFileInfo(folders.applicationFiles).absolutePath();
        folders.projectStoreFileName = u"Project.sqlite"_s;
        QSet<QUuid> recorded;
        for (Platform::ManagedObject *object :
             stores.library()
                 ->fetch(Platform::FetchRequest(VKTProjectProxy::entityName()), nullptr)
                 .value_or(QList<Platform::ManagedObject *>())) {
            if (auto *proxy = dynamic_cast<VKTProjectProxy *>(object))
                recorded.insert(proxy->UUID());
        }
        VKTLibraryLeftovers::clearLeftovers(folders, recorded);
    }

    QTemporaryDir folder;
    QStringList foldersBefore;
    qint64 recordsBefore = 0;
    QStringList contentFilesBefore;
    std::shared_ptr<VKTImportProjectFromFileAction> lastAction;
};

} // namespace ImportTest
