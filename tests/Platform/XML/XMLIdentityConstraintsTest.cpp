// The identity constraints of a schema (keys, uniques, keyrefs), checked beside libxml2's
// validator: each case against the schema as it is and against the same schema with one more
// constraint of a form left to libxml2, which then checks all of them itself. Both find the
// same faults with the same words; references without their key are told with the line of the
// element that holds them. A parsed document is checked as a file is, and the constraints apply
// only under the element that declares them. Forms not taken (typed values, defaults, element
// fields) stay libxml2's.

#include "TestSupport/HeapInUse.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/XML/XMLDocument.h"
#include "Platform/XML/XMLIdentityConstraints_p.h"
#include "Platform/XML/XMLSchema.h"
#include "XMLLiveBlocks.h"

#include <QFile>

#include <vector>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// A fixture that cannot be opened gives empty bytes here rather than a failure. The tests notice
// it later, when XMLSchema::fromData() refuses the empty text and their ASSERT_TRUE on the schema
// stops them.
QByteArray xmlIdentitySchemaText()
{
    QFile file(TavrelTest::fixturesPath() + u"/Platform/XMLIdentityConstraints.xsd"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// Read once, while the program's statics are initialised, so fixturesPath() has to answer before
// main() has set anything up.
const QByteArray xmlIdentitySchema = xmlIdentitySchemaText();

// The same schema with one more constraint whose field is an element: a form left to libxml2,
// so that it checks every constraint of the schema itself.
QByteArray xmlIdentitySchemaCheckedByLibxml2()
{
    // The text searched for has to match the fixture to the letter, indentation included:
    // replace() changes nothing when it finds nothing, and the reference would then be the same
    // schema over again. The selector links/none matches no element in the table's documents, so
    // the added constraint contributes no problem of its own to the comparison.
    QByteArray schema = xmlIdentitySchema;
    schema.replace("    <xs:key name=\"aKey\">",
                   "    <xs:unique name=\"neverSelected\">\n"
                   "      <xs:selector xpath=\"links/none\"/>\n"
                   "      <xs:field xpath=\"child\"/>\n"
                   "    </xs:unique>\n"
                   "    <xs:key name=\"aKey\">");
    return schema;
}

// One document and the first problem expected of it. The message and the line are fixed text,
// independent of what the reference schema answers.
struct XMLIdentityCase
{
    // Becomes the test's name through the lambda at the end of the table, so it has to stay unique
    // among the cases.
    const char *what;
    QByteArray document;
    // Empty: valid.
    QString message;
    // Counted from 1, with <r> on the first line. It is 0 in the valid cases, where nothing reads
    // it.
    int line;
    // Whether both count the same problems: libxml2 takes a value that breaks its type for no
    // value and checks nothing in an element it did not expect.
    bool sameCount = true;
};

// Carries the parameter and nothing else. The plain TEST()s below share its name but not the
// class: they derive from ::testing::Test, and the table's runs are listed apart, under the prefix
// Table.
class XMLIdentityConstraints : public ::testing::TestWithParam<XMLIdentityCase>
{
};

// Asks three times about each faulty document: the schema as it is, the reference schema and,
// last, the parsed tree. The comparison with the reference comes before the comparison with the
// table, so a failure shows whether the two validators disagree or whether both differ from the
// written text.
TEST_P(XMLIdentityConstraints, FindTheFaultsLibxml2FindsInItsWords)
{
    const auto &c = GetParam();
    Error error;
    const auto schema = XMLSchema::fromData(xmlIdentitySchema, u"keys.xsd"_s, &error);
    ASSERT_TRUE(schema) << error.debugDescription().toStdString();
    const auto reference
        = XMLSchema::fromData(xmlIdentitySchemaCheckedByLibxml2(), u"keys.xsd"_s, &error);
    ASSERT_TRUE(reference) << error.debugDescription().toStdString();

    // Separate errors, because each run fills in its own and the two are compared field by field.
    // Both runs get the same label, so the document's name cannot make a difference.
    Error found, expected;
    const bool valid = schema->validateData(c.document, u"doc.xml"_s, &found);
    const bool validForLibxml2 = reference->validateData(c.document, u"doc.xml"_s, &expected);
    EXPECT_EQ(valid, validForLibxml2) << expected.debugDescription().toStdString();
    EXPECT_EQ(found.userInfoValue(XMLErrorMessageKey).toString(),
              expected.userInfoValue(XMLErrorMessageKey).toString());
    // Only the count is excused by sameCount; the verdict and the first message are compared in
    // each case. On a mismatch both message lists are printed, which shows the extra problem and
    // not just two numbers.
    if (c.sameCount)
        EXPECT_EQ(found.userInfoValue(XMLErrorCountKey).toInt(),
                  expected.userInfoValue(XMLErrorCountKey).toInt())
            << found.userInfoValue(XMLErrorMessagesKey).toStringList().join(u" | "_s).toStdString()
            << "\n"
            << expected.userInfoValue(XMLErrorMessagesKey)
                   .toStringList()
                   .join(u" | "_s)
                   .toStdString();
    // Valid cases end here, having no message or line to compare. The parsed tree is therefore
    // tried with the faulty documents only.
    if (c.message.isEmpty()) {
        EXPECT_TRUE(valid) << found.debugDescription().toStdString();
        return;
    }
    ASSERT_FALSE(valid);
    // Broken constraints and ordinary schema faults, such as an attribute that is not allowed,
    // come under the same code; only the message tells them apart.
    EXPECT_TRUE(found.hasDomainAndCode(XMLErrorDomain, XMLSchemaInvalidError));
    // Two validators that agreed on a wrong answer would pass the comparisons above, so the words
    // are also held against the table.
    EXPECT_EQ(found.userInfoValue(XMLErrorMessageKey).toString(), c.message);
    // The line is checked against the table alone. It is not compared with the reference, since a
    // reference without its key is told here with the line of the element that holds it.
    EXPECT_EQ(found.userInfoValue(XMLErrorLineKey).toInt(), c.line);

    // A parsed document: the same answer.
    const auto document = XMLDocument::fromData(c.document, &error);
    ASSERT_TRUE(document) << error.debugDescription().toStdString();
    Error fromTree;
    // No text is passed here, so the lines have to come from what the XMLDocument kept when it was
    // parsed. The message and line must equal those of the run over the bytes.
    EXPECT_FALSE(schema->validateDocument(*document, u"doc.xml"_s, &fromTree));
    EXPECT_EQ(fromTree.userInfoValue(XMLErrorMessageKey).toString(), c.message);
    EXPECT_EQ(fromTree.userInfoValue(XMLErrorLineKey).toInt(), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, XMLIdentityConstraints,
    ::testing::Values(
        XMLIdentityCase { "every reference resolved, one pointing forward",
                          "<r>\n<a id=\"a1\">\n  <c id=\"c1\" ref=\"a2\"/>\n</a>\n"
                          "<a id=\"a2\"><c id=\"c2\"/></a>\n"
                          "<b ref=\"a1\"/>\n<b v=\"a2\"/>\n<p x=\"1\" y=\"2\"/>\n<p x=\"1\"/>\n"
                          "<p x=\"1\"/>\n<links><l1 src=\"c2\"/><l2 src=\"c1\"/></links>\n</r>\n",
                          {},
                          0 },
        XMLIdentityCase { "a key twice", "<r>\n<a id=\"x\"/>\n<a id=\"x\"/>\n</r>\n",
                          u"Element 'a': Duplicate key-sequence ['x'] in key identity-constraint "
                          "'aKey'."_s,
                          3 },
        XMLIdentityCase { "a key without its field", "<r>\n<a id=\"x\"/>\n<a/>\n</r>\n",
                          u"Element 'a': Not all fields of key identity-constraint 'aKey' "
                          "evaluate to a node."_s,
                          3 },
        XMLIdentityCase { "a unique value twice",
                          "<r>\n<a id=\"x\"/>\n<b u=\"x\"/>\n<b/>\n<b/>\n<b u=\"x\"/>\n</r>\n",
                          u"Element 'b': Duplicate key-sequence ['x'] in unique "
                          "identity-constraint 'bUnique'."_s,
                          6 },
        XMLIdentityCase { "a pair twice", "<r>\n<p x=\"1\" y=\"2\"/>\n<p y=\"2\" x=\"1\"/>\n</r>\n",
                          u"Element 'p': Duplicate key-sequence ['1', '2'] in unique "
                          "identity-constraint 'pairUnique'."_s,
                          3 },
        XMLIdentityCase { "a reference without its key",
                          "<r>\n<a id=\"x\"/>\n<b ref=\"z\"/>\n\n</r>\n",
                          u"Element 'b': No match found for key-sequence ['z'] of keyref "
                          "'bRef'."_s,
                          3 },
        XMLIdentityCase { "a forward reference that never resolves, under any name",
                          "<r>\n<a id=\"x\"><c id=\"c1\"/></a>\n<links>\n<l2 src=\"c9\"/>\n"
                          "</links>\n</r>\n",
                          u"Element 'l2': No match found for key-sequence ['c9'] of keyref "
                          "'linkRef'."_s,
                          4 },
        XMLIdentityCase {
            "a pair without its key",
            "<r>\n<a id=\"x\"/>\n<b ref=\"x\" u=\"3\"/>\n<p x=\"x\" y=\"2\"/>\n</r>\n",
            u"Element 'b': No match found for key-sequence ['x', '3'] of keyref "
            "'pairRef'."_s,
            3 },
        XMLIdentityCase { "a field with two values, the later one named",
                          "<r>\n<a id=\"x\"/>\n<b v=\"x\" ref=\"q\"/>\n</r>\n",
                          u"Element 'b', attribute 'ref': The XPath '@ref|@v' of a field of keyref "
                          "identity-constraint 'bRef' evaluates to a node-set with more than one "
                          "member."_s,
                          3 },
        XMLIdentityCase { "a key element with attributes no constraint names",
                          "<r>\n<a zz=\"1\" id=\"x\"/>\n<a yy=\"2\" id=\"x\"/>\n</r>\n",
                          u"Element 'a', attribute 'zz': The attribute 'zz' is not allowed."_s, 2 },
        XMLIdentityCase { "a key twice on an element the validator speaks of first",
                          "<r>\n<a id=\"x\"/>\n<a id=\"x\" zz=\"1\"/>\n</r>\n",
                          u"Element 'a', attribute 'zz': The attribute 'zz' is not allowed."_s, 3 },
        XMLIdentityCase { "an element selected by two alternatives counts once",
                          "<r>\n<a id=\"x\"><c id=\"c1\"/><c id=\"c2\"/></a>\n</r>\n",
                          {},
                          0 },
        XMLIdentityCase { "a key twice in a document that also breaks its types",
                          "<r>\n<a id=\"X\"/>\n<a id=\"x\"/>\n<a id=\"x\"/>\n</r>\n",
                          u"Element 'a', attribute 'id': [facet 'pattern'] The value 'X' is not "
                          "accepted by the pattern '[a-z0-9]+'."_s,
                          2, false },
        XMLIdentityCase { "another root: the constraints do not apply",
                          "<plain>\n<a id=\"x\"/>\n<a id=\"x\"/>\n<b ref=\"z\"/>\n</plain>\n",
                          {},
                          0 }),
    [](const auto &info) {
        // googletest takes only letters, digits and underscores in these names. "another root: the
        // constraints do not apply" becomes another_root_the_constraints_do_not_apply. A case
        // described with other punctuation needs one more remove() here.
        QString name = QString::fromLatin1(info.param.what);
        name.replace(u' ', u'_').remove(u',').remove(u':');
        return name.toStdString();
    });

// Forms the check beside the validator does not take are left to libxml2, which compares typed
// values, applies defaults and evaluates element fields: each case's duplicate is found.
TEST(XMLIdentityConstraints, FormsLeftToLibxml2AreStillChecked)
{
    // ATTRIBUTE and FIELD are filled in for each case. The replacement is case-sensitive and hits
    // each occurrence, so neither word in capitals may appear elsewhere in the text. The first
    // case yields an attribute id of type xs:string and a field with the path @id.
    const QByteArray schemaTemplate = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="r">
    <xs:complexType><xs:sequence>
      <xs:element name="a" minOccurs="0" maxOccurs="unbounded"><xs:complexType>
        <xs:sequence><xs:element name="n" type="xs:string" minOccurs="0"/></xs:sequence>
        <xs:attribute name="id" ATTRIBUTE/>
      </xs:complexType></xs:element>
    </xs:sequence></xs:complexType>
    <xs:key name="aKey"><xs:selector xpath="a"/><xs:field xpath="FIELD"/></xs:key>
  </xs:element>
</xs:schema>)";
    struct Case
    {
        const char *what;
        // Stands directly behind name="id" in the declaration: the type and, in one case, a
        // default.
        const char *attribute;
        const char *field;
        QByteArray document;
        // False stands for one fault in particular, a duplicate key, which the loop looks for in
        // the message.
        bool valid;
    };
    // The first case is the contrast: as xs:string, "x" and " x" are two values and the document
    // is valid. The others differ in their text or have none, and still collide: xs:token
    // collapses " x" to "x", xs:int reads "01" as 1, and the default gives both elements "d". In
    // the last one the key is the content of the child n. A comparison of the attributes' plain
    // text would miss these four duplicates.
    const Case cases[] = {
        { "text kept as it is", "type=\"xs:string\"", "@id", "<r><a id=\"x\"/><a id=\" x\"/></r>",
          true },
        { "a type that collapses whitespace", "type=\"xs:token\"", "@id",
          "<r><a id=\"x\"/><a id=\" x\"/></r>", false },
        { "numbers compared as numbers", "type=\"xs:int\"", "@id",
          "<r><a id=\"1\"/><a id=\"01\"/></r>", false },
        { "a default value", "type=\"xs:string\" default=\"d\"", "@id", "<r><a/><a/></r>", false },
        { "an element field", "type=\"xs:string\"", "n", "<r><a><n>x</n></a><a><n>x</n></a></r>",
          false },
    };
    for (const Case &c : cases) {
        QByteArray schemaText = schemaTemplate;
        // Works on the copy made for this case, so the template keeps its placeholders for the
        // next one.
        schemaText.replace("ATTRIBUTE", c.attribute).replace("FIELD", c.field);
        Error error;
        const auto schema = XMLSchema::fromData(schemaText, u"keys.xsd"_s, &error);
        ASSERT_TRUE(schema) << c.what << ": " << error.debugDescription().toStdString();
        EXPECT_EQ(schema->validateData(c.document, u"doc.xml"_s, &error), c.valid) << c.what;
        // Being refused is not enough: a document turned down for some other reason would be
        // invalid too, so the message has to speak of the duplicate.
        if (!c.valid)
            EXPECT_TRUE(error.userInfoValue(XMLErrorMessageKey)
                            .toString()
                            .contains(u"Duplicate key-sequence"_s))
                << c.what << ": " << error.debugDescription().toStdString();
    }
}

// Schemas in which the declaring element may stand below the root, or elements go untyped:
// libxml2 checks their constraints itself and finds each case's fault.
TEST(XMLIdentityConstraints, DeclaringElementsReachableBelowTheRootStayLibxml2s)
{
    // SUBSTITUTION stands inside a start tag and may be replaced by nothing. WRAPPER stands where
    // the tag of w is still open, so its replacement has to finish that element itself. The key
    // selects a both directly under r and inside w.
    const QByteArray scope = R"(
  <xs:element name="r" SUBSTITUTION>
    <xs:complexType><xs:sequence>
      <xs:element name="a" minOccurs="0" maxOccurs="unbounded"><xs:complexType>
        <xs:attribute name="id" type="xs:string"/>
      </xs:complexType></xs:element>
      <xs:element name="w" minOccurs="0" WRAPPER
    </xs:sequence></xs:complexType>
    <xs:key name="aKey"><xs:selector xpath="a|w/a"/><xs:field xpath="@id"/></xs:key>
  </xs:element>)";
    // Closes the start tag of w and gives it an empty type. The cases that use it put the fault
    // elsewhere, and w does not appear in their documents.
    const QByteArray typed = "><xs:complexType/></xs:element>";
    struct Case
    {
        const char *what;
        QByteArray others;
        QByteArray substitution;
        QByteArray wrapper;
        QByteArray document;
        QString message;
    };
    const QString duplicate
        = u"Element 'a': Duplicate key-sequence ['x'] in key identity-constraint 'aKey'."_s;
    // The a in these documents does carry id="x". Inside content of the unrestricted type no
    // declaration gives that attribute a type, and libxml2 then counts the field as having no
    // value.
    const QString untyped
        = u"Element 'a': Not all fields of key identity-constraint 'aKey' evaluate to a node."_s;
    // Holds a single a, so a duplicate cannot be the reason it is refused.
    const QByteArray underTheWrapper = "<r>\n<w><a id=\"x\"/></w>\n</r>";
    // In the first two cases the root is top and r stands one or two levels down, so a check that
    // looked only at the root element would let both duplicates pass. In the last two r is the
    // root, but the selected a lies in untyped content, reached through the type itself or through
    // an extension of it.
    const Case cases[] = {
        { "a member of a substitution group, where its head stands",
          R"(<xs:element name="head" type="xs:anyType" abstract="true"/>
  <xs:element name="top"><xs:complexType><xs:sequence>
    <xs:element ref="head"/></xs:sequence></xs:complexType></xs:element>)",
          R"(substitutionGroup="head")", typed,
          "<top>\n<r>\n<a id=\"x\"/>\n<a id=\"x\"/>\n</r>\n</top>", duplicate },
        { "content of the unrestricted type, holding the declaring element",
          R"(<xs:element name="top"><xs:complexType><xs:sequence>
    <xs:element name="x" type="xs:anyType"/></xs:sequence></xs:complexType></xs:element>)",
          {},
          typed,
          "<top>\n<x>\n<r>\n<a id=\"x\"/>\n<a id=\"x\"/>\n</r>\n</x>\n</top>",
          duplicate },
        { "the unrestricted type named",
          {},
          {},
          R"(type="xs:anyType"/>)",
          underTheWrapper,
          untyped },
        { "a type extending the unrestricted type",
          {},
          {},
          R"(><xs:complexType><xs:complexContent><xs:extension base="xs:anyType"/>
        </xs:complexContent></xs:complexType></xs:element>)",
          underTheWrapper,
          untyped },
    };
    for (const Case &c : cases) {
        QByteArray declaration = scope;
        // An empty entry simply removes its placeholder; a word left behind would make the schema
        // ill-formed.
        declaration.replace("SUBSTITUTION", c.substitution).replace("WRAPPER", c.wrapper);
        const QByteArray schemaText = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">)"
            + c.others + declaration + "\n</xs:schema>";
        Error error;
        const auto schema = XMLSchema::fromData(schemaText, u"keys.xsd"_s, &error);
        ASSERT_TRUE(schema) << c.what << ": " << error.debugDescription().toStdString();
        EXPECT_FALSE(schema->validateData(c.document, u"doc.xml"_s, &error)) << c.what;
        EXPECT_EQ(error.userInfoValue(XMLErrorMessageKey).toString(), c.message) << c.what;
    }
}

// The check keeps the names its constraints mention, not every name a document brings.
TEST(XMLIdentityConstraints, ADocumentsOwnNamesAreNotKept)
{
    QByteArray stripped;
    // The bare name means the test fixture above in this namespace, hence detail:: in front. The
    // check is driven directly, without a validator, so the memory measured below is not mixed
    // with the parser's.
    const auto constraints = detail::XMLIdentityConstraints::from(xmlIdentitySchema, &stripped);
    ASSERT_TRUE(constraints);
    int problems = 0;
    detail::XMLIdentityCheck check(*constraints, [&](const QString &, int) { ++problems; });
    // The constraints belong to r, so it has to be open first. Without it the elements that follow
    // would lie outside their scope, and the loop would measure nothing.
    check.startElement(BAD_CAST "r", nullptr, 0, nullptr, 1);
    // Each name in a block of its own, as a parser's dictionary hands them out.
    constexpr int Names = 100000;
    // Built in full before the first measurement, so their own memory is not counted, and kept
    // until the end, so no address is used twice. A check that remembered names by pointer would
    // gain an entry for each.
    std::vector<QByteArray> names;
    names.reserve(Names);
    for (int i = 0; i < Names; ++i)
        names.push_back("element" + QByteArray::number(i));
    const size_t before = TavrelTest::heapInUse();
    for (int i = 0; i < Names; ++i) {
        // Each element is closed before the next opens, so the depth stays the same and any growth
        // comes from the names, not from nesting.
        check.startElement(BAD_CAST names[size_t(i)].constData(), nullptr, 0, nullptr, 2 + i);
        check.endElement();
    }
    const size_t grown = TavrelTest::heapInUse() - before;
    // The limit is 1,048,576 bytes for 100,000 names, about ten bytes each. The characters alone
    // come to nearly twelve a name, so even a bare copy of them would exceed it, while memory
    // taken once has ample room.
    EXPECT_LT(grown, size_t(1) << 20) << grown / Names << " bytes per name";
    // Closes r before the problems are counted, so that anything told at the end of the scope is
    // included.
    check.endElement();
    EXPECT_EQ(problems, 0);
}

// libxml2 would hold a node-table entry for every key and reference of the document.
TEST(XMLIdentityConstraints, KeysAndReferencesAreNotHeldByLibxml2)
{
    const auto schema = XMLSchema::fromData(xmlIdentitySchema, u"keys.xsd"_s);
    ASSERT_TRUE(schema);
    // Writes all keys first and then one reference to each. Every reference has to resolve,
    // because xmlPeakBlocksValidating() expects the document to be valid.
    const auto documentOf = [](int items) -> QByteArray {
        QByteArray document = "<r>\n";
        for (int i = 0; i < items; ++i)
            document += "<a id=\"a" + QByteArray::number(i) + "\"/>\n";
        for (int i = 0; i < items; ++i)
            document += "<b ref=\"a" + QByteArray::number(i) + "\"/>\n";
        return document + "</r>\n";
    };
    const qint64 small = xmlPeakBlocksValidating(*schema, documentOf(100));
    const qint64 large = xmlPeakBlocksValidating(*schema, documentOf(20000));
    // The small document gives the fixed cost of a validation. The large one has 19,900 more keys
    // and as many more references, so a single block held for each would add 39,800, far beyond
    // the margin of 1000.
    EXPECT_LT(large, small + 1000) << small << " blocks for 100 keys, " << large << " for 20,000";
}

} // namespace
