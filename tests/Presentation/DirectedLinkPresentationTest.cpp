// Links seen from one end: the title table over link type and direction (the relation only for
// code-code and quotation-quotation links, in reading order; the number prefix only for
// quotations, with or without a quotation number), a missing relation, the creating user's
// suffix, and which parts of the attributed name are dimmed.

#include "PresentationFixture.h"

#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Presentation/VKTDirectedLink+VKTView.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Public, so that the cases of the table can make their links.
class DirectedLinkPresentation : public PresentationTest::PresentationFixture
{
public:
    using PresentationFixture::code;

    void SetUp() override
    {
        // The base fixture goes first because the document and quotations below are inserted into
        // the project it sets up.
        PresentationFixture::SetUp();
        // Document 12 with quotations 3 and 4 gives the prefixes "12:3" and "12:4". The names
        // differ from each other, so a title shows which end of the link it was read from.
        interview = document(12, u"Interview"_s);
        first = quotation(interview, 3);
        first->setName(u"first"_s);
        second = quotation(interview, 4);
        second->setName(u"second"_s);
    }

    VKTRelation *relation(const QString &name)
    {
        auto *relation = VKTRelation::insertInManagedObjectContext(project());
        relation->setName(name);
        return relation;
    }

    // Makes a stored link of the given class from source to target. Which end a title shows is not
    // decided here but by the direction passed to VKTDirectedLink.
    template<class Link, class Source, class Target>
    Link *link(Source *source, Target *target, VKTRelation *relation = nullptr)
    {
        auto *link = Link::insertInManagedObjectContext(project());
        link->setSource(source);
        link->setTarget(target);
        // Without a relation the setter isn't called at all, so the link stays as inserted. The
        // table uses this for its missing relation.
        if (relation)
            link->setRelation(relation);
        return link;
    }

    VKTMemo *memo(const QString &name)
    {
        auto *memo = VKTMemo::insertInManagedObjectContext(project());
        memo->setName(name);
        return memo;
    }

    VKTDocument *interview = nullptr;
    VKTQuotation *first = nullptr;
    VKTQuotation *second = nullptr;
};

struct DirectedTitleCase
{
    const char *name;
    // The table is built during static initialisation, before any fixture or project exists. A row
    // therefore holds a function that makes the link later, inside the running test, and not the
    // link itself.
    std::function<VKTLink *(DirectedLinkPresentation &)> make;
    // True reads the link from its source and shows the target; false reads it from its target and
    // shows the source.
    bool forward;
    const char *title;
};

class DirectedLinkTitles : public DirectedLinkPresentation,
                           public ::testing::WithParamInterface<DirectedTitleCase>
{
};

TEST_P(DirectedLinkTitles, ReadInOrder)
{
    // The link is made after SetUp() has run, so the function can use the fixture's quotations and
    // change them for its own row.
    VKTLink *stored = GetParam().make(*this);
    const VKTDirectedLink directed(stored, GetParam().forward);
    // The plain title and the text of the attributed name are compared with the same string, so
    // the two can't drift apart.
    EXPECT_EQ(VKTDirectedLinkView::title(directed), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(VKTDirectedLinkView::attributedName(directed).string(),
              QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectedLinkTitles,
    ::testing::Values(
        DirectedTitleCase { "QuotationsForward",
                            [](DirectedLinkPresentation &t) -> VKTLink * {
                                // Read forward, the relation comes first and then the target:
                                // "explains", "12:4", "second".
                                return t.link<VKTQuotationQuotationLink>(t.first, t.second,
                                                                         t.relation(u"explains"_s));
                            },
                            true, "explains 12:4 second" },
        DirectedTitleCase { "QuotationsBackward",
                            [](DirectedLinkPresentation &t) -> VKTLink * {
                                // The same link read backward puts the source first and the
                                // relation last, so the words keep the order of the sentence
                                // "first explains second".
                                return t.link<VKTQuotationQuotationLink>(t.first, t.second,
                                                                         t.relation(u"explains"_s));
                            },
                            false, "12:3 first explains" },
        DirectedTitleCase { "CodesForwardWithoutRelation",
                            [](DirectedLinkPresentation &t) -> VKTLink * {
                                // With no relation its text is empty but the separating space
                                // stays, hence the leading space in the expected title.
                                return t.link<VKTTagTagLink>(t.code(u"Anger"_s),
                                                             t.code(u"Grief"_s));
                            },
                            true, " Grief" },
        DirectedTitleCase { "CodesBackward",
                            [](DirectedLinkPresentation &t) -> VKTLink * {
                                // Codes have no number, so the backward title is just the source's
                                // name followed by the relation.
                                return t.link<VKTTagTagLink>(t.code(u"Anger"_s), t.code(u"Grief"_s),
                                                             t.relation(u"causes"_s));
                            },
                            false, "Anger causes" },
        DirectedTitleCase { "CodingSeenFromTheCodeHasNoRelation",
                            [](DirectedLinkPresentation &t) -> VKTLink * {
                                // A relation is set on purpose, to show that a link between a code
                                // and a quotation leaves it out. The quotation still gets its
                                // number.
                                return t.link<VKTTagQuotationLink>(t.code(u"Anger"_s), t.first,
                                                                   t.relation(u"codes"_s));
                            },
                            true, "12:3 first" },
        DirectedTitleCase { "QuotationWithoutNumber",
                            [](DirectedLinkPresentation &t) -> VKTLink * {
                                // A null variant removes the number. The prefix then shrinks to
                                // the document's "12", without a colon. SetUp() makes new
                                // quotations for each test, so other rows don't see the change.
                                t.first->setNumber(QVariant());
                                return t.link<VKTTagQuotationLink>(t.code(u"Anger"_s), t.first);
                            },
                            true, "12 first" },
        DirectedTitleCase { "MemosShowTheName",
                            [](DirectedLinkPresentation &t) -> VKTLink * {
                                // The relation "about" is set here too and must not appear: the
                                // memo's name stands alone.
                                return t.link<VKTMemoMemoLink>(t.memo(u"Method"_s),
                                                               t.memo(u"Theory"_s),
                                                               t.relation(u"about"_s));
                            },
                            true, "Theory" }),
    [](const ::testing::TestParamInfo<DirectedTitleCase> &info) { return info.param.name; });

TEST_F(DirectedLinkPresentation, CreatingUserInParentheses)
{
    auto *stored = link<VKTTagTagLink>(code(u"Anger"_s), code(u"Grief"_s), relation(u"causes"_s));
    auto *anna = VKTUser::insertInManagedObjectContext(project());
    anna->setName(u"Anna"_s);
    // The user is set on the link itself, not on either code, and follows the directed title after
    // a space.
    stored->setCreatingUser(anna);
    EXPECT_EQ(VKTDirectedLinkView::titleWithCreatingUser(VKTDirectedLink(stored, true)),
              u"causes Grief (Anna)"_s);
}

TEST_F(DirectedLinkPresentation, NumbersAndRelationAreDimmed)
{
    auto *stored = link<VKTQuotationQuotationLink>(first, second, relation(u"explains"_s));
    // Reading backward puts the number at the start and the relation at the end, with the name
    // between them, so one string covers both dimmed parts.
    const Platform::AttributedString name
        = VKTDirectedLinkView::attributedName(VKTDirectedLink(stored, false));
    // The positions below hold for exactly this text: the number at 0 to 3, the name at 5 to 9, a
    // space at 10 and the relation from 11.
    ASSERT_EQ(name.string(), u"12:3 first explains"_s);
    QColor dimmed = VKTInterfaceColor::text();
    // The expected colour is the text colour with its alpha lowered to 0.6, so it follows the text
    // colour if that changes.
    dimmed.setAlphaF(0.6f);
    const auto colourAt = [&name](qint64 index) {
        return name.attribute(Platform::ForegroundColorAttributeName, index).value<QColor>();
    };
    EXPECT_EQ(colourAt(0), dimmed);
    EXPECT_EQ(colourAt(5), VKTInterfaceColor::text());
    // The space before the relation keeps the normal colour; dimming begins with the relation's
    // first letter.
    EXPECT_EQ(colourAt(10), VKTInterfaceColor::text());
    EXPECT_EQ(colourAt(11), dimmed);
}

} // namespace
