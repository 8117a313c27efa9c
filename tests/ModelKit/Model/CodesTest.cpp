// Codes. Cases: a smart code with a coding fails on insert and on update, an ordinary one does
// not; the delete guard as one table over who uses the code (nothing, a smart group's tree, a
// nested operand of a smart code, only a saved query) and two smart codes named in quotes, checked
// for the exact suggestion and through a save, and a code deleted in one save with users of it
// (saved queries' terms have no owner, so their cases use a store of version 9, the last that
// keeps such terms);
// smartness following the query term; the sorted link
// views, whose directed list stays the same object until the sorted sequence changes, also when
// only the order does.

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQuery.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/VKTModelErrors.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/Error.h"

using namespace Qt::StringLiterals;

namespace {

class CodeFixture
{
public:
    explicit CodeFixture(const Platform::ObjectModel &projectModel = {})
        : stores(projectModel)
    { }

    // The project model of the last version whose saved queries keep terms without owner.
    static Platform::ObjectModel savedQueriesModel()
    {
        return VKTProjectModel::managedObjectModelWithVersionIdentifier(u"9"_s);
    }

    VKTManagedObjectContext *context() const { return stores.project(); }

    VKTTag *code(const QString &name)
    {
        VKTTag *code = VKTTag::insertInManagedObjectContext(context());
        code->setName(name);
        return code;
    }

    VKTQuotation *quotation()
    {
        if (!m_layer) {
            VKTDocument *document = VKTDocument::insertInManagedObjectContext(context());
            document->setNumberValue(1);
            m_layer = VKTLayer::insertInManagedObjectContext(context());
            m_layer->setDocument(document);
        }
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context());
        quotation->setLayer(m_layer);
        quotation->setNumberValue(++m_quotations);
        return quotation;
    }

    VKTTagQuotationLink *coding(VKTTag *code, VKTQuotation *quotation)
    {
        VKTTagQuotationLink *link = VKTTagQuotationLink::insertInManagedObjectContext(context());
        link->setSource(code);
        link->setTarget(quotation);
        return link;
    }

    // A leaf term standing for \a code.
    VKTQueryTerm *leaf(VKTTag *code)
    {
        VKTQueryTerm *term = VKTQueryTerm::insertInManagedObjectContext(context());
        term->setOperationValue(VKTQueryOperationTag);
        term->setRepresentedTag(code);
        return term;
    }

    // An operation term over \a operands.
    VKTQueryTerm *operation(const QList<VKTQueryTerm *> &operands)
    {
        VKTQueryTerm *term = VKTQueryTerm::insertInManagedObjectContext(context());
        term->setOperationValue(VKTQueryOperationUnion);
        term->setSubTerms(operands);
        return term;
    }

    ModelKitTest::ModelStores stores;

private:
    VKTLayer *m_layer = nullptr;
    quint64 m_quotations = 0;
};

class Codes : public ::testing::Test, public CodeFixture
{
};

class CodesWithSavedQueries : public ::testing::Test, public CodeFixture
{
protected:
    CodesWithSavedQueries()
        : CodeFixture(savedQueriesModel())
    { }
};

TEST_F(Codes, SmartCodeWithCodingsFailsOnInsertAndUpdate)
{
    VKTTag *ordinary = code(u"Ordinary"_s);
    VKTQuotation *quoted = quotation();
    coding(ordinary, quoted);
    VKTTag *smart = code(u"Smart"_s);
    smart->setQueryTerm(leaf(ordinary));
    ASSERT_TRUE(context()->save()); // codings of an ordinary code, a smart one without

    VKTTag *inserted = code(u"New smart"_s);
    inserted->setQueryTerm(leaf(ordinary));
    coding(inserted, quoted);
    Platform::Error error;
    EXPECT_FALSE(inserted->validateForInsert(&error));
    EXPECT_EQ(error.domain(), VKTModelErrorDomain);
    EXPECT_EQ(error.code(), VKTModelErrorSmartEntityDependency);
    EXPECT_EQ(error.localizedDescription(),
              u"Smart code \"New smart\" cannot be linked to quotations"_s);
    EXPECT_FALSE(inserted->validateConsistency(nullptr));
    context()->deleteObject(inserted);
    ASSERT_TRUE(context()->save());

    coding(smart, quoted);
    ASSERT_FALSE(context()->save(&error));
    EXPECT_EQ(error.code(), VKTModelErrorSmartEntityDependency);
    EXPECT_EQ(error.localizedDescription(),
              u"Smart code \"Smart\" cannot be linked to quotations"_s);
}

TEST_F(Codes, SmartnessFollowsTheQueryTerm)
{
    VKTTag *operand = code(u"Operand"_s);
    VKTTag *tag = code(u"Code"_s);
    EXPECT_FALSE(tag->isSmart());
    ModelKitTest::KeyPathRecorder recorder;
    tag->addObserver(&recorder, u"smart"_s, Platform::KeyValueObservingOptionNew, nullptr);
    tag->setQueryTerm(leaf(operand));
    EXPECT_TRUE(tag->isSmart());
    EXPECT_EQ(recorder.paths, QStringList { u"smart"_s });
    tag->removeObserver(&recorder, u"smart"_s);
    EXPECT_EQ(tag->allRepresentingNodes(), tag->nodes());
}

enum class User { None, SmartGroup, NestedInSmartCode, SavedQueryOnly };

struct DeleteCase
{
    const char *name;
    User user;
    const char *suggestion; // null: the deletion is allowed
};

class CodeDeletion : public ::testing::TestWithParam<DeleteCase>, public CodeFixture
{
protected:
    CodeDeletion()
        : CodeFixture(GetParam().user == User::SavedQueryOnly ? savedQueriesModel()
                                                              : Platform::ObjectModel())
    { }
};

TEST_P(CodeDeletion, UsersOfTheCodeAreNamed)
{
    const DeleteCase &c = GetParam();
    VKTTag *used = code(u"Used"_s);
    VKTTag *other = code(u"Other"_s);
    coding(used, quotation()); // links never keep a code
    switch (c.user) {
    case User::None:
        break;
    case User::SmartGroup: {
        VKTEntityGroup *group = VKTEntityGroup::insertInManagedObjectContext(context());
        group->setName(u"Smart group"_s);
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        group->setQueryTerm(leaf(used));
        break;
    }
    case User::NestedInSmartCode:
        code(u"Nested"_s)
            ->setQueryTerm(operation({ leaf(other), operation({ leaf(other), leaf(used) }) }));
        break;
    case User::SavedQueryOnly:
        VKTQuery::insertInManagedObjectContext(context())->setTerm(operation({ leaf(used) }));
        break;
    }
    ASSERT_TRUE(context()->save());

    Platform::Error error;
    const bool allowed = used->validateForDelete(&error);
    ASSERT_EQ(allowed, c.suggestion == nullptr);
    if (allowed)
        return;
    EXPECT_EQ(error.domain(), VKTModelErrorDomain);
    EXPECT_EQ(error.code(), VKTModelErrorSmartEntityDependency);
    EXPECT_EQ(error.localizedDescription(), u"Unable to delete code \"Used\""_s);
    EXPECT_EQ(error.localizedRecoverySuggestion(), QString::fromUtf8(c.suggestion));
    EXPECT_FALSE(used->validateForDelete(nullptr));

    // The save refuses it too and keeps the code.
    context()->deleteObject(used);
    EXPECT_FALSE(context()->save());
    context()->rollback();
    EXPECT_FALSE(used->isDeleted());
}

#define FIRST_LINE                                                                                 \
    "Please remove following smart codes or smart groups to be able to delete this code."

const DeleteCase deleteCases[] = {
    { "Unused", User::None, nullptr },
    { "SmartGroup", User::SmartGroup,
      FIRST_LINE "\nCode is used in following smart groups: Smart group" },
    { "NestedInSmartCode", User::NestedInSmartCode,
      FIRST_LINE "\nCode is used in the following smart codes: \"Nested\"" },
    { "SavedQueryOnly", User::SavedQueryOnly, FIRST_LINE },
};

INSTANTIATE_TEST_SUITE_P(Cases, CodeDeletion, ::testing::ValuesIn(deleteCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Codes, DeletionNamesEverySmartCodeInQuotes)
{
    VKTTag *used = code(u"Used"_s);
    code(u"First smart"_s)->setQueryTerm(leaf(used));
    code(u"Second smart"_s)->setQueryTerm(leaf(used));
    Platform::Error error;
    ASSERT_FALSE(used->validateForDelete(&error));
    const QString prefix = u"" FIRST_LINE "\nCode is used in the following smart codes: "_s;
    const QString suggestion = error.localizedRecoverySuggestion();
    // The two names follow the order the terms are found in.
    EXPECT_TRUE(suggestion == prefix + u"\"First smart\", \"Second smart\""_s
                || suggestion == prefix + u"\"Second smart\", \"First smart\""_s)
        << suggestion.toStdString();
}

TEST_F(CodesWithSavedQueries, CodeDeletedWithItsUsersIsNotHeldBack)
{
    VKTTag *used = code(u"Used"_s);
    VKTTag *smart = code(u"Smart"_s);
    smart->setQueryTerm(operation({ leaf(used) }));
    VKTQuery *query = VKTQuery::insertInManagedObjectContext(context());
    query->setTerm(leaf(used));
    VKTTag *kept = code(u"Kept"_s);
    kept->setQueryTerm(leaf(used));
    ASSERT_TRUE(context()->save());

    // A user deleted in the same save no longer holds the code; one that stays still does.
    context()->deleteObject(smart);
    context()->deleteObject(query);
    context()->deleteObject(used);
    Platform::Error error;
    ASSERT_FALSE(context()->save(&error));
    EXPECT_NE(error.localizedRecoverySuggestion().indexOf(u"\"Kept\""_s), -1)
        << error.localizedRecoverySuggestion().toStdString();
    EXPECT_EQ(error.localizedRecoverySuggestion().indexOf(u"\"Smart\""_s), -1)
        << error.localizedRecoverySuggestion().toStdString();
    context()->deleteObject(kept);
    EXPECT_TRUE(context()->save(&error)) << error.localizedDescription().toStdString();
}

TEST_F(Codes, SortedLinksGoByCreationDate)
{
    VKTTag *tag = code(u"Code"_s);
    VKTTag *other = code(u"Other"_s);
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    QList<VKTTagQuotationLink *> codings;
    for (int i = 0; i < 3; ++i) {
        codings.append(coding(tag, quotation()));
        codings.last()->setCreationDate(base.addSecs(10 - i)); // made in reverse order
    }
    // Codings made in one step share their date: they keep the order they were made in, after
    // the earlier coding of that date.
    QList<VKTTagQuotationLink *> atOnce;
    for (int i = 0; i < 3; ++i) {
        atOnce.append(coding(tag, quotation()));
        atOnce.last()->setCreationDate(base.addSecs(9));
    }
    VKTTagTagLink *fromOther = VKTTagTagLink::insertInManagedObjectContext(context());
    fromOther->setSource(other);
    fromOther->setTarget(tag);
    VKTMemoTagLink *fromMemo = VKTMemoTagLink::insertInManagedObjectContext(context());
    fromMemo->setSource(VKTMemo::insertInManagedObjectContext(context()));
    fromMemo->setTarget(tag);

    EXPECT_EQ(tag->sortedLinksToQuotations(),
              (QList<VKTTagQuotationLink *> { codings[2], codings[1], atOnce[0], atOnce[1],
                                              atOnce[2], codings[0] }));
    EXPECT_EQ(tag->sortedLinksFromTags(), QList<VKTTagTagLink *> { fromOther });
    EXPECT_EQ(tag->sortedLinksFromMemos(), QList<VKTMemoTagLink *> { fromMemo });
    EXPECT_TRUE(tag->sortedLinksToTags().isEmpty());
    EXPECT_EQ(other->sortedLinksToTags(), QList<VKTTagTagLink *> { fromOther });

    const VKTLink::DirectedLinks fromTags = tag->sortedDirectedLinksFromTags();
    ASSERT_EQ(fromTags.size(), 1);
    EXPECT_EQ(fromTags.first()->link(), fromOther);
    EXPECT_FALSE(fromTags.first()->forwardDirection()); // seen from the target
    EXPECT_EQ(fromTags.first()->target(), other);
    EXPECT_EQ(tag->sortedDirectedLinksFromMemos().size(), 1);
}

TEST_F(Codes, DirectedListIsKeptUntilTheSortedSequenceChanges)
{
    VKTTag *tag = code(u"Code"_s);
    EXPECT_TRUE(tag->sortedLinksToQuotations().isEmpty());
    const VKTLink::DirectedLinks none = tag->sortedDirectedLinksToQuotations();
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(tag->sortedDirectedLinksToQuotations().constData(), none.constData());

    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    VKTTagQuotationLink *early = coding(tag, quotation());
    early->setCreationDate(base);
    VKTTagQuotationLink *late = coding(tag, quotation());
    late->setCreationDate(base.addSecs(60));
    const VKTLink::DirectedLinks first = tag->sortedDirectedLinksToQuotations();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first.at(0)->link(), early);
    EXPECT_EQ(tag->sortedDirectedLinksToQuotations().constData(), first.constData());

    // The same links in a new order: a new list in that order, of the same directed links.
    early->setCreationDate(base.addSecs(120));
    const VKTLink::DirectedLinks flipped = tag->sortedDirectedLinksToQuotations();
    EXPECT_NE(flipped.constData(), first.constData());
    EXPECT_EQ(flipped, (VKTLink::DirectedLinks { first.at(1), first.at(0) }));
    EXPECT_EQ(tag->sortedDirectedLinksToQuotations().constData(), flipped.constData());
}

} // namespace
