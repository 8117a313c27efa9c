// The HPRX element writer and the elements of the project record, users, colours and comments.
// The writer's cases are the shapes where a text writer goes wrong: an element with nothing
// (one line), with only comments (open and close tag), a wrapper without items (still two
// lines), the ID first and never empty, values taken as given, depth 0 and 3. The elements'
// cases are the value forms: colour digits (upper case, padded, capped), names with markup,
// controls and what XML 1.0 cannot hold (the document must still parse and read back), the
// stored verifier of a project without a password, the comment's owner and modifying user, a
// missing user or date, and comments in a stable order. Every document written here is checked
// against the export's schema.

#include "TestSupport/TavrelTest.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSDate+VKTAdditions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSData+VKTAdditions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/XML/XMLSchema.h"
#include "ProjectExchange/HPRX/VKTHPRXColorElement.h"
#include "ProjectExchange/HPRX/VKTHPRXCommentElement.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXExportable.h"
#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"
#include "ProjectExchange/HPRX/VKTHPRXProjectElement.h"
#include "ProjectExchange/HPRX/VKTHPRXTextSink.h"
#include "ProjectExchange/HPRX/VKTHPRXUserElement.h"
#include "ProjectExchange/HPRX/VKTHPRXXMLGenerator.h"
#include "ProjectExchange/VKTExportProjectAction.h"
#include "TestSupport/ZipReader.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// An element that says only what the case gives it.
class PlainElement : public VKTHPRXExportable
{
public:
    // The defaults let a case give just the part it is about. A default ID is a null string, and
    // the expected text then has no id attribute at all.
    PlainElement(QString name, QString id = {}, VKTHPRXAttributes attributes = {},
                 QList<VKTHPRXExportablePtr> children = {})
        : m_name(std::move(name))
        , m_id(std::move(id))
        , m_attributes(std::move(attributes))
        , m_children(std::move(children))
    { }
    QString elementNameForExportSession(VKTHPRXExportSession &) const override { return m_name; }
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &) const override
    {
        return m_attributes;
    }
    // The children are shared pointers, so one element may stand in several parents or twice in
    // one list, as the leaf does in the writer's cases.
    QList<VKTHPRXExportablePtr> childrenForExportSession(VKTHPRXExportSession &) const override
    {
        return m_children;
    }

protected:
    // Returns the case's own ID and never asks the session for one, so the numbers the session
    // gives to model objects are not moved by these elements.
    QString HPRXIDForExportSession(VKTHPRXExportSession &) const override { return m_id; }

private:
    QString m_name, m_id;
    VKTHPRXAttributes m_attributes;
    QList<VKTHPRXExportablePtr> m_children;
};

// Names nothing and gives no attributes: the defaults of any object.
class SilentElement : public VKTHPRXExportable
{
};

// Cases take one of two ways. Single elements are written with the fixture's own session, which
// has no project; whole documents go through document(), which makes a session over the project of
// the base fixture. IDs are numbered per session, so an ID from one must not be expected in the
// text of the other.
class HPRXElements : public LibraryTest::ContentActionFixture
{
protected:
    // Declared before the session, which takes its address. Members are initialised in this order
    // and destroyed in reverse, so the session's pointer refers to a live definition throughout.
    const VKTHPRXDefinition definition { VKTHPRXDefinition::version22,
                                         VKTHPRXCreatorInfo::creatorWithPlatformString(
                                             VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s) };
    // A null project is enough for elements that are handed to the writer directly and need
    // nothing gathered.
    VKTHPRXExportSession session { nullptr, &definition };

    // Puts a comment on a project or a user, told apart by the dynamic type; an object of another
    // kind leaves the comment without an owner object. Either user may be null, which leaves that
    // relation empty.
    VKTComment *comment(Platform::ManagedObject *on, VKTUser *creating, VKTUser *modifying,
                        const QDateTime &created)
    {
        auto *comment = VKTComment::insertInManagedObjectContext(stores.project());
        if (auto *onProject = dynamic_cast<VKTProject *>(on))
            comment->setProject(onProject);
        else if (auto *onUser = dynamic_cast<VKTUser *>(on))
            comment->setUser(onUser);
        comment->setCreatingUser(creating);
        comment->setModifyingUser(modifying);
        comment->setCreationDate(created);
        // One minute after creation, so that exchanged dates would show: created 05:06:07 gives
        // cDate 05:06:07 and mDate 05:07:07.
        comment->setModificationDate(created.addSecs(60));
        // The handle is what the comment's content attribute refers to by a cnt_ ID; a comment
        // without one is written without that attribute.
        comment->setContentHandle(handleFor("<p>note</p>", u"com.tavrel.qhtml2"_s));
        stores.project()->processPendingChanges();
        return comment;
    }
    // The whole document of the project as the export writes it; checked against the schema.
    QString document()
    {
        // A new session for each call, so numbering starts again and cases can expect usr_1 or
        // col_1 however many documents were written before.
        VKTHPRXExportSession exportSession(project, &definition);
        // Must come before the generator runs, which writes from what the session has gathered.
        exportSession.gatherEntities();
        Platform::Error error;
        const QString text = VKTHPRXXMLGenerator(exportSession).generateXMLWithError(&error);
        // EXPECT and not ASSERT here and below: ASSERT returns without a value and so cannot stand
        // in a method that returns a string. A failed check still hands its text to the caller.
        EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
        const auto schema = Platform::XMLSchema::forResource(VKTHPRXSchemaResourceFolder + u'/'
                                                                 + VKTHPRXSchemaResourceName,
                                                             VKTHPRXSchemaResourceType);
        EXPECT_TRUE(schema);
        // The check above does not leave the method, so a schema that failed to load must be kept
        // from being dereferenced.
        if (schema)
            EXPECT_TRUE(schema->validateData(text.toUtf8(), u"project.vrqx"_s, &error))
                << error.debugDescription().toStdString() << "\n"
                << text.toStdString();
        return text;
    }
    // Finds the first line that begins with the given text once its indent is ignored, but returns
    // it with the indent, so callers can compare the depth too. A trailing blank in the search
    // text, as in "<user ", keeps longer element names from matching. Without a match the result
    // is a null string.
    static QString lineWith(const QString &text, const QString &start)
    {
        for (const QString &line : text.split(u'\n'))
            if (line.trimmed().startsWith(start))
                return line;
        return {};
    }
};

// Each depth counts for two blanks: at depth 1 the outer element has two and its leaves, written
// at depth 2, have four. Attribute values go out untouched, so "A &amp; B" must not become "A
// &amp;amp; B"; whoever makes an attribute has to escape it first.
TEST_F(HPRXElements, TheGenericWriterWritesWhatAnElementSays)
{
    // One object serves several cases and depths. The depth comes with the call and is not kept in
    // the element.
    const auto leaf = std::make_shared<PlainElement>(u"leaf"_s);
    const struct
    {
        const char *what;
        VKTHPRXExportablePtr element;
        quint64 depth;
        QString text;
    } cases[] = {
        { "nothing at depth 0: one line without indent", leaf, 0, u"<leaf/>\n"_s },
        { "depth 3: six blanks", leaf, 3, u"      <leaf/>\n"_s },
        { "the ID first, values as given",
          std::make_shared<PlainElement>(
              u"code"_s, u"t_1"_s,
              VKTHPRXAttributes { { u"name"_s, u"A &amp; B"_s }, { u"guid"_s, u"X"_s } }),
          1, u"  <code id=\"t_1\" name=\"A &amp; B\" guid=\"X\"/>\n"_s },
        { "no ID: no attribute, not an empty one",
          std::make_shared<PlainElement>(u"layer"_s, QString(),
                                         VKTHPRXAttributes { { u"name"_s, u"x"_s } }),
          0, u"<layer name=\"x\"/>\n"_s },
        { "children one level deeper",
          std::make_shared<PlainElement>(u"outer"_s, u"o_1"_s, VKTHPRXAttributes {},
                                         QList<VKTHPRXExportablePtr> { leaf, leaf }),
          1, u"  <outer id=\"o_1\">\n    <leaf/>\n    <leaf/>\n  </outer>\n"_s },
        { "a wrapper without items: two lines",
          std::make_shared<VKTHPRXExportableCollection>(u"location"_s,
                                                        QList<VKTHPRXExportablePtr> {}),
          2, u"    <location>\n    </location>\n"_s },
        { "a wrapper with items",
          std::make_shared<VKTHPRXExportableCollection>(u"synchroDocs"_s,
                                                        QList<VKTHPRXExportablePtr> { leaf }),
          0, u"<synchroDocs>\n  <leaf/>\n</synchroDocs>\n"_s },
    };
    // Compared as std::string so that a failure prints readable text; the case's description tells
    // which shape broke.
    for (const auto &c : cases)
        EXPECT_EQ(c.element->XMLStringForExportSession(session, c.depth).toStdString(),
                  c.text.toStdString())
            << c.what;
}

// Name and attributes have no usable default and throw, while children default to none. A new
// element class therefore has to override the first two and may leave the third.
TEST_F(HPRXElements, AKindWithoutItsElementIsAProgrammingError)
{
    // Gives the reason of the exception that writing the element raises, or a null string if
    // nothing was thrown, which equals none of the expected reasons.
    const auto reasonOf = [this](const VKTHPRXExportable &element) {
        try {
            element.XMLStringForExportSession(session, 0);
        } catch (const Platform::Exception &exception) {
            EXPECT_EQ(exception.name(), Platform::Exception::genericName());
            return exception.reason();
        }
        return QString();
    };
    EXPECT_EQ(reasonOf(SilentElement()), u"Method must be overridden"_s);
    // A stored kind that the file has no element for yet.
    auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    // The element is made while the argument is evaluated, outside the lambda's try. Making one
    // for such a kind must therefore succeed, and the exception may come no earlier than the
    // writing.
    EXPECT_EQ(reasonOf(*VKTHPRXModelObjectElement::elementForObject(layer)),
              u"Method must be overridden in specific model class categories"_s);
    EXPECT_THROW(SilentElement().attributesForExportSession(session), Platform::Exception);
    EXPECT_TRUE(SilentElement().childrenForExportSession(session).isEmpty());

    try {
        // The inner braces are a list with one null item, not an empty list. The collection must
        // refuse it when it is built, before any text is written.
        VKTHPRXExportableCollection(u"location"_s, { nullptr });
        ADD_FAILURE() << "a null item was taken";
    } catch (const Platform::InternalInconsistency &exception) {
        // This catch takes the narrower exception type; another kind would leave the test body and
        // fail it.
        EXPECT_EQ(exception.reason(), u"item does not conform to VKTHPRXExportable protocol"_s);
    }
}

// Each component gives two digits: 1, 10 and 171 become 01, 0A and AB. Values over 255 are capped,
// not wrapped: keeping the low byte of 256, 999 and 255 would give 00E7FF in place of FFFFFF.
TEST_F(HPRXElements, ColoursAreUpperCaseDigitsOfEachComponent)
{
    const struct
    {
        // Wide enough to pass values over 255 on to the conversion unchanged.
        quint64 red, green, blue;
        const char *text;
    } cases[] = {
        { 255, 128, 0, "FF8000" },
        { 0, 0, 0, "000000" },
        { 1, 10, 171, "010AAB" },
        // Stored above 255 (damaged data): written as it draws.
        { 256, 999, 255, "FFFFFF" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(VKTHPRXColorElement::RGBText(c.red, c.green, c.blue).toStdString(), c.text);

    auto *color = VKTColor::insertInManagedObjectContext(stores.project());
    color->setName(u"Orange & co"_s);
    color->setUUID(QUuid(u"00000000-0000-4000-8000-0000000000AB"_s));
    color->setForegroundRedValue(255);
    color->setForegroundGreenValue(128);
    color->setForegroundBlueValue(0);
    // The preset number has no attribute of its own; the expected line below shows nothing of it.
    color->setPresetValue(3);
    stores.project()->processPendingChanges();
    const QString line = lineWith(document(), u"<color "_s);
    // No background was set, which is written as 000000 and not left out. The four blanks place
    // the colour at depth 2, inside a section of the root.
    EXPECT_EQ(line.toStdString(),
              "    <color id=\"col_1\" name=\"Orange &amp; co\" "
              "guid=\"00000000-0000-4000-8000-0000000000AB\" rgb=\"FF8000\" rgbBG=\"000000\"/>");
}

// Two things are checked: the parsed values, which show what a reader gets back, and the raw text,
// which shows how it was escaped. Parsing alone could not tell &apos; from a plain apostrophe.
TEST_F(HPRXElements, NamesLoseWhatXMLCannotHoldAndReadBack)
{
    // Markup, quotes, controls, a noncharacter and a lone surrogate in one name.
    const QString name = u"A & B <1>\t\n\u0001'\"\uFFFE"_s + QChar(0xD800) + u"x\U0001F600"_s;
    // The lone surrogate is followed by "x" and so forms no pair, while the emoji at the end is a
    // whole pair and has to survive.
    user->setName(name);
    auto *other = VKTUser::insertInManagedObjectContext(stores.project());
    other->setName(u"Ann O'Neil"_s);
    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setType(u"Theory <draft>\u0007"_s);
    memo->setProject(project);
    project->setName(u"Study\r\n\"2019\""_s);
    stores.project()->processPendingChanges();
    const QString text = document();

    QStringList userNames, memoTypeNames;
    QString projectName;
    QXmlStreamReader reader(text.toUtf8());
    // A parse error also makes atEnd() true, so the loop ends on damaged text as well. That is why
    // hasError() is asked before the gathered names are compared.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString value = reader.attributes().value(u"name"_s).toString();
        if (reader.name() == u"user"_s)
            userNames << value;
        else if (reader.name() == u"memoType"_s)
            memoTypeNames << value;
        else if (reader.name() == u"dovaZode"_s)
            projectName = value;
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The order of the users in the document is not the matter here, so both sides are compared
    // sorted: "A " comes before "An".
    userNames.sort();
    // Tab and line feed are dropped, not turned into blanks: the quotes follow "<1>" directly.
    EXPECT_EQ(userNames, (QStringList { u"A & B <1>'\"x\U0001F600"_s, u"Ann O'Neil"_s }));
    EXPECT_EQ(memoTypeNames, QStringList { u"Theory <draft>"_s });
    // Carriage return and line feed both go, leaving no gap between the word and the quote.
    EXPECT_EQ(projectName, u"Study\"2019\""_s);
    EXPECT_TRUE(text.contains(u"name=\"Ann O&apos;Neil\""_s));
    EXPECT_TRUE(text.contains(u"<memoType id=\"mt_1\" name=\"Theory &lt;draft&gt;\"/>"_s));
}

// Creator and owner are one user and the modifying user is another, and the two dates share no
// component, so an attribute filled from the wrong field changes the expected line.
TEST_F(HPRXElements, TheProjectRecordCarriesItsUsersDatesAndStoredVerifier)
{
    auto *other = VKTUser::insertInManagedObjectContext(stores.project());
    other->setName(u"Other"_s);
    project->setCreatingUser(user);
    project->setOwner(user);
    project->setModifyingUser(other);
    project->setCreationDate(QDateTime(QDate(2019, 3, 4), QTime(5, 6, 7), Qt::UTC));
    project->setModificationDate(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
    // Set before the record is made, because the verifier below is computed from this UUID; a
    // later change would leave the two out of step.
    project->setUUID(QUuid(u"5A6B7C8D-1E2F-4A3B-8C4D-665544332211"_s));
    // The library's record of a project without a password: the verifier of the empty one.
    auto *record = VKTProjectProxy::insertInManagedObjectContext(stores.library());
    record->setProjectUUID(project->UUID());
    record->setPasswordHash(
        VKTProjectProxy::projectPasswordHashForProjectUUID(project->UUID(), QString(), 1));
    project->setProjectProxy(record);
    stores.project()->processPendingChanges();
    // A stored hash does not by itself mean a password: that of the empty text counts as none. The
    // export must write it all the same.
    ASSERT_FALSE(record->hasPassword());

    const QString text = document();
    // Which user gets which number depends on the order of gathering, so the numbers are read from
    // the text. If "Editor" is usr_1, the other must be usr_2.
    const QString userOf = text.contains(u"usr_1\" name=\"Editor\""_s) ? u"usr_1"_s : u"usr_2"_s;
    const QString otherOf = userOf == u"usr_1"_s ? u"usr_2"_s : u"usr_1"_s;
    // The whole line is compared, which also fixes the order of the attributes.
    EXPECT_EQ(lineWith(text, u"<dovaZode"_s).toStdString(),
              QString(u"  <dovaZode name=\"Project\" cUser=\""_s + userOf
                      + u"\" cDate=\"2019-03-04T05:06:07Z\" mDate=\"2020-01-02T03:04:05Z\" "
                        u"guid=\"5A6B7C8D-1E2F-4A3B-8C4D-665544332211\" owner=\""_s
                      + userOf + u"\" mUser=\""_s + otherOf + u"\" pass=\""_s
                      + VKTAdditions::vkt_hexString(record->passwordHash()) + u"\"/>"_s)
                  .toStdString());

    // The verifier is never logged, not even in the verbose lines of the element and the text.
    {
        // Without this rule the debug lines would not be written, and the search for the verifier
        // would pass with nothing to search.
        QLoggingCategory::setFilterRules(u"tavrel.projectexchange.debug=true"_s);
        Platform::CapturingDiagnosticsSink sink;
        // Called for its log lines while the sink captures them; the text itself is not needed.
        document();
        QLoggingCategory::setFilterRules(u"tavrel.projectexchange.debug=false"_s);
        const QString verifier = VKTAdditions::vkt_hexString(record->passwordHash());
        qsizetype shown = 0;
        for (const auto &line : sink.lines()) {
            EXPECT_FALSE(line.message.contains(verifier)) << line.message.toStdString();
            // Counts the places where the value was replaced by an ellipsis.
            shown += line.message.count(u" pass=\"…\""_s);
        }
        // At least one for the element's line and one for the text's. This proves that the lines
        // which could have shown the verifier were really captured.
        EXPECT_GE(shown, 2);
    }

    // The same through the export, whose project context is a child of the stores'.
    Platform::Error error;
    ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    QTemporaryDir folder;
    const QString destination = folder.filePath(u"Study.vrqproj"_s);
    const auto result = perform(std::make_shared<VKTExportProjectAction>(
        QUrl::fromLocalFile(destination), project, VKTExportProjectAction::containerFormatHPRX));
    // An export that succeeds reports Unchanged; any other type ends the test with its
    // description.
    ASSERT_EQ(result->type(), VKTActionResult::Unchanged) << result->description().toStdString();
    const auto entries = TavrelTest::readZipArchive(destination);
    ASSERT_TRUE(entries);
    // Stays empty if the archive has no such entry, and the last check then fails.
    QByteArray exported;
    for (const auto &entry : *entries)
        if (entry.name == u"project.vrqx"_s)
            exported = entry.bytes;
    EXPECT_TRUE(exported.contains(
        (u" pass=\""_s + VKTAdditions::vkt_hexString(record->passwordHash()) + u"\"/>"_s)
            .toUtf8()));
}

// Creation order is later, B, A and the expected order is A, B, later. Neither the order of
// insertion nor its reverse by chance of equal dates can decide it: date comes first, then UUID.
TEST_F(HPRXElements, CommentsComeFirstInTheirObjectInAStableOrder)
{
    auto *other = VKTUser::insertInManagedObjectContext(stores.project());
    other->setName(u"Other"_s);
    stores.project()->processPendingChanges();
    const QDateTime early(QDate(2019, 3, 4), QTime(5, 6, 7), Qt::UTC);
    // Made in reverse order: the earlier one is written first, ties go by UUID.
    VKTComment *later = comment(project, user, other, early.addDays(1));
    VKTComment *tieB = comment(project, other, other, early);
    VKTComment *tieA = comment(project, other, user, early);
    tieA->setUUID(QUuid(u"00000000-0000-4000-8000-00000000000A"_s));
    tieB->setUUID(QUuid(u"00000000-0000-4000-8000-00000000000B"_s));
    stores.project()->processPendingChanges();

    // A session of its own instead of document(), because the IDs it gives are needed for the
    // expected lines.
    VKTHPRXExportSession exportSession(project, &definition);
    exportSession.gatherEntities();
    // IDs by first request: the users section comes first.
    const QString editor = exportSession.HPRXIDForElement(user);
    // The session gives one object the same ID each time, so asking before the writing yields the
    // very text the elements will use.
    const QString second = exportSession.HPRXIDForElement(other);
    const QString text = VKTHPRXProjectElement(project).XMLStringForExportSession(exportSession, 1);
    const QStringList lines = text.split(u'\n');
    // Opening tag, three comments, closing tag and the empty piece after the last line break make
    // six. ASSERT, because the indexed reads below need them all to exist.
    ASSERT_EQ(lines.size(), 6) << text.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(u"  <dovaZode name=\"Project\""_s));
    // With comments as children the element needs a separate closing tag.
    EXPECT_TRUE(lines.at(0).endsWith(u'>') && !lines.at(0).endsWith(u"/>"_s));
    EXPECT_TRUE(lines.at(1).contains(u"guid=\"00000000-0000-4000-8000-00000000000A\""_s));
    EXPECT_TRUE(lines.at(2).contains(u"guid=\"00000000-0000-4000-8000-00000000000B\""_s));
    EXPECT_TRUE(lines.at(3).contains(later->UUID().toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_EQ(lines.at(4), u"  </dovaZode>"_s);
    EXPECT_EQ(lines.at(5), QString());
    // Created by one user and changed by another: the first is creator and owner.
    const QString handleID = exportSession.HPRXIDForElement(later->contentHandle());
    // One day after the early date gives 2019-03-05T05:06:07Z, and the helper's 60 seconds make
    // the modification 05:07:07. No owner was set on the comment; its owner attribute repeats the
    // creating user.
    EXPECT_EQ(
        lines.at(3).toStdString(),
        QString(u"    <comment content=\""_s + handleID + u"\" cUser=\""_s + editor
                + u"\" cDate=\"2019-03-05T05:06:07Z\" mDate=\"2019-03-05T05:07:07Z\" guid=\""_s
                + later->UUID().toString(QUuid::WithoutBraces).toUpper() + u"\" owner=\""_s + editor
                + u"\" mUser=\""_s + second + u"\"/>"_s)
            .toStdString());
    EXPECT_TRUE(handleID.startsWith(u"cnt_"_s));

    // A user's comments sit in the user's element; the whole document validates.
    comment(user, user, nullptr, early);
    const QString written = document();
    // Six blanks are depth 3, directly after the opening tag of a user at depth 2. The project's
    // comments have four blanks and cannot match.
    EXPECT_TRUE(written.contains(u"\">\n      <comment content=\"cnt_"_s)) << written.toStdString();
}

// Absent values must leave no trace, neither an empty attribute nor a placeholder. document() also
// checks that the schema accepts the comment and the nameless user in that form.
TEST_F(HPRXElements, MissingUsersDatesAndNamesLeaveTheirAttributesOut)
{
    // A bare comment: no handle, no users, no dates. A user without a name.
    auto *bare = VKTComment::insertInManagedObjectContext(stores.project());
    bare->setProject(project);
    bare->setUUID(QUuid(u"00000000-0000-4000-8000-0000000000CC"_s));
    auto *nameless = VKTUser::insertInManagedObjectContext(stores.project());
    nameless->setName(QString());
    stores.project()->processPendingChanges();
    // The fixture's session without a project will do, since this comment refers to no other
    // object.
    EXPECT_EQ(VKTHPRXCommentElement(bare).XMLStringForExportSession(session, 0).toStdString(),
              "<comment guid=\"00000000-0000-4000-8000-0000000000CC\"/>\n");
    const QString text = document();
    EXPECT_TRUE(text.contains(u"<comment guid=\"00000000-0000-4000-8000-0000000000CC\"/>"_s));
    EXPECT_EQ(lineWith(text, u"<dovaZode"_s).count(u"cUser"_s), 0);
}

// Years are written with at least four digits and a sign if negative: 12345 keeps its five digits
// and -5 becomes -0005. Both are valid lexical forms of an XML Schema dateTime.
TEST_F(HPRXElements, StoredDatesOfAnyYearAreWrittenAsTheyAreAndValidate)
{
    const struct
    {
        QDateTime date;
        const char *text;
    } cases[] = {
        { VKTAdditions::vkt_nilDate(), "0001-12-30T00:00:00Z" },
        { QDateTime(QDate(2019, 3, 4), QTime(5, 6, 7), Qt::UTC), "2019-03-04T05:06:07Z" },
        // Damaged stored dates: the file must still pass its own schema.
        { QDateTime(QDate(12345, 3, 4), QTime(5, 6, 7), Qt::UTC), "12345-03-04T05:06:07Z" },
        { QDateTime(QDate(-5, 1, 2), QTime(3, 4, 5), Qt::UTC), "-0005-01-02T03:04:05Z" },
    };
    for (const auto &c : cases) {
        project->setCreationDate(c.date);
        stores.project()->processPendingChanges();
        // The attribute name and both quotes are part of the search, so a date with extra digits
        // or a tail cannot match.
        EXPECT_TRUE(lineWith(document(), u"<dovaZode"_s)
                        .contains(u" cDate=\""_s + QLatin1StringView(c.text) + u'"'))
            << c.text;
    }
}

TEST_F(HPRXElements, AProjectsSuperUserAndPresetColoursAreWritten)
{
    ASSERT_TRUE(VKTUser::superUserForManagedObjectContext(stores.project()));
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    project->setCreatingUser(VKTUser::superUserForManagedObjectContext(stores.project()));
    stores.project()->processPendingChanges();
    const QString text = document();
    // Every preset appears once and no other colour does, as the fixture adds none of its own to
    // the count.
    EXPECT_EQ(text.count(u"<color id=\"col_"_s), VKTColor::PresetCount);
    EXPECT_TRUE(text.contains(u"<color id=\"col_13\""_s));
    EXPECT_TRUE(text.contains(u"name=\"Tavrel\" guid=\"C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B\""_s))
        << text.toStdString();
    // The number is left open, because the project's other user may be numbered first.
    EXPECT_TRUE(lineWith(text, u"<dovaZode"_s).contains(u" cUser=\"usr_"_s));
}

// The user is named in three places: its own element, cUser and owner. If each request without a
// UUID got a fresh ID, the last two would point at no element.
TEST_F(HPRXElements, AUserWithDamagedUUIDDataKeepsOneID)
{
    // Data of the wrong length: no UUID to key the ID by, and no guid to write.
    user->setUuidData(QByteArray("abc"));
    project->setCreatingUser(user);
    project->setOwner(user);
    stores.project()->processPendingChanges();
    const QString text = document();
    EXPECT_EQ(lineWith(text, u"<user "_s).toStdString(),
              "    <user id=\"usr_1\" name=\"Editor\"/>");
    EXPECT_TRUE(lineWith(text, u"<dovaZode"_s).contains(u"cUser=\"usr_1\""_s));
    EXPECT_TRUE(lineWith(text, u"<dovaZode"_s).contains(u"owner=\"usr_1\""_s));
}

// One sink writes to a file and the other gathers in memory; both get the same texts, and the
// memory text encoded in one go is the measure for the file.
TEST(HPRXTextSink, AFileGetsTheTextsAsUTF8EvenWhereAPairIsSplit)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"project.vrqx"_s);
    Platform::Error error;
    auto sink = VKTHPRXTextSink::toFile(path, &error);
    ASSERT_TRUE(sink) << error.debugDescription().toStdString();
    VKTHPRXTextSink memory;
    // Two UTF-16 units that make four bytes in UTF-8. Each half encoded alone would be lost, so
    // the sink has to hold back a first half until the second arrives.
    const QString emoji = u"\U0001F600"_s;
    // The first half of a pair ends the texts gathered before they are encoded, the second
    // begins the next; then more than the buffer holds, in small texts.
    const QList<QString> texts
        = { QString(64 * 1024 - 1, u'a') + emoji.at(0), QString(emoji.at(1)) + u"é<&>"_s };
    for (const QString &text : texts) {
        sink->append(text);
        memory.append(text);
    }
    // Pieces of 2 and 19 units, about 2.7 million units in all, so the buffer is filled and
    // emptied many times.
    for (int i = 0; i < 200'000; ++i) {
        const QString piece = i % 3 == 0 ? emoji : u"  <user name=\"Ä\"/>\n"_s;
        sink->append(piece);
        memory.append(piece);
    }
    // The file is complete only after closing, when what is still gathered has been written, and a
    // late write error shows here.
    ASSERT_TRUE(sink->close(&error)) << error.debugDescription().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The sink counts encoded bytes and not characters: "Ä" counts as two.
    EXPECT_EQ(written.size(), sink->bytesWritten());
    // A plain comparison, as EXPECT_EQ would print megabytes on failure.
    EXPECT_TRUE(written == memory.text().toUtf8());
    // None of the texts has a question mark, so one in the file would be a substitute for a broken
    // pair.
    EXPECT_FALSE(written.contains('?'));
}

} // namespace
