/*
 * Builds one project in memory and returns it. Model objects go into projectContext, while the
 * content handles behind media, lookup tables, memos and comments go into libraryContext. Small
 * lambdas make the repeated kinds and share the users, a fixed date and two running counters by
 * reference, so the order of the calls decides the numbers in the result. The users come first
 * because later objects are stamped with them; documents, quotations, codes and memos come before
 * the links, nodes and groups that point at them.
 */
#pragma once

// A small project that holds every kind of stored object at least once, made through the
// model, for the exchange export and the readers of its files: two users, colours, comments on
// the project, a document and a code; documents of every renderer type (QHTML2 text with its
// lookup table, QHTML1 text, a PDF made here with its lookup table, image, audio, video,
// geographic), a quotation of each position kind, plain, coloured and smart codes, memos of two
// types, a network with nodes of several kinds, relations of both types, links of the six kinds,
// groups of the four item types (one smart), a query tree, stop and go lists with words, and a
// synchro list of a video and a transcript. Names carry what the value routine must handle:
// markup, a tab, a line feed, U+0001, U+FFFE, a lone surrogate, ' and ".
//
// Header-only: the suites that include it (this one, and the import's round trip as
// "../ProjectExchange/EveryKindProject.h") link the model. Runs on the contexts' queue; the
// caller saves.

#include "Common/NSDate+VKTAdditions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoNode.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "TestSupport/PDFFixtures.h"

#include <QDateTime>
#include <QTimeZone>

namespace TavrelTest {

// A name with every hazard of a free text in an XML attribute.
inline QString everyKindHostileName(const QString &base)
{
    // With the base in front, a failed comparison still shows which object a name belongs to, and
    // the letters at the end reveal a value cut short at a hazard. U+D800 needs a low surrogate
    // after it; 'e' is not one, so it stays unpaired.
    QString name = base;
    name += QStringLiteral(" A & B <1> '\"\t\n");
    name += QChar(0x0001);
    name += QChar(0xFFFE);
    name += QChar(0xD800);
    name += QStringLiteral("end");
    return name;
}

inline VKTProject *makeEveryKindProject(Platform::ManagedObjectContext *projectContext,
                                        Platform::ManagedObjectContext *libraryContext)
{
    using namespace Qt::StringLiterals;
    auto *ctx = projectContext;
    // A fixed UTC instant keeps the dates the same in any run and time zone: created 2019-03-04
    // 05:06:07 and, through stamp, modified 2019-03-05 05:06:07.
    const QDateTime created(QDate(2019, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    // The creator also becomes the owner. Passing the reviewer last gives an object with two
    // distinct users, so a swap of creator and modifier shows; passing the editor twice gives one
    // that has a single user.
    const auto stamp = [&](VKTEntity *entity, VKTUser *by, VKTUser *changedBy) {
        entity->setCreatingUser(by);
        entity->setOwner(by);
        entity->setModifyingUser(changedBy);
        entity->setCreationDate(created);
        entity->setModificationDate(created.addDays(1));
    };
    const auto handle = [&](const QByteArray &bytes, const QString &type) {
        return VKTContentHandle::contentHandleWithData(bytes, QString(), type, libraryContext);
    };

    auto *project = VKTProject::insertInManagedObjectContext(ctx);
    project->setName(everyKindHostileName(u"Study"_s));
    auto *editor = VKTUser::insertInManagedObjectContext(ctx);
    editor->setName(u"Editor"_s);
    auto *reviewer = VKTUser::insertInManagedObjectContext(ctx);
    reviewer->setName(everyKindHostileName(u"Reviewer"_s));
    project->setCurrentUser(editor);
    project->setCreatingUser(editor);
    project->setOwner(editor);
    project->setModifyingUser(reviewer);
    // The project does not go through stamp: it gets a creation date here but no modification
    // date.
    project->setCreationDate(created);

    auto *warm = VKTColor::insertInManagedObjectContext(ctx);
    warm->setName(u"Warm"_s);
    // The relationship is chosen at compile time from the argument's static type: for a
    // VKTDocument * only setDocument is compiled. A plain if would not build, because the other
    // setters do not take that pointer. Another commented type needs its own branch, as the chain
    // has no final else.
    const auto comment = [&](auto *on) {
        auto *note = VKTComment::insertInManagedObjectContext(ctx);
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(on)>, VKTProject>)
            note->setProject(on);
        else if constexpr (std::is_same_v<std::remove_pointer_t<decltype(on)>, VKTDocument>)
            note->setDocument(on);
        else if constexpr (std::is_same_v<std::remove_pointer_t<decltype(on)>, VKTTag>)
            note->setTag(on);
        else if constexpr (std::is_same_v<std::remove_pointer_t<decltype(on)>, VKTQuotation>)
            note->setQuotation(on);
        note->setCreatingUser(editor);
        note->setModifyingUser(reviewer);
        note->setCreationDate(created);
        note->setContentHandle(handle("<p>a note</p>", u"com.tavrel.qhtml2"_s));
        return note;
    };
    comment(project);

    // Raised once per document, so the numbers follow the calls below: QHTML2 text 1, QHTML1 text
    // 2, PDF 3, image 4, audio 5, video 6, place 7. A document inserted between them shifts the
    // later numbers and names.
    quint64 number = 0;
    const auto document
        = [&](const QString &renderer, const QByteArray &bytes, const QString &type) {
              auto *document = VKTDocument::insertInManagedObjectContext(ctx);
              document->setNumberValue(++number);
              document->setName(everyKindHostileName(u"Document %1"_s.arg(number)));
              document->setRendererType(renderer);
              document->setProject(project);
              stamp(document, editor, reviewer);
              // A geographic document is given no medium, and the bytes and type passed for it are
              // ignored.
              if (renderer != VKTRendererTypeGeo) {
                  auto *medium = VKTMedium::insertInManagedObjectContext(ctx);
                  medium->setName(document->name());
                  medium->setContentHandle(handle(bytes, type));
                  document->setMedium(medium);
              }
              // The layer must be linked before the document is returned, because quotation takes
              // the first layer and needs the list to be non-empty.
              auto *layer = VKTLayer::insertInManagedObjectContext(ctx);
              layer->setName(u"Main"_s);
              layer->setDocument(document);
              stamp(layer, editor, editor);
              return document;
          };
    // One counter for the whole project, not one per document: the eight quotations become 1 to 8
    // in order of creation, the PDF's two being 3 and 4. They share one name, so only the number
    // tells them apart.
    quint64 quotations = 0;
    const auto quotation = [&](VKTDocument *in, const VKTLocator &locator) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(ctx);
        quotation->setLayer(in->layers().first());
        quotation->setNumberValue(++quotations);
        quotation->setName(everyKindHostileName(u"Quotation"_s));
        // Callers pass a temporary locator, so this address is valid only until the call's full
        // expression ends.
        quotation->setLocatorObject(&locator);
        stamp(quotation, editor, reviewer);
        return quotation;
    };

    VKTDocument *text
        = document(VKTRendererTypeText, "<p id=\"1\">Hello there</p>", u"com.tavrel.qhtml2"_s);
    comment(text);
    auto *table = VKTMediumMetadatum::insertInManagedObjectContext(ctx);
    table->setName(VKTMediumMetadatumNameTextLookupTable);
    table->setMedium(text->medium());
    table->setContentHandle(handle("text lookup table", u"public.data"_s));
    // A picture inside the text: a sub-content of its handle.
    text->medium()->contentHandle()->setSubContents(
        { handle("\x89PNG inline picture", u"public.png"_s)->mainContent() });
    VKTQuotation *hello
        = quotation(text,
                    VKTTextLocator(VKTHTMLRange { VKTHTMLLocationMakeWithTextOffset(1, 0),
                                                  VKTHTMLLocationMakeWithTextOffset(1, 5) }));
    comment(hello);
    // Has the same renderer type as the document before it; the content type sets it apart, and
    // its quotation uses another locator class for the three letters of "old".
    VKTDocument *older
        = document(VKTRendererTypeText, "<html><body><p>old</p></body></html>", u"public.html"_s);
    quotation(older, VKTQHTML1TextLocator(VKTNaturalRange { 0, 3 }));
    // A PDF made here, with the lookup table of its text.
    TavrelTest::PDFFixturePage page;
    page.texts = { { 72, 700, "Paper text" } };
    const QByteArray pdfBytes = TavrelTest::pdfFixture({ page });
    // The table is tried only when the document could be made, since *pdf on null would be
    // undefined. Either step may leave pdfLookup null; the metadatum then gets fixed bytes, so the
    // set of stored objects stays the same.
    const auto pdf = Platform::PDFDocument::documentWithData(pdfBytes, nullptr);
    const auto pdfLookup
        = pdf ? VKTPDFLookupTable::lookupTableWithPDFDocument(*pdf, nullptr) : nullptr;
    VKTDocument *paper = document(VKTRendererTypePDF, pdfBytes, u"com.adobe.pdf"_s);
    auto *pdfTable = VKTMediumMetadatum::insertInManagedObjectContext(ctx);
    pdfTable->setName(VKTMediumMetadatumNamePDFLookupTable);
    pdfTable->setMedium(paper->medium());
    pdfTable->setContentHandle(
        handle(pdfLookup ? pdfLookup->serialRepresentation() : QByteArray("pdf lookup table"),
               u"public.data"_s));
    VKTQuotation *passage = quotation(paper, VKTPDFTextLocator(0, 0, 0, 3));
    quotation(paper, VKTPDFRectLocator(0, Platform::Rect(10.5, 2, 9.9, 4)));
    VKTDocument *picture = document(VKTRendererTypeImage, "\x89PNG picture", u"public.png"_s);
    // A negative, fractional origin: -0.5 becomes 0 when truncated but -1 when rounded down, so a
    // conversion to whole numbers shows.
    quotation(picture, VKTImageRectLocator(0, Platform::Rect(-0.5, 1, 5, 5)));
    VKTDocument *recording
        = document(VKTRendererTypeAudio, "m4a recording", u"public.mpeg-4-audio"_s);
    // Starts at 1005/1000 s and lasts 1/3 s, so the exact end is 4015/3000 s, about 1.3383 s. As a
    // double, 1.005 times 1000 falls just under 1005: truncating to milliseconds gives 1004,
    // rounding gives 1005.
    quotation(recording,
              VKTTimeLocator(Platform::MediaTimeRange(Platform::MediaTime::make(1005, 1000),
                                                      Platform::MediaTime::make(1, 3))));
    VKTDocument *video = document(VKTRendererTypeVideo, "mp4 video", u"public.mpeg-4"_s);
    VKTQuotation *scene
        = quotation(video,
                    VKTTimeLocator(Platform::MediaTimeRange(Platform::MediaTime::make(603, 600),
                                                            Platform::MediaTime::make(2, 1))));
    VKTDocument *place = document(VKTRendererTypeGeo, {}, {});
    place->setLatitudeValue(52.52);
    place->setLongitudeValue(13.405);
    quotation(place, VKTGeoLocator(52.52, 13.405, 34.5, 1, 90, 1500, -12.5));

    const auto code = [&](const QString &name) {
        auto *tag = VKTTag::insertInManagedObjectContext(ctx);
        tag->setProject(project);
        tag->setName(name);
        stamp(tag, editor, reviewer);
        return tag;
    };
    VKTTag *trust = code(everyKindHostileName(u"Trust"_s));
    trust->setColor(warm);
    comment(trust);
    VKTTag *doubt = code(u"Doubt"_s);
    VKTTag *smart = code(u"Trust or doubt"_s);
    // The intersection and the empty term pass no code, so a reader of the tree has to accept a
    // term whose represented tag is null.
    const auto term = [&](quint64 operation, VKTTag *represented = nullptr) {
        auto *term = VKTQueryTerm::insertInManagedObjectContext(ctx);
        term->setOperationValue(operation);
        term->setRepresentedTag(represented);
        return term;
    };
    // The root is an intersection of two leaves, trust itself and the descendants of doubt. Its
    // query term is what sets this code apart from doubt, which stays plain.
    VKTQueryTerm *both = term(VKTQueryOperationIntersection);
    both->addSubTermsObject(term(VKTQueryOperationTag, trust));
    both->addSubTermsObject(term(VKTQueryOperationAllDescendants, doubt));
    smart->setQueryTerm(both);

    // The node and links below pick memos by position, up to at(2), so the loop must make at least
    // three. Theory comes twice and the name is the same each time, so neither type nor name
    // identifies a memo.
    QList<VKTMemo *> memos;
    for (const QString &type : { u"Theory"_s, u"Theory"_s, u"Method"_s }) {
        auto *memo = VKTMemo::insertInManagedObjectContext(ctx);
        memo->setProject(project);
        memo->setName(everyKindHostileName(u"Memo"_s));
        memo->setType(type);
        memo->setContentHandle(
            handle(QStringLiteral("<p>%1</p>").arg(type).toUtf8(), u"com.tavrel.qhtml2"_s));
        stamp(memo, editor, reviewer);
        memos << memo;
    }

    auto *network = VKTNetwork::insertInManagedObjectContext(ctx);
    network->setProject(project);
    network->setName(everyKindHostileName(u"Network"_s));
    stamp(network, editor, reviewer);
    // The z indexes 2, 1 and 3 differ from the order of creation, so sorting by either gives a
    // different list. The frames differ too: this node has width 0 beside height 12, the memo node
    // sets none, and the document node has a full size and a negative x.
    auto *tagNode = VKTTagNode::insertInManagedObjectContext(ctx);
    tagNode->setNetwork(network);
    tagNode->setRepresentedEntity(trust);
    tagNode->setZIndexValue(2);
    tagNode->setFrameWidthValue(0);
    tagNode->setFrameHeightValue(12);
    auto *memoNode = VKTMemoNode::insertInManagedObjectContext(ctx);
    memoNode->setNetwork(network);
    memoNode->setRepresentedEntity(memos.first());
    memoNode->setZIndexValue(1);
    auto *documentNode = VKTDocumentNode::insertInManagedObjectContext(ctx);
    documentNode->setNetwork(network);
    documentNode->setRepresentedEntity(text);
    documentNode->setZIndexValue(3);
    documentNode->setFrameXValue(-40);
    documentNode->setFrameWidthValue(120);
    documentNode->setFrameHeightValue(60);

    const auto relation = [&](quint64 type, const QString &name) {
        auto *relation = VKTRelation::insertInManagedObjectContext(ctx);
        relation->setProject(project);
        relation->setRelationTypeValue(type);
        relation->setName(name);
        relation->setLineWidthValue(2);
        // The two types get different directions, 3 and 0, so a reader that drops the value or
        // uses a constant gets at least one relation wrong.
        relation->setLayoutDirectionValue(type == 1 ? 3 : 0);
        stamp(relation, editor, editor);
        return relation;
    };
    VKTRelation *isA = relation(1, u"is a"_s);
    isA->setShortName(u"a\nb"_s);
    isA->setLegacyID(u"a&b"_s);
    isA->setSymbolicName(u"x\ny"_s);
    isA->setColor(warm);
    VKTRelation *explains = relation(2, everyKindHostileName(u"explains"_s));

    auto *codeCode = VKTTagTagLink::insertInManagedObjectContext(ctx);
    codeCode->setSource(doubt);
    codeCode->setTarget(trust);
    codeCode->setRelation(isA);
    stamp(codeCode, editor, reviewer);
    // Neither this link nor the three memo links are stamped, so links occur both with and without
    // users and dates set here.
    auto *quotationQuotation = VKTQuotationQuotationLink::insertInManagedObjectContext(ctx);
    quotationQuotation->setSource(hello);
    quotationQuotation->setTarget(passage);
    quotationQuotation->setRelation(explains);
    for (VKTQuotation *coded : { hello, passage, scene }) {
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(ctx);
        coding->setSource(trust);
        coding->setTarget(coded);
        stamp(coding, editor, editor);
    }
    auto *memoQuotation = VKTMemoQuotationLink::insertInManagedObjectContext(ctx);
    memoQuotation->setSource(memos.at(0));
    memoQuotation->setTarget(hello);
    auto *memoCode = VKTMemoTagLink::insertInManagedObjectContext(ctx);
    memoCode->setSource(memos.at(1));
    memoCode->setTarget(doubt);
    auto *memoMemo = VKTMemoMemoLink::insertInManagedObjectContext(ctx);
    memoMemo->setSource(memos.at(1));
    memoMemo->setTarget(memos.at(2));

    // The number has to fit the setter called on the result: 8 goes with tags, 7 with memos, 3
    // with documents and 12 with networks. The lambda leaves that match to its caller.
    const auto group = [&](quint64 type, const QString &name) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(ctx);
        group->setProject(project);
        group->setItemEntityTypeValue(type);
        group->setName(name);
        stamp(group, editor, reviewer);
        return group;
    };
    group(8, everyKindHostileName(u"Codes"_s))->setIncludedTags({ trust, doubt });
    group(7, u"Memos"_s)->setIncludedMemos(memos);
    group(3, u"Texts"_s)->setIncludedDocuments({ text, older });
    group(12, u"Networks"_s)->setIncludedNetworks({ network });
    // Shares type 3 with the group before it but lists no documents; it carries a query term
    // instead.
    group(3, u"Smart texts"_s)->setQueryTerm(term(VKTQueryOperationEmpty));

    // The two lists are opposites: type 0 holds a plain, disabled word, type 2 an enabled regular
    // expression. Neither is linked to the project here, so following the project's own
    // relationships is not enough to find them.
    for (quint64 type : { 0, 2 }) {
        auto *list = VKTWordList::insertInManagedObjectContext(ctx);
        list->setName(type == 0 ? everyKindHostileName(u"Stop"_s) : u"Go"_s);
        list->setTypeValue(type);
        if (type == 0)
            list->setPlainTextComment(QString(u""_s));
        auto *word = VKTWord::insertInManagedObjectContext(ctx);
        word->setWordList(list);
        word->setText(type == 0 ? u"the"_s : u"^trust.*"_s);
        word->setRegularExpressionValue(type == 2);
        word->setEnabledValue(type == 2);
        word->setPlainTextComment(u"why\tnot"_s);
    }

    auto *synchro = VKTSynchroList::insertInManagedObjectContext(ctx);
    synchro->setProject(project);
    synchro->setName(u"Transcript"_s);
    stamp(synchro, editor, editor);
    // Video first, text second: the entry below holds its time and text locators in the same
    // order.
    synchro->addDocumentsObject(video);
    synchro->addDocumentsObject(text);
    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(ctx);
    entry->setSynchroList(synchro);
    stamp(entry, editor, editor);
    // 834567/10000 is 83.4567 s, finer than a millisecond: 83457 ms when rounded, 83456 ms when
    // truncated.
    const VKTTimeLocator at(Platform::MediaTimeRange(Platform::MediaTime::make(834567, 10000),
                                                     Platform::MediaTime::make(1, 1)));
    // Start and end are equal, so the time is tied to a point in the text and not to a stretch of
    // it.
    const VKTTextLocator line(VKTHTMLRange { VKTHTMLLocationMakeWithTextOffset(1, 0),
                                             VKTHTMLLocationMakeWithTextOffset(1, 0) });
    entry->setLocator1Object(&at);
    entry->setLocator2Object(&line);

    // Objects were made in both contexts, so both settle their outstanding changes before the
    // project is handed over.
    projectContext->processPendingChanges();
    libraryContext->processPendingChanges();
    return project;
}

} // namespace TavrelTest
