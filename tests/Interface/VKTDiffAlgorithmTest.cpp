// The difference routine. The table holds the documented worked results (single letters,
// identity of characters) and the edge shapes: empty sides, equal arrays, nothing in common,
// moves and repeated elements; each row pins the exact script, since the fetched-results
// controller's clients see that choice as rows. The property test compares random small arrays
// over a three-letter alphabet (seeded, so many repeats) against a plain LCS table: the reports
// must tile both arrays in order, rebuild B from A and be of least size.

#include "TestSupport/TavrelTest.h"

#include "Interface/VKTDiffAlgorithm.h"

#include "Platform/Foundation/Assertions.h"

#include <QChar>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <vector>

namespace {

// One call of the handler, recorded. Operation 0 keeps a run, a positive one inserts from B and a
// negative one removes from A. The side that takes no part has length 0, but its location still
// tells how far that array has been consumed: { -1, 2, 1, 3, 0 } removes a[2] once three elements
// of B are accounted for.
struct DiffReport
{
    qint64 operation;
    qint64 aLocation;
    qint64 aLength;
    qint64 bLocation;
    qint64 bLength;
    bool operator==(const DiffReport &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DiffReport; without it a failure prints raw bytes.
void PrintTo(const DiffReport &r, std::ostream *os)
{
    *os << "(" << r.operation << ", " << r.aLocation << ", " << r.aLength << ", " << r.bLocation
        << ", " << r.bLength << ")";
}

// Spaces only make the table readable. "a b c" gives three elements, so the locations in a row
// count letters, not characters of the text.
QList<QChar> letters(const QString &text)
{
    QList<QChar> list;
    for (QChar c : text)
        if (c != u' ')
            list.append(c);
    return list;
}

// Collects the reports in the order the handler receives them. The default comparator is empty,
// which leaves the routine to its own equality.
template<class T>
std::vector<DiffReport> diffReports(const QList<T> &a, const QList<T> &b,
                                    const VKTComparator<T> &comparator = {})
{
    std::vector<DiffReport> reports;
    VKTFindDifference<T>(a, b, comparator,
                         [&](qint64 op, qint64 aLoc, qint64 aLen, qint64 bLoc, qint64 bLen) {
                             reports.push_back({ op, aLoc, aLen, bLoc, bLen });
                         });
    return reports;
}

// The expected reports are compared in order as well as in content, so a different script of the
// same size fails the row.
struct DiffCase
{
    const char *name;
    const char *a;
    const char *b;
    std::vector<DiffReport> expected;
};

class DiffCases : public ::testing::TestWithParam<DiffCase>
{
};

TEST_P(DiffCases, ReportsTheScript)
{
    const DiffCase &c = GetParam();
    EXPECT_EQ(diffReports(letters(QString::fromUtf8(c.a)), letters(QString::fromUtf8(c.b))),
              c.expected);
}

// The last argument names each test after its row, so names must be unique and hold only letters,
// digits or underscores. Rows also fix the choice between equally short scripts: SwapOfTwo inserts
// b, keeps a and removes the old b, though removing a, keeping b and inserting a would also take
// two edits. MyersExample keeps 1 + 2 + 1 = 4 letters, which leaves 7 + 6 - 2 * 4 = 5 edits.
INSTANTIATE_TEST_SUITE_P(
    Table, DiffCases,
    ::testing::Values(
        DiffCase { "BothEmpty", "", "", {} },
        DiffCase { "AllEqual", "a b c", "a b c", { { 0, 0, 3, 0, 3 } } },
        DiffCase { "NothingInCommon", "a b c", "x y z", { { 1, 0, 0, 0, 3 }, { -1, 0, 3, 3, 0 } } },
        DiffCase { "Move",
                   "a b c d",
                   "a c b d",
                   { { 0, 0, 1, 0, 1 },
                     { 1, 1, 0, 1, 1 },
                     { 0, 1, 1, 2, 1 },
                     { -1, 2, 1, 3, 0 },
                     { 0, 3, 1, 3, 1 } } },
        DiffCase { "RepeatedElements", "a a a", "a a", { { 0, 0, 2, 0, 2 }, { -1, 2, 1, 2, 0 } } },
        DiffCase { "EmptyOld", "", "a b", { { 1, 0, 0, 0, 2 } } },
        DiffCase { "EmptyNew", "a b", "", { { -1, 0, 2, 0, 0 } } },
        DiffCase { "MyersExample",
                   "a b c a b b a",
                   "c b a b a c",
                   { { 1, 0, 0, 0, 1 },
                     { -1, 0, 1, 1, 0 },
                     { 0, 1, 1, 1, 1 },
                     { -1, 2, 1, 2, 0 },
                     { 0, 3, 2, 2, 2 },
                     { -1, 5, 1, 4, 0 },
                     { 0, 6, 1, 4, 1 },
                     { 1, 7, 0, 5, 1 } } },
        DiffCase { "SwapOfTwo",
                   "a b",
                   "b a",
                   { { 1, 0, 0, 0, 1 }, { 0, 0, 1, 1, 1 }, { -1, 1, 1, 2, 0 } } }),
    [](const ::testing::TestParamInfo<DiffCase> &info) { return info.param.name; });

struct Boxed
{
    int value;
};

TEST(VKTDiffAlgorithm, DistinctObjectsWithEqualValuesDifferWithoutComparator)
{
    // Equal values at two addresses: the lists hold pointers, so only the addresses can differ,
    // and the result is an insertion and a removal.
    Boxed one { 1 }, otherOne { 1 };
    const QList<const Boxed *> a { &one };
    const QList<const Boxed *> b { &otherOne };
    EXPECT_EQ(diffReports(a, b),
              (std::vector<DiffReport> { { 1, 0, 0, 0, 1 }, { -1, 0, 1, 1, 0 } }));

    const VKTComparator<const Boxed *> byValue
        = [](const Boxed *x, const Boxed *y) { return x->value == y->value; };
    EXPECT_EQ(diffReports(a, b, byValue), (std::vector<DiffReport> { { 0, 0, 1, 0, 1 } }));
}

TEST(VKTDiffAlgorithm, ComparatorReceivesTheOldElementFirst)
{
    const QList<int> a { 1, 2 };
    const QList<int> b { 10, 20 };
    // The two lists use separate ranges, below 10 and from 10 up, so swapped arguments show at
    // once. The flag gathers the outcome over however many calls the search makes.
    bool orderKept = true;
    const VKTComparator<int> comparator = [&](int x, int y) {
        orderKept = orderKept && x < 10 && y >= 10;
        return x * 10 == y;
    };
    EXPECT_EQ(diffReports(a, b, comparator), (std::vector<DiffReport> { { 0, 0, 2, 0, 2 } }));
    EXPECT_TRUE(orderKept);
}

TEST(VKTDiffAlgorithm, MissingHandlerFailsTheParameterAssertion)
{
    const QList<int> a { 1 };
    // The first empty argument is the comparator, which may be left out; the second is the
    // handler, and the message must name that one.
    EXPECT_EQ(TavrelTest::reasonOf([&] { VKTFindDifference<int>(a, a, {}, {}); }),
              QStringLiteral("Invalid parameter not satisfying: handler"));
}

TEST(VKTDiffAlgorithm, HandlerMayChangeTheArraysItWasGiven)
{
    // A caller that applies each report to its own lists as it arrives (or reuses them) must
    // not change what the rest of the search sees.
    const QList<int> oldList { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    const QList<int> newList { 1, 9, 3, 4, 8, 6, 7, 2, 9 };
    const std::vector<DiffReport> expected = diffReports(oldList, newList);

    QList<int> a = oldList, b = newList;
    // Copies of a QList share one buffer. Detaching gives a and b their own, so that fill()
    // overwrites in place unless something else shares the buffer; otherwise the old elements
    // would live on in oldList and a stale read could go unnoticed.
    a.detach();
    b.detach();
    std::vector<DiffReport> reports;
    VKTFindDifference<int>(a, b,
                           [&](qint64 op, qint64 aLoc, qint64 aLen, qint64 bLoc, qint64 bLen) {
                               reports.push_back({ op, aLoc, aLen, bLoc, bLen });
                               // Neither 0 nor -1 occurs in the lists and they differ from each
                               // other, so a search reading the overwritten elements would find no
                               // more matches and its reports would change.
                               a.fill(0);
                               b.fill(-1);
                           });
    EXPECT_EQ(reports, expected);

    // Applying the reports to the old list itself, in order, rebuilds the new one.
    QList<int> applied = oldList;
    applied.detach();
    // Report locations refer to the old list as it was, so the offset holds insertions minus
    // removals so far. In the Move row, inserting c at 1 gives a c b c d and offset 1; removing
    // old index 2 then takes index 3, leaving a c b d.
    qint64 offset = 0;
    VKTFindDifference<int>(applied, newList,
                           [&](qint64 op, qint64 aLoc, qint64 aLen, qint64 bLoc, qint64 bLen) {
                               if (op < 0) {
                                   applied.remove(aLoc + offset, aLen);
                                   offset -= aLen;
                               } else if (op > 0) {
                                   for (qint64 i = 0; i < bLen; ++i)
                                       applied.insert(aLoc + offset + i, newList[bLoc + i]);
                                   offset += bLen;
                               }
                           });
    EXPECT_EQ(applied, newList);
}

// Cell [i][j] is the common length of the first i letters of a and the first j of b. The extra
// zero row and column cover empty input without a special case. For "ab" and "ba" the result is 1,
// giving 2 + 2 - 2 = 2 edits, as in SwapOfTwo.
qint64 lcsLength(const QList<QChar> &a, const QList<QChar> &b)
{
    std::vector<std::vector<qint64>> table(a.size() + 1, std::vector<qint64>(b.size() + 1, 0));
    for (qsizetype i = 1; i <= a.size(); ++i)
        for (qsizetype j = 1; j <= b.size(); ++j)
            table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1
                                               : std::max(table[i - 1][j], table[i][j - 1]);
    return table[a.size()][b.size()];
}

TEST(VKTDiffAlgorithm, RandomArraysGetAShortestScriptThatRebuildsTheNewArray)
{
    // A fixed seed gives the same arrays on every run, so a failing round can be repeated.
    QRandomGenerator random(20261217);
    for (int round = 0; round < 2000; ++round) {
        QList<QChar> a, b;
        // Lengths run from 0 to 12, so empty sides turn up here too.
        const int n = int(random.bounded(13));
        const int m = int(random.bounded(13));
        for (int i = 0; i < n; ++i)
            a.append(QChar(u'a' + random.bounded(3)));
        for (int i = 0; i < m; ++i)
            b.append(QChar(u'a' + random.bounded(3)));
        // Prints both arrays as plain letters, which can be copied into a row of the table.
        SCOPED_TRACE(QString(a.constData(), a.size()).toStdString() + " -> "
                     + QString(b.constData(), b.size()).toStdString());

        const std::vector<DiffReport> reports = diffReports(a, b);
        QList<QChar> rebuilt = a;
        qint64 offset = 0, nextA = 0, nextB = 0, edits = 0;
        for (const DiffReport &r : reports) {
            // Each report must start where the previous one ended on both sides, which rules out
            // gaps and overlaps. These are ASSERTs because the indexing below relies on them.
            ASSERT_EQ(r.aLocation, nextA);
            ASSERT_EQ(r.bLocation, nextB);
            if (r.operation == 0) {
                ASSERT_EQ(r.aLength, r.bLength);
                // An empty kept run would change nothing in the rebuilt array, so it has to be
                // refused explicitly.
                ASSERT_GT(r.aLength, 0);
                for (qint64 i = 0; i < r.aLength; ++i)
                    ASSERT_EQ(a[r.aLocation + i], b[r.bLocation + i]);
            } else if (r.operation < 0) {
                ASSERT_EQ(r.bLength, 0);
                rebuilt.remove(r.aLocation + offset, r.aLength);
                offset -= r.aLength;
                edits += r.aLength;
            } else {
                ASSERT_EQ(r.aLength, 0);
                for (qint64 i = 0; i < r.bLength; ++i)
                    rebuilt.insert(r.aLocation + offset + i, b[r.bLocation + i]);
                offset += r.bLength;
                edits += r.bLength;
            }
            nextA += r.aLength;
            nextB += r.bLength;
        }
        // Catches a script that stops early, which the checks on each report cannot see.
        EXPECT_EQ(nextA, a.size());
        EXPECT_EQ(nextB, b.size());
        EXPECT_EQ(rebuilt, b);
        // With L letters in common, at least a.size() - L must be removed and b.size() - L
        // inserted; equality means no edit is wasted.
        EXPECT_EQ(edits, a.size() + b.size() - 2 * lcsLength(a, b));
    }
}

} // namespace
