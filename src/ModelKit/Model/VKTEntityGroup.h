#pragma once

#include "ModelKit/Model/Generated/_VKTEntityGroup.h"

#include <optional>

/*!
    \brief A group of entities of one kind: documents (item type 3), memos (7), codes (8) or
    networks (12). An ordinary group holds explicit members in the set of its item type; a smart
    group owns a query term (queryTerm) and holds no explicit members.

    Validation when the context saves: an item type other than 3, 7, 8 or 12 fails with
    VKTModelErrorDomain 15, a smart group with explicit members with 16, an ordinary group with
    members outside the set of its item type with 17 (the first failing rule decides). A group
    that query terms stand for (usedInQueryTerms) cannot be deleted: the deletion fails with 12,
    naming every smart code and smart group whose definition reaches such a term through its
    super-terms.

    itemEntityTypeBackup keeps the last non-nil item type (copied at every wake-up and by
    setItemEntityType), so a deleted group still answers its kind.

    \note Thread: the context's queue.
*/
class VKTEntityGroup : public _VKTEntityGroup
{
    TAVREL_OBJECT(VKTEntityGroup, _VKTEntityGroup)
public:
    using _VKTEntityGroup::_VKTEntityGroup;

    QList<VKTEntityGroupNode *> allRepresentingNodes() const { return nodes(); }

    void commonAwake() override;

    // Stores the type and copies it into the backup while the change is announced.
    void setItemEntityType(const QVariant &value);
    void setItemEntityTypeValue(quint64 value) { setItemEntityType(QVariant::fromValue(value)); }
    // Copies a non-nil item type into the backup; nil leaves the backup as it is.
    void updateItemEntityTypeBackup();
    QVariant itemEntityTypeBackup() const { return m_itemEntityTypeBackup; }
    // The backup as a 16-bit value widened to an unsigned integer; 0 without a backup.
    quint64 itemEntityTypeBackupValue() const;

    // The explicit member set of the item type; nothing for another item type. Observers of
    // "includedEntities" hear changes of the four member sets.
    std::optional<QList<Platform::ManagedObject *>> includedEntities() const;
    // A smart group owns a query term. Observers of "smart" hear changes of "queryTerm".
    bool isSmart() const;

    bool validateForInsert(Platform::Error *error = nullptr) override;
    bool validateForUpdate(Platform::Error *error = nullptr) override;
    bool validateConsistency(Platform::Error *error);
    // Replaces the inherited check: refused while query terms stand for the group.
    bool validateForDelete(Platform::Error *error = nullptr) override;

    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override;

private:
    QVariant m_itemEntityTypeBackup;
};
