// The version 2 reader's contents, media, documents, layers and comments over a real library,
// from hand-written containers: one content shared by two media is stored once, documents are
// numbered from what they propose, layers and comments land where they belong, and every kind
// of bad content fails with its own error and leaves the library as it was.

#include "ImportFixture.h"

#include "Common/NSDate+VKTAdditions.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/XML/TextSpool.h"
#include "ProjectImport/VKTHPRX2Parser.h"
#include "Shell/VKTConstants.h"
#include "TestSupport/PDFFixtures.h"

#include <QHash>

namespace {

using namespace ImportTest;
namespace Store = Platform::ObjectStoreConvenience;

const QString contentsProjectGUID = u"5A6B7C8D-1E2F-4A3B-8C4D-665544332211"_s;

// A 2.2 document with one user (usr_1 "Ann"), the project (commented with \a projectComment) and
// \a sections after it.
QByteArray contentsDocument(const QString &sections, const QString &projectComment = {},
                            const QString &version = u"2.2"_s, bool userComment = true)
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"%1\" "
            u"creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\">\n<users>\n"
            u"<user id=\"usr_1\" name=\"Ann\" guid=\"0E4F5C1A-7A5B-4C3D-9E8F-112233445566\">\n"
            u"%6</user>\n</users>\n"
            u"<dovaZode name=\"Study\" guid=\"%2\" pass=\"%3\">\n%4</dovaZode>\n%5</ziziziRU>\n"_s
                .arg(version, contentsProjectGUID, emptyPasswordText(QUuid(contentsProjectGUID)),
                     projectComment, sections,
                     userComment ? u"<comment content=\"cnt_c2\" cUser=\"usr_1\"/>\n"_s
                                 : QString()))
        .toUtf8();
}

// QHTML2: every element carries its ID.
const QByteArray helloHTML = "<!DOCTYPE html><html><head></head><body><p id=\"1\">Hello world</p>"
                             "</body></html>";

struct ImportedDocument
{
    QString name;
    quint64 number = 0;
    QString rendererType;
    QUuid mediumHandle;
    bool hasTextTable = false;
    QStringList layers;
    QStringList comments;
};

class HPRX2Contents : public ImportProject
{
protected:
    // Every imported document by name.
    QHash<QString, ImportedDocument> importedDocuments() const
    {
        QHash<QString, ImportedDocument> documents;
        const auto context = openImported();
        context->performAndWait([&] {
            for (Platform::ManagedObject *object : Store::findAll(*context, u"Document"_s)) {
                auto *document = static_cast<VKTDocument *>(object);
                ImportedDocument seen;
                seen.name = document->name();
                seen.number = document->numberValue();
                seen.rendererType = document->rendererType();
                if (VKTMedium *medium = document->medium()) {
                    seen.mediumHandle = medium->contentHandleUUID();
                    seen.hasTextTable
                        = medium->metadatumWithName(VKTMediumMetadatumNameTextLookupTable);
                }
                for (VKTLayer *layer : document->layers())
                    seen.layers.append(layer->name());
                for (VKTComment *comment : document->comments())
                    seen.comments.append(comment->plainText());
                seen.comments.sort();
                documents.insert(seen.name, seen);
            }
        });
        return documents;
    }
    // The plain texts of the comments of the project and of the users, by owner name.
    QHash<QString, QStringList> importedComments() const
    {
        QHash<QString, QStringList> comments;
        const auto context = openImported();
        context->performAndWait([&] {
            for (Platform::ManagedObject *object : Store::findAll(*context, u"Comment"_s)) {
                auto *comment = static_cast<VKTComment *>(object);
                QString on;
                if (comment->project())
                    on = u"project"_s;
                else if (comment->user())
                    on = comment->user()->name();
                else if (comment->document())
                    on = comment->document()->name();
                else if (comment->layer())
                    on = comment->layer()->name();
                comments[on].append(comment->plainText()
                                    + (comment->creatingUser()
                                           ? u" by "_s + comment->creatingUser()->name()
                                           : QString()));
            }
        });
        return comments;
    }
    QString containerWith(const QByteArray &xml, const QList<std::pair<QString, QByteArray>> &files,
                          const QString &name = u"Contents.vrqproj"_s)
    {
        TavrelTest::ZipBuilder zip;
        zip.add(u"project.vrqx"_s, xml);
        for (const auto &[path, bytes] : files)
            zip.add(path, bytes);
        return writeZip(name, zip);
    }
};

const QString everyKindSections
    = u"<contents>\n"
      u"<content id=\"cnt_1\" loc=\"c1\" type=\"qhtml2\" size=\"52\"/>\n"
      u"<content id=\"cnt_2\" loc=\"c2\" type=\"graphic\">"
      u"<subContent loc=\"ab12.png\"/></content>\n"
      u"<content id=\"cnt_c1\" loc=\"k1\" type=\"qhtml2\"/>\n"
      u"<content id=\"cnt_c2\" loc=\"k2\" type=\"qhtml2\"/>\n"
      u"</contents>\n<media>\n"
      u"<medium id=\"med_1\" content=\"cnt_1\" ext=\"html\" name=\"Interview\"/>\n"
      u"<medium id=\"med_2\" content=\"cnt_1\" ext=\"html\"/>\n"
      u"<medium id=\"med_3\" content=\"cnt_2\" ext=\"png\" name=\"Photo\"/>\n"
      u"<mediaLink source=\"med_1\" target=\"med_2\" trans=\"t1\"/>\n"
      u"</media>\n<documents>\n"
      u"<document id=\"doc_1\" name=\"First &amp;amp; more\" medium=\"med_1\" number=\"3\" "
      u"guid=\"11111111-1111-1111-1111-111111111111\">\n"
      u"<comment content=\"cnt_c1\" cUser=\"usr_1\"/>\n<comment content=\"cnt_c2\"/>\n"
      u"<layer number=\"2\" guid=\"22222222-2222-2222-2222-222222222222\">\n"
      u"<comment content=\"cnt_c2\"/>\n</layer>\n"
      u"</document>\n"
      u"<document id=\"doc_2\" name=\"Second\" medium=\"med_2\" number=\"3\" "
      u"guid=\"11111111-1111-1111-1111-111111111111\">\n<comment content=\"cnt_c1\"/>\n"
      u"</document>\n"
      u"<document id=\"doc_12\" medium=\"med_3\" latitude=\"52.5\"/>\n"
      u"<geoDocument id=\"doc_13\" name=\"Map\"/>\n"
      u"</documents>\n"_s;

const QList<std::pair<QString, QByteArray>> everyKindFiles = {
    { u"contents/c1/content"_s, helloHTML },
    // The first bytes of a PNG: the library stores bytes, it does not decode them.
    { u"contents/c2/content"_s, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(600, 'p') },
    { u"contents/k1/content"_s, "<html><body><p>First note</p></body></html>" },
    { u"contents/k2/content"_s, "<html><body><p>Second note</p></body></html>" },
    { u"transformations/t1"_s, "transformation bytes" },
    { u"subContents/ab12.png"_s, "sub content bytes" },
};

TEST_F(HPRX2Contents, DocumentsLayersAndCommentsLandWhereTheyBelong)
{
    const auto result = import(containerWith(
        contentsDocument(everyKindSections, u"<comment content=\"cnt_c1\" cUser=\"usr_1\"/>\n"_s),
        everyKindFiles));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const QHash<QString, ImportedDocument> documents = importedDocuments();
    ASSERT_EQ(documents.size(), 4) << QStringList(documents.keys()).join(u", ").toStdString();

    const ImportedDocument first = documents.value(u"First & more"_s);
    EXPECT_EQ(first.number, 3u);
    EXPECT_EQ(first.rendererType, VKTRendererTypeText);
    EXPECT_TRUE(first.hasTextTable);
    EXPECT_EQ(first.layers, QStringList { u"Layer 2 for Document 3"_s });
    EXPECT_EQ(first.comments, (QStringList { u"First note"_s, u"Second note"_s }));
    // The same number proposed again: the next free one; one content, one handle.
    const ImportedDocument second = documents.value(u"Second"_s);
    EXPECT_EQ(second.number, 4u);
    EXPECT_FALSE(first.mediumHandle.isNull());
    EXPECT_EQ(second.mediumHandle, first.mediumHandle);
    EXPECT_EQ(second.comments, QStringList { u"First note"_s });
    const ImportedDocument photo = documents.value(u"Document 12"_s);
    EXPECT_EQ(photo.number, 0u);
    EXPECT_EQ(photo.rendererType, VKTRendererTypeImage);
    EXPECT_FALSE(photo.mediumHandle.isNull());
    EXPECT_NE(photo.mediumHandle, first.mediumHandle);
    // Its sub content is stored with it, read when the content was stored.
    stores.library()->performAndWait([&] {
        auto *handle = static_cast<VKTContentHandle *>(Store::findFirstByAttribute(
            *stores.library(), u"ContentHandle"_s, u"uuidData"_s, photo.mediumHandle.toRfc4122()));
        ASSERT_TRUE(handle);
        ASSERT_EQ(handle->subContents().size(), 1);
    });
    const ImportedDocument map = documents.value(u"Map"_s);
    EXPECT_EQ(map.number, 1u);
    EXPECT_EQ(map.rendererType, VKTRendererTypeGeo);

    const QHash<QString, QStringList> comments = importedComments();
    EXPECT_EQ(comments.value(u"project"_s), QStringList { u"First note by Ann"_s });
    EXPECT_EQ(comments.value(u"Ann"_s), QStringList { u"Second note by Ann"_s });
    EXPECT_EQ(comments.value(u"Layer 2 for Document 3"_s).size(), 1);
    EXPECT_EQ(importedCount(u"Comment"_s), 6);
    EXPECT_EQ(importedCount(u"Medium"_s), 3);
    EXPECT_EQ(importedCount(u"Layer"_s), 1);

    // Two documents of one GUID: the second has a new one, with a warning.
    bool warned = false;
    for (const QString &line : lastAction->warnings())
        warned
            = warned || line.startsWith(u"Duplicate GUID 11111111-1111-1111-1111-111111111111"_s);
    EXPECT_TRUE(warned);
    EXPECT_EQ(lastAction->projectProxy()->numberOfDocumentsValue(), 4u);

    const auto context = openImported();
    context->performAndWait([&] {
        auto *medium = static_cast<VKTMedium *>(
            Store::findFirstByAttribute(*context, u"Medium"_s, u"name"_s, u"Photo"_s));
        ASSERT_TRUE(medium);
        auto *derived
            = static_cast<VKTDocument *>(
                  Store::findFirstByAttribute(*context, u"Document"_s, u"name"_s, u"Second"_s))
                  ->medium();
        ASSERT_TRUE(derived);
        ASSERT_TRUE(derived->predecessor());
        EXPECT_EQ(derived->predecessor()->name(), u"Interview"_s);
        EXPECT_EQ(derived->contentTransformationFromPredecessor(), "transformation bytes");
        // A medium without a name is named after the stored file's original name; stored
        // bytes have none.
        EXPECT_TRUE(derived->name().isEmpty());
        EXPECT_FALSE(derived->name().isNull());
    });
}

TEST_F(HPRX2Contents, BadContentsFailWithTheirErrorAndLeaveNothing)
{
    const auto oneMedium = [](const QString &type, const QString &extension) {
        return u"<contents><content id=\"cnt_1\" loc=\"c1\" type=\"%1\"/></contents>\n"
               u"<media><medium id=\"med_1\" content=\"cnt_1\" ext=\"%2\"/></media>\n"_s.arg(
                   type, extension);
    };
    const QList<std::pair<QString, QByteArray>> file = { { u"contents/c1/content"_s, helloHTML } };
    const struct
    {
        const char *what;
        QString xml;
        QList<std::pair<QString, QByteArray>> files;
        qint64 code;
        QString description;
    } cases[] = {
        { "plain text", oneMedium(u"text/plain"_s, u"txt"_s), file, 141,
          u"No renderer type for plain text documents available"_s },
        { "an unknown type", oneMedium(u"spreadsheet"_s, u"xls"_s), file, 141,
          u"Unknown content type."_s },
        { "a picture that is a PDF", oneMedium(u"graphic"_s, u"pdf"_s), file, 141,
          u"Unexpected content type: com.adobe.pdf"_s },
        { "an extension the storage refuses", oneMedium(u"graphic"_s, u"png/../x"_s), file, 134,
          u"The content cnt_1 has the extension"_s },
        { "a content not in the container",
          oneMedium(u"qhtml2"_s, u"html"_s),
          {},
          141,
          u"Could not locate file contents/c1/content in vrqproj archive at "_s },
        // Found at the end, once the media's contents are in the library: they go again.
        { "a comment on unknown content",
          u"<contents><content id=\"cnt_2\" loc=\"c2\" type=\"graphic\">"
          u"<subContent loc=\"ab12.png\"/></content></contents>\n"
          u"<media><medium id=\"med_3\" content=\"cnt_2\" ext=\"png\"/></media>\n"
          u"<documents><document id=\"doc_1\" name=\"D\" medium=\"med_3\">"
          u"<comment content=\"cnt_9\"/></document></documents>\n"_s,
          everyKindFiles, 134,
          u"No content found for comment cnt_9 on a Document. (Error code: 134)"_s },
        { "a layer outside a document",
          u"<documents><layer number=\"1\"/></documents>\n"_s,
          {},
          134,
          u"A layer element outside any document element cannot be imported."_s },
    };
    for (const auto &c : cases) {
        const auto result
            = import(containerWith(contentsDocument(c.xml, {}, u"2.2"_s, false), c.files));
        ASSERT_TRUE(result->isFailure()) << c.what;
        EXPECT_EQ(result->error().code(), c.code) << c.what;
        EXPECT_TRUE(result->error().localizedDescription().startsWith(c.description))
            << c.what << ": " << result->error().localizedDescription().toStdString();
        expectLibraryUnchanged(c.what);
    }
}

// Elements without the ID that files them are passed by with a warning; the rest imports.
TEST_F(HPRX2Contents, ElementsWithoutTheirIDArePassedByWithAWarning)
{
    const QString content = u"<contents><content id=\"cnt_2\" loc=\"c2\" type=\"graphic\"/>"_s;
    const QString document
        = u"<documents><document id=\"doc_1\" name=\"D\" medium=\"med_3\"/></documents>\n"_s;
    const struct
    {
        const char *what;
        QString xml;
        QString warning;
        qint64 media;
    } cases[] = {
        { "a content",
          content
              + u"<content loc=\"c1\" type=\"qhtml2\"/></contents>\n"
                u"<media><medium id=\"med_3\" content=\"cnt_2\" ext=\"png\"/></media>\n"_s
              + document,
          u"A content element without an ID (loc \"c1\") is skipped."_s, 1 },
        { "a medium",
          content
              + u"</contents>\n<media><medium content=\"cnt_2\" ext=\"png\"/>"
                u"<medium id=\"med_3\" content=\"cnt_2\" ext=\"png\"/></media>\n"_s
              + document,
          u"A medium element without an ID is skipped."_s, 1 },
        { "the target of a media link",
          content
              + u"</contents>\n<media><medium id=\"med_3\" content=\"cnt_2\" ext=\"png\"/>"
                u"<mediaLink source=\"med_3\" trans=\"t1\"/></media>\n"_s
              + document,
          u"A media link to the unknown medium \"\" is skipped."_s, 1 },
    };
    for (const auto &c : cases) {
        const auto result
            = import(containerWith(contentsDocument(c.xml, {}, u"2.2"_s, false), everyKindFiles));
        ASSERT_TRUE(result->isSuccess())
            << c.what << ": " << result->error().debugDescription().toStdString();
        EXPECT_TRUE(lastAction->warnings().contains(c.warning)) << c.what;
        EXPECT_EQ(importedCount(u"Medium"_s), c.media) << c.what;
        EXPECT_EQ(importedCount(u"Document"_s), 1) << c.what;
    }
}

// The first failing medium is the import's error; the others travel under it, and the walk does
// not stop at the first.
TEST_F(HPRX2Contents, EveryFailingMediumIsReportedTheFirstOnTop)
{
    const QString sections = u"<contents><content id=\"cnt_1\" loc=\"c1\" type=\"text/plain\"/>\n"
                             u"<content id=\"cnt_2\" loc=\"c2\" type=\"qhtml2\"/>\n"
                             u"<content id=\"cnt_3\" loc=\"c3\" type=\"spreadsheet\"/></contents>\n"
                             u"<media><medium id=\"med_1\" content=\"cnt_1\" ext=\"txt\"/>\n"
                             u"<medium id=\"med_2\" content=\"cnt_2\" ext=\"html\"/>\n"
                             u"<medium id=\"med_3\" content=\"cnt_3\" ext=\"xls\"/></media>\n"_s;
    const auto result = import(containerWith(
        contentsDocument(sections, {}, u"2.2"_s, false),
        { { u"contents/c1/content"_s, "x" }, { u"contents/c2/content"_s, helloHTML } }));
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().localizedDescription(),
              u"No renderer type for plain text documents available"_s);
    const QVariantList others = result->error().userInfoValue(VKTDetailedErrorsKey).toList();
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others.front().value<Platform::Error>().localizedDescription(),
              u"Unknown content type."_s);
    expectLibraryUnchanged("failing media");
}

// A plain file has no container: an empty media section reads as nothing to walk, and the
// project imports; a medium that needs a content there fails naming it.
TEST_F(HPRX2Contents, APlainFileImportsWhenNoMediumNeedsContent)
{
    const auto empty
        = import(writeFile(u"plain.hprx"_s,
                           contentsDocument(u"<contents/>\n<media>\n</media>\n<documents/>\n"_s, {},
                                            u"2.2"_s, false)));
    ASSERT_TRUE(empty->isSuccess()) << empty->error().debugDescription().toStdString();
    rememberLibrary();

    const auto needed = import(
        writeFile(u"needs.hprx"_s,
                  contentsDocument(u"<contents><content id=\"cnt_1\" loc=\"c1\" type=\"graphic\"/>"
                                   u"</contents>\n<media><medium id=\"med_1\" content=\"cnt_1\" "
                                   u"ext=\"png\"/></media>\n"_s,
                                   {}, u"2.2"_s, false)));
    ASSERT_TRUE(needed->isFailure());
    EXPECT_EQ(needed->error().code(), 141);
    EXPECT_TRUE(needed->error().localizedDescription().contains(u"contents/c1/content"_s));
    expectLibraryUnchanged("a plain file whose medium needs content");

    // A geo content has no file to store: its medium is passed by, not failed.
    const auto geo = import(
        writeFile(u"geo.hprx"_s,
                  contentsDocument(u"<contents><content id=\"cnt_1\" loc=\"g1\" type=\"geoJSON\"/>"
                                   u"</contents>\n<media><medium id=\"med_1\" content=\"cnt_1\" "
                                   u"ext=\"json\" name=\"Places\"/></media>\n<documents>"
                                   u"<document id=\"doc_1\" name=\"Trip\" medium=\"med_1\"/>"
                                   u"</documents>\n"_s,
                                   {}, u"2.2"_s, false)));
    ASSERT_TRUE(geo->isSuccess()) << geo->error().debugDescription().toStdString();
    EXPECT_EQ(importedCount(u"Medium"_s), 1);
    EXPECT_TRUE(importedDocuments().value(u"Trip"_s).mediumHandle.isNull());
}

// In a 2.0 file the medium's type is the content's, and a comment's text is QHTML2 ("text")
// whatever its content element says.
TEST_F(HPRX2Contents, VersionTwoZeroTakesTheMediumsType)
{
    const QString sections
        = u"<contents><content id=\"cnt_1\" loc=\"c1\" type=\"ignored\"/>\n"
          u"<content id=\"cnt_c2\" loc=\"k2\" type=\"pdf\"/></contents>\n"
          u"<media><medium id=\"med_1\" content=\"cnt_1\" ext=\"html\" type=\"text\"/></media>\n"
          u"<documents><document id=\"doc_1\" name=\"Old\" medium=\"med_1\"/></documents>\n"_s;
    const auto result = import(
        containerWith(contentsDocument(sections, {}, u"2.0"_s),
                      { { u"contents/c1/content"_s, helloHTML },
                        { u"contents/k2/content"_s, "<html><body>Old note</body></html>" } }));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const ImportedDocument old = importedDocuments().value(u"Old"_s);
    EXPECT_EQ(old.rendererType, VKTRendererTypeText);
    EXPECT_TRUE(old.hasTextTable);
    EXPECT_EQ(importedComments().value(u"Ann"_s), QStringList { u"Old note by Ann"_s });
}

// A PDF document's medium gets its page table and its search table; a table the file carries
// that cannot be read fails the import.
TEST_F(HPRX2Contents, APDFDocumentGetsItsLookupTables)
{
    TavrelTest::PDFFixturePage page;
    page.texts.append({ 72, 700, "Page one text" });
    const QByteArray pdf = TavrelTest::pdfFixture({ page, page });
    const auto sections = [](const QString &attachment) {
        return u"<contents><content id=\"cnt_1\" loc=\"p1\" type=\"pdf\">%1</content>"
               u"</contents>\n<media><medium id=\"med_1\" content=\"cnt_1\" ext=\"pdf\" "
               u"name=\"Scan\"/></media>\n<documents><document id=\"doc_1\" name=\"Paper\" "
               u"medium=\"med_1\"/></documents>\n"_s.arg(attachment);
    };
    const auto result = import(containerWith(contentsDocument(sections({}), {}, u"2.2"_s, false),
                                             { { u"contents/p1/content"_s, pdf } }));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const auto context = openImported();
    context->performAndWait([&] {
        auto *medium = static_cast<VKTMedium *>(
            Store::findFirstByAttribute(*context, u"Medium"_s, u"name"_s, u"Scan"_s));
        ASSERT_TRUE(medium);
        EXPECT_TRUE(medium->metadatumWithName(VKTMediumMetadatumNamePDFLookupTable));
        EXPECT_TRUE(medium->metadatumWithName(VKTMediumMetadatumNameSearchLookupTable));
    });
    EXPECT_EQ(importedDocuments().value(u"Paper"_s).rendererType, VKTRendererTypePDF);
    rememberLibrary();

    const auto damaged = import(containerWith(
        contentsDocument(sections(u"<attachment id=\"a1\" loc=\"plut\" type=\"pdfLookup\"/>"_s), {},
                         u"2.2"_s, false),
        { { u"contents/p1/content"_s, pdf }, { u"contents/p1/plut"_s, "not a table" } },
        u"Damaged.vrqproj"_s));
    ASSERT_TRUE(damaged->isFailure());
    EXPECT_EQ(damaged->error().code(), 262);
    expectLibraryUnchanged("a lookup table that cannot be read");
}

// Texts from the cloud edition are validated as QHTML2 before they are stored; the same text
// from the desktop is not.
TEST_F(HPRX2Contents, CloudTextsAreValidated)
{
    const QString sections
        = u"<contents><content id=\"cnt_1\" loc=\"c1\" type=\"qhtml2\"/></contents>\n"
          u"<media><medium id=\"med_1\" content=\"cnt_1\" ext=\"html\"/></media>\n"
          u"<documents><document id=\"doc_1\" name=\"Cloud\" medium=\"med_1\"/></documents>\n"_s;
    const QByteArray valid = "<!DOCTYPE html><html><head></head><body id=\"0\" "
                             "style=\"white-space: pre-wrap\"><p id=\"1\">Hello</p></body></html>";
    QByteArray scripted = valid;
    scripted.replace("Hello</p>", "Hello</p><script id=\"2\">alert(1)</script>");
    const struct
    {
        const char *what;
        bool cloud;
        QByteArray text;
        bool imports;
    } cases[] = {
        { "valid, from the cloud", true, valid, true },
        { "a script, from the cloud", true, scripted, false },
        { "a script, from the desktop", false, scripted, true },
    };
    for (const auto &c : cases) {
        QByteArray xml = contentsDocument(sections, {}, u"2.2"_s, false);
        if (c.cloud)
            xml.replace("creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\"",
                        "creator=\"Tavrel Cloud\" creatorVersion=\"1.0.0\"");
        Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
        const auto result = import(containerWith(xml, { { u"contents/c1/content"_s, c.text } }));
        bool logged = false;
        for (const auto &line : sink.lines())
            logged = logged || line.message.startsWith(u"QHTML2 validation failed for content"_s);
        if (c.imports) {
            ASSERT_TRUE(result->isSuccess())
                << c.what << " " << result->error().debugDescription().toStdString();
            EXPECT_FALSE(logged) << c.what;
            rememberLibrary();
            continue;
        }
        ASSERT_TRUE(result->isFailure()) << c.what;
        EXPECT_EQ(result->error().code(), 262) << c.what;
        EXPECT_TRUE(result->error().localizedDescription().startsWith(
            u"Could not process content of file c1 in vrqproj archive"_s))
            << c.what;
        EXPECT_TRUE(logged) << c.what;
        expectLibraryUnchanged(c.what);
    }
}

// --- Entity references ---

// A delegate of a plain file without container; the reader's creator is always accepted.
class PlainFileDelegate : public VKTHPRXParserDelegate
{
public:
    QUrl URL() const override { return QUrl::fromLocalFile(u"/tmp/References.hprx"_s); }
    VKTProgressMonitor *monitor() const override { return nullptr; }
    int projectFormat() const override { return PlainFormat; }
    QList<VKTExchangeFileInfo> allFileInfos() const override { return {}; }
    std::optional<QByteArray> dataFromPathInZip(const QString &, Platform::Error *) override
    {
        return std::nullopt;
    }
    void dataFromPathsInZip(const QSet<QString> &, const EntryBlock &) override { }
    bool extractPathInZip(const QString &, const QString &, Platform::Error *) override
    {
        return false;
    }
    bool isCreatorCompatible(const VKTHPRXCreatorInfo &, Platform::Error *) const override
    {
        return true;
    }
    Platform::Error defaultErrorWithUnderlyingError(const Platform::Error &) const override
    {
        return Platform::Error(VKTErrorDomain, 262);
    }
    QString defaultErrorRecoverySuggestionForCreatorInfo(const VKTHPRXCreatorInfo *) const override
    {
        return {};
    }
};

// Looks the IDs up when the document ends, with every entity made.
class ReferenceReader : public VKTHPRX2Parser
{
public:
    using VKTHPRX2Parser::VKTHPRX2Parser;
    QStringList lookups;
    QHash<QString, QString> found;

protected:
    void finalizeImport() override
    {
        VKTHPRX2Parser::finalizeImport();
        for (const QString &id : std::as_const(lookups)) {
            Platform::ManagedObject *entity = entityForIDString(id);
            found.insert(id,
                         entity ? entity->entity().name() + u' '
                                 + entity->valueForKey(u"name"_s).toString()
                                : QString());
        }
    }
};

TEST_F(HPRX2Contents, TypedIDsResolveByTheirPrefix)
{
    QTemporaryDir spoolFolder;
    Platform::TextSpool spool;
    Platform::Error error;
    const QByteArray xml
        = contentsDocument(u"<documents><geoDocument id=\"doc_1\" name=\"Map\"/>"
                           u"<geoDocument id=\"doc\" name=\"Bare\"/></documents>\n"_s,
                           {}, u"2.2"_s, false);
    ASSERT_TRUE(spool.create(spoolFolder.path(), xml, {}, &error))
        << error.debugDescription().toStdString();
    PlainFileDelegate delegate;
    ReferenceReader reader(VKTHPRXDefinition::version22,
                           VKTHPRXCreatorInfo::creatorOfFileWithPlatformString(
                               VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s),
                           spool, false, &delegate);
    reader.lookups
        = { u"doc_1"_s, u"usr_1"_s, u"DOC_1"_s, u"doc"_s, u"st_1"_s, u"doc_2"_s, u"x_doc_1"_s };
    VKTActionContext context;
    context.setLibraryContext(LibraryTest::unowned(stores.library()));
    context.setProjectContext(LibraryTest::unowned(stores.project()));
    const VKTActionResultPtr result = reader.parseInContext(context, QUuid::createUuid());
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(reader.found.value(u"doc_1"_s), u"Document Map"_s);
    EXPECT_EQ(reader.found.value(u"usr_1"_s), u"User Ann"_s);
    // The prefix is compared exactly, and an ID without "_" is its own prefix.
    EXPECT_TRUE(reader.found.value(u"DOC_1"_s).isEmpty());
    EXPECT_EQ(reader.found.value(u"doc"_s), u"Document Bare"_s);
    EXPECT_TRUE(reader.found.value(u"st_1"_s).isEmpty());
    EXPECT_TRUE(reader.found.value(u"doc_2"_s).isEmpty());
    EXPECT_TRUE(reader.found.value(u"x_doc_1"_s).isEmpty());
    stores.library()->rollback();
    stores.project()->rollback();
}

// --- Change log and validation ---

TEST_F(HPRX2Contents, EveryCreatedObjectGetsACompleteChangeLog)
{
    const QString users
        = u"<user id=\"usr_2\" name=\"Ben\"/>\n<user id=\"usr_3\" name=\"Cid\"/>\n"_s;
    const QString documents
        = u"<documents>\n"
          // Creator and creation date only: the creator owns and last changed it, then.
          u"<document id=\"doc_1\" name=\"Created\" cUser=\"usr_2\" "
          u"cDate=\"2020-01-02T03:04:05Z\"/>\n"
          // Everything given.
          u"<document id=\"doc_2\" name=\"Full\" cUser=\"usr_2\" owner=\"usr_3\" "
          u"mUser=\"usr_1\" cDate=\"2020-01-02T03:04:05Z\" mDate=\"2021-01-02T03:04:05Z\"/>\n"
          // A user no element has, an unreadable date: the current user, the placeholder.
          u"<document id=\"doc_3\" name=\"Unknown\" cUser=\"usr_9\" cDate=\"soon\"/>\n"
          u"<document id=\"doc_4\" name=\"Commented\">\n"
          u"<comment content=\"cnt_c2\" owner=\"usr_3\" cUser=\"usr_2\" mUser=\"usr_3\"/>\n"
          u"</document>\n"
          u"</documents>\n"_s;
    const QString sections = u"<contents><content id=\"cnt_c2\" loc=\"k2\" type=\"qhtml2\"/>"
                             u"</contents>\n<media/>\n"_s
        + documents;
    QByteArray xml = contentsDocument(sections, {}, u"2.2"_s, false);
    xml.replace("</users>", QByteArray(users.toUtf8() + "</users>"));
    const auto result = import(containerWith(
        xml, { { u"contents/k2/content"_s, "<html><body><p>Note</p></body></html>" } }));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();

    const QDateTime created(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const auto context = openImported();
    context->performAndWait([&] {
        const auto document = [&](const QString &name) {
            return static_cast<VKTDocument *>(
                Store::findFirstByAttribute(*context, u"Document"_s, u"name"_s, name));
        };
        const auto nameOf = [](const VKTUser *user) { return user ? user->name() : QString(); };
        VKTDocument *one = document(u"Created"_s);
        ASSERT_TRUE(one);
        EXPECT_EQ(nameOf(one->owner()), u"Ben"_s);
        EXPECT_EQ(nameOf(one->creatingUser()), u"Ben"_s);
        EXPECT_EQ(nameOf(one->modifyingUser()), u"Ben"_s);
        EXPECT_EQ(one->creationDate(), created);
        EXPECT_EQ(one->modificationDate(), created);

        VKTDocument *full = document(u"Full"_s);
        ASSERT_TRUE(full);
        EXPECT_EQ(nameOf(full->owner()), u"Cid"_s);
        EXPECT_EQ(nameOf(full->creatingUser()), u"Ben"_s);
        EXPECT_EQ(nameOf(full->modifyingUser()), u"Ann"_s);
        EXPECT_EQ(full->modificationDate(), created.addYears(1));

        VKTDocument *unknown = document(u"Unknown"_s);
        ASSERT_TRUE(unknown);
        EXPECT_NE(nameOf(unknown->creatingUser()), u"Ben"_s);
        EXPECT_FALSE(nameOf(unknown->creatingUser()).isEmpty());
        EXPECT_EQ(unknown->owner(), unknown->creatingUser());
        EXPECT_EQ(unknown->modifyingUser(), unknown->creatingUser());
        EXPECT_EQ(unknown->creationDate(), VKTAdditions::vkt_nilDate());
        EXPECT_EQ(unknown->modificationDate(), VKTAdditions::vkt_nilDate());

        // Comments have no owner: the attribute is not read.
        VKTDocument *commented = document(u"Commented"_s);
        ASSERT_TRUE(commented);
        ASSERT_EQ(commented->comments().size(), 1);
        const VKTComment *comment = commented->comments().front();
        EXPECT_EQ(nameOf(comment->creatingUser()), u"Ben"_s);
        EXPECT_EQ(nameOf(comment->modifyingUser()), u"Cid"_s);
        EXPECT_EQ(comment->plainText(), u"Note"_s);
    });
}

// The first mismatch of the pre-pass's counts with the store is logged, and the import goes on.
TEST_F(HPRX2Contents, TheValidationLogsTheFirstMismatchOnly)
{
    const QString superUser = VKTUser::superUserUUID().toString(QUuid::WithoutBraces).toUpper();
    const struct
    {
        const char *what;
        QString users;
        QString message; // empty: nothing logged
    } cases[] = {
        // The file's user, the super user and the current user: two more than the file lists.
        { "two users more", {}, u"Number mismatch for users"_s },
        // With the super user listed, one more passes; the preset colours are not in the file.
        { "one user more", u"<user id=\"usr_0\" name=\"Tavrel\" guid=\"%1\"/>\n"_s.arg(superUser),
          u"Number mismatch for colors"_s },
    };
    for (const auto &c : cases) {
        QByteArray xml = contentsDocument({}, {}, u"2.2"_s, false);
        xml.replace("</users>", QByteArray(c.users.toUtf8() + "</users>"));
        Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
        const auto result = import(containerWith(xml, {}));
        ASSERT_TRUE(result->isSuccess())
            << c.what << " " << result->error().debugDescription().toStdString();
        QStringList logged;
        for (const auto &line : sink.lines())
            if (line.message.startsWith(u"Project import validation failed: "_s))
                logged.append(line.message);
        EXPECT_EQ(logged, QStringList { u"Project import validation failed: "_s + c.message })
            << c.what;
    }
}

} // namespace
