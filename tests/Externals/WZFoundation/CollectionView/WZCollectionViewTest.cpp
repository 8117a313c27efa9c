// The kit's collection view and its items. Items are made by the delegate when there is one,
// else by the prototype; each item hears its view enter and leave the window, also when the
// content is replaced and when the collection view goes (the content is emptied first). The
// first-responder notifications come only for changes that happened. The item's setView() rules
// are the controller's (tested with it); here only that the item follows them.

#include "Externals/WZFoundation/CollectionView/WZCollectionView.h"
#include "Externals/WZFoundation/CollectionView/WZCollectionViewItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// Writes the callbacks it receives into a log owned by the test, as entries such as
// "a:willInstall". It keeps a plain pointer to that log, so the log must outlive the item.
class RecordingItem : public WZCollectionViewItem
{
public:
    explicit RecordingItem(QStringList *log)
        : m_log(log)
    { }

    void viewWillUnload() override { record(u"willUnload"_s); }
    void viewDidUnload() override { record(u"didUnload"_s); }
    void viewWillInstall() override { record(u"willInstall"_s); }
    void viewDidInstall() override
    {
        // The base class runs first, so the entry is appended after its own handling. The
        // will-callbacks and viewDidUnload() replace the base without calling it.
        WZCollectionViewItem::viewDidInstall();
        record(u"didInstall"_s);
    }
    void viewWillUninstall() override { record(u"willUninstall"_s); }
    void viewDidUninstall() override
    {
        WZCollectionViewItem::viewDidUninstall();
        record(u"didUninstall"_s);
    }
    // Counted apart from the log, so loading a view adds no entry to the expected lists.
    int loads = 0;

protected:
    // The tile positions expected below (x 40, y 30, total height 60) derive from this 40 by 30
    // size.
    void loadView() override { setView(new Platform::View(Platform::Rect(0, 0, 40, 30))); }
    void viewDidLoad() override { ++loads; }

private:
    // "<object>:<callback>"
    void record(const QString &callback)
    {
        // The object is read when the callback arrives, so an entry starting with "a:" also shows
        // that the represented object was set before the callback was sent.
        m_log->append(representedObject().toString() + u':' + callback);
    }
    QStringList *m_log;
};

// Makes items that can be told from the prototype's: the object "a" becomes "a*" in a delegate's
// item and stays "a" in a prototype's.
class Delegate : public WZCollectionViewDelegate
{
public:
    explicit Delegate(QStringList *log)
        : m_log(log)
    { }
    Platform::CollectionViewItem *newItemForRepresentedObject(WZCollectionView *view,
                                                              const QVariant &object) override
    {
        // Noted before the "skip" check, so a request answered with null is counted too.
        asked.append(view);
        if (object.toString() == u"skip"_s)
            return nullptr;
        auto *item = new RecordingItem(m_log);
        item->setRepresentedObject(QString(object.toString() + u"*"_s));
        return item;
    }
    QList<WZCollectionView *> asked;

private:
    QStringList *m_log;
};

// Puts a collection view into a window, with a prototype that makes recording items. The tests
// share the log and clear it when only later callbacks matter.
class CollectionViewTest : public ::testing::Test
{
protected:
    CollectionViewTest()
    {
        window.setContentView(new Platform::View(Platform::Rect(0, 0, 100, 200)));
        collection = new WZCollectionView;
        // The width of 100 decides the number of columns. The height of 10 is less than one row of
        // items, so a later height of 60 must come from the tiling.
        collection->setFrame(Platform::Rect(0, 0, 100, 10));
        collection->setItemPrototype([this] { return new RecordingItem(&log); });
        window.contentView()->addSubview(collection);
    }

    // Declared before the window, so it is destroyed after it; callbacks sent while the window is
    // torn down still find a live log.
    QStringList log;
    Platform::Window window;
    // The fixture does not delete this itself; one test deletes it by hand and must not use the
    // pointer afterwards.
    WZCollectionView *collection = nullptr;
};

TEST_F(CollectionViewTest, ItemsComeFromThePrototypeAndTileRowByRow)
{
    collection->setContent({ u"a"_s, u"b"_s, u"c"_s });
    ASSERT_EQ(collection->numberOfItems(), 3);
    // One item is completely installed before the next one starts; the callbacks are not grouped
    // by kind.
    EXPECT_EQ(log,
              (QStringList { u"a:willInstall"_s, u"a:didInstall"_s, u"b:willInstall"_s,
                             u"b:didInstall"_s, u"c:willInstall"_s, u"c:didInstall"_s }));
    auto *second = static_cast<RecordingItem *>(collection->itemAtIndex(1));
    EXPECT_EQ(second->representedObject(), QVariant(u"b"_s));
    EXPECT_EQ(second->collectionView(), collection);
    EXPECT_EQ(second->loads, 1) << "the item is told once that its view loaded";
    EXPECT_TRUE(second->viewInstalled());
    // Two 40-point columns fit 100 points; the third item starts the second row.
    EXPECT_EQ(second->view()->frame(), Platform::Rect(40, 0, 40, 30));
    EXPECT_EQ(collection->itemAtIndex(2)->view()->frame(), Platform::Rect(0, 30, 40, 30));
    // Three items in two columns take two rows, and 2 * 30 = 60 replaces the initial height of 10.
    EXPECT_EQ(collection->frame().height(), 60);
    // An index equal to the count gives null instead of failing an assertion.
    EXPECT_EQ(collection->itemAtIndex(3), nullptr);
}

TEST_F(CollectionViewTest, ReplacedItemsHearTheirViewsLeaveBeforeTheyGo)
{
    collection->setContent({ u"a"_s });
    // A QPointer turns null when its object is destroyed, so the last check can look at the old
    // item without touching freed memory.
    QPointer<Platform::ViewController> old = collection->itemAtIndex(0);
    log.clear();
    collection->setContent({ u"b"_s });
    EXPECT_EQ(log,
              (QStringList { u"a:willUninstall"_s, u"a:didUninstall"_s, u"b:willInstall"_s,
                             u"b:didInstall"_s }));
    // No event loop runs here, so deferred deletions are delivered by hand. Without this call an
    // item released through deleteLater() would still exist at the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "the collection view deletes items it no longer shows";
}

TEST_F(CollectionViewTest, AnItemThatSetsNewContentWhileInstallingIsSafe)
{
    // Calls setContent() again from inside the outer setContent(), while the outer call is still
    // installing its items.
    class Resetting : public RecordingItem
    {
    public:
        Resetting(QStringList *log, WZCollectionView *collection)
            : RecordingItem(log)
            , m_collection(collection)
        { }
        void viewDidInstall() override
        {
            RecordingItem::viewDidInstall();
            // The replacement "x" is made by the same prototype and gets this callback too;
            // without the condition it would set new content again without end.
            if (representedObject() == QVariant(u"reset"_s))
                m_collection->setContent({ u"x"_s });
        }

    private:
        WZCollectionView *m_collection;
    };
    collection->setItemPrototype([this] { return new Resetting(&log, collection); });
    collection->setContent({ u"reset"_s, u"b"_s });
    // The inner call wins: after "reset" installs, the content is just "x", and the outer call
    // must not go on to add "b".
    ASSERT_EQ(collection->numberOfItems(), 1);
    EXPECT_EQ(collection->itemAtIndex(0)->representedObject(), QVariant(u"x"_s));
    EXPECT_EQ(collection->subviews().size(), 1) << "the replaced items left no view behind";
}

TEST_F(CollectionViewTest, DestructionEmptiesTheContentFirst)
{
    collection->setContent({ u"a"_s, u"b"_s });
    log.clear();
    // Deleted while still a subview of the window's content view. The log is read afterwards,
    // which works because it belongs to the fixture and not to the collection view.
    delete collection;
    EXPECT_EQ(log,
              (QStringList { u"a:willUninstall"_s, u"a:didUninstall"_s, u"b:willUninstall"_s,
                             u"b:didUninstall"_s }));
}

TEST_F(CollectionViewTest, TheDelegateMakesTheItemsInPlaceOfThePrototype)
{
    Delegate delegate(&log);
    collection->setDelegate(&delegate);
    collection->setContent({ u"a"_s, u"skip"_s });
    // One request for each object, in which the collection view passes itself; the skipped object
    // was asked for as well.
    EXPECT_EQ(delegate.asked, (QList<WZCollectionView *> { collection, collection }));
    ASSERT_EQ(collection->numberOfItems(), 1) << "a null item shows nothing";
    EXPECT_EQ(collection->itemAtIndex(0)->representedObject(), QVariant(u"a*"_s));
    // Clearing the delegate brings the prototype back, so "c" arrives without the star. It also
    // keeps the collection view from holding a pointer to the local delegate after this test body
    // ends.
    collection->setDelegate(nullptr);
    collection->setContent({ u"c"_s });
    EXPECT_EQ(collection->itemAtIndex(0)->representedObject(), QVariant(u"c"_s));
}

TEST_F(CollectionViewTest, FirstResponderChangesArePosted)
{
    // Takes the first-responder status but will not give it up, which makes the later change to
    // the collection view fail.
    class Refusing : public Platform::View
    {
    public:
        bool acceptsFirstResponder() const override { return true; }
        bool resignFirstResponder() override { return false; }
    };
    auto *other = new Platform::View;
    auto *refusing = new Refusing;
    window.contentView()->addSubview(other);
    window.contentView()->addSubview(refusing);
    QStringList posted;
    auto &center = Platform::NotificationCenter::defaultCenter();
    const auto become
        = center.addObserver(WZCollectionViewBecomeFirstResponderNotification, collection,
                             [&](const Platform::Notification &) { posted.append(u"become"_s); });
    const auto resign
        = center.addObserver(WZCollectionViewResignFirstResponderNotification, collection,
                             [&](const Platform::Notification &) { posted.append(u"resign"_s); });

    EXPECT_TRUE(window.makeFirstResponder(collection));
    EXPECT_TRUE(window.makeFirstResponder(nullptr));
    EXPECT_EQ(posted, (QStringList { u"become"_s, u"resign"_s }));

    window.makeFirstResponder(refusing);
    posted.clear();
    // The collection view would accept, but the refusing view does not resign, so the change fails
    // and no "become" may be posted.
    EXPECT_FALSE(window.makeFirstResponder(collection)) << "the current one keeps the status";
    EXPECT_TRUE(posted.isEmpty());
    // The default center outlives this test, and both blocks refer to the local list, so they must
    // be removed before the list goes.
    center.removeObserver(become);
    center.removeObserver(resign);
}

// The rules themselves are shared with WZViewController and tested there; this checks that the
// item goes through them.
TEST(CollectionViewItemTest, ClearingALoadedViewSendsTheUnloadCallbacks)
{
    QStringList log;
    RecordingItem item(&log);
    item.setRepresentedObject(u"item"_s);
    item.setView(nullptr);
    EXPECT_TRUE(log.isEmpty()) << "a view never loaded sends nothing";
    // Asking for the view is what loads it. The first setView(nullptr) came before that and
    // therefore had nothing to unload.
    Platform::View *loaded = item.view();
    item.setView(nullptr);
    EXPECT_EQ(log, (QStringList { u"item:willUnload"_s, u"item:didUnload"_s }));
    EXPECT_EQ(loaded->viewController(), nullptr);
    // Once cleared, the item no longer refers to the view, so the test deletes it.
    delete loaded;
}

TEST(CollectionViewItemTest, ClearingAViewThatIsStillUsedFailsTheAssertion)
{
    QStringList log;
    RecordingItem item(&log);
    Platform::View holder;
    // Being inside a superview is what makes the view count as still used.
    holder.addSubview(item.view());
    EXPECT_THROW(item.setView(nullptr), Platform::InternalInconsistency);
    // Locals are destroyed in reverse order, so the holder goes before the item; the view is taken
    // out of it first.
    item.view()->removeFromSuperview();
}

} // namespace
