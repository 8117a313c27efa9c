// The continua run reads every coding of its coders, documents and codes together: what it
// builds must equal what the walk over each document's layers, quotations and links builds, on
// every path that walk takes (coders who coded nothing, links without code, coder or quotation,
// quotations without locator or of another kind, quotations deleted or moved and links added or
// given another code since the last save, several layers, several domains).

#include "Agreement/UnitizedContinuum/VKTAgreementCodings.h"
#include "Agreement/VKTAgreementSession.h"

#include "AgreementFixture.h"
#include "AgreementSessionFixture.h"

#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTImageRectLocator.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using AgreementTest::AgreementSession;

// Renders a continuum as plain text, one line per segment, coded range and intersection and the
// totals last, so that one string comparison covers it all and a failure shows the lines that
// differ. Nothing is sorted here, so the order of observers, segments, links and codes counts as
// part of the result.
QString describe(const VKTUnitizedContinuum &continuum)
{
    QStringList lines;
    for (const auto &data : continuum.observerData()) {
        for (const VKTUnitizedContinuumSegment &segment : data->segments()) {
            QStringList links;
            for (const auto &id : segment.linkIDs)
                links << QString::number(id.key());
            QStringList codes;
            for (const int code : segment.codes)
                codes << QString::number(code);
            // The arg() overload with several strings fills its markers in one pass, so a percent
            // sign inside a segment's description is not taken for a marker. It accepts strings
            // only, hence the QString::number calls.
            lines << u"segment %1 links %2 codes %3 relevant %4"_s.arg(
                data->descriptionOfSegment(segment), links.join(u','), codes.join(u','),
                QString::number(segment.relevantIntersectionsLength));
        }
        for (const VKTTagID &tag : data->semanticDomain()->orderedTagIDs())
            for (const auto &pair : data->rangesForTagID(tag))
                lines << u"range %1 %2 quotation %3 link %4"_s.arg(
                    QString::number(tag.key()), VKTStringFromDocumentRange(pair.range),
                    QString::number(pair.quotationID.key()), QString::number(pair.linkID.key()));
    }
    // Intersections belong to the continuum and not to one observer, so they follow after the loop
    // over the observers.
    for (const VKTUnitizedContinuumIntersection &intersection : continuum.intersections()) {
        QStringList sets;
        for (const int set : intersection.codeSets)
            sets << QString::number(set);
        QStringList links;
        for (const auto &id : intersection.linkIDs)
            links << QString::number(id.key());
        lines << u"intersection %1 sets %2 links %3 tags %4"_s.arg(
            VKTStringFromDocumentRange(intersection.documentRange), sets.join(u','),
            links.join(u','), QString::number(intersection.numberOfLinkedTags));
    }
    // The lengths are written even when nothing was coded, so two empty continua of different
    // length still differ.
    lines << u"length %1 relevant %2"_s.arg(
        QString::number(continuum.continuumLength()),
        QString::number(continuum.relevantIntersectionsLength()));
    return lines.join(u'\n');
}

} // namespace

// Builds the same continua in two ways: through the session's run, and through
// makeWithDocuments(). The data comes in two steps, a saved state and unsaved changes on top of
// it, because the result has to reflect both. The link counts in the case table keep the
// comparison from passing when both ways lose the same coding.
TEST_F(AgreementSession, TheRunBuildsWhatTheWalkOverEachDocumentBuilds)
{
    auto *cem = VKTUser::insertInManagedObjectContext(stores.project()); // codes nothing
    cem->setName(u"Cem"_s);
    cem->setProject(project);
    // Belongs to the project but is not added to the session, so this coder's A on the third
    // quotation must not count.
    auto *outsider = VKTUser::insertInManagedObjectContext(stores.project());
    outsider->setName(u"Out"_s);
    outsider->setProject(project);
    auto *elsewhere = VKTTag::insertInManagedObjectContext(stores.project()); // in no domain
    elsewhere->setName(u"C"_s);
    elsewhere->setProject(project);
    VKTTag *a = tags[0];
    VKTTag *b = tags[1];
    VKTUser *ann = coders[0];
    VKTUser *bob = coders[1];

    VKTDocument *first = codedText(1, 20); // A by both on [0, 5), B by Ann on [5, 10)
    VKTDocument *second = codedText(2, 10);
    VKTDocument *notInSession = codedText(3, 10);
    const QString html = u"<html><body><p id=\"1\">%1</p></body></html>"_s.arg(QString(20, u'x'));
    const auto table = tableFor(html);
    // Start and length: this covers [10, 15) until it is moved to [12, 18) after the save. Of the
    // six links put on it, two count: Bob's A and Ann's B.
    VKTQuotation *third = quotation(first, *textLocator(*table, 10, 5));
    code(a, third, bob);
    code(b, third, ann);
    code(elsewhere, third, ann);
    code(a, third, outsider);
    const VKTTagQuotationLink *withoutCode = code(nullptr, third, ann);
    const VKTTagQuotationLink *withoutCoder = code(a, third, nullptr);
    code(a, nullptr, ann); // reaches no quotation
    // Has a layer but no locator, so there is no range to place on the continuum and Ann's A on it
    // stays out of the counts.
    auto *noLocator = VKTQuotation::insertInManagedObjectContext(stores.project());
    noLocator->setLayer(first->layers().first());
    code(a, noLocator, ann);
    code(a, quotation(first, VKTImageRectLocator(0, Platform::Rect(0, 0, 5, 5))), ann);
    // A second layer of the first document, read after the first one.
    auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    layer->setDocument(first);
    auto *onSecondLayer = VKTQuotation::insertInManagedObjectContext(stores.project());
    onSecondLayer->setLayer(layer);
    onSecondLayer->setLocatorObject(textLocator(*table, 2, 5).get());
    code(b, onSecondLayer, bob);
    // In the saved state this link's code is in no domain. Read from there, A in the first
    // document would have 3 links; with the unsaved change to A it has 4.
    VKTTagQuotationLink *recoded = code(elsewhere, onSecondLayer, ann); // given A after the save
    // Saved with an A and a B and deleted afterwards. If the saved state were read for the second
    // document, both codings would wrongly remain in its counts.
    VKTQuotation *deleted = quotation(second, *textLocator(*table, 2, 6));
    code(a, deleted, ann);
    code(b, deleted, bob);
    code(a, quotation(notInSession, *textLocator(*table, 0, 8)), ann);
    stores.project()->processPendingChanges();
    save();
    // Changes not saved yet count as the main context sees them.
    stores.project()->deleteObject(deleted);
    third->setLocatorObject(textLocator(*table, 12, 6).get()); // moved
    recoded->setSource(a);
    // Here a saved quotation gets an unsaved link; the next line adds a quotation and its link,
    // both unsaved.
    code(a, second->layers().first()->quotations().first(), bob);
    code(b, quotation(second, *textLocator(*table, 6, 3)), ann);
    stores.project()->processPendingChanges();
    Platform::Error error;
    // Gives the objects inserted since the save permanent IDs without saving them, so the session
    // still meets unsaved changes while the links already have the IDs that are compared below.
    ASSERT_TRUE(VKTModel::obtainPermanentIDsForInsertedObjects(stores.project(), &error));

    VKTAgreementSession session(project, runner);
    session.addUsers({ ann, bob, cem });
    session.addDocuments({ first, second });
    // The order matters: the cases below take A's domain from index 0 and B's from index 1.
    session.addSemanticDomains({ domainOf({ a }), domainOf({ b }) });
    // Must exist before release(), which lets the held run go ahead; the warnings of that run
    // would otherwise be missed.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    runner->release();
    ASSERT_TRUE(session.continuaResult());
    // Each link without code or coder of a session document is named once per run.
    QStringList warned;
    for (const auto &line : sink.lines())
        if (line.message.contains(u"without code or coder"_s))
            warned << line.message;
    ASSERT_EQ(warned.size(), 2) << qPrintable(warned.join(u'\n'));
    EXPECT_TRUE(warned.join(u' ').contains(withoutCode->objectID().uriRepresentation().toString()));
    EXPECT_TRUE(
        warned.join(u' ').contains(withoutCoder->objectID().uriRepresentation().toString()));

    const QList<VKTDocument *> documents = session.currentDocuments();
    // The counts follow from the set-up. A in the first document: two from codedText(), Bob's on
    // the third quotation and the recoded link make 4. A in the second: two from codedText() and
    // Bob's added after the save make 3. B has 3 in the first and 2 in the second, so both codes
    // together give 7 + 5 = 12 over all and 3 + 2 = 5 in the second.
    const struct
    {
        const char *name;
        VKTSemanticDomainPointer domain;
        QString document;
        int links; // the codings counted: pins both ways of reading
    } cases[] = {
        { "A over all", session.semanticDomains().at(0), VKTAggregatedDocumentIdentifier, 7 },
        { "A in the first", session.semanticDomains().at(0), VKTDocumentIdentifier(first), 4 },
        { "A in the second", session.semanticDomains().at(0), VKTDocumentIdentifier(second), 3 },
        { "B over all", session.semanticDomains().at(1), VKTAggregatedDocumentIdentifier, 5 },
        { "B in the first", session.semanticDomains().at(1), VKTDocumentIdentifier(first), 3 },
        { "A and B over all", session.aggregatedSemanticDomain(), VKTAggregatedDocumentIdentifier,
          12 },
        { "A and B in the second", session.aggregatedSemanticDomain(),
          VKTDocumentIdentifier(second), 5 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const VKTUnitizedContinuumPointer built
            = session.continuaResult()->value(*c.domain, c.document);
        ASSERT_TRUE(built);
        // The walk takes the documents in the session's own order, since describe() is sensitive
        // to order. A key other than the aggregated one or the first document's is taken to be the
        // second's, so a case for a further document needs a change here.
        const QList<VKTDocument *> walked = c.document == VKTAggregatedDocumentIdentifier
            ? documents
            : QList<VKTDocument *> { c.document == VKTDocumentIdentifier(first) ? first : second };
        // The coders are passed in the order in which they were added to the session; index 2 is
        // therefore Cem, who must appear as an observer although he has no links.
        const auto expected
            = VKTUnitizedContinuum::makeWithDocuments(walked, *c.domain, { ann, bob, cem });
        EXPECT_EQ(describe(*built).toStdString(), describe(*expected).toStdString());
        EXPECT_EQ(built->linkIDs().size(), c.links);
        EXPECT_EQ(built->observerData().at(2)->linkIDs().size(), 0); // Cem
    }

    // Read directly: the codes of the gather bound what a domain's filter can find.
    const auto gathered
        = VKTAgreementCodings::gather(*stores.project(), { first, second },
                                      { ann->objectID(), bob->objectID() }, { a->objectID() });
    ASSERT_TRUE(gathered);
    // The same 7 as "A over all": links without a usable range, by other coders or with other
    // codes are not part of the gather.
    EXPECT_EQ(gathered->size(), 7);
    // Ann did use B in the first document, but the gather was asked for A alone, so a domain of B
    // finds nothing in it. An unknown document likewise gives an empty list and no failure.
    EXPECT_TRUE(gathered->codings(first->objectID(), ann->objectID(), *domainOf({ b })).isEmpty());
    EXPECT_TRUE(
        gathered->codings(notInSession->objectID(), ann->objectID(), *domainOf({ a })).isEmpty());
}

// Puts one document per situation into the same project and asks the session, given only a coder,
// which of them remain. No documents or domains are added and no run is released, so the answer
// comes from the coder's codings alone.
TEST_F(AgreementSession, DocumentsRemainWhenACoderCodedASuitableQuotationOfThem)
{
    auto *outsider = VKTUser::insertInManagedObjectContext(stores.project());
    outsider->setName(u"Out"_s);
    outsider->setProject(project);
    VKTUser *ann = coders[0];
    VKTTag *a = tags[0];
    const QString html = u"<html><body><p id=\"1\">%1</p></body></html>"_s.arg(QString(20, u'x'));
    const auto table = tableFor(html);
    // The documents share one text, so the single table serves for the locators of them all; the
    // number tells them apart.
    const auto text = [&](quint64 number) {
        VKTDocument *document = textDocument(html);
        document->setNumberValue(number);
        return document;
    };
    // A rectangle on an image yields no text range, so a coding on it alone does not keep a
    // document.
    const auto rect = VKTImageRectLocator(0, Platform::Rect(0, 0, 5, 5));
    VKTDocument *coded = text(1);
    code(a, quotation(coded, *textLocator(*table, 0, 5)), ann);
    VKTDocument *byOutsider = text(2);
    code(a, quotation(byOutsider, *textLocator(*table, 0, 5)), outsider);
    VKTDocument *unsuitable = text(3);
    code(a, quotation(unsuitable, rect), ann);
    VKTDocument *mixed = text(4);
    code(a, quotation(mixed, rect), ann);
    code(a, quotation(mixed, *textLocator(*table, 2, 5)), ann);
    VKTDocument *uncoded = text(5);
    quotation(uncoded, *textLocator(*table, 0, 5));
    VKTDocument *unsaved = text(6);
    // Saved without a coding and coded only after the save, so the saved state alone would leave
    // its document out.
    VKTQuotation *later = quotation(unsaved, *textLocator(*table, 0, 5));
    VKTDocument *deleted = text(7);
    // The opposite case: coded when saved, then deleted, so the saved state alone would keep its
    // document.
    VKTQuotation *gone = quotation(deleted, *textLocator(*table, 0, 5));
    code(a, gone, ann);
    stores.project()->processPendingChanges();
    save();
    code(a, later, ann);
    stores.project()->deleteObject(gone);
    stores.project()->processPendingChanges();

    VKTAgreementSession session(project, runner);
    session.addUsers({ ann });
    const struct
    {
        const char *name;
        VKTDocument *document;
        bool remains;
    } cases[] = {
        { "coded by the coder", coded, true },
        { "coded by someone else", byOutsider, false },
        { "coded only where no range is", unsuitable, false },
        { "coded with and without a range", mixed, true },
        { "never coded", uncoded, false },
        { "coded since the save", unsaved, true },
        { "its coded quotation deleted since the save", deleted, false },
    };
    // EXPECT and not ASSERT, so one wrong document does not hide the outcome of the others.
    for (const auto &c : cases)
        EXPECT_EQ(session.remainingDocuments().contains(c.document), c.remains) << c.name;
}

namespace {

// Every continuum of the session's result, by domain and document key.
QString describeResult(const VKTAgreementSession &session)
{
    QStringList lines;
    const VKTAgreementSessionContinuaResultPointer &result = session.continuaResult();
    // Without continua the coefficients and documents are left out too, so such a text equals no
    // text of a session with a result.
    if (!result)
        return u"no continua"_s;
    for (const auto &[domain, byDocument] : result->entries()) {
        QStringList keys = byDocument.keys();
        // Sorted so that the text does not depend on the order in which the container hands out
        // its keys.
        keys.sort();
        for (const QString &key : keys)
            lines << u"domain of %1 codes, %2:"_s.arg(domain->orderedTagIDs().size()).arg(key)
                  << describe(*byDocument.value(key));
    }
    // The documents kept and the number remaining are part of the text, so an update that gets the
    // continua right but the document lists wrong still fails.
    QStringList documents;
    for (const VKTDocument *document : session.currentDocuments())
        documents << VKTDocumentIdentifier(document);
    lines << u"documents "_s + documents.join(u',')
          << u"remaining %1"_s.arg(session.remainingDocuments().size());
    if (const auto coefficients = session.coefficientsResult())
        for (const auto &[domain, byDocument] : coefficients->coefficients.entries()) {
            QStringList keys = byDocument.keys();
            keys.sort();
            for (const QString &key : keys) {
                // Beside each value shown, the value computed afresh on the continuum shown.
                const auto fresh = VKTAgreementCoefficient::makeWithType(
                    coefficients->coefficientType, result->value(*domain, key));
                fresh->calculate();
                // Seventeen significant digits identify a double exactly, so equal texts mean
                // equal values. Comparing text also lets two NaN results match, which a comparison
                // of the numbers would not.
                const QString shown = QString::number(byDocument.value(key)->result(), 'g', 17);
                // This has to be an EXPECT: an ASSERT returns without a value and does not compile
                // in a function returning QString.
                EXPECT_EQ(shown, QString::number(fresh->result(), 'g', 17)) << qPrintable(key);
                lines << u"coefficient %1 %2: %3"_s.arg(domain->orderedTagIDs().size())
                             .arg(key, shown);
            }
        }
    return lines.join(u'\n');
}

} // namespace

// Applies changes one after another to a single session, and after each compares what the session
// arrived at by itself with a whole run over the same data. The cases build on each other: their
// changes accumulate and are not undone, so their order matters.
TEST_F(AgreementSession, AnUpdateOfTheTouchedDocumentsBuildsWhatAWholeRunBuilds)
{
    VKTTag *a = tags[0];
    VKTUser *bob = coders[1];
    VKTDocument *first = codedText(1, 20); // A by both on [0, 5), B by Ann on [5, 10)
    VKTDocument *second = codedText(2, 10);
    VKTDocument *third = codedText(3, 10);
    const QString html = u"<html><body><p id=\"1\">%1</p></body></html>"_s.arg(QString(20, u'x'));
    const auto table = tableFor(html);
    // Used by several cases: it starts in the first document on [12, 18), receives the spare
    // coding, is moved to [1, 16) and is then deleted together with its codings. Cases after the
    // deletion must not touch it or the spare link.
    VKTQuotation *late = quotation(first, *textLocator(*table, 12, 6));
    code(tags[1], late, bob);
    VKTTagQuotationLink *spare = code(a, quotation(second, *textLocator(*table, 3, 4)), bob);
    stores.project()->processPendingChanges();
    save();

    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0], bob });
    session.addDocuments({ first, second, third });
    // A is in two domains; the domain over every code is built too.
    session.addSemanticDomains(
        { domainOf({ a }), domainOf({ tags[1] }), domainOf({ a, tags[1] }) });
    runner->release();
    ASSERT_EQ(session.currentDocuments().size(), 3);

    // Looks through the first layer only and returns the coder's first link found there, or null
    // when there is none; the cases use the result unchecked, so the coding must still exist when
    // they run.
    const auto linkOf = [](VKTDocument *document, VKTUser *coder) -> VKTTagQuotationLink * {
        for (VKTQuotation *quotation : document->layers().first()->quotations())
            for (VKTTagQuotationLink *link : quotation->linksFromTags())
                if (link->creatingUser() == coder)
                    return link;
        return nullptr;
    };
    const struct
    {
        const char *name;
        std::function<void()> change;
        bool update; // built by the update of the touched documents, not a whole run
    } cases[] = {
        { "a coding added", [&] { code(a, quotation(third, *textLocator(*table, 6, 3)), bob); },
          true },
        // A new quotation changes its layer's quotations in the same turn.
        { "a passage coded in one turn",
          [&] {
              auto *made = VKTQuotation::insertInManagedObjectContext(stores.project());
              made->setLayer(first->layers().first());
              made->setLocatorObject(textLocator(*table, 16, 4).get());
              code(a, made, coders[0]);
          },
          true },
        { "a coding given another code", [&] { linkOf(first, bob)->setSource(tags[1]); }, true },
        { "a coding given to the other coder", [&] { spare->setCreatingUser(coders[0]); }, true },
        { "a coding moved to another document", [&] { spare->setTarget(late); }, true },
        { "a quotation moved", [&] { late->setLocatorObject(textLocator(*table, 1, 15).get()); },
          true },
        { "a coding deleted", [&] { stores.project()->deleteObject(linkOf(third, bob)); }, true },
        { "a quotation deleted with its codings", [&] { stores.project()->deleteObject(late); },
          true },
        { "two changes before the run delivers",
          [&] {
              // The first change is announced by the processPendingChanges() inside the case, the
              // second by the one in the loop. Both come before the runner is released, so the
              // delivered result has to contain both.
              code(tags[1], quotation(second, *textLocator(*table, 0, 2)), bob);
              stores.project()->processPendingChanges();
              code(a, quotation(third, *textLocator(*table, 8, 2)), coders[0]);
          },
          true },
        // Only the layer joined tells of the move: a whole run.
        { "a quotation moved to another document's layer",
          [&] {
              second->layers().first()->quotations().first()->setLayer(third->layers().first());
          },
          false },
        { "a coding while a whole run is still computing",
          [&] {
              // The whole run is left held when the coding is added, so the result must come from
              // a whole run that includes it, and the waiting coefficients must follow that.
              session.generateContinuaResult();
              session.calculateCoefficientsResult(); // waits for the continua
              code(a, quotation(second, *textLocator(*table, 5, 3)), coders[0]);
          },
          false },
        { "a code merged into another",
          [&] {
              // The codings are given to A before their old code is deleted, so they carry on
              // under A.
              for (VKTTagQuotationLink *link : tags[1]->linksToQuotations())
                  link->setSource(a);
              stores.project()->deleteObject(tags[1]);
          },
          false },
        { "the coders' last codings of a document deleted",
          [&] {
              // By now this layer also holds the quotation moved over from the second document;
              // deleting them all leaves the document without codings, and it drops out of the
              // analysis.
              for (VKTQuotation *quotation : third->layers().first()->quotations())
                  stores.project()->deleteObject(quotation);
          },
          false },
    };
    // The coefficients follow each change; those of continua it left are taken over.
    session.setCoefficientType(VKTAgreementCoefficientTypeKrippendorff_c_alpha_binary);
    session.calculateCoefficientsResult();
    runner->release();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!session.coefficientsResult()) { // dropped by a change that took a document or code
            session.calculateCoefficientsResult();
            runner->release();
        }
        ASSERT_TRUE(session.coefficientsResult());
        const QString before = describeResult(session);
        c.change();
        stores.project()->processPendingChanges();
        // The case did not have to ask for a run: the announced change alone must have led to one,
        // or to one still being held.
        ASSERT_TRUE(runner->holdsRun());
        EXPECT_EQ(runner->names.last().endsWith(u" updateContinuaResult"_s), c.update)
            << qPrintable(runner->names.last());
        runner->release(); // the continua
        runner->release(); // the coefficients
        const QString updated = describeResult(session);
        // Guards against a case that changes nothing visible, for which the comparison with a
        // whole run would prove nothing.
        EXPECT_NE(updated, before);
        // A document that leaves the analysis takes the coefficients with it, as before.
        const bool coefficients = session.coefficientsResult() != nullptr;
        session.generateContinuaResult();
        runner->release();
        // Coefficients are requested again only if the update ended with some; otherwise the
        // second text would have coefficient lines that the first lacks.
        if (coefficients) {
            session.calculateCoefficientsResult();
            runner->release();
        }
        EXPECT_EQ(updated.toStdString(), describeResult(session).toStdString());
    }
    // Three documents at the start, less the one emptied by the last case.
    EXPECT_EQ(session.currentDocuments().size(), 2);
}
