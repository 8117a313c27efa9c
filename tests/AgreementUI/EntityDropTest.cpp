// Drops of entity references on an agreement view: only references to objects of the session
// project's main context that the controller takes are offered; another project's, malformed
// or deleted references and foreign data offer nothing; the controller decides once when the
// drag enters, moves answer from that, and the drop hands over what was accepted.

#include "../Agreement/AgreementSessionFixture.h"

#include "AgreementUI/General/VKTAgreementEntityDraggingDestinationView.h"
#include "AgreementUI/General/VKTAgreementViewController.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Shell/VKTConstants.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using AgreementTest::AgreementSession;

// A controller that takes codes.
class CodeTaker : public VKTAgreementViewController
{
public:
    using VKTAgreementViewController::VKTAgreementViewController;
    // Keeps the order of the input and leaves out whatever is not a tag, so a mixed drag is
    // narrowed to its codes, not refused as a whole.
    QList<Platform::ManagedObject *>
    validItemsForDropInItems(const QList<Platform::ManagedObject *> &entities) const override
    {
        ++asked;
        QList<Platform::ManagedObject *> codes;
        for (Platform::ManagedObject *entity : entities)
            if (dynamic_cast<VKTTag *>(entity))
                codes.append(entity);
        return codes;
    }
    bool
    performDragOperationWithItemsForDrop(const QList<Platform::ManagedObject *> &items) override
    {
        // Stays empty unless a drop is performed, so an empty list at the end of a refused case
        // also shows that nothing was handed over.
        dropped = items;
        return true;
    }
    // Mutable because the counting happens in a const query.
    mutable int asked = 0;
    QList<Platform::ManagedObject *> dropped;
};

class EntityDrop : public AgreementSession
{
protected:
    // The MIME data a drag of what \a fill writes carries.
    static std::unique_ptr<QMimeData>
    dragOf(const std::function<void(Platform::Pasteboard &)> &fill)
    {
        const std::unique_ptr<Platform::Pasteboard> pasteboard
            = Platform::Pasteboard::fromMimeData(nullptr);
        fill(*pasteboard);
        // The caller owns the result, which has to outlive the pasteboard it was made from: that
        // one is destroyed on return.
        return std::unique_ptr<QMimeData>(pasteboard->makeMimeData());
    }
};

} // namespace

TEST_F(EntityDrop, OnlyReferencesToThisProjectsEntitiesAreOffered)
{
    VKTDocument *document = codedText(1, 10);
    save();
    auto *gone = VKTTag::insertInManagedObjectContext(stores.project());
    gone->setName(u"Gone"_s);
    gone->setProject(project);
    save();
    VKTAgreementSession session(project, runner);
    const QUrl foreign(u"x-coredata://0A1B2C3D-0000-0000-0000-000000000000/Tag/p1"_s);
    // Each fill runs inside the loop, in table order, and captures by reference, so what it
    // changes in the project stays changed for the cases after it.
    const struct
    {
        const char *name;
        std::function<void(Platform::Pasteboard &)> fill;
        QStringList accepted;
    } cases[] = {
        { "codes and a document",
          [&](Platform::Pasteboard &pasteboard) {
              // The document sits between the codes and B comes before A: the expected B, A shows
              // both the filtering and that the drag's order is kept, not sorted.
              VKTManagedObjectPasteboardSupport::putEntities({ tags[1], document, tags[0] },
                                                             &pasteboard);
          },
          { u"B"_s, u"A"_s } },
        { "another project's code",
          [&](Platform::Pasteboard &pasteboard) {
              // One archive mixes a reference that is refused with one that is taken; the first
              // must not spoil the second.
              pasteboard.setData(VKTManagedObjectPasteboardSupport::archivedURIs(
                                     { foreign, tags[0]->objectID().uriRepresentation() }),
                                 VKTPasteboardTypeManagedObjects);
          },
          { u"A"_s } },
        { "a malformed archive",
          [](Platform::Pasteboard &pasteboard) {
              // The type is the expected one, so only the content can cause the refusal.
              pasteboard.setData("bplist00\x01\x02garbage", VKTPasteboardTypeManagedObjects);
          },
          {} },
        { "a deleted code",
          [&](Platform::Pasteboard &pasteboard) {
              // The reference is written while the object still exists; deleting it first would
              // leave nothing valid to refer to.
              VKTManagedObjectPasteboardSupport::putEntities({ gone }, &pasteboard);
              stores.project()->deleteObject(gone);
              stores.project()->processPendingChanges();
          },
          {} },
        { "text of another program",
          [](Platform::Pasteboard &pasteboard) { pasteboard.setString(u"A"_s); },
          {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller and view for each case, so the count and the dropped items start
        // afresh. The view is declared later and so destroyed before its delegate.
        CodeTaker taker(&session);
        VKTAgreementEntityDraggingDestinationView view;
        view.setDraggingDelegate(&taker);
        view.resize(100, 30);
        const std::unique_ptr<QMimeData> data = dragOf(c.fill);
        const QPointF at(10, 10);
        // The events keep only a raw pointer to the data, which must live until the drop has been
        // handled.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&view, &enter);
        // Asking again on each move would bring the count to 4 after one enter and three moves.
        for (int i = 0; i < 3; ++i) {
            QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QCoreApplication::sendEvent(&view, &move);
            EXPECT_EQ(move.isAccepted(), !c.accepted.isEmpty());
        }
        // At most one, not exactly one: a drag without usable references need not reach the
        // controller.
        EXPECT_LE(taker.asked, 1) << "decided once, when the drag entered";
        // Sent in the refused cases too, so the view itself must hand over nothing even when a
        // drop arrives.
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&view, &drop);
        QStringList names;
        for (Platform::ManagedObject *entity : taker.dropped)
            names.append(static_cast<VKTTag *>(entity)->name());
        EXPECT_EQ(names, c.accepted);
        EXPECT_EQ(view.currentDragOperation(), 0u) << "forgotten after the drop";
    }
}

// Without a session there is no context to read references in: nothing is offered.
TEST_F(EntityDrop, WithoutASessionNothingIsOffered)
{
    CodeTaker taker(nullptr);
    const std::unique_ptr<QMimeData> data = dragOf([&](Platform::Pasteboard &pasteboard) {
        VKTManagedObjectPasteboardSupport::putEntities({ tags[0] }, &pasteboard);
    });
    const std::unique_ptr<Platform::Pasteboard> pasteboard
        = Platform::Pasteboard::fromMimeData(data.get());
    // Starts out filled, so the empty list afterwards shows that the call clears it and does not
    // merely leave it alone.
    QList<Platform::ManagedObject *> items { tags[1] };
    EXPECT_EQ(taker.dragOperationForPasteboard(pasteboard.get(), &items), 0u);
    EXPECT_TRUE(items.isEmpty());
}
