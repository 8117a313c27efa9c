// The project repair steps, each on stores at the model version of the data it runs on: the
// rows a step repairs before and after, what it leaves alone, the result it reports (Success
// exactly when it stored something) and what bad stored values do to it.

#include "Migration/VKTAttributeRepairMigrationActions.h"
#include "Migration/VKTColorRepairMigrationActions.h"
#include "Migration/VKTGroupRepairMigrationActions.h"
#include "Migration/VKTLocatorRepairMigrationActions.h"
#include "Migration/VKTMigrationManager.h"
#include "Migration/VKTNameRepairMigrationActions.h"
#include "Migration/VKTOrderRepairMigrationActions.h"
#include "Migration/VKTRelationRepairMigrationActions.h"
#include "Migration/VKTRepairStepSupport.h"
#include "Migration/VKTUserRepairMigrationActions.h"

#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/NSDate+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTLegacyLocatorCoding.h"
#include "Positions/VKTLegacyPDFLocator.h"
#include "Positions/VKTTextLocator.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Cancels at the first question after \a after updates.
class CancellingMonitor : public VKTProgressMonitor
{
public:
    // The count is the number of updates the run may make before it is cancelled. It belongs to
    // one run, because it is used up and never reset.
    explicit CancellingMonitor(int after)
        : m_after(after)
    { }
    void beginTask(quint64 units) override
    {
        // The base call has to stay in both overrides, since they only count on top of the
        // monitor's own bookkeeping. An end without a begin would take the depth below zero, so a
        // test that expects zero catches a missing end as well as a surplus one.
        ++depth;
        VKTProgressMonitor::beginTask(units);
    }
    void endTask() override
    {
        --depth;
        VKTProgressMonitor::endTask();
    }
    void updateTask(quint64 units) override
    {
        VKTProgressMonitor::updateTask(units);
        // With a start of 2 the first update leaves 1 and the second reaches 0 and cancels. The
        // counter keeps falling after that, so later updates cancel again, which changes nothing
        // for a run that has been cancelled already. The update itself is passed on before the
        // cancel, so its units still count.
        if (--m_after <= 0)
            cancel();
    }
    // Tasks begun and not yet ended. It is public because a test reads it after the run, when zero
    // means that the step closed its tasks on the way out.
    int depth = 0;

private:
    // Updates left before the cancel; zero or less means that it has been asked for.
    int m_after;
};

// Stores at the model version of migration number \a number: the version of the data the step
// runs on.
Platform::ObjectModel projectModelAt(quint64 number)
{
    // Version 14 is the answer for a number that has no metadata entry. The loop does not stop at
    // a match, so of several entries with the same number the last one decides.
    quint64 version = 14;
    for (const VKTMigrationMetadata &entry :
         VKTMigrationManager::defaultManager().migrationMetadatas())
        if (entry.migrationNumber() == number)
            version = entry.modelVersion();
    // Model versions are identified by text, so the number goes in as plain decimal digits.
    return VKTProjectModel::managedObjectModelWithVersionIdentifier(QString::number(version));
}

// The shared ground of the step tests: open() builds stores at one model version, make() fills the
// project store and run() performs one step on both stores. A test may call open() several times,
// and each call replaces the stores, so object pointers taken before it must not be used after it.
class RepairSteps : public ::testing::Test
{
protected:
    // Takes a migration number, not a model version; projectModelAt() turns one into the other. It
    // has to come first in a test, since make(), run() and the context accessors all go through
    // the stores it creates.
    void open(quint64 number)
    {
        m_stores = std::make_unique<ModelKitTest::ModelStores>(projectModelAt(number));
        project = VKTProject::insertInManagedObjectContext(p());
        project->setName(u"Project"_s);
        // The library context carries the data location. The stop list tests read it back from
        // there to work out where their files belong, so it must be set before any path is asked
        // for.
        VKTModel::setDataURL(m_stores->library(), m_stores->dataURL());
    }
    Platform::ManagedObjectContext *p() const { return m_stores->project(); }
    Platform::ManagedObjectContext *l() const { return m_stores->library(); }
    // Creates an object in the project store and sets plain attributes only; the tests connect
    // objects afterwards with setToOne() and addToMany(). The map is sorted by key, so the values
    // are set in that order and not in the order in which a test writes them. An attribute left
    // out keeps whatever the model gives a new object.
    Platform::ManagedObject *make(const QString &entity, const QVariantMap &values = {})
    {
        Platform::ManagedObject *object = Store::createInContext(*p(), entity);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            object->setValue(it.key(), it.value());
        return object;
    }
    // Performs one step in a fresh action context and returns its result. Without a monitor a
    // plain one is used, so the step runs inside performBlock() in either case. That call is what
    // makes the monitor reachable: no monitor is handed to the step.
    VKTActionResultPtr run(const VKTActionPtr &step, VKTProgressMonitor *monitor = nullptr)
    {
        // The context outlives the call as a member so that undoName() can still ask it what the
        // step set. The next run replaces it, so a test has to read the undo name before it runs
        // another step.
        m_context = std::make_unique<VKTActionContext>();
        VKTActionContext &context = *m_context;
        // The shared pointer is built on an empty owner, so it refers to the context without
        // owning it. The stores stay the owner; an ordinary shared pointer would delete the
        // context a second time when the action context goes.
        context.setLibraryContext(
            std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(), l()));
        context.setProjectContext(
            std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(), p()));
        VKTActionResultPtr result;
        VKTProgressMonitor plain;
        (monitor ? monitor : &plain)->performBlock([&] {
            result = step->performWithContext(context);
        });
        return result;
    }
    // Valid only after a run() in the same test, since there is no action context before that.
    QString undoName() const { return m_context->undoActionName(); }
    // Gives creation dates with a known order: a larger argument means a younger object. Several
    // steps decide by age which object keeps its value.
    QDateTime at(int seconds) const { return base.addSecs(seconds); }

    VKTProject *project = nullptr;
    // A fixed moment in UTC keeps ages and comparisons independent of the clock and the time zone
    // of the machine.
    const QDateTime base = QDateTime(QDate(2012, 3, 1), QTime(9, 0), QTimeZone::utc());

private:
    std::unique_ptr<ModelKitTest::ModelStores> m_stores;
    // Declared after the stores, so at the end of a test it is destroyed before the contexts it
    // points to.
    std::unique_ptr<VKTActionContext> m_context;
};

QString nameOf(const Platform::ManagedObject *object)
{
    const QVariant name = object->value(u"name"_s);
    return name.isNull() ? u"<none>"_s : name.toString();
}

// --- Names ----------------------------------------------------------------------------------

TEST_F(RepairSteps, UniqueNamesKeepTheOldestAndSuffixTheOthersPerKind)
{
    // The rows share one store and their order is their age, oldest first. Blank names are filled
    // before uniqueness is settled: the three spaces become "Code", and as that row is older than
    // the stored "Code", it is the stored one that moves on to "Code (2)".
    open(184);
    const struct
    {
        const char *entity;
        QString stored;
        QString expected;
    } rows[] = {
        { "Tag", u"A"_s, u"A"_s },
        { "Tag", u"A"_s, u"A (3)"_s }, // A (2) is a clean name of a younger code
        { "Tag", u"A (2)"_s, u"A (2)"_s },
        { "Tag", u"   "_s, u"Code"_s },
        { "Tag", u"Code"_s, u"Code (2)"_s },
        { "Tag", u"code"_s, u"code"_s }, // case counts
        { "Memo", u"A"_s, u"A"_s }, // uniqueness is per kind
        { "Document", u"Interview"_s, u"Interview"_s },
        { "Document", u"Interview"_s, u"Interview"_s }, // documents are never made unique
        { "Quotation", u" "_s, u"Quotation"_s },
    };
    QList<Platform::ManagedObject *> objects;
    // One second per object, with no ties, so it is always settled which of two equal names is the
    // older.
    int age = 0;
    for (const auto &row : rows)
        objects.append(make(QString::fromLatin1(row.entity),
                            { { u"name"_s, row.stored }, { u"creationDate"_s, at(age++) } }));
    // The optional texts of a relation follow another rule than names. A blank short name becomes
    // missing and gets no default text, and a symbolic name with content stays as it is.
    auto *relation = make(u"Relation"_s,
                          { { u"relationType"_s, 1 },
                            { u"name"_s, u"is"_s },
                            { u"shortName"_s, u"  "_s },
                            { u"symbolicName"_s, u"<"_s },
                            { u"creationDate"_s, at(age++) } });
    EXPECT_TRUE(run(std::make_shared<VKTUniqueNamesMigrationAction>())->isSuccess());
    // The index is added to the message because the rows have no names of their own.
    for (qsizetype i = 0; i < objects.size(); ++i)
        EXPECT_EQ(nameOf(objects.at(i)), std::data(rows)[i].expected) << i;
    EXPECT_TRUE(relation->value(u"shortName"_s).isNull());
    EXPECT_EQ(relation->value(u"symbolicName"_s).toString(), u"<"_s);

    // A second run finds nothing; nor does a project without entities.
    EXPECT_TRUE(run(std::make_shared<VKTUniqueNamesMigrationAction>())->isUnchanged());
}

// The text cleared here is the one the unique names step gives to a quotation with a blank name.
// The comparison respects case, so "quotation" counts as a name somebody chose and stays. The
// cleared name becomes missing, not empty.
TEST_F(RepairSteps, FixQuotationNamesClearsOnlyTheExactPlaceholder)
{
    open(432);
    // Without any quotation there is nothing to store, so the step has to say Unchanged and not
    // Success.
    EXPECT_TRUE(run(std::make_shared<VKTFixQuotationNamesMigrationAction>())->isUnchanged());
    auto *placeholder = make(u"Quotation"_s, { { u"name"_s, u"Quotation"_s } });
    auto *lower = make(u"Quotation"_s, { { u"name"_s, u"quotation"_s } });
    auto *named = make(u"Quotation"_s, { { u"name"_s, u"Sleep"_s } });
    EXPECT_TRUE(run(std::make_shared<VKTFixQuotationNamesMigrationAction>())->isSuccess());
    EXPECT_TRUE(placeholder->value(u"name"_s).isNull());
    EXPECT_EQ(nameOf(lower), u"quotation"_s);
    EXPECT_EQ(nameOf(named), u"Sleep"_s);
}

// --- Users and comments ---------------------------------------------------------------------

TEST_F(RepairSteps, UserNamesAreTrimmedAndTheSuperUserNamed)
{
    // Only the ends are trimmed: the tab between the two parts of the first name is inside the
    // text and stays. A name with nothing left after trimming is replaced by a numbered one, which
    // must not collide with the "User 3" already stored.
    open(95);
    EXPECT_TRUE(run(std::make_shared<VKTTrimUserNameMigrationAction>())->isUnchanged());
    // This step names the undo action even when it changes nothing. The supports relation step
    // behaves differently and leaves the name empty in that case.
    EXPECT_EQ(undoName(), u"Migrate Project"_s);
    auto *spaced = make(u"User"_s, { { u"name"_s, u" Ann\tLee \n"_s } });
    auto *blank = make(u"User"_s, { { u"name"_s, u"   "_s } });
    make(u"User"_s, { { u"name"_s, u"User 3"_s } });
    EXPECT_TRUE(run(std::make_shared<VKTTrimUserNameMigrationAction>())->isSuccess());
    EXPECT_EQ(nameOf(spaced), u"Ann\tLee"_s);
    EXPECT_EQ(nameOf(blank), u"User 4"_s);

    // From here on the user objects above belong to stores that are gone.
    open(421);
    EXPECT_TRUE(run(std::make_shared<VKTChangeSuperUserNameMigrationAction>())->isUnchanged());
    // The super user is recognised by its fixed UUID, so any old name will do here. The other user
    // has no such UUID and shows that the step does not rename at large.
    auto *super = make(
        u"User"_s,
        { { u"name"_s, u"Old Name"_s }, { u"uuidData"_s, VKTUser::superUserUUID().toRfc4122() } });
    auto *other = make(u"User"_s, { { u"name"_s, u"Bob"_s } });
    EXPECT_TRUE(run(std::make_shared<VKTChangeSuperUserNameMigrationAction>())->isSuccess());
    EXPECT_EQ(nameOf(super), u"Tavrel"_s);
    EXPECT_EQ(nameOf(other), u"Bob"_s);
    EXPECT_TRUE(run(std::make_shared<VKTChangeSuperUserNameMigrationAction>())->isUnchanged());
}

// A comment is meant to have one owner. When a user and a code both hold it, the code wins and the
// link to the user is cut. A comment with a single owner is left alone whichever kind that owner
// is, so the step must look at both links before it cuts one.
TEST_F(RepairSteps, ACommentOfAUserAndAnotherOwnerLosesTheUser)
{
    open(95);
    auto *user = make(u"User"_s, { { u"name"_s, u"Ann"_s } });
    auto *code = make(u"Tag"_s, { { u"name"_s, u"Stress"_s } });
    auto *both = make(u"Comment"_s);
    both->setToOne(u"user"_s, user);
    both->setToOne(u"tag"_s, code);
    auto *userOnly = make(u"Comment"_s);
    userOnly->setToOne(u"user"_s, user);
    auto *codeOnly = make(u"Comment"_s);
    codeOnly->setToOne(u"tag"_s, code);
    EXPECT_TRUE(run(std::make_shared<VKTCommentUserMigrationAction>())->isSuccess());
    EXPECT_EQ(both->toOne(u"user"_s), nullptr);
    EXPECT_EQ(both->toOne(u"tag"_s), code);
    EXPECT_EQ(userOnly->toOne(u"user"_s), user);
    EXPECT_EQ(codeOnly->toOne(u"tag"_s), code);
    EXPECT_TRUE(run(std::make_shared<VKTCommentUserMigrationAction>())->isUnchanged());
}

// --- Dates, identifiers, optional texts -----------------------------------------------------

TEST_F(RepairSteps, EpochDatesBecomeTheNoDatePlaceholderAndOnlyChangesCount)
{
    // The match is on the exact moment: a date one day later is real data and stays. Objects of
    // four kinds are used, among them a link, a group and a list entry, because the step has to
    // reach more than codes.
    open(467);
    // The two moments must differ for the last check to hold. A date that has been moved to the
    // placeholder no longer equals the one searched for, which is why a second run finds nothing.
    const QDateTime epoch = VKTAdditions::vkt_validDate();
    const QDateTime nil = VKTAdditions::vkt_nilDate();
    auto *code = make(
        u"Tag"_s, { { u"creationDate"_s, epoch }, { u"modificationDate"_s, epoch.addDays(1) } });
    auto *link = make(u"TagTagLink"_s, { { u"modificationDate"_s, epoch } });
    auto *group
        = make(u"EntityGroup"_s, { { u"itemEntityType"_s, 8 }, { u"creationDate"_s, epoch } });
    auto *entry = make(u"SynchroListEntry"_s, { { u"creationDate"_s, epoch } });
    EXPECT_TRUE(run(std::make_shared<VKTRepairDefaultDatesMigrationAction>())->isSuccess());
    EXPECT_EQ(code->value(u"creationDate"_s).toDateTime(), nil);
    EXPECT_EQ(code->value(u"modificationDate"_s).toDateTime(), epoch.addDays(1));
    EXPECT_TRUE(link->value(u"creationDate"_s).isNull()); // a missing date stays missing
    EXPECT_EQ(link->value(u"modificationDate"_s).toDateTime(), nil);
    EXPECT_EQ(group->value(u"creationDate"_s).toDateTime(), nil);
    EXPECT_EQ(entry->value(u"creationDate"_s).toDateTime(), nil);
    // Dates already at the placeholder are not stored again: nothing to report.
    EXPECT_TRUE(run(std::make_shared<VKTRepairDefaultDatesMigrationAction>())->isUnchanged());
}

// The first holder of a UUID met in the walk keeps it and later holders get a new one. The walk
// follows the entity order of the model, so it is the document and not the code that keeps the
// shared value. Values that are no UUID at all, here a missing one and one of five bytes, are
// replaced in the same way.
TEST_F(RepairSteps, MissingZeroAndRepeatedUUIDsGetFreshOnes)
{
    open(283);
    const QByteArray shared = QUuid::createUuid().toRfc4122();
    const struct
    {
        const char *entity;
        QByteArray stored;
        // True when the stored bytes must survive the step, false when they must be replaced.
        bool keeps;
    } rows[] = {
        { "Document", shared, true }, // Document comes before Tag in the model
        { "Tag", shared, false },
        { "Tag", QByteArray(16, '\0'), false },
        { "Tag", QByteArray(), false },
        { "Tag", QByteArray("short"), false },
        { "Memo", QUuid::createUuid().toRfc4122(), true },
    };
    QList<Platform::ManagedObject *> objects;
    for (const auto &row : rows) {
        objects.append(make(QString::fromLatin1(row.entity)));
        // A null byte array is stored as a missing value, not as empty data, so that the row tests
        // an absent UUID.
        objects.last()->setValue(u"uuidData"_s,
                                 row.stored.isNull() ? QVariant() : QVariant(row.stored));
    }
    // The project has a valid UUID that no row shares, so it plays no part in which row keeps
    // what.
    project->setValue(u"uuidData"_s, QUuid::createUuid().toRfc4122());
    EXPECT_TRUE(run(std::make_shared<VKTFixInvalidUUIDsAction>())->isSuccess());
    EXPECT_EQ(undoName(), u"Migrate Project"_s);
    // Collects the UUIDs after the run. A repair that gave two rows the same new value would pass
    // the checks before it and fail on this set.
    QSet<QByteArray> seen;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QByteArray now = objects.at(i)->dataValue(u"uuidData"_s);
        // One comparison covers both directions: a row that keeps its value must have equal bytes,
        // and a repaired row must have different ones.
        EXPECT_EQ(now == std::data(rows)[i].stored, std::data(rows)[i].keeps) << i;
        // The conversion gives a null UUID for data that is too short, so this also catches a
        // value of the wrong length.
        EXPECT_FALSE(QUuid::fromRfc4122(now).isNull()) << i;
        EXPECT_FALSE(seen.contains(now)) << i;
        seen.insert(now);
    }
    EXPECT_TRUE(run(std::make_shared<VKTFixInvalidUUIDsAction>())->isUnchanged());
    // The undo name is set on the second run too, although that run had nothing to store.
    EXPECT_EQ(undoName(), u"Migrate Project"_s);
}

// Two references can be wrong at once: the project's link to its record in the library, and the
// project UUID noted in that record. The record passed to the step settles the first. The password
// settles the second: without one the record takes the project's UUID, with one the project takes
// the UUID from the record.
TEST_F(RepairSteps, TheProjectAndItsRecordAgreeOnTheirUUIDs)
{
    const struct
    {
        const char *name;
        bool password;
        // Says which side gives way: true when the project changes its UUID, false when the record
        // does.
        bool projectTakesRecorded;
    } rows[] = { { "without password", false, false }, { "with password", true, true } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        open(432);
        // The two UUIDs differ from the start, so each row begins in disagreement and the step has
        // to choose one.
        const QUuid projectUUID = QUuid::createUuid(), recorded = QUuid::createUuid();
        auto *proxy = VKTProjectProxy::insertInManagedObjectContext(l());
        const QUuid proxyUUID = QUuid::createUuid();
        proxy->setValue(u"uuidData"_s, proxyUUID.toRfc4122());
        proxy->setValue(u"projectUUIDData"_s, recorded.toRfc4122());
        // The hash depends on the project's UUID as well as on the password. A stored hash equal
        // to that of the project's UUID with an empty password marks a project without password;
        // any other bytes count as a password.
        proxy->setValue(u"passwordHash"_s,
                        row.password ? QByteArray("not the empty password's hash")
                                     : VKTProjectProxy::projectPasswordHashForProjectUUID(
                                         projectUUID, QString()));
        project->setValue(u"uuidData"_s, projectUUID.toRfc4122());
        // A random reference that fits no record, so that the link to the record needs a reset in
        // both rows.
        project->setValue(u"projectProxyUUIDData"_s, QUuid::createUuid().toRfc4122());
        // Has to exist before the step runs, since the warnings are read from it afterwards.
        Platform::CapturingDiagnosticsSink sink;
        EXPECT_TRUE(run(std::make_shared<VKTFixProjectProxyUUIDAction>(proxyUUID))->isSuccess());
        EXPECT_EQ(project->projectProxyUUID(), proxyUUID);
        // After the run both sides must hold this one UUID. Checking only that they are equal
        // would not show which side gave way.
        const QUuid agreed = row.projectTakesRecorded ? recorded : projectUUID;
        EXPECT_EQ(VKTModelObject::UUIDFromData(project->dataValue(u"uuidData"_s)), agreed);
        EXPECT_EQ(proxy->projectUUID(), agreed);
        int warnings = 0;
        for (const auto &line : sink.lines())
            warnings += line.level == Platform::LogLevel::Warning
                && line.message.startsWith(u"Reset reference"_s);
        // One warning for each reference that was put right: the link to the record and the
        // project UUID.
        EXPECT_EQ(warnings, 2);
        EXPECT_TRUE(run(std::make_shared<VKTFixProjectProxyUUIDAction>(proxyUUID))->isUnchanged());
    }

    // A record the library does not hold fails the step (no assertion on stored data).
    open(432);
    // The UUID here is new, so no record can match it. The step has to report a failure, because
    // without the record it has nothing to bring into agreement.
    EXPECT_TRUE(
        run(std::make_shared<VKTFixProjectProxyUUIDAction>(QUuid::createUuid()))->isFailure());
}

// Only a text without any characters becomes missing. The single space stays, whereas the unique
// names step clears a short name made of spaces, so the two steps do not share one idea of an
// empty text.
TEST_F(RepairSteps, EmptyOptionalRelationTextsBecomeNone)
{
    open(485);
    auto *relation = make(u"Relation"_s,
                          { { u"shortName"_s, QString(u""_s) }, { u"symbolicName"_s, u" "_s } });
    EXPECT_TRUE(
        run(std::make_shared<VKTFixOptionalStringAttributesMigrationAction>())->isSuccess());
    EXPECT_TRUE(relation->value(u"shortName"_s).isNull());
    EXPECT_EQ(relation->value(u"symbolicName"_s).toString(), u" "_s);
    EXPECT_TRUE(
        run(std::make_shared<VKTFixOptionalStringAttributesMigrationAction>())->isUnchanged());
}

// --- Relations and links --------------------------------------------------------------------

const QByteArray supportsUUID = QUuid(u"BD8B7539-3D5E-4858-A047-56712B397F38"_s).toRfc4122();

// A relation between codes (type 1) holds links between quotations, which belong to a relation of
// type 2 with the same UUID. The step moves the links to that relation and creates it if it is
// missing. The old relation is deleted when nothing else uses it; otherwise it stays under a new
// UUID.
TEST_F(RepairSteps, TheCodeCodeSupportsRelationHandsItsQuotationLinksOn)
{
    const struct
    {
        const char *name;
        bool withCodeLinks;
        bool existingQuotationRelation;
    } rows[] = { { "quotation links only", false, false },
                 { "code and quotation links", true, false },
                 { "quotation relation exists", false, true } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        open(121);
        // Run before any relation exists, to show that the step looks for the one UUID and does
        // not create anything by itself.
        EXPECT_TRUE(run(std::make_shared<VKTRelationRepairMigrationAction>())->isUnchanged());
        // With nothing to do this step returns before it names the undo action.
        EXPECT_TRUE(undoName().isEmpty());
        auto *tagTag
            = make(u"Relation"_s, { { u"uuidData"_s, supportsUUID }, { u"relationType"_s, 1 } });
        Platform::ManagedObject *existing = nullptr;
        // A matching quotation relation that is already stored must be used again. Creating
        // another would leave two relations with the same UUID.
        if (row.existingQuotationRelation)
            existing = make(u"Relation"_s,
                            { { u"uuidData"_s, supportsUUID }, { u"relationType"_s, 2 } });
        QList<Platform::ManagedObject *> quotationLinks
            = { make(u"QuotationQuotationLink"_s), make(u"QuotationQuotationLink"_s) };
        // This is the state to be repaired: links between quotations attached to a relation meant
        // for codes.
        tagTag->addToMany(u"quotationQuotationLinks"_s, quotationLinks);
        Platform::ManagedObject *codeLink = nullptr;
        if (row.withCodeLinks) {
            // A link between codes is what keeps the old relation alive, because this link still
            // needs it.
            codeLink = make(u"TagTagLink"_s);
            tagTag->addToMany(u"tagTagLinks"_s, codeLink);
        }
        const VKTActionResultPtr result = run(std::make_shared<VKTRelationRepairMigrationAction>());
        EXPECT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        const auto relations = Store::findAll(
            *p(), u"Relation"_s, Platform::Predicate::equal(u"uuidData"_s, supportsUUID));
        // One match is enough to show that the UUID is free of its old holder, whether that was
        // deleted or given another UUID. It has to be an assertion, since the next line takes the
        // first element.
        ASSERT_EQ(relations.size(), 1);
        Platform::ManagedObject *quotationRelation = relations.first();
        EXPECT_EQ(quotationRelation->integerValue(u"relationType"_s), 2);
        // An existing relation is checked by identity. A name is expected only for a created one,
        // because the stored one was made without a name and the step does not have to give it
        // any.
        if (existing)
            EXPECT_EQ(quotationRelation, existing);
        else
            EXPECT_EQ(nameOf(quotationRelation), u"supports"_s);
        // The links survive the code-code relation and end on the quotation relation.
        for (Platform::ManagedObject *link : quotationLinks) {
            EXPECT_FALSE(link->isDeleted());
            EXPECT_EQ(link->toOne(u"relation"_s), quotationRelation);
        }
        // Deleted exactly in the rows without links between codes.
        EXPECT_EQ(tagTag->isDeleted(), !row.withCodeLinks);
        if (codeLink) {
            // The old relation gets a fixed new UUID, not a random one, so the same project always
            // ends with the same identifiers.
            EXPECT_EQ(VKTModelObject::UUIDFromData(tagTag->dataValue(u"uuidData"_s)),
                      QUuid(u"D9B6A038-B889-4C2C-A24F-A5A38219163D"_s));
            EXPECT_EQ(codeLink->toOne(u"relation"_s), tagTag);
        }
        EXPECT_TRUE(run(std::make_shared<VKTRelationRepairMigrationAction>())->isUnchanged());
    }
}

TEST_F(RepairSteps, FormalFlagsLegacyIdentifiersAndSelfLinks)
{
    // The flags are decided by UUID. The first relation loses both flags, and the second stays
    // symmetric and loses only the transitive flag. The third was stored with just the symmetric
    // flag and no known UUID, and keeps it.
    open(140);
    auto *both
        = make(u"Relation"_s,
               { { u"uuidData"_s, QUuid(u"0F8F1807-8609-45C7-AC00-DD597E69D533"_s).toRfc4122() },
                 { u"symmetric"_s, true },
                 { u"transitive"_s, true } });
    auto *symmetricOne
        = make(u"Relation"_s,
               { { u"uuidData"_s, QUuid(u"F3F21804-E4C7-49B4-A388-A5D1717AC91D"_s).toRfc4122() },
                 { u"symmetric"_s, true },
                 { u"transitive"_s, true } });
    auto *onlySymmetric = make(u"Relation"_s, { { u"symmetric"_s, true } });
    EXPECT_TRUE(run(std::make_shared<VKTRelationFormalRepairMigrationAction>())->isSuccess());
    EXPECT_FALSE(both->boolValue(u"symmetric"_s));
    EXPECT_FALSE(both->boolValue(u"transitive"_s));
    EXPECT_TRUE(symmetricOne->boolValue(u"symmetric"_s));
    EXPECT_FALSE(symmetricOne->boolValue(u"transitive"_s));
    EXPECT_TRUE(onlySymmetric->boolValue(u"symmetric"_s));
    // A second run reports Success again although the flags are right by then, so the result of
    // this step does not tell whether a flag changed.
    EXPECT_TRUE(run(std::make_shared<VKTRelationFormalRepairMigrationAction>())->isSuccess());

    // A legacy identifier is removed when it reads as a UUID. A short word such as "SUPP" stays,
    // and so does a text in braces that is no UUID, so the look of the text is not enough.
    open(467);
    auto *uuidID
        = make(u"Relation"_s, { { u"legacyID"_s, u"F3F21804-E4C7-49B4-A388-A5D1717AC91D"_s } });
    auto *supp = make(u"Relation"_s, { { u"legacyID"_s, u"SUPP"_s } });
    auto *braced = make(u"Relation"_s, { { u"legacyID"_s, u"{not-a-uuid}"_s } });
    EXPECT_TRUE(
        run(std::make_shared<VKTRemoveUnnecessaryRelationLegacyIDsMigrationAction>())->isSuccess());
    EXPECT_TRUE(uuidID->value(u"legacyID"_s).isNull());
    EXPECT_EQ(supp->stringValue(u"legacyID"_s), u"SUPP"_s);
    EXPECT_EQ(braced->stringValue(u"legacyID"_s), u"{not-a-uuid}"_s);

    open(177);
    auto *a = make(u"Tag"_s), *b = make(u"Tag"_s);
    // The same code at both ends makes this a self-link. The next link shares its source but has
    // another target, so a check that looked at one end only would delete it wrongly.
    auto *self = make(u"TagTagLink"_s);
    self->setToOne(u"source"_s, a);
    self->setToOne(u"target"_s, a);
    auto *between = make(u"TagTagLink"_s);
    between->setToOne(u"source"_s, a);
    between->setToOne(u"target"_s, b);
    auto *loose = make(u"MemoMemoLink"_s); // neither end: not a self-link
    EXPECT_TRUE(run(std::make_shared<VKTDeleteInvalidLinksAction>())->isSuccess());
    EXPECT_TRUE(self->isDeleted());
    EXPECT_FALSE(between->isDeleted());
    EXPECT_FALSE(loose->isDeleted());
    EXPECT_TRUE(run(std::make_shared<VKTDeleteInvalidLinksAction>())->isUnchanged());

    open(560);
    // The new store has no relations yet, so the first run adds the default ones. The second run
    // finds them and must not add them again.
    EXPECT_TRUE(run(std::make_shared<VKTEnsureDefaultRelationsMigrationAction>())->isSuccess());
    EXPECT_TRUE(run(std::make_shared<VKTEnsureDefaultRelationsMigrationAction>())->isUnchanged());
}

// --- Groups, smart codes, query terms -------------------------------------------------------

TEST_F(RepairSteps, GroupsKeepOnlyTheMembersOfTheirKind)
{
    // Three rules meet here. A group of quotations (type 6) is deleted, and a group of codes (type
    // 8) loses members of other kinds. A group with a query term loses its stored members even
    // when they are of the right kind, as the memo in the type 7 group is.
    open(1001);
    EXPECT_TRUE(run(std::make_shared<VKTInvalidGroupMembersMigrationAction>())->isUnchanged());
    auto *document = make(u"Document"_s), *code = make(u"Tag"_s), *memo = make(u"Memo"_s);
    auto *quotationGroup = make(u"EntityGroup"_s, { { u"itemEntityType"_s, 6 } });
    auto *codeGroup = make(u"EntityGroup"_s, { { u"itemEntityType"_s, 8 } });
    codeGroup->addToMany(u"includedTags"_s, code);
    // A document in a group of codes. The step has to take it out of the group only; the document
    // itself must remain.
    codeGroup->addToMany(u"includedDocuments"_s, document);
    auto *smartMemos = make(u"EntityGroup"_s, { { u"itemEntityType"_s, 7 } });
    smartMemos->addToMany(u"includedMemos"_s, memo);
    // The query term is the only thing that sets this group apart from an ordinary group of memos
    // whose member would be kept.
    smartMemos->setToOne(u"queryTerm"_s, make(u"QueryTerm"_s));
    EXPECT_TRUE(run(std::make_shared<VKTInvalidGroupMembersMigrationAction>())->isSuccess());
    EXPECT_TRUE(quotationGroup->isDeleted());
    EXPECT_EQ(codeGroup->toMany(u"includedTags"_s), QList<Platform::ManagedObject *> { code });
    EXPECT_EQ(codeGroup->toManyCount(u"includedDocuments"_s), 0);
    EXPECT_FALSE(document->isDeleted());
    EXPECT_EQ(smartMemos->toManyCount(u"includedMemos"_s), 0);
    EXPECT_TRUE(run(std::make_shared<VKTInvalidGroupMembersMigrationAction>())->isUnchanged());
}

TEST_F(RepairSteps, ASmartCodesCodingsMoveToANewCode)
{
    // A code with a query term must not hold codings of its own. For each such code that has some,
    // the step creates a plain code named after it with " (new)" added, and moves the codings
    // there. The smart code keeps its query term.
    open(485);
    auto *user = make(u"User"_s, { { u"name"_s, u"Ann"_s } });
    project->setToOne(u"currentUser"_s, user);
    project->addToMany(u"users"_s, user);
    auto *smart = make(u"Tag"_s, { { u"name"_s, u"Important"_s } });
    smart->setToOne(u"queryTerm"_s, make(u"QueryTerm"_s));
    // Occupies the name that the first new code would get, so that one has to move on to
    // "Important (new) (2)".
    make(u"Tag"_s, { { u"name"_s, u"Important (new)"_s } })->setToOne(u"project"_s, project);
    auto *calm = make(u"Tag"_s, { { u"name"_s, u"Calm"_s } });
    calm->setToOne(u"queryTerm"_s, make(u"QueryTerm"_s));
    // Has a query term but no codings. It must not lead to a new code, which the count after the
    // run shows.
    auto *emptySmart = make(u"Tag"_s, { { u"name"_s, u"Empty"_s } });
    emptySmart->setToOne(u"queryTerm"_s, make(u"QueryTerm"_s));
    // The codes are stored; the codings a smart code may no longer hold come on top.
    Platform::Error saveError;
    ASSERT_TRUE(p()->save(&saveError)) << saveError.debugDescription().toStdString();
    QList<Platform::ManagedObject *> codings;
    // Three codings of one code, to show that they move together to a single new code and not to
    // one each.
    for (int i = 0; i < 3; ++i) {
        codings.append(make(u"TagQuotationLink"_s));
        codings.last()->setToOne(u"source"_s, smart);
    }
    auto *calmCoding = make(u"TagQuotationLink"_s);
    calmCoding->setToOne(u"source"_s, calm);
    // Counted after the setup, so the difference comes from the step alone: four codes before, six
    // after, one new code each for "Important" and "Calm".
    const qsizetype before = Store::findAll(*p(), u"Tag"_s).size();
    const VKTActionResultPtr result = run(std::make_shared<VKTLinkedSmartTagMigrationAction>());
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(Store::findAll(*p(), u"Tag"_s).size(), before + 2);
    // A free name is taken as it is.
    EXPECT_EQ(nameOf(calmCoding->toOne(u"source"_s)), u"Calm (new)"_s);
    Platform::ManagedObject *moved = codings.first()->toOne(u"source"_s);
    // This has to hold before the name is looked at, since an unmoved coding would still lead to
    // the smart code.
    ASSERT_NE(moved, smart);
    EXPECT_EQ(nameOf(moved), u"Important (new) (2)"_s);
    for (Platform::ManagedObject *coding : codings)
        EXPECT_EQ(coding->toOne(u"source"_s), moved);
    EXPECT_NE(smart->toOne(u"queryTerm"_s), nullptr);
    EXPECT_TRUE(run(std::make_shared<VKTLinkedSmartTagMigrationAction>())->isUnchanged());
}

TEST_F(RepairSteps, SingleOperandTermsGoAndNestedSetOperationsFlatten)
{
    // Two simplifications run in one step. A set operation with one operand is replaced by that
    // operand, and an operation nested in one of the same kind hands its operands to the outer
    // one. Both delete the term that has become needless, so whatever pointed to it has to be
    // connected first.
    open(465);
    const auto term = [&](int operation, const QList<Platform::ManagedObject *> &operands = {}) {
        auto *made = make(u"QueryTerm"_s, { { u"operation"_s, operation } });
        // Inserting at the current count appends, so the operands keep the order in which they are
        // listed. The flattening is later judged by that order.
        for (Platform::ManagedObject *operand : operands)
            made->insertIntoToMany(u"subTerms"_s, operand, made->toManyCount(u"subTerms"_s));
        return made;
    };
    // A smart code defined by a union of one operand.
    auto *operand = term(1);
    auto *code = make(u"Tag"_s);
    // A union (9) with one operand means the same as the operand, so the code is expected to point
    // straight at it afterwards.
    auto *single = term(9, { operand });
    code->setToOne(u"queryTerm"_s, single);
    // intersection(A, intersection(B, C), D) inside a group; a union inside an intersection.
    auto *a = term(1), *b = term(1), *c = term(1), *d = term(1), *u1 = term(1), *u2 = term(1);
    // An intersection (8) that sits inside another intersection, so it can be dissolved without
    // changing the meaning.
    auto *inner = term(8, { b, c });
    // A union with two operands inside an intersection. Neither rule applies: it has more than one
    // operand and its kind differs from that of its parent.
    auto *unionTerm = term(9, { u1, u2 });
    auto *outer = term(8, { a, inner, d, unionTerm });
    make(u"EntityGroup"_s, { { u"itemEntityType"_s, 3 } })->setToOne(u"queryTerm"_s, outer);
    EXPECT_TRUE(
        run(std::make_shared<VKTRemoveUnnecessaryQueryTermsMigrationAction>())->isSuccess());
    EXPECT_EQ(code->toOne(u"queryTerm"_s), operand);
    EXPECT_TRUE(single->isDeleted());
    // The operands of the inner term take its place in the list: a, (b, c), d, union becomes a, b,
    // c, d, union. Adding them at the end would give another order and fail here.
    EXPECT_EQ(outer->toMany(u"subTerms"_s),
              (QList<Platform::ManagedObject *> { a, b, c, d, unionTerm }));
    EXPECT_TRUE(inner->isDeleted());
    EXPECT_FALSE(unionTerm->isDeleted());
    EXPECT_TRUE(
        run(std::make_shared<VKTRemoveUnnecessaryQueryTermsMigrationAction>())->isUnchanged());

    // The values 35 and 36 change places, and any other operation stays. Each term has to be
    // judged by its stored value: turning all 35 into 36 first and then all 36 into 35 would leave
    // both terms at 35. There is no second run here, because exchanging twice restores the old
    // values.
    auto *start = term(35), *end = term(36), *other = term(8);
    EXPECT_TRUE(run(std::make_shared<VKTSwitchOverlapOperatorsAction>())->isSuccess());
    EXPECT_EQ(start->integerValue(u"operation"_s), 36);
    EXPECT_EQ(end->integerValue(u"operation"_s), 35);
    EXPECT_EQ(other->integerValue(u"operation"_s), 8);
}

// --- Locators and media chains --------------------------------------------------------------

TEST_F(RepairSteps, FlippedRectanglesAreNormalised)
{
    // A rectangle with a negative width or height is turned into the same area with positive
    // sizes. The origin moves by the negative amount. The test covers the current form of a
    // position and the older archives, which must stay archives after the repair.
    open(95);
    // Stores the position through the quotation itself, so in the form the current code writes.
    // The archived ones below set the raw attribute instead.
    const auto quotation = [&](const VKTLocator &locator) {
        auto *made = dynamic_cast<VKTQuotation *>(make(u"Quotation"_s));
        made->setLocatorObject(&locator);
        return made;
    };
    // Flipped sideways: x becomes 100 - 40 = 60 and the width 40, while y and the height stay.
    auto *image = quotation(VKTImageRectLocator(0, Platform::Rect(100, 50, -40, 30)));
    // Flipped upwards: y becomes 10 - 5 = 5 and the height 5.
    auto *upward = quotation(VKTImageRectLocator(2, Platform::Rect(10, 10, 5, -5)));
    auto *plain = quotation(VKTImageRectLocator(0, Platform::Rect(1, 2, 3, 4)));
    // The PDF position carries a text part next to its rectangles. The step rebuilds the position
    // to change a rectangle, so the text part could get lost on the way; its count is checked at
    // the end.
    const VKTLegacyPDFLocator::TextLocators texts = { VKTLegacyPDFTextLocator(1, { 4, 9 }) };
    // An old-format PDF position as stores of this model version hold it: a keyed archive.
    auto *pdf = dynamic_cast<VKTQuotation *>(make(u"Quotation"_s));
    pdf->setValue(u"locator"_s,
                  VKTLegacyLocatorCoding::archivedDataWithLocator(VKTLegacyPDFLocator(
                      texts,
                      VKTLegacyPDFLocator::RectLocators {
                          VKTLegacyPDFRectLocator(1, Platform::Rect(0, 0, 10, 10)),
                          VKTLegacyPDFRectLocator(3, Platform::Rect(20, 30, -10, -10)) })));
    // An image rectangle as an older keyed archive: repaired, and kept in that form.
    auto *archivedImage = dynamic_cast<VKTQuotation *>(make(u"Quotation"_s));
    // Here x becomes 5 - 5 = 0 and the width 5. The page index 1 has to survive as well.
    archivedImage->setValue(u"locator"_s,
                            VKTLegacyLocatorCoding::archivedDataWithLocator(
                                VKTImageRectLocator(1, Platform::Rect(5, 5, -5, 10))));
    auto *text = quotation(*VKTTextLocator::locatorWithNaturalRange(VKTNaturalRangeMake(0, 4)));
    // The raw bytes are kept so that the check covers the stored form too, not just the meaning of
    // the position.
    const QByteArray textBefore = text->dataValue(u"locator"_s);
    EXPECT_TRUE(run(std::make_shared<VKTFlippedLocatorMigrationAction>())->isSuccess());
    // Meant for quotations whose position is an image rectangle; the result of the cast is used
    // without a check.
    const auto rectOf = [](VKTQuotation *q) {
        return std::dynamic_pointer_cast<const VKTImageRectLocator>(q->locatorObject())->rect();
    };
    EXPECT_EQ(rectOf(image), Platform::Rect(60, 50, 40, 30));
    EXPECT_EQ(rectOf(upward), Platform::Rect(10, 5, 5, 5));
    EXPECT_EQ(rectOf(plain), Platform::Rect(1, 2, 3, 4));
    // Reading through the archive decoder shows that the step wrote the archive form back and did
    // not switch to the current one.
    const std::shared_ptr<VKTLocator> stored
        = VKTLegacyLocatorCoding::locatorWithArchivedData(pdf->dataValue(u"locator"_s));
    ASSERT_TRUE(stored);
    const auto repaired = std::dynamic_pointer_cast<const VKTLegacyPDFLocator>(stored);
    ASSERT_TRUE(repaired && repaired->rectLocators()) << stored->className().toStdString();
    EXPECT_EQ(repaired->rectLocators()->at(0).rect(), Platform::Rect(0, 0, 10, 10));
    // Both directions are flipped at once: (20, 30) moves by -10 each to (10, 20). The first
    // rectangle of the same position was in order and has to come out with the same numbers.
    EXPECT_EQ(repaired->rectLocators()->at(1).rect(), Platform::Rect(10, 20, 10, 10));
    EXPECT_EQ(repaired->rectLocators()->at(1).pageIndex(), 3u);
    ASSERT_TRUE(repaired->textLocators());
    EXPECT_EQ(repaired->textLocators()->size(), 1u);
    const auto archivedRect = std::dynamic_pointer_cast<const VKTImageRectLocator>(
        std::shared_ptr<VKTLocator>(VKTLegacyLocatorCoding::locatorWithArchivedData(
            archivedImage->dataValue(u"locator"_s))));
    ASSERT_TRUE(archivedRect);
    EXPECT_EQ(archivedRect->rect(), Platform::Rect(0, 5, 5, 10));
    EXPECT_EQ(archivedRect->pageIndex(), 1u);
    EXPECT_EQ(text->dataValue(u"locator"_s), textBefore);
    EXPECT_TRUE(run(std::make_shared<VKTFlippedLocatorMigrationAction>())->isUnchanged());
}

TEST_F(RepairSteps, ATextDocumentsMediaChainCollapsesIntoItsOldest)
{
    // Media form a chain in which each newer one points to its predecessor. For a text document
    // the step keeps the oldest medium, gives it the newest content together with the sub-contents
    // of the whole chain, and deletes the others.
    open(263);
    // Contents and handles are made in the library store, while the media and documents are in the
    // project store.
    const auto content = [&](const QString &type) {
        Platform::ManagedObject *made = Store::createInContext(*l(), u"Content"_s);
        made->setValue(u"type"_s, type);
        return made;
    };
    const auto handle
        = [&](Platform::ManagedObject *main, const QList<Platform::ManagedObject *> &subs) {
              Platform::ManagedObject *made = Store::createInContext(*l(), u"ContentHandle"_s);
              made->setToOne(u"mainContent"_s, main);
              made->addToMany(u"subContents"_s, subs);
              made->setValue(u"originalPath"_s, u"/old/interview.rtfd"_s);
              made->setValue(u"originalSize"_s, 42);
              return dynamic_cast<VKTContentHandle *>(made);
          };
    // The two stores are joined by a UUID value and not by a relationship, so the medium notes the
    // UUID of its handle. The test does not set that UUID, so a new handle has to come with one.
    const auto medium = [&](VKTContentHandle *h, Platform::ManagedObject *predecessor) {
        Platform::ManagedObject *made = make(u"Medium"_s);
        made->setValue(u"contentHandleUUIDData"_s, h->dataValue(u"uuidData"_s));
        made->setToOne(u"predecessor"_s, predecessor);
        return made;
    };
    QList<Platform::ManagedObject *> images;
    for (int i = 0; i < 3; ++i)
        images.append(content(u"public.png"_s));
    auto *html = content(u"com.tavrel.qhtml2"_s);
    // The chain runs from the document to c, then b, then a. The images are spread over the two
    // older handles and the newest has none, so the joined handle has to collect them from the
    // chain.
    auto *a = medium(handle(content(u"public.rtf"_s), { images[0], images[1] }), nullptr);
    auto *b = medium(handle(content(u"public.html"_s), { images[2] }), a);
    auto *c = medium(handle(html, {}), b);
    // Sits on the newest medium, which is going to be deleted. It has to be moved to the oldest
    // first, or it would be lost.
    auto *metadatum = make(u"MediumMetadatum"_s);
    c->addToMany(u"metadata"_s, metadatum);
    auto *document = make(u"Document"_s, { { u"rendererType"_s, u"VKTRendererTypeText"_s } });
    document->setToOne(u"medium"_s, c);
    // A PDF document with older versions is not a text: left alone.
    auto *pdf = make(u"Document"_s, { { u"rendererType"_s, u"VKTRendererTypePDF"_s } });
    auto *pdfOld = medium(handle(content(u"com.adobe.pdf"_s), {}), nullptr);
    // The chain has the same form as the one above, so the renderer type of its document is what
    // makes the step leave it alone.
    auto *pdfCurrent = medium(handle(content(u"com.adobe.pdf"_s), {}), pdfOld);
    pdf->setToOne(u"medium"_s, pdfCurrent);

    EXPECT_TRUE(run(std::make_shared<VKTFixMissingSubContentsAction>())->isSuccess());
    // The document has to be moved to the oldest medium before the one it shows is deleted.
    EXPECT_EQ(document->toOne(u"medium"_s), a);
    EXPECT_TRUE(b->isDeleted());
    EXPECT_TRUE(c->isDeleted());
    // The handle is looked up by the UUID in the medium, so this checks that the medium refers to
    // a handle that is really in the library.
    auto *joined = dynamic_cast<VKTMedium *>(a)->contentHandleInLibraryContext(l());
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->toOne(u"mainContent"_s), html);
    const QList<Platform::ManagedObject *> subs = joined->toMany(u"subContents"_s);
    // Compared as sets, because the order in which the images are collected is no part of the
    // rule.
    EXPECT_EQ(QSet<Platform::ManagedObject *>(subs.cbegin(), subs.cend()),
              QSet<Platform::ManagedObject *>(images.cbegin(), images.cend()));
    EXPECT_EQ(joined->stringValue(u"originalPath"_s), u"/old/interview.rtfd"_s);
    EXPECT_EQ(a->toMany(u"metadata"_s), QList<Platform::ManagedObject *> { metadatum });
    EXPECT_EQ(pdf->toOne(u"medium"_s), pdfCurrent);
    EXPECT_FALSE(pdfOld->isDeleted());

    // The same handle is found again rather than made twice.
    const qsizetype handles = Store::findAll(*l(), u"ContentHandle"_s).size();
    // Called with the values of the joined handle: the same main content, sub-contents, path and
    // size. The function has to search before it creates, and the count before and after shows
    // that it added nothing.
    EXPECT_EQ(VKTFixMissingSubContentsAction::createContentHandle(
                  html, images, u"/old/interview.rtfd"_s, 42, {}, false, false, {}, *l()),
              joined);
    EXPECT_EQ(Store::findAll(*l(), u"ContentHandle"_s).size(), handles);
}

TEST_F(RepairSteps, AMediaChainThatBranchesOrIsSharedIsSkippedWithAWarning)
{
    // A chain whose oldest medium has a second newer version; a current medium that another
    // document shows too (collapsing the chain would delete it under that document).
    for (const bool shared : { false, true }) {
        SCOPED_TRACE(shared ? "shared current medium" : "branching chain");
        // Fresh stores for each case, so the chain of the first does not appear in the second.
        open(263);
        auto *main = Store::createInContext(*l(), u"Content"_s);
        main->setValue(u"type"_s, u"public.html"_s);
        auto *h = Store::createInContext(*l(), u"ContentHandle"_s);
        h->setToOne(u"mainContent"_s, main);
        auto *oldest = make(u"Medium"_s);
        auto *current = make(u"Medium"_s);
        current->setValue(u"contentHandleUUIDData"_s, h->dataValue(u"uuidData"_s));
        // This link alone would make a chain of two that the step could collapse. Each case adds
        // one thing that forbids it.
        current->setToOne(u"predecessor"_s, oldest);
        Platform::ManagedObject *sibling = nullptr;
        if (!shared) {
            sibling = make(u"Medium"_s);
            // A second medium with the same predecessor: the oldest one now belongs to two lines
            // of versions, and neither may claim it.
            sibling->setToOne(u"predecessor"_s, oldest);
        }
        auto *document = make(u"Document"_s, { { u"rendererType"_s, u"VKTRendererTypeText"_s } });
        document->setToOne(u"medium"_s, current);
        Platform::ManagedObject *other = nullptr;
        if (shared) {
            other = make(u"Document"_s, { { u"rendererType"_s, u"VKTRendererTypeText"_s } });
            other->setToOne(u"medium"_s, current);
        }
        Platform::CapturingDiagnosticsSink sink;
        // A skipped chain does not count as a change or as a failure, so the result is Unchanged.
        // The warning checked below is what tells it from a project with nothing to do.
        EXPECT_TRUE(run(std::make_shared<VKTFixMissingSubContentsAction>())->isUnchanged());
        EXPECT_EQ(document->toOne(u"medium"_s), current);
        EXPECT_FALSE(current->isDeleted());
        EXPECT_FALSE(oldest->isDeleted());
        if (sibling) {
            EXPECT_FALSE(sibling->isDeleted());
        }
        if (other) {
            EXPECT_EQ(other->toOne(u"medium"_s), current);
        }
        bool warned = false;
        for (const auto &line : sink.lines())
            warned |= line.level == Platform::LogLevel::Warning;
        EXPECT_TRUE(warned);
    }
}

// --- Numbers and stacking orders ------------------------------------------------------------

TEST_F(RepairSteps, RepeatedNumbersGoToTheYoungerHoldersAboveEveryNumberInUse)
{
    // Numbers are unique among all documents, but for quotations only within their document. The
    // oldest holder keeps the number, and each younger one gets the highest number in use plus
    // one, so gaps are not filled.
    open(177);
    EXPECT_TRUE(run(std::make_shared<VKTUniqueNumbersMigrationAction>())->isUnchanged());
    QList<Platform::ManagedObject *> documents;
    int age = 0;
    for (const int number : { 1, 2, 2, 5 })
        documents.append(
            make(u"Document"_s, { { u"number"_s, number }, { u"creationDate"_s, at(age++) } }));
    // Has no number at all. The step repairs repeated numbers and must not hand out missing ones.
    auto *unnumbered = make(u"Document"_s, { { u"creationDate"_s, at(age++) } });
    // A quotation reaches its document through a layer. Each gets a layer of its own here, so a
    // step that compared numbers within a layer would find no repeats.
    const auto quotationIn = [&](Platform::ManagedObject *document, int number) {
        auto *layer = make(u"Layer"_s);
        layer->setToOne(u"document"_s, document);
        auto *quotation
            = make(u"Quotation"_s, { { u"number"_s, number }, { u"creationDate"_s, at(age++) } });
        quotation->setToOne(u"layer"_s, layer);
        return quotation;
    };
    QList<Platform::ManagedObject *> quotations;
    for (int i = 0; i < 3; ++i)
        quotations.append(quotationIn(documents.at(0), 1));
    // The same number as the three above but in another document, so it is no repeat.
    auto *elsewhere = quotationIn(documents.at(1), 1);
    EXPECT_TRUE(run(std::make_shared<VKTUniqueNumbersMigrationAction>())->isSuccess());
    QList<qint64> numbers;
    for (Platform::ManagedObject *document : documents)
        numbers.append(document->integerValue(u"number"_s));
    // The younger 2 becomes 6, one above the highest stored number 5. The free number 3 is not
    // used, although it would be smaller.
    EXPECT_EQ(numbers, (QList<qint64> { 1, 2, 6, 5 }));
    EXPECT_TRUE(unnumbered->value(u"number"_s).isNull());
    numbers.clear();
    for (Platform::ManagedObject *quotation : quotations)
        numbers.append(quotation->integerValue(u"number"_s));
    // The oldest keeps 1, the next gets 1 + 1 = 2 and the third then 2 + 1 = 3, so the highest
    // number has to be raised after each repair.
    EXPECT_EQ(numbers, (QList<qint64> { 1, 2, 3 }));
    EXPECT_EQ(elsewhere->integerValue(u"number"_s), 1);
    EXPECT_TRUE(run(std::make_shared<VKTUniqueNumbersMigrationAction>())->isUnchanged());

    // A cancel in the quotations phase leaves no task of the step open.
    quotations.append(quotationIn(documents.at(0), 1));
    CancellingMonitor monitor(2);
    EXPECT_TRUE(run(std::make_shared<VKTUniqueNumbersMigrationAction>(), &monitor)->isCancelled());
    // Zero means that each task begun was also ended, although the step left before its work was
    // done.
    EXPECT_EQ(monitor.depth, 0);
}

TEST_F(RepairSteps, StackingOrdersRiseStrictlyAndTheResultSaysWhetherTheyChanged)
{
    const struct
    {
        const char *name;
        QList<int> stored;
        QList<int> expected;
    } rows[] = {
        { "ties and zeros", { 0, 0, 5, 3 }, { 1, 2, 5, 3 } },
        { "equal values", { 1, 1, 2 }, { 1, 2, 3 } },
        { "already rising", { 1, 2, 7 }, { 1, 2, 7 } },
    };
    // The same rows go through two steps that share the rule but start from different model
    // versions.
    for (const bool allKinds : { false, true }) {
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (allKinds ? " every kind" : " add"));
            open(allKinds ? 485 : 421);
            auto *network = make(u"Network"_s);
            QList<Platform::ManagedObject *> nodes;
            // Kinds in the order the network's node sets are gathered, so that ties keep the
            // order of the rows.
            const QStringList kinds
                = { u"DocumentNode"_s, u"MemoNode"_s, u"QuotationNode"_s, u"TagNode"_s };
            const QStringList sets
                = { u"documentNodes"_s, u"memoNodes"_s, u"quotationNodes"_s, u"tagNodes"_s };
            // The nodes go to four kinds in turn. The stacking order applies to the network as a
            // whole, so nodes of different kinds compete for the same values.
            for (qsizetype i = 0; i < row.stored.size(); ++i) {
                nodes.append(make(kinds.at(i % 4), { { u"zIndex"_s, row.stored.at(i) } }));
                network->addToMany(sets.at(i % 4), nodes.last());
            }
            const VKTActionResultPtr result = allKinds
                ? run(std::make_shared<VKTUniqueZIndexMigrationAction>())
                : run(std::make_shared<VKTAddNetworkNodeZIndexMigrationAction>());
            QList<int> now;
            for (Platform::ManagedObject *node : nodes)
                now.append(int(node->integerValue(u"zIndex"_s)));
            // Walks the nodes from low to high and lifts a value only if it is not above the one
            // before, starting at 1. The stored 0, 0, 3, 5 become 1, 2, 3, 5. In 1, 1, 2 the
            // second 1 becomes 2, which pushes the stored 2 up to 3. A gap, as before 7, is kept.
            EXPECT_EQ(now, row.expected);
            // Success is expected only if some value differs from before; a step that always
            // reported Success would fail on the rising row.
            EXPECT_EQ(result->isSuccess(), row.stored != row.expected);
            EXPECT_EQ(result->isUnchanged(), row.stored == row.expected);
            EXPECT_EQ(undoName(), u"Migrate Project"_s);
        }
    }
}

// --- A store without its project object ----------------------------------------------------

TEST_F(RepairSteps, StepsThatNeedTheProjectFailOnAStoreWithoutItAndChangeNothing)
{
    const struct
    {
        const char *name;
        quint64 number;
        // A function that makes the step, so each step is created only when its row is reached.
        std::function<VKTActionPtr()> step;
    } rows[] = {
        { "default relations", 560,
          [] { return std::make_shared<VKTEnsureDefaultRelationsMigrationAction>(); } },
        { "supports relation", 121,
          [] { return std::make_shared<VKTRelationRepairMigrationAction>(); } },
        { "smart code codings", 485,
          [] { return std::make_shared<VKTLinkedSmartTagMigrationAction>(); } },
        { "record reference", 432,
          [] { return std::make_shared<VKTFixProjectProxyUUIDAction>(QUuid::createUuid()); } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        open(row.number);
        // The member still holds the pointer after this, so nothing below may use the project.
        p()->deleteObject(project);
        // Gives the supports relation step something it would change if a project were there. The
        // smart code with a coding below does the same for its step. Without such data an early
        // failure and an idle run would look alike in the counts.
        auto *supports
            = make(u"Relation"_s, { { u"uuidData"_s, supportsUUID }, { u"relationType"_s, 1 } });
        auto *smart = make(u"Tag"_s, { { u"name"_s, u"Smart"_s } });
        smart->setToOne(u"queryTerm"_s, make(u"QueryTerm"_s));
        make(u"TagQuotationLink"_s)->setToOne(u"source"_s, smart);
        // Counted after the setup. A step that created its objects first and looked for the
        // project later would show up as a difference here.
        const qsizetype relations = Store::findAll(*p(), u"Relation"_s).size();
        const qsizetype codes = Store::findAll(*p(), u"Tag"_s).size();
        const VKTActionResultPtr result = run(row.step());
        ASSERT_TRUE(result->isFailure());
        // The code makes sure that the steps fail for the same reason, and not by some other error
        // on the way.
        EXPECT_EQ(result->error().code(), 133);
        EXPECT_FALSE(supports->isDeleted());
        EXPECT_EQ(Store::findAll(*p(), u"Relation"_s).size(), relations);
        EXPECT_EQ(Store::findAll(*p(), u"Tag"_s).size(), codes);
    }
}

// --- Colours and word lists -----------------------------------------------------------------

TEST_F(RepairSteps, PresetColoursAndTheBlackPreset)
{
    // The step fills in presets that are missing and leaves a complete set alone. One preset is
    // deleted before the second run to show that exactly that one comes back.
    open(560);
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(p()));
    EXPECT_TRUE(run(std::make_shared<VKTEnsureDefaultColorsMigrationAction>())->isUnchanged());
    p()->deleteObject(VKTColor::colorForPreset(10, p()));
    // Has to be counted after the deletion, so that the one colour added is visible as a
    // difference.
    const qsizetype before = Store::findAll(*p(), u"Color"_s).size();
    EXPECT_TRUE(run(std::make_shared<VKTEnsureDefaultColorsMigrationAction>())->isSuccess());
    EXPECT_EQ(Store::findAll(*p(), u"Color"_s).size(), before + 1);

    open(548);
    EXPECT_TRUE(
        run(std::make_shared<VKTFixBlackColorFromT7ImportMigrationAction>())->isUnchanged());
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(p()));
    VKTColor *black = VKTColor::colorForPreset(0, p());
    ASSERT_TRUE(black);
    const QVariantMap red = VKTColor::valueDictionaryForPreset(3);
    // Makes the black preset look like preset 3 in its number, its name and its red part. The
    // other values stay those of black, and the step must find the colour in this mixed state and
    // restore all three.
    black->setValue(u"preset"_s, 3);
    black->setValue(u"name"_s, u"Yellow"_s);
    black->setValue(u"foregroundRed"_s, red.value(u"foregroundRed"_s));
    EXPECT_TRUE(run(std::make_shared<VKTFixBlackColorFromT7ImportMigrationAction>())->isSuccess());
    EXPECT_EQ(black->integerValue(u"preset"_s), 0);
    EXPECT_EQ(nameOf(black), u"Black"_s);
    // Compared with the preset table and not with a fixed number, so the test follows the table if
    // it changes.
    EXPECT_EQ(black->value(u"foregroundRed"_s).toInt(),
              VKTColor::valueDictionaryForPreset(0).value(u"foregroundRed"_s).toInt());
    EXPECT_TRUE(
        run(std::make_shared<VKTFixBlackColorFromT7ImportMigrationAction>())->isUnchanged());
}

TEST_F(RepairSteps, TheDefaultWordListsAreAddedWhateverExists)
{
    // The step does not look for lists that are already there, so the second run reports Success
    // as well and adds the same lists again.
    open(526);
    EXPECT_TRUE(run(std::make_shared<VKTDefaultWordListMigrationAction>())->isSuccess());
    EXPECT_TRUE(run(std::make_shared<VKTDefaultWordListMigrationAction>())->isSuccess());
    QStringList names;
    for (Platform::ManagedObject *list : Store::findAll(*p(), u"WordList"_s))
        names.append(nameOf(list));
    // Four lists from each of the two runs, and the first name therefore occurs twice.
    EXPECT_EQ(names.size(), 8);
    EXPECT_EQ(names.count(names.value(0)), 2);
}

// A step's task advances the monitor in thousandths of its units (at least one at a time) and
// reports what is left when it ends, also when the walk stops early: no unit is lost.
TEST(RepairStepTask, AdvancesInThousandthsAndReportsTheRestAtItsEnd)
{
    // Records the sum of the reported units and the number of reports. The two together show that
    // the units are bundled and that none gets lost in the bundling.
    struct Counting : VKTProgressMonitor
    {
        quint64 units = 0;
        int updates = 0;
        void updateTask(quint64 done) override
        {
            units += done;
            ++updates;
            VKTProgressMonitor::updateTask(done);
        }
    };
    const struct
    {
        qsizetype units;
        // How many units the walk really gets through; in the third row it stops before the end.
        int advances;
        // With 2500 units a report covers 2500 / 1000 = 2 units, so a full walk makes 1250
        // reports. After 1999 advances there are 999 full reports and one for the single unit
        // left, 1000 in all. With 10 units the share would be zero, so each unit is reported by
        // itself.
        int updates;
    } rows[] = { { 10, 10, 10 }, { 2500, 2500, 1250 }, { 2500, 1999, 1000 }, { 0, 0, 0 } };
    for (const auto &row : rows) {
        Counting monitor;
        monitor.performBlock([&] {
            // The task finds the monitor by itself because it is made inside performBlock(). It
            // must also end inside the block, since its end reports the remaining units.
            VKTRepairStep::Task task(row.units);
            for (int i = 0; i < row.advances; ++i)
                task.advance();
        });
        // The sum is the number of advances and not the announced total: the task does not make up
        // for units the walk never reached.
        EXPECT_EQ(monitor.units, quint64(row.advances)) << row.units << " " << row.advances;
        EXPECT_EQ(monitor.updates, row.updates) << row.units << " " << row.advances;
    }
}

// Adds the stop list files to the step tests: it writes property lists to the places where the
// application looks for them and reads back the word list that the step makes.
class StopListFile : public RepairSteps
{
protected:
    // The path depends on the project's identifier and on the data location in the library
    // context, so open() has to be called first. Each project has two such files, a persistent one
    // and a working copy.
    QString pathFor(bool workingCopy) const
    {
        const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
        const QUrl data = VKTModel::dataURL(l());
        return (workingCopy ? resources.workingCopyStoplistURLforProjectID(uuid, data)
                            : resources.persistentStoplistURLforProjectID(uuid, data))
            .toLocalFile();
    }
    // An assertion that fails in here leaves this function only and not the test that called it.
    // The file is closed when the function returns, so the step finds its full content.
    void write(bool workingCopy, const QByteArray &bytes)
    {
        const QString path = pathFor(workingCopy);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray plist(const QVariant &root)
    {
        return Platform::PropertyList::toData(root, Platform::PropertyList::Format::XML);
    }
    // The two flags are named after the keys in the file, not after their meaning: the step reads
    // them the other way round. A word that is to be enabled and plain therefore needs false for
    // "enabled" and true for "regex".
    static QVariantMap entry(const QVariant &word, bool enabledKey, bool regexKey,
                             const QVariant &comment = {})
    {
        QVariantMap map
            = { { u"word"_s, word }, { u"enabled"_s, enabledKey }, { u"regex"_s, regexKey } };
        // Without a comment the key is left out of the entry altogether.
        if (!comment.isNull())
            map.insert(u"comment"_s, comment);
        return map;
    }
    // (text, enabled, regular expression) of the "Default" list's words; none without it.
    QList<std::tuple<QString, bool, bool>> defaultWords() const
    {
        // An empty answer can mean that there is no list or that the list has no words, so a test
        // that needs the difference has to look at the result of the step too.
        QList<std::tuple<QString, bool, bool>> words;
        for (Platform::ManagedObject *list : Store::findAll(*p(), u"WordList"_s)) {
            if (nameOf(list) != u"Default"_s)
                continue;
            EXPECT_EQ(list->integerValue(u"type"_s), 1);
            for (Platform::ManagedObject *word : list->toMany(u"words"_s))
                words.append({ word->stringValue(u"text"_s), word->boolValue(u"enabled"_s),
                               word->boolValue(u"regularExpression"_s) });
        }
        // The order of the words in the list is not part of the rule; sorting by text makes the
        // comparison independent of it.
        std::sort(words.begin(), words.end());
        return words;
    }
    // Stays the same through a test, also across several open() calls, so that files and step
    // agree on the project.
    const QUuid uuid = QUuid::createUuid();
};

TEST_F(StopListFile, TheOldFileBecomesTheDefaultListWithItsFlagsSwapped)
{
    open(526);
    // The word "the" is stored as (false, true) and comes out enabled and plain; the digit pattern
    // is stored as (true, false) and comes out disabled and as a regular expression. The repeated
    // word is taken once. The entry of two words and the empty one are left out.
    write(false,
          plist(QVariantList { entry(u"the"_s, false, true, u"article"_s),
                               entry(u"\\d+"_s, true, false), entry(u"the"_s, false, true),
                               entry(u"two words"_s, false, true), entry(u""_s, false, true) }));
    // The working copy has other content, so its word would appear in the result if the step read
    // the wrong file.
    write(true, plist(QVariantList { entry(u"working"_s, false, true) }));
    QFile original(pathFor(false));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Read before the step runs, to be compared with the content afterwards.
    const QByteArray before = original.readAll();
    EXPECT_TRUE(run(std::make_shared<VKTStopListMigrationAction>(uuid, false))->isSuccess());
    EXPECT_EQ(defaultWords(),
              (QList<std::tuple<QString, bool, bool>> { { u"\\d+"_s, false, true },
                                                        { u"the"_s, true, false } }));
    QFile after(pathFor(false));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before); // the file is only read

    open(526);
    write(true, plist(QVariantList { entry(u"working"_s, false, true) }));
    // The second argument chooses the file: true reads the working copy, false the persistent
    // file.
    EXPECT_TRUE(run(std::make_shared<VKTStopListMigrationAction>(uuid, true))->isSuccess());
    EXPECT_EQ(defaultWords(),
              (QList<std::tuple<QString, bool, bool>> { { u"working"_s, true, false } }));
}

TEST_F(StopListFile, BadFilesAreUnchangedAndMakeNoList)
{
    QVariantList many;
    // Many entries but only fifty different words, so the expected list stays small while the step
    // has to get through all entries.
    for (int i = 0; i < 100000; ++i)
        many.append(entry(u"w%1"_s.arg(i % 50), false, true));
    const struct
    {
        const char *name;
        QByteArray bytes;
        // Whether the step makes a list at all. The word count cannot show this, because a list
        // made from unusable entries has no words either.
        bool made;
        qsizetype words;
    } rows[] = {
        { "empty array", plist(QVariantList {}), false, 0 },
        { "not a list", plist(QVariantMap { { u"word"_s, u"x"_s } }), false, 0 },
        { "truncated", plist(QVariantList { entry(u"x"_s, false, true) }).left(60), false, 0 },
        { "binary garbage", QByteArray("bplist00\xff\xff\xff\xff\x00\x01", 14), false, 0 },
        // An entry of the wrong shape is still an entry: the list is made, the word left out.
        { "wrong types", plist(QVariantList { 7, u"x"_s, entry(42, false, true) }), true, 0 },
        { "a hundred thousand entries", plist(many), true, 50 },
        // Past the reader's limit the file is not read at all, however well formed.
        { "larger than the limit",
          plist(QVariantList {
              entry(u"big"_s, false, true,
                    QString(VKTStopListMigrationAction::MaximumStopListFileSize, u'x')) }),
          false, 0 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // New stores for each row; a list made by an earlier row would otherwise be counted again.
        open(526);
        write(false, row.bytes);
        const VKTActionResultPtr result
            = run(std::make_shared<VKTStopListMigrationAction>(uuid, false));
        EXPECT_EQ(result->isSuccess(), row.made);
        EXPECT_EQ(result->isUnchanged(), !row.made);
        EXPECT_EQ(defaultWords().size(), row.words);
    }

    // No file at all, and a symbolic link in its place, are not read.
    open(526);
    // Relies on open() giving a data location without the files of the rows before.
    EXPECT_TRUE(run(std::make_shared<VKTStopListMigrationAction>(uuid, false))->isUnchanged());
    QTemporaryDir outside;
    const QString target = outside.filePath(u"Stoplist.plist"_s);
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The target is a well-formed list with a usable word. If the step followed the link, it
        // would make a list and report Success, so the link itself has to be the reason for the
        // refusal.
        file.write(plist(QVariantList { entry(u"outside"_s, false, true) }));
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pathFor(false)).absolutePath()));
    // The first argument is the existing file and the second is the link to be made, which takes
    // the place of the stop list.
    ASSERT_TRUE(QFile::link(target, pathFor(false)));
    EXPECT_TRUE(run(std::make_shared<VKTStopListMigrationAction>(uuid, false))->isUnchanged());

    // A pipe in the file's place is neither waited on nor read.
    open(526);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pathFor(false)).absolutePath()));
    // Opening a pipe for reading normally waits until somebody opens it for writing, and nobody
    // does here. A step that opened the path without looking at its kind first would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pathFor(false)).constData(), 0600), 0);
    EXPECT_TRUE(run(std::make_shared<VKTStopListMigrationAction>(uuid, false))->isUnchanged());
}

} // namespace
