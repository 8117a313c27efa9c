#pragma once

#include "ModelKit/Model/VKTTag.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

namespace Platform {
class ManagedObjectContext;
}

class VKTSemanticDomain;
using VKTSemanticDomainPointer = std::shared_ptr<VKTSemanticDomain>;

inline const QString VKTSemanticDomainTagIDsKeyPath = QStringLiteral("tagIDs");
inline const QString VKTSemanticDomainOrderedTagIDsKeyPath = QStringLiteral("orderedTagIDs");

/*!
    \brief A set of codes whose applications agreement compares as one whole.

    Holds the codes by object ID (valid across the contexts of one store), so a domain can be
    copied, compared and used as a key without touching stored objects; tagsInContext() resolves
    them. tagIDs and orderedTagIDs hold the same IDs, each once; the list keeps the order of
    adding. Equality is by the ID set and the aggregated flag; the order does not count.

    Adding or removing codes sets orderedTagIDs first, then tagIDs (each reported to the
    observers with its key path), then posts VKTRestorableStateInvalidNotification with the
    domain as object; a call that changes nothing reports and posts nothing.

    \note Thread: the main thread. Values handed to background work are copies (copy()).
*/
class VKTSemanticDomain
{
public:
    using Observer = std::function<void(const QString &keyPath)>;

    VKTSemanticDomain() = default;
    VKTSemanticDomain(const VKTSemanticDomain &) = delete;
    VKTSemanticDomain &operator=(const VKTSemanticDomain &) = delete;

    [[nodiscard]] static VKTSemanticDomainPointer make();

    const QSet<VKTTagID> &tagIDs() const { return m_tagIDs; }
    const QList<VKTTagID> &orderedTagIDs() const { return m_orderedTagIDs; }
    bool isAggregated() const { return m_aggregated; }
    void setAggregated(bool aggregated) { m_aggregated = aggregated; }
    quint64 count() const { return quint64(m_tagIDs.size()); }
    bool isEmpty() const { return m_tagIDs.isEmpty(); }

    void addTags(const QList<VKTTag *> &tags);
    void addTagIDs(const QList<VKTTagID> &tagIDs);
    void removeTags(const QList<VKTTag *> &tags);
    void removeTagIDs(const QList<VKTTagID> &tagIDs);

    bool containsTagID(const VKTTagID &tagID) const { return m_tagIDs.contains(tagID); }
    bool containsTag(const VKTTag *tag) const;

    // The codes that exist in \a context; a code gone since is left out with the Warning
    // "Cannot fetch object with ID %@: %@".
    QSet<VKTTag *> tagsInContext(Platform::ManagedObjectContext *context) const;
    QList<VKTTag *> orderedTagsInContext(Platform::ManagedObjectContext *context) const;
    // "Semantic Domain", or "Semantic Domain: " and the codes' names in adding order.
    QString nameWithContext(Platform::ManagedObjectContext *context) const;

    // Same IDs, same order, same aggregated flag; no observers.
    [[nodiscard]] VKTSemanticDomainPointer copy() const;

    // {"TagIDs": the UUID strings of the codes that resolve in \a context, in order}.
    QVariantMap stateDataWithContext(Platform::ManagedObjectContext *context) const;
    // The codes of the saved UUID strings under "TagIDs", looked up by "uuidData" in \a context,
    // in order. A value that is no dictionary gives null; a missing or non-list "TagIDs", a
    // string that is no UUID and a UUID without code are skipped, so a domain whose codes were
    // all deleted comes back empty.
    [[nodiscard]] static VKTSemanticDomainPointer
    domainWithStateData(const QVariant &state, Platform::ManagedObjectContext *context);

    quint64 addObserver(Observer observer);
    void removeObserver(quint64 identifier);

    friend bool operator==(const VKTSemanticDomain &a, const VKTSemanticDomain &b)
    {
        return a.m_aggregated == b.m_aggregated && a.m_tagIDs == b.m_tagIDs;
    }
    // The hash of the ID set combined with the aggregated flag.
    size_t hash() const;

private:
    void setIDs(QList<VKTTagID> ordered);
    void report(const QString &keyPath);

    QSet<VKTTagID> m_tagIDs;
    QList<VKTTagID> m_orderedTagIDs;
    bool m_aggregated = false;
    std::map<quint64, Observer> m_observers;
    quint64 m_nextObserver = 1;
};
