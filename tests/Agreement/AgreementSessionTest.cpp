// The agreement session over real stores, with a runner that holds each run until the test lets
// it go (in a private child of the main context, its own progress monitor current): documents
// sorted by number with their offsets, additions whose lengths are still outstanding, colours by
// position, domains and the aggregated domain, saved choices with deleted codes, continua per
// domain and document, and coefficient requests made while continua are pending.

#include "Agreement/VKTAgreementSession.h"
#include "Agreement/VKTAgreementSessionQueueRunner.h"
#include "Agreement/VKTAgreementWindowState.h"

#include "AgreementSessionFixture.h"

#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Positions/VKTTimeLocator.h"

#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using AgreementTest::AgreementSession;
using AgreementTest::HeldRunner;

QStringList namesOf(const QList<VKTDocument *> &documents)
{
    QStringList names;
    for (const VKTDocument *document : documents)
        names.append(QString::number(document->numberValue()));
    return names;
}

} // namespace

TEST_F(AgreementSession, DocumentsAreSortedByNumberWithTheirOffsets)
{
    VKTDocument *five = codedText(5, 20);
    VKTDocument *seven = codedText(7, 30);
    VKTDocument *three = codedText(3, 12);
    VKTAgreementSession session(project, runner);
    EXPECT_TRUE(session.remainingDocuments().isEmpty()); // no coder yet
    EXPECT_EQ(session.remainingDocumentsIgnoringUsers().size(), 3);
    session.addUsers({ coders[0] });
    session.addDocuments({ five });
    session.addDocuments({ seven, three });
    EXPECT_EQ(namesOf(session.currentDocuments()), (QStringList { u"3"_s, u"5"_s, u"7"_s }));
    EXPECT_EQ(session.currentRendererType(), VKTRendererTypeText);
    const auto offsets = session.documentOffsetsByIdentifier();
    EXPECT_EQ(offsets.value(VKTDocumentIdentifier(three)), 0u);
    EXPECT_EQ(offsets.value(VKTDocumentIdentifier(five)), 12u);
    EXPECT_EQ(offsets.value(VKTDocumentIdentifier(seven)), 32u);
    session.removeDocuments({ five });
    EXPECT_EQ(session.documentOffsetsByIdentifier().value(VKTDocumentIdentifier(seven)), 12u);
    EXPECT_TRUE(session.remainingDocuments().contains(five));
    // A document deleted from the project leaves too, and those after it move up.
    stores.project()->deleteObject(three);
    stores.project()->processPendingChanges();
    runner->release();
    EXPECT_EQ(session.currentDocuments(), QList<VKTDocument *> { seven });
    EXPECT_EQ(session.documentOffsetsByIdentifier().value(VKTDocumentIdentifier(seven)), 0u);
    EXPECT_FALSE(session.documentOffsetsByIdentifier().contains(VKTDocumentIdentifier(three)));
}

TEST_F(AgreementSession, AdditionsWhileLengthsAreOutstandingNeverDoubleADocument)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"tone.wav"_s);
    TavrelTest::AudioTrackSpec tone;
    tone.sampleRate = 8000;
    tone.seconds = 0.5;
    ASSERT_EQ(TavrelTest::writeMediaFile(path, {}, { tone }), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    QList<VKTDocument *> recordings;
    for (int i = 0; i < 2; ++i) {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(quint64(10 + i));
        document->setName(u"Recording %1"_s.arg(i));
        document->setRendererType(VKTRendererTypeAudio);
        document->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
        medium->setContentHandle(handleFor(wav, u"com.microsoft.waveform-audio"_s));
        document->setMedium(medium);
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(document);
        auto *q = VKTQuotation::insertInManagedObjectContext(stores.project());
        q->setLayer(layer);
        const VKTTimeLocator locator(Platform::MediaTimeRange(
            Platform::MediaTime::make(0, 1000), Platform::MediaTime::make(100, 1000)));
        q->setLocatorObject(&locator);
        code(tags[0], q, coders[0]);
        recordings.append(document);
    }
    stores.project()->processPendingChanges();
    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0] });
    int finished = 0;
    session.addDocuments({ recordings[0] }, [&](const auto &) { ++finished; });
    EXPECT_TRUE(session.isCalculatingDocumentLengths());
    session.addDocuments({ recordings[0], recordings[1] }, [&](const auto &) { ++finished; });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&]() { return finished == 2; }));
    EXPECT_FALSE(session.isCalculatingDocumentLengths());
    EXPECT_EQ(namesOf(session.currentDocuments()), (QStringList { u"10"_s, u"11"_s }));
    EXPECT_EQ(session.documentOffsetsByIdentifier().value(VKTDocumentIdentifier(recordings[1])),
              500u);
}

// A report reaches those observing when it begins, each while it still observes: an observer
// that removes itself or a later one, or adds one, during the report; a report made from inside
// another, after which the outer one goes on to those still due; the removed ones hear nothing
// afterwards, the added one only the next report.
TEST_F(AgreementSession, AReportReachesThoseObservingWhenItBegins)
{
    VKTAgreementSession session(project, runner);
    QStringList heard;
    quint64 first = 0, second = 0, third = 0, fourth = 0, added = 0;
    bool nested = false;
    first = session.addObserver([&](const QString &keyPath) {
        heard.append(u"first "_s + keyPath);
        if (keyPath == VKTAgreementSessionCurrentUsersKeyPath) {
            session.removeObserver(first);
            session.removeObserver(third);
            added = session.addObserver(
                [&](const QString &path) { heard.append(u"added "_s + path); });
        }
    });
    second = session.addObserver([&](const QString &keyPath) {
        heard.append(u"second "_s + keyPath);
        if (keyPath == VKTAgreementSessionCurrentUsersKeyPath && !nested) {
            nested = true;
            session.addUsers({ coders[1] });
        }
    });
    third
        = session.addObserver([&](const QString &keyPath) { heard.append(u"third "_s + keyPath); });
    fourth = session.addObserver(
        [&](const QString &keyPath) { heard.append(u"fourth "_s + keyPath); });

    session.addUsers({ coders[0] });
    const QString users = VKTAgreementSessionCurrentUsersKeyPath;
    ASSERT_GE(heard.size(), 4);
    EXPECT_EQ(heard.mid(0, 2), (QStringList { u"first "_s + users, u"second "_s + users }));
    EXPECT_EQ(heard.count(u"first "_s + users), 1);
    EXPECT_EQ(heard.filter(u"third "_s).size(), 0) << "removed before the report came to it";
    // Added during the first report: it hears the report made inside it and the later ones,
    // never the one it was added in.
    EXPECT_EQ(heard.count(u"added "_s + users), 1);
    EXPECT_EQ(heard.count(u"second "_s + users), 2);
    EXPECT_LT(heard.indexOf(u"second "_s + users, 2), heard.indexOf(u"added "_s + users));
    EXPECT_EQ(heard.filter(u"added "_s).size(), heard.filter(u"second "_s).size() - 1);
    // The inner report first, then the outer one, which the added observer does not hear.
    EXPECT_EQ(heard.count(u"fourth "_s + users), 2);
    EXPECT_GT(heard.lastIndexOf(u"fourth "_s + users), heard.indexOf(u"added "_s + users));

    heard.clear();
    session.removeObserver(added);
    session.removeObserver(added);
    session.removeUsers({ coders[0] });
    ASSERT_FALSE(heard.isEmpty());
    for (const QString &path : std::as_const(heard))
        EXPECT_TRUE(path.startsWith(u"second "_s) || path.startsWith(u"fourth "_s))
            << path.toStdString();
    session.removeObserver(second);
    session.removeObserver(fourth);
}

TEST_F(AgreementSession, CodersAreColouredByPosition)
{
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    stores.project()->processPendingChanges();
    VKTAgreementSession session(project, runner);
    session.addUsers({ user, coders[0], coders[1] });
    const QColor one = VKTColor::colorForPreset(1, stores.project())->foregroundNSColor();
    const QColor three = VKTColor::colorForPreset(3, stores.project())->foregroundNSColor();
    const QColor five = VKTColor::colorForPreset(5, stores.project())->foregroundNSColor();
    EXPECT_EQ(session.colorForUserID(user->objectID()), one);
    EXPECT_EQ(session.colorForUserID(coders[0]->objectID()), three);
    EXPECT_EQ(session.colorForUserID(coders[1]->objectID()), five);
    session.removeUsers({ user });
    EXPECT_EQ(session.colorForUserID(coders[0]->objectID()), one);
    EXPECT_EQ(session.colorForUserID(coders[1]->objectID()), three);
    EXPECT_EQ(session.colorForUserID(user->objectID()), QColor(Qt::black));
}

TEST_F(AgreementSession, DomainsAggregateAndSavedChoicesComeBack)
{
    VKTDocument *text = codedText(1, 20);
    save();
    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0], coders[1] });
    session.addDocuments({ text });
    session.addSemanticDomains({ domainOf({ tags[0] }), domainOf({ tags[1] }),
                                 domainOf({ tags[0] }), VKTSemanticDomain::make(),
                                 VKTSemanticDomain::make() });
    ASSERT_EQ(session.semanticDomains().size(), 3);
    ASSERT_TRUE(session.aggregatedSemanticDomain());
    EXPECT_TRUE(session.aggregatedSemanticDomain()->isAggregated());
    EXPECT_EQ(session.aggregatedSemanticDomain()->count(), 2u);
    EXPECT_TRUE(session.remainingTags().isEmpty());
    const QVariantMap state = *session.stateDataForRestoration();
    EXPECT_EQ(state.value(u"UserIDs"_s).toList().size(), 2);
    EXPECT_EQ(state.value(u"DocumentIDs"_s).toList().size(), 1);

    // A deleted code: its domain comes back empty, and only one empty domain.
    stores.project()->deleteObject(tags[1]);
    stores.project()->processPendingChanges();
    VKTAgreementSession restored(project, runner);
    QVariantMap withBadEntries = state;
    withBadEntries.insert(u"UserIDs"_s,
                          QVariantList { u"nonsense"_s, 7,
                                         state.value(u"UserIDs"_s).toList().first(),
                                         state.value(u"UserIDs"_s).toList().last() });
    restored.restoreStateWithData(withBadEntries);
    EXPECT_EQ(restored.currentUsers(), (QList<VKTUser *> { coders[0], coders[1] }));
    EXPECT_EQ(restored.currentDocuments(), QList<VKTDocument *> { text });
    ASSERT_EQ(restored.semanticDomains().size(), 2);
    EXPECT_EQ(restored.semanticDomains().at(0)->count(), 1u);
    EXPECT_TRUE(restored.semanticDomains().at(1)->isEmpty());
    restored.restoreStateWithData({ { u"UserIDs"_s, 5 }, { u"SemanticDomains"_s, u"x"_s } });
    EXPECT_EQ(restored.currentUsers().size(), 2);
}

TEST_F(AgreementSession, ContinuaPerDomainAndDocumentThenCoefficients)
{
    VKTDocument *first = codedText(1, 20);
    VKTDocument *second = codedText(2, 10);
    save();
    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0], coders[1] });
    session.addDocuments({ first, second });
    session.addSemanticDomains({ domainOf({ tags[0] }) });
    EXPECT_TRUE(session.isContinuaRunPending());
    EXPECT_FALSE(session.isCoefficientCalculationPossible());
    runner->release();
    ASSERT_TRUE(session.continuaResult());
    // One domain plus the aggregated one, each over both documents and over all of them.
    EXPECT_EQ(session.continuaResult()->size(), 2);
    const auto continuum = session.continuaResult()->value(*session.semanticDomains().first(),
                                                           VKTAggregatedDocumentIdentifier);
    ASSERT_TRUE(continuum);
    EXPECT_EQ(continuum->continuumLength(), 30u);
    EXPECT_EQ(continuum->relevantIntersectionsLength(), 10u);
    EXPECT_TRUE(session.continuaResult()->value(*session.aggregatedSemanticDomain(),
                                                VKTDocumentIdentifier(second)));
    EXPECT_EQ(VKTAgreementSession::continuaProgressUnits(2, 1), 2u);
    EXPECT_EQ(VKTAgreementSession::continuaProgressUnits(2, 3), 8u);

    ASSERT_TRUE(session.isCoefficientCalculationPossible());
    session.setCoefficientType(VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_cu_alpha);
    session.calculateCoefficientsResult();
    runner->release();
    ASSERT_TRUE(session.coefficientsResult());
    EXPECT_EQ(session.coefficientsResult()->coefficientType, 4u);
    const auto single = session.coefficientsResult()->coefficients.value(
        *session.semanticDomains().first(), VKTDocumentIdentifier(first));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->type(), VKTAgreementCoefficientTypeKrippendorff_cu_alpha_single);
    const auto multi = session.coefficientsResult()->coefficients.value(
        *session.aggregatedSemanticDomain(), VKTDocumentIdentifier(first));
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->type(), VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi);
}

TEST_F(AgreementSession, CoefficientsRequestedWhileContinuaArePendingWaitForThem)
{
    VKTDocument *text = codedText(1, 20);
    save();
    VKTAgreementSession session(project, runner);
    analyse(session, { text }, { tags[0], tags[1] });
    const auto before = session.continuaResult();

    // The analysis changes: its continua are pending, the old ones must not be used.
    session.removeUsers({ coders[1] });
    session.addUsers({ coders[1] });
    EXPECT_FALSE(session.isCoefficientCalculationPossible());
    session.setCoefficientType(VKTAgreementCoefficientTypeSimplePercentAgreement);
    bool delivered = false;
    session.calculateCoefficientsResult([&]() { delivered = true; });
    EXPECT_FALSE(session.coefficientsResult());
    runner->release(); // the continua, then the waiting coefficient run starts
    EXPECT_NE(session.continuaResult(), before);
    EXPECT_TRUE(runner->holdsRun());
    runner->release();
    EXPECT_TRUE(delivered);
    ASSERT_TRUE(session.coefficientsResult());
    const auto percent = session.coefficientsResult()->coefficients.value(
        *session.semanticDomains().first(), VKTDocumentIdentifier(text));
    ASSERT_TRUE(percent);
    EXPECT_EQ(percent->continuum(),
              session.continuaResult()->value(*session.semanticDomains().first(),
                                              VKTDocumentIdentifier(text)));

    // The continua run of a change is cancelled: the continua shown are older than the
    // analysis, and the request that waited for the run does not fire with a later one.
    const auto shown = session.continuaResult();
    session.removeUsers({ coders[1] });
    session.addUsers({ coders[1] });
    bool waited = false;
    session.calculateCoefficientsResult([&]() { waited = true; });
    session.cancelBackgroundWorker();
    EXPECT_FALSE(runner->holdsRun());
    EXPECT_EQ(session.continuaResult(), shown);
    // A new request builds the continua first and computes on them.
    ASSERT_TRUE(session.isCoefficientCalculationPossible());
    bool fresh = false;
    session.calculateCoefficientsResult([&]() { fresh = true; });
    EXPECT_FALSE(session.isCoefficientCalculationPossible());
    runner->release();
    EXPECT_NE(session.continuaResult(), shown);
    runner->release();
    EXPECT_TRUE(fresh);
    EXPECT_FALSE(waited);
    ASSERT_TRUE(session.coefficientsResult());
    EXPECT_EQ(
        session.coefficientsResult()
            ->coefficients.value(*session.semanticDomains().first(), VKTDocumentIdentifier(text))
            ->continuum(),
        session.continuaResult()->value(*session.semanticDomains().first(),
                                        VKTDocumentIdentifier(text)));
}

TEST_F(AgreementSession, ARunWorksOnCopiesWhenTheModelChangesOnItsWay)
{
    VKTDocument *text = codedText(1, 20);
    save();
    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0], coders[1] });
    session.addDocuments({ text });
    const auto domain = domainOf({ tags[0], tags[1] });
    session.addSemanticDomains({ domain });
    ASSERT_TRUE(runner->holdsRun());
    // A domain code goes while the run is on its way: the change cancels it and starts another,
    // the session's domain loses the code, and the cancelled work, still running on its copies,
    // builds from its own child context without touching the main context's objects.
    stores.project()->deleteObject(tags[1]);
    stores.project()->processPendingChanges();
    EXPECT_EQ(domain->count(), 1u);
    save();
    runner->runCancelledWork();
    runner->release();
    ASSERT_TRUE(session.continuaResult());
    const auto continuum = session.continuaResult()->value(*domain, VKTDocumentIdentifier(text));
    ASSERT_TRUE(continuum);
    EXPECT_EQ(continuum->assignedTagIDs().size(), 1);
}

namespace {

// Changes built by hand: the objects of one notification with their values before it.
VKTAgreementSessionChanges changesOf(QSet<Platform::ManagedObject *> inserted,
                                     QSet<Platform::ManagedObject *> updated,
                                     QSet<Platform::ManagedObject *> deleted,
                                     QHash<const Platform::ManagedObject *, QVariantMap> old = {})
{
    VKTAgreementSessionChanges changes {
        std::move(inserted), std::move(updated), std::move(deleted), {}
    };
    changes.oldValues = [old](const Platform::ManagedObject &object) { return old.value(&object); };
    return changes;
}

} // namespace

TEST_F(AgreementSession, ChangesAreJudgedByHowMuchTheyTouchTheAnalysis)
{
    VKTDocument *text = codedText(1, 20);
    save();
    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0], coders[1] });
    session.addDocuments({ text });
    session.addSemanticDomains({ domainOf({ tags[0] }) });
    runner->release();
    ASSERT_TRUE(session.continuaResult());

    VKTQuotation *quotation = text->layers().first()->quotations().first();
    const QList<VKTTagQuotationLink *> links = tags[0]->linksToQuotations();
    ASSERT_FALSE(links.isEmpty());
    const auto asList = [](const QList<VKTTagQuotationLink *> &list) {
        Platform::ObjectList objects;
        for (VKTTagQuotationLink *link : list)
            objects.append(link);
        return QVariant::fromValue(objects);
    };
    // Codings made now, not yet in any continuum.
    VKTTagQuotationLink *outsider = code(tags[0], quotation, user);
    VKTTagQuotationLink *current = code(tags[0], quotation, coders[1]);
    auto *orphan = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    auto *newcomer = VKTUser::insertInManagedObjectContext(stores.project());
    QList<VKTTagQuotationLink *> withoutOutsider = tags[0]->linksToQuotations();
    withoutOutsider.removeAll(outsider);
    QList<VKTTagQuotationLink *> withoutCurrent = tags[0]->linksToQuotations();
    withoutCurrent.removeAll(current);

    const struct
    {
        const char *name;
        VKTAgreementSessionChanges changes;
        int level;
    } cases[] = {
        { "rename a domain code",
          changesOf({}, { tags[0] }, {}, { { tags[0], { { u"name"_s, u"Old"_s } } } }), 0 },
        { "edit a quotation's comment",
          changesOf({}, { quotation }, {}, { { quotation, { { u"comments"_s, QVariant() } } } }),
          0 },
        { "a coder outside the analysis codes",
          changesOf({ outsider }, { tags[0], quotation }, {},
                    { { tags[0], { { u"linksToQuotations"_s, asList(withoutOutsider) } } } }),
          0 },
        { "a current coder codes",
          changesOf({ current }, { tags[0], quotation }, {},
                    { { tags[0], { { u"linksToQuotations"_s, asList(withoutCurrent) } } } }),
          3 },
        { "a quotation moves",
          changesOf({}, { quotation }, {}, { { quotation, { { u"locator"_s, QByteArray() } } } }),
          2 },
        { "a coding of the continua goes", changesOf({}, {}, { links.first() }), 2 },
        { "a coding without ends or backups goes", changesOf({}, {}, { orphan }), 2 },
        { "a new user", changesOf({ newcomer }, {}, {}), 1 },
        { "a user outside the analysis goes", changesOf({}, {}, { user }), 1 },
        { "a current coder goes", changesOf({}, {}, { coders[0] }), 3 },
        { "nothing of interest", changesOf({}, {}, {}), 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(session.levelForChanges(c.changes), c.level) << c.name;
}

TEST_F(AgreementSession, ModelChangesRefreshTheSessionByThemselves)
{
    VKTDocument *text = codedText(1, 20);
    save();
    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0], coders[1] });
    session.addDocuments({ text });
    session.addSemanticDomains({ domainOf({ tags[0] }) });
    runner->release();
    ASSERT_FALSE(runner->holdsRun());

    // A rename touches nothing.
    tags[0]->setName(u"Renamed"_s);
    stores.project()->processPendingChanges();
    EXPECT_FALSE(runner->holdsRun());
    // A current coder codes: the continua are built again.
    code(tags[0], text->layers().first()->quotations().last(), coders[1]);
    stores.project()->processPendingChanges();
    EXPECT_TRUE(runner->holdsRun());
    runner->release();
    // The same with the code's and the quotation's codings not loaded (as after opening the
    // project): the values before the change cannot tell the new coding, the coding itself does.
    VKTQuotation *first = text->layers().first()->quotations().first();
    save();
    stores.project()->refreshObject(tags[0], false);
    stores.project()->refreshObject(first, false);
    ASSERT_FALSE(runner->holdsRun());
    code(tags[0], first, coders[0]);
    stores.project()->processPendingChanges();
    EXPECT_TRUE(runner->holdsRun());
    runner->release();
    // A current coder goes: the analysis loses the coder.
    stores.project()->deleteObject(coders[0]);
    stores.project()->processPendingChanges();
    EXPECT_EQ(session.currentUsers(), QList<VKTUser *> { coders[1] });
}

// A coding changed in the project while coefficients are shown, or while they are computed: the
// same coefficient is computed again on the new continua. A coder removed in the window still
// drops them until a coefficient is chosen again.
TEST_F(AgreementSession, CoefficientsFollowACodingChange)
{
    VKTDocument *text = codedText(1, 20);
    save();
    VKTAgreementSession session(project, runner);
    analyse(session, { text }, { tags[0], tags[1] }, VKTAgreementCoefficientTypeHolstiIndex);
    ASSERT_TRUE(session.coefficientsResult());
    const auto valueOf = [&] {
        const auto holsti = session.coefficientsResult()->coefficients.value(
            *session.semanticDomains().first(), VKTDocumentIdentifier(text));
        EXPECT_EQ(holsti->continuum(),
                  session.continuaResult()->value(*session.semanticDomains().first(),
                                                  VKTDocumentIdentifier(text)))
            << "computed on the continua shown";
        return holsti->result();
    };
    EXPECT_DOUBLE_EQ(valueOf(), 2.0 / 3.0); // A agreed on [0, 5), B by one coder: 2·5 ÷ (10 + 5)

    // Bob codes B on [5, 10) too: continua, then the coefficient of the same type.
    VKTTagQuotationLink *bob
        = code(tags[1], text->layers().first()->quotations().last(), coders[1]);
    stores.project()->processPendingChanges();
    EXPECT_FALSE(session.coefficientsResult()) << "the old values go at once";
    ASSERT_TRUE(runner->holdsRun());
    runner->release();
    ASSERT_TRUE(runner->holdsRun()) << "the coefficient run follows the continua";
    runner->release();
    ASSERT_TRUE(session.coefficientsResult());
    EXPECT_EQ(session.coefficientsResult()->coefficientType, 2u);
    EXPECT_DOUBLE_EQ(valueOf(), 1.0);

    // A change while the coefficient run is computing: it is computed again after the continua.
    session.calculateCoefficientsResult();
    ASSERT_TRUE(runner->holdsRun());
    stores.project()->deleteObject(bob);
    stores.project()->processPendingChanges();
    runner->release(); // the continua
    ASSERT_TRUE(runner->holdsRun());
    runner->release();
    ASSERT_TRUE(session.coefficientsResult());
    EXPECT_LT(valueOf(), 1.0);

    // The window removes a coder: the values go and stay gone.
    session.removeUsers({ coders[1] });
    runner->release();
    EXPECT_FALSE(runner->holdsRun());
    EXPECT_FALSE(session.coefficientsResult());
}

// A change in the project that leaves the analysis without two coders or without a document,
// at once or while the continua of an earlier change are built, builds the continua again but
// computes no coefficient on them, as none could be chosen.
TEST_F(AgreementSession, CoefficientsAreNotComputedAgainForAnAnalysisThatLostItsCoders)
{
    const struct
    {
        const char *name;
        std::function<void(VKTDocument *)> change;
    } cases[] = {
        { "the only document goes",
          [&](VKTDocument *text) { stores.project()->deleteObject(text); } },
        { "a coder goes while the continua of a coding are built",
          [&](VKTDocument *text) {
              code(tags[1], text->layers().first()->quotations().last(), coders[1]);
              stores.project()->processPendingChanges();
              stores.project()->deleteObject(coders[1]);
          } },
    };
    const QList<VKTDocument *> texts = { codedText(1, 20), codedText(2, 20) };
    save();
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        VKTDocument *text = texts.at(i);
        VKTAgreementSession session(project, runner);
        analyse(session, { text }, { tags[0], tags[1] }, VKTAgreementCoefficientTypeHolstiIndex);
        ASSERT_TRUE(session.coefficientsResult());
        c.change(text);
        stores.project()->processPendingChanges();
        EXPECT_FALSE(session.coefficientsResult());
        runner->release(); // the continua
        EXPECT_FALSE(runner->holdsRun()) << "no coefficient run";
        EXPECT_FALSE(session.coefficientsResult());
        EXPECT_FALSE(session.isCoefficientCalculationPossible());
    }
}

TEST(AgreementSessionState, SavedChoicesAreReadFromThePropertyListAlone)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    const QString upper = first.toString(QUuid::WithoutBraces).toUpper();
    const QVariantMap written
        = VKTAgreementSessionState { { first, second }, { second }, { { first }, {} } }.stateData();
    EXPECT_EQ(written.value(u"UserIDs"_s).toList().first().toString(), upper);
    const struct
    {
        const char *name;
        QVariantMap data;
        VKTAgreementSessionState state;
    } cases[] = {
        { "written", written, { { first, second }, { second }, { { first }, {} } } },
        { "empty", {}, {} },
        { "wrong types",
          { { u"UserIDs"_s, upper },
            { u"DocumentIDs"_s, 7 },
            { u"SemanticDomains"_s, QVariantMap {} } },
          {} },
        { "bad entries and duplicates",
          { { u"UserIDs"_s,
              QVariantList { u""_s, u"nonsense"_s, 3, upper, first.toString(), QVariantList {} } },
            { u"SemanticDomains"_s,
              QVariantList { u"x"_s, QVariantMap {}, QVariantMap { { u"TagIDs"_s, 5 } } } } },
          { { first }, {}, { {}, {} } } },
    };
    for (const auto &c : cases) {
        const VKTAgreementSessionState read = VKTAgreementSessionState::fromStateData(c.data);
        EXPECT_EQ(read.userIDs, c.state.userIDs) << c.name;
        EXPECT_EQ(read.documentIDs, c.state.documentIDs) << c.name;
        EXPECT_EQ(read.domainTagIDs, c.state.domainTagIDs) << c.name;
        EXPECT_TRUE(VKTAgreementSessionState::fromStateData(read.stateData()) == read) << c.name;
    }
}

// The agreement window's saved choices: each part of the wrong type is left at its default.
TEST(AgreementWindowState, EachPartOfTheWrongTypeIsLeftOut)
{
    const QUuid user = QUuid::createUuid();
    const QVariantMap session { { u"UserIDs"_s, QVariantList { user.toString() } } };
    const QVariantMap host { { u"Area"_s, QVariantMap {} } };
    const struct
    {
        const char *name;
        QVariantMap data;
        std::optional<QString> frame;
        QList<QUuid> users;
        std::optional<QVariantMap> host;
    } cases[] = {
        { "all parts",
          { { u"Frame"_s, u"{{1, 2}, {3, 4}}"_s },
            { u"Session"_s, session },
            { u"AreaHost"_s, host } },
          u"{{1, 2}, {3, 4}}"_s,
          { user },
          host },
        { "empty", {}, std::nullopt, {}, std::nullopt },
        { "wrong types",
          { { u"Frame"_s, QVariantList { 1, 2, 3, 4 } },
            { u"Session"_s, u"Ann"_s },
            { u"AreaHost"_s, 5 } },
          std::nullopt,
          {},
          std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const VKTAgreementWindowState read = VKTAgreementWindowState::fromStateData(c.data);
        EXPECT_EQ(read.frame, c.frame);
        EXPECT_EQ(read.session.userIDs, c.users);
        EXPECT_EQ(read.areaHost, c.host);
        EXPECT_TRUE(VKTAgreementWindowState::fromStateData(read.stateData()) == read);
    }
}

TEST_F(AgreementSession, RunsOnARealQueueDeliverOnTheMainThread)
{
    VKTDocument *text = codedText(1, 20);
    Platform::OperationQueue queue(u"Agreement test queue"_s);
    queue.setMaxConcurrentOperationCount(1);
    const auto real = std::make_shared<VKTAgreementSessionQueueRunner>(
        LibraryTest::unowned(stores.project()), queue);
    VKTAgreementSession session(project, real);
    session.addUsers({ coders[0], coders[1] });
    session.addDocuments({ text });
    session.addSemanticDomains({ domainOf({ tags[0] }) });
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&]() { return session.continuaResult() != nullptr; }));
    EXPECT_FALSE(session.isContinuaRunPending());
    EXPECT_FALSE(session.isBackgroundWorkerActive());
    // Two requests at once: only the second one's result is kept.
    int delivered = 0;
    session.setCoefficientType(VKTAgreementCoefficientTypeHolstiIndex);
    session.calculateCoefficientsResult([&]() { delivered += 1; });
    session.calculateCoefficientsResult([&]() { delivered += 10; });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&]() { return delivered != 0; }));
    TavrelTest::processEventsUntil([]() { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(delivered, 10);
    const auto holsti = session.coefficientsResult()->coefficients.value(
        *session.semanticDomains().first(), VKTDocumentIdentifier(text));
    ASSERT_TRUE(holsti);
    EXPECT_DOUBLE_EQ(holsti->result(), 1.0);
}
