#pragma once

#include "ModelKit/Model/Generated/_VKTQueryTerm.h"
#include "ModelKit/Model/VKTModelTypes.h"

#include <optional>

namespace Platform {
class Error;
} // namespace Platform
class VKTEntity;

// The operation of a stored query term (its "operation"); the query engine defines what each
// one computes.
enum VKTQueryOperation : quint64 {
    VKTQueryOperationUndefined = 0,
    VKTQueryOperationGroup = 1,
    VKTQueryOperationTag = 2,
    VKTQueryOperationComplement = 3,
    VKTQueryOperationIntersection = 8,
    VKTQueryOperationUnion = 9,
    VKTQueryOperationExactlyOneOf = 10,
    VKTQueryOperationAllDescendants = 16,
    VKTQueryOperationAllAncestors = 17,
    VKTQueryOperationSiblings = 18,
    VKTQueryOperationCooccurrence = 32,
    VKTQueryOperationEncloses = 33,
    VKTQueryOperationIsEnclosedBy = 34,
    VKTQueryOperationOverlapsAtStart = 35,
    VKTQueryOperationOverlapsAtEnd = 36,
    VKTQueryOperationFollows = 37,
    VKTQueryOperationPrecedes = 38,
    VKTQueryOperationEmpty = 500,
};

// Operations 1 (a group) and 2 (a code).
bool VKTQueryOperationIsIdentity(quint64 operation);

/*!
    \brief One node of the stored tree that defines a saved query, a smart code or a smart group:
    an operation over the ordered sub-terms, or a leaf standing for one code or one group.

    A root term has no superTerm and belongs to its smart code (owningTag), smart group
    (owningGroup) or saved query (query), which delete it with them; a term deletes its
    sub-terms. The sub-terms are the operands in their stored order; indexed changes of them are
    announced as one insertion, removal or replacement at their indexes.

    \note Thread: the context's queue.
*/
class VKTQueryTerm : public _VKTQueryTerm
{
    TAVREL_OBJECT(VKTQueryTerm, _VKTQueryTerm)
public:
    using _VKTQueryTerm::_VKTQueryTerm;

    // The operation of a stored number; none for a number that names no operation.
    static std::optional<VKTQueryOperation> queryOperationFromValue(quint64 value);
    // The stored operation; none, with a Warning line, when the stored number names none.
    std::optional<VKTQueryOperation> queryOperation() const;

    // --- Factories: a new term inserted into \a context, sub-terms appended in order ---------
    static VKTQueryTerm *emptyTermInManagedObjectContext(Platform::ManagedObjectContext *context);
    static VKTQueryTerm *identityTermForEntityGroup(VKTEntityGroup *group,
                                                    Platform::ManagedObjectContext *context);
    static VKTQueryTerm *identityTermForTag(VKTTag *tag, Platform::ManagedObjectContext *context);
    static VKTQueryTerm *termWithComplementOfSubTerm(VKTQueryTerm *subTerm,
                                                     Platform::ManagedObjectContext *context);
    static VKTQueryTerm *termWithIntersectionOfSubTerms(const QList<VKTQueryTerm *> &subTerms,
                                                        Platform::ManagedObjectContext *context);
    static VKTQueryTerm *termWithUnionOfSubTerms(const QList<VKTQueryTerm *> &subTerms,
                                                 Platform::ManagedObjectContext *context);
    static VKTQueryTerm *termWithExactlyOneOfSubTerms(const QList<VKTQueryTerm *> &subTerms,
                                                      Platform::ManagedObjectContext *context);
    // Operations 16, 17 and 18 keep their code in representedTag, with no sub-term.
    static VKTQueryTerm *
    termWithQuotationsOfAllDescendantsOfTag(VKTTag *tag, Platform::ManagedObjectContext *context);
    static VKTQueryTerm *
    termWithQuotationsOfAllAncestorsOfTag(VKTTag *tag, Platform::ManagedObjectContext *context);
    static VKTQueryTerm *termWithQuotationsOfSiblingsOfTag(VKTTag *tag,
                                                           Platform::ManagedObjectContext *context);
    // Operations 32 to 38 over sub-term 1, then sub-term 2; \a operation must be one of them
    // (hard assertion); \a maxDistance is stored for 37 and 38 only.
    static VKTQueryTerm *positionTerm(VKTQueryOperation operation, VKTQueryTerm *subTerm1,
                                      VKTQueryTerm *subTerm2,
                                      Platform::ManagedObjectContext *context,
                                      qint64 maxDistance = 0);

    // --- The tree ---------------------------------------------------------------------------
    qsizetype numberOfChildren() const;
    VKTQueryTerm *childAtIndex(qsizetype index) const;
    // 0 for 1 and 2, 1 for 3, 16, 17 and 18, 2 for 32 to 38, the largest value (any number) for
    // 8, 9 and 10, 0 for every other value.
    quint64 validNumberOfChildren() const;
    // This term, then its descendants depth first, each node before its sub-terms. A stored
    // tree that reaches a node twice (a damaged store) lists it once.
    QList<VKTQueryTerm *> allSubTerms() const;
    // Number of ancestors; a chain that loops (a damaged store) ends where it repeats.
    quint64 depth() const;
    // Whether \a term is this term or lies in its subtree.
    bool containsTerm(const VKTQueryTerm *term) const;
    // Whether the definition depends on the code, the group, or either (looking into the
    // definitions of represented smart codes and groups: usingTag only into codes', usingGroup
    // only into groups', usingEntity into both). Repeated definitions are asked once, so a cycle
    // between smart entities ends.
    bool usingTag(const VKTTag *tag) const;
    bool usingGroup(const VKTEntityGroup *group) const;
    bool usingEntity(const VKTEntity *entity) const;

    // The kind of entities the term yields: quotations under a smart code, the item type of a
    // smart group, that of the root for every other node; VKTResultTypeUnknown without owner.
    VKTResultType resultType() const;

    // --- Validation -------------------------------------------------------------------------
    // From model version 10 on a term needs an owner (owningTag, owningGroup or superTerm; a
    // saved query does not count): else VKTModelErrorDomain 13. Inserting and updating saves
    // run it after the inherited validation.
    bool validateConsistency(Platform::Error *error = nullptr) const;
    bool validateForInsert(Platform::Error *error = nullptr) override;
    bool validateForUpdate(Platform::Error *error = nullptr) override;

    // --- Texts ------------------------------------------------------------------------------
    // Fixed English: "Union of" becomes "Any of the following are true", and so on.
    QString displayValue() const;
    // "<VKTQueryTerm 0x…>" followed by subtreeDescription().
    QString description() const override;
    QString subtreeDescription() const;

protected:
    // After the inherited wake-up, the query engine's hook rebuilds a computation term the
    // instance already holds; turning into a fault stops the engine's observations.
    void commonAwake() override;
    void stopObservations() override;
};
