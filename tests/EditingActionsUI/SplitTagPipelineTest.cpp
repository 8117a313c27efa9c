// Splitting a code through the pipeline: names the name rule takes for one code (the split code
// itself or another), reused codes, copied comments, deleting or trimming the split code, and a
// split code gone before the run.

#include "EditingActions/VKTSplitTagAction.h"

#include "LinkFixture.h"

#include "ModelKit/Model/VKTComment.h"

using namespace LinkTest;

namespace {

// Starts each test with "Anger" (codes[0]) coding all the fixture's quotations and carrying one
// comment, so that lost codings and copied comments both show.
class SplittingCodes : public Links
{
protected:
    void SetUp() override
    {
        Links::SetUp();
        for (VKTQuotation *quotation : quotations)
            coding(codes[0], quotation);
        stored([&](Platform::ManagedObjectContext *c) {
            auto *note = VKTComment::insertInManagedObjectContext(c);
            note->setPlainText(u"about anger"_s);
            note->setName(u"Note"_s);
            codes[0]->commentsSet().add(note);
        });
    }
    using Map = QMap<QString, QList<VKTQuotation *>>;
    // The quotations of a code in the order of their numbers. Lists are compared element by
    // element, so without the sort a check would depend on the order in which the links come.
    static QList<VKTQuotation *> codedBy(const VKTTag *code)
    {
        QList<VKTQuotation *> list;
        for (VKTTagQuotationLink *c : code->linksToQuotations())
            list.append(c->target());
        std::sort(list.begin(), list.end(), [](VKTQuotation *a, VKTQuotation *b) {
            return a->numberValue() < b->numberValue();
        });
        return list;
    }
    // Matches the exact spelling, unlike the action's name rule, so it also shows which spelling a
    // new code was given. Null if there is no such code.
    VKTTag *codeNamed(const QString &name) const
    {
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*projectContext(), VKTTag::entityName())) {
            auto *code = dynamic_cast<VKTTag *>(object);
            if (code->name() == name)
                return code;
        }
        return nullptr;
    }
};

// "anger" beside "Anger" is the split code's own subset too; "Rage" and "rage" are one new code
// coding the quotations of both entries, with a copy of the split code's comment.
TEST_F(SplittingCodes, NamesOfOneCodeShareIt)
{
    // QMap orders its keys by character code, capitals first: "Anger", "Rage", "anger", "rage ".
    // The entries for one code are therefore not neighbours, and "Rage" comes before "rage ",
    // which is the spelling the new code ends up with.
    const Map map { { u"Anger"_s, { quotations[0] } },
                    { u"anger"_s, { quotations[2] } },
                    { u"Rage"_s, { quotations[1], quotations[2] } },
                    { u"rage "_s, { quotations[0] } } };

    // Of the three flags, the first deletes the split code and the last copies its comments to the
    // codes it is split into.
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTSplitTagAction>(codes[0], map, false, false, true));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    // The split code keeps the first quotation through "Anger" and the third through "anger". The
    // second is listed under neither and is lost to it.
    EXPECT_EQ(codedBy(codes[0]), (QList { quotations[0], quotations[2] }));
    VKTTag *rage = codeNamed(u"Rage"_s);
    ASSERT_TRUE(rage);
    // Four entries add one code to the fixture's three.
    EXPECT_EQ(tags(), 4);
    EXPECT_EQ(codedBy(rage), quotations);
    ASSERT_EQ(rage->comments().size(), 1);
    EXPECT_EQ(rage->comments().first()->plainText(), u"about anger"_s);
    EXPECT_EQ(rage->comments().first()->name(), u"Note"_s);
    // The comment was copied, not moved.
    EXPECT_EQ(codes[0]->comments().size(), 1);
    EXPECT_EQ(undoName(), u"Split Code"_s);
    expectSaves();
}

// "anger" is the split code by the name rule: a quotation listed under it that the split code
// does not code yet becomes one of its codings, like the quotations of any reused code.
TEST_F(SplittingCodes, AnotherSpellingOfTheOwnNameCodesItsQuotations)
{
    // A quotation that no code has yet. It lies in the same layer as the others, and its number 4
    // puts it last in codedBy().
    VKTQuotation *fourth = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        fourth = VKTQuotation::insertInManagedObjectContext(c);
        fourth->setLayer(quotations[0]->layer());
        fourth->setNumberValue(4);
        fourth->setName(u"Q4"_s);
    });

    const VKTActionResultPtr result = perform(std::make_shared<VKTSplitTagAction>(
        codes[0], Map { { u"Anger"_s, { quotations[0] } }, { u"anger"_s, { fourth } } }, false,
        false, false));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    // One run both trims and adds: the second and third quotations go, the first stays and the
    // fourth is new.
    EXPECT_EQ(codedBy(codes[0]), (QList { quotations[0], fourth }));
    EXPECT_EQ(tags(), 3);
    expectSaves();
}

TEST_F(SplittingCodes, AReusedCodeWithACommentGetsNoCopy)
{
    // Copying is switched on in the run below, so it is this comment that keeps the split code's
    // own from being added.
    stored([&](Platform::ManagedObjectContext *c) {
        auto *own = VKTComment::insertInManagedObjectContext(c);
        own->setPlainText(u"joy's own"_s);
        codes[1]->commentsSet().add(own);
    });

    ASSERT_TRUE(perform(std::make_shared<VKTSplitTagAction>(
                            codes[0], Map { { u"JOY"_s, { quotations[1] } } }, false, false, true))
                    ->isSuccess());

    // The entry is spelled "JOY", but the code that is reused keeps its stored name.
    EXPECT_EQ(codes[1]->name(), u"Joy"_s);
    EXPECT_EQ(codedBy(codes[1]), QList { quotations[1] });
    ASSERT_EQ(codes[1]->comments().size(), 1);
    EXPECT_EQ(codes[1]->comments().first()->plainText(), u"joy's own"_s);
    EXPECT_TRUE(codedBy(codes[0]).isEmpty()) << "no entry of its own: it loses every coding";
    EXPECT_TRUE(codeNamed(u"Anger"_s));
    expectSaves();
}

TEST_F(SplittingCodes, DeletingTheSplitCodeKeepsTheNewCodings)
{
    ASSERT_TRUE(perform(std::make_shared<VKTSplitTagAction>(
                            codes[0], Map { { u"Rage"_s, quotations } }, true, false, false))
                    ->isSuccess());

    EXPECT_FALSE(codeNamed(u"Anger"_s));
    // The new code must hold all three quotations although the code they came from is deleted in
    // the same run. The quotations themselves stay too.
    EXPECT_EQ(codedBy(codeNamed(u"Rage"_s)), quotations);
    // The split code had a comment, but copying is off in this run.
    EXPECT_TRUE(codeNamed(u"Rage"_s)->comments().isEmpty());
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    expectSaves();
}

TEST_F(SplittingCodes, OnlyTheOwnNameTrimsTheSplitCode)
{
    // No other name is given, so no code is made; the split code is cut down from three quotations
    // to the one listed.
    ASSERT_TRUE(
        perform(std::make_shared<VKTSplitTagAction>(
                    codes[0], Map { { u"Anger"_s, { quotations[1] } } }, false, false, true))
            ->isSuccess());

    EXPECT_EQ(tags(), 3);
    EXPECT_EQ(codedBy(codes[0]), QList { quotations[1] });
    EXPECT_EQ(count(VKTQuotation::entityName()), 3) << "orphans kept by a headless run";
    expectSaves();
}

TEST_F(SplittingCodes, ASplitCodeGoneIsUnchangedAndANameOfNothingFails)
{
    // A zero-width space and a blank leave nothing to name a code with. The whole run fails and
    // the split code keeps its codings.
    const auto blank = std::make_shared<VKTSplitTagAction>(
        codes[0], Map { { u"\u200B "_s, { quotations[0] } } }, false, false, false);
    EXPECT_TRUE(perform(blank)->isFailure());
    EXPECT_EQ(codedBy(codes[0]), quotations);

    // The action is made while the code still exists and runs after it is dropped. Two codes
    // remain of three, so "Rage" was not created on the way.
    const auto split = std::make_shared<VKTSplitTagAction>(
        codes[0], Map { { u"Rage"_s, { quotations[0] } } }, true, false, false);
    drop(codes[0]);
    EXPECT_TRUE(perform(split)->isUnchanged());
    EXPECT_EQ(tags(), 2);
}

} // namespace
