#pragma once

#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/ObjectValue.h"

#include <QList>
#include <QVariant>

#include <optional>

namespace Platform {

// Observing options. The value is 64 bits wide and handed through unchanged, so that the
// foundation kit can add bits of its own above these; the observing machinery reads only these.
using KeyValueObservingOptions = quint64;
inline constexpr KeyValueObservingOptions KeyValueObservingOptionNew = 0x1;
inline constexpr KeyValueObservingOptions KeyValueObservingOptionOld = 0x2;
inline constexpr KeyValueObservingOptions KeyValueObservingOptionInitial = 0x4;
inline constexpr KeyValueObservingOptions KeyValueObservingOptionPrior = 0x8;

// The kind of a change. None is what a record without a kind answers.
enum class KeyValueChange : unsigned {
    None = 0,
    Setting = 1,
    Insertion = 2,
    Removal = 3,
    Replacement = 4,
};

// How a set-valued to-many property is mutated (willChangeValueForKey with a set mutation).
enum class KeyValueSetMutation {
    Union = 1, // objects are added
    Minus = 2, // objects are removed
    Intersect = 3, // members not among the objects are removed
    Set = 4, // the set becomes the objects
};

/*!
    \brief What an observer is told about one change.

    Every entry is optional. The new and old values are present only when the observer asked for
    them (and the new value never in a prior notification); a present value that is nil is stored
    as the NullValue marker, so hasNewValue() is true while newValue() reads as nil. For to-many
    changes the values are QVariantLists of the inserted, removed or replaced elements, in index
    order, and indexes() holds their positions. Set mutations carry the elements but no indexes.
*/
class KeyValueChangeRecord
{
public:
    KeyValueChangeRecord() = default;
    explicit KeyValueChangeRecord(KeyValueChange kind)
        : m_kind(kind)
    { }

    KeyValueChange kind() const { return m_kind; }
    void setKind(KeyValueChange kind) { m_kind = kind; }

    bool hasNewValue() const { return m_new.has_value(); }
    bool hasOldValue() const { return m_old.has_value(); }
    // The value as stored: the NullValue marker for a present nil, invalid when absent.
    QVariant rawNewValue() const { return m_new.value_or(QVariant()); }
    QVariant rawOldValue() const { return m_old.value_or(QVariant()); }
    // The value with the marker read as nil (an invalid QVariant).
    QVariant newValue() const { return nullValueToNil(rawNewValue()); }
    QVariant oldValue() const { return nullValueToNil(rawOldValue()); }
    // Stores \a value; a nil value is stored as the marker.
    void setNewValue(const QVariant &value) { m_new = nilToNullValue(value); }
    void setOldValue(const QVariant &value) { m_old = nilToNullValue(value); }
    void clearNewValue() { m_new.reset(); }
    void clearOldValue() { m_old.reset(); }

    bool hasIndexes() const { return m_indexes.has_value(); }
    IndexSet indexes() const { return m_indexes.value_or(IndexSet()); }
    void setIndexes(const IndexSet &indexes) { m_indexes = indexes; }
    void clearIndexes() { m_indexes.reset(); }

    // True for the notification sent before the change (option Prior).
    bool isPrior() const { return m_prior; }
    void setPrior(bool prior) { m_prior = prior; }

    bool operator==(const KeyValueChangeRecord &other) const;
    bool operator!=(const KeyValueChangeRecord &other) const { return !(*this == other); }

    // "{kind=1, new=..., old=..., indexes=[...], prior}" for logs and test failures.
    QString debugDescription() const;

private:
    KeyValueChange m_kind = KeyValueChange::None;
    std::optional<QVariant> m_new;
    std::optional<QVariant> m_old;
    std::optional<IndexSet> m_indexes;
    bool m_prior = false;
};

} // namespace Platform
