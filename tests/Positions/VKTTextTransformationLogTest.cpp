// The text transformation log: the "TRAN" bytes it writes (compared with the golden fixtures),
// what reading gives back (each kind's own class, -1 as 65535, the first-record offset) and the
// data it refuses, with the exact messages; compaction as a table of logs, including the paste
// over a stretch that must survive it; carrying ranges across the log; the list operations and
// text forms; and the keyed archive with the versions and contents it refuses.

#include "TestSupport/TavrelTest.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTCopyTextTransformation.h"
#include "Positions/VKTCutTextTransformation.h"
#include "Positions/VKTDeleteTextTransformation.h"
#include "Positions/VKTInsertTextTransformation.h"
#include "Positions/VKTPasteTextTransformation.h"
#include "Positions/VKTReplaceTextTransformation.h"
#include "Positions/VKTTextTransformationLog.h"
#include "PositionsPrinters.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// A location with this value marks a range that is lost. The cast is there because natural ranges
// hold unsigned numbers.
constexpr quint64 logNotFound = quint64(Platform::NotFound);

// The helpers below fix what stands before and after an edit: inserting 3 at 5 is {5, 0} --> {5,
// 3}, and deleting {1, 1} leaves {1, 0}.
VKTTextTransformationPtr logInsert(quint64 location, quint64 length)
{
    return std::make_shared<VKTInsertTextTransformation>(location, length);
}
VKTTextTransformationPtr logDelete(quint64 location, quint64 length)
{
    return std::make_shared<VKTDeleteTextTransformation>(VKTNaturalRange { location, length });
}
VKTTextTransformationPtr logReplace(quint64 location, quint64 length, quint64 lengthAfter)
{
    return std::make_shared<VKTReplaceTextTransformation>(VKTNaturalRange { location, length },
                                                          lengthAfter);
}
VKTTextTransformationPtr logCut(quint64 location, quint64 length)
{
    return std::make_shared<VKTCutTextTransformation>(VKTNaturalRange { location, length });
}
// A copy changes no text: its stretch is the same before and after, as in {1, 4} --> {1, 4}, yet
// the log holds it like any other transformation.
VKTTextTransformationPtr logCopy(quint64 location, quint64 length)
{
    return std::make_shared<VKTCopyTextTransformation>(VKTNaturalRange { location, length });
}
VKTTextTransformationPtr logPaste(quint64 location, quint64 length)
{
    return std::make_shared<VKTPasteTextTransformation>(location, length);
}
// Has the same kind number as logPaste, but the stretch before it is not empty: the pasted text
// takes the place of length characters. Reading, compaction and the carrying of ranges must keep
// the two apart.
VKTTextTransformationPtr logPasteOver(quint64 location, quint64 length, quint64 lengthAfter)
{
    return std::make_shared<VKTPasteTextTransformation>(VKTNaturalRange { location, length },
                                                        lengthAfter);
}
// The root class with any kind number: one without a class, such as -1, or one that has its own
// class, to check that compaction hands out the class of the kind.
VKTTextTransformationPtr logOfKind(qint64 kind, VKTNaturalRange before, VKTNaturalRange after)
{
    return std::make_shared<VKTTextTransformation>(kind, before, after);
}

// The log keeps the shared objects it is given and does not copy them; ListOperations compares the
// pointers. Some tests build two logs from the same objects and compact just one, so compact must
// put new transformations into its log and leave the given ones unchanged.
VKTTextTransformationLog logWith(const QList<VKTTextTransformationPtr> &transformations)
{
    VKTTextTransformationLog log;
    log.pushTransformations(transformations);
    return log;
}

QStringList logLines(const VKTTextTransformationLog &log)
{
    QStringList lines;
    for (const auto &t : log.transformations())
        lines.append(t->stringRepresentation());
    return lines;
}

QByteArray logFixture(const char *name)
{
    QFile file(TavrelTest::fixturesPath() + u"/Positions/"_s + QString::fromLatin1(name));
    // A fixture that cannot be opened gives empty bytes without a failure of its own.
    // WritesTheGoldenBytes therefore asserts that there are bytes, and reading empty data gives a
    // null log.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The class that carries each kind, as read-back and compacted transformations must have.
QString logClassOfKind(qint64 kind)
{
    switch (kind) {
    case 0:
        return u"VKTInsertTextTransformation"_s;
    case 1:
        return u"VKTDeleteTextTransformation"_s;
    case 2:
        return u"VKTReplaceTextTransformation"_s;
    case 3:
        return u"VKTCutTextTransformation"_s;
    case 4:
        return u"VKTCopyTextTransformation"_s;
    case 5:
        return u"VKTPasteTextTransformation"_s;
    // Kinds without a class of their own stay in the root class; -1, read back as 65535, ends up
    // here.
    default:
        return u"VKTTextTransformation"_s;
    }
}

// --- "TRAN" data -------------------------------------------------------------------------------

struct WriteCase
{
    const char *name;
    QList<VKTTextTransformationPtr> transformations;
    const char *fixture;
};

class TextTransformationLogWrite : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(TextTransformationLogWrite, WritesTheGoldenBytes)
{
    const VKTTextTransformationLog log = logWith(GetParam().transformations);
    const QByteArray golden = logFixture(GetParam().fixture);
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(log.data().toHex(), golden.toHex());
}

TEST_P(TextTransformationLogWrite, ReadsBackEachKindAsItsClass)
{
    Platform::Error error;
    const VKTTextTransformationLogPtr read
        = VKTTextTransformationLog::makeWithData(logFixture(GetParam().fixture), &error);
    ASSERT_NE(read, nullptr) << error.debugDescription().toStdString();
    EXPECT_TRUE(error.isNull());
    const auto &written = GetParam().transformations;
    ASSERT_EQ(read->count(), written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        const auto &t = read->transformationAtIndex(i);
        // Kind numbers are stored as unsigned 16-bit numbers, locations as their low 32 bits.
        EXPECT_EQ(t->type(), written[i]->type() & 0xFFFF);
        // The data holds a kind number and no class name, so the reader has to choose the class
        // from the number, and a paste over a stretch must come out as the same class as a plain
        // one.
        EXPECT_EQ(t->className(), logClassOfKind(t->type()));
        EXPECT_EQ(t->naturalRangeBefore().location,
                  written[i]->naturalRangeBefore().location & 0xFFFFFFFF);
        EXPECT_EQ(t->naturalRangeBefore().length, written[i]->naturalRangeBefore().length);
        EXPECT_EQ(t->naturalRangeAfter().location,
                  written[i]->naturalRangeAfter().location & 0xFFFFFFFF);
        EXPECT_EQ(t->naturalRangeAfter().length, written[i]->naturalRangeAfter().length);
    }
}

// EveryKind reaches each branch of logClassOfKind: the six kinds with a class, the paste in both
// its forms, and -1 for the root class. The last deletion has logNotFound as its location, which
// is wider than the four bytes of the data and comes back as its low 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTransformationLogWrite,
    ::testing::Values(WriteCase { "Empty", {}, "empty.tran" },
                      WriteCase { "InsertThreeAtFive", { logInsert(5, 3) }, "insert-3-at-5.tran" },
                      WriteCase { "EveryKind",
                                  { logInsert(10, 3), logDelete(4, 2), logReplace(5, 2, 3),
                                    logCut(1, 2), logCopy(1, 2), logPaste(7, 4),
                                    logPasteOver(2, 3, 1), logOfKind(-1, { 0, 0 }, { 0, 0 }),
                                    logDelete(logNotFound, 0) },
                                  "every-kind.tran" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextTransformationLog, GoldenBytesOfTheEmptyLogAndOneInsertion)
{
    EXPECT_EQ(VKTTextTransformationLog().data(), QByteArray::fromHex("5452414E08000200"));
    // The first four bytes spell TRAN, then 0800 is the offset of the first record, 8, low byte
    // first. A record takes 18 bytes: the kind in two, then location and length before and
    // location and length after in four each, here 0, {5, 0} and {5, 3}.
    EXPECT_EQ(logWith({ logInsert(5, 3) }).data(),
              QByteArray::fromHex("5452414E08000200"
                                  "0000050000000000000005000000"
                                  "03000000"));
}

TEST(TextTransformationLog, ReadHonoursTheFirstRecordOffset)
{
    // The fixture has 10 as the offset and 7 in the word that is not read.
    const VKTTextTransformationLogPtr log
        = VKTTextTransformationLog::makeWithData(logFixture("first-record-at-10.tran"));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(logLines(*log), QStringList { u"Delete {5, 2} --> {5, 0}"_s });

    // The largest offset the header can hold: records behind it are read to the end of the data,
    // and one cut short is still refused.
    QByteArray far = QByteArray::fromHex("5452414EFFFF0200");
    // resize gives the new bytes no value, so the 65527 bytes between the header and the offset
    // are unset and the reader has to skip them unread.
    far.resize(0xFFFF);
    // mid(8) cuts the header off a freshly written log and leaves its two records, 36 bytes, so
    // the data ends at 65571.
    far += logWith({ logInsert(5, 3), logDelete(1, 1) }).data().mid(8);
    const VKTTextTransformationLogPtr farLog = VKTTextTransformationLog::makeWithData(far);
    ASSERT_NE(farLog, nullptr);
    EXPECT_EQ(logLines(*farLog),
              (QStringList { u"Insert {5, 0} --> {5, 3}"_s, u"Delete {1, 1} --> {1, 0}"_s }));
    // One byte short, the last field of the second record cannot be read: it starts at 65535 + 18
    // + 14 = 65567 and needs four bytes, but the data now ends at 65570.
    far.chop(1);
    Platform::Error error;
    EXPECT_EQ(VKTTextTransformationLog::makeWithData(far, &error), nullptr);
    EXPECT_EQ(error.localizedDescription(),
              u"Range {65567, 4}  of data is invalid for data length 65570"_s);
}

TEST(TextTransformationLog, ReadBackKindsCarryRangesByTheirRules)
{
    // Records of a cut and of a paste over a stretch, as another program may store them.
    const QByteArray data = QByteArray::fromHex("5452414E08000200"
                                                "0300010000000200000001000000"
                                                "00000000"
                                                "0500050000000200000005000000"
                                                "03000000");
    const VKTTextTransformationLogPtr log = VKTTextTransformationLog::makeWithData(data);
    ASSERT_NE(log, nullptr);
    // The cut of {1, 2} moves {9, 4} to {7, 4}; the paste of 3 over {5, 2} then moves it to
    // {8, 4}; a range inside the cut is lost.
    EXPECT_EQ(log->rangeByTransformingRange({ 9, 4 }), (VKTNaturalRange { 8, 4 }));
    EXPECT_EQ(log->rangeByTransformingRange({ 1, 1 }), (VKTNaturalRange { logNotFound, 0 }));
    // The cut takes the empty range from 6 to 4. The stretch {5, 2} that is pasted over starts
    // behind it, so the second record leaves it there.
    EXPECT_EQ(log->rangeByTransformingRange({ 6, 0 }), (VKTNaturalRange { 4, 0 }));
}

struct ReadErrorCase
{
    const char *name;
    QByteArray data;
    // Compared to the letter, the two spaces before the word of included.
    const char *description;
};

class TextTransformationLogReadError : public ::testing::TestWithParam<ReadErrorCase>
{
};

TEST_P(TextTransformationLogReadError, RefusesTheData)
{
    Platform::Error error;
    EXPECT_EQ(VKTTextTransformationLog::makeWithData(GetParam().data, &error), nullptr);
    EXPECT_EQ(error.domain(), VKTErrorDomain);
    // Both sorts of refusal, a wrong format and a range outside the data, share this domain and
    // code; only the message tells them apart.
    EXPECT_EQ(error.code(), 269);
    EXPECT_EQ(error.localizedDescription(), QString::fromLatin1(GetParam().description));
    // Without an error out-parameter the data is refused all the same.
    EXPECT_EQ(VKTTextTransformationLog::makeWithData(GetParam().data), nullptr);
}

QByteArray logPartialSecondRecord()
{
    // Header and two records make 44 bytes; without 13 of them 31 are left. The second record
    // starts at 26, its kind can be read whole, and its location at 28 needs one byte more than
    // there is.
    QByteArray data = logWith({ logInsert(5, 3), logInsert(9, 1) }).data();
    data.chop(13);
    return data;
}

// A range message gives the bytes the reader wanted and the length it had. In HeaderCutShort the
// offset 8 can be read, but the place {8, 0} lies past the six bytes, so the data is refused
// before a record is tried; OffsetBeyondTheData does the same with 40, which is 28 in hex. An
// offset of 4 would put records inside the header and counts as a wrong format, although those
// bytes exist. An offset right at the end is valid: that is the empty log.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTransformationLogReadError,
    ::testing::Values(ReadErrorCase { "WrongMagic", QByteArray::fromHex("5452414D08000200"),
                                      "Data has not the correct format" },
                      ReadErrorCase { "Empty", QByteArray(),
                                      "Range {0, 4}  of data is invalid for data length 0" },
                      ReadErrorCase { "ShortMagic", QByteArray("TRA"),
                                      "Range {0, 4}  of data is invalid for data length 3" },
                      ReadErrorCase { "NoOffset", QByteArray::fromHex("5452414E08"),
                                      "Range {4, 2}  of data is invalid for data length 5" },
                      ReadErrorCase { "PartialSecondRecord", logPartialSecondRecord(),
                                      "Range {28, 4}  of data is invalid for data length 31" },
                      ReadErrorCase { "PartialKind", QByteArray::fromHex("5452414E0800020000"),
                                      "Range {8, 2}  of data is invalid for data length 9" },
                      ReadErrorCase { "OffsetInsideTheHeader",
                                      QByteArray::fromHex("5452414E04000200"),
                                      "Data has not the correct format" },
                      ReadErrorCase { "OffsetBeyondTheData",
                                      QByteArray::fromHex("5452414E28000200"),
                                      "Range {40, 0}  of data is invalid for data length 8" },
                      ReadErrorCase { "HeaderCutShort", QByteArray::fromHex("5452414E0800"),
                                      "Range {8, 0}  of data is invalid for data length 6" }),
    [](const auto &info) { return std::string(info.param.name); });

// --- Compaction --------------------------------------------------------------------------------

struct CompactCase
{
    const char *name;
    QList<VKTTextTransformationPtr> transformations;
    QStringList compacted;
};

class TextTransformationLogCompact : public ::testing::TestWithParam<CompactCase>
{
};

TEST_P(TextTransformationLogCompact, JoinsRuns)
{
    VKTTextTransformationLog log = logWith(GetParam().transformations);
    log.compact();
    EXPECT_EQ(logLines(log), GetParam().compacted);
    // The flag tells that compact has run, not that it joined something: it is also set for the
    // empty log and for logs whose edits all stay apart.
    EXPECT_TRUE(log.hasCompacted());
    for (const auto &t : log.transformations())
        EXPECT_EQ(t->className(), logClassOfKind(t->type()));
}

// An insertion joins a run when it falls inside it or at its end: 12 lies within the four inserted
// at 10, giving {10, 5}, while 20 does not. Deletions at 12, 11 and 10 grow the stretch towards
// the front to {10, 3}; repeated ones at 10 grow it towards the back. An insertion and the
// deletion that undoes it both stay. Unknown kinds are left out but still end a run, so the
// insertions at 10 and 11 around them stay apart. An empty deletion alone vanishes, while an empty
// insertion followed by another kind is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTransformationLogCompact,
    ::testing::Values(
        CompactCase { "Empty", {}, {} },
        CompactCase { "TypedForward",
                      { logInsert(10, 1), logInsert(11, 1), logInsert(12, 1) },
                      { u"Insert {10, 0} --> {10, 3}"_s } },
        CompactCase { "InsertedInsideTheRun",
                      { logInsert(10, 4), logInsert(12, 1) },
                      { u"Insert {10, 0} --> {10, 5}"_s } },
        CompactCase { "InsertedElsewhere",
                      { logInsert(10, 1), logInsert(20, 1) },
                      { u"Insert {10, 0} --> {10, 1}"_s, u"Insert {20, 0} --> {20, 1}"_s } },
        CompactCase { "DeletedBackwards",
                      { logDelete(12, 1), logDelete(11, 1), logDelete(10, 1) },
                      { u"Delete {10, 3} --> {10, 0}"_s } },
        CompactCase { "DeletedForwards",
                      { logDelete(10, 1), logDelete(10, 2) },
                      { u"Delete {10, 3} --> {10, 0}"_s } },
        CompactCase { "InsertThenDelete",
                      { logInsert(10, 1), logDelete(10, 1) },
                      { u"Insert {10, 0} --> {10, 1}"_s, u"Delete {10, 1} --> {10, 0}"_s } },
        // Joined, {3, 5} would become {3, 2}, not {3, 5} as edit by edit: the text of the first
        // replacement lies inside it, that of the second at its end.
        CompactCase { "ReplacedOnward",
                      { logReplace(5, 2, 3), logReplace(8, 1, 2) },
                      { u"Replace {5, 2} --> {5, 3}"_s, u"Replace {8, 1} --> {8, 2}"_s } },
        CompactCase { "ReplacedOnwardAtAQuotationsEnd",
                      { logReplace(1, 1, 1), logReplace(2, 1, 1) },
                      { u"Replace {1, 1} --> {1, 1}"_s, u"Replace {2, 1} --> {2, 1}"_s } },
        CompactCase { "ReplacedAgainAtTheStart",
                      { logReplace(5, 2, 3), logReplace(5, 1, 1) },
                      { u"Replace {5, 2} --> {5, 3}"_s, u"Replace {5, 1} --> {5, 1}"_s } },
        CompactCase { "TextPutInOnward",
                      { logReplace(5, 0, 1), logReplace(6, 0, 2) },
                      { u"Replace {5, 0} --> {5, 3}"_s } },
        CompactCase { "TextPutInAtTheStartOfAReplacement",
                      { logReplace(5, 2, 3), logReplace(5, 0, 1) },
                      { u"Replace {5, 2} --> {5, 4}"_s } },
        // Edit by edit, an empty range at 7 ends at 5, in front of the new text; joined, at 6.
        CompactCase { "TextPutInWhereTextWasRemoved",
                      { logReplace(5, 2, 0), logReplace(5, 0, 1) },
                      { u"Replace {5, 2} --> {5, 0}"_s, u"Replace {5, 0} --> {5, 1}"_s } },
        CompactCase { "EmptyDeletion", { logDelete(4, 0) }, {} },
        CompactCase {
            "EmptyReplacementByText", { logReplace(4, 0, 2) }, { u"Replace {4, 0} --> {4, 2}"_s } },
        CompactCase { "EmptyRunClosedByAnotherKind",
                      { logInsert(3, 0), logDelete(1, 1) },
                      { u"Insert {3, 0} --> {3, 0}"_s, u"Delete {1, 1} --> {1, 0}"_s } },
        CompactCase {
            "CutsBackwards", { logCut(3, 2), logCut(1, 2) }, { u"Cut {1, 4} --> {1, 0}"_s } },
        CompactCase {
            "CopiesOnward", { logCopy(1, 2), logCopy(3, 2) }, { u"Copy {1, 4} --> {1, 4}"_s } },
        CompactCase {
            "PastesOnward", { logPaste(5, 2), logPaste(7, 3) }, { u"Paste {5, 0} --> {5, 5}"_s } },
        CompactCase { "PasteOverAStretchStays",
                      { logPaste(5, 2), logPasteOver(1, 2, 3), logPaste(9, 1) },
                      { u"Paste {5, 0} --> {5, 2}"_s, u"Paste {1, 2} --> {1, 3}"_s,
                        u"Paste {9, 0} --> {9, 1}"_s } },
        CompactCase { "UnknownKindsDropOut",
                      { logInsert(10, 1), logOfKind(65535, { 4, 4 }, { 4, 0 }),
                        logOfKind(-1, { 1, 1 }, { 1, 1 }), logInsert(11, 1) },
                      { u"Insert {10, 0} --> {10, 1}"_s, u"Insert {11, 0} --> {11, 1}"_s } },
        // Root-class transformations come out as the classes of their kinds.
        CompactCase { "RootClassBecomesItsKind",
                      { logOfKind(1, { 2, 3 }, { 2, 0 }) },
                      { u"Delete {2, 3} --> {2, 0}"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextTransformationLog, CompactionKeepsWhereRangesEndUp)
{
    // A paste over a stretch replaces it: compacted as an insertion, {6, 3} would grow to {6, 6}.
    const QList<VKTTextTransformationPtr> logs[] = {
        { logInsert(10, 1), logInsert(11, 1), logInsert(12, 1) },
        { logDelete(12, 1), logDelete(11, 1), logDelete(10, 1) },
        { logReplace(5, 2, 3), logReplace(8, 1, 2) },
        { logPaste(1, 1), logPasteOver(5, 2, 3) },
    };
    // With the three insertions, {11, 4} goes to 12, 13 and 14 edit by edit, and by three at once
    // to 14 when they are joined.
    const VKTNaturalRange ranges[] = { { 6, 3 }, { 0, 4 }, { 11, 4 }, { 20, 2 }, { 14, 0 } };
    for (const auto &transformations : logs) {
        VKTTextTransformationLog log = logWith(transformations);
        VKTTextTransformationLog compacted = logWith(transformations);
        compacted.compact();
        for (const VKTNaturalRange range : ranges)
            EXPECT_EQ(compacted.rangeByTransformingRange(range),
                      log.rangeByTransformingRange(range))
                << log.stringRepresentation().toStdString() << " "
                << VKTStringFromNaturalRange(range).toStdString();
    }
}

namespace {

// Every single edit of a text of \a length, of every kind a log holds: insertions and pastes of
// one or two at each position; deletions, cuts and copies of each stretch; replacements of each
// stretch, empty ones too, by nothing, one or two (an empty one not by nothing); pastes over
// each stretch by nothing, one or two.
QList<VKTTextTransformationPtr> everySingleEdit(quint64 length)
{
    // For a text of one character this gives 21 edits: eight insertions and pastes, two
    // replacements at each of the two empty stretches, and nine for {0, 1}: three replacements,
    // three pastes over it, a deletion, a cut and a copy. For six characters there are 231.
    QList<VKTTextTransformationPtr> edits;
    for (quint64 at = 0; at <= length; ++at)
        for (quint64 inserted = 1; inserted <= 2; ++inserted) {
            edits.append(logInsert(at, inserted));
            edits.append(logPaste(at, inserted));
        }
    for (quint64 location = 0; location <= length; ++location)
        for (quint64 stretch = 0; location + stretch <= length; ++stretch)
            for (quint64 after = 0; after <= 2; ++after) {
                if (stretch != 0 || after != 0)
                    edits.append(logReplace(location, stretch, after));
                // Pasting over an empty stretch is the plain paste already added above, or with
                // nothing pasted no edit at all.
                if (stretch == 0)
                    continue;
                edits.append(logPasteOver(location, stretch, after));
                // These three have no length after to vary, so they are added once for each
                // stretch, in the pass where after is 0.
                if (after == 0) {
                    edits.append(logDelete(location, stretch));
                    edits.append(logCut(location, stretch));
                    edits.append(logCopy(location, stretch));
                }
            }
    return edits;
}

} // namespace

// The editor carries the open document's quotations edit by edit, the save carries the stored
// ones across the compacted log: every range of a six-character text must end up in the same
// place both ways, after every sequence of two edits.
TEST(TextTransformationLog, CompactedLogCarriesEveryRangeAsEditByEdit)
{
    constexpr quint64 textLength = 6;
    QStringList disagreements;
    for (const VKTTextTransformationPtr &first : everySingleEdit(textLength)) {
        // The second edit is made on the text as the first left it. delta is negative when the
        // text gets shorter; cast to unsigned it wraps round, and the sum wraps back: after
        // deleting two, 6 plus the wrapped -2 is 4.
        const quint64 lengthBetween = textLength + quint64(first->delta());
        for (const VKTTextTransformationPtr &second : everySingleEdit(lengthBetween)) {
            const VKTTextTransformationLog log = logWith({ first, second });
            VKTTextTransformationLog compacted = logWith({ first, second });
            compacted.compact();
            // The ranges are those of the text before either edit, the empty ones included, also
            // the one behind the last character: 28 for six characters.
            for (quint64 location = 0; location <= textLength; ++location)
                for (quint64 length = 0; location + length <= textLength; ++length) {
                    const VKTNaturalRange range { location, length };
                    const VKTNaturalRange editByEdit = log.rangeByTransformingRange(range);
                    const VKTNaturalRange throughLog = compacted.rangeByTransformingRange(range);
                    if (editByEdit == throughLog)
                        continue;
                    // Disagreements are gathered and not reported one by one, because one wrong
                    // rule in compact can affect a great many ranges; the message at the end gives
                    // their number and the first ten.
                    disagreements.append(u"%1, %2: %3 -> %4 edit by edit, %5 through the log"_s.arg(
                        first->stringRepresentation(), second->stringRepresentation(),
                        VKTStringFromNaturalRange(range), VKTStringFromNaturalRange(editByEdit),
                        VKTStringFromNaturalRange(throughLog)));
                }
        }
    }
    EXPECT_TRUE(disagreements.isEmpty()) << disagreements.size() << " ranges disagree, the first:\n"
                                         << disagreements.mid(0, 10).join(u'\n').toStdString();
}

// --- Carrying ranges and the list --------------------------------------------------------------

TEST(TextTransformationLog, RangeByTransformingRangeStopsAtALostRange)
{
    const VKTTextTransformationLog log = logWith({ logDelete(5, 2), logInsert(0, 3) });
    // A range that is already lost comes back as it was, its length included, whereas one lost on
    // the way gets the length 0.
    EXPECT_EQ(log.rangeByTransformingRange({ logNotFound, 4 }),
              (VKTNaturalRange { logNotFound, 4 }));
    // The deletion covers the range whole, so it is lost, and the insertion at 0 that follows must
    // not be added to logNotFound.
    EXPECT_EQ(log.rangeByTransformingRange({ 5, 2 }), (VKTNaturalRange { logNotFound, 0 }));
    // Two less for the deletion, three more for the insertion in front: the location goes from 9
    // to 7 to 10.
    EXPECT_EQ(log.rangeByTransformingRange({ 9, 3 }), (VKTNaturalRange { 10, 3 }));
    EXPECT_EQ(VKTTextTransformationLog().rangeByTransformingRange({ 2, 2 }),
              (VKTNaturalRange { 2, 2 }));
}

TEST(TextTransformationLog, ListOperations)
{
    VKTTextTransformationLog log;
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(log.pop(), nullptr);
    EXPECT_EQ(log.lastTransformation(), nullptr);
    const auto first = logInsert(1, 1);
    const auto second = logDelete(4, 2);
    log.pushTransformation(first);
    log.pushTransformations({ second, logCopy(0, 1) });
    EXPECT_EQ(log.count(), 3);
    EXPECT_EQ(log.transformationAtIndex(1), second);
    // Index 3 is one past the last of three entries. A null transformation must be refused when it
    // is pushed, since code that walks the log, such as logLines, uses the entries without a
    // check.
    EXPECT_FALSE(TavrelTest::reasonOf([&] { (void)log.transformationAtIndex(3); }).isEmpty());
    EXPECT_FALSE(TavrelTest::reasonOf([&] { log.pushTransformation(nullptr); }).isEmpty());
    EXPECT_NE(log.pop(), nullptr);
    EXPECT_EQ(log.lastTransformation(), second);

    VKTTextTransformationLog other = logWith({ logCut(2, 1) });
    // Appends to log itself and leaves other as it was; the appended entry is then the same object
    // in both logs.
    log.merged(other);
    EXPECT_EQ(log.count(), 3);
    EXPECT_EQ(log.transformationAtIndex(2), other.transformationAtIndex(0));
    EXPECT_EQ(other.count(), 1);
    // A log merged with itself must double just once, from 3 to 6, so the list may not be read on
    // while it grows.
    log.merged(log);
    EXPECT_EQ(log.count(), 6);

    log.compact();
    const VKTTextTransformationLogPtr copy = log.copy();
    // The copy has the compacted transformations but not the flag, so hasCompacted is false for it
    // until compact is called on the copy itself.
    EXPECT_FALSE(copy->hasCompacted());
    EXPECT_EQ(copy->transformations(), log.transformations());
    log.clear();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(copy->isEmpty());
}

TEST(TextTransformationLog, TextForms)
{
    VKTTextTransformationLog log;
    for (quint64 i = 0; i < 12; ++i)
        log.pushTransformation(logInsert(i, 1));
    const QStringList lines = log.description().split(u'\n');
    ASSERT_EQ(lines.size(), 12);
    // The newest entries come first, and ten of the twelve are shown: a head line, the entries 11
    // down to 2, and a line of dots in place of 1 and 0.
    EXPECT_TRUE(lines[0].startsWith(u"<VKTTextTransformationLog: 0x"_s));
    EXPECT_TRUE(lines[1].startsWith(u"    11  <VKTInsertTextTransformation: 0x"_s))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[10].startsWith(u"    2  "_s)) << lines[10].toStdString();
    EXPECT_EQ(lines[11], u"    ..."_s);

    // This form goes from the oldest to the newest and has no addresses in it, so it can be
    // compared as a whole.
    EXPECT_EQ(logWith({ logInsert(5, 3), logDelete(1, 1) }).stringRepresentation(),
              u"VKTTextTransformationLog\nInsert {5, 0} --> {5, 3}\nDelete {1, 1} --> {1, 0}"_s);
    EXPECT_EQ(VKTTextTransformationLog().description().count(u'\n'), 0);
}

TEST(TextTransformationLog, ApplyCompactedAndDumpLogAtInfo)
{
    Platform::CapturingDiagnosticsSink sink;
    VKTTextTransformationLog log = logWith({ logInsert(10, 1), logInsert(11, 1) });
    // Before compact the range comes back unmoved, although the two insertions would carry it to
    // {14, 2}: applyCompacted takes effect only once the log is compacted.
    EXPECT_EQ(log.applyCompacted({ 12, 2 }), (VKTNaturalRange { 12, 2 }));
    log.compact();
    EXPECT_EQ(log.applyCompacted({ 12, 2 }), (VKTNaturalRange { 14, 2 }));
    log.dump();
    QStringList messages;
    for (const auto &line : sink.lines())
        if (line.level == Platform::LogLevel::Info)
            messages.append(line.message);
    // The first number falls from 2 to 1 because the insertions at 10 and 11 are joined, and the
    // second shows whether the log was compacted. The space at the end belongs to the message.
    EXPECT_EQ(
        messages,
        (QStringList { u"transformations: 2 compacted 0 "_s, u"transformations: 1 compacted 1 "_s,
                       u"    0  Insert {10, 0} --> {10, 2}"_s }));
}

// --- Keyed archive -----------------------------------------------------------------------------

TEST(TextTransformationLog, KeyedArchiveRoundTrip)
{
    // The unarchiver builds objects by their class names, so the registration has to come before
    // the decoding.
    VKTTextTransformationLog::registerForKeyedArchiving();
    const auto log = std::make_shared<VKTTextTransformationLog>(
        logWith({ logInsert(5, 3), logPasteOver(1, 2, 4), logOfKind(-1, { 0, 0 }, { 0, 0 }) }));
    Platform::Error error;
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(log)), true, &error);
    ASSERT_FALSE(data.isEmpty()) << error.debugDescription().toStdString();
    const auto decoded = std::dynamic_pointer_cast<VKTTextTransformationLog>(
        Platform::KeyedUnarchiver::unarchivedObject(
            data, true, VKTTextTransformationLog::allowedClassNames(), &error)
            .value<Platform::CodingPtr>());
    ASSERT_NE(decoded, nullptr) << error.debugDescription().toStdString();
    EXPECT_EQ(logLines(*decoded), logLines(*log));
    // The lines compared above show kind and ranges but not the class, so the class of the paste
    // over a stretch is checked by itself.
    EXPECT_EQ(decoded->transformationAtIndex(1)->className(), u"VKTPasteTextTransformation"_s);
}

TEST(TextTransformationLog, KeyedArchiveFixtureDecodes)
{
    VKTTextTransformationLog::registerForKeyedArchiving();
    Platform::Error error;
    // An archive kept in a file pins the format itself; in the round trip, a change made to
    // encoding and decoding alike would go unnoticed.
    const auto decoded = std::dynamic_pointer_cast<VKTTextTransformationLog>(
        Platform::KeyedUnarchiver::unarchivedObject(logFixture("insert-delete.plist"), true,
                                                    VKTTextTransformationLog::allowedClassNames(),
                                                    &error)
            .value<Platform::CodingPtr>());
    ASSERT_NE(decoded, nullptr) << error.debugDescription().toStdString();
    EXPECT_EQ(logLines(*decoded),
              (QStringList { u"Insert {5, 0} --> {5, 3}"_s, u"Delete {2, 1} --> {2, 0}"_s }));
}

// Writes a log archive with the version and the list it is given.
class TextTransformationLogTestArchive : public Platform::Coding
{
public:
    // Takes any version and any value as the list, so that archives can be made which a log would
    // not write itself.
    TextTransformationLogTestArchive(qint64 version, QVariant list)
        : m_version(version)
        , m_list(std::move(list))
    { }
    // Gives the log's class name in place of its own, so that the unarchiver hands the archive to
    // the log's decoder.
    QString classNameForKeyedArchiver() const override { return u"VKTTextTransformationLog"_s; }
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override
    {
        // The keys must be the ones the log decodes; under other names each case would look like
        // an archive without version and list.
        coder.encodeInt64(m_version, u"Version"_s);
        coder.encodeObject(m_list, u"Transformations"_s);
    }

private:
    qint64 m_version;
    QVariant m_list;
};

struct ArchiveCase
{
    const char *name;
    qint64 version;
    QVariant list;
    bool decodes;
};

class TextTransformationLogArchive : public ::testing::TestWithParam<ArchiveCase>
{
};

TEST_P(TextTransformationLogArchive, DecodesOnlyWellFormedLogs)
{
    VKTTextTransformationLog::registerForKeyedArchiving();
    const auto archive
        = std::make_shared<TextTransformationLogTestArchive>(GetParam().version, GetParam().list);
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(archive)), false);
    ASSERT_FALSE(data.isEmpty());
    // The checks may not depend on secure decoding: each archive is read both ways and must have
    // the same outcome, so a list element of the wrong type is refused even when the class names
    // are not enforced.
    for (const bool secure : { false, true }) {
        Platform::Error error;
        const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(
            data, secure, VKTTextTransformationLog::allowedClassNames(), &error);
        const auto log = std::dynamic_pointer_cast<VKTTextTransformationLog>(
            root.value<Platform::CodingPtr>());
        EXPECT_EQ(log != nullptr, GetParam().decodes) << secure;
        EXPECT_EQ(error.isNull(), GetParam().decodes) << secure;
    }
}

// An empty list made here is something other than the empty QVariant of the NoList case, which
// stands for no value at all.
QVariant logArchiveList(const QVariantList &elements)
{
    return QVariant(elements);
}

// Of the versions tried only 1 is accepted; 2 and 0 are refused although their list is in order.
// An archive without a list still decodes, but a string in place of the list is refused, and so is
// a list with a string as its element.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTransformationLogArchive,
    ::testing::Values(
        ArchiveCase { "VersionOne", 1,
                      logArchiveList({ QVariant::fromValue(Platform::CodingPtr(logInsert(1, 1))) }),
                      true },
        ArchiveCase { "NoList", 1, QVariant(), true },
        ArchiveCase { "VersionTwo", 2, logArchiveList({}), false },
        ArchiveCase { "VersionMissing", 0, logArchiveList({}), false },
        ArchiveCase { "NotAList", 1, QVariant(u"Insert"_s), false },
        ArchiveCase { "ElementNotATransformation", 1, logArchiveList({ QVariant(u"Insert"_s) }),
                      false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
