// The version 1 reader over a real library, from hand-written containers: data sources become
// library contents (texts with their lookup tables, PDFs with the file's table of either
// version, sub-contents from their folder), documents their media and first layers, comments
// come from data sources, and every kind of bad data source fails with its own error and leaves
// the library as it was.

#include "ImportFixture.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Shell/VKTConstants.h"
#include "TestSupport/PDFFixtures.h"
#include "TestSupport/SyncFaults.h"
#include "TestSupport/TestEnvironment.h"

#include <QHash>
#include <QtEndian>

#include <cerrno>

namespace {

using namespace ImportTest;
namespace Store = Platform::ObjectStoreConvenience;

const QString hprx1ProjectGUID = u"6B7C8D9E-2F3A-4B5C-9D6E-776655443322"_s;

// A 1.1 file of the Mac edition: the project (with \a projectAttributes), users and \a body.
QByteArray hprx1Document(const QString &body, const QString &projectAttributes = {},
                         const QString &beforeProject = {})
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"1.1\" "
            u"creator=\"Tavrel for Mac OS X\" creatorVersion=\"1.7.0\">\n%1"
            u"<dovaZode name=\"Old study\" guid=\"%2\" au=\"usr_1\" cDate=\"2009-03-04T10:11:12\" "
            u"%3>\n<users>\n"
            u"<user id=\"usr_1\" name=\"Ann\" guid=\"%2\"/>\n<user id=\"usr_3\"/>\n</users>\n"
            u"%4</dovaZode>\n</ziziziRU>\n"_s.arg(beforeProject, hprx1ProjectGUID,
                                                  projectAttributes, body))
        .toUtf8();
}

const QByteArray helloQHTML1 = "<html><body><p>Hello world</p></body></html>";

// "PLUT" data of version 1: one page record without characters.
QByteArray plutVersion1()
{
    QByteArray data("PLUT");
    const auto add16 = [&](quint16 value) {
        const quint16 le = qToLittleEndian(value);
        data.append(reinterpret_cast<const char *>(&le), 2);
    };
    const auto add32 = [&](quint32 value) {
        const quint32 le = qToLittleEndian(value);
        data.append(reinterpret_cast<const char *>(&le), 4);
    };
    add16(12);
    add16(1);
    add32(1000);
    add32(0xFFFFFFFF);
    add16(12);
    add16(0);
    add32(0);
    return data;
}

struct ImportedDocument1
{
    quint64 number = 0;
    QString rendererType;
    QUuid handle;
    bool hasMedium = false;
    QStringList metadata;
    QStringList layers;
    QStringList comments;
    double latitude = 0;
};

class HPRX1Reader : public ImportProject
{
protected:
    QHash<QString, ImportedDocument1> importedDocuments() const
    {
        QHash<QString, ImportedDocument1> documents;
        const auto context = openImported();
        context->performAndWait([&] {
            for (Platform::ManagedObject *object : Store::findAll(*context, u"Document"_s)) {
                auto *document = static_cast<VKTDocument *>(object);
                ImportedDocument1 seen;
                seen.number = document->numberValue();
                seen.rendererType = document->rendererType();
                seen.latitude = document->latitudeValue();
                if (VKTMedium *medium = document->medium()) {
                    seen.hasMedium = true;
                    seen.handle = medium->contentHandleUUID();
                    for (VKTMediumMetadatum *metadatum : medium->metadata())
                        seen.metadata.append(metadatum->name());
                    seen.metadata.sort();
                }
                for (VKTLayer *layer : document->layers())
                    seen.layers.append(layer->name());
                for (VKTComment *comment : document->comments())
                    seen.comments.append(comment->plainText());
                documents.insert(document->name(), seen);
            }
        });
        return documents;
    }
    QString containerWith(const QByteArray &xml, const QList<std::pair<QString, QByteArray>> &files,
                          const QString &name = u"Old.vrqpac"_s)
    {
        TavrelTest::ZipBuilder zip;
        zip.add(u"project.vrqx"_s, xml);
        for (const auto &[path, bytes] : files)
            zip.add(path, bytes);
        return writeZip(name, zip);
    }
};

const QString everyKindBody
    = u"<dataSources>\n"
      u"<dataSource id=\"ds_1\" loc=\"t1\" mime=\"text/qhtml\" ext=\"html\"/>\n"
      u"<dataSource id=\"ds_2\" loc=\"i1\" mime=\"bmp\" ext=\"png\"/>\n"
      u"<dataSource id=\"ds_3\" loc=\"p1\" mime=\"text/pdf\" ext=\"pdf\"/>\n"
      u"<dataSource id=\"ds_4\" loc=\"p2\" mime=\"text/pdf\" ext=\"pdf\"/>\n"
      u"<dataSource id=\"ds_5\" mime=\"geoLocation\"/>\n"
      u"<dataSource id=\"ds_6\" loc=\"t2\" mime=\"text/qhtml\" ext=\"html\"/>\n"
      u"<dataSource id=\"ds_c1\" loc=\"k1\" mime=\"text/qhtml\" ext=\"html\"/>\n"
      u"<dataSource id=\"ds_c2\" loc=\"k2\" mime=\"text/qhtml\" ext=\"html\"/>\n"
      u"</dataSources>\n<primDocs>\n"
      u"<document id=\"P_3\" name=\"Interview\" loc=\"ds_1\" comment=\"ds_c1\" au=\"usr_1\"/>\n"
      u"<document id=\"P_3\" name=\"Photo\" loc=\"ds_2\"/>\n"
      u"<Document id=\"P_4\" name=\"Again\" loc=\"ds_6\"/>\n"
      u"<document id=\"P_12\" loc=\"ds_3\"/>\n"
      u"<document id=\"P_13\" name=\"Old scan\" loc=\"ds_4\"/>\n"
      u"<document id=\"P_20\" name=\"Map\" loc=\"ds_5\" latitude=\"52.5\" longitude=\"13.4\"/>\n"
      u"</primDocs>\n"_s;

// Data sources become contents, documents their media with the tables their kind needs, each
// with its first layer; comments are the texts of the data sources they name.
TEST_F(HPRX1Reader, DataSourcesBecomeContentsAndDocumentsTheirMedia)
{
    const QList<std::pair<QString, QByteArray>> files = {
        { u"documents/t1/content"_s, helloQHTML1 },
        { u"documents/t2/content"_s, "<html><body><p>Other text</p></body></html>" },
        { u"documents/i1/content"_s, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, 'p') },
        { u"documents/i1/content.1"_s, QByteArray(20, 'q') },
        { u"documents/i1/lookup"_s, "not a sub-content" },
        { u"documents/i1/img.png"_s, "inline picture" },
        { u"documents/i1/sub/x.png"_s, "deeper picture" },
        { u"documents/p1/content"_s, onePagePDF() },
        { u"documents/p1/lookup"_s, onePagePDFTable() },
        { u"documents/p2/content"_s, onePagePDF() },
        { u"documents/p2/lookup"_s, plutVersion1() },
        { u"documents/k1/content"_s, "<html><body><p>Document note</p></body></html>" },
        { u"documents/k2/content"_s, "<html><body><p>Project note</p></body></html>" },
    };
    const auto result = import(containerWith(
        hprx1Document(everyKindBody, u"comment=\"ds_c2\""_s,
                      u"<colors><color id=\"col_1\" rgb=\"#123456\" name=\"Early\"/></colors>\n"_s),
        files));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const QHash<QString, ImportedDocument1> documents = importedDocuments();
    ASSERT_EQ(documents.size(), 6) << QStringList(documents.keys()).join(u", ").toStdString();

    const QStringList textTables { VKTMediumMetadatumNameSearchLookupTable,
                                   VKTMediumMetadatumNameTextLookupTable };
    const QStringList pdfTables { VKTMediumMetadatumNamePDFLookupTable,
                                  VKTMediumMetadatumNameSearchLookupTable };
    const struct
    {
        QString name;
        quint64 number;
        QString rendererType;
        QStringList metadata;
    } expected[] = {
        // P_3, P_3, P_4: 3, 4, 5.
        { u"Interview"_s, 3, VKTRendererTypeText, textTables },
        { u"Photo"_s, 4, VKTRendererTypeImage, {} },
        // An element written "Document" is a document, and its text has its tables.
        { u"Again"_s, 5, VKTRendererTypeText, textTables },
        { u"Document 12"_s, 12, VKTRendererTypePDF, pdfTables },
        // A table of version 1 is read with the stored PDF.
        { u"Old scan"_s, 13, VKTRendererTypePDF, pdfTables },
        { u"Map"_s, 20, VKTRendererTypeGeo, {} },
    };
    for (const auto &e : expected) {
        const std::string label = e.name.toStdString();
        ASSERT_TRUE(documents.contains(e.name)) << label;
        const ImportedDocument1 seen = documents.value(e.name);
        EXPECT_EQ(seen.number, e.number) << label;
        EXPECT_EQ(seen.rendererType, e.rendererType) << label;
        EXPECT_EQ(seen.metadata, e.metadata) << label;
        EXPECT_EQ(seen.hasMedium, e.rendererType != VKTRendererTypeGeo) << label;
        EXPECT_EQ(seen.layers, QStringList { u"Layer 1 for Document %1"_s.arg(e.number) }) << label;
    }
    EXPECT_EQ(documents.value(u"Interview"_s).comments, QStringList { u"Document note"_s });
    EXPECT_DOUBLE_EQ(documents.value(u"Map"_s).latitude, 52.5);

    // Only img.png of the image's folder is a sub-content; "content.1" is part of the content.
    stores.library()->performAndWait([&] {
        auto *handle = static_cast<VKTContentHandle *>(
            Store::findFirstByAttribute(*stores.library(), u"ContentHandle"_s, u"uuidData"_s,
                                        documents.value(u"Photo"_s).handle.toRfc4122()));
        ASSERT_TRUE(handle);
        ASSERT_EQ(handle->subContents().size(), 1);
        EXPECT_EQ(handle->mainContent()->currentSizeValue(), 308u + 20u);
    });

    const auto context = openImported();
    context->performAndWait([&] {
        auto *project = static_cast<VKTProject *>(Store::findAll(*context, u"Project"_s).front());
        EXPECT_EQ(project->UUID(), QUuid(hprx1ProjectGUID));
        // Dates of version 1 files carry no zone letter; no "mDate", no modification date.
        EXPECT_EQ(project->creationDate(),
                  QDateTime(QDate(2009, 3, 4), QTime(10, 11, 12), QTimeZone::utc()));
        EXPECT_FALSE(project->modificationDate().isValid());
        QStringList projectComments;
        for (VKTComment *comment : project->comments())
            projectComments.append(comment->plainText());
        EXPECT_EQ(projectComments, QStringList { u"Project note"_s });
        // The user of the project's GUID gets a new one; an unnamed user is named by its ID.
        QStringList users;
        for (Platform::ManagedObject *object : Store::findAll(*context, u"User"_s)) {
            auto *user = static_cast<VKTUser *>(object);
            users.append(user->name());
            if (user->name() == u"Ann")
                EXPECT_NE(user->UUID(), QUuid(hprx1ProjectGUID));
        }
        EXPECT_TRUE(users.contains(u"User 3"_s)) << users.join(u", ").toStdString();
        EXPECT_EQ(project->owner()->name(), u"Ann"_s);
        // A colour before the project element is imported.
        EXPECT_TRUE(Store::findFirstByAttribute(*context, u"Color"_s, u"name"_s, u"Early"_s));
    });
    // Version 1 files carry no password.
    EXPECT_TRUE(VKTProjectProxy::isEmptyPassword(lastAction->projectProxy()->passwordHash(),
                                                 QUuid(hprx1ProjectGUID)));
    EXPECT_EQ(lastAction->projectProxy()->numberOfDocumentsValue(), 6u);
}

// Every kind of bad data source or document fails the import with its own error and leaves
// the library as it was.
TEST_F(HPRX1Reader, BadDataSourcesFailWithTheirErrorAndLeaveNothing)
{
    const QString text = u"<dataSource id=\"ds_1\" loc=\"t1\" mime=\"text/qhtml\"/>\n"_s;
    const QList<std::pair<QString, QByteArray>> textFile
        = { { u"documents/t1/content"_s, helloQHTML1 } };
    const struct
    {
        const char *label;
        QString body;
        QList<std::pair<QString, QByteArray>> files;
        bool plain;
        qint64 code;
        QString description;
    } cases[] = {
        { "no location",
          u"<dataSources><dataSource id=\"ds_1\" mime=\"snd\"/></dataSources>"_s,
          {},
          false,
          141,
          u"Missing location info for datasource ds_1 in vrqproj archive Old.vrqpac."_s },
        { "unknown kind",
          u"<dataSources><dataSource id=\"ds_1\" loc=\"t1\" mime=\"x/y\"/></dataSources>"_s,
          textFile, false, 141,
          u"Unknown content type for datasource ds_1 at t1 in vrqproj archive Old.vrqpac."_s },
        { "plain text",
          u"<dataSources><dataSource id=\"ds_1\" loc=\"t1\" mime=\"text/plain\"/></dataSources>"_s,
          textFile, false, 141, u"No renderer type for plain text documents available"_s },
        { "image of a text's extension",
          u"<dataSources><dataSource id=\"ds_1\" loc=\"t1\" mime=\"bmp\" ext=\"txt\"/>"
          u"</dataSources>"_s,
          textFile, false, 141, u"Unexpected content type: public.plain-text"_s },
        { "content missing",
          u"<dataSources>"_s + text + u"</dataSources>"_s,
          {},
          false,
          141,
          u"Could not locate datasource ds_1 at t1 in vrqproj archive Old.vrqpac. (Error "
          u"code: 141)"_s },
        { "a plain file",
          u"<dataSources>"_s + text + u"</dataSources>"_s,
          {},
          true,
          141,
          u"Could not locate datasource ds_1 at t1 in vrqproj archive Old.hprx. (Error "
          u"code: 141)"_s },
        { "PDF without its table",
          u"<dataSources><dataSource id=\"ds_1\" loc=\"p1\" mime=\"text/pdf\" ext=\"pdf\"/>"
          u"</dataSources>"_s,
          { { u"documents/p1/content"_s, onePagePDF() } },
          false,
          143,
          {} },
        { "comment of no data source",
          u"<dataSources>"_s + text
              + u"</dataSources><primDocs><document id=\"P_1\" loc=\"ds_1\" comment=\"ds_9\"/>"
                u"</primDocs>"_s,
          textFile, false, 134, u"Error generating comment plain text. (Error code: 144)"_s },
        { "document of no data source",
          u"<primDocs><document id=\"P_1\" loc=\"ds_9\"/></primDocs>"_s,
          {},
          false,
          134,
          {} },
    };
    for (const auto &c : cases) {
        const QByteArray xml = hprx1Document(c.body);
        const auto result
            = import(c.plain ? writeFile(u"Old.hprx"_s, xml) : containerWith(xml, c.files));
        ASSERT_TRUE(result->isFailure()) << c.label;
        EXPECT_EQ(result->error().code(), c.code)
            << c.label << result->error().debugDescription().toStdString();
        if (!c.description.isEmpty())
            EXPECT_EQ(result->error().localizedDescription(), c.description) << c.label;
        expectLibraryUnchanged(c.label);
    }
}

// The data sources and their tables are synced together at the end of the file: a file whose
// sync fails (once, as after a failed write-back whose pages are since marked clean, so that a
// later sync would pass) fails the import with that error instead of leaving it to a later
// commit, and the library stays as it was.
TEST_F(HPRX1Reader, AStoredFileThatCannotBeSyncedFailsTheImport)
{
    const QByteArray xml = hprx1Document(
        u"<dataSources><dataSource id=\"ds_1\" loc=\"t1\" mime=\"text/qhtml\"/>"
        u"<dataSource id=\"ds_2\" loc=\"t2\" mime=\"text/qhtml\"/></dataSources>"
        u"<primDocs><document id=\"P_1\" loc=\"ds_1\"/><document id=\"P_2\" loc=\"ds_2\"/>"
        u"</primDocs>"_s);
    const QString container = containerWith(
        xml,
        { { u"documents/t1/content"_s, helloQHTML1 },
          { u"documents/t2/content"_s, "<html><body><p>Other text</p></body></html>" } });
    const TavrelTest::FailingEachSyncOnce faults(u"Contents"_s);
    const auto result = import(container);
    ASSERT_TRUE(result->isFailure());
    // The files are synced together at the end of the file, so more than one sync may fail.
    EXPECT_FALSE(faults.failed().isEmpty());
    const Platform::Error error = result->error();
    EXPECT_TRUE(error.code() == EIO || error.underlyingError().code() == EIO)
        << error.debugDescription().toStdString();
    expectLibraryUnchanged("unsynced file");
}

// The routing: what is guarded, what is passed over, where the project's comment is made.
TEST_F(HPRX1Reader, TheRoutingGuardsAndPassesOverAsTheFormatHasIt)
{
    const QList<std::pair<QString, QByteArray>> note
        = { { u"documents/k1/content"_s, "<html><body><p>Note</p></body></html>" } };
    // A data source before the project fails the import.
    const auto early = import(containerWith(
        hprx1Document({}, {}, u"<dataSource id=\"ds_c1\" loc=\"k1\" mime=\"text/qhtml\"/>\n"_s),
        note));
    ASSERT_TRUE(early->isFailure());
    EXPECT_EQ(early->error().code(), 262);
    expectLibraryUnchanged("a data source before the project");

    // No "dataSources" section: the project's comment is never made. Elements of later
    // versions are passed over; a smart code is a code.
    const auto result = import(
        containerWith(hprx1Document(u"<dataSource id=\"ds_c1\" loc=\"k1\" mime=\"text/qhtml\"/>\n"
                                    u"<wordList listType=\"go\"><qtEmpty/></wordList>\n"
                                    u"<tags><smartTag id=\"st_1\" name=\"Smart\"/>"
                                    u"<tag id=\"t_2\" name=\"Plain\"/></tags>\n"_s,
                                    u"comment=\"ds_c1\""_s),
                      note));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(importedCount(u"Comment"_s), 0);
    EXPECT_EQ(importedCount(u"WordList"_s), 0);
    EXPECT_EQ(importedCount(u"Tag"_s), 2);
}

// A position that does not read as two numbers and a second project element are left out,
// each with a warning that names what it leaves out; the rest of the file is imported.
TEST_F(HPRX1Reader, AnUnreadablePositionAndASecondProjectAreLeftOutWithAWarning)
{
    const auto result = import(containerWith(
        hprx1Document(
            u"<dataSources><dataSource id=\"ds_5\" mime=\"geoLocation\"/></dataSources>\n"
            u"<primDocs><document id=\"P_20\" name=\"Map\" loc=\"ds_5\" "
            u"latitude=\"north\" longitude=\"13.4\"/></primDocs>\n"
            u"<dovaZode name=\"Again\" guid=\"1B2C3D4E-5F6A-4B7C-8D9E-112233445566\"/>\n"_s),
        {}));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const QStringList warnings = lastAction->warnings();
    EXPECT_TRUE(warnings.contains(
        u"Document \"Map\" has an unreadable position (north, 13.4); it is left out."_s))
        << warnings.join(u"\n"_s).toStdString();
    EXPECT_TRUE(warnings.contains(u"A second project element in the project XML is skipped."_s))
        << warnings.join(u"\n"_s).toStdString();
    EXPECT_EQ(importedCount(u"Project"_s), 1);
    const QHash<QString, ImportedDocument1> documents = importedDocuments();
    ASSERT_TRUE(documents.contains(u"Map"_s));
    EXPECT_DOUBLE_EQ(documents.value(u"Map"_s).latitude, 0);
}

// The seeds of the exchange fuzzers, imported as they are: each completes, or fails with an
// error and leaves the library as it was.
TEST_F(HPRX1Reader, EveryFuzzerSeedEndsInOrder)
{
    for (const QString &folder : { u"XML"_s, u"Containers"_s }) {
        const QDir seeds(TavrelTest::fixturesPath() + u"/ProjectImport/"_s + folder);
        const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
        ASSERT_FALSE(names.isEmpty()) << folder.toStdString();
        for (const QString &name : names) {
            const std::string label = QString(folder + u'/' + name).toStdString();
            QFile::remove(path(name));
            ASSERT_TRUE(QFile::copy(seeds.filePath(name), path(name))) << label;
            rememberLibrary();
            const auto result = import(path(name));
            if (result->hasCompleted())
                continue;
            EXPECT_FALSE(result->error().isNull()) << label;
            expectLibraryUnchanged(label);
        }
    }
}

} // namespace
