// A project of every kind exported whole: the archive must pass the export's schema read by
// xmllint from outside the program, and an independent reader (hprx_check.py, the standard
// library only) must find every reference resolved, every file the document names in the
// archive with its size and hash, and no ID twice. Two exports of one project differ only in
// "saved". A schema without the keys' check would let a dangling reference through: one made
// to dangle is refused.

#include "TestSupport/TavrelTest.h"

#include "../Library/ContentActionFixture.h"

#include "EveryKindProject.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/XML/XMLSchema.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/VKTExportProjectAction.h"
#include "TestSupport/ZipReader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Exports the project in everyKind and hands the results to outside programs. The archives, the
// extracted document and the schema copy all lie in the one temporary folder, which goes when the
// test ends.
class HPRXEveryKindExport : public LibraryTest::ContentActionFixture
{
protected:
    QTemporaryDir folder;

    // The archive's project entry after an export to \a name.
    QByteArray exportTo(const QString &name)
    {
        const QString destination = folder.filePath(name);
        const VKTActionResultPtr result = perform(
            std::make_shared<VKTExportProjectAction>(QUrl::fromLocalFile(destination), everyKind,
                                                     VKTExportProjectAction::containerFormatHPRX));
        // A failed export is recorded here and the method goes on; the caller learns of it by the
        // empty result.
        EXPECT_EQ(result->type(), VKTActionResult::Unchanged)
            << result->description().toStdString();
        const auto entries = TavrelTest::readZipArchive(destination);
        if (!entries)
            return {};
        for (const auto &entry : *entries)
            if (entry.name == u"project.vrqx"_s)
                return entry.bytes;
        return {};
    }
    // Runs a program to its end and gives back its output. The exit code goes through the pointer,
    // with -1 for a crash, so a crash never looks like success.
    static QString run(const QString &program, const QStringList &arguments, int *exitCode)
    {
        QProcess process;
        // xmllint reports its findings on the error channel, so both channels are joined to have
        // them in the text.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        process.waitForFinished(120000);
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromUtf8(process.readAll());
    }
    // Copies the program's schema resource to a plain file that an outside program can open.
    // Returns an empty name if either side cannot be opened.
    QString schemaFile()
    {
        QFile resource(Platform::Bundle::mainBundle().pathForResource(
            VKTHPRXSchemaResourceName, VKTHPRXSchemaResourceType, VKTHPRXSchemaResourceFolder));
        QFile copy(folder.filePath(u"schema.xsd"_s));
        if (!resource.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
            return {};
        copy.write(resource.readAll());
        // The copy is closed as it goes out of scope, so its bytes are on disk before the caller
        // starts a program on it.
        return copy.fileName();
    }

    // Has to be set before the first exportTo(), which passes it to the export.
    VKTProject *everyKind = nullptr;
};

// The checks inside the program come first and the two outside tools last, because a missing tool
// skips whatever follows it.
TEST_F(HPRXEveryKindExport, TheArchiveReadsBackWholeOutsideTheProgram)
{
    everyKind = TavrelTest::makeEveryKindProject(stores.project(), stores.library());
    Platform::Error error;
    ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();

    const QByteArray first = exportTo(u"First.vrqproj"_s);
    ASSERT_FALSE(first.isEmpty());
    // Every kind made it into the file.
    for (const char *element : { "<user ",
                                 "<dovaZode ",
                                 "<color ",
                                 "<memoType ",
                                 "<content ",
                                 "<subContent ",
                                 "<attachment ",
                                 "<medium ",
                                 "<document ",
                                 "<geoDocument ",
                                 "<layer ",
                                 "<quotation ",
                                 "<segmentedTextLoc ",
                                 "<pdfIndexLoc ",
                                 "<pdfGraphicLoc ",
                                 "<graphicLoc ",
                                 "<multimediaLoc ",
                                 "<geoLoc ",
                                 "<synchroSequence ",
                                 "<segmentedTextPos ",
                                 "<multimediaPos ",
                                 "<tag ",
                                 "<memo ",
                                 "<comment ",
                                 "<networkView ",
                                 "<node ",
                                 "<tagTagRel ",
                                 "<quotQuotRel ",
                                 "<tagTagLink ",
                                 "<quotQuotLink ",
                                 "<tagQuotLink ",
                                 "<memoQuotLink ",
                                 "<memoTagLink ",
                                 "<memoMemoLink ",
                                 "<tagGroup ",
                                 "<memoGroup ",
                                 "<documentGroup ",
                                 "<networkGroup ",
                                 "<item ",
                                 "<queryTerm ",
                                 "<qtAnd>",
                                 "<qtSub>",
                                 "<qtEmpty/>",
                                 "<wordList ",
                                 "<wordListEntry " })
        EXPECT_TRUE(first.contains(element)) << element;
    // The hostile names were cleaned, never written raw.
    EXPECT_TRUE(first.contains("A &amp; B &lt;1&gt; &apos;&quot;end"))
        << first.left(2000).toStdString();
    // Written as a character reference because an XML reader turns a plain line break in an
    // attribute into a blank.
    EXPECT_TRUE(first.contains(" shortName=\"a&#10;b\"")) << "the relation keeps its line break";
    EXPECT_TRUE(first.contains(" legacyID=\"a&amp;b\""));

    // The same project again: only "saved" differs.
    const QByteArray second = exportTo(u"Second.vrqproj"_s);
    // The value runs to the next quote, so just this attribute is replaced and each other
    // difference still counts, such as changed IDs or order.
    static const QRegularExpression saved(u"saved=\"[^\"]*\""_s);
    EXPECT_EQ(QString::fromUtf8(first).replace(saved, u"saved"_s).toStdString(),
              QString::fromUtf8(second).replace(saved, u"saved"_s).toStdString());

    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    // Skipping leaves the test at once, so the xmllint checks below are not run either. Failures
    // recorded above still count.
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    int exitCode = 0;
    // The script gets the whole archive and not the extracted document, because it compares the
    // files inside with what the document says of them.
    const QString report
        = run(python, { QStringLiteral(TAVREL_HPRX_CHECK), folder.filePath(u"First.vrqproj"_s) },
              &exitCode);
    EXPECT_EQ(exitCode, 0) << report.toStdString();
    // The exit code alone is not enough: the script must also have got as far as its closing word.
    EXPECT_EQ(report.trimmed(), u"ok"_s) << report.toStdString();

    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    QFile extracted(folder.filePath(u"project.vrqx"_s));
    ASSERT_TRUE(extracted.open(QIODevice::WriteOnly));
    extracted.write(first);
    // Closed before xmllint starts, so that buffered bytes are not missing from what it reads.
    extracted.close();
    const QString schema = schemaFile();
    ASSERT_FALSE(schema.isEmpty());
    const QString checked
        = run(xmllint, { u"--noout"_s, u"--nonet"_s, u"--schema"_s, schema, extracted.fileName() },
              &exitCode);
    EXPECT_EQ(exitCode, 0) << checked.toStdString();

    // A reference made to dangle: the schema's keys refuse it, and so does the checker.
    QByteArray dangling = first;
    // Puts a 9 before the number, so "t_12" becomes "t_912". The id attributes keep their values,
    // which leaves these references without a target.
    dangling.replace(" source=\"t_", " source=\"t_9");
    // Without a match the document would be unchanged, and the refusal below would test nothing.
    ASSERT_NE(dangling, first);
    // Opening for writing empties the file, so nothing of the good document remains.
    ASSERT_TRUE(extracted.open(QIODevice::WriteOnly));
    extracted.write(dangling);
    extracted.close();
    const QString refused
        = run(xmllint, { u"--noout"_s, u"--nonet"_s, u"--schema"_s, schema, extracted.fileName() },
              &exitCode);
    EXPECT_NE(exitCode, 0) << refused.toStdString();
    // A document that was merely malformed would also give a failing exit code; this message shows
    // that the key reference was the cause.
    EXPECT_TRUE(refused.contains(u"No match found for key-sequence"_s)) << refused.toStdString();
}

} // namespace
