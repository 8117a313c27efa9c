// Pairing by identity keys. Each case starts from one small project, copies its store and edits
// the copy (or the original) where the case needs it: identical copies pair everything; keys
// that are missing or shared refuse the merge; documents of other content, edited documents
// with coded quotations, links stored in the other direction, codings in intercoder-agreement
// mode, duplicate colours and reversed or one-document synchro lists pair as the merge needs.

#include "MergeFixture.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTMedium.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include "TestSupport/TavrelTest.h"

using namespace MergeTest;

namespace {

// Adds coded text documents to the fixture's two stores. The parameterised suites below derive
// from this class, so their cases start from the same empty project and can use the same helper.
// Setup stays with the base fixture.
class MergeMapping : public MergeFixture
{
protected:
    // A text document with \a quotations coded quotations of one code.
    VKTDocument *codedDocument(int quotations, Object *code)
    {
        const QString html = u"<p id=\"1\">One two three four five six</p>"_s;
        VKTDocument *document = textDocument(html);
        const auto table = tableFor(html);
        // Quotation i gets the arguments i * 4 and 3, so three quotations begin at 0, 4 and 8.
        // With a step of 4 and a length of 3 no two of them cover the same text, which gives each
        // coding a quotation of its own with a locator unlike the others.
        for (int i = 0; i < quotations; ++i) {
            VKTQuotation *q = quotation(document, *textLocator(*table, quint64(i) * 4, 3));
            link(u"TagQuotationLink"_s, code, q);
        }
        return document;
    }
};

// Builds one object of many kinds before the copy, then expects no change at all. An empty change
// list alone could also come from kinds that were passed over, so the test asks for the pair of
// each object too.
TEST_F(MergeMapping, AnIdenticalCopyPairsEveryObjectAndFindsNothing)
{
    Object *code = named(u"Tag"_s, u"Coping"_s);
    Object *other = named(u"Tag"_s, u"Trust"_s);
    VKTDocument *document = codedDocument(2, code);
    Object *network = named(u"Network"_s, u"Map"_s);
    Object *codeNode = node(u"TagNode"_s, network, code);
    Object *relation = named(u"Relation"_s, u"is part of"_s);
    relation->setValueForKey(u"relationType"_s, 1);
    Object *codeLink = link(u"TagTagLink"_s, code, other);
    codeLink->setToOne(u"relation"_s, relation);
    Object *group = named(u"EntityGroup"_s, u"Core"_s);
    group->setValueForKey(u"itemEntityType"_s, 8);
    group->addToMany(u"includedTags"_s, code);
    Object *color = make(u"Color"_s);
    color->setValueForKey(u"name"_s, u"Red"_s);
    code->setToOne(u"color"_s, color);
    Object *list = wordList(u"English"_s);
    // The qualified name is needed: the variable word is already in scope in its own initialiser
    // and hides the fixture's method of that name.
    Object *word = MergeFixture::word(list, u"the"_s);
    comment(code, handle('c'));
    // The copy is the dividing line of each test here. It saves the target and copies its store
    // file, so what was made before stands in both stores under equal UUID data, and what is made
    // later exists on one side only.
    copyToSource();

    ASSERT_TRUE(compare()->isSuccess());
    EXPECT_TRUE(action->changes().isEmpty());
    // The cast gives the braced list a single element type; with a VKTDocument pointer among
    // Object pointers it could not be deduced.
    for (Object *target : { code, other, static_cast<Object *>(document), network, relation,
                            codeLink, group, color, list, word }) {
        // inSource() searches the copy by entity and UUID data, so the expected pair is found
        // without the action's own mapping and can serve to check it.
        Object *sourceObject = inSource(target);
        ASSERT_TRUE(sourceObject) << target->entityName().toStdString();
        EXPECT_EQ(action->mappedTargetObjectForSourceObject(sourceObject), target)
            << target->entityName().toStdString();
    }
    // The node is looked up by its network and represented entity, so this check does not lean on
    // the node's own UUID data.
    EXPECT_EQ(action->mappedTargetObjectForSourceObject(nodeInSource(codeNode)), codeNode);
    EXPECT_EQ(action->mappedTargetObjectForSourceObject(action->sourceProject()), project)
        << "the two project objects always pair";
    EXPECT_EQ(
        action->mappedTargetObjectForSourceObject(inSource(document)->toMany(u"layers"_s).first()),
        document->toMany(u"layers"_s).first())
        << "a pair of documents pairs one layer of each";
}

// Each side gets one object after the copy, so neither has a partner. The source's code must be
// reported and the target's memo must not: the merge brings things in and does not treat an object
// the source lacks as deleted.
TEST_F(MergeMapping, ObjectsTheTargetLacksAreInsertionsAndTargetOnlyObjectsAreLeftAlone)
{
    named(u"Tag"_s, u"Coping"_s);
    copyToSource();
    // Passing the source context also makes named() attach the code to the source's own project
    // record, as it looks up the project in the context it is given.
    named(u"Tag"_s, u"Trust"_s, source.get());
    named(u"Memo"_s, u"Only here"_s); // target only

    ASSERT_TRUE(compare()->isSuccess());
    // The second value of an entry is the change type, and 0 is VKTObjectChangeTypeInsertion. An
    // insertion has a source object and no target object, which the next two checks confirm.
    EXPECT_EQ(changeList(), (std::vector<ChangeEntry> { { u"Tag"_s, 0 } }));
    EXPECT_EQ(action->changes().first()->sourceObject()->valueForKey(u"name"_s), u"Trust"_s);
    EXPECT_FALSE(action->changes().first()->targetObject());
}

// A copy in which every object got a UUID of its own shares nothing with the open project but
// its project record and what a key without UUID pairs: the colour of equal name pairs, every
// other object comes in (the transcript's entry too: its list is new).
TEST_F(MergeMapping, ProjectsThatShareNoUUIDsPairOnlyTheirProjectsAndWhatOtherKeysPair)
{
    Object *code = named(u"Tag"_s, u"Coping"_s);
    Object *color = make(u"Color"_s);
    color->setValueForKey(u"name"_s, u"Red"_s);
    code->setToOne(u"color"_s, color);
    VKTDocument *document = codedDocument(1, code);
    const QString html = u"<p id=\"1\">One two three four</p>"_s;
    const auto table = tableFor(html);
    Object *list = named(u"SynchroList"_s, u"Transcript"_s);
    list->setToMany(u"documents"_s, { textDocument(html), textDocument(html) });
    Object *entry = make(u"SynchroListEntry"_s);
    entry->setToOne(u"synchroList"_s, list);
    entry->setValueForKey(
        u"locator1"_s,
        VKTLocatorDataTransformer::recordForLocator(textLocator(*table, 0, 3).get()));
    entry->setValueForKey(
        u"locator2"_s,
        VKTLocatorDataTransformer::recordForLocator(textLocator(*table, 4, 3).get()));
    copyToSource();
    // The source objects must be fetched before the loop below. inSource() finds them by the UUID
    // data they share with the target, and that link is gone once the loop has run.
    Object *sourceColor = inSource(color);
    const QList<Object *> sourceOthers { inSource(code), inSource(document), inSource(list),
                                         inSource(entry) };
    // Walking the whole model, not a list of kinds, also renews the UUIDs of the objects the
    // fixture made, the project record among them. Kinds without a uuidData attribute have nothing
    // to renew.
    for (const Platform::EntityDescription *entity :
         VKTProjectModel::currentManagedObjectModel().entities()) {
        if (!entity->hasAttribute(u"uuidData"_s))
            continue;
        for (Object *object : Store::findAll(*source, entity->name()))
            object->setValueForKey(u"uuidData"_s, freshUUID());
    }

    ASSERT_TRUE(compare()->isSuccess());
    EXPECT_EQ(action->mappedTargetObjectForSourceObject(action->sourceProject()), project);
    EXPECT_EQ(action->mappedTargetObjectForSourceObject(sourceColor), color);
    for (Object *sourceObject : sourceOthers) {
        // A lookup that failed above left a null pointer here. Stopping on it keeps a missing
        // object from passing as an unpaired one.
        ASSERT_TRUE(sourceObject);
        EXPECT_FALSE(action->mappedTargetObjectForSourceObject(sourceObject))
            << sourceObject->entityName().toStdString();
    }
    // changesOfType() filters the same list that changeList() returns, so equal sizes mean that no
    // change of another type was left out.
    EXPECT_TRUE(changesOfType(VKTObjectChangeTypeInsertion).size() == changeList().size())
        << "only insertions";
    for (const ChangeEntry &change : changeList())
        EXPECT_NE(change.first, u"Color"_s);
}

// One way to break an identity key. The two flags give four cases: either store, with a UUID that
// is missing or held twice. The name becomes part of the test's name, so it has to be unique and
// made of letters, digits or underscores.
struct KeyCase
{
    const char *name;
    bool inSource; // the damage is made in the source, else in the target
    bool shared; // two objects share one UUID, else one has none
    // The start of the expected log message; what follows it is not compared.
    const char *warning;
};

class MergeMappingKeys : public MergeMapping, public ::testing::WithParamInterface<KeyCase>
{
};

// Takes a copy that would pair completely, damages one key on one side and expects compare() to
// fail. The error is the same in all four cases, so the logged warning is what tells the side and
// the kind of damage.
TEST_P(MergeMappingKeys, AMissingOrSharedKeyRefusesTheMerge)
{
    const KeyCase &param = GetParam();
    Object *code = named(u"Tag"_s, u"Coping"_s);
    copyToSource();
    // The damage comes after the copy and therefore stays on one side. Made earlier, it would be
    // copied along, and both stores would have the same bad key.
    Platform::ManagedObjectContext *damaged = param.inSource ? source.get() : stores.project();
    Object *victim = param.inSource ? inSource(code) : code;
    // A shared key needs a second code in the same context that takes over the victim's UUID data.
    // For a missing key, an invalid QVariant clears the attribute of the victim itself.
    if (param.shared)
        named(u"Tag"_s, u"Twin"_s, damaged)
            ->setValueForKey(u"uuidData"_s, victim->valueForKey(u"uuidData"_s));
    else
        victim->setValueForKey(u"uuidData"_s, QVariant());

    // The sink has to exist before compare() runs, since the warning is logged during the
    // comparison and is read from the sink afterwards.
    Platform::CapturingDiagnosticsSink sink;
    const VKTActionResultPtr result = compare();
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 150));
    // Code 150 also stands for the refusal over intercoder-agreement mode, tested at the end, so
    // the description is needed to tell a mapping failure from that one.
    EXPECT_EQ(result->error().localizedDescription(), u"Unable to map objects."_s);
    const QList<Platform::CapturingDiagnosticsSink::LogLine> lines = sink.lines();
    // Other messages may be logged in the same run, so one line with the right level, category and
    // beginning is enough.
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&param](const auto &line) {
        return line.level == Platform::LogLevel::Warning
            && line.category == u"tavrel.projectmerge"_s
            && line.message.startsWith(QString::fromLatin1(param.warning));
    })) << param.warning;
    EXPECT_TRUE(action->objectMappingForEntityName(u"Memo"_s).isEmpty())
        << "later kinds are not paired";
}

// The last argument names each test after its case instead of its index, so a failure shows which
// key was damaged.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeMappingKeys,
    ::testing::Values(
        KeyCase { "SourceWithoutUUID", true, false, "No identity key for source object: " },
        KeyCase { "TargetWithoutUUID", false, false, "No identity key for target object: " },
        KeyCase { "SourceUUIDShared", true, true,
                  "Multiple source objects for same identity key: " },
        KeyCase { "TargetUUIDShared", false, true,
                  "Multiple target objects for same identity key: " }),
    [](const auto &info) { return std::string(info.param.name); });

// A co-coder who edits a document's text gives it other main content: the document and its
// quotations, codings and nodes are new, and the open project's document keeps its own.
TEST_F(MergeMapping, AnEditedDocumentComesAsACopyWithItsQuotationsAndCodings)
{
    Object *code = named(u"Tag"_s, u"Coping"_s);
    VKTDocument *document = codedDocument(3, code);
    Object *network = named(u"Network"_s, u"Map"_s);
    node(u"DocumentNode"_s, network, document);
    copyToSource();
    // The document is found by its UUID data, which the edit leaves as it was. That is the point
    // of the case: an equal UUID does not pair two documents once their main content differs.
    auto *edited = dynamic_cast<VKTMedium *>(inSource(document)->toOne(u"medium"_s));
    ASSERT_TRUE(edited);
    edited->setContentHandle(handleFor("<html><body>edited</body></html>", u"com.tavrel.qhtml2"_s));

    ASSERT_TRUE(compare()->isSuccess());
    // One document and its node, three quotations and three codings make eight insertions. The
    // expected entries must stand in sorted order, by entity name and then type, because
    // changeList() sorts what it returns.
    EXPECT_EQ(changesOfType(VKTObjectChangeTypeInsertion),
              (std::vector<ChangeEntry> { { u"Document"_s, 0 },
                                          { u"DocumentNode"_s, 0 },
                                          { u"Quotation"_s, 0 },
                                          { u"Quotation"_s, 0 },
                                          { u"Quotation"_s, 0 },
                                          { u"TagQuotationLink"_s, 0 },
                                          { u"TagQuotationLink"_s, 0 },
                                          { u"TagQuotationLink"_s, 0 } }));
    EXPECT_TRUE(action->objectMappingForEntityName(u"Quotation"_s).isEmpty())
        << "no quotation pairs with the old document's";
    // Eight changes in all and eight insertions above leave no room for a change to an object the
    // target already has.
    EXPECT_EQ(changeList().size(), 8u) << "nothing of the old document is changed";
}

TEST_F(MergeMapping, ACodeLinkStoredTheOtherWayRoundPairsAndReportsItsDirection)
{
    Object *a = named(u"Tag"_s, u"A"_s);
    Object *b = named(u"Tag"_s, u"B"_s);
    Object *stored = link(u"TagTagLink"_s, a, b);
    copyToSource();
    // The original is looked up first and deleted last, so that the copy ends up with a single
    // link between the two codes. If it stayed, it could pair with the target's link by UUID and
    // leave the reversed one over.
    Object *original = inSource(stored);
    Object *reversed = link(u"TagTagLink"_s, inSource(b), inSource(a));
    // With a UUID of its own the reversed link can be matched by its two ends alone.
    reversed->setValueForKey(u"uuidData"_s, freshUUID());
    source->deleteObject(original);

    ASSERT_TRUE(compare()->isSuccess());
    // A single change of type 15 on the link means that it was paired and its direction reported.
    // Without the pair there would be an insertion of type 0.
    EXPECT_EQ(changeList(), (std::vector<ChangeEntry> { { u"TagTagLink"_s, 15 } }));
}

// The source's coding is by the target's coder or by a second one; expected lists the insertions
// that follow, in sorted order.
struct CoderCase
{
    const char *name;
    bool sameCoder;
    std::vector<ChangeEntry> expected;
};

class MergeMappingCoders : public MergeMapping, public ::testing::WithParamInterface<CoderCase>
{
};

// In intercoder-agreement mode one code may code one quotation once per coder.
TEST_P(MergeMappingCoders, CodingsOfOneCodeAndQuotationPairOnlyByTheirCoder)
{
    // The mode is set before the copy so that both projects are in it. A source in this mode and a
    // target outside it would be refused before any pairing.
    project->setInIntercoderAgreementMode(true);
    Object *code = named(u"Tag"_s, u"Coping"_s);
    VKTDocument *document = codedDocument(1, code);
    // codedDocument() made exactly one coding, so the first one found is the one meant.
    Object *coding = Store::findFirst(*stores.project(), u"TagQuotationLink"_s);
    coding->setToOne(u"creatingUser"_s, user);
    copyToSource();
    Object *coder = inSource(user);
    if (!GetParam().sameCoder) {
        // The second coder exists in the source only. It must therefore come in along with its
        // coding, which is why the other-coder case expects a User insertion as well.
        coder = named(u"User"_s, u"Second coder"_s, source.get());
        coder->setValueForKey(u"uuidData"_s, freshUUID());
    }
    Object *sourceCoding = inSource(coding);
    // The fresh UUID rules out a pair by UUID. Code and quotation are equal in both cases, so the
    // coder alone decides whether the codings pair.
    sourceCoding->setValueForKey(u"uuidData"_s, freshUUID());
    sourceCoding->setToOne(u"creatingUser"_s, coder);
    (void)document;

    ASSERT_TRUE(compare()->isSuccess());
    EXPECT_EQ(changesOfType(VKTObjectChangeTypeInsertion), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeMappingCoders,
                         ::testing::Values(CoderCase { "SameCoder", true, {} },
                                           CoderCase { "OtherCoder",
                                                       false,
                                                       { { u"TagQuotationLink"_s, 0 },
                                                         { u"User"_s, 0 } } }),
                         [](const auto &info) { return std::string(info.param.name); });

// Codings are paired from their rows: by UUID where both ends are paired with the open
// project's coding's ends, else by their ends whichever UUID they carry; the open project's
// unsaved codings count as it sees them.
enum class CodingEdit {
    None,
    NewCodingInCopy,
    SameEndsOtherUUID,
    SameUUIDOtherCode,
    UnsavedCodingOfTheSameEnds,
    UnsavedRecodingInTarget,
    CopyCodingWithoutUUID,
    SharedUUIDInTarget,
    NewMemoLinkInCopy,
};

// One edit and its outcome. Where a warning is given, the test returns after checking the refusal,
// so expected and codingPairs are not read in those cases.
struct CodingCase
{
    const char *name;
    CodingEdit edit;
    std::vector<ChangeEntry> expected; // the insertions
    bool codingPairs = false; // the copy's coding pairs with the open project's
    const char *warning = nullptr; // the merge is refused with this warning
};

class MergeMappingCodings : public MergeMapping, public ::testing::WithParamInterface<CodingCase>
{
};

// Starts from one coding, Coping on a quotation, held by both stores. A second code, Trust, and a
// memo are there for the edits to use. Each case makes one edit after the copy, so edits to the
// target are still unsaved when compare() runs.
TEST_P(MergeMappingCodings, CodingsPairByUUIDAndEndsOrComeIn)
{
    const CodingCase &param = GetParam();
    Object *code = named(u"Tag"_s, u"Coping"_s);
    Object *other = named(u"Tag"_s, u"Trust"_s);
    Object *memo = named(u"Memo"_s, u"Note"_s);
    codedDocument(1, code);
    Object *coding = Store::findFirst(*stores.project(), u"TagQuotationLink"_s);
    coding->setValueForKey(u"uuidData"_s, freshUUID());
    copyToSource();
    Object *sourceCoding = inSource(coding);
    // This is the target's quotation; edits in the copy must go through inSource() to reach its
    // counterpart.
    Object *quotation = coding->toOne(u"target"_s);
    // link() creates the coding in the context of its first end, so by and what must belong to the
    // same store. That choice alone decides which side gets the coding.
    const auto coded = [&](Object *by, Object *what) {
        Object *made = link(u"TagQuotationLink"_s, by, what);
        made->setValueForKey(u"uuidData"_s, freshUUID());
        return made;
    };
    switch (param.edit) {
    case CodingEdit::None:
        break;
    case CodingEdit::NewCodingInCopy:
        coded(inSource(other), inSource(quotation));
        break;
    case CodingEdit::SameEndsOtherUUID:
        // The ends still match the target's coding, so the two pair by their ends and nothing
        // comes in.
        sourceCoding->setValueForKey(u"uuidData"_s, freshUUID());
        break;
    case CodingEdit::SameUUIDOtherCode:
        // The UUID still matches but the code is now Trust, and the target has no coding of Trust
        // on this quotation. The UUID alone must not pair them, so the copy's coding is inserted.
        sourceCoding->setToOne(u"source"_s, inSource(other));
        break;
    case CodingEdit::UnsavedCodingOfTheSameEnds:
        // The target's coding of Trust is not in its store file yet. It must still be found as the
        // partner of the one made in the copy; otherwise a second coding of the same ends would
        // come in.
        coded(other, quotation);
        coded(inSource(other), inSource(quotation));
        break;
    case CodingEdit::UnsavedRecodingInTarget:
        // The saved row still says Coping, while the open project now says Trust. The unsaved
        // state counts: the copy's coding of Coping finds no partner and is inserted. Pairing by
        // the saved row alone would miss this.
        coding->setToOne(u"source"_s, other);
        break;
    case CodingEdit::CopyCodingWithoutUUID:
        sourceCoding->setValueForKey(u"uuidData"_s, QVariant());
        break;
    case CodingEdit::SharedUUIDInTarget:
        // Two codings of the target now hold one UUID. Their ends differ, yet the merge is
        // refused, because a key must name one object.
        coded(other, quotation)->setValueForKey(u"uuidData"_s, coding->valueForKey(u"uuidData"_s));
        break;
    case CodingEdit::NewMemoLinkInCopy:
        // Adds a link of another kind; it must come in without disturbing the pair of the codings.
        link(u"MemoTagLink"_s, inSource(memo), inSource(code))
            ->setValueForKey(u"uuidData"_s, freshUUID());
        break;
    }

    Platform::CapturingDiagnosticsSink sink;
    const VKTActionResultPtr result = compare();
    if (param.warning) {
        ASSERT_TRUE(result->isFailure());
        EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 150));
        const QList<Platform::CapturingDiagnosticsSink::LogLine> lines = sink.lines();
        // The entity name in the message shows that the codings caused the refusal and not some
        // other kind.
        EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&param](const auto &line) {
            return line.level == Platform::LogLevel::Warning
                && line.message.startsWith(QString::fromLatin1(param.warning))
                && line.message.contains(u"TagQuotationLink"_s);
        })) << param.warning;
        return;
    }
    ASSERT_TRUE(result->isSuccess());
    EXPECT_EQ(changesOfType(VKTObjectChangeTypeInsertion), param.expected);
    // Compares two truth values: with codingPairs false, the copy's coding may have no pair or
    // another one, as long as it is not this coding.
    EXPECT_EQ(action->mappedTargetObjectForSourceObject(sourceCoding) == coding, param.codingPairs);
    // Pairing from rows must still end in real objects: each recorded change has to carry a source
    // object that lives in the source's context, not in the target's.
    for (const VKTObjectChangePtr &change : action->changes()) {
        ASSERT_TRUE(change->sourceObject());
        EXPECT_EQ(change->sourceObject()->managedObjectContext(), source.get());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeMappingCodings,
    ::testing::Values(CodingCase { "Unchanged", CodingEdit::None, {}, true },
                      CodingCase { "NewCodingInCopy",
                                   CodingEdit::NewCodingInCopy,
                                   { { u"TagQuotationLink"_s, 0 } },
                                   true },
                      CodingCase { "SameEndsOtherUUID", CodingEdit::SameEndsOtherUUID, {}, true },
                      CodingCase { "SameUUIDOtherCode",
                                   CodingEdit::SameUUIDOtherCode,
                                   { { u"TagQuotationLink"_s, 0 } },
                                   false },
                      CodingCase { "UnsavedCodingOfTheSameEnds",
                                   CodingEdit::UnsavedCodingOfTheSameEnds,
                                   {},
                                   true },
                      CodingCase { "UnsavedRecodingInTarget",
                                   CodingEdit::UnsavedRecodingInTarget,
                                   { { u"TagQuotationLink"_s, 0 } },
                                   false },
                      CodingCase { "CopyCodingWithoutUUID",
                                   CodingEdit::CopyCodingWithoutUUID,
                                   {},
                                   false,
                                   "No identity key for source object: " },
                      CodingCase { "SharedUUIDInTarget",
                                   CodingEdit::SharedUUIDInTarget,
                                   {},
                                   false,
                                   "Multiple target objects for same identity key: " },
                      CodingCase { "NewMemoLinkInCopy",
                                   CodingEdit::NewMemoLinkInCopy,
                                   { { u"MemoTagLink"_s, 0 } },
                                   true }),
    [](const auto &info) { return std::string(info.param.name); });

// The links paired from rows are answered by their pair also where a question came between
// the kinds: the memo links are asked about before the codings are paired.
TEST_F(MergeMapping, LinksPairedAfterAQuestionAreAnswered)
{
    Object *code = named(u"Tag"_s, u"Coping"_s);
    Object *memo = named(u"Memo"_s, u"Note"_s);
    codedDocument(1, code);
    Object *coding = Store::findFirst(*stores.project(), u"TagQuotationLink"_s);
    coding->setValueForKey(u"uuidData"_s, freshUUID());
    Object *memoLink = link(u"MemoTagLink"_s, memo, code);
    memoLink->setValueForKey(u"uuidData"_s, freshUUID());
    copyToSource();
    // compare() would normally do this and then pair all kinds in one call. The test sets up the
    // action by hand to ask between the kinds, so it has to process the pending changes of both
    // contexts itself.
    stores.project()->processPendingChanges();
    source->processPendingChanges();
    // The test makes sense only for kinds that are paired from rows, so this is checked first for
    // both.
    ASSERT_TRUE(VKTMergeProjectAction::pairsByRows(u"MemoTagLink"_s));
    ASSERT_TRUE(VKTMergeProjectAction::pairsByRows(u"TagQuotationLink"_s));

    action = std::make_shared<VKTMergeProjectAction>(sourceProxy);
    action->setSourceProjectContext(source.get());
    action->setTargetProjectContext(stores.project());
    // For each kind asked about, the source's link and the target's link it must answer with.
    const QHash<QString, std::pair<Object *, Object *>> asked {
        { u"MemoTagLink"_s, { inSource(memoLink), memoLink } },
        { u"TagQuotationLink"_s, { inSource(coding), coding } },
    };
    // Kinds are paired in the action's own order, and each question follows directly on its kind.
    // An answer prepared for the first question must not hide the pairs found later.
    for (const QString &entity : VKTMergeProjectAction::kindOrder()) {
        ASSERT_TRUE(action->findMappingForObjectsWithEntityName(entity)) << entity.toStdString();
        if (const auto pair = asked.constFind(entity); pair != asked.cend()) {
            EXPECT_EQ(action->mappedTargetObjectForSourceObject(pair->first), pair->second)
                << entity.toStdString();
        }
    }
}

// The colour the target gets on its own after the copy, and the insertions that follow from it.
// The source's two reds are the same in each case.
struct ColorCase
{
    const char *name;
    const char *unpairedTargetColor; // null: none
    std::vector<ChangeEntry> expected;
};

class MergeMappingColors : public MergeMapping, public ::testing::WithParamInterface<ColorCase>
{
};

// Two source colours of one name and foreground, each used by a new code: both find a pair or
// both are inserted, so that every code that uses one has its colour.
TEST_P(MergeMappingColors, DuplicateSourceColorsAllPairOrAreInserted)
{
    copyToSource();
    if (const char *name = GetParam().unpairedTargetColor) {
        // Red becomes 255, 0, 0 and any other name 0, 0, 255. So the red case equals the source's
        // colours in name and foreground, and the blue case differs in both.
        const bool red = QString::fromLatin1(name) == u"Red"_s;
        Object *color = make(u"Color"_s);
        color->setValueForKey(u"name"_s, QString::fromLatin1(name));
        color->setValueForKey(u"foregroundRed"_s, red ? 255 : 0);
        color->setValueForKey(u"foregroundGreen"_s, 0);
        color->setValueForKey(u"foregroundBlue"_s, red ? 0 : 255);
    }
    QList<Object *> sourceColors;
    // The two colours differ in their UUIDs alone. Each is used by a code of its own, Code 0 and
    // Code 1, so a colour left without a pair and without an insertion would leave one code
    // without its colour.
    for (int i = 0; i < 2; ++i) {
        Object *color = make(u"Color"_s, source.get());
        color->setValueForKey(u"uuidData"_s, freshUUID());
        color->setValueForKey(u"name"_s, u"Red"_s);
        color->setValueForKey(u"foregroundRed"_s, 255);
        color->setValueForKey(u"foregroundGreen"_s, 0);
        color->setValueForKey(u"foregroundBlue"_s, 0);
        named(u"Tag"_s, u"Code %1"_s.arg(i), source.get())->setToOne(u"color"_s, color);
        sourceColors.append(color);
    }

    ASSERT_TRUE(compare()->isSuccess());
    EXPECT_EQ(changesOfType(VKTObjectChangeTypeInsertion), GetParam().expected);
    // Two expected insertions are the two codes alone, which means that both colours paired; with
    // four, the colours come in too. The test adds a single red to the target, so pairing must not
    // stop after the first source colour.
    const bool paired = GetParam().expected.size() == 2;
    for (Object *color : std::as_const(sourceColors))
        EXPECT_EQ(action->mappedTargetObjectForSourceObject(color) != nullptr, paired);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeMappingColors,
    ::testing::Values(
        ColorCase { "UnpairedTargetRed", "Red", { { u"Tag"_s, 0 }, { u"Tag"_s, 0 } } },
        ColorCase { "UnpairedTargetBlue",
                    "Blue",
                    { { u"Color"_s, 0 }, { u"Color"_s, 0 }, { u"Tag"_s, 0 }, { u"Tag"_s, 0 } } },
        ColorCase { "NoUnpairedTargetColor",
                    nullptr,
                    { { u"Color"_s, 0 }, { u"Color"_s, 0 }, { u"Tag"_s, 0 }, { u"Tag"_s, 0 } } }),
    [](const auto &info) { return std::string(info.param.name); });

// The flag reverseInSource is the edit made to the copy, and reversed is the answer expected from
// the action.
struct ListCase
{
    const char *name;
    int documents;
    bool reverseInSource;
    bool reversed;
};

class MergeMappingSynchroLists : public MergeMapping, public ::testing::WithParamInterface<ListCase>
{
};

// A list whose documents stand the other way round in the source is reversed, and its entries
// pair with their two positions exchanged; a list of fewer than two documents never is.
TEST_P(MergeMappingSynchroLists, ReversedListsPairTheirEntriesWithExchangedPositions)
{
    const ListCase &param = GetParam();
    const QString html = u"<p id=\"1\">One two three four</p>"_s;
    const auto table = tableFor(html);
    QList<Object *> documents;
    for (int i = 0; i < param.documents; ++i)
        documents.append(textDocument(html));
    Object *list = named(u"SynchroList"_s, u"Transcript"_s);
    list->setToMany(u"documents"_s, documents);
    Object *entry = make(u"SynchroListEntry"_s);
    entry->setToOne(u"synchroList"_s, list);
    const QByteArray first
        = VKTLocatorDataTransformer::recordForLocator(textLocator(*table, 0, 3).get());
    const QByteArray second
        = VKTLocatorDataTransformer::recordForLocator(textLocator(*table, 4, 3).get());
    entry->setValueForKey(u"locator1"_s, first);
    // The second position belongs to the second document, so a list of one document leaves it
    // empty.
    entry->setValueForKey(u"locator2"_s, param.documents == 2 ? second : QByteArray());
    copyToSource();
    Object *sourceList = inSource(list);
    Object *sourceEntry = inSource(entry);
    // With a fresh UUID the entry can be paired by its list and positions alone.
    sourceEntry->setValueForKey(u"uuidData"_s, freshUUID());
    if (param.reverseInSource) {
        // Works on a local list and sets it back as a whole. The entry must be changed along with
        // the order: the target holds positions 0 and 4, the source then 4 and 0, and both still
        // describe the same two places.
        QList<Object *> reversed = sourceList->toMany(u"documents"_s);
        std::reverse(reversed.begin(), reversed.end());
        sourceList->setToMany(u"documents"_s, reversed);
        sourceEntry->setValueForKey(u"locator1"_s, entry->valueForKey(u"locator2"_s));
        sourceEntry->setValueForKey(u"locator2"_s, first);
    }

    ASSERT_TRUE(compare()->isSuccess());
    EXPECT_EQ(action->isReversedSourceSynchroList(sourceList), param.reversed);
    EXPECT_EQ(action->mappedTargetObjectForSourceObject(sourceEntry), entry)
        << "the entry pairs by its positions";
    // A plain comparison of locator1 with locator1 would find 0 against 4 and report both
    // positions as changed. Neither may be reported once the list is known to be reversed.
    EXPECT_TRUE(changesOfType(VKTObjectChangeTypeFirstLocator).empty());
    EXPECT_TRUE(changesOfType(VKTObjectChangeTypeSecondLocator).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeMappingSynchroLists,
                         ::testing::Values(ListCase { "SameOrder", 2, false, false },
                                           ListCase { "ReversedOrder", 2, true, true },
                                           ListCase { "OneDocument", 1, false, false }),
                         [](const auto &info) { return std::string(info.param.name); });

// Every transcript of two documents starts at the same two positions: a transcript each side
// made on its own keeps its entries, which pair only within lists that pair.
TEST_F(MergeMapping, EntriesOfEqualPositionsInTwoTranscriptsStayApart)
{
    const QString html = u"<p id=\"1\">One two three four</p>"_s;
    const auto table = tableFor(html);
    const QList<Object *> documents { textDocument(html), textDocument(html) };
    const QByteArray first
        = VKTLocatorDataTransformer::recordForLocator(textLocator(*table, 0, 3).get());
    const QByteArray second
        = VKTLocatorDataTransformer::recordForLocator(textLocator(*table, 4, 3).get());
    // Makes a transcript with one entry in the given context. The documents passed in must belong
    // to that context too, which is why the source's call looks them up with inSource().
    const auto transcript
        = [&](Platform::ManagedObjectContext *context, const QList<Object *> &of) {
              Object *list = named(u"SynchroList"_s, u"Transcript"_s, context);
              list->setToMany(u"documents"_s, of);
              Object *entry = make(u"SynchroListEntry"_s, context);
              entry->setValueForKey(u"uuidData"_s, freshUUID());
              entry->setToOne(u"synchroList"_s, list);
              entry->setValueForKey(u"locator1"_s, first);
              entry->setValueForKey(u"locator2"_s, second);
              return entry;
          };
    // The documents are copied and so pair, while the transcripts are made afterwards, one on each
    // side. Name, documents and positions agree, but the lists have UUIDs of their own and must
    // stay two lists.
    copyToSource();
    transcript(stores.project(), documents);
    Object *sourceEntry
        = transcript(source.get(), { inSource(documents.at(0)), inSource(documents.at(1)) });

    ASSERT_TRUE(compare()->isSuccess());
    EXPECT_FALSE(action->mappedTargetObjectForSourceObject(sourceEntry));
    // The source's list and entry come in as new. The target's own transcript causes no change, so
    // the list holds these two entries and no more.
    EXPECT_EQ(changeList(),
              (std::vector<ChangeEntry> { { u"SynchroList"_s, 0 }, { u"SynchroListEntry"_s, 0 } }));
}

// The mode of each project and whether the merge is refused. Of the combinations tested, only a
// source in the mode with a target outside it is refused.
struct ModeCase
{
    const char *name;
    bool targetICA;
    bool sourceICA;
    bool refused;
};

class MergeMappingModes : public MergeMapping, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(MergeMappingModes, ASourceInIntercoderAgreementModeNeedsATargetInIt)
{
    copyToSource();
    // Both modes are set after the copy, so that each side gets its own value and not the one
    // copied with the store.
    project->setInIntercoderAgreementMode(GetParam().targetICA);
    action.reset();
    Store::findFirst(*source, u"Project"_s)
        ->setValueForKey(u"allowsDuplicateTagQuotationLinks"_s, GetParam().sourceICA);
    // Gives the comparison something to find. Without the new code, an empty change list after a
    // refusal would look just like two equal projects.
    named(u"Tag"_s, u"New"_s, source.get());

    const VKTActionResultPtr result = compare();
    EXPECT_EQ(result->isFailure(), GetParam().refused);
    if (GetParam().refused) {
        EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 150));
        EXPECT_EQ(result->error().localizedDescription(), u"Unable to merge projects."_s);
        EXPECT_EQ(result->error().localizedRecoverySuggestion(),
                  u"The project you are trying to merge is in Inter-Coder Agreement mode. "
                  "Please enable ICA mode and try again."_s);
        EXPECT_TRUE(action->changes().isEmpty()) << "refused before any comparison";
    } else {
        // The code is the only change, also where the modes differ: a plain source merged into a
        // target in the mode does not report the mode itself.
        EXPECT_EQ(changeList(), (std::vector<ChangeEntry> { { u"Tag"_s, 0 } }));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeMappingModes,
                         ::testing::Values(ModeCase { "IntoPlainTarget", false, true, true },
                                           ModeCase { "IntoAgreementTarget", true, true, false },
                                           ModeCase { "PlainIntoAgreement", true, false, false }),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
