/*
 * Checks the precomputed keys that let long lists sort without running the full comparison on each
 * pair. Every name gets a key, and comparing two keys must give the same sign as the localized,
 * case-insensitive comparison of the names themselves. The keys are tested pair by pair and then
 * through a whole sort. Colours are compared by hue in a separate table.
 */
#include "TestSupport/TavrelTest.h"

#include "EntityLists/VKTEntitiesSortKeys.h"

#include "Common/NSString+VKTAdditions.h"

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

// Keys order every pair of a mixed set of names as the names' comparison does.
TEST(EntitiesSortKeys, NameKeysOrderExactlyAsTheComparison)
{
    // Similar names stand together so that small differences decide: case, accents, leading zeros,
    // punctuation after a shared prefix, and numbers such as 2 and 10 that plain text order would
    // reverse. Digit runs longer than any integer type make sure that numbers are not compared by
    // conversion to a fixed-size integer.
    const QStringList names {
        u""_s,
        u"a"_s,
        u"A"_s,
        u"ä"_s,
        u"Ä b"_s,
        u"a b"_s,
        u"ab"_s,
        u"code 2"_s,
        u"Code 10"_s,
        u"code 02"_s,
        u"code 002x"_s,
        u"code 0"_s,
        u"code 00"_s,
        u"code"_s,
        u"code!"_s,
        u"code/"_s,
        u"code:"_s,
        u"code 9"_s,
        u"code 99999999999999999999"_s,
        u"code 100000000000000000000"_s,
        u"10"_s,
        u"9"_s,
        u"09a"_s,
        u"9a"_s,
        u"x1y2"_s,
        u"x1y10"_s,
        u"x01y3"_s,
        u"Ölfeld"_s,
        u"olfeld"_s,
        u"Éclair"_s,
        u"eclair 3"_s,
        u"straße"_s,
        u"STRASSE"_s,
        u"naïve"_s,
        u"naive"_s,
        u"日本"_s,
        u"日本 2"_s,
        // Digits of other scripts compare by value: these names take the full comparison.
        u"code ٣"_s,
        u"code ١٠"_s,
        u"x٢y"_s,
        u"😀 1"_s,
        u"😀"_s,
        u"\u0300a"_s,
        u"code\u00A05"_s,
        u"Code #1"_s,
        // Combining marks, precomposed or not; right-to-left text; lone surrogates.
        u"e\u0301motion 2"_s,
        u"\u00C9motion 10"_s,
        u"emotion 3"_s,
        u"a\u0308\u0323b"_s,
        u"\u05E9\u05DC\u05D5\u05DD 2"_s,
        u"\u05E9\u05DC\u05D5\u05DD 10"_s,
        u"\u0645\u0631\u062D\u0628\u0627"_s,
        u"\u200Fcode 4"_s,
        QString(QChar(0xD800)) + u" 1"_s,
        u"a"_s + QChar(0xDC00) + u"2"_s,
        u"a"_s + QChar(0xDC00) + u"10"_s,
        QString(QChar(0xDBFF)),
        // 10,000 characters, and digit runs that long.
        QString(10000, u'x') + u"1"_s,
        QString(10000, u'x') + u"01"_s,
        QString(10000, u'x'),
        u"n "_s + QString(10000, u'7'),
        u"n "_s + QString(9999, u'9'),
        u"n 0"_s + QString(10000, u'7'),
    };
    // Kept parallel to names: keys[i] belongs to names[i], and the lookups and sorts below depend
    // on that.
    QList<VKTNameSortKey> keys;
    for (const QString &name : names)
        keys.append(VKTEntitiesSortKeys::nameSortKey(name));
    // A key that cannot stand in for its name alone is marked as not exact. The Arabic-Indic digit
    // makes it so here, while plain "Code 10" is exact.
    EXPECT_FALSE(keys[names.indexOf(u"code ٣"_s)].exact);
    EXPECT_TRUE(keys[names.indexOf(u"Code 10"_s)].exact);
    // Runs over ordered pairs, so each pair is compared both ways round and each name with itself;
    // a result that did not flip its sign when swapped would fail.
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (qsizetype j = 0; j < names.size(); ++j) {
            const int expected
                = VKTAdditions::vkt_localizedStandardCaseInsensitiveCompare(names[i], names[j]);
            // Only the sign of the names' comparison counts, so it is reduced to -1, 0 or 1, the
            // values the key comparison itself must return.
            EXPECT_EQ(VKTEntitiesSortKeys::compareNameSortKeys(keys[i], keys[j]),
                      expected < 0 ? -1 : (expected > 0 ? 1 : 0))
                << names[i].toStdString() << " / " << names[j].toStdString();
        }
    }

    // And so a sort by keys gives the comparison's order.
    QList<qsizetype> byKeys(names.size());
    // Sorts positions instead of the names, so both orders can be compared as lists of numbers.
    // Both sorts must be stable: names that compare equal then keep their list order in each, and
    // ties cannot make the two results differ.
    std::iota(byKeys.begin(), byKeys.end(), 0);
    QList<qsizetype> byNames = byKeys;
    std::stable_sort(byKeys.begin(), byKeys.end(), [&](qsizetype a, qsizetype b) {
        return VKTEntitiesSortKeys::compareNameSortKeys(keys[a], keys[b]) < 0;
    });
    std::stable_sort(byNames.begin(), byNames.end(), [&](qsizetype a, qsizetype b) {
        return VKTAdditions::vkt_localizedStandardCaseInsensitiveCompare(names[a], names[b]) < 0;
    });
    EXPECT_EQ(byKeys, byNames);
}

// Missing values come first; greys, whose hue Qt gives as −1, sort as hue 0.
TEST(EntitiesSortKeys, HuesWithMissingColoursAndGreys)
{
    using VKTEntitiesSortKeys::compareHues;
    // An empty optional stands for an entity without a colour, which is not the same as a grey: it
    // sorts before grey, and two of them are equal.
    const std::optional<QColor> none;
    const QColor grey(128, 128, 128);
    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    struct Case
    {
        std::optional<QColor> a;
        std::optional<QColor> b;
        int result;
    };
    // Qt gives red hue 0 and green 120. Grey counts as 0, so it ties with red and comes before
    // green; comparing the raw -1 would put it before red. The last two rows swap the same colours
    // to check that the sign flips.
    for (const Case &c : { Case { none, none, 0 },
                           { none, grey, -1 },
                           { grey, none, 1 },
                           { grey, red, 0 },
                           { grey, green, -1 },
                           { green, red, 1 },
                           { red, green, -1 } }) {
        EXPECT_EQ(compareHues(c.a, c.b), c.result);
    }
}
