/*
 * Builds the errors that model validation reports, each from a code, an English format and the
 * names that go into it. The public builders go through filled(), which looks the format up, fills
 * it and hands the result to error(); groupMemberTypeNotAllowed() does these steps itself because
 * it has a number to insert. Validation code can then gather several results in one place with
 * addError().
 */
#include "ModelKit/VKTModelErrors.h"

#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"

using namespace Qt::StringLiterals;

namespace VKTModelErrors {

namespace {

// Kept in English because the wording is the lookup key. The builders localise it at each use, so
// nothing is looked up during static initialisation.
const QString pleaseRemoveLink = u"Please remove link."_s;
const QString pleaseRemoveGroup = u"Please remove group."_s;

} // namespace

// The same text serves as key and as fallback, so rewording an English string here also detaches
// it from its entry in the string table.
QString localized(const QString &englishText)
{
    return VKTLocalization::VKTLocalizedString(englishText.toUtf8().constData(), englishText);
}

Platform::Error error(qint64 code, const QString &description, const QString &suggestion)
{
    // The test is for null, not for empty: an empty but non-null suggestion is still passed on as
    // one.
    if (suggestion.isNull())
        return WZRecovery::errorWithDomain(VKTModelErrorDomain, code, description);
    return WZRecovery::errorWithDomain(VKTModelErrorDomain, code, description, suggestion);
}

namespace {

// Fills the "%@" placeholders of \a format in order (the string table keeps the original's
// placeholders, so the English wording stays the lookup key).
QString fill(QString format, const QStringList &arguments)
{
    // Search position, which only moves forward. With the format "%@ "%@" is not unique" and the
    // arguments "Code-Code Link" and "A -> B", the first hit is at 0 and the search resumes at 14;
    // the second hit is at 16, giving "Code-Code Link "A -> B" is not unique".
    qsizetype from = 0;
    for (const QString &argument : arguments) {
        const qsizetype at = format.indexOf(u"%@"_s, from);
        // Surplus arguments are dropped. With too few arguments, the remaining placeholders stay
        // in the text as they are.
        if (at < 0)
            break;
        format.replace(at, 2, argument);
        // Resuming behind the inserted text keeps a "%@" inside a user's own name from being taken
        // for the next placeholder.
        from = at + argument.size();
    }
    return format;
}

// The lookup must come before the filling, since a text that already holds a name would match no
// key. A null suggestion stays null, so that error() picks the form without one.
Platform::Error filled(qint64 code, const QString &format, const QStringList &arguments,
                       const QString &suggestion = {})
{
    return error(code, fill(localized(format), arguments),
                 suggestion.isNull() ? QString() : localized(suggestion));
}

} // namespace

Platform::Error invalidUUID(const QString &objectID)
{
    return filled(VKTModelErrorInvalidUUID, u"Object \"%@\" has an invalid UUID"_s, { objectID });
}

Platform::Error nonUniqueUUID(const QString &objectID)
{
    return filled(VKTModelErrorNonUniqueUUID, u"Object \"%@\" has a non unique UUID"_s,
                  { objectID });
}

// Shares its code with invalidUUID(), so a caller that looks at the code alone cannot tell a
// comment from another object.
Platform::Error commentInvalidUUID(const QString &parentName, const QString &objectID)
{
    return filled(VKTModelErrorInvalidUUID, u"Comment for %@ (%@) has an invalid UUID"_s,
                  { parentName, objectID });
}

// Documents and quotations report the same code; only the wording tells them apart.
Platform::Error nonUniqueDocumentNumber(const QString &documentName)
{
    return filled(VKTModelErrorNonUniqueNumber, u"Document \"%@\" has a non unique number"_s,
                  { documentName }, u"Please use a different number."_s);
}

Platform::Error nonUniqueQuotationNumber(const QString &quotationName)
{
    return filled(VKTModelErrorNonUniqueNumber, u"Quotation \"%@\" has a non unique number"_s,
                  { quotationName }, u"Please use a different number."_s);
}

Platform::Error linkNotUnique(const QString &linkKind, const QString &ends)
{
    return filled(VKTModelErrorLinkNotUnique, u"%@ \"%@\" is not unique"_s, { linkKind, ends },
                  pleaseRemoveLink);
}

Platform::Error linkNotValid(const QString &linkKind, const QString &ends)
{
    return filled(VKTModelErrorLinkNotValid, u"%@ \"%@\" is not valid"_s, { linkKind, ends },
                  pleaseRemoveLink);
}

Platform::Error expectedFolder(const QString &path)
{
    return filled(VKTModelErrorExpectedFolder, u"Expected a folder, found a file (%@)."_s,
                  { path });
}

// The empty argument list makes fill() return the looked-up text unchanged.
Platform::Error invalidRelationType()
{
    return filled(VKTModelErrorInvalidRelationship, u"Link has an invalid relation type"_s, {});
}

Platform::Error mediumWithoutDocumentOrSuccessor()
{
    return filled(VKTModelErrorInvalidRelationship,
                  u"Medium must have at least one document or one successor."_s, {});
}

Platform::Error commentWithSeveralParents()
{
    return filled(VKTModelErrorInvalidRelationship, u"Comment can only have one parent entity"_s,
                  {});
}

// The list of dependents takes the place of the suggestion and so passes through localized() too.
// Having no entry of its own in the table, such a composed text comes back as it was given.
Platform::Error cannotDeleteCode(const QString &codeName, const QString &dependents)
{
    return filled(VKTModelErrorSmartEntityDependency, u"Unable to delete code \"%@\""_s,
                  { codeName }, dependents);
}

Platform::Error cannotDeleteGroup(const QString &groupName, const QString &dependents)
{
    return filled(VKTModelErrorSmartEntityDependency, u"Unable to delete group \"%@\""_s,
                  { groupName }, dependents);
}

Platform::Error cannotDeleteGroups(const QString &dependents)
{
    return filled(VKTModelErrorSmartEntityDependency, u"Unable to delete groups"_s, {}, dependents);
}

Platform::Error smartCodeCannotBeLinked(const QString &codeName, const QString &dependents)
{
    return filled(VKTModelErrorSmartEntityDependency,
                  u"Smart code \"%@\" cannot be linked to quotations"_s, { codeName }, dependents);
}

Platform::Error orphanedQueryTerm(const QString &termDescription)
{
    return filled(VKTModelErrorOrphanedQueryTerm, u"Orphaned query terms are not allowed: %@"_s,
                  { termDescription });
}

Platform::Error invalidTranscriptTimestamp()
{
    return filled(VKTModelErrorInvalidTranscriptTimestamp,
                  u"An invalid timestamp for a transcript was created"_s, {});
}

// filled() is not used here because fill() knows only "%@", while the entity type is a number with
// the placeholder "%li". The format is therefore localised first, and both kinds of placeholder
// are filled afterwards.
Platform::Error groupMemberTypeNotAllowed(const QString &groupName, qint64 memberEntityType)
{
    const QString format = localized(u"Type of group members of group %@ not allowed: %li."_s);
    return error(VKTModelErrorGroupMemberTypeNotAllowed,
                 fill(format, { groupName }).replace(u"%li"_s, QString::number(memberEntityType)),
                 localized(pleaseRemoveGroup));
}

Platform::Error smartGroupWithExplicitMembers(const QString &groupName)
{
    return filled(VKTModelErrorSmartGroupWithMembers,
                  u"Smart group %@ cannot include explicit members."_s, { groupName },
                  pleaseRemoveGroup);
}

Platform::Error wrongGroupMemberType(const QString &groupName)
{
    return filled(VKTModelErrorWrongGroupMemberType, u"Wrong type of group members of group %@."_s,
                  { groupName }, pleaseRemoveGroup);
}

// Can be called again and again with the same pointer: the first error is stored alone, and each
// later one is merged with what has been gathered so far. newError itself is not tested for null,
// so call this only for a check that has failed.
void addError(Platform::Error *error, const Platform::Error &newError)
{
    if (!error)
        return;
    *error = error->isNull() ? newError
                             : WZValidationMultipleErrors::errorFromOriginalError(*error, newError);
}

} // namespace VKTModelErrors
