/*
 * Shortens the version chains of a project's media by removing temporary versions without
 * documents and joining their transformation logs. performWithContext first makes exported media
 * permanent, then has mediaSuccessorsFirst sort the media and removes them in that order;
 * foldedTransformationData joins two logs, with transformationLogFromData reading the second.
 * Exported media must be settled before the removal starts, and a version must be treated after
 * its successors. Changes go straight into the project context, so a failure midway leaves partly
 * changed objects there that must not be saved.
 */
#include "Library/VKTCompactMediaAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/LibraryLogging.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

constexpr qint64 VKTErrorCodeMediaChainInvalid = 133;

// The media ordered so that each comes after all of its successors; nothing when the
// predecessor links form a cycle (\a cycle then holds the media left over).
std::optional<QList<VKTMedium *>> mediaSuccessorsFirst(const QList<VKTMedium *> &media,
                                                       QList<VKTMedium *> *cycle)
{
    QSet<VKTMedium *> remaining(media.cbegin(), media.cend());
    QList<VKTMedium *> order;
    // Each round takes the media whose successors have all been taken in earlier rounds. For a
    // chain A, B, C with A the first version, the rounds give C, then B, then A. A successor that
    // is not in the given list does not hold a medium back.
    while (!remaining.isEmpty()) {
        QList<VKTMedium *> layer;
        for (VKTMedium *medium : media) {
            if (!remaining.contains(medium))
                continue;
            const QList<VKTMedium *> successors = medium->successors();
            const bool ready = std::none_of(successors.cbegin(), successors.cend(),
                                            [&](VKTMedium *s) { return remaining.contains(s); });
            if (ready)
                layer.append(medium);
        }
        // Each round must take at least one medium, or the loop would not end; an empty round
        // therefore means a cycle. If A and B name each other as predecessor and C follows B, C is
        // taken first, and A and B are the ones reported.
        if (layer.isEmpty()) {
            for (VKTMedium *medium : media) {
                if (remaining.contains(medium))
                    cycle->append(medium);
            }
            return std::nullopt;
        }
        for (VKTMedium *medium : layer)
            remaining.remove(medium);
        order.append(layer);
    }
    return order;
}

// The UUID the medium stores; null for data that is none (a damaged store), where UUID() would
// fail its assertion.
QUuid compactionMediumUUID(const VKTMedium &medium)
{
    const QByteArray data = medium.uuidData();
    // An RFC 4122 UUID is exactly 16 bytes long. Media with damaged data share the null UUID,
    // which shows up as zeros in the message about a cycle.
    return data.size() == 16 ? QUuid::fromRfc4122(data) : QUuid();
}

} // namespace

VKTCompactMediaAction::VKTCompactMediaAction(const QSet<QUuid> &exportedMediumUUIDs)
    : m_exportedMediumUUIDs(exportedMediumUUIDs)
{ }

VKTCompactMediaAction::~VKTCompactMediaAction() = default;

QString VKTCompactMediaAction::className() const
{
    return u"VKTCompactMediaAction"_s;
}

VKTTextTransformationLogPtr VKTCompactMediaAction::transformationLogFromData(const QByteArray &data,
                                                                             Platform::Error *error)
{
    // Missing data gets an error made here, because the reader is not called for it; data that is
    // present but unreadable passes on the reader's own error.
    if (data.isEmpty()) {
        TAVREL_LOG(lcLibrary, Warning) << "Missing transformation data";
        Platform::setError(
            error,
            Platform::Error::make(
                VKTErrorDomain, VKTErrorCodeMediaChainInvalid,
                VKTLocalization::VKTLocalizedString("Missing transformation log for document",
                                                    u"Missing transformation log for document"_s)));
        return nullptr;
    }
    Platform::Error readError;
    VKTTextTransformationLogPtr log = VKTTextTransformationLog::makeWithData(data, &readError);
    if (!log) {
        TAVREL_LOG(lcLibrary, Warning) << "Unable to read transformation data";
        Platform::setError(error, readError);
    }
    return log;
}

std::optional<QByteArray> VKTCompactMediaAction::foldedTransformationData(
    const VKTTextTransformationLog &first, const QByteArray &secondData, Platform::Error *error)
{
    const VKTTextTransformationLogPtr second = transformationLogFromData(secondData, error);
    if (!second)
        return std::nullopt;
    // Works on a copy because the caller uses the same first log for several successors. Merging
    // into it directly would carry the steps of one successor into the log of the next.
    const VKTTextTransformationLogPtr folded = first.copy();
    folded->merged(*second);
    folded->compact();
    return folded->data();
}

VKTActionResultPtr VKTCompactMediaAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // Taken once, so that all media stamped in this run carry the same time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto *project
        = dynamic_cast<VKTProject *>(Store::findFirst(projectContext, VKTProject::entityName()));
    TAVREL_ASSERT(project, u"Entity not found in context"_s);
    VKTUser *user = project->currentUser();
    const auto stamp = [&](VKTMedium *medium) {
        medium->setModificationDate(now);
        medium->setModifyingUser(user);
    };

    Platform::Error error;
    QList<VKTMedium *> media;
    const QList<Platform::ManagedObject *> fetched
        = Store::findAll(projectContext, VKTMedium::entityName(), {}, {}, &error);
    if (!error.isNull())
        return VKTActionResult::failureWithError(error);
    for (Platform::ManagedObject *object : fetched) {
        if (auto *medium = dynamic_cast<VKTMedium *>(object))
            media.append(medium);
    }

    // Must run before the removal below, which passes over permanent media: an exported version
    // would otherwise be deleted although a file names it.
    if (!m_exportedMediumUUIDs.isEmpty()) {
        for (VKTMedium *medium : media) {
            if (medium->temporaryValue()
                && m_exportedMediumUUIDs.contains(compactionMediumUUID(*medium))) {
                medium->setTemporaryValue(false);
                stamp(medium);
                result = VKTActionResult::success();
            }
        }
    }

    // Predecessor links come from the store: a cycle is a damaged store, not a caller's error.
    QList<VKTMedium *> cycle;
    // Checked before the first deletion, because the removal loop relies on a complete order.
    const std::optional<QList<VKTMedium *>> order = mediaSuccessorsFirst(media, &cycle);
    if (!order) {
        QStringList names;
        for (VKTMedium *medium : cycle)
            names.append(compactionMediumUUID(*medium).toString(QUuid::WithoutBraces).toUpper());
        const QString description = u"Found cycle in media: %1"_s.arg(names.join(u", "_s));
        TAVREL_LOG(lcLibrary, Warning).noquote() << description;
        return VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, VKTErrorCodeMediaChainInvalid, description));
    }

    // By the time a version comes up, its removable successors are gone and have handed their own
    // successors to it. With a permanent A followed by temporary T1 and T2 and then a shown D, T2
    // goes first and D gets the log T2+D; then T1 goes and D follows A with T1+T2+D.
    for (VKTMedium *medium : *order) {
        if (!medium->temporaryValue() || !medium->documents().isEmpty())
            continue;
        // A separate list, because relinking a successor below changes the medium's own relation
        // while this list is being walked.
        const QList<VKTMedium *> successors = medium->successors();
        VKTMedium *predecessor = medium->predecessor();
        if (!predecessor) {
            TAVREL_LOG(lcLibrary, Info).noquote()
                << u"Number of successors: %1"_s.arg(successors.size());
            // The count includes successors inherited in earlier rounds. If the only successor of
            // a first version was removed and had two successors itself, the first version now has
            // two and stays as their common origin.
            if (successors.size() > 1)
                continue;
            if (successors.size() == 1) {
                VKTMedium *successor = successors.first();
                // The log described the way from the version that is about to go. As a first
                // version the successor has nothing to be transformed from, so log and link are
                // cleared together.
                successor->setContentTransformationFromPredecessor(QByteArray());
                successor->setPredecessor(nullptr);
                stamp(successor);
            }
            projectContext.deleteObject(medium);
            result = VKTActionResult::success();
            continue;
        }

        // Read even when there is no successor to receive it, so a last version without usable
        // data fails the run too.
        const VKTTextTransformationLogPtr log
            = transformationLogFromData(medium->contentTransformationFromPredecessor(), &error);
        if (!log)
            return VKTActionResult::failureWithError(error);
        for (VKTMedium *successor : successors) {
            successor->setPredecessor(predecessor);
            stamp(successor);
            stamp(predecessor);
            // The removed version's log comes first, since the text passes through that version
            // before it reaches the successor. The successor's stored data is still its old log
            // here and is replaced only after the fold has succeeded.
            const std::optional<QByteArray> folded = foldedTransformationData(
                *log, successor->contentTransformationFromPredecessor(), &error);
            if (!folded)
                return VKTActionResult::failureWithError(error);
            successor->setContentTransformationFromPredecessor(*folded);
        }
        // By now the successors point to the predecessor, so the medium is cut out of the chain
        // before it is deleted.
        medium->setPredecessor(nullptr);
        projectContext.deleteObject(medium);
        result = VKTActionResult::success();
    }
    return result;
}
