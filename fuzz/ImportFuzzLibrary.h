#pragma once

// A library in a temporary folder for the fuzzers of the exchange import: its store, its data
// folder and what an import leaves in it (the projects folder, the library's stored contents);
// the import of one input file with what it must leave behind; the escaped attributes of one
// input line and the head of a version 2 document.

#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSData+VKTAdditions.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdlib>
#include <memory>

struct ImportFuzzLibrary
{
    QTemporaryDir folder;
    QUrl dataURL;
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> context;

    ImportFuzzLibrary()
    {
        if (!folder.isValid())
            std::abort();
        dataURL = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Data")));
        Platform::Error error;
        if (!Platform::FileSystem::ensureDirectory(dataURL.toLocalFile(), &error))
            std::abort();
        coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTLocalLibraryModel::currentManagedObjectModel());
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                             folder.filePath(QStringLiteral("Library.sqlite")), {},
                                             &error))
            std::abort();
        context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(coordinator);
        VKTModel::setDataURL(context.get(), dataURL);
    }
    QStringList projects() const
    {
        return QDir(VKTResourceManager::sharedResourceManager()
                        .projectsURLWithDataURL(dataURL)
                        .toLocalFile())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    }
    QStringList contentFiles() const
    {
        QStringList files = QDir(VKTResourceManager::sharedResourceManager()
                                     .libraryContentsURLWithDataURL(dataURL)
                                     .toLocalFile())
                                .entryList(QDir::Files | QDir::Hidden | QDir::System);
        files.sort();
        return files;
    }

    // Imports the file at \a path into a new project store and aborts where the import breaks
    // its word: a result that has not completed carries an error (a cancel aside), the
    // unsuccessful finish leaves nothing under "Projects" and, with \a checkContents, an import
    // that does not complete leaves no new file in the library's "Contents".
    void importAndCheck(const QString &path, bool checkContents)
    {
        const auto action
            = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(path));
        VKTActionContext actionContext;
        actionContext.setLibraryContext(context);
        const QStringList contentsBefore = checkContents ? contentFiles() : QStringList();
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] { result = actionContext.performAction(action); });
        if (!result
            || (result->hasNotCompleted() && !result->isCancelled() && result->error().isNull()))
            std::abort();
        // An import that does not complete takes the contents it stored with it. (Earlier inputs'
        // rolled-back imports leave files that no content claims; one of them may go.)
        if (checkContents && result->hasNotCompleted()) {
            for (const QString &file : contentFiles())
                if (!contentsBefore.contains(file))
                    std::abort();
        }
        context->rollback();
        actionContext.finishSuccessfully(false);
        if (!projects().isEmpty())
            std::abort();
    }
};

// The attributes of one line, escaped; "pass=@empty" becomes the verifier for \a guid.
inline QString importFuzzAttributes(QStringView pairs, const QString &guid)
{
    QString text;
    for (const QStringView pair : pairs.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals <= 0)
            continue;
        QString name;
        for (const QChar c : pair.left(equals))
            if (c.isLetterOrNumber() && c.unicode() < 128)
                name += c;
        if (name.isEmpty() || !name.front().isLetter())
            continue;
        QString value = pair.mid(equals + 1).toString();
        // The verifier needs a project UUID; without one any bytes do.
        if (name == QStringLiteral("pass") && value == QStringLiteral("@empty")) {
            const QUuid project = QUuid::fromString(guid);
            value = project.isNull()
                ? QStringLiteral("00")
                : VKTAdditions::vkt_hexString(
                    VKTProjectProxy::legacyProjectPasswordHashForProjectUUID(project, QString()));
        }
        text += u' ' + name + QStringLiteral("=\"")
            + VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(value) + u'"';
    }
    return text;
}

// A version 2 document up to the project's attributes: the root, one user and the project
// "Study" of \a guid with the empty password's verifier; the caller closes the project element.
inline QString importFuzzVersion2Head(const QString &guid)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"2.2\" "
                          "creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\">\n<users>\n"
                          "<user id=\"usr_1\" name=\"Ann\"/>\n</users>\n<dovaZode name=\"Study\"")
        + importFuzzAttributes(
               QString(QStringLiteral("guid=") + guid + QStringLiteral("|pass=@empty")), guid);
}
