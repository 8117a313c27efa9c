// The import base: plain text to QHTML2 (ids, escapes, blanks, line ends), SHA-1, name
// cleaning, XML text preparation, the encoding handed to the converter, the project check, the
// converter's files taken only from the request folder, and the content files a run that did
// not complete takes back.

#include "DataImport/VKTImportDataAction.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSString+VKTExport.h"
#include "Conversion/VKTSpreadSheetImporter.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The smallest concrete import: the base with a survey importer.
class ProbeImport : public VKTImportDataAction
{
public:
    // The path names no real file, which does not matter because performImport does not read it.
    // Without an importer the base gets a null pointer and has to cope with that.
    ProbeImport(VKTProject *project, bool withImporter)
        : VKTImportDataAction(project, QUrl::fromLocalFile(u"/nowhere/survey.csv"_s),
                              withImporter ? std::make_unique<VKTSurveyImporter>() : nullptr)
    { }

protected:
    // Succeeds without doing anything, so what a test observes comes from the base class.
    VKTActionResultPtr performImport(VKTActionContext &) override
    {
        return VKTActionResult::success();
    }

public:
    QString className() const override { return u"ProbeImport"_s; }
};

// An import whose run stores \a pages in its library context and then ends with \a ending (a
// cancel or a failure part way).
class StoringImport : public VKTImportDataAction
{
public:
    // The ending is fixed beforehand and returned after the pages are stored, so a test chooses
    // how the run ends without having to provoke it.
    StoringImport(VKTProject *project, QList<QByteArray> pages, VKTActionResultPtr ending)
        : VKTImportDataAction(project, QUrl::fromLocalFile(u"/nowhere/survey.csv"_s), nullptr)
        , m_pages(std::move(pages))
        , m_ending(std::move(ending))
    { }

    // The file of each page stored, in the order of the pages.
    QStringList paths;

protected:
    VKTActionResultPtr performImport(VKTActionContext &context) override
    {
        for (const QByteArray &page : std::as_const(m_pages)) {
            // Stored through the run's own library context and not saved here: the file exists,
            // while its content object is still pending in that context.
            VKTContentHandle *handle = VKTContentHandle::contentHandleWithData(
                page, QString(), u"com.tavrel.qhtml2"_s, context.libraryContext().get());
            // This failure also counts as not completed, so a test has to check the number of
            // paths to know that its chosen ending was reached.
            if (!handle)
                return VKTActionResult::failureWithError(dataError(u"not stored"_s));
            paths.append(handle->mainContent()->currentURL().toLocalFile());
        }
        return m_ending;
    }

public:
    QString className() const override { return u"StoringImport"_s; }

private:
    QList<QByteArray> m_pages;
    VKTActionResultPtr m_ending;
};

// Closes the last paragraph and the page; each expected body below ends with it.
const QString pageTail = u"</span></p></body></html>"_s;

// Returns what follows the opening of the first span. That opening uses the ids 0 to 2, so the ids
// in the remainder start at 3. If it is not found the result is empty, which matches no case, as
// each expected body holds at least the page's end.
QString bodyOf(const QString &page)
{
    const QString open
        = u"<body id=\"0\" style=\"white-space:pre-wrap\"><p id=\"1\"><span id=\"2\">"_s;
    const qsizetype at = page.indexOf(open);
    return at < 0 ? QString() : page.mid(at + open.size());
}

TEST(ImportDataAction, ConvertsPlainTextToValidatedQHTML2)
{
    struct Case
    {
        const char *name;
        QString text;
        QString body;
    };
    // An empty line closes the paragraph before it and takes three ids: one for the paragraph, one
    // for the span and one for the break that gives the line its height.
    const QString br = u"</span></p><p id=\"%1\"><span id=\"%2\"><br id=\"%3\"/>"_s;
    // Ids run on through the page. In the first case "one" sits in paragraph 1 and span 2, the
    // empty line takes 3, 4 and 5, and "two" gets 6 and 7. Empty text leaves the first span empty
    // and adds a paragraph with a break.
    const Case cases[] = {
        { "an empty line between two", u"one\n\ntwo"_s,
          u"one"_s + br.arg(3).arg(4).arg(5) + u"</span></p><p id=\"6\"><span id=\"7\">two"_s
              + pageTail },
        { "empty text: one empty line", QString(), br.arg(3).arg(4).arg(5) + pageTail },
        { "no line feed: one paragraph", u"a<b"_s, u"a&lt;b"_s + pageTail },
        { "leading blanks kept", u"   indented "_s, u"   indented "_s + pageTail },
        { "trailing line feed", u"end\n"_s, u"end"_s + br.arg(3).arg(4).arg(5) + pageTail },
        // A CR LF file: the carriage return stays in its line, a lone one is an empty line.
        { "lone carriage return line", u"one\r\n\r\ntwo"_s,
          u"one\r"_s + br.arg(3).arg(4).arg(5) + u"</span></p><p id=\"6\"><span id=\"7\">two"_s
              + pageTail },
        { "one-character lines keep their character", u"a\nb"_s,
          u"a</span></p><p id=\"3\"><span id=\"4\">b"_s + pageTail },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        Platform::Error error;
        const std::optional<QString> page = VKTImportDataAction::convertText(row.text, &error);
        ASSERT_TRUE(page) << error.debugDescription().toStdString();
        EXPECT_TRUE(page->startsWith(u"<!DOCTYPE html>\n<html>\n<head>\n    <meta http-equiv="_s));
        EXPECT_TRUE(page->contains(
            u"        p {\n            margin-top: 0;            margin-bottom: 0;\n        }\n"_s));
        EXPECT_EQ(bodyOf(*page), row.body);
    }
    // Text that is not in composed form gives no page and the validator's error.
    Platform::Error error;
    // The letter and its accent are two code points here, where the composed form has one.
    EXPECT_FALSE(VKTImportDataAction::convertText(u"e\u0301"_s, &error));
    EXPECT_EQ(error.code(), 155);
}

TEST(ImportDataAction, DigestsAndCleansNames)
{
    // The digests of no data and of "abc" are well-known values. They also fix the form of the
    // result: 40 hexadecimal digits in lower case.
    EXPECT_EQ(VKTImportDataAction::SHA1(QByteArray()),
              u"da39a3ee5e6b4b0d3255bfef95601890afd80709"_s);
    EXPECT_EQ(VKTImportDataAction::SHA1("abc"), u"a9993e364706816aba3e25717850c26c9cd0d89d"_s);

    struct Case
    {
        const char *name;
        QString given;
        QString clean;
    };
    // Line breaks turn into a blank while tabs and other controls vanish. U+0085 and U+009F are
    // both control characters, but the first is also a line break and so leaves a blank. A name
    // made of breaks alone ends up empty, because blanks at its ends are cut off.
    const Case cases[] = {
        { "two lines with blanks around", u"  one\ntwo  "_s, u"one two"_s },
        { "a tab between words goes without a blank", u"a\tb"_s, u"ab"_s },
        { "soft hyphen", u"co\u00ADop"_s, u"coop"_s },
        { "zero-width space", u"zero\u200Bwidth"_s, u"zerowidth"_s },
        { "line separators", u"a\u2028b\u2029c\u0085d"_s, u"a b c d"_s },
        { "controls", u"x\u0001y\u009Fz"_s, u"xyz"_s },
        // Only the listed invisible characters go: a joiner inside an emoji sequence stays.
        { "emoji joiner kept", u"\U0001F469\u200D\U0001F4BB"_s, u"\U0001F469\u200D\U0001F4BB"_s },
        { "only breaks", u"\n\r\n"_s, QString() },
    };
    for (const Case &row : cases)
        EXPECT_EQ(VKTImportDataAction::enforceNamingRules(row.given), row.clean) << row.name;
}

TEST(ImportDataAction, PreparesTextForXML)
{
    EXPECT_EQ(VKTExport::vkt_stringByPreparingForXML(u"a\tb & <c>\r\n"_s), u"ab &amp; &lt;c&gt;"_s);
    // Longer than the limit: 32766 characters are kept and the ellipsis brings the result to
    // 32767.
    const QString letters(40000, u'x');
    const QString prepared = VKTExport::vkt_stringByPreparingForXML(letters);
    EXPECT_EQ(prepared.size(), 32767);
    EXPECT_EQ(prepared, QString(32766, u'x') + u"…"_s);
    // A cut never splits a surrogate pair.
    const QString emoji = QString(32765, u'x') + u"\U0001F600\U0001F600"_s;
    // The text has 32765 + 4 = 32769 UTF-16 units, and a cut after 32766 would fall inside the
    // first emoji. The whole pair has to be there before the ellipsis.
    EXPECT_TRUE(VKTExport::vkt_stringByPreparingForXML(emoji).endsWith(u"\U0001F600…"_s));
    // Text made of nothing but dropped characters must still give a string that is not null.
    EXPECT_FALSE(VKTExport::vkt_stringByPreparingForXML(u"\u0001\u0002"_s).isNull());
    EXPECT_TRUE(VKTExport::vkt_stringByPreparingForXML(QString()).isEmpty());

    // Element text of a page that keeps blanks keeps its tabs; the rest as above.
    const std::pair<QString, QString> keepingTabs[] = {
        { u"a\tb & <c>\r\n"_s, u"a\tb &amp; &lt;c&gt;"_s },
        { u"\t\t"_s, u"\t\t"_s },
        { u"\u0001\t\u0085"_s, u"\t"_s },
        // A lone surrogate beside a tab goes, a pair split by nothing stays.
        { u"\t"_s + QChar(0xD83D) + u"\t\U0001F600"_s, u"\t\t\U0001F600"_s },
        { QString(), QString(u""_s) },
    };
    for (const auto &[text, prepared] : keepingTabs) {
        EXPECT_EQ(VKTExport::vkt_stringByPreparingForXMLKeepingTabs(text), prepared);
        // Checked on its own because QString treats a null and an empty string as equal, so the
        // comparison above would accept either.
        EXPECT_FALSE(VKTExport::vkt_stringByPreparingForXMLKeepingTabs(text).isNull());
    }
    // 40000 characters with the tab at the very end: the limit is the same as in the other
    // function, and the tab lies beyond the cut.
    EXPECT_EQ(VKTExport::vkt_stringByPreparingForXMLKeepingTabs(QString(39999, u'x') + u'\t'),
              QString(32766, u'x') + u"…"_s);
}

class ImportDataActionRun : public LibraryTest::ContentActionFixture
{
};

TEST_F(ImportDataActionRun, HandsTheEncodingToItsImporter)
{
    struct Case
    {
        const char *name;
        quint64 codePage;
        quint64 stringEncoding;
        QString argument;
    };
    // A converter encoding is passed on as it is, 1252 staying 1252, while a string encoding is
    // first translated to a code page: UTF-8 to 65001 and UTF-16 to 1200. A string encoding
    // without a known code page gives no argument at all.
    const Case cases[] = {
        { "UTF-8 detected", 0, VKTConverterImporter::UTF8StringEncoding, u"encoding=65001"_s },
        { "UTF-16 detected", 0, VKTConverterImporter::UnicodeStringEncoding, u"encoding=1200"_s },
        { "code page chosen", 1252, 0, u"encoding=1252"_s },
        { "unknown string encoding", 0, 12345, QString() },
    };
    for (const Case &row : cases) {
        ProbeImport import(project, true);
        // A code page of 0 marks the rows that go through the string encoding instead.
        if (row.codePage)
            import.setEncodingToConverterEncoding(row.codePage);
        else
            import.setEncodingToStringEncoding(row.stringEncoding);
        EXPECT_EQ(import.importer()->encodingArgument(), row.argument) << row.name;
    }
    ProbeImport withoutImporter(project, false);
    // Setting an encoding has to be possible without an importer to receive it.
    withoutImporter.setEncodingToStringEncoding(VKTConverterImporter::UTF8StringEncoding);
    withoutImporter.setSeparator(';');
    // The separator can be read back although there is no importer, so the action holds it itself.
    EXPECT_EQ(withoutImporter.separator(), ';');
    EXPECT_FALSE(withoutImporter.importer());
}

TEST_F(ImportDataActionRun, RunsOnlyForAProjectOfTheContext)
{
    auto import = std::make_shared<ProbeImport>(project, false);
    EXPECT_TRUE(perform(import)->isSuccess());
    // The deletion is not saved; that it is pending in the context is enough for the same action,
    // which succeeded a moment ago, to be refused.
    stores.project()->deleteObject(project);
    stores.project()->processPendingChanges();
    EXPECT_TRUE(perform(import)->isFailure());
}

TEST_F(ImportDataActionRun, TakesConverterFilesOnlyFromTheRequestFolder)
{
    ProbeImport import(project, true);
    // The request has to begin first, as it provides the folder whose path is read next.
    ASSERT_TRUE(import.importer()->beginRequest());
    const QDir folder(import.importer()->requestFolderPath());
    // True only if the file could be opened and its single byte written, so a broken setup stops
    // the test before the cases run.
    const auto write = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    ASSERT_TRUE(write(folder.filePath(u"case.xml"_s)));
    // Serves as the folder that is no file and as a step in the path that climbs out and returns;
    // that path can be resolved only if this folder exists.
    ASSERT_TRUE(folder.mkdir(u"inner"_s));
    QTemporaryDir outside;
    ASSERT_TRUE(write(QDir(outside.path()).filePath(u"secret.txt"_s)));
    // The link itself lies in the request folder while its target lies outside, so a check of the
    // path's text alone would accept it.
    ASSERT_TRUE(QFile::link(QDir(outside.path()).filePath(u"secret.txt"_s),
                            folder.filePath(u"link.html"_s)));
    struct Case
    {
        const char *name;
        QString path;
        bool accepted;
    };
    // What counts is where a path ends. From "inner", two steps up lead to the parent of the
    // request folder, and its own name leads back in, so case.xml is reached and accepted. The
    // link starts inside but ends outside and is refused.
    const Case cases[] = {
        { "relative, in the folder", u"case.xml"_s, true },
        { "absolute, in the folder", folder.filePath(u"case.xml"_s), true },
        { "a system file", u"/etc/passwd"_s, false },
        { "one folder up", u"../x"_s, false },
        { "up and back in", u"inner/../../"_s + folder.dirName() + u"/case.xml"_s, true },
        { "a link to a file outside", u"link.html"_s, false },
        { "a folder", u"inner"_s, false },
        { "missing", u"gone.xml"_s, false },
        { "empty", QString(), false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        Platform::Error error;
        const std::optional<QString> file = import.converterResultFile(row.path, &error);
        EXPECT_EQ(file.has_value(), row.accepted);
        // The accepted spellings all lead to the same file, and the result is its canonical path,
        // without links or ".." steps.
        if (row.accepted)
            EXPECT_EQ(*file, QFileInfo(folder.filePath(u"case.xml"_s)).canonicalFilePath());
        else
            EXPECT_EQ(error.code(), 262);
    }
    import.endConverterRun();
    EXPECT_FALSE(folder.exists());
    // Removing the request folder takes the link away but must not follow it to the file outside.
    EXPECT_TRUE(QFileInfo::exists(QDir(outside.path()).filePath(u"secret.txt"_s)));
}

TEST_F(ImportDataActionRun, ARunThatDidNotCompleteRemovesTheFilesItStored)
{
    // A content the library had before the run is not the run's to remove.
    VKTContentHandle *earlier = handleFor("<html>earlier</html>", u"com.tavrel.qhtml2"_s);
    // Saved before any run begins, which is what sets this content apart from the ones made in the
    // loop.
    stores.library()->save();
    const QString earlierPath = earlier->mainContent()->currentURL().toLocalFile();
    for (const bool successfully : { true, false }) {
        SCOPED_TRACE(successfully ? "completed" : "failed or cancelled");
        ProbeImport import(project, true);
        ASSERT_TRUE(import.importer()->beginRequest());
        const QString folder = import.importer()->requestFolderPath();
        // The passes need different bytes. Equal pages share one file name, so with the same page
        // the second pass would meet the file that the first one rightly kept.
        VKTContentHandle *made = handleFor(successfully ? QByteArray("<html>one</html>")
                                                        : QByteArray("<html>two</html>"),
                                           u"com.tavrel.qhtml2"_s);
        const QString madePath = made->mainContent()->currentURL().toLocalFile();
        import.storedFiles().noteContentHandle(made);
        import.storedFiles().noteContentHandle(earlier);
        VKTActionContext context;
        import.finishSuccessfully(successfully, context);
        EXPECT_EQ(QFileInfo::exists(madePath), successfully);
        // This content was noted with the run's files as well, yet its file stays in both passes,
        // because it was in the library before.
        EXPECT_TRUE(QFileInfo::exists(earlierPath));
        // The converter's folder goes whatever the outcome; the outcome decides only about the
        // content files.
        EXPECT_FALSE(QFileInfo::exists(folder));
        stores.library()->save();
    }
}

// Two project windows of one library import the same page at once: each run stores into a
// child of the library's context, so neither sees the other's unsaved content, and the second
// may take the file of the first's name and save. The first run, cancelled or failed after that,
// leaves the saved run's file (and bytes) and removes only its own others.
TEST_F(ImportDataActionRun, ARunThatDidNotCompleteKeepsTheFilesAnotherRunSaved)
{
    // Both runs store this page and so arrive at the same file name; the other page belongs to the
    // first run alone and shows that its clean-up still takes place.
    const QByteArray shared = "<html>page both runs import</html>";
    const QByteArray own = "<html>page only the first run imports</html>";
    const auto childOfLibrary = [&] {
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        // The parent is expected as a shared pointer, but the fixture owns the library context.
        // The empty deleter keeps it from being destroyed when the child lets go of it.
        child->setParentContext(std::shared_ptr<Platform::ManagedObjectContext>(
            stores.library(), [](Platform::ManagedObjectContext *) {}));
        // Both children write to the library's data folder, without which their files could not
        // meet under one name.
        VKTModel::setDataURL(child.get(), stores.dataURL());
        return child;
    };
    // A file that cannot be opened gives the text "missing", which differs from the shared page
    // and so fails the comparison, and which cannot be mistaken for an empty file.
    const auto fileBytesAt = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    };
    struct Row
    {
        const char *name;
        // When false, no second run takes place and librarySaves is not looked at.
        bool otherRunSaves;
        bool librarySaves; // the library's context saves the other run's content to its store
        VKTActionResultPtr ending;
    };
    const Row rows[] = {
        { "cancelled after another run saved on its name", true, true,
          VKTActionResult::cancelled() },
        { "failed after another run saved on its name", true, true,
          VKTActionResult::failureWithError(VKTImportDataAction::dataError(u"bad row"_s)) },
        { "cancelled after another run saved on its name into the library's context alone", true,
          false, VKTActionResult::cancelled() },
        { "cancelled alone", false, false, VKTActionResult::cancelled() },
        { "failed alone", false, false,
          VKTActionResult::failureWithError(VKTImportDataAction::dataError(u"bad row"_s)) },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto run = childOfLibrary();
        StoringImport import(project, { shared, own }, row.ending);
        VKTActionContext context;
        // Sends the pages stored by the run into its own child context, where they remain unsaved.
        context.setLibraryContext(run);
        // Performing does not clean up: both files are still there afterwards, as checked below.
        // Clean-up comes with finishSuccessfully, which leaves room for the other run to save in
        // between.
        const VKTActionResultPtr result = import.performWithContext(context);
        ASSERT_TRUE(result->hasNotCompleted());
        // Two paths show that both pages were stored and that the result is the row's ending, not
        // a failure to store.
        ASSERT_EQ(import.paths.size(), 2);
        const QString sharedPath = import.paths.first();
        const QString ownPath = import.paths.last();
        ASSERT_TRUE(QFileInfo(sharedPath).isFile());
        ASSERT_TRUE(QFileInfo(ownPath).isFile());

        // Declared outside the block because the other run's context ends with it, while the hash
        // is needed afterwards to find the saved content.
        QByteArray savedHash;
        if (row.otherRunSaves) {
            const auto other = childOfLibrary();
            VKTContentHandle *saved = VKTContentHandle::contentHandleWithData(
                shared, QString(), u"com.tavrel.qhtml2"_s, other.get());
            ASSERT_TRUE(saved);
            ASSERT_EQ(saved->mainContent()->currentURL().toLocalFile(), sharedPath)
                << "the other run takes the first run's name";
            savedHash = saved->mainContent()->currentHash();
            // Saving a child hands its content to the library's context, not yet to the store. One
            // row stops at this point, and the file has to be kept there too.
            ASSERT_TRUE(other->save());
            if (row.librarySaves)
                ASSERT_TRUE(stores.library()->save());
        }

        import.finishSuccessfully(false, context);
        // Drops the first run's unsaved content once its files have been dealt with, so that the
        // content was still pending during the clean-up.
        run->rollback();
        // No other run uses this page, so its file goes in each row.
        EXPECT_FALSE(QFileInfo::exists(ownPath));
        if (row.otherRunSaves) {
            // Compares the bytes and not just the file's presence, as the saved content needs them
            // unchanged.
            EXPECT_EQ(fileBytesAt(sharedPath), shared);
            // Exactly one content with this hash may exist: the one the other run saved. A count
            // that fails becomes -1 and so cannot pass for a match.
            EXPECT_EQ(stores.library()
                          ->count(Platform::FetchRequest(
                              VKTContent::entityName(),
                              Platform::Predicate::equal(u"currentHash"_s, savedHash)))
                          .value_or(-1),
                      1);
        } else {
            // Nobody saved the shared page here, so the first run removes its file like the other
            // one.
            EXPECT_FALSE(QFileInfo::exists(sharedPath));
        }
        // The next row starts from an empty library.
        const auto contents
            = stores.library()->fetch(Platform::FetchRequest(VKTContent::entityName()));
        ASSERT_TRUE(contents);
        for (Platform::ManagedObject *content : *contents)
            stores.library()->deleteObject(content);
        // Writes the deletions to the store, so that a content saved in this row cannot count as
        // an earlier one in the next.
        ASSERT_TRUE(stores.library()->save());
        // The rows share one page and therefore one file name, so a file kept in this row must not
        // be there when the next begins. If it is already gone, the call does nothing.
        QFile::remove(sharedPath);
    }
}

} // namespace
