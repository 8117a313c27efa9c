// The code-book import: nested names, codes that are not codable, GUIDs known by name or UUID,
// braces and identifiers that are no GUIDs, sets and their members, descriptions, colours, a
// second import of the same code book, and the colour rule of exchange files; files of other
// programs (a third-party code book and hand-made ones in the shapes two other programs write),
// hostile files, and runs that are cancelled or fail, which leave the project and the library's
// files as they were.

#include "DataImport/VKTImportCodebookAction.h"
#include "DataImport/VKTColor+VKTQDPXAdditions.h"
#include "DataImport/VKTExchangeIdentifier.h"

#include "ImportRunFixture.h"

#include "../Library/ContentActionFixture.h"

#include "Library/VKTCreateContentHandlesAction.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/XML/XMLDocument.h"
#include "Shell/VKTApplicationState.h"
#include "Shell/VKTConstants.h"
#include "TestSupport/TestEnvironment.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Fixed GUIDs let a later import in the same test name a code that an earlier one made, or clash
// with it on purpose.
const QString guidA = u"aaaaaaaa-0000-0000-0000-000000000001"_s;
const QString guidB = u"aaaaaaaa-0000-0000-0000-000000000002"_s;

// Hands the action a parsed document, so these tests start after reading and parsing. CodebookFile
// further down gives it a file instead and covers those steps as well.
class CodebookImport : public LibraryTest::ContentActionFixture
{
protected:
    VKTActionResultPtr import(const QString &codebook)
    {
        // The action gets a bare pointer to the document. Keeping it in the member holds it alive
        // through the run; the next import() replaces it.
        document = Platform::XMLDocument::fromData(codebook.toUtf8());
        EXPECT_TRUE(document);
        VKTActionContext context;
        const VKTActionResultPtr result
            = perform(std::make_shared<VKTImportCodebookAction>(project, document.get()), context);
        // The context ends with this function, so the undo name is copied out for the test to
        // check.
        lastUndoName = context.undoActionName();
        return result;
    }
    QStringList codeNames() const
    {
        QStringList names;
        for (VKTTag *tag : project->tags())
            names.append(tag->name());
        // Sorted so that the expected lists don't depend on the order in which the project returns
        // its codes.
        names.sort();
        return names;
    }
    // Matches the full path name exactly, with "::" between the levels and with case respected.
    // Null means that no code has this spelling, even if the import would take another one for the
    // same name.
    VKTTag *code(const QString &name) const
    {
        for (VKTTag *tag : project->tags())
            if (tag->name() == name)
                return tag;
        return nullptr;
    }
    VKTEntityGroup *group(const QString &name) const
    {
        for (VKTEntityGroup *group : project->entityGroups())
            if (group->name() == name)
                return group;
        return nullptr;
    }
    std::unique_ptr<Platform::XMLDocument> document;
    QString lastUndoName;
};

// Both arguments go into the text as they are, so callers write XML and escape it themselves.
// Without sets the whole Sets element is left out, not written empty.
QString book(const QString &codes, const QString &sets = {})
{
    return u"<CodeBook xmlns=\"urn:QDA-XML:codebook:1.0\"><Codes>"_s + codes + u"</Codes>"_s
        + (sets.isEmpty() ? QString() : u"<Sets>"_s + sets + u"</Sets>"_s) + u"</CodeBook>"_s;
}

TEST_F(CodebookImport, NamesNestedCodesAndSkipsThoseNotCodable)
{
    // Folder can't be used for coding, so it gives no code and its description goes with it, but
    // its name stays in the path of its child: Root::Folder::B. In the last code the parser turns
    // &amp;amp; into &amp; and the import resolves that once more, which gives "A & Z".
    const VKTActionResultPtr result = import(
        book(u"<Code name=\"Root\" isCodable=\"true\" color=\"#33cc33\">"
             u"<Description>\n  Kept spaces \n  - an indented line\n</Description>"
             u"<Code name=\"Folder\" isCodable=\"false\"><Description>dropped</Description>"
             u"<Code name=\"B\" guid=\"{AAAAAAAA-0000-0000-0000-000000000001}\"/></Code>"
             u"<Code name=\"A &amp;amp; Z\"/></Code>"_s));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(lastUndoName, u"Import Codebook (QDC)"_s);
    EXPECT_EQ(codeNames(), (QStringList { u"Root"_s, u"Root::A & Z"_s, u"Root::Folder::B"_s }));
    // Braces around a code's GUID are dropped.
    EXPECT_EQ(code(u"Root::Folder::B"_s)->UUID(), QUuid(guidA));
    VKTTag *root = code(u"Root"_s);
    ASSERT_TRUE(root->color());
    // The digits cc are 12 × 16 + 12 = 204.
    EXPECT_EQ(root->color()->foregroundGreenValue(), 204u);
    // One comment also shows that Folder's dropped description wasn't handed up to its parent.
    ASSERT_EQ(root->comments().size(), 1);
    // Only the line breaks at the ends go; the blanks of every line stay.
    EXPECT_EQ(root->comments().first()->plainText(), u"  Kept spaces \n  - an indented line"_s);
}

// A run looks each colour up once: codes that share only a part of their colour each get their
// own, and codes of one colour the same one.
TEST_F(CodebookImport, EachCodeGetsItsOwnColour)
{
    // B differs from A in green only, D in blue only and E in red only, so a look-up that left out
    // one component would give two of them the same colour. C repeats A. F has three digits, each
    // of which is doubled: #abc is aa, bb, cc, or 170, 187, 204.
    ASSERT_TRUE(
        import(book(u"<Code name=\"A\" color=\"#102030\"/><Code name=\"B\" color=\"#10a030\"/>"
                    u"<Code name=\"C\" color=\"#102030\"/><Code name=\"D\" color=\"#1020b0\"/>"
                    u"<Code name=\"E\" color=\"#a02030\"/><Code name=\"F\" color=\"#abc\"/>"_s))
            ->isSuccess());
    QStringList colours;
    for (const QString &name : { u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s }) {
        const VKTTag *tag = code(name);
        ASSERT_TRUE(tag && tag->color()) << name.toStdString();
        colours << u"%1,%2,%3"_s.arg(tag->color()->foregroundRedValue())
                       .arg(tag->color()->foregroundGreenValue())
                       .arg(tag->color()->foregroundBlueValue());
    }
    EXPECT_EQ(colours,
              (QStringList { u"16,32,48"_s, u"16,160,48"_s, u"16,32,48"_s, u"16,32,176"_s,
                             u"160,32,48"_s, u"170,187,204"_s }));
    // Compares the pointers: equal values alone would also hold if the run had made two colour
    // objects for #102030.
    EXPECT_EQ(code(u"A"_s)->color(), code(u"C"_s)->color());
}

TEST_F(CodebookImport, KnownNamesAndUUIDs)
{
    ASSERT_TRUE(import(book(u"<Code name=\"Joy\" guid=\"%1\"/>"_s.arg(guidA)))->isSuccess());
    // The same name under another UUID is numbered; the same UUID under another name fails.
    ASSERT_TRUE(import(book(u"<Code name=\"Joy\" guid=\"%1\"/>"_s.arg(guidB)))->isSuccess());
    EXPECT_EQ(codeNames(), (QStringList { u"Joy"_s, u"Joy (2)"_s }));
    EXPECT_EQ(code(u"Joy (2)"_s)->UUID(), QUuid(guidB));
    // The outer error names the code that stopped the run, and the reason lies in its underlying
    // error. Code that shows or tests the message has to know which of the two it reads.
    const VKTActionResultPtr refused
        = import(book(u"<Code name=\"Anger\" guid=\"%1\"/>"_s.arg(guidA)));
    ASSERT_TRUE(refused->isFailure());
    EXPECT_EQ(refused->error().code(), 128);
    EXPECT_EQ(refused->error().localizedDescription(),
              u"Failed to import code Anger. Import cancelled. Project remains unchanged."_s);
    EXPECT_EQ(refused->error().underlyingError().localizedDescription(),
              u"Import cancelled. Project remains unchanged."_s);
    // A code without GUID whose name is taken is left alone unless codes are to be updated.
    for (const bool overwrite : { false, true }) {
        VKTApplicationState::sharedInstance().setOverwriteCodes(overwrite);
        // "joy" finds "Joy" because names are matched without regard to case. Only completion is
        // asked for, since the two settings need not give the same kind of result.
        ASSERT_TRUE(import(book(u"<Code name=\"joy\" color=\"#000080\"/>"_s))->hasCompleted());
        EXPECT_EQ(code(u"Joy"_s)->color() != nullptr, overwrite);
    }
    VKTApplicationState::sharedInstance().setOverwriteCodes(false);
    EXPECT_EQ(codeNames(), (QStringList { u"Joy"_s, u"Joy (2)"_s }));
}

TEST_F(CodebookImport, SetsAndTheirMembersAlsoOnASecondImport)
{
    // Covers the kinds of identifier side by side: a proper GUID, the made-up "c21" used by a code
    // and by a member, a GUID in braces, and sets with no name or GUID. Member codes are found by
    // the identifier, so code and member must be translated alike.
    const QString codebook
        = book(u"<Code name=\"Joy\" guid=\"%1\"><Description>about joy</Description></Code>"
               u"<Code name=\"Rage\" guid=\"c21\"/>"_s.arg(guidA),
               u"<Set name=\"Feelings\" guid=\"%1\"><Description>all</Description>"
               u"<MemberCode guid=\"%2\"/><MemberCode guid=\"c21\"/></Set>"
               u"<Set><MemberCode guid=\"%2\"/></Set><Set/>"
               u"<Set name=\"Braced\" guid=\"{%1}\"/>"_s.arg(
                   u"bbbbbbbb-0000-0000-0000-000000000001"_s, guidA));
    // The second round runs against what the first one left: the codes are known by name and UUID,
    // so their number and Joy's single comment stay the same.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // "c21" is no UUID: the run says once that it replaced it.
        const VKTActionResultPtr result = import(codebook);
        ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();
        EXPECT_EQ(result->error().code(), 261);
        // "c21" occurs twice in the file, at the code and at the member, but the summary holds one
        // row for this kind of replacement.
        EXPECT_EQ(result->error().userInfo().value(VKTConversionSummaryKey).toList().size(), 1);
        EXPECT_EQ(codeNames(), (QStringList { u"Joy"_s, u"Rage"_s }));
        // An identifier that is no UUID names one UUID for the code and its members.
        EXPECT_EQ(code(u"Rage"_s)->UUID(), VKTExchangeIdentifier::UUIDForIdentifier(u"c21"_s));
        EXPECT_EQ(code(u"Joy"_s)->comments().size(), 1);
        VKTEntityGroup *feelings = group(u"Feelings"_s);
        ASSERT_NE(feelings, nullptr);
        EXPECT_EQ(feelings->UUID(), QUuid(u"bbbbbbbb-0000-0000-0000-000000000001"_s));
        EXPECT_EQ(feelings->includedTags().size(), 2);
        // A set's description is added once more by every import.
        EXPECT_EQ(feelings->comments().size(), run);
        ASSERT_NE(group(u"unnamed codegroup"_s), nullptr);
        EXPECT_EQ(group(u"unnamed codegroup"_s)->includedTags().size(), 1);
        // A set's GUID in braces is unreadable: the group keeps a UUID of its own.
        ASSERT_NE(group(u"Braced"_s), nullptr);
        EXPECT_NE(group(u"Braced"_s)->UUID(), QUuid(guidA));
    }
    EXPECT_EQ(project->entityGroups().size() >= 3, true);
}

TEST_F(CodebookImport, ADocumentThatIsNoCodeBookImportsNothing)
{
    // An unknown root element is no error: the run succeeds and simply finds no codes to make.
    const VKTActionResultPtr result = import(u"<Other><Thing name=\"x\"/></Other>"_s);
    EXPECT_TRUE(result->isSuccess());
    EXPECT_TRUE(codeNames().isEmpty());
    // A GUID that is there but blank fails the import. This differs from a missing one, where the
    // code is matched by name, and from one like "c21", which is replaced.
    const VKTActionResultPtr wrong = import(book(u"<Code name=\"X\" guid=\" \"/>"_s));
    ASSERT_TRUE(wrong->isFailure());
    EXPECT_EQ(wrong->error().underlyingError().localizedDescription(),
              u"Unable to load Codebook file, code has wrong UUID"_s);
}

TEST(ExchangeColors, ReadsSixAndThreeDigits)
{
    struct Case
    {
        QString text;
        std::optional<std::array<int, 3>> expected;
    };
    // Three digits are doubled, so #888 is 0x88 = 136 each. The row "x000000" shows that the first
    // character need not be a hash sign. Of eight digits the last pair is dropped: 33, 66, 99 give
    // 51, 102, 153. A component of 256 is refused and not cut down to 255, and five or seven
    // digits are refused too.
    const Case cases[] = {
        { u"#33cc33"_s, std::array { 51, 204, 51 } },
        { u"#FFF"_s, std::array { 255, 255, 255 } },
        { u"#888"_s, std::array { 136, 136, 136 } },
        { u"x000000"_s, std::array { 0, 0, 0 } },
        // As other programs write them: an opacity pair (dropped) and the colour function.
        { u"#336699FF"_s, std::array { 51, 102, 153 } },
        { u"rgb(229, 115, 115)"_s, std::array { 229, 115, 115 } },
        { u"RGB(0,128,255)"_s, std::array { 0, 128, 255 } },
        { u"rgb(256, 0, 0)"_s, std::nullopt },
        { u"rgb(1, 2)"_s, std::nullopt },
        { u"#12345"_s, std::nullopt },
        { u"#1234567"_s, std::nullopt },
        { u"#GG0000"_s, std::nullopt },
        { u""_s, std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(VKTQDPXColor::componentsOfRotterdamColorString(c.text), c.expected)
            << c.text.toStdString();
}

TEST_F(CodebookImport, ColoursAreFoundOrMadeOnce)
{
    // The presets are made first, so that the colour text built from one of them has something to
    // be found.
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    const QList<VKTColor *> presets
        = VKTColor::defaultColorsForManagedObjectContext(stores.project());
    ASSERT_FALSE(presets.isEmpty());
    VKTColor *preset = presets.first();
    // Pads to two digits, so that 5 becomes "05". Without the zero the text would be too short for
    // the six-digit form.
    const auto hex = [](quint64 value) { return u"%1"_s.arg(int(value), 2, 16, QChar(u'0')); };
    const QString presetText = u"#"_s + hex(preset->foregroundRedValue())
        + hex(preset->foregroundGreenValue()) + hex(preset->foregroundBlueValue());
    // The pointer must be the preset's own: a colour with the same foreground is reused, and no
    // copy is added to the store.
    EXPECT_EQ(VKTQDPXColor::colorFromRotterdamColorString(presetText, stores.project()), preset)
        << presetText.toStdString();
    VKTColor *made = VKTQDPXColor::colorFromRotterdamColorString(u"#102030"_s, stores.project());
    ASSERT_NE(made, nullptr);
    // A colour made from text takes its digits as name, without the hash sign.
    EXPECT_EQ(made->name(), u"102030"_s);
    EXPECT_EQ(made->backgroundRedValue(), 195u); // 16 + 239 × 0.75, rounded
    // The background lies three quarters of the way from the foreground to white: 48 + 207 × 0.75
    // = 203.25, rounded to 203.
    EXPECT_EQ(made->backgroundBlueValue(), 203u);
    EXPECT_EQ(VKTQDPXColor::colorFromRotterdamColorString(u"#102030"_s, stores.project()), made);
    // Text that can't be read yields null, and a caller must be ready for a code without colour.
    EXPECT_EQ(VKTQDPXColor::colorFromRotterdamColorString(u"#10203"_s, stores.project()), nullptr);
}

} // namespace

namespace {

// Runs the import from a file's URL, so reading, parsing and the effects on the library's files
// are part of what is tested.
class CodebookFile : public DataImportTest::ImportRun
{
protected:
    void TearDown() override
    {
        // Done here and not at the end of a test, since a failed ASSERT leaves the test early and
        // the shared setting would reach the tests that follow.
        VKTApplicationState::sharedInstance().setOverwriteCodes(false);
        DataImportTest::ImportRun::TearDown();
    }
    // An empty cancelWhen means that the run isn't cancelled; a filled one is asked during the run
    // and ends it by returning true.
    VKTActionResultPtr importFile(const QString &path, std::function<bool()> cancelWhen = {})
    {
        return run(std::make_shared<VKTImportCodebookAction>(project, QUrl::fromLocalFile(path)),
                   std::move(cancelWhen));
    }
    VKTActionResultPtr importText(const QString &codebook, std::function<bool()> cancelWhen = {})
    {
        return importFile(writeFile(u"book.qdc"_s, codebook.toUtf8()), std::move(cancelWhen));
    }
    static QString fixture(const QString &name)
    {
        return TavrelTest::fixturesPath() + u"/"_s + name;
    }
    VKTTag *code(const QString &name) const
    {
        for (VKTTag *tag : project->tags())
            if (tag->name() == name)
                return tag;
        return nullptr;
    }
    // Returns every group of the name and not just the first, because the tests must notice when
    // an import makes a second group beside the known one.
    QList<VKTEntityGroup *> groups(const QString &name) const
    {
        QList<VKTEntityGroup *> found;
        for (VKTEntityGroup *group : project->entityGroups())
            if (group->name() == name)
                found.append(group);
        return found;
    }
    // A missing code and a code without colour both give "none", so a failed look-up shows as a
    // plain difference in text and not as a null access.
    static QString rgb(const VKTTag *tag)
    {
        if (!tag || !tag->color())
            return u"none"_s;
        return u"%1,%2,%3"_s.arg(tag->color()->foregroundRedValue())
            .arg(tag->color()->foregroundGreenValue())
            .arg(tag->color()->foregroundBlueValue());
    }
};

TEST_F(CodebookFile, ReadsTheCodeBooksOfOtherPrograms)
{
    // Each row describes a code after the import. A null UUID or an empty description has a
    // meaning of its own: the first isn't checked, the second demands that the code has no
    // comment.
    struct Code
    {
        QString name;
        QString rgb;
        QUuid uuid; // null: any
        QString description; // a part of its comment; empty: none
    };
    struct Case
    {
        const char *file;
        bool replacedIdentifiers;
        qsizetype codes;
        QList<Code> checked;
        QString group;
        qsizetype members;
    };
    const QString cafe = u"Caf\u00e9"_s;
    // The rows differ in how colours and identifiers are written. A slash, as in
    // Negativ/Aufgeregt, belongs to the name; only nesting puts "::" between names. Where
    // identifiers such as c001 or 1 are no GUIDs, the expected UUID is worked out by the same
    // function that the import's results are held against.
    const Case cases[] = {
        { "refi-qda/openqda-example-codebook.qdc",
          true,
          44,
          { { u"Negativ/Aufgeregt"_s, u"229,115,115"_s,
              VKTExchangeIdentifier::UUIDForIdentifier(u"c001"_s),
              u"All emotions with negative valence and positive arousal."_s },
            { u"Negativ/Aufgeregt::Rage"_s, u"201,88,88"_s,
              VKTExchangeIdentifier::UUIDForIdentifier(u"c21"_s), QString() } },
          QString(),
          0 },
        { "DataImport/Codebook/shape-a-rgb-target-guid.qdc",
          false,
          2,
          { { u"Themes::Family"_s, u"229,115,115"_s,
              QUuid(u"5b1c0a4e-2f6d-4a8b-9c3e-7d1f2a3b4c02"_s), u"parents & siblings"_s },
            { u"Themes::Work"_s, u"0,128,255"_s, QUuid(), QString() } },
          u"Life areas"_s,
          2 },
        { "DataImport/Codebook/shape-b-alpha-numbered-ids.qdc",
          true,
          2,
          { { cafe, u"51,102,153"_s, VKTExchangeIdentifier::UUIDForIdentifier(u"1"_s),
              u"A place to meet"_s },
            { cafe + u"::R\u00e9sum\u00e9"_s, u"204,0,204"_s, QUuid(), QString() } },
          u"Places"_s,
          2 },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.file);
        // The files share no name and no identifier: each adds its own codes.
        const qsizetype codesBefore = project->tags().size();
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            const VKTActionResultPtr result = importFile(fixture(QString::fromUtf8(row.file)));
            // Replaced identifiers make the result mixed: the import is complete, but it carries
            // error 261 with the summary. A caller that takes only plain success for success would
            // treat this file as failed.
            if (row.replacedIdentifiers) {
                ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();
                EXPECT_EQ(result->error().code(), 261);
                const QVariantList rows
                    = result->error().userInfo().value(VKTConversionSummaryKey).toList();
                // One row stands for the whole file, however many of its identifiers were
                // replaced.
                ASSERT_EQ(rows.size(), 1);
                EXPECT_EQ(
                    VKTConversionResult::fromVariantMap(rows.first().toMap()).userFacingDescription,
                    u"Identifiers that are not GUIDs were replaced."_s);
            } else {
                ASSERT_TRUE(result->isSuccess())
                    << result->error().debugDescription().toStdString();
            }
            EXPECT_EQ(lastUndoName, u"Import Codebook (QDC)"_s);
            // A second run finds every code by name and UUID and adds nothing.
            EXPECT_EQ(project->tags().size(), codesBefore + row.codes);
            for (const Code &expected : row.checked) {
                SCOPED_TRACE(expected.name.toStdString());
                VKTTag *tag = code(expected.name);
                ASSERT_NE(tag, nullptr);
                EXPECT_EQ(rgb(tag), expected.rgb);
                if (!expected.uuid.isNull()) {
                    EXPECT_EQ(tag->UUID(), expected.uuid);
                }
                if (expected.description.isEmpty()) {
                    EXPECT_TRUE(tag->comments().isEmpty());
                } else {
                    // Still one comment after the second run: the description of a known code
                    // isn't added again, unlike that of a set.
                    ASSERT_EQ(tag->comments().size(), 1);
                    EXPECT_TRUE(tag->comments().first()->plainText().contains(expected.description))
                        << tag->comments().first()->plainText().toStdString();
                }
            }
            if (!row.group.isEmpty()) {
                // The set is found again by its name, whether its UUID could be read or not.
                const QList<VKTEntityGroup *> found = groups(row.group);
                ASSERT_EQ(found.size(), 1);
                EXPECT_EQ(found.first()->includedTags().size(), row.members);
            }
        }
    }
}

TEST_F(CodebookFile, HostileFilesAreRefusedWhole)
{
    // Builds 10,000 start tags followed by as many end tags. The text is well-formed, so what has
    // to be refused is the depth alone.
    QString nested;
    for (int level = 0; level < 10000; ++level)
        nested += u"<Code name=\"L\">"_s;
    for (int level = 0; level < 10000; ++level)
        nested += u"</Code>"_s;
    // The rows fail for different reasons, in the parser or before it, but must look the same from
    // outside: code 128 and one message. The last path is never written, so it stands for a file
    // that isn't there.
    struct Case
    {
        const char *name;
        QString path;
    };
    const Case cases[] = {
        { "an external entity", fixture(u"DataImport/Codebook/external-entity.qdc"_s) },
        { "nested entities", fixture(u"DataImport/Codebook/billion-laughs.qdc"_s) },
        { "10,000 nested codes",
          writeFile(u"deep.qdc"_s,
                    (u"<CodeBook><Codes>"_s + nested + u"</Codes></CodeBook>"_s).toUtf8()) },
        { "not well-formed", writeFile(u"broken.qdc"_s, "<CodeBook><Codes><Code name=\"A\">") },
        { "an empty file", writeFile(u"empty.qdc"_s, QByteArray()) },
        { "no file", scratch.filePath(u"missing.qdc"_s) },
    };
    // Listed after the rows' files have been written, so a difference later can come only from an
    // import.
    const QStringList before = libraryFiles();
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const VKTActionResultPtr result = importFile(row.path);
        ASSERT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().code(), 128);
        EXPECT_EQ(result->error().localizedDescription(), u"Unable to load Codebook file"_s);
        // Holds for each row in turn: the project starts empty, and a code left behind by one
        // refused file would also fail the rows after it.
        EXPECT_TRUE(project->tags().isEmpty());
        EXPECT_EQ(libraryFiles(), before);
    }
}

TEST_F(CodebookFile, SetsAreFoundByNameAndNeverShareAUUID)
{
    const QString feelings = u"bbbbbbbb-0000-0000-0000-000000000001"_s;
    const QString other = u"bbbbbbbb-0000-0000-0000-000000000002"_s;
    // Sets up one group for each clash: Feelings will be met again by name under another UUID, and
    // Other's UUID will be claimed by a set of another name.
    ASSERT_TRUE(importText(book(u"<Code name=\"Joy\" guid=\"%1\"/>"_s.arg(guidA),
                                u"<Set name=\"Feelings\" guid=\"%1\"/><Set name=\"Other\" "
                                u"guid=\"%2\"/>"_s.arg(feelings, other)))
                    ->isSuccess());
    // Another program's copy: the same set under a new UUID, and a new set under a UUID the
    // project gives another group.
    const VKTActionResultPtr result = importText(book(
        u"<Code name=\"Joy\" guid=\"%1\"/>"_s.arg(guidA),
        u"<Set name=\"feelings\" guid=\"cccccccc-0000-0000-0000-000000000001\">"
        u"<MemberCode guid=\"%1\"/></Set>"
        u"<Set name=\"Fresh\" guid=\"%2\"><MemberCode guid=\"%1\"/></Set>"_s.arg(guidA, other)));
    // Neither clash is reported: the result is a plain success and not a mixed one.
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    // The set came as "feelings" and was matched without regard to case. The group keeps its own
    // spelling and its own UUID, and only gains the member.
    ASSERT_EQ(groups(u"Feelings"_s).size(), 1);
    EXPECT_EQ(groups(u"Feelings"_s).first()->UUID(), QUuid(feelings));
    EXPECT_EQ(groups(u"Feelings"_s).first()->includedTags().size(), 1);
    ASSERT_EQ(groups(u"Fresh"_s).size(), 1);
    // A UUID already used by another group isn't taken over: Fresh gets a different one, while
    // Other keeps both its UUID and its empty member list. Were the set matched by UUID, Joy would
    // have landed in Other.
    EXPECT_NE(groups(u"Fresh"_s).first()->UUID(), QUuid(other));
    EXPECT_EQ(groups(u"Fresh"_s).first()->includedTags().size(), 1);
    EXPECT_EQ(groups(u"Other"_s).first()->UUID(), QUuid(other));
    EXPECT_TRUE(groups(u"Other"_s).first()->includedTags().isEmpty());
}

TEST_F(CodebookFile, NamesAreComposedBeforeTheyAreMatched)
{
    // Both spellings look alike: the first has é as one character, the second has e followed by a
    // combining accent. As strings they are unequal, so they match only if the import composes the
    // name first.
    const QString composed = u"Caf\u00e9"_s;
    const QString decomposed = u"Cafe\u0301"_s;
    ASSERT_TRUE(importText(book(u"<Code name=\"%1\"/>"_s.arg(composed)))->isSuccess());
    // With updating on, a match leaves a trace: the existing code turns red. With it off, one code
    // and no colour would not show whether the code was found.
    VKTApplicationState::sharedInstance().setOverwriteCodes(true);
    ASSERT_TRUE(importText(book(u"<Code name=\"%1\" color=\"#FF0000\"/>"_s.arg(decomposed)))
                    ->hasCompleted());
    ASSERT_EQ(project->tags().size(), 1);
    EXPECT_EQ(rgb(code(composed)), u"255,0,0"_s);
    // With a UUID of its own the decomposed name is the known name: it is numbered.
    ASSERT_TRUE(
        importText(book(u"<Code name=\"%1\" guid=\"%2\"/>"_s.arg(decomposed, guidB)))->isSuccess());
    // The number is added to the composed form, which is why the look-up uses that spelling
    // although the file had the other.
    ASSERT_NE(code(composed + u" (2)"_s), nullptr);
    EXPECT_EQ(code(composed + u" (2)"_s)->UUID(), QUuid(guidB));
}

// A name the project's name rule takes for a code's although it is written otherwise (a
// ligature) is that code's name: it is never created again, which would hand back the existing
// code and give it the code book's UUID and colour.
TEST_F(CodebookFile, NamesTheProjectTakesForACodesFindThatCode)
{
    struct Case
    {
        const char *name;
        QString existing;
        QString imported;
        bool withUUID;
        QString made; // empty: no code made
    };
    // U+FB01 is a single character that reads as "fi", and lower-casing doesn't split it. The rows
    // use different words, fin and fit, so the code of the first can't be found by the second.
    const Case cases[] = {
        { "without a UUID, existing codes kept", u"fin"_s, u"\ufb01n"_s, false, {} },
        { "with a UUID of its own", u"fit"_s, u"\ufb01t"_s, true, u"\ufb01t (2)"_s },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const QUuid existingUUID = QUuid::createUuid();
        ASSERT_TRUE(importText(book(u"<Code name=\"%1\" guid=\"%2\"/>"_s.arg(
                                   row.existing, existingUUID.toString(QUuid::WithoutBraces))))
                        ->isSuccess());
        const qsizetype codesBefore = project->tags().size();
        const QUuid importedUUID = QUuid::createUuid();
        const QString guid = row.withUUID
            ? u" guid=\"%1\""_s.arg(importedUUID.toString(QUuid::WithoutBraces))
            : QString();
        // The imported code brings a colour on purpose. The existing code has none, so red on it
        // would reveal that the import had written to it.
        const VKTActionResultPtr result = importText(
            book(u"<Code name=\"%1\"%2 color=\"#FF0000\"/>"_s.arg(row.imported, guid)));
        ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
        ASSERT_NE(code(row.existing), nullptr);
        EXPECT_EQ(code(row.existing)->UUID(), existingUUID);
        EXPECT_EQ(rgb(code(row.existing)), u"none"_s);
        // Without a UUID the name leads to the existing code, which is kept as it is. With one, a
        // second code is made: it keeps the ligature in its name and gets the number, the UUID and
        // the colour.
        if (row.made.isEmpty()) {
            EXPECT_EQ(project->tags().size(), codesBefore);
        } else {
            EXPECT_EQ(project->tags().size(), codesBefore + 1);
            ASSERT_NE(code(row.made), nullptr);
            EXPECT_EQ(code(row.made)->UUID(), importedUUID);
            EXPECT_EQ(rgb(code(row.made)), u"255,0,0"_s);
        }
    }
}

TEST_F(CodebookFile, CancelledAndFailedRunsLeaveEverythingAsItWas)
{
    // Joy is there before the runs, both as the code that must survive them and as the owner of
    // the UUID that the failing file uses again.
    ASSERT_TRUE(importText(book(u"<Code name=\"Joy\" guid=\"%1\"/>"_s.arg(guidA)))->isSuccess());
    QString codes;
    // Every code has a description, so the runs also store comment pages. Without them the
    // comparison of the library's files would prove nothing.
    for (int number = 1; number <= 6; ++number)
        codes += u"<Code name=\"Code %1\"><Description>About %1</Description></Code>"_s.arg(number);
    const QStringList before = libraryFiles();
    struct Case
    {
        const char *name;
        QString codebook;
        std::function<bool()> cancelWhen;
    };
    const Case cases[] = {
        { "cancelled at the third code", book(codes),
          [&] {
              qsizetype made = 0;
              for (Platform::ManagedObject *object : childProject->insertedObjects())
                  made += dynamic_cast<VKTTag *>(object) ? 1 : 0;
              return made >= 3;
          } },
        // The last code's UUID is Joy's: the whole file fails.
        { "a known UUID under another name",
          book(codes + u"<Code name=\"Anger\" guid=\"%1\"/>"_s.arg(guidA)),
          {} },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const VKTActionResultPtr result = importText(row.codebook, row.cancelWhen);
        // The same field drives the run and picks the expectation: a row with a condition must end
        // as cancelled, a row without one as failed.
        if (row.cancelWhen) {
            EXPECT_TRUE(result->isCancelled()) << result->error().debugDescription().toStdString();
        } else {
            ASSERT_TRUE(result->isFailure());
            EXPECT_EQ(
                result->error().localizedDescription(),
                u"Failed to import code Anger. Import cancelled. Project remains unchanged."_s);
        }
        // Only Joy remains. The files are compared as well, because dropping the changes to the
        // project would not by itself remove pages already written to disk.
        EXPECT_EQ(project->tags().size(), 1);
        EXPECT_EQ(libraryFiles(), before);
    }
}

} // namespace
