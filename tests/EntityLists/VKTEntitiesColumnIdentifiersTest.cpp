/*
 * Checks the fixed vocabulary of table columns and the ordered lists that the view modes draw from
 * it. Identifiers end up in saved states, so renaming one would orphan stored columns, and the
 * list order is what the table shows. Modes 0 and 4 share a long list that differs in one column
 * each, modes 1 to 3 have a single column, and mode 5 has none.
 */
#include "TestSupport/TavrelTest.h"

#include "EntityLists/VKTEntitiesColumnIdentifiers.h"

#include <QSet>

using namespace Qt::StringLiterals;

// Saved states hold the identifiers: each is its own constant's name, and all are distinct.
TEST(EntitiesColumns, IdentifiersAreTheirNamesAndDistinct)
{
    const QStringList &all = VKTEntitiesColumns::allColumnIdentifiers();
    EXPECT_EQ(all.size(), 37);
    // The set collapses duplicates, so equal sizes prove that no two constants share a string.
    EXPECT_EQ(QSet<QString>(all.cbegin(), all.cend()).size(), all.size());
    EXPECT_EQ(VKTTableColumnName, u"VKTTableColumnName"_s);
    EXPECT_EQ(VKTTableColumnModificationDate, u"VKTTableColumnModificationDate"_s);
    for (const QString &identifier : all)
        EXPECT_TRUE(identifier.startsWith(u"VKTTableColumn"_s)) << identifier.toStdString();
    // Carrying the usual prefix is not enough to be a column identifier; the string must be a
    // known one.
    EXPECT_FALSE(VKTEntitiesColumns::isColumnIdentifier(u"VKTTableColumnSuggestion"_s));
}

// The columns each view mode asks for, in table order.
TEST(EntitiesColumns, EachViewModeHasItsColumnList)
{
    struct Case
    {
        quint64 mode;
        qsizetype count;
        QStringList firstFive;
        QString last;
    };
    // The count, the first five and the last column are compared here; the middle of the long
    // lists is covered after the loop.
    const Case cases[] = {
        { 0,
          31,
          { VKTTableColumnIcon, VKTTableColumnNumber, VKTTableColumnColor, VKTTableColumnName,
            VKTTableColumnSource },
          VKTTableColumnOrigin },
        { 4,
          31,
          { VKTTableColumnIcon, VKTTableColumnNumber, VKTTableColumnColor, VKTTableColumnName,
            VKTTableColumnRedundantCodings },
          VKTTableColumnOrigin },
        { 1, 1, { VKTTableColumnCompact }, VKTTableColumnCompact },
        { 2, 1, { VKTTableColumnChecked }, VKTTableColumnChecked },
        { 3, 1, { VKTTableColumnPreview }, VKTTableColumnPreview },
        { 5, 0, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const QStringList columns = VKTEntitiesColumns::columnIdentifiersForViewMode(c.mode);
        // Stops the test on a wrong size, so last() below is not called on a list that is
        // unexpectedly empty.
        ASSERT_EQ(columns.size(), c.count);
        EXPECT_EQ(columns.mid(0, 5), c.firstFive);
        if (c.count > 0) {
            EXPECT_EQ(columns.last(), c.last);
        }
        for (const QString &identifier : columns)
            EXPECT_TRUE(VKTEntitiesColumns::isColumnIdentifier(identifier));
        // Locator and Locator2 are made only when asked for by name.
        EXPECT_FALSE(columns.contains(VKTTableColumnLocator));
        EXPECT_FALSE(columns.contains(VKTTableColumnLocator2));
    }
    // Both lists have 31 columns, yet each holds one the other lacks: Locator1 in mode 0 and
    // RedundantCodings in mode 4.
    const QStringList full = VKTEntitiesColumns::columnIdentifiersForViewMode(0);
    const QStringList redundancy = VKTEntitiesColumns::columnIdentifiersForViewMode(4);
    EXPECT_TRUE(full.contains(VKTTableColumnLocator1));
    EXPECT_FALSE(redundancy.contains(VKTTableColumnLocator1));
    EXPECT_FALSE(full.contains(VKTTableColumnRedundantCodings));
    // Apart from those two, the lists agree position by position after Name.
    QStringList stripped = redundancy;
    // With its extra column removed each list has 30 entries. RedundantCodings sits at index 4 and
    // Locator1 at index 11, so the columns between them are shifted by one until both are taken
    // out.
    stripped.removeOne(VKTTableColumnRedundantCodings);
    QStringList fullStripped = full;
    fullStripped.removeOne(VKTTableColumnLocator1);
    EXPECT_EQ(stripped, fullStripped);
    // The mode-0 order of the middle of the list.
    EXPECT_EQ(full.mid(10, 4),
              (QStringList { VKTTableColumnType, VKTTableColumnLocator1, VKTTableColumnTextContent,
                             VKTTableColumnDocument }));
}
