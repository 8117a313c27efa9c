/*
 * Finds which smart codes and smart groups hold given query terms, and words the error that
 * refuses a delete because of them. addOwnersOfTerms climbs from each term through its ancestors
 * and gathers owners into two lists; inUseError turns those lists into the suggestion text. The
 * lists accumulate, so one Owners can be filled by several calls before the error is made.
 */
#include "EditingActions/VKTQueryUse.h"

#include "EditingActions/VKTProjectActionSupport.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"

#include <QSet>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace VKTQueryUse {

namespace {

constexpr qint64 inUseCode = 12;

template<class T> QList<Platform::ManagedObject *> asObjects(const QList<T *> &entities)
{
    return QList<Platform::ManagedObject *>(entities.begin(), entities.end());
}

} // namespace

void Owners::addOwnersOfTerms(const QList<VKTQueryTerm *> &terms)
{
    QList<VKTQueryTerm *> walk;
    QSet<VKTQueryTerm *> seen;
    for (VKTQueryTerm *term : terms) {
        if (term && !seen.contains(term)) {
            seen.insert(term);
            walk.append(term);
        }
    }
    // The list grows while it is walked, so the loop goes by index and reads the size anew each
    // time; iterators would not survive the append. With terms A and B under one parent P, walk
    // becomes A, B, P and P is visited once.
    for (qsizetype i = 0; i < walk.size(); ++i) {
        VKTQueryTerm *term = walk.at(i);
        if (VKTQueryTerm *super = term->superTerm(); super && !seen.contains(super)) {
            seen.insert(super);
            walk.append(super);
        }
        // Owners are looked up on every term walked, not just on roots, and are kept in the order
        // found.
        if (VKTTag *owner = term->owningTag(); owner && !smartCodes.contains(owner))
            smartCodes.append(owner);
        if (VKTEntityGroup *owner = term->owningGroup(); owner && !smartGroups.contains(owner))
            smartGroups.append(owner);
    }
}

Platform::Error inUseError(const QString &domain, const QList<Platform::ManagedObject *> &blocked,
                           const Owners &owners, const Texts &texts)
{
    QString description;
    if (blocked.size() == 1) {
        // The cast gives null for an object that is not an entity; the placeholder is then
        // replaced by an empty name.
        const auto *entity = dynamic_cast<const VKTEntity *>(blocked.first());
        description
            = Support::localized(texts.one).replace(u"%@"_s, entity ? entity->name() : QString());
    } else if (blocked.size() <= 4) {
        description = Support::localized(texts.several) + u' '
            + VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities(blocked);
    } else {
        description = Support::localized(texts.several);
    }
    QString suggestion;
    if (!owners.smartCodes.isEmpty()) {
        suggestion += Support::localized(texts.smartCodesAdvice) + u'\n'
            + Support::localized(texts.smartCodesList) + u' '
            + VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities(asObjects(owners.smartCodes));
    }
    if (!owners.smartGroups.isEmpty()) {
        if (!suggestion.isEmpty())
            suggestion += u'\n';
        suggestion += Support::localized(texts.smartGroupsAdvice) + u'\n'
            + Support::localized(texts.smartGroupsList) + u' '
            + VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities(
                          asObjects(owners.smartGroups));
    }
    return WZRecovery::errorWithDomain(domain, inUseCode, description, suggestion);
}

} // namespace VKTQueryUse
