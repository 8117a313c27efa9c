// The REFI-QDA element writer: the long and short forms, levels and content, collections,
// references and plain-text content, the colour text, and small documents written with it that
// the format's schema accepts and that read back as written.

#include "ProjectExchange/QDPX/VKTQDPXExportable.h"

#include "../ModelKit/ModelStores.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/XML/XMLSchema.h"
#include "ProjectExchange/HPRX/VKTHPRXTextSink.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"

#include <QUuid>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An element answering what it was given.
class QDPXTestElement : public VKTQDPXExportable
{
public:
    QDPXTestElement(QString name, VKTQDPXAttributes attributes,
                    QList<VKTQDPXExportablePtr> children = {}, QString content = {},
                    bool shortForm = false)
        : m_name(std::move(name))
        , m_attributes(std::move(attributes))
        , m_children(std::move(children))
        , m_content(std::move(content))
        , m_shortForm(shortForm)
    { }
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &) const override
    {
        return m_name;
    }
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &) const override
    {
        return m_attributes;
    }
    QList<VKTQDPXExportablePtr> QDPXChildrenForExportSession(VKTQDPXExportSession &) const override
    {
        return m_children;
    }
    QString QDPXMLContent() const override { return m_content; }
    void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                     quint64 level) const override
    {
        writeGenericQDPXML(session, sink, level, m_shortForm);
    }

private:
    QString m_name;
    VKTQDPXAttributes m_attributes;
    QList<VKTQDPXExportablePtr> m_children;
    QString m_content;
    bool m_shortForm;
};

std::shared_ptr<QDPXTestElement> qdpxElement(QString name, VKTQDPXAttributes attributes,
                                             QList<VKTQDPXExportablePtr> children = {},
                                             QString content = {}, bool shortForm = false)
{
    return std::make_shared<QDPXTestElement>(std::move(name), std::move(attributes),
                                             std::move(children), std::move(content), shortForm);
}

QString qdpxGUID(const VKTEntity *entity)
{
    return entity->UUID().toString(QUuid::WithoutBraces).toUpper();
}

class QDPXElementWriter : public ::testing::Test
{
protected:
    ModelKitTest::ModelStores stores;
    const VKTQDPXDefinition definition = *VKTQDPXDefinition::make(
        VKTHPRXCreatorInfo::creatorWithPlatformString(VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s),
        u"1.0"_s);
    VKTQDPXExportSession session { nullptr, &definition };

    // The document of \a project: the declaration and the project at level 0.
    QByteArray document(const VKTQDPXExportable &project)
    {
        return (u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"_s
                + project.QDPXMLStringForExportSession(session, 0))
            .toUtf8();
    }
    // Whether the format's schema accepts \a bytes; the complaint otherwise.
    ::testing::AssertionResult validates(const QByteArray &bytes)
    {
        Platform::Error error;
        const auto schema = Platform::XMLSchema::forResource(
            VKTQDPXDefinition::schemaFileFolder() + u'/' + definition.schemaFileName(),
            definition.schemaFileType(), &error);
        if (!schema)
            return ::testing::AssertionFailure() << error.debugDescription().toStdString();
        if (!schema->validateData(bytes, u"project.qde"_s, &error))
            return ::testing::AssertionFailure() << error.debugDescription().toStdString() << "\n"
                                                 << bytes.toStdString();
        return ::testing::AssertionSuccess();
    }
    std::shared_ptr<QDPXTestElement> project(QList<VKTQDPXExportablePtr> children)
    {
        VKTQDPXAttributeList attributes = definition.schemaAttributesForProject();
        attributes.append({ definition.nameAttribute(), u"Study &amp; more"_s });
        attributes.append({ definition.originAttribute(), u"Tavrel 8.4.4 1 , Linux"_s });
        return qdpxElement(definition.projectElement(), attributes, std::move(children));
    }
};

} // namespace

TEST_F(QDPXElementWriter, LongAndShortFormsLevelsAndContent)
{
    const VKTQDPXAttributes user = { { u"guid"_s, u"G"_s }, { u"name"_s, u"A &amp; B"_s } };
    const struct
    {
        std::shared_ptr<QDPXTestElement> element;
        quint64 level;
        const char *text;
    } cases[] = {
        // Attributes, neither children nor content: start and end tag on one line.
        { qdpxElement(u"Note"_s, user), 0, "<Note guid=\"G\" name=\"A &amp; B\"></Note>\n" },
        { qdpxElement(u"User"_s, user, {}, {}, true), 2,
          "    <User guid=\"G\" name=\"A &amp; B\"/>\n" },
        // The short form writes no content; the long one writes it between the tags.
        { qdpxElement(u"Description"_s, {}, {}, u"x &lt; y"_s, true), 1, "  <Description/>\n" },
        { qdpxElement(u"Description"_s, {}, {}, u"x &lt; y"_s), 3,
          "      <Description>x &lt; y</Description>\n" },
        // A null value leaves its attribute out; an empty one is written.
        { qdpxElement(u"Code"_s,
                      { { u"guid"_s, u"G"_s }, { u"color"_s, QString() }, { u"name"_s, u""_s } },
                      {}, {}, true),
          0, "<Code guid=\"G\" name=\"\"/>\n" },
        // Children at the next level; content after the last child, without a line break.
        { qdpxElement(u"Codes"_s, {},
                      { qdpxElement(u"Code"_s, { { u"guid"_s, u"1"_s } }, {}, {}, true),
                        qdpxElement(u"Code"_s, { { u"guid"_s, u"2"_s } },
                                    { qdpxElement(u"Description"_s, {}, {}, u"d"_s) }) },
                      u"tail"_s),
          1,
          "  <Codes>\n"
          "    <Code guid=\"1\"/>\n"
          "    <Code guid=\"2\">\n"
          "      <Description>d</Description>\n"
          "    </Code>\n"
          "tail  </Codes>\n" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.element->QDPXMLStringForExportSession(session, c.level),
                  QString::fromUtf8(c.text));
        // The sink form is the same text.
        VKTHPRXTextSink sink;
        c.element->writeQDPXML(session, sink, c.level);
        EXPECT_EQ(sink.text(), QString::fromUtf8(c.text));
    }
    // The generic writer's text in either form, whatever the element prefers.
    const auto note = qdpxElement(u"Note"_s, user);
    EXPECT_EQ(note->QDPXMLStringForExportSession(session, 0, true),
              u"<Note guid=\"G\" name=\"A &amp; B\"/>\n"_s);
}

TEST_F(QDPXElementWriter, CollectionsWrapTheirItemsInOrder)
{
    const VKTQDPXExportableCollection empty(u"Users"_s, {});
    EXPECT_EQ(empty.QDPXMLStringForExportSession(session, 1), u"  <Users></Users>\n"_s);
    const VKTQDPXExportableCollection users(
        u"Users"_s,
        { qdpxElement(u"User"_s, { { u"guid"_s, u"B"_s } }, {}, {}, true),
          qdpxElement(u"User"_s, { { u"guid"_s, u"A"_s } }, {}, {}, true) });
    EXPECT_EQ(users.QDPXMLStringForExportSession(session, 1),
              u"  <Users>\n    <User guid=\"B\"/>\n    <User guid=\"A\"/>\n  </Users>\n"_s);
    EXPECT_TRUE(users.QDPXAttributesForExportSession(session).isEmpty());
    EXPECT_TRUE(users.QDPXMLContent().isNull());
    EXPECT_THROW(VKTQDPXExportableCollection(u"Users"_s, { nullptr }),
                 Platform::InternalInconsistency);
}

TEST_F(QDPXElementWriter, ReferencesNameSourcesCodesAndNotesByTheirGUID)
{
    VKTDocument *document = VKTDocument::insertInManagedObjectContext(stores.project());
    VKTTag *code = VKTTag::insertInManagedObjectContext(stores.project());
    VKTMemo *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    VKTUser *user = VKTUser::insertInManagedObjectContext(stores.project());
    const struct
    {
        const VKTEntity *entity;
        const char *element;
    } cases[] = { { document, "SourceRef" }, { code, "CodeRef" }, { memo, "NoteRef" } };
    for (const auto &c : cases) {
        const VKTQDPXRefType reference(c.entity);
        EXPECT_EQ(reference.QDPXMLStringForExportSession(session, 2),
                  u"    <%1 targetGUID=\"%2\"/>\n"_s.arg(QString::fromUtf8(c.element),
                                                         qdpxGUID(c.entity)));
        EXPECT_EQ(qdpxGUID(c.entity).size(), 36);
    }
    // No element has a reference to anything else: it writes nothing.
    EXPECT_EQ(VKTQDPXRefType(user).QDPXMLStringForExportSession(session, 2), QString());
}

TEST_F(QDPXElementWriter, PlainTextContentKeepsWhatXMLCanHold)
{
    for (const QString &blank : { QString(), u""_s, u" \n\t \r\n"_s })
        EXPECT_FALSE(VKTQDPXPlainTextContent::make(blank)) << blank.toStdString();

    const auto ampersand = VKTQDPXPlainTextContent::make(u"Tom & Jerry"_s);
    ASSERT_TRUE(ampersand);
    EXPECT_EQ(ampersand->QDPXMLStringForExportSession(session, 2),
              u"    <PlainTextContent>Tom &amp; Jerry</PlainTextContent>\n"_s);
    EXPECT_FALSE(ampersand->droppedCharacters());

    const struct
    {
        QString text;
        QString readBack;
        bool dropped;
    } cases[] = {
        { u"a < b & c > d \"q\" 'a'"_s, u"a < b & c > d \"q\" 'a'"_s, false },
        // CRLF reads back as CRLF, not as a line feed alone.
        { u"line 1\r\nline 2\rline 3\n\ttab"_s, u"line 1\r\nline 2\rline 3\n\ttab"_s, false },
        { u"page\fbreak"_s, u"pagebreak"_s, true },
        { u"a"_s + QChar(0xFFFE) + u"b"_s + QChar(0xFFFF), u"ab"_s, true },
        { u"lone "_s + QChar(0xD83D) + u"b "_s + QChar(0xDE00) + u"c"_s, u"lone b c"_s, true },
        { u"emoji \U0001F600 kept"_s, u"emoji \U0001F600 kept"_s, false },
        { u"nul"_s + QChar(u'\0') + u"x\x01\x1F"_s, u"nulx"_s, true },
    };
    for (const auto &c : cases) {
        const auto content = VKTQDPXPlainTextContent::make(c.text);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->textContent(), c.text);
        EXPECT_EQ(content->droppedCharacters(), c.dropped) << c.readBack.toStdString();
        const QByteArray bytes = content->QDPXMLStringForExportSession(session, 0).toUtf8();
        QXmlStreamReader reader(bytes);
        ASSERT_TRUE(reader.readNextStartElement()) << bytes.toStdString();
        EXPECT_EQ(reader.readElementText(), c.readBack) << bytes.toStdString();
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    }
}

TEST_F(QDPXElementWriter, ColoursAreSixUpperCaseHexadecimalDigits)
{
    EXPECT_FALSE(VKTQDPXExportable::QDPXColorForVKTColor(nullptr));
    const struct
    {
        quint64 red, green, blue;
        const char *text;
    } cases[] = {
        { 255, 128, 0, "#FF8000" },
        { 0, 0, 0, "#000000" },
        { 10, 171, 205, "#0AABCD" },
        { 255, 255, 255, "#FFFFFF" },
        // A stored component above 255 is drawn as 255 and written so.
        { 300, 1, 256, "#FF01FF" },
    };
    for (const auto &c : cases) {
        VKTColor *color = VKTColor::insertInManagedObjectContext(stores.project());
        color->setForegroundRedValue(c.red);
        color->setForegroundGreenValue(c.green);
        color->setForegroundBlueValue(c.blue);
        color->setBackgroundRedValue(1);
        EXPECT_EQ(VKTQDPXExportable::QDPXColorForVKTColor(color), QString::fromUtf8(c.text));
    }
}

TEST_F(QDPXElementWriter, WrittenDocumentsPassTheFormatsSchema)
{
    VKTTag *code = VKTTag::insertInManagedObjectContext(stores.project());
    VKTMemo *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    VKTColor *color = VKTColor::insertInManagedObjectContext(stores.project());
    color->setForegroundRedValue(255);
    color->setForegroundGreenValue(128);
    const QString memoText = u"x < y & z\r\nnext\fpage \U0001F600"_s;
    const auto text = VKTQDPXPlainTextContent::make(memoText);

    // A project of nothing: one line.
    const auto nothing = project({});
    EXPECT_EQ(nothing->QDPXMLStringForExportSession(session, 0).count(u'\n'), 1);
    EXPECT_TRUE(validates(document(*nothing)));

    const QString codeGUID = qdpxGUID(code);
    const auto full = project({
        std::make_shared<VKTQDPXExportableCollection>(
            definition.usersElement(),
            QList<VKTQDPXExportablePtr> {
                qdpxElement(definition.userElement(),
                            { { definition.GUIDAttribute(), qdpxGUID(memo) },
                              { definition.nameAttribute(), u"A"_s } },
                            {}, {}, true) }),
        qdpxElement(definition.codeBookElement(), {},
                    { std::make_shared<VKTQDPXExportableCollection>(
                        definition.codesElement(),
                        QList<VKTQDPXExportablePtr> {
                            qdpxElement(definition.codeElement(),
                                        { { definition.GUIDAttribute(), codeGUID },
                                          { definition.nameAttribute(), u"A"_s },
                                          { definition.isCodableAttribute(),
                                            VKTQDPXDefinition::QDPXStringForBool(true) },
                                          { definition.colorAttribute(),
                                            *VKTQDPXExportable::QDPXColorForVKTColor(color) } },
                                        { std::make_shared<VKTQDPXRefType>(memo) }) }) }),
        std::make_shared<VKTQDPXExportableCollection>(
            definition.notesElement(),
            QList<VKTQDPXExportablePtr> {
                qdpxElement(definition.noteElement(),
                            { { definition.GUIDAttribute(), qdpxGUID(memo) },
                              { definition.nameAttribute(), u"Memo"_s } },
                            { text }) }),
        std::make_shared<VKTQDPXRefType>(memo),
    });
    const QByteArray bytes = document(*full);
    EXPECT_TRUE(validates(bytes));
    EXPECT_TRUE(bytes.contains(QByteArray(
        QByteArray("  <CodeBook>\n    <Codes>\n      <Code guid=\"") + codeGUID.toUtf8())));
    EXPECT_TRUE(bytes.contains("color=\"#FF8000\""));

    // The memo reads back byte for byte but for the form feed.
    QXmlStreamReader reader(bytes);
    QString readBack;
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == u"PlainTextContent"_s) {
            readBack = reader.readElementText();
            break;
        }
    }
    EXPECT_EQ(readBack, u"x < y & z\r\nnextpage \U0001F600"_s);

    // An unescaped attribute value is the element's fault: the document is refused.
    const auto broken
        = project({ qdpxElement(definition.notesElement(), {},
                                { qdpxElement(definition.noteElement(),
                                              { { definition.GUIDAttribute(), qdpxGUID(memo) },
                                                { definition.nameAttribute(), u"a < b"_s } },
                                              {}, {}, true) }) });
    EXPECT_FALSE(validates(document(*broken)));
}
