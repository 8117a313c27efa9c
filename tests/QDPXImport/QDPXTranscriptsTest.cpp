// Transcripts: the synchro list of a recording and its text, the entries of the synchronisation
// points (placed, refused, repaired when out of order), the quotations of transcript
// selections, and a text source whose text is not the transcript's.

#include "QDPXImportFixture.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextLookupTable.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

using namespace Qt::StringLiterals;
using namespace QDPXTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// 62 characters long, so the last one, the full stop, is at 61. Positions in the points and the
// expected ranges below are counted in this text. It is pure ASCII, so code points and UTF-16
// units coincide.
const QString transcriptText = u"Diet and health are closely linked in every interview we held."_s;

// A synchronisation point whose GUID ends in n. Only a single digit keeps the GUID at its proper
// length. The attributes are passed as raw XML, so a test can leave out or garble a position or a
// time.
QString syncPoint(int n, const QString &attributes)
{
    return u"<SyncPoint guid=\"90000000-0000-0000-0000-00000000000%1\" %2/>"_s.arg(n).arg(
        attributes);
}

// A transcript selection with a fresh GUID. Its ends are not positions but references to
// synchronisation points, given as raw attributes so that a test can write incomplete or wrong
// ones.
QString transcriptSelection(const QString &name, const QString &attributes,
                            const QString &children = {})
{
    return u"<TranscriptSelection guid=\"%1\" name=\"%2\" %3>%4</TranscriptSelection>"_s.arg(
        QUuid::createUuid().toString(QUuid::WithoutBraces), name, attributes, children);
}

// The two reference attributes for points made by syncPoint() with the same numbers, in the given
// order.
QString pointSpan(int from, int to)
{
    return u"fromSyncPoint=\"90000000-0000-0000-0000-00000000000%1\" "
           u"toSyncPoint=\"90000000-0000-0000-0000-00000000000%2\""_s.arg(from)
               .arg(to);
}

// Runs the importer on a recording with transcripts and reads back what became of the
// synchronisation points and selections. The store's objects are flattened into plain strings
// inside performAndWait, so the tests can compare whole lists at once without touching a managed
// object outside it. lists() shows the time and text position of every entry, and quotationsOf()
// shows the passages that the selections gave in one document.
class QDPXTranscripts : public ImporterTest
{
protected:
    // A snapshot of one synchro list. Media is the name of its primary document and text the name
    // of its secondary one.
    struct List
    {
        QString name;
        QString media;
        QString text;
        QString textContent;
        QStringList entries; // "time/scale @ natural location"
    };
    QList<List> lists() const
    {
        QList<List> found;
        project()->performAndWait([&] {
            for (Platform::ManagedObject *object :
                 Store::findAll(*project(), VKTSynchroList::entityName())) {
                auto *list = dynamic_cast<VKTSynchroList *>(object);
                // The text content and the entries start empty and are filled below. The content
                // stays empty when the document has no lookup table.
                List one { list->name(),
                           list->primaryDocument()->name(),
                           list->secondaryDocument()->name(),
                           {},
                           {} };
                if (const auto table = VKTDocumentView::textLookupTable(list->secondaryDocument()))
                    one.textContent = table->string();
                // Entries are kept in the order in which the list returns them and not sorted
                // here, so an expected list also checks their order.
                for (VKTSynchroListEntry *entry : list->entries()) {
                    const auto time
                        = std::dynamic_pointer_cast<const VKTTimeLocator>(entry->locator1Object());
                    const auto text
                        = std::dynamic_pointer_cast<const VKTTextLocator>(entry->locator2Object());
                    // Time is written as value and timescale: a timeStamp of 1500 milliseconds
                    // reads as 1500/1000.
                    one.entries.append(u"%1/%2 @ %3"_s.arg(time->timeRange().start().value())
                                           .arg(time->timeRange().start().timescale())
                                           .arg(text->naturalRange().location));
                }
                found.append(one);
            }
        });
        return found;
    }
    // "name: location+length codes" of the quotations of the document named \a document.
    QStringList quotationsOf(const QString &document) const
    {
        QStringList lines;
        project()->performAndWait([&] {
            for (Platform::ManagedObject *object :
                 Store::findAll(*project(), VKTQuotation::entityName())) {
                auto *quotation = dynamic_cast<VKTQuotation *>(object);
                // Documents are told apart by name alone, so a test must give them different
                // names.
                if (quotation->layer()->document()->name() != document)
                    continue;
                const auto text
                    = std::dynamic_pointer_cast<const VKTTextLocator>(quotation->locatorObject());
                // The last number is the count of tags linked to the quotation, 1 for a selection
                // with one coding.
                lines.append(u"%1: %2+%3 %4"_s.arg(quotation->displayName())
                                 .arg(text->naturalRange().location)
                                 .arg(text->naturalRange().length)
                                 .arg(quotation->linksFromTags().size()));
            }
        });
        // The order is by character code, where capitals come before small letters: "Diet" stands
        // before "backwards".
        lines.sort();
        return lines;
    }
};

const QString transcriptCode
    = u"<CodeBook><Codes><Code name=\"Diet\" guid=\"c0000000-0000-0000-0000-000000000001\"/>"
      u"</Codes></CodeBook>"_s;
// The GUID is fixed, unlike that of a selection, so this fits into a project only once.
const QString transcriptCoding
    = u"<Coding guid=\"60000000-0000-0000-0000-000000000001\"><CodeRef "
      u"targetGUID=\"c0000000-0000-0000-0000-000000000001\"/></Coding>"_s;

TEST_F(QDPXTranscripts, PointsAndSelectionsOfATranscriptSharingItsTextSource)
{
    TavrelTest::ZipBuilder zip;
    // The text file is named by both the text source and the transcript, which is what lets them
    // share one document.
    zip.add(u"sources/talk.wav"_s, mediaFile(u"talk.wav"_s, false));
    zip.add(u"sources/interview.txt"_s, transcriptText.toUtf8());
    // Besides the good selection "between", the others test how ends are resolved. "backwards"
    // goes from point 4 to point 2 and puts one GUID in braces, which must still match. "wrong
    // kind" refers to a GUID that exists but belongs to a text selection. "same place" starts and
    // ends at one point and so covers nothing, and "one end" lacks its second reference.
    const QString transcript
        = u"<Transcript guid=\"80000000-0000-0000-0000-000000000001\" name=\"Talk &amp; text\" "
          u"plainTextPath=\"internal://interview.txt\">"_s
        + syncPoint(1, u"position=\"10\" timeStamp=\"1500\""_s)
        + syncPoint(2, u"position=\"25\" timeStamp=\"3000\""_s)
        + syncPoint(3, u"timeStamp=\"3500\""_s) // no position
        + syncPoint(4, u"position=\"999\" timeStamp=\"9000\""_s) // past the end of the text
        + syncPoint(5, u"position=\"40\" timeStamp=\"500\""_s) // before the first in time, not text
        + syncPoint(6, u"position=\"garbage\" timeStamp=\"100\""_s)
        + transcriptSelection(u"between"_s, pointSpan(1, 2),
                              u"<Description>Diet first</Description>"_s + transcriptCoding)
        + transcriptSelection(u"backwards"_s,
                              u"fromSyncPoint=\"{90000000-0000-0000-0000-000000000004}\" "
                              u"toSyncPoint=\"90000000-0000-0000-0000-000000000002\""_s)
        + transcriptSelection(u"wrong kind"_s,
                              u"fromSyncPoint=\"50000000-0000-0000-0000-000000000001\" "
                              u"toSyncPoint=\"90000000-0000-0000-0000-000000000002\""_s)
        + transcriptSelection(u"same place"_s, pointSpan(1, 1))
        + transcriptSelection(u"one end"_s,
                              u"fromSyncPoint=\"90000000-0000-0000-0000-000000000001\""_s)
        + u"</Transcript>"_s;
    // A video source before the audio source: the audio source's transcripts come first.
    const QString body = transcriptCode
        + u"<Sources><TextSource guid=\"40000000-0000-0000-0000-000000000001\" name=\"Interview\" "
          u"plainTextPath=\"internal://interview.txt\"><PlainTextSelection "
          u"guid=\"50000000-0000-0000-0000-000000000001\" name=\"Diet\" startPosition=\"0\" "
          u"endPosition=\"4\"/></TextSource>"
          u"<VideoSource guid=\"40000000-0000-0000-0000-000000000003\" name=\"Gone\" "
          u"path=\"internal://missing.mp4\"><Transcript guid=\"80000000-0000-0000-0000-"
          u"000000000003\" name=\"Lost\"><PlainTextContent>Words</PlainTextContent></Transcript>"
          u"</VideoSource>"
          u"<AudioSource guid=\"40000000-0000-0000-0000-000000000002\" name=\"Talk\" "
          u"path=\"internal://talk.wav\">"_s
        + transcript
        + u"<Transcript guid=\"80000000-0000-0000-0000-000000000002\" name=\"No text\"/>"
          u"</AudioSource></Sources>"_s;
    const auto reader = container(zip);
    const VKTActionResultPtr result = run(projectDocument(body), nullptr, nullptr, reader.get());
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    const QStringList found = rows(result);
    const QString all = found.join(u'\n');

    // The recording and the interview. The transcript adds no third document, as it uses the one
    // of the text source.
    EXPECT_EQ(count(VKTDocument::entityName()), 2) << all.toStdString();
    const QList<List> made = lists();
    // Asserted, since the checks below take the first list.
    ASSERT_EQ(made.size(), 1) << all.toStdString();
    EXPECT_EQ(made.first().name, u"Talk & text"_s);
    EXPECT_EQ(made.first().media, u"Talk"_s);
    EXPECT_EQ(made.first().text, u"Interview"_s);
    // Sorted by time; the point at 500 ms lies after the others in the text and goes; the point
    // past the end sits before the last character.
    EXPECT_EQ(made.first().entries,
              (QStringList { u"1500/1000 @ 10"_s, u"3000/1000 @ 25"_s, u"9000/1000 @ 61"_s }));
    // Counted over the whole store, so the dropped point must not leave an entry behind outside
    // the list.
    EXPECT_EQ(count(VKTSynchroListEntry::entityName()), 3);

    // Named, coded and commented as text selections; a selection written end first is the
    // same passage.
    EXPECT_EQ(quotationsOf(u"Interview"_s),
              (QStringList { u"Diet: 0+4 0"_s, u"backwards: 25+36 0"_s, u"between: 10+15 1"_s }));
    // The description of "between" is the only one in this project.
    EXPECT_EQ(count(u"Comment"_s), 1);

    // The placeholder takes the name of the selection; the row itself is headed by the name of the
    // transcript.
    const QString unmapped = u"3 Talk & text: Could not create transcript selection %1. Unable "
                             u"to map synchronisation points."_s;
    // These rows are headed by the GUID of the point, which has no name. The first placeholder is
    // its last digit, the second the reason.
    const QString invalid
        = u"3 90000000-0000-0000-0000-00000000000%1: Transcript synchronization point not "
          u"created. %2"_s;
    // Point 3 has no position and point 6 one that is no number, and both give the same reason:
    // what cannot be read counts as missing. The 1 in the out of order row is the number of points
    // left out, here point 5 alone.
    const QStringList expected {
        invalid.arg(3).arg(u"It does not have start and end."_s),
        invalid.arg(6).arg(u"It does not have start and end."_s),
        unmapped.arg(u"wrong kind"_s),
        unmapped.arg(u"same place"_s),
        unmapped.arg(u"one end"_s),
        u"2 Talk & text: Transcript synchronization points out of order were not imported: 1."_s,
        u"3 Lost: Transcript not imported. Unable to find media file and associated text file."_s,
    };
    for (const QString &row : expected)
        EXPECT_TRUE(found.contains(row)) << row.toStdString() << "\n" << all.toStdString();
    // In the XML the video source comes first, so the order of the rows shows the order of the
    // work and not that of the file.
    EXPECT_LT(found.indexOf(unmapped.arg(u"one end"_s)), found.indexOf(expected.last()))
        << "audio transcripts before video transcripts";
    // The transcript without text and points is passed over silently: no list, no document and no
    // row.
    EXPECT_FALSE(all.contains(u"No text"_s));
    // The counterpart of the next test, where the recording is not real audio and the row does
    // appear.
    EXPECT_FALSE(all.contains(u"not playable"_s));
}

// A text source that gives the transcript's path but holds another text keeps its document and
// quotation: the transcript gets a document of its own. A recording that cannot be played still
// gets its entries.
TEST_F(QDPXTranscripts, TextSourceOfAnotherTextKeepsItsDocument)
{
    TavrelTest::ZipBuilder zip;
    // No audio data at all, so the time of a point cannot be checked against a length, and the
    // entries rest on the time stamps alone.
    zip.add(u"sources/talk.wma"_s, QByteArray("not a recording"));
    zip.add(u"sources/rich.txt"_s, "The rich version of the interview, written anew.");
    zip.add(u"sources/plain.txt"_s, transcriptText.toUtf8());
    // The text source lists plain.txt as its plain text but is made from rich.txt. The transcript
    // names plain.txt too, so going by the path alone would attach it to a document with different
    // words, where the positions 0 and 9 would mean something else.
    const QString body
        = u"<Sources><TextSource guid=\"40000000-0000-0000-0000-000000000001\" name=\"Rich\" "
          u"richTextPath=\"internal://rich.txt\" plainTextPath=\"internal://plain.txt\"/>"
          u"<AudioSource guid=\"40000000-0000-0000-0000-000000000002\" name=\"Talk\" "
          u"path=\"internal://talk.wma\"><Transcript guid=\"80000000-0000-0000-0000-000000000001\" "
          u"name=\"Talk transcript\" plainTextPath=\"internal://plain.txt\">"_s
        + syncPoint(1, u"position=\"0\" timeStamp=\"0\""_s)
        + syncPoint(2, u"position=\"9\" timeStamp=\"5000\""_s)
        + transcriptSelection(u"start"_s, pointSpan(1, 2))
        + u"</Transcript></AudioSource></Sources>"_s;
    const auto reader = container(zip);
    const VKTActionResultPtr result = run(projectDocument(body), nullptr, nullptr, reader.get());
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    const QString all = rows(result).join(u'\n');
    // The rich text, the recording and a separate document for the transcript.
    EXPECT_EQ(count(VKTDocument::entityName()), 3) << all.toStdString();
    const QList<List> made = lists();
    ASSERT_EQ(made.size(), 1) << all.toStdString();
    EXPECT_NE(made.first().text, u"Rich"_s);
    // The positions of the points refer to this text, so the list must be tied to a document that
    // holds it unchanged.
    EXPECT_EQ(made.first().textContent, transcriptText);
    EXPECT_EQ(made.first().entries, (QStringList { u"0/1000 @ 0"_s, u"5000/1000 @ 9"_s }));
    // Looked up under the name of the transcript's own document: the selection lies there and
    // covers the nine characters "Diet and " with no code.
    EXPECT_EQ(quotationsOf(made.first().text), (QStringList { u"start: 0+9 0"_s }));
    QString richText;
    project()->performAndWait([&] {
        for (Platform::ManagedObject *object :
             Store::findAll(*project(), VKTDocument::entityName())) {
            auto *document = dynamic_cast<VKTDocument *>(object);
            if (document->name() == u"Rich"_s)
                richText = VKTDocumentView::textLookupTable(document)->string();
        }
    });
    // The text source's document still has its rich version, so the transcript did not overwrite
    // it.
    EXPECT_EQ(richText, u"The rich version of the interview, written anew."_s);
    EXPECT_TRUE(all.contains(u"2 Talk transcript: Transcript multimedia file not playable on this "
                             u"platform."_s))
        << all.toStdString();
}

} // namespace
