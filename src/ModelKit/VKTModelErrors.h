#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>
#include <QStringList>

// The error domain of everything the model's validations reject.
inline const QString VKTModelErrorDomain = QStringLiteral("VKTModelErrorDomain");

// Codes of VKTModelErrorDomain (3, 5, 8 and 9 are not used).
enum VKTModelErrorCode : qint64 {
    VKTModelErrorInvalidUUID = 1,
    VKTModelErrorNonUniqueUUID = 2,
    VKTModelErrorNonUniqueNumber = 4,
    VKTModelErrorLinkNotUnique = 6,
    VKTModelErrorLinkNotValid = 7,
    VKTModelErrorExpectedFolder = 10,
    VKTModelErrorInvalidRelationship = 11,
    VKTModelErrorSmartEntityDependency = 12,
    VKTModelErrorOrphanedQueryTerm = 13,
    VKTModelErrorInvalidTranscriptTimestamp = 14,
    VKTModelErrorGroupMemberTypeNotAllowed = 15,
    VKTModelErrorSmartGroupWithMembers = 16,
    VKTModelErrorWrongGroupMemberType = 17,
};

// User-info keys of safe errors (VKTModelErrorSafety).
inline const QString VKTValidationObjectIDErrorKey
    = QStringLiteral("VKTValidationObjectIDErrorKey");
inline const QString VKTAffectedObjectIDsErrorKey = QStringLiteral("VKTAffectedObjectIDsErrorKey");

/*!
    Builders of the model's errors. Texts are looked up in the string table by their English
    wording and then filled; the arguments are what the placeholders name. Any thread.
*/
namespace VKTModelErrors {

// A VKTModelErrorDomain error with a description and, when not null, a recovery suggestion.
Platform::Error error(qint64 code, const QString &description, const QString &suggestion = {});

// The English wording looked up in the string table (the wording itself when there is none).
QString localized(const QString &englishText);

// 1 and 2, filled with the object's ID.
Platform::Error invalidUUID(const QString &objectID);
Platform::Error nonUniqueUUID(const QString &objectID);
// 1 for comments: "Comment for %@ (%@) has an invalid UUID".
Platform::Error commentInvalidUUID(const QString &parentName, const QString &objectID);
// 4, with "Please use a different number.".
Platform::Error nonUniqueDocumentNumber(const QString &documentName);
Platform::Error nonUniqueQuotationNumber(const QString &quotationName);
// 6 and 7 with "Please remove link.": \a linkKind is "Memo-Code Link", "Code-Code Link",
// "Memo-Memo Link" ...; \a ends the filled ends ("A -> B", or "1:2 -> 3:4" for quotations).
Platform::Error linkNotUnique(const QString &linkKind, const QString &ends);
Platform::Error linkNotValid(const QString &linkKind, const QString &ends);
// 10.
Platform::Error expectedFolder(const QString &path);
// 11.
Platform::Error invalidRelationType();
Platform::Error mediumWithoutDocumentOrSuccessor();
Platform::Error commentWithSeveralParents();
// 12, with the dependent smart codes and groups as the suggestion.
Platform::Error cannotDeleteCode(const QString &codeName, const QString &dependents);
Platform::Error cannotDeleteGroup(const QString &groupName, const QString &dependents);
Platform::Error cannotDeleteGroups(const QString &dependents);
Platform::Error smartCodeCannotBeLinked(const QString &codeName, const QString &dependents);
// 13, with the term's description.
Platform::Error orphanedQueryTerm(const QString &termDescription);
// 14.
Platform::Error invalidTranscriptTimestamp();
// 15, 16, 17 with "Please remove group.".
Platform::Error groupMemberTypeNotAllowed(const QString &groupName, qint64 memberEntityType);
Platform::Error smartGroupWithExplicitMembers(const QString &groupName);
Platform::Error wrongGroupMemberType(const QString &groupName);

// Stores \a newError into \a error: as it is when \a error holds none, else combined with what
// it holds into one multiple-errors error. Nothing happens for a null \a error pointer.
void addError(Platform::Error *error, const Platform::Error &newError);

} // namespace VKTModelErrors
