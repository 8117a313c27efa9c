/*
 * Gives the agreement window's controllers their session and the common path of a drop. A
 * pasteboard is turned into entities of the session's context, the virtual
 * validItemsForDropInItems() picks those the controller takes, and dragOperationForPasteboard()
 * reduces the result to an operation code. The defaults refuse everything, so a subclass has to
 * override both the choice and the drop itself.
 */
#include "AgreementUI/General/VKTAgreementViewController.h"

#include "Agreement/VKTAgreementSession.h"
#include "AgreementUI/AgreementUILogging.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Log.h"

// The lifetime token is fetched while the session is certainly alive; session() later tests the
// token before it hands out the raw pointer.
VKTAgreementViewController::VKTAgreementViewController(VKTAgreementSession *session,
                                                       QObject *parent)
    : VKTViewController(QString(), parent)
    , m_session(session)
    , m_sessionLifetime(session ? session->lifetime() : std::weak_ptr<void>())
{ }

VKTAgreementViewController::~VKTAgreementViewController() = default;

QList<Platform::ManagedObject *>
VKTAgreementViewController::validItemsForDropInItems(const QList<Platform::ManagedObject *> &) const
{
    return {};
}

bool VKTAgreementViewController::performDragOperationWithItemsForDrop(
    const QList<Platform::ManagedObject *> &)
{
    return false;
}

QList<VKTTag *> VKTAgreementViewController::remainingTagsForDrop(
    const QList<Platform::ManagedObject *> &entities) const
{
    VKTAgreementSession *current = session();
    return current ? entitiesForDrop(entities, current->remainingTags()) : QList<VKTTag *>();
}

QList<Platform::ManagedObject *>
VKTAgreementViewController::validItemsForDropWithPasteboard(Platform::Pasteboard *pasteboard) const
{
    // A session that has gone and one without a context end alike: a log line and an empty list,
    // so the drag is refused.
    Platform::ManagedObjectContext *context = session() ? session()->context() : nullptr;
    if (!context || !pasteboard) {
        TAVREL_LOG(lcAgreementUI, Info).noquote()
            << QStringLiteral("%1  Context must not be nil").arg(QLatin1StringView(Q_FUNC_INFO));
        return {};
    }
    QList<Platform::ManagedObject *> entities;
    for (VKTEntity *entity :
         VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(pasteboard, context))
        entities.append(entity);
    return validItemsForDropInItems(entities);
}

quint64 VKTAgreementViewController::dragOperationForPasteboard(
    Platform::Pasteboard *pasteboard, QList<Platform::ManagedObject *> *validItems) const
{
    const QList<Platform::ManagedObject *> items = validItemsForDropWithPasteboard(pasteboard);
    // The out list may be null; otherwise it is replaced, also by an empty list.
    if (validItems)
        *validItems = items;
    return items.isEmpty() ? 0 : 1;
}
