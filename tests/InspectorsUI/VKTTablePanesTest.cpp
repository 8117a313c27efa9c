// The table panes over an opened project: the linked codes, memos and quotations of the inspected
// entities, the members of groups and the groups of entities: one row per entity, unlinking and
// removing in one step, the keys, the rows following changes made elsewhere, drops, and the
// height rule (ten rows, then a scroller).

#include "FormPanesFixture.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "InspectorsUI/VKTAbstractLinkInspector.h"
#include "InspectorsUI/VKTChangedObjects.h"
#include "InspectorsUI/VKTMemberInspector.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/IndexSet.h"
#include "Query/VKTEntityFilter.h"
#include "Shell/VKTConstants.h"

#include <QLabel>

using namespace FormPanesTest;

namespace {

// The makers below insert objects into the context but do not save. Called inside stored() they
// give saved objects, called outside it they give the unsaved changes that the panes have to
// follow.
class TablePanes : public FormPanes
{
protected:
    // The direction counts: a link from a to b and one from b to a are two objects, although the
    // pane shows them as one row.
    VKTTagTagLink *codeLink(VKTTag *source, VKTTag *target)
    {
        auto *link = VKTTagTagLink::insertInManagedObjectContext(context());
        link->setSource(source);
        link->setTarget(target);
        return link;
    }
    // The code is always the source and the quotation the target, whichever of the two is
    // inspected later.
    VKTTagQuotationLink *coding(VKTTag *code, VKTQuotation *quotation)
    {
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context());
        link->setSource(code);
        link->setTarget(quotation);
        return link;
    }
    // The default item type is the one used for groups of codes. The members go in as codes
    // whatever type is passed, which lets a test build a group whose type does not fit them. An
    // empty list gives a group without members.
    VKTEntityGroup *codeGroup(const QString &name, const QList<VKTTag *> &members,
                              quint64 itemType = 8)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(context());
        group->setName(name);
        group->setItemEntityTypeValue(itemType);
        group->setProject(project());
        group->setIncludedTags(members);
        return group;
    }
    static QStringList rowNames(const VKTEntityTableInspector *pane)
    {
        QStringList names;
        for (VKTEntity *entity : pane->rowEntities())
            names.append(entity->valueForKey(u"name"_s).toString());
        return names;
    }
    // Group members come from the query context: they show once its computation finished.
    static bool waitForRows(VKTEntityTableInspector *pane, qint64 rows)
    {
        // The wait ends at once when the count already matches, so it only proves a change if the
        // number of rows differs before and after. Where it stays the same, compare the names
        // instead. A result of false means the rows did not come, so callers check it.
        return TavrelTest::processEventsUntil([&] { return pane->numberOfRows() == rows; });
    }
    static void selectRows(VKTEntityTableInspector *pane, const QList<qint64> &rows)
    {
        Platform::IndexSet indexes;
        for (const qint64 row : rows)
            indexes.addIndex(row);
        // False replaces the earlier selection instead of adding to it.
        pane->tableView()->selectRowIndexes(indexes, false);
    }
    qsizetype linkCount() const
    {
        // Both kinds of link are added up over the whole context. Tests that leave links behind
        // compare differences rather than totals.
        return Store::findAll(*context(), VKTTagTagLink::entityName(), {}, {}, nullptr).size()
            + Store::findAll(*context(), VKTTagQuotationLink::entityName(), {}, {}, nullptr).size();
    }
};

} // namespace

TEST_F(TablePanes, ACodeLinkedBothWaysIsOneRowAndUnlinkingTakesBothInOneStep)
{
    VKTTag *a = nullptr;
    VKTTag *b = nullptr;
    stored([&](VKTManagedObjectContext *) {
        a = named<VKTTag>(u"Alpha"_s);
        b = named<VKTTag>(u"Beta"_s);
        codeLink(a, b);
    });
    // The way back, unsaved (the store takes one link per pair).
    codeLink(b, a);
    // The change is processed by hand, without waiting for the event loop, so that the first pass
    // over the inspected code already finds the second link.
    context()->processPendingChanges();
    inspect({ a });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    // Rows stand for entities and inspectedLinks() for connections: Beta is listed once, but two
    // links lead to it.
    EXPECT_EQ(rowNames(links), QStringList({ u"Beta"_s }));
    EXPECT_EQ(links->inspectedLinks().size(), 2);
    EXPECT_EQ(links->title(), u"Linked Codes"_s);
    EXPECT_EQ(qobject_cast<QLabel *>(links->titleLabel())->text(), u"Linked Codes"_s);

    selectRows(links, { 0 });
    QTest::keyClick(links->tableView(), Qt::Key_Backspace);
    // One key press on one row removes both links, from 2 to 0. The links go at once, the row and
    // the height of the pane only with the pass that settle() lets run.
    EXPECT_EQ(linkCount(), 0);
    settle();
    EXPECT_TRUE(links->rowEntities().isEmpty());
    EXPECT_EQ(links->view()->frame().size.height, 0);
    // If each link were removed in a step of its own, this single undo would bring back only one
    // of them.
    undo()->undo();
    EXPECT_EQ(linkCount(), 2) << "one undo step brings both back";
}

TEST_F(TablePanes, TwoQuotationsOfOneCodeShowItOnceAndTheTitlesFollowTheKinds)
{
    VKTTag *code = nullptr;
    VKTQuotation *first = nullptr;
    VKTQuotation *second = nullptr;
    stored([&](VKTManagedObjectContext *) {
        code = named<VKTTag>(u"Trust"_s);
        VKTDocument *document = named<VKTDocument>(u"Interview"_s);
        first = quotationIn(document, u"q1"_s);
        second = quotationIn(document, u"q2"_s);
        coding(code, first);
        coding(code, second);
    });
    // Two codings lead to the same code, one from each quotation, so they share a row. With a
    // quotation inspected the title is "Codings", where a code alone gives "Linked Codes".
    inspect({ first, second });
    VKTTagLinkInspector *codes = pane<VKTTagLinkInspector>();
    EXPECT_EQ(rowNames(codes), QStringList({ u"Trust"_s }));
    EXPECT_EQ(codes->title(), u"Codings"_s);

    // In a mixed selection the quotation decides the title of the code pane, and the code brings
    // in the quotation pane as well.
    inspect({ first, code });
    EXPECT_EQ(pane<VKTTagLinkInspector>()->title(), u"Codings"_s);
    EXPECT_EQ(pane<VKTQuotationLinkInspector>()->title(), u"Coded Quotations"_s);
    inspect({ code });
    EXPECT_EQ(pane<VKTQuotationLinkInspector>()->rowEntities().size(), 2);

    inspect({ first, second });
    // The pane object is the same one as before the other inspections, so the pointer taken at the
    // start still serves.
    selectRows(codes, { 0 });
    QTest::keyClick(codes->tableView(), Qt::Key_Delete);
    EXPECT_EQ(linkCount(), 0) << "the coding of each quotation goes";
    undo()->undo();
    EXPECT_EQ(linkCount(), 2);
}

TEST_F(TablePanes, QuotationsSortByDocumentThenQuotationNumberAndCodesByName)
{
    VKTTag *code = nullptr;
    VKTQuotation *quotation = nullptr;
    stored([&](VKTManagedObjectContext *) {
        code = named<VKTTag>(u"Code 10"_s);
        VKTDocument *one = named<VKTDocument>(u"One"_s);
        VKTDocument *two = named<VKTDocument>(u"Two"_s);
        one->setNumberValue(1);
        two->setNumberValue(2);
        const struct
        {
            VKTDocument *document;
            quint64 number;
            QString name;
        } quotations[] = { { two, 1, u"2:1"_s }, { one, 10, u"1:10"_s }, { one, 2, u"1:2"_s } };
        // They are made out of order in both document and number, so the order of insertion cannot
        // pass for a sorted one. By text "1:10" would come before "1:2"; by number 2 comes before
        // 10.
        for (const auto &made : quotations) {
            VKTQuotation *coded = quotationIn(made.document, made.name);
            coded->setNumberValue(made.number);
            coding(code, coded);
            // The loop leaves the last one made, "1:2", in this variable. It gets two more codes
            // below and so ends up with three.
            quotation = coded;
        }
        coding(named<VKTTag>(u"code 2"_s), quotation);
        coding(named<VKTTag>(u"Anger"_s), quotation);
    });
    inspect({ code });
    EXPECT_EQ(rowNames(pane<VKTQuotationLinkInspector>()),
              QStringList({ u"1:2"_s, u"1:10"_s, u"2:1"_s }));
    // Case is ignored and digits count as numbers: 2 goes before 10. A plain comparison of
    // characters would put "Code 10" before "code 2".
    inspect({ quotation });
    EXPECT_EQ(rowNames(pane<VKTTagLinkInspector>()),
              QStringList({ u"Anger"_s, u"code 2"_s, u"Code 10"_s }));
}

TEST_F(TablePanes, KeysUnlinkOpenOrPassOn)
{
    // Each case makes one link; linksLeft tells whether that link survives the key, 1 if it does
    // and 0 if it was unlinked.
    struct KeyCase
    {
        const char *name;
        Qt::Key key;
        bool selected;
        qsizetype linksLeft;
        int beeps;
    };
    // With a row selected, a letter neither unlinks nor beeps: the table does not claim the key.
    // The deleting keys and Return beep when there is no row to act on.
    const KeyCase cases[] = {
        { "Backspace", Qt::Key_Backspace, true, 0, 0 },
        { "forward Delete", Qt::Key_Delete, true, 0, 0 },
        { "a letter", Qt::Key_X, true, 1, 0 },
        { "Delete without a row", Qt::Key_Delete, false, 1, 1 },
        // Opening needs the windowed controller's editors; without a row it only beeps.
        { "Return without a row", Qt::Key_Return, false, 1, 1 },
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        VKTTag *a = nullptr;
        stored([&](VKTManagedObjectContext *) {
            // The name of the case is part of the code names, so each case has a pair of its own
            // and links left by earlier cases do not show up in its pane.
            a = named<VKTTag>(u"A %1"_s.arg(QString::fromLatin1(c.name)));
            codeLink(a, named<VKTTag>(u"B %1"_s.arg(QString::fromLatin1(c.name))));
        });
        inspect({ a });
        VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
        ASSERT_EQ(links->numberOfRows(), 1);
        // The start is made the same for all cases, so that the cases without a row really have
        // none selected.
        links->tableView()->deselectAll();
        if (c.selected)
            selectRows(links, { 0 });
        const qsizetype before = linkCount();
        const int beepsBefore = beeps.count;
        QTest::keyClick(links->tableView(), c.key);
        // Links of earlier cases may remain, so only the difference counts. Backspace takes one
        // link, 1 - 0 = 1; the letter takes none, 1 - 1 = 0.
        EXPECT_EQ(before - linkCount(), 1 - c.linksLeft);
        EXPECT_EQ(beeps.count - beepsBefore, c.beeps);
    }
}

TEST_F(TablePanes, RowsFollowLinksMadeAndDeletedElsewhereAndKeepTheSelectedEntity)
{
    VKTTag *a = nullptr;
    VKTTag *m = nullptr;
    VKTTagTagLink *toZ = nullptr;
    stored([&](VKTManagedObjectContext *) {
        a = named<VKTTag>(u"A"_s);
        m = named<VKTTag>(u"m"_s);
        codeLink(a, m);
        // The names m and z leave room for a code that sorts in front of both.
        toZ = codeLink(a, named<VKTTag>(u"z"_s));
    });
    inspect({ a });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    ASSERT_EQ(rowNames(links), QStringList({ u"m"_s, u"z"_s }));
    selectRows(links, { 0 });

    // A new link sorts above the selected row: the same entity stays selected.
    VKTTagTagLink *toB = codeLink(a, named<VKTTag>(u"b"_s));
    context()->processPendingChanges();
    settle();
    EXPECT_EQ(rowNames(links), QStringList({ u"b"_s, u"m"_s, u"z"_s }));
    // The selected code moves from row 0 to row 1. A selection kept by row number would now be on
    // b.
    EXPECT_EQ(links->selectedEntities(), QList<VKTEntity *>({ m }));

    // A link whose ends were cleared before it went: its row goes too.
    toZ->setTarget(nullptr);
    toZ->setSource(nullptr);
    context()->deleteObject(toZ);
    context()->processPendingChanges();
    settle();
    EXPECT_EQ(rowNames(links), QStringList({ u"b"_s, u"m"_s }));

    // A link deleted but not yet processed: the next pass leaves it out.
    VKTTagTagLink *toY = codeLink(a, named<VKTTag>(u"y"_s));
    context()->processPendingChanges();
    settle();
    ASSERT_EQ(rowNames(links), QStringList({ u"b"_s, u"m"_s, u"y"_s }));
    context()->deleteObject(toY);
    // The pass is run directly, before the context has processed the deletion, so it can still
    // meet the link and has to see for itself that it is deleted.
    links->updateView();
    EXPECT_EQ(rowNames(links), QStringList({ u"b"_s, u"m"_s }));
    context()->processPendingChanges();
    settle();

    // A shown link turned to join other codes: its row goes.
    toB->setSource(named<VKTTag>(u"Other"_s));
    context()->processPendingChanges();
    settle();
    EXPECT_EQ(rowNames(links), QStringList({ u"m"_s }));

    // An unrelated change does not rebuild the pane.
    const int updates = links->updateViewCount();
    named<VKTDocument>(u"Elsewhere"_s);
    context()->processPendingChanges();
    settle();
    EXPECT_EQ(links->updateViewCount(), updates);
}

TEST_F(TablePanes, LinksSavedByABackgroundContextComeAndGoInTheLinkPane)
{
    VKTTag *a = nullptr;
    VKTTag *b = nullptr;
    stored([&](VKTManagedObjectContext *) {
        a = named<VKTTag>(u"A"_s);
        b = named<VKTTag>(u"b"_s);
        codeLink(a, named<VKTTag>(u"m"_s));
    });
    inspect({ a });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    ASSERT_EQ(rowNames(links), QStringList({ u"m"_s }));
    // Managed objects belong to their own context, so the child context gets the IDs and looks up
    // its own copies of both codes.
    const Platform::ObjectID aID = a->objectID();
    const Platform::ObjectID bID = b->objectID();

    // What an action does: a child of the main context links b to the inspected code and saves.
    Platform::ObjectID linkID;
    Platform::Error error;
    ASSERT_TRUE(VKTAdditions::performBlockInChildContext(
        controller->managedObjectContext(),
        [&](Platform::ManagedObjectContext &child, Platform::Error *) {
            auto *link = VKTTagTagLink::insertInManagedObjectContext(&child);
            link->setSource(static_cast<VKTTag *>(child.objectWithID(bID)));
            link->setTarget(static_cast<VKTTag *>(child.objectWithID(aID)));
            // A new object has a temporary ID that is replaced on saving. The permanent one is
            // obtained first, so that the ID kept here still finds the link in the second child
            // context.
            if (!child.obtainPermanentIDs({ link }))
                return false;
            linkID = link->objectID();
            return true;
        },
        &error))
        << error.debugDescription().toStdString();
    // The saved link reaches the pane through the main context, with no call to the pane from
    // here. The rows are polled until they match, and if they never do, the message shows what was
    // there.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return rowNames(links) == QStringList({ u"b"_s, u"m"_s });
    })) << rowNames(links).join(u", "_s).toStdString();

    // And unlinks them again.
    ASSERT_TRUE(VKTAdditions::performBlockInChildContext(
        controller->managedObjectContext(),
        [&](Platform::ManagedObjectContext &child, Platform::Error *) {
            // This is a new child context that knows the link only by its ID. Its save takes the
            // link out of the main context too.
            child.deleteObject(child.objectWithID(linkID));
            return true;
        },
        &error))
        << error.debugDescription().toStdString();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return rowNames(links) == QStringList({ u"m"_s });
    })) << rowNames(links).join(u", "_s).toStdString();
}

// Every pane that examines a notice shares one answer about its changed objects: the notice is
// scanned once, and a later notice, also in the same turn, is never answered with an earlier one's.
TEST_F(TablePanes, EachNoticeIsReadOnceForAllPanesAndNeverForTheNext)
{
    VKTTag *a = nullptr;
    VKTTag *c = nullptr;
    VKTTagTagLink *toC = nullptr;
    stored([&](VKTManagedObjectContext *) {
        a = named<VKTTag>(u"A"_s);
        c = named<VKTTag>(u"c"_s);
        codeLink(a, named<VKTTag>(u"m"_s));
        toC = codeLink(a, c);
    });
    inspect({ a });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    ASSERT_EQ(rowNames(links), QStringList({ u"c"_s, u"m"_s }));
    // No pass may be pending when the counting starts, or the check below that none is due would
    // fail for an older reason.
    settle();

    // Two notices in one turn: the first concerns no pane, the second the linked codes. The
    // code's table panes scan each notice once between them.
    const quint64 read = VKTChangedObjects::scannedNotices();
    named<VKTDocument>(u"Elsewhere"_s);
    context()->processPendingChanges();
    // The new document concerns none of the linked codes, so this notice was examined without
    // scheduling a pass.
    ASSERT_FALSE(links->updateViewInvocation()->isPending());
    codeLink(a, named<VKTTag>(u"b"_s));
    context()->processPendingChanges();
    // Two notices give two scans in all, not two for each pane. If the second were answered with
    // the result of the first, no pass would be pending below.
    EXPECT_EQ(VKTChangedObjects::scannedNotices() - read, 2u);
    EXPECT_TRUE(links->updateViewInvocation()->isPending());
    settle();
    EXPECT_EQ(rowNames(links), QStringList({ u"b"_s, u"c"_s, u"m"_s }));

    // A notice arriving while a pass is due is not examined; the pass reads both changes.
    codeLink(a, named<VKTTag>(u"d"_s));
    context()->processPendingChanges();
    ASSERT_TRUE(links->updateViewInvocation()->isPending());
    // The pass was already due when this deletion came. As it reads the links only when it runs, c
    // is gone and d is there after a single turn.
    context()->deleteObject(toC);
    context()->processPendingChanges();
    settle();
    EXPECT_EQ(rowNames(links), QStringList({ u"b"_s, u"d"_s, u"m"_s }));

    // A pane of its own joins the window between two notices, and the area's panes leave it
    // between the next two: each notice still reaches the panes that are there.
    VKTTagLinkInspector own(controller.get());
    // This pane stands outside the area, so inspect() does not supply it and it gets its object
    // directly, before it is put into the window.
    own.setInspectedObjects({ VKTSelectedObject(static_cast<Platform::Object *>(c)) });
    named<VKTMemo>(u"Before the pane"_s);
    context()->processPendingChanges();
    windowController.window()->contentView()->addSubview(own.view());
    settle();
    // The only link of c was the one from a, deleted above, so the pane starts out empty.
    EXPECT_TRUE(rowNames(&own).isEmpty());
    codeLink(c, named<VKTTag>(u"e"_s));
    context()->processPendingChanges();
    settle();
    EXPECT_EQ(rowNames(&own), QStringList({ u"e"_s }));
    // The link from c to e does not touch a, so the other pane keeps its rows.
    EXPECT_EQ(rowNames(links), QStringList({ u"b"_s, u"d"_s, u"m"_s }));

    // Taking the area out of the window takes its panes along. The pane that stays behind must
    // still learn of both notices that follow.
    area->view()->removeFromSuperview();
    named<VKTMemo>(u"After the area"_s);
    context()->processPendingChanges();
    codeLink(c, named<VKTTag>(u"f"_s));
    context()->processPendingChanges();
    settle();
    EXPECT_EQ(rowNames(&own), QStringList({ u"e"_s, u"f"_s }));
    // The pane is a local object and leaves the window before it is destroyed. The area goes back
    // to where it was at the start.
    own.view()->removeFromSuperview();
    windowController.window()->contentView()->addSubview(area->view());
}

TEST_F(TablePanes, TenRowsShowWholeAndTheEleventhScrolls)
{
    VKTTag *a = nullptr;
    QList<VKTTag *> linked;
    stored([&](VKTManagedObjectContext *) {
        a = named<VKTTag>(u"A"_s);
        for (int i = 0; i < 11; ++i)
            linked.append(named<VKTTag>(u"L%1"_s.arg(i, 2, 10, QChar(u'0'))));
        // Eleven codes are made but only the first ten are linked. The last one, "L10", waits for
        // the step from ten rows to eleven.
        for (int i = 0; i < 10; ++i)
            codeLink(a, linked.at(i));
    });
    int resizes = 0;
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    // Only notices sent by this pane are counted. The block refers to a local counter, so the
    // observer has to be removed before the test ends.
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTInspectorDidResize, links, [&](const Platform::Notification &) { ++resizes; });

    inspect({ a });
    Platform::TableView *table = links->tableView();
    const Platform::Rect lastRow = table->rectOfRow(9);
    const double titleHeight = links->titleLabel()->height();
    // The parts are added up from top to bottom. The y of row 9 plus its height is the height of
    // all ten rows, and the title counts with its own height. The fixed rest is 8 + 8 + 1 + 1 + 8
    // = 26.
    const double tenRows
        = 8 + titleHeight + 8 + 1 + (lastRow.origin.y + lastRow.size.height) + 1 + 8;
    EXPECT_EQ(links->view()->frame().size.height, tenRows);
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // With the eleventh row the height must stay as it was, and the scroll bar changes from always
    // off to always on.
    codeLink(a, linked.at(10));
    context()->processPendingChanges();
    settle();
    EXPECT_EQ(links->numberOfRows(), 11);
    EXPECT_EQ(links->view()->frame().size.height, tenRows) << "from eleven rows on it scrolls";
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Nothing linked: height 0, told once; the next empty pass tells nothing.
    inspect({ linked.at(0) });
    settle();
    EXPECT_GT(links->view()->frame().size.height, 0);
    resizes = 0;
    inspect({ named<VKTTag>(u"Lonely"_s) });
    settle();
    EXPECT_EQ(links->view()->frame().size.height, 0);
    EXPECT_EQ(resizes, 1);
    // The height goes from 0 to 0, which is no change, so the count stays at 1.
    links->updateView();
    EXPECT_EQ(resizes, 1);
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(TablePanes, DropsBetweenRowsOrOfGarbageAreRefused)
{
    VKTTag *a = nullptr;
    stored([&](VKTManagedObjectContext *) {
        a = named<VKTTag>(u"A"_s);
        codeLink(a, named<VKTTag>(u"B"_s));
    });
    inspect({ a });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    // A pasteboard with a unique name keeps the contents apart from the general one and from those
    // of other tests.
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
    pasteboard->clearContents();
    // The type is one the pane accepts, but the bytes cannot be read as entities, so the refusal
    // has to come from looking at the contents.
    pasteboard->setData(QByteArray("bplist00 not an archive"), VKTPasteboardTypeManagedObjects);
    // The last argument tells a drop between rows, true, from one on a row, false.
    EXPECT_EQ(links->validateDrop(pasteboard, 0, true), Platform::DragOperationNone);
    EXPECT_FALSE(links->acceptDrop(pasteboard, 0, true, Platform::Point(0, 0)));
    EXPECT_EQ(links->validateDrop(pasteboard, 0, false), Platform::DragOperationNone);
    // The pane has a single row, so row 5 does not exist. It has to be refused without reaching
    // for an entity there.
    EXPECT_EQ(links->validateDrop(pasteboard, 5, false), Platform::DragOperationNone);
    EXPECT_EQ(linkCount(), 1);
}

TEST_F(TablePanes, DropsOnARowFollowWhatTheRowsEntityTakes)
{
    VKTTag *a = nullptr;
    VKTTag *b = nullptr;
    VKTTag *c = nullptr;
    VKTDocument *document = nullptr;
    VKTEntityGroup *group = nullptr;
    // B is the only linked code and Group the only group of A, so row 0 is the target in both
    // panes. C is in neither, which makes it a code that each of them can take.
    stored([&](VKTManagedObjectContext *) {
        a = named<VKTTag>(u"A"_s);
        b = named<VKTTag>(u"B"_s);
        c = named<VKTTag>(u"C"_s);
        document = named<VKTDocument>(u"D"_s);
        codeLink(a, b);
        group = codeGroup(u"Group"_s, { a });
    });
    inspect({ a });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    VKTGroupMembershipInspector *groups = pane<VKTGroupMembershipInspector>();
    ASSERT_EQ(rowNames(links), QStringList({ u"B"_s }));
    ASSERT_TRUE(waitForRows(groups, 1));
    struct Case
    {
        const char *name;
        VKTEntityTableInspector *pane;
        QList<VKTEntity *> dropped;
        bool accepted;
    };
    // The first three are dropped on the row of B, the last two on the row of Group. What counts
    // is the entity in the row: B takes another code but neither itself nor a document, and the
    // code group takes codes only.
    const Case cases[] = {
        { "a document on a code", links, { document }, false },
        { "the code on itself", links, { b }, false },
        { "another code on a code", links, { c }, true },
        { "a code on a code group", groups, { c }, true },
        { "a document on a code group", groups, { document }, false },
    };
    for (const Case &drop : cases) {
        SCOPED_TRACE(drop.name);
        Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
        pasteboard->clearContents();
        VKTManagedObjectPasteboardSupport::putEntities(drop.dropped, pasteboard);
        const Platform::DragOperation operation = drop.pane->validateDrop(pasteboard, 0, false);
        EXPECT_EQ(operation != Platform::DragOperationNone, drop.accepted);
        // Only refused drops are carried out, to show that they change nothing. Accepted ones are
        // merely validated, so the links and the group stay the same for the cases that follow.
        if (!drop.accepted) {
            const qsizetype before = linkCount();
            EXPECT_FALSE(drop.pane->acceptDrop(pasteboard, 0, false, Platform::Point(0, 0)));
            EXPECT_EQ(linkCount(), before);
            EXPECT_EQ(group->includedTags(), QList<VKTTag *>({ a }));
        }
    }
}

TEST_F(TablePanes, AClosedProjectLeavesAPendingUpdateUndone)
{
    VKTTag *a = nullptr;
    stored([&](VKTManagedObjectContext *) {
        a = named<VKTTag>(u"A"_s);
        codeLink(a, named<VKTTag>(u"B"_s));
        VKTEntityGroup *group = codeGroup(u"G"_s, {});
        group->setIncludedTags({ a });
    });
    inspect({ a });
    // One pane shows links and the other memberships, so both kinds of table are covered.
    QList<VKTEntityTableInspector *> tables
        = { pane<VKTTagLinkInspector>(), pane<VKTGroupMembershipInspector>() };
    QList<int> updates;
    for (VKTEntityTableInspector *table : tables) {
        // A pass is scheduled by hand, so one is certain to be pending in each table when the
        // project closes. The counts are taken before the event loop can run it.
        table->updateViewInvocation()->schedule();
        updates.append(table->updateViewCount());
    }
    controller->closeImmediately();
    // The scheduled time passes here, after the project has closed. An unchanged count shows that
    // the pending pass did no work on it.
    settle();
    for (qsizetype i = 0; i < tables.size(); ++i)
        EXPECT_EQ(tables.at(i)->updateViewCount(), updates.at(i)) << i;
}

TEST_F(TablePanes, RemovingMembersTakesThemOutOfEveryInspectedGroupInOneStep)
{
    VKTTag *shared = nullptr;
    VKTTag *only = nullptr;
    VKTEntityGroup *first = nullptr;
    VKTEntityGroup *second = nullptr;
    stored([&](VKTManagedObjectContext *) {
        shared = named<VKTTag>(u"Shared"_s);
        only = named<VKTTag>(u"Only"_s);
        first = codeGroup(u"First"_s, { shared, only });
        second = codeGroup(u"Second"_s, { shared });
    });
    inspect({ first, second });
    VKTMemberInspector *members = pane<VKTMemberInspector>();
    ASSERT_TRUE(waitForRows(members, 2));
    EXPECT_EQ(rowNames(members), QStringList({ u"Only"_s, u"Shared"_s }));
    // There are two rows but three memberships: Shared in First, Only in First and Shared in
    // Second.
    EXPECT_EQ(members->associations().size(), 3);
    // Row 1 is "Shared", the code in both groups, so one removal has to change First and Second.
    selectRows(members, { 1 });
    members->removeFromGroup(nullptr);
    EXPECT_EQ(first->includedTags(), QList<VKTTag *>({ only }));
    EXPECT_TRUE(second->includedTags().isEmpty());
    EXPECT_EQ(undo()->undoActionName(), u"Remove from group"_s);
    // A single undo must restore the membership in both groups. The next part relies on it too,
    // since it starts from First holding both codes again.
    undo()->undo();
    EXPECT_EQ(second->includedTags(), QList<VKTTag *>({ shared }));

    // The membership pane of one code: removing a group row takes the code out of that group.
    inspect({ only });
    VKTGroupMembershipInspector *groups = pane<VKTGroupMembershipInspector>();
    ASSERT_TRUE(waitForRows(groups, 1));
    EXPECT_EQ(rowNames(groups), QStringList({ u"First"_s }));
    EXPECT_EQ(groups->title(), u"Groups"_s);
    selectRows(groups, { 0 });
    // Here the roles are reversed: the row is the group and the inspected code is the one taken
    // out. Shared, the other member of First, must stay.
    QTest::keyClick(groups->tableView(), Qt::Key_Backspace);
    EXPECT_EQ(first->includedTags(), QList<VKTTag *>({ shared }));
    EXPECT_NE(undo()->undoActionName(), u"Remove from group"_s) << "one action, its own name";
}

TEST_F(TablePanes, AGroupEmptiedWhileShownCollapsesItsMemberPaneUntilTheUndo)
{
    VKTEntityGroup *group = nullptr;
    stored([&](VKTManagedObjectContext *) {
        group = codeGroup(u"Group"_s, { named<VKTTag>(u"A"_s), named<VKTTag>(u"B"_s) });
    });
    inspect({ group });
    VKTMemberInspector *members = pane<VKTMemberInspector>();
    ASSERT_TRUE(waitForRows(members, 2));
    // The explicit grouping makes the emptying one undo step. The context registers its undo when
    // it processes the changes, so that call has to come before the group is closed.
    undo()->beginUndoGrouping();
    group->setIncludedTags({});
    context()->processPendingChanges();
    undo()->endUndoGrouping();
    ASSERT_TRUE(waitForRows(members, 0));
    EXPECT_EQ(members->view()->frame().size.height, 0);
    // The pane has height 0 at this point and still has to hear that the members are back, so a
    // collapsed pane must go on following its group.
    undo()->undo();
    ASSERT_TRUE(waitForRows(members, 2));
    EXPECT_EQ(rowNames(members), QStringList({ u"A"_s, u"B"_s }));
    EXPECT_GT(members->view()->frame().size.height, 0);
}

TEST_F(TablePanes, AGroupOfAnItemTypeWithoutRemovalIsReportedAndBeeps)
{
    VKTTag *code = nullptr;
    VKTEntityGroup *users = nullptr;
    stored([&](VKTManagedObjectContext *) { code = named<VKTTag>(u"Code"_s); });
    // Such a group is refused by the store (damaged or imported data): it is never saved.
    users = codeGroup(u"Users"_s, { code }, 4);
    context()->processPendingChanges();
    inspect({ code });
    VKTGroupMembershipInspector *groups = pane<VKTGroupMembershipInspector>();
    ASSERT_TRUE(waitForRows(groups, 1));
    selectRows(groups, { 0 });
    // The sink is put in place just before the call, so what it captures comes from the removal
    // and not from building the group.
    Platform::CapturingDiagnosticsSink sink;
    const int before = beeps.count;
    groups->removeFromGroup(nullptr);
    // The refusal shows in three ways: one beep for the user, a message naming the type, and one
    // failed assertion in the events. The group keeps its member.
    EXPECT_EQ(beeps.count, before + 1);
    bool reported = false;
    for (const auto &line : sink.lines())
        reported = reported || line.message.contains(u"No action for entity type 4"_s);
    EXPECT_TRUE(reported);
    int asserts = 0;
    for (const auto &event : sink.events())
        asserts += event.name == u"DebugAssert"_s ? 1 : 0;
    EXPECT_EQ(asserts, 1);
    EXPECT_EQ(users->includedTags(), QList<VKTTag *>({ code }));
}

TEST_F(TablePanes, NothingSelectedBeepsForCopyAndOpeningInAManagerButNotForDoubleClicks)
{
    VKTTag *code = nullptr;
    VKTEntityGroup *group = nullptr;
    stored([&](VKTManagedObjectContext *) {
        code = named<VKTTag>(u"Code"_s);
        group = codeGroup(u"G"_s, { code });
    });
    inspect({ group });
    VKTMemberInspector *members = pane<VKTMemberInspector>();
    ASSERT_TRUE(waitForRows(members, 1));
    members->tableView()->deselectAll();
    int before = beeps.count;
    // This is the double click action. Without a row it stays silent, since a double click beside
    // the rows is no mistake worth a sound.
    members->selectMember(nullptr);
    EXPECT_EQ(beeps.count, before);
    members->openMembersInBrowser(nullptr);
    members->copy(nullptr);
    // Opening in a manager and copying beep once each, which makes two.
    EXPECT_EQ(beeps.count, before + 2);

    // The Delete menu item is off in these panes; removing is validated by the selection.
    Platform::MenuItem deleteAction(u"Delete"_s, u"delete:"_s);
    Platform::MenuItem removeAction(u"Remove"_s, u"removeFromGroup:"_s);
    Platform::ActionItem deleteItem(&deleteAction);
    Platform::ActionItem removeItem(&removeAction);
    // The same item is refused without a row and allowed once one is selected, while "delete:"
    // stays refused with a row selected.
    EXPECT_FALSE(members->validateUserInterfaceItem(removeItem));
    selectRows(members, { 0 });
    EXPECT_TRUE(members->validateUserInterfaceItem(removeItem));
    EXPECT_FALSE(members->validateUserInterfaceItem(deleteItem));
}

TEST_F(TablePanes, GlobalFiltersNarrowTheLinkedCodesAndOneAdmittingNoneCollapsesThePane)
{
    VKTTag *a = nullptr;
    VKTTag *b = nullptr;
    VKTTag *c = nullptr;
    VKTEntityGroup *onlyB = nullptr;
    VKTEntityGroup *none = nullptr;
    stored([&](VKTManagedObjectContext *) {
        a = named<VKTTag>(u"A"_s);
        b = named<VKTTag>(u"B"_s);
        c = named<VKTTag>(u"C"_s);
        codeLink(a, b);
        codeLink(a, c);
        onlyB = codeGroup(u"Only B"_s, { b });
        // A filter by an empty group is not the same as no filter: the first admits no code, the
        // second admits all.
        none = codeGroup(u"None"_s, {});
    });
    inspect({ a });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    ASSERT_EQ(rowNames(links), QStringList({ u"B"_s, u"C"_s }));
    const VKTResultType groupsOfCodes { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 };
    // The filters' results are computed inside the pane's pass, whose end of computation
    // notice then comes while the pass runs: no reason to fail an assertion.
    Platform::CapturingDiagnosticsSink sink;

    struct Case
    {
        const char *name;
        QList<VKTEntityGroup *> filter;
        QStringList rows;
    };
    // The number of rows goes from 2 to 1, then to 0, then back to 2. It changes in every case, so
    // waiting for the count cannot be satisfied by the rows of the case before.
    for (const Case &c : { Case { "admitting some codes", { onlyB }, { u"B"_s } },
                           Case { "admitting no code", { none }, {} },
                           Case { "no filter", {}, { u"B"_s, u"C"_s } } }) {
        SCOPED_TRACE(c.name);
        QList<VKTEntityFilterPointer> filters;
        // A case without groups leaves the list empty, and passing an empty list lifts the
        // filtering.
        for (VKTEntityGroup *group : c.filter)
            filters.append(VKTEntityFilter::make({ group }, groupsOfCodes, VKTEntityFilterModeAny));
        controller->setGlobalFilters(filters);
        ASSERT_TRUE(waitForRows(links, c.rows.size()));
        EXPECT_EQ(rowNames(links), c.rows);
        // The height is 0 exactly when no row is left, which covers the collapse and the return
        // from it.
        EXPECT_EQ(links->view()->frame().size.height == 0, c.rows.isEmpty());
    }
    for (const auto &line : sink.lines())
        EXPECT_FALSE(line.message.contains(u"already executing"_s)) << line.message.toStdString();

    // A linked code that joins the filter's group comes in.
    controller->setGlobalFilters(
        { VKTEntityFilter::make({ onlyB }, groupsOfCodes, VKTEntityFilterModeAny) });
    ASSERT_TRUE(waitForRows(links, 1));
    // Neither the links nor the filters change here, only the members of the filter's group. The
    // pane therefore has to follow the groups it is filtered by as well.
    onlyB->setIncludedTags({ b, c });
    context()->processPendingChanges();
    EXPECT_TRUE(waitForRows(links, 2));
    EXPECT_EQ(rowNames(links), QStringList({ u"B"_s, u"C"_s }));
    controller->setGlobalFilters({});
}

TEST_F(TablePanes, SmartGroupsAreNeverChangedByRemovingAndAloneBeep)
{
    VKTTag *code = nullptr;
    VKTEntityGroup *plain = nullptr;
    VKTEntityGroup *smart = nullptr;
    stored([&](VKTManagedObjectContext *) {
        code = named<VKTTag>(u"Code"_s);
        plain = codeGroup(u"Plain"_s, { code });
        smart = codeGroup(u"Smart"_s, {});
        // The query of the smart group is the plain group itself, so the code belongs to both and
        // the pane lists two rows, although it was never put into the smart one.
        smart->setQueryTerm(VKTQueryTerm::identityTermForEntityGroup(plain, context()));
    });
    ASSERT_TRUE(smart->isSmart());
    inspect({ code });
    VKTGroupMembershipInspector *groups = pane<VKTGroupMembershipInspector>();
    ASSERT_TRUE(waitForRows(groups, 2));
    ASSERT_EQ(rowNames(groups), QStringList({ u"Plain"_s, u"Smart"_s }));

    // Row 1 is "Smart". Its members come from the query, so there is no stored membership that
    // could be removed.
    selectRows(groups, { 1 });
    const int before = beeps.count;
    groups->removeFromGroup(nullptr);
    EXPECT_EQ(beeps.count, before + 1) << "only a smart group: nothing to remove from";
    EXPECT_EQ(plain->includedTags(), QList<VKTTag *>({ code }));

    selectRows(groups, { 0, 1 });
    groups->removeFromGroup(nullptr);
    // The count is still the one from before: with a plain group in the selection there is
    // something to do, so the smart group is passed over without a second beep.
    EXPECT_EQ(beeps.count, before + 1);
    EXPECT_TRUE(plain->includedTags().isEmpty()) << "the plain group lets the code go";
    EXPECT_TRUE(smart->isSmart()) << "the smart group keeps its query";
}

TEST_F(TablePanes, RenamedRowsAndChangedRelationsRefreshALinkPane)
{
    VKTTag *a = nullptr;
    VKTTag *m = nullptr;
    VKTRelation *relation = nullptr;
    stored([&](VKTManagedObjectContext *) {
        a = named<VKTTag>(u"A"_s);
        m = named<VKTTag>(u"m"_s);
        codeLink(a, m);
        codeLink(a, named<VKTTag>(u"z"_s));
        relation = named<VKTRelation>(u"is part of"_s);
        relation->setRelationTypeValue(1);
    });
    inspect({ a });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    ASSERT_EQ(rowNames(links), QStringList({ u"m"_s, u"z"_s }));

    // A linked code renamed elsewhere sorts in under its new name.
    m->setName(u"zz"_s);
    context()->processPendingChanges();
    settle();
    EXPECT_EQ(rowNames(links), QStringList({ u"z"_s, u"zz"_s }));

    // Any relation changed: the pane is rebuilt (a link's relation shows in its row).
    const int updates = links->updateViewCount();
    // Neither link was given this relation, and the pane is rebuilt all the same. The rows do not
    // change, so the number of passes is what shows it.
    relation->setName(u"belongs to"_s);
    context()->processPendingChanges();
    settle();
    EXPECT_GT(links->updateViewCount(), updates);
}

TEST_F(TablePanes, NewAndRenamedMembersRefreshTheMemberPaneAndGlobalFiltersDoNot)
{
    VKTTag *b = nullptr;
    VKTTag *c = nullptr;
    VKTEntityGroup *group = nullptr;
    VKTEntityGroup *onlyC = nullptr;
    stored([&](VKTManagedObjectContext *) {
        b = named<VKTTag>(u"B"_s);
        c = named<VKTTag>(u"C"_s);
        group = codeGroup(u"Group"_s, { b });
        onlyC = codeGroup(u"Only C"_s, { c });
    });
    inspect({ group });
    VKTMemberInspector *members = pane<VKTMemberInspector>();
    ASSERT_TRUE(waitForRows(members, 1));

    group->setIncludedTags({ b, c });
    context()->processPendingChanges();
    ASSERT_TRUE(waitForRows(members, 2));
    EXPECT_EQ(rowNames(members), QStringList({ u"B"_s, u"C"_s }));

    // B becomes D and moves behind C while the number of rows stays 2. Waiting for a count would
    // succeed at once, so the names are polled.
    b->setName(u"D"_s);
    context()->processPendingChanges();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return rowNames(members) == QStringList({ u"C"_s, u"D"_s });
    })) << rowNames(members).join(u", "_s).toStdString();

    // The member pane lists what the group holds, whatever the global filters admit.
    settle();
    const int updates = members->updateViewCount();
    const VKTResultType groupsOfCodes { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 };
    // The filter admits C only. If it applied to this pane, D would disappear from the rows.
    controller->setGlobalFilters(
        { VKTEntityFilter::make({ onlyC }, groupsOfCodes, VKTEntityFilterModeAny) });
    settle();
    EXPECT_EQ(members->updateViewCount(), updates);
    EXPECT_EQ(rowNames(members), QStringList({ u"C"_s, u"D"_s }));
    controller->setGlobalFilters({});
}
