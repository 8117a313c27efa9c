// Adding files as documents, in an action context over saved stores, finished as a run does:
// the kinds and their lookup tables, numbers after the highest, refused files as null entries
// with the import message (some refused: mixed; all refused: failure), a 12-page PDF's page
// count, the GPS position of photos (whole, in range, in either letter case), no files at all,
// and web pages as they come, hostile ones too.

#include "EditingActions/VKTCreateDocumentsAction.h"

#include "../Library/ContentActionFixture.h"
#include "PdfFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTQHTML2Converter.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Shell/VKTConstants.h"
#include "TestSupport/ImageFixtures.h"
#include "TestSupport/MediaFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTranslator>

#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A string table holding the import summaries under their keys.
class KeyedTranslations : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "Localizable") != 0)
            return {};
        const QByteArray key(sourceText);
        if (key == "VKTCreateDocumentsAction.error.failedImport.partialFailure.failureDescription")
            return u"%d importiert:\n%@"_s;
        if (key == "VKTCreateDocumentsAction.error.failedImport.withDocuments.failureDescription")
            return u"Nichts importiert:\n%@"_s;
        return {};
    }
    bool isEmpty() const override { return false; }
};

class CreateDocuments : public LibraryTest::ContentActionFixture
{
protected:
    // HTML pages are converted into the program's own text as they are imported.
    void SetUp() override
    {
        LibraryTest::ContentActionFixture::SetUp();
        VKTQHTML2Converter::install();
    }
    void TearDown() override { VKTProjectAction::setQHTML2ConverterFactory(nullptr); }
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }
    QUrl file(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return QUrl::fromLocalFile(path);
    }
    // A PDF of \a pages pages, each with one line of text in a standard font.
    QUrl pdf(const QString &name, int pages)
    {
        return file(name, EditingActionsTest::pdfBytes(pages));
    }
    std::shared_ptr<VKTCreateDocumentsAction>
    run(const QList<QUrl> &urls, VKTActionResultPtr &result, VKTActionContext &context)
    {
        const auto action = std::make_shared<VKTCreateDocumentsAction>(project, urls, false);
        // On a thread of its own, as the pipeline's background queue runs it.
        std::thread worker([&] { result = perform(action, context); });
        worker.join();
        context.finishSuccessfully(result->hasCompleted());
        return action;
    }
    static bool hasMetadatum(VKTDocument *document, const QString &name)
    {
        for (VKTMediumMetadatum *metadatum : document->medium()->metadata())
            if (metadatum->name() == name)
                return true;
        return false;
    }

    QTemporaryDir folder;
    const QByteArray text = "<html><head></head><body><p id=\"1\">Hello</p></body></html>";
};

TEST_F(CreateDocuments, TextFilesBecomeTextDocumentsNumberedAfterTheHighest)
{
    textDocument(u"<html><body><p id=\"1\">x</p></body></html>"_s)->setNumberValue(17);
    save();
    const QList<QUrl> urls { file(u"one.html"_s, text), file(u"two.html"_s, text) };

    VKTActionContext context;
    VKTActionResultPtr result;
    const auto action = run(urls, result, context);
    ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
    EXPECT_EQ(context.undoActionName(), u"Import Document(s)"_s);
    const auto documents = action->documents();
    ASSERT_TRUE(documents);
    ASSERT_EQ(documents->size(), 2);
    quint64 number = 18;
    for (VKTDocument *document : *documents) {
        ASSERT_TRUE(document);
        EXPECT_EQ(document->managedObjectContext(), stores.project());
        EXPECT_EQ(document->rendererType(), VKTRendererTypeText);
        EXPECT_EQ(document->numberValue(), number);
        EXPECT_EQ(document->layers().first()->name(), u"Layer 1 for Document %1"_s.arg(number));
        EXPECT_TRUE(document->medium()->temporaryValue());
        EXPECT_TRUE(hasMetadatum(document, VKTMediumMetadatumNameTextLookupTable));
        ++number;
    }
    EXPECT_EQ(documents->at(0)->name(), u"one.html"_s);
}

// Web pages as they come: no element has ids, the text sits beside elements, the page names its
// own character set, or it is hostile (scripts and handlers, nesting far deeper than any page,
// bytes that are no text of the character set it names). Each becomes a text document whose
// lookup table reads the page's text, stored as UTF-8 without what runs.
struct WebPageCase
{
    const char *name;
    QByteArray bytes;
    QStringList kept;
    QStringList dropped;
};

class WebPages : public CreateDocuments, public ::testing::WithParamInterface<WebPageCase>
{
};

TEST_P(WebPages, BecomeTextDocuments)
{
    const WebPageCase &c = GetParam();
    VKTActionContext context;
    VKTActionResultPtr result;
    const auto action = run({ file(u"Field notes.html"_s, c.bytes) }, result, context);
    ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
    const auto documents = action->documents();
    ASSERT_TRUE(documents);
    ASSERT_EQ(documents->size(), 1);
    VKTDocument *document = documents->first();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->rendererType(), VKTRendererTypeText);
    EXPECT_TRUE(hasMetadatum(document, VKTMediumMetadatumNameTextLookupTable));
    VKTContent *content = document->medium()->contentHandle()->mainContent();
    EXPECT_EQ(content->type(), UTTypeQHTML2);
    const std::optional<QByteArray> stored
        = Platform::FileSystem::readFile(content->currentURL().toLocalFile());
    ASSERT_TRUE(stored);
    const QString text = QString::fromUtf8(*stored);
    for (const QString &kept : c.kept)
        EXPECT_TRUE(text.contains(kept)) << kept.toStdString() << " missing";
    for (const QString &dropped : c.dropped)
        EXPECT_FALSE(text.contains(dropped, Qt::CaseInsensitive)) << dropped.toStdString();
}

QByteArray nested(int depth)
{
    return "<html><body>" + QByteArray("<div>").repeated(depth) + "deep"
        + QByteArray("</div>").repeated(depth) + "</body></html>";
}

QByteArray utf16LittleEndian(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

const WebPageCase webPageCases[] = {
    { "BoldWordInAParagraph",
      "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Field notes</title></head><body>"
      "<h1>Field notes</h1><p>The second visit: <b>calm</b>, caf\xC3\xA9.</p></body></html>\n",
      { u"Field notes"_s, u"The second visit:"_s, u"calm"_s, u"caf\u00E9"_s },
      {} },
    { "ScriptsAndHandlers",
      "<html><head><script>alert(1)</script></head><body><p onclick=\"steal()\">Before</p>"
      "<script src=\"http://example.com/x.js\"></script><iframe src=\"http://example.com\">"
      "</iframe><a href=\"javascript:steal()\">After</a></body></html>",
      { u"Before"_s, u"After"_s },
      { u"<script"_s, u"alert"_s, u"onclick"_s, u"javascript:"_s, u"<iframe"_s } },
    { "NestedFarDeeperThanAnyPage", nested(100000), { u"deep"_s }, {} },
    { "Latin1Charset",
      "<html><head><meta charset=\"iso-8859-1\"></head><body><p>caf\xE9</p></body></html>",
      { u"caf\u00E9"_s },
      { u"iso-8859-1"_s } },
    { "UnknownCharsetIsReadAsUTF8",
      "<html><head><meta charset=\"x-no-such-set\"></head><body><p>caf\xC3\xA9</p></body></html>",
      { u"caf\u00E9"_s },
      {} },
    { "BytesThatAreNotUTF8",
      "<html><body><p>caf\xC3 and \x80\xFF more</p></body></html>",
      { u"more"_s },
      {} },
    { "UTF16WithByteOrderMark",
      utf16LittleEndian(u"<html><body><p>caf\u00E9 \U0001F600</p></body></html>"_s),
      { u"caf\u00E9 \U0001F600"_s },
      {} },
    // Nothing to read is an empty document, as an empty plain text is.
    { "EmptyBody", "<html><body></body></html>", {}, {} },
    { "NoBytesAtAll", "", {}, {} },
    // Text right in the body, with no element around it.
    { "TextOnly", "no markup at all", { u"no markup at all"_s }, {} },
    { "TextRightInTheBody",
      "<html><body>Hello <b>you</b> there</body></html>",
      { u"Hello"_s, u"you"_s, u"there"_s },
      {} },
    // A page that names UTF-16 without a byte-order mark is ASCII-compatible bytes: UTF-8.
    { "UTF16CharsetWithoutByteOrderMark",
      "<html><head><meta charset=\"utf-16\"></head><body><p>caf\xC3\xA9</p></body></html>",
      { u"caf\u00E9"_s },
      {} },
};

INSTANTIATE_TEST_SUITE_P(Cases, WebPages, ::testing::ValuesIn(webPageCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CreateDocuments, RefusedFilesLeaveNullEntriesAndAreListed)
{
    save();
    const QUrl first = file(u"one.html"_s, text);
    const QUrl refused = QUrl::fromLocalFile(QDir(folder.path()).filePath(u"missing.html"_s));
    const QUrl third = file(u"three.html"_s, text);

    {
        VKTActionContext context;
        VKTActionResultPtr result;
        const auto action = run({ first, refused, third }, result, context);
        ASSERT_EQ(result->type(), VKTActionResult::Mixed) << result->description().toStdString();
        EXPECT_EQ(result->error().code(), 262);
        EXPECT_TRUE(result->error().localizedDescription().startsWith(
            u"2 document(s) imported.\n\nCould not import document(s):\n\nmissing.html - "_s))
            << result->error().localizedDescription().toStdString();
        EXPECT_EQ(context.undoActionName(), u"Import Document(s)"_s);
        const auto documents = action->documents();
        ASSERT_TRUE(documents);
        ASSERT_EQ(documents->size(), 3);
        EXPECT_TRUE(documents->at(0));
        EXPECT_FALSE(documents->at(1));
        ASSERT_TRUE(documents->at(2));
        EXPECT_EQ(documents->at(2)->numberValue(), documents->at(0)->numberValue() + 1);
    }
    {
        VKTActionContext context;
        VKTActionResultPtr result;
        run({ refused, refused }, result, context);
        ASSERT_EQ(result->type(), VKTActionResult::Failure);
        EXPECT_TRUE(result->error().localizedDescription().startsWith(
            u"Could not import document(s):\n\nmissing.html - "_s));
        EXPECT_TRUE(context.undoActionName().isEmpty());
    }
    // Translations of the two summaries are found under their keys.
    KeyedTranslations translations;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translations));
    const struct
    {
        QList<QUrl> urls;
        QString description;
    } translated[] = {
        { { first, refused }, u"1 importiert:\n\nmissing.html - "_s },
        { { refused }, u"Nichts importiert:\n\nmissing.html - "_s },
    };
    for (const auto &row : translated) {
        VKTActionContext context;
        VKTActionResultPtr result;
        run(row.urls, result, context);
        EXPECT_TRUE(result->error().localizedDescription().startsWith(row.description))
            << result->error().localizedDescription().toStdString();
    }
    QCoreApplication::removeTranslator(&translations);
}

// A plain text is stored as it is, not as HTML: its document is a text document whose table
// holds the text, line breaks and markup characters included.
TEST_F(CreateDocuments, APlainTextFileBecomesATextDocument)
{
    save();
    VKTActionContext context;
    VKTActionResultPtr result;
    const auto action = run({ file(u"Notes.txt"_s,
                                   "Gr\xC3\xBC\xC3\x9F"
                                   "e\nsecond <b>line</b> & more\n") },
                            result, context);
    ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
    VKTDocument *document = action->documents()->first();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->rendererType(), VKTRendererTypeText);
    EXPECT_TRUE(hasMetadatum(document, VKTMediumMetadatumNameTextLookupTable));
    EXPECT_GT(action->documentLengthForMetrics(), 0u);
    const QString content = QString::fromUtf8(*Platform::FileSystem::readFile(
        document->medium()->contentHandle()->mainContent()->currentURL().toLocalFile()));
    EXPECT_TRUE(content.contains(u"Gr\u00FC\u00DFe"_s)) << content.toStdString();
    EXPECT_TRUE(content.contains(u"second &lt;b&gt;line&lt;/b&gt; &amp; more"_s))
        << content.toStdString();
    // The page is the program's own text dialect, which the text editor opens.
    EXPECT_EQ(document->medium()->contentHandle()->mainContent()->type(), UTTypeQHTML2);
}

// A caller that reads a new text's table next may have it kept in the context's cache as it is
// stored: it is then read without its archive (here removed) and is the table the archive holds.
// By default the cache is left alone and the table is read from its archive.
TEST_F(CreateDocuments, ATextsTableIsKeptInTheCacheOnlyWhenAsked)
{
    save();
    for (const bool remembers : { false, true }) {
        SCOPED_TRACE(remembers ? "remembered" : "default");
        const auto action = std::make_shared<VKTCreateDocumentsAction>(
            project,
            QList<QUrl> { file(u"Lines.txt"_s, "First line\n\nthird \xF0\x9F\x98\x80 line\n") },
            false);
        action->setRemembersTextLookupTables(remembers);
        VKTModel::ContextCache &cache = VKTModel::cache(stores.project());
        const qint64 costBefore = cache.totalCost();
        VKTActionContext context;
        VKTActionResultPtr result;
        std::thread worker([&] { result = perform(action, context); });
        worker.join();
        ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
        VKTDocument *document = action->documents()->first();
        ASSERT_TRUE(document);
        const VKTDocumentView::VKTLookupTableRead stored
            = VKTDocumentView::readTextLookupTable(document);
        ASSERT_TRUE(stored.table);
        // The entry costs what a read of the archive would charge.
        EXPECT_EQ(cache.totalCost() - costBefore, remembers ? stored.archiveSize : 0);
        VKTMediumMetadatum *metadatum
            = document->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable);
        ASSERT_TRUE(metadatum && metadatum->contentHandle());
        ASSERT_TRUE(
            QFile::remove(metadatum->contentHandle()->mainContent()->currentURL().toLocalFile()));

        const auto table = VKTDocumentView::textLookupTable(document);
        if (!remembers) {
            EXPECT_FALSE(table);
        } else {
            ASSERT_TRUE(table);
            EXPECT_EQ(table->string(), u"First line\n\nthird \U0001F600 line"_s);
            EXPECT_EQ(archived(std::const_pointer_cast<VKTTextLookupTable>(table)),
                      archived(stored.table));
        }
        context.finishSuccessfully(true);
    }
}

// A long plain text moves the import's progress while its table is made, stage by stage (the
// file's share of the bar, its last third: the user and the library's copy come first), and the
// bar ends full.
TEST_F(CreateDocuments, ALongPlainTextMovesTheProgressAsItIsImported)
{
    save();
    QByteArray lines;
    for (int i = 0; lines.size() < 2'000'000; ++i)
        lines += "Line " + QByteArray::number(i) + ": we met every morning, and talked.\n";
    const QUrl url = file(u"Long.txt"_s, lines);

    VKTProgressMonitor monitor;
    std::mutex mutex;
    QList<double> fractions;
    monitor.addObserver([&](VKTProgressMonitor::Property property) {
        if (property != VKTProgressMonitor::Property::ProgressPercent)
            return;
        const std::lock_guard lock(mutex);
        fractions.append(monitor.progressPercent());
    });
    VKTActionContext context;
    VKTActionResultPtr result;
    const auto action = std::make_shared<VKTCreateDocumentsAction>(project, QList { url }, false);
    std::thread worker(
        [&] { result = LibraryTest::performAction(stores, action, context, monitor); });
    worker.join();
    ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
    // The observers have seen every change once the monitor's queue has run them (the
    // description waits for it).
    EXPECT_FALSE(monitor.description().isEmpty());
    const std::lock_guard lock(mutex);
    QSet<double> whileTheTableIsMade;
    for (double fraction : std::as_const(fractions)) {
        if (fraction > 2.0 / 3 + 1e-9 && fraction < 1 - 1e-9)
            whileTheTableIsMade.insert(fraction);
    }
    EXPECT_GE(whileTheTableIsMade.size(), 2) << QStringList([&] {
                                                    QStringList all;
                                                    for (double fraction : std::as_const(fractions))
                                                        all.append(QString::number(fraction));
                                                    return all;
                                                }())
                                                    .join(u", "_s)
                                                    .toStdString();
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0) << "the bar ends full";
}

// Texts at the edges still become text documents with a lookup table: an empty text, one with
// NUL and other control bytes, and one line longer than a text node.
TEST_F(CreateDocuments, TextsAtTheEdgesBecomeTextDocuments)
{
    const struct
    {
        const char *name;
        const char *fileName;
        QByteArray bytes;
    } cases[] = {
        { "empty", "empty.txt", "" },
        { "control bytes", "binary.txt", QByteArray("a\0b\x01\x1F\x7F\nc\0", 9) },
        { "long line", "long.txt", QByteArray(300000, 'w') + "\nend" },
    };
    save();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VKTActionContext context;
        VKTActionResultPtr result;
        const auto action
            = run({ file(QString::fromLatin1(c.fileName), c.bytes) }, result, context);
        ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
        VKTDocument *document = action->documents()->first();
        ASSERT_TRUE(document);
        EXPECT_EQ(document->rendererType(), VKTRendererTypeText);
        EXPECT_TRUE(hasMetadatum(document, VKTMediumMetadatumNameTextLookupTable));
    }
}

// A word-processor file needs the converter application: the step refuses it and reports its
// conversion summary. With no document made the run fails, still showing the summary, and forms
// no undo step.
TEST_F(CreateDocuments, ARunThatMakesNoDocumentFailsWithTheConversionSummary)
{
    save();
    VKTActionContext context;
    VKTActionResultPtr result;
    const auto action = run({ file(u"Notes.docx"_s, "PK\x03\x04 not really") }, result, context);
    ASSERT_EQ(result->type(), VKTActionResult::Failure) << result->description().toStdString();
    EXPECT_EQ(result->error().code(), 262);
    EXPECT_TRUE(result->error().userInfo().contains(VKTConversionSummaryKey));
    EXPECT_TRUE(context.undoActionName().isEmpty());
}

TEST_F(CreateDocuments, APDFGetsItsTablesAndPageCount)
{
    save();
    VKTActionContext context;
    VKTActionResultPtr result;
    const auto action = run({ pdf(u"Paper.pdf"_s, 12) }, result, context);
    ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
    VKTDocument *document = action->documents()->first();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->rendererType(), VKTRendererTypePDF);
    EXPECT_EQ(action->documentPageCountForMetrics(), 12u);
    EXPECT_EQ(action->metricMeasurements().value(u"PageCount"_s).toLongLong(), 12);
    EXPECT_GT(action->documentLengthForMetrics(), 0u);
    EXPECT_TRUE(hasMetadatum(document, VKTMediumMetadatumNameSearchLookupTable));
    EXPECT_EQ(action->metricProperties().value(u"DocumentExtension"_s).toString(), u"pdf"_s);
    // The PDF table is stored as "PLUT" data (exports hand those bytes to other programs) and
    // the document's presentation reads it back.
    const std::optional<QByteArray> stored
        = document->medium()->dataOfMetadatumWithName(VKTMediumMetadatumNamePDFLookupTable);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->startsWith("PLUT"));
    const auto table = VKTDocumentView::pdfLookupTable(document);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfPages(), 12u);
}

TEST_F(CreateDocuments, PhotosGetTheirGPSPositionWhenItIsWhole)
{
    save();
    using Tags = QList<std::pair<QString, QString>>;
    const QString lat = u"Exif.GPSInfo.GPSLatitude"_s;
    const QString latRef = u"Exif.GPSInfo.GPSLatitudeRef"_s;
    const QString lon = u"Exif.GPSInfo.GPSLongitude"_s;
    const QString lonRef = u"Exif.GPSInfo.GPSLongitudeRef"_s;
    struct Case
    {
        const char *name;
        Tags tags;
        std::optional<std::pair<double, double>> position;
        // A phone's HEIC photo, stored as a JPEG copy without Exif data: the position comes
        // from the file given.
        bool heic = false;
    };
    const Case cases[] = {
        { "NorthEast",
          { { lat, u"48/1 12/1 0/1"_s },
            { latRef, u"N"_s },
            { lon, u"16/1 24/1 0/1"_s },
            { lonRef, u"E"_s } },
          std::pair(48.2, 16.4) },
        { "SouthEast",
          { { lat, u"33/1 54/1 0/1"_s },
            { latRef, u"S"_s },
            { lon, u"151/1 12/1 0/1"_s },
            { lonRef, u"E"_s } },
          std::pair(-33.9, 151.2) },
        { "NorthWest",
          { { lat, u"40/1 42/1 0/1"_s },
            { latRef, u"N"_s },
            { lon, u"74/1 0/1 0/1"_s },
            { lonRef, u"W"_s } },
          std::pair(40.7, -74.0) },
        { "ReferencesInLowerCase",
          { { lat, u"33/1 54/1 0/1"_s },
            { latRef, u"s"_s },
            { lon, u"74/1 0/1 0/1"_s },
            { lonRef, u"w"_s } },
          std::pair(-33.9, -74.0) },
        // Unsigned rationals with numerators and denominators from 2^31 on.
        { "LargeRationals",
          { { lat, u"4012345678/100000000 0/1 0/1"_s },
            { latRef, u"N"_s },
            { lon, u"3024000000/20000000 0/1 0/1"_s },
            { lonRef, u"E"_s } },
          std::pair(40.12345678, 151.2) },
        { "LatitudeBeyondThePole",
          { { lat, u"90/1 0/1 1/1"_s }, { latRef, u"N"_s }, { lon, u"16/1 0/1 0/1"_s } },
          std::nullopt },
        { "LongitudeBeyondTheDateLine",
          { { lat, u"48/1 0/1 0/1"_s }, { lon, u"180/1 30/1 0/1"_s }, { lonRef, u"W"_s } },
          std::nullopt },
        { "ZeroDenominator",
          { { lat, u"48/0 0/1 0/1"_s }, { lon, u"16/1 0/1 0/1"_s } },
          std::nullopt },
        { "LatitudeOnly", { { lat, u"48/1 0/1 0/1"_s }, { latRef, u"N"_s } }, std::nullopt },
        { "NoPosition", { { u"Exif.Image.Make"_s, u"Camera"_s } }, std::nullopt },
        { "HEICPhoto",
          { { lat, u"33/1 54/1 0/1"_s },
            { latRef, u"S"_s },
            { lon, u"151/1 12/1 0/1"_s },
            { lonRef, u"E"_s } },
          std::pair(-33.9, 151.2),
          true },
    };
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const QString path
            = QDir(folder.path())
                  .filePath(QString::fromLatin1(row.name) + (row.heic ? u".heic"_s : u".jpg"_s));
        ASSERT_EQ(row.heic ? TavrelTest::writeHEICFile(picture, path, row.tags)
                           : TavrelTest::writeJPEGWithExif(path, row.tags),
                  QString());
        VKTActionContext context;
        VKTActionResultPtr result;
        const auto action = run({ QUrl::fromLocalFile(path) }, result, context);
        ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
        VKTDocument *photo = action->documents()->first();
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->rendererType(), VKTRendererTypeImage);
        if (row.position) {
            EXPECT_NEAR(photo->latitudeValue(), row.position->first, 1e-9);
            EXPECT_NEAR(photo->longitudeValue(), row.position->second, 1e-9);
        } else {
            EXPECT_TRUE(photo->latitude().isNull());
            EXPECT_TRUE(photo->longitude().isNull());
        }
        save();
    }
}

TEST_F(CreateDocuments, MoviesAreVideoOnlyWithAVideoTrack)
{
    save();
    TavrelTest::AudioTrackSpec sound;
    sound.sampleRate = 8000;
    sound.seconds = 90.7;
    TavrelTest::VideoTrackSpec picture;
    picture.seconds = 1.0;
    struct Case
    {
        const char *name;
        QList<TavrelTest::VideoTrackSpec> video;
        QString rendererType;
        quint64 seconds;
    };
    const Case cases[] = {
        { "sound only", {}, VKTRendererTypeAudio, 90 },
        { "with pictures", { picture }, VKTRendererTypeVideo, 90 },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const QString path
            = QDir(folder.path())
                  .filePath(QString::fromLatin1(row.name).replace(u' ', u'-') + u".mov"_s);
        ASSERT_EQ(TavrelTest::writeMediaFile(path, row.video, { sound }), QString());
        VKTActionContext context;
        VKTActionResultPtr result;
        const auto action = run({ QUrl::fromLocalFile(path) }, result, context);
        ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
        ASSERT_TRUE(action->documents()->first());
        EXPECT_EQ(action->documents()->first()->rendererType(), row.rendererType);
        EXPECT_EQ(action->documentLengthForMetrics(), row.seconds);
        save();
    }
}

TEST_F(CreateDocuments, NoFilesFailsWith516)
{
    VKTActionContext context;
    VKTActionResultPtr result;
    run({}, result, context);
    ASSERT_EQ(result->type(), VKTActionResult::Failure);
    EXPECT_EQ(result->error().code(), 516);
    EXPECT_EQ(result->error().localizedDescription(), u"No files given. (Error code: 516)"_s);
}

} // namespace
