// Change handling against a full computation: a small project with codes, quotations in three
// documents (one with two layers), memos, groups, a smart code and a smart group gets random
// changes (links and memberships made, moved at one end or both, made twice and deleted, codings
// of the smart code, quotations moved to another layer or document, inserted and deleted, codes,
// memos, groups and documents deleted, the smart code and group deleted, definitions of smart
// entities replaced, a code becoming smart and ordinary again, several changes in one
// notification, changes while a pass runs, undo and redo of a step). After each step every
// registered term must be valid and equal to the same term computed afresh by a new query
// context over the same objects, and the caches kept current from the changes (codings, code
// links, groups and their members, the quotations of documents) equal to those the new query
// context fetched. Layers move to other documents and a code group becomes smart and ordinary
// again too. The same again with the caches computed beside the reads that follow them.
//
// RandomMerges: the same project, saved, while another context of the same store saves codings
// of its codes and quotations (made, deleted, moved at one end or both, a second coding of a
// pair; now and then a code or quotation deleted there) and this one holds unsaved changes of its
// own, often of the same codes and quotations, whose links it has read. Each save of the other
// context is merged here as it comes; the comparison is the same.

#include "ResultKeys.h"
#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryContext_p.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

VKTResultType randomType(VKTEntityType entityType)
{
    return VKTResultTypeWithEntityType(entityType);
}

class RandomChanges : public ::testing::TestWithParam<unsigned>
{
protected:
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        project()->setUndoManager(&undo);
        undo.setGroupsByEvent(false);
        random.seed(GetParam());

        for (int i = 0; i < 3; ++i) {
            auto *document = VKTDocument::insertInManagedObjectContext(project());
            document->setNumberValue(quint64(i + 1));
            auto *layer = VKTLayer::insertInManagedObjectContext(project());
            layer->setDocument(document);
            documents.append(document);
            layers.append(layer);
        }
        // A second layer of the first document, so that quotations also move between the layers
        // of one document.
        auto *second = VKTLayer::insertInManagedObjectContext(project());
        second->setDocument(documents.constFirst());
        layers.append(second);
        for (int i = 0; i < 6; ++i)
            newQuotation();
        for (int i = 0; i < 5; ++i) {
            auto *tag = VKTTag::insertInManagedObjectContext(project());
            tag->setName(u"K%1"_s.arg(i));
            codes.append(tag);
        }
        for (int i = 0; i < 3; ++i) {
            auto *memo = VKTMemo::insertInManagedObjectContext(project());
            memo->setName(u"M%1"_s.arg(i));
            memos.append(memo);
        }
        for (const VKTEntityType itemType :
             { VKTEntityTypeTag, VKTEntityTypeTag, VKTEntityTypeMemo, VKTEntityTypeDocument })
            newGroup(itemType);
        // A smart code over the codes of the first code group and a second code; a smart code
        // group over the two plain code groups.
        smartCode = codes.at(4);
        smartCode->setQueryTerm(VKTQueryTerm::termWithUnionOfSubTerms(
            { VKTQueryTerm::identityTermForEntityGroup(groups.at(0), project()),
              VKTQueryTerm::identityTermForTag(codes.at(1), project()) },
            project()));
        smartGroup = newGroup(VKTEntityTypeTag);
        smartGroup->setQueryTerm(VKTQueryTerm::termWithUnionOfSubTerms(
            { VKTQueryTerm::identityTermForEntityGroup(groups.at(0), project()),
              VKTQueryTerm::identityTermForEntityGroup(groups.at(1), project()) },
            project()));
        project()->processPendingChanges();
        undo.removeAllActions();

        queryContext = VKTComputationQueries::queryContext(project());
        registerTerms();
        ASSERT_TRUE(settle(*queryContext));
    }

    void TearDown() override
    {
        settle(*queryContext);
        project()->setUndoManager(nullptr);
    }

    VKTManagedObjectContext *project() const { return stores.project(); }

    // A loaded machine can take seconds for a pass; the bound only ends a pass that never ends.
    static bool settle(VKTComputationQueryContext &context)
    {
        return TavrelTest::processEventsUntil(
            [&] { return context.isValid() && !context.isValidatingQueryTerms(); },
            std::chrono::seconds(60));
    }

    VKTQuotation *newQuotation()
    {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
        quotation->setLayer(pick(layers));
        quotation->setNumberValue(quint64(quotations.size() + 1));
        quotations.append(quotation);
        return quotation;
    }

    VKTEntityGroup *newGroup(VKTEntityType itemType)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
        group->setName(u"G%1"_s.arg(groups.size()));
        group->setItemEntityTypeValue(itemType);
        groups.append(group);
        return group;
    }

    static bool alive(const Platform::ManagedObject *object)
    {
        return object && !object->isDeleted() && object->managedObjectContext();
    }

    template<typename T> T *pick(const QList<T *> &objects)
    {
        QList<T *> living;
        for (T *object : objects)
            if (alive(object))
                living.append(object);
        if (living.isEmpty())
            return nullptr;
        return living.at(int(random() % quint32(living.size())));
    }

    // The terms of the derived relationships over single entities, and a few over several.
    void registerTerms()
    {
        const auto identity = [&](VKTEntity *entity, const VKTResultType &type) {
            return queryContext->queryTermWithResultType(
                type, VKTComputationQueryOperationIdentity,
                { VKTQueryArgument::objectID(entity->objectID()) });
        };
        const auto over = [&](const VKTResultType &type, quint64 operation,
                              const VKTComputationQueryTermPointer &subTerm) {
            terms.append(queryContext->queryTermWithResultType(type, operation, {}, { subTerm }));
            return terms.constLast();
        };
        const VKTResultType codeType = randomType(VKTEntityTypeTag);
        const VKTResultType quotationType = randomType(VKTEntityTypeQuotation);
        const VKTResultType memoType = randomType(VKTEntityTypeMemo);
        const VKTResultType documentType = randomType(VKTEntityTypeDocument);
        for (VKTTag *code : std::as_const(codes)) {
            const auto self = identity(code, codeType);
            over(quotationType, VKTComputationQueryOperationHasLinkToTag, self);
            over(memoType, VKTComputationQueryOperationHasLinkToTag, self);
            over(codeType, VKTComputationQueryOperationHasLinkToTag, self);
            over(VKTResultTypeWithItemEntityType(VKTEntityTypeTag),
                 VKTComputationQueryOperationGroupContains, self);
        }
        for (VKTQuotation *quotation : std::as_const(quotations)) {
            const auto self = identity(quotation, quotationType);
            over(codeType, VKTComputationQueryOperationHasLinkToQuotation, self);
            over(memoType, VKTComputationQueryOperationHasLinkToQuotation, self);
            over(quotationType, VKTComputationQueryOperationHasLinkToQuotation, self);
            over(documentType, VKTComputationQueryOperationDocumentContains, self);
        }
        for (VKTMemo *memo : std::as_const(memos)) {
            const auto self = identity(memo, memoType);
            over(quotationType, VKTComputationQueryOperationHasLinkToMemo, self);
            over(memoType, VKTComputationQueryOperationHasLinkToMemo, self);
            over(codeType, VKTComputationQueryOperationHasLinkToMemo, self);
            over(VKTResultTypeWithItemEntityType(VKTEntityTypeMemo),
                 VKTComputationQueryOperationGroupContains, self);
        }
        for (VKTDocument *document : std::as_const(documents)) {
            const auto self = identity(document, documentType);
            over(quotationType, VKTComputationQueryOperationMemberOfDocument, self);
            over(VKTResultTypeWithItemEntityType(VKTEntityTypeDocument),
                 VKTComputationQueryOperationGroupContains, self);
        }
        for (VKTEntityGroup *group : std::as_const(groups)) {
            const VKTResultType groupType
                = VKTResultTypeWithItemEntityType(VKTEntityType(group->itemEntityTypeValue()));
            over(randomType(VKTEntityType(group->itemEntityTypeValue())),
                 VKTComputationQueryOperationMemberOfGroup, identity(group, groupType));
        }
        // Over several entities: the quotations of two codes, the codes of their quotations.
        const auto both = queryContext->queryTermWithResultType(
            codeType, VKTComputationQueryOperationSetUnion, {},
            { identity(codes.at(0), codeType), identity(codes.at(4), codeType) });
        const auto quotationsOfBoth
            = over(quotationType, VKTComputationQueryOperationHasLinkToTag, both);
        over(codeType, VKTComputationQueryOperationHasLinkToQuotation, quotationsOfBoth);
        over(memoType, VKTComputationQueryOperationHasLinkToQuotation, quotationsOfBoth);
        over(VKTResultTypeWithItemEntityType(VKTEntityTypeTag),
             VKTComputationQueryOperationGroupContains, both);
    }

    // --- The changes --------------------------------------------------------------------------

    template<typename Link, typename Source, typename Target>
    void makeLink(const QList<Source *> &sources, const QList<Target *> &targets)
    {
        Source *source = pick(sources);
        Target *target = pick(targets);
        if (!source || !target)
            return;
        auto *link = Link::insertInManagedObjectContext(project());
        link->setSource(source);
        link->setTarget(target);
        log << u"link %1 %2→%3"_s.arg(Link::entityName(), name(source), name(target));
    }

    template<typename Link> QList<Link *> existing()
    {
        QList<Link *> out;
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*project(), Link::entityName()))
            if (auto *link = dynamic_cast<Link *>(object); link && !link->isDeleted())
                out.append(link);
        return out;
    }

    template<typename Link, typename Source, typename Target>
    void changeLink(const QList<Source *> &sources, const QList<Target *> &targets)
    {
        Link *link = pick(existing<Link>());
        if (!link)
            return makeLink<Link>(sources, targets);
        switch (random() % 6) {
        case 5: {
            // Made, moved and deleted again before the change is reported.
            Source *source = pick(sources);
            Target *target = pick(targets);
            if (!source || !target)
                break;
            auto *passing = Link::insertInManagedObjectContext(project());
            passing->setSource(source);
            passing->setTarget(target);
            passing->setTarget(link->target());
            log << u"link %1 %2→%3 and delete it"_s.arg(Link::entityName(), name(source),
                                                        name(link->target()));
            project()->deleteObject(passing);
            break;
        }
        case 0:
            log << u"delete %1 %2→%3"_s.arg(Link::entityName(), name(link->source()),
                                            name(link->target()));
            project()->deleteObject(link);
            break;
        case 3: {
            // Both ends at once.
            Source *source = pick(sources);
            Target *target = pick(targets);
            if (!source || !target)
                break;
            log << u"move %1 %2→%3 to %4→%5"_s.arg(Link::entityName(), name(link->source()),
                                                   name(link->target()), name(source),
                                                   name(target));
            link->setSource(source);
            link->setTarget(target);
            break;
        }
        case 4: {
            // A second link of the same pair, so that deleting one leaves the pair linked.
            if (!link->source() || !link->target())
                break;
            auto *again = Link::insertInManagedObjectContext(project());
            again->setSource(link->source());
            again->setTarget(link->target());
            log << u"link %1 %2→%3 again"_s.arg(Link::entityName(), name(link->source()),
                                                name(link->target()));
            break;
        }
        case 1:
            if (Source *source = pick(sources)) {
                log << u"move source of %1 %2→%3 to %4"_s.arg(
                    Link::entityName(), name(link->source()), name(link->target()), name(source));
                link->setSource(source);
            }
            break;
        default:
            if (Target *target = pick(targets)) {
                log << u"move target of %1 %2→%3 to %4"_s.arg(
                    Link::entityName(), name(link->source()), name(link->target()), name(target));
                link->setTarget(target);
            }
            break;
        }
    }

    void changeMembership()
    {
        VKTEntityGroup *group = pick(groups);
        if (!group || group == smartGroup)
            return;
        const auto toggle = [&](Platform::MutableSetProxy set, VKTEntity *member) {
            if (!member)
                return;
            if (set.contains(member)) {
                log << u"remove %1 from %2"_s.arg(name(member), name(group));
                set.remove(member);
            } else {
                log << u"add %1 to %2"_s.arg(name(member), name(group));
                set.add(member);
            }
        };
        switch (group->itemEntityTypeValue()) {
        case VKTEntityTypeTag:
            // Not the smart code: its definition reads the first groups (no cycle here).
            toggle(group->includedTagsSet(), pick(codes.mid(0, 4)));
            break;
        case VKTEntityTypeMemo:
            toggle(group->includedMemosSet(), pick(memos));
            break;
        default:
            toggle(group->includedDocumentsSet(), pick(documents));
            break;
        }
    }

    void changeSmartDefinitions()
    {
        if (random() % 2 && alive(smartCode)) {
            QList<VKTQueryTerm *> parts;
            if (VKTEntityGroup *group = pick(groups.mid(0, 2)))
                parts.append(VKTQueryTerm::identityTermForEntityGroup(group, project()));
            if (VKTTag *code = pick(codes.mid(0, 4)))
                parts.append(VKTQueryTerm::identityTermForTag(code, project()));
            log << u"redefine the smart code over %1 parts"_s.arg(parts.size());
            smartCode->setQueryTerm(VKTQueryTerm::termWithUnionOfSubTerms(parts, project()));
        } else if (alive(smartGroup)) {
            VKTEntityGroup *group = pick(groups.mid(0, 2));
            if (!group)
                return;
            log << u"redefine the smart group over %1"_s.arg(name(group));
            smartGroup->setQueryTerm(VKTQueryTerm::termWithUnionOfSubTerms(
                { VKTQueryTerm::identityTermForEntityGroup(group, project()) }, project()));
        }
    }

    void changeQuotation()
    {
        switch (random() % 4) {
        case 3:
            // A layer with its quotations, to another document.
            if (VKTLayer *layer = pick(layers)) {
                VKTDocument *document = pick(documents);
                if (!document)
                    break;
                log << u"move layer %1 to document %2"_s.arg(
                    QString::number(layers.indexOf(layer)),
                    QString::number(document->numberValue()));
                layer->setDocument(document);
            }
            break;
        case 0:
            if (VKTQuotation *quotation = pick(quotations)) {
                VKTLayer *layer = pick(layers);
                if (!layer)
                    break;
                log << u"move %1 to layer %2"_s.arg(name(quotation),
                                                    QString::number(layers.indexOf(layer)));
                quotation->setLayer(layer);
            }
            break;
        case 1:
            if (VKTQuotation *quotation = pick(quotations)) {
                log << u"delete %1"_s.arg(name(quotation));
                project()->deleteObject(quotation);
            }
            break;
        default:
            log << u"insert %1"_s.arg(name(newQuotation()));
            break;
        }
    }

    void changeSomething()
    {
        switch (random() % 10) {
        case 0:
        case 1:
            // Codings of the smart code too: they stay out of the coding caches.
            changeLink<VKTTagQuotationLink>(random() % 4 ? codes.mid(0, 4) : codes, quotations);
            break;
        case 2:
            changeLink<VKTTagTagLink>(codes, codes);
            break;
        case 3:
            changeLink<VKTMemoTagLink>(memos, codes.mid(0, 4));
            break;
        case 4:
            changeLink<VKTMemoQuotationLink>(memos, quotations);
            break;
        case 5:
            random() % 2 ? changeLink<VKTMemoMemoLink>(memos, memos)
                         : changeLink<VKTQuotationQuotationLink>(quotations, quotations);
            break;
        case 6:
        case 7:
            changeMembership();
            break;
        case 8:
            changeQuotation();
            break;
        default:
            switch (random() % 9) {
            case 0:
                if (VKTEntityGroup *group = pick(groups.mid(0, 4))) {
                    log << u"delete %1"_s.arg(name(group));
                    project()->deleteObject(group);
                }
                break;
            case 1:
                if (VKTEntity *entity = random() % 2
                        ? static_cast<VKTEntity *>(pick(codes.mid(0, 4)))
                        : pick(memos)) {
                    log << u"delete %1"_s.arg(name(entity));
                    project()->deleteObject(entity);
                }
                break;
            case 2:
                changeSmartness();
                break;
            case 3:
                // A document goes with its layers, their quotations and those quotations' links;
                // one document stays.
                if (VKTDocument *document = pick(documents);
                    document && std::count_if(documents.cbegin(), documents.cend(), alive) > 1) {
                    log << u"delete document %1"_s.arg(document->numberValue());
                    project()->deleteObject(document);
                }
                break;
            case 5:
                changeGroupSmartness();
                break;
            case 4:
                // The smart entities themselves, which terms read through their definitions.
                if (random() % 2 ? alive(smartCode) : !alive(smartGroup)) {
                    if (alive(smartCode)) {
                        log << u"delete the smart code"_s;
                        project()->deleteObject(smartCode);
                    }
                } else if (alive(smartGroup)) {
                    log << u"delete the smart group"_s;
                    project()->deleteObject(smartGroup);
                }
                break;
            default:
                changeSmartDefinitions();
                break;
            }
            break;
        }
    }

    // The fourth code becomes smart (over the second code) or ordinary again.
    void changeSmartness()
    {
        VKTTag *code = codes.at(3);
        if (!alive(code))
            return;
        if (code->queryTerm()) {
            log << u"make %1 ordinary"_s.arg(name(code));
            code->setQueryTerm(nullptr);
        } else if (alive(codes.at(1))) {
            log << u"make %1 smart"_s.arg(name(code));
            code->setQueryTerm(VKTQueryTerm::identityTermForTag(codes.at(1), project()));
        }
    }

    // The second code group becomes smart (over the first) or ordinary again; its members stay
    // with it meanwhile, and count again once it is ordinary.
    void changeGroupSmartness()
    {
        VKTEntityGroup *group = groups.at(1);
        if (!alive(group))
            return;
        if (group->queryTerm()) {
            log << u"make %1 ordinary"_s.arg(name(group));
            group->setQueryTerm(nullptr);
        } else if (alive(groups.at(0))) {
            log << u"make %1 smart"_s.arg(name(group));
            group->setQueryTerm(VKTQueryTerm::identityTermForEntityGroup(groups.at(0), project()));
        }
    }

    QString name(const VKTEntity *entity) const
    {
        if (!entity)
            return u"nil"_s;
        if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
            return u"Q%1"_s.arg(quotation->numberValue());
        if (const auto *group = dynamic_cast<const VKTEntityGroup *>(entity))
            return group->name();
        if (const auto *tag = dynamic_cast<const VKTTag *>(entity))
            return tag->name();
        if (const auto *memo = dynamic_cast<const VKTMemo *>(entity))
            return memo->name();
        return u"D%1"_s.arg(entity->objectID().key());
    }

    // --- The comparison -----------------------------------------------------------------------

    static VKTComputationQueryTermPointer rebuilt(VKTComputationQueryContext &fresh,
                                                  const VKTComputationQueryTermPointer &term)
    {
        VKTComputationQueryTerms subTerms;
        for (const VKTComputationQueryTermPointer &subTerm : term->subTerms())
            subTerms.append(rebuilt(fresh, subTerm));
        return fresh.queryTermWithResultType(term->resultType(), term->operation(),
                                             term->arguments(), subTerms);
    }

    static QList<qint64> keys(const VKTResultIDs &resultIDs)
    {
        return QueryTestSupport::resultKeys(resultIDs);
    }

    // Every registered term against the same term of a new query context over a child context
    // (which sees the project context's unsaved state).
    void compareWithFreshComputation()
    {
        ASSERT_TRUE(settle(*queryContext));
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        child->setParentContext(project()->shared_from_this());
        VKTModel::setLibraryManagedObjectContext(child.get(), stores.library()->shared_from_this());
        const auto fresh = VKTComputationQueries::queryContext(child.get());
        QList<std::pair<VKTComputationQueryTermPointer, VKTComputationQueryTermPointer>> pairs;
        for (const VKTComputationQueryTermPointer &term : queryContext->registeredQueryTerms())
            pairs.append({ term, rebuilt(*fresh, term) });
        ASSERT_TRUE(settle(*fresh));
        // The coding caches, kept current from the changes, equal those the new query context
        // fetched.
        if (queryContext->quotationIDsLinkedToTagIDsValid()
            && fresh->quotationIDsLinkedToTagIDsValid()) {
            EXPECT_EQ(QueryTestSupport::resultKeys(*queryContext->quotationIDsLinkedToTagIDs()),
                      QueryTestSupport::resultKeys(*fresh->quotationIDsLinkedToTagIDs()))
                << "seed " << GetParam() << ", after:\n"
                << log.join(u'\n').toStdString();
            EXPECT_EQ(QueryTestSupport::resultKeys(*queryContext->tagIDsLinkedToQuotationIDs()),
                      QueryTestSupport::resultKeys(*fresh->tagIDsLinkedToQuotationIDs()));
        }
        if (queryContext->smartTagIDsValid() && fresh->smartTagIDsValid()) {
            EXPECT_EQ(queryContext->smartTagIDs(), fresh->smartTagIDs());
        }
        // So do the code links, the groups and the quotations of documents.
        if (queryContext->tagIDsLinkedToTagIDsValid() && fresh->tagIDsLinkedToTagIDsValid()) {
            EXPECT_EQ(*queryContext->tagIDsLinkedToTagIDs(), *fresh->tagIDsLinkedToTagIDs())
                << "seed " << GetParam() << ", after:\n"
                << log.join(u'\n').toStdString();
        }
        if (queryContext->smartGroupIDsValid() && fresh->smartGroupIDsValid()) {
            EXPECT_EQ(queryContext->smartGroupIDs(), fresh->smartGroupIDs());
        }
        if (queryContext->memberIDsInGroupIDsValid() && fresh->memberIDsInGroupIDsValid()) {
            EXPECT_EQ(*queryContext->memberIDsInGroupIDs(), *fresh->memberIDsInGroupIDs())
                << "seed " << GetParam() << ", after:\n"
                << log.join(u'\n').toStdString();
            EXPECT_EQ(*queryContext->groupIDsWithMemberIDs(), *fresh->groupIDsWithMemberIDs());
        }
        EXPECT_TRUE(queryContext->quotationIDsInDocumentIDsValid());
        if (queryContext->quotationIDsInDocumentIDsValid()
            && fresh->quotationIDsInDocumentIDsValid()) {
            EXPECT_EQ(*queryContext->quotationIDsInDocumentIDs(),
                      *fresh->quotationIDsInDocumentIDs())
                << "seed " << GetParam() << ", after:\n"
                << log.join(u'\n').toStdString();
        }
        if (HasFailure())
            return;
        for (const auto &[term, again] : std::as_const(pairs)) {
            EXPECT_TRUE(term->isValid()) << term->description().toStdString();
            EXPECT_EQ(keys(term->resultIDs()), keys(again->resultIDs()))
                << "seed " << GetParam() << ", after:\n"
                << log.join(u'\n').toStdString() << "\nterm:" << term->description().toStdString();
            if (HasFailure())
                return;
        }
    }

    // The comparison, but one time in three the next changes arrive while a pass runs.
    void compareNowAndThen()
    {
        if (random() % 3 == 0) {
            TavrelTest::processEventsUntil(
                [&] { return queryContext->isValidatingQueryTerms() || queryContext->isValid(); });
            log << u"(pass running)"_s;
            return;
        }
        compareWithFreshComputation();
    }

    // Random steps of changes, undo and redo, each compared with a full computation.
    void changeAndCompare()
    {
        for (int step = 0; step < 40 && !HasFailure(); ++step) {
            if (step > 0 && random() % 6 == 0 && undo.canUndo()) {
                log << u"undo"_s;
                undo.undo();
            } else if (step > 0 && random() % 5 == 0 && undo.canRedo()) {
                log << u"redo"_s;
                undo.redo();
            } else {
                log << u"--- step %1"_s.arg(step);
                undo.beginUndoGrouping();
                const int changes = 1 + int(random() % 3);
                for (int i = 0; i < changes; ++i)
                    changeSomething();
                project()->processPendingChanges();
                undo.endUndoGrouping();
            }
            compareNowAndThen();
        }
    }

    ModelKitTest::ModelStores stores;
    Platform::UndoManager undo;
    std::mt19937 random;
    std::shared_ptr<VKTComputationQueryContext> queryContext;
    QList<VKTDocument *> documents;
    QList<VKTLayer *> layers;
    QList<VKTQuotation *> quotations;
    QList<VKTTag *> codes;
    QList<VKTMemo *> memos;
    QList<VKTEntityGroup *> groups;
    VKTTag *smartCode = nullptr;
    VKTEntityGroup *smartGroup = nullptr;
    VKTComputationQueryTerms terms;
    QStringList log;
};

TEST_P(RandomChanges, LeaveEveryTermEqualToAFullComputation)
{
    changeAndCompare();
}

// The same with every cache computed from its rows beside the reads that follow, whatever the
// number of rows (the project is far below where a pass starts a thread for it).
class RandomChangesBesideReads : public RandomChanges
{
protected:
    void SetUp() override
    {
        VKTQuerySetBesideWork(VKTQueryBesideWork::Always);
        RandomChanges::SetUp();
    }
    void TearDown() override
    {
        RandomChanges::TearDown();
        VKTQuerySetBesideWork(VKTQueryBesideWork::BySize);
    }
};

TEST_P(RandomChangesBesideReads, LeaveEveryTermEqualToAFullComputation)
{
    changeAndCompare();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomChangesBesideReads, ::testing::Range(1u, 7u));

INSTANTIATE_TEST_SUITE_P(Seeds, RandomChanges, ::testing::Range(1u, 13u));

class RandomMerges : public RandomChanges
{
protected:
    void SetUp() override
    {
        RandomChanges::SetUp();
        if (HasFatalFailure())
            return;
        saveHere();
    }

    void saveHere()
    {
        Platform::Error error;
        ASSERT_TRUE(project()->save(&error)) << error.localizedDescription().toStdString();
        log << u"save here"_s;
    }

    // The living objects of \a objects that the store holds, as \a other sees them.
    template<typename T>
    static QList<T *> storedIn(Platform::ManagedObjectContext &other, const QList<T *> &objects)
    {
        QList<T *> out;
        for (T *object : objects) {
            if (!alive(object) || object->isInserted())
                continue;
            if (auto *there = dynamic_cast<T *>(other.objectWithID(object->objectID())))
                out.append(there);
        }
        return out;
    }

    // What a view of a code or quotation does: read its codings, so that the relationship is
    // loaded here when both contexts change it.
    void readCodings()
    {
        if (random() % 2) {
            if (VKTTag *code = pick(codes))
                code->linksToQuotations();
        } else if (VKTQuotation *quotation = pick(quotations)) {
            quotation->linksFromTags();
        }
    }

    // The changes of this context that its saves take: neither codings of smart codes nor
    // deletions of what a smart code's definition reads.
    void changeHere()
    {
        switch (random() % 8) {
        case 0:
            changeLink<VKTTagTagLink>(codes, codes);
            break;
        case 1:
            changeLink<VKTMemoQuotationLink>(memos, quotations);
            break;
        case 2:
            changeMembership();
            break;
        case 3:
            changeQuotation();
            break;
        default:
            changeLink<VKTTagQuotationLink>(codes.mid(0, 4), quotations);
            break;
        }
    }

    // One to three coding changes in another context over the same store, saved there.
    Platform::Notification changeElsewhere()
    {
        auto other = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        other->setPersistentStoreCoordinator(stores.projectCoordinator());
        VKTModel::setLibraryManagedObjectContext(other.get(), stores.library()->shared_from_this());
        QList<Platform::Notification> saved;
        const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::NSManagedObjectContextDidSaveNotification, other.get(),
            [&](const Platform::Notification &notification) { saved.append(notification); });
        other->performAndWait([&] {
            const QList<VKTTag *> theirOrdinaryCodes = storedIn(*other, codes.mid(0, 4));
            const QList<VKTQuotation *> theirQuotations = storedIn(*other, quotations);
            QList<VKTTagQuotationLink *> theirLinks;
            for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                     *other, VKTTagQuotationLink::entityName()))
                if (auto *link = dynamic_cast<VKTTagQuotationLink *>(object))
                    theirLinks.append(link);
            const int changes = 1 + int(random() % 3);
            for (int i = 0; i < changes; ++i) {
                VKTTagQuotationLink *link = pick(theirLinks);
                // Codes that stay ordinary: a save refuses codings of a smart code.
                VKTTag *code = pick(theirOrdinaryCodes);
                VKTQuotation *quotation = pick(theirQuotations);
                switch (const quint32 choice = random() % 9) {
                case 0:
                    if (link) {
                        log << u"elsewhere: delete coding %1→%2"_s.arg(name(link->source()),
                                                                       name(link->target()));
                        other->deleteObject(link);
                    }
                    break;
                case 1:
                case 2: {
                    // One end moves: the source to the code, or the target to the quotation.
                    VKTEntity *to = choice == 1 ? static_cast<VKTEntity *>(code) : quotation;
                    if (!link || !to)
                        break;
                    log << u"elsewhere: move %1 of %2→%3 to %4"_s.arg(
                        choice == 1 ? u"source"_s : u"target"_s, name(link->source()),
                        name(link->target()), name(to));
                    choice == 1 ? link->setSource(code) : link->setTarget(quotation);
                    break;
                }
                case 3:
                    if (link && link->source() && link->target()) {
                        auto *again
                            = VKTTagQuotationLink::insertInManagedObjectContext(other.get());
                        again->setSource(link->source());
                        again->setTarget(link->target());
                        log << u"elsewhere: code %1→%2 again"_s.arg(name(link->source()),
                                                                    name(link->target()));
                    }
                    break;
                case 4:
                    // A code or quotation goes, with its codings.
                    if (random() % 3 == 0) {
                        VKTTag *unused = pick(theirOrdinaryCodes);
                        if (unused && !unused->usedInQueryTerms().isEmpty())
                            unused = nullptr;
                        if (VKTEntity *entity = random() % 2 ? static_cast<VKTEntity *>(unused)
                                                             : pick(theirQuotations)) {
                            log << u"elsewhere: delete %1"_s.arg(name(entity));
                            other->deleteObject(entity);
                        }
                        break;
                    }
                    [[fallthrough]];
                default:
                    if (code && quotation) {
                        auto *made = VKTTagQuotationLink::insertInManagedObjectContext(other.get());
                        made->setSource(code);
                        made->setTarget(quotation);
                        log << u"elsewhere: code %1→%2"_s.arg(name(code), name(quotation));
                    }
                    break;
                }
            }
            Platform::Error error;
            EXPECT_TRUE(other->save(&error)) << error.localizedDescription().toStdString();
        });
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
        return saved.value(0);
    }
};

TEST_P(RandomMerges, LeaveEveryTermEqualToAFullComputation)
{
    for (int step = 0; step < 40 && !HasFailure(); ++step) {
        log << u"--- step %1"_s.arg(step);
        const int changes = int(random() % 3);
        for (int i = 0; i < changes; ++i) {
            if (random() % 2)
                readCodings();
            changeHere();
        }
        project()->processPendingChanges();
        const Platform::Notification saved = changeElsewhere();
        if (HasFailure())
            break;
        project()->mergeChangesFromContextDidSave(saved);
        if (random() % 4 == 0) {
            saveHere();
            if (HasFailure())
                break;
        }
        compareNowAndThen();
    }
}

// 2, 10, 11, 13, 17, 34 and 57 lost codings where both contexts changed a code's or a
// quotation's codings, while a merge took the local list whole; 2, 4, 39 and 64 kept a coding
// made elsewhere of a quotation deleted here, which the save here then deleted in the store alone.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomMerges,
                         ::testing::Values(1u, 2u, 3u, 4u, 9u, 10u, 11u, 13u, 17u, 34u, 39u, 57u,
                                           64u));

} // namespace
