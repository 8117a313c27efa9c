// The code-book import: nested names, codes that are not codable, GUIDs known by name or UUID,
// braces and identifiers that are no GUIDs, sets and their members, descriptions, colours, a
// second import of the same code book, and the colour rule of exchange files.

#include "DataImport/VKTImportCodebookAction.h"
#include "DataImport/VKTColor+VKTQDPXAdditions.h"
#include "DataImport/VKTExchangeIdentifier.h"

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/XML/XMLDocument.h"
#include "Shell/VKTApplicationState.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString guidA = u"aaaaaaaa-0000-0000-0000-000000000001"_s;
const QString guidB = u"aaaaaaaa-0000-0000-0000-000000000002"_s;

class CodebookImport : public LibraryTest::ContentActionFixture
{
protected:
    VKTActionResultPtr import(const QString &codebook)
    {
        document = Platform::XMLDocument::fromData(codebook.toUtf8());
        EXPECT_TRUE(document);
        VKTActionContext context;
        const VKTActionResultPtr result
            = perform(std::make_shared<VKTImportCodebookAction>(project, document.get()), context);
        lastUndoName = context.undoActionName();
        return result;
    }
    QStringList codeNames() const
    {
        QStringList names;
        for (VKTTag *tag : project->tags())
            names.append(tag->name());
        names.sort();
        return names;
    }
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

QString book(const QString &codes, const QString &sets = {})
{
    return u"<CodeBook xmlns=\"urn:QDA-XML:codebook:1.0\"><Codes>"_s + codes + u"</Codes>"_s
        + (sets.isEmpty() ? QString() : u"<Sets>"_s + sets + u"</Sets>"_s) + u"</CodeBook>"_s;
}

TEST_F(CodebookImport, NamesNestedCodesAndSkipsThoseNotCodable)
{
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
    EXPECT_EQ(root->color()->foregroundGreenValue(), 204u);
    ASSERT_EQ(root->comments().size(), 1);
    // Only the line breaks at the ends go; the blanks of every line stay.
    EXPECT_EQ(root->comments().first()->plainText(), u"  Kept spaces \n  - an indented line"_s);
}

TEST_F(CodebookImport, KnownNamesAndUUIDs)
{
    ASSERT_TRUE(import(book(u"<Code name=\"Joy\" guid=\"%1\"/>"_s.arg(guidA)))->isSuccess());
    // The same name under another UUID is numbered; the same UUID under another name fails.
    ASSERT_TRUE(import(book(u"<Code name=\"Joy\" guid=\"%1\"/>"_s.arg(guidB)))->isSuccess());
    EXPECT_EQ(codeNames(), (QStringList { u"Joy"_s, u"Joy (2)"_s }));
    EXPECT_EQ(code(u"Joy (2)"_s)->UUID(), QUuid(guidB));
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
        ASSERT_TRUE(import(book(u"<Code name=\"joy\" color=\"#000080\"/>"_s))->hasCompleted());
        EXPECT_EQ(code(u"Joy"_s)->color() != nullptr, overwrite);
    }
    VKTApplicationState::sharedInstance().setOverwriteCodes(false);
    EXPECT_EQ(codeNames(), (QStringList { u"Joy"_s, u"Joy (2)"_s }));
}

TEST_F(CodebookImport, SetsAndTheirMembersAlsoOnASecondImport)
{
    const QString codebook
        = book(u"<Code name=\"Joy\" guid=\"%1\"><Description>about joy</Description></Code>"
               u"<Code name=\"Rage\" guid=\"c21\"/>"_s.arg(guidA),
               u"<Set name=\"Feelings\" guid=\"%1\"><Description>all</Description>"
               u"<MemberCode guid=\"%2\"/><MemberCode guid=\"c21\"/></Set>"
               u"<Set><MemberCode guid=\"%2\"/></Set><Set/>"
               u"<Set name=\"Braced\" guid=\"{%1}\"/>"_s.arg(
                   u"bbbbbbbb-0000-0000-0000-000000000001"_s, guidA));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(import(codebook)->isSuccess());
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
    const VKTActionResultPtr result = import(u"<Other><Thing name=\"x\"/></Other>"_s);
    EXPECT_TRUE(result->isSuccess());
    EXPECT_TRUE(codeNames().isEmpty());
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
    const Case cases[] = {
        { u"#33cc33"_s, std::array { 51, 204, 51 } },
        { u"#FFF"_s, std::array { 255, 255, 255 } },
        { u"#888"_s, std::array { 136, 136, 136 } },
        { u"x000000"_s, std::array { 0, 0, 0 } },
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
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    const QList<VKTColor *> presets
        = VKTColor::defaultColorsForManagedObjectContext(stores.project());
    ASSERT_FALSE(presets.isEmpty());
    VKTColor *preset = presets.first();
    const auto hex = [](quint64 value) { return u"%1"_s.arg(int(value), 2, 16, QChar(u'0')); };
    const QString presetText = u"#"_s + hex(preset->foregroundRedValue())
        + hex(preset->foregroundGreenValue()) + hex(preset->foregroundBlueValue());
    EXPECT_EQ(VKTQDPXColor::colorFromRotterdamColorString(presetText, stores.project()), preset)
        << presetText.toStdString();
    VKTColor *made = VKTQDPXColor::colorFromRotterdamColorString(u"#102030"_s, stores.project());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), u"102030"_s);
    EXPECT_EQ(made->backgroundRedValue(), 195u); // 16 + 239 × 0.75, rounded
    EXPECT_EQ(made->backgroundBlueValue(), 203u);
    EXPECT_EQ(VKTQDPXColor::colorFromRotterdamColorString(u"#102030"_s, stores.project()), made);
    EXPECT_EQ(VKTQDPXColor::colorFromRotterdamColorString(u"#10203"_s, stores.project()), nullptr);
}

} // namespace
