// Duplicating documents through the pipeline: names and numbers, the shared content handles, the
// links of copied quotations (between copies once, to and from quotations outside, to
// themselves), codings and memo links from the same codes and memos, comments with their
// authors, the settings (quotations left out, stored and never stored), geo documents, undo.

#include "EditingActions/VKTDuplicateDocumentsAction.h"

#include "GroupFixture.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Positions/VKTTextLocator.h"
#include "Shell/VKTApplicationState.h"

#include <QSet>

using namespace GroupTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

class Duplicates : public Groups
{
protected:
    void SetUp() override
    {
        Groups::SetUp();
        stored([&](Platform::ManagedObjectContext *c) {
            VKTRelation::createDefaultRelationsForManagedObjectContext(c, nullptr);
            other = VKTUser::insertInManagedObjectContext(c);
            other->setName(u"Other"_s);
            other->setProject(project());
            documents[2]->setNumberValue(7);
            for (int d = 0; d < 3; ++d) {
                auto *medium = VKTMedium::insertInManagedObjectContext(c);
                medium->setContentHandleUUIDData(QUuid::createUuid().toRfc4122());
                auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(c);
                metadatum->setName(u"TextLookupTable"_s);
                metadatum->setContentHandleUUIDData(QUuid::createUuid().toRfc4122());
                metadatum->setMedium(medium);
                documents[d]->setMedium(medium);
                documents[d]->setRendererType(VKTRendererTypeText);
                auto *layer = VKTLayer::insertInManagedObjectContext(c);
                layer->setName(u"Layer 1"_s);
                layer->setDocument(documents[d]);
                auto *quotation = VKTQuotation::insertInManagedObjectContext(c);
                quotation->setLayer(layer);
                quotation->setNumberValue(d + 1);
                quotation->setName(u"Q%1"_s.arg(d + 1));
                quotation->setLocatorObject(
                    std::make_shared<VKTTextLocator>(VKTNaturalRangeMake(0, 5)).get());
                quotations.append(quotation);
            }
        });
    }
    VKTQuotationQuotationLink *hyperlink(VKTQuotation *from, VKTQuotation *to)
    {
        VKTQuotationQuotationLink *link = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            link = VKTQuotationQuotationLink::insertInManagedObjectContext(c);
            link->setRelation(
                *VKTRelation::defaultQuotationQuotationRelationsForManagedObjectContext(c).begin());
            link->setSource(from);
            link->setTarget(to);
        });
        return link;
    }
    VKTComment *comment(Platform::ManagedObject *owner, const QString &name)
    {
        VKTComment *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            made = VKTComment::insertInManagedObjectContext(c);
            made->setName(name);
            made->setPlainText(u"Text of "_s + name);
            made->setCreatingUser(other);
            made->setCreationDate(longAgo());
            owner->mutableSetValueForKey(u"comments"_s).add(made);
        });
        return made;
    }
    std::shared_ptr<VKTDuplicateDocumentsAction>
    duplicate(const QList<VKTDocument *> &originals,
              const VKTDuplicateDocumentsSettings &settings = {})
    {
        auto action = std::make_shared<VKTDuplicateDocumentsAction>(originals);
        action->setSettings(settings);
        return action;
    }
    // The copy of \a original among \a copies, by number of its quotation's name.
    static VKTQuotation *quotationOf(VKTDocument *copy)
    {
        return copy->layers().first()->quotations().first();
    }
    qint64 count(const QString &entityName) const
    {
        return Store::countOf(*projectContext(), entityName);
    }

    VKTUser *other = nullptr;
    QList<VKTQuotation *> quotations;
};

TEST_F(Duplicates, ACopyIsNamedNumberedAndSharesTheStoredContent)
{
    const auto action = duplicate({ documents[0] });
    ASSERT_TRUE(perform(action)->isSuccess());

    ASSERT_EQ(action->documents().size(), 1);
    VKTDocument *copy = action->documents().first();
    EXPECT_EQ(copy->managedObjectContext(), projectContext().get());
    EXPECT_EQ(copy->name(), u"Interview 1 (2)"_s);
    EXPECT_EQ(copy->numberValue(), 8);
    EXPECT_EQ(copy->owner(), me);
    EXPECT_EQ(copy->rendererType(), VKTRendererTypeText);
    ASSERT_TRUE(copy->medium());
    EXPECT_NE(copy->medium(), documents[0]->medium());
    EXPECT_EQ(copy->medium()->contentHandleUUIDData(),
              documents[0]->medium()->contentHandleUUIDData());
    EXPECT_TRUE(copy->medium()->temporaryValue());
    ASSERT_EQ(copy->medium()->metadata().size(), 1);
    EXPECT_EQ(copy->medium()->metadata().first()->contentHandleUUIDData(),
              documents[0]->medium()->metadata().first()->contentHandleUUIDData());
    VKTQuotation *copied = quotationOf(copy);
    EXPECT_EQ(copied->name(), u"Q1"_s);
    EXPECT_EQ(copied->locator(), quotations[0]->locator());
    EXPECT_EQ(copied->creatingUser(), me);
    EXPECT_EQ(undoName(), u"Duplicate Document(s)"_s);
    EXPECT_EQ(action->metricMeasurements().value(VKTMetricsItemCountMeasurementsKey), 1);
    expectSaves();
}

TEST_F(Duplicates, LinksOfCopiedQuotationsAreCopiedOnce)
{
    hyperlink(quotations[0], quotations[1]); // between two copied documents
    hyperlink(quotations[0], quotations[2]); // to a quotation outside
    hyperlink(quotations[2], quotations[1]); // from a quotation outside
    const qint64 before = count(VKTQuotationQuotationLink::entityName());

    const auto action = duplicate({ documents[0], documents[1] });
    ASSERT_TRUE(perform(action)->isSuccess());

    EXPECT_EQ(count(VKTQuotationQuotationLink::entityName()), before + 3);
    VKTQuotation *first = nullptr;
    VKTQuotation *second = nullptr;
    for (VKTDocument *copy : action->documents())
        (quotationOf(copy)->name() == u"Q1"_s ? first : second) = quotationOf(copy);
    ASSERT_TRUE(first && second);
    QSet<QString> targets;
    for (VKTQuotationQuotationLink *link : first->linksToQuotations())
        targets.insert(link->target() == second ? u"copy"_s : link->target()->name());
    EXPECT_EQ(targets, (QSet<QString> { u"copy"_s, u"Q3"_s }));
    EXPECT_TRUE(first->linksFromQuotations().isEmpty());
    QSet<QString> sources;
    for (VKTQuotationQuotationLink *link : second->linksFromQuotations())
        sources.insert(link->source() == first ? u"copy"_s : link->source()->name());
    EXPECT_EQ(sources, (QSet<QString> { u"copy"_s, u"Q3"_s }));
    EXPECT_TRUE(second->linksToQuotations().isEmpty());
    expectSaves();
}

TEST_F(Duplicates, CodingsAndMemoLinksComeFromTheSameEntities)
{
    stored([&](Platform::ManagedObjectContext *c) {
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(c);
        coding->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
        coding->setSource(codes[0]);
        coding->setTarget(quotations[0]);
        coding->setCreatingUser(other);
        auto *memoLink = VKTMemoQuotationLink::insertInManagedObjectContext(c);
        memoLink->setRelation(VKTRelation::memoQuotationRelationForManagedObjectContext(c));
        memoLink->setSource(memos[0]);
        memoLink->setTarget(quotations[0]);
    });

    const auto action = duplicate({ documents[0] });
    ASSERT_TRUE(perform(action)->isSuccess());

    VKTQuotation *copied = quotationOf(action->documents().first());
    ASSERT_EQ(copied->linksFromTags().size(), 1);
    EXPECT_EQ(copied->linksFromTags().first()->source(), codes[0]);
    EXPECT_EQ(copied->linksFromTags().first()->creatingUser(), me);
    ASSERT_EQ(copied->linksFromMemos().size(), 1);
    EXPECT_EQ(copied->linksFromMemos().first()->source(), memos[0]);
    expectSaves();
}

TEST_F(Duplicates, CommentsKeepTheirAuthorAndLinkCommentsAlwaysGo)
{
    comment(documents[0], u"On the document"_s);
    VKTQuotationQuotationLink *link = hyperlink(quotations[0], quotations[2]);
    comment(link, u"On the link"_s);

    VKTDuplicateDocumentsSettings noComments;
    noComments.includeComment = false;
    noComments.includeQuotationsComment = false;
    const auto withoutAction = duplicate({ documents[0] }, noComments);
    ASSERT_TRUE(perform(withoutAction)->isSuccess());
    VKTDocument *without = withoutAction->documents().first();
    EXPECT_TRUE(without->comments().isEmpty());
    ASSERT_EQ(quotationOf(without)->linksToQuotations().size(), 1);
    const QList<VKTComment *> linkComments
        = quotationOf(without)->linksToQuotations().first()->comments();
    ASSERT_EQ(linkComments.size(), 1);
    EXPECT_EQ(linkComments.first()->name(), u"On the link"_s);

    const auto withAction = duplicate({ documents[0] });
    ASSERT_TRUE(perform(withAction)->isSuccess());
    VKTDocument *with = withAction->documents().first();
    EXPECT_EQ(with->name(), u"Interview 1 (3)"_s);
    ASSERT_EQ(with->comments().size(), 1);
    EXPECT_EQ(with->comments().first()->creatingUser(), other);
    EXPECT_EQ(with->comments().first()->creationDate(), longAgo());
    EXPECT_EQ(with->comments().first()->plainText(), u"Text of On the document"_s);
    expectSaves();
}

TEST_F(Duplicates, WithoutQuotationsTheLayersAreEmptyAndNoLinkIsCopied)
{
    hyperlink(quotations[0], quotations[2]);
    VKTEntityGroup *sites = group(u"Sites"_s, VKTEntityTypeDocument, { documents[0] });
    VKTDuplicateDocumentsSettings settings;
    settings.includeQuotations = false;
    settings.includeInDocumentGroups = false;

    const auto action = duplicate({ documents[0] }, settings);
    ASSERT_TRUE(perform(action)->isSuccess());

    VKTDocument *copy = action->documents().first();
    ASSERT_EQ(copy->layers().size(), 1);
    EXPECT_TRUE(copy->layers().first()->quotations().isEmpty());
    EXPECT_EQ(count(VKTQuotationQuotationLink::entityName()), 1);
    EXPECT_EQ(sites->includedDocuments().size(), 1);
}

TEST_F(Duplicates, ACopyJoinsTheGroupsOfItsOriginal)
{
    VKTEntityGroup *sites = group(u"Sites"_s, VKTEntityTypeDocument, { documents[0] });

    const auto action = duplicate({ documents[0] });
    ASSERT_TRUE(perform(action)->isSuccess());

    EXPECT_EQ(sites->includedDocuments().size(), 2);
    EXPECT_EQ(sites->modificationDate(), longAgo());
}

TEST_F(Duplicates, AGeoDocumentIsCopiedWithoutMedium)
{
    stored([&](Platform::ManagedObjectContext *) {
        documents[1]->setRendererType(VKTRendererTypeGeo);
    });

    const auto action = duplicate({ documents[1] });
    ASSERT_TRUE(perform(action)->isSuccess());

    VKTDocument *copy = action->documents().first();
    EXPECT_FALSE(copy->medium());
    EXPECT_EQ(quotationOf(copy)->name(), u"Q2"_s);
}

TEST_F(Duplicates, UndoRemovesTheCopies)
{
    const qint64 before = count(VKTDocument::entityName());
    ASSERT_TRUE(perform(duplicate({ documents[0] }))->isSuccess());
    ASSERT_EQ(count(VKTDocument::entityName()), before + 1);

    controller->undoManager()->undo();

    EXPECT_EQ(count(VKTDocument::entityName()), before);
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    expectSaves();
}

TEST(DuplicationSettings, AStoredKeyMissingReadsNoANeverStoredSettingReadsYes)
{
    const QVariantMap stored { { u"kIncludeComment"_s, true } };
    const auto read = VKTDuplicateDocumentsSettings::fromDictionary(stored);
    EXPECT_TRUE(read.includeComment);
    EXPECT_FALSE(read.includeQuotations);

    const auto fresh = VKTDuplicateDocumentsSettings::fromDictionary(
        VKTApplicationState::registeredDefaults()
            .value(u"VKTDocumentDuplicationSettings"_s)
            .toMap());
    EXPECT_EQ(fresh.toDictionary(), VKTDuplicateDocumentsSettings().toDictionary());
    for (const QVariant &flag : fresh.toDictionary())
        EXPECT_TRUE(flag.toBool());
    EXPECT_EQ(fresh.toDictionary().size(), 8);
    EXPECT_TRUE(fresh.toDictionary().contains(u"kIncludeQuotationsCoding"_s));
    EXPECT_TRUE(fresh.toDictionary().contains(u"kIncludeQuotationsGroups"_s));
}

} // namespace
