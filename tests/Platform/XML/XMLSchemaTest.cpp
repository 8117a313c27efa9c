// XML schema validation: documents that match, break or are not XML at all, the first
// problem's line, schemas read from the program's resources, documents that declare entities,
// which are never expanded or loaded, and the memory of a validation, which does not grow with
// the document.

#include "TestSupport/TavrelTest.h"

#include "Platform/XML/XMLSchema.h"
#include "XMLLiveBlocks.h"

#include <QFile>
#include <QTemporaryDir>

#include <libxml/xmlmemory.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Shared by most tests below: a list of any number of items, each with a required integer n and an
// optional text. The list itself allows no character data.
const QByteArray xmlSchemaTestSchema = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="list">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="item" minOccurs="0" maxOccurs="unbounded">
          <xs:complexType>
            <xs:attribute name="n" type="xs:int" use="required"/>
            <xs:attribute name="text" type="xs:string"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

struct XMLValidationCase
{
    // Turned into the test's name by the lambda below the table, so no two cases may end up with
    // the same one.
    const char *what;
    QByteArray document;
    qint64 code; // 0: valid
    // Counted from 1; the valid cases carry 0, which is not looked at.
    int line;
};

class XMLSchemaValidation : public ::testing::TestWithParam<XMLValidationCase>
{
};

// The first problem's code and line are held to the table, while the count need only be at least
// 1, since one mistake may bring further messages with it. The description has to name the
// document by the label given to validateData().
TEST_P(XMLSchemaValidation, AcceptsOrNamesTheFirstProblem)
{
    const auto &c = GetParam();
    Error error;
    const auto schema = XMLSchema::fromData(xmlSchemaTestSchema, u"test.xsd"_s, &error);
    ASSERT_TRUE(schema) << error.debugDescription().toStdString();
    const bool valid = schema->validateData(c.document, u"doc.xml"_s, &error);
    if (c.code == 0) {
        EXPECT_TRUE(valid) << error.debugDescription().toStdString();
        return;
    }
    ASSERT_FALSE(valid);
    EXPECT_EQ(error.domain(), XMLErrorDomain);
    EXPECT_EQ(error.code(), c.code) << error.debugDescription().toStdString();
    EXPECT_EQ(error.userInfoValue(XMLErrorLineKey).toInt(), c.line)
        << error.debugDescription().toStdString();
    EXPECT_GE(error.userInfoValue(XMLErrorCountKey).toInt(), 1);
    EXPECT_FALSE(error.userInfoValue(XMLErrorMessageKey).toString().isEmpty());
    EXPECT_TRUE(error.localizedDescription().contains(u"doc.xml"_s));
}

INSTANTIATE_TEST_SUITE_P(
    Table, XMLSchemaValidation,
    ::testing::Values(
        XMLValidationCase { "valid", "<list>\n  <item n=\"1\" text=\"a &amp; b\"/>\n</list>", 0,
                            0 },
        XMLValidationCase { "empty list", "<?xml version=\"1.0\" ?>\n<list>\n</list>", 0, 0 },
        XMLValidationCase { "attribute of the wrong type",
                            "<list>\n  <item n=\"1\"/>\n  <item n=\"x\"/>\n</list>",
                            XMLSchemaInvalidError, 3 },
        XMLValidationCase { "unknown element", "<list>\n\n  <thing/>\n</list>",
                            XMLSchemaInvalidError, 3 },
        XMLValidationCase { "character data where none is allowed (told at the end tag)",
                            "<list>\ntext\n</list>", XMLSchemaInvalidError, 3 },
        XMLValidationCase { "not well-formed", "<list>\n  <item n=\"1\">\n</list>",
                            XMLNotWellFormedError, 3 },
        XMLValidationCase { "a character XML forbids",
                            "<list>\n  <item n=\"1\" text=\"\x01\"/>\n</list>",
                            XMLNotWellFormedError, 2 },
        XMLValidationCase { "not XML at all", "%PDF-1.4 binary", XMLNotWellFormedError, 1 },
        XMLValidationCase { "empty", "", XMLNotWellFormedError, 1 }),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores: "not well-formed" becomes
        // not_wellformed. Other punctuation in a new case needs its own remove().
        QString name = QString::fromLatin1(info.param.what);
        name.replace(u' ', u'_').remove(u'-').remove(u'(').remove(u')');
        return name.toStdString();
    });

TEST(XMLSchema, SchemasThatAreNotSchemasAreRefusedClearly)
{
    // Three ways to be no schema: not XML, well-formed XML with another root, and nothing at all.
    // They share one code, and the label in the description tells the caller which schema it was.
    // The error is new in each round, so no code is left over from the one before.
    for (const QByteArray &bytes : { QByteArray("not xml"), QByteArray("<list/>"), QByteArray() }) {
        Error error;
        EXPECT_FALSE(XMLSchema::fromData(bytes, u"bad.xsd"_s, &error));
        EXPECT_TRUE(error.hasDomainAndCode(XMLErrorDomain, XMLSchemaUnusableError))
            << error.debugDescription().toStdString();
        EXPECT_TRUE(error.localizedDescription().contains(u"bad.xsd"_s));
    }
}

TEST(XMLSchema, ResourcesCompileOnceAndValidateResourcePaths)
{
    Error error;
    const auto first = XMLSchema::forResource(u"Schemas/QDPX_1.0_Schema"_s, u"xsd"_s, &error);
    ASSERT_TRUE(first) << error.debugDescription().toStdString();
    // The shared pointers compare equal only if both calls hand out the same object, which is how
    // the test sees that the schema was compiled once.
    EXPECT_EQ(XMLSchema::forResource(u"Schemas/QDPX_1.0_Schema"_s, u"xsd"_s), first);
    // The label is the resource's path, which is why it can be passed to validateFile() as a
    // document in the next step.
    EXPECT_TRUE(first->label().startsWith(u":/"_s));
    // A document read from a resource path: the schema of schemas is no REFI-QDA project.
    EXPECT_FALSE(first->validateFile(first->label(), &error));
    EXPECT_TRUE(error.hasDomainAndCode(XMLErrorDomain, XMLSchemaInvalidError))
        << error.debugDescription().toStdString();

    // A resource that does not exist is told as a missing file, in the Cocoa domain, and not as an
    // unusable schema.
    EXPECT_FALSE(XMLSchema::forResource(u"Schemas/NoSuchSchema"_s, u"xsd"_s, &error));
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, FileReadNoSuchFileError));
}

TEST(XMLSchema, FilesAreValidatedAndMissingFilesNamed)
{
    QTemporaryDir folder;
    const auto schema = XMLSchema::fromData(xmlSchemaTestSchema, u"test.xsd"_s);
    ASSERT_TRUE(schema);
    QFile file(folder.filePath(u"doc.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // More than one read block, so the document crosses several pushes.
    file.write("<list>\n");
    // At about 36 bytes an item this comes to some 700 KB.
    for (int i = 0; i < 20000; ++i)
        file.write(QByteArray("  <item n=\"") + QByteArray::number(i)
                   + "\" text=\"some text\"/>\n");
    file.write("</list>");
    file.close();
    Error error;
    EXPECT_TRUE(schema->validateFile(file.fileName(), &error))
        << error.debugDescription().toStdString();
    EXPECT_FALSE(schema->validateFile(folder.filePath(u"missing.xml"_s), &error));
    // The file's absence has its own domain and path, so it cannot be taken for an empty document,
    // which would be not well-formed.
    EXPECT_EQ(error.domain(), CocoaErrorDomain);
    EXPECT_EQ(error.userInfoValue(FilePathErrorKey).toString(), folder.filePath(u"missing.xml"_s));
}

// The validation that a caller may cancel: the answers of validateFile() while it is not
// cancelled, the user-cancelled error once it is, and the schema kept until its thread ends.
TEST(XMLSchema, ACancellableValidationAnswersAsValidateFileOrStopsAtOnce)
{
    QTemporaryDir folder;
    // Returns the path of the written file. The QFile closes, and so flushes, when the lambda
    // ends, before anything reads it. A failed open is an EXPECT because ASSERT_TRUE returns
    // without a value, which a lambda returning a QString cannot do.
    const auto write = [&folder](const char *name, const QByteArray &bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // About 7.5 MB, large enough that the validation is still running when the cancellation
    // further down arrives.
    QByteArray large = "<list>\n";
    for (int i = 0; i < 200000; ++i)
        large += "  <item n=\"" + QByteArray::number(i) + "\" text=\"some text\"/>\n";
    large += "</list>";
    const struct
    {
        const char *what;
        QString path;
    } cases[] = {
        { "valid", write("valid.xml", "<list><item n=\"1\"/></list>") },
        { "breaks the schema", write("invalid.xml", "<list><item n=\"x\"/></list>") },
        { "not well-formed", write("broken.xml", "<list><item n=\"1\"></list>") },
        { "large", write("large.xml", large) },
        { "missing", folder.filePath(u"missing.xml"_s) },
    };
    auto schema = XMLSchema::fromData(xmlSchemaTestSchema, u"test.xsd"_s);
    ASSERT_TRUE(schema);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Error expected, found;
        // The plain validateFile() sets the standard: the cancellable form must give the same
        // verdict, domain, code and description for good, faulty and missing files alike.
        const bool valid = schema->validateFile(c.path, &expected);
        EXPECT_EQ(XMLSchema::validateFileUnlessCancelled(
                      schema, c.path, [] { return false; }, &found),
                  valid);
        EXPECT_EQ(found.domain(), expected.domain());
        EXPECT_EQ(found.code(), expected.code());
        EXPECT_EQ(found.localizedDescription(), expected.localizedDescription());

        // Cancelling wins over whatever the file would have brought: even the broken and the
        // missing one answer with the user-cancelled error.
        Error cancelled;
        EXPECT_FALSE(XMLSchema::validateFileUnlessCancelled(
            schema, c.path, [] { return true; }, &cancelled));
        EXPECT_TRUE(cancelled.hasDomainAndCode(CocoaErrorDomain, UserCancelledError));
    }

    // Cancelled halfway through the large document, the call returns while its thread may
    // still run; the schema outlives the caller's last reference until that thread ends.
    int polls = 0;
    Error error;
    // The first two polls answer false and the third true, so the validation is under way when it
    // is cancelled. Had it finished within two polls, the call would return true and this would
    // fail.
    EXPECT_FALSE(XMLSchema::validateFileUnlessCancelled(
        schema, folder.filePath(u"large.xml"_s), [&polls] { return ++polls > 2; }, &error));
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, UserCancelledError));
    // Watches the schema without keeping it alive. It has to be taken before the reset, which
    // drops the test's own reference.
    const std::weak_ptr<const XMLSchema> held = schema;
    schema.reset();
    // Waits up to five seconds, in steps of 10 ms, for the thread to end, and goes on as soon as
    // the schema is gone.
    for (int i = 0; i < 500 && !held.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(held.expired());

    // A run started beside other work answers at its wait; one dropped unwaited stops by
    // itself.
    auto again = XMLSchema::fromData(xmlSchemaTestSchema, u"test.xsd"_s);
    ASSERT_TRUE(again);
    auto run = XMLValidationRun::start(again, folder.filePath(u"large.xml"_s));
    EXPECT_TRUE(run->wait({}, &error)) << error.debugDescription().toStdString();
    // The outcome is kept until wait() asks for it: the fault of the broken file reaches this
    // error although the work was begun by start().
    auto broken = XMLValidationRun::start(again, folder.filePath(u"broken.xml"_s));
    EXPECT_FALSE(broken->wait({}, &error));
    EXPECT_EQ(error.code(), XMLNotWellFormedError);
    auto dropped = XMLValidationRun::start(again, folder.filePath(u"large.xml"_s));
    const std::weak_ptr<const XMLSchema> heldByRun = again;
    again.reset();
    // Gives up the run without a wait(). Its thread then has to end unasked, or the schema it
    // holds would stay alive past the loop below.
    dropped.reset();
    for (int i = 0; i < 500 && !heldByRun.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The finished runs above are still in scope here, so this also requires that a run lets go of
    // the schema once its thread has ended.
    EXPECT_TRUE(heldByRun.expired());
}

TEST(XMLSchema, DeclaredEntitiesAreNeitherLoadedNorExpanded)
{
    // The secret would make the text attribute's content; a schema that allows no text in it
    // would refuse the document if the entity were read.
    QTemporaryDir folder;
    QFile secret(folder.filePath(u"secret.txt"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET");
    secret.close();
    const QByteArray schemaBytes = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="list">
    <xs:complexType mixed="true">
      <xs:attribute name="n" type="xs:int"/>
    </xs:complexType>
  </xs:element>
</xs:schema>)";
    const auto schema = XMLSchema::fromData(schemaBytes, u"mixed.xsd"_s);
    ASSERT_TRUE(schema);
    // The entity points at the file just written, with the path in the file system's own encoding,
    // so a parser that loaded external entities would really find it.
    const QByteArray external
        = "<?xml version=\"1.0\"?>\n<!DOCTYPE list [\n<!ENTITY secret SYSTEM \"file://"
        + QFile::encodeName(secret.fileName()) + "\">\n]>\n<list>&secret;</list>";
    // Each entity repeats the one before ten times: a has 10 characters, b 100, and so on up to g
    // with 10 million. The list names g ten times, so expanding it would produce 100 million
    // characters from a document of a few hundred bytes.
    const QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE list [\n"
                              "<!ENTITY a \"aaaaaaaaaa\">\n"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                              "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                              "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                              "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
                              "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
                              "]>\n<list>&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;</list>";
    // This DTD is never created, so an attempt to load it would fail. The element itself fits the
    // schema, which leaves the DTD as the only thing that could go wrong.
    const QByteArray dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE list SYSTEM \"file://"
        + QFile::encodeName(folder.filePath(u"missing.dtd"_s)) + "\">\n<list n=\"1\"/>";
    for (const QByteArray &document : { external, laughs, dtd }) {
        Error error;
        // Whatever the verdict, it comes back at once and never with the secret in it.
        schema->validateData(document, u"entities.xml"_s, &error);
        // The debug description is searched, and not just the first message, so that the file's
        // text would also be noticed in the error's other details.
        EXPECT_FALSE(error.debugDescription().contains(u"SECRET"_s));
    }
    // A DTD named by the document is not loaded: its absence is no problem.
    Error error;
    EXPECT_TRUE(schema->validateData(dtd, u"dtd.xml"_s, &error))
        << error.debugDescription().toStdString();
}

TEST(XMLSchema, ValidationHoldsNoTreeOfTheDocument)
{
    const auto schema = XMLSchema::fromData(xmlSchemaTestSchema, u"list.xsd"_s);
    ASSERT_TRUE(schema);
    // Every item is valid, as xmlPeakBlocksValidating() expects. The lists differ only in length,
    // so a difference in the peak comes from the number of items.
    const auto listOf = [](int items) -> QByteArray {
        QByteArray document = "<list>\n";
        for (int i = 0; i < items; ++i)
            document += "<item n=\"" + QByteArray::number(i) + "\" text=\"item\"/>\n";
        return document + "</list>\n";
    };
    // A tree holds some eight blocks per item: 20,000 items would be about 160,000 blocks.
    const qint64 small = xmlPeakBlocksValidating(*schema, listOf(100));
    const qint64 large = xmlPeakBlocksValidating(*schema, listOf(20000));
    // The short list stands for the fixed cost. With 19,900 more items, keeping even one block for
    // every ten of them would add 1,990 and break the limit.
    EXPECT_LT(large, small + 1000) << small << " blocks for 100 items, " << large << " for 20,000";
}

} // namespace
