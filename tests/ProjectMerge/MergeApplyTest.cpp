// Applying the changes. Each case edits a store copy of one small project, compares, applies
// under a strategy and checks the open project, which must then save: values kept or taken,
// additions, comments never lost, names and numbers made unique as the name rule and the
// highest number give them, new UUIDs for clashing copies, query terms brought to the source's
// shape, link directions, duplicate colours, new documents with their layers, and references
// without pair or damaged data of the copy refused before anything is written.

#include "MergeFixture.h"

#include "ModelKit/Model/VKTMedium.h"

#include "TestSupport/TavrelTest.h"

using namespace MergeTest;

namespace {

class MergeApply : public MergeFixture
{
public:
    void SetUp() override
    {
        MergeFixture::SetUp();
        html = u"<p id=\"1\">One two three four five six</p>"_s;
        table = tableFor(html);
        code = named(u"Tag"_s, u"Coping"_s);
        other = named(u"Tag"_s, u"Trust"_s);
        group = named(u"EntityGroup"_s, u"Core"_s);
        group->setValueForKey(u"itemEntityType"_s, 8);
        group->addToMany(u"includedTags"_s, code);
        document = textDocument(html);
        quote = quotation(document, *textLocator(*table, 0, 3));
        link(u"TagQuotationLink"_s, code, quote);
    }
    // Compares and applies; the open project then saves.
    void merge(quint64 strategy)
    {
        ASSERT_TRUE(compare()->isSuccess());
        const VKTActionResultPtr result = action->mergeChanges(strategy);
        ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        Platform::Error error;
        EXPECT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }
    QStringList names(const QString &entity)
    {
        QStringList result;
        for (Object *object : Store::findAll(*stores.project(), entity))
            result.append(object->valueForKey(u"name"_s).toString());
        result.sort();
        return result;
    }
    // No two objects of a kind share UUID data.
    void expectUniqueUUIDs()
    {
        QStringList entities = VKTMergeProjectAction::kindOrder();
        entities += { u"Layer"_s, u"Medium"_s, u"MediumMetadatum"_s, u"Comment"_s };
        for (const QString &entity : std::as_const(entities)) {
            QSet<QByteArray> seen;
            for (Object *object : Store::findAll(*stores.project(), entity)) {
                if (!object->entity().hasAttribute(u"uuidData"_s))
                    continue;
                const QByteArray uuid = object->valueForKey(u"uuidData"_s).toByteArray();
                EXPECT_FALSE(seen.contains(uuid)) << entity.toStdString();
                seen.insert(uuid);
            }
        }
    }

    QString html;
    std::shared_ptr<VKTHTMLLookupTable> table;
    Object *code = nullptr, *other = nullptr, *group = nullptr;
    VKTDocument *document = nullptr;
    VKTQuotation *quote = nullptr;
};

class MergeApplyStrategies : public MergeApply, public ::testing::WithParamInterface<quint64>
{
};

TEST_P(MergeApplyStrategies, ValuesAreKeptOrTakenAndAdditionsArriveEitherWay)
{
    const bool take = GetParam() == VKTMergeStrategyTakeSource;
    copyToSource();
    inSource(code)->setValueForKey(u"name"_s, u"Coping strategies"_s);
    Object *hope = named(u"Tag"_s, u"Hope"_s, source.get());
    inSource(group)->setToMany(u"includedTags"_s, { inSource(other), hope });
    group->addToMany(u"includedTags"_s, named(u"Tag"_s, u"Own"_s));
    stores.project()->processPendingChanges();

    merge(GetParam());
    EXPECT_EQ(code->valueForKey(u"name"_s), take ? u"Coping strategies"_s : u"Coping"_s);
    EXPECT_EQ(names(u"Tag"_s),
              (QStringList { take ? u"Coping strategies"_s : u"Coping"_s, u"Hope"_s, u"Own"_s,
                             u"Trust"_s }));
    Object *created
        = Store::findFirstByAttribute(*stores.project(), u"Tag"_s, u"name"_s, u"Hope"_s);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->toOne(u"project"_s), project);
    QStringList members;
    for (Object *member : group->toMany(u"includedTags"_s))
        members.append(member->valueForKey(u"name"_s).toString());
    members.sort();
    EXPECT_EQ(members,
              (QStringList { take ? u"Coping strategies"_s : u"Coping"_s, u"Hope"_s, u"Own"_s,
                             u"Trust"_s }))
        << "the group gains the source's members and keeps its own";
    expectUniqueUUIDs();
}

// A code commented twice in the copy, once in the open project: both comments arrive, and a
// comment only the open project has stays.
// A paired comment edited in the copy takes the copy's content only when taking the source; a
// new code brings all its comments.
TEST_P(MergeApplyStrategies, CommentsAreAddedAndNeverRemoved)
{
    const bool take = GetParam() == VKTMergeStrategyTakeSource;
    Object *first = comment(code, handle('1'));
    comment(other, handle('o'));
    Object *memo = named(u"Memo"_s, u"Edited"_s);
    comment(memo, handle('e'));
    comment(group, handle('g'));
    copyToSource();
    comment(group, handle('h'));
    comment(inSource(code), handle('2'));
    source->deleteObject(inSource(other)->toMany(u"comments"_s).first());
    inSource(memo)
        ->toMany(u"comments"_s)
        .first()
        ->setValueForKey(u"contentHandleUUIDData"_s, handle('E'));
    Object *hope = named(u"Tag"_s, u"Hope"_s, source.get());
    comment(hope, handle('a'));
    comment(hope, handle('b'));

    merge(GetParam());
    const auto contentsOf = [](Object *owner) {
        QSet<QByteArray> contents;
        for (Object *c : owner->toMany(u"comments"_s))
            contents.insert(c->valueForKey(u"contentHandleUUIDData"_s).toByteArray());
        return contents;
    };
    EXPECT_EQ(contentsOf(code), (QSet<QByteArray> { handle('1'), handle('2') }));
    EXPECT_TRUE(code->toMany(u"comments"_s).contains(first));
    EXPECT_EQ(other->toManyCount(u"comments"_s), 1) << "the open project's comment stays";
    EXPECT_EQ(contentsOf(memo), (QSet<QByteArray> { take ? handle('E') : handle('e') }));
    EXPECT_EQ(contentsOf(group), (QSet<QByteArray> { handle('g'), handle('h') }));
    for (const VKTObjectChangePtr &change : action->performedChanges())
        EXPECT_NE(change->targetObject(), group)
            << "a comment only the open project has changes nothing";
    Object *created
        = Store::findFirstByAttribute(*stores.project(), u"Tag"_s, u"name"_s, u"Hope"_s);
    ASSERT_TRUE(created);
    EXPECT_EQ(contentsOf(created), (QSet<QByteArray> { handle('a'), handle('b') }));
    expectUniqueUUIDs();
}

TEST_P(MergeApplyStrategies, ACodeLinkTheOtherWayRoundIsTurnedOnlyWhenTakingTheSource)
{
    Object *stored = link(u"TagTagLink"_s, code, other);
    copyToSource();
    Object *original = inSource(stored);
    link(u"TagTagLink"_s, inSource(other), inSource(code))
        ->setValueForKey(u"uuidData"_s, freshUUID());
    source->deleteObject(original);

    merge(GetParam());
    const bool take = GetParam() == VKTMergeStrategyTakeSource;
    EXPECT_EQ(stored->toOne(u"source"_s), take ? other : code);
    EXPECT_EQ(stored->toOne(u"target"_s), take ? code : other);
    EXPECT_EQ(Store::countOf(*stores.project(), u"TagTagLink"_s), 1);
}

// The co-coder edited the document's text: the copy arrives with its own quotations, codings
// and nodes under new UUIDs, and the open project's document keeps what it had. The same copy
// merged again pairs with what the first merge made of it: nothing comes twice; once that
// copy is edited here, it arrives as a further copy under UUIDs of its own.
TEST_P(MergeApplyStrategies, AnEditedDocumentArrivesAsACopyWithItsQuotations)
{
    quotation(document, *textLocator(*table, 4, 3));
    quotation(document, *textLocator(*table, 8, 3));
    for (VKTQuotation *q : document->layers().first()->quotations())
        if (q != quote)
            link(u"TagQuotationLink"_s, other, q);
    Object *network = named(u"Network"_s, u"Map"_s);
    node(u"DocumentNode"_s, network, document);
    node(u"QuotationNode"_s, network, quote);
    copyToSource();
    dynamic_cast<VKTMedium *>(inSource(document)->toOne(u"medium"_s))
        ->setContentHandle(handleFor("<p id=\"1\">edited</p>", u"com.tavrel.qhtml2"_s));

    merge(GetParam());
    ASSERT_EQ(Store::countOf(*stores.project(), u"Document"_s), 2);
    EXPECT_EQ(document->layers().first()->quotations().size(), 3);
    Object *copy = nullptr;
    for (Object *candidate : Store::findAll(*stores.project(), u"Document"_s))
        if (candidate != document)
            copy = candidate;
    ASSERT_TRUE(copy);
    const QList<Object *> layers = copy->toMany(u"layers"_s);
    ASSERT_EQ(layers.size(), 1);
    EXPECT_EQ(layers.first()->toManyCount(u"quotations"_s), 3);
    EXPECT_EQ(Store::countOf(*stores.project(), u"TagQuotationLink"_s), 6);
    EXPECT_EQ(copy->valueForKey(u"number"_s), 2) << "the next free document number";
    expectUniqueUUIDs();
    const auto counts = [this] {
        QList<qint64> result;
        for (const QString &entity : VKTMergeProjectAction::kindOrder())
            result.append(Store::countOf(*stores.project(), entity));
        return result;
    };
    const QList<qint64> after = counts();

    merge(GetParam());
    EXPECT_EQ(counts(), after);
    for (const VKTObjectChangePtr &change : action->changes())
        ADD_FAILURE() << "merged again: " << change->description().toStdString();
    EXPECT_EQ(copy->valueForKey(u"number"_s), 2);

    // The open project's copy edited in turn: the same copy no longer pairs with it and comes
    // once more, its first choices of UUID held by the first copy.
    dynamic_cast<VKTMedium *>(copy->toOne(u"medium"_s))
        ->setContentHandle(handleFor("<p id=\"1\">edited here</p>", u"com.tavrel.qhtml2"_s));
    stores.project()->processPendingChanges();
    merge(GetParam());
    EXPECT_EQ(Store::countOf(*stores.project(), u"Document"_s), 3);
    EXPECT_EQ(Store::countOf(*stores.project(), u"Quotation"_s), 9);
    expectUniqueUUIDs();
}

TEST_P(MergeApplyStrategies, TwoSourceColorsOfOneNameBothResolveForTheCodesThatUseThem)
{
    copyToSource();
    Object *red = make(u"Color"_s);
    red->setValueForKey(u"name"_s, u"Red"_s);
    red->setValueForKey(u"foregroundRed"_s, 255);
    red->setValueForKey(u"foregroundGreen"_s, 0);
    red->setValueForKey(u"foregroundBlue"_s, 0);
    for (int i = 0; i < 2; ++i) {
        Object *color = make(u"Color"_s, source.get());
        color->setValueForKey(u"uuidData"_s, freshUUID());
        color->setValueForKey(u"name"_s, u"Red"_s);
        color->setValueForKey(u"foregroundRed"_s, 255);
        color->setValueForKey(u"foregroundGreen"_s, 0);
        color->setValueForKey(u"foregroundBlue"_s, 0);
        named(u"Tag"_s, u"Code %1"_s.arg(i), source.get())->setToOne(u"color"_s, color);
    }

    merge(GetParam());
    EXPECT_EQ(Store::countOf(*stores.project(), u"Color"_s), 1);
    for (const QString &name : { u"Code 0"_s, u"Code 1"_s }) {
        Object *created = Store::findFirstByAttribute(*stores.project(), u"Tag"_s, u"name"_s, name);
        ASSERT_TRUE(created);
        EXPECT_EQ(created->toOne(u"color"_s), red);
    }
}

INSTANTIATE_TEST_SUITE_P(Strategies, MergeApplyStrategies,
                         ::testing::Values(quint64(VKTMergeStrategyKeepTarget),
                                           quint64(VKTMergeStrategyTakeSource)),
                         [](const auto &info) {
                             return info.param == VKTMergeStrategyKeepTarget ? "KeepTarget"
                                                                             : "TakeSource";
                         });

TEST_F(MergeApply, NamesAndNumbersThatClashGetTheNameRulesFormAndTheNextNumber)
{
    Object *spare = named(u"Tag"_s, u"Spare"_s);
    copyToSource();
    // Added on both sides under one name, and a rename onto another code's name; a rename onto
    // the name the added code would be given.
    named(u"Tag"_s, u"Hope"_s);
    ASSERT_TRUE(stores.project()->save());
    named(u"Tag"_s, u"Hope"_s, source.get());
    inSource(other)->setValueForKey(u"name"_s, u"Coping"_s);
    inSource(spare)->setValueForKey(u"name"_s, u"Hope (2)"_s);
    // Two new documents and a new quotation whose numbers are taken.
    VKTDocument *third = textDocument(html);
    (void)third;
    for (int number : { 1, 2 }) {
        Object *fresh = named(u"Document"_s, u"New %1"_s.arg(number), source.get());
        fresh->setValueForKey(u"number"_s, number);
        fresh->addToMany(u"layers"_s, make(u"Layer"_s, source.get()));
    }
    Object *newQuotation = make(u"Quotation"_s, source.get());
    newQuotation->setToOne(u"layer"_s, inSource(document)->toMany(u"layers"_s).first());
    newQuotation->setValueForKey(u"number"_s, 1);

    merge(VKTMergeStrategyTakeSource);
    // The added "Hope" meets the saved "Hope" and the name taken over for the spare code before
    // it, which keeps it.
    EXPECT_EQ(
        names(u"Tag"_s),
        (QStringList { u"Coping"_s, u"Coping (2)"_s, u"Hope"_s, u"Hope (2)"_s, u"Hope (3)"_s }))
        << "a name given in the run is seen by the later questions";
    QList<qint64> numbers;
    for (Object *d : Store::findAll(*stores.project(), u"Document"_s))
        numbers.append(d->valueForKey(u"number"_s).toLongLong());
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<qint64> { 1, 2, 3, 4 }));
    QList<qint64> quotationNumbers;
    for (VKTQuotation *q : document->layers().first()->quotations())
        quotationNumbers.append(q->valueForKey(u"number"_s).toLongLong());
    std::sort(quotationNumbers.begin(), quotationNumbers.end());
    EXPECT_EQ(quotationNumbers, (QList<qint64> { 1, 2 }));
}

TEST_F(MergeApply, AQuotationsNumberClashesOnlyWithinItsLayer)
{
    // Number 7 is taken, unsaved, in the first document's layer only: the copy's new quotation
    // of number 7 there is renumbered, the one it brings to the other document keeps it.
    VKTDocument *second = textDocument(html);
    copyToSource();
    Object *layer = document->toMany(u"layers"_s).first();
    for (int number : { 3, 7 }) {
        Object *unsaved = make(u"Quotation"_s);
        unsaved->setToOne(u"layer"_s, layer);
        unsaved->setValueForKey(u"number"_s, number);
    }
    for (VKTDocument *owner : { document, second }) {
        Object *fresh = make(u"Quotation"_s, source.get());
        fresh->setToOne(u"layer"_s, inSource(owner)->toMany(u"layers"_s).first());
        fresh->setValueForKey(u"number"_s, 7);
    }

    merge(VKTMergeStrategyKeepTarget);
    const auto numbersOf = [](VKTDocument *owner) {
        QList<qint64> numbers;
        for (Object *q : owner->toMany(u"layers"_s).first()->toMany(u"quotations"_s))
            numbers.append(q->valueForKey(u"number"_s).toLongLong());
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    EXPECT_EQ(numbersOf(document), (QList<qint64> { 1, 3, 7, 8 }));
    EXPECT_EQ(numbersOf(second), (QList<qint64> { 7 }));
}

TEST_F(MergeApply, AQuotationMovedToAnotherDocumentInTheCopyArrivesAsANewOne)
{
    // In the copy, the second document's quotation lies in the first document's layer, beside
    // one that stays paired: only the moved one has owners that disagree.
    VKTDocument *second = textDocument(html);
    VKTQuotation *moved = quotation(second, *textLocator(*table, 4, 3));
    copyToSource();
    inSource(moved)->setToOne(u"layer"_s, inSource(document)->toMany(u"layers"_s).first());

    ASSERT_TRUE(compare()->isSuccess());
    EXPECT_EQ(changesOfType(VKTObjectChangeTypeInsertion),
              (std::vector<ChangeEntry> { { u"Quotation"_s, VKTObjectChangeTypeInsertion } }));
}

TEST_F(MergeApply, AnUnsavedMoveOrDeletionCountsWhereTheQuotationNowIs)
{
    // Saved after the copy was made, then, unsaved: 7 moved from the second document's layer to
    // the first's, 5 deleted from the first's. The copy brings 5 and 7 to each layer.
    VKTDocument *second = textDocument(html);
    copyToSource();
    Object *firstLayer = document->toMany(u"layers"_s).first();
    Object *secondLayer = second->toMany(u"layers"_s).first();
    Object *moved = make(u"Quotation"_s);
    moved->setToOne(u"layer"_s, secondLayer);
    moved->setValueForKey(u"number"_s, 7);
    Object *deleted = make(u"Quotation"_s);
    deleted->setToOne(u"layer"_s, firstLayer);
    deleted->setValueForKey(u"number"_s, 5);
    ASSERT_TRUE(stores.project()->save());
    moved->setToOne(u"layer"_s, firstLayer);
    stores.project()->deleteObject(deleted);
    for (VKTDocument *owner : { document, second }) {
        for (int number : { 5, 7 }) {
            Object *fresh = make(u"Quotation"_s, source.get());
            fresh->setToOne(u"layer"_s, inSource(owner)->toMany(u"layers"_s).first());
            fresh->setValueForKey(u"number"_s, number);
        }
    }

    merge(VKTMergeStrategyKeepTarget);
    const auto numbersOf = [](VKTDocument *owner) {
        QList<qint64> numbers;
        for (Object *q : owner->toMany(u"layers"_s).first()->toMany(u"quotations"_s))
            numbers.append(q->valueForKey(u"number"_s).toLongLong());
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    EXPECT_EQ(numbersOf(document), (QList<qint64> { 1, 5, 7, 8 }));
    EXPECT_EQ(numbersOf(second), (QList<qint64> { 5, 7 }));
}

TEST_F(MergeApply, ASmartCodeTakesTheSourcesTermsAndTheSurplusIsDeleted)
{
    Object *smart = named(u"Tag"_s, u"Smart"_s);
    Object *term = make(u"QueryTerm"_s);
    smart->setToOne(u"queryTerm"_s, term);
    for (int i = 0; i < 3; ++i) {
        Object *sub = make(u"QueryTerm"_s);
        sub->setToOne(u"representedTag"_s, i % 2 ? other : code);
        term->addToMany(u"subTerms"_s, sub);
    }
    copyToSource();
    Object *sourceTerm = inSource(smart)->toOne(u"queryTerm"_s);
    QList<Object *> subTerms = sourceTerm->toMany(u"subTerms"_s);
    source->deleteObject(subTerms.takeLast());
    sourceTerm->setToMany(u"subTerms"_s, subTerms);
    sourceTerm->setValueForKey(u"maxDistance"_s, 4);

    merge(VKTMergeStrategyTakeSource);
    EXPECT_EQ(term->toManyCount(u"subTerms"_s), 2);
    EXPECT_EQ(term->valueForKey(u"maxDistance"_s), 4);
    EXPECT_EQ(Store::countOf(*stores.project(), u"QueryTerm"_s), 3) << "the surplus is deleted";
}

TEST_F(MergeApply, AQuotationWhoseDocumentHasNoLayerRefusesTheMergeBeforeAnyWrite)
{
    copyToSource();
    stores.project()->deleteObject(document->layers().first());
    named(u"Tag"_s, u"New"_s, source.get());
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();

    ASSERT_TRUE(compare()->isSuccess());
    const VKTActionResultPtr result = action->mergeChanges(VKTMergeStrategyKeepTarget);
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 150));
    EXPECT_EQ(result->error().localizedDescription(), u"Unable to map objects."_s);
    EXPECT_FALSE(stores.project()->hasChanges()) << "nothing written";
}

// A new document brings its layers: a network node of its layer finds it, and a quotation of
// its second layer stays in that layer.
TEST_F(MergeApply, ANewDocumentShownInANetworkArrivesWithItsNodes)
{
    Object *network = named(u"Network"_s, u"Map"_s);
    copyToSource();
    Object *fresh = named(u"Document"_s, u"New"_s, source.get());
    fresh->setValueForKey(u"uuidData"_s, freshUUID());
    for (const QString &name : { u"First"_s, u"Second"_s }) {
        Object *layer = named(u"Layer"_s, name, source.get());
        layer->setValueForKey(u"uuidData"_s, freshUUID());
        fresh->addToMany(u"layers"_s, layer);
    }
    Object *second = Store::findFirstByAttribute(*source, u"Layer"_s, u"name"_s, u"Second"_s);
    node(u"LayerNode"_s, inSource(network), second);
    node(u"DocumentNode"_s, inSource(network), fresh);
    Object *quoted = make(u"Quotation"_s, source.get());
    quoted->setValueForKey(u"uuidData"_s, freshUUID());
    quoted->setToOne(u"layer"_s, second);

    merge(VKTMergeStrategyKeepTarget);
    Object *created
        = Store::findFirstByAttribute(*stores.project(), u"Document"_s, u"name"_s, u"New"_s);
    ASSERT_TRUE(created);
    ASSERT_EQ(created->toManyCount(u"layers"_s), 2);
    Object *secondCopy
        = Store::findFirstByAttribute(*stores.project(), u"Layer"_s, u"name"_s, u"Second"_s);
    ASSERT_TRUE(secondCopy);
    EXPECT_EQ(secondCopy->toOne(u"document"_s), created);
    EXPECT_EQ(secondCopy->toManyCount(u"quotations"_s), 1);
    const QList<Object *> layerNodes = Store::findAll(*stores.project(), u"LayerNode"_s);
    ASSERT_EQ(layerNodes.size(), 1);
    EXPECT_EQ(layerNodes.first()->toOne(u"representedEntity"_s), secondCopy);
    EXPECT_EQ(layerNodes.first()->toOne(u"network"_s), network);
    EXPECT_EQ(Store::countOf(*stores.project(), u"DocumentNode"_s), 1);
}

// Damaged data in the copy that no merge could write soundly: the merge is refused unwritten.
enum class Damage {
    QueryTermCycle, // sub-terms that contain their own term: no copy of them would end
    LinkWithoutTarget, // it would be written dangling
    NodeWithoutEntity, // likewise
};

class MergeApplyDamage : public MergeApply, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(MergeApplyDamage, DamagedDataInTheCopyRefusesTheMergeUnwritten)
{
    copyToSource();
    if (GetParam() == Damage::QueryTermCycle) {
        Object *smart = named(u"Tag"_s, u"Smart"_s, source.get());
        Object *term = make(u"QueryTerm"_s, source.get());
        smart->setToOne(u"queryTerm"_s, term);
        Object *sub = make(u"QueryTerm"_s, source.get());
        term->addToMany(u"subTerms"_s, sub);
        sub->addToMany(u"subTerms"_s, term);
    } else if (GetParam() == Damage::LinkWithoutTarget) {
        Object *broken = make(u"TagTagLink"_s, source.get());
        broken->setValueForKey(u"uuidData"_s, freshUUID());
        broken->setToOne(u"source"_s, inSource(code));
    } else {
        make(u"TagNode"_s, source.get())
            ->setToOne(u"network"_s, named(u"Network"_s, u"Map"_s, source.get()));
    }

    ASSERT_TRUE(compare()->isSuccess());
    const VKTActionResultPtr result = action->mergeChanges(VKTMergeStrategyTakeSource);
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 150));
    EXPECT_EQ(result->error().localizedDescription(), u"Unable to map objects."_s);
    EXPECT_FALSE(stores.project()->hasChanges()) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeApplyDamage,
                         ::testing::Values(Damage::QueryTermCycle, Damage::LinkWithoutTarget,
                                           Damage::NodeWithoutEntity),
                         [](const auto &info) {
                             switch (info.param) {
                             case Damage::QueryTermCycle:
                                 return "QueryTermCycle";
                             case Damage::LinkWithoutTarget:
                                 return "LinkWithoutTarget";
                             case Damage::NodeWithoutEntity:
                                 break;
                             }
                             return "NodeWithoutEntity";
                         });

TEST_F(MergeApply, OnlyTheAppliedChangesStayInThePerformedTree)
{
    copyToSource();
    inSource(code)->setValueForKey(u"name"_s, u"Coping strategies"_s);
    named(u"Tag"_s, u"Hope"_s, source.get());

    merge(VKTMergeStrategyKeepTarget);
    EXPECT_EQ(treeLines(action->performedChangeNodes()),
              (QStringList { u"Codes (2)"_s, u"  Added code \"Hope\""_s }));
    EXPECT_EQ(action->performedChanges().size(), 1);
}

TEST_F(MergeApply, MergingTheSameCopyAgainTakingItsValuesFindsNoRename)
{
    // Both sides add "Hope": the copy's comes in as "Hope (2)". Taking the copy's values over
    // again would give it "Hope" and the name rule "Hope (2)" once more: no change to show or
    // to apply.
    copyToSource();
    named(u"Tag"_s, u"Hope"_s);
    named(u"Tag"_s, u"Hope"_s, source.get());
    merge(VKTMergeStrategyTakeSource);
    const QStringList merged = names(u"Tag"_s);
    ASSERT_EQ(merged, (QStringList { u"Coping"_s, u"Hope"_s, u"Hope (2)"_s, u"Trust"_s }));
    for (int round = 2; round <= 3; ++round) {
        merge(VKTMergeStrategyTakeSource);
        EXPECT_EQ(names(u"Tag"_s), merged) << "merge " << round;
        for (const VKTObjectChangePtr &change : action->changes())
            ADD_FAILURE() << "merge " << round << " found " << change->description().toStdString();
    }
}

// The copy's name of a code against the open project's: a rename is found only where the name
// rule, given the copy's name, would not answer the open project's name.
struct NameCase
{
    const char *name;
    QString open;
    QStringList taken;
    QString copy;
    bool renamed;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class MergeApplyNames : public MergeApply, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(MergeApplyNames, ARenameIsFoundWhereTheRuleWouldNotGiveTheOpenName)
{
    const NameCase &c = GetParam();
    code->setValueForKey(u"name"_s, c.open);
    for (const QString &name : c.taken)
        named(u"Tag"_s, name);
    copyToSource();
    inSource(code)->setValueForKey(u"name"_s, c.copy);

    ASSERT_TRUE(compare()->isSuccess());
    EXPECT_EQ(changesOfType(VKTObjectChangeTypeName).size(), c.renamed ? 1u : 0u);
}

const QString resumeComposed = u"R\u00E9sum\u00E9"_s;
const QString resumeDecomposed = u"Re\u0301sume\u0301"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeApplyNames,
    ::testing::Values(
        NameCase { "TheRulesNumberedForm", u"Hope (2)"_s, { u"Hope"_s }, u"Hope"_s, false },
        NameCase { "TrailingBlanks", u"Hope (2)"_s, { u"Hope"_s }, u"Hope  "_s, false },
        NameCase { "BlanksAround", u"Hope (2)"_s, { u"Hope"_s }, u" Hope\t"_s, false },
        NameCase { "BareNameWithBlanks", u"Hope"_s, {}, u"Hope "_s, false },
        NameCase { "LineBreakInside", u"Hope now"_s, {}, u"Hope\nnow"_s, false },
        NameCase { "TakenInOtherCase", u"Hope (2)"_s, { u"HOPE"_s }, u"Hope"_s, false },
        NameCase { "OtherCase", u"Hope (2)"_s, { u"Hope"_s }, u"hope"_s, true },
        NameCase { "OtherCaseOfTheBareName", u"Hope"_s, {}, u"hope"_s, true },
        NameCase { "ALaterNumber", u"Hope (3)"_s, { u"Hope"_s, u"Hope (2)"_s }, u"Hope"_s, false },
        NameCase { "ANumberThatIsFree", u"Hope (3)"_s, { u"Hope"_s }, u"Hope"_s, true },
        NameCase { "NotTheRulesSuffix", u"Hope 2"_s, { u"Hope"_s }, u"Hope"_s, true },
        NameCase {
            "Accented", resumeComposed + u" (2)"_s, { resumeComposed }, resumeComposed, false },
        NameCase { "AccentsDropped", u"Resume (2)"_s, { resumeComposed }, u"Resume"_s, true },
        NameCase {
            "AccentsAdded", resumeComposed + u" (2)"_s, { u"Resume"_s }, resumeComposed, true },
        NameCase { "DecomposedAgainstComposed",
                   resumeComposed + u" (2)"_s,
                   { resumeComposed },
                   resumeDecomposed,
                   true },
        NameCase { "ComposedAgainstDecomposed", resumeDecomposed, {}, resumeComposed, true }),
    [](const auto &info) { return std::string(info.param.name); });

// The copy's name of a code taken over: the name the rule gives it among the open project's
// other codes, saved before the copy was made or given since (unsaved), also where the stored
// names and the current ones differ.
struct TakenNameCase
{
    const char *name;
    QString open;
    QStringList saved;
    QStringList unsaved;
    QString copy;
    QString expected;
};

void PrintTo(const TakenNameCase &c, std::ostream *os)
{
    *os << c.name;
}

class MergeApplyTakenNames : public MergeApply, public ::testing::WithParamInterface<TakenNameCase>
{
};

TEST_P(MergeApplyTakenNames, TheCopysNameIsMadeUniqueAmongTheOtherCodes)
{
    const TakenNameCase &c = GetParam();
    code->setValueForKey(u"name"_s, c.open);
    for (const QString &name : c.saved)
        named(u"Tag"_s, name);
    copyToSource();
    for (const QString &name : c.unsaved) {
        if (!name.startsWith(u'-') && !name.startsWith(u'~')) {
            named(u"Tag"_s, name);
            continue;
        }
        // A saved code renamed ("-") or deleted ("~") since, on both sides: its old name is
        // free again, though the stored rows still hold it.
        Object *saved
            = Store::findFirstByAttribute(*stores.project(), u"Tag"_s, u"name"_s, name.mid(1));
        ASSERT_TRUE(saved);
        for (Object *side : { inSource(saved), saved }) {
            if (name.startsWith(u'-'))
                side->setValueForKey(u"name"_s, u"Renamed"_s);
            else
                side->managedObjectContext()->deleteObject(side);
        }
    }
    inSource(code)->setValueForKey(u"name"_s, c.copy);

    merge(VKTMergeStrategyTakeSource);
    EXPECT_EQ(code->valueForKey(u"name"_s).toString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeApplyTakenNames,
    ::testing::Values(
        TakenNameCase { "Free", u"Coping"_s, {}, {}, u"Hope"_s, u"Hope"_s },
        TakenNameCase { "TakenSaved", u"Coping"_s, { u"Hope"_s }, {}, u"Hope"_s, u"Hope (2)"_s },
        TakenNameCase {
            "TakenInOtherCase", u"Coping"_s, { u"HOPE"_s }, {}, u"Hope"_s, u"Hope (2)"_s },
        TakenNameCase {
            "AccentsCount", u"Coping"_s, { resumeComposed }, {}, u"Resume"_s, u"Resume"_s },
        TakenNameCase {
            "TakenSinceTheCopy", u"Coping"_s, {}, { u"Hope"_s }, u"Hope"_s, u"Hope (2)"_s },
        TakenNameCase { "RenamedSinceTheCopy",
                        u"Coping"_s,
                        { u"Hope"_s },
                        { u"-Hope"_s },
                        u"Hope"_s,
                        u"Hope"_s },
        TakenNameCase { "DeletedSinceTheCopy",
                        u"Coping"_s,
                        { u"Hope"_s },
                        { u"~Hope"_s },
                        u"Hope"_s,
                        u"Hope"_s },
        TakenNameCase { "BlanksAroundAFreeName", u"Coping"_s, {}, {}, u" Hope  "_s, u"Hope"_s },
        TakenNameCase {
            "BlanksAroundATakenName", u"Coping"_s, { u"Hope"_s }, {}, u"Hope\t"_s, u"Hope (2)"_s },
        TakenNameCase { "ItsOwnNameInOtherCase", u"Hope"_s, {}, {}, u"hope"_s, u"hope"_s },
        TakenNameCase { "NumberedFormsTaken",
                        u"Coping"_s,
                        { u"Hope"_s, u"Hope (2)"_s },
                        {},
                        u"Hope"_s,
                        u"Hope (3)"_s },
        TakenNameCase { "EmptyName", u"Coping"_s, {}, {}, u""_s, u"Code"_s },
        TakenNameCase {
            "EmptyNameWithTheBaseTaken", u"Coping"_s, { u"Code"_s }, {}, u""_s, u"Code (2)"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// An object of another named kind that comes in with the copy: its name is made unique among
// the open project's objects of its kind alone (groups apart by the kind of their items), and
// an empty name becomes the kind's base name.
struct InsertedNameCase
{
    const char *name;
    QString entity;
    int itemKind; // of a group; 0 for other kinds
    QStringList open;
    QString copy;
    QString expected;
};

void PrintTo(const InsertedNameCase &c, std::ostream *os)
{
    *os << c.name;
}

class MergeApplyInsertedNames : public MergeApply,
                                public ::testing::WithParamInterface<InsertedNameCase>
{
};

TEST_P(MergeApplyInsertedNames, ANewObjectsNameIsMadeUniqueInItsKind)
{
    const InsertedNameCase &c = GetParam();
    const auto make = [&](const QString &name, Platform::ManagedObjectContext *context) {
        Object *object = named(c.entity, name, context);
        if (c.itemKind)
            object->setValueForKey(u"itemEntityType"_s, c.itemKind);
        return object;
    };
    for (const QString &name : c.open)
        make(name, nullptr);
    copyToSource();
    const QByteArray uuid = make(c.copy, source.get())->valueForKey(u"uuidData"_s).toByteArray();

    merge(VKTMergeStrategyKeepTarget);
    Object *created = Store::findFirstByAttribute(*stores.project(), c.entity, u"uuidData"_s, uuid);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->valueForKey(u"name"_s).toString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeApplyInsertedNames,
    ::testing::Values(
        InsertedNameCase { "MemoTaken", u"Memo"_s, 0, { u"Notes"_s }, u"notes"_s, u"notes (2)"_s },
        InsertedNameCase { "MemoNamedLikeACode", u"Memo"_s, 0, {}, u"Coping"_s, u"Coping"_s },
        InsertedNameCase { "MemoEmpty", u"Memo"_s, 0, {}, u""_s, u"Memo"_s },
        InsertedNameCase {
            "MemoEmptyBaseTaken", u"Memo"_s, 0, { u"Memo"_s }, u""_s, u"Memo (2)"_s },
        InsertedNameCase { "NetworkTaken", u"Network"_s, 0, { u"Map"_s }, u"Map"_s, u"Map (2)"_s },
        InsertedNameCase { "CodeGroupTaken", u"EntityGroup"_s, 8, {}, u"Core"_s, u"Core (2)"_s },
        InsertedNameCase {
            "MemoGroupNamedLikeACodeGroup", u"EntityGroup"_s, 7, {}, u"Core"_s, u"Core"_s },
        InsertedNameCase {
            "MemoGroupTaken", u"EntityGroup"_s, 7, { u"Core"_s }, u"Core"_s, u"Core (2)"_s },
        InsertedNameCase { "TranscriptTaken",
                           u"SynchroList"_s,
                           0,
                           { u"Session"_s },
                           u"Session"_s,
                           u"Session (2)"_s },
        InsertedNameCase { "TranscriptEmpty", u"SynchroList"_s, 0, {}, u""_s, u"Transcript"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MergeApply, ASecondMergeOfTheSameSourceAddsNothing)
{
    comment(code, handle('1'));
    copyToSource();
    comment(inSource(code), handle('2'));
    named(u"Tag"_s, u"Hope"_s, source.get());
    link(u"TagQuotationLink"_s, inSource(other), inSource(quote));
    inSource(group)->addToMany(u"includedTags"_s, inSource(other));
    group->addToMany(u"includedTags"_s, named(u"Tag"_s, u"Own"_s));
    merge(VKTMergeStrategyKeepTarget);
    const auto counts = [this] {
        QList<qint64> result;
        for (const QString &entity : VKTMergeProjectAction::kindOrder())
            result.append(Store::countOf(*stores.project(), entity));
        result.append(Store::countOf(*stores.project(), u"Comment"_s));
        return result;
    };
    const QList<qint64> after = counts();

    merge(VKTMergeStrategyKeepTarget);
    EXPECT_EQ(counts(), after);
    for (const VKTObjectChangePtr &change : action->performedChanges())
        ADD_FAILURE() << "applied again: " << change->description().toStdString();
}

} // namespace
