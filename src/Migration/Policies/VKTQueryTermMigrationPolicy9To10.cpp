/*
 * Deletes query terms that have no owner, neither directly nor through a super-term. The to-one
 * references of the terms are read once, each term's answer is worked out by walking up its chain
 * in memory, and the terms answered No are then deleted in a single save. Answers are shared
 * between chains, so a long chain is not walked again for each of its terms.
 */
#include "Migration/Policies/VKTQueryTermMigrationPolicy9To10.h"

#include "Migration/MigrationLogging.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString VKTQueryTermMigrationPolicy9To10::className() const
{
    return u"VKTQueryTermMigrationPolicy9To10"_s;
}

QString VKTQueryTermMigrationPolicy9To10::entityName() const
{
    return u"QueryTerm"_s;
}

bool VKTQueryTermMigrationPolicy9To10::migrateEntity(Platform::StoreMigrationContext &context,
                                                     const VKTStoreMigrationManager &,
                                                     Platform::Error *error) const
{
    // One read of every term's owners and super-term; the chains are followed in memory.
    const auto rows = context.store().fetchToOneIDRows(
        entityName(), { u"owningTag"_s, u"owningGroup"_s, u"query"_s, u"superTerm"_s }, error);
    if (!rows)
        return false;
    // Maps an object's key to its row index, so that a `superTerm` reference leads to the parent's
    // row without another fetch.
    QHash<qint64, qsizetype> rowOfKey;
    rowOfKey.reserve(rows->size());
    for (qsizetype i = 0; i < rows->size(); ++i)
        rowOfKey.insert(rows->objectIDs[std::size_t(i)].key(), i);
    enum class Owned : quint8 { Unknown, Yes, No, Visiting };
    std::vector<Owned> owned(std::size_t(rows->size()), Owned::Unknown);
    // The column numbers follow the order of the names in the fetch: 0 to 2 are the owners, 3 is
    // the super-term.
    const auto ownsItself = [&](qsizetype i) {
        return !rows->toOne(i, 0).isNull() || !rows->toOne(i, 1).isNull()
            || !rows->toOne(i, 2).isNull();
    };
    Platform::StoreChangeSet changes;
    for (qsizetype start = 0; start < rows->size(); ++start) {
        // Up the chain until an owner, the top, a term already decided or a loop.
        QList<qsizetype> chain;
        qsizetype i = start;
        Owned answer = Owned::No;
        while (true) {
            const Owned known = owned[std::size_t(i)];
            if (known == Owned::Yes || known == Owned::No) {
                answer = known;
                break;
            }
            // `answer` is still No here, so the whole loop is marked as unowned; without this stop
            // the walk would not end.
            if (known == Owned::Visiting)
                break; // a loop without an owner
            if (ownsItself(i)) {
                answer = Owned::Yes;
                break;
            }
            owned[std::size_t(i)] = Owned::Visiting;
            chain.append(i);
            const Platform::ObjectID &super = rows->toOne(i, 3);
            // A super-term whose row was not fetched ends the chain like a missing one, with the
            // answer No.
            const auto next = super.isNull() ? rowOfKey.cend() : rowOfKey.constFind(super.key());
            if (next == rowOfKey.cend())
                break;
            i = next.value();
        }
        // With C under B under A and A owned by a query, a walk from C collects C and B, stops at
        // A and marks both Yes.
        for (qsizetype member : std::as_const(chain))
            owned[std::size_t(member)] = answer;
    }
    for (qsizetype i = 0; i < rows->size(); ++i) {
        // A term with its own owner stops the walk before it is entered in a chain and so stays
        // Unknown. The test must therefore be for No, not for anything other than Yes.
        if (owned[std::size_t(i)] != Owned::No)
            continue;
        TAVREL_LOG(lcMigration, Warning).noquote() << u"Skip query term"_s;
        changes.deletedObjectIDs.append(rows->objectIDs[std::size_t(i)]);
    }
    return changes.isEmpty() || context.store().save(changes, nullptr, error);
}
