// Files imported as content handles: the checks of PDF, image, audio and video files (a file
// the program could not show is refused, the rest stored as they are), the two conversions (HEIC
// into JPEG, HEVC into MPEG-4, never left in a temporary folder), the files this system refuses
// (no converter; unknown types), the outcome list and the result of a run with failed files, the
// refused linked file that ends the run, reuse of handles, cancelling, and the files that must
// not be read or stored as they are: a pipe, and a file that changes while it is imported; HTML
// pages, stored converted into the program's own text.

#include "Library/VKTCreateContentHandlesAction.h"

#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/NSData+VKTHash.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverter.h"
#include "Conversion/VKTConverterPasswordPrompting.h"
#include "Conversion/VKTRTFConverter.h"
#include "Library/VKTGarbageCollectionAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Media/MediaPreparation.h"
#include "Platform/PDF/PDFDocument.h"
#include "Shell/VKTConstants.h"

#include "TestSupport/ImageFixtures.h"
#include "TestSupport/MediaFixtures.h"
#include "TestSupport/OfficeFixtures.h"
#include "TestSupport/PDFFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// Cancels itself at the first progress report of a nested task (a transcoding).
class CancellingMonitor : public VKTProgressMonitor
{
public:
    void beginTask(quint64 units) override
    {
        // Counts the tasks that are open. The outermost one makes it 1, so anything above 1 is a
        // task begun inside another.
        ++m_depth;
        VKTProgressMonitor::beginTask(units);
    }
    void endTask() override
    {
        --m_depth;
        VKTProgressMonitor::endTask();
    }
    void updateTask(quint64 units) override
    {
        // The report is passed on before the flag is set, so the cancelling meets work that is
        // already under way. Reports at depth 1 never cancel.
        VKTProgressMonitor::updateTask(units);
        if (m_depth > 1)
            setCancelled(true);
    }

private:
    int m_depth = 0;
};

// Runs imports into a library store of its own. Source files are written to one temporary folder
// while TMPDIR points to another, so a test can tell apart what reached the library, what happened
// to the sources and what was left behind. The runs of one test share one action context. The
// members are public because the case tables call the helpers from plain lambdas.
class ContentHandles : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Kept before anything can fail: TearDown() runs after a failed SetUp() too.
        m_oldTemporary = qgetenv("TMPDIR");
        // Checked before the environment is touched, so a failure here leaves TMPDIR as it was.
        ASSERT_TRUE(outside.isValid());
        ASSERT_TRUE(temporary.isValid());
        // From here on, code that asks the environment for its temporary folder works in this one.
        // The stores and both folders were made earlier, as members, and so lie under the old one.
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        // The shared pointer has no control block and never deletes: the stores own the context,
        // and a second owner would free it twice.
        actionContext.setLibraryContext(
            std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(), library()));
    }
    void TearDown() override
    {
        // A null value means the variable was not set at all, which differs from being set to
        // nothing. Unsetting it restores that state for the tests that follow.
        if (m_oldTemporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemporary);
    }

    VKTManagedObjectContext *library() const { return stores.library(); }
    QStringList contentFiles() const
    {
        // Hidden files are listed too, so a leftover whose name begins with a dot is noticed.
        // Sorting by name lets two listings be compared.
        return QDir(stores.contentsPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList temporaryItems() const
    {
        // Folders count as well as files, so an abandoned working folder is also found.
        return QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    QString writeOutside(const QString &name, const QByteArray &bytes) const
    {
        const QString path = outside.filePath(name);
        // A failed write marks the test as failed but does not stop it; the path is returned
        // either way. Writing a name again replaces the earlier file.
        EXPECT_TRUE(FS::writeDataAtomically(bytes, path));
        return path;
    }
    QString writeImage(const QString &name) const
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = outside.filePath(name);
        // The image format follows from the extension of the name.
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QString writeMedia(const QString &name, const QList<TavrelTest::VideoTrackSpec> &video,
                       const QList<TavrelTest::AudioTrackSpec> &audio) const
    {
        const QString path = outside.filePath(name);
        // An empty list leaves that kind of track out. The writer answers with a reason, which is
        // empty when the file was written.
        const QString failure = TavrelTest::writeMediaFile(path, video, audio);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        return path;
    }
    // Bytes of no known type (no text, no signature).
    static QByteArray binaryBytes() { return QByteArray("\x00\x9f\x01\xfe\x00\x00\x13", 7); }
    static TavrelTest::AudioTrackSpec aacAudio()
    {
        TavrelTest::AudioTrackSpec audio;
        audio.encoder = u"aac"_s;
        return audio;
    }
    QString writeHEVC(const QString &name) const
    {
        // One second of video with an audio track. Writing it needs the libx265 encoder, so
        // callers ask for that first and skip the test without it.
        TavrelTest::VideoTrackSpec video;
        video.encoder = u"libx265"_s;
        video.codecTag = u"hvc1"_s;
        video.seconds = 1.0;
        return writeMedia(name, { video }, { aacAudio() });
    }
    static QString pdfBytesPath(const QTemporaryDir &dir)
    {
        const QString path = dir.filePath(u"report.pdf"_s);
        EXPECT_TRUE(FS::writeDataAtomically(
            TavrelTest::pdfFixture({ TavrelTest::PDFFixturePage {} }), path));
        return path;
    }

    // Performs \a action on a thread of its own, as the pipeline does.
    VKTActionResultPtr perform(const VKTActionPtr &action, VKTProgressMonitor *given = nullptr,
                               bool cancelled = false)
    {
        VKTActionResultPtr result;
        // The lambda captures local variables by reference, which is sound because the thread is
        // joined before they go. The join also means that a caller sees a finished run.
        std::thread worker([&] {
            VKTProgressMonitor own;
            VKTProgressMonitor &monitor = given ? *given : own;
            // Applies to a monitor passed in as well: its flag is set to the given value before
            // the run, so an earlier cancelling does not carry over.
            monitor.setCancelled(cancelled);
            monitor.performBlock([&] { result = actionContext.performAction(action); });
        });
        worker.join();
        return result;
    }
    std::shared_ptr<VKTCreateContentHandlesAction>
    importing(const QStringList &paths, bool linked = false, bool skipChecks = false)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        // The action is returned without being run, because tests ask it for its handles after
        // performing it.
        return std::make_shared<VKTCreateContentHandlesAction>(urls, linked, skipChecks);
    }
    // The one handle of a run of one file; fails the test when there is none.
    VKTContentHandle *importOne(const QString &path, bool linked = false, bool skipChecks = false)
    {
        auto action = importing({ path }, linked, skipChecks);
        const VKTActionResultPtr result = perform(action);
        EXPECT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        const auto handles = action->contentHandles();
        // The list itself may be absent, as after a cancelled run, so it is tested before its
        // size. A null handle in the list also comes back as null, and callers assert on that.
        return handles && handles->size() == 1 ? handles->first() : nullptr;
    }
    // The first detailed error of a run of one failed file.
    Platform::Error failureOfOne(const QString &path, bool skipChecks = false)
    {
        auto action = importing({ path }, false, skipChecks);
        const VKTActionResultPtr result = perform(action);
        EXPECT_TRUE(result->isFailure());
        // A failed file keeps its place in the list as a null entry, so handles and paths stay in
        // step.
        EXPECT_EQ(action->contentHandles(), QList<VKTContentHandle *> { nullptr });
        // The error of the run as a whole is general; the reason for the single file is in the
        // list under this key. Without such a list a null error is returned, which fails the
        // caller's check of the code.
        const QVariantList detailed
            = result->error().userInfo().value(VKTDetailedErrorsKey).toList();
        return detailed.isEmpty() ? Platform::Error() : detailed.first().value<Platform::Error>();
    }

    ModelKitTest::ModelStores stores;
    QTemporaryDir outside;
    QTemporaryDir temporary;
    VKTActionContext actionContext;

private:
    QByteArray m_oldTemporary;
};

// --- What is stored as it is ---

struct StoredCase
{
    const char *name;
    // Writes the source file when the test runs, because the fixture and its folder do not exist
    // yet when the table is built.
    std::function<QString(const ContentHandles &)> write;
    const char *extension;
};

class StoredAsItIs : public ContentHandles, public ::testing::WithParamInterface<StoredCase>
{
};

TEST_P(StoredAsItIs, KeepsTheFileAndItsOrigin)
{
    const QString path = GetParam().write(*this);
    // Read before the import, so the stored copy is compared with the source as it was then. An
    // unreadable source gives an empty array.
    const QByteArray bytes = FS::readFile(path).value_or(QByteArray());

    VKTContentHandle *handle = importOne(path);

    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->originalPath(), path);
    EXPECT_EQ(handle->originalSizeValue(), quint64(bytes.size()));
    EXPECT_EQ(handle->originalHash(), VKTHash::MD5HashData(bytes));
    EXPECT_FALSE(handle->convertedValue());
    // The flag is also true for a file that was not converted at all, so it cannot be used to tell
    // whether a conversion took place.
    EXPECT_TRUE(handle->conversionIsTransparentValue());
    EXPECT_TRUE(handle->converterIdentifier().isNull());
    EXPECT_EQ(handle->mainContent()->extension(), QString::fromLatin1(GetParam().extension));
    EXPECT_EQ(FS::readFile(handle->mainContent()->currentURL().toLocalFile()), bytes);
    // Importing copies the file and must not move it away.
    EXPECT_TRUE(FS::exists(path));
    EXPECT_EQ(actionContext.undoActionName(), u"Add Files to Library"_s);
}

// Must stay above htmlCases. Both are initialised at start-up in the order of their definition in
// this file, and that table copies these bytes.
const QByteArray xhtml = "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                         "<body><p>Text</p></body></html>";

// One row for each kind of file that is kept byte for byte. The last column is the extension
// expected on the stored content, which here equals that of the source.
const StoredCase storedCases[] = {
    { "PDF",
      [](const ContentHandles &t) {
          return t.writeOutside(u"report.pdf"_s,
                                TavrelTest::pdfFixture({ TavrelTest::PDFFixturePage {} }));
      },
      "pdf" },
    { "Image", [](const ContentHandles &t) { return t.writeImage(u"photo.png"_s); }, "png" },
    // 42 megapixels: more than Qt's default allocation limit of an image reader, which a
    // document's image pages are not read with.
    { "LargePhoto",
      [](const ContentHandles &t) {
          QImage image(7000, 6000, QImage::Format_RGB888);
          image.fill(Qt::darkCyan);
          const QString path = t.outside.filePath(u"large.jpg"_s);
          EXPECT_TRUE(image.save(path));
          return path;
      },
      "jpg" },
    { "Audio",
      [](const ContentHandles &t) {
          return t.writeMedia(u"interview.wav"_s, {}, { TavrelTest::AudioTrackSpec() });
      },
      "wav" },
    { "Video",
      [](const ContentHandles &t) {
          return t.writeMedia(u"clip.mp4"_s, { TavrelTest::VideoTrackSpec() }, {});
      },
      "mp4" },
};

INSTANTIATE_TEST_SUITE_P(Cases, StoredAsItIs, ::testing::ValuesIn(storedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- HTML pages, stored in the program's own dialect ---

// Stands in for the rich-text converter: marks what it converted, or refuses every text.
class MarkingConverter : public VKTQHTML2Converting
{
public:
    // The outcome is fixed when the converter is made, so a factory decides for a whole test
    // whether texts are accepted or refused.
    explicit MarkingConverter(bool valid)
        : m_valid(valid)
    { }
    QString QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                         bool *contentsAreEqual, quint64,
                                         Platform::Error *) override
    {
        *isValid = m_valid;
        *contentsAreEqual = true;
        // The marker is added even when the text is reported as not valid, so the returned string
        // is never the plain input. In the accepting case it proves that the stored text came
        // through the converter.
        return u"<!-- converted -->"_s + string;
    }

private:
    bool m_valid;
};

struct HTMLCase
{
    const char *name;
    const char *fileName;
    // The file as written to disk, in whatever encoding the page uses.
    QByteArray bytes;
    // The text the converter is given: the page decoded, without its byte-order mark.
    QString page;
};

class HTMLPages : public ContentHandles, public ::testing::WithParamInterface<HTMLCase>
{
protected:
    void TearDown() override
    {
        // The factory is set for the whole process, not for this fixture. Left in place it would
        // hand the marking converter to later tests.
        VKTProjectAction::setQHTML2ConverterFactory(nullptr);
        ContentHandles::TearDown();
    }
};

// A page stored as it was has elements without the ids that text positions refer to: no document
// could be made of it. It is stored converted, typed as the program's own text, and the original
// is the file as it was.
TEST_P(HTMLPages, AreStoredConvertedWithTheirOrigin)
{
    // Each request for a converter gets a new one that accepts its text.
    VKTProjectAction::setQHTML2ConverterFactory(
        [] { return std::make_unique<MarkingConverter>(true); });
    const QString path = writeOutside(QString::fromLatin1(GetParam().fileName), GetParam().bytes);

    VKTContentHandle *handle = importOne(path);

    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->originalPath(), path);
    // The hash is taken from the file as it was, not from the converted text, because it describes
    // the origin.
    EXPECT_EQ(handle->originalHash(), VKTHash::MD5HashData(GetParam().bytes));
    EXPECT_TRUE(handle->convertedValue());
    EXPECT_EQ(handle->mainContent()->type(), UTTypeQHTML2);
    EXPECT_EQ(handle->mainContent()->extension(), u"html"_s);
    // The stored text is UTF-8 whatever the page used. For the Latin-1 case the byte E9 of "café"
    // is decoded to one character and stored as the two bytes C3 A9.
    EXPECT_EQ(FS::readFile(handle->mainContent()->currentURL().toLocalFile()),
              (u"<!-- converted -->"_s + GetParam().page).toUtf8());
    EXPECT_TRUE(FS::exists(path));
}

// A page the converter cannot turn into valid text is refused, not stored as it is.
TEST_P(HTMLPages, AreRefusedWhenTheyDoNotConvert)
{
    VKTProjectAction::setQHTML2ConverterFactory(
        [] { return std::make_unique<MarkingConverter>(false); });
    const QString path = writeOutside(QString::fromLatin1(GetParam().fileName), GetParam().bytes);

    const Platform::Error error = failureOfOne(path);

    // The file fails with 262, unlike the 142 of a PDF, image or media file that its own check
    // refuses.
    EXPECT_EQ(error.code(), 262);
    EXPECT_EQ(error.localizedDescription(),
              u"Document could not be converted for import. (Error code: 262)"_s);
}

// A refused page takes nothing else of the run with it: the files beside it are stored, and the
// run is mixed with the page's error.
TEST_F(ContentHandles, ARefusedPageLeavesTheOtherFilesOfTheRun)
{
    VKTProjectAction::setQHTML2ConverterFactory(
        [] { return std::make_unique<MarkingConverter>(false); });
    // The refused page stands between two good files, so the test shows both that the run goes on
    // after it and that the handles keep their positions.
    const QString before = writeOutside(u"a.txt"_s, "first");
    const QString page = writeOutside(u"b.html"_s, "<html><body><p>Text</p></body></html>");
    const QString after = writeImage(u"c.png"_s);
    auto action = importing({ before, page, after });

    const VKTActionResultPtr result = perform(action);
    // This fixture does not reset the factory itself, so it is done here, before the first
    // assertion that could leave the test early.
    VKTProjectAction::setQHTML2ConverterFactory(nullptr);

    ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();
    const QVariantList detailed = result->error().userInfo().value(VKTDetailedErrorsKey).toList();
    ASSERT_EQ(detailed.size(), 1);
    EXPECT_EQ(detailed.first().value<Platform::Error>().code(), 262);
    const auto handles = action->contentHandles();
    ASSERT_TRUE(handles);
    ASSERT_EQ(handles->size(), 3);
    EXPECT_TRUE(handles->at(0));
    EXPECT_FALSE(handles->at(1));
    EXPECT_TRUE(handles->at(2));
    // The text and the image are there; the refused page has left no file.
    EXPECT_EQ(contentFiles().size(), 2);
}

// Each row goes through both tests above, once with a converter that accepts and once with one
// that refuses. Rows may share a file name, since each test has folders of its own.
const HTMLCase htmlCases[] = {
    { "HTML", "page.html", "<html><body><p>Text</p></body></html>",
      u"<html><body><p>Text</p></body></html>"_s },
    { "UpperCaseHTM", "PAGE.HTM", "<HTML><BODY><P>Text</P></BODY></HTML>",
      u"<HTML><BODY><P>Text</P></BODY></HTML>"_s },
    { "XHTML", "page.xhtml", xhtml, QString::fromUtf8(xhtml) },
    // Without an extension the bytes tell: a byte-order mark and upper-case tags are still HTML.
    { "HTMLWithoutExtension", "page",
      "\xEF\xBB\xBF<!DOCTYPE HTML><HTML><BODY><P>Text</P></BODY></HTML>",
      u"<!DOCTYPE HTML><HTML><BODY><P>Text</P></BODY></HTML>"_s },
    { "XHTMLWithoutExtension", "page", xhtml, QString::fromUtf8(xhtml) },
    // The page's own character set, not UTF-8.
    { "Latin1Charset", "latin.html",
      "<html><head><meta charset=\"iso-8859-1\"></head><body><p>caf\xE9</p></body></html>",
      u"<html><head><meta charset=\"iso-8859-1\"></head><body><p>caf\u00E9</p></body></html>"_s },
};

INSTANTIATE_TEST_SUITE_P(Cases, HTMLPages, ::testing::ValuesIn(htmlCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A text that is not HTML is stored as the HTML of its lines, a converted copy: its line breaks
// and the characters HTML would read as markup stay text. The original is the file as it was.
TEST_F(ContentHandles, APlainTextIsStoredAsTheHTMLOfItsLines)
{
    // Contains the characters that HTML would take for markup, and two lines, so escaping and line
    // breaks are checked together.
    const QByteArray bytes = "Field <notes> & more\nsecond line\n";
    const QString path = writeOutside(u"notes.txt"_s, bytes);

    VKTContentHandle *handle = importOne(path);

    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->originalPath(), path);
    EXPECT_EQ(handle->originalHash(), VKTHash::MD5HashData(bytes));
    EXPECT_TRUE(handle->convertedValue());
    // Converted and transparent at once: the copy differs from the file, yet the conversion counts
    // as transparent.
    EXPECT_TRUE(handle->conversionIsTransparentValue());
    EXPECT_EQ(handle->mainContent()->extension(), u"html"_s);
    const QString html = QString::fromUtf8(
        FS::readFile(handle->mainContent()->currentURL().toLocalFile()).value_or(QByteArray()));
    // The span closes before the break, so the escaped characters and the end of the line are
    // proved by one match.
    EXPECT_TRUE(html.contains(u"Field &lt;notes&gt; &amp; more</span><br"_s)) << html.toStdString();
    EXPECT_TRUE(html.contains(u">second line</span>"_s)) << html.toStdString();
    EXPECT_TRUE(FS::exists(path));
}

// How the bytes of a text that is not HTML are read: by a byte-order mark, else as UTF-8 when
// they are valid UTF-8, else as Latin-1; every line ending ends a line.
struct PlainTextCase
{
    const char *name;
    const char *fileName;
    // May contain zero bytes, so the rows with UTF-16 text give the length explicitly; taken as a
    // C string the text would end at the first zero.
    QByteArray bytes;
    // The body of the stored HTML, from its first span on.
    QString body;
};

class PlainTextDecoding : public ContentHandles, public ::testing::WithParamInterface<PlainTextCase>
{
};

TEST_P(PlainTextDecoding, StoresTheLinesOfTheDecodedText)
{
    const PlainTextCase &c = GetParam();
    const QString path = writeOutside(QString::fromLatin1(c.fileName), c.bytes);

    VKTContentHandle *handle = importOne(path);

    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->convertedValue());
    // The size recorded is that of the source file, not that of the longer page made from it.
    EXPECT_EQ(handle->originalSizeValue(), quint64(c.bytes.size()));
    const QString html = QString::fromUtf8(
        FS::readFile(handle->mainContent()->currentURL().toLocalFile()).value_or(QByteArray()));
    // What comes before the first paragraph is left out of the comparison. The search gives -1
    // when there is no such paragraph, and the assertion stops the test before that is used as a
    // position.
    const qsizetype body = html.indexOf(u"<p id=\"1\">"_s);
    ASSERT_GE(body, 0) << html.toStdString();
    EXPECT_EQ(html.mid(body), c.body);
}

// Ids run through paragraph, spans and breaks in order. In "a;b\r\nc;d\re\n\nf" the CR LF is one
// break (3), the lone CR another (5), and the two LF are breaks 7 and 9 with the empty span 8
// between them. Some literals are split before an "e" because a hex escape takes in all hex digits
// that follow: "\x9F" and "e" written together would be one number.
const PlainTextCase plainTextCases[] = {
    { "Empty", "empty.txt", "", u"<p id=\"1\"></p></body></html>"_s },
    { "UTF8WithMark", "mark.txt",
      "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
      "e",
      u"<p id=\"1\"><span id=\"2\">Gr\u00FC\u00DFe</span></p></body></html>"_s },
    { "UTF16LittleEndian", "wide.txt",
      QByteArray("\xFF\xFE"
                 "a\0<\0\n\0\xFC\0",
                 10),
      u"<p id=\"1\"><span id=\"2\">a&lt;</span><br id=\"3\"/><span id=\"4\">\u00FC</span>"
      "</p></body></html>"_s },
    { "UTF16BigEndian", "wide.txt", QByteArray("\xFE\xFF\0a\0&", 6),
      u"<p id=\"1\"><span id=\"2\">a&amp;</span></p></body></html>"_s },
    { "Latin1", "latin.txt",
      "Gr\xFC\xDF"
      "e",
      u"<p id=\"1\"><span id=\"2\">Gr\u00FC\u00DFe</span></p></body></html>"_s },
    { "LineEndings", "lines.csv", "a;b\r\nc;d\re\n\nf",
      u"<p id=\"1\"><span id=\"2\">a;b</span><br id=\"3\"/><span id=\"4\">c;d</span>"
      "<br id=\"5\"/><span id=\"6\">e</span><br id=\"7\"/><span id=\"8\"></span>"
      "<br id=\"9\"/><span id=\"10\">f</span></p></body></html>"_s },
    { "MarkupInText", "notes.txt", "Some <b>bold</b> & \"quoted\" 'text'",
      u"<p id=\"1\"><span id=\"2\">Some &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot; "
      "&apos;text&apos;</span></p></body></html>"_s },
};

INSTANTIATE_TEST_SUITE_P(Cases, PlainTextDecoding, ::testing::ValuesIn(plainTextCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The page of a plain text is written a small buffer at a time: whatever the buffer size, the
// page is the one the whole text gives, also where a buffer ends inside a CR LF, inside a
// character of several bytes or of two UTF-16 units, or before the byte that shows the text is
// not UTF-8.
TEST(PlainTextPage, IsTheSameWhereverTheBuffersEnd)
{
    // Each row holds the bytes of a file and the text they stand for. In "NotUTF8AtTheEnd" C3 BC
    // is valid UTF-8 on its own, but the final FC is not, so the whole text must be read as
    // Latin-1 and C3 BC become two characters, even if they were read long before the FC.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        { "Empty", "", u""_s },
        { "LineEndings", "a\r\nb\rc\n\nd\r\n", u"a\r\nb\rc\n\nd\r\n"_s },
        { "Markup", "x<y & 'z' \"w\">", u"x<y & 'z' \"w\">"_s },
        { "UTF8",
          "Gr\xC3\xBC\xC3\x9F"
          "e \xF0\x9F\x98\x80!",
          u"Gr\u00FC\u00DFe \U0001F600!"_s },
        { "UTF8WithMark", "\xEF\xBB\xBFok", u"ok"_s },
        { "NotUTF8AtTheEnd", "abc \xC3\xBC def \xFC", u"abc \u00C3\u00BC def \u00FC"_s },
        { "UTF16WithAPair",
          QByteArray("\xFF\xFE"
                     "a\0\x3D\xD8\x00\xDE\n\0b\0",
                     12),
          u"a\U0001F600\nb"_s },
        { "NextLineCharacters",
          "a\xC2\x85\xC2\x85\nb\xC2\x85"
          "c\xC2\x85",
          u"a\u0085\u0085\nb\u0085c\u0085"_s },
        { "Separators",
          "a\xE2\x80\xA8"
          "b\xE2\x80\xA9",
          u"a\u2028b\u2029"_s },
        { "Zeros", QByteArray("a\0\0\0b", 5), QStringView(u"a\0\0\0b", 5).toString() },
    };
    QTemporaryDir folder;
    // Numbers sources and pages together, so that no file name is used twice and no page can be
    // mistaken for that of an earlier run.
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The reference comes from the function that takes the whole text at once, so the two ways
        // of making a page are held to the same result.
        const QString expected = VKTGarbageCollectionAction::QHTML2StringFromPlainText(c.text);
        const QString source = folder.filePath(u"text-%1.txt"_s.arg(run++));
        QFile file(source);
        // The count of bytes written is compared as well, since a short write would test a
        // different text.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
        // Closed before the conversion, so that nothing is still waiting in the write buffer when
        // the file is read.
        file.close();
        // A buffer of 1 parts every character of several bytes. A buffer of 2 ends inside the CR
        // LF of "a\r\nb", and 3 and 5 move the cuts elsewhere. 4096 is longer than any text here,
        // which gives the undivided case.
        for (const qsizetype buffer : { 1, 2, 3, 5, 4096 }) {
            SCOPED_TRACE(buffer);
            const QString output = folder.filePath(u"page-%1.html"_s.arg(run++));
            Platform::Error error;
            ASSERT_TRUE(VKTCreateContentHandlesAction::writePageOfPlainTextFile(source, output,
                                                                                buffer, &error))
                << error.debugDescription().toStdString();
            EXPECT_EQ(QString::fromUtf8(FS::readFile(output).value_or(QByteArray())), expected);
        }
    }
    // A file that cannot be read leaves no page behind.
    const QString output = folder.filePath(u"missing.html"_s);
    Platform::Error error;
    // The source does not exist. The call must report that and must not leave an empty or
    // half-written page at the output path.
    EXPECT_FALSE(VKTCreateContentHandlesAction::writePageOfPlainTextFile(
        folder.filePath(u"missing.txt"_s), output, 16, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(FS::exists(output));
}

// A large text is converted in the memory of its buffer, not of its size, and the zeros of a
// text with holes stay holes in its page.
TEST(PlainTextPage, ALargeTextWithHolesTakesTheMemoryOfItsBuffer)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(u"Large.txt"_s);
    // 128 MiB, twice the growth in memory that is allowed below, so holding even one copy of the
    // text would be noticed.
    constexpr qint64 size = qint64(128) << 20;
    {
        QFile file(source);
        // Writes 6 bytes, extends the file to its full size without writing the middle, and puts
        // the 4 bytes of "end\n" at the very end. The size is therefore still exactly the
        // constant, and the middle reads as zeros.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("start\n") > 0
                    && file.resize(size) && file.seek(size - 4) && file.write("end\n") > 0);
    }
    struct stat sourceStatus = {};
    // Kept for later: its block count tells whether this file system really stored the middle as a
    // hole.
    ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &sourceStatus), 0);
    const auto peakMiB = [] {
        struct rusage usage = {};
        ::getrusage(RUSAGE_SELF, &usage);
        // Linux gives the peak in KiB, so dividing by 1024 makes it MiB. The value is the highest
        // the process ever reached and never falls.
        return usage.ru_maxrss / 1024;
    };
    // Taken right before the conversion. Because a peak cannot fall, the difference afterwards is
    // growth beyond what earlier tests had already used.
    const long before = peakMiB();
    const QString output = folder.filePath(u"Large.html"_s);
    Platform::Error error;
    ASSERT_TRUE(
        VKTCreateContentHandlesAction::writePageOfPlainTextFile(source, output, 64 << 10, &error))
        << error.debugDescription().toStdString();
    // The text whole, as UTF-16 and again as its page, would take several times its size. The
    // address sanitizer keeps freed blocks aside for a while, so its peak says nothing here.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peakMiB() - before, 64);
#else
    Q_UNUSED(before);
#endif
    struct stat status = {};
    ASSERT_EQ(::stat(QFile::encodeName(output).constData(), &status), 0);
    const QString header = VKTGarbageCollectionAction::QHTML2StringFromPlainText(QString());
    // The page of an empty text supplies the frame. Two spans of 13 bytes to open and 7 to close
    // and one break of 12 add 52 bytes, and the two line feeds of the text are not written, which
    // leaves 50. Each zero of the text is one byte in the page.
    EXPECT_EQ(qint64(status.st_size), header.toUtf8().size() + size + 50);
    // A file system that keeps holes keeps them in the page too.
    if (qint64(sourceStatus.st_blocks) * 512 < size / 2) {
        // Block counts are in units of 512 bytes. The page may take up to an eighth of the text's
        // size on disk, which is 16 MiB.
        EXPECT_LT(qint64(status.st_blocks) * 512, size / 8);
    }
    QFile page(output);
    // The last 60 bytes are enough for the closing tags and the last word, so the page need not be
    // read whole.
    ASSERT_TRUE(page.open(QIODevice::ReadOnly) && page.seek(status.st_size - 60));
    EXPECT_TRUE(page.readAll().endsWith("end</span></p></body></html>"));
}

// --- What the checks refuse ---

struct RefusedCase
{
    const char *name;
    const char *fileName;
    QByteArray bytes;
    // The code and the text below it belong to the error of the single file, not to that of the
    // run.
    qint64 code;
    const char *description;
};

class RefusedByTheCheck : public ContentHandles, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedByTheCheck, FailsTheFileWithTheMessageAndStoresNothing)
{
    const RefusedCase &c = GetParam();
    const QString path = writeOutside(QString::fromLatin1(c.fileName), c.bytes);

    const Platform::Error error = failureOfOne(path);

    EXPECT_EQ(error.domain(), VKTErrorDomain);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.localizedDescription(), QString::fromUtf8(c.description));
    // The error names the file it is about, which a user needs when many files are imported at
    // once.
    EXPECT_EQ(error.userInfo().value(Platform::URLErrorKey).toUrl(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(contentFiles().isEmpty());
}

// The files look right from the outside and fail only when their contents are used: a PDF header
// with no complete document behind it, the PNG signature without an image, and a media file name
// over one repeated byte. Code 142 is common to the three, so the text tells which check refused.
const RefusedCase refusedCases[] = {
    { "DamagedPDF", "report.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >>\n", 142,
      "PDF can not be displayed." },
    { "UndecodableImage", "photo.png", "\x89PNG\r\n\x1a\n but nothing else", 142,
      "Image can not be displayed." },
    { "MediaOfGarbage", "clip.mp4", QByteArray(4096, '\x5a'), 142, "Media is not playable." },
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedByTheCheck, ::testing::ValuesIn(refusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ContentHandles, SkippingChecksTakesAnUndecodableImage)
{
    const QString path = writeOutside(u"photo.png"_s, "\x89PNG\r\n\x1a\n but nothing else");
    // The second argument leaves the file unlinked, the third skips the checks. The same bytes are
    // refused in the table above.
    VKTContentHandle *handle = importOne(path, false, true);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->mainContent()->extension(), u"png"_s);
}

TEST_F(ContentHandles, ACutVideoIsRefused)
{
    TavrelTest::VideoTrackSpec video;
    video.seconds = 3;
    const QString whole = writeMedia(u"whole.mp4"_s, { video }, {});
    const QString cut = outside.filePath(u"cut.mp4"_s);
    // The cut copy keeps the extension and the beginning of a real video, so its name gives
    // nothing away and its contents must be tested.
    ASSERT_TRUE(TavrelTest::writeTruncatedCopy(whole, cut, 0.4));

    const Platform::Error error = failureOfOne(cut);

    EXPECT_EQ(error.code(), 142);
    EXPECT_EQ(error.localizedDescription(), u"Media is not playable."_s);
}

TEST_F(ContentHandles, TheSampleTestReadsTheAudioTrackElseTheVideoTrack)
{
    // Three files for the three outcomes: both tracks, where audio is preferred; video alone,
    // which is the fallback; and bytes that are no media at all.
    const QString both = writeMedia(u"both.mov"_s, { TavrelTest::VideoTrackSpec() },
                                    { TavrelTest::AudioTrackSpec() });
    const QString silent = writeMedia(u"silent.mov"_s, { TavrelTest::VideoTrackSpec() }, {});
    const QString garbage = writeOutside(u"garbage.mov"_s, QByteArray(2048, '\x01'));

    const auto withBoth = Platform::MediaPreparation::testSamples(both);
    const auto withVideo = Platform::MediaPreparation::testSamples(silent);
    const auto withNothing = Platform::MediaPreparation::testSamples(garbage);

    EXPECT_EQ(withBoth.track, Platform::MediaPreparation::SampleTrack::Audio);
    EXPECT_EQ(withBoth.status, Platform::MediaReadStatus::Completed);
    // The test stops after three samples although the track is longer, and still counts as
    // completed.
    EXPECT_EQ(withBoth.samplesRead, 3);
    EXPECT_EQ(withVideo.track, Platform::MediaPreparation::SampleTrack::Video);
    EXPECT_EQ(withVideo.status, Platform::MediaReadStatus::Completed);
    EXPECT_EQ(withNothing.status, Platform::MediaReadStatus::Failed);
    EXPECT_TRUE(!withNothing.error.isNull());
}

// --- Conversions ---

TEST_F(ContentHandles, AHEICImageIsStoredAsJPEGWithTheOriginOfTheHEICFile)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    const QString path = outside.filePath(u"IMG 0001.HEIC"_s);
    const QString failure = TavrelTest::writeHEICFile(image, path);
    // Whether a HEIC file can be written depends on the encoders installed. The helper gives the
    // reason when it cannot, and the test is then skipped instead of failed.
    if (!failure.isEmpty())
        GTEST_SKIP() << "no HEIC encoder: " << failure.toStdString();
    const QByteArray bytes = FS::readFile(path).value_or(QByteArray());

    VKTContentHandle *handle = importOne(path);

    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->convertedValue());
    EXPECT_TRUE(handle->conversionIsTransparentValue());
    EXPECT_EQ(handle->originalPath(), path);
    // Hash and size describe the HEIC file, while the content below is the JPEG made from it.
    EXPECT_EQ(handle->originalHash(), VKTHash::MD5HashData(bytes));
    EXPECT_EQ(handle->originalSizeValue(), quint64(bytes.size()));
    VKTContent *content = handle->mainContent();
    EXPECT_EQ(content->extension(), u"jpg"_s);
    const QImage stored(content->currentURL().toLocalFile());
    // Loading the stored file shows that it is a readable image. Only the size is compared, since
    // JPEG does not keep pixels exactly.
    EXPECT_EQ(stored.size(), image.size());
    EXPECT_TRUE(FS::exists(path));
    // The conversion needs a place for its result before that is stored, and nothing of it may
    // stay there.
    EXPECT_TRUE(temporaryItems().isEmpty());
}

TEST_F(ContentHandles, AnHEVCVideoIsStoredAsMPEG4InTheLibraryAlsoWhenLinked)
{
    // Two things are needed: libx265 to make the source file, and the MPEG-4 export to convert it.
    if (!TavrelTest::hasMediaEncoder(u"libx265"_s) || !Platform::MediaPreparation::canExportMPEG4())
        GTEST_SKIP() << "no HEVC or H.264 encoder";
    const QString path = writeHEVC(u"clip.mp4"_s);
    const QByteArray bytes = FS::readFile(path).value_or(QByteArray());

    // Asks for a link. A link would lead to the unconverted file, so the converted one is stored
    // in the library and the content is not linked.
    VKTContentHandle *handle = importOne(path, true);

    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->convertedValue());
    EXPECT_EQ(handle->originalHash(), VKTHash::MD5HashData(bytes));
    VKTContent *content = handle->mainContent();
    EXPECT_FALSE(content->isLinked());
    // The converted file is named for the movie type, so "clip.mp4" becomes a "mov".
    EXPECT_EQ(content->extension(), u"mov"_s);
    EXPECT_TRUE(content->currentURL().toLocalFile().startsWith(stores.contentsPath()));
    const Platform::MediaAsset stored(content->currentURL());
    const auto video = stored.tracksWithKind(Platform::MediaTrackKind::Video);
    ASSERT_EQ(video.size(), 1);
    // The tag of H.264 video, which shows that the pictures were encoded anew and not just put in
    // another container.
    EXPECT_EQ(video.first().codecFourCC, u"avc1"_s);
    // The sound must come through the conversion together with the pictures.
    EXPECT_EQ(stored.tracksWithKind(Platform::MediaTrackKind::Audio).size(), 1);
    EXPECT_TRUE(temporaryItems().isEmpty());
}

TEST_F(ContentHandles, SkippingChecksStoresAnHEVCVideoUnchanged)
{
    // The MPEG-4 export is not asked for here, because nothing is converted in this test.
    if (!TavrelTest::hasMediaEncoder(u"libx265"_s))
        GTEST_SKIP() << "no HEVC encoder";
    const QString path = writeHEVC(u"clip.mp4"_s);
    VKTContentHandle *handle = importOne(path, false, true);
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle->convertedValue());
    EXPECT_EQ(handle->mainContent()->extension(), u"mp4"_s);
}

TEST_F(ContentHandles, CancellingDuringTheTranscodingCancelsTheRunAndLeavesNothing)
{
    if (!TavrelTest::hasMediaEncoder(u"libx265"_s) || !Platform::MediaPreparation::canExportMPEG4())
        GTEST_SKIP() << "no HEVC or H.264 encoder";
    const QString path = writeHEVC(u"clip.mp4"_s);
    auto action = importing({ path });
    // Lets the run begin and cancels it at a report from inside the transcoding, when a partly
    // written file may exist.
    CancellingMonitor monitor;

    EXPECT_TRUE(perform(action, &monitor)->isCancelled());
    // There is no list at all after a cancelled run, in contrast to a failed file, which leaves a
    // list with a null entry.
    EXPECT_FALSE(action->contentHandles());
    EXPECT_TRUE(contentFiles().isEmpty());
    EXPECT_TRUE(temporaryItems().isEmpty());
}

struct ConvertedNameCase
{
    const char *name;
    const char *fileName;
    // The type converted to. It decides the new extension; the type of the source plays no part.
    QString type;
    const char *expected;
};

class ConvertedName : public ::testing::TestWithParam<ConvertedNameCase>
{
};

TEST_P(ConvertedName, ReplacesTheLastExtension)
{
    // Works on the name alone, so none of the files in the table has to exist.
    EXPECT_EQ(VKTCreateContentHandlesAction::convertedFilenameForFile(
                  QString::fromUtf8(GetParam().fileName), GetParam().type),
              QString::fromUtf8(GetParam().expected));
}

// A type without an extension of its own here, such as PDF, leaves the name alone, and so does a
// name without an extension. In "mp4.mp4" only the ending is replaced, not the equal text before
// it.
const ConvertedNameCase convertedNameCases[] = {
    { "HEICToJPEG", "IMG_0001.HEIC", Platform::kUTTypeJPEG, "IMG_0001.jpg" },
    { "Spaces", "My holiday.heic", Platform::kUTTypeJPEG, "My holiday.jpg" },
    { "MovieToMov", "clip.mp4", Platform::kUTTypeMovie, "clip.mov" },
    { "ToPNG", "scan.tiff", Platform::kUTTypePNG, "scan.png" },
    { "OtherTypeKeeps", "clip.mp4", Platform::kUTTypePDF, "clip.mp4" },
    { "RepeatedExtension", "mp4.mp4", Platform::kUTTypeMovie, "mp4.mov" },
    { "NoExtension", "README", Platform::kUTTypeJPEG, "README" },
};

INSTANTIATE_TEST_SUITE_P(Cases, ConvertedName, ::testing::ValuesIn(convertedNameCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Refused types and the result of a run ---

struct RefusedTypeCase
{
    const char *name;
    const char *fileName;
    // The code expected inside the text shown to the user. The error of the run itself has its own
    // code, which the test checks apart from this one.
    qint64 code;
};

class RefusedType : public ContentHandles, public ::testing::WithParamInterface<RefusedTypeCase>
{
};

TEST_P(RefusedType, IsAFailedEntryAndAConversionResultThatMakesTheRunMixed)
{
    const RefusedTypeCase &c = GetParam();
    const QString path = writeOutside(QString::fromLatin1(c.fileName), binaryBytes());
    auto action = importing({ path });

    const VKTActionResultPtr result = perform(action);

    // Mixed, although the only file was refused. A refusal that is listed as a conversion result
    // does not make the run a failure, whereas a lone file with a detailed error does.
    ASSERT_TRUE(result->isMixed());
    EXPECT_EQ(result->error().code(), 142);
    // The refusal is reported in one place only: in the conversion summary and not among the
    // detailed errors.
    EXPECT_FALSE(result->error().userInfo().contains(VKTDetailedErrorsKey));
    const QList<VKTConversionResult> summary = VKTConversionResult::summaryOfError(result->error());
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary.first().status, 3);
    EXPECT_EQ(summary.first().title, QString::fromLatin1(c.fileName));
    EXPECT_TRUE(summary.first().userFacingDescription.contains(QString::number(c.code)));
    // The report shows one line under the file's name: the refusal, not twice.
    EXPECT_TRUE(summary.first().errorDescription.isEmpty())
        << summary.first().errorDescription.toStdString();
    // A file no converter takes is told which files do import.
    if (c.code == 142) {
        for (const QString &word : { u"(.txt)"_s, u"(.html)"_s, u"PDF"_s })
            EXPECT_TRUE(summary.first().userFacingDescription.contains(word))
                << summary.first().userFacingDescription.toStdString();
    }
    EXPECT_EQ(action->contentHandles(), QList<VKTContentHandle *> { nullptr });
    EXPECT_TRUE(contentFiles().isEmpty());
}

const RefusedTypeCase refusedTypeCases[] = {
    { "UnknownType", "data.xyz", 264 },
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedType, ::testing::ValuesIn(refusedTypeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ContentHandles, ThreeFilesOneUnsupportedGiveTwoHandlesAndTheSummary)
{
    const QString first = writeOutside(u"a.txt"_s, "first");
    // Stands in the middle, so a null entry at index 1 proves that the positions of the other two
    // are kept.
    const QString second = writeOutside(u"b.xyz"_s, binaryBytes());
    const QString third = writeImage(u"c.png"_s);
    auto action = importing({ first, second, third });

    const VKTActionResultPtr result = perform(action);

    ASSERT_TRUE(result->isMixed());
    EXPECT_EQ(VKTConversionResult::summaryOfError(result->error()).size(), 1);
    const auto handles = action->contentHandles();
    ASSERT_TRUE(handles);
    ASSERT_EQ(handles->size(), 3);
    EXPECT_TRUE(handles->at(0));
    EXPECT_FALSE(handles->at(1));
    EXPECT_TRUE(handles->at(2));
    EXPECT_EQ(actionContext.undoActionName(), u"Add Files to Library"_s);
}

// A fresh record is unclassified and empty, and a record read from a map that lacks a field has
// that field as a fresh record has it: a producer that sets only some fields claims nothing more.
TEST(ConversionRecord, AFreshRecordIsUnclassifiedAndEmptyAsIsOneReadFromAnEmptyMap)
{
    // Both ways of getting a blank record go through the same checks, so the defaults of the
    // constructor and those of the reading function cannot drift apart.
    for (const VKTConversionResult &record :
         { VKTConversionResult(), VKTConversionResult::fromVariantMap({}) }) {
        EXPECT_EQ(record.status, 0);
        EXPECT_EQ(record.time, 0);
        // Null is asked for, not just empty, because the description below writes a null text as
        // "(null)".
        EXPECT_TRUE(record.title.isNull());
        EXPECT_TRUE(record.userFacingDescription.isNull());
        EXPECT_TRUE(record.errorDescription.isNull());
        EXPECT_FALSE(record.transparent);
        EXPECT_TRUE(record.preConversionURL.isEmpty());
        EXPECT_FALSE(record.isQHTML);
        EXPECT_EQ(record.description(),
                  u"VKTConversionResult{file=(null), "
                  "errorDescription=(null), userFacingDescription: (null)}"_s);
    }
    // Sets the three texts that the description prints and nothing else.
    VKTConversionResult record;
    record.title = u"3 Interview"_s;
    record.errorDescription = u"Plain texts are not equal."_s;
    record.userFacingDescription = u"The text was kept."_s;
    EXPECT_EQ(record.description(),
              u"VKTConversionResult{file=3 Interview, errorDescription=Plain texts are not "
              "equal., userFacingDescription: The text was kept.}"_s);
}

TEST_F(ContentHandles, FailedFilesWithoutSummaryGiveMixedOrFailureWithTheDetailedErrors)
{
    const QString good = writeOutside(u"a.txt"_s, "first");
    // The name says PDF and the contents do not, so the file fails its check and yields a detailed
    // error, not an entry in the conversion summary.
    const QString bad = writeOutside(u"b.pdf"_s, "not a PDF");
    auto mixed = importing({ good, bad });
    auto failed = importing({ bad });

    const VKTActionResultPtr some = perform(mixed);
    const VKTActionResultPtr all = perform(failed);

    // One good file beside the bad one makes the run mixed; the bad file alone makes it a failure.
    // The bad file is listed among the detailed errors in the mixed run.
    ASSERT_TRUE(some->isMixed());
    EXPECT_EQ(some->error().localizedDescription(), u"Some content handles could not be created"_s);
    EXPECT_EQ(some->error().userInfo().value(VKTDetailedErrorsKey).toList().size(), 1);
    ASSERT_TRUE(all->isFailure());
    EXPECT_EQ(all->error().code(), 142);
    EXPECT_EQ(all->error().localizedDescription(),
              u"Could not create content handle. (Error code: 142)"_s);
}

TEST_F(ContentHandles, ALinkedPDFEndsTheRunBeforeTheFilesAfterIt)
{
    const QString first = writeMedia(u"a.wav"_s, {}, { TavrelTest::AudioTrackSpec() });
    const QString second = pdfBytesPath(outside);
    const QString third = writeOutside(u"c.xyz"_s, "never looked at");
    // The order matters: an audio file that may be linked, the PDF that may not, and a file of
    // unknown type that would add an error of its own if the run got that far.
    auto action = importing({ first, second, third }, true);

    const VKTActionResultPtr result = perform(action);

    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 146);
    EXPECT_EQ(result->error().localizedDescription(),
              u"Linked PDFs are currently not supported."_s);
    EXPECT_EQ(result->error().userInfo().value(Platform::URLErrorKey).toUrl(),
              QUrl::fromLocalFile(second));
    // The run ends without a list, so even the audio file before the PDF yields no handle.
    EXPECT_FALSE(action->contentHandles());
}

TEST_F(ContentHandles, ALinkedAudioFileIsStoredAsALink)
{
    const QString path = writeMedia(u"a.wav"_s, {}, { TavrelTest::AudioTrackSpec() });
    VKTContentHandle *handle = importOne(path, true);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->mainContent()->isLinked());
    EXPECT_EQ(handle->mainContent()->currentURL().toLocalFile(), path);
    // The content refers to the source where it lies, so nothing is copied into the library.
    EXPECT_TRUE(contentFiles().isEmpty());
}

TEST_F(ContentHandles, TheSameFileTwiceIsOneHandleThatTheSecondLookupFound)
{
    const QString path = writeOutside(u"a.txt"_s, "twice");
    const QString copy = writeOutside(u"b.txt"_s, "twice");
    // The first two entries are the same path, the third is another path with equal bytes. Handles
    // go by path and contents by bytes, so two handles and one content are expected.
    auto action = importing({ path, path, copy });

    ASSERT_TRUE(perform(action)->isSuccess());

    const QList<VKTContentHandle *> handles = action->contentHandles().value();
    ASSERT_EQ(handles.size(), 3);
    EXPECT_EQ(handles[0], handles[1]);
    EXPECT_NE(handles[2], handles[0]);
    // A second handle records the other path, but both share the content because the bytes are
    // equal.
    EXPECT_EQ(handles[2]->mainContent(), handles[0]->mainContent());
    // The second lookup of the same path found the handle that the first had made. From then on it
    // counts as existing and no longer as created by this action, although this very run made it.
    EXPECT_EQ(action->existingContentHandles(), QList<VKTContentHandle *> { handles[0] });
    EXPECT_FALSE(action->wasContentHandleCreatedByThisAction(handles[0]));
    EXPECT_TRUE(action->wasContentHandleCreatedByThisAction(handles[2]));
    EXPECT_EQ(contentFiles().size(), 1);

    // Finishing with success keeps the list, in contrast to an unsuccessful finish, which drops
    // it.
    ASSERT_FALSE(actionContext.finishSuccessfully(true)->hasNotCompleted());
    EXPECT_EQ(action->contentHandles().value().size(), 3);
}

TEST_F(ContentHandles, CancelledBeforeTheStartLooksAtNoFile)
{
    auto action = importing({ writeOutside(u"a.txt"_s, "text") });
    // The flag is set before the action begins, so the run stops without making a list or changing
    // the library.
    EXPECT_TRUE(perform(action, nullptr, true)->isCancelled());
    EXPECT_FALSE(action->contentHandles());
    EXPECT_FALSE(library()->hasChanges());
}

TEST_F(ContentHandles, AnUnsuccessfulFinishForgetsTheHandles)
{
    auto action = importing({ writeOutside(u"a.txt"_s, "text") });
    ASSERT_TRUE(perform(action)->isSuccess());
    // Finishing without success reports no change and takes back the list that the successful run
    // had filled.
    EXPECT_TRUE(action->finishSuccessfully(false, actionContext)->isUnchanged());
    EXPECT_FALSE(action->contentHandles());
}

// --- Files that must not be read or stored as they are ---

TEST_F(ContentHandles, APipeIsRefusedWithoutOpeningIt)
{
    const QString path = outside.filePath(u"stream.mp4"_s);
    // Opening a pipe for reading waits until someone opens it for writing, and nobody does. An
    // import that tried would hang here and never reach the check of the code.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    const Platform::Error error = failureOfOne(path);

    EXPECT_EQ(error.code(), 262);
}

// A media file that names other files (a playlist, a concatenation) is refused without opening
// them: a pipe among them would keep the reader waiting for ever.
TEST_F(ContentHandles, AMediaFileNamingAPipeIsRefusedWithoutOpeningIt)
{
    const QString pipe = outside.filePath(u"segment.ts"_s);
    // The pipe is the file that both texts below name. The imported file itself is an ordinary
    // one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Should a reader open the pipe, it is let go after a while, so that the case fails instead
    // of waiting.
    std::atomic_bool done = false;
    std::thread release([&] {
        // Waits up to 400 times 50 ms, which is 20 seconds, and stops early when the test is done.
        // The limit of 10 seconds below is well under that, so a reader that had to be freed by
        // this thread fails the check of the time.
        for (int step = 0; step < 400 && !done; ++step)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (!done) {
            // Without a reader a non-blocking open for writing fails at once, and the loop tries
            // again. With a reader waiting it succeeds and lets the reader go on, and closing it
            // then gives that reader the end of the file.
            const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // Names the pipe by its full path, while the concatenation below names it relative to the
    // folder both files are in.
    const QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n"
                                "#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:10.0,\n"
        + QFile::encodeName(pipe) + "\n#EXT-X-ENDLIST\n";
    const QByteArray concatenation = "ffconcat version 1.0\nfile 'segment.ts'\n";
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &bytes : { playlist, concatenation }) {
        const Platform::Error error = failureOfOne(writeOutside(u"clip.mp4"_s, bytes));
        EXPECT_EQ(error.code(), 142);
        EXPECT_EQ(error.localizedDescription(), u"Media is not playable."_s);
    }
    EXPECT_LT(timer.elapsed(), 10000);
    // Set before the join, because the thread runs until it sees the flag. Up to here the test
    // uses only checks that do not return early; leaving with the thread still joinable would end
    // the whole program.
    done = true;
    release.join();
}

// The file changes after the import read it and before its copy is made: in its size, or only in
// bytes the import sampled for its hash (the last byte, of a small file and of one sampled at
// its two ends).
TEST_F(ContentHandles, AFileThatChangesWhileItIsCopiedIsNotStored)
{
    struct Change
    {
        const char *name;
        // 26 bytes is the small file, 3 MiB the one that is sampled at its ends.
        qsizetype size;
        bool append;
    };
    for (const Change &change :
         { Change { "appended", 26, true }, Change { "last byte of a small file", 26, false },
           Change { "last byte of a sampled file", qsizetype(3) << 20, false } }) {
        SCOPED_TRACE(change.name);
        // HTML: stored as it is, so the copy is of the file itself.
        const QString path = writeOutside(u"a.html"_s, QByteArray(change.size, 'a'));
        // The hook acts at the step that copies the file, which comes after the import has read
        // it. It alters the source and returns 0 in either case. It is removed at the end of each
        // pass, when it goes out of scope.
        Platform::FileSystem::ScopedFaultHook hook([&](FS::FaultStep step, const QString &) {
            if (step == FS::FaultStep::CopyItem) {
                QFile file(path);
                // Appending changes the size. The other way opens for reading and writing, which
                // keeps the contents, and replaces the last "a" by "b", so the size stays the same
                // and only the bytes can give the change away.
                if (change.append ? file.open(QIODevice::Append)
                                  : file.open(QIODevice::ReadWrite) && file.seek(change.size - 1))
                    file.write(change.append ? " and more written meanwhile" : "b");
            }
            return 0;
        });

        const Platform::Error error = failureOfOne(path);

        EXPECT_EQ(error.code(), 262) << error.debugDescription().toStdString();
        EXPECT_TRUE(contentFiles().isEmpty()) << contentFiles().join(u", "_s).toStdString();
    }
}

// --- Word-processor documents and presentations, through the converter program ---

// An OpenDocument file of \a type whose body is \a body, with \a pictures under "Pictures/".
bool writeOpenDocument(const QString &path, const QByteArray &type, const QByteArray &body,
                       const QList<QPair<QString, QByteArray>> &pictures = {})
{
    Platform::ZipArchive archive;
    if (!archive.create(path))
        return false;
    Platform::ZipEntryOptions stored;
    // The OpenDocument packaging rules want the "mimetype" entry to come first and uncompressed,
    // so that the type can be read at a fixed place in the file.
    stored.compressionLevel = 0;
    // The manifest lists the files of the package, so each picture gets an entry here as well as
    // its data further down.
    QByteArray entries;
    for (const auto &[name, bytes] : pictures)
        entries += "<manifest:file-entry manifest:full-path=\"Pictures/" + name.toUtf8()
            + "\" manifest:media-type=\"image/png\"/>";
    const QByteArray manifest
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
          "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
          "manifest:media-type=\""
        + type
        + "\"/><manifest:file-entry manifest:full-path=\"content.xml\" "
          "manifest:media-type=\"text/xml\"/>"
        + entries + "</manifest:manifest>";
    // The style "B" defined here is bold and can be used by any body through its style name. The
    // body goes in unescaped, so it must be well-formed XML that uses these prefixes.
    const QByteArray content
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
          "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
          "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
          "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
          "office:version=\"1.2\"><office:automatic-styles><style:style style:name=\"B\" "
          "style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
          "</office:automatic-styles><office:body>"
        + body + "</office:body></office:document-content>";
    // Adding stops at the first entry that fails, and the order puts "mimetype" at the front.
    bool written = archive.addData(type, u"mimetype"_s, stored)
        && archive.addData(manifest, u"META-INF/manifest.xml"_s)
        && archive.addData(content, u"content.xml"_s);
    for (const auto &[name, bytes] : pictures)
        written = written && archive.addData(bytes, u"Pictures/"_s + name);
    // Closing comes first in the expression, so the archive is closed even when an entry could not
    // be added.
    return archive.close() && written;
}

class OfficeContentHandles : public ContentHandles
{
public:
    void SetUp() override
    {
        ContentHandles::SetUp();
        // A converter named in the environment takes precedence over the one set at build time.
        // The variable is not reset afterwards, so later tests of the process find it set.
        if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
            qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
    }
};

TEST_F(OfficeContentHandles, ATextDocumentIsStoredAsQHTML2WithItsPictureAsASubContent)
{
    QImage image(10, 5, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    {
        // The buffer lives in a block of its own, so it is gone before the array it writes to is
        // used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const QString path = outside.filePath(u"interview.odt"_s);
    ASSERT_TRUE(writeOpenDocument(
        path, "application/vnd.oasis.opendocument.text",
        "<office:text><text:h text:outline-level=\"1\">Interview</text:h><text:p><text:span "
        "text:style-name=\"B\">Speaker A:</text:span> hello</text:p><text:p><draw:frame "
        "svg:width=\"2cm\" svg:height=\"1cm\" text:anchor-type=\"as-char\"><draw:image "
        "xlink:href=\"Pictures/p.png\" xlink:type=\"simple\"/></draw:frame></text:p>"
        "</office:text>",
        { { u"p.png"_s, png } }));
    // An exception log an earlier import left goes first.
    QDir().mkpath(VKTConverter::logFolderPath());
    // The log is planted in the converter's log folder, and its absence after the run shows that
    // the import cleared it.
    const QString staleLog
        = QDir(VKTConverter::logFolderPath()).filePath(VKTRTFConverter::exceptionLogName());
    ASSERT_TRUE(FS::writeDataAtomically("old", staleLog));
    auto action = importing({ path });

    const VKTActionResultPtr result = perform(action);

    ASSERT_TRUE(result->isSuccess()) << result->error().localizedDescription().toStdString();
    EXPECT_FALSE(QFileInfo::exists(staleLog));
    const auto handles = action->contentHandles();
    ASSERT_TRUE(handles && handles->size() == 1 && handles->first());
    VKTContentHandle *handle = handles->first();
    ASSERT_TRUE(handle->mainContent());
    EXPECT_EQ(handle->mainContent()->type(), UTTypeQHTML2);
    // The picture inside the document becomes a content of its own under the same handle, next to
    // the text.
    ASSERT_EQ(handle->subContents().size(), 1);
    // The library gives the picture a name of its own choosing, so the name is read back from the
    // content and not assumed to be "p.png".
    const QString pictureName
        = QFileInfo(handle->subContents().first()->currentURL().path()).fileName();
    EXPECT_TRUE(pictureName.endsWith(u".png"_s));
    const std::optional<QByteArray> text
        = FS::readFile(handle->mainContent()->currentURL().toLocalFile());
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains("Speaker A:"));
    // The text names its picture as the library stores it.
    EXPECT_TRUE(text->contains(QByteArray("src=\"" + pictureName.toUtf8() + '"')))
        << text->toStdString();
    // One file for the text and one for the picture.
    EXPECT_EQ(contentFiles().size(), 2);
    EXPECT_TRUE(temporaryItems().isEmpty()) << temporaryItems().join(u", "_s).toStdString();
}

TEST_F(OfficeContentHandles, AHandleThatCannotBeMadeTakesTheDocumentsPicturesAlong)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const QString path = outside.filePath(u"pictured.odt"_s);
    ASSERT_TRUE(writeOpenDocument(
        path, "application/vnd.oasis.opendocument.text",
        "<office:text><text:p>Before the picture</text:p><text:p><draw:frame svg:width=\"2cm\" "
        "svg:height=\"1cm\" text:anchor-type=\"as-char\"><draw:image "
        "xlink:href=\"Pictures/p.png\" xlink:type=\"simple\"/></draw:frame></text:p>"
        "</office:text>",
        { { u"p.png"_s, png } }));
    // The store gives no key for a new content handle, as when the disk is full: the pictures
    // and the text are in the library by then.
    sqlite3 *db = nullptr;
    // A second connection to the library's own database file. It is closed again before the import
    // starts, and the trigger stays behind in the database.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(stores.libraryStorePath()).constData(), &db),
              SQLITE_OK);
    // Raises an error when a key for a content handle is to be inserted. Keys of other kinds of
    // objects are untouched, so the contents can still be made and the failure comes late.
    const QByteArray trigger = "CREATE TRIGGER no_handle_keys BEFORE INSERT ON tavrel_keys WHEN "
                               "NEW.tree = '"
        + VKTContentHandle::entityName().toUtf8()
        + "' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;";
    ASSERT_EQ(sqlite3_exec(db, trigger.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    const Platform::Error error = failureOfOne(path);

    EXPECT_EQ(error.localizedDescription(), u"Could not create content handle. (Error code: 262)"_s)
        << error.debugDescription().toStdString();
    // The text and the picture had been stored before the handle failed, so an empty folder proves
    // that both were taken back.
    EXPECT_TRUE(contentFiles().isEmpty()) << contentFiles().join(u", "_s).toStdString();
    // Lets deletions that are still pending take effect, so that the inserted objects listed next
    // are those that would really be saved.
    library()->processPendingChanges();
    for (Platform::ManagedObject *object : library()->insertedObjects())
        EXPECT_EQ(dynamic_cast<VKTContent *>(object), nullptr) << "a content of the failed file";
    EXPECT_TRUE(temporaryItems().isEmpty()) << temporaryItems().join(u", "_s).toStdString();
}

// Where the document whose picture a failed file shares was imported: earlier in the same run, or
// in a run before (a content the library already holds).
class SharedPictureOfAFailedFile : public OfficeContentHandles,
                                   public ::testing::WithParamInterface<bool>
{
};

TEST_P(SharedPictureOfAFailedFile, StaysWithTheDocumentThatHasIt)
{
    const bool earlierRun = GetParam();
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Makes a document with the given words around the same picture. Equal picture bytes are what
    // lets two documents share one content, while different words keep their texts apart.
    const auto pictured = [&](const QString &name, const char *words) {
        const QString path = outside.filePath(name);
        const QByteArray body = "<office:text><text:p>" + QByteArray(words)
            + "</text:p><text:p><draw:frame svg:width=\"2cm\" svg:height=\"1cm\" "
              "text:anchor-type=\"as-char\"><draw:image xlink:href=\"Pictures/p.png\" "
              "xlink:type=\"simple\"/></draw:frame></text:p></office:text>";
        EXPECT_TRUE(writeOpenDocument(path, "application/vnd.oasis.opendocument.text",
                                      body.constData(), { { u"p.png"_s, png } }));
        return path;
    };
    // The store hands out the keys of new content handles in blocks of 16 and has no second
    // block: the first file and 15 notes are stored, the last file fails after the picture it
    // shares with the first was taken for it.
    QStringList paths { pictured(u"first.odt"_s, "The first interview") };
    // With the first document this makes 16 handles, which uses up the first block of keys. The
    // 17th file is the first to need another.
    for (int note = 1; note <= 15; ++note) {
        const QString path = outside.filePath(u"note-%1.txt"_s.arg(note));
        ASSERT_TRUE(FS::writeDataAtomically("Note " + QByteArray::number(note), path));
        paths << path;
    }
    paths << pictured(u"last.odt"_s, "The last interview");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(stores.libraryStorePath()).constData(), &db),
              SQLITE_OK);
    const QByteArray tree = VKTContentHandle::entityName().toUtf8();
    // While there is no row for content handles the inner query gives null, the comparison is not
    // true and the insert passes. Once the row's next value is above 1, a further insert is
    // aborted, so one block of keys is given out and no second.
    const QByteArray trigger = "CREATE TRIGGER one_handle_key_block BEFORE INSERT ON tavrel_keys "
                               "WHEN NEW.tree = '"
        + tree + "' AND (SELECT next FROM tavrel_keys WHERE tree = '" + tree
        + "') > 1 BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;";
    ASSERT_EQ(sqlite3_exec(db, trigger.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    QStringList laterPaths;
    if (earlierRun)
        laterPaths << paths.takeLast();
    auto action = importing(paths);
    // The result is not checked here, because it depends on the variant: the last file fails
    // within this run or in the later one.
    perform(action);
    const auto handles = action->contentHandles();
    // 17 files in one run, or 16 when the last one comes later. A failed file would still be
    // counted, as a null entry.
    ASSERT_TRUE(handles && handles->size() == 17 - laterPaths.size());
    if (earlierRun) {
        auto later = importing(laterPaths);
        perform(later);
        // The test means something only if the last file really failed, so this is asserted before
        // the picture is looked at.
        ASSERT_EQ(later->contentHandles(), QList<VKTContentHandle *> { nullptr })
            << "the last file was stored";
    } else {
        ASSERT_EQ(handles->last(), nullptr) << "the last file was stored";
    }
    VKTContentHandle *handle = handles->first();
    ASSERT_TRUE(handle && handle->mainContent());
    ASSERT_EQ(handle->subContents().size(), 1);
    VKTContent *picture = handle->subContents().first();
    // Undoing the failed file must spare the picture, because the first document had it before the
    // failed one took it up.
    EXPECT_FALSE(picture->isDeleted()) << "the first file's picture went with the last file";
    EXPECT_TRUE(QFileInfo::exists(picture->currentURL().toLocalFile()));
    // The first file's text and picture and the notes; nothing of the last file.
    EXPECT_EQ(contentFiles().size(), 17) << contentFiles().join(u", "_s).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Runs, SharedPictureOfAFailedFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             // Without this the cases would be named after the bare value, which
                             // says nothing about the two variants.
                             return std::string(info.param ? "EarlierRun" : "SameRun");
                         });

// Answers the password prompts of an import from a script: a password, or nothing for Cancel.
class ScriptedPasswordPrompter : public VKTConverterPasswordPrompting
{
public:
    std::optional<QString> promptForPassword(const QString &documentName) override
    {
        // Recorded before the answer is chosen, so prompts that end in Cancel are counted too.
        asked << documentName;
        // When the script has run out, the answer is Cancel. A prompt too many therefore ends the
        // import and shows up in the list of names, where taking from an empty list would not be
        // allowed.
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
    QList<std::optional<QString>> answers;
    QStringList asked;
};

struct ProtectedCase
{
    const char *name;
    QList<std::optional<QString>> answers;
    // How often the prompter must have been asked: once for each answer in the script.
    int prompts;
    bool stored;
};

class ProtectedOfficeDocument : public OfficeContentHandles,
                                public ::testing::WithParamInterface<ProtectedCase>
{
};

TEST_P(ProtectedOfficeDocument, AsksTheInstalledPrompterUntilThePasswordOpensIt)
{
    const ProtectedCase &row = GetParam();
    const QString plain = outside.filePath(u"plain.odt"_s);
    ASSERT_TRUE(writeOpenDocument(plain, "application/vnd.oasis.opendocument.text",
                                  "<office:text><text:p>Confidential answers</text:p>"
                                  "</office:text>"));
    const QString path = outside.filePath(u"protected.odt"_s);
    // A profile folder of the test's own, handed over as a URL, so that writing the protected file
    // does not depend on a user's profile.
    QDir().mkpath(outside.filePath(u"profile"_s));
    const QString failure = TavrelTest::storeWithPassword(
        plain, path, u"writer8"_s, u"s3cret"_s,
        QUrl::fromLocalFile(outside.filePath(u"profile"_s)).toString());
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ScriptedPasswordPrompter prompter;
    prompter.answers = row.answers;
    // Installs a pointer to a local variable for the whole process. It is taken out right after
    // the run, before any assertion could leave the test and the prompter be destroyed.
    VKTConverterPasswordPrompting::install(&prompter);
    auto action = importing({ path });

    const VKTActionResultPtr result = perform(action);
    VKTConverterPasswordPrompting::install(nullptr);

    // The list is the same name repeated as often as a prompt was expected. The prompts came from
    // the worker thread, which has been joined by now, so reading the list is in order.
    EXPECT_EQ(prompter.asked, QStringList(row.prompts, u"protected.odt"_s));
    if (row.stored) {
        const QVariantList detailed
            = result->error().userInfo().value(VKTDetailedErrorsKey).toList();
        // On failure the message shows the first detailed error when there is one, because the
        // error of the run does not give the reason.
        ASSERT_TRUE(result->isSuccess())
            << (detailed.isEmpty() ? result->error() : detailed.first().value<Platform::Error>())
                   .debugDescription()
                   .toStdString();
        VKTContentHandle *handle = action->contentHandles()->first();
        ASSERT_TRUE(handle && handle->mainContent());
        EXPECT_EQ(handle->mainContent()->type(), UTTypeQHTML2);
        const std::optional<QByteArray> text
            = FS::readFile(handle->mainContent()->currentURL().toLocalFile());
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->contains("Confidential answers")) << text->toStdString();
    } else {
        // The document that was not opened is listed in the conversion summary; nothing of
        // it is stored.
        EXPECT_FALSE(result->isSuccess());
        const QList<VKTConversionResult> summary
            = VKTConversionResult::summaryOfError(result->error());
        // A document left closed by Cancel is a conversion result, like a refused type, and keeps
        // its null place in the list of handles.
        ASSERT_EQ(summary.size(), 1);
        EXPECT_EQ(summary.first().title, u"protected.odt"_s);
        EXPECT_EQ(action->contentHandles(), QList<VKTContentHandle *> { nullptr });
        EXPECT_TRUE(contentFiles().isEmpty()) << contentFiles().join(u", "_s).toStdString();
    }
    EXPECT_TRUE(temporaryItems().isEmpty()) << temporaryItems().join(u", "_s).toStdString();
}

// The password in the rows must match the one the document is stored with above. "WrongThenRight"
// shows that a wrong answer leads to another prompt and does not fail the file.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProtectedOfficeDocument,
    ::testing::Values(ProtectedCase { "RightPassword", { u"s3cret"_s }, 1, true },
                      ProtectedCase { "WrongThenRight", { u"wrong"_s, u"s3cret"_s }, 2, true },
                      ProtectedCase { "Cancel", { std::nullopt }, 1, false },
                      ProtectedCase { "WrongThenCancel", { u"wrong"_s, std::nullopt }, 2, false }),
    [](const ::testing::TestParamInfo<ProtectedCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(OfficeContentHandles, APresentationIsStoredAsItsPDFAndABrokenDocumentStoresNothing)
{
    const QString slides = outside.filePath(u"slides.odp"_s);
    // Two empty slides, so the number of pages of the stored PDF can be checked against a known
    // count.
    ASSERT_TRUE(writeOpenDocument(
        slides, "application/vnd.oasis.opendocument.presentation",
        "<office:presentation><draw:page draw:name=\"one\"/><draw:page draw:name=\"two\"/>"
        "</office:presentation>"));
    auto action = importing({ slides });
    const VKTActionResultPtr result = perform(action);
    ASSERT_TRUE(result->isSuccess()) << result->error().localizedDescription().toStdString();
    VKTContentHandle *handle = action->contentHandles()->first();
    ASSERT_TRUE(handle && handle->mainContent());
    EXPECT_EQ(handle->mainContent()->type(), Platform::kUTTypePDF);
    const auto pdf = Platform::PDFDocument::documentWithContentsOfFile(
        handle->mainContent()->currentURL().toLocalFile());
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 2);

    // Taken after the slides were stored, so the comparison at the end shows that the broken
    // document added nothing and removed nothing.
    const QStringList before = contentFiles();
    // The extension sends the file to the converter, and its bytes then turn out to be no
    // document.
    const QString broken = writeOutside(u"report.docx"_s, binaryBytes());
    auto failing = importing({ broken });
    const VKTActionResultPtr failed = perform(failing);
    // The document the converter could not read is listed in the conversion summary with the
    // converter's reason, and nothing is stored.
    ASSERT_TRUE(failed->isMixed());
    // Accepts a missing list, an empty one or a null entry; what must not be there is a handle.
    EXPECT_FALSE(failing->contentHandles() && !failing->contentHandles()->isEmpty()
                 && failing->contentHandles()->first());
    const QList<VKTConversionResult> summary = VKTConversionResult::summaryOfError(failed->error());
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary.first().title, u"report.docx"_s);
    // The converter's own reason comes first, followed by the code of the failed file.
    EXPECT_EQ(summary.first().userFacingDescription, u"Unknown file format. (Error code: 262)"_s);
    EXPECT_EQ(contentFiles(), before);
}

} // namespace
