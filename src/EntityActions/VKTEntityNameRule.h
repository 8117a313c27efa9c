#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/Error.h"

#include <QList>
#include <QString>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTEntity;

// Codes of VKTErrorDomain for names.
enum VKTEntityNameErrorCode : qint64 {
    VKTErrorCodeNameTaken = 514,
    VKTErrorCodeNameMissing = 515,
};

/*!
    \brief The names of stored entities of one kind: cleaning, whether a name may be empty or must
    be unique, a free name, and validation with a readable error.

    A short-lived rule made for one naming decision. Clashes are looked up in the project
    context's name map of exactly the rule's result type (names equal ignoring case; diacritics
    and white space count; the map holds the names as they were when it was built and lives until
    the context saves), and for projects among the library context's project records (exact
    names). The rule's own entity never clashes with itself.

    \note Thread: the queue of the rule's contexts.
*/
class VKTEntityNameRule
{
public:
    // A rule for \a entity (required): its result type and contexts; it never clashes with
    // itself.
    explicit VKTEntityNameRule(VKTEntity *entity);
    // A project rule needs \a libraryContext, every other rule \a projectContext (hard
    // assertions). \a relationShortOrSymbolicName: a relation's short name or symbol, which may
    // be empty and need not be unique. A group kind other than documents, memos, codes and
    // networks (a damaged store's group) is unsupported: such a rule proposes no name and
    // refuses every name.
    VKTEntityNameRule(VKTResultType resultType, bool smart, bool relationShortOrSymbolicName,
                      Platform::ManagedObjectContext *projectContext,
                      Platform::ManagedObjectContext *libraryContext);
    // Library context from the project context when not given.
    static VKTEntityNameRule
    ruleWithResultType(VKTResultType resultType, Platform::ManagedObjectContext *projectContext,
                       Platform::ManagedObjectContext *libraryContext = nullptr,
                       bool smart = false);

    static bool requiresUniqueNameForEntityType(VKTEntityType type,
                                                bool relationTypeFieldIsShortOrSymbolicName);
    static bool allowsNilForEntityType(VKTEntityType type,
                                       bool relationTypeFieldIsShortOrSymbolicName);

    // The cleaning every entity name passes: "\r\n" becomes "\n"; each invisible unit (U+200B,
    // U+00AD, …; not U+200D) is dropped; each line-break or horizontal white-space unit becomes
    // one space (runs are not collapsed); control units U+0000…U+001E and U+007F…U+009E are
    // dropped; blanks are trimmed; the result is cut to the longest prefix of at most 1,000 code
    // units that ends between composed character sequences, and trimmed again. Null for an
    // empty result.
    static QString vkt_cleanedStringAccordingToEntityNameRule(const QString &string);

    VKTResultType resultType() const { return m_resultType; }
    bool isSmart() const { return m_smart; }
    bool allowsNilOrEmptyName() const { return m_allowsNilOrEmptyName; }
    bool requiresUniqueName() const { return m_requiresUniqueName; }
    Platform::ManagedObjectContext *projectContext() const { return m_projectContext; }
    Platform::ManagedObjectContext *libraryContext() const { return m_libraryContext; }
    VKTEntity *entity() const { return m_entity; }

    QString cleanNameForName(const QString &name) const;
    // The kind's base name ("Project", "Code", "Smart Code Group", …); null outside types 1 to 15.
    QString baseName() const;
    // The cleaned \a baseName (else the kind's base name), then it followed by " (2)", " (3)", …:
    // the first that is free. Null when the fetch of project records fails, and for an
    // unsupported group kind.
    QString uniqueNameWithBaseName(const QString &baseName) const;
    // The base followed by \a suffixRule (one %1 placeholder) filled with 1, 2, …: the first that
    // is free, never the bare base. Codes and groups only (hard assertion); null for an
    // unsupported group kind.
    QString uniqueNameWithBaseName(const QString &baseName, const QString &suffixRule) const;
    // Cleans \a name in place (always, also when validation fails), then checks it: an empty
    // name fails with code 515 unless the kind allows it, a taken one with code 514 unless
    // \a skipUniqueCheck or the kind need not be unique; every name of an unsupported group kind
    // fails with code 269 "Unsupported ItemEntityType. (Error code: 269)".
    bool validateName(QString &name, bool skipUniqueCheck = false,
                      Platform::Error *error = nullptr) const;

private:
    // False for a group rule whose item type no group kind has.
    bool isSupportedKind() const;
    // Whether \a candidate is taken in \a type's name space; nullopt with \a error when the fetch
    // of project records fails.
    std::optional<bool> isTaken(const QString &candidate, VKTResultType type,
                                Platform::Error *error) const;
    // Loads the entities of \a type whose name begins with \a base (case and diacritics
    // ignored) in one fetch, so that checking the numbered candidates reads no row on its own.
    void loadCandidates(const QString &base, const VKTResultType &type) const;
    QString messageForMissingName() const;
    QString messageForTakenName() const;

    VKTResultType m_resultType;
    bool m_smart = false;
    bool m_allowsNilOrEmptyName = false;
    bool m_requiresUniqueName = false;
    Platform::ManagedObjectContext *m_projectContext = nullptr;
    Platform::ManagedObjectContext *m_libraryContext = nullptr;
    VKTEntity *m_entity = nullptr;
    // Held while the proposals are checked.
    mutable QList<Platform::ManagedObject *> m_loadedCandidates;
};
