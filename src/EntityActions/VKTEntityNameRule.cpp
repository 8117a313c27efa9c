/*
 * Cleans the names of stored entities, proposes free names and validates given ones. The
 * constructors settle from the entity type whether a name may be empty and must be unique, and
 * validation later reads those flags. Proposing and validating both clean the name first and then
 * ask isTaken, which searches the library context's records for a project and a name map of the
 * project context for other types. Proposing also loads likely clashes in advance and counts
 * upwards until a candidate is free. Cleaning turns an empty result into a null string, which the
 * later steps test for, so it has to run first.
 */
#include "EntityActions/VKTEntityNameRule.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/Text/TextBoundaries.h"

namespace {

// The longest name, in UTF-16 code units.
constexpr qint64 entityNameMaximumLength = 1000;

// Entity types 5, 7, 8, 11 and 12 (relations apart).
constexpr quint64 uniqueNameTypeMask = 0x19A0;
// Entity types 6, 14 and 15 (relations apart).
constexpr quint64 nilNameTypeMask = 0xC040;

// The name rule's own control units: U+001F and U+009F are kept in names.
bool isEntityNameControlUnit(char16_t unit)
{
    // Tab and line feed lie in the first range too, so the cleaning loop must turn line breaks and
    // blanks into spaces before it asks this. Asked earlier, "a\nb" would become "ab" instead of
    // "a b".
    return unit <= 0x1E || (unit >= 0x7F && unit <= 0x9E);
}

// Moves both ends inwards and leaves inner blanks alone. For a string of blanks only, begin
// reaches end, the second loop does not run and the result is empty.
QString trimmedEntityNameBlanks(const QString &string)
{
    const Platform::CharacterSet &blanks = VKTAdditions::vkt_whitespaceCharacterSet();
    qsizetype begin = 0;
    qsizetype end = string.size();
    while (begin < end && blanks.contains(string.at(begin).unicode()))
        ++begin;
    while (end > begin && blanks.contains(string.at(end - 1).unicode()))
        --end;
    return string.mid(begin, end - begin);
}

// The entity a rule is made for; the hard assertion fails on none.
VKTEntity *requiredNamedEntity(VKTEntity *entity)
{
    // C++ does not fix the order in which constructor arguments are evaluated, so each argument
    // that reads the entity goes through this check itself instead of relying on an earlier one.
    TAVREL_PARAMETER_ASSERT(entity);
    return entity;
}

// The English text serves as the lookup key as well, so rewording a text in this code also changes
// the key its translation is found by.
QString localizedEntityNameText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

// Passes false for the relation flag, so a relation is judged by its full name: required and
// unique. The contexts are kept as plain pointers that the rule does not own, so they have to
// outlive it.
VKTEntityNameRule::VKTEntityNameRule(VKTEntity *entity)
    : VKTEntityNameRule(
        VKTResultTypeFromEntity(requiredNamedEntity(entity)), false, false,
        requiredNamedEntity(entity)->managedObjectContext(),
        VKTModel::libraryManagedObjectContext(requiredNamedEntity(entity)->managedObjectContext())
            .get())
{
    // A delegating constructor cannot initialize members in its own list, so the entity is set
    // here, after the flags and contexts are in place.
    m_entity = entity;
}

// Leaves m_entity null, so with a rule made this way every live entity found under a name counts
// as a clash.
VKTEntityNameRule::VKTEntityNameRule(VKTResultType resultType, bool smart,
                                     bool relationShortOrSymbolicName,
                                     Platform::ManagedObjectContext *projectContext,
                                     Platform::ManagedObjectContext *libraryContext)
    : m_resultType(resultType)
    , m_smart(smart)
    , m_allowsNilOrEmptyName(
          allowsNilForEntityType(resultType.entityType, relationShortOrSymbolicName))
    , m_requiresUniqueName(
          requiresUniqueNameForEntityType(resultType.entityType, relationShortOrSymbolicName))
    , m_projectContext(projectContext)
    , m_libraryContext(libraryContext)
{
    // isTaken dereferences the library context for projects and hands the project context to the
    // name map for other types, so the one that will be used is demanded here.
    TAVREL_PARAMETER_ASSERT(resultType.entityType == VKTEntityTypeProject || projectContext);
    TAVREL_PARAMETER_ASSERT(resultType.entityType != VKTEntityTypeProject || libraryContext);
}

bool VKTEntityNameRule::isSupportedKind() const
{
    if (m_resultType.entityType != VKTEntityTypeGroup)
        return true;
    // These four item types are the ones baseName has group names for. A new group kind has to be
    // added in both places.
    switch (m_resultType.itemEntityType) {
    case VKTEntityTypeDocument:
    case VKTEntityTypeMemo:
    case VKTEntityTypeTag:
    case VKTEntityTypeNetwork:
        return true;
    }
    return false;
}

VKTEntityNameRule
VKTEntityNameRule::ruleWithResultType(VKTResultType resultType,
                                      Platform::ManagedObjectContext *projectContext,
                                      Platform::ManagedObjectContext *libraryContext, bool smart)
{
    // With neither context given, nothing can be derived and the library context stays null; the
    // constructor's assertions then decide.
    if (!libraryContext && projectContext)
        libraryContext = VKTModel::libraryManagedObjectContext(projectContext).get();
    return VKTEntityNameRule(resultType, smart, false, projectContext, libraryContext);
}

bool VKTEntityNameRule::requiresUniqueNameForEntityType(VKTEntityType type,
                                                        bool relationTypeFieldIsShortOrSymbolicName)
{
    // Relations are answered before the mask is read, so their bit in it has no effect. A full
    // relation name must be unique, a short name or symbol need not be.
    if (type == VKTEntityTypeRelation)
        return !relationTypeFieldIsShortOrSymbolicName;
    // The bound also keeps the shift below the mask's 64 bits, beyond which it would be undefined.
    // For type 8, 0x19A0 >> 8 is 0x19, whose low bit is 1, so the name must be unique; for type 9
    // the result is 0x0C, low bit 0, so it need not be.
    return type <= 12 && (uniqueNameTypeMask >> type & 1) != 0;
}

bool VKTEntityNameRule::allowsNilForEntityType(VKTEntityType type,
                                               bool relationTypeFieldIsShortOrSymbolicName)
{
    // The exact opposite of the uniqueness answer for relations: the field that may be empty is
    // the one that may repeat.
    if (type == VKTEntityTypeRelation)
        return relationTypeFieldIsShortOrSymbolicName;
    // For type 6, 0xC040 >> 6 is 0x301 with low bit 1, so an empty name is allowed; for type 7 it
    // is 0x180 with low bit 0, so it is not.
    return type <= 15 && (nilNameTypeMask >> type & 1) != 0;
}

QString VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(const QString &string)
{
    if (string.isEmpty())
        return {};
    QString source = string;
    // Without this step both units of a Windows line break would become a space each: "a\r\nb"
    // would end as "a", two spaces and "b" instead of "a b".
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    const Platform::CharacterSet &invisible = VKTAdditions::vkt_invisibleCharacterSet();
    const Platform::CharacterSet &newlines = VKTAdditions::vkt_newlineCharacterSet();
    const Platform::CharacterSet &blanks = VKTAdditions::vkt_whitespaceCharacterSet();
    QString cleaned;
    cleaned.reserve(source.size());
    // The order of the tests matters. Surrogates go first and are copied as they are, since the
    // sets are asked about one UTF-16 unit at a time and half a pair means nothing to them. Line
    // breaks and blanks come before the control test, which would otherwise drop some of them.
    for (const QChar character : std::as_const(source)) {
        const char16_t unit = character.unicode();
        if (character.isSurrogate())
            cleaned.append(character);
        else if (invisible.contains(unit))
            continue;
        else if (newlines.contains(unit) || blanks.contains(unit))
            cleaned.append(QLatin1Char(' '));
        else if (isEntityNameControlUnit(unit))
            continue;
        else
            cleaned.append(character);
    }

    // Trimming before measuring keeps outer blanks from using up the length limit.
    cleaned = trimmedEntityNameBlanks(cleaned);
    if (cleaned.size() > entityNameMaximumLength) {
        qint64 length = entityNameMaximumLength;
        Platform::Range covering;
        // Shortens the wanted prefix by one unit until its covering range no longer reaches past
        // it. Since length is lowered inside the loop, length + 1 is the length just tried. If a
        // surrogate pair fills units 1000 and 1001, the first try covers 1001 units for 1000
        // wanted; the next covers 999 for 999 and ends the loop.
        do {
            covering = Platform::composedCharacterSequencesForRange(cleaned, { 0, length });
            --length;
        } while (covering.length > length + 1 && length > 0);
        // The range can still be too long only when even a one-unit prefix splits a sequence, that
        // is, when no boundary was found within the limit. Nothing is kept then, rather than part
        // of a character.
        cleaned.truncate(covering.length > length + 1 ? 0 : covering.length);
        // The cut may fall just behind a blank that used to stand inside the name.
        cleaned = trimmedEntityNameBlanks(cleaned);
    }
    // Callers tell a missing name by isNull(), so an empty but non-null string must not leave
    // here.
    return cleaned.isEmpty() ? QString() : cleaned;
}

QString VKTEntityNameRule::cleanNameForName(const QString &name) const
{
    return vkt_cleanedStringAccordingToEntityNameRule(name);
}

// The smart flag changes the text for codes and groups only; other types ignore it.
QString VKTEntityNameRule::baseName() const
{
    switch (m_resultType.entityType) {
    case VKTEntityTypeProject:
        return localizedEntityNameText("Project");
    case VKTEntityTypeMedium:
        return localizedEntityNameText("Medium");
    case VKTEntityTypeDocument:
        return localizedEntityNameText("Document");
    case VKTEntityTypeUser:
        return localizedEntityNameText("User");
    case VKTEntityTypeLayer:
        return localizedEntityNameText("Layer");
    case VKTEntityTypeQuotation:
        return localizedEntityNameText("Quotation");
    case VKTEntityTypeMemo:
        return localizedEntityNameText("Memo");
    case VKTEntityTypeTag:
        return m_smart ? localizedEntityNameText("Smart Code") : localizedEntityNameText("Code");
    case VKTEntityTypeLink:
        return localizedEntityNameText("Link");
    case VKTEntityTypeRelation:
        return localizedEntityNameText("Relation");
    case VKTEntityTypeGroup:
        switch (m_resultType.itemEntityType) {
        case VKTEntityTypeDocument:
            return m_smart ? localizedEntityNameText("Smart Document Group")
                           : localizedEntityNameText("Document Group");
        case VKTEntityTypeMemo:
            return m_smart ? localizedEntityNameText("Smart Memo Group")
                           : localizedEntityNameText("Memo Group");
        case VKTEntityTypeTag:
            return m_smart ? localizedEntityNameText("Smart Code Group")
                           : localizedEntityNameText("Code Group");
        case VKTEntityTypeNetwork:
            return m_smart ? localizedEntityNameText("Smart Network Group")
                           : localizedEntityNameText("Network Group");
        }
        // Without this return an unsupported item type would fall through to the next case and be
        // called "Network".
        return {};
    case VKTEntityTypeNetwork:
        return localizedEntityNameText("Network");
    case VKTEntityTypeQuery:
        return localizedEntityNameText("Query");
    case VKTEntityTypeSynchroList:
        // Uses a key of its own instead of the English text, unlike the names above.
        return VKTLocalization::VKTLocalizedString("VKTEntityNameRule_.Transcript",
                                                   QStringLiteral("Transcript"));
    case VKTEntityTypeSynchroEntry:
        return VKTLocalization::VKTLocalizedString("VKTEntityNameRule_.Timestamp",
                                                   QStringLiteral("Timestamp"));
    }
    return {};
}

// Quotations, transcripts and timestamps have no text here and get a null string. validateName
// asks for a text only when the rule does not allow an empty name.
QString VKTEntityNameRule::messageForMissingName() const
{
    switch (m_resultType.entityType) {
    case VKTEntityTypeProject:
        return localizedEntityNameText("No project name given.");
    case VKTEntityTypeMedium:
        return localizedEntityNameText("No medium name given.");
    case VKTEntityTypeDocument:
        return localizedEntityNameText("No document name given.");
    case VKTEntityTypeUser:
        return localizedEntityNameText("No user name given.");
    case VKTEntityTypeLayer:
        return QStringLiteral("No layer name given.");
    case VKTEntityTypeMemo:
        return localizedEntityNameText("No memo name given.");
    case VKTEntityTypeTag:
        return localizedEntityNameText("No code name given.");
    case VKTEntityTypeLink:
        return localizedEntityNameText("No link name given.");
    case VKTEntityTypeRelation:
        return localizedEntityNameText("No relation name given.");
    case VKTEntityTypeGroup:
        return localizedEntityNameText("No group name given.");
    case VKTEntityTypeNetwork:
        return localizedEntityNameText("No network name given.");
    case VKTEntityTypeQuery:
        return localizedEntityNameText("No query name given.");
    }
    return {};
}

// Each text keeps a "%@" marker, which validateName replaces with the refused name; translations
// have to keep it too.
QString VKTEntityNameRule::messageForTakenName() const
{
    switch (m_resultType.entityType) {
    case VKTEntityTypeLayer:
        return localizedEntityNameText("Layer \"%@\" has a non unique name");
    case VKTEntityTypeMemo:
        return localizedEntityNameText("Memo \"%@\" has a non unique name");
    case VKTEntityTypeTag:
        return localizedEntityNameText("Code \"%@\" has a non unique name");
    case VKTEntityTypeRelation:
        return localizedEntityNameText("Relation \"%@\" has a non unique name");
    case VKTEntityTypeGroup:
        return localizedEntityNameText("Group \"%@\" has a non unique name");
    case VKTEntityTypeNetwork:
        return localizedEntityNameText("Network \"%@\" has a non unique name");
    }
    return {};
}

// Compares against the given type rather than the rule's own, because the proposals with a suffix
// rule may search under a rebuilt type. Only the project branch can return nullopt.
std::optional<bool> VKTEntityNameRule::isTaken(const QString &candidate, VKTResultType type,
                                               Platform::Error *error) const
{
    if (type.entityType == VKTEntityTypeProject) {
        // Stays null when the rule has no project entity; then no record is exempt from the check.
        Platform::ManagedObject *ownRecord = nullptr;
        if (auto *project = dynamic_cast<VKTProject *>(m_entity))
            ownRecord = project->projectProxyInLibraryContext(m_libraryContext);
        const auto records = m_libraryContext->fetch(
            Platform::FetchRequest(
                VKTProjectProxy::entityName(),
                Platform::Predicate::equal(VKTEntityAttributes::name(), candidate)),
            error);
        if (!records)
            return std::nullopt;
        // A record already marked for deletion no longer holds its name, even though the fetch may
        // still deliver it.
        for (Platform::ManagedObject *record : *records)
            if (record != ownRecord && !record->isDeleted())
                return true;
        return false;
    }

    // The context's name map answers the live, undeleted entities of exactly this result type
    // whose name equals the candidate ignoring case in the current locale.
    const std::shared_ptr<VKTEntityNameMap> map
        = VKTEntityNameMap::entitiyNameMapWithType(type, m_projectContext);
    // No map, or no answer from it below, counts as a free name and not as a failure.
    if (!map)
        return false;
    const std::optional<QList<Platform::ManagedObject *>> entities
        = map->entitiesByName(candidate, m_projectContext);
    if (!entities)
        return false;
    // Skipping the rule's own entity lets it keep its present name, or change only the case of its
    // letters.
    for (Platform::ManagedObject *object : *entities)
        if (object != m_entity)
            return true;
    return false;
}

// Only saves fetches: isTaken gives the verdict, so every early return here is harmless to the
// result.
void VKTEntityNameRule::loadCandidates(const QString &base, const VKTResultType &type) const
{
    if (type.entityType == VKTEntityTypeProject || !m_projectContext || base.isEmpty())
        return;
    Platform::FetchRequest request;
    if (!VKTEntity::fetchRequestWithResultType(type, &request))
        return;
    // Ignoring diacritics makes this wider than the name map's comparison. The extra objects cost
    // memory but cannot cause a clash.
    const Platform::Predicate prefix = Platform::Predicate::comparison(
        Platform::Expression::keyPath(VKTEntityAttributes::name()),
        Platform::Predicate::Operator::BeginsWith, Platform::Expression::constant(base),
        Platform::Predicate::Modifier::Direct,
        Platform::ValueComparison::CaseInsensitive
            | Platform::ValueComparison::DiacriticInsensitive);
    // The request may already carry a condition that limits it to the result type, so the prefix
    // is joined to it and does not replace it.
    request.predicate = request.predicate.isNull()
        ? prefix
        : Platform::Predicate::andPredicate({ request.predicate, prefix });
    // The objects stay registered in the context; a failed fetch only costs the round trips.
    m_loadedCandidates
        = m_projectContext->fetch(request, nullptr).value_or(QList<Platform::ManagedObject *>());
}

QString VKTEntityNameRule::uniqueNameWithBaseName(const QString &baseName) const
{
    if (!isSupportedKind())
        return {};
    QString base = cleanNameForName(baseName);
    // A name made only of blanks or dropped units cleans to null and is replaced by the kind's own
    // name.
    if (base.isNull())
        base = this->baseName();
    loadCandidates(base, m_resultType);
    // With "Code" and "Code (2)" taken, the passes try "Code", "Code (2)" and "Code (3)" and
    // return the last.
    for (quint64 n = 1;; ++n) {
        // Both markers are filled in one call, so a base that itself contains "%2" stays intact;
        // two chained calls would replace inside it.
        const QString candidate
            = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base, QString::number(n));
        // A failed lookup ends the search, as an unverified candidate must not be passed off as
        // free.
        const std::optional<bool> taken = isTaken(candidate, m_resultType, nullptr);
        if (!taken)
            return {};
        if (!*taken)
            return candidate;
    }
}

QString VKTEntityNameRule::uniqueNameWithBaseName(const QString &baseName,
                                                  const QString &suffixRule) const
{
    TAVREL_ASSERT(m_resultType.entityType == VKTEntityTypeTag
                      || m_resultType.entityType == VKTEntityTypeGroup,
                  QStringLiteral("only implemented for VKTTags or VKTEntityGroups"));
    if (!isSupportedKind())
        return {};
    QString base = cleanNameForName(baseName);
    if (base.isNull())
        base = this->baseName();
    // Rebuilt from the entity type for codes, and from the item type for groups, instead of
    // passing on the rule's own result type.
    const VKTResultType type = m_resultType.entityType == VKTEntityTypeTag
        ? VKTResultTypeWithEntityType(VKTEntityTypeTag)
        : VKTResultTypeWithItemEntityType(m_resultType.itemEntityType);
    loadCandidates(base, type);
    for (quint64 n = 1;; ++n) {
        // The suffix is filled before it is joined, so percent signs in the base are left alone.
        // The loop relies on each n giving a different text, which needs the marker in suffixRule.
        const QString candidate = base + suffixRule.arg(n);
        const std::optional<bool> taken = isTaken(candidate, type, nullptr);
        if (!taken)
            return {};
        if (!*taken)
            return candidate;
    }
}

bool VKTEntityNameRule::validateName(QString &name, bool skipUniqueCheck,
                                     Platform::Error *error) const
{
    // Runs before any check, so the caller's string is already cleaned when an error is reported.
    name = cleanNameForName(name);
    // Comes before the test for an empty name, so an unsupported group gets this error whatever
    // its name is.
    if (!isSupportedKind()) {
        constexpr qint64 unsupportedItemTypeCode = 269;
        return Platform::setError(
            error,
            Platform::Error::make(
                VKTErrorDomain, unsupportedItemTypeCode,
                localizedEntityNameText("Unsupported ItemEntityType. (Error code: %llu)")
                    .replace(QStringLiteral("%llu"), QString::number(unsupportedItemTypeCode))));
    }
    if (name.isNull()) {
        if (m_allowsNilOrEmptyName)
            return true;
        return Platform::setError(error,
                                  Platform::Error::make(VKTErrorDomain, VKTErrorCodeNameMissing,
                                                        messageForMissingName()));
    }
    // Saves the lookup when its answer would not matter. The empty-name test above applies even
    // when the unique check is skipped.
    if (skipUniqueCheck || !m_requiresUniqueName)
        return true;
    // The caller's error goes along, so a failed fetch is reported as itself and not as a taken
    // name.
    const std::optional<bool> taken = isTaken(name, m_resultType, error);
    if (!taken)
        return false;
    if (!*taken)
        return true;
    // The name shown is the cleaned one, which may differ from what was passed in.
    return Platform::setError(
        error,
        Platform::Error::make(VKTErrorDomain, VKTErrorCodeNameTaken,
                              messageForTakenName().replace(QStringLiteral("%@"), name)));
}
