#include "Navigators/VKTQuerySuggestions.h"

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Navigators/NavigatorsLogging.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/Text/DateDetector.h"
#include "Platform/Text/StringCompare.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace VKTQuerySuggestions {

namespace {

// Operations, comparators and options of the ephemeral terms.
constexpr quint64 operationIdentity = 1;
constexpr quint64 operationNumber = 2;
constexpr quint64 operationName = 3;
constexpr quint64 operationComment = 4;
constexpr quint64 operationTextContent = 5;
constexpr quint64 operationCreationDate = 7;
constexpr quint64 operationModificationDate = 8;
constexpr quint64 operationMemberOfGroup = 9;
constexpr quint64 operationCodedWith = 13;
constexpr quint64 operationCreatingUser = 19;
constexpr quint64 operationModifyingUser = 20;
constexpr quint64 operationHasSource = 36;
constexpr quint64 operationHasTarget = 37;
constexpr quint64 operationHasRelation = 38;
constexpr quint64 comparatorEqual = 4;
constexpr quint64 comparatorBeginsWith = 8;
constexpr quint64 comparatorContains = 99;
constexpr quint64 optionsCaseInsensitive = 1;

QString suggestionString(const char *text)
{
    return QCoreApplication::translate("VKTQuerySuggestionController", text);
}

VKTEphemeralQueryTermPointer makeTerm(const VKTResultType &resultType, quint64 operation)
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(resultType);
    term->setOperation(operation);
    term->setComparatorOptions(optionsCaseInsensitive);
    return term;
}

VKTEphemeralQueryTermPointer stringTerm(const VKTResultType &resultType, quint64 operation,
                                        quint64 comparator, const QString &text)
{
    VKTEphemeralQueryTermPointer term = makeTerm(resultType, operation);
    term->setComparator(comparator);
    term->setString(text);
    return term;
}

// \a operation over the identity of \a entity, of the kind \a entityType.
VKTEphemeralQueryTermPointer entityTerm(const VKTResultType &resultType, quint64 operation,
                                        VKTEntity *entity, const VKTResultType &entityType)
{
    VKTEphemeralQueryTermPointer identity = makeTerm(entityType, operationIdentity);
    identity->setEntity(entity);
    VKTEphemeralQueryTermPointer term = makeTerm(resultType, operation);
    term->setSubTerms({ identity });
    return term;
}

template<class T>
QList<T *> fetched(Platform::ManagedObjectContext *context, const QString &entityName,
                   const QString &format, const QVariantList &arguments)
{
    QList<T *> objects;
    // The typed text is a value of the predicate, never part of its text.
    const std::optional<Platform::Predicate> predicate
        = Platform::Predicate::parse(format, arguments);
    if (!context || !predicate)
        return objects;
    Platform::FetchRequest request(entityName, *predicate,
                                   { Platform::SortDescriptor(u"name"_s, true) });
    request.fetchLimit = fetchLimit;
    const std::optional<QList<Platform::ManagedObject *>> found = context->fetch(request, nullptr);
    for (Platform::ManagedObject *object : found.value_or(QList<Platform::ManagedObject *>()))
        if (auto *typed = dynamic_cast<T *>(object); typed && !typed->isDeleted())
            objects.append(typed);
    return objects;
}

// Builds the rows group by group: a header goes in only when items follow it.
class Rows
{
public:
    void add(VKTQuerySuggestionRow item) { m_pending.append(std::move(item)); }
    // Names that begin with the text as typed first, then the localized order; the first 6.
    void sortAndCut(const QString &text)
    {
        std::stable_sort(m_pending.begin(), m_pending.end(),
                         [&text](const VKTQuerySuggestionRow &a, const VKTQuerySuggestionRow &b) {
                             const bool aBegins = a.title.startsWith(text);
                             const bool bBegins = b.title.startsWith(text);
                             if (aBegins != bBegins)
                                 return aBegins;
                             return Platform::localizedStandardCompare(a.title, b.title) < 0;
                         });
        if (m_pending.size() > itemsPerGroup)
            m_pending.resize(itemsPerGroup);
    }
    void finish(const char *header)
    {
        if (m_pending.isEmpty())
            return;
        VKTQuerySuggestionRow group;
        group.isGroup = true;
        group.title = suggestionString(header);
        m_rows.append(group);
        m_rows.append(std::exchange(m_pending, {}));
    }
    QList<VKTQuerySuggestionRow> rows() const { return m_rows; }

private:
    QList<VKTQuerySuggestionRow> m_pending;
    QList<VKTQuerySuggestionRow> m_rows;
};

VKTQuerySuggestionRow item(const QString &title, const QString &text,
                           VKTEphemeralQueryTermPointer term, VKTTag *code = nullptr)
{
    VKTQuerySuggestionRow row;
    row.title = title;
    row.text = text;
    row.term = std::move(term);
    row.code = code;
    return row;
}

} // namespace

bool isSupportedResultType(const VKTResultType &resultType)
{
    switch (resultType.entityType) {
    case VKTEntityTypeUnknown:
        return false;
    case VKTEntityTypeGroup:
        return resultType.itemEntityType != 0;
    case VKTEntityTypeLink:
        return resultType.linkType != 0;
    case VKTEntityTypeRelation:
        return resultType.relationType != 0;
    default:
        return true;
    }
}

VKTEphemeralQueryTermPointer defaultQueryTerm(const VKTResultType &resultType, const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    return stringTerm(resultType,
                      resultType.entityType == VKTEntityTypeLink ? operationComment : operationName,
                      comparatorContains, text);
}

std::optional<qint64> numberOfText(const QString &text)
{
    static const QRegularExpression digits(u"[0-9]+"_s);
    TAVREL_ASSERT(digits.isValid(), u"Cannot create expression: %1"_s.arg(digits.errorString()));
    const QRegularExpressionMatch match = digits.match(text);
    if (!match.hasMatch() || match.capturedStart() != 0 || match.capturedLength() != text.size())
        return std::nullopt;
    // A run beyond a signed 64-bit value is no number to test for.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QDate> dateOfText(const QString &text)
{
    return Platform::DateDetector::dateOfText(text);
}

QList<VKTQuerySuggestionRow> suggestions(const VKTResultType &resultType, const QString &text,
                                         Platform::ManagedObjectContext *context)
{
    if (text.isEmpty())
        return {};
    const VKTEntityType type = resultType.entityType;
    const bool isLink = type == VKTEntityTypeLink;
    if (isLink)
        TAVREL_ASSERT(resultType.linkType != 0,
                      u"Unexpected invalid link type: %1"_s.arg(resultType.linkType));
    if (type == VKTEntityTypeRelation)
        TAVREL_ASSERT(resultType.relationType != 0,
                      u"Unexpected invalid relation type: %1"_s.arg(resultType.relationType));
    const std::optional<QDate> date = dateOfText(text);
    const std::optional<qint64> number = numberOfText(text);

    // Only the fetches whose groups this kind offers.
    const QList<VKTTag *> codes = type == VKTEntityTypeQuotation || isLink
        ? fetched<VKTTag>(context, VKTTag::entityName(),
                          u"queryTerm = nil AND name CONTAINS[cd] %@"_s, { text })
        : QList<VKTTag *>();
    if (type == VKTEntityTypeQuotation || isLink)
        TAVREL_LOG(lcNavigators, Info).noquote() << u"tags: %1"_s.arg(codes.size());
    const QList<VKTEntityGroup *> groups = type == VKTEntityTypeDocument || type == VKTEntityTypeTag
        ? fetched<VKTEntityGroup>(
            context, VKTEntityGroup::entityName(),
            u"itemEntityType = %@ AND queryTerm = nil AND name CONTAINS[cd] %@"_s,
            { QVariant::fromValue<quint64>(type), text })
        : QList<VKTEntityGroup *>();
    const QList<VKTUser *> users
        = fetched<VKTUser>(context, VKTUser::entityName(), u"name BEGINSWITH[c] %@"_s, { text });
    const VKTRelationType relationType
        = isLink ? VKTRelationTypeFromLinkType(resultType.linkType) : VKTRelationType(0);
    const QList<VKTRelation *> relations = isLink
        ? fetched<VKTRelation>(context, VKTRelation::entityName(),
                               u"relationType = %@ AND name CONTAINS[cd] %@"_s,
                               { QVariant::fromValue<quint64>(relationType), text })
        : QList<VKTRelation *>();

    Rows rows;
    if (type == VKTEntityTypeDocument && number) {
        VKTEphemeralQueryTermPointer term = makeTerm(resultType, operationNumber);
        term->setComparator(comparatorEqual);
        term->setNumber(*number);
        rows.add(item(suggestionString("Is %1").arg(text), text, term));
    }
    rows.finish("Number");
    const auto beginsAndContains = [&](quint64 operation) {
        rows.add(item(suggestionString("Begins with %1").arg(text), text,
                      stringTerm(resultType, operation, comparatorBeginsWith, text)));
        rows.add(item(suggestionString("Contains %1").arg(text), text,
                      stringTerm(resultType, operation, comparatorContains, text)));
    };
    if (!isLink)
        beginsAndContains(operationName);
    rows.finish("Name");
    beginsAndContains(operationComment);
    rows.finish("Comment");
    if (type == VKTEntityTypeDocument || type == VKTEntityTypeQuotation
        || type == VKTEntityTypeMemo)
        rows.add(item(suggestionString("Contains %1").arg(text), text,
                      stringTerm(resultType, operationTextContent, comparatorContains, text)));
    rows.finish("Text content");

    const VKTResultType groupType { VKTEntityTypeGroup, type, 0, 0 };
    for (VKTEntityGroup *group : groups)
        rows.add(item(group->name(), group->name(),
                      entityTerm(resultType, operationMemberOfGroup, group, groupType)));
    rows.sortAndCut(text);
    rows.finish("Is in group");
    const VKTResultType codeType = VKTResultTypeWithEntityType(VKTEntityTypeTag);
    const auto codeItems = [&](quint64 operation) {
        for (VKTTag *code : codes)
            rows.add(item(code->name(), code->name(),
                          entityTerm(resultType, operation, code, codeType), code));
        rows.sortAndCut(text);
    };
    if (type == VKTEntityTypeQuotation)
        codeItems(operationCodedWith);
    rows.finish("Is coded with");
    if (isLink && VKTLinkSourceTypeFromLinkType(resultType.linkType) == VKTEntityTypeTag)
        codeItems(operationHasSource);
    rows.finish("Has source");
    if (isLink && VKTLinkTargetTypeFromLinkType(resultType.linkType) == VKTEntityTypeTag)
        codeItems(operationHasTarget);
    rows.finish("Has target");
    const VKTResultType relationResultType { VKTEntityTypeRelation, 0, 0, relationType };
    for (VKTRelation *relation : relations) {
        VKTEphemeralQueryTermPointer term
            = entityTerm(resultType, operationHasRelation, relation, relationResultType);
        TAVREL_LOG(lcNavigators, Info).noquote() << u"Query term: %1"_s.arg(term->description());
        rows.add(item(relation->name(), relation->name(), term));
    }
    rows.sortAndCut(text);
    rows.finish("Has relation");

    // Users keep the fetch's order by name and are not cut.
    const VKTResultType userType = VKTResultTypeWithEntityType(VKTEntityTypeUser);
    const auto userItems = [&](quint64 operation) {
        for (VKTUser *user : users)
            rows.add(item(suggestionString("Is %1").arg(user->name()), user->name(),
                          entityTerm(resultType, operation, user, userType)));
    };
    const auto dateItem = [&](quint64 operation) {
        if (!date)
            return;
        VKTEphemeralQueryTermPointer term = makeTerm(resultType, operation);
        term->setComparator(comparatorEqual);
        term->setDate(date->startOfDay());
        rows.add(item(
            suggestionString("Matches %1").arg(QLocale().toString(*date, QLocale::ShortFormat)),
            text, term));
    };
    userItems(operationCreatingUser);
    rows.finish("Creator");
    dateItem(operationCreationDate);
    rows.finish("Creation Date");
    userItems(operationModifyingUser);
    rows.finish("Modifier");
    dateItem(operationModificationDate);
    rows.finish("Modification Date");

    const QList<VKTQuerySuggestionRow> built = rows.rows();
    TAVREL_LOG(lcNavigators, Info).noquote() << u"suggestions: %1"_s.arg(built.size());
    return built;
}

} // namespace VKTQuerySuggestions
