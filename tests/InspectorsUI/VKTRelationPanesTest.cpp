// The link relation pane over an opened project: titles and pop-up by link kind, the relations
// of the inspected kind in their order, common values and placeholders, one step for a new
// relation of several links, a refused change shown with its error.

#include "FormPanesFixture.h"

#include "InspectorsUI/VKTLinkRelationInspector.h"
#include "InspectorsUI/VKTRelationInspector.h"
#include "InterfaceUI/Bindings/VKTPopUpButtonBinding.h"
#include "InterfaceUI/ColorChooser/VKTColorTableController.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"

#include <QLabel>

#include <functional>

using namespace FormPanesTest;

namespace {

// Builds relations and links in the inspected context and reads the link pane back through what
// its pop-up offers and shows. Tests create objects inside stored(), hand them to inspect(), and
// then compare pane and model. Where the model changes behind the pane, settle() has to run before
// the pane is read.
class RelationPanes : public FormPanes
{
protected:
    // Line style and layout direction are set to 0 explicitly, so a test can rely on the pop-ups
    // starting at "Solid" and "None". The type has to fit the link that will use the relation:
    // here 1 goes with tag-tag links, 2 with quotation-quotation, 3 with tag-quotation and 5 with
    // memo-tag.
    VKTRelation *relation(const QString &name, quint64 type)
    {
        VKTRelation *made = named<VKTRelation>(name);
        made->setRelationTypeValue(type);
        made->setLineStyleValue(0);
        made->setLayoutDirectionValue(0);
        return made;
    }
    // Only Link has to be named at the call; Source and Target are deduced from the arguments.
    // Nothing here compares the relation's type with Link, so the caller must pass a matching
    // pair.
    template<class Link, class Source, class Target>
    Link *link(Source *source, Target *target, VKTRelation *relation)
    {
        auto *made = Link::insertInManagedObjectContext(context());
        made->setSource(source);
        made->setTarget(target);
        made->setRelation(relation);
        return made;
    }
    VKTLinkRelationInspector *linkPane() const { return pane<VKTLinkRelationInspector>(); }
    // Needs the pane's title label to be a QLabel, since the text is read through that cast.
    QString title() const { return qobject_cast<QLabel *>(linkPane()->titleLabel())->text(); }
    // Titles of the visible items in pop-up order. Items without a title come back as empty
    // strings, so callers remove those before comparing whole lists.
    QStringList items() const
    {
        QStringList titles;
        for (Platform::MenuItem *item : linkPane()->relationButton()->itemArray()) {
            if (item->isVisible())
                titles.append(item->title());
        }
        return titles;
    }
    // Returns the first item with this title, hidden ones included, or nullptr when there is none.
    // Tests assert on the result before sending it as a choice.
    Platform::MenuItem *item(const QString &title) const
    {
        for (Platform::MenuItem *candidate : linkPane()->relationButton()->itemArray()) {
            if (candidate->title() == title)
                return candidate;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(RelationPanes, EachLinkKindHasItsTitleAndPopUp)
{
    // Declared outside the lambda because the links are made inside stored() but inspected after
    // it.
    VKTTagTagLink *codeCode = nullptr;
    VKTQuotationQuotationLink *hyperlink = nullptr;
    VKTTagQuotationLink *coding = nullptr;
    VKTMemoTagLink *memoLink = nullptr;
    stored([&](VKTManagedObjectContext *) {
        VKTRelation *rel2 = relation(u"Rel 2"_s, 1);
        // This pair shows that digit runs count by value. Compared character by character without
        // case, "rel 10" would come before "Rel 2" because '1' sorts before '2'; by value 2 comes
        // before 10.
        relation(u"rel 10"_s, 1);
        VKTRelation *supports = relation(u"supports"_s, 2);
        // The names "Coded" and "Memo" differ on purpose from the "coding" and "linked to"
        // expected below: for these two kinds the pop-up shows a fixed text and not the relation's
        // name.
        VKTRelation *coded = relation(u"Coded"_s, 3);
        VKTRelation *memoRelation = relation(u"Memo"_s, 5);
        VKTTag *a = named<VKTTag>(u"A"_s);
        VKTTag *b = named<VKTTag>(u"B"_s);
        VKTDocument *document = named<VKTDocument>(u"D"_s);
        VKTQuotation *q1 = quotationIn(document, u"q1"_s);
        VKTQuotation *q2 = quotationIn(document, u"q2"_s);
        codeCode = link<VKTTagTagLink>(a, b, rel2);
        hyperlink = link<VKTQuotationQuotationLink>(q1, q2, supports);
        coding = link<VKTTagQuotationLink>(a, q1, coded);
        memoLink = link<VKTMemoTagLink>(named<VKTMemo>(u"M"_s), a, memoRelation);
    });
    struct Case
    {
        const char *name;
        QList<Platform::Object *> links;
        QString title;
        bool editable;
        QStringList items;
        QString shown;
    };
    // Tag-tag links and hyperlinks offer the relations of their own type and can be edited. The
    // other kinds, and a selection mixing two kinds, show one text in a disabled pop-up.
    const Case cases[] = {
        { "code-code",
          { codeCode },
          u"Code-Code Link"_s,
          true,
          { u"Rel 2"_s, u"rel 10"_s },
          u"Rel 2"_s },
        { "hyperlink", { hyperlink }, u"Hyperlink"_s, true, { u"supports"_s }, u"supports"_s },
        { "coding", { coding }, u"Coding"_s, false, { u"coding"_s }, u"coding"_s },
        { "memo link", { memoLink }, u"Link"_s, false, { u"linked to"_s }, u"linked to"_s },
        { "two kinds",
          { codeCode, hyperlink },
          u"Link"_s,
          false,
          { u"Multiple relations"_s },
          u"Multiple relations"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run one after another on the same project, so each inspect() must also replace
        // the title, items and enabled state left by the case before, for example when the
        // editable hyperlink is followed by the fixed coding.
        inspect(c.links);
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(linkPane()->relationButton()->isEnabled(), c.editable);
        // A relation that can't be changed is shown flat as well as disabled, so the two
        // properties must switch together.
        EXPECT_EQ(linkPane()->relationButton()->isFlat(), !c.editable);
        QStringList shownItems = items();
        shownItems.removeAll(QString());
        if (c.items.size() == 1 && c.items.first() == u"Multiple relations"_s) {
            EXPECT_TRUE(shownItems.contains(c.items.first()));
        } else {
            // Checks presence only; the exact list and its order are compared after the loop for
            // the tag-tag link.
            for (const QString &expected : c.items)
                EXPECT_TRUE(shownItems.contains(expected)) << expected.toStdString();
        }
        EXPECT_EQ(linkPane()->relationButton()->titleOfSelectedItem(), c.shown);
    }
    // By name, case-insensitively, digit runs by value.
    inspect({ codeCode });
    QStringList relations = items();
    relations.removeAll(QString());
    // Being an exact comparison, this also proves that relations of other types, such as
    // "supports" of type 2, are not offered for a tag-tag link.
    EXPECT_EQ(relations, QStringList({ u"Rel 2"_s, u"rel 10"_s }));
}

TEST_F(RelationPanes, SeveralLinksTakeANewRelationInOneStepAndUnchangedOnesKeepTheirDate)
{
    VKTRelation *first = nullptr;
    VKTRelation *second = nullptr;
    QList<VKTTagTagLink *> links;
    stored([&](VKTManagedObjectContext *) {
        first = relation(u"first"_s, 1);
        second = relation(u"second"_s, 1);
        VKTTag *a = named<VKTTag>(u"A"_s);
        // The three links are chosen to be mixed in two ways. Their relations are first, second,
        // second, and their sources are A, A, D, so both the pop-up and the source label have no
        // common value to show.
        links.append(link<VKTTagTagLink>(a, named<VKTTag>(u"B"_s), first));
        links.append(link<VKTTagTagLink>(a, named<VKTTag>(u"C"_s), second));
        links.append(link<VKTTagTagLink>(named<VKTTag>(u"D"_s), a, second));
    });
    inspect({ links.at(0), links.at(1), links.at(2) });
    EXPECT_EQ(linkPane()->relationButton()->titleOfSelectedItem(), u"Multiple relations"_s);
    EXPECT_TRUE(linkPane()->relationButton()->isEnabled());
    // The placeholder is checked twice: as set on the binding, and as it arrives in the label.
    EXPECT_EQ(vkt_binding(linkPane()->sourceLabel()).multipleValuesPlaceholder(),
              u"Multiple sources"_s);
    EXPECT_EQ(linkPane()->sourceLabel()->placeholderText(), u"Multiple sources"_s);

    // Link 1 already has the relation about to be chosen. Writing the same relation to it again
    // would move its modification date, so the date is kept here to compare with afterwards.
    const QDateTime kept = links.at(1)->modificationDate();
    Platform::MenuItem *choice = item(u"second"_s);
    ASSERT_NE(choice, nullptr);
    // The item goes straight to the pop-up's binding, so the change runs without opening a menu.
    vkt_binding(linkPane()->relationButton()).sendAction(choice);
    for (VKTTagTagLink *changed : links)
        EXPECT_EQ(changed->relation(), second);
    EXPECT_EQ(links.at(1)->modificationDate(), kept);
    EXPECT_EQ(undo()->undoActionName(), u"Change Link Relation"_s);
    // The links could be checked at once, but the pop-up is read only after the pane has had its
    // pass.
    settle();
    EXPECT_EQ(linkPane()->relationButton()->titleOfSelectedItem(), u"second"_s);
    // One undo has to be enough to bring back the relation of link 0, whatever the number of links
    // changed.
    undo()->undo();
    EXPECT_EQ(links.at(0)->relation(), first);

    // A relation renamed elsewhere retitles its item.
    first->setName(u"renamed"_s);
    // The rename is made on the object and not through the pane, so the context's pending changes
    // are processed first, and then the pane gets its pass.
    context()->processPendingChanges();
    settle();
    EXPECT_NE(item(u"renamed"_s), nullptr);
}

namespace {

// Works on any pop-up and, unlike RelationPanes::item(), skips hidden items, so a test can choose
// only what the pop-up really offers. Returns nullptr when no visible item has the title.
Platform::MenuItem *itemOf(Platform::PopUpButton *button, const QString &title)
{
    for (Platform::MenuItem *candidate : button->itemArray()) {
        if (candidate->isVisible() && candidate->title() == title)
            return candidate;
    }
    return nullptr;
}

} // namespace

TEST_F(RelationPanes, PopUpsChangeEveryRelationInOneStep)
{
    VKTRelation *first = nullptr;
    VKTRelation *second = nullptr;
    stored([&](VKTManagedObjectContext *) {
        first = relation(u"is part of"_s, 1);
        second = relation(u"contradicts"_s, 1);
        // Gives the two relations different formal types, while line style and direction stay
        // equal through relation(). With both selected, the formal type pop-up therefore has no
        // common value.
        first->setTransitiveValue(true);
        second->setSymmetricValue(true);
    });
    inspect({ first });
    // The pointer is kept across the next inspect(), so the test relies on the same pane object
    // serving one relation and then two.
    VKTRelationInspector *relationPane = pane<VKTRelationInspector>();
    ASSERT_TRUE(relationPane->hasInspectedObjects());
    EXPECT_EQ(relationPane->formalButton()->titleOfSelectedItem(), u"Transitive"_s);
    EXPECT_EQ(relationPane->lineStyleButton()->titleOfSelectedItem(), u"Solid"_s);
    EXPECT_EQ(relationPane->directionButton()->titleOfSelectedItem(), u"None"_s);

    inspect({ first, second });
    EXPECT_EQ(relationPane->formalButton()->titleOfSelectedItem(), u"Multiple formal types"_s);
    EXPECT_TRUE(relationPane->nameTextField()->isReadOnly()) << "a name for several is dropped";
    EXPECT_EQ(relationPane->nameTextField()->placeholderText(), u"Multiple names"_s);

    struct Choice
    {
        Platform::PopUpButton *button;
        QString title;
        QString undoName;
        // Read through valueForKey(), so one loop can check three different attributes.
        QString key;
        quint64 value;
    };
    // The first choice changes only one relation, since first is already transitive. The other two
    // change both: line style goes from 0 to 1 and layout direction from 0 to 3.
    const Choice choices[] = {
        { relationPane->formalButton(), u"Transitive"_s, u"Change Relation Formal Type"_s,
          u"formalType"_s, 2 },
        { relationPane->lineStyleButton(), u"Dashed"_s, u"Change Relation Line Style"_s,
          u"lineStyle"_s, 1 },
        { relationPane->directionButton(), u"Top → Bottom"_s, u"Change Relation Layout Direction"_s,
          u"layoutDirection"_s, 3 },
    };
    for (const Choice &c : choices) {
        SCOPED_TRACE(c.title.toStdString());
        Platform::MenuItem *choice = itemOf(c.button, c.title);
        ASSERT_NE(choice, nullptr);
        vkt_binding(c.button).sendAction(choice);
        EXPECT_EQ(first->valueForKey(c.key).toULongLong(), c.value);
        EXPECT_EQ(second->valueForKey(c.key).toULongLong(), c.value);
        // Checked inside the loop because each choice must register its own undo name, replacing
        // the one from the choice before.
        EXPECT_EQ(undo()->undoActionName(), c.undoName);
        settle();
        EXPECT_EQ(c.button->titleOfSelectedItem(), c.title);
    }
}

TEST_F(RelationPanes, TypedValuesAreCheckedBeforeTheyReachTheRelations)
{
    VKTRelation *codeRelation = nullptr;
    VKTRelation *hyperlinkRelation = nullptr;
    stored([&](VKTManagedObjectContext *) {
        codeRelation = relation(u"is cause of"_s, 1);
        // Same type as codeRelation, so its name counts as taken there.
        relation(u"is associated with"_s, 1);
        hyperlinkRelation = relation(u"expands"_s, 2);
        // Starts at 2 so that the accepted 4 can be told apart from a width that never changed.
        codeRelation->setLineWidthValue(2);
    });
    inspect({ codeRelation });
    VKTRelationInspector *relationPane = pane<VKTRelationInspector>();
    struct Typed
    {
        const char *name;
        // A pointer to the pane's accessor, so each case can name its field before the loop calls
        // it on the pane.
        Platform::TextField *(VKTRelationInspector::*field)() const;
        QString text;
        bool accepted;
        QString error;
    };
    // The order matters for the checks after the loop. The widths -3, abc, 1e9 and 101 are refused
    // before 4 is stored, both names are refused so the old one stays, and the symbol is first
    // emptied and then set to "=>". An empty error text means that the message is not compared.
    const Typed cases[] = {
        { "negative width", &VKTRelationInspector::lineWidthTextField, u"-3"_s, false, {} },
        { "not a number", &VKTRelationInspector::lineWidthTextField, u"abc"_s, false, {} },
        { "huge width", &VKTRelationInspector::lineWidthTextField, u"1e9"_s, false, {} },
        { "past the widest", &VKTRelationInspector::lineWidthTextField, u"101"_s, false, {} },
        { "a width", &VKTRelationInspector::lineWidthTextField, u"4"_s, true, {} },
        { "no name", &VKTRelationInspector::nameTextField, u""_s, false,
          u"No relation name given."_s },
        { "a taken name", &VKTRelationInspector::nameTextField, u"is associated with"_s, false,
          u"Relation \"is associated with\" has a non unique name"_s },
        { "no symbol", &VKTRelationInspector::symbolTextField, u""_s, true, {} },
        { "a symbol", &VKTRelationInspector::symbolTextField, u"=>"_s, true, {} },
    };
    for (const Typed &c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Error error;
        const bool accepted = typeAndCommit((relationPane->*c.field)(), c.text, &error);
        EXPECT_EQ(accepted, c.accepted);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(error.localizedDescription(), c.error);
            // The binding offers to keep editing or to show the stored value again.
            EXPECT_EQ(error.localizedRecoveryOptions(),
                      QStringList({ u"OK"_s, u"Discard Change"_s }));
        }
        // A refused text stays in the field as an open edit. It is discarded here so that the next
        // case starts from the stored value.
        if (!accepted)
            vkt_binding((relationPane->*c.field)()).discardEditing();
    }
    EXPECT_EQ(codeRelation->lineWidthValue(), 4u) << "only the whole number in range arrived";
    EXPECT_EQ(codeRelation->name(), u"is cause of"_s);
    EXPECT_EQ(codeRelation->symbolicName(), u"=>"_s);
    Platform::Error cleared;
    // Unlike the "no symbol" case, there is now a stored "=>" to clear, and the typed text is a
    // null string instead of an empty literal.
    EXPECT_TRUE(typeAndCommit(relationPane->symbolTextField(), QString(), &cleared));
    EXPECT_TRUE(codeRelation->symbolicName().isEmpty()) << "a cleared symbol stores none";

    // Another relation type may take the code-code name.
    inspect({ hyperlinkRelation });
    Platform::Error error;
    // The same text was refused above for codeRelation, which shares type 1 with the relation
    // holding that name. hyperlinkRelation has type 2, so names must be unique within a type and
    // not across the project.
    EXPECT_TRUE(typeAndCommit(relationPane->nameTextField(), u"is associated with"_s, &error));
    EXPECT_EQ(hyperlinkRelation->name(), u"is associated with"_s);
}

TEST_F(RelationPanes, AColourGoesToEverySelectedRelationInOneStep)
{
    VKTRelation *first = nullptr;
    VKTRelation *second = nullptr;
    VKTColor *red = nullptr;
    stored([&](VKTManagedObjectContext *context) {
        first = relation(u"one"_s, 1);
        // A different type from first, which shows that a colour reaches a selection of mixed
        // relation types.
        second = relation(u"two"_s, 2);
        // value(0) gives a null pointer for an empty list instead of failing, so the assertion
        // below reports missing default colours.
        red = VKTColor::defaultColorsForManagedObjectContext(context).value(0);
    });
    ASSERT_NE(red, nullptr);
    inspect({ first, second });
    VKTRelationInspector *relationPane = pane<VKTRelationInspector>();
    relationPane->chooseColor(relationPane->colorChooser());
    VKTColorTableController &table = VKTColorTableController::sharedColorTableController();
    // Choosing a colour makes the pane the delegate of the shared table. The cast picks the pane's
    // delegate base, the pointer the table holds.
    EXPECT_EQ(table.delegate(), static_cast<VKTColorTableControllerDelegate *>(relationPane));
    // Calls the delegate method directly, as the table would after a pick, so no click in the
    // popover is needed.
    relationPane->didChooseColor(&table, red);
    EXPECT_EQ(first->color(), red);
    EXPECT_EQ(second->color(), red);
    EXPECT_EQ(undo()->undoActionName(), u"Change Code Color"_s);
    // The table is shared, so a popover left open here would still be there for whatever uses the
    // table next.
    if (table.popover())
        table.popover()->close();

    inspect({});
    // With nothing inspected, a colour has no target and must cause exactly one beep. The count is
    // compared with its earlier value, so beeps from before don't matter.
    const int before = beeps.count;
    relationPane->didChooseColor(&table, red);
    EXPECT_EQ(beeps.count, before + 1);
}

TEST_F(RelationPanes, ALinkDeletedWhileShownLeavesThePaneAndComesBackWithTheUndo)
{
    VKTTagTagLink *shown = nullptr;
    VKTRelation *other = nullptr;
    stored([&](VKTManagedObjectContext *) {
        VKTRelation *first = relation(u"first"_s, 1);
        other = relation(u"other"_s, 1);
        shown = link<VKTTagTagLink>(named<VKTTag>(u"A"_s), named<VKTTag>(u"B"_s), first);
    });
    inspect({ shown });
    ASSERT_EQ(title(), u"Code-Code Link"_s);
    // Fetched while the link still exists, because the choice is sent after the deletion but
    // before the pane has updated its items.
    Platform::MenuItem *choice = item(u"other"_s);
    ASSERT_NE(choice, nullptr);

    // The deletion and the changes processed with it form one group, so the single undo below
    // restores the link completely.
    undo()->beginUndoGrouping();
    context()->deleteObject(shown);
    context()->processPendingChanges();
    undo()->endUndoGrouping();
    // Chosen before the pane's next pass: the deleted link takes no relation.
    vkt_binding(linkPane()->relationButton()).sendAction(choice);
    // The object can still be read after deleteObject(): it is marked as deleted, and the undo
    // below brings the same object back.
    EXPECT_NE(shown->relation(), other);
    settle();
    // With its only link gone the pane falls back to the general title, a disabled pop-up and the
    // placeholder for no source.
    EXPECT_EQ(title(), u"Link"_s);
    EXPECT_FALSE(linkPane()->relationButton()->isEnabled());
    EXPECT_EQ(linkPane()->sourceLabel()->placeholderText(), u"No source"_s);

    undo()->undo();
    // There is no new inspect() after the undo: the pane has to take the restored link back by
    // itself.
    settle();
    EXPECT_FALSE(shown->isDeleted());
    EXPECT_EQ(title(), u"Code-Code Link"_s);
    EXPECT_EQ(linkPane()->relationButton()->titleOfSelectedItem(), u"first"_s);
    EXPECT_TRUE(linkPane()->relationButton()->isEnabled());
}

// A change the action refuses (the chosen relation deleted, or made a relation of another link
// type, before the pane's next pass) shows the action's error, changes no link, and the pop-up
// shows the links' relation again.
TEST_F(RelationPanes, ARefusedRelationChangeShowsItsErrorAndThePopUpShowsTheStoredRelation)
{
    struct Case
    {
        const char *name;
        // Makes the chosen relation unusable after the pop-up has listed it and before the choice
        // is sent.
        std::function<void(VKTRelation *)> spoil;
    };
    const Case cases[] = {
        { "deleted", [this](VKTRelation *chosen) { context()->deleteObject(chosen); } },
        { "another link type",
          [](VKTRelation *chosen) {
              chosen->setRelationTypeValue(VKTRelationTypeQuotationQuotation);
          } },
    };
    QList<Platform::Error> presented;
    // Collects the errors instead of showing them, so the test can count them and read their text.
    fixture.library->setErrorPresenter([&](const Platform::Error &error, QObject *) {
        presented.append(error);
        return false;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        presented.clear();
        VKTTagTagLink *shown = nullptr;
        VKTRelation *first = nullptr;
        VKTRelation *chosen = nullptr;
        stored([&](VKTManagedObjectContext *) {
            // Both cases run in the same project, and the undo at the end of a case brings its
            // relations back. Adding the case name keeps item() from finding a relation of the
            // other case.
            first = relation(u"first "_s + QString::fromUtf8(c.name), 1);
            chosen = relation(u"chosen "_s + QString::fromUtf8(c.name), 1);
            shown = link<VKTTagTagLink>(named<VKTTag>(u"A"_s), named<VKTTag>(u"B"_s), first);
        });
        inspect({ shown });
        Platform::MenuItem *choice = item(chosen->name());
        ASSERT_NE(choice, nullptr);
        const QDateTime modified = shown->modificationDate();

        undo()->beginUndoGrouping();
        c.spoil(chosen);
        context()->processPendingChanges();
        undo()->endUndoGrouping();
        // Puts the pop-up in the state a user's choice leaves it in. Without this it would still
        // show the first relation, and the check that it goes back would prove nothing.
        linkPane()->relationButton()->selectItem(choice);
        vkt_binding(linkPane()->relationButton()).sendAction(choice);

        // An assertion that stops the test, because first() on an empty list is not allowed.
        ASSERT_EQ(presented.size(), 1);
        EXPECT_FALSE(presented.first().localizedDescription().isEmpty());
        // Checked before settle(): the pop-up must go back as part of the refusal and not wait for
        // the pane's next pass.
        EXPECT_EQ(linkPane()->relationButton()->titleOfSelectedItem(), first->name());
        EXPECT_EQ(shown->relation(), first);
        EXPECT_EQ(shown->modificationDate(), modified);
        settle();
        EXPECT_EQ(linkPane()->relationButton()->titleOfSelectedItem(), first->name());
        // The pane's own pass after the refusal must not present the error a second time.
        EXPECT_EQ(presented.size(), 1);
        // Takes back the deletion or the type change, so the next case starts with the project's
        // relations intact.
        undo()->undo();
    }
}

TEST_F(RelationPanes, ARelationChangedElsewhereShowsItsNewNameAndFormalType)
{
    VKTRelation *shown = nullptr;
    stored([&](VKTManagedObjectContext *) {
        shown = relation(u"is part of"_s, 1);
        shown->setTransitiveValue(true);
    });
    inspect({ shown });
    VKTRelationInspector *relationPane = pane<VKTRelationInspector>();
    ASSERT_EQ(relationPane->formalButton()->titleOfSelectedItem(), u"Transitive"_s);

    // Name and formal type change in one group, so the single undo below must bring back both.
    undo()->beginUndoGrouping();
    shown->setName(u"belongs to"_s);
    shown->setTransitiveValue(false);
    // With neither the transitive nor the symmetric flag set, the relation counts as "Asymmetric".
    shown->setSymmetricValue(false);
    context()->processPendingChanges();
    undo()->endUndoGrouping();
    settle();
    EXPECT_EQ(relationPane->nameTextField()->text(), u"belongs to"_s);
    EXPECT_EQ(relationPane->formalButton()->titleOfSelectedItem(), u"Asymmetric"_s);

    undo()->undo();
    settle();
    EXPECT_EQ(relationPane->nameTextField()->text(), u"is part of"_s);
    EXPECT_EQ(relationPane->formalButton()->titleOfSelectedItem(), u"Transitive"_s);
}

TEST_F(RelationPanes, SeveralRelationsShowTheirOwnPlaceholders)
{
    VKTRelation *first = nullptr;
    VKTRelation *second = nullptr;
    stored([&](VKTManagedObjectContext *) {
        // The two relations differ in name, short name and symbol, so none of the three fields has
        // a common value and each must show its own placeholder.
        first = relation(u"is part of"_s, 1);
        first->setShortName(u"part"_s);
        first->setSymbolicName(u"<"_s);
        second = relation(u"contains"_s, 1);
        second->setShortName(u"has"_s);
        second->setSymbolicName(u">"_s);
    });
    inspect({ first, second });
    VKTRelationInspector *relationPane = pane<VKTRelationInspector>();
    EXPECT_EQ(relationPane->nameTextField()->placeholderText(), u"Multiple names"_s);
    EXPECT_EQ(relationPane->shortNameTextField()->placeholderText(), u"Multiple names"_s);
    EXPECT_EQ(relationPane->symbolTextField()->placeholderText(), u"Multiple symbols"_s);
    // A line edit shows its placeholder only while its text is empty, so neither "<" nor ">" may
    // be left in the field.
    EXPECT_TRUE(relationPane->symbolTextField()->text().isEmpty());
}

// The pop-up's relations are fetched while the pane is installed: hidden and shown again with
// the same link inspected, it lists them again.
TEST_F(RelationPanes, ThePopUpListsTheRelationsAgainAfterTheColumnWasHidden)
{
    VKTTagTagLink *shown = nullptr;
    stored([&](VKTManagedObjectContext *) {
        VKTRelation *first = relation(u"first"_s, 1);
        relation(u"second"_s, 1);
        shown = link<VKTTagTagLink>(named<VKTTag>(u"A"_s), named<VKTTag>(u"B"_s), first);
    });
    inspect({ shown });
    QStringList before = items();
    before.removeAll(QString());
    ASSERT_EQ(before, QStringList({ u"first"_s, u"second"_s }));

    // Fetched before the removal, as this is the view the area is put back into.
    Platform::View *content = windowController.window()->contentView();
    area->view()->removeFromSuperview();
    // Gives the pane a pass while it is out of the window. Without it, removing and adding again
    // could merge into one pass, and the pane might never notice being hidden.
    settle();
    content->addSubview(area->view());
    area->view()->setFrame(Platform::Rect(0, 0, 260, 900));
    settle();
    QStringList after = items();
    after.removeAll(QString());
    // No inspect() was called in between, so the list must come from the pane being shown again
    // and not from a new selection.
    EXPECT_EQ(after, before);
    EXPECT_EQ(linkPane()->relationButton()->titleOfSelectedItem(), u"first"_s);
    EXPECT_TRUE(linkPane()->relationButton()->isEnabled());
}
