// Selections of PDFs, pictures, audio and video: the rectangles and time spans their quotations
// get, the selections that are refused one by one; the hand-authored peer file with a source of
// every kind.

#include "QDPXImportFixture.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "TestSupport/MediaFixtures.h"
#include "TestSupport/PDFFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

using namespace Qt::StringLiterals;
using namespace QDPXTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Each test writes its media into a container, imports a project document that refers to them, and
// then reads the project store back. Names and places are flattened to strings, so one list
// comparison covers which selections became quotations and where they ended up, while the summary
// rows cover those that were refused.
class QDPXMediaSelections : public ImporterTest
{
protected:
    // "name: locator" of every quotation, sorted; the locator as "page x y w h" for rectangles
    // and "start duration / timescale" for time spans.
    QStringList quotations() const
    {
        QStringList lines;
        // The project context has a private queue, so its objects are read inside this block and
        // nothing but plain strings leaves it.
        project()->performAndWait([&] {
            for (Platform::ManagedObject *object :
                 Store::findAll(*project(), VKTQuotation::entityName())) {
                auto *quotation = dynamic_cast<VKTQuotation *>(object);
                const VKTLocatorPtr locator = quotation->locatorObject();
                QString place;
                // Prints origin and size, not two corners: a selection from (10, 20) to (110, 70)
                // on page 0 reads "0 10 20 100 50". The page index is zero-based, as in the
                // project document.
                const auto rect = [](quint64 page, const Platform::Rect &r) {
                    return u"%1 %2 %3 %4 %5"_s.arg(page)
                        .arg(r.origin.x)
                        .arg(r.origin.y)
                        .arg(r.size.width)
                        .arg(r.size.height);
                };
                // The locator's dynamic type picks the prefix. Whatever matches none of the three
                // casts is reported as "text", and that includes a null locator, because a
                // dynamic_cast of null gives null.
                if (const auto *pdf = dynamic_cast<const VKTPDFRectLocator *>(locator.get()))
                    place = u"pdf "_s + rect(pdf->pageIndex(), pdf->rect());
                else if (const auto *image
                         = dynamic_cast<const VKTImageRectLocator *>(locator.get()))
                    place = u"image "_s + rect(image->pageIndex(), image->rect());
                else if (const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get()))
                    place = u"time %1 %2 / %3"_s.arg(time->timeRange().start().value())
                                .arg(time->timeRange().duration().value())
                                .arg(time->timeRange().start().timescale());
                else
                    place = u"text"_s;
                lines.append(quotation->displayName() + u": "_s + place);
            }
        });
        // Makes the result independent of the order in which the store returns objects. Expected
        // lists compared as a whole must therefore be written in QString order, where capitals
        // come before small letters.
        lines.sort();
        return lines;
    }
    // Checks that the given rows are present. Further rows and the order of rows do not fail the
    // test, so this cannot show that nothing else was reported.
    static void expectRows(const VKTActionResultPtr &result, const QStringList &expected)
    {
        const QStringList found = rows(result);
        for (const QString &row : expected)
            EXPECT_TRUE(found.contains(row)) << row.toStdString() << "\n"
                                             << found.join(u'\n').toStdString();
    }
    // The pixel size is what matters here: it sets the bounds that the picture selections are
    // clamped to. The colour is arbitrary.
    static QByteArray jpeg(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return data;
    }
};

// Builds one selection element of the given kind. The time span tests use it too, since the
// position is passed as ready-made attributes. A fresh guid per call keeps selections distinct.
// Text is inserted without XML escaping, so names and attributes must already be valid XML.
QString rectSelection(const QString &kind, const QString &name, const QString &attributes,
                      const QString &children = {})
{
    // The arg overload with several strings substitutes in one pass, so a percent sign inside an
    // argument is not taken for a placeholder. %1 occurs twice, for the opening and the closing
    // tag.
    return u"<%1 guid=\"%2\" name=\"%3\" %4>%5</%1>"_s.arg(
        kind, QUuid::createUuid().toString(QUuid::WithoutBraces), name, attributes, children);
}

// Takes two opposite corners, not a corner and a size, and does not order them, so tests can pass
// reversed, equal or negative coordinates.
QString corners(qint64 x1, qint64 y1, qint64 x2, qint64 y2)
{
    return u"firstX=\"%1\" firstY=\"%2\" secondX=\"%3\" secondY=\"%4\""_s.arg(x1)
        .arg(y1)
        .arg(x2)
        .arg(y2);
}

// The code's guid must stay equal to the targetGUID in codingOfJoy, or the coding would refer to a
// code that the document does not define.
const QString oneCode
    = u"<CodeBook><Codes><Code name=\"Joy\" guid=\"c0000000-0000-0000-0000-000000000001\"/>"
      u"</Codes></CodeBook>"_s;
// Goes in as a child of a selection. Its own guid is fixed, so each document uses it once, and one
// TagQuotationLink is then expected from it.
const QString codingOfJoy = u"<Coding guid=\"60000000-0000-0000-0000-000000000001\"><CodeRef "
                            u"targetGUID=\"c0000000-0000-0000-0000-000000000001\"/></Coding>"_s;

TEST_F(QDPXMediaSelections, PDFSelectionsAreRectanglesOfTheirPages)
{
    TavrelTest::PDFFixturePage page;
    page.texts = { { 72, 700, "Diet and health" } };
    TavrelTest::PDFFixturePage shifted = page;
    // REFI-QDA counts from the media box's lower left corner, here (0, 100) of the page space.
    shifted.mediaBox = QRectF(0, 100, 612, 792);
    // In page space the box spans y from 100 to 892, so text at 800 lies inside it.
    shifted.texts = { { 72, 800, "Shifted page" } };
    TavrelTest::ZipBuilder zip;
    // Pages are counted from 0: the shifted page is page 2, and the page 7 used below does not
    // exist.
    zip.add(u"sources/doc.pdf"_s, TavrelTest::pdfFixture({ page, page, shifted }));
    const QString pdf = u"PDFSelection"_s;
    // Refused selections stand between accepted ones, and "after" comes last, to show that a
    // refusal does not end the import of its source. "zero" and "thin" have height 50 but no
    // width. The second source uses the same file and has just a plain text selection.
    const QString body = oneCode
        + u"<Sources><PDFSource guid=\"d0000000-0000-0000-0000-000000000001\" name=\"Doc\" "
          u"path=\"internal://doc.pdf\">"_s
        + rectSelection(pdf, u"third page"_s, u"page=\"2\" "_s + corners(10, 20, 110, 70),
                        u"<Description>On the shifted page</Description>"_s + codingOfJoy)
        + rectSelection(pdf, u"first page"_s, u"page=\"0\" "_s + corners(10, 20, 110, 70))
        + rectSelection(pdf, u"zero"_s, u"page=\"0\" "_s + corners(0, 20, 0, 70))
        + rectSelection(pdf, u"thin"_s, u"page=\"0\" "_s + corners(30, 20, 30, 70))
        + rectSelection(pdf, u"reversed"_s, u"page=\"1\" "_s + corners(110, 70, 10, 20))
        + rectSelection(pdf, u"no page"_s, u"page=\"7\" "_s + corners(10, 20, 110, 70))
        + rectSelection(pdf, u"after"_s, u"page=\"1\" "_s + corners(200, 300, 250, 320))
        + u"</PDFSource><PDFSource guid=\"d0000000-0000-0000-0000-000000000002\" name=\"Text "
          u"only\" path=\"internal://doc.pdf\"><Representation guid=\"%1\"><PlainTextContent>"
          u"Diet and health</PlainTextContent><PlainTextSelection guid=\"%2\" startPosition=\"0\" "
          u"endPosition=\"4\"/></Representation></PDFSource></Sources>"_s.arg(
              QUuid::createUuid().toString(QUuid::WithoutBraces),
              QUuid::createUuid().toString(QUuid::WithoutBraces));
    const auto reader = container(zip);
    const VKTActionResultPtr result = run(projectDocument(body), nullptr, nullptr, reader.get());
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(count(VKTDocument::entityName()), 2) << rows(result).join(u'\n').toStdString();
    // On the shifted page y becomes 20 + 100 = 120, while size stays 100 by 50. The reversed
    // corners (110, 70) and (10, 20) give the same rectangle as the ordered ones. The plain text
    // selection of the second source is expected to add no quotation.
    EXPECT_EQ(
        quotations(),
        (QStringList { u"after: pdf 1 200 300 50 20"_s, u"first page: pdf 0 10 20 100 50"_s,
                       u"reversed: pdf 1 10 20 100 50"_s, u"third page: pdf 2 10 120 100 50"_s }));
    expectRows(result,
               { u"3 Doc: Could not create quotation zero. The quotation has zero size."_s,
                 u"3 Doc: Could not create quotation thin. The quotation has zero size."_s,
                 u"3 Doc: Could not create quotation no page."_s });
    // A failed count comes back as -1, so it cannot pass for an expected number.
    EXPECT_EQ(count(u"TagQuotationLink"_s), 1);
    EXPECT_EQ(count(u"Comment"_s), 1);
}

TEST_F(QDPXMediaSelections, PictureSelectionsAreClampedToThePicture)
{
    TavrelTest::ZipBuilder zip;
    zip.add(u"sources/photo.jpg"_s, jpeg(640, 480));
    const QString picture = u"PictureSelection"_s;
    // Covers the picture's far corner, its right edge, negative coordinates and absent corners.
    // Unlike in PDFs, a selection without extent is not refused here.
    const QString body = oneCode
        + u"<Sources><PictureSource guid=\"d0000000-0000-0000-0000-000000000001\" name=\"Photo\" "
          u"path=\"internal://photo.jpg\">"_s
        + rectSelection(picture, u"past the corner"_s, corners(600, 400, 700, 500), codingOfJoy)
        + rectSelection(picture, u"a point"_s, corners(50, 60, 50, 60))
        + rectSelection(picture, u"right edge"_s, corners(640, 10, 640, 20))
        + rectSelection(picture, u"reversed"_s, corners(100, 200, 10, 20))
        + rectSelection(picture, u"negative"_s, corners(-5, -5, 10, 10))
        + rectSelection(picture, u"no corners"_s, QString()) + u"</PictureSource></Sources>"_s;
    const auto reader = container(zip);
    const VKTActionResultPtr result = run(projectDocument(body), nullptr, nullptr, reader.get());
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    // In a 640 by 480 picture, (600, 400) to (700, 500) is cut to 40 by 80. A point grows to 1 by
    // 1. At x = 640 the rectangle moves back to 639 to keep one pixel of width. From (-5, -5) to
    // (10, 10) the part outside is dropped, leaving 10 by 10 rather than 15 by 15. Absent corners
    // end as one pixel at the origin.
    EXPECT_EQ(quotations(),
              (QStringList {
                  u"a point: image 0 50 60 1 1"_s, u"negative: image 0 0 0 10 10"_s,
                  u"no corners: image 0 0 0 1 1"_s, u"past the corner: image 0 600 400 40 80"_s,
                  u"reversed: image 0 10 20 90 180"_s, u"right edge: image 0 639 10 1 10"_s }))
        << rows(result).join(u'\n').toStdString();
    EXPECT_EQ(count(u"TagQuotationLink"_s), 1);
}

TEST_F(QDPXMediaSelections, AudioAndVideoSelectionsAreTimeSpans)
{
    TavrelTest::ZipBuilder zip;
    // Both files last ten seconds, which is what makes the span from 20000 to 30000 lie past the
    // end.
    zip.add(u"sources/talk.wav"_s, mediaFile(u"talk.wav"_s, false));
    zip.add(u"sources/clip.mp4"_s, mediaFile(u"clip.mp4"_s, true));
    const auto span = [](const QString &kind, const QString &name, const QString &attributes) {
        return rectSelection(kind, name, attributes);
    };
    const QString audio = u"AudioSelection"_s;
    const QString video = u"VideoSelection"_s;
    // begin and end are milliseconds. The end of "huge" is the largest signed 64-bit number, which
    // no longer fits once it is scaled by ten to the locator's units.
    const QString body = oneCode
        + u"<Sources><AudioSource guid=\"d0000000-0000-0000-0000-000000000001\" name=\"Talk\" "
          u"path=\"internal://talk.wav\">"_s
        + rectSelection(audio, u"span"_s, u"begin=\"1500\" end=\"4250\""_s, codingOfJoy)
        + span(audio, u"empty"_s, u"begin=\"3000\" end=\"3000\""_s)
        + span(audio, u"backwards"_s, u"begin=\"9000\" end=\"6000\""_s)
        + span(audio, u"past the end"_s, u"begin=\"20000\" end=\"30000\""_s)
        + span(audio, u"huge"_s, u"begin=\"0\" end=\"9223372036854775807\""_s)
        + u"</AudioSource><VideoSource guid=\"d0000000-0000-0000-0000-000000000002\" name=\"Clip\" "
          u"path=\"internal://clip.mp4\">"_s
        + span(video, u"video span"_s, u"begin=\"2000\" end=\"8000\""_s)
        + span(video, u"video empty"_s, u"begin=\"10\" end=\"10\""_s)
        + u"</VideoSource></Sources>"_s;
    const auto reader = container(zip);
    const VKTActionResultPtr result = run(projectDocument(body), nullptr, nullptr, reader.get());
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(count(VKTDocument::entityName()), 2) << rows(result).join(u'\n').toStdString();
    // One millisecond is 10 units at timescale 10000: 1500 to 4250 gives start 15000 and duration
    // 2750 * 10 = 27500. The backwards span is swapped to 6000 to 9000. The span past the end is
    // kept as it stands, so time spans are not clamped to the medium as rectangles are to a
    // picture.
    EXPECT_EQ(quotations(),
              (QStringList { u"backwards: time 60000 30000 / 10000"_s,
                             u"past the end: time 200000 100000 / 10000"_s,
                             u"span: time 15000 27500 / 10000"_s,
                             u"video span: time 20000 60000 / 10000"_s }));
    // "huge" is refused without the zero size sentence, since its extent is not the reason.
    expectRows(result,
               { u"3 Talk: Could not create quotation empty. The quotation has zero size."_s,
                 u"3 Talk: Could not create quotation huge."_s,
                 u"3 Clip: Could not create quotation video empty. The quotation has zero "
                 u"size."_s });
    EXPECT_EQ(count(u"TagQuotationLink"_s), 1);
}

// The hand-authored project: a source of every kind (its files made here), notes, links, sets,
// graphs and a case with a selection reference.
TEST_F(QDPXMediaSelections, PeerFileHandAuthored)
{
    const QByteArray xml = peerFile(u"hand-authored-all-source-types.qde"_s);
    // peerFile returns an empty array when the file cannot be opened, so a missing fixture stops
    // the test here.
    ASSERT_FALSE(xml.isEmpty());
    TavrelTest::ZipBuilder zip;
    zip.add(u"project.qde"_s, xml);
    // The expected names "Diet and health", "health are closely" and "Diet and health are" are
    // runs of this sentence, so changing it can break the quotation checks below.
    zip.add(u"sources/11111111-1111-1111-1111-111111111111.txt"_s,
            "Diet and health are closely linked in every interview we held.");
    zip.add(u"sources/22222222-2222-2222-2222-222222222222.jpg"_s, jpeg(640, 480));
    TavrelTest::PDFFixturePage page;
    page.texts = { { 72, 700, "Notes about diet and health" } };
    zip.add(u"sources/33333333-3333-3333-3333-333333333333.pdf"_s,
            TavrelTest::pdfFixture({ page }));
    // The linked media lie in the folder the question answers.
    const QString linked = folder.filePath(u"Linked"_s);
    // The folders must exist before mediaFile writes into them.
    ASSERT_TRUE(QDir().mkpath(linked + u"/Audio"_s));
    // An m4a file needs AAC, so the helper's default PCM encoder is replaced.
    ASSERT_FALSE(mediaFile(u"Linked/Audio/interview.m4a"_s, false, u"aac"_s).isEmpty());
    ASSERT_FALSE(mediaFile(u"Linked/clip.mp4"_s, true).isEmpty());
    const auto reader = container(zip);
    // The importer is created inside run, so the question can only be set through the prepare
    // hook, which is called before the import starts. The template argument is spelled out because
    // it cannot be deduced from a lambda.
    const VKTActionResultPtr result = run<VKTImportQDPXProjectFromFile>(
        xml, nullptr, nullptr, reader.get(), [&](VKTImportQDPXProjectFromFile &importer) {
            // Gives the same folder whatever is asked. Capturing linked by reference works because
            // run joins its thread before returning.
            importer.setFolderQuestion(
                [&](const QString &, const QString &) { return std::optional<QString>(linked); });
        });
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    const QStringList found = rows(result);
    EXPECT_EQ(count(VKTDocument::entityName()), 5) << found.join(u'\n').toStdString();
    EXPECT_EQ(count(VKTTag::entityName()), 3);
    EXPECT_EQ(count(VKTMemo::entityName()), 1);
    EXPECT_EQ(count(u"MemoQuotationLink"_s), 1);
    EXPECT_EQ(count(VKTUser::entityName()), 3) << "the super user, the current user, Researcher A";
    const QStringList made = quotations();
    // Selections without a name keep the name the quotation is given (its time span).
    for (const QString &quotation :
         { u"Diet and health: text"_s, u"health are closely: text"_s,
           u"Region of interest: image 0 10 20 90 180"_s, u"diet and health: pdf 0 18 45 559 189"_s,
           u"00:01.00 – 00:05.00: time 10000 40000 / 10000"_s,
           u"00:02.00 – 00:08.00: time 20000 60000 / 10000"_s, u"Diet and health are: text"_s })
        EXPECT_TRUE(made.contains(quotation)) << quotation.toStdString() << "\n"
                                              << made.join(u'\n').toStdString();
    // The loop above tolerates extra quotations. Seven distinct matches and a size of seven
    // together make the list exact.
    EXPECT_EQ(made.size(), 7);
    // The transcript's selection is coded as text selections are.
    EXPECT_EQ(count(u"TagQuotationLink"_s), 7) << found.join(u'\n').toStdString();
    // The transcript shares the text source's document (one plain text) and keeps both points.
    QStringList entries;
    project()->performAndWait([&] {
        const auto lists = Store::findAll(*project(), VKTSynchroList::entityName());
        // Inside the lambda a failed ASSERT leaves just the lambda. The test goes on, and the
        // comparison of entries then fails on an empty list.
        ASSERT_EQ(lists.size(), 1);
        auto *list = dynamic_cast<VKTSynchroList *>(lists.first());
        EXPECT_EQ(list->secondaryDocument()->name(), u"Interview 1.txt"_s);
        // The entries are not sorted here, so their order is part of what is checked.
        for (VKTSynchroListEntry *entry : list->entries()) {
            const auto time
                = std::dynamic_pointer_cast<const VKTTimeLocator>(entry->locator1Object());
            entries.append(u"%1/%2"_s.arg(time->timeRange().start().value())
                               .arg(time->timeRange().start().timescale()));
        }
    });
    // These points have timescale 1000, not the 10000 of the quotations: 5000/1000 is five
    // seconds.
    EXPECT_EQ(entries, (QStringList { u"0/1000"_s, u"5000/1000"_s }));
    // This notice has status 2, where refused selections have 3. The import still completes.
    EXPECT_TRUE(found.contains(u"2 Participant 1: Selection references in case not imported."_s))
        << found.join(u'\n').toStdString();
    QStringList groups;
    QMap<QString, QStringList> networks;
    project()->performAndWait([&] {
        for (Platform::ManagedObject *object :
             Store::findAll(*project(), VKTEntityGroup::entityName())) {
            auto *group = dynamic_cast<VKTEntityGroup *>(object);
            // The item type is part of the string because a group name occurs once for each of two
            // item types.
            groups.append(u"%1 %2"_s.arg(group->name()).arg(group->itemEntityTypeValue()));
        }
        for (Platform::ManagedObject *object :
             Store::findAll(*project(), VKTNetwork::entityName())) {
            auto *network = dynamic_cast<VKTNetwork *>(object);
            QStringList frames;
            for (VKTNode *node : network->allNodes())
                frames.append(u"%1 %2 %3 %4"_s.arg(node->value(u"frameX"_s).toLongLong())
                                  .arg(node->value(u"frameY"_s).toLongLong())
                                  .arg(node->value(u"frameWidth"_s).toLongLong())
                                  .arg(node->value(u"frameHeight"_s).toLongLong()));
            // Sorted as text, so the order of the nodes in the network does not matter.
            frames.sort();
            // Keyed by name, so two networks of one name would show up as a single entry.
            networks.insert(network->name(), frames);
        }
    });
    groups.sort();
    EXPECT_EQ(groups,
              (QStringList { u"Age::34 3"_s, u"Age::34 8"_s, u"Consented::true 3"_s,
                             u"Consented::true 8"_s }));
    ASSERT_EQ(networks.keys(), (QStringList { u"Diet-related"_s, u"Model"_s }));
    EXPECT_EQ(networks.value(u"Model"_s), (QStringList { u"10 10 150 46"_s, u"200 10 150 46"_s }));
    // Checks the number of nodes and leaves their frames open.
    EXPECT_EQ(networks.value(u"Diet-related"_s).size(), 2);
}

} // namespace
