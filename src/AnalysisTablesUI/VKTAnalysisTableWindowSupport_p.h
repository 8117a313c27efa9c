#pragma once

// What the two analysis table windows do alike: their commands, the query terms of a chosen
// cell's quotations, the refresh when the project's objects change, the frame they restore and
// the minimum size that follows their areas.

#include "ActionsUI/VKTBackgroundWorker.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/Popover.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

class QPushButton;
class QToolButton;
class VKTArea;
class VKTProjectController;
class VKTEntity;
class VKTManagedObjectContext;
class VKTPinnableWindow;

namespace Platform {
class ManagedObject;
class Object;
class Responder;
class Window;
} // namespace Platform

namespace VKTAnalysisTableWindowSupport {

// Sends each selector to its method of \a controller while the controller lives.
template<class C, std::size_t N>
void addCommandHandlers(C *controller,
                        const std::pair<QString, void (C::*)(QObject *)> (&commands)[N])
{
    QPointer<C> weak(controller);
    for (const auto &[selector, method] : commands)
        controller->addActionHandler(selector, [weak, method](QObject *sender) {
            if (weak)
                (weak.data()->*method)(sender);
        });
}

// \a format with each "%@" replaced by the next of \a arguments, in order.
QString formatted(const QString &format, const QStringList &arguments);

// A term of \a operation yielding \a resultType with \a subTerms.
VKTEphemeralQueryTermPointer term(quint64 operation, const VKTResultType &resultType,
                                  const VKTEphemeralQueryTerms &subTerms);
// The identity term of \a entity, of \a resultType.
VKTEphemeralQueryTermPointer identity(VKTEntity *entity, const VKTResultType &resultType);
// The union without sub-terms: no quotation at all.
VKTEphemeralQueryTermPointer noQuotations();
// The quotations coded with \a entity (a code, or any code of a code group).
VKTEphemeralQueryTermPointer quotationsOfTagSide(VKTEntity *entity);
// The quotations of \a entity (a document, or any document of a document group).
VKTEphemeralQueryTermPointer quotationsOfDocumentSide(VKTEntity *entity);

// Calls \a changed after every change of the objects of \a context (with the deleted objects),
// until the observations of \a owner under \a observationContext are removed.
void observeObjectChanges(
    Platform::Object *owner, const VKTManagedObjectContext &context,
    std::function<void(const QList<Platform::ManagedObject *> &deleted)> changed,
    const void *observationContext);

// Moves \a window to the "Frame" of \a data, kept on some screen; an empty frame leaves it.
void restoreWindowFrame(Platform::Window *window, const QVariantMap &data);
// "Frame", "Pinned" and "AreaHost" of a window whose area tree \a root's host holds.
QVariantMap windowStateData(Platform::Window *window, const std::optional<QVariantMap> &host);
// "Pinned": a missing or wrong key unpins.
void restorePinned(Platform::Window *window, const QVariantMap &data);
// The window's minimum size becomes \a root's; the window grows to it when smaller.
void updateMinimumSize(Platform::Window *window, VKTArea *root);

// The global filters of \a controller made concrete for each of \a types in turn (each filter in
// its order); empty without filters.
QList<VKTConcreteEntityFilterPointer> concreteFilters(VKTProjectController *controller,
                                                      const QList<VKTEntityType> &types);

// Collapses \a area in its parent split towards \a direction, or expands it when collapsed.
void toggleInParentSplit(VKTArea *area, bool direction);
// Whether \a area is not collapsed in its parent split.
bool isExpandedInParentSplit(VKTArea *area);

// The windows' bar below the areas: the areas control (checkable segments "Lists" and
// "Quotations", each sending "toggleAreas:" with its "segment"), then "Options…", "Compact"
// and "Export as Spreadsheet…" sending "editOptions:", "compactTable:" and "exportTable:" to
// \a target.
struct CommandBar
{
    QToolButton *segments[2] = {};
    QPushButton *options = nullptr;
    QPushButton *exportTable = nullptr;
};
CommandBar addCommandBar(QWidget *window, Platform::Responder *target, QObject *owner,
                         std::function<void(QObject *segment)> toggleAreas);

// Shows \a pane in \a popover (made when null: \a size, transient, \a delegate) at \a sender
// (a widget; else \a fallback), on the top edge.
void showOptionsPopover(QPointer<Platform::Popover> &popover, Platform::ViewController *pane,
                        const Platform::Size &size, Platform::PopoverDelegate *delegate,
                        QObject *sender, QWidget *fallback, QObject *owner);
// Forgets \a popover when it is the one that closed (a new one next time); the pane's view
// leaves it.
void forgetClosedPopover(QPointer<Platform::Popover> &popover, Platform::Popover &closed,
                         Platform::ViewController *pane);

// Shows the runs of \a worker in the progress of the table area \a area answers (nothing while
// it answers null): from 0 and determinate at the start, the monitor's share on the way, hidden
// at the end.
template<class Area>
void showProgressInArea(VKTBackgroundWorker &worker, std::function<Area *()> area)
{
    worker.setOnStart([area] {
        if (Area *table = area()) {
            table->setProgress(0);
            table->setProgressIndeterminate(false);
            table->setShowProgress(true);
        }
    });
    worker.setOnProgress([area](VKTProgressMonitor &monitor) {
        if (Area *table = area())
            table->setProgress(monitor.progressPercent() * 100);
    });
    worker.setOnFinish([area] {
        if (Area *table = area())
            table->setShowProgress(false);
    });
}

} // namespace VKTAnalysisTableWindowSupport
