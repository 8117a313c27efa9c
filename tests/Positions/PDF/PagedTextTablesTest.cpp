// The paged text tables: global and paged positions across empty pages and page boundaries (the
// end of a page is the separator after it), enumerations over several pages, NFC search widened
// back to the page text, positions past the last page clamped or refused, and keyed archives:
// read back from golden files, round-tripped, and refused with another version, mistyped fields
// or page lengths that do not add up to the text. The near-duplicate archive keys are pinned by
// reading the archive's own dictionary.

#include "TestSupport/TavrelTest.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTPagedTextNFDLookupTable.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Checks how positions move between a joined text and its pages, and how the tables that do this
// survive archiving. Page strings are joined with one newline between neighbours; the NFC table
// adds a normalized copy with mappings in both directions, while the NFD table turns positions in
// decomposed text into pages and locations. A location may equal its page's length, which is the
// position of the separator after it. The archive tests pass tables through archived and
// unarchivedPagedTable, and ChangedPagedNFCArchive writes the same fields with one altered to see
// it refused.
VKTPagedLocation at(quint64 page, quint64 location)
{
    return VKTPagedLocationMake(page, location);
}

// One callback of an enumeration as a value: page, first location and length. The defaulted
// comparison lets whole lists of calls be compared, so order and number of calls count too.
struct PagedCall
{
    quint64 page, location, length;
    bool operator==(const PagedCall &) const = default;
};

// Gathers the calls into a list in the order they arrive; a range that yields none gives an empty
// list.
QList<PagedCall> callsForPagedRange(const VKTPagedTextNFCLookupTable &table, VKTPagedRange range)
{
    QList<PagedCall> calls;
    table.enumerateRangesForPagedRange(range, [&](quint64 p, quint64 l, quint64 n) {
        calls.append({ p, l, n });
    });
    return calls;
}

TEST(PagedTextNFCLookupTableTest, globalAndPagedLocations)
{
    const auto table
        = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings({ u"ab"_s, u""_s, u"c"_s });
    EXPECT_EQ(table->globalString(), u"ab\n\nc");
    EXPECT_EQ(table->numberOfPages(), 3u);
    EXPECT_EQ(table->numberOfCharactersForPage(1), 0u);
    // The joined text has 5 code units: "a" 0, "b" 1, separators at 2 and 3, "c" 4. Position 5 is
    // the end of the text and valid too, which makes six entries. The empty page 1 still owns one
    // position, 3.
    const QList<VKTPagedLocation> expected { at(0, 0), at(0, 1), at(0, 2),
                                             at(1, 0), at(2, 0), at(2, 1) };
    for (quint64 g = 0; g < quint64(expected.size()); ++g) {
        EXPECT_EQ(table->pagedLocationForGlobalLocation(g), expected[qsizetype(g)]) << g;
        // The way back has to give the same number, so no two positions share a paged location.
        EXPECT_EQ(table->globalLocationForPagedLocation(expected[qsizetype(g)]), qint64(g)) << g;
    }
    // The end of page 1 lies at location 0 of page 2 and becomes the end of page 1.
    EXPECT_EQ(table->pagedRangeForGlobalRange({ 1, 3 }), VKTPagedRangeMake(at(0, 1), at(1, 0)));
    // The ends are given in reverse, as positions 5 and 1, and are put in order before the length
    // 4 is taken.
    EXPECT_EQ(table->globalRangeForPagedRange(VKTPagedRangeMake(at(2, 1), at(0, 1))),
              Platform::Range(1, 4));
    // A single location past the end throws, unlike the end of a range, which is clamped.
    EXPECT_THROW(table->pagedLocationForGlobalLocation(6), Platform::InternalInconsistency);
}

TEST(PagedTextNFCLookupTableTest, rangesEndingAtPageBoundaries)
{
    const auto table
        = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings({ u"abc"_s, u"defg"_s });
    // The text is "abc", a separator at 3, then "defg" from 4. Ending at 3 or at 4 gives the same
    // paged range: the end at 4 would be location 0 of page 1 and is drawn back to the end of page
    // 0.
    EXPECT_EQ(table->pagedRangeForGlobalRange({ 1, 2 }), VKTPagedRangeMake(at(0, 1), at(0, 3)));
    EXPECT_EQ(table->pagedRangeForGlobalRange({ 1, 3 }), VKTPagedRangeMake(at(0, 1), at(0, 3)));
    // An empty range at the start of a page must not be drawn back, or its end would come before
    // its start.
    EXPECT_EQ(table->pagedRangeForGlobalRange({ 4, 0 }), VKTPagedRangeMake(at(1, 0), at(1, 0)));

    const auto empty
        = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings({ u""_s, u"x"_s });
    // An empty first page still adds its separator, so "x" is at 1 and not at 0.
    EXPECT_EQ(empty->globalString(), u"\nx");
    EXPECT_EQ(empty->pagedLocationForGlobalLocation(1), at(1, 0));
}

TEST(PagedTextNFCLookupTableTest, enumerationsCallOncePerPage)
{
    const auto table = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings(
        { u"abc"_s, u"defg"_s, u"hijkl"_s });
    // Page 0 from its location 1, all four characters of page 1, and the first one of page 2.
    // Separators are in no call.
    const QList<PagedCall> across { { 0, 1, 2 }, { 1, 0, 4 }, { 2, 0, 1 } };
    EXPECT_EQ(callsForPagedRange(*table, VKTPagedRangeMake(at(0, 1), at(2, 1))), across);
    EXPECT_EQ(callsForPagedRange(*table, VKTPagedRangeMake(at(1, 1), at(1, 3))),
              (QList<PagedCall> { { 1, 1, 2 } }));
    QList<PagedCall> global;
    // The same stretch in global terms: page 2 starts at 4 + 5 = 9, so the end 1 + 9 = 10 is its
    // location 1. The lengths 2 + 4 + 1 make 7, and the two separators account for the rest of the
    // 9.
    table->enumeratePagedRangesForGlobalRange({ 1, 9 }, [&](quint64 p, quint64 l, quint64 n) {
        global.append({ p, l, n });
    });
    EXPECT_EQ(global, across);
    // A missing callback throws even where the range is empty.
    EXPECT_THROW(table->enumerateRangesForPagedRange({}, nullptr), Platform::InternalInconsistency);
}

// Stored locators may name pages the table lacks: no call and no global position for them, and
// the pages that exist are still enumerated.
TEST(PagedTextNFCLookupTableTest, pagesPastTheTable)
{
    const auto table
        = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings({ u"abc"_s, u"de"_s });
    // Page 2 does not exist, and its location 0 is not taken for the end of page 1 either.
    EXPECT_EQ(table->globalLocationForPagedLocation(at(2, 0)), Platform::NotFound);
    // One end without a global position makes the whole range NotFound with length 0.
    EXPECT_EQ(table->globalRangeForPagedRange(VKTPagedRangeMake(at(0, 0), at(7, 1))),
              Platform::Range(Platform::NotFound, 0));
    EXPECT_EQ(callsForPagedRange(*table, VKTPagedRangeMake(at(1, 1), at(9, 1))),
              (QList<PagedCall> { { 1, 1, 1 } }));
    EXPECT_TRUE(callsForPagedRange(*table, VKTPagedRangeMake(at(5, 0), at(6, 1))).isEmpty());
    // Locations past the end of their page and reversed ranges never reach beyond a page.
    EXPECT_EQ(callsForPagedRange(*table, VKTPagedRangeMake(at(0, 1), at(0, 9))),
              (QList<PagedCall> { { 0, 1, 2 } }));
    // A start past its page is clamped to the end, 3, and the page still gets a call with length
    // 0, so callbacks must cope with empty stretches.
    EXPECT_EQ(callsForPagedRange(*table, VKTPagedRangeMake(at(0, 7), at(1, 1))),
              (QList<PagedCall> { { 0, 3, 0 }, { 1, 0, 1 } }));
    // Enumeration does not swap reversed ends, within a page or across pages, whereas
    // globalRangeForPagedRange does.
    EXPECT_TRUE(callsForPagedRange(*table, VKTPagedRangeMake(at(0, 2), at(0, 1))).isEmpty());
    EXPECT_TRUE(callsForPagedRange(*table, VKTPagedRangeMake(at(1, 1), at(0, 2))).isEmpty());
    // The range would end at 42, but the text has 6 code units, so its end becomes the end of the
    // last page.
    EXPECT_EQ(table->pagedRangeForGlobalRange({ 2, 40 }), VKTPagedRangeMake(at(0, 2), at(1, 2)));
    // A page that does not exist counts as having no characters and does not throw.
    EXPECT_EQ(table->numberOfCharactersForPage(9), 0u);
}

TEST(PagedTextNFCLookupTableTest, NFCSearchWidensToThePageText)
{
    const auto table
        = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings({ u"xy"_s, u"ce\u0301f"_s });
    // Composing "e" with its accent shortens the text by one unit, so positions after it differ by
    // one: "f" is at 5 here and at 6 in the page text.
    EXPECT_EQ(table->globalNFCString(), u"xy\nc\u00e9f");
    // The NFC é at 4 is the two code units 4 and 5 of the page text.
    EXPECT_EQ(table->globalRangeForGlobalNFCRange({ 4, 1 }), Platform::Range(4, 2));
    EXPECT_EQ(table->globalNFCRangeForGlobalRange({ 4, 2 }), Platform::Range(4, 1));
    EXPECT_EQ(table->globalLocationForGlobalNFCLocation(5), 6);
    EXPECT_EQ(table->globalNFCLocationForGlobalLocation(6), 5);
    // The usual path of a search hit: NFC range, widened global range, paged range. Page 1 starts
    // at 3, so the units 4 and 5 become its locations 1 to 3, with the accent included.
    EXPECT_EQ(table->pagedRangeForGlobalRange(table->globalRangeForGlobalNFCRange({ 4, 1 })),
              VKTPagedRangeMake(at(1, 1), at(1, 3)));
}

TEST(PagedTextNFCLookupTableTest, locators)
{
    const auto table = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings({ u"ab"_s });
    const VKTPagedRange range = VKTPagedRangeMake(at(0, 1), at(0, 2));
    const auto locator = table->locatorForPagedRange(range);
    EXPECT_EQ(VKTPagedTextNFCLookupTable::pagedRangeForLocator(locator.get()), range);
    // A locator of another kind holds no text range and gives the default range, as a null locator
    // does; callers get no error from either.
    const VKTPDFRectLocator rect(0, Platform::Rect(1, 2, 3, 4));
    EXPECT_EQ(VKTPagedTextNFCLookupTable::pagedRangeForLocator(&rect), VKTPagedRange {});
    EXPECT_EQ(VKTPagedTextNFCLookupTable::pagedRangeForLocator(nullptr), VKTPagedRange {});
}

TEST(PagedTextNFDLookupTableTest, NFDLocationsToPagedLocations)
{
    QString nfd;
    // The decomposed text comes back through the second argument, so the positions below can be
    // checked against it.
    const auto table = VKTPagedTextNFDLookupTable::pagedLookupTableWithPageStrings(
        { u"\u00e9a"_s, u"\uD55Cb"_s }, &nfd);
    EXPECT_EQ(nfd, u"e\u0301a\n\u1112\u1161\u11abb");
    // Lengths count the units of the page strings as given, not of the decomposed text, where the
    // pages take 3 and 4.
    EXPECT_EQ(table->pageLengths(), (QList<quint64> { 2, 2 }));
    // In NFD "e" and its accent take 0 and 1, "a" is 2 and the separator 3. The Korean syllable
    // takes 4 to 6, as it splits into three letters, and "b" is 7. So 2 is the second character of
    // page 0 and 7 the second of page 1.
    EXPECT_EQ(table->pagedLocationForNFDLocation(2), at(0, 1));
    EXPECT_EQ(table->pagedLocationForNFDLocation(4), at(1, 0));
    EXPECT_EQ(table->pagedLocationForNFDLocation(7), at(1, 1));
    EXPECT_EQ(table->pagedRangeForNFDRange({ 0, 8 }), VKTPagedRangeMake(at(0, 0), at(1, 2)));
    QList<PagedCall> calls;
    // NFD 2 to 7 covers "a", the separator and the three letters, which count as one character of
    // page 1.
    table->enumeratePagedRangesForNFDRange({ 2, 5 }, [&](quint64 p, quint64 l, quint64 n) {
        calls.append({ p, l, n });
    });
    EXPECT_EQ(calls, (QList<PagedCall> { { 0, 1, 1 }, { 1, 0, 1 } }));
}

// Archives.

QVariant unarchivedPagedTable(const QByteArray &data, Platform::Error *error = nullptr)
{
    VKTPagedTextNFCLookupTable::registerClassForKeyedUnarchiver();
    VKTPagedTextNFDLookupTable::registerClassForKeyedUnarchiver();
    return Platform::KeyedUnarchiver::unarchivedObject(
        data, true,
        VKTPagedTextNFCLookupTable::classNamesForSecureDecoding()
            + VKTPagedTextNFDLookupTable::classNamesForSecureDecoding(),
        error);
}

QByteArray archived(const Platform::CodingPtr &object)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object), true);
}

QByteArray pagedTableFixture(const QString &name)
{
    QFile file(TavrelTest::fixturesPath() + u"/Positions/"_s + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The keys of the archived object whose dictionary holds \a someKey.
QStringList archivedKeysBeside(const QByteArray &data, const QString &someKey)
{
    const QVariantList objects
        = Platform::PropertyList::fromData(data).toMap().value(u"$objects"_s).toList();
    for (const QVariant &object : objects) {
        const QVariantMap map = object.toMap();
        if (map.contains(someKey)) {
            QStringList keys = map.keys();
            keys.removeAll(u"$class"_s);
            keys.sort();
            return keys;
        }
    }
    return {};
}

TEST(PagedTextTableArchiveTest, keysAsStored)
{
    const auto nfc = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings({ u"ab"_s });
    // The strings are compared whole because some keys differ in a few digits between the two
    // classes, while the key of the page lengths is the same in both. A changed key would leave
    // archives already stored unreadable. The NFD table stores three fields and neither of its
    // texts.
    EXPECT_EQ(archivedKeysBeside(archived(nfc), u"C451891B-D268-4583-A77B-0B4A10D4A0EF"_s),
              (QStringList { u"368000E1-5DC2-41AB-A619-E12C78FCD4EC"_s,
                             u"4379712D-358C-4BA5-CE72-B65766D07E3D"_s,
                             u"525B24E3-1F8B-4996-9CB3-26F995EFA3A9"_s,
                             u"700A131A-5304-4BCC-8F7C-CCB9A898E3AB"_s,
                             u"C451891B-D268-4583-A77B-0B4A10D4A0EF"_s,
                             u"CEF4EC3D-E07A-4F8A-AB58-DC4088DD9F21"_s }));
    const auto nfd = VKTPagedTextNFDLookupTable::pagedLookupTableWithPageStrings({ u"ab"_s });
    EXPECT_EQ(archivedKeysBeside(archived(nfd), u"4379710D-358C-4BA5-CE72-B65766D07E3D"_s),
              (QStringList { u"368000E1-5DC2-41AB-A619-E12C78FCD4EC"_s,
                             u"4379710D-358C-4BA5-CE72-B65766D07E3D"_s,
                             u"CEF4EC3D-E07A-4F8A-AB58-DC4099DD9F21"_s }));
}

TEST(PagedTextTableArchiveTest, goldenArchivesReadBack)
{
    const auto nfc = std::dynamic_pointer_cast<VKTPagedTextNFCLookupTable>(
        unarchivedPagedTable(pagedTableFixture(u"paged-nfc-table.archive"_s))
            .value<Platform::CodingPtr>());
    ASSERT_TRUE(nfc);
    EXPECT_EQ(nfc->globalString(), u"ab\n\nce\u0301");
    EXPECT_EQ(nfc->pageLengths(), (QList<quint64> { 2, 0, 3 }));
    // Pages of lengths 2, 0 and 3 start at 0, 3 and 4. "c" is at 4, so the composed letter at NFC
    // 5 widens to the units 5 and 6.
    EXPECT_EQ(nfc->globalRangeForGlobalNFCRange({ 5, 1 }), Platform::Range(5, 2));
    // The copy holds the very same mapping object, not a rebuilt one.
    EXPECT_EQ(nfc->copy()->globalFromNFCMapping(), nfc->globalFromNFCMapping());

    const auto nfd = std::dynamic_pointer_cast<VKTPagedTextNFDLookupTable>(
        unarchivedPagedTable(pagedTableFixture(u"paged-nfd-table.archive"_s))
            .value<Platform::CodingPtr>());
    ASSERT_TRUE(nfd);
    EXPECT_EQ(nfd->pageLengths(), (QList<quint64> { 2, 0, 3 }));
    // Page 2 starts at 4, so 6 is its location 2.
    EXPECT_EQ(nfd->pagedLocationForNFDLocation(6), at(2, 2));
}

// An archive of the NFC table's class with the fields of a real table, one of them changed.
class ChangedPagedNFCArchive : public Platform::Coding
{
public:
    ChangedPagedNFCArchive(std::shared_ptr<VKTPagedTextNFCLookupTable> table, QString key,
                           QVariant value)
        : m_table(std::move(table))
        , m_key(std::move(key))
        , m_value(std::move(value))
    { }
    // The archive records this name, so on reading the real table class is created and has to
    // judge the fields itself.
    QString classNameForKeyedArchiver() const override { return u"VKTPagedTextNFCLookupTable"_s; }
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override
    {
        // The page lengths are fixed at 3 and 1, so the table passed in must have the pages "abc"
        // and "d", or even the unchanged archive would be refused.
        const QVariantMap fields {
            { u"CEF4EC3D-E07A-4F8A-AB58-DC4088DD9F21"_s, qint64(1) },
            { u"4379712D-358C-4BA5-CE72-B65766D07E3D"_s, m_table->globalString() },
            { u"C451891B-D268-4583-A77B-0B4A10D4A0EF"_s, m_table->globalNFCString() },
            { u"368000E1-5DC2-41AB-A619-E12C78FCD4EC"_s, QVariantList { qint64(3), qint64(1) } },
            { u"525B24E3-1F8B-4996-9CB3-26F995EFA3A9"_s,
              QVariant::fromValue(Platform::CodingPtr(m_table->globalFromNFCMapping())) },
            { u"700A131A-5304-4BCC-8F7C-CCB9A898E3AB"_s,
              QVariant::fromValue(Platform::CodingPtr(m_table->globalToNFCMapping())) },
        };
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const QVariant value = it.key() == m_key ? m_value : it.value();
            if (!value.isValid())
                continue;
            // The stored kind follows the value: a qint64 is written as an integer and the rest as
            // objects. That is how a number can be put under the key of the global string.
            if (value.typeId() == QMetaType::LongLong)
                coder.encodeInteger(value.toLongLong(), it.key());
            else
                coder.encodeObject(value, it.key());
        }
    }

private:
    std::shared_ptr<VKTPagedTextNFCLookupTable> m_table;
    QString m_key;
    QVariant m_value;
};

struct PagedArchiveChange
{
    const char *name;
    QString key;
    QVariant value; // invalid: the field is left out
};

class PagedTextTableBadArchiveTest : public testing::TestWithParam<PagedArchiveChange>
{
};

// Each change alone refuses the table (never built half); the unchanged archive reads.
TEST_P(PagedTextTableBadArchiveTest, isRefused)
{
    const auto table
        = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings({ u"abc"_s, u"d"_s });
    const PagedArchiveChange &change = GetParam();
    Platform::Error error;
    const auto decoded = unarchivedPagedTable(
        archived(std::make_shared<ChangedPagedNFCArchive>(table, change.key, change.value)),
        &error);
    if (change.key.isEmpty()) {
        EXPECT_TRUE(decoded.value<Platform::CodingPtr>()) << error.debugDescription().toStdString();
        return;
    }
    EXPECT_FALSE(decoded.value<Platform::CodingPtr>());
    EXPECT_FALSE(error.isNull());
}

// The joined text "abc", separator, "d" has 5 units, so lengths must satisfy 3 + 1 + 1 = 5.
// Lengths 3 and 2 give 6 and are refused. -1 and 5 do add up to 5 with the separator, so the sum
// alone would let them pass and each length has to be tested for its sign. The text "3" could be
// converted to a number, yet it is refused because of its type.
INSTANTIATE_TEST_SUITE_P(
    Changes, PagedTextTableBadArchiveTest,
    testing::Values(
        PagedArchiveChange { "unchanged", QString(), QVariant() },
        PagedArchiveChange { "version2", u"CEF4EC3D-E07A-4F8A-AB58-DC4088DD9F21"_s, qint64(2) },
        PagedArchiveChange { "noVersion", u"CEF4EC3D-E07A-4F8A-AB58-DC4088DD9F21"_s, QVariant() },
        PagedArchiveChange { "noGlobalString", u"4379712D-358C-4BA5-CE72-B65766D07E3D"_s,
                             QVariant() },
        PagedArchiveChange { "globalStringNotText", u"4379712D-358C-4BA5-CE72-B65766D07E3D"_s,
                             qint64(7) },
        PagedArchiveChange { "noPageLengths", u"368000E1-5DC2-41AB-A619-E12C78FCD4EC"_s,
                             QVariant() },
        // Lengths of another text would page every position wrongly.
        PagedArchiveChange { "lengthsOfAnotherText", u"368000E1-5DC2-41AB-A619-E12C78FCD4EC"_s,
                             QVariantList { qint64(3), qint64(2) } },
        PagedArchiveChange { "negativeLength", u"368000E1-5DC2-41AB-A619-E12C78FCD4EC"_s,
                             QVariantList { qint64(-1), qint64(5) } },
        PagedArchiveChange { "lengthNotANumber", u"368000E1-5DC2-41AB-A619-E12C78FCD4EC"_s,
                             QVariantList { u"3"_s, qint64(1) } },
        PagedArchiveChange { "noMapping", u"525B24E3-1F8B-4996-9CB3-26F995EFA3A9"_s, QVariant() }),
    [](const testing::TestParamInfo<PagedArchiveChange> &info) { return info.param.name; });

TEST(PagedTextTableArchiveTest, roundTrip)
{
    const auto nfc = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings(
        { u"a\u0301"_s, u""_s, u"xyz"_s });
    const auto nfcBack = std::dynamic_pointer_cast<VKTPagedTextNFCLookupTable>(
        unarchivedPagedTable(archived(nfc)).value<Platform::CodingPtr>());
    ASSERT_TRUE(nfcBack);
    EXPECT_EQ(nfcBack->globalString(), nfc->globalString());
    EXPECT_EQ(nfcBack->globalNFCString(), nfc->globalNFCString());
    EXPECT_EQ(nfcBack->pageLengths(), nfc->pageLengths());
    // Uses the mapping after the round trip and not just the stored text: NFC unit 0 is "a" with
    // its accent, which takes 0 and 1 in the page text.
    EXPECT_EQ(nfcBack->globalRangeForGlobalNFCRange({ 0, 1 }), Platform::Range(0, 2));

    const auto nfd
        = VKTPagedTextNFDLookupTable::pagedLookupTableWithPageStrings({ u"\u00e9"_s, u"q"_s });
    const auto nfdBack = std::dynamic_pointer_cast<VKTPagedTextNFDLookupTable>(
        unarchivedPagedTable(archived(nfd)).value<Platform::CodingPtr>());
    ASSERT_TRUE(nfdBack);
    EXPECT_EQ(nfdBack->pageLengths(), nfd->pageLengths());
    // The decomposed first page takes 0 and 1 and the separator 2, so "q" is at 3, although page 0
    // has a length of 1.
    EXPECT_EQ(nfdBack->pagedLocationForNFDLocation(3), at(1, 0));
}

} // namespace
