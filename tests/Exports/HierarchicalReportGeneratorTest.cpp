// The hierarchical report over real stores: the empty forest, name lines by depth, a title over
// an entity's details, colour dots, related lists and their separators, paragraphs, escaping,
// icon files per image and width, content images in em, cancellation at every point. Every
// document passes xmllint without the network.

#include "../Library/ContentActionFixture.h"

#include "Common/VKTProgressMonitor.h"
#include "EntityLists/VKTReportNode.h"
#include "Exports/VKTHierarchicalReportGenerator.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/Foundation/Dates.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;

namespace {

// A monitor whose n-th question for the cancel flag (1-based) and every later one say yes; it
// records the units of the tasks begun on it.
class CountingMonitor : public VKTProgressMonitor
{
public:
    explicit CountingMonitor(int cancelAt = 0)
        : m_cancelAt(cancelAt)
    { }
    bool isCancelled() const override
    {
        ++m_asked;
        return m_cancelAt > 0 && m_asked >= m_cancelAt;
    }
    void beginTask(quint64 units) override
    {
        taskUnits.append(units);
        VKTProgressMonitor::beginTask(units);
    }
    QList<quint64> taskUnits;

private:
    int m_cancelAt;
    mutable int m_asked = 0;
};

bool reportXmllintPasses(const QString &path, QString *output)
{
    QProcess process;
    process.start(u"xmllint"_s, { u"--noout"_s, u"--nonet"_s, path });
    process.waitForFinished(60000);
    *output = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class HierarchicalReport : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        // The derived keys (icons, text contents) and the query engine's the program installs
        // at start.
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        ContentActionFixture::SetUp();
    }
    ManagedObject *insert(const QString &entity, const QString &name = QString())
    {
        ManagedObject *object = stores.project()->insertNewObject(entity);
        if (!name.isNull())
            object->setValue(u"name"_s, name);
        if (object->entity().hasRelationship(u"project"_s))
            object->setToOne(u"project"_s, project);
        return object;
    }
    VKTEntity *code(const QString &name)
    {
        return dynamic_cast<VKTEntity *>(insert(u"Tag"_s, name));
    }
    void comment(ManagedObject *owner, const QString &text)
    {
        ManagedObject *comment = stores.project()->insertNewObject(u"Comment"_s);
        comment->setValue(u"plainText"_s, text);
        owner->addToMany(u"comments"_s, comment);
    }
    // An image document of a 28 × 42 point picture.
    VKTDocument *imageDocument()
    {
        QImage picture(28, 42, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        auto *image = VKTDocument::insertInManagedObjectContext(stores.project());
        image->setNumberValue(7);
        image->setName(u"Photo"_s);
        image->setRendererType(VKTRendererTypeImage);
        image->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
        medium->setContentHandle(handleFor(png, u"public.png"_s));
        image->setMedium(medium);
        return image;
    }
    static VKTReportNode titled(const QString &title, const QList<VKTReportNode> &children = {})
    {
        VKTReportNode node;
        node.setTitle(title);
        node.setChildNodes(children);
        return node;
    }
    static VKTReportNode of(VKTEntity *entity, quint64 infos = 0,
                            const QList<VKTReportNode> &children = {})
    {
        VKTReportNode node(entity);
        node.setInfos(infos);
        node.setChildNodes(children);
        return node;
    }

    // The generated document's text (empty without one), with the result and the monitor.
    QString generate(VKTHierarchicalReportGenerator &generator,
                     VKTActionResultPtr *result = nullptr, CountingMonitor *given = nullptr)
    {
        stores.project()->processPendingChanges();
        CountingMonitor own;
        CountingMonitor &monitor = given ? *given : own;
        VKTActionResultPtr outcome;
        monitor.performBlock([&] {
            outcome = generator.generateWithProjectContext(LibraryTest::unowned(stores.project()),
                                                           LibraryTest::unowned(stores.library()));
        });
        if (result)
            *result = outcome;
        if (generator.reportURL().isEmpty())
            return QString();
        const QString path = generator.reportURL().toLocalFile();
        QString lint;
        EXPECT_TRUE(reportXmllintPasses(path, &lint)) << lint.toStdString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }
    QString generate(const QList<VKTReportNode> &nodes, const QString &title = u"Report"_s)
    {
        VKTHierarchicalReportGenerator generator(title, nullptr, {}, nodes);
        return generate(generator);
    }
    static QString body(const QString &document)
    {
        const qsizetype start = document.indexOf(u"</div>\n"_s, document.indexOf(u"<body>"_s));
        return document.mid(start + 7, document.indexOf(u"</body>"_s) - start - 7);
    }
};

} // namespace

// No nodes: the prologue and the header only, a task of 100 units, Unchanged.
TEST_F(HierarchicalReport, AnEmptyForestGivesTheHeaderOnly)
{
    VKTHierarchicalReportGenerator generator(u"Codes & <more>"_s, nullptr, {}, {});
    CountingMonitor monitor;
    VKTActionResultPtr result;
    const QString document = generate(generator, &result, &monitor);
    ASSERT_TRUE(result && result->isUnchanged()) << result->description().toStdString();
    EXPECT_EQ(monitor.taskUnits.value(0), 100u);
    EXPECT_TRUE(document.startsWith(
        u"<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n<!DOCTYPE html PUBLIC "
        "'-//W3C//DTD XHTML 1.0 Strict//EN' "
        "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'>\n"
        "<html xmlns='http://www.w3.org/1999/xhtml'>\n<head>\n"
        "<title>Codes &amp; &lt;more&gt;</title>\n"_s));
    EXPECT_TRUE(
        document.contains(u"<p class='Title'>Tavrel Report</p>\n"
                          "<div style='margin-left: 10pt; margin-bottom: 2.5em;'>\n"
                          "<p class='Subtitle'>Project</p>\n"
                          "<p class='Subtitle' style='margin-bottom: 1em;'>Codes &amp; "
                          "&lt;more&gt;</p>\n<p class='Text'>Report created by Editor on "_s));
    EXPECT_TRUE(document.endsWith(u"</div>\n</body>\n</html>\n"_s));
    EXPECT_FALSE(document.contains(u"margin-bottom: 1.5em"_s));
    EXPECT_EQ(VKTHierarchicalReportGenerator::countOfNodes(
                  { titled(u"a"_s, { titled(u"b"_s), titled(u"c"_s, { titled(u"d"_s) }) }),
                    titled(u"e"_s) }),
              5u);
}

// The name line's element follows the depth alone; the children sit in the indented division.
TEST_F(HierarchicalReport, NameLinesFollowTheDepth)
{
    VKTReportNode chain = titled(u"d6"_s);
    for (int depth = 5; depth >= 0; --depth)
        chain = titled(u"d%1"_s.arg(depth), { chain });
    const QString document = generate({ chain });
    const struct
    {
        const char *line;
    } expected[] = {
        { "<h1>d0</h1>\n" }, { "<p class='Caption'>d1</p>\n" },
        { "<h2>d2</h2>\n" }, { "<p class='Caption'>d3</p>\n" },
        { "<h3>d4</h3>\n" }, { "<p class='Caption'>d5</p>\n" },
        { "<h3>d6</h3>\n" },
    };
    for (const auto &row : expected)
        EXPECT_TRUE(document.contains(QString::fromLatin1(row.line))) << row.line;
    EXPECT_TRUE(body(document).startsWith(u"<div style='margin-bottom: 1.5em;'>\n<h1>d0</h1>\n"
                                          "<div style='margin-left: 10pt;'>\n"
                                          "<div style='margin-bottom: 1.5em;'>\n"
                                          "<p class='Caption'>d1</p>\n"_s));
}

// A title stands in for the entity's name, the entity's details follow; a code shows its colour
// as a filled dot, one without a colour a hollow one, and neither an icon; names are escaped.
TEST_F(HierarchicalReport, TitlesColoursAndEscaping)
{
    VKTEntity *coloured = code(u"A & <B>"_s);
    ManagedObject *color = stores.project()->insertNewObject(u"Color"_s);
    color->setValue(u"foregroundRed"_s, 255);
    color->setValue(u"foregroundGreen"_s, 128);
    color->setValue(u"foregroundBlue"_s, 0);
    coloured->setToOne(u"color"_s, color);
    VKTEntity *plain = code(u"Plain"_s);
    comment(plain, u"said \"so\""_s);
    VKTReportNode titledCode = of(plain, VKTReportInfoComments);
    titledCode.setTitle(u"Instead"_s);
    const QString document = generate({ of(coloured), titledCode });
    EXPECT_TRUE(document.contains(
        u"<h1><span style='color:#ff8000;'>&#x25cf;</span> A &amp; &lt;B&gt;</h1>\n"_s));
    EXPECT_TRUE(document.contains(u"<h1>Instead</h1>\n<div style='margin-left: 10pt;'>\n"
                                  "<p class='Caption'>Comment:</p>\n"
                                  "<div style='border-left: 1pt solid #ccc; padding-left: 10pt;'>\n"
                                  "<p class='Comment'>said &quot;so&quot;</p>\n"_s));
    EXPECT_FALSE(document.contains(u"Plain"_s));
    EXPECT_FALSE(document.contains(u"<img"_s));
}

// Blank paragraphs of a text survive as line breaks; each paragraph is trimmed.
TEST_F(HierarchicalReport, EmptyParagraphsBecomeLineBreaks)
{
    auto *memo = dynamic_cast<VKTEntity *>(insert(u"Memo"_s, u"Note"_s));
    memo->setValue(u"plainText"_s, u"  first \n\n\r\nlast"_s);
    comment(memo, u"one\u2029\u2029two"_s);
    const QString document = generate({ of(memo, VKTReportInfoContent | VKTReportInfoComments) });
    const qsizetype content = document.indexOf(u"<p class='Caption'>Content:</p>\n"_s);
    const qsizetype comments = document.indexOf(u"<p class='Caption'>Comment:</p>\n"_s);
    ASSERT_GE(content, 0);
    ASSERT_GT(comments, content) << "content before comments";
    EXPECT_TRUE(document.contains(u"<p class='Content'>first</p>\n<p class='Content'><br/></p>\n"
                                  "<p class='Content'><br/></p>\n<p class='Content'>last</p>\n"_s));
    EXPECT_TRUE(document.contains(u"<p class='Comment'>one</p>\n<p class='Comment'><br/></p>\n"
                                  "<p class='Comment'>two</p>\n"_s));
}

// A related list: its caption and items; a list of groups separates its items with a
// no-break space written as a character reference; a list the entity has nothing in is left
// out.
TEST_F(HierarchicalReport, RelatedListsAndTheirSeparators)
{
    VKTEntity *member = code(u"Member"_s);
    for (const QString &name : { u"G1"_s, u"G2"_s }) {
        ManagedObject *group = insert(u"EntityGroup"_s, name);
        group->setValue(u"itemEntityType"_s, 8);
        group->addToMany(u"includedTags"_s, member);
    }
    VKTEntity *alone = code(u"Alone"_s);
    const quint64 groups = VKTReportInfoForRelationship(8);
    const QString document = generate({ of(member, groups), of(alone, groups) });
    EXPECT_EQ(document.count(u"<p class='Caption'>Groups:</p>\n"_s), 1);
    const qsizetype list = document.indexOf(u"<p class='Text' style='margin-left: 10pt;'>\n"_s);
    ASSERT_GE(list, 0);
    const QString items = document.mid(list, document.indexOf(u"</p>"_s, list) - list);
    EXPECT_TRUE(items.contains(u"G1&#160; "_s)) << items.toStdString();
    EXPECT_TRUE(items.contains(u"G2"_s));
    EXPECT_FALSE(document.contains(u"&nbsp;"_s));

    // Hyperlinks whose first has a relation: one line each, the relation in reading direction.
    const QString html = u"<html><body><p id=\"1\">Hello brave new world</p></body></html>"_s;
    VKTDocument *text = textDocument(html);
    const auto table = tableFor(html);
    VKTQuotation *from = quotation(text, *textLocator(*table, 0, 5));
    VKTQuotation *explained = quotation(text, *textLocator(*table, 6, 5));
    VKTQuotation *plain = quotation(text, *textLocator(*table, 12, 3));
    ManagedObject *relation = insert(u"Relation"_s, u"explains <why>"_s);
    relation->setValue(u"relationType"_s, 2);
    ManagedObject *withRelation = insert(u"QuotationQuotationLink"_s);
    withRelation->setToOne(u"source"_s, from);
    withRelation->setToOne(u"target"_s, explained);
    withRelation->setToOne(u"relation"_s, relation);
    ManagedObject *without = insert(u"QuotationQuotationLink"_s);
    without->setToOne(u"source"_s, from);
    without->setToOne(u"target"_s, plain);
    const QString links = generate({ of(from, VKTReportInfoForRelationship(5)) });
    EXPECT_TRUE(links.contains(u"<p class='Caption'>Hyperlinks:</p>\n"_s));
    EXPECT_TRUE(links.contains(u" &#x23AF; explains &lt;why&gt; &#x2192; "_s))
        << links.toStdString();
    EXPECT_TRUE(links.contains(u"<br/>\n"_s));
}

// As the preview generates: in a private child of the project's context, whose saved state
// differs from the parent's. The details read the parent's unsaved changes, not the store's
// rows: a coding removed and another added, a comment added.
TEST_F(HierarchicalReport, AChildContextReportsWhatItsParentHolds)
{
    const QString html = u"<html><body><p id=\"1\">Hello brave new world</p></body></html>"_s;
    VKTDocument *text = textDocument(html);
    const auto table = tableFor(html);
    VKTQuotation *passage = quotation(text, *textLocator(*table, 0, 5));
    const auto coding = [&](VKTEntity *tag) {
        ManagedObject *link = insert(u"TagQuotationLink"_s);
        link->setToOne(u"source"_s, tag);
        link->setToOne(u"target"_s, passage);
        return link;
    };
    ManagedObject *removed = coding(code(u"Removed"_s));
    comment(passage, u"Saved remark"_s);
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    stores.project()->deleteObject(removed);
    coding(code(u"Added"_s));
    comment(passage, u"Unsaved remark"_s);
    stores.project()->processPendingChanges();

    auto worker = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    worker->setParentContext(stores.project()->shared_from_this());
    QString document;
    worker->performAndWait([&] {
        auto *inWorker
            = dynamic_cast<VKTEntity *>(worker->existingObjectWithID(passage->objectID()));
        ASSERT_NE(inWorker, nullptr);
        VKTHierarchicalReportGenerator generator(
            u"Report"_s, nullptr, {},
            { of(inWorker, VKTReportInfoForRelationship(7) | VKTReportInfoComments) });
        const VKTActionResultPtr result
            = generator.generateWithProjectContext(worker, LibraryTest::unowned(stores.library()));
        ASSERT_TRUE(result && result->isUnchanged());
        QFile file(generator.reportURL().toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        document = QString::fromUtf8(file.readAll());
    });
    EXPECT_TRUE(document.contains(u"Added"_s)) << document.toStdString();
    EXPECT_FALSE(document.contains(u"Removed"_s));
    EXPECT_TRUE(document.contains(u"Saved remark"_s));
    EXPECT_TRUE(document.contains(u"Unsaved remark"_s));
}

// A concrete filter of the list's result type narrows it (a memo's linked codes, directed links,
// to the codes of a group); a list it empties is left out, caption and all.
TEST_F(HierarchicalReport, FiltersNarrowRelatedListsAndEmptyOnesGo)
{
    auto *memo = dynamic_cast<VKTEntity *>(insert(u"Memo"_s, u"Note"_s));
    VKTEntity *kept = code(u"Kept"_s);
    VKTEntity *dropped = code(u"Dropped"_s);
    for (VKTEntity *linked : { kept, dropped }) {
        ManagedObject *link = insert(u"MemoTagLink"_s);
        link->setToOne(u"source"_s, memo);
        link->setToOne(u"target"_s, linked);
    }
    auto *keeping = dynamic_cast<VKTEntity *>(insert(u"EntityGroup"_s, u"Keeping"_s));
    keeping->setValue(u"itemEntityType"_s, 8);
    keeping->addToMany(u"includedTags"_s, kept);
    auto *empty = dynamic_cast<VKTEntity *>(insert(u"EntityGroup"_s, u"Empty"_s));
    empty->setValue(u"itemEntityType"_s, 8);
    stores.project()->processPendingChanges();
    const VKTResultType codeGroups { 11, 8, 0, 0 }, codes { 8, 0, 0, 0 };
    const quint64 linkedCodes = VKTReportInfoForRelationship(7);

    const auto reportWith = [&](VKTEntity *group) {
        const VKTEntityFilterPointer filter
            = VKTEntityFilter::make({ group }, codeGroups, VKTEntityFilterModeAny);
        VKTHierarchicalReportGenerator generator(
            u"Filtered"_s, nullptr, { filter->concreteEntityFilterForResultType(codes) },
            { of(memo, linkedCodes) });
        return generate(generator);
    };
    const QString narrowed = reportWith(keeping);
    EXPECT_TRUE(narrowed.contains(u"<p class='Caption'>Linked Codes:</p>\n"_s));
    EXPECT_TRUE(narrowed.contains(u"&#x25cb; Kept"_s)) << narrowed.toStdString();
    EXPECT_FALSE(narrowed.contains(u"Dropped"_s));
    // The filter is described in the header.
    EXPECT_TRUE(
        narrowed.contains(u"<div style='margin-bottom: 0.5em;'>\nFilter: <p class='Text'>"_s));
    const QString emptied = reportWith(empty);
    EXPECT_FALSE(emptied.contains(u"Linked Codes"_s));
    EXPECT_FALSE(emptied.contains(u"Kept"_s));
    const QString unfiltered = generate({ of(memo, linkedCodes) });
    EXPECT_TRUE(unfiltered.contains(u"Dropped"_s) && unfiltered.contains(u"Kept"_s));
}

// One PNG file per icon image and width: a document at depth 0 twice (14 points) and once in a
// caption line (11 points) gives two files; the lines show one em wide icons.
TEST_F(HierarchicalReport, OneIconFilePerImageAndWidth)
{
    VKTDocument *document = textDocument(u"<html><body><p id=\"1\">Text</p></body></html>"_s);
    VKTHierarchicalReportGenerator generator(u"Icons"_s, nullptr, {},
                                             { of(document), of(document, 0, { of(document) }) });
    const QString text = generate(generator);
    QStringList icons;
    for (const QString &path : generator.temporaryFilePaths())
        if (path.endsWith(u".png"_s))
            icons.append(path);
    ASSERT_EQ(icons.size(), 2);
    for (const QString &path : icons)
        EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(text.count(u"style='width:1em; height:"_s), 3);
    EXPECT_TRUE(text.contains(u"<h1><img src='"_s));
    EXPECT_TRUE(text.contains(u"' alt='icon'/> 1 Interview 1</h1>\n"_s));
    // The files live as long as the generator, and a new generation replaces them.
    const QStringList before = generator.temporaryFilePaths();
    generate(generator);
    for (const QString &path : before)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

// A document of text content is written as paragraphs; one of an image as an image of its
// point size in em (points / 14).
TEST_F(HierarchicalReport, ContentIsTextOrAnImageInEm)
{
    VKTDocument *text
        = textDocument(u"<html><body><p id=\"1\">Hello &amp; bye</p></body></html>"_s);
    VKTDocument *image = imageDocument();
    text->setCreationDate(QDateTime(QDate(2026, 3, 7), QTime(14, 5)));
    text->setCreatingUser(user);
    const QString document = generate(
        { of(text, VKTReportInfoContent | VKTReportInfoContentType | VKTReportInfoOwnership),
          of(image, VKTReportInfoContent | VKTReportInfoContentType) });
    const QString ownership
        = u"<p class='Text'><b>Created: </b>%1 by Editor, <b>Modified: </b>"_s.arg(
            Platform::Dates::shortDateString(text->creationDate()));
    EXPECT_TRUE(document.contains(u"<p class='Text'>Text Document</p>\n"_s + ownership))
        << document.toStdString();
    EXPECT_TRUE(document.contains(u"</p>\n<p class='Caption'>Content:</p>\n"
                                  "<div style='border-left: 1pt solid #ccc; padding-left: 10pt;'>\n"
                                  "<p class='Content'>Hello &amp; bye</p>\n"_s));
    EXPECT_TRUE(document.contains(u"<p class='Text'>Image Document</p>\n"_s));
    EXPECT_TRUE(document.contains(u"style='width:2.00em; height:3.00em; max-width:100%' "
                                  "alt='Content'/>\n"_s))
        << document.toStdString();
}

// Cancelled while the nodes are written, or only once the document is written: Cancelled and no
// reportURL either way.
TEST_F(HierarchicalReport, ACancelledGenerationHasNoReport)
{
    const QList<VKTReportNode> nodes { titled(u"one"_s), titled(u"two"_s) };
    const struct
    {
        int cancelAt;
        const char *when;
    } cases[] = { { 1, "at the first node" }, { 3, "after the write" } };
    for (const auto &row : cases) {
        VKTHierarchicalReportGenerator generator(u"Report"_s, nullptr, {}, nodes);
        CountingMonitor monitor(row.cancelAt);
        VKTActionResultPtr result;
        generate(generator, &result, &monitor);
        EXPECT_TRUE(result && result->isCancelled()) << row.when;
        EXPECT_TRUE(generator.reportURL().isEmpty()) << row.when;
    }
    VKTHierarchicalReportGenerator generator(u"Report"_s, nullptr, {}, nodes);
    CountingMonitor never;
    VKTActionResultPtr result;
    generate(generator, &result, &never);
    EXPECT_TRUE(result && result->isUnchanged());
    EXPECT_FALSE(generator.reportURL().isEmpty());
}

// Files that cannot be written: an icon stops the generation with its error, and so does the
// document; a content image is left out and the report goes on. Neither failure leaves a
// reportURL.
TEST_F(HierarchicalReport, FilesThatCannotBeWritten)
{
    VKTDocument *image = imageDocument();
    const struct
    {
        const char *suffix;
        bool completes;
    } cases[] = { { ".png", false }, { ".html", false }, { ".jpg", true } };
    for (const auto &row : cases) {
        const QString suffix = QString::fromLatin1(row.suffix);
        const Platform::FileSystem::ScopedFaultHook hook(
            [suffix](Platform::FileSystem::FaultStep step, const QString &path) {
                return step == Platform::FileSystem::FaultStep::WriteData && path.endsWith(suffix)
                    ? ENOSPC
                    : 0;
            });
        VKTHierarchicalReportGenerator generator(u"Report"_s, nullptr, {},
                                                 { of(image, VKTReportInfoContent) });
        VKTActionResultPtr result;
        const QString document = generate(generator, &result);
        ASSERT_TRUE(result) << row.suffix;
        if (row.completes) {
            EXPECT_TRUE(result->isUnchanged()) << row.suffix;
            EXPECT_TRUE(document.contains(u"alt='icon'/> 7 Photo</h1>\n"_s)) << row.suffix;
            EXPECT_FALSE(document.contains(u"Content:"_s)) << row.suffix;
        } else {
            EXPECT_TRUE(result->isFailure()) << row.suffix;
            // The file system's error, as the writer reported it.
            EXPECT_EQ(result->error().code(), Platform::FileWriteOutOfSpaceError) << row.suffix;
            EXPECT_TRUE(generator.reportURL().isEmpty()) << row.suffix;
        }
    }
}

// Characters XML cannot hold, in names, comments and the title, are written as spaces (a tab
// stays), so that the document stays well-formed (generate() runs xmllint on it).
TEST_F(HierarchicalReport, CharactersXMLCannotHoldBecomeSpaces)
{
    VKTEntity *bad = code(u"Bell\u0007|\uFFFE|"_s + QChar(0xD800) + u"|\U0001F600"_s);
    comment(bad, u"tab\there\u001F"_s);
    VKTHierarchicalReportGenerator generator(u"Report\u0001"_s, nullptr, {},
                                             { of(bad, VKTReportInfoComments) });
    VKTActionResultPtr result;
    const QString document = generate(generator, &result);
    ASSERT_TRUE(result && result->isUnchanged());
    EXPECT_TRUE(document.contains(u"<title>Report </title>"_s));
    EXPECT_TRUE(document.contains(u"&#x25cb; Bell | | |\U0001F600</h1>"_s))
        << document.toStdString();
    EXPECT_TRUE(document.contains(u"<p class='Comment'>tab\there </p>"_s));
}
