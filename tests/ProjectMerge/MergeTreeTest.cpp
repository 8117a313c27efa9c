// The change tree, its filter and its report. Each tree case edits a store copy of one small
// project and compares the whole tree as indented lines: the branches of colours, kinds and
// word lists, the single-leaf rule, node and timestamp changes one level down, the relations
// left out and the order of kinds. The filter and the report have their exact forms.

#include "MergeFixture.h"

#include "TestSupport/TavrelTest.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QRandomGenerator>

using namespace MergeTest;

namespace {

// Shared project for the tree tests. SetUp builds every object in the fixture's own store and then
// copies the lot to the source store. A test edits only the source copy, so an edit of a copied
// object shows as a change and an object made straight in the source shows as an addition.
class MergeTree : public MergeFixture
{
public:
    void SetUp() override
    {
        // The base fixture is set up first because the helpers called below belong to it.
        MergeFixture::SetUp();
        red = make(u"Color"_s);
        red->setValueForKey(u"name"_s, u"Red"_s);
        code = named(u"Tag"_s, u"Coping"_s);
        other = named(u"Tag"_s, u"Trust"_s);
        memo = named(u"Memo"_s, u"Notes"_s);
        otherMemo = named(u"Memo"_s, u"Ideas"_s);
        document = textDocument(u"<p id=\"1\">One two three</p>"_s);
        network = named(u"Network"_s, u"Map"_s);
        codeNode = node(u"TagNode"_s, network, code);
        memoNode = node(u"MemoNode"_s, network, memo);
        codeGroup = named(u"EntityGroup"_s, u"Core codes"_s);
        // This value decides the heading of the group's changes: a group with 8 is listed under
        // Code Groups, while the one below with 3 is listed under Document Groups.
        codeGroup->setValueForKey(u"itemEntityType"_s, 8);
        documentGroup = named(u"EntityGroup"_s, u"Interviews"_s);
        documentGroup->setValueForKey(u"itemEntityType"_s, 3);
        codingRelation = named(u"Relation"_s, u"codes"_s);
        // A relation with type 3 has no place in the tree: the case that renames it expects no
        // lines at all. The types 1 and 2 set below give the Code Code and the Quotation Quotation
        // headings.
        codingRelation->setValueForKey(u"relationType"_s, 3);
        codeRelation = named(u"Relation"_s, u"is part of"_s);
        codeRelation->setValueForKey(u"relationType"_s, 1);
        quotationRelation = named(u"Relation"_s, u"explains"_s);
        quotationRelation->setValueForKey(u"relationType"_s, 2);
        list = wordList(u"English"_s);
        list->setValueForKey(u"type"_s, 1);
        // The qualified name is needed because the field called word hides the fixture's function
        // of the same name inside this class.
        word = MergeFixture::word(list, u"the"_s);
        // Set before the copy so that both stores agree. The case that sets it to false in the
        // source then has a real difference to report.
        word->setValueForKey(u"enabled"_s, true);
        // Comes last: an object made after this call has no counterpart in the source, so inSource
        // would have nothing to find unless the test copies again.
        copyToSource();
    }
    // Takes an object of the fixture's own store and renames its counterpart in the source. The
    // original keeps its name, which is why the expected titles quote the old one: renaming Trust
    // gives a node titled Changed code "Trust" with the new name only in the leaf below it.
    void rename(Object *target, const QString &name)
    {
        inSource(target)->setValueForKey(u"name"_s, name);
    }
    // Runs the comparison and gives its tree as lines, so all edits must be done before the call.
    QStringList tree()
    {
        // EXPECT rather than ASSERT, since the fatal form returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(compare()->isSuccess());
        return treeLines(action->rootNodes());
    }

    using MergeFixture::inSource;
    using MergeFixture::link;
    using MergeFixture::make;
    using MergeFixture::named;
    using MergeFixture::node;
    using MergeFixture::nodeInSource;
    using MergeFixture::source;

    // These point at the originals, not at the source copies. Pass them through inSource or
    // nodeInSource before editing; rename does that itself.
    Object *red = nullptr, *code = nullptr, *other = nullptr, *memo = nullptr;
    Object *otherMemo = nullptr;
    VKTDocument *document = nullptr;
    Object *network = nullptr, *codeNode = nullptr, *memoNode = nullptr;
    Object *codeGroup = nullptr, *documentGroup = nullptr;
    Object *codingRelation = nullptr, *codeRelation = nullptr, *quotationRelation = nullptr;
    Object *list = nullptr, *word = nullptr;
};

// One row of the table below: an edit and the whole tree it must give.
struct TreeCase
{
    // Used as the suffix of the test's name, so it must be unique in the table and hold only
    // characters that GoogleTest accepts there.
    const char *name;
    // A plain lambda outside the class, so it reaches only public members. The using declarations
    // in MergeTree make the fixture's helpers public for it.
    std::function<void(MergeTree &)> edit;
    // Two spaces of indentation for each level below a root. An empty list means that the
    // comparison succeeds and finds nothing to show.
    QStringList lines;
};

class MergeTreeCases : public MergeTree, public ::testing::WithParamInterface<TreeCase>
{
};

TEST_P(MergeTreeCases, TheEditGivesItsTree)
{
    // The edit works on the stores that SetUp has just built for this case, so cases cannot
    // influence each other through them.
    GetParam().edit(*this);
    EXPECT_EQ(tree(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTreeCases,
    ::testing::Values(
        TreeCase { "NoChanges", [](MergeTree &) {}, {} },
        TreeCase { "DocumentRenamed",
                   [](MergeTree &f) { f.rename(f.document, u"Interview A"_s); },
                   { u"Documents (1)"_s, u"  Changed document (1)\"Interview 1\""_s,
                     u"    Changed name from \"Interview 1\" to \"Interview A\""_s } },
        TreeCase { "OnlyNodesOfAnUnchangedNetwork",
                   [](MergeTree &f) {
                       // Only the two nodes are edited, yet the tree must show them under their
                       // network, and the heading counts that one network, not its two nodes. An x
                       // and a y change both read as a changed position.
                       f.nodeInSource(f.codeNode)->setValueForKey(u"frameX"_s, 5);
                       f.nodeInSource(f.memoNode)->setValueForKey(u"frameY"_s, 5);
                   },
                   { u"Networks (1)"_s, u"  Changed network \"Map\""_s,
                     u"    Changed node for code \"Coping\""_s, u"      Changed position"_s,
                     u"    Changed node for memo \"Notes\""_s, u"      Changed position"_s } },
        TreeCase { "NewNetworkWithItsNodes",
                   [](MergeTree &f) {
                       // Both nodes are new too, but they belong to a new network, so the tree has
                       // the single line for the network and none for them.
                       Object *fresh = f.named(u"Network"_s, u"New map"_s, f.source.get());
                       f.node(u"TagNode"_s, fresh, f.inSource(f.code));
                       f.node(u"MemoNode"_s, fresh, f.inSource(f.memo));
                   },
                   { u"Networks (1)"_s, u"  Added network \"New map\""_s } },
        TreeCase { "NewAndRenamedCodes",
                   [](MergeTree &f) {
                       // One insertion and one rename give a heading count of 2, with the addition
                       // listed first.
                       f.named(u"Tag"_s, u"Hope"_s, f.source.get());
                       f.rename(f.other, u"Trust in others"_s);
                   },
                   { u"Codes (2)"_s, u"  Added code \"Hope\""_s, u"  Changed code \"Trust\""_s,
                     u"    Changed name from \"Trust\" to \"Trust in others\""_s } },
        TreeCase { "RelationsOtherThanCodeAndQuotationOnesAreLeftOut",
                   [](MergeTree &f) { f.rename(f.codingRelation, u"coded by"_s); },
                   {} },
        TreeCase { "QuotationRelationsBeforeCodeRelations",
                   [](MergeTree &f) {
                       // The code relation is edited first and still expected last, so the order
                       // comes from the kind and not from the order of the edits.
                       f.rename(f.codeRelation, u"belongs to"_s);
                       f.rename(f.quotationRelation, u"illustrates"_s);
                   },
                   { u"Quotation Quotation Relations (1)"_s, u"  Changed relation \"explains\""_s,
                     u"    Changed name from \"explains\" to \"illustrates\""_s,
                     u"Code Code Relations (1)"_s, u"  Changed relation \"is part of\""_s,
                     u"    Changed name from \"is part of\" to \"belongs to\""_s } },
        TreeCase { "DocumentGroupsBeforeCodeGroups",
                   [](MergeTree &f) {
                       // Edited in the reverse of the expected order, for the same reason as the
                       // relations above.
                       f.rename(f.codeGroup, u"Central"_s);
                       f.rename(f.documentGroup, u"Talks"_s);
                   },
                   { u"Document Groups (1)"_s, u"  Changed group \"Interviews\""_s,
                     u"    Changed name from \"Interviews\" to \"Talks\""_s, u"Code Groups (1)"_s,
                     u"  Changed group \"Core codes\""_s,
                     u"    Changed name from \"Core codes\" to \"Central\""_s } },
        TreeCase { "CodesBeforeLinksAndMemoLinksBeforeCodeLinks",
                   [](MergeTree &f) {
                       // The links are made before the new code, but the codes must come first in
                       // the tree. Each link's title names both ends, in the order in which they
                       // were passed.
                       f.link(u"TagTagLink"_s, f.inSource(f.code), f.inSource(f.other));
                       f.link(u"MemoMemoLink"_s, f.inSource(f.memo), f.inSource(f.otherMemo));
                       f.named(u"Tag"_s, u"Hope"_s, f.source.get());
                   },
                   { u"Codes (1)"_s, u"  Added code \"Hope\""_s, u"Memo Memo Links (1)"_s,
                     u"  Added link \"Notes\" -> \"Ideas\""_s, u"Code Code Links (1)"_s,
                     u"  Added link \"Coping\" -> \"Trust\""_s } },
        TreeCase { "ColorRenamed",
                   [](MergeTree &f) { f.rename(f.red, u"Crimson"_s); },
                   { u"Colors (1)"_s, u"  Color Red (1)"_s,
                     u"    Changed name from \"Red\" to \"Crimson\""_s } },
        TreeCase { "NewColor",
                   [](MergeTree &f) {
                       // A new colour stands directly under the Colors heading, whereas a changed
                       // one gets a heading of its own with a count, as in the case above.
                       Object *color = f.make(u"Color"_s, f.source.get());
                       color->setValueForKey(u"name"_s, u"Green"_s);
                   },
                   { u"Colors (1)"_s, u"  Added color \"Green\""_s } },
        TreeCase { "OnlyAWordOfAList",
                   [](MergeTree &f) { f.inSource(f.word)->setValueForKey(u"enabled"_s, false); },
                   { u"Stop and Go Lists (1)"_s, u"  Changed stop or go list \"English\""_s,
                     u"    Changed word \"the\""_s, u"      Disabled Word"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MergeTree, TimestampsOfATranscriptStandBelowIt)
{
    const QString html = u"<p id=\"1\">One two three four</p>"_s;
    // Built from the same text as both documents, so the offsets passed to textLocator below refer
    // to that text.
    const auto table = tableFor(html);
    VKTDocument *first = textDocument(html);
    VKTDocument *second = textDocument(html);
    Object *transcript = named(u"SynchroList"_s, u"Session"_s);
    transcript->setToMany(u"documents"_s, { first, second });
    Object *entry = make(u"SynchroListEntry"_s);
    entry->setToOne(u"synchroList"_s, transcript);
    entry->setValueForKey(
        u"locator1"_s,
        VKTLocatorDataTransformer::recordForLocator(textLocator(*table, 0, 3).get()));
    // The transcript and its entry were made after SetUp's copy, so the stores are copied again.
    // Without this, inSource could not reach the entry's counterpart.
    copyToSource();
    // Moves the position from offset 0, the start of "One", to offset 4, the start of "two". Only
    // the source copy changes.
    inSource(entry)->setValueForKey(
        u"locator1"_s,
        VKTLocatorDataTransformer::recordForLocator(textLocator(*table, 4, 3).get()));

    const QStringList lines = tree();
    // Fatal, because the lines below are read by index and a shorter list would be read past its
    // end.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.at(0), u"Transcripts (1)"_s);
    EXPECT_EQ(lines.at(1), u"  Changed transcript \"Session\""_s);
    // Only the start is compared; the rest of this title is left open.
    EXPECT_TRUE(lines.at(2).startsWith(u"    Changed timestamp "_s));
    EXPECT_EQ(lines.at(3), u"      Changed primary position"_s);
}

// Every node of a tree with many kinds of change has a title: the sheet shows each as a row and
// the report as an item.
TEST_F(MergeTree, EveryNodeOfABroadTreeHasATitle)
{
    // The edits touch codes, colours, words, network nodes, links, groups and memos, so that the
    // walk below meets titles built in many different ways.
    rename(code, u"A"_s);
    rename(red, u"B"_s);
    inSource(word)->setValueForKey(u"text"_s, u"a"_s);
    nodeInSource(codeNode)->setValueForKey(u"frameX"_s, 1);
    link(u"TagTagLink"_s, inSource(code), inSource(other));
    inSource(codeGroup)->addToMany(u"includedTags"_s, inSource(code));
    named(u"Memo"_s, u"More"_s, source.get());
    ASSERT_TRUE(compare()->isSuccess());
    int nodes = 0;
    forEachNode(action->rootNodes(), [&nodes](const VKTObjectChangeNode &node, int) {
        ++nodes;
        EXPECT_FALSE(node.title().isEmpty());
        // Holds each node to one of two forms: a heading, with children and no change, or a leaf,
        // with a change and no children. A node with both, or with neither, fails.
        EXPECT_EQ(node.change() == nullptr, !node.children().isEmpty())
            << node.title().toStdString();
    });
    // Guards against an empty or tiny tree, for which the checks in the walk would pass without
    // proving much.
    EXPECT_GT(nodes, 10);
}

TEST_F(MergeTree, TheFilterKeepsPerformedChangesAndTheHeadingsAboveThem)
{
    named(u"Tag"_s, u"Hope"_s, source.get());
    rename(other, u"Trust in others"_s);
    rename(document, u"Interview A"_s);
    ASSERT_TRUE(compare()->isSuccess());
    // Taken before any filtering, as the reference for the case in which everything was performed.
    const QStringList built = treeLines(action->rootNodes());

    // All performed: the same tree.
    action->setPerformedChanges(action->changes());
    QList<VKTObjectChangeNodePtr> kept;
    for (const VKTObjectChangeNodePtr &root : action->rootNodes()) {
        // filterNodes gives null for a root under which nothing survives, so such roots are
        // skipped here.
        if (VKTObjectChangeNodePtr survivor = action->filterNodes(root))
            kept.append(survivor);
    }
    EXPECT_EQ(treeLines(kept), built);

    // Only the insertion: the renames and the headings that held only them go; the counts stay.
    QList<VKTObjectChangePtr> insertions;
    for (const VKTObjectChangePtr &change : action->changes()) {
        if (change->type() == VKTObjectChangeTypeInsertion)
            insertions.append(change);
    }
    // From here the two renames count as not performed, so the Documents root must vanish as a
    // whole and Codes must keep one of its two children.
    action->setPerformedChanges(insertions);
    kept.clear();
    for (const VKTObjectChangeNodePtr &root : action->rootNodes()) {
        if (VKTObjectChangeNodePtr survivor = action->filterNodes(root))
            kept.append(survivor);
    }
    // The heading still says 2 although one child is left: the filter keeps the title as it was
    // built.
    EXPECT_EQ(treeLines(kept), (QStringList { u"Codes (2)"_s, u"  Added code \"Hope\""_s }));
    EXPECT_EQ(action->filterNodes(std::make_shared<VKTObjectChangeNode>()), nullptr)
        << "a heading without children";
}

// Builds a node with a title and children but no change, which is enough for the report tests.
VKTObjectChangeNodePtr reportNode(const QString &title,
                                  const QList<VKTObjectChangeNodePtr> &children = {})
{
    auto node = std::make_shared<VKTObjectChangeNode>();
    node->setTitle(title);
    node->setChildren(children);
    return node;
}

TEST(MergeReport, NoNodesGiveTheEmptyReport)
{
    // With no nodes the body holds no list element at all, not an empty one.
    EXPECT_EQ(VKTObjectChangeNode::generateReportForNodes({}),
              u"<html>\n <body>\n </body>\n</html>\n"_s);
}

TEST(MergeReport, NestedNodesAreNestedListsWithTheirIndentation)
{
    const QList<VKTObjectChangeNodePtr> nodes { reportNode(
        u"Codes (1)"_s,
        { reportNode(u"Changed code \"Trust\""_s,
                     { reportNode(u"Changed name from \"Trust\" to \"Hope\""_s) }) }) };
    // Each level of nesting adds two spaces, one for the list and one for the item, so the items
    // here stand at 3, 5 and 7 spaces. The title shares the line of the opening tag, and the
    // closing tag has its own line even when the item has no children.
    EXPECT_EQ(VKTObjectChangeNode::generateReportForNodes(nodes),
              u"<html>\n"
              " <body>\n"
              "  <ul>\n"
              "   <li>Codes (1)\n"
              "    <ul>\n"
              "     <li>Changed code \"Trust\"\n"
              "      <ul>\n"
              "       <li>Changed name from \"Trust\" to \"Hope\"\n"
              "       </li>\n"
              "      </ul>\n"
              "     </li>\n"
              "    </ul>\n"
              "   </li>\n"
              "  </ul>\n"
              " </body>\n"
              "</html>\n"_s);
}

TEST(MergeReport, TitlesAreDecomposedAndEscaped)
{
    const QString report = VKTObjectChangeNode::generateReportForNodes(
        { reportNode(u"Added code \"R&D <caf\u00E9>\"\u0001"_s) });
    // The accented letter becomes e and U+0301, the control character becomes U+FFFD, and the
    // double quotes stay as they are because they need no escape in element text.
    EXPECT_TRUE(report.contains(u"   <li>Added code \"R&amp;D &lt;cafe\u0301&gt;\"\uFFFD\n"_s))
        << report.toStdString();
}

// The report of a flat list of \a titles as the report's form says, each title normalised whole
// and then escaped.
QString flatReportOf(const QStringList &titles)
{
    // Written out as simply as possible, one code unit at a time, so that it can serve as the
    // reference for the report's own faster way through a title.
    QString expected = u"<html>\n <body>\n  <ul>\n"_s;
    for (const QString &title : titles) {
        // Must come before escaping: U+226E decomposes into a less-than sign and U+0338, and that
        // sign has to be escaped like any other.
        const QString decomposed = title.normalized(QString::NormalizationForm_D);
        expected += u"   <li>"_s;
        for (qsizetype i = 0; i < decomposed.size(); ++i) {
            const QChar c = decomposed[i];
            // A valid pair is copied whole and the index moves past its second half. Any surrogate
            // that reaches the later branches is therefore unpaired.
            if (c.isHighSurrogate() && i + 1 < decomposed.size()
                && decomposed[i + 1].isLowSurrogate()) {
                expected += c;
                expected += decomposed[++i];
            } else if (c == u'&') {
                expected += u"&amp;"_s;
            } else if (c == u'<') {
                expected += u"&lt;"_s;
            } else if (c == u'>') {
                expected += u"&gt;"_s;
            } else if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                       || c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
                // XML 1.0 does not allow these characters even as references, so each is replaced
                // one for one instead of being escaped.
                expected += QChar(QChar::ReplacementCharacter);
            } else {
                expected += c;
            }
        }
        expected += u"\n   </li>\n"_s;
    }
    return expected + u"  </ul>\n </body>\n</html>\n"_s;
}

// The report decomposes a title in pieces; each must come out as the whole title's
// decomposition: combining marks out of order on either side of an accented letter, marks at a
// title's start and end, letters that decompose into a sign and a mark, Hangul, surrogate pairs
// that decompose, lone surrogates, the characters XML cannot carry, and titles that grow by
// several times.
TEST(MergeReport, TitlesComeOutAsTheirWholeDecomposition)
{
    // Reordering is the hard part. U+00E9 followed by U+0323 decomposes to e, U+0301, U+0323, but
    // the mark below has the lower combining class, so the result is e, U+0323, U+0301. A piece
    // that ends after the accented letter would get this wrong. For growth, 40 ampersands become
    // 200 code units, and each U+226E becomes five: four for the escape and one for the mark.
    const QStringList cases {
        u"caf\u00E9 \u00E9\u00E9\u00C5ngstr\u00F6m"_s,
        u"\u00E9\u0323 e\u0301\u0323 \u1E0B\u0323 q\u0307\u0323"_s,
        u"\u0301\u0323start and end\u0323\u0301"_s,
        u"\u0344\u0F73\u0F75 \u0F73\u0F71"_s,
        u"a \u226E b \u226F c \u2260 & <x>"_s,
        u"\uD55C\uAD6D\uC5B4 \u1100\u1161\u11A8"_s,
        u"\U0001D15E\U0001D160 \U0002F800 \U0001F600"_s,
        u"lone "_s + QChar(0xD834) + u" and "_s + QChar(0xDD5E) + QChar(0x0301) + u" "_s
            + QChar(0xD834),
        u"\u0001\u001F\t\r\n\uFFFE\uFFFF\u00E9\uFFFF"_s,
        u"\u212B\u2126\u00C5\u0327 \u1EA5\u0328"_s,
        // Titles that grow most when escaped or decomposed, before a long plain tail.
        QString(40, u'&') + QString(40, u'a'),
        QString(20, QChar(0x226E)) + QString(30, QChar(0x00E9)) + QString(60, u'b'),
        u""_s,
    };
    QList<VKTObjectChangeNodePtr> nodes;
    for (const QString &title : cases)
        nodes.append(reportNode(title));
    // All titles go into one report, so anything carried over from one title to the next would
    // show as well.
    EXPECT_EQ(VKTObjectChangeNode::generateReportForNodes(nodes), flatReportOf(cases));

    // One report with more distinct decomposing characters than any cache of a few thousand:
    // every Hangul syllable, then each again before a combining mark.
    QString syllables;
    // These are 11172 syllables, each of which decomposes into two or three jamo. The upper bound
    // is below 0xFFFF, so the 16-bit counter cannot wrap.
    for (char16_t c = 0xAC00; c <= 0xD7A3; ++c)
        syllables += QChar(c);
    QString marked;
    for (char16_t c = 0xAC00; c <= 0xD7A3; ++c)
        marked += QChar(c) + QChar(0x0301);
    EXPECT_EQ(
        VKTObjectChangeNode::generateReportForNodes({ reportNode(syllables), reportNode(marked) }),
        flatReportOf({ syllables, marked }));

    // Titles drawn from letters, accented letters, combining marks of several classes, signs
    // that decompose and surrogates, so that pieces meet in every order.
    const QList<char16_t> alphabet { u'a',   u'&',   u'<',   0x00E9, 0x00C5, 0x1E0B, 0x0301,
                                     0x0323, 0x0328, 0x0344, 0x0F73, 0x226E, 0xD55C, 0xD834,
                                     0xDD5E, 0x1100, 0x1161, 0x0001, 0xFFFF, 0x212B, u' ' };
    // A fixed seed gives the same titles in every run, so a failure can be repeated.
    QRandomGenerator random(8484);
    QStringList titles;
    // The list still holds the nodes of the fixed cases; titles and nodes must match one to one
    // for the comparison below.
    nodes.clear();
    for (int t = 0; t < 2000; ++t) {
        QString title;
        // The length is drawn once, from 0 to 9. The alphabet holds 0xD834 and 0xDD5E as separate
        // entries, so they turn up alone, reversed, or side by side as the pair U+1D15E, which
        // itself decomposes.
        for (int c = int(random.bounded(10)); c > 0; --c)
            title += QChar(alphabet[int(random.bounded(int(alphabet.size())))]);
        titles << title;
        nodes.append(reportNode(title));
    }
    EXPECT_EQ(VKTObjectChangeNode::generateReportForNodes(nodes), flatReportOf(titles));

    // Plain runs are copied eight code units at a time: every character that is not plain
    // ASCII, at every place of such a block and of the shorter tail, and after a plain letter
    // the marks that join it (out of order).
    const QList<QString> specials { u"&"_s,
                                    u"<"_s,
                                    u">"_s,
                                    u"\u007F"_s,
                                    u"\t"_s,
                                    u"\u0001"_s,
                                    u"\u0080"_s,
                                    u"\u00E9"_s,
                                    u"\u0301"_s,
                                    u"\u0301\u0323"_s,
                                    u"\uFFFF"_s,
                                    u"\U0001D15E"_s,
                                    QString(QChar(0xD834)),
                                    u"\u226E"_s };
    // Both lists start afresh together, so the reference and the report cover the same titles.
    titles.clear();
    nodes.clear();
    for (const QString &special : specials) {
        // Positions 0 to 20 in 24 letters cover every offset within a block of eight and always
        // leave at least four letters after the special. With 14 specials this gives 294 titles.
        for (int at = 0; at <= 20; ++at) {
            QString title = u"abcdefghijklmnopqrstuvwx"_s;
            title.insert(at, special);
            titles << title;
            nodes.append(reportNode(title));
        }
    }
    for (int t = 0; t < 2000; ++t) {
        QString title;
        // About three characters in four are printable ASCII, 0x20 to 0x7E, and the rest come from
        // the alphabet above. Lengths reach 39, so plain runs of more than one block occur between
        // the special characters.
        for (int c = int(random.bounded(40)); c > 0; --c)
            title += random.bounded(4) ? QChar(char16_t(0x20 + random.bounded(0x5F)))
                                       : QChar(alphabet[int(random.bounded(int(alphabet.size())))]);
        titles << title;
        nodes.append(reportNode(title));
    }
    EXPECT_EQ(VKTObjectChangeNode::generateReportForNodes(nodes), flatReportOf(titles));
}

// Titles of any code units, control characters and lone surrogates included.
QList<VKTObjectChangeNodePtr> randomNodes(QRandomGenerator &random, int depth, int &count)
{
    QList<VKTObjectChangeNodePtr> nodes;
    // Up to three children for each node, and none below the fourth level, which ends the
    // recursion. A tree has at most 3 + 9 + 27 + 81 = 120 nodes and may have none.
    const int children = depth > 3 ? 0 : int(random.bounded(4));
    for (int i = 0; i < children; ++i) {
        QString title;
        // Half of the characters are drawn from ASCII so that markup signs and control characters
        // are frequent; the other half can be any 16-bit code unit.
        for (int c = int(random.bounded(12)); c > 0; --c)
            title += QChar(
                char16_t(random.bounded(2) ? random.bounded(0x80) : random.bounded(0x10000)));
        // Counts nodes of all levels, since the same counter is passed down. The caller must start
        // it at zero.
        ++count;
        nodes.append(reportNode(title, randomNodes(random, depth + 1, count)));
    }
    return nodes;
}

// Counts the li elements among a node, its following siblings and everything below them. A null
// node gives 0, which also ends the recursion at nodes without children.
int reportItems(xmlNodePtr node)
{
    int items = 0;
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST "li"))
            ++items;
        items += reportItems(node->children);
    }
    return items;
}

TEST(MergeReport, ReportsOfTitlesOfAnyTextParseWithOneItemPerNode)
{
    QRandomGenerator random(84);
    for (int round = 0; round < 200; ++round) {
        int count = 0;
        // A tree without nodes is a valid round too: the empty report must parse and hold no
        // items.
        const QList<VKTObjectChangeNodePtr> nodes = randomNodes(random, 0, count);
        const QByteArray report = VKTObjectChangeNode::generateReportForNodes(nodes).toUtf8();
        xmlDocPtr document
            = xmlReadMemory(report.constData(), int(report.size()), "report.html", "UTF-8",
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        // No recovery option is passed, so libxml2 returns null for a report that is not well
        // formed; this is the check that every title was escaped. The options above only silence
        // messages and forbid network access. Stopping here leaks nothing, as there is no document
        // to free.
        ASSERT_TRUE(document) << "round " << round;
        // A title that broke out of its item could add or swallow elements and still parse, so the
        // number is compared as well. EXPECT lets the run go on to free the document after a
        // mismatch.
        EXPECT_EQ(reportItems(xmlDocGetRootElement(document)), count) << "round " << round;
        xmlFreeDoc(document);
    }
}

} // namespace
