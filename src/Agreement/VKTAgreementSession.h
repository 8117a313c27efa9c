#pragma once

#include "Agreement/VKTAgreementSessionResults.h"
#include "Agreement/VKTAgreementSessionRunner.h"
#include "Agreement/VKTSemanticDomain.h"
#include "Interface/VKTRestorable.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WeakRef.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

inline const QString VKTAgreementSessionCurrentUsersKeyPath = QStringLiteral("currentUsers");
inline const QString VKTAgreementSessionRemainingUsersKeyPath = QStringLiteral("remainingUsers");
inline const QString VKTAgreementSessionCurrentDocumentsKeyPath
    = QStringLiteral("currentDocuments");
inline const QString VKTAgreementSessionRemainingDocumentsKeyPath
    = QStringLiteral("remainingDocuments");
inline const QString VKTAgreementSessionCalculatingDocumentLengthsKeyPath
    = QStringLiteral("calculatingDocumentLengths");
inline const QString VKTAgreementSessionSemanticDomainsKeyPath = QStringLiteral("semanticDomains");
inline const QString VKTAgreementSessionRemainingTagsKeyPath = QStringLiteral("remainingTags");
inline const QString VKTAgreementSessionBackgroundWorkerActiveKeyPath
    = QStringLiteral("backgroundWorkerActive");
inline const QString VKTAgreementSessionBackgroundProgressKeyPath
    = QStringLiteral("backgroundProgress");
inline const QString VKTAgreementSessionBackgroundTitleKeyPath = QStringLiteral("backgroundTitle");
inline const QString VKTAgreementSessionContinuaResultKeyPath = QStringLiteral("continuaResult");
inline const QString VKTAgreementSessionCoefficientsResultKeyPath
    = QStringLiteral("coefficientsResult");

// The key of a document in offsets and results: the absolute string of its object ID's URI.
QString VKTDocumentIdentifier(const VKTDocument *document);
// Whether a quotation of a suitable locator in one of the document's layers carries a coding
// made by \a user.
bool VKTDocumentContainsAgreementCodingsCreatedByUser(const VKTDocument *document,
                                                      const VKTUser *user);

/*!
    \brief One intercoder agreement analysis of an open project: the coders, documents and
    semantic domains taking part, what can still be added, a colour per coder, the saved
    choices, and the background runs that build the continua and compute the coefficients.

    Every change of coders, documents or codes starts a continua run and discards the
    coefficients; coefficients are computed only on request, from the continua of the last
    finished run. While a continua run is pending no coefficient can be computed: a request made
    then waits and runs when the continua are there, so coefficients never describe continua
    older than the analysis shown.

    The runs get copies of the domains and the object IDs of coders and documents; the continua
    are built from the objects of the run's own child context (with the lengths measured on the
    main thread), and coefficients read the finished continua only.

    \note Main thread. Holds its project weakly.
*/
struct VKTAgreementSessionChanges;

/*!
    \brief The choices a saved session state names, read from the property list alone: the UUIDs
    under "UserIDs" and "DocumentIDs" and, per entry of "SemanticDomains", those under "TagIDs".

    A missing key or a value of another type gives nothing of its kind; entries that are no string
    or no UUID are skipped, and a UUID named twice in one list counts once. A domain entry that is
    no dictionary is skipped; one without usable "TagIDs" is an empty domain.
*/
struct VKTAgreementSessionState
{
    QList<QUuid> userIDs;
    QList<QUuid> documentIDs;
    QList<QList<QUuid>> domainTagIDs;

    static VKTAgreementSessionState fromStateData(const QVariantMap &data);
    // Upper-case UUID strings without braces.
    QVariantMap stateData() const;
    friend bool operator==(const VKTAgreementSessionState &, const VKTAgreementSessionState &)
        = default;
};

class VKTTagQuotationLink;
namespace Platform {
class ManagedObject;
}

class VKTAgreementSession : public VKTRestorable
{
public:
    using Observer = std::function<void(const QString &keyPath)>;
    using AddDocumentsCompletion = std::function<void(const QList<VKTDocument *> &unplayable)>;

    // Hard assertion "project != nil" without a project or its context.
    VKTAgreementSession(VKTProject *project, std::shared_ptr<VKTAgreementSessionRunner> runner);
    ~VKTAgreementSession() override;
    VKTAgreementSession(const VKTAgreementSession &) = delete;
    VKTAgreementSession &operator=(const VKTAgreementSession &) = delete;

    VKTProject *project() const { return m_project.get(); }
    Platform::ManagedObjectContext *context() const;

    const QSet<VKTUser *> &availableUsers() const { return m_availableUsers; }
    const QList<VKTUser *> &currentUsers() const { return m_currentUsers; }
    const QSet<VKTUser *> &remainingUsers() const { return m_remainingUsers; }
    const QList<QColor> &availableUserColors() const { return m_userColorCycle; }
    // Black for a user who is not a current coder.
    QColor colorForUserID(const VKTUserID &userID) const;

    const QSet<VKTDocument *> &availableDocuments() const { return m_availableDocuments; }
    const QString &currentRendererType() const { return m_currentRendererType; }
    const QList<VKTDocument *> &currentDocuments() const { return m_currentDocuments; }
    const QSet<VKTDocument *> &remainingDocuments() const { return m_remainingDocuments; }
    const QSet<VKTDocument *> &remainingDocumentsIgnoringUsers() const
    {
        return m_remainingDocumentsIgnoringUsers;
    }
    // True while the lengths of documents being added are outstanding (of any addition).
    bool isCalculatingDocumentLengths() const { return m_outstandingAdditions > 0; }
    const QHash<QString, quint64> &documentOffsetsByIdentifier() const { return m_offsets; }

    const QList<VKTSemanticDomainPointer> &semanticDomains() const { return m_domains; }
    const VKTSemanticDomainPointer &aggregatedSemanticDomain() const { return m_aggregated; }
    const QSet<VKTTag *> &currentTags() const { return m_currentTags; }
    const QSet<VKTTag *> &remainingTags() const { return m_remainingTags; }

    void addUsers(const QList<VKTUser *> &users);
    void removeUsers(const QList<VKTUser *> &users);
    // Documents of remainingDocuments() join once their lengths are known, sorted by number; a
    // document of length 0 is left out with the Warning "Invalid length for document %@" and
    // handed to \a completion.
    void addDocuments(const QList<VKTDocument *> &documents,
                      AddDocumentsCompletion completion = {});
    void removeDocuments(const QList<VKTDocument *> &documents);
    void addSemanticDomains(const QList<VKTSemanticDomainPointer> &domains);
    void removeSemanticDomains(const QList<VKTSemanticDomainPointer> &domains);

    // 0 nothing, 1 users, documents or codes of the project, 2 also codings the analysis sees,
    // 3 also a current coder, document or code changed or vanished.
    void updateEntitiesAndContinuaWithLevel(int level);
    // How much \a changes touch the analysis. The codings of the continua are compared by ID
    // (gathered once per continua result), so judging a change fetches nothing.
    int levelForChanges(const VKTAgreementSessionChanges &changes) const;
    // The documents whose codings \a changes alter, when they alter codings only (codings,
    // quotations and the codings of codes; no coder, document, code or layer came, went or
    // changed); nullopt when they do more or the document of a coding cannot be told.
    std::optional<QSet<VKTDocument *>>
    documentsOfCodingChanges(const VKTAgreementSessionChanges &changes) const;
    // The refresh of updateEntitiesAndContinuaWithLevel() for a change of the codings of
    // \a documents alone: only those documents are judged and their continua built again (with
    // the continua over all documents); every other continuum is the last run's.
    void updateForCodingChangesInDocuments(int level, const QSet<VKTDocument *> &documents);

    quint64 coefficientType() const { return m_coefficientType; }
    void setCoefficientType(quint64 type) { m_coefficientType = type; }
    void generateContinuaResult(std::function<void()> completion = {});
    void calculateCoefficientsResult(std::function<void()> completion = {});
    // At least two coders, one document and one code, and continua that are current.
    bool isCoefficientCalculationPossible() const;
    void discardCoefficientsResult();
    void cancelBackgroundWorker();
    const VKTAgreementSessionContinuaResultPointer &continuaResult() const { return m_continua; }
    const VKTAgreementSessionCoefficientsResultPointer &coefficientsResult() const
    {
        return m_coefficients;
    }
    bool isBackgroundWorkerActive() const { return m_backgroundActive; }
    double backgroundProgress() const { return m_backgroundProgress; }
    const QString &backgroundTitle() const { return m_backgroundTitle; }
    // Whether a continua run was started and has not delivered yet.
    bool isContinuaRunPending() const { return m_continuaRunPending; }
    // The progress units of a continua run over \a domains × \a documents.
    static quint64 continuaProgressUnits(qsizetype domains, qsizetype documents);

    // {"UserIDs", "DocumentIDs", "SemanticDomains": [{"TagIDs"}]}.
    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void markRestorableStateInvalid() const;

    quint64 addObserver(Observer observer);
    void removeObserver(quint64 identifier);
    // Expires when the session goes: what holds the session without owning it checks it first.
    std::weak_ptr<void> lifetime() const { return m_alive; }

private:
    void report(const QString &keyPath);
    void setCurrentUsers(QList<VKTUser *> users);
    void setCurrentDocuments(QList<VKTDocument *> documents);
    void updateUsersWithLevel(int level);
    void updateDocumentsWithLevel(int level);
    void updateTagsWithLevel(int level);
    // At least two coders, one document and one code: what any coefficient compares.
    bool hasEntitiesToCompare() const;
    void assignColorsToUsers();
    void filterDocumentsByType();
    void filterDocumentsByUsers();
    void reconcileDocuments();
    void updateOffsets();
    void updateAggregatedSemanticDomain();
    void updateCurrentAndRemainingTagsFromSemanticDomains();
    void observeDomain(const VKTSemanticDomainPointer &domain);
    void startCoefficientRun(std::function<void()> completion);
    struct KeptRun;
    struct ContinuaRunOutput;
    // A continua run that reads again only the codings of \a documents since the last run and
    // takes every other continuum from it; a whole run where that run does not fit.
    void generateContinuaResultForDocuments(const QSet<VKTDocumentID> &documents);
    void startContinuaRun(const QString &name,
                          std::function<void(Platform::ManagedObjectContext &)> work,
                          std::shared_ptr<ContinuaRunOutput> output,
                          std::function<void()> completion);
    // Whether the analysis now is the one \a kept was built for.
    bool isAnalysisOf(const KeptRun &kept) const;
    // Judges \a documents again by the coders' codings; whether any came into or left the
    // documents the coders coded.
    bool filterDocumentsByUsers(const QSet<VKTDocument *> &documents);
    void setBackgroundActive(bool active);
    VKTAgreementSessionRunner::Callbacks backgroundCallbacks(const QString &title);
    bool isAssociated(Platform::ManagedObject *object) const;
    bool arePropertiesOfLinkCurrent(const VKTTagQuotationLink *link, bool useBackup) const;
    bool hasRelevantChangedValues(Platform::ManagedObject *object,
                                  const VKTAgreementSessionChanges &changes) const;
    bool areLinksAssociated(const QVariant &oldLinks,
                            const QList<VKTTagQuotationLink *> &newLinks) const;

    Platform::WeakRef<VKTProject> m_project;
    std::shared_ptr<VKTAgreementSessionRunner> m_runner;
    QSet<VKTUser *> m_availableUsers;
    QList<VKTUser *> m_currentUsers;
    QSet<VKTUser *> m_remainingUsers;
    QList<QColor> m_userColorCycle;
    QHash<VKTUserID, QColor> m_userColors;
    QSet<VKTDocument *> m_availableDocuments;
    QSet<VKTDocument *> m_documentsByType;
    QSet<VKTDocument *> m_documentsByTypeAndUsers;
    QString m_currentRendererType;
    QList<VKTDocument *> m_currentDocuments;
    QSet<VKTDocument *> m_remainingDocuments;
    QSet<VKTDocument *> m_remainingDocumentsIgnoringUsers;
    QSet<VKTDocument *> m_pendingDocuments;
    int m_outstandingAdditions = 0;
    QHash<QString, quint64> m_offsets;
    QList<VKTSemanticDomainPointer> m_domains;
    std::map<const VKTSemanticDomain *, quint64> m_domainObservers;
    VKTSemanticDomainPointer m_aggregated;
    QSet<VKTTag *> m_availableTags;
    QSet<VKTTag *> m_currentTags;
    QSet<VKTTag *> m_remainingTags;
    quint64 m_coefficientType = 0;
    VKTAgreementSessionContinuaResultPointer m_continua;
    VKTAgreementSessionCoefficientsResultPointer m_coefficients;
    // The coefficients delivered last, kept when a change discards them: those of continua that
    // the change left as they were are taken over by the next run of their type.
    VKTAgreementSessionCoefficientsResultPointer m_lastCoefficients;
    bool m_backgroundActive = false;
    double m_backgroundProgress = 0.0;
    QString m_backgroundTitle;
    bool m_continuaRunPending = false;
    // A coefficient run is started and has neither completed nor been cancelled.
    bool m_coefficientRunPending = false;
    // A continua run was cancelled: the continua held describe the analysis before its last
    // change, so coefficients wait for new ones.
    bool m_continuaStale = false;
    // A coefficient request made while continua were pending, with its completion.
    std::optional<std::function<void()>> m_waitingCoefficientRequest;
    // In order of identifier (identifiers only grow). Each observer on the heap, so that one
    // added during a report cannot move the one running; one removed during a report is only
    // marked, and the marked go when the outermost report ends.
    struct ObserverEntry
    {
        quint64 identifier = 0;
        std::unique_ptr<const Observer> observer;
        bool removed = false;
    };
    std::vector<ObserverEntry> m_observers;
    quint64 m_nextObserver = 1;
    int m_reportDepth = 0;
    bool m_observersMarkedRemoved = false;
    // The codings the current continua were built from.
    QSet<VKTTagQuotationLinkID> m_relevantLinkIDs;
    // What the last finished run read and built, and the documents whose codings changed since
    // (nullopt: a whole run is needed).
    std::shared_ptr<const KeptRun> m_keptRun;
    std::optional<QSet<VKTDocumentID>> m_documentsChangedSinceKeptRun;
    Platform::NotificationCenter::ObserverToken m_contextObservation = 0;
    // Guards callbacks of runs that outlive the session.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/*!
    \brief One change of the project's main context, as the session judges it: the objects
    inserted, updated and deleted, and for an updated object its values before the change (the
    keys the change altered; see Platform::changedValuesForCurrentEvent()).
*/
struct VKTAgreementSessionChanges
{
    QSet<Platform::ManagedObject *> inserted;
    QSet<Platform::ManagedObject *> updated;
    QSet<Platform::ManagedObject *> deleted;
    std::function<QVariantMap(const Platform::ManagedObject &object)> oldValues;
    // No coder or document came, went or changed, no code or layer came or went, no layer
    // changed but in the quotations the change made or deleted.
    bool changesCodingsOnly = false;
    // A quotation with codings left one layer for another.
    bool quotationsMovedBetweenLayers = false;

    // From an objects-did-change notification, while it is posted.
    static VKTAgreementSessionChanges fromNotification(const Platform::Notification &notification);
};
