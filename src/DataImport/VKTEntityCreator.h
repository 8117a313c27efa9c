#pragma once

#include "Actions/VKTActionResult.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class VKTActionContext;
class VKTComment;
class VKTContentHandle;
class VKTDocument;
class VKTEntityGroup;
class VKTImportStoredFiles;
class VKTLayer;
class VKTLocator;
class VKTProject;
class VKTQuotation;
class VKTRelation;
class VKTTag;
class VKTTextImportHelper;
class VKTUser;

/*!
    \brief The find-or-create factory of the imports: knows the project's codes and code groups by
    composed, lower-cased name (nameKey()) and by UUID and its document groups by lower-cased name,
    creates codes, code groups, document groups, text documents with their layer and lookup tables,
    comments, quotations and links in the project context of an action context, stamped with one
    user, and remembers what it made or chose last (currentTag, currentGroup, currentQuotation,
    currentContentHandle), so that the next element read can attach to it.

    prepare() finds the project in the context's project context, indexes it and makes sure the
    project has a current user (the check-or-create-user step, whose user becomes the creator's).
    Name keys are lower-cased: two names that differ only in case share one key, the one
    enumerated last wins. The indexes hold what prepare() found plus what the creator filed
    since; entities made by other means during the run are not in them.

    Text becomes content through createContentHandleFrom(): the creator's QHTML2 page of the text
    (VKTPlainTextQHTML2, each line trimmed), its HTML lookup table filed under a fresh UUID (the
    new document's UUID and its medium's data-source identifier), stored as a library content.
    Text that is empty once trimmed, gives no valid page or no table fails with 262 "Could not
    process content of comment: \"%@\" (Error code: %llu)", storing nothing.

    createComment() stores its text the same way but keeps every line as written (the import
    base's page: blanks at a line's ends stay), and gives the comment also when its stored page
    cannot be read back as plain text: the comment then has no plain text and \a error holds 515
    "Could not load comment." (each import decides what that means for its run).

    Content files placed through the creator are noted in the stored-files record given with
    setStoredFiles(), so that the owning import removes them when its run does not complete.

    \note Thread: the action context's (the action's background queue while performing).
*/
class VKTEntityCreator
{
public:
    static constexpr qint64 ContentErrorCode = 262;
    static constexpr qint64 CommentNotLoadedCode = 515;

    // \a context must outlive the creator; \a project is the run's (any context's object).
    VKTEntityCreator(VKTActionContext &context, VKTProject *project);
    virtual ~VKTEntityCreator();

    // Finds the project in the context, indexes it and makes sure of the current user.
    VKTActionResultPtr prepare();
    // Replaces the indexes by those of \a project (none: empty).
    void setProjectAndCopyTags(VKTProject *project);

    VKTActionContext &actionContext() const { return m_context; }
    VKTProject *project() const { return m_projectObject; }
    VKTUser *user() const { return m_user; }
    void setUser(VKTUser *user) { m_user = user; }
    VKTTag *currentTag() const { return m_currentTag; }
    void setCurrentTag(VKTTag *tag) { m_currentTag = tag; }
    VKTEntityGroup *currentGroup() const { return m_currentGroup; }
    void setCurrentGroup(VKTEntityGroup *group) { m_currentGroup = group; }
    VKTQuotation *currentQuotation() const { return m_currentQuotation; }
    void setCurrentQuotation(VKTQuotation *quotation) { m_currentQuotation = quotation; }
    VKTContentHandle *currentContentHandle() const { return m_currentContentHandle; }
    const QString &currentIDString() const { return m_currentIDString; }
    qsizetype tagsByNameCount() const { return m_tagsByName.size(); }
    qsizetype groupsByNameCount() const { return m_groupsByName.size(); }
    // Where the content files the creator places are noted (none: not noted).
    void setStoredFiles(VKTImportStoredFiles *files) { m_storedFiles = files; }

    // --- Look-ups ---
    bool tagExists(const QString &name, const QUuid &uuid) const;
    bool tagUUIDExists(const QUuid &uuid) const { return m_tagsByUUID.contains(uuid); }
    // The key of a code's or code group's name: composed (NFC) and lower-cased, so that a name
    // written with a combining accent finds the one written with the accented letter.
    static QString nameKey(const QString &name)
    {
        return name.normalized(QString::NormalizationForm_C).toLower();
    }
    // The code of that name: filed under its key, or one the project's name rule takes for the
    // same name although its key differs (a ligature or another compatibility form: "\uFB01n" is
    // "fin"), the code the create action would hand back.
    bool tagNameExists(const QString &name) const { return tagWithName(name) != nullptr; }
    VKTTag *tagWithName(const QString &name) const;
    VKTTag *tagWithUUID(const QUuid &uuid) const { return m_tagsByUUID.value(uuid); }
    bool groupExists(const QString &name, const QUuid &uuid) const;
    bool groupUUIDExists(const QUuid &uuid) const { return m_groupsByUUID.contains(uuid); }
    bool groupExists(const QString &name) const { return m_groupsByName.contains(nameKey(name)); }
    // The code group filed under the name's key; none without one.
    VKTEntityGroup *groupNamed(const QString &name) const
    {
        return m_groupsByName.value(nameKey(name));
    }
    bool documentGroupExists(const QString &name) const
    {
        return m_documentGroupsByName.contains(name.toLower());
    }
    // The code group under \a uuid becomes current (also when there is none).
    VKTEntityGroup *selectGroup(const QString &name, const QUuid &uuid);
    // Gives \a tag that UUID and files it under it.
    void storeTag(VKTTag *tag, const QUuid &uuid);
    // Files a group under its UUID.
    void storeGroup(VKTEntityGroup *group, const QUuid &uuid);
    // Adds the code filed under \a uuid to the current group.
    void addToCurrentGroupTag(const QUuid &uuid);

    // --- Creation ---
    // The code of \a name: a failure (262) for a name the rules clean to nothing; for a known
    // name the code becomes current and null is answered when "Update existing codes" is on,
    // else a failure (262 "Duplicate code") leaves none current; otherwise the code is created
    // (success) and becomes current.
    VKTActionResultPtr createTagWithName(const QString &name);
    // A new code group of that name, current from now on.
    VKTEntityGroup *createGroupWithName(const QString &name, Platform::Error *error = nullptr);
    // The code group under the lower-cased name, else a new one.
    VKTEntityGroup *groupWithName(const QString &name, Platform::Error *error = nullptr);
    // The document group of the name cleaned by the document groups' name rule, found by its
    // lower-cased name or created (the create action's error and none when that fails); it
    // becomes current.
    VKTEntityGroup *documentGroupWithName(const QString &name, Platform::Error *error = nullptr);
    // Deletes the document group filed under the lower-cased name; an unknown name is Unchanged.
    VKTActionResultPtr deleteDocumentGroupWithName(const QString &name);
    // Stores the text as a new QHTML2 content (see above): current handle and ID string.
    VKTActionResultPtr createContentHandleFrom(const QString &text);
    // 262 "Could not process content of comment: \"%@\" (Error code: %llu)".
    static VKTActionResultPtr createFailureResult(const QString &text);
    // A new text document of the text (number: the project's highest + 1) with its medium,
    // layer "Layer 1 for Document <number>" and both lookup tables; none with the error.
    VKTDocument *createPrimaryDocumentFrom(const QString &text, const QString &title,
                                           Platform::Error *error = nullptr);
    // The new comment of the project context (see above).
    VKTComment *createComment(const QString &text, Platform::Error *error = nullptr);
    // One quotation with that name and locator on \a layer; it becomes current.
    VKTActionResultPtr createQuotationWithLayer(VKTLayer *layer, const QString &name,
                                                const std::shared_ptr<const VKTLocator> &locator);
    // Quotations with those names and locators on \a layer in one action (numbered in their
    // order, so that the layer's numbers are read once, not once per quotation), into \a made;
    // the last becomes current.
    VKTActionResultPtr
    createQuotationsWithLayer(VKTLayer *layer, const QStringList &names,
                              const QList<std::shared_ptr<const VKTLocator>> &locators,
                              QList<VKTQuotation *> *made = nullptr);
    // The current code codes the current quotation (no check for an equal link); else nothing.
    // The link is dated \a date, the reference date of the epoch without one.
    void linkTagQuotation(const std::optional<QDateTime> &date = std::nullopt);
    // A code-code link with \a relation dated as above; nothing unless all three are given.
    void linkTag(VKTTag *source, VKTTag *target, VKTRelation *relation,
                 const std::optional<QDateTime> &date = std::nullopt);

    // --- Text ---
    // The creator's page of \a text (every line trimmed) when valid, else nothing (logged).
    static std::optional<QString> convertText(const QString &text);
    // Line breaks to one blank, trimmed, control and the 13 invisible characters removed.
    static QString enforceNamingRules(const QString &string);
    static QString sha1(const QByteArray &data);
    VKTTextImportHelper &textImportHelper();

protected:
    // The plain text of a stored comment page as the text view reads it; none when unreadable.
    virtual std::optional<QString> readBackPlainText(VKTContentHandle *handle) const;

private:
    enum class Lines { Trimmed, AsWritten };
    // createContentHandleFrom() with the page of \a lines.
    VKTActionResultPtr storeText(const QString &text, Lines lines);

    VKTActionContext &m_context;
    Platform::ObjectID m_project;
    VKTProject *m_projectObject = nullptr;
    VKTUser *m_user = nullptr;
    QHash<QString, VKTTag *> m_tagsByName;
    QHash<QUuid, VKTTag *> m_tagsByUUID;
    QHash<QString, VKTEntityGroup *> m_groupsByName;
    QHash<QUuid, VKTEntityGroup *> m_groupsByUUID;
    QHash<QString, Platform::ObjectID> m_documentGroupsByName;
    VKTTag *m_currentTag = nullptr;
    VKTEntityGroup *m_currentGroup = nullptr;
    VKTQuotation *m_currentQuotation = nullptr;
    VKTContentHandle *m_currentContentHandle = nullptr;
    QString m_currentIDString;
    std::unique_ptr<VKTTextImportHelper> m_textImportHelper;
    VKTImportStoredFiles *m_storedFiles = nullptr;
};
