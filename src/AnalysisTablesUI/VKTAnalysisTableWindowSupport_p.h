#pragma once

// What the two analysis table windows do alike: their commands, the query terms of a chosen
// cell's quotations, the refresh when the project's objects change, the frame they restore and
// the minimum size that follows their areas.

#include "ModelKit/Model/VKTModelTypes.h"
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

class VKTArea;
class VKTEntity;
class VKTManagedObjectContext;
class VKTPinnableWindow;

namespace Platform {
class ManagedObject;
class Object;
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

} // namespace VKTAnalysisTableWindowSupport
