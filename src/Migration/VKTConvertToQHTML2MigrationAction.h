#pragma once

#include "Actions/VKTAction.h"
#include "Common/VKTPreConversionCopies.h"
#include "Library/VKTCreateContentHandlesAction.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class VKTActionContext;
class VKTContentHandle;
class VKTDocument;
class VKTHTMLLookupTable;
class VKTMemo;
class VKTComment;
class VKTTextLookupTable;

namespace Platform {
class ManagedObject;
}

/*!
    \brief Converts one kind of item (documents, memos, comments) of a project from QHTML1 into
    QHTML2, item by item, through the steps of VKTQHTML1ToQHTML2MigrationSteps.h.

    An item that cannot be converted (the conversion is refused, its check fails, an exception
    is raised inside it, its positions cannot be moved) keeps its QHTML1 content and gets a
    record (VKTConversionResult, status 0) with a copy of its file; the run goes on with the
    next item. A broken precondition (unreadable content, no composed form, no lookup table for a
    document or a comment, failed transcript conversion, failed storage) stops the kind.

    The copies go into a folder of the temporary folder named by a new UUID, made on first use
    with mode 0700; each copy is 0600 (they hold the user's texts). The records point at them;
    the conversion report removes them once its issue report has been offered, the next start
    any left over (VKTPreConversionCopies).

    \note Thread: the action context's; each item in its own scope.
*/
class VKTQHTML1ToQHTML2Migrator
{
public:
    virtual ~VKTQHTML1ToQHTML2Migrator();

    VKTActionResultPtr convertModelObjects(const QList<Platform::ManagedObject *> &objects,
                                           const QString &projectName, VKTActionContext &context);

    // Hooks of the kinds. The base converts nothing (154 "Not supported.").
    virtual VKTActionResultPtr convertModelObject(Platform::ManagedObject *object,
                                                  VKTActionContext &context,
                                                  QUrl *preConversionURL);
    virtual VKTContentHandle *contentHandleForModelObject(Platform::ManagedObject *object) const;
    virtual QString infoForModelObject(Platform::ManagedObject *object) const;
    // The record's text naming the item; empty in the base.
    virtual QString userFacingDescriptionForModelObject(Platform::ManagedObject *object) const;
    // Whether the records of the kind are of a QHTML text (documents).
    virtual bool recordsAreQHTML() const { return false; }
    // "Document", "Memo" or "Comment" for the task name.
    virtual QString taskItemName() const { return {}; }
    virtual void addConversionResult(const VKTConversionResult &result);

    QString preConversionInfoForModelObject(Platform::ManagedObject *object) const;
    QString postConversionInfoForModelObject(Platform::ManagedObject *object) const;
    static QString baseNameForContentHandle(VKTContentHandle *handle);

    void addDocumentConversionResult(const VKTConversionResult &result);
    void addMemoConversionResult(const VKTConversionResult &result);
    void addCommentConversionResult(const VKTConversionResult &result);
    QList<VKTConversionResult> conversionSummary() const;
    const QList<VKTConversionResult> &documentConversionResults() const
    {
        return m_documentResults;
    }

    // A private copy of \a file in the migrator's folder of copies (VKTPreConversionCopies); an
    // empty URL when there is no file or the copy fails.
    QUrl makeTempCopyForFile(const QUrl &file);
    QUrl tempDirectoryURL() const;

protected:
    // Stores \a QHTML2String as the new content of \a handle's owner: a new content handle
    // (extension "html", type "com.tavrel.qhtml2", the current handle's sub contents) in
    // \a created. Success when the handle differs from \a handle, else the action's result.
    static VKTActionResultPtr storeQHTML2String(const QString &QHTML2String,
                                                VKTContentHandle *handle, VKTActionContext &context,
                                                VKTContentHandle **created);

private:
    QList<VKTConversionResult> m_documentResults;
    QList<VKTConversionResult> m_memoResults;
    QList<VKTConversionResult> m_commentResults;
    VKTPreConversionCopies m_copies;
    QHash<QUrl, QUrl> m_copiesByFile;
};

class VKTQHTML1ToQHTML2DocumentMigrator : public VKTQHTML1ToQHTML2Migrator
{
public:
    VKTActionResultPtr convertModelObject(Platform::ManagedObject *object,
                                          VKTActionContext &context,
                                          QUrl *preConversionURL) override;
    VKTContentHandle *contentHandleForModelObject(Platform::ManagedObject *object) const override;
    QString infoForModelObject(Platform::ManagedObject *object) const override;
    QString userFacingDescriptionForModelObject(Platform::ManagedObject *object) const override;
    bool recordsAreQHTML() const override { return true; }
    QString taskItemName() const override;
    void addConversionResult(const VKTConversionResult &result) override;

    VKTActionResultPtr updateDocumentWithQHTML2String(VKTDocument *document,
                                                      const QString &QHTML2String,
                                                      VKTActionContext &context);
    // No table: the document's text lookup table is removed.
    VKTActionResultPtr
    updateDocumentWithLookupTable(VKTDocument *document,
                                  const std::shared_ptr<const VKTTextLookupTable> &table,
                                  VKTActionContext &context);

private:
    VKTActionResultPtr failItem(VKTDocument *document, const Platform::Error &error,
                                VKTActionContext &context);
};

class VKTQHTML1ToQHTML2MemoMigrator : public VKTQHTML1ToQHTML2Migrator
{
public:
    VKTActionResultPtr convertModelObject(Platform::ManagedObject *object,
                                          VKTActionContext &context,
                                          QUrl *preConversionURL) override;
    VKTContentHandle *contentHandleForModelObject(Platform::ManagedObject *object) const override;
    QString infoForModelObject(Platform::ManagedObject *object) const override;
    QString userFacingDescriptionForModelObject(Platform::ManagedObject *object) const override;
    QString taskItemName() const override;
    void addConversionResult(const VKTConversionResult &result) override;

    VKTActionResultPtr updateMemo(VKTMemo *memo, const QString &QHTML2String,
                                  const QString &plainText, VKTActionContext &context);
};

class VKTQHTML1ToQHTML2CommentMigrator : public VKTQHTML1ToQHTML2Migrator
{
public:
    VKTActionResultPtr convertModelObject(Platform::ManagedObject *object,
                                          VKTActionContext &context,
                                          QUrl *preConversionURL) override;
    VKTContentHandle *contentHandleForModelObject(Platform::ManagedObject *object) const override;
    QString infoForModelObject(Platform::ManagedObject *object) const override;
    QString userFacingDescriptionForModelObject(Platform::ManagedObject *object) const override;
    QString taskItemName() const override;
    void addConversionResult(const VKTConversionResult &result) override;

    // An empty plain text deletes the comment.
    VKTActionResultPtr updateComment(VKTComment *comment, const QString &QHTML2String,
                                     const QString &plainText, VKTActionContext &context);
};

/*!
    \brief A project migration step: the stored texts of the project's text documents, memos
    and comments from QHTML1 into QHTML2, with the positions of the documents' quotations and
    transcript entries moved into the new texts and the new lookup tables stored.

    Documents by number, then memos and comments by UUID, each kind by its migrator. Items that
    fail end the run Mixed, "Some text content could not be migrated.", with their records under
    VKTConversionSummaryKey behind a header record "Project "<name>""; a kind that stops ends it
    Failure 138 "Unable to migrate contents." with the kinds' errors; Cancelled at a cancel seen
    between kinds. Task "Migrating project "<name>"… This may take a while" of 3 units; undo name
    "Migrate Project".

    \note Thread: the action context's.
*/
class VKTConvertToQHTML2MigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    static QString descriptionForEntityErrors(const QList<Platform::Error> &errors);
    static QString descriptionForEntityError(const Platform::Error &error);
    // Adds \a entitiesError under \a key and its line "%lu %@ could not be converted." (logged
    // with the item errors' descriptions).
    static void populateDetailedErrors(QVariantMap *detailedErrors, const QString &key,
                                       QStringList *informationalTextComponents,
                                       const QString &entitiesText,
                                       const Platform::Error &entitiesError);
};
