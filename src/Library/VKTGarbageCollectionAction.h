#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class VKTProjectProxy;

namespace Platform {
class ManagedObjectContext;
}

/*!
    \brief Brings the library back into a consistent, tidy state: a library action named "Update
    Library", performed only while no project is open.

    In four phases: items named "DELETABLE…" anywhere in the application files folder are removed
    (links as links, never followed); what interrupted work left is finished or removed
    (VKTLibraryLeftovers::clearLeftovers: half-made projects, folders set aside by a deletion,
    replacement folders, store-copy temporaries), then transient records and records without
    either store folder are deleted (VKTDeleteProjectsAction); every existing copy of every
    project store has its content references read on a plain read-only connection, and only a
    copy with a missing reference is opened (with the default options) and checked fully
    (checkContentReferences), collecting the handles in use; then handles no store uses are
    deleted, contents no handle uses, and the files in "Contents" and "Caches" that belong to no
    remaining content are chosen for removal.

    Files are removed only after the record deletions are saved: the successful finish removes
    them, checking once more, against the contents of the caller's library context, that no
    remaining content claims them; an unsuccessful finish removes nothing. Only names the library
    gives its own files are swept (content files "<HASH>[-<n>][.<ext>]", caches "<HASH>-…"), and
    only in folders of the library's own: "Contents" or "Caches" that is a link, or is reached
    through one, is skipped with one Warning. Content files are compared by name inside
    "Contents" (not as URLs), caches by the longest content hash stem that starts their name. A
    copy that cannot be opened stops the action before anything is deleted; when "Projects" holds
    store folders that no record names, the stray-file sweep of "Contents" is skipped.
*/
class VKTGarbageCollectionAction : public VKTLibraryAction
{
public:
    VKTGarbageCollectionAction();
    ~VKTGarbageCollectionAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

    enum class RepairDecision { NotAsked, Repair, DoNotRepair };
    enum class RepairKind { Memos, Comments };
    // The question "Repair Memo(s)?" / "Repair Comment(s)?" with "Yes", "No", "Cancel": the
    // decision, or NotAsked for "Cancel". Runs on the main thread. Without one (and in a
    // headless library) nothing is repaired.
    using RepairQuestion = std::function<RepairDecision(RepairKind kind)>;
    static void setRepairQuestion(RepairQuestion question);
    // What the missing-content error's "Quit" (false) and "Contact Support" (true) do: the
    // application's termination, with a feedback mail first for "Contact Support". Without one
    // the choice does nothing.
    using TerminationHandler = std::function<void(bool contactSupport)>;
    static void setTerminationHandler(TerminationHandler handler);

    // The run-wide state of the content reference checks of one run.
    struct ContentReferences
    {
        QSet<Platform::ObjectID> handlesInUse;
        RepairDecision memos = RepairDecision::NotAsked;
        RepairDecision comments = RepairDecision::NotAsked;
    };
    // Checks one store copy's context (with the library context attached): adds the handles its
    // media, metadata, memos and comments use to \a references; a missing medium or metadatum
    // content, or a memo or comment that is not repaired, fails with VKTErrorDomain 135
    // "Content is missing!". Repairs rebuild the text from the plain text; the context is saved
    // only when they changed something. Runs on \a store's queue.
    static VKTActionResultPtr checkContentReferences(Platform::ManagedObjectContext &store,
                                                     VKTProjectProxy *proxy,
                                                     VKTActionContext &context,
                                                     ContentReferences &references);
    // The rich text a repair stores for \a plainText: the fixed header, one span per line with
    // line breaks between them, the closing tags.
    static QString QHTML2StringFromPlainText(const QString &plainText);
    // The missing-content error for the project named \a projectName.
    static Platform::Error missingContentError(const QString &projectName);

private:
    QStringList m_filesToRemove;
    QString m_contentsPath;
    QString m_cachesPath;
    QString m_rootPath;
};
