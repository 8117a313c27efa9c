// Exporting documents into a folder, in an action context over saved stores: the file names
// (extension rules, removed characters, names that would not name a file), copies of PDF and
// image content, refused kinds, missing content files, the converter of text documents, and the
// safety of the folder: an old file replaced only by a complete new one, a folder at the
// destination left alone, two documents of one name kept apart.

#include "EditingActions/VKTExportDocumentsAction.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTDocumentExporter.h"

#include "TestSupport/FakeConverterChild.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One row of the name table. The name field becomes the last part of the test's name, so it must
// be unique in the table and hold only letters, digits or underscores. The number shows up in the
// expected name only where nothing usable is left of the document's name.
struct FileNameCase
{
    const char *name;
    QString documentName;
    quint64 number;
    QString extension;
    QString expected;
};

class ExportFileName : public ::testing::TestWithParam<FileNameCase>
{
};

TEST_P(ExportFileName, FollowsTheExtensionRules)
{
    const FileNameCase &row = GetParam();
    EXPECT_EQ(VKTExportDocumentsAction::fileName(row.documentName, row.number, row.extension),
              row.expected);
}

// The text after the last dot counts as the old extension and is replaced unless it equals the
// wanted one: "Report 1.2" loses ".2" and becomes "Report 1.pdf". Characters are removed before
// the name is judged, so "./.:" shrinks to "..", which would name the parent folder, and "Document
// 5" is used instead. The rows with a NUL rely on literals or calls that carry their length; a
// plain C string would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFileName,
    ::testing::Values(
        FileNameCase { "TextGetsDocx", u"Minutes"_s, 1, u"docx"_s, u"Minutes.docx"_s },
        FileNameCase { "SameExtensionKept", u"Paper.pdf"_s, 1, u"pdf"_s, u"Paper.pdf"_s },
        FileNameCase { "ExtensionComparedWithCase", u"Paper.PDF"_s, 1, u"pdf"_s, u"Paper.pdf"_s },
        FileNameCase { "LastDotStartsTheExtension", u"Report 1.2"_s, 1, u"pdf"_s,
                       u"Report 1.pdf"_s },
        FileNameCase { "RemovedCharacters", u"a/b:c?"_s, 1, u"pdf"_s, u"abc.pdf"_s },
        FileNameCase { "NoExtensionLeavesTheName", u"Memo"_s, 1, QString(), u"Memo"_s },
        FileNameCase { "RemovedCharactersOnly", u"/:?*"_s, 7, u"pdf"_s, u"Document 7.pdf"_s },
        FileNameCase { "TheParentFolder", u".."_s, 3, u"pdf"_s, u"Document 3.pdf"_s },
        FileNameCase { "TheFolderWithoutExtension", u"."_s, 4, QString(), u"Document 4"_s },
        FileNameCase { "ParentAfterCleaning", u"./.:"_s, 5, QString(), u"Document 5"_s },
        FileNameCase { "NulRemoved", u"Pa\0per"_s, 1, u"pdf"_s, u"Paper.pdf"_s },
        FileNameCase { "NulOnly", QString(1, QChar(u'\0')), 6, u"pdf"_s, u"Document 6.pdf"_s },
        FileNameCase { "ParentAfterNul", QString::fromUtf16(u"..\0", 3), 8, u"pdf"_s,
                       u"Document 8.pdf"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// The converter program of text documents: writes "docx:" and the HTML file's bytes at the
// target, or fails with an exception number.
QByteArray answerConversion(const Platform::ChildProcessRequest &request, bool fails)
{
    // The failing answer returns before the target is opened, so a failed conversion leaves
    // nothing written by the fake.
    if (fails)
        return "max: 3\nexception: 2\n";
    // The HTML file is the first argument of the request and the target is the value of its
    // option, so the fake depends on the exporter passing both this way.
    QFile html(request.arguments.value(0));
    QFile docx(TavrelTest::FakeConverterChild::option(request, u"convertHTMLTo"_s));
    if (!html.open(QIODevice::ReadOnly) || !docx.open(QIODevice::WriteOnly))
        return "exception: 4\n";
    // The prefix tells converted output from a plain copy of the HTML. Both files are closed when
    // the function returns, so the bytes are written out before the caller sees the answer.
    docx.write("docx:" + html.readAll());
    // Three steps are announced and three are reported done, followed by the return value; the
    // failing answers above stop at an exception line instead.
    return "max: 3\ndone: 1\ndone: 1\ndone: 1\nreturn: 0\n";
}

// Builds documents in the project store and exports them into a temporary folder. A test creates
// its documents, calls save(), then exportDocuments(), and judges the outcome by the result
// together with files() and bytesOf().
class ExportDocuments : public LibraryTest::ContentActionFixture
{
protected:
    VKTDocument *document(const QString &name, const QString &rendererType,
                          const QByteArray &bytes = {}, const QString &type = {})
    {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        // Numbers run from 1 in the order of the calls, so the fourth document made here has
        // number 4. Tests that expect a "Document 4" name depend on this order.
        document->setNumberValue(++m_numbers);
        document->setName(name);
        document->setRendererType(rendererType);
        document->setProject(project);
        // Without bytes the document gets no medium at all, and the type is ignored. This is how
        // maps and documents without content are made.
        if (!bytes.isEmpty()) {
            auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
            medium->setName(name);
            medium->setContentHandle(handleFor(bytes, type));
            document->setMedium(medium);
        }
        return document;
    }
    VKTDocument *pdf(const QString &name, const QByteArray &bytes = "%PDF-1.4 paper")
    {
        return document(name, VKTRendererTypePDF, bytes, u"com.adobe.pdf"_s);
    }
    // Returns void because the ASSERT macros need it. A failed assertion leaves only this helper,
    // and the calling test goes on.
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }
    VKTActionResultPtr exportDocuments(const QList<VKTDocument *> &documents)
    {
        return perform(std::make_shared<VKTExportDocumentsAction>(
            documents, QUrl::fromLocalFile(folder.path())));
    }
    // Folders and hidden entries are listed too, so a temporary file left behind or an unexpected
    // folder makes a comparison of the whole list fail.
    QStringList files() const
    {
        return QDir(folder.path())
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A file that cannot be opened gives empty bytes, the same as an empty file. Comparing with
    // bytes that are not empty therefore also checks that the file exists.
    QByteArray bytesOf(const QString &name) const
    {
        QFile file(QDir(folder.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Overwrites a file that is already there. The name may contain a subfolder, which must exist
    // before the call.
    void put(const QString &name, const QByteArray &bytes)
    {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // GoogleTest makes a new fixture object for each test, so each one starts with an empty folder
    // that is removed with the fixture.
    QTemporaryDir folder;

private:
    quint64 m_numbers = 0;
};

TEST_F(ExportDocuments, CopiesTheContentFilesAndChangesNothing)
{
    VKTDocument *paper = pdf(u"Paper.PDF"_s, "%PDF-1.4 one");
    // The name has no extension, so ".png" has to come from the content's type. The byte 0x89 is
    // not valid UTF-8 on its own, and a copy that went through text would change it.
    VKTDocument *photo
        = document(u"Photo"_s, VKTRendererTypeImage, "\x89PNG image", u"public.png"_s);
    save();

    const VKTActionResultPtr result = exportDocuments({ paper, photo });
    // A finished export reports Unchanged rather than Success, since it writes files but does not
    // touch the project; the last check of this test confirms that.
    ASSERT_EQ(result->type(), VKTActionResult::Unchanged) << result->description().toStdString();
    EXPECT_EQ(files(), (QStringList { u"Paper.pdf"_s, u"Photo.png"_s }));
    EXPECT_EQ(bytesOf(u"Paper.pdf"_s), "%PDF-1.4 one");
    EXPECT_EQ(bytesOf(u"Photo.png"_s), "\x89PNG image");
    EXPECT_FALSE(stores.project()->hasChanges());
}

TEST_F(ExportDocuments, AGeographicDocumentRefusesTheWholeSet)
{
    VKTDocument *paper = pdf(u"Paper"_s);
    VKTDocument *map = document(u"Map"_s, VKTRendererTypeGeo);
    save();

    // The map comes second on purpose: the PDF before it could be exported, yet the folder stays
    // empty, so the kinds have to be checked before the first file is written.
    const VKTActionResultPtr result = exportDocuments({ paper, map });
    ASSERT_EQ(result->type(), VKTActionResult::Failure);
    EXPECT_EQ(result->error().domain(), VKTErrorDomain);
    EXPECT_EQ(result->error().code(), 172);
    EXPECT_EQ(result->error().localizedDescription(), u"Could not export document \"Map\""_s);
    EXPECT_EQ(result->error().localizedRecoverySuggestion(),
              u"This type of document cannot be exported"_s);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ExportDocuments, ADocumentWithoutItsContentFileIsSkipped)
{
    VKTDocument *gone = pdf(u"Gone"_s, "%PDF-1.4 gone");
    VKTDocument *kept = pdf(u"Kept"_s, "%PDF-1.4 kept");
    VKTDocument *empty = pdf(u"Empty"_s, {});
    save();
    // Only the file on disk is removed, after the save, so the medium and its content handle still
    // exist. The document called "Empty" covers the other case, having no medium at all. Neither
    // one fails the run or stops the document between them.
    ASSERT_TRUE(
        QFile::remove(gone->medium()->contentHandle()->mainContent()->currentURL().toLocalFile()));

    const VKTActionResultPtr result = exportDocuments({ gone, kept, empty });
    ASSERT_EQ(result->type(), VKTActionResult::Unchanged) << result->description().toStdString();
    EXPECT_EQ(files(), QStringList { u"Kept.pdf"_s });
}

TEST_F(ExportDocuments, TextDocumentsGoThroughTheConverter)
{
    VKTDocument *minutes = textDocument(u"<html><body><p id=\"1\">Hi</p></body></html>"_s);
    minutes->setName(u"Minutes"_s);
    save();

    // The fake has to stay alive while the export runs, so it is a local of the test and not of a
    // helper.
    TavrelTest::FakeConverterChild converter([](const Platform::ChildProcessRequest &request) {
        return answerConversion(request, false);
    });
    const VKTActionResultPtr result = exportDocuments({ minutes });
    ASSERT_EQ(result->type(), VKTActionResult::Unchanged) << result->description().toStdString();
    EXPECT_EQ(files(), QStringList { u"Minutes.docx"_s });
    EXPECT_TRUE(bytesOf(u"Minutes.docx"_s).startsWith("docx:<html>"));
}

// A conversion that fails leaves the file of an earlier export as it was, and no temporary file.
TEST_F(ExportDocuments, AFailedConversionKeepsTheOldFile)
{
    VKTDocument *minutes = textDocument(u"<html><body><p id=\"1\">Hi</p></body></html>"_s);
    minutes->setName(u"Minutes"_s);
    save();
    put(u"Minutes.docx"_s, "earlier export");

    // Two ways to fail: first the variable points at a path inside the folder where no program
    // exists, then a converter runs and reports an exception. Both must end in the same error code
    // and leave the same folder.
    for (const bool installed : { false, true }) {
        SCOPED_TRACE(installed ? "failing converter" : "no converter");
        std::optional<TavrelTest::FakeConverterChild> converter;
        // Read before the variable is overwritten. A null array means it was not set, which
        // differs from set but empty, and decides below between unsetting it and writing the old
        // value back.
        const QByteArray previousPath = qgetenv(VKTConverterPathEnvironmentVariable);
        if (installed)
            converter.emplace([](const Platform::ChildProcessRequest &request) {
                return answerConversion(request, true);
            });
        else
            qputenv(VKTConverterPathEnvironmentVariable,
                    folder.filePath(u"no converter"_s).toUtf8());
        const VKTActionResultPtr result = exportDocuments({ minutes });
        // Restored before the first ASSERT, because a failed assertion leaves the test at once and
        // would pass the changed variable on to later tests.
        if (previousPath.isNull())
            qunsetenv(VKTConverterPathEnvironmentVariable);
        else
            qputenv(VKTConverterPathEnvironmentVariable, previousPath);
        ASSERT_EQ(result->type(), VKTActionResult::Failure);
        EXPECT_EQ(result->error().domain(), VKTErrorDomain);
        EXPECT_EQ(result->error().code(), 262);
        // The text is compared only for the converter that ran; without a program only the domain
        // and the code are checked.
        if (installed)
            EXPECT_EQ(
                result->error().userInfo().value(Platform::LocalizedDescriptionKey).toString(),
                u"Error converting document. (Error code: 275)"_s);
        EXPECT_EQ(files(), QStringList { u"Minutes.docx"_s });
        EXPECT_EQ(bytesOf(u"Minutes.docx"_s), "earlier export");
    }
}

// Cancel while a text document is converted ends the conversion: the run is cancelled (no
// failure to show), the documents written before stay and the earlier file of this one too.
TEST_F(ExportDocuments, CancelDuringAConversionCancelsTheRun)
{
    VKTDocument *paper = pdf(u"Paper"_s, "%PDF-1.4 paper");
    VKTDocument *minutes = textDocument(u"<html><body><p id=\"1\">Hi</p></body></html>"_s);
    minutes->setName(u"Minutes"_s);
    save();
    put(u"Minutes.docx"_s, "earlier export");

    TavrelTest::FakeConverterChild converter([](const Platform::ChildProcessRequest &request) {
        // Cancel arrives while the conversion is under way. The fake still writes its whole target
        // and reports success, so the earlier file survives only if the finished conversion is not
        // moved over it once the run is cancelled.
        VKTProgressMonitor::currentProgressMonitor()->cancel();
        return answerConversion(request, false);
    });
    const VKTActionResultPtr result = exportDocuments({ paper, minutes });
    EXPECT_EQ(result->type(), VKTActionResult::Cancelled) << result->description().toStdString();
    // The paper stands first in the list and was complete before the cancel, so it stays.
    EXPECT_EQ(files(), (QStringList { u"Minutes.docx"_s, u"Paper.pdf"_s }));
    EXPECT_EQ(bytesOf(u"Minutes.docx"_s), "earlier export");
}

TEST_F(ExportDocuments, AnOldFileIsReplacedAndAFolderIsNever)
{
    VKTDocument *paper = pdf(u"Paper"_s, "%PDF-1.4 new");
    VKTDocument *report = pdf(u"Report"_s, "%PDF-1.4 report");
    save();
    put(u"Paper.pdf"_s, "old");
    // A folder with a file in it takes the exact name that the second document would get.
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"Report.pdf"_s));
    put(u"Report.pdf/inside.txt"_s, "kept");

    const VKTActionResultPtr result = exportDocuments({ paper, report });
    ASSERT_EQ(result->type(), VKTActionResult::Failure);
    EXPECT_EQ(bytesOf(u"Paper.pdf"_s), "%PDF-1.4 new");
    EXPECT_EQ(bytesOf(u"Report.pdf/inside.txt"_s), "kept");
    // No "Report (2).pdf" appears: what already stood in the folder is not avoided by numbering.
    // The first document has replaced its old file although the run fails later.
    EXPECT_EQ(files(), (QStringList { u"Paper.pdf"_s, u"Report.pdf"_s }));
}

TEST_F(ExportDocuments, EqualFileNamesOfOneRunAreNumbered)
{
    // Three of these names become "Paper.pdf" only after the rules are applied, so equality must
    // be judged on the final file name. In list order they give "Paper.pdf", "Paper (2).pdf",
    // "Paper (3).pdf", "Document 4.pdf" from the fourth document's number, and "Paper (4).pdf".
    VKTDocument *first = pdf(u"Paper"_s, "%PDF-1.4 first");
    VKTDocument *second = pdf(u"Paper.pdf"_s, "%PDF-1.4 second");
    VKTDocument *third = pdf(u"Pa:per"_s, "%PDF-1.4 third");
    VKTDocument *nameless = pdf(u"??"_s, "%PDF-1.4 nameless");
    VKTDocument *nul = pdf(QString::fromUtf16(u"Pa\0per", 6), "%PDF-1.4 nul");
    save();

    const VKTActionResultPtr result = exportDocuments({ first, second, third, nameless, nul });
    ASSERT_EQ(result->type(), VKTActionResult::Unchanged) << result->description().toStdString();
    // The list is sorted by name, and a space sorts before a dot, which puts "Paper.pdf" last.
    EXPECT_EQ(files(),
              (QStringList { u"Document 4.pdf"_s, u"Paper (2).pdf"_s, u"Paper (3).pdf"_s,
                             u"Paper (4).pdf"_s, u"Paper.pdf"_s }));
    // Five different contents in five files show that no document was written over another.
    QSet<QByteArray> contents;
    for (const QString &name : files())
        contents.insert(bytesOf(name));
    EXPECT_EQ(contents.size(), 5);
}

// A folder that is a file, has gone or cannot be written fails the run with the reason and
// leaves what stands there as it was.
TEST_F(ExportDocuments, AnUnusableFolderFailsAndWritesNothing)
{
    VKTDocument *paper = pdf(u"Paper"_s, "%PDF-1.4 paper");
    save();
    const QString parent = folder.path();
    // The code is the expected error and also selects how the destination is prepared; the name
    // doubles as the entry's name in the folder. The "missing" row prepares nothing.
    struct Row
    {
        const char *name;
        int code;
    };
    for (const Row &row :
         { Row { "a file", ENOTDIR }, Row { "missing", ENOENT }, Row { "read-only", EACCES } }) {
        SCOPED_TRACE(row.name);
        if (row.code == EACCES && ::geteuid() == 0)
            continue; // the owner of every file may write anywhere
        const QString destination = QDir(parent).filePath(QString::fromUtf8(row.name));
        if (row.code == ENOTDIR) {
            put(QString::fromUtf8(row.name), "a file");
        } else if (row.code == EACCES) {
            ASSERT_TRUE(QDir(parent).mkdir(QString::fromUtf8(row.name)));
            // Without write permission the folder can still be entered and listed, so creating a
            // file is what fails, and the check for emptiness below can still read it.
            ASSERT_TRUE(
                QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        const VKTActionResultPtr result = perform(std::make_shared<VKTExportDocumentsAction>(
            QList<VKTDocument *> { paper }, QUrl::fromLocalFile(destination)));
        ASSERT_EQ(result->type(), VKTActionResult::Failure);
        EXPECT_EQ(result->error().code(), row.code);
        if (row.code == ENOTDIR)
            EXPECT_EQ(bytesOf(QString::fromUtf8(row.name)), "a file");
        if (row.code == EACCES) {
            EXPECT_TRUE(
                QDir(destination).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
            QFile::setPermissions(destination,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
        }
    }
    // The export must not create a destination folder that is missing.
    EXPECT_FALSE(QFileInfo::exists(QDir(parent).filePath(u"missing"_s)));
}

} // namespace
