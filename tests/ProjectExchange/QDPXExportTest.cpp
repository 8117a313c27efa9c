// The REFI-QDA export over real stores: what the session gathers and leaves out, the notes of
// its summary and their order, the names of the source files; the project elements (code book
// nesting, notes, sets, codings, comments) and the written file, which the published schema
// accepts (checked with xmllint as an independent validator) and which the action packs as
// "project.qde".

#include "ProjectExchange/VKTExportProjectAction.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTEntityGroupNode.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/XML/XMLDocument.h"
#include "Platform/XML/XMLSchema.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTView.h"
#include "Presentation/VKTQuotation+VKTContent.h"
#include "ProjectExchange/HPRX/VKTHPRXTextSink.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"
#include "ProjectExchange/QDPX/VKTQDPXProjectElements.h"
#include "ProjectExchange/QDPX/VKTQDPXSourceElements.h"
#include "ProjectExchange/QDPX/VKTQDPXXMLGenerator.h"
#include "Shell/VKTConstants.h"
#include "TestSupport/ZipReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QString qdpxTestFixture(const QString &name)
{
    return TavrelTest::fixturesPath() + u"/refi-qda/"_s + name;
}

// xmllint's verdict on \a path against the published schema (a copy kept with the fixtures).
::testing::AssertionResult qdpxXmllintValidates(const QString &path)
{
    QProcess lint;
    lint.start(u"xmllint"_s,
               { u"--noout"_s, u"--nonet"_s, u"--schema"_s,
                 qdpxTestFixture(u"Project-mrt2019.xsd"_s), path });
    if (!lint.waitForFinished(60000))
        return ::testing::AssertionFailure() << "xmllint did not finish";
    if (lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0)
        return ::testing::AssertionFailure() << lint.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

// An element of a parsed document: its name, attributes and its children's names.
struct QDPXTestNode
{
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    QList<std::shared_ptr<QDPXTestNode>> children;
    QString attribute(const QString &key) const { return attributes.value(key).toString(); }
    QStringList childNames() const
    {
        QStringList names;
        for (const auto &child : children)
            names.append(child->name);
        return names;
    }
    const QDPXTestNode *child(const QString &childName) const
    {
        for (const auto &c : children)
            if (c->name == childName)
                return c.get();
        return nullptr;
    }
};

std::shared_ptr<QDPXTestNode> qdpxParse(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    QList<std::shared_ptr<QDPXTestNode>> stack;
    std::shared_ptr<QDPXTestNode> root;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            auto node = std::make_shared<QDPXTestNode>();
            node->name = reader.name().toString();
            node->attributes = reader.attributes();
            if (stack.isEmpty())
                root = node;
            else
                stack.last()->children.append(node);
            stack.append(node);
        } else if (reader.isEndElement()) {
            stack.removeLast();
        } else if (reader.isCharacters() && !stack.isEmpty()) {
            stack.last()->text += reader.text();
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return root;
}

class QDPXExport : public LibraryTest::ContentActionFixture
{
protected:
    const VKTQDPXDefinition definition = *VKTQDPXDefinition::make(
        VKTHPRXCreatorInfo::creatorWithPlatformString(VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s),
        u"1.0"_s);
    QTemporaryDir folder;

    QString destination() const { return folder.filePath(u"Study.qdpx"_s); }
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }
    // A document of \a rendererType whose medium holds \a bytes of \a type.
    VKTDocument *documentOf(const QString &rendererType, const QByteArray &bytes,
                            const QString &type, quint64 number)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(number);
        document->setName(u"Document %1"_s.arg(number));
        document->setRendererType(rendererType);
        document->setProject(project);
        if (!type.isEmpty()) {
            auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
            medium->setName(document->name());
            medium->setContentHandle(handleFor(bytes, type));
            document->setMedium(medium);
        }
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(document);
        stores.project()->processPendingChanges();
        return document;
    }
    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        tag->setProject(project);
        return tag;
    }
    VKTComment *comment(Platform::ManagedObject *object, const QString &text, int minute)
    {
        auto *comment = VKTComment::insertInManagedObjectContext(stores.project());
        comment->setPlainText(text);
        comment->setCreationDate(QDateTime(QDate(2024, 1, 1), QTime(10, minute), Qt::UTC));
        object->addToMany(u"comments"_s, comment);
        return comment;
    }
    // The project file the session writes (gathered and validated), parsed.
    std::shared_ptr<QDPXTestNode> written(VKTQDPXExportSession &session,
                                          QByteArray *bytes = nullptr)
    {
        const QString path = folder.filePath(u"project.qde"_s);
        Platform::Error error;
        EXPECT_TRUE(session.generateXML(path, &error)) << error.debugDescription().toStdString();
        EXPECT_TRUE(qdpxXmllintValidates(path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        if (bytes)
            *bytes = data;
        return qdpxParse(data);
    }
    static QStringList titles(const VKTQDPXExportSession &session)
    {
        QStringList list;
        for (const VKTConversionResult &note : session.exportSummary())
            list.append(u"%1 %2"_s.arg(note.status).arg(note.title));
        return list;
    }
};

} // namespace

TEST_F(QDPXExport, TheSessionLeavesOutGeoAndLegacyDocumentsEverywhereAndNotesThemInOrder)
{
    auto *record = VKTProjectProxy::insertInManagedObjectContext(stores.library());
    record->setProjectUUID(project->UUID());
    record->setPasswordHash(
        VKTProjectProxy::projectPasswordHashForProjectUUID(project->UUID(), u"secret"_s, 1));
    project->setProjectProxy(record);
    // Fetched in any order, written by number.
    VKTDocument *pdf = documentOf(VKTRendererTypePDF, "%PDF-1.4", u"com.adobe.pdf"_s, 4);
    VKTDocument *geo = documentOf(VKTRendererTypeGeo, {}, {}, 2);
    VKTDocument *legacy = documentOf(VKTRendererTypeText, "<p>old</p>", u"public.html"_s, 3);
    VKTDocument *text = textDocument(u"<p id=\"1\">Hello</p>"_s);
    text->setNumberValue(1);
    auto *networks = VKTEntityGroup::insertInManagedObjectContext(stores.project());
    networks->setName(u"Maps"_s);
    networks->setItemEntityTypeValue(VKTEntityTypeNetwork);
    // Links that touch a left-out document's quotation are gone; others stay.
    VKTQuotation *inText
        = quotation(text, *textLocator(*tableFor(u"<p id=\"1\">Hello</p>"_s), 0, 2));
    VKTQuotation *inLegacy
        = quotation(legacy, *textLocator(*tableFor(u"<p id=\"1\">old</p>"_s), 0, 2));
    auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(stores.project());
    link->setSource(inText);
    link->setTarget(inLegacy);
    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    auto *memoLink = VKTMemoQuotationLink::insertInManagedObjectContext(stores.project());
    memoLink->setSource(memo);
    memoLink->setTarget(inText);
    stores.project()->processPendingChanges();
    ASSERT_TRUE(record->hasPassword());

    VKTQDPXExportSession session(project, &definition);
    session.gatherEntities();
    EXPECT_EQ(session.documents(), (QList<VKTDocument *> { text, pdf }));
    EXPECT_TRUE(session.isLeftOut(geo));
    EXPECT_TRUE(session.isLeftOut(legacy));
    EXPECT_TRUE(session.quotationQuotationLinks().isEmpty());
    EXPECT_EQ(session.memoQuotationLinks().size(), 1);
    EXPECT_FALSE(session.requiresExternalSourceStorage());
    // Only media of exported documents write files.
    EXPECT_EQ(session.media().size(), 2);
    EXPECT_EQ(
        titles(session),
        (QStringList { u"2 Password Protection"_s, u"3 " + VKTDocumentView::numberAndName(*geo),
                       u"3 " + VKTDocumentView::numberAndName(*legacy), u"3 Maps"_s,
                       u"1 Word Lists"_s }));

    // The names of the files: a PDF and its plain text, a text's plain text and rich text.
    const QString pdfPath = session.pathAttributeForDocument(*pdf, false);
    const QString pdfText = session.pathAttributeForDocument(*pdf, true);
    const QString plain = session.pathAttributeForDocument(*text, false);
    EXPECT_TRUE(pdfPath.startsWith(u"internal://"_s) && pdfPath.endsWith(u".pdf"_s))
        << pdfPath.toStdString();
    EXPECT_TRUE(pdfText.startsWith(u"internal://"_s) && pdfText.endsWith(u".txt"_s));
    EXPECT_NE(pdfPath.chopped(4), pdfText.chopped(4));
    EXPECT_TRUE(plain.endsWith(u".txt"_s)) << plain.toStdString();
    EXPECT_TRUE(
        session.exportNameForUUID(session.richTextUUIDForTextDocument(*text)).endsWith(u".docx"_s));
    EXPECT_TRUE(session.pathAttributeForDocument(*geo, false).isEmpty());
    EXPECT_EQ(session.exportPathForDocument(*pdf, false),
              u"sources/"_s + pdfPath.mid(QString(u"internal://"_s).size()));
}

TEST_F(QDPXExport, DocumentsSharingAMediumAllNameItsFilesAndPicturesGetTheirExtension)
{
    VKTDocument *first = documentOf(VKTRendererTypeImage, "TIFF", u"public.tiff"_s, 1);
    auto *second = VKTDocument::insertInManagedObjectContext(stores.project());
    second->setNumberValue(2);
    second->setRendererType(VKTRendererTypeImage);
    second->setMedium(first->medium());
    VKTDocument *png = documentOf(VKTRendererTypeImage, "PNG", u"public.png"_s, 3);
    VKTDocument *audio = documentOf(VKTRendererTypeAudio, "ID3", u"public.mp3"_s, 4);
    stores.project()->processPendingChanges();

    VKTQDPXExportSession session(project, &definition);
    session.setTemporaryMediaDirectory(folder.filePath(u"media"_s));
    session.gatherEntities();
    const QString tiff = session.pathAttributeForDocument(*first, false);
    EXPECT_TRUE(tiff.endsWith(u".jpg"_s)) << tiff.toStdString();
    EXPECT_EQ(session.pathAttributeForDocument(*second, false), tiff);
    EXPECT_TRUE(session.pathAttributeForDocument(*png, false).endsWith(u".png"_s));
    const QString mp3 = session.pathAttributeForDocument(*audio, false);
    EXPECT_TRUE(mp3.startsWith(u"relative:///"_s) && mp3.endsWith(u".mp3"_s)) << mp3.toStdString();
    EXPECT_EQ(session.exportPathForDocument(*audio, false),
              folder.filePath(u"media/"_s) + mp3.mid(QString(u"relative:///"_s).size()));
    EXPECT_TRUE(session.requiresExternalSourceStorage());
}

TEST_F(QDPXExport, AProjectOfNothingIsOneLineWithThePublicSchemaLocation)
{
    // No users either: the fixture's user is removed.
    stores.project()->deleteObject(user);
    stores.project()->processPendingChanges();
    VKTQDPXExportSession session(project, &definition);
    session.setBasePath(u"/x/Study Media"_s);
    QByteArray bytes;
    const auto root = written(session, &bytes);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, u"Project"_s);
    EXPECT_TRUE(root->children.isEmpty());
    EXPECT_EQ(bytes.count('\n'), 2) << bytes.toStdString();
    EXPECT_EQ(root->attribute(u"xsi:schemaLocation"_s),
              u"urn:QDA-XML:project:1.0 "_s + definition.xmlSchemaLocation());
    EXPECT_TRUE(definition.xmlSchemaLocation().startsWith(u"http"_s));
    EXPECT_EQ(root->attribute(u"basePath"_s), u"/x/Study Media"_s);
    EXPECT_EQ(root->attribute(u"name"_s), u"Project"_s);
    EXPECT_FALSE(bytes.contains("file://"));
}

TEST_F(QDPXExport, CodesNestByTheirLevelsAndSmartCodesAreWrittenPlain)
{
    VKTTag *deep = code(u"A::B::C"_s);
    VKTTag *a = code(u"A"_s);
    VKTTag *x = code(u"A::x"_s);
    VKTTag *smart = code(u"Smart"_s);
    auto *term = VKTQueryTerm::insertInManagedObjectContext(stores.project());
    smart->setQueryTerm(term);
    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setName(u"M"_s);
    auto *memoLink = VKTMemoTagLink::insertInManagedObjectContext(stores.project());
    memoLink->setSource(memo);
    memoLink->setTarget(a);
    comment(a, u"first\r\nline"_s, 1);
    comment(a, u"  second  "_s, 2);
    stores.project()->processPendingChanges();
    ASSERT_TRUE(smart->isSmart());

    VKTQDPXExportSession session(project, &definition);
    const auto root = written(session);
    ASSERT_TRUE(root);
    const QDPXTestNode *codes = root->child(u"CodeBook"_s)->child(u"Codes"_s);
    ASSERT_TRUE(codes);
    ASSERT_EQ(codes->childNames(), (QStringList { u"Code"_s, u"Code"_s }));
    const QDPXTestNode &nodeA = *codes->children.at(0);
    EXPECT_EQ(nodeA.attribute(u"name"_s), u"A"_s);
    EXPECT_EQ(nodeA.attribute(u"guid"_s), VKTQDPXExportSession::GUIDString(a));
    EXPECT_EQ(nodeA.attribute(u"isCodable"_s), u"true"_s);
    // Its comments in one description, an empty line between them, line breaks kept.
    EXPECT_EQ(nodeA.childNames(),
              (QStringList { u"Description"_s, u"NoteRef"_s, u"Code"_s, u"Code"_s }));
    EXPECT_EQ(nodeA.child(u"Description"_s)->text, u"first\r\nline\n\nsecond"_s);
    const QDPXTestNode &levelB = *nodeA.children.at(2);
    EXPECT_EQ(levelB.attribute(u"name"_s), u"B"_s);
    EXPECT_EQ(levelB.attribute(u"isCodable"_s), u"false"_s);
    EXPECT_EQ(levelB.attribute(u"guid"_s).size(), 36);
    ASSERT_EQ(levelB.children.size(), 1);
    EXPECT_EQ(levelB.children.at(0)->attribute(u"name"_s), u"C"_s);
    EXPECT_EQ(levelB.children.at(0)->attribute(u"guid"_s), VKTQDPXExportSession::GUIDString(deep));
    EXPECT_EQ(nodeA.children.at(3)->attribute(u"guid"_s), VKTQDPXExportSession::GUIDString(x));
    EXPECT_EQ(codes->children.at(1)->attribute(u"name"_s), u"Smart"_s);
    EXPECT_TRUE(titles(session).contains(u"1 Smart"_s));
}

TEST_F(QDPXExport, NotesSetsAndCommentsKeepWhatTheFormatCanHoldAndNoteTheRest)
{
    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setName(u"Memo <1>"_s);
    memo->setPlainText(u"a < b & c\r\nnext\fpage \U0001F600"_s);
    memo->setCreatingUser(user);
    memo->setCreationDate(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    comment(user, u"about me"_s, 1);
    // A document group whose only member is a geographic document is empty.
    VKTDocument *geo = documentOf(VKTRendererTypeGeo, {}, {}, 1);
    auto *group = VKTEntityGroup::insertInManagedObjectContext(stores.project());
    group->setName(u"Places"_s);
    group->setItemEntityTypeValue(VKTEntityTypeDocument);
    group->setIncludedDocuments({ geo });
    auto *memos = VKTEntityGroup::insertInManagedObjectContext(stores.project());
    memos->setName(u"Memos"_s);
    memos->setItemEntityTypeValue(VKTEntityTypeMemo);
    memos->setIncludedMemos({ memo });
    stores.project()->processPendingChanges();

    VKTQDPXExportSession session(project, &definition);
    const auto root = written(session);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->childNames(), (QStringList { u"Users"_s, u"Notes"_s, u"Sets"_s }));
    const QDPXTestNode &note = *root->child(u"Notes"_s)->children.at(0);
    EXPECT_EQ(note.attribute(u"name"_s), u"Memo <1>"_s);
    EXPECT_EQ(note.attribute(u"creatingUser"_s), VKTQDPXExportSession::GUIDString(user));
    EXPECT_EQ(note.attribute(u"creationDateTime"_s), u"2024-05-06T07:08:09Z"_s);
    EXPECT_TRUE(note.attribute(u"modifyingUser"_s).isEmpty());
    EXPECT_EQ(note.child(u"PlainTextContent"_s)->text, u"a < b & c\r\nnextpage \U0001F600"_s);

    const QDPXTestNode *sets = root->child(u"Sets"_s);
    ASSERT_EQ(sets->children.size(), 2);
    const QDPXTestNode *places = sets->children.at(0)->attribute(u"name"_s) == u"Places"_s
        ? sets->children.at(0).get()
        : sets->children.at(1).get();
    const QDPXTestNode *memoSet = places == sets->children.at(0).get() ? sets->children.at(1).get()
                                                                       : sets->children.at(0).get();
    EXPECT_TRUE(places->children.isEmpty());
    ASSERT_EQ(memoSet->childNames(), QStringList { u"MemberNote"_s });
    EXPECT_EQ(memoSet->children.at(0)->attribute(u"targetGUID"_s),
              VKTQDPXExportSession::GUIDString(memo));

    const QStringList notes = titles(session);
    EXPECT_TRUE(notes.contains(u"2 Places"_s)) << notes.join(u" | "_s).toStdString();
    EXPECT_TRUE(notes.contains(u"2 Memo <1>"_s)) << notes.join(u" | "_s).toStdString();
    EXPECT_EQ(notes.last(), u"2 Comments"_s);
    for (const VKTConversionResult &entry : session.exportSummary()) {
        if (entry.title == u"Places"_s) {
            EXPECT_EQ(entry.userFacingDescription,
                      u"The group does not have any members.\n(Empty groups might not get "
                      "re-imported.)"_s);
        }
    }
}

TEST_F(QDPXExport, ACodingWithoutItsCodeIsLeftOutAndNoted)
{
    VKTDocument *text = textDocument(u"<p id=\"1\">Hello</p>"_s);
    VKTQuotation *q = quotation(text, *textLocator(*tableFor(u"<p id=\"1\">Hello</p>"_s), 0, 2));
    q->setName(u"Greeting"_s);
    VKTTag *tag = code(u"C"_s);
    auto *coded = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    coded->setSource(tag);
    coded->setTarget(q);
    coded->setCreatingUser(user);
    comment(coded, u"why"_s, 1);
    auto *orphan = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    orphan->setTarget(q);
    stores.project()->processPendingChanges();

    VKTQDPXExportSession session(project, &definition);
    EXPECT_FALSE(VKTQDPXCodingElement::make(orphan, session));
    ASSERT_EQ(session.exportSummary().size(), 1);
    EXPECT_EQ(session.exportSummary().at(0).status, 2);
    EXPECT_EQ(session.exportSummary().at(0).title, u"Greeting"_s);

    const auto coding = VKTQDPXCodingElement::make(coded, session);
    ASSERT_TRUE(coding);
    const auto node = qdpxParse(coding->QDPXMLStringForExportSession(session, 0).toUtf8());
    EXPECT_EQ(node->attribute(u"guid"_s), VKTQDPXExportSession::GUIDString(coded));
    EXPECT_EQ(node->attribute(u"creatingUser"_s), VKTQDPXExportSession::GUIDString(user));
    ASSERT_EQ(node->childNames(), QStringList { u"CodeRef"_s });
    EXPECT_EQ(node->children.at(0)->attribute(u"targetGUID"_s),
              VKTQDPXExportSession::GUIDString(tag));
    // Inside a PDF's text representation every coding gets a GUID of its own.
    session.setConvertPDFLocatorsToPlaintextSelections(true);
    const auto again = qdpxParse(coding->QDPXMLStringForExportSession(session, 0).toUtf8());
    EXPECT_NE(again->attribute(u"guid"_s), node->attribute(u"guid"_s));
    // The coding's comment has no place: counted, one note for the kind.
    session.noteCommentsWithoutPlace();
    EXPECT_EQ(session.exportSummary().last().title, u"Comments"_s);
}

TEST_F(QDPXExport, ADocumentTheSchemaRefusesFailsWithTheValidationError)
{
    const QString path = folder.filePath(u"broken.qde"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Project xmlns=\"urn:QDA-XML:project:1.0\">"
        "<Users></Users></Project>");
    file.close();
    Platform::Error error;
    EXPECT_FALSE(VKTQDPXXMLGenerator::validateFile(path, definition, &error));
    EXPECT_TRUE(error.hasDomainAndCode(Platform::XMLErrorDomain, Platform::XMLSchemaInvalidError))
        << error.debugDescription().toStdString();
}

TEST_F(QDPXExport, TheActionPacksProjectQdeAndEndsMixedWithTheSummaryRelationsLast)
{
    project->setName(u"a\\b: c"_s);
    code(u"A::B"_s);
    save();
    auto action = std::make_shared<VKTExportProjectAction>(
        QUrl::fromLocalFile(destination()), project, VKTExportProjectAction::containerFormatQDPX);
    const VKTActionResultPtr result = perform(action);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();
    const Platform::Error error = result->error();
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 261));
    EXPECT_EQ(error.localizedDescription(), u"Project export finished."_s);
    const QList<VKTConversionResult> summary = VKTConversionResult::summaryOfError(error);
    ASSERT_GE(summary.size(), 2);
    EXPECT_EQ(summary.at(summary.size() - 2).title, u"Word Lists"_s);
    EXPECT_EQ(summary.last().title, u"Relations"_s);
    EXPECT_EQ(summary.last().status, 1);

    const auto entries = TavrelTest::readZipArchive(destination());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1);
    EXPECT_EQ(entries->at(0).name, u"project.qde"_s);
    const QString extracted = folder.filePath(u"extracted.qde"_s);
    QFile out(extracted);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(entries->at(0).bytes);
    out.close();
    EXPECT_TRUE(qdpxXmllintValidates(extracted));
    const auto root = qdpxParse(entries->at(0).bytes);
    EXPECT_EQ(root->attribute(u"name"_s), u"a\\b: c"_s);
    EXPECT_EQ(root->attribute(u"basePath"_s), folder.filePath(u"Study Media"_s));
    // Nothing else beside the archive.
    EXPECT_EQ(QDir(folder.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList { u"Study.qdpx"_s, u"extracted.qde"_s }));
}

TEST_F(QDPXExport, TheImportsValidationNamesTheLocalSchemaAndRefusesWhatItMustNotRead)
{
    QFile fixture(qdpxTestFixture(u"hand-authored-all-source-types.qde"_s));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray project = fixture.readAll();
    const QByteArray minimal = "<Project xmlns=\"urn:QDA-XML:project:1.0\" name=\"P\"/>";
    const struct
    {
        const char *label;
        QByteArray bytes;
        bool parses;
        bool valid;
    } cases[] = {
        { "another program's project", project, true, true },
        // Without the schema-instance namespace: it is declared for the location.
        { "no xsi prefix", minimal, true, true },
        { "an element the schema lacks",
          "<Project xmlns=\"urn:QDA-XML:project:1.0\" name=\"P\"><Stray/></Project>", true, false },
        { "not well-formed", "<Project name=\"P\">", false, false },
        // No document type is read: neither internal entities nor external ones.
        { "entity expansion",
          "<?xml version=\"1.0\"?><!DOCTYPE P [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
          "<Project xmlns=\"urn:QDA-XML:project:1.0\" name=\"&b;\"/>",
          false, false },
        { "external entity",
          "<?xml version=\"1.0\"?><!DOCTYPE P [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
          "<Project xmlns=\"urn:QDA-XML:project:1.0\" name=\"&x;\"/>",
          false, false },
        { "empty", "", false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Platform::Error error;
        auto document = Platform::XMLDocument::fromData(c.bytes, &error);
        ASSERT_EQ(bool(document), c.parses) << error.debugDescription().toStdString();
        if (!document) {
            EXPECT_TRUE(
                error.hasDomainAndCode(Platform::XMLErrorDomain, Platform::XMLNotWellFormedError));
            continue;
        }
        EXPECT_EQ(VKTQDPXXMLGenerator::validateXML(*document, definition, &error), c.valid)
            << error.debugDescription().toStdString();
        EXPECT_EQ(error.isNull(), c.valid);
        const QString location = document->rootAttribute(u"xsi:schemaLocation"_s);
        EXPECT_EQ(location, VKTQDPXXMLGenerator::localSchemaLocation(definition));
        EXPECT_TRUE(location.startsWith(u"urn:QDA-XML:project:1.0 file://"_s))
            << location.toStdString();
        // The attribute is set once, whatever the file named before.
        EXPECT_EQ(document->serialized().count("schemaLocation="), 1);
    }
    // A document without a root element: false, the error left alone.
    Platform::XMLDocument empty;
    Platform::Error untouched;
    EXPECT_FALSE(VKTQDPXXMLGenerator::validateXML(empty, definition, &untouched));
    EXPECT_TRUE(untouched.isNull());
}

namespace {

QByteArray qdpxTestPicture(const char *format)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 0, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Each entry's compression method, as python's zipfile reads the archive (8 deflated, 0 stored).
QMap<QString, int> qdpxCompressionMethods(const QString &archive)
{
    QProcess python;
    python.start(
        u"python3"_s,
        { u"-c"_s,
          u"import sys, zipfile\n"
          "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.compress_type, i.filename)"_s,
          archive });
    python.waitForFinished(60000);
    QMap<QString, int> methods;
    for (const QByteArray &line : python.readAllStandardOutput().split('\n'))
        if (const qsizetype blank = line.indexOf(' '); blank > 0)
            methods.insert(QString::fromUtf8(line.mid(blank + 1)), line.left(blank).toInt());
    return methods;
}

} // namespace

TEST_F(QDPXExport, SourcesGoIntoTheArchivePicturesAsTheFormatKeepsThemNoMediaFolderAsked)
{
    VKTDocument *text = textDocument(u"<p id=\"1\">Hello \U0001F600</p>"_s);
    const QByteArray png = qdpxTestPicture("PNG");
    VKTDocument *picture = documentOf(VKTRendererTypeImage, png, u"public.png"_s, 2);
    VKTDocument *tiff
        = documentOf(VKTRendererTypeImage, qdpxTestPicture("TIFF"), u"public.tiff"_s, 3);
    VKTDocument *broken
        = documentOf(VKTRendererTypeImage, "not a picture", u"com.microsoft.bmp"_s, 4);
    save();
    auto action = std::make_shared<VKTExportProjectAction>(
        QUrl::fromLocalFile(destination()), project, VKTExportProjectAction::containerFormatQDPX);
    const VKTActionResultPtr result = perform(action);
    ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();

    VKTQDPXExportSession names(project, &definition);
    names.gatherEntities();
    const auto entries = TavrelTest::readZipArchive(destination());
    ASSERT_TRUE(entries);
    QMap<QString, QByteArray> files;
    for (const auto &entry : *entries)
        files.insert(entry.name, entry.bytes);
    // The file names are fresh on every export: look them up by extension.
    const auto withSuffix = [&files](const QString &suffix) {
        QStringList found;
        for (const QString &name : files.keys())
            if (name.startsWith(u"sources/"_s) && name.endsWith(suffix))
                found.append(name);
        return found;
    };
    ASSERT_EQ(withSuffix(u".txt"_s).size(), 1);
    EXPECT_EQ(QString::fromUtf8(files.value(withSuffix(u".txt"_s).first())), u"Hello \U0001F600"_s);
    ASSERT_EQ(withSuffix(u".png"_s).size(), 1);
    EXPECT_EQ(files.value(withSuffix(u".png"_s).first()), png);
    // TIFF is re-encoded as JPEG at quality 100, alpha on white.
    ASSERT_EQ(withSuffix(u".jpg"_s).size(), 1);
    QImage jpeg;
    ASSERT_TRUE(jpeg.loadFromData(files.value(withSuffix(u".jpg"_s).first()), "JPEG"));
    EXPECT_EQ(jpeg.size(), QSize(4, 3));
    EXPECT_GT(qGreen(jpeg.pixel(1, 1)), 100);
    // A picture that does not decode keeps its bytes and extension, noted in red.
    ASSERT_EQ(withSuffix(u".bmp"_s).size(), 1);
    EXPECT_EQ(files.value(withSuffix(u".bmp"_s).first()), QByteArray("not a picture"));
    // Without a converter the text carries its plain text only, noted once.
    EXPECT_TRUE(withSuffix(u".docx"_s).isEmpty());
    const QList<VKTConversionResult> summary = VKTConversionResult::summaryOfError(result->error());
    QStringList notes;
    for (const VKTConversionResult &note : summary)
        notes.append(u"%1 %2"_s.arg(note.status).arg(note.title));
    EXPECT_TRUE(notes.contains(u"2 Rich Text"_s)) << notes.join(u" | "_s).toStdString();
    EXPECT_TRUE(notes.contains(u"3 "_s + VKTDocumentView::numberAndName(*broken)))
        << notes.join(u" | "_s).toStdString();
    // Stored pictures at level 0, texts compressed.
    const QMap<QString, int> methods = qdpxCompressionMethods(destination());
    EXPECT_EQ(methods.value(withSuffix(u".png"_s).first()), 0);
    EXPECT_EQ(methods.value(withSuffix(u".txt"_s).first()), 8);
    EXPECT_EQ(methods.value(u"project.qde"_s), 8);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"Study Media"_s)));
    Q_UNUSED(text);
    Q_UNUSED(picture);
    Q_UNUSED(tiff);
}

TEST_F(QDPXExport, TheMediaFolderIsReplacedOnlyWhenEmptyOrWhenTheUserSaysSo)
{
    documentOf(VKTRendererTypeAudio, "ID3 audio", u"public.mp3"_s, 1);
    save();
    const QString media = folder.filePath(u"Study Media"_s);
    const auto putFolder = [&](const QStringList &files) {
        QDir(media).removeRecursively();
        QDir().mkpath(media);
        for (const QString &name : files) {
            QFile file(QDir(media).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("mine");
        }
    };
    const auto exportProject = [&]() {
        QFile::remove(destination());
        return perform(
            std::make_shared<VKTExportProjectAction>(QUrl::fromLocalFile(destination()), project,
                                                     VKTExportProjectAction::containerFormatQDPX));
    };
    const auto mediaFiles = [&]() {
        return QDir(media).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    int asked = 0;
    bool answer = true;
    VKTExportProjectAction::setExternalMediaQuestion([&](VKTActionContext &) {
        ++asked;
        return answer;
    });

    const struct
    {
        const char *label;
        QStringList before;
        bool answer;
        bool mixed, cancelled;
        int asked;
    } cases[] = {
        { "no folder", {}, true, true, false, 0 },
        { "only hidden files", { u".DS_Store"_s }, true, true, false, 0 },
        { "files, overwrite", { u"notes.txt"_s }, true, true, false, 1 },
        { "files, cancel export", { u"notes.txt"_s }, false, false, true, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.before.isEmpty())
            QDir(media).removeRecursively();
        else
            putFolder(c.before);
        asked = 0;
        answer = c.answer;
        const VKTActionResultPtr result = exportProject();
        EXPECT_EQ(result->isMixed(), c.mixed) << result->error().debugDescription().toStdString();
        EXPECT_EQ(result->isCancelled(), c.cancelled);
        EXPECT_EQ(asked, c.asked);
        if (c.mixed) {
            // The folder holds the audio file alone: what the user had is replaced.
            const QStringList files = mediaFiles();
            ASSERT_EQ(files.size(), 1);
            EXPECT_TRUE(files.first().endsWith(u".mp3"_s));
            EXPECT_TRUE(QFileInfo::exists(destination()));
        } else {
            EXPECT_EQ(mediaFiles(), c.before);
            EXPECT_FALSE(QFileInfo::exists(destination()));
        }
    }

    // Nobody to ask (a headless run): the user's files are never deleted.
    VKTExportProjectAction::setExternalMediaQuestion({});
    putFolder({ u"notes.txt"_s });
    const VKTActionResultPtr failed = exportProject();
    EXPECT_TRUE(failed->isFailure());
    EXPECT_TRUE(failed->error().localizedDescription().startsWith(
        u"External media folder already exists."_s));
    EXPECT_EQ(mediaFiles(), QStringList { u"notes.txt"_s });
    EXPECT_FALSE(QFileInfo::exists(destination()));
    // A symbolic link in the folder's place is not followed.
    QDir(media).removeRecursively();
    QDir().mkpath(folder.filePath(u"elsewhere"_s));
    ASSERT_TRUE(QFile::link(folder.filePath(u"elsewhere"_s), media));
    EXPECT_TRUE(exportProject()->isFailure());
    EXPECT_TRUE(QFileInfo(media).isSymLink());
    // No temporary folder is left behind.
    for (const QString &name :
         QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.contains(u"replace"_s)) << name.toStdString();
}

TEST_F(QDPXExport, APDFGoesWithItsPlainTextStoredAndAGeoDocumentWritesNoFile)
{
    const QStringList pages { u"Page one. "_s, u"Zwei \U0001F600"_s };
    std::vector<VKTPDFLookupTable::Page> tablePages;
    for (const QString &text : pages) {
        VKTPDFLookupTable::Page page;
        page.rect = Platform::Rect(0, 0, 612, 792);
        page.characters = text;
        for (qsizetype i = 0; i < text.size(); ++i)
            VKTPDFLookupTableAppendRect(page.characterRects,
                                        Platform::Rect(10 + 10 * double(i), 700, 10, 10));
        tablePages.push_back(page);
    }
    const QByteArray pdfBytes = "%PDF-1.4 stand-in";
    VKTDocument *pdf = documentOf(VKTRendererTypePDF, pdfBytes, u"com.adobe.pdf"_s, 1);
    auto *table = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
    table->setName(VKTMediumMetadatumNamePDFLookupTable);
    table->setMedium(pdf->medium());
    table->setContentHandle(handleFor(
        VKTPDFLookupTable::lookupTableWithPages(std::move(tablePages))->serialRepresentation(),
        u"public.data"_s));
    documentOf(VKTRendererTypeGeo, "{}", u"public.json"_s, 2);
    save();
    const VKTActionResultPtr result = perform(std::make_shared<VKTExportProjectAction>(
        QUrl::fromLocalFile(destination()), project, VKTExportProjectAction::containerFormatQDPX));
    ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();

    const auto entries = TavrelTest::readZipArchive(destination());
    ASSERT_TRUE(entries);
    QStringList names;
    QByteArray text, bytes;
    for (const auto &entry : *entries) {
        names.append(entry.name);
        if (entry.name.endsWith(u".txt"_s))
            text = entry.bytes;
        if (entry.name.endsWith(u".pdf"_s))
            bytes = entry.bytes;
    }
    // The PDF, its plain text, the document: nothing of the geographic document.
    EXPECT_EQ(names.size(), 3) << names.join(u", "_s).toStdString();
    EXPECT_EQ(bytes, pdfBytes);
    EXPECT_EQ(QString::fromUtf8(text), pages.join(QString()));
    const QMap<QString, int> methods = qdpxCompressionMethods(destination());
    for (const QString &name : names) {
        if (name.endsWith(u".txt"_s)) {
            EXPECT_EQ(methods.value(name), 0) << name.toStdString();
        }
    }
}

TEST_F(QDPXExport, TheMediaFolderQuestionIsAskedOnTheMainThreadWhileTheExportWaits)
{
    documentOf(VKTRendererTypeVideo, "video bytes", u"public.mpeg-4"_s, 1);
    save();
    const QString media = folder.filePath(u"Study Media"_s);
    QDir().mkpath(media);
    {
        QFile mine(QDir(media).filePath(u"mine.txt"_s));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    }
    // The pipeline's handler: the block runs on the main thread, the export thread waits.
    VKTActionContext::setUserInteractionHandler([](const std::function<void()> &block) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), block,
                                  Qt::BlockingQueuedConnection);
    });
    QThread *askedOn = nullptr;
    VKTExportProjectAction::setExternalMediaQuestion([&](VKTActionContext &) {
        askedOn = QThread::currentThread();
        return true;
    });
    VKTActionContext context;
    VKTActionResultPtr result;
    std::atomic<bool> done = false;
    std::thread background([&] {
        result = perform(
            std::make_shared<VKTExportProjectAction>(QUrl::fromLocalFile(destination()), project,
                                                     VKTExportProjectAction::containerFormatQDPX),
            context);
        done = true;
    });
    const bool finished
        = TavrelTest::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(60));
    background.join();
    VKTExportProjectAction::setExternalMediaQuestion({});
    VKTActionContext::setUserInteractionHandler({});
    ASSERT_TRUE(finished);
    ASSERT_TRUE(result && result->isMixed());
    EXPECT_EQ(askedOn, QCoreApplication::instance()->thread());
    const QStringList files = QDir(media).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().endsWith(u".mp4"_s)) << files.first().toStdString();
}

TEST_F(QDPXExport, AMediaFolderThatCannotTakeItsPlaceFailsTheExportAndKeepsTheNewArchive)
{
    documentOf(VKTRendererTypeAudio, "ID3 audio", u"public.mp3"_s, 1);
    save();
    const QString media = folder.filePath(u"Study Media"_s);
    QDir().mkpath(media);
    {
        QFile hidden(QDir(media).filePath(u".keep"_s));
        ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    }
    VKTActionResultPtr result;
    {
        const Platform::FileSystem::ScopedFaultHook fault(
            [&](Platform::FileSystem::FaultStep step, const QString &path) {
                using Step = Platform::FileSystem::FaultStep;
                const bool placing = step == Step::ExchangeItems || step == Step::MoveOriginalAside
                    || step == Step::MoveNewIntoPlace || step == Step::RenameIntoPlace;
                return placing && path.contains(u"Study Media"_s) ? EIO : 0;
            });
        result = perform(
            std::make_shared<VKTExportProjectAction>(QUrl::fromLocalFile(destination()), project,
                                                     VKTExportProjectAction::containerFormatQDPX));
    }
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().localizedDescription().startsWith(
        u"The media folder could not be written: "_s))
        << result->error().debugDescription().toStdString();
    // The archive is complete and stays; the old folder is as it was; nothing temporary is left.
    EXPECT_TRUE(TavrelTest::readZipArchive(destination()));
    EXPECT_EQ(QDir(media).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList { u".keep"_s });
    EXPECT_EQ(QDir(folder.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList { u"Study Media"_s, u"Study.qdpx"_s }));
}

// The size readers of the format cap is that of files inside the archive: a video of more than
// 2 GB goes into the media folder whole and gets no note.
TEST_F(QDPXExport, AVideoOverTheArchivesFileSizeGoesIntoTheMediaFolderWithoutANote)
{
    VKTDocument *video = documentOf(VKTRendererTypeVideo, "video", u"public.mpeg-4"_s, 1);
    save();
    {
        // A sparse file: large, without taking the room.
        QFile file(video->medium()->contentHandle()->mainContent()->currentURL().toLocalFile());
        ASSERT_TRUE(file.resize(qint64(2147483647) + 4096));
    }
    const VKTActionResultPtr result = perform(std::make_shared<VKTExportProjectAction>(
        QUrl::fromLocalFile(destination()), project, VKTExportProjectAction::containerFormatQDPX));
    ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();
    for (const VKTConversionResult &note : VKTConversionResult::summaryOfError(result->error()))
        EXPECT_NE(note.status, 3) << note.title.toStdString() << ": "
                                  << note.userFacingDescription.toStdString();
    const QStringList media = QDir(folder.filePath(u"Study Media"_s)).entryList(QDir::Files);
    ASSERT_EQ(media.size(), 1);
    EXPECT_EQ(QFileInfo(QDir(folder.filePath(u"Study Media"_s)).filePath(media.first())).size(),
              qint64(2147483647) + 4096);
}

TEST_F(QDPXExport, TextSelectionsCountCodePointsOfTheWrittenTextAndCarryTheirCodings)
{
    const QString html = u"<p id=\"1\">Caf\u00e9 \U0001F600 and \U0001F469\u200D\U0001F467 "
                         "family</p><p id=\"2\">second \U0001F600 line</p>"_s;
    VKTDocument *text = textDocument(html);
    const auto table = tableFor(html);
    // Quotations after supplementary characters, one ending on one.
    VKTQuotation *family = quotation(text, *textLocator(*table, 14, 6));
    VKTQuotation *second = quotation(text, *textLocator(*table, 20, 9));
    VKTTag *tag = code(u"Family"_s);
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    coding->setSource(tag);
    coding->setTarget(family);
    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setName(u"M"_s);
    auto *memoLink = VKTMemoQuotationLink::insertInManagedObjectContext(stores.project());
    memoLink->setSource(memo);
    memoLink->setTarget(second);
    save();
    const VKTActionResultPtr result = perform(std::make_shared<VKTExportProjectAction>(
        QUrl::fromLocalFile(destination()), project, VKTExportProjectAction::containerFormatQDPX));
    ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();
    const auto entries = TavrelTest::readZipArchive(destination());
    ASSERT_TRUE(entries);
    QMap<QString, QByteArray> files;
    for (const auto &entry : *entries)
        files.insert(entry.name, entry.bytes);
    const QString qde = folder.filePath(u"written.qde"_s);
    {
        QFile out(qde);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(files.value(u"project.qde"_s));
    }
    EXPECT_TRUE(qdpxXmllintValidates(qde));
    const auto root = qdpxParse(files.value(u"project.qde"_s));
    const QDPXTestNode *sources = root->child(u"Sources"_s);
    ASSERT_TRUE(sources);
    ASSERT_EQ(sources->childNames(), QStringList { u"TextSource"_s });
    const QDPXTestNode &source = *sources->children.at(0);
    const QString plainTextPath = source.attribute(u"plainTextPath"_s);
    ASSERT_TRUE(plainTextPath.startsWith(u"internal://"_s));
    // No converter: no rich text is named.
    EXPECT_FALSE(source.attributes.hasAttribute(u"richTextPath"_s));
    const QList<uint> written
        = QString::fromUtf8(files.value(u"sources/"_s + plainTextPath.mid(11))).toUcs4();
    ASSERT_FALSE(written.isEmpty());
    ASSERT_EQ(source.childNames(),
              (QStringList { u"PlainTextSelection"_s, u"PlainTextSelection"_s }));
    for (const auto &[node, quoted] : { std::pair { source.children.at(0).get(), family },
                                        std::pair { source.children.at(1).get(), second } }) {
        SCOPED_TRACE(quoted->numberValue());
        EXPECT_EQ(node->attribute(u"guid"_s), VKTQDPXExportSession::GUIDString(quoted));
        const QList<uint> expected = VKTQuotationView::textContent(*quoted).toUcs4();
        ASSERT_FALSE(expected.isEmpty());
        const qsizetype start = node->attribute(u"startPosition"_s).toLongLong();
        const qsizetype end = node->attribute(u"endPosition"_s).toLongLong();
        ASSERT_LE(0, start);
        ASSERT_LE(start, end);
        ASSERT_LE(end, written.size());
        // The selection's text, counted in code points of the written file, is the quotation's.
        EXPECT_EQ(written.mid(start, end - start), expected);
    }
    const QDPXTestNode &first = *source.children.at(0);
    ASSERT_EQ(first.childNames(), QStringList { u"Coding"_s });
    EXPECT_EQ(first.children.at(0)->child(u"CodeRef"_s)->attribute(u"targetGUID"_s),
              VKTQDPXExportSession::GUIDString(tag));
    EXPECT_EQ(source.children.at(1)->childNames(), QStringList { u"NoteRef"_s });
}

TEST(QDPXSelectionCoordinates, AreRoundedHalfAwayFromZero)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = { { 10.5, "11" }, { 20.4, "20" },         { -0.5, "-1" },          { 7.5, "8" },
                  { -2.4, "-2" }, { 1e12, "2147483647" }, { -1e12, "-2147483648" } };
    for (const auto &c : cases)
        EXPECT_EQ(VKTQDPXSelectionElement::coordinateText(c.value), QString::fromLatin1(c.text))
            << c.value;
}

TEST_F(QDPXExport, APDFQuotationOverPagesIsWrittenPerPageWithFreshGUIDsAndOnceAsPlainText)
{
    const QStringList pages { u"Page zero. "_s, u"One \U0001F600 one. "_s, u"Two two two. "_s,
                              u"Three."_s };
    std::vector<VKTPDFLookupTable::Page> tablePages;
    for (const QString &text : pages) {
        VKTPDFLookupTable::Page page;
        // The last page's media box starts 100 points up, as some scans have it.
        page.rect = Platform::Rect(0, tablePages.size() == 3 ? 100 : 0, 612, 792);
        page.characters = text;
        for (qsizetype i = 0; i < text.size(); ++i)
            VKTPDFLookupTableAppendRect(page.characterRects,
                                        Platform::Rect(10 + 10 * double(i), 700, 10, 10));
        tablePages.push_back(page);
    }
    VKTDocument *pdf = documentOf(VKTRendererTypePDF, "%PDF-1.4 pages", u"com.adobe.pdf"_s, 1);
    pdf->setName(u"Report"_s);
    auto *table = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
    table->setName(VKTMediumMetadatumNamePDFLookupTable);
    table->setMedium(pdf->medium());
    table->setContentHandle(handleFor(
        VKTPDFLookupTable::lookupTableWithPages(std::move(tablePages))->serialRepresentation(),
        u"public.data"_s));
    // From page 1 after "One " to page 3 after "T".
    VKTQuotation *spread = quotation(pdf, VKTPDFTextLocator(VKTPagedRange { { 1, 4 }, { 3, 1 } }));
    spread->setName(u"Spread"_s);
    VKTQuotation *box = quotation(pdf, VKTPDFRectLocator(2, Platform::Rect(10.5, -0.5, 9.9, 8.0)));
    VKTQuotation *shifted = quotation(pdf, VKTPDFRectLocator(3, Platform::Rect(10, 120, 100, 50)));
    VKTTag *tag = code(u"C"_s);
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    coding->setSource(tag);
    coding->setTarget(spread);
    save();

    VKTQDPXExportSession session(project, &definition);
    session.gatherEntities();
    QByteArray bytes;
    const auto root = written(session, &bytes);
    ASSERT_TRUE(root);
    const QDPXTestNode &source = *root->child(u"Sources"_s)->children.at(0);
    EXPECT_EQ(source.name, u"PDFSource"_s);
    ASSERT_EQ(source.childNames(),
              (QStringList { u"PDFSelection"_s, u"PDFSelection"_s, u"PDFSelection"_s,
                             u"PDFSelection"_s, u"PDFSelection"_s, u"Representation"_s }));
    const QString spreadGUID = VKTQDPXExportSession::GUIDString(spread);
    // The parts by page: the first keeps the quotation's GUID, the later ones are new.
    QStringList partGUIDs, codingGUIDs;
    for (int i = 0; i < 3; ++i) {
        const QDPXTestNode &part = *source.children.at(i);
        EXPECT_EQ(part.attribute(u"page"_s), QString::number(i + 1));
        partGUIDs.append(part.attribute(u"guid"_s));
        ASSERT_EQ(part.childNames(), QStringList { u"Coding"_s });
        codingGUIDs.append(part.children.at(0)->attribute(u"guid"_s));
    }
    EXPECT_EQ(partGUIDs.first(), spreadGUID);
    EXPECT_EQ(QSet<QString>(partGUIDs.begin(), partGUIDs.end()).size(), 3);
    EXPECT_EQ(codingGUIDs.first(), VKTQDPXExportSession::GUIDString(coding));
    EXPECT_EQ(QSet<QString>(codingGUIDs.begin(), codingGUIDs.end()).size(), 3);
    EXPECT_EQ(session.splitPartsOf(spreadGUID), partGUIDs.mid(1));
    // Page 1 from character 4 to its end: x from 50 to the last character's right edge.
    EXPECT_EQ(source.children.at(0)->attribute(u"firstX"_s), u"50"_s);
    // The rectangle, rounded half away from zero.
    const QDPXTestNode &rect = *source.children.at(3);
    EXPECT_EQ(rect.attribute(u"guid"_s), VKTQDPXExportSession::GUIDString(box));
    EXPECT_EQ(rect.attribute(u"page"_s), u"2"_s);
    EXPECT_EQ(rect.attribute(u"firstX"_s), u"11"_s);
    EXPECT_EQ(rect.attribute(u"secondX"_s), u"20"_s);
    EXPECT_EQ(rect.attribute(u"firstY"_s), u"-1"_s);
    EXPECT_EQ(rect.attribute(u"secondY"_s), u"8"_s);
    // On a page whose media box starts elsewhere, from the box's lower left corner, as the
    // format counts and the import reads.
    const QDPXTestNode &moved = *source.children.at(4);
    EXPECT_EQ(moved.attribute(u"guid"_s), VKTQDPXExportSession::GUIDString(shifted));
    EXPECT_EQ(moved.attribute(u"page"_s), u"3"_s);
    EXPECT_EQ(moved.attribute(u"firstX"_s), u"10"_s);
    EXPECT_EQ(moved.attribute(u"firstY"_s), u"20"_s);
    EXPECT_EQ(moved.attribute(u"secondX"_s), u"110"_s);
    EXPECT_EQ(moved.attribute(u"secondY"_s), u"70"_s);

    // The representation: the text quotation once, with a GUID of its own, its positions in
    // code points of the joined page texts.
    const QDPXTestNode &representation = *source.children.at(5);
    ASSERT_EQ(representation.childNames(), QStringList { u"PlainTextSelection"_s });
    const QDPXTestNode &plain = *representation.children.at(0);
    EXPECT_FALSE(partGUIDs.contains(plain.attribute(u"guid"_s)));
    EXPECT_FALSE(codingGUIDs.contains(plain.children.at(0)->attribute(u"guid"_s)));
    const QList<uint> joined = pages.join(QString()).toUcs4();
    const qsizetype start = plain.attribute(u"startPosition"_s).toLongLong();
    const qsizetype end = plain.attribute(u"endPosition"_s).toLongLong();
    const QString expected = pages.at(1).mid(4) + pages.at(2) + pages.at(3).left(1);
    EXPECT_EQ(joined.mid(start, end - start), expected.toUcs4());
    // One green note for the split, naming the quotation.
    qsizetype splits = 0;
    for (const VKTConversionResult &note : session.exportSummary())
        if (note.title == u"Report"_s && note.userFacingDescription.contains(u"Spread"_s))
            ++splits;
    EXPECT_EQ(splits, 1);
    // Every GUID of the document is unique.
    QStringList guids;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement
            && reader.attributes().hasAttribute(u"guid"_s))
            guids.append(reader.attributes().value(u"guid"_s).toString());
    EXPECT_EQ(QSet<QString>(guids.begin(), guids.end()).size(), guids.size());
}

TEST_F(QDPXExport, TranscriptsPlaceTheirSyncPointsInCodePoints)
{
    const QString body = QString(50, u'a') + u"\U0001F600"_s + QString(249, u'b');
    const QString html = u"<p id=\"1\">"_s + body + u"</p>"_s;
    VKTDocument *transcript = textDocument(html);
    VKTDocument *recording = documentOf(VKTRendererTypeAudio, "ID3 audio", u"public.mp3"_s, 7);
    auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
    list->setName(u"Session 1"_s);
    list->setDocuments({ recording, transcript });
    const auto table = tableFor(html);
    const struct
    {
        quint64 natural;
        Platform::MediaTime time;
    } entries[] = {
        { 0, Platform::MediaTime::make(0, 600) },
        { 120, Platform::MediaTime::make(125, 10) },
        { 250, Platform::MediaTime::make(300004, 10000) },
        // At the text's very end.
        { 300, Platform::MediaTime::make(1, 1) },
    };
    QList<VKTSynchroListEntry *> stored;
    for (const auto &e : entries) {
        auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
        const VKTTimeLocator time(Platform::MediaTimeRange(e.time, Platform::MediaTime::zero()));
        entry->setLocator1Object(&time);
        entry->setLocator2Object(textLocator(*table, e.natural, 0).get());
        stored.append(entry);
    }
    // Entries that cannot be placed: one in an element the text does not have, one without
    // locators.
    {
        auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
        const VKTTextLocator unknown(VKTHTMLRangeMakeWithTextOffsetsInElement(999, 0, 0));
        entry->setLocator2Object(&unknown);
        stored.append(entry);
        stored.append(VKTSynchroListEntry::insertInManagedObjectContext(stores.project()));
    }
    list->setEntries(stored);
    save();
    VKTQDPXExportSession session(project, &definition);
    const auto root = written(session);
    ASSERT_TRUE(root);
    const QDPXTestNode *audio = nullptr;
    for (const auto &source : root->child(u"Sources"_s)->children)
        if (source->name == u"AudioSource"_s)
            audio = source.get();
    ASSERT_TRUE(audio);
    ASSERT_EQ(audio->childNames(), QStringList { u"Transcript"_s });
    const QDPXTestNode &node = *audio->children.at(0);
    EXPECT_EQ(node.attribute(u"name"_s), transcript->name());
    EXPECT_TRUE(node.attribute(u"plainTextPath"_s).startsWith(u"internal://"_s));
    ASSERT_EQ(node.children.size(), 6);
    const QStringList stamps { u"0"_s, u"12500"_s, u"30000"_s, u"1000"_s, u"0"_s, u"0"_s };
    // The emoji before the second entry lowers its position by one against its code unit;
    // the entry at the end is at the text's length in code points; the unplaced ones have none.
    const QStringList positions { u"0"_s, u"120"_s, u"250"_s, u"300"_s, QString(), QString() };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(node.children.at(i)->name, u"SyncPoint"_s);
        EXPECT_EQ(node.children.at(i)->attribute(u"timeStamp"_s), stamps.at(i));
        EXPECT_EQ(node.children.at(i)->attribute(u"position"_s), positions.at(i));
    }
    EXPECT_EQ(session.synchroEntryGUIDs().size(), 6);
    qsizetype unplaced = 0;
    for (const VKTConversionResult &note : session.exportSummary())
        unplaced += note.title == u"Session 1"_s && note.status == 2;
    EXPECT_EQ(unplaced, 2);
    // A second export gives the transcript and its sync points new GUIDs.
    VKTQDPXExportSession again(project, &definition);
    const auto second = written(again);
    for (const auto &source : second->child(u"Sources"_s)->children)
        if (source->name == u"AudioSource"_s)
            EXPECT_NE(source->children.at(0)->attribute(u"guid"_s), node.attribute(u"guid"_s));
    EXPECT_TRUE(QSet<QString>(again.synchroEntryGUIDs().begin(), again.synchroEntryGUIDs().end())
                    .intersect(QSet<QString>(session.synchroEntryGUIDs().begin(),
                                             session.synchroEntryGUIDs().end()))
                    .isEmpty());
}

TEST_F(QDPXExport, LinksAreWrittenWithTheirCommentNotesAndCopiedForEverySplitPart)
{
    std::vector<VKTPDFLookupTable::Page> tablePages;
    for (const QString &text : { u"Zero. "_s, u"One. "_s, u"Two. "_s }) {
        VKTPDFLookupTable::Page page;
        page.rect = Platform::Rect(0, 0, 612, 792);
        page.characters = text;
        for (qsizetype i = 0; i < text.size(); ++i)
            VKTPDFLookupTableAppendRect(page.characterRects,
                                        Platform::Rect(10 + 10 * double(i), 700, 10, 10));
        tablePages.push_back(page);
    }
    VKTDocument *pdf = documentOf(VKTRendererTypePDF, "%PDF-1.4 links", u"com.adobe.pdf"_s, 2);
    auto *table = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
    table->setName(VKTMediumMetadatumNamePDFLookupTable);
    table->setMedium(pdf->medium());
    table->setContentHandle(handleFor(
        VKTPDFLookupTable::lookupTableWithPages(std::move(tablePages))->serialRepresentation(),
        u"public.data"_s));
    // Over all three pages: two later parts.
    VKTQuotation *spread = quotation(pdf, VKTPDFTextLocator(VKTPagedRange { { 0, 1 }, { 2, 2 } }));
    VKTDocument *text = textDocument(u"<p id=\"1\">Hello there</p>"_s);
    VKTQuotation *hello
        = quotation(text, *textLocator(*tableFor(u"<p id=\"1\">Hello there</p>"_s), 0, 5));
    auto *between = VKTQuotationQuotationLink::insertInManagedObjectContext(stores.project());
    between->setSource(hello);
    between->setTarget(spread);
    comment(between, u"first\r\nthought"_s, 1);
    auto *one = VKTMemo::insertInManagedObjectContext(stores.project());
    auto *two = VKTMemo::insertInManagedObjectContext(stores.project());
    auto *memos = VKTMemoMemoLink::insertInManagedObjectContext(stores.project());
    memos->setSource(one);
    memos->setTarget(two);
    save();

    VKTQDPXExportSession session(project, &definition);
    const auto root = written(session);
    ASSERT_TRUE(root);
    const QStringList parts = session.splitPartsOf(VKTQDPXExportSession::GUIDString(spread));
    ASSERT_EQ(parts.size(), 2);
    const QDPXTestNode *links = root->child(u"Links"_s);
    ASSERT_TRUE(links);
    // The quotation link: a copy per later part before it, then itself; the memo link.
    ASSERT_EQ(links->children.size(), 4);
    const QString helloGUID = VKTQDPXExportSession::GUIDString(hello);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QDPXTestNode &copy = *links->children.at(i);
        EXPECT_EQ(copy.attribute(u"originGUID"_s), helloGUID);
        EXPECT_EQ(copy.attribute(u"targetGUID"_s), parts.at(i));
        EXPECT_NE(copy.attribute(u"guid"_s), VKTQDPXExportSession::GUIDString(between));
    }
    const QDPXTestNode &original = *links->children.at(2);
    EXPECT_EQ(original.attribute(u"guid"_s), VKTQDPXExportSession::GUIDString(between));
    EXPECT_EQ(original.attribute(u"targetGUID"_s), VKTQDPXExportSession::GUIDString(spread));
    EXPECT_EQ(original.attribute(u"direction"_s), u"Bidirectional"_s);
    // Its comment lives in a note of its own that every copy names too.
    ASSERT_EQ(original.childNames(), QStringList { u"NoteRef"_s });
    const QString note = original.children.at(0)->attribute(u"targetGUID"_s);
    EXPECT_EQ(links->children.at(0)->children.at(0)->attribute(u"targetGUID"_s), note);
    const QDPXTestNode *commentNote = nullptr;
    for (const auto &n : root->child(u"Notes"_s)->children)
        if (n->attribute(u"guid"_s) == note)
            commentNote = n.get();
    ASSERT_TRUE(commentNote);
    EXPECT_EQ(commentNote->attribute(u"name"_s), u"Comment"_s);
    EXPECT_EQ(commentNote->child(u"PlainTextContent"_s)->text, u"first\r\nthought"_s);
    // A memo-memo link without a relation: both ends, no name, no colour.
    const QDPXTestNode &memoLink = *links->children.at(3);
    EXPECT_EQ(memoLink.attribute(u"originGUID"_s), VKTQDPXExportSession::GUIDString(one));
    EXPECT_EQ(memoLink.attribute(u"targetGUID"_s), VKTQDPXExportSession::GUIDString(two));
    EXPECT_EQ(memoLink.attribute(u"direction"_s), u"Bidirectional"_s);
    EXPECT_FALSE(memoLink.attributes.hasAttribute(u"name"_s));
    EXPECT_FALSE(memoLink.attributes.hasAttribute(u"color"_s));
}

TEST_F(QDPXExport, NetworksBecomeGraphsOfTheirNodesLinksAndMemberships)
{
    VKTDocument *text = textDocument(u"<p id=\"1\">Hello there</p>"_s);
    VKTQuotation *hello
        = quotation(text, *textLocator(*tableFor(u"<p id=\"1\">Hello there</p>"_s), 0, 5));
    VKTDocument *geo = documentOf(VKTRendererTypeGeo, {}, {}, 5);
    VKTTag *tag = code(u"Greeting & more"_s);
    auto *red = VKTColor::insertInManagedObjectContext(stores.project());
    red->setForegroundRedValue(255);
    tag->setColor(red);
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    coding->setSource(tag);
    coding->setTarget(hello);
    auto *group = VKTEntityGroup::insertInManagedObjectContext(stores.project());
    group->setName(u"Texts"_s);
    group->setItemEntityTypeValue(VKTEntityTypeDocument);
    group->setIncludedDocuments({ text, geo });
    auto *maps = VKTEntityGroup::insertInManagedObjectContext(stores.project());
    maps->setName(u"Maps"_s);
    maps->setItemEntityTypeValue(VKTEntityTypeNetwork);
    auto *network = VKTNetwork::insertInManagedObjectContext(stores.project());
    network->setName(u"Overview"_s);
    maps->setIncludedNetworks({ network });
    // A graph has no place for comments: counted and noted.
    comment(network, u"about the overview"_s, 1);

    auto *tagNode = VKTTagNode::insertInManagedObjectContext(stores.project());
    tagNode->setRepresentedEntity(tag);
    tagNode->setNetwork(network);
    tagNode->setFrameXValue(-40);
    tagNode->setFrameYValue(10);
    tagNode->setFrameWidthValue(100);
    tagNode->setFrameHeightValue(30);
    auto *quotationNode = VKTQuotationNode::insertInManagedObjectContext(stores.project());
    quotationNode->setRepresentedEntity(hello);
    quotationNode->setNetwork(network);
    auto *documentNode = VKTDocumentNode::insertInManagedObjectContext(stores.project());
    documentNode->setRepresentedEntity(text);
    documentNode->setNetwork(network);
    auto *geoNode = VKTDocumentNode::insertInManagedObjectContext(stores.project());
    geoNode->setRepresentedEntity(geo);
    geoNode->setNetwork(network);
    auto *groupNode = VKTEntityGroupNode::insertInManagedObjectContext(stores.project());
    groupNode->setRepresentedEntity(group);
    groupNode->setNetwork(network);
    auto *mapsNode = VKTEntityGroupNode::insertInManagedObjectContext(stores.project());
    mapsNode->setRepresentedEntity(maps);
    mapsNode->setNetwork(network);
    save();

    VKTQDPXExportSession session(project, &definition);
    const auto root = written(session);
    ASSERT_TRUE(root);
    const QDPXTestNode *graphs = root->child(u"Graphs"_s);
    ASSERT_TRUE(graphs);
    ASSERT_EQ(graphs->children.size(), 1);
    const QDPXTestNode &graph = *graphs->children.at(0);
    EXPECT_EQ(graph.attribute(u"name"_s), u"Overview"_s);
    // Code, quotation, document and group: no vertex of the geographic document or of the
    // network group.
    QHash<QString, QString> vertexOf;
    QList<const QDPXTestNode *> edges;
    for (const auto &child : graph.children) {
        if (child->name == u"Vertex"_s)
            vertexOf.insert(child->attribute(u"representedGUID"_s), child->attribute(u"guid"_s));
        else
            edges.append(child.get());
    }
    EXPECT_EQ(vertexOf.size(), 4);
    EXPECT_FALSE(vertexOf.contains(VKTQDPXExportSession::GUIDString(geo)));
    for (const auto &child : graph.children) {
        if (child->attribute(u"representedGUID"_s) == VKTQDPXExportSession::GUIDString(tag)) {
            EXPECT_EQ(child->attribute(u"firstX"_s), u"-40"_s);
            EXPECT_EQ(child->attribute(u"firstY"_s), u"10"_s);
            EXPECT_EQ(child->attribute(u"secondX"_s), u"60"_s);
            EXPECT_EQ(child->attribute(u"secondY"_s), u"40"_s);
            EXPECT_EQ(child->attribute(u"shape"_s), u"Rectangle"_s);
            EXPECT_EQ(child->attribute(u"color"_s), u"#FF0000"_s);
            EXPECT_EQ(child->attribute(u"name"_s), u"Greeting & more"_s);
        }
    }
    // The coding, the group's shown member, the document's quotation.
    QStringList described;
    for (const QDPXTestNode *e : std::as_const(edges)) {
        const QString from = vertexOf.key(e->attribute(u"sourceVertex"_s));
        const QString to = vertexOf.key(e->attribute(u"targetVertex"_s));
        described.append(u"%1>%2 %3"_s.arg(
            from == VKTQDPXExportSession::GUIDString(tag)         ? u"code"_s
                : from == VKTQDPXExportSession::GUIDString(group) ? u"group"_s
                                                                  : u"document"_s,
            to == VKTQDPXExportSession::GUIDString(hello) ? u"quotation"_s : u"document"_s,
            e->attribute(u"direction"_s)));
    }
    described.sort();
    EXPECT_EQ(described,
              (QStringList { u"code>quotation "_s, u"document>quotation Associative"_s,
                             u"group>document Associative"_s }));
    for (const QDPXTestNode *e : std::as_const(edges)) {
        if (e->attribute(u"direction"_s) == u"Associative"_s) {
            EXPECT_EQ(e->attribute(u"lineStyle"_s), u"dashed"_s);
        } else {
            EXPECT_EQ(e->attribute(u"representedGUID"_s), VKTQDPXExportSession::GUIDString(coding));
        }
    }
    // A second export keeps the entities' GUIDs and gives vertices and edges new ones.
    VKTQDPXExportSession again(project, &definition);
    const auto second = written(again);
    const QDPXTestNode &regraphed = *second->child(u"Graphs"_s)->children.at(0);
    EXPECT_EQ(regraphed.attribute(u"guid"_s), graph.attribute(u"guid"_s));
    ASSERT_EQ(regraphed.children.size(), graph.children.size());
    for (qsizetype i = 0; i < graph.children.size(); ++i)
        EXPECT_NE(regraphed.children.at(i)->attribute(u"guid"_s),
                  graph.children.at(i)->attribute(u"guid"_s));
    EXPECT_EQ(second->child(u"CodeBook"_s)->child(u"Codes"_s)->children.at(0)->attribute(u"guid"_s),
              VKTQDPXExportSession::GUIDString(tag));
    bool networkComments = false;
    for (const VKTConversionResult &note : session.exportSummary())
        networkComments = networkComments
            || (note.title == u"Comments"_s && note.userFacingDescription.contains(u"networks"_s));
    EXPECT_TRUE(networkComments);
    EXPECT_TRUE(titles(session).contains(u"3 Overview"_s))
        << titles(session).join(u" | "_s).toStdString();
}

TEST_F(QDPXExport, AProjectOfEveryKindPassesTheIndependentChecks)
{
    auto *record = VKTProjectProxy::insertInManagedObjectContext(stores.library());
    record->setProjectUUID(project->UUID());
    record->setPasswordHash(
        VKTProjectProxy::projectPasswordHashForProjectUUID(project->UUID(), u"secret"_s, 1));
    project->setProjectProxy(record);
    // Text with supplementary characters over two paragraphs.
    const QString html = u"<p id=\"1\">Caf\u00e9 \U0001F600 first</p><p id=\"2\">then "
                         "\U0001F469\u200D\U0001F467 second</p>"_s;
    VKTDocument *text = textDocument(html);
    VKTQuotation *passage = quotation(text, *textLocator(*tableFor(html), 5, 9));
    // A PDF of three pages and a quotation over all of them.
    std::vector<VKTPDFLookupTable::Page> tablePages;
    for (const QString &page : { u"Zero \U0001F600. "_s, u"One. "_s, u"Two. "_s }) {
        VKTPDFLookupTable::Page p;
        p.rect = Platform::Rect(0, 0, 612, 792);
        p.characters = page;
        for (qsizetype i = 0; i < page.size(); ++i)
            VKTPDFLookupTableAppendRect(p.characterRects,
                                        Platform::Rect(10 + 10 * double(i), 700, 10, 10));
        tablePages.push_back(p);
    }
    VKTDocument *pdf = documentOf(VKTRendererTypePDF, "%PDF-1.4 every", u"com.adobe.pdf"_s, 2);
    auto *lookup = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
    lookup->setName(VKTMediumMetadatumNamePDFLookupTable);
    lookup->setMedium(pdf->medium());
    lookup->setContentHandle(handleFor(
        VKTPDFLookupTable::lookupTableWithPages(std::move(tablePages))->serialRepresentation(),
        u"public.data"_s));
    VKTQuotation *spread = quotation(pdf, VKTPDFTextLocator(VKTPagedRange { { 0, 2 }, { 2, 3 } }));
    documentOf(VKTRendererTypeImage, qdpxTestPicture("TIFF"), u"public.tiff"_s, 3);
    documentOf(VKTRendererTypeImage, qdpxTestPicture("PNG"), u"public.png"_s, 4);
    VKTDocument *audio = documentOf(VKTRendererTypeAudio, "ID3 every", u"public.mp3"_s, 5);
    documentOf(VKTRendererTypeGeo, {}, {}, 6);
    documentOf(VKTRendererTypeText, "<p>old</p>", u"public.html"_s, 7);
    // A transcript of three entries.
    auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
    list->setDocuments({ audio, text });
    QList<VKTSynchroListEntry *> entries;
    for (quint64 natural : { 0, 4, 12 }) {
        auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
        const VKTTimeLocator time(Platform::MediaTimeRange(
            Platform::MediaTime::make(qint64(natural), 1), Platform::MediaTime::zero()));
        entry->setLocator1Object(&time);
        entry->setLocator2Object(textLocator(*tableFor(html), natural, 0).get());
        entries.append(entry);
    }
    list->setEntries(entries);
    // Codes, codings with comments, a link with a comment, a network, a network group.
    VKTTag *nested = code(u"A::B"_s);
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    coding->setSource(nested);
    coding->setTarget(spread);
    comment(coding, u"why this"_s, 1);
    auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(stores.project());
    link->setSource(passage);
    link->setTarget(spread);
    comment(link, u"see there"_s, 2);
    auto *network = VKTNetwork::insertInManagedObjectContext(stores.project());
    network->setName(u"Net"_s);
    for (VKTQuotation *shown : { passage, spread }) {
        auto *node = VKTQuotationNode::insertInManagedObjectContext(stores.project());
        node->setRepresentedEntity(shown);
        node->setNetwork(network);
    }
    auto *networks = VKTEntityGroup::insertInManagedObjectContext(stores.project());
    networks->setName(u"Nets"_s);
    networks->setItemEntityTypeValue(VKTEntityTypeNetwork);
    save();

    const VKTActionResultPtr result = perform(std::make_shared<VKTExportProjectAction>(
        QUrl::fromLocalFile(destination()), project, VKTExportProjectAction::containerFormatQDPX));
    ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 261));
    QStringList notes;
    for (const VKTConversionResult &note : VKTConversionResult::summaryOfError(result->error()))
        notes.append(u"%1 %2"_s.arg(note.status).arg(note.title));
    ASSERT_GE(notes.size(), 6);
    EXPECT_EQ(notes.first(), u"2 Password Protection"_s);
    EXPECT_TRUE(notes.at(1).startsWith(u"3 "_s) && notes.at(2).startsWith(u"3 "_s));
    EXPECT_EQ(notes.at(3), u"3 Nets"_s);
    EXPECT_EQ(notes.at(4), u"1 Word Lists"_s);
    EXPECT_EQ(notes.last(), u"1 Relations"_s);
    EXPECT_TRUE(notes.contains(u"2 Comments"_s)) << notes.join(u" | "_s).toStdString();

    // The document passes the published schema, the checker and two zip readers.
    const auto zipped = TavrelTest::readZipArchive(destination());
    ASSERT_TRUE(zipped);
    const QString qde = folder.filePath(u"every.qde"_s);
    for (const auto &entry : *zipped) {
        if (entry.name == u"project.qde"_s) {
            QFile out(qde);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(entry.bytes);
        }
    }
    EXPECT_TRUE(qdpxXmllintValidates(qde));
    // The checkers live beside this suite's sources.
    const QString here = QDir(TavrelTest::fixturesPath()).absoluteFilePath(u"../ProjectExchange"_s);
    const struct
    {
        QString program;
        QStringList arguments;
    } checks[] = {
        { u"python3"_s,
          { here + u"/qdpx_check.py"_s, destination(), folder.filePath(u"Study Media"_s) } },
        { u"java"_s, { here + u"/ZipCheck.java"_s, destination() } },
        { u"python3"_s,
          { u"-c"_s,
            u"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
            "[z.read(n) for n in z.namelist()]"_s,
            destination() } },
    };
    for (const auto &c : checks) {
        SCOPED_TRACE(c.arguments.first().toStdString());
        QProcess check;
        check.start(c.program, c.arguments);
        ASSERT_TRUE(check.waitForFinished(120000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString()
                                       << check.readAllStandardError().toStdString();
    }

    // A second export names the same entities by the same GUIDs; what only the file has
    // (vertices, edges, transcripts, sync points; the code made for the level "A" of "A::B"
    // and the notes made of comments) is new each time.
    const QString again = folder.filePath(u"Again.qdpx"_s);
    ASSERT_TRUE(perform(std::make_shared<VKTExportProjectAction>(
                            QUrl::fromLocalFile(again), project,
                            VKTExportProjectAction::containerFormatQDPX))
                    ->isMixed());
    const auto guidsByElement = [](const QString &archive) {
        QHash<QString, QSet<QString>> found;
        const auto entries = TavrelTest::readZipArchive(archive);
        if (!entries)
            return found;
        for (const auto &entry : *entries) {
            if (entry.name != u"project.qde"_s)
                continue;
            QXmlStreamReader reader(entry.bytes);
            while (!reader.atEnd())
                if (reader.readNext() == QXmlStreamReader::StartElement
                    && reader.attributes().hasAttribute(u"guid"_s))
                    found[reader.name().toString()].insert(
                        reader.attributes().value(u"guid"_s).toString());
        }
        return found;
    };
    const auto first = guidsByElement(destination());
    const auto second = guidsByElement(again);
    for (const QString &kept :
         { u"User"_s, u"TextSource"_s, u"PDFSource"_s, u"PictureSource"_s, u"AudioSource"_s }) {
        SCOPED_TRACE(kept.toStdString());
        EXPECT_FALSE(first.value(kept).isEmpty());
        EXPECT_EQ(first.value(kept), second.value(kept));
    }
    const QString nestedGUID = VKTQDPXExportSession::GUIDString(nested);
    EXPECT_TRUE(first.value(u"Code"_s).contains(nestedGUID));
    EXPECT_TRUE(second.value(u"Code"_s).contains(nestedGUID));
    for (const QString &renewed : { u"Vertex"_s, u"Edge"_s, u"Transcript"_s, u"SyncPoint"_s }) {
        SCOPED_TRACE(renewed.toStdString());
        EXPECT_FALSE(first.value(renewed).isEmpty());
        EXPECT_FALSE(first.value(renewed).intersects(second.value(renewed)));
    }
}
