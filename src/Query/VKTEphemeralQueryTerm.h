#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/WeakRef.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTComputationQueryTerm.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

class VKTColor;
class VKTComputationQueryContext;
class VKTEntity;
class VKTEphemeralQueryTerm;

using VKTEphemeralQueryTermPointer = std::shared_ptr<VKTEphemeralQueryTerm>;

// Result types of one entity type and of groups of one item type, made without the model's
// soft assertions: ephemeral trees come from users and saved state with any types, which their
// checks then refuse.
namespace VKTEphemeralResultTypes {
inline constexpr VKTResultType entitiesOf(VKTEntityType entityType)
{
    return { entityType, 0, 0, 0 };
}
inline constexpr VKTResultType groupsOf(VKTEntityType itemEntityType)
{
    return { VKTEntityTypeGroup, itemEntityType, 0, 0 };
}
} // namespace VKTEphemeralResultTypes
using VKTEphemeralQueryTerms = QList<VKTEphemeralQueryTermPointer>;

/*!
    \brief A query term that is never stored: one node of a tree that editors, filters and lists
    build and change, turned on demand into a computation term of an object context.

    A node names an operation (the numbers of VKTComputationQueryOperation), the kind of entities
    it yields and the operation's arguments; its sub-terms are the operands. A sub-term may be
    shared by several parents; the graph has no cycles (setting sub-terms that contain the term
    itself fails the hard assertion "circular term").

    computationQueryTermForManagedObjectContext() builds the computation term of the node and its
    subtree and caches it; any change of a property (to a value that is not equal) marks the node
    and every ancestor invalid, and the next request rebuilds only the invalid nodes. Terms that
    cannot be built (a missing entity or date, a wrong number of sub-terms, arguments or result
    types the factory refuses, an operation above 40) yield the undefined computation term of
    the node's result type with the Info line "No computation query term for %@"; an undefined
    sub-term makes the parent undefined without a line.

    Change observers (addChangeObserver()) are told after a setter stored a value that differs
    from the old one, with the key of the property; an editor that shows a tree observes each
    node. deepCopy() gives a tree of new nodes with the same values (shared sub-terms stay
    shared), isEqualToTerm() compares two trees by value through their computation terms.

    \note Thread: the queue of the object context the term is asked with; one thread at a time.
    Entities and colours are held weakly (the object context owns them).
*/
class VKTEphemeralQueryTerm : public std::enable_shared_from_this<VKTEphemeralQueryTerm>
{
public:
    // Operation 0, VKTResultTypeUnknown, no sub-term list, no arguments, not valid.
    static VKTEphemeralQueryTermPointer make();
    ~VKTEphemeralQueryTerm();
    VKTEphemeralQueryTerm(const VKTEphemeralQueryTerm &) = delete;
    VKTEphemeralQueryTerm &operator=(const VKTEphemeralQueryTerm &) = delete;

    // The observable properties.
    enum class Key {
        ResultType,
        Operation,
        SubTerms,
        Entity,
        Number,
        String,
        Date,
        Flag,
        Color,
        Comparator,
        ComparatorOptions
    };
    using ChangeObserver = std::function<void(VKTEphemeralQueryTerm &term, Key key)>;
    // Told after a setter stored a different value; removeChangeObserver() with the answer ends
    // it. An observer may add or remove observers while it is told.
    quint64 addChangeObserver(ChangeObserver observer);
    void removeChangeObserver(quint64 token);

    // New nodes with this tree's values; a node shared by several parents is copied once.
    VKTEphemeralQueryTermPointer deepCopy() const;
    // Whether both trees yield the same computation term in \a context (value equality: the
    // engine's terms compare operation, arguments and operands).
    bool isEqualToTerm(VKTEphemeralQueryTerm &other, Platform::ManagedObjectContext *context);

    VKTResultType resultType() const { return m_resultType; }
    void setResultType(const VKTResultType &resultType);
    quint64 operation() const { return m_operation; }
    void setOperation(quint64 operation) { assign(m_operation, operation, Key::Operation); }
    // Null when the term has no sub-term list (which differs from an empty list).
    bool hasSubTerms() const { return m_hasSubTermList; }
    const VKTEphemeralQueryTerms &subTerms() const { return m_subTerms; }
    // A list that contains this term (also deep inside) fails the hard assertion "circular term".
    void setSubTerms(const VKTEphemeralQueryTerms &subTerms);
    void clearSubTerms();

    VKTEntity *entity() const;
    void setEntity(VKTEntity *entity);
    std::optional<qint64> number() const { return m_number; }
    void setNumber(std::optional<qint64> number) { assign(m_number, number, Key::Number); }
    std::optional<QString> string() const { return m_string; }
    void setString(std::optional<QString> string)
    {
        assign(m_string, std::move(string), Key::String);
    }
    std::optional<QDateTime> date() const { return m_date; }
    void setDate(std::optional<QDateTime> date) { assign(m_date, std::move(date), Key::Date); }
    bool flag() const { return m_flag; }
    void setFlag(bool flag) { assign(m_flag, flag, Key::Flag); }
    VKTColor *color() const;
    void setColor(VKTColor *color);
    quint64 comparator() const { return m_comparator; }
    void setComparator(quint64 comparator) { assign(m_comparator, comparator, Key::Comparator); }
    quint64 comparatorOptions() const { return m_comparatorOptions; }
    void setComparatorOptions(quint64 options)
    {
        assign(m_comparatorOptions, options, Key::ComparatorOptions);
    }

    // Whether the four fields name a kind of entity of this model (entity types up to 15, link
    // and relation types 0 to 7 but 4).
    static bool isPossibleResultType(const VKTResultType &resultType);
    static VKTResultType inputTypeForOperation(quint64 operation, const VKTResultType &resultType);
    VKTResultType inputType() const { return inputTypeForOperation(m_operation, m_resultType); }

    // The computation term of the node in \a context (required), never null: the cached one when
    // it is valid and belongs to that context, else a new one.
    VKTComputationQueryTermPointer
    computationQueryTermForManagedObjectContext(Platform::ManagedObjectContext *context);
    bool isComputationQueryTermValid() const { return m_valid; }

    // Whether the term's entity or that of any node below is \a entity.
    bool usingEntity(const VKTEntity *entity) const;
    // Whether \a term is this very node or one below it.
    bool containsTerm(const VKTEphemeralQueryTerm *term) const;

    QString description() const { return descriptionWithContext(nullptr); }
    QString descriptionWithContext(Platform::ManagedObjectContext *context) const;
    QString subtreeDescriptionWithDepth(quint64 depth,
                                        Platform::ManagedObjectContext *context) const;

private:
    VKTEphemeralQueryTerm() = default;

    void invalidate();
    // Stores \a value, invalidates and tells the observers, unless it equals the stored one.
    template<class T> void assign(T &field, T value, Key key)
    {
        if (field == value)
            return;
        field = std::move(value);
        invalidate();
        didChange(key);
    }
    void didChange(Key key);
    void updateComputationQueryTermForManagedObjectContext(Platform::ManagedObjectContext *context);
    VKTComputationQueryTermPointer buildComputationTerm(Platform::ManagedObjectContext *context,
                                                        const VKTComputationQueryTerms &converted);
    VKTComputationQueryTermPointer undefinedTerm(Platform::ManagedObjectContext *context) const;
    void detachFromSubTerms();

    VKTResultType m_resultType;
    quint64 m_operation = VKTComputationQueryOperationUndefined;
    bool m_hasSubTermList = false;
    VKTEphemeralQueryTerms m_subTerms;
    // The nodes that list this one among their sub-terms (they outlive their listing).
    QSet<VKTEphemeralQueryTerm *> m_parents;
    Platform::WeakRef<VKTEntity> m_entity;
    Platform::WeakRef<VKTColor> m_color;
    std::optional<qint64> m_number;
    std::optional<QString> m_string;
    std::optional<QDateTime> m_date;
    bool m_flag = false;
    quint64 m_comparator = 0;
    quint64 m_comparatorOptions = 0;

    VKTComputationQueryTermPointer m_computationQueryTerm;
    std::weak_ptr<VKTComputationQueryContext> m_queryContext;
    bool m_valid = false;
    QList<std::pair<quint64, ChangeObserver>> m_changeObservers;
    quint64 m_nextChangeObserver = 1;
};
