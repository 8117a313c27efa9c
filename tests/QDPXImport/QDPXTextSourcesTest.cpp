// Text sources: documents from rich text, plain text or inline text, the passages of their
// selections as quotations (one per passage), positions clipped or refused, and codings with
// their users; the text sources of the peer files.

#include "QDPXImportFixture.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "TestSupport/MediaFixtures.h"

using namespace Qt::StringLiterals;
using namespace QDPXTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Runs the importer on project XML that a test assembles from string helpers, or reads from a peer
// file, with the source files served from a zip archive. Afterwards each test looks at two
// outputs: the objects left in the project's store (documents, quotations, codings, comments) and
// the report rows, which are compared as literal strings. The helpers here look up a quotation by
// its display name and turn its locator back into text, so expectations can be written as words
// instead of offsets. The archive reader is a member because the importer gets only a raw pointer
// to it.
class QDPXTextSources : public ImporterTest
{
protected:
    // The text a quotation's locator covers in its document.
    QString quotedText(VKTQuotation *quotation) const
    {
        // A missing quotation yields a marker text, so a comparison fails with a readable message
        // instead of dereferencing null.
        if (!quotation)
            return u"(no quotation)"_s;
        // Stays empty when the locator is no text locator or the document has no HTML lookup
        // table, which is distinguishable from the marker above.
        QString text;
        project()->performAndWait([&] {
            const auto locator
                = std::dynamic_pointer_cast<const VKTTextLocator>(quotation->locatorObject());
            VKTDocument *document = quotation->layer() ? quotation->layer()->document() : nullptr;
            // The range is resolved against the document's own lookup table, so the test checks
            // what the stored locator really covers there, not the numbers that stood in the XML.
            const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
                document ? VKTDocumentView::textLookupTable(document) : nullptr);
            if (locator && table)
                text = table->substringWithHTMLRange(locator->HTMLRange());
        });
        return text;
    }
    VKTQuotation *quotationNamed(const QString &name) const
    {
        // Null when no quotation has the name, which tests use to show that one was refused. With
        // several of the same name the last one found wins, so names within a test should differ.
        VKTQuotation *found = nullptr;
        project()->performAndWait([&] {
            for (Platform::ManagedObject *object :
                 Store::findAll(*project(), VKTQuotation::entityName()))
                if (auto *quotation = dynamic_cast<VKTQuotation *>(object);
                    quotation && quotation->displayName() == name)
                    found = quotation;
        });
        return found;
    }
    VKTActionResultPtr runWith(const QByteArray &xml, const TavrelTest::ZipBuilder &zip)
    {
        // Replaces the reader of an earlier call. It must be set before run() and stay alive
        // through it, as run() is handed the bare pointer.
        reader = container(zip);
        return run(xml, nullptr, nullptr, reader.get());
    }
    std::unique_ptr<Platform::ZipReader> reader;
};

// The last digit tells the codes apart: 1 is Joy, the default of coding(), and 2 is Calm.
const QString codeBook
    = u"<CodeBook><Codes><Code name=\"Joy\" guid=\"c0000000-0000-0000-0000-000000000001\"/>"
      u"<Code name=\"Calm\" guid=\"c0000000-0000-0000-0000-000000000002\"/></Codes></CodeBook>"_s;
const QString users
    = u"<Users><User name=\"Ann\" guid=\"a0000000-0000-0000-0000-000000000001\"/></Users>"_s;

// One Coding element with a fresh GUID, so the same code can be applied repeatedly without two
// elements sharing an identity. An empty user leaves the creatingUser attribute out altogether
// instead of writing an empty one.
QString coding(const QString &code = u"c0000000-0000-0000-0000-000000000001"_s,
               const QString &user = {})
{
    // The three values go into a single arg() call, which substitutes them in one pass, so a
    // percent sign inside a value is not taken for a placeholder.
    return u"<Coding guid=\"%1\"%2><CodeRef targetGUID=\"%3\"/></Coding>"_s.arg(
        QUuid::createUuid().toString(QUuid::WithoutBraces),
        user.isEmpty() ? QString() : u" creatingUser=\"%1\""_s.arg(user), code);
}

// One PlainTextSelection over the positions from start up to, not including, end: 24 to 25 is one
// character. Children are XML and go in unescaped, and so does the name, which therefore must not
// hold quotes or ampersands.
QString selection(const QString &name, qint64 start, qint64 end, const QString &children = {})
{
    // Children are substituted last, so later arg() calls cannot touch a placeholder inside them.
    return u"<PlainTextSelection guid=\"%1\" name=\"%2\" startPosition=\"%3\" endPosition=\"%4\">"
           u"%5</PlainTextSelection>"_s
               .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), name)
               .arg(start)
               .arg(end)
               .arg(children);
}

TEST_F(QDPXTextSources, SelectionsBecomeQuotationsOnTheirPassages)
{
    // Positions count code points, with the line break as two. That puts the break at 15 and 16,
    // the emoji at 24, the e with its combining accent at 29 and 30, and the full stop at 38, 39
    // in all. In UTF-16 the emoji takes two units, so a mapping that counted units would be off by
    // one for whatever follows it.
    const QString text = u"Diet and health\r\nmatter \U0001F600 to e\u0301veryone."_s;
    // The selections probe one boundary each. "diet" carries three codings: Joy by Ann, Joy again
    // without a user, and Calm. "no end" is built with an end of 3 and then has that attribute cut
    // out, because selection() always writes both positions. "unknown code" points at a GUID that
    // the code book does not define.
    const QString body = users + codeBook
        + u"<Sources><TextSource guid=\"d0000000-0000-0000-0000-000000000001\" name=\"Talk\" "
          u"plainTextPath=\"internal://talk.txt\">"_s
        + selection(u"diet"_s, 0, 15,
                    coding(u"c0000000-0000-0000-0000-000000000001"_s,
                           u"a0000000-0000-0000-0000-000000000001"_s)
                        + coding(u"c0000000-0000-0000-0000-000000000001"_s)
                        + coding(u"c0000000-0000-0000-0000-000000000002"_s))
        + selection(u"emoji"_s, 24, 25) + selection(u"accent"_s, 29, 31)
        + selection(u"empty"_s, 4, 4) + selection(u"long"_s, 33, 999)
        + selection(u"at end"_s, 39, 40) + selection(u"beyond"_s, 45, 47)
        + selection(u"no end"_s, 3, 3).replace(u"endPosition=\"3\""_s, u""_s)
        + selection(u"unknown code"_s, 9, 12, coding(u"ffffffff-0000-0000-0000-000000000001"_s))
        + u"</TextSource></Sources>"_s;
    TavrelTest::ZipBuilder zip;
    zip.add(u"sources/talk.txt"_s, text.toUtf8());
    const VKTActionResultPtr result = runWith(projectDocument(body), zip);
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(count(VKTDocument::entityName()), 1) << rows(result).join(u'\n').toStdString();
    // Positions 0 to 15 stop right before the carriage return.
    EXPECT_EQ(quotedText(quotationNamed(u"diet"_s)), u"Diet and health"_s);
    // Fails if the emoji is split into half a surrogate pair.
    EXPECT_EQ(quotedText(quotationNamed(u"emoji"_s)), u"\U0001F600"_s);
    // The text's own normal form stays in a document made from the plain text.
    EXPECT_EQ(quotedText(quotationNamed(u"accent"_s)), u"e\u0301"_s);
    // The expected text is just "t": the left(0) part is empty. A selection of 4 to 4 covers
    // nothing, and it is widened to the character before it, at position 3, not to the space at 4.
    EXPECT_EQ(quotedText(quotationNamed(u"empty"_s)), u" "_s.left(0) + u"t"_s);
    // The start of 33 is kept and the end of 999 is pulled back to 39, which leaves the six
    // characters from 33 to 38.
    EXPECT_EQ(quotedText(quotationNamed(u"long"_s)), u"ryone."_s);
    // Both ends, 45 and 47, lie past the text, and the quotation falls back to the last character,
    // at 38.
    EXPECT_EQ(quotedText(quotationNamed(u"beyond"_s)), u"."_s);
    // A start of 39 is exactly the length of the text. This case is refused and gets a row, unlike
    // the start further out that is moved to the last character.
    EXPECT_EQ(quotationNamed(u"at end"_s), nullptr);
    const QStringList found = rows(result);
    // Rows are matched whole, including the leading digit, but in any order and with other rows
    // allowed between them. A failure prints the full list.
    for (const QString &row :
         { u"2 Talk: Position of quotation empty may have shifted."_s,
           u"2 Talk: Position of quotation long may have shifted."_s,
           u"3 Talk: Could not create quotation at end. Positions could not be mapped."_s,
           u"3 Talk: Could not create quotation no end. Start or end position is missing."_s,
           u"2 Talk: Position of quotation beyond may have shifted."_s,
           u"2 unknown code: Unable to create coding with unknown code CodeRef."_s,
           u"2 diet: Unable to create coding with code CodeRef."_s })
        EXPECT_TRUE(found.contains(row)) << row.toStdString() << "\n"
                                         << found.join(u'\n').toStdString();
    // One coding of Joy on "diet" (the second of the same code is not made: its row above),
    // attributed to Ann, the user of the first; Calm's coding names no user: the current user's.
    VKTQuotation *diet = quotationNamed(u"diet"_s);
    // An assertion rather than an expectation, since the block below dereferences the quotation.
    ASSERT_NE(diet, nullptr);
    project()->performAndWait([&] {
        // Maps the name of each linked tag to the name of the user who made the link.
        QMap<QString, QString> coders;
        for (const auto *link : diet->linksFromTags())
            coders.insert(link->source()->name(), link->creatingUser()->name());
        EXPECT_EQ(coders,
                  (QMap<QString, QString> { { u"Joy"_s, u"Ann"_s },
                                            { u"Calm"_s, VKTUser::systemUserName() } }));
    });
}

// Cancel pressed at any moment of an import of two coded sources: the import answers
// cancelled (or, pressed after its last report, completes for the caller to see the cancel),
// and a record made before the cancel holds its password verifier.
TEST_F(QDPXTextSources, ACancelAtAnyProgressReportEndsTheImportCancelled)
{
    // Cancels at its report number `at` (counted from 1), on whichever thread reports.
    class CancellingMonitor : public VKTProgressMonitor
    {
    public:
        explicit CancellingMonitor(int at)
            : m_at(at)
        { }
        void updateTask(quint64 units) override
        {
            // The base class does its own bookkeeping first, then the report is counted. The
            // equality test makes the cancel happen once, during the chosen report itself.
            VKTProgressMonitor::updateTask(units);
            if (++reports == m_at)
                setCancelled(true);
        }
        // Atomic because the importer may report from another thread while the test reads the
        // count afterwards. The increment hands every report its own number, so exactly one can
        // match.
        std::atomic<int> reports = 0;

    private:
        const int m_at;
    };
    QString sources;
    TavrelTest::ZipBuilder zip;
    for (int s = 1; s <= 2; ++s) {
        QString body;
        // Each selection covers one "one" of the repeated "one ". The last runs from 116 to 119,
        // well inside the 160 characters, so no position is clipped. Two sources of 30 selections
        // with two codings each give the importer 120 codings to be interrupted in.
        for (int i = 0; i < 30; ++i)
            body += selection(u"s%1 q%2"_s.arg(s).arg(i), i * 4, i * 4 + 3,
                              coding() + coding(u"c0000000-0000-0000-0000-000000000002"_s));
        // The source number replaces its three placeholders in one go, then the body is filled in
        // last.
        sources += u"<TextSource guid=\"d0000000-0000-0000-0000-00000000000%1\" name=\"Talk %1\" "
                   u"plainTextPath=\"internal://talk%1.txt\">%2</TextSource>"_s.arg(s)
                       .arg(body);
        zip.add(u"sources/talk%1.txt"_s.arg(s), QString(u"one "_s).repeated(40).toUtf8());
    }
    const QByteArray xml
        = projectDocument(users + codeBook + u"<Sources>"_s + sources + u"</Sources>"_s);
    reader = container(zip);
    bool completed = false;
    // Sweeps the cancel over the reports one at a time. If an import made 12 reports, runs 1 to 12
    // would be cancelled at each of them in turn, and run 13 would count only 12, complete
    // undisturbed and end the loop. The limit of 500 stops a sweep that never gets there.
    for (int at = 1; at < 500 && !completed; ++at) {
        CancellingMonitor monitor(at);
        VKTProjectProxy *proxy = nullptr;
        const VKTActionResultPtr result = run(xml, &proxy, &monitor, reader.get());
        // Fewer reports than the chosen number means that this monitor never cancelled, so the
        // result has to be a plain success.
        completed = monitor.reports.load() < at;
        if (completed) {
            EXPECT_TRUE(result->hasCompleted()) << at;
        } else {
            // Completing is accepted only when the cancel came with the very last report.
            // Completing after further reports would mean that the importer went on past a cancel.
            EXPECT_TRUE(result->isCancelled()
                        || (monitor.reports.load() == at && result->hasCompleted()))
                << at << " of " << monitor.reports.load();
        }
        // Read as the other tests read the record: the import has ended.
        if (proxy) {
            // The proxy stays null when the cancel struck before a project record was made, and
            // then there is no hash to check.
            EXPECT_TRUE(VKTProjectProxy::isCurrentProjectPasswordHash(proxy->passwordHash())) << at;
        }
        // The next run starts from an empty project, as the caller's discarding leaves it.
        context.finishSuccessfully(false);
    }
    // Shows that the sweep went past the last report instead of running into the limit.
    EXPECT_TRUE(completed);
}

// Selections of one passage share one quotation: the second names it, both GUIDs find it.
TEST_F(QDPXTextSources, SelectionsOfOnePassageShareOneQuotation)
{
    const QByteArray f4 = peerFile(u"f4-export-project.qde"_s);
    ASSERT_FALSE(f4.isEmpty());
    TavrelTest::ZipBuilder zip;
    QString text;
    // Adds whole lines until the text has at least 1400 characters. The lines are pure ASCII, so
    // bytes, UTF-16 units and code points agree and the positions need no conversion.
    for (int i = 0; text.size() < 1400; ++i)
        text += u"Zeile %1 des Interviews.\n"_s.arg(i);
    // The same text is stored under each of the three names, one for every document expected
    // below.
    for (const QString &guid :
         { u"333e1cde-f6c3-46c8-98cb-6e92eb1169a1"_s, u"fb212a01-b4b5-41ba-bd9f-b66bb210b204"_s,
           u"834517f4-6e9f-4425-9bdd-a4be2d36e7a0"_s })
        zip.add(u"sources/"_s + guid + u".txt"_s, text.toUtf8());
    Platform::ManagedObject *second = nullptr;
    Platform::ManagedObject *first = nullptr;
    reader = container(zip);
    // The callback is where the test gets hold of the importer, so both GUIDs are resolved to
    // objects there and kept for the checks after the run.
    const VKTActionResultPtr result = run<VKTImportQDPXProjectFromFile>(
        f4, nullptr, nullptr, reader.get(), {}, [&](VKTImportQDPXProjectFromFile &importer) {
            first = importer.createdEntity(QUuid(u"e4633804-3ab6-4a8f-a6f4-f4e0a5ee1249"_s));
            second = importer.createdEntity(QUuid(u"b86192c2-19d1-4ab3-82ce-6086b0054924"_s));
        });
    ASSERT_TRUE(result->hasCompleted());
    EXPECT_EQ(count(VKTDocument::entityName()), 3);
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 2);
    ASSERT_NE(second, nullptr);
    // Compares the object pointers: both selections lead to the very same quotation, not to two
    // equal ones.
    EXPECT_EQ(first, second);
    project()->performAndWait([&] {
        // Of the two GUIDs the shared quotation carries the one of the second selection.
        EXPECT_EQ(dynamic_cast<VKTQuotation *>(second)->UUID(),
                  QUuid(u"b86192c2-19d1-4ab3-82ce-6086b0054924"_s));
    });
}

TEST_F(QDPXTextSources, DocumentsFromPlainOrInlineTextOrNone)
{
    // A name longer than a file name may be still names the document of its inline text.
    const QString longName = u"Interview with the head of the parents' association, "_s.repeated(6);
    // Four text sources, of which three can become documents. "Nothing" has neither a path nor
    // inline text. The XML comment and the unknown element stand between sources to show that they
    // are passed over without ending the list. "Rich" names both a rich and a plain text, and its
    // selection has no name.
    const QString body
        = u"<Sources>"
          u"<TextSource guid=\"d0000000-0000-0000-0000-000000000001\" name=\"Inline\">"
          u"<PlainTextContent>Only inline text.</PlainTextContent></TextSource>"
          u"<TextSource guid=\"d0000000-0000-0000-0000-000000000004\" name=\""_s
        + longName
        + u"\"><PlainTextContent>A long name.</PlainTextContent></TextSource>"
          u"<TextSource guid=\"d0000000-0000-0000-0000-000000000002\" name=\"Nothing\"/>"
          u"<!-- a comment --><Other/>"
          u"<TextSource guid=\"d0000000-0000-0000-0000-000000000003\" name=\"Rich\" "
          u"richTextPath=\"internal://rich.docx\" plainTextPath=\"internal://rich.txt\">"
          u"<PlainTextSelection guid=\"e0000000-0000-0000-0000-000000000001\" "
          u"startPosition=\"0\" endPosition=\"5\"/></TextSource>"
          u"</Sources>"_s;
    TavrelTest::ZipBuilder zip;
    // The content is no Word file despite its ending, so the conversion fails and the plain text
    // has to step in. The selection of 0 to 5 must then still become a quotation.
    zip.add(u"sources/rich.docx"_s, "not a word document");
    zip.add(u"sources/rich.txt"_s, "Plain words instead.");
    const VKTActionResultPtr result = runWith(projectDocument(body), zip);
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(count(VKTDocument::entityName()), 3);
    EXPECT_EQ(count(VKTQuotation::entityName()), 1);
    const QStringList found = rows(result);
    // The long name must not show up in any row, so its document was made without a complaint.
    EXPECT_EQ(found.filter(longName).size(), 0) << found.join(u'\n').toStdString();
    QStringList names;
    project()->performAndWait([&] {
        for (Platform::ManagedObject *object :
             Store::findAll(*project(), VKTDocument::entityName()))
            names.append(dynamic_cast<VKTDocument *>(object)->name());
    });
    // The repeated phrase ends in a space, so the name is accepted with or without its trailing
    // blank. It is otherwise expected in full, all 318 characters, where common file systems stop
    // at 255.
    EXPECT_TRUE(names.contains(longName.trimmed()) || names.contains(longName))
        << names.join(u'\n').toStdString();
    for (const QString &row :
         { u"3 Nothing: Unable to import document. The file could not be written."_s,
           u"3 Nothing: Document not imported."_s,
           u"2 Rich: Formatting not imported. The document was made from its plain text."_s })
        EXPECT_TRUE(found.contains(row)) << row.toStdString() << "\n"
                                         << found.join(u'\n').toStdString();
}

TEST_F(QDPXTextSources, PeerFileQcDemo)
{
    // Here the XML comes out of the archive through projectXMLData, and the same open reader then
    // serves the source files to the import.
    const QString path = TavrelTest::fixturesPath() + u"/refi-qda/qc-demo.qdpx"_s;
    reader = std::make_unique<Platform::ZipReader>();
    ASSERT_TRUE(reader->open(path));
    Platform::Error error;
    const auto xml
        = VKTImportQDPXProjectFromFile::projectXMLData(*reader, QUrl::fromLocalFile(path), &error);
    ASSERT_TRUE(xml);
    const VKTActionResultPtr result = run(*xml, nullptr, nullptr, reader.get());
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(count(VKTDocument::entityName()), 2);
    EXPECT_EQ(count(VKTQuotation::entityName()), 158);
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 205);
    const auto board = reader->entry(u"sources/board_2017.txt"_s);
    ASSERT_TRUE(board);
    // At most 1 MiB is asked for, and an unreadable entry becomes an empty text.
    const QString boardText
        = QString::fromUtf8(reader->readEntryData(*board, 1 << 20).value_or(""));
    // The slice of 80 characters from 320 on is cut in code points, the unit of the positions, and
    // not in UTF-16 units. The cast below only bridges the types: toUcs4 gives uint where fromUcs4
    // takes char32_t.
    const QList<uint> codePoints = boardText.toUcs4();
    const QString expected
        = QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()) + 320, 80);
    // Both sides are simplified, so line breaks and runs of blanks may differ while the words must
    // agree.
    EXPECT_EQ(quotedText(quotationNamed(u"line:6"_s)).simplified(), expected.simplified());
    const QStringList found = rows(result);
    EXPECT_TRUE(std::any_of(found.cbegin(), found.cend(), [](const QString &row) {
        return row.startsWith(u"1 board_2017.txt: Source path without internal://"_s);
    })) << found.join(u'\n').toStdString();
    // Every coding is by cp.
    project()->performAndWait([&] {
        for (Platform::ManagedObject *object :
             Store::findAll(*project(), VKTTagQuotationLink::entityName()))
            EXPECT_EQ(dynamic_cast<VKTTagQuotationLink *>(object)->creatingUser()->name(), u"cp"_s);
    });
}

// Two text sources whose rich text (a .docx) this system cannot convert and whose plain text is
// one line feed: both are made from their plain text; "sources/.root" is no source.
TEST_F(QDPXTextSources, PeerFileNvivo)
{
    const QString path = TavrelTest::fixturesPath() + u"/refi-qda/nvivo-mac15-export.qdpx"_s;
    reader = std::make_unique<Platform::ZipReader>();
    ASSERT_TRUE(reader->open(path));
    Platform::Error error;
    const auto xml
        = VKTImportQDPXProjectFromFile::projectXMLData(*reader, QUrl::fromLocalFile(path), &error);
    ASSERT_TRUE(xml);
    const VKTActionResultPtr result = run(*xml, nullptr, nullptr, reader.get());
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(count(VKTDocument::entityName()), 2) << rows(result).join(u'\n').toStdString();
    // The text sources bring documents but no selections, so the code book is what this import
    // mainly fills.
    EXPECT_EQ(count(VKTQuotation::entityName()), 0);
    EXPECT_EQ(count(VKTTag::entityName()), 262);
}

// Audio and video sources by their file's type: Windows Media is imported with a red row, a file
// of another kind is refused.
TEST_F(QDPXTextSources, MediaSourcesByTheirFilesType)
{
    const QString wav = folder.filePath(u"tone.wav"_s);
    // An empty string means that the file was written; anything else is printed as the reason for
    // the failure.
    ASSERT_EQ(TavrelTest::writeMediaFile(wav, {}, { TavrelTest::AudioTrackSpec() }), QString());
    QFile tone(wav);
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    TavrelTest::ZipBuilder zip;
    zip.add(u"sources/tone.wav"_s, tone.readAll());
    // One picture serves as an audio and as a video source, so each kind has to refuse it with its
    // own message. The clip holds no real video data either, yet its row reports an import, so the
    // ending of the name decides here and not the content.
    zip.add(u"sources/picture.jpg"_s, "not a sound");
    zip.add(u"sources/clip.wmv"_s, "windows media");
    const QString body
        = u"<Sources>"
          u"<AudioSource guid=\"a1000000-0000-0000-0000-000000000001\" name=\"Tone\" "
          u"path=\"internal://tone.wav\"/>"
          u"<AudioSource guid=\"a1000000-0000-0000-0000-000000000002\" name=\"Picture\" "
          u"path=\"internal://picture.jpg\"/>"
          u"<VideoSource guid=\"a1000000-0000-0000-0000-000000000003\" name=\"Still\" "
          u"path=\"internal://picture.jpg\"/>"
          u"<VideoSource guid=\"a1000000-0000-0000-0000-000000000004\" name=\"Clip\" "
          u"path=\"internal://clip.wmv\"/>"
          u"</Sources>"_s;
    const VKTActionResultPtr result = runWith(projectDocument(body), zip);
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    const QStringList found = rows(result);
    for (const QString &row :
         { u"3 Picture: Document not imported. Audio format is not supported."_s,
           u"3 Still: Document not imported. Video format is not supported."_s })
        EXPECT_TRUE(found.contains(row)) << row.toStdString() << "\n"
                                         << found.join(u'\n').toStdString();
    // Only the beginning of the row is compared, as it continues after these words.
    EXPECT_TRUE(std::any_of(found.cbegin(), found.cend(), [](const QString &row) {
        return row.startsWith(u"3 Clip: Windows Media Video file (.wmv) was imported"_s);
    })) << found.join(u'\n').toStdString();
    // A lower bound only. That the playable recording is among the documents is checked by name
    // below.
    EXPECT_GE(count(VKTDocument::entityName()), 1);
    bool toneMade = false;
    project()->performAndWait([&] {
        for (Platform::ManagedObject *object :
             Store::findAll(*project(), VKTDocument::entityName()))
            toneMade |= dynamic_cast<VKTDocument *>(object)->name() == u"Tone"_s;
    });
    EXPECT_TRUE(toneMade);
}

// Descriptions and the notes of NoteRefs become comments of the project, a document and a
// quotation; a blank description makes none.
TEST_F(QDPXTextSources, DescriptionsAndNotesBecomeComments)
{
    // The NoteRef writes the GUID with a capital F and the Note with a small one, so the match
    // must ignore case. The blank description sits on a valid selection, the ampersand at 6, so
    // its missing comment is due to the blank text and not to a refused quotation.
    const QString body
        = u"<Sources><TextSource guid=\"d0000000-0000-0000-0000-000000000001\" name=\"Talk\">"
          u"<PlainTextContent>Words &amp; more words.</PlainTextContent>"
          u"<Description>About the talk</Description>"
          u"<PlainTextSelection guid=\"e0000000-0000-0000-0000-000000000001\" name=\"first\" "
          u"startPosition=\"0\" endPosition=\"5\"><Description>On &lt;words&gt;</Description>"
          u"</PlainTextSelection>"
          u"<PlainTextSelection guid=\"e0000000-0000-0000-0000-000000000002\" name=\"blank\" "
          u"startPosition=\"6\" endPosition=\"7\"><Description> \n </Description>"
          u"</PlainTextSelection></TextSource></Sources>"
          u"<Notes><Note guid=\"f0000000-0000-0000-0000-000000000001\" name=\"N\">"
          u"<PlainTextContent>The note</PlainTextContent></Note></Notes>"
          u"<Description>About the project</Description>"
          u"<NoteRef targetGUID=\"F0000000-0000-0000-0000-000000000001\"/>"_s;
    // No archive is passed, since the only source carries its text inline.
    const VKTActionResultPtr result = run(projectDocument(body));
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    QStringList texts;
    project()->performAndWait([&] {
        for (Platform::ManagedObject *object : Store::findAll(*project(), VKTComment::entityName()))
            texts.append(dynamic_cast<VKTComment *>(object)->plainText().trimmed());
    });
    // Sorted so that the comparison does not depend on the order in which the store returns the
    // comments.
    texts.sort();
    // The project's description and its note end up in one comment, divided by a line of
    // asterisks. The escaped angle brackets must come back as literal characters, not be taken for
    // markup.
    EXPECT_EQ(texts,
              (QStringList { u"About the project\n*****\nThe note"_s, u"About the talk"_s,
                             u"On <words>"_s }));
}

} // namespace
