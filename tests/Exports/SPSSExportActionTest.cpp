// The SPSS syntax export over real stores: the syntax of the code tables that matter (none, one,
// valued stems, clashes, groups, long titles), the data records of every kind of quotation, the
// places the data go (inline, a fresh or a kept data file, the text editor), failed writes, and
// a project of awkward names run by pspp, its cases read back.

#include "ProjectDataFixture.h"

#include "Exports/VKTExportSPSSAction.h"
#include "Exports/VKTSPSSExportSettings.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Query/VKTQueryModelHooks.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;

namespace {

QString spssTestRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class SPSSExport : public ExportsTest::ProjectDataFixture
{
protected:
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        ContentActionFixture::SetUp();
        settings = std::make_shared<VKTSPSSExportSettings>();
        settings->setExportURL(QUrl::fromLocalFile(folder.filePath(u"Export.sps"_s)));
    }
    void TearDown() override { VKTExportSPSSAction::setTextEditorOpener({}); }

    VKTDocument *document(const QString &rendererType, const QString &name)
    {
        auto *made = VKTDocument::insertInManagedObjectContext(stores.project());
        made->setNumberValue(++m_documents);
        made->setName(name);
        made->setRendererType(rendererType);
        made->setProject(project);
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(made);
        stores.project()->processPendingChanges();
        return made;
    }
    VKTUser *userNamed(const QString &name)
    {
        auto *made = VKTUser::insertInManagedObjectContext(stores.project());
        made->setName(name);
        return made;
    }

    std::shared_ptr<VKTExportSPSSAction> exported(VKTActionResultPtr *result = nullptr)
    {
        stores.project()->processPendingChanges();
        auto action = std::make_shared<VKTExportSPSSAction>(settings);
        VKTActionContext context;
        const VKTActionResultPtr done = perform(action, context);
        if (result)
            *result = done;
        else
            EXPECT_TRUE(done && done->hasCompleted())
                << (done ? done->error().debugDescription().toStdString() : "no result");
        if (done && done->hasCompleted()) {
            EXPECT_EQ(context.undoActionName(), u"Export SPSS data"_s);
        }
        return action;
    }
    // The lines of the syntax (data list to media block) that name code variables.
    static QStringList codeLines(const QString &syntax)
    {
        QStringList lines;
        for (const QString &line : syntax.split(u'\n'))
            if (line.contains(u" C1"_s) || line.startsWith(u"VALUE LABELS C"_s)
                || line.startsWith(u"VARIABLE LEVEL"_s) || line.startsWith(u"COMPUTE CG"_s)
                || line.startsWith(u"FORMATS"_s) || line.startsWith(u"DATA LIST"_s)
                || line.startsWith(u"      /2"_s) || line.startsWith(u"TITLE"_s)
                || line.startsWith(u"+ '"_s))
                lines.append(line);
        return lines;
    }

    // pspp's output for the syntax at \a path with a listing and the cases saved as CSV at \a csv.
    QString runPSPP(const QString &path, const QString &csv)
    {
        QFile syntax(path);
        if (!syntax.open(QIODevice::Append))
            return u"error: not written"_s;
        syntax.write("\nLIST.\nSAVE TRANSLATE /OUTFILE='" + QFile::encodeName(csv)
                     + "' /TYPE=CSV /FIELDNAMES /REPLACE.\n");
        syntax.close();
        QProcess pspp;
        pspp.setWorkingDirectory(folder.path());
        pspp.start(u"pspp"_s, { u"-b"_s, path });
        if (!pspp.waitForStarted(60000))
            return u"error: pspp could not be started (scripts/install-deps installs it): "_s
                + pspp.errorString();
        if (!pspp.waitForFinished(60000))
            return u"error: pspp did not finish"_s;
        return QString::fromUtf8(pspp.readAllStandardOutput() + pspp.readAllStandardError());
    }

    // The one case pspp reads from the export's syntax, by variable (none when pspp reports an
    // error or reads another number of cases).
    QHash<QString, QString> onlyCase(const VKTExportSPSSAction &action)
    {
        const QString csv = folder.filePath(u"cases.csv"_s);
        const QString output = runPSPP(action.writtenSyntaxPath(), csv);
        EXPECT_FALSE(output.contains(u"error:"_s)) << output.toStdString();
        const QStringList lines = spssTestRead(csv).trimmed().split(u'\n');
        EXPECT_EQ(lines.size(), 2) << output.toStdString();
        if (output.contains(u"error:"_s) || lines.size() != 2)
            return {};
        const QStringList header = lines.at(0).split(u',');
        const QStringList row = lines.at(1).split(u',');
        QHash<QString, QString> values;
        for (qsizetype index = 0; index < header.size(); ++index)
            values.insert(header.at(index).trimmed(), row.value(index).trimmed());
        return values;
    }

    QTemporaryDir folder;
    std::shared_ptr<VKTSPSSExportSettings> settings;
};

} // namespace

// The variables of the code tables that matter, each shown by the lines naming them.
TEST_F(SPSSExport, VariablesOfCodeTables)
{
    const struct
    {
        const char *name;
        QStringList codes;
        QStringList lines;
    } cases[] = {
        { "no codes", {}, { u"TITLE 'Project'."_s, u"DATA LIST RECORDS=2"_s } },
        { "one code",
          { u"A"_s },
          { u"TITLE 'Project'."_s, u"DATA LIST RECORDS=2"_s, u"      /2 C1 1"_s,
            u"VARIABLE LABELS C1 'A'."_s, u"VALUE LABELS C1 1 'YES' 0 'NO'."_s } },
        { "a valued stem between plain codes",
          { u"C"_s, u"B"_s, u"Age%40"_s, u"A"_s, u"Age%30"_s },
          { u"TITLE 'Project'."_s, u"DATA LIST RECORDS=2"_s, u"      /2 C1 to C4 1-4"_s,
            u"VARIABLE LABELS C1 'A'."_s, u"VALUE LABELS C1 1 'YES' 0 'NO'."_s,
            u"VALUE LABELS C2 0 'NO' 1 '30' 2 '40'."_s, u"VALUE LABELS C3 to C4 1 'YES' 0 'NO'."_s,
            u"VARIABLE LEVEL C2 (ORDINAL)."_s } },
        // Ten values take two columns; the apostrophe is doubled.
        { "a stem of ten values",
          { u"N%1"_s, u"N%2"_s, u"N%3"_s, u"N%4"_s, u"N%5"_s, u"N%6"_s, u"N%7"_s, u"N%8"_s,
            u"N%9"_s, u"N%10"_s, u"Tom's"_s },
          { u"TITLE 'Project'."_s, u"DATA LIST RECORDS=2"_s, u"      /2 C1 1-2 C2 3"_s,
            u"VARIABLE LABELS C1 'N'."_s,
            u"VALUE LABELS C1 0 'NO' 1 '1' 2 '10' 3 '2' 4 '3' 5 '4' 6 '5' 7 '6' 8 '7' 9 '8' "
            u"10 '9'."_s,
            u"VALUE LABELS C2 1 'YES' 0 'NO'."_s, u"VARIABLE LEVEL C1 (ORDINAL)."_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (ManagedObject *tag :
             Platform::ObjectStoreConvenience::findAll(*stores.project(), u"Tag"_s))
            stores.project()->deleteObject(tag);
        for (const QString &name : c.codes)
            named(u"Tag"_s, name);
        const auto action = exported();
        EXPECT_EQ(codeLines(action->syntax()), c.lines);
        EXPECT_TRUE(action->syntax().contains(u"VARIABLE LABELS C2 'Tom''s'."_s)
                    || !c.codes.contains(u"Tom's"_s));
    }
}

// Two codes of one name, and a plain code named as a stem, refuse the export; nothing is
// written.
TEST_F(SPSSExport, CodesThatShareAVariableAreAClash)
{
    const QStringList clashes[] = { { u"A"_s, u"A"_s }, { u"Age"_s, u"Age%30"_s } };
    for (const QStringList &codes : clashes) {
        SCOPED_TRACE(codes.join(u' ').toStdString());
        for (ManagedObject *tag :
             Platform::ObjectStoreConvenience::findAll(*stores.project(), u"Tag"_s))
            stores.project()->deleteObject(tag);
        for (const QString &name : codes)
            named(u"Tag"_s, name);
        VKTActionResultPtr result;
        const auto action = exported(&result);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().code(), 275);
        EXPECT_EQ(result->error().localizedDescription(),
                  u"Unable to export SPSS data - codes not unique"_s);
        EXPECT_FALSE(QFile::exists(folder.filePath(u"Export.sps"_s)));
    }
    // An empty separator: no valued codes, "Age%30" is a code of its own.
    settings->setValueSeparator(QString());
    const auto action = exported();
    EXPECT_TRUE(action->syntax().contains(u"VARIABLE LABELS C2 'Age%30'."_s));
}

// Groups: a code group adds each member's variable once; one without coded members and an
// empty document group keep only what the syntax needs.
TEST_F(SPSSExport, CodeAndDocumentGroups)
{
    ManagedObject *a30 = named(u"Tag"_s, u"Age%30"_s);
    ManagedObject *a40 = named(u"Tag"_s, u"Age%40"_s);
    ManagedObject *b = named(u"Tag"_s, u"B"_s);
    group(u"Both"_s, 8, u"includedTags"_s, { b, a30, a40 });
    group(u"Empty"_s, 8, u"includedTags"_s, {});
    VKTDocument *first = document(VKTRendererTypeText, u"One"_s);
    document(VKTRendererTypeAudio, u"Two"_s);
    group(u"Nobody"_s, 3, u"includedDocuments"_s, {});
    group(u"Some"_s, 3, u"includedDocuments"_s, { first });
    const QString syntax = exported()->syntax();
    EXPECT_TRUE(syntax.contains(u"COMPUTE CG1 = C1 + C2.\n"_s)) << syntax.toStdString();
    EXPECT_FALSE(syntax.contains(u"COMPUTE CG2"_s));
    EXPECT_TRUE(syntax.contains(u"FORMATS CG1 (F1) .\n"_s));
    EXPECT_TRUE(syntax.contains(u"VARIABLE LABELS CG1 'CG_Both'.\n"_s));
    EXPECT_FALSE(syntax.contains(u"CG_Empty"_s));
    EXPECT_TRUE(syntax.contains(u"\n* DG1 Nobody.\nCOMPUTE DG1 = 0.\n\n* DG2 Some.\n"
                                u"COMPUTE DG2 = 0.\nIF (D = 1) DG2 = 1.\n"_s));
    EXPECT_TRUE(syntax.contains(u"FORMAT DG1, DG2 (F1).\n\nVARIABLE LABELS DG1 'DG_Nobody'.\n"_s));
    EXPECT_TRUE(syntax.contains(u"IF (D = 1) MediaType = 1.\nIF (D = 2) MediaType = 4.\n"_s));
    EXPECT_TRUE(syntax.contains(u"RECODE MediaType (1=\"text\") (4=\"audio\") into Media.\n"_s));
}

// Titles: whole up to 247 characters, then in quoted pieces of 247 and 256.
TEST_F(SPSSExport, LongTitlesAreQuotedInPieces)
{
    const struct
    {
        qsizetype length;
        QList<qsizetype> pieces;
    } cases[] = {
        { 247, { 247 } }, { 248, { 247, 1 } }, { 300, { 247, 53 } }, { 600, { 247, 256, 97 } }
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        project->setName(QString(c.length, u'x'));
        const QStringList lines = codeLines(exported()->syntax());
        QStringList expected;
        for (qsizetype index = 0; index < c.pieces.size(); ++index)
            expected.append((index ? u"+ '"_s : u"TITLE '"_s) + QString(c.pieces.at(index), u'x')
                            + (index + 1 == c.pieces.size() ? u"'."_s : u"'"_s));
        EXPECT_EQ(lines.mid(0, c.pieces.size()), expected);
    }
}

// The records of every kind of quotation, the author field by bytes, the creation time.
TEST_F(SPSSExport, DataRecords)
{
    const QString html = u"<html><body><p id=\"1\">Hello brave new world, and more words</p>"
                         u"</body></html>"_s;
    VKTDocument *text = textDocument(html);
    VKTDocument *audio = document(VKTRendererTypeAudio, u"Sound"_s);
    VKTDocument *geo = document(VKTRendererTypeGeo, u"Map"_s);
    VKTQuotation *q1 = quotation(text, *textLocator(*tableFor(html), 10, 15));
    VKTQuotation *q2
        = quotation(audio,
                    VKTTimeLocator(Platform::MediaTimeRange(Platform::MediaTime::make(3, 2),
                                                            Platform::MediaTime::make(9, 4))));
    VKTQuotation *q3 = quotation(geo, VKTGeoLocator(52.5, 13.4, 0, 0, 0, 100, 0));
    VKTQuotation *q4 = VKTQuotation::insertInManagedObjectContext(stores.project());
    q4->setNumberValue(9);
    // The same number, made a second earlier: its record comes first.
    VKTQuotation *q5 = VKTQuotation::insertInManagedObjectContext(stores.project());
    q5->setNumberValue(9);
    q1->setCreatingUser(userNamed(u"Anna"_s));
    q2->setCreatingUser(userNamed(u"ABCDEFGHIJKLMNOPQRST"_s));
    // 17 bytes: cut before the last "ë" (15 bytes), one blank in front.
    q3->setCreatingUser(userNamed(u"ZZoëZoëZoëZoë"_s));
    q4->setCreatingUser(nullptr);
    for (VKTQuotation *q : { q1, q2, q3, q4 })
        q->setCreationDate(QDateTime(QDate(1900, 1, 2), QTime(0, 0, 1)));
    q5->setCreationDate(QDateTime(QDate(1900, 1, 2), QTime(0, 0, 0)));
    ManagedObject *age30 = named(u"Tag"_s, u"Age%30"_s);
    ManagedObject *age40 = named(u"Tag"_s, u"Age%40"_s);
    ManagedObject *b = named(u"Tag"_s, u"B"_s);
    code(age40, q1);
    code(b, q1);
    code(age30, q3);
    // Two values of one stem: the first value's number.
    code(age40, q3);

    // Documents by name: "Interview 1", "Map", "Sound".
    const QStringList records = exported()->records().split(u'\n');
    EXPECT_EQ(
        records,
        (QStringList {
            u"000001000001000001            Anna000000000000001000000000000000250000086401"_s,
            u"21"_s,
            u"000002000003000002ABCDEFGHIJKLMNOP000000000000150000000000000037500000086401"_s,
            u"00"_s, u"000003000002000003 ZZoëZoëZoëZo000000000000000000000000000000000000086401"_s,
            u"10"_s,
            // No locator: zero positions, so that the creation date stays in its columns.
            u"000004000000000009                000000000000000000000000000000000000086400"_s,
            u"00"_s,
            u"000005000000000009                000000000000000000000000000000000000086401"_s,
            u"00"_s, QString() }));

    // No author column: the 16 bytes go.
    settings->setIncludeQuotationsAuthor(false);
    EXPECT_TRUE(exported()->records().startsWith(
        u"000001000001000001000000000000001000000000000000250000086401\n21\n"_s));
}

// Where the data go: inline, a fresh data file (named, or beside the syntax), a kept one, and the
// text editor; unwritable targets fail.
TEST_F(SPSSExport, DataPlacement)
{
    const QString html = u"<html><body><p id=\"1\">Text</p></body></html>"_s;
    quotation(textDocument(html), *textLocator(*tableFor(html), 0, 2));
    const QString syntaxPath = folder.filePath(u"Export.sps"_s);

    settings->setCreateTaskSection(false);
    QString syntax = exported()->syntax();
    EXPECT_EQ(syntax, spssTestRead(syntaxPath));
    EXPECT_TRUE(syntax.contains(u"BEGIN DATA.\n000001"_s));
    EXPECT_TRUE(syntax.endsWith(u"END DATA.\nSAVE OUTFILE='"_s + folder.filePath(u"Export.sav"_s)
                                + u"'\n /COMPRESSED."_s));

    settings->setCreateTaskSection(true);
    settings->setUseSeparateDataFilename(true);
    auto action = exported();
    EXPECT_FALSE(action->syntax().contains(u"BEGIN DATA."_s));
    EXPECT_TRUE(action->syntax().contains(u"\n\n\n* DESCRIPTIVES VARIABLES=ALL.\n\n"
                                          u"* SELECT IF (D EQ 1).\n"_s));
    EXPECT_EQ(action->writtenDataPath(), folder.filePath(u"Export.dat"_s));
    EXPECT_EQ(spssTestRead(folder.filePath(u"Export.dat"_s)), action->records());

    settings->setDataFilename(u"cases.txt"_s);
    EXPECT_EQ(exported()->writtenDataPath(), folder.filePath(u"cases.txt"_s));
    settings->setCreateFreshDataFile(false);
    QFile::remove(folder.filePath(u"cases.txt"_s));
    EXPECT_TRUE(exported()->writtenDataPath().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.filePath(u"cases.txt"_s)));

    // The text editor: without an opener nothing is written.
    settings->setExportTarget(1);
    settings->setCreateFreshDataFile(true);
    settings->setDataFilename(QString());
    VKTActionResultPtr result;
    exported(&result);
    ASSERT_TRUE(result && result->isFailure());
    EXPECT_EQ(result->error().localizedDescription(), u"No text editor is available."_s);
    QStringList opened;
    VKTExportSPSSAction::setTextEditorOpener([&](const QString &path, Platform::Error *) {
        opened.append(path);
        return true;
    });
    project->setName(u"Study/2"_s);
    action = exported();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().endsWith(u"/Study2 SPSS.sps"_s)) << opened.first().toStdString();
    EXPECT_EQ(spssTestRead(opened.first()), action->syntax());
    EXPECT_EQ(QFileInfo(opened.first()).permissions() & 0x0077, 0);
    EXPECT_EQ(action->writtenDataPath(), QString(opened.first()).replace(u".sps"_s, u".dat"_s));
    EXPECT_EQ(QFile(action->writtenDataPath()).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_TRUE(action->syntax().contains(u"SAVE OUTFILE='"_s
                                          + QString(opened.first()).replace(u".sps"_s, u".sav"_s)));
    QDir(QFileInfo(opened.first()).path()).removeRecursively();

    // A folder that cannot be written: Failure, no file.
    if (::geteuid() != 0) {
        settings->setExportTarget(0);
        QDir().mkpath(folder.filePath(u"locked"_s));
        ::chmod(QFile::encodeName(folder.filePath(u"locked"_s)).constData(), 0500);
        settings->setExportURL(QUrl::fromLocalFile(folder.filePath(u"locked/Export.sps"_s)));
        exported(&result);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->isFailure());
        ::chmod(QFile::encodeName(folder.filePath(u"locked"_s)).constData(), 0700);
    }
    settings->setExportTarget(0);
    settings->setExportURL(QUrl::fromLocalFile(folder.filePath(u"missing/Export.sps"_s)));
    exported(&result);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isFailure());
    EXPECT_FALSE(QFile::exists(folder.filePath(u"missing/Export.sps"_s)));
}

// Awkward names, a stem of twelve values, a code group over one stem and a 300-character title
// run through pspp: no error, and the cases it reads are the records'.
TEST_F(SPSSExport, PSPPReadsTheSyntaxAndItsCases)
{
    project->setName(QString(290, u'p') + u"Tom's\tname"_s);
    const QString html = u"<html><body><p id=\"1\">Hello brave new world, and more words</p>"
                         u"</body></html>"_s;
    VKTDocument *text = textDocument(html);
    VKTDocument *audio = document(VKTRendererTypeAudio, u"It's \"loud\""_s);
    VKTQuotation *q1 = quotation(text, *textLocator(*tableFor(html), 10, 15));
    VKTQuotation *q2
        = quotation(audio,
                    VKTTimeLocator(Platform::MediaTimeRange(Platform::MediaTime::make(3, 2),
                                                            Platform::MediaTime::make(9, 4))));
    q1->setCreatingUser(userNamed(u"Zoë's\nline"_s));
    named(u"Tag"_s, u"A"_s);
    QHash<int, ManagedObject *> ages;
    for (int age = 30; age <= 41; ++age)
        ages.insert(age, named(u"Tag"_s, u"Age%%1"_s.arg(age)));
    ManagedObject *b = named(u"Tag"_s, u"B"_s);
    ManagedObject *tom = named(u"Tag"_s, u"Tom's"_s);
    group(u"Mixed 'group'"_s, 8, u"includedTags"_s, { b, ages.value(40), ages.value(41) });
    group(u"Line\nbreak"_s, 3, u"includedDocuments"_s, { text, audio });
    code(ages.value(40), q1);
    code(b, q1);
    code(tom, q2);
    code(ages.value(41), q2);

    const auto action = exported();
    const QString csv = folder.filePath(u"cases.csv"_s);
    const QString output = runPSPP(action->writtenSyntaxPath(), csv);
    EXPECT_FALSE(output.contains(u"error:"_s)) << output.toStdString();
    EXPECT_FALSE(output.contains(u"warning:"_s)) << output.toStdString();
    const QStringList lines = spssTestRead(csv).trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 3) << output.toStdString();
    const QStringList header = lines.at(0).split(u',');
    const auto value = [&](int row, const QString &column) {
        return lines.at(row).split(u',').value(header.indexOf(column)).trimmed();
    };
    // C1 A, C2 Age (12 values, two columns), C3 B, C4 Tom's.
    EXPECT_EQ(value(1, u"SX"_s), u"10"_s);
    EXPECT_EQ(value(1, u"EX"_s), u"25"_s);
    EXPECT_EQ(value(1, u"C1"_s), u"0"_s);
    EXPECT_EQ(value(1, u"C2"_s), u"11"_s);
    EXPECT_EQ(value(1, u"C3"_s), u"1"_s);
    EXPECT_EQ(value(1, u"C4"_s), u"0"_s);
    EXPECT_EQ(value(1, u"CG1"_s), u"12"_s) << "C2 + C3, each once";
    EXPECT_EQ(value(1, u"AUTHOR"_s), u"Zoë's line"_s);
    EXPECT_EQ(value(2, u"SX"_s), u"1500"_s);
    EXPECT_EQ(value(2, u"EX"_s), u"3750"_s);
    EXPECT_EQ(value(2, u"C2"_s), u"12"_s);
    EXPECT_EQ(value(2, u"C4"_s), u"1"_s);
    EXPECT_EQ(value(2, u"DG1"_s), u"1"_s);
    EXPECT_EQ(value(2, u"Media"_s), u"audio"_s);
}

// A project without documents, quotations or codes still gives a syntax pspp runs.
TEST_F(SPSSExport, PSPPReadsTheSyntaxOfAnEmptyProject)
{
    const auto action = exported();
    const QString output = runPSPP(action->writtenSyntaxPath(), folder.filePath(u"cases.csv"_s));
    EXPECT_FALSE(output.contains(u"error:"_s)) << output.toStdString();
    EXPECT_FALSE(output.contains(u"warning:"_s)) << output.toStdString();
}

// A document group of many documents continues its condition on further lines, which pspp
// must not take for new commands.
TEST_F(SPSSExport, PSPPReadsALongDocumentGroupCondition)
{
    QList<ManagedObject *> members;
    VKTDocument *last = nullptr;
    for (int index = 1; index <= 20; ++index)
        members.append(last = document(VKTRendererTypeText,
                                       u'D' + QString::number(index).rightJustified(2, u'0')));
    group(u"Many"_s, 3, u"includedDocuments"_s, members);
    quotation(last, VKTGeoLocator(52.5, 13.4, 0, 0, 0, 100, 0));
    const auto action = exported();
    EXPECT_TRUE(action->syntax().contains(u" or \n D = "_s)) << action->syntax().toStdString();
    const QHash<QString, QString> read = onlyCase(*action);
    EXPECT_EQ(read.value(u"D"_s), u"20"_s);
    EXPECT_EQ(read.value(u"DG1"_s), u"1"_s);
}

// The media type's condition of many documents wraps like the groups' conditions; when the wrap
// falls after its last document, the closing parenthesis must not begin a line of its own, which
// pspp would take for a new command.
TEST_F(SPSSExport, PSPPReadsAMediaTypeConditionWrappedAfterItsLastDocument)
{
    VKTDocument *last = nullptr;
    for (int index = 1; index <= 8; ++index)
        last = document(VKTRendererTypeText, u'T' + QString::number(index));
    quotation(last, VKTGeoLocator(52.5, 13.4, 0, 0, 0, 100, 0));
    const auto action = exported();
    const QString syntax = action->syntax();
    EXPECT_TRUE(syntax.contains(u"OR D = 8) MediaType = 1.\n"_s)) << syntax.toStdString();
    EXPECT_FALSE(syntax.contains(u"\n) MediaType"_s)) << syntax.toStdString();
    const QHash<QString, QString> read = onlyCase(*action);
    EXPECT_EQ(read.value(u"D"_s), u"8"_s);
    EXPECT_EQ(read.value(u"MediaType"_s), u"1"_s);
}

// More than 255 variables take a further record line, which the data list declares: pspp reads
// the code of a late variable in its place.
TEST_F(SPSSExport, PSPPReadsCodeVariablesOverSeveralRecordLines)
{
    const QString html = u"<html><body><p id=\"1\">Text</p></body></html>"_s;
    VKTQuotation *q = quotation(textDocument(html), *textLocator(*tableFor(html), 0, 2));
    for (int index = 1; index <= 300; ++index) {
        ManagedObject *tag = named(u"Tag"_s, u'K' + QString::number(index).rightJustified(3, u'0'));
        if (index == 280)
            code(tag, q);
    }
    for (int value = 1; value <= 10; ++value) {
        ManagedObject *tag = named(u"Tag"_s, u"V%%1"_s.arg(value));
        if (value == 7)
            code(tag, q);
    }
    const auto action = exported();
    EXPECT_TRUE(action->syntax().contains(u"DATA LIST RECORDS=3\n"_s));
    EXPECT_TRUE(action->syntax().contains(u"\n      /2 C1 to C255 1-255"_s));
    EXPECT_TRUE(action->syntax().contains(u"\n      /3 C256 to C300 1-45 C301 46-47"_s));
    const QString csv = folder.filePath(u"cases.csv"_s);
    const QString output = runPSPP(action->writtenSyntaxPath(), csv);
    EXPECT_FALSE(output.contains(u"error:"_s)) << output.toStdString();
    const QStringList lines = spssTestRead(csv).trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << output.toStdString();
    const QStringList header = lines.at(0).split(u',');
    const QStringList row = lines.at(1).split(u',');
    EXPECT_EQ(row.value(header.indexOf(u"C280"_s)).trimmed(), u"1"_s);
    EXPECT_EQ(row.value(header.indexOf(u"C279"_s)).trimmed(), u"0"_s);
    // V's values by name: 1, 10, 2 … 7 is the eighth.
    EXPECT_EQ(row.value(header.indexOf(u"C301"_s)).trimmed(), u"8"_s);
}

// A quotation's cells on several record lines are all set, whatever order its codes come in:
// the codes are made in the reverse of their variables' order. The records: one coded with
// every code, one with the first and the last, one with none.
TEST_F(SPSSExport, CodeCellsOnEveryRecordLine)
{
    const QString html = u"<html><body><p id=\"1\">Text</p></body></html>"_s;
    VKTDocument *text = textDocument(html);
    VKTQuotation *everywhere = quotation(text, *textLocator(*tableFor(html), 0, 2));
    VKTQuotation *ends = quotation(text, *textLocator(*tableFor(html), 1, 3));
    quotation(text, *textLocator(*tableFor(html), 2, 4));
    for (int index = 300; index >= 1; --index) {
        ManagedObject *tag = named(u"Tag"_s, u'K' + QString::number(index).rightJustified(3, u'0'));
        code(tag, everywhere);
        if (index == 300 || index == 1)
            code(tag, ends);
    }
    settings->setIncludeQuotationsAuthor(false);
    const QStringList records = exported()->records().split(u'\n');
    ASSERT_EQ(records.size(), 10);
    const struct
    {
        QString second, third;
    } cases[] = {
        { QString(255, u'1'), QString(45, u'1') },
        { u'1' + QString(254, u'0'), QString(44, u'0') + u'1' },
        { QString(255, u'0'), QString(45, u'0') },
    };
    for (qsizetype row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(records.at(row * 3 + 1), cases[row].second);
        EXPECT_EQ(records.at(row * 3 + 2), cases[row].third);
    }
}
