// The document groups spreadsheet over real stores: the columns of plain groups and stems and
// their cells as a table of small projects, the workbook XML whole, documents of one name, and
// the file written through the converter and read back by openpyxl.

#include "../Library/ContentActionFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Conversion/VKTConverter.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTExportDocumentGroupsAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "Platform/XML/XMLDocument.h"
#include "Query/VKTQueryModelHooks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;
using Platform::XMLNode;

namespace {

// Each test builds a small project with document() and group(). The first two tests then read the
// result through workbook(), while the last two run the action itself against a temporary folder.
class DocumentGroupsExport : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        // The hooks go in before the base SetUp, so they are already in place when the base
        // fixture does its own preparation.
        VKTQueryModelHooks::install();
        ContentActionFixture::SetUp();
    }
    VKTDocument *document(const QString &name, qint64 number)
    {
        // Nothing here checks the name or the number, so a test can make two documents that share
        // either. Setting the project is what makes the document one of project->documents(), the
        // list clear() walks.
        auto *made = VKTDocument::insertInManagedObjectContext(stores.project());
        made->setNumberValue(number);
        made->setName(name);
        made->setRendererType(VKTRendererTypeText);
        made->setProject(project);
        return made;
    }
    ManagedObject *group(const QString &name, const QList<VKTDocument *> &members,
                         bool isSmart = false)
    {
        // The name is stored as given, so a test makes a stem simply by passing "Age::40". The
        // result is a plain ManagedObject; a caller that needs the typed group has to cast it.
        ManagedObject *group = stores.project()->insertNewObject(u"EntityGroup"_s);
        group->setValue(u"name"_s, name);
        // The item type has to go with the relationship filled below: 3 with includedDocuments
        // here, as 8 goes with includedTags and 7 with includedMemos in the entity list tests.
        group->setValue(u"itemEntityType"_s, 3);
        group->setToOne(u"project"_s, project);
        for (VKTDocument *member : members)
            group->addToMany(u"includedDocuments"_s, member);
        // The term is inserted bare, with nothing set on it. A test that needs a term which finds
        // something passes false here and sets its own term afterwards.
        if (isSmart)
            group->setToOne(u"queryTerm"_s, stores.project()->insertNewObject(u"QueryTerm"_s));
        return group;
    }
    void clear()
    {
        for (VKTDocument *document : project->documents())
            stores.project()->deleteObject(document);
        for (VKTEntityGroup *group : project->entityGroups())
            stores.project()->deleteObject(group);
        // Settles the deletions before the next case inserts its objects, so that nothing of the
        // previous project reaches the next workbook.
        stores.project()->processPendingChanges();
    }

    // The workbook of the project: its XML, its rows as cell texts (an integer cell "#<n>", a
    // title cell in red "<text> (red)").
    std::shared_ptr<VKTExcelExport> workbook(QList<QStringList> *rows)
    {
        // The tests set relationships and delete objects without settling them, so this has to
        // come before the export reads the project.
        stores.project()->processPendingChanges();
        Platform::Error error;
        const auto made = VKTExportDocumentGroupsAction::createExcelExportString(project, &error);
        EXPECT_TRUE(made) << error.debugDescription().toStdString();
        // EXPECT_TRUE records the failure but does not stop, so the early return is what keeps the
        // null export from being dereferenced below.
        if (!made)
            return made;
        const auto xml = Platform::XMLDocument::fromData(made->xmlString().toUtf8());
        EXPECT_TRUE(xml);
        // On unreadable XML the export is still returned and rows stays empty, so the caller's
        // comparison of rows fails as well.
        if (!xml)
            return made;
        const QList<XMLNode> sheets = xml->root().childElements(u"sheet"_s);
        EXPECT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets.first().attributeValue(u"name"_s), u"Document groups"_s);
        for (const XMLNode &row : sheets.first().childElements(u"row"_s)) {
            QStringList cells;
            for (const XMLNode &cell : row.childElements(u"col"_s)) {
                QString text = cell.stringValue();
                // The mark tells a number from text: an integer cell 1 becomes "#1", while a text
                // cell "1" stays "1". A title such as "##1" is text and carries its own hashes.
                if (cell.attributeValue(u"type"_s) == u"integer"_s)
                    text.prepend(u'#');
                if (cell.attributeValue(u"textColor"_s) == u"#ff0000"_s)
                    text += u" (red)"_s;
                cells.append(text);
            }
            // Rows are appended and the list is not emptied first, so callers pass a fresh one.
            // The title row comes first in it.
            rows->append(cells);
        }
        return made;
    }
};

} // namespace

// Each small project's columns and cells, and the declared size.
TEST_F(DocumentGroupsExport, ColumnsOfPlainGroupsAndStems)
{
    struct Case
    {
        const char *name;
        // Runs inside the loop, after clear(), so building the table creates no objects.
        std::function<void()> make;
        // The expected rows begin with the titles, so their count is also the declared number of
        // rows.
        QList<QStringList> rows;
    };
    const Case cases[] = {
        { "no groups: the name column alone, documents by number",
          [this] {
              // Insertion order would give B, A, C and name order A, B, C. Only the numbers 1, 2,
              // 3 give the expected C, B, A.
              document(u"B second"_s, 2);
              document(u"A third"_s, 3);
              document(u"C first"_s, 1);
          },
          { { u"Document Name"_s }, { u"C first"_s }, { u"B second"_s }, { u"A third"_s } } },
        { "a stem of two values and a plain group",
          [this] {
              // "Age::40" and "Age::30" share one column, "#Age". Two is in both and reads
              // "30,40", sorted although 40 was made first. Region comes before the stem although
              // its name sorts after Age, so plain groups lead.
              VKTDocument *one = document(u"One"_s, 1);
              VKTDocument *two = document(u"Two"_s, 2);
              document(u"Three"_s, 3);
              group(u"Age::40"_s, { one, two });
              group(u"Region"_s, { one });
              group(u"Age::30"_s, { two });
          },
          { { u"Document Name"_s, u"Region"_s, u"#Age (red)"_s },
            { u"One"_s, u"#1"_s, u"40"_s },
            { u"Two"_s, QString(), u"30,40"_s },
            { u"Three"_s, QString(), QString() } } },
        { "delimiters at either end are plain; hashes doubled, commas doubled, later :: kept",
          [this] {
              // "::Top" and "Top::" have nothing on one side of the delimiter, so they stay plain
              // columns with a 1 for a member. The plain name "#1" has its hash doubled to "##1",
              // which keeps it apart from a stem title.
              VKTDocument *one = document(u"One"_s, 1);
              group(u"::Top"_s, { one });
              group(u"Top::"_s, {});
              group(u"#1"_s, { one });
              // The name is split at its first "::", so "S::c::d" gives stem S and value "c::d".
              // The comma inside "a,b" is doubled before the values are joined by single commas:
              // "a,,b,c::d".
              group(u"S::a,b"_s, { one });
              group(u"S::c::d"_s, { one });
              // The stem "##x" doubles to "####x", and the mark for a stem adds one more hash,
              // which makes five.
              group(u"##x::v"_s, { one });
              // A group whose bare term finds nothing still gets its column, with an empty cell.
              group(u"Smart"_s, {}, true);
          },
          { { u"Document Name"_s, u"##1"_s, u"::Top"_s, u"Smart"_s, u"Top::"_s, u"#####x (red)"_s,
              u"#S (red)"_s },
            { u"One"_s, u"#1"_s, u"#1"_s, QString(), QString(), u"v"_s, u"a,,b,c::d"_s } } },
        { "a smart group: its members are those its term finds",
          [this] {
              VKTDocument *one = document(u"One"_s, 1);
              document(u"Two"_s, 2);
              // The second group has no included documents of its own, so the 1 in its column can
              // come only from its query term. The cast is needed because the term is made from a
              // typed group.
              auto *region = dynamic_cast<VKTEntityGroup *>(group(u"Region"_s, { one }));
              group(u"Same as Region"_s, {})
                  ->setToOne(u"queryTerm"_s,
                             VKTQueryTerm::identityTermForEntityGroup(region, stores.project()));
          },
          { { u"Document Name"_s, u"Region"_s, u"Same as Region"_s },
            { u"One"_s, u"#1"_s, u"#1"_s },
            { u"Two"_s, QString(), QString() } } },
        { "documents of one number keep the project's order; deleted ones and groups are left out",
          [this] {
              document(u"Later"_s, 2);
              VKTDocument *first = document(u"First of one"_s, 1);
              VKTDocument *second = document(u"Second of one"_s, 1);
              VKTDocument *gone = document(u"Gone"_s, 1);
              group(u"Region"_s, { second, gone });
              // The deleted group still has a member and the deleted document is still in Region,
              // so either would show up as an extra column or row if it were not left out.
              // workbook() settles both deletions.
              stores.project()->deleteObject(group(u"Deleted"_s, { first }));
              stores.project()->deleteObject(gone);
          },
          { { u"Document Name"_s, u"Region"_s },
            { u"First of one"_s, QString() },
            { u"Second of one"_s, u"#1"_s },
            { u"Later"_s, QString() } } },
        { "stems in name order whatever the groups' full names",
          [this] {
              // By full name "A b::y" would come first, as a space sorts before a colon. Compared
              // as stems, "A" is a prefix of "A b" and leads.
              VKTDocument *one = document(u"One"_s, 1);
              group(u"A::x"_s, { one });
              group(u"A b::y"_s, { one });
          },
          { { u"Document Name"_s, u"#A (red)"_s, u"#A b (red)"_s },
            { u"One"_s, u"x"_s, u"y"_s } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so the project has to be emptied before every case.
        clear();
        c.make();
        QList<QStringList> rows;
        const auto made = workbook(&rows);
        ASSERT_TRUE(made);
        EXPECT_EQ(rows, c.rows);
        // The declared size includes the title row: the first case declares 4 rows and 1 column
        // for its three documents.
        EXPECT_EQ(made->maxNumberOfRows(), quint64(c.rows.size()));
        EXPECT_EQ(made->maxNumberOfColumns(), quint64(c.rows.first().size()));
    }
}

// The workbook XML as written: the title cells' attributes in their order, typed and empty
// cells, markup escaped once.
TEST_F(DocumentGroupsExport, TheWorkbookXMLWhole)
{
    // The name goes in raw and must come out as "A &amp;amp; &amp;lt;b&amp;gt;" would read after
    // one decoding, that is, with a single level of escaping in the file.
    VKTDocument *one = document(u"A & <b>"_s, 1);
    // Without any group this document yields two bare cells, which carry neither the wrap of a
    // text cell nor the integer type.
    document(u"Two"_s, 2);
    group(u"Region"_s, { one });
    group(u"Age::30"_s, { one });
    QList<QStringList> rows;
    const auto made = workbook(&rows);
    ASSERT_TRUE(made);
    // Compares the raw string, since workbook() parses the XML and so cannot show attribute order,
    // indentation or how an empty cell is written.
    EXPECT_EQ(made->xmlString(),
              u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<workbook>\n"
              " <sheet name=\"Document groups\">\n"
              "  <row autofitRow=\"true\">\n"
              "   <col wrap=\"true\" autofitCol=\"true\" backgroundColor=\"#bfbfbf\">"
              "<bold>Document Name</bold></col>\n"
              "   <col wrap=\"true\" autofitCol=\"true\" backgroundColor=\"#bfbfbf\">"
              "<bold>Region</bold></col>\n"
              "   <col wrap=\"true\" autofitCol=\"true\" backgroundColor=\"#bfbfbf\" "
              "textColor=\"#ff0000\"><bold>#Age</bold></col>\n"
              "  </row>\n"
              "  <row autofitRow=\"true\">\n"
              "   <col wrap=\"true\">A &amp; &lt;b&gt;</col>\n"
              "   <col type=\"integer\">1</col>\n"
              "   <col wrap=\"true\">30</col>\n"
              "  </row>\n"
              "  <row autofitRow=\"true\">\n"
              "   <col wrap=\"true\">Two</col>\n"
              "   <col/>\n"
              "   <col/>\n"
              "  </row>\n"
              " </sheet>\n"
              "</workbook>\n"_s);
}

// Two documents of one name stop the export, whatever their groups: 275, nothing written.
TEST_F(DocumentGroupsExport, DocumentsOfOneNameStopTheExport)
{
    document(u"Same"_s, 1);
    document(u"Same"_s, 2);
    // Differs from the others in case alone. The first two names already clash, so this test does
    // not settle whether case counts.
    document(u"same"_s, 3);
    stores.project()->processPendingChanges();
    EXPECT_FALSE(VKTExportDocumentGroupsAction::documentNamesUnique(project));
    QTemporaryDir folder;
    const QString target = QDir(folder.path()).filePath(u"groups.xlsx"_s);
    const VKTActionResultPtr result = perform(
        std::make_shared<VKTExportDocumentGroupsAction>(project, QUrl::fromLocalFile(target)));
    // Has to be an ASSERT, because the lines below read the error of this result.
    ASSERT_TRUE(result && result->isFailure());
    EXPECT_EQ(result->error().domain(), VKTErrorDomain);
    EXPECT_EQ(result->error().code(), 275);
    EXPECT_EQ(result->error().localizedDescription(),
              u"Could not export document groups. Please ensure that document names are unique "
              "in the project."_s);
    // The whole folder is checked, not just the target, so a partial file left beside it would
    // fail the test too.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The action writes the file through the converter; openpyxl reads the sheet, its titles and
// cells back (the integer typed).
TEST_F(DocumentGroupsExport, TheFileIsWrittenAndReadBack)
{
    // A converter path already set in the environment wins. Once set here, the variable stays for
    // the rest of the process.
    if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
        qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
    VKTDocument *one = document(u"One"_s, 1);
    // A name that a spreadsheet could take for a formula; it has to come back as the text itself
    // and not as 2.
    VKTDocument *two = document(u"=1+1"_s, 2);
    group(u"Region"_s, { one });
    group(u"Age::30"_s, { one, two });
    group(u"Age::40"_s, { two });
    stores.project()->processPendingChanges();
    QTemporaryDir folder;
    const QString target = QDir(folder.path()).filePath(u"Project - Document Groups Export.xlsx"_s);
    const VKTActionResultPtr result = perform(
        std::make_shared<VKTExportDocumentGroupsAction>(project, QUrl::fromLocalFile(target)));
    // Success for this action is an unchanged result, as the export writes a file and leaves the
    // project as it was.
    ASSERT_TRUE(result && result->isUnchanged())
        << result->error().debugDescription().toStdString();
    QProcess python;
    // With -c, Python puts the target path in sys.argv[1]. Printing repr() keeps the types
    // visible: the integer prints as 1, the text as '30', and an empty cell as nothing.
    python.start(
        u"/usr/bin/python3"_s,
        { u"-c"_s,
          u"import sys, openpyxl\n"
          "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
          "print(ws.title)\n"
          "print(ws.cell(row=1, column=3).font.color.rgb, ws.cell(row=1, column=1).font.b)\n"
          "for row in ws.iter_rows(values_only=True):\n"
          "    print('|'.join('' if v is None else repr(v) for v in row))\n"_s,
          target });
    ASSERT_TRUE(python.waitForFinished(60000));
    const QStringList lines
        = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(u'\n');
    // One line for the sheet name, one for the fonts and three for the rows. A script that fails
    // prints fewer, and its error output is then shown.
    ASSERT_EQ(lines.size(), 5) << python.readAllStandardError().toStdString();
    EXPECT_EQ(lines.at(0), u"Document groups"_s);
    // openpyxl gives the colour with an alpha part in front, so just the end of the line is
    // compared.
    EXPECT_TRUE(lines.at(1).endsWith(u"FF0000 True"_s)) << lines.at(1).toStdString();
    EXPECT_EQ(lines.at(2), u"'Document Name'|'Region'|'#Age'"_s);
    EXPECT_EQ(lines.at(3), u"'One'|1|'30'"_s);
    EXPECT_EQ(lines.at(4), u"'=1+1'||'30,40'"_s);
}
