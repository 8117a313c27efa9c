// The tablet editions' reader over a real library, from hand-written files: plain exchange files
// with their "documents" folder beside them and zipped containers; the compact locations of
// quotations, codes with their colours, memos of every text kind, "iLink" codings, and every
// kind of bad file failing with its own error and leaving the library as it was.

#include "ImportFixture.h"

#include "Common/NSData+VKTHash.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "TestSupport/PDFFixtures.h"

#include <QDir>
#include <QFile>

namespace {

using namespace ImportTest;
namespace Store = Platform::ObjectStoreConvenience;

const QString tabletProjectGUID = u"7C8D9E0F-3A4B-4C5D-8E6F-887766554433"_s;
const QString userUUID = u"1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D"_s;
const QString codeUUID = u"2B3C4D5E-6F7A-4B2C-9D3E-4F5A6B7C8D9E"_s;
const QString documentUUID = u"3C4D5E6F-7A8B-4C3D-8E4F-5A6B7C8D9E0F"_s;

QByteArray utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

QString md5Of(const QByteArray &data)
{
    return VKTHash::MD5Hash(data);
}

// A 1.0 file of the iOS edition (or, with \a root, any root attributes) holding \a body in its
// project.
QByteArray tabletDocument(const QString &body, const QString &root = {})
{
    const QString attributes = root.isNull()
        ? u"version=\"1.0\" formatVersion=\"2\" creator=\"%1\" creatorVersion=\"3.0.0\""_s.arg(
            VKTHPRXCreatorPlatformStringiOS)
        : root;
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU %1>\n"
            u"<dovaZode name=\"Tablet study\" guid=\"%2\" au=\"usr_%3\">\n"
            u"<users><user id=\"usr_%3\" name=\"Tia\"/></users>\n%4</dovaZode>\n</ziziziRU>\n"_s
                .arg(attributes, tabletProjectGUID, userUUID, body))
        .toUtf8();
}

QString dataSource(const QString &id, const QString &loc, const QString &mime, const QString &ext,
                   const QByteArray &data)
{
    return u"<dataSource id=\"%1\" loc=\"%2\" mime=\"%3\" ext=\"%4\" md5=\"%5\"/>\n"_s.arg(
        id, loc, mime, ext, md5Of(data));
}

const QString talk = u"ab\n\ncd"_s;

class TabletReader : public ImportProject
{
protected:
    // Writes the plain file \a name with \a files in the folder "documents" beside it.
    QString plainTablet(const QByteArray &xml, const QList<std::pair<QString, QByteArray>> &files,
                        const QString &name = u"Tab.hprx"_s)
    {
        QDir(folder.path()).mkpath(u"documents"_s);
        for (const auto &[file, bytes] : files)
            writeFile(u"documents/"_s + file, bytes);
        return writeFile(name, xml);
    }
    // Each quotation's name and its locator's description.
    QHash<QString, QString> importedLocators() const
    {
        QHash<QString, QString> seen;
        const auto context = openImported();
        context->performAndWait([&] {
            for (Platform::ManagedObject *object : Store::findAll(*context, u"Quotation"_s)) {
                auto *quotation = static_cast<VKTQuotation *>(object);
                const VKTLocatorPtr locator = quotation->locatorObject();
                QString text = u"none"_s;
                if (const auto *range = dynamic_cast<const VKTQHTML1TextLocator *>(locator.get()))
                    text = u"text %1 %2"_s.arg(range->naturalRange().location)
                               .arg(range->naturalRange().length);
                else if (const auto *pdf = dynamic_cast<const VKTPDFTextLocator *>(locator.get()))
                    text = u"pdf %1 %2 %3 %4"_s.arg(pdf->startPageIndex())
                               .arg(pdf->startLocation())
                               .arg(pdf->endPageIndex())
                               .arg(pdf->endLocation());
                else if (const auto *rect
                         = dynamic_cast<const VKTImageRectLocator *>(locator.get()))
                    text = u"rect %1 %2 %3 %4"_s.arg(rect->rect().origin.x)
                               .arg(rect->rect().origin.y)
                               .arg(rect->rect().size.width)
                               .arg(rect->rect().size.height);
                else if (locator)
                    text = u"other"_s;
                seen.insert(quotation->name(), text);
            }
        });
        return seen;
    }
};

// A plain file and its documents folder: the text becomes a document with its tables, its
// quotations are placed by their compact locations and coded through "iLink", the code keeps its
// UUID and colour, memos take the plain text of HTML, RTF and plain-text sources.
TEST_F(TabletReader, PlainFileWithItsDocumentsFolderIsImported)
{
    const QByteArray text = utf16(talk);
    const QByteArray image = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, 'p');
    const QByteArray rtf = "{\\rtf1\\ansi Rich note}";
    const QByteArray html = "<html><body><p>Web note</p></body></html>";
    const QByteArray plainMemo = utf16(u"Plain note"_s);
    const QString body = u"<dataSources>\n"_s
        + dataSource(u"ds_1"_s, u"t1.txt"_s, u"text/plain"_s, u"txt"_s, text)
        + dataSource(u"ds_2"_s, u"i1.png"_s, u"bmp"_s, u"png"_s, image)
        + dataSource(u"ds_3"_s, u"m1.rtf"_s, u"text/rtf"_s, u"rtf"_s, rtf)
        + dataSource(u"ds_4"_s, u"m2.html"_s, u"text/qhtml"_s, u"html"_s, html)
        + dataSource(u"ds_5"_s, u"m3.txt"_s, u"text/plain"_s, u"txt"_s, plainMemo)
        + u"</dataSources>\n<primDocs>\n"
          u"<primDoc id=\"P_%1\" name=\"Talk\" loc=\"ds_1\" comment=\"ds_3\">\n"
          u"<q id=\"q_1\" name=\"hello\" loc=\"1@1, 2@1\" truncatedTextContent=\"ab\" "
          u"comment=\"ds_4\"/>\n"
          u"<q id=\"q_2\" name=\"\" loc=\"no pairs\">"
          u"<documentGroup id=\"dg_1\" name=\"Talks\" comment=\"ds_3\"/></q>\n"
          u"</primDoc>\n"
          u"<primDoc id=\"P_2\" name=\"Photo\" loc=\"ds_2\">\n"
          u"<q id=\"q_3\" name=\"box\" loc=\"10@20, 110@220\"/>\n"
          u"<q id=\"q_4\" name=\"turned\" loc=\"110@220, 10@20\"/>\n"
          u"</primDoc>\n"
          u"<primDoc id=\"P_9\" name=\"Odd\" loc=\"ds_3\"/>\n</primDocs>\n"
          u"<codes><code id=\"c_%2\" name=\"Greeting\" color=\"#12AB34\"/></codes>\n"
          u"<memos><memo id=\"m_1\" name=\"Rich\" loc=\"ds_3\"/><memo id=\"m_2\" name=\"Web\" "
          u"loc=\"ds_4\"/><memo id=\"m_3\" name=\"Plain\" loc=\"ds_5\"/></memos>\n"
          u"<links><iLink obj=\"c_%2\" qRef=\"q_1\"/></links>\n"_s.arg(documentUUID, codeUUID);
    const auto result = import(plainTablet(tabletDocument(body),
                                           { { u"t1.txt"_s, text },
                                             { u"i1.png"_s, image },
                                             { u"m1.rtf"_s, rtf },
                                             { u"m2.html"_s, html },
                                             { u"m3.txt"_s, plainMemo } }));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();

    const QHash<QString, QString> locators = importedLocators();
    EXPECT_EQ(locators.value(u"hello"_s), u"text 0 2"_s);
    // A location without ", " gives no locator, and the import goes on.
    EXPECT_EQ(locators.value(QString()), u"none"_s);
    EXPECT_EQ(locators.value(u"box"_s), u"rect 10 20 100 200"_s);
    // Given right to left and bottom to top: ordered, warned.
    EXPECT_EQ(locators.value(u"turned"_s), u"rect 10 20 100 200"_s);
    EXPECT_TRUE(lastAction->warnings().join(u'\n').contains(u"corners are ordered"_s));

    const auto context = openImported();
    QUuid oddHandle;
    context->performAndWait([&] {
        auto *document = static_cast<VKTDocument *>(Store::findFirstByAttribute(
            *context, u"Document"_s, u"uuidData"_s, QUuid::fromString(documentUUID).toRfc4122()));
        ASSERT_TRUE(document);
        EXPECT_EQ(document->numberValue(), 1u);
        EXPECT_EQ(document->rendererType(), VKTRendererTypeText);
        QStringList metadata;
        for (VKTMediumMetadatum *metadatum : document->medium()->metadata())
            metadata.append(metadatum->name());
        metadata.sort();
        EXPECT_EQ(metadata,
                  (QStringList { VKTMediumMetadatumNameSearchLookupTable,
                                 VKTMediumMetadatumNameTextLookupTable }));
        ASSERT_EQ(document->layers().size(), 1);
        EXPECT_EQ(document->layers().front()->name(), u"Layer 1 for Document 1"_s);

        // Numbered in file order whatever their IDs; a source of no known kind has no renderer.
        QHash<QString, std::pair<quint64, QString>> documents;
        for (Platform::ManagedObject *object : Store::findAll(*context, u"Document"_s)) {
            auto *one = static_cast<VKTDocument *>(object);
            documents.insert(one->name(), { one->numberValue(), one->rendererType() });
        }
        EXPECT_EQ(documents.value(u"Photo"_s), std::make_pair(quint64(2), VKTRendererTypeImage));
        EXPECT_EQ(documents.value(u"Odd"_s), std::make_pair(quint64(3), VKTRendererTypeUndefined));
        auto *odd = static_cast<VKTDocument *>(
            Store::findFirstByAttribute(*context, u"Document"_s, u"name"_s, u"Odd"_s));
        ASSERT_TRUE(odd && odd->medium());
        oddHandle = odd->medium()->contentHandleUUID();

        auto *tag = static_cast<VKTTag *>(Store::findFirstByAttribute(
            *context, u"Tag"_s, u"uuidData"_s, QUuid::fromString(codeUUID).toRfc4122()));
        ASSERT_TRUE(tag);
        ASSERT_TRUE(tag->color());
        EXPECT_EQ(tag->color()->foregroundNSColor().name(), u"#12ab34"_s);
        EXPECT_EQ(Store::findAll(*context, u"TagQuotationLink"_s).size(), 1);

        QHash<QString, QString> memos;
        for (Platform::ManagedObject *object : Store::findAll(*context, u"Memo"_s))
            memos.insert(static_cast<VKTMemo *>(object)->name(),
                         static_cast<VKTMemo *>(object)->plainText().trimmed());
        EXPECT_EQ(memos.value(u"Rich"_s), u"Rich note"_s);
        EXPECT_EQ(memos.value(u"Web"_s), u"Web note"_s);
        EXPECT_EQ(memos.value(u"Plain"_s), u"Plain note"_s);

        // Comments are data sources too, RTF or HTML. A quotation keeps its own short text, also
        // when another element's comment is read while it is open.
        ASSERT_EQ(document->comments().size(), 1);
        EXPECT_EQ(document->comments().front()->plainText().trimmed(), u"Rich note"_s);
        for (Platform::ManagedObject *object : Store::findAll(*context, u"Quotation"_s)) {
            auto *quotation = static_cast<VKTQuotation *>(object);
            if (quotation->name() == u"hello"_s) {
                EXPECT_EQ(quotation->truncatedTextContent(), u"ab"_s);
                ASSERT_EQ(quotation->comments().size(), 1);
                EXPECT_EQ(quotation->comments().front()->plainText().trimmed(), u"Web note"_s);
            } else if (quotation->name().isNull()) {
                EXPECT_TRUE(quotation->truncatedTextContent().isEmpty());
            }
        }
        auto *group = static_cast<VKTEntityGroup *>(
            Store::findFirstByAttribute(*context, u"EntityGroup"_s, u"name"_s, u"Talks"_s));
        ASSERT_TRUE(group);
        ASSERT_EQ(group->comments().size(), 1);
        EXPECT_EQ(group->comments().front()->plainText().trimmed(), u"Rich note"_s);

        auto *user = Store::findFirstByAttribute(*context, u"User"_s, u"uuidData"_s,
                                                 QUuid::fromString(userUUID).toRfc4122());
        ASSERT_TRUE(user);
        EXPECT_EQ(static_cast<VKTUser *>(user)->creationDate(),
                  QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()));
    });

    // The source of no known kind is stored as such, with its own extension.
    stores.library()->performAndWait([&] {
        auto *handle = static_cast<VKTContentHandle *>(Store::findFirstByAttribute(
            *stores.library(), u"ContentHandle"_s, u"uuidData"_s, oddHandle.toRfc4122()));
        ASSERT_TRUE(handle && handle->mainContent());
        EXPECT_EQ(handle->mainContent()->type(), u"unknown content type"_s);
        EXPECT_EQ(handle->mainContent()->extension(), u"rtf"_s);
    });
}

// An Android container: contents under "Documents", the PDF's table under "documents"; PDF
// locations of six fields are placed, five give none.
TEST_F(TabletReader, AndroidContainerReadsItsPDFAndItsTable)
{
    const QByteArray paper = onePagePDF();
    const QString body = u"<dataSources>\n"_s
        + dataSource(u"ds_1"_s, u"a.pdf"_s, u"text/pdf"_s, u"pdf"_s, paper)
        + u"</dataSources>\n<primDocs><primDoc id=\"P_1\" name=\"Paper\" loc=\"ds_1\">\n"
          u"<q id=\"q_1\" name=\"six\" loc=\"x:y:1:0#a:1:4#b\"/>\n"
          u"<q id=\"q_2\" name=\"five\" loc=\"x:y:1:0:1\"/>\n"
          u"</primDoc></primDocs>\n"_s;
    TavrelTest::ZipBuilder zip;
    zip.add(u"project.vrqx"_s,
            tabletDocument(body,
                           u"version=\"1.0\" creator=\"%1\" creatorVersion=\"1.0.0\""_s.arg(
                               VKTHPRXCreatorPlatformStringAndroid)));
    zip.add(u"Documents/a.pdf"_s, paper);
    zip.add(u"documents/a.pdf.lut"_s, onePagePDFTable());
    const auto result = import(writeZip(u"Tab.vrqpac"_s, zip));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const QHash<QString, QString> locators = importedLocators();
    EXPECT_EQ(locators.value(u"six"_s), u"pdf 0 0 0 5"_s);
    EXPECT_EQ(locators.value(u"five"_s), u"none"_s);
}

// Every bad file fails with its error and leaves the library as it was; the first failure is
// the result, whatever follows it.
TEST_F(TabletReader, BadFilesFailWithTheirErrorAndLeaveNothing)
{
    const QByteArray text = utf16(talk);
    const QString good = dataSource(u"ds_1"_s, u"t1.txt"_s, u"text/plain"_s, u"txt"_s, text);
    const auto withQuotation = [&](const QString &loc) -> QString {
        return u"<dataSources>\n"_s + good
            + u"</dataSources>\n<primDocs><primDoc id=\"P_1\" name=\"Talk\" loc=\"ds_1\">"
              u"<q id=\"q_1\" name=\"q\" loc=\"%1\"/></primDoc></primDocs>\n"_s.arg(loc);
    };
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"documents"_s));
    ASSERT_TRUE(
        QFile::link(folder.filePath(u"secret.txt"_s), folder.filePath(u"documents/link.txt"_s)));
    const struct
    {
        const char *what;
        QString root;
        QString body;
        qint64 code;
        QString text; // in the description or the suggestion
    } cases[] = {
        { "iOS formatVersion not 2",
          u"version=\"1.0\" formatVersion=\"1\" creator=\"%1\" creatorVersion=\"3.0.0\""_s.arg(
              VKTHPRXCreatorPlatformStringiOS),
          {},
          134,
          u"Could not import Tavrel iPad Project"_s },
        { "iOS file of version 1.1",
          u"version=\"1.1\" formatVersion=\"2\" creator=\"%1\" creatorVersion=\"3.0.0\""_s.arg(
              VKTHPRXCreatorPlatformStringiOS),
          {},
          134,
          u"Please update Tavrel for iPad to the newest version"_s },
        { "Android with formatVerion",
          u"version=\"1.0\" formatVerion=\"2\" creator=\"%1\" creatorVersion=\"1.0.0\""_s.arg(
              VKTHPRXCreatorPlatformStringAndroid),
          {},
          134,
          u"Could not import Tavrel iPad Project"_s },
        { "location leaving the folder",
          {},
          u"<dataSources>"_s
              + dataSource(u"ds_1"_s, u"../secret.txt"_s, u"text/plain"_s, u"txt"_s, text)
              + u"</dataSources>"_s,
          141,
          u"Could not find content at ../secret.txt. (Error code: 128)"_s },
        { "link out of the folder",
          {},
          u"<dataSources>"_s + dataSource(u"ds_1"_s, u"link.txt"_s, u"text/plain"_s, u"txt"_s, text)
              + u"</dataSources>"_s,
          141,
          u"Could not find content at link.txt. (Error code: 128)"_s },
        { "missing md5",
          {},
          u"<dataSources><dataSource id=\"ds_1\" loc=\"t1.txt\" mime=\"text/plain\" "
          u"ext=\"txt\"/></dataSources>"_s,
          128,
          u"Datasource at ds_1 has non-matching hash. (Error code: 128)"_s },
        { "lower-case md5",
          {},
          u"<dataSources><dataSource id=\"ds_1\" loc=\"t1.txt\" mime=\"text/plain\" ext=\"txt\" "
          u"md5=\"%1\"/></dataSources>"_s.arg(md5Of(text).toLower()),
          128,
          u"non-matching hash"_s },
        { "odd-length UTF-16",
          {},
          u"<dataSources>"_s + dataSource(u"ds_1"_s, u"odd.txt"_s, u"text/plain"_s, u"txt"_s, "abc")
              + u"</dataSources>"_s,
          134,
          u"Missing plain text string"_s },
        // The end summed over the three lines there are: 3 + 2 + 2 + 1.
        { "line past the text",
          {},
          withQuotation(u"1@1, 1@9"_s),
          262,
          u"Failed to convert location 0 and length 8 to natural range."_s },
        { "start 0", {}, withQuotation(u"0@1, 2@1"_s), 262, u"Failed to convert location"_s },
        { "end past the text", {}, withQuotation(u"1@1, 9@3"_s), 262, u"quotation 1"_s },
        // Checked against the file's table: the page has 10 characters.
        { "PDF position past its page",
          {},
          u"<dataSources>"_s
              + dataSource(u"ds_1"_s, u"a.pdf"_s, u"text/pdf"_s, u"pdf"_s, onePagePDF())
              + u"</dataSources><primDocs><primDoc id=\"P_1\" name=\"Paper\" loc=\"ds_1\">"
                u"<q id=\"q_1\" name=\"q\" loc=\"x:y:1:0:1:40\"/></primDoc></primDocs>"_s,
          262,
          u"Conversion of PDF locator for quotation 1"_s },
        // The first failure is the result: the document naming no data source read before it
        // fails, and the memo after it (no text either) is not made and does not replace it.
        { "first failure wins",
          {},
          u"<dataSources>"_s + good
              + u"</dataSources><primDocs><primDoc id=\"P_1\" name=\"Talk\" loc=\"ds_9\"/>"
                u"</primDocs><memos><memo id=\"m_1\" name=\"Note\" loc=\"ds_9\"/></memos>"_s,
          134,
          u"Document P_1 shows the data source ds_9"_s },
    };
    writeFile(u"secret.txt"_s, text);
    for (const auto &c : cases) {
        const auto result = import(plainTablet(tabletDocument(c.body, c.root),
                                               { { u"t1.txt"_s, text },
                                                 { u"odd.txt"_s, "abc" },
                                                 { u"a.pdf"_s, onePagePDF() },
                                                 { u"a.pdf.lut"_s, onePagePDFTable() } }));
        if (!result->isFailure()) {
            ADD_FAILURE() << c.what << " was imported";
            rememberLibrary();
            continue;
        }
        EXPECT_EQ(result->error().code(), c.code) << c.what;
        const QString shown = result->error().localizedDescription() + u'\n'
            + result->error().localizedRecoverySuggestion();
        EXPECT_TRUE(shown.contains(c.text)) << c.what << ": " << shown.toStdString();
        expectLibraryUnchanged(c.what);
    }
}

} // namespace
