// The two panes of the word frequencies window over a real project: the kinds of the entity
// pane with their own checks, handing it entities, its sizes and saved kind; the list and
// options pane's pop-ups following the stored lists, the type choice and the threshold's range.

#include "WordFrequenciesWindowFixture.h"

#include "Areas/VKTAreaHost.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "WordFrequenciesUI/VKTWordFrequenciesEntitySelectionArea.h"
#include "WordFrequenciesUI/VKTWordFrequenciesWithWordListsActionArea.h"

#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace WordFrequenciesUITest;

namespace {

class Panes : public WindowFixture
{
protected:
    void TearDown() override
    {
        window.hide();
        WindowFixture::TearDown();
    }
    template<class A> A *install(A *area, QSize size)
    {
        auto *host = new VKTAreaHost(QRect(QPoint(), size));
        window.setContentView(host);
        window.resize(size);
        host->setArea(area);
        window.show();
        return area;
    }
    static bool loaded(VKTEntitySubsetSelectionArea *list)
    {
        return list->entitiesArea() && !list->entitiesArea()->isLoadingEntities();
    }
    static QStringList titles(Platform::PopUpButton *button)
    {
        QStringList shown;
        for (Platform::MenuItem *item : button->itemArray())
            if (item->isVisible())
                shown.append(item->title());
        return shown;
    }

    Platform::Window window;
};

} // namespace

TEST_F(Panes, EntityPaneKeepsTheChecksOfEachKind)
{
    VKTDocument *first = document(u"one"_s);
    document(u"two"_s);
    VKTTag *joy = tag(u"Joy"_s);
    VKTTag *fear = tag(u"Fear"_s);
    auto *pane = install(new VKTWordFrequenciesEntitySelectionArea(controller.get()), { 300, 500 });
    const QList<VKTEntitySubsetSelectionArea *> lists = pane->entitiesAreas();
    ASSERT_EQ(lists.size(), 5);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded(lists.at(0)); }));
    // Fresh: documents, nothing checked.
    EXPECT_EQ(pane->entityTypeButton()->titleOfSelectedItem(), u"Documents"_s);
    EXPECT_EQ(pane->resultType().entityType, VKTEntityTypeDocument);
    EXPECT_TRUE(pane->selectedEntities().isEmpty());

    lists.at(0)->setSelectedEntities({ first });
    EXPECT_EQ(pane->selectedEntities(), QList<VKTEntity *> { first });
    pane->selectEntityType(2);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded(lists.at(2)); }));
    EXPECT_EQ(pane->resultType().entityType, VKTEntityTypeTag);
    EXPECT_TRUE(pane->selectedEntities().isEmpty());
    pane->selectEntityType(0);
    EXPECT_EQ(pane->selectedEntities(), QList<VKTEntity *> { first });

    // Entities of several kinds each land in their list; the last kind that got some shows.
    pane->selectEntities({ first, joy, fear });
    EXPECT_EQ(pane->entityTypeButton()->indexOfSelectedItem(), 2);
    EXPECT_EQ(pane->currentEntitiesArea(), lists.at(2));
    EXPECT_EQ(QSet<VKTEntity *>(pane->selectedEntities().cbegin(), pane->selectedEntities().cend()),
              (QSet<VKTEntity *> { joy, fear }));
    EXPECT_EQ(lists.at(0)->selectedEntities(), QList<VKTEntity *> { first });
    for (int empty : { 1, 3, 4 })
        EXPECT_TRUE(lists.at(empty)->selectedEntities().isEmpty()) << empty;

    // Never narrower than 160, 38 higher than the hosted list.
    EXPECT_GE(pane->minSize().width(), 160);
    EXPECT_EQ(pane->minSize().height(), pane->entitiesAreaHost()->area()->minSize().height() + 38);

    // The saved kind comes back; one outside the five is passed over.
    const QVariantMap state = *pane->stateDataForRestoration();
    EXPECT_EQ(state.value(u"EntityType"_s).toULongLong(), 2u);
    const struct
    {
        QVariant saved;
        int shown;
    } cases[] = { { 3ULL, 3 }, { 9ULL, 3 }, { -1, 3 }, { u"0"_s, 3 }, { 0ULL, 0 } };
    for (const auto &c : cases) {
        pane->restoreStateWithData({ { u"EntityType"_s, c.saved } });
        EXPECT_EQ(pane->entityTypeButton()->indexOfSelectedItem(), c.shown)
            << c.saved.toString().toStdString();
    }
    pane->restoreStateWithData({ { u"EntityType"_s, 3ULL } });
    EXPECT_EQ(pane->resultType(), VKTResultTypeWithItemEntityType(VKTEntityTypeDocument));
}

TEST_F(Panes, ListPaneFollowsTheStoredListsAndItsType)
{
    auto *pane
        = install(new VKTWordFrequenciesWithWordListsActionArea(controller.get()), { 600, 183 });
    EXPECT_EQ(pane->minSize(), QSizeF(500, 183));
    EXPECT_EQ(pane->maxSize().height(), 183);
    // No lists: the placeholders only; type 0 disables both and puts no list in force.
    EXPECT_EQ(titles(pane->stopListsButton()), QStringList { u"Select stop list…"_s });
    EXPECT_EQ(titles(pane->goListsButton()), QStringList { u"Select go list…"_s });
    EXPECT_FALSE(pane->stopListsButton()->isEnabled());
    EXPECT_FALSE(pane->goListsButton()->isEnabled());
    pane->selectWordListType(1);
    EXPECT_TRUE(pane->stopListsButton()->isEnabled());
    EXPECT_EQ(pane->wordList(), nullptr);

    VKTWordList *ten = wordList(u"List 10"_s, VKTWordListTypeStopList);
    VKTWordList *two = wordList(u"List 2"_s, VKTWordListTypeStopList);
    VKTWordList *go = wordList(u"Go words"_s, VKTWordListTypeGoList);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return titles(pane->stopListsButton()).size() == 3; }));
    EXPECT_EQ(titles(pane->stopListsButton()),
              (QStringList { u"Select stop list…"_s, u"List 2"_s, u"List 10"_s }));
    EXPECT_EQ(titles(pane->goListsButton()), (QStringList { u"Select go list…"_s, u"Go words"_s }));

    // Choosing a list puts it in force while its type is chosen; the choice stays meanwhile.
    pane->setStopList(ten);
    pane->updateWordList();
    EXPECT_EQ(pane->wordList(), ten);
    pane->setGoList(go);
    pane->selectWordListType(2);
    EXPECT_EQ(pane->wordList(), go);
    EXPECT_FALSE(pane->stopListsButton()->isEnabled());
    pane->selectWordListType(7);
    EXPECT_EQ(pane->wordList(), go);
    pane->selectWordListType(1);
    EXPECT_EQ(pane->wordList(), ten);

    // Retyped elsewhere: it leaves its pop-up and the list in force goes with it.
    change([&] { ten->setTypeValue(VKTWordListTypeGoList); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return pane->stopList() == nullptr; }));
    EXPECT_EQ(pane->wordList(), nullptr);
    EXPECT_EQ(pane->goList(), go);
    // Deleted: the same.
    pane->setStopList(two);
    pane->updateWordList();
    change([&] { context->deleteObject(two); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return pane->stopList() == nullptr; }));
    EXPECT_EQ(pane->wordList(), nullptr);

    // The threshold stays within 1 and the largest count; an emptied entry is 1.
    EXPECT_EQ(pane->maxThreshold(), 100u);
    pane->setThreshold(12);
    pane->setMaxThreshold(7);
    EXPECT_EQ(pane->threshold(), 7u);
    EXPECT_EQ(pane->thresholdField()->maximum(), 7);
    pane->setMaxThreshold(0);
    EXPECT_EQ(pane->maxThreshold(), 1u);
    pane->setMaxThreshold(7);
    pane->setThreshold(5);
    pane->setNilValueForKey(u"threshold"_s);
    EXPECT_EQ(pane->threshold(), 1u);
    // Emptied in its entry and confirmed, as the user does it.
    pane->setThreshold(5);
    QSpinBox *field = pane->thresholdField();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(pane->threshold(), 1u);
    EXPECT_EQ(field->value(), 1);
}
