// Media and memo-code links. A medium must have a document or a successor whether or not
// extended validations are on, and its error joins the others of the save; its content-handle
// UUID follows the stored data and its data source identifier is never stored. A memo-code link
// takes only memo-code relations, and a second link between the same memo and code fails only
// with extended validations.

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

namespace {

// Saves small object graphs in a project store and compares the errors that come back with
// expected codes. Two tables drive the media and the memo-code link cases, while the plain Media
// tests cover updates, direct validation, observation and rereading. modelCodesOf is the common
// end of the failing saves: it turns an error, single or combined, into a flat list of codes. Each
// test gets its own ModelStores through its fixture, so objects and the validation setting do not
// carry over from case to case.
QList<qint64> modelCodesOf(const Platform::Error &error)
{
    QList<qint64> codes;
    // A single failure arrives as itself, several arrive wrapped in one error with the
    // multiple-errors code. Putting the single one in a list lets one loop serve both.
    const QList<Platform::Error> errors = error.code() == Platform::ValidationMultipleErrorsError
        ? error.detailedErrors()
        : QList<Platform::Error> { error };
    for (const Platform::Error &each : errors) {
        // Codes mean something only within their domain, so the domain is checked too. The
        // expectation does not stop the loop, and the code is still listed after a mismatch.
        EXPECT_EQ(each.domain(), VKTModelErrorDomain) << each.debugDescription().toStdString();
        codes.append(each.code());
    }
    return codes;
}

enum class MediumShape { Alone, WithDocument, WithSuccessor };

struct MediumCase
{
    const char *name;
    MediumShape shape;
    bool extendedValidations;
    bool saves;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const MediumCase &c, std::ostream *os)
{
    *os << c.name;
}

class MediumConsistency : public ::testing::TestWithParam<MediumCase>
{
protected:
    ModelKitTest::ModelStores stores;
};

TEST_P(MediumConsistency, NeedsADocumentOrASuccessor)
{
    const MediumCase &c = GetParam();
    Platform::ManagedObjectContext *context = stores.project();
    // Set before anything is inserted, so the whole case runs under one setting.
    VKTModel::setUseExtendedValidations(context, c.extendedValidations);
    VKTMedium *medium = VKTMedium::insertInManagedObjectContext(context);
    if (c.shape == MediumShape::WithDocument) {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(1);
        document->setMedium(medium);
    } else if (c.shape == MediumShape::WithSuccessor) {
        // The link is made from the other side: naming the medium as predecessor is what gives it
        // a successor.
        VKTMedium *successor = VKTMedium::insertInManagedObjectContext(context);
        successor->setPredecessor(medium);
        // The successor is a new medium validated in the same save and has no successor of its
        // own. Without this document it would fail the very rule under test.
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(1);
        document->setMedium(successor);
    }
    Platform::Error error;
    EXPECT_EQ(context->save(&error), c.saves) << error.debugDescription().toStdString();
    // Comparing the whole list also proves that no second error came along: a lone medium must
    // give exactly one code.
    if (!c.saves)
        EXPECT_EQ(modelCodesOf(error), QList<qint64> { VKTModelErrorInvalidRelationship });
}

// The failing shape runs under both settings, since the rule must not depend on them; the two
// passing shapes run with extended validations on.
const MediumCase mediumCases[] = {
    { "AloneFails", MediumShape::Alone, true, false },
    { "AloneFailsWithoutExtendedValidations", MediumShape::Alone, false, false },
    { "WithDocument", MediumShape::WithDocument, true, true },
    { "WithSuccessor", MediumShape::WithSuccessor, true, true },
};

// The case name becomes part of the test name, so names must be unique and hold only characters
// GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, MediumConsistency, ::testing::ValuesIn(mediumCases),
                         [](const auto &info) { return std::string(info.param.name); });

class Media : public ::testing::Test
{
protected:
    ModelKitTest::ModelStores stores;
};

TEST_F(Media, UpdateFailsOnceTheLastDocumentLeaves)
{
    Platform::ManagedObjectContext *context = stores.project();
    VKTMedium *medium = VKTMedium::insertInManagedObjectContext(context);
    VKTDocument *document = VKTDocument::insertInManagedObjectContext(context);
    document->setNumberValue(1);
    document->setMedium(medium);
    // The medium has to be stored first, so that the next save validates a change to an existing
    // object and not an insertion.
    ASSERT_TRUE(context->save());
    // Clearing the document's side empties the medium's documents; the medium itself is not
    // touched by a setter.
    document->setMedium(nullptr);
    Platform::Error error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_TRUE(modelCodesOf(error).contains(VKTModelErrorInvalidRelationship));
    // Other codes may stand beside this one, so the list is not compared whole, but the medium may
    // report its own failure just once.
    EXPECT_EQ(modelCodesOf(error).count(VKTModelErrorInvalidRelationship), 1);
}

TEST_F(Media, ConsistencyJoinsTheErrorItIsGiven)
{
    VKTMedium *medium = VKTMedium::insertInManagedObjectContext(stores.project());
    // A caller that wants only the verdict may pass null; the result must still be false.
    EXPECT_FALSE(medium->validateConsistency(nullptr));
    // The error is both input and output: it enters holding one failure and leaves as a combined
    // error with two, the given one and the medium's own.
    Platform::Error error = VKTModelErrors::invalidRelationType();
    EXPECT_FALSE(medium->validateConsistency(&error));
    EXPECT_EQ(error.code(), Platform::ValidationMultipleErrorsError);
    QStringList descriptions;
    for (const Platform::Error &each : error.detailedErrors())
        descriptions.append(each.localizedDescription());
    EXPECT_EQ(descriptions.size(), 2);
    // Looked up by content, so the order of the two errors is left open.
    EXPECT_TRUE(
        descriptions.contains(u"Medium must have at least one document or one successor."_s));
}

TEST_F(Media, ContentHandleUUIDFollowsItsData)
{
    VKTMedium *medium = VKTMedium::insertInManagedObjectContext(stores.project());
    EXPECT_TRUE(medium->contentHandleUUID().isNull());
    ModelKitTest::KeyPathRecorder recorder;
    // The UUID is computed from the stored data, so its observers must hear of a change made to
    // that data.
    medium->addObserver(&recorder, u"contentHandleUUID"_s, Platform::KeyValueObservingOptionNew,
                        nullptr);
    const QUuid uuid = QUuid::createUuid();
    medium->setContentHandleUUID(uuid);
    EXPECT_EQ(medium->contentHandleUUIDData(), uuid.toRfc4122());
    EXPECT_EQ(medium->contentHandleUUID(), uuid);
    // A null UUID must clear the data. Its toRfc4122() would be sixteen zero bytes, which is not a
    // null array, so a plain conversion would fail the next check.
    medium->setContentHandleUUID({});
    EXPECT_TRUE(medium->contentHandleUUIDData().isNull());
    // One notification for setting the UUID and one for clearing it.
    EXPECT_EQ(recorder.paths.size(), 2);
    // The recorder is a local that dies before the fixture's stores, so it must be taken off the
    // medium first.
    medium->removeObserver(&recorder, u"contentHandleUUID"_s);
}

TEST_F(Media, DataSourceIDIsNotStored)
{
    Platform::ManagedObjectContext *context = stores.project();
    VKTMedium *medium = VKTMedium::insertInManagedObjectContext(context);
    // The medium needs a document, or the save below would be refused before anything could be
    // reread.
    VKTDocument *document = VKTDocument::insertInManagedObjectContext(context);
    document->setNumberValue(1);
    document->setMedium(medium);
    medium->setDataSourceID(u"source-7"_s);
    EXPECT_EQ(medium->dataSourceID(), u"source-7"_s);
    ASSERT_TRUE(context->save());
    // Fetched before reopening, because the identifier is what leads back to the medium in the new
    // context.
    const Platform::ObjectID id = medium->objectID();
    stores.reopen();
    auto *reread = dynamic_cast<VKTMedium *>(stores.project()->existingObjectWithID(id));
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->dataSourceID().isNull());
}

struct MemoCodeCase
{
    const char *name;
    bool extendedValidations;
    bool secondLink;
    qint64 relationType; // 0: no relation
    QList<qint64> codes; // empty: the save passes
};

void PrintTo(const MemoCodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class MemoCodeLinks : public ::testing::TestWithParam<MemoCodeCase>
{
protected:
    ModelKitTest::ModelStores stores;
};

TEST_P(MemoCodeLinks, Validate)
{
    const MemoCodeCase &c = GetParam();
    Platform::ManagedObjectContext *context = stores.project();
    VKTModel::setUseExtendedValidations(context, c.extendedValidations);
    VKTMemo *memo = VKTMemo::insertInManagedObjectContext(context);
    memo->setName(u"Memo"_s);
    VKTTag *tag = VKTTag::insertInManagedObjectContext(context);
    tag->setName(u"Code"_s);
    // Stays null for type 0 and is then passed to setRelation as it is, which is the case of a
    // link without a relation.
    VKTRelation *relation = nullptr;
    if (c.relationType != 0) {
        relation = VKTRelation::insertInManagedObjectContext(context);
        relation->setRelationTypeValue(quint64(c.relationType));
    }
    // With secondLink set, both links share memo, code and relation and are new in the same save.
    for (int i = 0; i < (c.secondLink ? 2 : 1); ++i) {
        VKTMemoTagLink *link = VKTMemoTagLink::insertInManagedObjectContext(context);
        link->setSource(memo);
        link->setTarget(tag);
        link->setRelation(relation);
    }
    Platform::Error error;
    EXPECT_EQ(context->save(&error), c.codes.isEmpty()) << error.debugDescription().toStdString();
    if (c.codes.isEmpty())
        return;
    // Two new duplicates each report the clash, hence two equal codes in the table. If the first
    // link were already saved, one error would come back, as SecondMemoCodeLink in the memo tests
    // shows.
    EXPECT_EQ(modelCodesOf(error), c.codes);
    if (c.codes.first() == VKTModelErrorLinkNotUnique) {
        // The text is built from the names set above, \"Memo\" and \"Code\". Reading
        // detailedErrors() works here because this case yields two errors and so a combined one.
        EXPECT_EQ(error.detailedErrors().first().localizedDescription(),
                  u"Memo-Code Link \"Memo -> Code\" is not unique"_s);
    }
}

// The wrong relation type is tried with extended validations off, which shows that this check does
// not wait for them, unlike the one for uniqueness.
const MemoCodeCase memoCodeCases[] = {
    { "OneLink", true, false, 0, {} },
    { "MemoCodeRelation", true, false, VKTRelationTypeMemoTag, {} },
    { "CodeCodeRelationFails",
      false,
      false,
      VKTRelationTypeTagTag,
      { VKTModelErrorInvalidRelationship } },
    { "SecondLinkFailsWithExtendedValidations",
      true,
      true,
      0,
      { VKTModelErrorLinkNotUnique, VKTModelErrorLinkNotUnique } },
    { "SecondLinkPassesWithoutExtendedValidations", false, true, 0, {} },
};

INSTANTIATE_TEST_SUITE_P(Cases, MemoCodeLinks, ::testing::ValuesIn(memoCodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
