// Container entries and source files: "Sources/" for "sources/", split parts, paths without a
// scheme, absolute and external paths under the chosen folder (never outside it), temporary
// names, the folder question asked again after a cancel, and the temporary folder removed.

#include "QDPXImportFixture.h"

#include "Platform/Foundation/DiagnosticsSink.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace QDPXTest;

namespace {

// Checks how the importer finds source files, by comparing the bytes it hands back. The helper
// withImporter runs a whole import of an empty project and passes the live importer to a callback,
// so lookups happen while that import's reader, summary and temporary folder exist. What must be
// checked after the import is copied out of the callback first. The last test runs no import and
// calls a static function on a reader directly.
class QDPXContainer : public ImporterTest
{
protected:
    // Runs an import of an empty project over \a zip and calls \a check with the importer.
    void withImporter(const TavrelTest::ZipBuilder &zip,
                      const std::function<void(VKTImportQDPXProjectFromFile &)> &check,
                      const std::function<void(VKTImportQDPXProjectFromFile &)> &prepare = {})
    {
        // The run gets only a bare pointer, so this local must hold the reader until the import
        // has ended.
        const auto reader = container(zip);
        const VKTActionResultPtr result = run<VKTImportQDPXProjectFromFile>(
            projectDocument(u"<Users/>"_s,
                            u"name=\"Study\" basePath=\"/Users/example/ExternalMedia\""_s),
            nullptr, nullptr, reader.get(), prepare, check);
        // A mixed result also counts as completed, so warning rows caused by a check do not fail
        // here. The assertion leaves only this helper; the calling test carries on after it.
        ASSERT_TRUE(result && result->hasCompleted());
    }
    static QByteArray contentOf(const std::optional<QString> &path)
    {
        // No path and a path that cannot be opened give different texts, so a case expecting
        // "(none)" cannot pass on a file that was returned but is unreadable.
        if (!path)
            return "(none)";
        QFile file(*path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
};

TEST_F(QDPXContainer, ReadsEntriesAndTheirParts)
{
    // The shorter prefixes are read, with a failed soft assertion each.
    Platform::CapturingDiagnosticsSink sink;
    TavrelTest::ZipBuilder zip;
    // Stored with a capital S and asked for below in lower case, so the lookup has to bridge the
    // difference.
    zip.add(u"Sources/upper.txt"_s, "in Sources");
    zip.add(u"sources/big.bin"_s, "one-");
    zip.add(u"sources/big.bin.1"_s, "two-");
    zip.add(u"sources/big.bin.2"_s, "three");
    zip.add(u"sources/board_2017.txt"_s, "no scheme");
    zip.add(u"sources/Mixed/Case.TXT"_s, "case");
    zip.add(u"sources/same.txt"_s, "first");
    zip.add(u"sources/other/same.txt"_s, "second");
    withImporter(zip, [&](VKTImportQDPXProjectFromFile &importer) {
        Platform::Error error;
        EXPECT_EQ(importer.extractDataForPath(u"sources/upper.txt"_s, &error).value_or("none"),
                  "in Sources");
        // The count includes the entry without a suffix: big.bin, big.bin.1 and big.bin.2 make 3.
        EXPECT_EQ(importer.numberOfFilePartsForBasePath(u"sources/big.bin"_s), 3);
        EXPECT_EQ(importer.extractDataForPath(u"sources/big.bin"_s, &error).value_or("none"),
                  "one-two-three");
        EXPECT_FALSE(importer.extractDataForPath(u"sources/missing.txt"_s, &error));
        // An absent entry gives no data and no error, which lets a caller tell it from a failed
        // read. The same error object went through the calls above, so this covers them too.
        EXPECT_TRUE(error.isNull());

        struct Case
        {
            const char *name;
            QStringList paths;
            QByteArray content;
        };
        // Paths are tried in order. A plain absolute path or a file URL is passed over and the
        // search goes on to the internal path behind it, while an empty list or a missing entry
        // gives no path.
        const Case cases[] = {
            { "internal", { u"internal://upper.txt"_s }, "in Sources" },
            { "the short prefix", { u"internal:/board_2017.txt"_s }, "no scheme" },
            { "no scheme", { u"board_2017.txt"_s }, "no scheme" },
            { "no scheme, other case", { u"mixed/case.txt"_s }, "case" },
            { "an absolute path is never used",
              { u"/etc/hostname"_s, u"internal://upper.txt"_s },
              "in Sources" },
            { "nor a file URL",
              { u"file:///etc/hostname"_s, u"internal://upper.txt"_s },
              "in Sources" },
            { "no paths", {}, "(none)" },
            { "a missing entry", { u"internal://missing.txt"_s }, "(none)" },
        };
        for (const Case &c : cases)
            EXPECT_EQ(contentOf(importer.fileOnDiskURLForPaths(c.paths, nullptr)), c.content)
                << c.name;

        // Two files of one name get folders of their own.
        const auto first = importer.fileOnDiskURLForPaths({ u"internal://same.txt"_s }, nullptr);
        // Both entries end in same.txt. In one shared folder the second would overwrite the first,
        // and a path already handed out would then show the wrong content.
        const auto second
            = importer.fileOnDiskURLForPaths({ u"internal://other/same.txt"_s }, nullptr);
        ASSERT_TRUE(first && second);
        EXPECT_NE(*first, *second);
        EXPECT_EQ(contentOf(second), "second");
        // This row comes from the "no scheme" lookup in the table above. Other lookups may add
        // rows of their own, so the summary is searched instead of compared as a whole.
        EXPECT_TRUE(std::any_of(importer.importSummary().cbegin(), importer.importSummary().cend(),
                                [](const VKTConversionResult &row) {
                                    return row.status == 1 && row.title == u"board_2017.txt"_s
                                        && row.userFacingDescription
                                        == u"Source path without internal:// was read from the "
                                           u"container."_s;
                                }));
    });
}

TEST_F(QDPXContainer, AFileOfMorePartsThanAreReadIsRefusedNotCut)
{
    // 127 parts are read whole; a 128th part would be left out, so such a file is refused (141).
    TavrelTest::ZipBuilder zip;
    // Collects the pieces in order, "0,1,2," and so on, so that a missing or swapped part changes
    // the expected bytes.
    QByteArray whole;
    for (int part = 0; part < 127; ++part) {
        const QByteArray piece = QByteArray::number(part) + ",";
        // Part 0 has the bare name and the others the suffixes 1 to 126, which makes 127 entries.
        zip.add(part == 0 ? u"sources/many.bin"_s : u"sources/many.bin.%1"_s.arg(part), piece);
        zip.add(part == 0 ? u"sources/more.bin"_s : u"sources/more.bin.%1"_s.arg(part), piece);
        whole += piece;
    }
    // Counting starts at the bare name, so suffix 127 is the 128th part. It is the sole difference
    // in number between the two files.
    zip.add(u"sources/more.bin.127"_s, "127,");
    withImporter(zip, [&](VKTImportQDPXProjectFromFile &importer) {
        Platform::Error error;
        EXPECT_EQ(importer.extractDataForPath(u"sources/many.bin"_s, &error).value_or("none"),
                  whole);
        EXPECT_FALSE(importer.extractDataForPath(u"sources/more.bin"_s, &error));
        EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 141))
            << error.debugDescription().toStdString();
        // The lookup that writes to disk must refuse the file as well, or a shortened copy would
        // end up in the project.
        EXPECT_FALSE(importer.fileOnDiskURLForPaths({ u"internal://more.bin"_s }, nullptr));
    });
}

TEST_F(QDPXContainer, TemporaryNamesAreRefusedWhenUnsafe)
{
    TavrelTest::ZipBuilder zip;
    QString kept;
    withImporter(zip, [&](VKTImportQDPXProjectFromFile &importer) {
        // The literal keeps its embedded null character, since its length comes from the array and
        // not from a terminator. "a/.." is refused because its last component is "..", and the
        // long name has 256 characters.
        for (const QString &name :
             { u""_s, u"."_s, u".."_s, u"a/.."_s, u"a\0b"_s, QString(256, u'x') })
            EXPECT_FALSE(importer.writeFileDataToDisk("x", name, nullptr)) << name.toStdString();
        // Leading folders are dropped and not refused: "../../escape.txt" is written as
        // escape.txt.
        const auto written = importer.writeFileDataToDisk("x", u"../../escape.txt"_s, nullptr);
        ASSERT_TRUE(written);
        EXPECT_EQ(QFileInfo(*written).fileName(), u"escape.txt"_s);
        kept = *written;
    });
    // The import's temporary folder goes with it.
    EXPECT_FALSE(QFileInfo::exists(kept));
}

// The folder is asked for by the first external source; a cancel fails only that one and the
// next asks again; a chosen folder serves the rest. Nothing outside it is ever read.
TEST_F(QDPXContainer, ExternalPathsStayInsideTheChosenFolder)
{
    Platform::CapturingDiagnosticsSink sink;
    QTemporaryDir media;
    QDir(media.path()).mkpath(u"Audio"_s);
    for (const QString &name : { u"Audio/interview.m4a"_s, u"clip.mp4"_s, u"deep/x.txt"_s }) {
        // For clip.mp4 the parent path is ".", which already exists; for deep/x.txt the folder
        // deep is created.
        QDir(media.path()).mkpath(QFileInfo(name).path());
        QFile file(media.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("media");
    }
    QFile outside(folder.filePath(u"secret.txt"_s));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("secret");
    // Closing flushes the bytes, so a lookup that did reach this file would show "secret".
    outside.close();

    QStringList asked;
    int questions = 0;
    TavrelTest::ZipBuilder zip;
    zip.add(u"sources/a.txt"_s, "internal");
    withImporter(
        zip,
        [&](VKTImportQDPXProjectFromFile &importer) {
            // Has to be the first external lookup, because the question answers the first call
            // with a cancel. The file clip.mp4 does exist in the media folder, so the cancel is
            // the reason nothing is found.
            EXPECT_FALSE(importer.fileOnDiskURLForPaths({ u"relative:///clip.mp4"_s }, nullptr));
            EXPECT_EQ(contentOf(importer.fileOnDiskURLForPaths(
                          { u"relative:///Audio/interview.m4a"_s }, nullptr)),
                      "media");
            struct Case
            {
                const char *name;
                QStringList paths;
                QByteArray content;
            };
            // Climbs out of the media folder and into the fixture's folder by name. When both
            // folders have the same parent, this points at a file that exists, so the case tests
            // refusal and not mere absence.
            const QString traversal
                = u"relative:///../"_s + QFileInfo(folder.path()).fileName() + u"/secret.txt"_s;
            // Below the base path, the rest of the path is kept: deep/x.txt is looked up under the
            // chosen folder. Elsewhere only the file name counts, so clip.mp4 is found and
            // secret.txt is not. A missing external file stops the search even though an internal
            // path follows.
            const Case cases[] = {
                { "relative, the shorter prefix", { u"relative://clip.mp4"_s }, "media" },
                { "absolute below the base path",
                  { u"absolute:///Users/example/ExternalMedia/deep/x.txt"_s },
                  "media" },
                { "absolute elsewhere: its file name",
                  { u"absolute:///somewhere/else/clip.mp4"_s },
                  "media" },
                { "absolute to a private file",
                  { u"absolute://"_s + outside.fileName() },
                  "(none)" },
                { "out of the folder", { u"relative:///../../../../etc/hostname"_s }, "(none)" },
                { "out of the folder to a file", { traversal }, "(none)" },
                { "a missing file ends the search",
                  { u"relative:///missing.mp4"_s, u"internal://a.txt"_s },
                  "(none)" },
            };
            for (const Case &c : cases)
                EXPECT_EQ(contentOf(importer.fileOnDiskURLForPaths(c.paths, nullptr)), c.content)
                    << c.name;
        },
        [&](VKTImportQDPXProjectFromFile &importer) {
            // Installed by the prepare callback, so the question is in place before the check
            // makes its lookups.
            importer.setFolderQuestion(
                [&](const QString &message, const QString &start) -> std::optional<QString> {
                    asked.append(message + u" | "_s + start);
                    // The counter is compared before it is raised: call 0 cancels, and later calls
                    // return the media folder.
                    return questions++ == 0 ? std::nullopt : std::optional(media.path());
                });
        });
    // One cancelled question and one answered. The seven table cases reuse the answer without
    // asking again.
    EXPECT_EQ(questions, 2);
    // The suggested start folder is the basePath attribute that withImporter writes into the
    // project.
    EXPECT_EQ(asked.value(0),
              u"Choose folder for linked documents | /Users/example/ExternalMedia"_s);
}

TEST_F(QDPXContainer, HeadlessWithoutAQuestionTheFolderIsCancelled)
{
    TavrelTest::ZipBuilder zip;
    withImporter(zip, [&](VKTImportQDPXProjectFromFile &importer) {
        // With no question installed, asking reports a cancel and neither blocks nor fails.
        EXPECT_TRUE(importer.askForExternalSourcesBasePath()->isCancelled());
        EXPECT_FALSE(importer.fileOnDiskURLForPaths({ u"relative:///a.txt"_s }, nullptr));
    });
}

TEST_F(QDPXContainer, TheProjectEntryIsProjectQdeElseTheOnlyQde)
{
    struct Case
    {
        const char *name;
        QStringList entries;
        QByteArray expected; // empty: refused with 141
    };
    // The exact name wins although other.qde comes first in the archive. Without it a single .qde
    // in whatever case will do, but two are ambiguous and refused.
    const Case cases[] = {
        { "project.qde", { u"other.qde"_s, u"project.qde"_s }, "project.qde" },
        { "the only .qde", { u"sources/a.txt"_s, u"Export.QDE"_s }, "Export.QDE" },
        { "two and no project.qde", { u"a.qde"_s, u"b.qde"_s }, {} },
        { "none", { u"sources/a.txt"_s }, {} },
    };
    for (const Case &c : cases) {
        TavrelTest::ZipBuilder zip;
        // Each entry contains its own name, so the returned bytes tell which one was chosen.
        for (const QString &entry : c.entries)
            zip.add(entry, entry.toUtf8());
        const auto reader = container(zip);
        Platform::Error error;
        const auto data = VKTImportQDPXProjectFromFile::projectXMLData(
            *reader, QUrl::fromLocalFile(folder.filePath(u"Study.qdpx"_s)), &error);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(data) << c.name;
            EXPECT_EQ(error.code(), 141) << c.name;
        } else {
            EXPECT_EQ(data.value_or("none"), c.expected) << c.name;
        }
    }
}

} // namespace
