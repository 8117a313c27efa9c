// The report option tree without a store: the lists each entity type offers, their depth, the
// grouping list, templates, ticking, the information sets read from the tree and the copies a
// preview reads.

#include "ReportOptionLookup.h"

#include "Exports/Reports/VKTReportOptionTree.h"
#include "Exports/VKTReportInfo.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;
using namespace ReportTest;

namespace {

// "Title" for an option, "Title*" when it is active, "Title (r)" for a related list.
QString described(const OptionPointer &option)
{
    QString text = option->title();
    if (const auto *related = dynamic_cast<VKTEntityReportOption *>(option.get()))
        text += u" (%1)"_s.arg(related->relationship());
    return option->isActive() ? text + u"*"_s : text;
}

QStringList described(const QList<OptionPointer> &options)
{
    QStringList texts;
    for (const OptionPointer &option : options)
        texts.append(described(option));
    return texts;
}

} // namespace

// The top list of each entity type, in order, the defaults ticked; every option made enabled,
// the root option neither enabled nor changeable and titled with the plural.
TEST(ReportOptionTree, TopListPerEntityType)
{
    const struct
    {
        VKTResultType type;
        QString root;
        QStringList options;
    } rows[] = {
        { documents,
          u"Documents"_s,
          { u"Type of content*"_s, u"Creating & Modifying User"_s, u"Quotations (2)"_s,
            u"Codes (3)"_s, u"Groups (8)"_s, u"Content"_s, u"Comments"_s } },
        { quotations,
          u"Quotations"_s,
          { u"Type of content"_s, u"Creating & Modifying User"_s, u"In Document (1)"_s,
            u"Coding (7)"_s, u"Hyperlinks (5)"_s, u"Linked Memos (6)"_s, u"Content*"_s,
            u"Comments"_s } },
        { memos,
          u"Memos"_s,
          { u"Creating & Modifying User"_s, u"Groups (8)"_s, u"Linked Codes (7)"_s,
            u"Linked Quotations (5)"_s, u"Linked Memos (6)"_s, u"Content"_s, u"Comments*"_s } },
        { codes,
          u"Codes"_s,
          { u"Creating & Modifying User"_s, u"Used In Documents (1)"_s, u"Groups (8)"_s,
            u"Linked Codes (7)"_s, u"Quotations (5)"_s, u"Linked Memos (6)"_s, u"Comments*"_s } },
        { networks,
          u"Networks"_s,
          { u"Creating & Modifying User"_s, u"Groups (8)"_s, u"Comments"_s } },
        { codeGroups,
          u"Code groups"_s,
          { u"Creating & Modifying User"_s, u"Members (9)"_s, u"Comments"_s } },
        { users, u"Users"_s, { u"Comments"_s } },
        { projects, u"Projects"_s, { u"Creating & Modifying User"_s, u"Comments"_s } },
        { codeLinks, u"Code code links"_s, { u"Creating & Modifying User"_s, u"Comments"_s } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.root.toStdString());
        const VKTReportOptionTree tree(row.type);
        const auto &root = tree.entityOption();
        EXPECT_EQ(root->title(), row.root);
        EXPECT_TRUE(root->isActive());
        EXPECT_FALSE(root->isEnabled());
        EXPECT_EQ(root->relationship(), 0u);
        EXPECT_EQ(described(root->options()), row.options);
        for (const OptionPointer &option : root->options())
            EXPECT_TRUE(option->isEnabled());
        EXPECT_EQ(tree.rootOptions(), QList<OptionPointer> { root });
    }
}

// Three levels of related lists below the reported entities, the defaults ticked only at the
// top; the lists of a depth-2 list's related options and every list at depth 3 are empty.
TEST(ReportOptionTree, ThreeLevelsOfRelatedLists)
{
    const VKTReportOptionTree tree(documents);
    const OptionPointer level1 = optionTitled(tree.entityOption()->options(), u"Quotations"_s);
    EXPECT_EQ(described(level1->options()),
              (QStringList { u"Type of content"_s, u"Creating & Modifying User"_s,
                             u"In Document (1)"_s, u"Coding (7)"_s, u"Hyperlinks (5)"_s,
                             u"Linked Memos (6)"_s, u"Content"_s, u"Comments"_s }));
    const OptionPointer level2 = optionTitled(level1->options(), u"Coding"_s);
    EXPECT_FALSE(optionTitled(level2->options(), u"Comments"_s)->isActive());
    const OptionPointer level3 = optionTitled(level2->options(), u"Groups"_s);
    EXPECT_TRUE(level3->options().isEmpty());
    for (const VKTResultType &type : { documents, quotations, memos, codes, codeGroups, users })
        EXPECT_TRUE(tree.optionsForResultType(type, 3, true).isEmpty());
    // Without all, a related option has no list.
    EXPECT_TRUE(
        tree.optionForInputType(documents, quotations, 2, 1, false, false)->options().isEmpty());
    // A group report's members offer the lists of the item type.
    const VKTReportOptionTree groups(codeGroups);
    EXPECT_EQ(described(optionTitled(groups.entityOption()->options(), u"Members"_s)->options()),
              (QStringList { u"Creating & Modifying User"_s, u"Used In Documents (1)"_s,
                             u"Groups (8)"_s, u"Linked Codes (7)"_s, u"Quotations (5)"_s,
                             u"Linked Memos (6)"_s, u"Comments"_s }));
}

// Grouped by entities: a flat list of the values' own details with nothing ticked and no list
// back to the reported type, followed by the root option; grouped by other values: a title
// option; ungrouped: none.
TEST(ReportOptionTree, GroupingOptions)
{
    VKTReportOptionTree tree(quotations);
    tree.setGrouping(5); // documents
    const OptionPointer grouping = tree.groupingOption();
    ASSERT_TRUE(grouping);
    EXPECT_TRUE(dynamic_cast<VKTEntityReportOption *>(grouping.get()));
    EXPECT_TRUE(grouping->isActive());
    EXPECT_FALSE(grouping->isEnabled());
    EXPECT_EQ(described(tree.groupingChildOptions()),
              (QStringList { u"Type of content"_s, u"Creating & Modifying User"_s, u"Codes (3)"_s,
                             u"Groups (8)"_s, u"Content"_s, u"Comments"_s }));
    for (const OptionPointer &option : tree.groupingChildOptions())
        EXPECT_TRUE(option->options().isEmpty());
    EXPECT_EQ(grouping->options().last(), tree.entityOption());
    EXPECT_EQ(tree.rootOptions(), QList<OptionPointer> { grouping });

    // By codes: six options ("Quotations" left out).
    tree.setGrouping(2);
    EXPECT_EQ(tree.groupingChildOptions().size(), 6);
    // Grouping code groups by their groups offers no members list.
    VKTReportOptionTree groups(codeGroups);
    EXPECT_TRUE(groups.optionsForResultType(codeGroups, -1, false).size() == 2);

    tree.setGrouping(7); // type of content: no entities
    ASSERT_TRUE(dynamic_cast<VKTTitleReportOption *>(tree.groupingOption().get()));
    EXPECT_FALSE(tree.groupingOption()->title().isEmpty());
    EXPECT_TRUE(tree.groupingChildOptions().isEmpty());
    tree.setGrouping(0);
    EXPECT_FALSE(tree.groupingOption());
    EXPECT_EQ(tree.rootOptions(), QList<OptionPointer> { tree.entityOption() });
}

// Templates tick what they name, through the related lists, and never clear; a template naming
// nothing the options carry ticks nothing.
TEST(ReportOptionTree, TemplatesTickWhatTheyName)
{
    VKTReportOptionTree tree(quotations);
    const QStringList untouched = described(tree.entityOption()->options());
    VKTReportOptionTemplate nothing;
    nothing.infos = VKTReportInfoForRelationship(2) | VKTReportInfoForRelationship(9);
    nothing.optionTemplates = { { 3, VKTReportInfoComments, {} }, { 9, 0, {} } };
    tree.populateOptionsWithTemplates(nothing, std::nullopt);
    EXPECT_EQ(described(tree.entityOption()->options()), untouched);
    VKTReportOptionTree::populateOption(nullptr, &nothing);
    VKTReportOptionTree::populateOption(tree.entityOption(), nullptr);

    VKTReportOptionTemplate coding;
    coding.infos = VKTReportInfoComments | VKTReportInfoOwnership;
    coding.optionTemplates = { { 7, VKTReportInfoComments, { { 8, 0, {} } } } };
    tree.populateOptionsWithTemplates(coding, std::nullopt);
    const auto &top = tree.entityOption()->options();
    EXPECT_EQ(described(top),
              (QStringList { u"Type of content"_s, u"Creating & Modifying User*"_s,
                             u"In Document (1)"_s, u"Coding (7)*"_s, u"Hyperlinks (5)"_s,
                             u"Linked Memos (6)"_s, u"Content*"_s, u"Comments*"_s }));
    const OptionPointer codingList = optionTitled(top, u"Coding"_s);
    EXPECT_TRUE(optionTitled(codingList->options(), u"Comments"_s)->isActive());
    EXPECT_TRUE(optionTitled(codingList->options(), u"Groups"_s)->isActive());
    EXPECT_FALSE(optionTitled(codingList->options(), u"Linked Codes"_s)->isActive());

    // The grouping template goes to the grouping option.
    tree.setGrouping(5);
    VKTReportOptionTemplate grouping;
    grouping.infos = VKTReportInfoContentType;
    tree.populateOptionsWithTemplates(std::nullopt, grouping);
    EXPECT_TRUE(optionTitled(tree.groupingChildOptions(), u"Type of content"_s)->isActive());
    EXPECT_FALSE(optionTitled(top, u"Type of content"_s)->isActive());
}

// A tick at the third level ticks its two ancestors; clearing a top option clears all below
// it; an option that is not enabled does not change; each change is reported, then a preview
// is asked for.
TEST(ReportOptionTree, TickingKeepsAncestorsAndDescendantsInStep)
{
    VKTReportOptionTree tree(documents);
    QList<OptionPointer> changed;
    int previews = 0;
    tree.optionChanged = [&](const OptionPointer &option) { changed.append(option); };
    tree.previewRequested = [&] { ++previews; };
    const OptionPointer quotationList
        = optionTitled(tree.entityOption()->options(), u"Quotations"_s);
    const OptionPointer codingList = optionTitled(quotationList->options(), u"Coding"_s);
    const OptionPointer groupsList = optionTitled(codingList->options(), u"Groups"_s);
    const OptionPointer comments = optionTitled(codingList->options(), u"Comments"_s);

    EXPECT_TRUE(tree.selectOption(groupsList, true));
    EXPECT_EQ(changed, (QList<OptionPointer> { groupsList, codingList, quotationList }));
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(tree.entityOption()->isActive());
    tree.selectOption(comments, true);

    changed.clear();
    EXPECT_TRUE(tree.selectOption(quotationList, false));
    EXPECT_EQ(changed, (QList<OptionPointer> { quotationList, codingList, groupsList, comments }));
    for (const OptionPointer &option : { quotationList, codingList, groupsList, comments })
        EXPECT_FALSE(option->isActive());
    EXPECT_EQ(previews, 3);

    // The root (not enabled) stays; so does a disabled option.
    EXPECT_FALSE(tree.selectOption(tree.entityOption(), false));
    EXPECT_TRUE(tree.entityOption()->isActive());
    codingList->setEnabled(false);
    EXPECT_FALSE(tree.selectOption(codingList, true));
    EXPECT_FALSE(codingList->isActive());
    EXPECT_EQ(previews, 3);
    // A disabled ancestor is passed over, those above it still ticked.
    EXPECT_TRUE(tree.selectOption(groupsList, true));
    EXPECT_TRUE(groupsList->isActive() && quotationList->isActive());
    EXPECT_FALSE(codingList->isActive());

    // A grouping option has no ancestors.
    tree.setGrouping(2);
    const OptionPointer groupingComments = optionTitled(tree.groupingChildOptions(), u"Comments"_s);
    changed.clear();
    EXPECT_TRUE(tree.selectOption(groupingComments, true));
    EXPECT_EQ(changed, QList<OptionPointer> { groupingComments });
}

// A simple ticked list adds its relationship's bit; once one of its children is ticked it
// adds none (its entities become child nodes); details add their own bits.
TEST(ReportOptionTree, InformationSetsReadFromTheTree)
{
    VKTReportOptionTree tree(documents);
    const OptionPointer codeList = optionTitled(tree.entityOption()->options(), u"Codes"_s);
    EXPECT_EQ(VKTReportOptionTree::infosForEntityOption(*tree.entityOption()),
              VKTReportInfoContentType);
    tree.selectOption(codeList, true);
    EXPECT_TRUE(VKTReportOptionTree::isSimpleOption(*codeList));
    EXPECT_EQ(VKTReportOptionTree::infosForEntityOption(*tree.entityOption()),
              VKTReportInfoContentType | 16u);
    tree.selectOption(optionTitled(codeList->options(), u"Comments"_s), true);
    EXPECT_FALSE(VKTReportOptionTree::isSimpleOption(*codeList));
    EXPECT_EQ(VKTReportOptionTree::infosForEntityOption(*tree.entityOption()),
              VKTReportInfoContentType);
    EXPECT_EQ(VKTReportOptionTree::infosForEntityOption(*codeList), VKTReportInfoComments);
    EXPECT_TRUE(VKTReportOptionTree::isSimpleOption(VKTReportOption()));
}

// A preview reads copies that share nothing with the live tree: ticks made after the copy do
// not reach it, and the grouping copy ends with the root copy.
TEST(ReportOptionTree, SnapshotsAreDeepCopies)
{
    VKTReportOptionTree tree(quotations);
    tree.setGrouping(2);
    const VKTReportOptionTree::Snapshot taken = tree.snapshot();
    ASSERT_TRUE(taken.entityOption && taken.groupingOption);
    EXPECT_NE(taken.entityOption, tree.entityOption());
    EXPECT_EQ(taken.groupingOption->options().last(), taken.entityOption);
    EXPECT_EQ(described(taken.entityOption->options()), described(tree.entityOption()->options()));

    const OptionPointer coding = optionTitled(tree.entityOption()->options(), u"Coding"_s);
    tree.selectOption(optionTitled(coding->options(), u"Comments"_s), true);
    tree.selectOption(optionTitled(tree.groupingChildOptions(), u"Comments"_s), true);
    const OptionPointer copied = optionTitled(taken.entityOption->options(), u"Coding"_s);
    EXPECT_FALSE(copied->isActive());
    EXPECT_FALSE(optionTitled(copied->options(), u"Comments"_s)->isActive());
    EXPECT_FALSE(optionTitled(taken.groupingOption->options(), u"Comments"_s)->isActive());
    auto *info = dynamic_cast<VKTInfoReportOption *>(
        optionTitled(taken.entityOption->options(), u"Content"_s).get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->info(), VKTReportInfoContent);
}

// The plural titles that head the root option and the count nodes.
TEST(ReportOptionTree, PluralTitles)
{
    const struct
    {
        VKTResultType type;
        QString title;
    } rows[] = {
        { { 0, 0, 0, 0 }, u"Entities"_s },
        { { 2, 0, 0, 0 }, u"Media"_s },
        { { 5, 0, 0, 0 }, u"Layers"_s },
        { { 13, 0, 0, 0 }, u"Queries"_s },
        { { 9, 0, 0, 0 }, u"Links"_s },
        { { 9, 0, 6, 0 }, u"Memo quotation links"_s },
        { { 10, 0, 0, 2 }, u"Quotation quotation relations"_s },
        { { 11, 3, 0, 0 }, u"Document groups"_s },
        { { 11, 4, 0, 0 }, u"User groups"_s },
        { { 11, 12, 0, 0 }, u"Network groups"_s },
        { { 11, 6, 0, 0 }, u"Groups"_s },
        { { 16, 0, 0, 0 }, QString() },
    };
    for (const auto &row : rows)
        EXPECT_EQ(VKTReportOptionTree::titleOfEntitiesWithResultType(row.type), row.title)
            << NSStringFromVKTResultType(row.type).toStdString();
}
