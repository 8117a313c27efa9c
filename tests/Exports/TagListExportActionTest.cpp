// The code list over real stores: the header with a title per group column, the code rows in the
// default order with their colour, comment and plain groups, smart codes left out, the declared
// size (never 0 rows, the group columns counted with name and comment), and the list read back
// as CSV through the converter.

#include "ExportFileFixture.h"

#include "Exports/VKTTagListExportAction.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/XML/XMLDocument.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;
using Platform::XMLNode;

namespace {

// A cell as its text, "[color]" when it is wrapped in a text colour.
QString tagListCell(const XMLNode &cell)
{
    const XMLNode colored = cell.firstChildElement(u"textColor"_s);
    if (!colored.isNull())
        return u"%1[%2]"_s.arg(colored.stringValue(), colored.attributeValue(u"color"_s));
    return cell.stringValue();
}

class TagListExport : public ExportsTest::ExportFileFixture
{
protected:
    VKTTag *code(const QString &name, bool isSmart = false)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setValue(u"name"_s, name);
        tag->setToOne(u"project"_s, project);
        if (isSmart)
            tag->setToOne(u"queryTerm"_s, stores.project()->insertNewObject(u"QueryTerm"_s));
        return tag;
    }
    ManagedObject *group(const QString &name, const QList<VKTTag *> &members, bool isSmart = false)
    {
        ManagedObject *group = stores.project()->insertNewObject(u"EntityGroup"_s);
        group->setValue(u"name"_s, name);
        group->setValue(u"itemEntityType"_s, 8);
        group->setToOne(u"project"_s, project);
        for (VKTTag *member : members)
            group->addToMany(u"includedTags"_s, member);
        if (isSmart)
            group->setToOne(u"queryTerm"_s, stores.project()->insertNewObject(u"QueryTerm"_s));
        return group;
    }

    // The export of \a tags: the action, its rows as cell texts.
    std::shared_ptr<VKTTagListExportAction>
    exportTags(const QList<VKTTag *> &tags, QList<QStringList> *rows, bool cancelled = false)
    {
        stores.project()->processPendingChanges();
        auto action = std::make_shared<VKTTagListExportAction>(tags);
        const VKTActionResultPtr result = perform(action, cancelled);
        EXPECT_TRUE(result);
        if (result) {
            EXPECT_EQ(result->isCancelled(), cancelled);
        }
        if (!action->excelExport())
            return action;
        Platform::Error error;
        const auto xml
            = Platform::XMLDocument::fromData(action->excelExport()->xmlString().toUtf8(), &error);
        EXPECT_TRUE(xml) << error.debugDescription().toStdString();
        if (!xml)
            return action;
        const QList<XMLNode> sheets = xml->root().childElements(u"sheet"_s);
        EXPECT_EQ(sheets.size(), 1);
        EXPECT_FALSE(sheets.first().attribute(u"name"_s).has_value()) << "an unnamed sheet";
        const QList<XMLNode> rowNodes = sheets.first().childElements(u"row"_s);
        EXPECT_FALSE(rowNodes.isEmpty());
        if (!rowNodes.isEmpty()) {
            EXPECT_EQ(rowNodes.first().attributeValue(u"freeze"_s), u"true"_s);
        }
        for (const XMLNode &row : rowNodes) {
            QStringList cells;
            for (const XMLNode &cell : row.childElements(u"col"_s))
                cells.append(tagListCell(cell));
            rows->append(cells);
        }
        return action;
    }
};

} // namespace

// The cases, each its own codes: the header's group titles, the rows, the declared
// rows and columns.
TEST_F(TagListExport, RowsHeaderAndDeclaredSize)
{
    struct Case
    {
        const char *name;
        std::function<QList<VKTTag *>()> make;
        QList<QStringList> rows;
        quint64 declaredRows;
        quint64 declaredColumns;
    };
    const Case cases[] = {
        { "no codes at all: the header row alone",
          [] { return QList<VKTTag *>(); },
          { { u"Code"_s, u"Comment"_s } },
          1,
          2 },
        { "only smart codes: no code row, yet they count",
          [this] {
              return QList<VKTTag *> { code(u"Smart A"_s, true), code(u"Smart B"_s, true) };
          },
          { { u"Code"_s, u"Comment"_s } },
          3,
          2 },
        { "three plain groups and a smart one: three group cells",
          [this] {
              VKTTag *member = code(u"Member"_s);
              VKTTag *loose = code(u"Loose"_s);
              group(u"G1"_s, { member });
              group(u"G3"_s, { member });
              group(u"G2"_s, { member, loose });
              group(u"Smart group"_s, { member }, true);
              return QList<VKTTag *> { member, loose };
          },
          { { u"Code"_s, u"Comment"_s, u"Code Group 1"_s, u"Code Group 2"_s, u"Code Group 3"_s },
            { u"Loose"_s, QString(), u"G2"_s },
            { u"Member"_s, QString(), u"G1"_s, u"G2"_s, u"G3"_s } },
          3,
          5 },
        { "colour, comment, markup and a line feed",
          [this] {
              VKTTag *colored = code(u"Red & <b>\nbold"_s);
              ManagedObject *color = stores.project()->insertNewObject(u"Color"_s);
              color->setValue(u"foregroundRed"_s, 255);
              color->setValue(u"foregroundGreen"_s, 300);
              color->setValue(u"foregroundBlue"_s, 16);
              colored->setToOne(u"color"_s, color);
              VKTTag *commented = code(u"=HYPERLINK(\"http://x\",\"y\")"_s);
              ManagedObject *comment = stores.project()->insertNewObject(u"Comment"_s);
              comment->setValue(u"plainText"_s, u"first\r\nsecond"_s);
              commented->addToMany(u"comments"_s, comment);
              return QList<VKTTag *> { colored, commented };
          },
          { { u"Code"_s, u"Comment"_s },
            { u"=HYPERLINK(\"http://x\",\"y\")"_s, u"firstsecond"_s },
            { u"Red & <b>bold[#ffff10]"_s, QString() } },
          3,
          2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<VKTTag *> tags = c.make();
        QList<QStringList> rows;
        const auto action = exportTags(tags, &rows);
        ASSERT_TRUE(action->excelExport());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(action->excelExport()->maxNumberOfRows(), c.declaredRows);
        EXPECT_EQ(action->excelExport()->maxNumberOfColumns(), c.declaredColumns);
    }
}

// The text as written: markup escaped once, no line feed inside a name.
TEST_F(TagListExport, NamesAreEscapedAndLoseTheirLineBreaks)
{
    QList<QStringList> rows;
    const auto action = exportTags({ code(u"A & B\nC"_s) }, &rows);
    ASSERT_TRUE(action->excelExport());
    const QString xml = action->excelExport()->xmlString();
    EXPECT_TRUE(xml.contains(u"<col>A &amp; BC</col>"_s)) << xml.toStdString();
    EXPECT_TRUE(xml.startsWith(u"<?xml version='1.0' encoding='UTF-8'?>\n<workbook>"_s));
}

// Codes of another context are found again; a deleted one is passed over. A cancel is noticed
// at the end: the export is there all the same.
TEST_F(TagListExport, CodesAreTakenFromTheActionsContextAndACancelKeepsTheExport)
{
    VKTTag *kept = code(u"Kept"_s);
    VKTTag *gone = code(u"Gone"_s);
    stores.project()->processPendingChanges();
    stores.project()->deleteObject(gone);
    QList<QStringList> rows;
    const auto action = exportTags({ kept, gone, nullptr }, &rows, true);
    ASSERT_TRUE(action->excelExport());
    EXPECT_EQ(rows, (QList<QStringList> { { u"Code"_s, u"Comment"_s }, { u"Kept"_s, QString() } }));
}

// The list reaches a CSV file: one row per code with its groups, the formula-like name guarded.
TEST_F(TagListExport, TheCodeListBecomesACSVFile)
{
    VKTTag *formula = code(u"=1+1"_s);
    VKTTag *plain = code(u"Plain"_s);
    group(u"Group; one"_s, { formula, plain });
    QList<QStringList> rows;
    const auto action = exportTags({ formula, plain }, &rows);
    ASSERT_TRUE(action->excelExport());
    const QString target = writeSpreadsheet(action->excelExport(), 1, u"Project - Code List.csv"_s);
    ASSERT_FALSE(target.isEmpty());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll())
                                  .split(QRegularExpression(u"\r?\n"_s), Qt::SkipEmptyParts);
    EXPECT_EQ(lines,
              (QStringList { u"Code;Comment;Code Group 1"_s, u"'=1+1;;\"Group; one\""_s,
                             u"Plain;;\"Group; one\""_s }));
}
