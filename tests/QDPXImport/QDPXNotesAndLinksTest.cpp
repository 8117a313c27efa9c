// Notes, links, graphs, sets and cases: which notes become memos and which only comments, the
// memos' links to what named them, links with their relations, networks and their node frames,
// groups from sets, the value groups of cases; the notes of the f4 peer file.

#include "QDPXImportFixture.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

using namespace Qt::StringLiterals;
using namespace QDPXTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Holds the readers the tests below share: a test builds a project document as text, passes it to
// run() and compares what the store then holds with expected strings. The readers return sorted
// strings, so a comparison does not depend on the order in which the store hands out its objects.
// They fetch inside performAndWait and give back plain strings, so no managed object leaves the
// block.
class QDPXNotesAndLinks : public ImporterTest
{
protected:
    // The names of the objects of \a entity, sorted.
    QStringList namesOf(const QString &entity) const
    {
        QStringList names;
        // The list is captured by reference and sorted straight after the call, so the block has
        // to be done when performAndWait returns.
        project()->performAndWait([&] {
            // The name is read by its attribute key, not through a typed accessor, so one reader
            // serves any entity that has a "name" attribute.
            for (Platform::ManagedObject *object : Store::findAll(*project(), entity))
                names.append(object->value(u"name"_s).toString());
        });
        // Duplicates stay in the list: two memos both called "Same" would show up as two equal
        // entries.
        names.sort();
        return names;
    }
    // The plain texts of all comments, sorted.
    QStringList commentTexts() const
    {
        QStringList texts;
        project()->performAndWait([&] {
            for (Platform::ManagedObject *object :
                 Store::findAll(*project(), VKTComment::entityName()))
                texts.append(dynamic_cast<VKTComment *>(object)->plainText());
        });
        // The tests search this list with contains() or any_of, so the order matters just for the
        // output of a failed check.
        texts.sort();
        return texts;
    }
    // "Group name: member, member" for each group, sorted.
    QStringList groups() const
    {
        // Two groups of one name give two lines, as the two "Twice" groups do below. The number in
        // brackets is the item entity type; in the expectations 3 goes with groups of documents
        // and 8 with groups of tags.
        QStringList lines;
        project()->performAndWait([&] {
            for (Platform::ManagedObject *object :
                 Store::findAll(*project(), VKTEntityGroup::entityName())) {
                auto *group = dynamic_cast<VKTEntityGroup *>(object);
                QStringList members;
                // All three kinds of members go into one list whatever the group's type is, so a
                // member of the wrong kind would appear in the line and fail the comparison.
                for (VKTTag *tag : group->includedTags())
                    members.append(tag->name());
                for (VKTDocument *document : group->includedDocuments())
                    members.append(document->name());
                for (VKTMemo *memo : group->includedMemos())
                    members.append(memo->name());
                // Sorted by name, because the order within the included tags, documents or memos
                // is no part of what is tested.
                members.sort();
                // Each arg() call fills the lowest placeholder still left. The calls are chained
                // because the type is a number, and the form of arg() that takes several values at
                // once accepts strings alone.
                lines.append(u"%1 (%2): %3"_s.arg(group->name())
                                 .arg(group->itemEntityTypeValue())
                                 .arg(members.join(u", "_s)));
            }
        });
        lines.sort();
        return lines;
    }
    // Checks that the expected rows are among the reported ones; further rows do not fail the
    // test. A row is a number, a title and a message, such as "3 Unreadable: Memo not imported.".
    // EXPECT_TRUE goes on after a miss, so one run lists all missing rows, each with the rows that
    // were found.
    static void expectRows(const VKTActionResultPtr &result, const QStringList &expected)
    {
        const QStringList found = rows(result);
        for (const QString &row : expected)
            EXPECT_TRUE(found.contains(row)) << row.toStdString() << "\n"
                                             << found.join(u'\n').toStdString();
    }
};

// Gives a GUID that can be told apart at sight: the kind is the first digit and n fills the other
// seven places of the first group, so guid('f', 12) is "f0000012-0000-0000-0000-000000000000". The
// kind must be a hexadecimal digit and n must not be longer than seven digits, or the result is no
// GUID. The number is decimal, which is why note 10 can also be written out as f0000010 in the
// literals below.
QString guid(char kind, int n)
{
    return u"%1%2-0000-0000-0000-000000000000"_s.arg(QLatin1Char(kind)).arg(n, 7, 10, QChar(u'0'));
}

// Name and text go into the XML as they are, so they must not hold characters such as "<" or "&".
// The four values are put in by a single arg() call, which does not look for placeholders inside
// the values already inserted. The children follow the text, which is where the selections of a
// coded note belong.
QString note(int n, const QString &name, const QString &text, const QString &children = {})
{
    return u"<Note guid=\"%1\" name=\"%2\"><PlainTextContent>%3</PlainTextContent>%4</Note>"_s.arg(
        guid('f', n), name, text, children);
}

// The reference alone does not say what becomes of the note: the element it is put into (source,
// code, selection, coding or link) decides that.
QString noteRef(int n)
{
    return u"<NoteRef targetGUID=\"%1\"/>"_s.arg(guid('f', n));
}

// Holds three codes despite its name: Joy with Deep nested in it, and Calm. Joy names note 3 and
// Deep names note 6, so a test that uses this book and defines one of these notes gets a memo for
// it. A test may leave the notes out; the references then lead nowhere and the codes are still
// imported.
const QString twoCodes
    = u"<CodeBook><Codes><Code name=\"Joy\" guid=\"c0000001-0000-0000-0000-000000000000\">"_s
      u"<NoteRef targetGUID=\"f0000003-0000-0000-0000-000000000000\"/>"_s
      u"<Code name=\"Deep\" guid=\"c0000003-0000-0000-0000-000000000000\">"_s
      u"<NoteRef targetGUID=\"f0000006-0000-0000-0000-000000000000\"/></Code></Code>"_s
      u"<Code name=\"Calm\" guid=\"c0000002-0000-0000-0000-000000000000\"/></Codes></CodeBook>"_s;

// Twelve notes, each referred to in a different way or not at all. A note that just sources or a
// link name ends as comment text, while a note that is unreferenced, coded, the end of a link, a
// member of a set, or named by a code or a selection becomes a memo.
TEST_F(QDPXNotesAndLinks, NotesBecomeMemosOrComments)
{
    // Note 2 is named by both sources, note 3 by a source and by Joy, note 12 by a selection. The
    // final arg() belongs to the whole run of adjacent literals from "</Notes>" on: it sets the
    // link's target to note 4, its NoteRef to note 11 and the set's member to note 5. The link's
    // origin is note 1 written in capitals and braces, so the import must match GUIDs by value and
    // not by spelling.
    const QString body = twoCodes
        + u"<Sources><TextSource guid=\"d0000001-0000-0000-0000-000000000000\" name=\"Talk\">"
          u"<PlainTextContent>Words and more words.</PlainTextContent>"
          u"<Description>About the talk</Description>"_s
        + noteRef(2) + noteRef(3)
        + u"<PlainTextSelection guid=\"e0000001-0000-0000-0000-000000000000\" name=\"words\" "
          u"startPosition=\"0\" endPosition=\"5\">"_s
        + noteRef(12)
        + u"</PlainTextSelection></TextSource>"
          u"<TextSource guid=\"d0000002-0000-0000-0000-000000000000\" name=\"Bare\">"
          u"<PlainTextContent>Bare.</PlainTextContent>"_s
        + noteRef(2)
        + u"</TextSource></Sources>"
          u"<Notes>"_s
        + note(1, u"Alone"_s, u"Nothing names me"_s) + note(2, u"Source only"_s, u"For the talk"_s)
        + note(3, u"Source and code"_s, u"Both"_s) + note(4, u"Link end"_s, u"Linked"_s)
        + note(5, u"Set member"_s, u"In a set"_s) + note(6, u"Nested code"_s, u"Deep down"_s)
        + note(7, u"Same"_s, u"first"_s) + note(8, u"Same"_s, u"second"_s)
        + note(9, u"Coded"_s, u"A coded note text."_s,
               u"<PlainTextSelection guid=\"e0000009-0000-0000-0000-000000000000\" "
               u"startPosition=\"2\" endPosition=\"7\"><Coding guid=\"%1\"><CodeRef "
               u"targetGUID=\"c0000002-0000-0000-0000-000000000000\"/></Coding>"
               u"</PlainTextSelection>"_s.arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
        + u"<Note guid=\"f0000010-0000-0000-0000-000000000000\" name=\"Unreadable\" "
          u"plainTextPath=\"internal://missing.txt\"/>"_s
        + note(11, u"Link comment"_s, u"Said of the link"_s)
        + note(12, u"On a selection"_s, u"About words"_s)
        + u"</Notes><Links><Link guid=\"b0000001-0000-0000-0000-000000000000\" "
          u"originGUID=\"{F0000001-0000-0000-0000-000000000000}\" targetGUID=\"%1\">"
          u"<Description>Memo to memo</Description>%2</Link></Links>"
          u"<Sets><Set guid=\"a0000001-0000-0000-0000-000000000000\" name=\"Notes\">"
          u"<MemberNote targetGUID=\"%3\"/></Set></Sets>"_s.arg(guid('f', 4), noteRef(11),
                                                                guid('f', 5));
    // The notes stand behind the sources and codes that name them, so these references can be
    // resolved only when the whole document is known.
    const VKTActionResultPtr result = run(projectDocument(body));
    // ASSERT leaves the test here if the import failed, since the counts below would then say
    // nothing. The error is streamed, and so asked for, only in that case.
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    // Nine of the twelve notes are left. "Source only" and "Link comment" are comments and
    // "Unreadable" failed. The second note called "Same" is renamed to "Same (2)" instead of being
    // merged with the first or dropped.
    EXPECT_EQ(
        namesOf(VKTMemo::entityName()),
        (QStringList { u"Alone"_s, u"Coded"_s, u"Link end"_s, u"Nested code"_s, u"On a selection"_s,
                       u"Same"_s, u"Same (2)"_s, u"Set member"_s, u"Source and code"_s }));
    // One failed note is reported twice, first with the reason and then with the result.
    expectRows(result,
               { u"3 Unreadable: Memo was not imported. (Text content is unreadable.)"_s,
                 u"3 Unreadable: Memo not imported."_s });
    // Description and notes are joined by a line of five asterisks, the notes in the order of
    // their references: for "Talk" the description, note 2, note 3. "Bare" has no description, so
    // its comment begins with the line break before the asterisks. The text of note 3 is here
    // although it is a memo as well. A link's description and note are joined in the same way.
    const QStringList comments = commentTexts();
    for (const QString &text :
         { u"About the talk\n*****\nFor the talk\n*****\nBoth"_s, u"\n*****\nFor the talk"_s,
           u"Memo to memo\n*****\nSaid of the link"_s })
        EXPECT_TRUE(comments.contains(text)) << text.toStdString() << "\n"
                                             << comments.join(u"\n--\n").toStdString();
    // The note with a coding also gives a document of its own, commented with the note's name.
    EXPECT_TRUE(std::any_of(comments.cbegin(), comments.cend(), [](const QString &text) {
        // The beginning and one tag are compared, not the whole text, because the comment also
        // carries markup of the note.
        return text.startsWith(u"Corresponding Memo: Coded"_s) && text.contains(u"<Note>"_s);
    })) << comments.join(u"\n--\n").toStdString();
    // The two sources and the document made from the note "Coded".
    EXPECT_EQ(count(VKTDocument::entityName()), 3);
    // "words" in the first source and the selection inside the note "Coded".
    EXPECT_EQ(count(VKTQuotation::entityName()), 2);
    // The memos a selection's and codes' NoteRefs name are linked with them; the link of the
    // file joins two memos.
    EXPECT_EQ(count(u"MemoQuotationLink"_s), 1);
    // Note 3 with Joy and note 6 with Deep: a reference counts in a nested code just as in a top
    // one. The coding of "Coded" with Calm is no link between a memo and a tag.
    EXPECT_EQ(count(u"MemoTagLink"_s), 2);
    // Note 1 to note 4. The link's own NoteRef to note 11 adds neither a memo nor a link.
    EXPECT_EQ(count(u"MemoMemoLink"_s), 1);
}

// The import takes coding elements and selections out of its tree once their quotations are
// made; what the memo step reads later stays: a note named by a source and by a coding is a memo
// as one named by a source and a code, and a note named by a selection is linked to its
// quotation, while selections and codings naming nothing are gone unseen.
TEST_F(QDPXNotesAndLinks, NotesNamedInsideSelectionsOutliveTheirCodings)
{
    // All five values are given in one arg() call, so the finished codings put in as the last
    // value are not searched for placeholders. That form takes strings alone, hence the positions
    // in quotes.
    const QString selection = u"<PlainTextSelection guid=\"%1\" name=\"%2\" startPosition=\"%3\" "
                              u"endPosition=\"%4\">%5</PlainTextSelection>"_s;
    // The third place is for what follows the CodeRef: a NoteRef, or nothing when a null string is
    // passed.
    const QString coding = u"<Coding guid=\"%1\"><CodeRef targetGUID=\"%2\"/>%3</Coding>"_s;
    const QString calm = u"c0000002-0000-0000-0000-000000000000"_s;
    const QString joy = u"c0000001-0000-0000-0000-000000000000"_s;
    // Note 2 is named by the source and from inside a coding, not by the selection around it. Note
    // 3 is named by the third selection, but also by Joy in the shared code book, so it would be a
    // memo even if the selection's reference were lost; the count of memo and quotation links at
    // the end is what shows that the reference was read.
    const QString body = twoCodes
        + u"<Sources><TextSource guid=\"d0000001-0000-0000-0000-000000000000\" name=\"Talk\">"
          u"<PlainTextContent>Words and more words.</PlainTextContent>"_s
        + noteRef(2)
        + selection.arg(guid('e', 1), u"coded"_s, u"0"_s, u"5"_s,
                        coding.arg(guid('b', 1), calm, noteRef(2))
                            + coding.arg(guid('b', 2), joy, QString()))
        + selection.arg(guid('e', 2), u"plain"_s, u"6"_s, u"9"_s,
                        coding.arg(guid('b', 3), joy, QString()))
        + selection.arg(guid('e', 3), u"noted"_s, u"10"_s, u"14"_s, noteRef(3))
        + u"</TextSource></Sources><Notes>"_s + note(2, u"Source and coding"_s, u"Both"_s)
        + note(3, u"On a selection"_s, u"Here"_s) + u"</Notes>"_s;
    const VKTActionResultPtr result = run(projectDocument(body));
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    // Note 2 would be a mere comment of the source, as "Source only" is in the test above, if its
    // reference in the coding had been removed before the memo step.
    EXPECT_EQ(namesOf(VKTMemo::entityName()),
              (QStringList { u"On a selection"_s, u"Source and coding"_s }));
    // The source has no description, so the comment starts with the separator. Becoming a memo
    // does not take the note's text out of the source's comment.
    EXPECT_TRUE(commentTexts().contains(u"\n*****\nBoth"_s))
        << commentTexts().join(u"\n--\n").toStdString();
    // The selection "noted" has no coding and still becomes a quotation.
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    // Two codings on the first selection, Calm and Joy, and one on the second.
    EXPECT_EQ(count(u"TagQuotationLink"_s), 3);
    // This is note 3 with the selection "noted". The reference inside the coding makes note 2 a
    // memo but does not link it with the quotation.
    EXPECT_EQ(count(u"MemoQuotationLink"_s), 1);
}

// A note that fails when nothing else of its step came in costs only itself: the project the
// other steps made is kept, and the report says what is missing.
TEST_F(QDPXNotesAndLinks, AnUnreadableNoteAloneKeepsTheProject)
{
    // The only note points to a text file while run() is given no container to read it from. The
    // code book still names notes 3 and 6, which are not defined here.
    const QString body = twoCodes
        + u"<Notes><Note guid=\"f0000010-0000-0000-0000-000000000000\" name=\"Unreadable\" "
          u"plainTextPath=\"internal://missing.txt\"/></Notes>"_s;
    const VKTActionResultPtr result = run(projectDocument(body));
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    // Checked together with hasCompleted() above: the import must neither fail as a whole nor pass
    // as if nothing had been lost.
    EXPECT_TRUE(result->isMixed());
    expectRows(result,
               { u"3 Unreadable: Memo was not imported. (Text content is unreadable.)"_s,
                 u"3 Unreadable: Memo not imported."_s });
    // Joy, Deep and Calm. The step for the codes is not undone by the failure in the step for the
    // notes.
    EXPECT_EQ(count(VKTTag::entityName()), 3);
    EXPECT_EQ(count(VKTMemo::entityName()), 0);
}

// f4 writes its memos as notes on two selections and a code, and their texts as files.
TEST_F(QDPXNotesAndLinks, PeerFileF4)
{
    // The project file comes without its texts, so the test packs a container with an entry for
    // each text file the project refers to.
    const QByteArray f4 = peerFile(u"f4-export-project.qde"_s);
    // Stops here if the file could not be read, so that a missing test file is not taken for a
    // failed import.
    ASSERT_FALSE(f4.isEmpty());
    TavrelTest::ZipBuilder zip;
    QString text;
    for (int i = 0; text.size() < 1400; ++i)
        text += u"Zeile %1 des Interviews.\n"_s.arg(i);
    // The four sources share the one text; they differ in the entry name, which is the GUID with
    // ".txt" in the folder "sources".
    for (const QString &source :
         { u"333e1cde-f6c3-46c8-98cb-6e92eb1169a1"_s, u"fb212a01-b4b5-41ba-bd9f-b66bb210b204"_s,
           u"834517f4-6e9f-4425-9bdd-a4be2d36e7a0"_s, u"87c38791-4e98-494a-a0f9-905a813921b4"_s })
        zip.add(u"sources/"_s + source + u".txt"_s, text.toUtf8());
    // The texts of the notes lie in the same folder as those of the sources, so the folder does
    // not tell the two kinds apart. Each text holds its own GUID and so differs from the others.
    for (const QString &memo :
         { u"768169b3-d336-4ef3-8060-83bcb776a23d"_s, u"7b5e2e19-bae9-4450-97d0-f548e3e4ec76"_s,
           u"b4352c05-1171-41d9-9d27-401fd25cd8e7"_s })
        zip.add(u"sources/"_s + memo + u".txt"_s, u"Memo %1"_s.arg(memo).toUtf8());
    // The reader is owned here and passed on as a raw pointer, so it has to live until run() has
    // returned.
    const auto reader = container(zip);
    const VKTActionResultPtr result = run(f4, nullptr, nullptr, reader.get());
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    // One for each source. The three text files of the notes must not turn up as documents.
    EXPECT_EQ(count(VKTDocument::entityName()), 4);
    // With two links to tags for three quotations, at least one quotation has no code; it must be
    // kept all the same.
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    EXPECT_EQ(count(u"TagQuotationLink"_s), 2);
    EXPECT_EQ(count(VKTTag::entityName()), 1);
    EXPECT_EQ(count(VKTMemo::entityName()), 3);
    // Two memos on quotations and one on the code make up the three memos counted above.
    EXPECT_EQ(count(u"MemoQuotationLink"_s), 2);
    EXPECT_EQ(count(u"MemoTagLink"_s), 1);
    EXPECT_TRUE(rows(result).contains(
        u"1 No User Information Found: Project does not contain user information. All user info "
        u"will be set to the default user."_s));
}

// The element is closed at once, so a code made here has no children and no notes of its own.
QString code(int n, const QString &name)
{
    return u"<Code name=\"%1\" guid=\"%2\"/>"_s.arg(name, guid('c', n));
}

// A null name leaves the attribute out altogether, while an empty one that is not null would still
// write name="". The attributes go in as they are, so a test can leave out direction or colour or
// give a wrong value. The link's GUID is new in each run because nothing refers to it.
QString link(const QString &name, const QString &origin, const QString &target,
             const QString &attributes, const QString &children = {})
{
    return u"<Link guid=\"%1\" %2 originGUID=\"%3\" targetGUID=\"%4\" %5>%6</Link>"_s.arg(
        QUuid::createUuid().toString(QUuid::WithoutBraces),
        name.isNull() ? QString() : u"name=\"%1\""_s.arg(name), origin, target, attributes,
        children);
}

// A link between two codes or two quotations needs a relation, which is looked up by name or made;
// links between a memo and a code or between a quotation and a code need none. The list mixes
// links that must come in with ones that must be refused, and a refused link must not stop those
// after it.
TEST_F(QDPXNotesAndLinks, LinksFindOrMakeTheirRelations)
{
    // Five codes, A to E, so that the links between codes can all join different pairs, apart from
    // the two between D and E.
    const QString codes = u"<CodeBook><Codes>"_s + code(1, u"A"_s) + code(2, u"B"_s)
        + code(3, u"C"_s) + code(4, u"D"_s) + code(5, u"E"_s) + u"</Codes></CodeBook>"_s;
    // Gives the other kinds of ends: a document, two quotations, and a note that nothing names and
    // that therefore becomes a memo.
    const QString sources
        = u"<Sources><TextSource guid=\"d0000001-0000-0000-0000-000000000000\" name=\"Talk\">"
          u"<PlainTextContent>Words and more words.</PlainTextContent>"
          u"<PlainTextSelection guid=\"e0000001-0000-0000-0000-000000000000\" name=\"one\" "
          u"startPosition=\"0\" endPosition=\"5\"/>"
          u"<PlainTextSelection guid=\"e0000002-0000-0000-0000-000000000000\" name=\"two\" "
          u"startPosition=\"10\" endPosition=\"14\"/></TextSource></Sources>"
          u"<Notes>"_s
        + note(1, u"M"_s, u"memo"_s) + u"</Notes>"_s;
    // "#F00" is the short form of "#FF0000", so the first two links agree in colour and the third
    // does not. The link "coding" gives the GUID of its selection in capitals and braces. The last
    // link has no target at all, which is why it is written out and not made by link().
    const QString links = u"<Links>"_s
        + link(u"causes"_s, guid('c', 1), guid('c', 2), u"direction=\"OneWay\" color=\"#FF0000\""_s)
        + link(u"causes"_s, guid('c', 3), guid('c', 4), u"direction=\"OneWay\" color=\"#F00\""_s)
        + link(u"causes"_s, guid('c', 1), guid('c', 3), u"direction=\"OneWay\" color=\"#00FF00\""_s)
        + link(QString(), guid('c', 1), guid('c', 4), u"direction=\"Bidirectional\""_s)
        + link(QString(), guid('c', 2), guid('c', 3), u"direction=\"Bidirectional\""_s)
        + link(u"is cause of"_s, guid('c', 4), guid('c', 5), u"direction=\"Associative\""_s)
        + link(u"near"_s, guid('c', 2), guid('c', 5), QString())
        + link(u"sideways"_s, guid('c', 3), guid('c', 5), u"direction=\"Sideways\""_s)
        + link(u"causes"_s, guid('c', 4), guid('c', 5), u"direction=\"Bidirectional\""_s)
        + link(u"memo code"_s, guid('c', 5), guid('f', 1), QString())
        + link(u"coding"_s, u"{E0000001-0000-0000-0000-000000000000}"_s, guid('c', 1), QString())
        + link(u"q-q"_s, guid('e', 1), guid('e', 2),
               u"direction=\"Associative\" color=\"#0000FF\""_s,
               u"<Description>Between quotations</Description>"_s)
        + link(u"from document"_s, guid('d', 1), guid('c', 1), QString())
        + u"<Link guid=\"b0000009-0000-0000-0000-000000000000\" name=\"no end\" "
          u"originGUID=\"c0000001-0000-0000-0000-000000000000\"/></Links>"_s;
    const VKTActionResultPtr result = run(projectDocument(codes + sources + links));
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    // The number in front differs with the outcome: the rows with 3 are about links left out,
    // while those with 1 and 2 are about links that came in with something changed.
    expectRows(result,
               { u"2 causes: Color not imported. The link has the color of the relation of the "
                 u"same name."_s,
                 u"1 near: Link direction not given. The link was imported as associative."_s,
                 u"3 sideways: Link not imported: Unknown direction."_s,
                 // A relation "causes" of another formal type cannot be made beside the first.
                 u"3 causes: Link not imported."_s,
                 u"3 from document: Link not imported: Unsupported link type."_s,
                 u"3 no end: Link not imported: It does not have a source and a target."_s,
                 u"1 near: Color not imported. A standard color will be used instead."_s });
    // "causes" is made once for three links (the third in another colour); the two links
    // without a name get one each, "near" one, the quotation link one; "is cause of" is a
    // default relation.
    QStringList made;
    project()->performAndWait([&] {
        for (Platform::ManagedObject *object :
             Store::findAll(*project(), VKTRelation::entityName())) {
            // The default relations belong to the super user.
            auto *relation = dynamic_cast<VKTRelation *>(object);
            // A relation without an owner is passed over as well. If the import made an "is cause
            // of" of its own under another user, it would be listed here as a sixth relation.
            if (relation->owner()
                && relation->owner()->UUID() != QUuid(u"C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B"_s))
                made.append(u"%1 %2 %3"_s.arg(relation->name())
                                .arg(relation->relationTypeValue())
                                .arg(relation->formalType()));
        }
    });
    made.sort();
    // "causes", "near", "q-q" and the two for the links without a name. The names "memo code" and
    // "coding" must not appear, since those links are made without a relation.
    EXPECT_EQ(made.size(), 5) << made.join(u'\n').toStdString();
    // The first number is the relation's type, 1 between codes and 2 between quotations. The
    // second is the formal type: 1 for the one-way "causes", 2 for the associative ones. "near"
    // has a 2 because a missing direction is read as associative. The names given to the two
    // unnamed relations are not checked.
    for (const QString &relation : { u"causes 1 1"_s, u"near 1 2"_s, u"q-q 2 2"_s })
        EXPECT_TRUE(made.contains(relation)) << made.join(u'\n').toStdString();
    // The first seven links of the list. "sideways" and the second kind of "causes" are refused
    // and add nothing.
    EXPECT_EQ(count(u"TagTagLink"_s), 7);
    EXPECT_EQ(count(u"QuotationQuotationLink"_s), 1);
    // A link from a quotation to a code is stored as a coding is, although the file has no Coding
    // element here.
    EXPECT_EQ(count(u"TagQuotationLink"_s), 1);
    EXPECT_EQ(count(u"MemoTagLink"_s), 1);
    EXPECT_TRUE(commentTexts().contains(u"Between quotations"_s));
}

// The corners are passed as ready attributes, so a test can leave out the second corner or give
// values that are no usable numbers.
QString vertex(const QString &represented, const QString &corners)
{
    return u"<Vertex guid=\"%1\" representedGUID=\"%2\" %3/>"_s.arg(
        QUuid::createUuid().toString(QUuid::WithoutBraces), represented, corners);
}

// One project for all three, because they depend on each other: the graph shows a group made from
// a set, and groups come both from sets and from the values of cases.
TEST_F(QDPXNotesAndLinks, GraphsSetsAndCases)
{
    const QString codes = u"<CodeBook><Codes>"_s + code(1, u"A"_s) + code(2, u"B"_s)
        + code(3, u"C"_s) + code(4, u"D"_s) + u"</Codes></CodeBook>"_s;
    // The source "One" carries a value for Region itself and does not get it from a case.
    const QString sources
        = u"<Sources><TextSource guid=\"d0000001-0000-0000-0000-000000000000\" name=\"One\">"
          u"<PlainTextContent>First text.</PlainTextContent>"
          u"<PlainTextSelection guid=\"e0000001-0000-0000-0000-000000000000\" name=\"q\" "
          u"startPosition=\"0\" endPosition=\"5\"/>"
          u"<VariableValue><VariableRef targetGUID=\"90000003-0000-0000-0000-000000000000\"/>"
          u"<TextValue>North</TextValue></VariableValue></TextSource>"
          u"<TextSource guid=\"d0000002-0000-0000-0000-000000000000\" name=\"Two\">"
          u"<PlainTextContent>Second text.</PlainTextContent></TextSource></Sources>"
          u"<Notes>"_s
        + note(1, u"M"_s, u"memo"_s) + u"</Notes>"_s;
    // Numbers 1 to 4. Each has another type or name, so that the group names "Gender::Female",
    // "Age::42" and "Married::true" show how a value of each type is written.
    const QString variables
        = u"<Variables><Variable guid=\"90000001-0000-0000-0000-000000000000\" name=\"Gender\" "
          u"typeOfVariable=\"Text\"/><Variable guid=\"90000002-0000-0000-0000-000000000000\" "
          u"name=\"Age\" typeOfVariable=\"Integer\"/><Variable "
          u"guid=\"90000003-0000-0000-0000-000000000000\" name=\"Region\" "
          u"typeOfVariable=\"Text\"/><Variable guid=\"90000004-0000-0000-0000-000000000000\" "
          u"name=\"Married\" typeOfVariable=\"Boolean\"/></Variables>"_s;
    // The variable number must be a single digit, since it fills the last place of the first GUID
    // group.
    const auto value = [](int variable, const QString &children) {
        return u"<VariableValue><VariableRef targetGUID=\"9000000%1-0000-0000-0000-000000000000\"/>"
               u"%2</VariableValue>"_s.arg(variable)
                   .arg(children);
    };
    // P1 has a code and a source and so feeds two groups for each value. Its Gender holds both a
    // text and an integer, of which the text must be used as Gender is a text variable, and its
    // last value names variable 9, which does not exist. P2 shares Age 42 with P1. "Two codes" is
    // refused as a whole, and "With selection" loses just its selection.
    const QString cases = u"<Cases><Case guid=\"80000001-0000-0000-0000-000000000000\" name=\"P1\">"
                          u"<Description>First participant</Description><CodeRef targetGUID=\""_s
        + guid('c', 1) + u"\"/><SourceRef targetGUID=\""_s + guid('d', 1) + u"\"/>"_s
        + value(1, u"<TextValue>Female</TextValue><IntegerValue>7</IntegerValue>"_s)
        + value(2, u"<IntegerValue>42</IntegerValue>"_s)
        + value(4, u"<BooleanValue>true</BooleanValue>"_s)
        + value(9, u"<TextValue>nobody</TextValue>"_s)
        + u"</Case><Case guid=\"80000002-0000-0000-0000-000000000000\" name=\"P2\"><SourceRef "
          u"targetGUID=\""_s
        + guid('d', 2) + u"\"/>"_s + value(2, u"<IntegerValue>42</IntegerValue>"_s)
        + u"</Case><Case guid=\"80000003-0000-0000-0000-000000000000\" name=\"Two codes\">"
          u"<CodeRef targetGUID=\""_s
        + guid('c', 2) + u"\"/><CodeRef targetGUID=\""_s + guid('c', 3) + u"\"/>"_s
        + value(2, u"<IntegerValue>99</IntegerValue>"_s)
        + u"</Case><Case guid=\"80000004-0000-0000-0000-000000000000\" name=\"With selection\">"
          u"<CodeRef targetGUID=\""_s
        + guid('c', 4) + u"\"/><SelectionRef targetGUID=\""_s + guid('e', 1) + u"\"/>"_s
        + value(1, u"<TextValue>Male</TextValue>"_s) + u"</Case></Cases>"_s;
    // "Three" holds one kind of member and becomes a group, while "Mixed" holds two kinds and
    // cannot. The only member of "Nothing" does not exist. "Odd" names a selection as if it were a
    // code; that member is dropped and D stays.
    const QString sets
        = u"<Sets><Set guid=\"{A0000001-0000-0000-0000-000000000000}\" name=\"Three\">"
          u"<Description>Three codes</Description><MemberCode targetGUID=\""_s
        + guid('c', 1) + u"\"/><MemberCode targetGUID=\""_s + guid('c', 2)
        + u"\"/><MemberCode targetGUID=\""_s + guid('c', 3)
        + u"\"/></Set><Set guid=\"a0000002-0000-0000-0000-000000000000\" name=\"Mixed\">"
          u"<MemberSource targetGUID=\""_s
        + guid('d', 1) + u"\"/><MemberNote targetGUID=\""_s + guid('f', 1)
        + u"\"/></Set><Set guid=\"a0000003-0000-0000-0000-000000000000\" name=\"Nothing\">"
          u"<MemberCode targetGUID=\"ffffffff-0000-0000-0000-000000000000\"/></Set>"
          u"<Set guid=\"a0000004-0000-0000-0000-000000000000\" name=\"Twice\"><MemberSource "
          u"targetGUID=\""_s
        + guid('d', 1)
        + u"\"/></Set><Set guid=\"a0000005-0000-0000-0000-000000000000\" name=\"Twice\">"
          u"<MemberSource targetGUID=\""_s
        + guid('d', 2)
        + u"\"/></Set><Set guid=\"a0000006-0000-0000-0000-000000000000\" name=\"Odd\">"
          u"<MemberCode targetGUID=\""_s
        + guid('c', 4) + u"\"/><MemberCode targetGUID=\""_s + guid('e', 1) + u"\"/></Set></Sets>"_s;
    // The vertices show a code, a code placed twice (A), the second graph, which is defined only
    // after this one, the group of a set, and something that does not exist. The ends of the Edge
    // are no GUIDs, which does no harm as edges are not imported.
    const QString graphs
        = u"<Graphs><Graph guid=\"{B0000001-0000-0000-0000-000000000000}\" name=\"Model\">"_s
        + vertex(guid('c', 4), u"firstX=\"10\" firstY=\"20\" secondX=\"310\" secondY=\"60\""_s)
        + vertex(guid('c', 1), u"firstX=\"1\" firstY=\"2\""_s)
        + vertex(guid('c', 2), u"firstX=\"5.9\" firstY=\"-3.5\""_s)
        + vertex(guid('c', 3), u"firstX=\"400\" firstY=\"0\" secondX=\"300\" secondY=\"100\""_s)
        + vertex(guid('b', 2), u"firstX=\"0\" firstY=\"100\" secondX=\"NaN\" secondY=\"1e300\""_s)
        + vertex(u"A0000001-0000-0000-0000-000000000000"_s, u"firstX=\"0\" firstY=\"200\""_s)
        + vertex(guid('c', 1), u"firstX=\"70\" firstY=\"80\""_s)
        + vertex(u"ffffffff-0000-0000-0000-000000000000"_s, u"firstX=\"0\" firstY=\"0\""_s)
        + u"<Edge guid=\"b1000001-0000-0000-0000-000000000000\" sourceVertex=\"x\" "
          u"targetVertex=\"y\"/></Graph>"
          u"<Graph guid=\"b0000002-0000-0000-0000-000000000000\" name=\"Model\"/></Graphs>"_s;
    // The cases stand before the sources they name, so the import must not rely on a reference
    // pointing backwards in the file.
    const VKTActionResultPtr result
        = run(projectDocument(codes + variables + cases + sources + sets + graphs));
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    // Rows about one object carry its name; the notices about case descriptions and edges carry
    // the name of the element instead.
    expectRows(result,
               { u"3 Two codes: Case not imported. More than one Code reference in case."_s,
                 u"2 With selection: Selection references in case not imported."_s,
                 u"2 Case: Descriptions of cases were not imported."_s,
                 u"2 Nothing: Empty group not imported."_s,
                 u"2 Odd: Members that no group can hold were not imported."_s,
                 u"2 Model: Network renamed to \"Model (2)\": another network has its name."_s,
                 u"3 Model: Node was not imported."_s,
                 u"2 Edge: Edges of graphs were not imported. Links between entities come from "
                 u"the project's links."_s });
    // The whole list is compared, so a group too many fails too: there must be none for Age 99 of
    // the refused case, for the unknown variable, or for "Mixed" and "Nothing". For Age 42 the
    // sources of P1 and P2 meet in one group of documents and the code of P1 has a group of tags
    // beside it. Groups may share a name, as "Twice" does, whereas networks are renamed.
    EXPECT_EQ(groups(),
              (QStringList {
                  u"Age::42 (3): One, Two"_s, u"Age::42 (8): A"_s, u"Gender::Female (3): One"_s,
                  u"Gender::Female (8): A"_s, u"Gender::Male (8): D"_s, u"Married::true (3): One"_s,
                  u"Married::true (8): A"_s, u"Odd (8): D"_s, u"Region::North (3): One"_s,
                  u"Three (8): A, B, C"_s, u"Twice (3): One"_s, u"Twice (3): Two"_s }));
    EXPECT_TRUE(commentTexts().contains(u"Three codes"_s));
    // Frames of the first graph's nodes; the set of mixed members is a network of its own.
    QMap<QString, QString> frames;
    QStringList networks;
    project()->performAndWait([&] {
        for (Platform::ManagedObject *object :
             Store::findAll(*project(), VKTNetwork::entityName())) {
            auto *network = dynamic_cast<VKTNetwork *>(object);
            networks.append(network->name());
            // An exact comparison, so the empty "Model (2)" is passed over.
            if (network->name() != u"Model"_s)
                continue;
            for (VKTNode *node : network->allNodes()) {
                auto *shown = dynamic_cast<VKTEntity *>(node->representedEntity());
                // The map is keyed by the name of what the node shows. A is placed twice in the
                // graph, but there is one entry for it, so the frame compared is the last one
                // read.
                frames.insert(shown->name(),
                              u"%1 %2 %3 %4"_s.arg(node->value(u"frameX"_s).toLongLong())
                                  .arg(node->value(u"frameY"_s).toLongLong())
                                  .arg(node->value(u"frameWidth"_s).toLongLong())
                                  .arg(node->value(u"frameHeight"_s).toLongLong()));
            }
        }
    });
    networks.sort();
    // "Model (2)" has no vertices and is kept nevertheless.
    EXPECT_EQ(networks, (QStringList { u"Mixed"_s, u"Model"_s, u"Model (2)"_s }));
    // D: the width is 310 - 10 = 300, while the height 60 - 20 = 40 is raised to 46. C: the second
    // x lies left of the first, so the width falls back to 150, and the height is 100 - 0. B: 5.9
    // and -3.5 are cut towards zero, to 5 and -3. "Model (2)": NaN and 1e300 give no size, so 150
    // by 46 is used, as for nodes without a second corner.
    EXPECT_EQ(frames,
              (QMap<QString, QString> { { u"A"_s, u"70 80 150 46"_s },
                                        { u"B"_s, u"5 -3 150 46"_s },
                                        { u"C"_s, u"400 0 150 100"_s },
                                        { u"D"_s, u"10 20 300 46"_s },
                                        { u"Model (2)"_s, u"0 100 150 46"_s },
                                        { u"Three"_s, u"0 200 150 46"_s } }));
}

// The values of sources are read only with the cases.
TEST_F(QDPXNotesAndLinks, SourceValuesWithoutCasesMakeNoGroups)
{
    // The same value as on "One" in the test above, where it gives the group "Region::North"; here
    // the document has no Cases element.
    const QString body
        = u"<Variables><Variable guid=\"90000003-0000-0000-0000-000000000000\" name=\"Region\" "
          u"typeOfVariable=\"Text\"/></Variables><Sources><TextSource "
          u"guid=\"d0000001-0000-0000-0000-000000000000\" name=\"One\"><PlainTextContent>First "
          u"text.</PlainTextContent><VariableValue><VariableRef "
          u"targetGUID=\"90000003-0000-0000-0000-000000000000\"/><TextValue>North</TextValue>"
          u"</VariableValue></TextSource></Sources>"_s;
    const VKTActionResultPtr result = run(projectDocument(body));
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(count(VKTDocument::entityName()), 1);
    // The missing groups must not cost the document, which is counted just before.
    EXPECT_EQ(groups(), QStringList());
}

} // namespace
