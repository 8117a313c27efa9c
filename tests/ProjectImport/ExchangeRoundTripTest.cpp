// A project that holds every kind of stored object (and a linked recording), exported as an
// exchange file and imported again: every object comes back under its UUID, quotations at their
// places and links between the same objects, the recording linked to its file; the differences
// the format makes are asserted by name.

#include "ImportFixture.h"

#include "../ProjectExchange/EveryKindProject.h"

#include "Library/VKTContent+VKTAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Positions/VKTTextLocator.h"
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
    // The recording is linked to a file of a folder of its own.
    const QString linkedFolder = path(u"Linked media"_s);
    ASSERT_TRUE(QDir().mkpath(linkedFolder));
    const QString recording = linkedFolder + u"/recording.m4a"_s;
    {
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'r') + "recording");
    }
    VKTDocument *audio = nullptr;
    for (Platform::ManagedObject *object : Store::findAll(*stores.project(), u"Document"_s))
        if (static_cast<VKTDocument *>(object)->rendererType() == VKTRendererTypeAudio)
            audio = static_cast<VKTDocument *>(object);
    ASSERT_TRUE(audio && audio->medium());
    Platform::Error linkError;
    VKTContent *linkedContent = VKTContentAction::createContentWithURL(
        QUrl::fromLocalFile(recording), u"public.mpeg-4-audio"_s, false, true, stores.library(),
        &linkError);
    ASSERT_TRUE(linkedContent && linkedContent->isLinked())
        << linkError.debugDescription().toStdString();
    audio->medium()->setContentHandle(VKTContentAction::contentHandleForStoredData(
        linkedContent, {}, false, true, QString(), stores.library(), &linkError));
    ASSERT_TRUE(audio->medium()->contentHandle()) << linkError.debugDescription().toStdString();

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
    // The linked media stay linked, in their folder.
    hooks.askLinkedDocuments
        = [] { return VKTImportProjectPrompts::LinkedDocumentsAnswer::ChooseFolder; };
    hooks.chooseLinkedDocumentsFolder = [&](const QString &, const QString &) {
        return std::optional<QUrl>(QUrl::fromLocalFile(linkedFolder));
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
    // The linked recording links to its own file again; nothing else was written beside it.
    EXPECT_EQ(QDir(linkedFolder).entryList(QDir::Files | QDir::Hidden),
              QStringList { u"recording.m4a"_s });
    imported->performAndWait([&] {
        auto *copy = static_cast<VKTDocument *>(Store::findFirstByAttribute(
            *imported, u"Document"_s, u"uuidData"_s, audio->uuidData()));
        ASSERT_TRUE(copy && copy->medium());
        const QUuid handleUUID = copy->medium()->contentHandleUUID();
        stores.library()->performAndWait([&] {
            auto *handle = static_cast<VKTContentHandle *>(Store::findFirstByAttribute(
                *stores.library(), u"ContentHandle"_s, u"uuidData"_s, handleUUID.toRfc4122()));
            ASSERT_TRUE(handle && handle->mainContent());
            EXPECT_TRUE(handle->mainContent()->isLinked());
            EXPECT_EQ(handle->mainContent()->currentURL().toLocalFile(), recording);
        });
    });

    // Each quotation at its place, each link between the same two objects.
    imported->performAndWait([&] {
        for (Platform::ManagedObject *object : Store::findAll(*stores.project(), u"Quotation"_s)) {
            auto *quotation = static_cast<VKTQuotation *>(object);
            auto *copy = static_cast<VKTQuotation *>(Store::findFirstByAttribute(
                *imported, u"Quotation"_s, u"uuidData"_s, quotation->uuidData()));
            ASSERT_TRUE(copy);
            const VKTLocatorPtr before = quotation->locatorObject();
            const VKTLocatorPtr after = copy->locatorObject();
            ASSERT_TRUE(before && after) << quotation->numberValue();
            const QString kind = before->className();
            ASSERT_EQ(after->className(), kind) << quotation->numberValue();
            // Asymmetries of the format: a QHTML2 range comes back with the natural range its
            // text gives; rectangles are written in whole points, times in milliseconds.
            if (kind == u"VKTTextLocator"_s) {
                EXPECT_EQ(static_cast<const VKTTextLocator &>(*after).HTMLRange(),
                          static_cast<const VKTTextLocator &>(*before).HTMLRange());
            } else if (kind != u"VKTPDFRectLocator"_s && kind != u"VKTImageRectLocator"_s
                       && kind != u"VKTTimeLocator"_s) {
                EXPECT_TRUE(after->isEqual(before.get()))
                    << "quotation " << quotation->numberValue() << " (" << kind.toStdString()
                    << ")";
            }
        }
        for (const QString &entity :
             { u"TagTagLink"_s, u"QuotationQuotationLink"_s, u"TagQuotationLink"_s,
               u"MemoTagLink"_s, u"MemoQuotationLink"_s, u"MemoMemoLink"_s }) {
            for (Platform::ManagedObject *object : Store::findAll(*stores.project(), entity)) {
                auto *link = static_cast<VKTLink *>(object);
                auto *copy = static_cast<VKTLink *>(Store::findFirstByAttribute(
                    *imported, entity, u"uuidData"_s, object->dataValue(u"uuidData"_s)));
                ASSERT_TRUE(copy && copy->sourceEntity() && copy->targetEntity())
                    << entity.toStdString();
                EXPECT_EQ(copy->sourceEntity()->UUID(), link->sourceEntity()->UUID())
                    << entity.toStdString();
                EXPECT_EQ(copy->targetEntity()->UUID(), link->targetEntity()->UUID())
                    << entity.toStdString();
            }
        }
    });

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
