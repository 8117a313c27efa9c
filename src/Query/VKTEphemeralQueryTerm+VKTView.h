#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QString>

#include <functional>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

class VKTEntity;

/*!
    An ephemeral term read aloud: one short sentence per rule a person sees in the query editor,
    each with its depth, in pre-order. Common shapes fold into one line (a link term over an
    identity names the code; a relationship over a combinator names the combination and lists
    the combinator's operands one level deeper). Reports and export information sheets write
    them one per line.

    The title tables name comparators (A), one entity of a result type (B), the members of a
    group (C), the results of a query (D) and the plural of a result type (E). Numbers outside
    the tables (comparators outside VKTQueryComparator, entity types above 15, link or relation
    types 4 or above 7) have no title: a null text. The synchro kinds (14 and 15) in tables B, D
    and E fail the soft assertion "<file:line> NOT IMPLEMENTED" and have no title.

    Texts are looked up in the string table by their English wording (the English text is the
    default).

    \note Thread: the queue of \a context; the block is called synchronously.
*/
namespace VKTEphemeralQueryTermView {

using StringBlock = std::function<void(const QString &sentence, quint64 depth)>;

// The hard assertion "Invalid parameter not satisfying: context" or "… block" fails for a missing
// one.
void enumerateStringsInContext(const VKTEphemeralQueryTerm &term,
                               Platform::ManagedObjectContext *context, const StringBlock &block);
void enumerateStringsInContext(const VKTEphemeralQueryTerm &term,
                               Platform::ManagedObjectContext *context, quint64 depth,
                               const StringBlock &block);

QString titleForComparator(quint64 comparator);
QString titleOfEntityChildCriterionForResultType(const VKTResultType &resultType);
QString titleOfGroupChildCriterionForItemEntityType(quint64 itemEntityType);
QString titleOfQueryChildCriterionForItemEntityType(const VKTResultType &resultType);
QString titleOfEntitiesWithResultType(const VKTResultType &resultType);
// "\"<name>\"" with the name of \a entity as registered in \a context; "\"(null)\"" for no
// entity, one that \a context does not find, or one without a name.
QString titleForEntity(const VKTEntity *entity, Platform::ManagedObjectContext *context);

} // namespace VKTEphemeralQueryTermView
