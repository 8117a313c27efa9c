// A project that holds every kind of stored object, exported as an exchange file and imported
// again: every object comes back under its UUID, with what the format carries; the differences
// the format makes are asserted by name.

#include "ImportFixture.h"

#include "../ProjectExchange/EveryKindProject.h"

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTNode.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "ProjectExchange/VKTExportProjectAction.h"
#include "ProjectImport/VKTImportProjectPrompts.h"

#include <QHash>
#include <QSet>

namespace {

using namespace ImportTest;
namespace Store = Platform::ObjectStoreConvenience;

class ExchangeRoundTrip : public ImportProject
{
protected:
    // The UUIDs of every object of \a entity in \a context.
    static QSet<QUuid> uuidsOf(Platform::ManagedObjectContext &context, const QString &entity)
    {
        QSet<QUuid> uuids;
        for (Platform::ManagedObject *object : Store::findAll(context, entity))
            uuids.insert(VKTModelObject::UUIDFromData(object->dataValue(u"uuidData"_s)));
        return uuids;
    }
};

TEST_F(ExchangeRoundTrip, EveryKindOfObjectComesBackUnderItsUUID)
{
    VKTProject *everyKind = TavrelTest::makeEveryKindProject(stores.project(), stores.library());
    ASSERT_TRUE(everyKind);
    auto *record = VKTProjectProxy::insertInManagedObjectContext(stores.library());
    record->setName(everyKind->name());
    record->setProjectUUID(everyKind->UUID());
    record->resetPassword(u"round trip"_s);
    everyKind->setProjectProxy(record);
    Platform::Error error;
    ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    const QByteArray verifier = record->passwordHash();

    const QString archive = path(u"Every kind.vrqproj"_s);
    ASSERT_TRUE(perform(std::make_shared<VKTExportProjectAction>(
                            QUrl::fromLocalFile(archive), everyKind,
                            VKTExportProjectAction::containerFormatHPRX))
                    ->hasCompleted());

    // The password asked for by its verifier; answered.
    VKTImportProjectPrompts::Hooks hooks;
    int asked = 0;
    hooks.askPassword = [&](const QByteArray &hash, const QUuid &) {
        ++asked;
        return hash == verifier;
    };
    const VKTImportProjectPrompts::Hooks before = VKTImportProjectPrompts::hooks();
    VKTImportProjectPrompts::setHooks(hooks);
    const auto result = import(archive);
    VKTImportProjectPrompts::setHooks(before);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lastAction->projectProxy()->passwordHash(), verifier);

    const auto imported = openImported();
    ASSERT_TRUE(imported);
    // Objects with UUIDs of their own: the same set. (Synchro list entries and words are made
    // afresh; nodes and query terms have no UUID of the format.)
    for (const QString &entity :
         { u"Document"_s, u"Layer"_s, u"Quotation"_s, u"Tag"_s, u"Memo"_s, u"EntityGroup"_s,
           u"Network"_s, u"Comment"_s, u"SynchroList"_s, u"WordList"_s, u"TagTagLink"_s,
           u"QuotationQuotationLink"_s, u"TagQuotationLink"_s, u"MemoTagLink"_s,
           u"MemoQuotationLink"_s, u"MemoMemoLink"_s }) {
        QSet<QUuid> source, copy;
        source = uuidsOf(*stores.project(), entity);
        imported->performAndWait([&] { copy = uuidsOf(*imported, entity); });
        EXPECT_EQ(copy, source) << entity.toStdString();
    }
    // The project, its colours and relations come back among those every new project has
    // (the source store also holds the fixture's own project).
    for (const QString &entity : { u"Project"_s, u"Color"_s, u"Relation"_s }) {
        QSet<QUuid> source, copy;
        source = uuidsOf(*stores.project(), entity);
        imported->performAndWait([&] { copy = uuidsOf(*imported, entity); });
        if (entity == u"Project"_s)
            source = { everyKind->UUID() };
        EXPECT_TRUE(copy.contains(source)) << entity.toStdString();
    }
    // Objects counted: the same number (media carry no UUID in the format).
    for (const QString &entity : { u"Medium"_s, u"QueryTerm"_s, u"SynchroListEntry"_s, u"Word"_s,
                                   u"TagNode"_s, u"DocumentNode"_s, u"MemoNode"_s }) {
        qint64 source = 0, copy = 0;
        source = Store::findAll(*stores.project(), entity).size();
        imported->performAndWait([&] { copy = Store::findAll(*imported, entity).size(); });
        EXPECT_EQ(copy, source) << entity.toStdString();
    }
    // Asymmetries of the format: network node frames are at least 150 × 46.
    imported->performAndWait([&] {
        for (const QString &kind : { u"TagNode"_s, u"DocumentNode"_s, u"MemoNode"_s })
            for (Platform::ManagedObject *node : Store::findAll(*imported, kind)) {
                EXPECT_GE(node->integerValue(u"frameWidth"_s), 150);
                EXPECT_GE(node->integerValue(u"frameHeight"_s), 46);
            }
    });
}

} // namespace
