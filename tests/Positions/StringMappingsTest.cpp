// String mappings. One table of Unicode cases per mapping kind, each checking every location up
// to and including the end, because an answer off by one at a sequence boundary misplaces every
// quotation after it: combining marks composed and decomposed, marks that NFC composes only in
// part, characters that expand into two code units in both forms, a Hangul syllable decomposed
// into three jamo and jamo composed into one, surrogate pairs, an emoji with a skin tone, text
// already normalised and the empty string. The composed-character
// mapping is checked at its bounds (the end, past the end, ranges ending inside a pair, ranges
// running past the end) and against a string changed only in the middle, which its digest must
// tell apart. Archives are read from golden bytes (tests/fixtures/Positions/make-fixtures.py),
// round-trip, and bad versions and options are refused.

#include "TestSupport/TavrelTest.h"

#include "Common/NSString+VKTAdditions.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Text/Normalization.h"
#include "Platform/Text/TextBoundaries.h"
#include "Positions/VKTArbitraryStringToNFCStringMapping.h"
#include "Positions/VKTComposedCharacterSequenceMapping.h"
#include "Positions/VKTNFCStringToArbitraryStringMapping.h"
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"
#include "PositionsPrinters.h"

#include <QFile>

#include <random>

using namespace Qt::StringLiterals;

namespace {

const QString eAcute = u"e\u0301"_s; // e + combining acute: NFC is one code unit
const QString hangul = u"\uD55C"_s; // NFD is three jamo
const QString grinning = u"\U0001F600"_s; // a surrogate pair

// A file that does not open marks the test as failed but does not stop it: readAll then gives
// empty data, and the caller's own null check ends the test.
QByteArray stringMappingFixture(const QString &name)
{
    QFile file(TavrelTest::fixturesPath() + u"/Positions/"_s + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Gives back whatever object the archive's root holds, still wrapped in a QVariant. Callers take a
// Platform::CodingPtr out of it and cast to the class they expect, so a refused archive reaches
// them as a null pointer, with the reason in error when they passed one.
QVariant unarchivedMapping(const QByteArray &data, Platform::Error *error = nullptr)
{
    // Registered on every call, not once for the file, so that a test finds the classes whichever
    // tests ran before it, or when it runs alone.
    VKTNFCStringToArbitraryStringMapping::registerClassForKeyedUnarchiver();
    VKTArbitraryStringToNFCStringMapping::registerClassForKeyedUnarchiver();
    VKTNFDStringToArbitraryStringMapping::registerClassesForKeyedUnarchiver();
    VKTComposedCharacterSequenceMapping::registerClassForKeyedUnarchiver();
    // The run-length array classes belong in the list beside the mappings, because a mapping's
    // archive holds its arrays as nested objects and these are decoded under the same list.
    QStringList allowed = VKTRLEArray::classNamesForSecureDecoding()
        + VKTNFDStringToArbitraryStringMapping::classNamesForSecureDecoding();
    allowed << u"VKTNFCStringToArbitraryStringMapping"_s
            << u"VKTArbitraryStringToNFCStringMapping"_s
            << u"VKTComposedCharacterSequenceMapping"_s;
    return Platform::KeyedUnarchiver::unarchivedObject(data, true, allowed, error);
}

// Writes the mapping to an archive and reads it back as the same type. The cast gives null both
// when nothing was decoded and when the object is of another class, so callers assert on the
// result before they use it.
template<class T> std::shared_ptr<T> roundTripped(const std::shared_ptr<T> &mapping)
{
    // The pointer is wrapped as a Platform::CodingPtr, not as a pointer to T, because that is the
    // type in which the value is asked for again after decoding.
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(mapping)), true);
    EXPECT_FALSE(data.isEmpty());
    return std::dynamic_pointer_cast<T>(
        unarchivedMapping(data).template value<Platform::CodingPtr>());
}

// Collects f(0) to f(last), the end included, so that a whole table is compared in one expectation
// and a failure prints both lists. Answers become signed to match the literals in the tables.
template<class F> QList<qint64> answers(quint64 last, F &&f)
{
    QList<qint64> values;
    // The bound is inclusive: a last of 0 still asks for location 0, which is the one answer that
    // an empty text has.
    for (quint64 i = 0; i <= last; ++i)
        values.append(qint64(f(i)));
    return values;
}

// A text with the answers expected from four mappings. Each list holds one entry more than its
// form has code units, the last being the answer for the end. For x, e, combining acute, y, the
// four units give NFC locations 0, 1, 1, 2 and the end gives 3; the way back is 0, 1, 3 and the
// end 4.
struct NormalizationCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // characters that GoogleTest accepts there.
    const char *name;
    QString text;
    QList<qint64> arbitraryToNFC; // per arbitrary code unit, up to and including the length
    QList<qint64> NFCToArbitrary; // per NFC code unit, up to and including its length
    QList<qint64> NFDToCodeUnits; // per NFD code unit
    // Counts composed character sequences instead of code units. With a surrogate pair between two
    // letters the answers are 0, 1, 1, 2 and 3 for the end: both halves of the pair belong to
    // sequence 1.
    QList<qint64> NFDToNatural;
};

class NormalizationMappings : public ::testing::TestWithParam<NormalizationCase>
{
};

TEST_P(NormalizationMappings, AnswerEveryLocation)
{
    const NormalizationCase &c = GetParam();
    const auto toNFC = VKTArbitraryStringToNFCStringMapping::mappingWithString(c.text);
    // The expected list decides how many locations are asked, so a list that is too short checks
    // less without failing. It must not be empty either: size() - 1 would wrap to the largest
    // quint64 and the loop in answers would have no end.
    EXPECT_EQ(answers(c.arbitraryToNFC.size() - 1,
                      [&](quint64 i) { return toNFC->NFCLocationForCodeUnitLocation(i); }),
              c.arbitraryToNFC);
    QString nfc;
    // nfc is null on the way in, so the mapping works out the NFC form and hands it back here. A
    // string that already has content would be taken as the form, as NFDOptionsAreChecked shows.
    const auto fromNFC = VKTNFCStringToArbitraryStringMapping::mappingWithString(c.text, &nfc);
    EXPECT_EQ(nfc, Platform::normalizedString(c.text, Platform::NormalizationForm::C));
    EXPECT_EQ(answers(c.NFCToArbitrary.size() - 1,
                      [&](quint64 i) { return fromNFC->codeUnitLocationForNFCLocation(i); }),
              c.NFCToArbitrary);
    QString nfd;
    const auto codeUnits
        = VKTNFDStringToArbitraryStringCodeUnitMapping::mappingWithString(c.text, &nfd);
    // Ties the table to the real length of the NFD form: a Hangul syllable decomposes into three
    // jamo, so its list needs four entries. Without this, a list that left out the last locations
    // would still pass.
    EXPECT_EQ(nfd.size() + 1, c.NFDToCodeUnits.size());
    EXPECT_EQ(answers(c.NFDToCodeUnits.size() - 1,
                      [&](quint64 i) { return codeUnits->codeUnitLocationForNFDLocation(i); }),
              c.NFDToCodeUnits);
    // Same NFD locations as above, but the answers are in sequences. For the Hangul syllable both
    // mappings agree; for a lone e with a combining acute, the code unit mapping ends at 2 and
    // this one at 1.
    const auto natural = VKTNFDStringToArbitraryStringNaturalMapping::mappingWithString(c.text);
    EXPECT_EQ(answers(c.NFDToNatural.size() - 1,
                      [&](quint64 i) { return natural->naturalLocationForNFDLocation(i); }),
              c.NFDToNatural);

    // The archived and copied mappings answer the same.
    const auto readToNFC = roundTripped(toNFC);
    // An assertion rather than an expectation, since the next lines dereference the pointer.
    ASSERT_NE(readToNFC, nullptr);
    EXPECT_EQ(answers(c.arbitraryToNFC.size() - 1,
                      [&](quint64 i) { return readToNFC->NFCLocationForCodeUnitLocation(i); }),
              c.arbitraryToNFC);
    const auto readNatural = roundTripped(natural);
    ASSERT_NE(readNatural, nullptr);
    EXPECT_EQ(answers(c.NFDToNatural.size() - 1,
                      [&](quint64 i) { return readNatural->naturalLocationForNFDLocation(i); }),
              c.NFDToNatural);
    const auto copied = fromNFC->copy();
    EXPECT_EQ(copied->codeUnitLocationForNFCLocation(c.NFCToArbitrary.size() - 1),
              c.NFCToArbitrary.last());
}

// The tables follow one rule. Where a sequence has as many code units in both forms, its units map
// one to one; where the counts differ, each of its units maps to the start of the sequence. In
// PartlyComposedMarks three units become two in NFC, so units 0, 1 and 2 all give 0 and the x
// gives 2. In MarkExpandsIntoTwo the sequence keeps two units in NFC, so 0 and 1 stay 0 and 1, but
// its three NFD units all go back to 0.
INSTANTIATE_TEST_SUITE_P(
    StringMappings, NormalizationMappings,
    ::testing::Values(
        NormalizationCase { "Empty", u""_s, { 0 }, { 0 }, { 0 }, { 0 } },
        NormalizationCase { "AlreadyNFC",
                            u"abc"_s,
                            { 0, 1, 2, 3 },
                            { 0, 1, 2, 3 },
                            { 0, 1, 2, 3 },
                            { 0, 1, 2, 3 } },
        NormalizationCase {
            "CombiningAcute", eAcute, { 0, 0, 1 }, { 0, 2 }, { 0, 1, 2 }, { 0, 0, 1 } },
        NormalizationCase { "AcuteBetweenLetters",
                            u"x"_s + eAcute + u"y"_s,
                            { 0, 1, 1, 2, 3 },
                            { 0, 1, 3, 4 },
                            { 0, 1, 2, 3, 4 },
                            { 0, 1, 1, 2, 3 } },
        NormalizationCase {
            "PrecomposedAcute", u"\u00E9"_s, { 0, 1 }, { 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 } },
        NormalizationCase {
            "HangulSyllable", hangul, { 0, 1 }, { 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 } },
        NormalizationCase { "SurrogatePair",
                            u"a"_s + grinning + u"b"_s,
                            { 0, 1, 2, 3, 4 },
                            { 0, 1, 2, 3, 4 },
                            { 0, 1, 2, 3, 4 },
                            { 0, 1, 1, 2, 3 } },
        NormalizationCase { "EmojiWithSkinTone",
                            u"a\U0001F44D\U0001F3FDb"_s,
                            { 0, 1, 2, 3, 4, 5, 6 },
                            { 0, 1, 2, 3, 4, 5, 6 },
                            { 0, 1, 2, 3, 4, 5, 6 },
                            { 0, 1, 1, 1, 1, 2, 3 } },
        NormalizationCase { "HangulJamoComposed",
                            u"\u1112\u1161\u11ABx"_s,
                            { 0, 0, 0, 1, 2 },
                            { 0, 3, 4 },
                            { 0, 1, 2, 3, 4 },
                            { 0, 0, 0, 1, 2 } },
        // NFC composes only the first mark: its sequence keeps two code units.
        NormalizationCase { "PartlyComposedMarks",
                            u"e\u0323\u0301x"_s,
                            { 0, 0, 0, 2, 3 },
                            { 0, 0, 3, 4 },
                            { 0, 1, 2, 3, 4 },
                            { 0, 0, 0, 1, 2 } },
        NormalizationCase { "PrecomposedWithMark",
                            u"\u1EB9\u0301x"_s,
                            { 0, 1, 2, 3 },
                            { 0, 1, 2, 3 },
                            { 0, 0, 0, 2, 3 },
                            { 0, 0, 0, 1, 2 } },
        // Excluded from composition: NFC and NFD expand one code unit into two.
        NormalizationCase { "NuktaLetterExpands",
                            u"\u0958x"_s,
                            { 0, 2, 3 },
                            { 0, 0, 1, 2 },
                            { 0, 0, 1, 2 },
                            { 0, 0, 1, 2 } },
        // NFC: U+00E4 U+0301, as long as the text; NFD: three code units for two.
        NormalizationCase { "MarkExpandsIntoTwo",
                            u"a\u0344b"_s,
                            { 0, 1, 2, 3 },
                            { 0, 1, 2, 3 },
                            { 0, 0, 0, 2, 3 },
                            { 0, 0, 0, 1, 2 } },
        NormalizationCase { "SurrogatePairExpands",
                            u"\U0001D15Ex"_s,
                            { 0, 0, 4, 5 },
                            { 0, 0, 0, 0, 2, 3 },
                            { 0, 0, 0, 0, 2, 3 },
                            { 0, 0, 0, 0, 1, 2 } }),
    [](const auto &info) { return std::string(info.param.name); });

// The two NFD mappings on one syllable, then the input that is turned down: an option out of range
// raises, while a null string just gives no mapping.
TEST(StringMappings, NFDOptionsAreChecked)
{
    const auto codeUnits = VKTNFDStringToArbitraryStringCodeUnitMapping::mappingWithString(hangul);
    const auto natural = VKTNFDStringToArbitraryStringNaturalMapping::mappingWithString(hangul);
    EXPECT_EQ(natural->naturalLocationForNFDLocation(3), 1u);
    // The three jamo together cover the syllable, which is one code unit and also one sequence.
    // Both mappings therefore answer location 0 and length 1, each in its own range type.
    EXPECT_EQ(codeUnits->codeUnitRangeForNFDRange(Platform::Range(0, 3)), Platform::Range(0, 1));
    EXPECT_EQ(natural->naturalRangeForNFDRange(Platform::Range(0, 3)), VKTNaturalRangeMake(0, 1));
    // Making a mapping with option 2 raises. The same value met in an archive does not: the
    // InvalidOption case below expects a null object and an error.
    EXPECT_THROW(VKTNFDStringToArbitraryStringMapping::mappingWithString(hangul, nullptr, 2),
                 Platform::InternalInconsistency);
    // A null QString yields a null pointer, so a caller whose string may be null has to test the
    // result before using it.
    EXPECT_EQ(VKTNFDStringToArbitraryStringCodeUnitMapping::mappingWithString(QString()), nullptr);
    EXPECT_EQ(VKTNFCStringToArbitraryStringMapping::mappingWithString(QString()), nullptr);
    // A given NFC form is used as it is.
    QString given = u"E"_s;
    // An upper-case E could never come out of normalising a lower-case e, so finding it unchanged
    // afterwards shows that the form was not computed again.
    const auto fromGiven = VKTNFCStringToArbitraryStringMapping::mappingWithString(u"e"_s, &given);
    EXPECT_EQ(given, u"E"_s);
    EXPECT_EQ(fromGiven->codeUnitRangeForNFCRange(Platform::Range(0, 1)), Platform::Range(0, 1));
    // The range ends at 5 in a form that is one unit long. This mapping does not clip it to the
    // end but answers with NotFound.
    EXPECT_EQ(fromGiven->codeUnitRangeForNFCRange(Platform::Range(0, 5)),
              Platform::Range(Platform::NotFound, 0));
}

TEST(ComposedCharacterSequenceMapping, SurrogatePairBetweenLetters)
{
    const QString text = u"a"_s + grinning + u"b"_s;
    const auto mapping = VKTComposedCharacterSequenceMapping::mappingWithString(text);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->lengthInCodeUnits(), 4u);
    EXPECT_EQ(mapping->lengthInComposedCharacterSequences(), 3u);
    // The letters take one unit each and the pair takes two, so the ranges start at 0, 1 and 3.
    // Index 3 equals the number of sequences and is still valid: it gives the empty range at the
    // end of the text.
    EXPECT_EQ(mapping->codeUnitRangeAtComposedCharacterSequenceIndex(0), Platform::Range(0, 1));
    EXPECT_EQ(mapping->codeUnitRangeAtComposedCharacterSequenceIndex(1), Platform::Range(1, 2));
    EXPECT_EQ(mapping->codeUnitRangeAtComposedCharacterSequenceIndex(2), Platform::Range(3, 1));
    EXPECT_EQ(mapping->codeUnitRangeAtComposedCharacterSequenceIndex(3), Platform::Range(4, 0));
    // Units 1 and 2 are the halves of the pair and share index 1. Unit 4 is the length of the text
    // and gives 3, the number of sequences.
    EXPECT_EQ(answers(4,
                      [&](quint64 i) {
                          return mapping->composedCharacterSequenceIndexAtCodeUnitIndex(i);
                      }),
              (QList<qint64> { 0, 1, 1, 2, 3 }));
    EXPECT_EQ(mapping->codeUnitIndexAtComposedCharacterSequenceIndex(2), 3u);
    // An insertion point is the sequence its code unit belongs to, inside the pair too.
    EXPECT_EQ(answers(4,
                      [&](quint64 i) {
                          // A range that is not empty is turned into NotFound, so the list
                          // comparison checks the length as well as the location.
                          const VKTNaturalRange range
                              = mapping->composedCharacterSequenceRangeForCodeUnitRange(
                                  Platform::Range(qint64(i), 0));
                          return range.length == 0 ? range.location : quint64(Platform::NotFound);
                      }),
              (QList<qint64> { 0, 1, 1, 2, 3 }));
    // A range ending inside the pair stops before it.
    EXPECT_EQ(mapping->composedCharacterSequenceRangeForCodeUnitRange(Platform::Range(0, 2)),
              VKTNaturalRangeMake(0, 1));
    // Units 1 to 3 hold the whole pair and the b, hence two sequences starting at index 1.
    EXPECT_EQ(mapping->composedCharacterSequenceRangeForCodeUnitRange(Platform::Range(1, 3)),
              VKTNaturalRangeMake(1, 2));
    // Length 0 is an empty range at the sequence's first code unit.
    EXPECT_EQ(mapping->codeUnitRangeForComposedCharacterSequenceRange(VKTNaturalRangeMake(1, 0)),
              Platform::Range(1, 0));
    // The inverse of the check above: sequences 1 and 2 take two units and one, which makes three
    // units from unit 1.
    EXPECT_EQ(mapping->codeUnitRangeForComposedCharacterSequenceRange(VKTNaturalRangeMake(1, 2)),
              Platform::Range(1, 3));
}

// Seven code units in four sequences of lengths 2, 2, 1 and 2. Neighbours of equal length are
// stored as one run, so the lookups have to divide inside a run as well as step from run to run.
TEST(ComposedCharacterSequenceMapping, DecomposedRunsOfEqualLength)
{
    const QString text = eAcute + eAcute + u"x"_s + grinning;
    const auto mapping = VKTComposedCharacterSequenceMapping::mappingWithString(text);
    // The two decomposed letters share a run, and the x and the pair each have their own. The pair
    // does not join the first run although its length is also 2, because the x lies between them.
    EXPECT_EQ(mapping->codeUnitRangesByComposedCharacterSequenceIndex().valuesByBaseIndex().count(),
              3u);
    EXPECT_EQ(answers(7,
                      [&](quint64 i) {
                          return mapping->composedCharacterSequenceIndexAtCodeUnitIndex(i);
                      }),
              (QList<qint64> { 0, 0, 1, 1, 2, 3, 3, 4 }));
    // Insertion points inside a decomposed letter or a pair, and at the end.
    for (const auto &[unit, sequence] : { std::pair { 1, 0 }, { 3, 1 }, { 6, 3 }, { 7, 4 } })
        EXPECT_EQ(mapping->composedCharacterSequenceRangeForCodeUnitRange(Platform::Range(unit, 0)),
                  VKTNaturalRangeMake(quint64(sequence), 0))
            << unit;
    // The archived mapping must keep its arrays and also its digest, without which it could not
    // recognise the text below.
    const auto copy = roundTripped(mapping);
    ASSERT_NE(copy, nullptr);
    // Unit 6 is the second half of the last pair, a location that only the sequence lookup can
    // bring back to index 3.
    EXPECT_EQ(copy->composedCharacterSequenceIndexAtCodeUnitIndex(6), 3u);
    EXPECT_TRUE(copy->isMappingForString(text));
}

// The sequences of a mapping are the platform's character boundaries over the whole text, for
// texts mixing Latin letters with what the boundary rules join: marks, a carriage return before a
// line feed, pairs, emoji with modifiers and joiners, flags, Hangul, Devanagari, a lone surrogate;
// first the texts where a rule reaches Latin-1 characters, then random ones.
TEST(ComposedCharacterSequenceMapping, SequencesAreTheCharacterBoundariesOfTheWholeText)
{
    QList<QString> texts = {
        u"a\r\nb"_s, // CR LF is one sequence
        u"\r\r\n\n\r"_s, // only the CR right before a LF joins it
        u"a\u034fb"_s, // a combining grapheme joiner extends the a
        u"x\u1100\u1161\u11a8y"_s, // Hangul jamo L V T make one syllable
        u"a\U0001F1E9\U0001F1EA\U0001F1EBb"_s, // three regional indicators: a pair and one
        u"\u00a9\u200d\u00a9 \u00ae\ufe0f"_s, // Latin-1 pictographs joined by ZWJ and a selector
        u"1\ufe0f\u20e3#\u20e3"_s, // keycaps on Latin digits
        u"\u0600a\u0600"_s, // a prepended mark takes the letter after it
        u"z\U0001F3F4\U000E0067\U000E0062\U000E007F!"_s, // a tag sequence
        u"a\U0001F468\u200d\U0001F469\u200d\U0001F467b"_s, // a family of emoji
        QString(QChar(0xDC00)) + u"a"_s + QString(QChar(0xD800)), // lone surrogates
    };
    // Many of these pieces join with a neighbour, so sequences form across the borders between
    // pieces: a mark after a letter, a line feed after a carriage return, a vowel jamo after a
    // leading consonant. The lone high surrogate is put in so that unpaired halves turn up in any
    // position.
    const QString pieces[]
        = { u"a"_s,          u"Z"_s,          u" "_s,          u"\n"_s,
            u"\r"_s,         u"\t"_s,         u"\u00a9"_s,     u"\u00e9"_s,
            u"\u0301"_s,     u"\u200d"_s,     u"\U0001F600"_s, u"\U0001F3FB"_s,
            u"\U0001F1E9"_s, u"\U0001F1EA"_s, u"\u1100"_s,     u"\u1161"_s,
            u"\u0915"_s,     u"\u094d"_s,     u"\u0600"_s,     QString(QChar(0xD800)),
            u"\u2764"_s,     u"\ufe0f"_s,     u"\u00ad"_s,     u"\uFFFC"_s };
    // The seed is fixed and the generator's output is laid down by the C++ standard, so the same
    // texts are built on each run and a failure can be repeated. Taking remainders instead of
    // using a library distribution keeps it so across standard libraries.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        // Starts as an empty string, not a null one. The count can be 0, and a null QString would
        // get no mapping and fail the assertion below.
        QString text = u""_s;
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % std::size(pieces)];
        texts.append(text);
    }
    for (const QString &text : std::as_const(texts)) {
        // The reference answer: the platform's ranges for the whole text in order, collected by a
        // callback that returns true so as to go on to the next sequence.
        QList<Platform::Range> expected;
        Platform::enumerateComposedCharacterSequences(text, Platform::Range(0, text.size()),
                                                      [&](Platform::Range sequence) {
                                                          expected.append(sequence);
                                                          return true;
                                                      });
        const auto mapping = VKTComposedCharacterSequenceMapping::mappingWithString(text);
        ASSERT_TRUE(mapping);
        // The counts are compared first, because the loop below walks the expected ranges and
        // would not notice extra sequences at the mapping's end.
        ASSERT_EQ(mapping->lengthInComposedCharacterSequences(), quint64(expected.size()))
            << text.toStdString();
        // Stops at the first difference: one wrong boundary shifts the sequences after it, and the
        // later failures would only bury the text and index that matter.
        for (qsizetype i = 0; i < expected.size(); ++i)
            ASSERT_EQ(mapping->codeUnitRangeAtComposedCharacterSequenceIndex(quint64(i)),
                      expected.at(i))
                << text.toStdString() << " sequence " << i;
    }
}

TEST(ComposedCharacterSequenceMapping, BoundsAreLoggedNotRead)
{
    // Must exist before the calls below, since the test counts what they log.
    Platform::CapturingDiagnosticsSink sink;
    const auto mapping = VKTComposedCharacterSequenceMapping::mappingWithString(u"abc"_s);
    // With three sequences, index 3 is still the end of the text; 4 is the first index out of
    // bounds.
    EXPECT_EQ(mapping->codeUnitRangeAtComposedCharacterSequenceIndex(4),
              Platform::Range(Platform::NotFound, 0));
    EXPECT_EQ(mapping->codeUnitRangeForComposedCharacterSequenceRange(VKTNaturalRangeMake(4, 0)),
              Platform::Range(Platform::NotFound, 0));
    // Only a start out of bounds gives NotFound. Here the start is valid and the length runs over,
    // so the range is cut to the two sequences that remain.
    EXPECT_EQ(mapping->codeUnitRangeForComposedCharacterSequenceRange(VKTNaturalRangeMake(1, 9)),
              Platform::Range(1, 2));
    EXPECT_TRUE(VKTNaturalRangeEqualsNone(
        mapping->composedCharacterSequenceRangeForCodeUnitRange(Platform::Range(5, 0))));
    // Four calls have gone out of bounds by now, but just one diagnostics event was recorded. It
    // is asserted because the next line takes the first event.
    ASSERT_EQ(sink.events().size(), 1);
    EXPECT_EQ(sink.events().first().name, u"DebugAssert"_s);
    // Cut in the same way in the other direction: from unit 2, nine units shrink to the single one
    // that is left.
    EXPECT_EQ(mapping->composedCharacterSequenceRangeForCodeUnitRange(Platform::Range(2, 9)),
              VKTNaturalRangeMake(2, 1));
    // One line for each of the five calls that went out of bounds, those that clip their range
    // included.
    EXPECT_EQ(sink.lines().size(), 5);

    // With no sequences, a code unit index past the end gives 0, and sequence 0 is the empty range
    // at 0 rather than NotFound.
    const auto empty = VKTComposedCharacterSequenceMapping::mappingWithString(u""_s);
    EXPECT_EQ(empty->lengthInComposedCharacterSequences(), 0u);
    EXPECT_EQ(empty->composedCharacterSequenceIndexAtCodeUnitIndex(3), 0u);
    EXPECT_EQ(empty->codeUnitRangeAtComposedCharacterSequenceIndex(0), Platform::Range(0, 0));
    EXPECT_EQ(empty->composedCharacterSequenceRangeForCodeUnitRange(Platform::Range(0, 0)),
              VKTNaturalRangeMake(0, 0));
    EXPECT_EQ(VKTComposedCharacterSequenceMapping::mappingWithString(QString()), nullptr);
}

TEST(ComposedCharacterSequenceMapping, StringChangedInTheMiddleIsNotItsString)
{
    // Long enough that the kit's content hash samples the head and tail only.
    QString text(1'300'000, u'a');
    const auto mapping = VKTComposedCharacterSequenceMapping::mappingWithString(text);
    QString changed = text;
    // Writing through the index detaches this copy from the shared data, so text itself keeps its
    // letters.
    changed[650'000] = u'b';
    // A precondition of the test: the two texts have to collide under the content hash, or the
    // refusal below would not show that the mapping's digest sees the middle.
    ASSERT_EQ(VKTAdditions::vkt_MD5Hash(text), VKTAdditions::vkt_MD5Hash(changed));
    EXPECT_TRUE(mapping->isMappingForString(text));
    EXPECT_FALSE(mapping->isMappingForString(changed));
    EXPECT_FALSE(mapping->isMappingForString(text + u"a"_s));
}

TEST(StringMappings, GoldenArchivesRead)
{
    // Reads bytes that the current archiver did not write, so a changed key or class name shows up
    // here even when writing and reading still agree with each other.
    const auto ccs = std::dynamic_pointer_cast<VKTComposedCharacterSequenceMapping>(
        unarchivedMapping(stringMappingFixture(u"ccs-mapping.archive"_s))
            .value<Platform::CodingPtr>());
    ASSERT_NE(ccs, nullptr);
    const QString text = u"a"_s + grinning + u"b"_s;
    EXPECT_TRUE(ccs->isMappingForString(text));
    // The hash stored in the archive has to equal the one computed now for the same text.
    EXPECT_EQ(ccs->stringHash(), VKTAdditions::vkt_MD5Hash(text));
    EXPECT_EQ(ccs->composedCharacterSequenceIndexAtCodeUnitIndex(2), 1u);
    EXPECT_EQ(ccs->codeUnitRangeAtComposedCharacterSequenceIndex(1), Platform::Range(1, 2));

    const auto nfc = std::dynamic_pointer_cast<VKTArbitraryStringToNFCStringMapping>(
        unarchivedMapping(stringMappingFixture(u"nfc-mapping.archive"_s))
            .value<Platform::CodingPtr>());
    ASSERT_NE(nfc, nullptr);
    // The same answers as in the CombiningAcute case of the table: two code units that compose
    // into one.
    EXPECT_EQ(answers(2, [&](quint64 i) { return nfc->NFCLocationForCodeUnitLocation(i); }),
              (QList<qint64> { 0, 0, 1 }));
}

// A mapping archive made from raw fields.
class RawMappingArchive : public Platform::Coding
{
public:
    QString className;
    // Keyed by the archive key under which each value is written. Leaving a key out makes an
    // archive in which the field is absent.
    QVariantMap integers;
    QVariantMap objects;
    // The archive records this name instead of the helper's own, so decoding goes to the mapping
    // class under test and meets the raw fields there.
    QString classNameForKeyedArchiver() const override { return className; }
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override
    {
        for (auto it = integers.cbegin(); it != integers.cend(); ++it)
            coder.encodeInteger(it.value().toLongLong(), it.key());
        for (auto it = objects.cbegin(); it != objects.cend(); ++it)
            coder.encodeObject(it.value(), it.key());
    }
};

// One way to spoil an archive per case: an unknown version, an absent array, or an option that the
// named class does not take.
struct BadMappingArchiveCase
{
    const char *name;
    QString className;
    qint64 version;
    qint64 option;
    bool withArray;
};

class StringMappingBadArchives : public ::testing::TestWithParam<BadMappingArchiveCase>
{
};

TEST_P(StringMappingBadArchives, AreRefused)
{
    const BadMappingArchiveCase &c = GetParam();
    // The array is the same wherever a case includes one, so the refusal of those cases turns on
    // the version or the option.
    auto array = VKTIntegerRLEArray::integerRLEArray();
    array->addInteger(0, 2);
    auto raw = std::make_shared<RawMappingArchive>();
    raw->className = c.className;
    raw->integers.insert(u"CEF4EC3D-E07A-4F8A-AB58-DC4099DD9F21"_s, c.version);
    // Written for the NFC mapping as well, whose cases leave it at 0.
    raw->integers.insert(u"AFC554AC-891E-4E6E-AD7A-66C46584D09E"_s, c.option);
    if (c.withArray) {
        raw->objects.insert(u"268000E1-5EC2-41AB-A619-A12C68FCD4EC"_s,
                            QVariant::fromValue(Platform::CodingPtr(array)));
    }
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(raw)), false);
    Platform::Error error;
    // Both halves matter: no object may come back, and the reason must be reported through error,
    // not raised as an exception.
    EXPECT_FALSE(unarchivedMapping(data, &error).value<Platform::CodingPtr>());
    EXPECT_FALSE(error.isNull());
}

// InvalidOption uses a value that neither NFD mapping takes. OtherSubclassOption puts 1 under the
// natural mapping's name, so the option is checked against the class named in the archive and not
// just against a range.
INSTANTIATE_TEST_SUITE_P(
    StringMappings, StringMappingBadArchives,
    ::testing::Values(
        BadMappingArchiveCase { "UnknownVersion", u"VKTNFCStringToArbitraryStringMapping"_s, 2, 0,
                                true },
        BadMappingArchiveCase { "NoArray", u"VKTNFCStringToArbitraryStringMapping"_s, 1, 0, false },
        BadMappingArchiveCase { "InvalidOption", u"VKTNFDStringToArbitraryStringMapping"_s, 1, 2,
                                true },
        BadMappingArchiveCase { "OtherSubclassOption",
                                u"VKTNFDStringToArbitraryStringNaturalMapping"_s, 1, 1, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StringMappings, InconsistentComposedCharacterArchiveIsRefused)
{
    // A real mapping of the text supplies the hash and both arrays, so these parts agree with one
    // another before the wrong number is put beside them.
    const auto mapping = VKTComposedCharacterSequenceMapping::mappingWithString(u"abc"_s);
    auto raw = std::make_shared<RawMappingArchive>();
    raw->className = u"VKTComposedCharacterSequenceMapping"_s;
    raw->integers.insert(u"90BE9A7F-EDF2-4DBC-A798-85BC984B5EB4"_s, 1);
    raw->integers.insert(u"9BC31A2D-D720-4734-AF54-5A663F86DEB3"_s, 5); // the arrays hold 3
    // This number does match the arrays, which leaves the 5 above as the one field at odds with
    // them.
    raw->integers.insert(u"EB72DEE2-F330-48E4-B482-ADA3DB4B0467"_s, 3);
    raw->objects.insert(u"50AF84EA-DD02-4A0E-BE45-155B631B754F"_s, mapping->stringHash());
    // The accessor gives the array itself, while copy() gives a shared object that a CodingPtr can
    // hold.
    raw->objects.insert(u"7A6E1697-7152-4555-BC16-945E9A746B19"_s,
                        QVariant::fromValue(Platform::CodingPtr(
                            mapping->codeUnitRangesByComposedCharacterSequenceIndex().copy())));
    raw->objects.insert(u"FD1EFF0A-FE5F-49BE-A39E-1CE738BC4AA9"_s,
                        QVariant::fromValue(Platform::CodingPtr(
                            mapping->composedCharacterSequenceIndexesByCodeUnitIndex().copy())));
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(raw)), false);
    Platform::Error error;
    EXPECT_FALSE(unarchivedMapping(data, &error).value<Platform::CodingPtr>());
    EXPECT_FALSE(error.isNull());
}

} // namespace
