// The project's saved state: its windows of the restorable kinds, in registry order, each with
// its own state, and its global filters. Saved state is outside input: values of the wrong kind
// count as absent, unknown types are passed over, and an entry that fails is logged and skipped.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectControllerUI/ProjectControllerUILogging.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "Query/VKTEntityFilter.h"

#include <QPointer>
#include <QUuid>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Ties the name kept in saved state to the class that stands behind it. Saving goes from class to
// name through rowForController, restoring from name to class through rowForType.
struct RestorableRow
{
    // Written under "Type" in each saved entry. Changing one makes entries already saved under the
    // old name unknown, and restoring then passes over them.
    const char *type;
    // Used both for inherits() and as the key into VKTProjectWindowKinds. It cannot be derived
    // from the type: "EntitiesExplorerWindowController" belongs to
    // "VKTEntityExplorerWindowController".
    const char *className;
};

// The rows in the order a controller is tested against them.
constexpr std::array<RestorableRow, 17> restorableRows { {
    { "ProjectWindowController", "VKTProjectWindowControlling" },
    { "EntityBrowserWindowController", "VKTEntityBrowserWindowController" },
    { "EntityGroupBrowserWindowController", "VKTEntityGroupBrowserWindowController" },
    { "QueryEditorWindowController", "VKTQueryEditorWindowController" },
    { "TagQuotationsWindowController", "VKTTagQuotationsWindowController" },
    { "MemoQuotationsWindowController", "VKTMemoQuotationsWindowController" },
    { "TagCooccurrenceTableWindowController", "VKTTagCooccurrenceTableWindowController" },
    { "QueryToolWindowController", "VKTQueryToolWindowController" },
    { "WordFrequenciesWindowController", "VKTWordFrequenciesWindowController" },
    { "WordListsWindowController", "VKTWordListsWindowController" },
    { "TagDocumentTableWindowController", "VKTTagDocumentTableWindowController" },
    { "RedundantCodingsAnalyzerWindowController", "VKTRedundantCodingsAnalyzerWindowController" },
    { "SplitTagWindowController", "VKTSplitTagWindowController" },
    { "EntitiesExplorerWindowController", "VKTEntityExplorerWindowController" },
    { "AgreementWindowController", "VKTAgreementWindowController" },
    { "AutoCodingWindowController", "VKTAutoCodingWindowController" },
    { "ProjectInspectorWindowController", "VKTInspectorWindowController" },
} };

// Returns the first row whose class the controller is or derives from, so if two rows were related
// by inheritance, the derived class would have to stand first. Null means that the controller has
// no row, or is an inspector that is not kept.
const RestorableRow *rowForController(const VKTWindowController *controller)
{
    for (const RestorableRow &row : restorableRows) {
        if (!controller->inherits(row.className))
            continue;
        // Only the project's own inspector comes back.
        if (qstrcmp(row.className, "VKTInspectorWindowController") == 0) {
            // An inspector is told apart by its key, not its class. A key without a result type
            // compares unequal to the expected one, so it is refused as well, and the search ends
            // here instead of trying further rows.
            const VKTProjectWindowKind *kind = VKTProjectWindowKinds::kind(row.className);
            if (!kind || !kind->keyOf
                || kind->keyOf(controller).resultType
                    != std::optional<VKTResultType>(VKTResultTypeWithEntityType(1)))
                return nullptr;
        }
        return &row;
    }
    return nullptr;
}

// Compares the whole name, case included. Null is the normal answer for a type this table does not
// know.
const RestorableRow *rowForType(const QString &type)
{
    for (const RestorableRow &row : restorableRows) {
        if (type == QLatin1StringView(row.type))
            return &row;
    }
    return nullptr;
}

// Gives an empty map both for a controller that is not restorable and for one that reports no
// state, so the entry's "State" is a map in either case.
QVariantMap windowState(const VKTWindowController *controller)
{
    if (const auto *restorable = dynamic_cast<const VKTRestorable *>(controller))
        return restorable->stateDataForRestoration().value_or(QVariantMap());
    return {};
}

// Applies the state before the window is shown, so it does not first appear with its default
// content. If applying throws, showWindow is not reached and the caller's handler takes over. A
// controller that is not restorable is simply shown.
void restoreWindow(VKTWindowController *controller, const QVariantMap &state)
{
    if (auto *restorable = dynamic_cast<VKTRestorable *>(controller))
        restorable->restoreStateWithData(state);
    controller->showWindow(nullptr);
}

} // namespace

// Turns a saved UUID string back into an entity of the project. Null stands for a value of another
// kind, an empty entity name, malformed text, a project without a context, no match, or a found
// object that is not a VKTEntity.
VKTEntity *
VKTProjectWindowKinds::entityForStateValue(VKTWindowedProjectController &projectController,
                                           const QString &entityName, const QVariant &value)
{
    // The type is checked first because QVariant::toString would also turn numbers and byte arrays
    // into text.
    if (value.typeId() != QMetaType::QString || entityName.isEmpty())
        return nullptr;
    // Malformed text does not fail here: it gives the null UUID, which the isNull test below turns
    // away.
    const QUuid uuid = QUuid::fromString(value.toString());
    const std::shared_ptr<VKTManagedObjectContext> context
        = projectController.managedObjectContext();
    if (uuid.isNull() || !context)
        return nullptr;
    Platform::Error error;
    // The search compares bytes, not text: toRfc4122 gives the UUID's 16 bytes, most significant
    // first. The cast at the end refuses an object of another class.
    return dynamic_cast<VKTEntity *>(Platform::ObjectStoreConvenience::findFirstByAttribute(
        *context, entityName, u"uuidData"_s, uuid.toRfc4122(), &error));
}

// Builds a map with "WindowControllers", present even when the list is empty, and "GlobalFilters",
// present only when there are filters. restoreStateWithData reads the same keys, so the two must
// change together.
QVariant VKTWindowedProjectController::stateDataForRestoration() const
{
    QVariantList entries;
    for (VKTWindowController *controller : windowControllers()) {
        // Passed over before the lookup: the wizard has no row and would otherwise trip the
        // assertion below.
        if (controller->inherits("VKTFocusGroupsWizardController"))
            continue;
        const RestorableRow *row = rowForController(controller);
        if (!row) {
            // The assertion's last argument moves on to the next controller, so one window without
            // a row does not cost the others their entries.
            TAVREL_SOFT_ASSERT_MSG(false,
                                   u"Window controller doesn't support restoration: %1"_s.arg(
                                       QString::fromLatin1(controller->metaObject()->className())),
                                   continue);
        }
        const VKTProjectWindowKind *kind = VKTProjectWindowKinds::kind(row->className);
        // A kind that is not available here is not written: nothing could bring it back.
        if (!kind)
            continue;
        // The kind's own keys go in first. Insertion replaces an existing key, so "Type" and
        // "State" hold the values set here even if writeKeys used those names.
        QVariantMap entry = kind->writeKeys ? kind->writeKeys(controller) : QVariantMap();
        entry.insert(u"Type"_s, QString::fromLatin1(row->type));
        entry.insert(u"State"_s, windowState(controller));
        entries.append(entry);
    }
    QVariantMap data { { u"WindowControllers"_s, entries } };
    // Without filters the key is left out. Restoring such a state returns before setGlobalFilters
    // and leaves the filters of the moment as they are.
    if (!globalFilters().isEmpty()) {
        QVariantList filters;
        for (const VKTEntityFilterPointer &filter : globalFilters())
            filters.append(filter->stateDataForRestoration());
        data.insert(u"GlobalFilters"_s, filters);
    }
    return data;
}

// Restores the windows in saved order, then the filters. Each window entry has its own try block,
// so a failure costs that window only, and the filters are still reached.
void VKTWindowedProjectController::restoreStateWithData(const QVariant &data)
{
    if (data.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap state = data.toMap();
    const QVariant windows = state.value(u"WindowControllers"_s);
    // A missing or wrong list becomes an empty one instead of ending the method, because the
    // filters below do not depend on it.
    const QVariantList entries
        = windows.typeId() == QMetaType::QVariantList ? windows.toList() : QVariantList();
    // Pairs saved project windows with those already open, by position. With one open and two
    // saved, the first entry (0 < 1) reuses the open window and the second (1 < 1 fails) makes a
    // new one.
    qsizetype projectWindowIndex = 0;
    for (const QVariant &value : entries) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = value.toMap();
        const QVariant type = entry.value(u"Type"_s);
        const RestorableRow *row
            = type.typeId() == QMetaType::QString ? rowForType(type.toString()) : nullptr;
        const VKTProjectWindowKind *kind
            = row ? VKTProjectWindowKinds::kind(row->className) : nullptr;
        // Covers both an unknown type and a known one whose kind is not available here.
        if (!kind)
            continue;
        const QVariant entryState = entry.value(u"State"_s);
        // An entry without usable state still gets its window, restored from an empty map.
        const QVariantMap windowData
            = entryState.typeId() == QMetaType::QVariantMap ? entryState.toMap() : QVariantMap();
        // The window made for this entry (not a project window): one whose restoration fails
        // is taken out again, so no half-made window stays registered and is saved next time.
        QPointer<VKTWindowController> made;
        try {
            VKTWindowController *controller = nullptr;
            if (qstrcmp(row->type, "ProjectWindowController") == 0) {
                // Asked anew for each entry, since an earlier entry may have added a project
                // window.
                const QList<VKTProjectWindowControlling *> existing = projectWindowControllers();
                controller = projectWindowIndex < existing.size() ? existing.at(projectWindowIndex)
                                                                  : createProjectWindowController();
                ++projectWindowIndex;
            } else {
                // A kind without readKey needs no key and gets the default one. A kind with
                // readKey may answer with nothing, and then the entry is dropped without a log
                // message.
                const std::optional<VKTWindowKindKey> key
                    = kind->readKey ? kind->readKey(*this, entry) : VKTWindowKindKey {};
                if (!key)
                    continue;
                controller = createWindowControllerOfKind(row->className, *key);
                // Set only on this branch, so a project window stays registered even when its
                // state cannot be applied. The QPointer turns null if the controller is destroyed
                // while it is being restored.
                made = controller;
            }
            if (controller)
                restoreWindow(controller, windowData);
        } catch (const std::exception &failure) {
            TAVREL_LOG(lcProjectControllerUI, Warning).noquote()
                << u"Skipping the saved window %1: %2"_s.arg(type.toString(),
                                                             QString::fromUtf8(failure.what()));
            if (made) {
                // Leaves the registry at once, while the deletion waits for the event loop, so
                // calls still pending on the controller do not meet a destroyed object.
                removeWindowController(made);
                made->deleteLater();
            }
        }
    }

    const QVariant filters = state.value(u"GlobalFilters"_s);
    if (filters.typeId() != QMetaType::QVariantList)
        return;
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    QList<VKTEntityFilterPointer> restored;
    // Drops an element that is not a map, every element when there is no context, and one from
    // which no filter can be made. The others keep their order.
    for (const QVariant &filter : filters.toList()) {
        if (filter.typeId() != QMetaType::QVariantMap || !context)
            continue;
        if (VKTEntityFilterPointer made
            = VKTEntityFilter::restoreTermWithData(filter.toMap(), context.get()))
            restored.append(made);
    }
    // Replaces the whole set. A saved list in which nothing was usable therefore hands over an
    // empty list, unlike a missing list, which changes nothing.
    setGlobalFilters(restored);
}
