// The split window's saved state: arbitrary bytes, read as a property list, are restored into
// the split window of a code on three quotations (a project store of its own, no project
// controller), offscreen. Restoring never crashes; a frame is applied only with a positive size
// within the largest coordinate; the restored names are unique, not empty, cleaned and never the
// code's own; every name starts without quotations and the code keeps all of its own; the two
// switches change only for a Boolean value; and the state written afterwards is a property list
// that restores to the same names and switches.

#include "CodingToolsUI/VKTSplitTagWindowController.h"

#include "CodingTools/VKTSplitTagAssignments.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Positions/VKTCodeUnitTextLocator.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A project store in a temporary folder with a code "Trust" on three quotations, saved.
struct SplitStateStore
{
    QTemporaryDir folder;
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> context;
    VKTTag *tag = nullptr;
    QSet<Platform::ObjectID> quotations;

    SplitStateStore()
    {
        coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::Error error;
        if (!folder.isValid()
            || !coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                                folder.filePath(QStringLiteral("Project.sqlite")),
                                                {}, &error))
            std::abort();
        context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(coordinator);
        auto *record = VKTProject::insertInManagedObjectContext(context.get());
        record->setName(QStringLiteral("Fuzz"));
        auto *user = VKTUser::insertInManagedObjectContext(context.get());
        user->setName(QStringLiteral("Fuzzer"));
        record->setCurrentUser(user);
        tag = VKTTag::insertInManagedObjectContext(context.get());
        tag->setName(QStringLiteral("Trust"));
        auto *layer = VKTLayer::insertInManagedObjectContext(context.get());
        for (int i = 0; i < 3; ++i) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
            quotation->setLayer(layer);
            quotation->setNumberValue(quint64(i + 1));
            const VKTCodeUnitTextLocator locator(Platform::Range { i * 10, 5 });
            quotation->setLocatorObject(&locator);
            auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
            coding->setSource(tag);
            coding->setTarget(quotation);
        }
        if (!context->save(&error))
            std::abort();
        for (VKTTagQuotationLink *link : tag->sortedLinksToQuotations())
            quotations.insert(link->target()->objectID());
    }
};

SplitStateStore &splitStateStore()
{
    static int argc = 1;
    static char name[] = "SplitTagWindowStateFuzzer";
    static char *argv[] = { name, nullptr };
    static QApplication *application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)application;
    static SplitStateStore store;
    return store;
}

// Stops the run at the first broken invariant, naming its line.
void checkAt(bool condition, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "invariant broken at line %d\n", line);
    std::abort();
}
#define check(condition) checkAt((condition), __LINE__)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SplitStateStore &store = splitStateStore();
    const QVariant value = Platform::PropertyList::fromData(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (value.typeId() != QMetaType::QVariantMap)
        return 0;
    const QVariantMap state = value.toMap();

    std::unique_ptr<VKTSplitTagWindowController> controller(
        new VKTSplitTagWindowController(store.tag));
    Platform::Window *window = controller->window();
    check(window && controller->tableArea());
    const QRect built = window->geometry();
    const bool exclusiveBefore = controller->isMutuallyExclusive();
    const bool commentsBefore = controller->copiesComments();
    controller->restoreStateWithData(state);

    const QRect frame = window->geometry();
    if (frame != built)
        check(frame.width() > 0 && frame.height() > 0 && frame.width() <= VKTMaximumFrameCoordinate
              && frame.height() <= VKTMaximumFrameCoordinate);
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        VKTResultTypeWithEntityType(VKTEntityTypeTag), store.context.get());
    QSet<QString> seen;
    for (const QString &name : controller->tagNames()) {
        check(!name.isEmpty() && name != store.tag->name() && !seen.contains(name)
              && rule.cleanNameForName(name) == name);
        seen.insert(name);
        check(controller->assignments().quotationsForTagName(name).isEmpty());
    }
    check(controller->assignments().originalQuotations() == store.quotations);
    const auto switched = [&](const char *key, bool before, bool now) {
        const QVariant saved = state.value(QLatin1String(key));
        check(saved.typeId() == QMetaType::Bool ? now == saved.toBool() : now == before);
    };
    switched("MutuallyExclusive", exclusiveBefore, controller->isMutuallyExclusive());
    switched("CopyComments", commentsBefore, controller->copiesComments());

    // The state written now reads back as a property list and restores to the same.
    const std::optional<QVariantMap> written = controller->stateDataForRestoration();
    check(written.has_value());
    const QByteArray bytes
        = Platform::PropertyList::toData(*written, Platform::PropertyList::Format::Binary);
    check(!bytes.isEmpty());
    const QVariant reread = Platform::PropertyList::fromData(bytes);
    check(reread.typeId() == QMetaType::QVariantMap);
    const QStringList names = controller->tagNames();
    const bool exclusive = controller->isMutuallyExclusive();
    const bool comments = controller->copiesComments();
    controller->restoreStateWithData(reread.toMap());
    check(controller->tagNames() == names && controller->isMutuallyExclusive() == exclusive
          && controller->copiesComments() == comments);
    controller->close();
    controller.reset();
    QCoreApplication::processEvents();
    return 0;
}
