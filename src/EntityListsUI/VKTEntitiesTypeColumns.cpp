/*
 * Builds the list columns that belong to particular entity types, such as a code's colour, a
 * quotation's position or a link's relation. A static table maps each column identifier to the
 * entity types that may show it and to a maker; make() checks the list's type against that entry
 * and runs the maker. The resulting controllers read values through getters, while sorting goes by
 * a key path, so sort keys registered here must be in place before a column that uses them sorts.
 * Clicks and edits become actions on the list; work that runs after a menu or popover finds its
 * objects again by ID instead of holding pointers.
 */
#include "EntityListsUI/VKTEntitiesTypeColumns.h"

#include "ActionsUI/VKTChangeEntityColorAction.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTChangeRelationAction.h"
#include "EditingActions/VKTChangeRelationShortNameAction.h"
#include "EditingActions/VKTChangeRelationSymbolicNameAction.h"
#include "EditingActions/VKTChangeRelationsAction.h"
#include "EntityListsUI/EntityListsUILogging.h"
#include "EntityListsUI/VKTEntitiesKeyPathColumns.h"
#include "Interface/VKTFetchedResultsController.h"
#include "Interface/VKTMaximumValueTransformer.h"
#include "Interface/VKTRendererTypeTransformer.h"
#include "InterfaceUI/Cells/VKTBarValueCell.h"
#include "InterfaceUI/ColorChooser/VKTColorChooserCell.h"
#include "InterfaceUI/ColorChooser/VKTColorTableController.h"
#include "InterfaceUI/Controls/VKTLinkTextFieldCell.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/TableHeaderCell.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ValueTransformer.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Positions/VKTLocatorSortKey.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTLocator+VKTView.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Presentation/VKTSynchroListEntry+VKTView.h"
#include "Presentation/VKTTag+VKTView.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QApplication>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QStyleOption>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

using namespace VKTEntitiesKeyPathColumns;

using ValueGetter = std::function<QVariant(VKTEntity *entity)>;

constexpr double noWidth = 0;
constexpr double widthAsGiven = -1;

// A painted column whose value a getter computes from the row's entity, sorted by a key path the
// entity answers (none: the column does not sort).
class ComputedColumnController : public KeyPathColumnController
{
public:
    // The getter may be passed empty only if the subclass assigns m_getter in its own constructor,
    // as LinkEndColumnController does: calling an empty std::function throws
    // std::bad_function_call.
    ComputedColumnController(VKTEntitiesArea *area, const QString &identifier, QString sortKey,
                             std::optional<Comparison> comparison, TextColumnSpec spec,
                             ValueGetter getter)
        : KeyPathColumnController(area, identifier, std::move(sortKey), comparison, spec)
        , m_getter(std::move(getter))
    { }

    std::unique_ptr<Platform::TableColumn> loadColumn() override
    {
        auto column = KeyPathColumnController::loadColumn();
        // Applied after the base has built the column and its header cell, so this alignment
        // replaces whatever the base chose; without one the base's choice stands.
        if (m_headerAlignment)
            column->headerCell()->setAlignment(*m_headerAlignment);
        return column;
    }

    std::optional<Platform::SortDescriptor> sortDescriptorAscending(bool ascending) override
    {
        // Tested at each call and not in the constructor, because a subclass can set m_keyPath in
        // its constructor body, after this class has been built.
        if (m_keyPath.isEmpty())
            return std::nullopt;
        return KeyPathColumnController::sortDescriptorAscending(ascending);
    }

    // A null entity yields an invalid value, while an entity whose getter has nothing to say
    // yields an empty string. Getters can therefore return {} for a wrong type or a missing part:
    // a quotation without a locator ends up as an empty cell.
    QVariant objectValueForEntity(VKTEntity *entity, qint64) override
    {
        if (!entity)
            return {};
        const QVariant value = m_getter(entity);
        return value.isValid() ? value : QVariant(QString());
    }

    // Stores a factory, not a cell; makeDataCell() runs it later, so it has to be given before the
    // data cell is made. Returning this lets the call be chained with withHeaderAlignment().
    // Subclasses that override makeDataCell() themselves, such as the bar and link end columns,
    // ignore the factory.
    ComputedColumnController *
    withCell(std::function<std::unique_ptr<Platform::TextFieldCell>()> make)
    {
        m_makeCell = std::move(make);
        return this;
    }
    ComputedColumnController *withHeaderAlignment(Platform::TextAlignment alignment)
    {
        m_headerAlignment = alignment;
        return this;
    }

protected:
    std::unique_ptr<Platform::TextFieldCell> makeDataCell() override
    {
        return m_makeCell ? m_makeCell() : textCell();
    }

    ValueGetter m_getter;

private:
    std::function<std::unique_ptr<Platform::TextFieldCell>()> m_makeCell;
    std::optional<Platform::TextAlignment> m_headerAlignment;
};

// Cutting at the head keeps the last digits visible when the column is too narrow for the number.
// The default font gives every digit the same width, so digits of the rows line up.
std::unique_ptr<Platform::TextFieldCell> numberCell(Platform::TextAlignment alignment,
                                                    const QFont &font = monospacedDigitFont())
{
    return textCell(alignment, Platform::LineBreakMode::ByTruncatingHead, font);
}

// Fixed-width digits keep the positions of successive rows aligned. In contrast to numberCell(),
// the tail is cut, so the leading and more significant part of a position stays readable.
std::unique_ptr<Platform::TextFieldCell> timeCell()
{
    return textCell(Platform::TextAlignment::Natural, Platform::LineBreakMode::ByTruncatingTail,
                    monospacedDigitFont());
}

// A count drawn as a bar against the largest count of the list: the value is [count, maximum].
// The maximum is found again after a change of the list's objects or of any query result (the
// counts are query results); the column is redrawn only when it changed (and on the first
// update, also when it is 0). While the query context has a pass due, a change of results alone
// waits for the pass's end: the counts are still those from before the change, and the pass
// stores the new ones (reading 10,000 counts of a list of 5,000 codes twice per change, before
// and after the pass, found the same maximum the first time). The first update after a pass
// reads them, also where the query context is due again by then.
class BarColumnController : public ComputedColumnController, public VKTEntitiesMaximumValueColumn
{
public:
    // The count function is needed twice: the base's getter uses it for one row's value and
    // m_count for the scan over the whole list. The base is initialised before the member, so the
    // lambda copies count while it is still intact and only then m_count takes it by move.
    BarColumnController(VKTEntitiesArea *area, const QString &identifier, QString sortKey,
                        TextColumnSpec spec, std::function<quint64(VKTEntity *)> count)
        : ComputedColumnController(
            area, identifier, std::move(sortKey), Comparison::Plain, spec,
            [count](VKTEntity *entity) { return QVariant::fromValue(count(entity)); })
        , m_count(std::move(count))
    { }

    // Replaces the base method so that the plain count passes through the transformer, which adds
    // the maximum held at that moment. A row painted before the first updateMaximumValues()
    // therefore has no maximum behind it yet.
    QVariant objectValueForEntity(VKTEntity *entity, qint64) override
    {
        if (!entity)
            return {};
        return m_transformer.transformedValue(m_getter(entity));
    }

    // Finds the largest count of the listed entities, hands it to the transformer and redraws the
    // column if it differs. With counts 3, 7 and 5 the maximum is 7; if the 7 becomes 6 and a new
    // result is stored, the next call sets 6 and redraws. If only the 3 becomes 4, the maximum
    // stays 7 and the call just records what it read.
    void updateMaximumValues() override
    {
        VKTEntitiesArea *area = entitiesArea();
        if (!area)
            return;
        // Read before the counts: a result stored meanwhile leaves the next update to read
        // them again.
        const quint64 generation = VKTComputationQueryTerm::resultsGeneration();
        // Stays empty when the list has no fetched-results controller; the maximum then comes out
        // as 0.
        QList<Platform::ManagedObject *> objects;
        if (VKTFetchedResultsController *controller = area->entitiesController())
            objects = controller->fetchedObjects();
        // Most changes of a list (an update, a pass that stored no new result) leave both as
        // they were: reading every listed entity's count again would find the same maximum.
        if (m_read && objects == m_readObjects
            && (generation == m_readGeneration || area->maximumValuesCanWait()))
            return;
        quint64 maximum = 0;
        // Visits every listed object and not just the visible rows, since the bars are scaled
        // against the whole list. Objects that are no VKTEntity are passed over.
        for (Platform::ManagedObject *object : std::as_const(objects))
            if (auto *entity = dynamic_cast<VKTEntity *>(object))
                maximum = std::max(maximum, m_count(entity));
        // Recorded before the comparison below returns, so a scan that found the same maximum also
        // counts as done and is not repeated for the same objects and generation.
        m_read = true;
        m_readGeneration = generation;
        m_readObjects = std::move(objects);
        // The transformer holds no valid maximum until one is set, which is why the first update
        // goes on to set and redraw even when the maximum is 0.
        const QVariant current = m_transformer.maximumValue();
        if (current.isValid() && current.toULongLong() == maximum)
            return;
        // Must come before the redraw: repainted rows ask objectValueForEntity() for their value,
        // and that reads the maximum from the transformer.
        m_transformer.setMaximumValue(QVariant::fromValue(maximum));
        area->updateViewsInColumn(identifier());
    }

    const VKTMaximumValueTransformer &transformer() const { return m_transformer; }

protected:
    std::unique_ptr<Platform::TextFieldCell> makeDataCell() override
    {
        // Overrides the factory mechanism of the base, so a cell given through withCell() would
        // have no effect on a bar column. The head is cut for the same reason as in numberCell().
        auto cell = std::make_unique<VKTBarValueCell>();
        cell->setEditable(false);
        cell->setAlignment(Platform::TextAlignment::Right);
        cell->setUsesSingleLineMode(true);
        cell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingHead);
        cell->setWraps(false);
        cell->setFont(smallControlFont());
        return cell;
    }

private:
    std::function<quint64(VKTEntity *)> m_count;
    VKTMaximumValueTransformer m_transformer;
    // What the maximum was last read from: the results' generation and the listed objects
    // (compared, never dereferenced).
    bool m_read = false;
    // Has no meaning until m_read is true; the separate flag keeps a real generation of 0 from
    // being taken for one already read. It is compared for equality only, so its size does not
    // matter.
    quint64 m_readGeneration = 0;
    QList<Platform::ManagedObject *> m_readObjects;
};

// Turns a key's value into a count. A missing or non-numeric value, zero and negative numbers give
// 0, and 12 gives 12. The check for a positive value matters because converting -1 straight to
// quint64 would give an enormous number. The entity must not be null.
quint64 unsignedValue(VKTEntity *entity, const QString &key)
{
    bool ok = false;
    const qlonglong value = entity->valueForKeyPath(key).toLongLong(&ok);
    return ok && value > 0 ? quint64(value) : 0;
}

// Dereferences the entity without a check. The getters that use it are called from
// ComputedColumnController::objectValueForEntity(), which has already turned null entities away.
QVariant keyValue(VKTEntity *entity, const QString &keyPath)
{
    return entity->valueForKeyPath(keyPath);
}

// Gives null both for a null entity and for one of another type, so callers can chain it after a
// lookup and test only the final pointer.
template<class T> T *as(VKTEntity *entity)
{
    return dynamic_cast<T *>(entity);
}

// The part selects what is shown: 0 the whole locator, a negative number its start, a positive one
// its end. locatorKey() uses the same convention, so a column's text and its order can refer to
// the same edge. No locator gives an invalid value, which the controller shows as an empty string.
QVariant locatorText(const VKTLocatorPtr &locator, int part)
{
    if (!locator)
        return {};
    if (part == 0)
        return VKTLocatorView::asString(locator.get());
    // The locator hands out a new edge object owned by this function; it lives until the text has
    // been made from it.
    const std::unique_ptr<VKTLocatorEdge> edge
        = part < 0 ? locator->startEdge() : locator->endEdge();
    return VKTLocatorEdgeView::asString(edge.get());
}

QString rendererTypeName(VKTEntity *entity)
{
    // Falls back in two steps: an entity without a renderer type gives an empty string, and a type
    // for which no transformer is registered under the name is shown as its raw text.
    const QVariant type = entity->valueForKey(u"rendererType"_s);
    if (!type.isValid() || type.isNull())
        return QString();
    const Platform::ValueTransformerPtr transformer
        = Platform::ValueTransformer::valueTransformerForName(VKTRendererTypeTransformerName);
    if (!transformer)
        return type.toString();
    return transformer->transformedValue(type).toString();
}

// --- Relation property columns ---------------------------------------------------------------

// Short name and symbol: edited in place when the list is editable; the typed text becomes the
// relation's action. The update block finds the relation again by object ID each time.
class RelationTextColumnController : public ComputedColumnController
{
public:
    enum class Property { ShortName, Symbol };

    // One property selects the sort key, the getter and, in acceptObjectValue(), the action, so a
    // new property needs all three. The getter's lambda names QVariant as its result because one
    // path returns {}, from which no type could be deduced.
    RelationTextColumnController(VKTEntitiesArea *area, const QString &identifier,
                                 Property property, TextColumnSpec spec)
        : ComputedColumnController(
            area, identifier, property == Property::ShortName ? u"shortName"_s : u"symbolicName"_s,
            Comparison::NumericCaseDiacriticInsensitive, spec,
            [property](VKTEntity *entity) -> QVariant {
                auto *relation = as<VKTRelation>(entity);
                if (!relation)
                    return {};
                return property == Property::ShortName ? relation->shortName()
                                                       : relation->symbolicName();
            })
        , m_property(property)
    { }

    std::unique_ptr<Platform::TableColumn> loadColumn() override
    {
        auto column = ComputedColumnController::loadColumn();
        // The cell stays editable for good; the column's own flag, set on the next line and again
        // in editabilityDidChange(), decides whether an edit can start. A change of the list's
        // editability therefore does not have to touch the cell.
        column->dataCell()->setEditable(true);
        column->setEditable(entitiesArea() && entitiesArea()->isEditable());
        return column;
    }

    // Reaches the column directly, so it relies on loadColumn() having been called before the list
    // reports a change.
    void editabilityDidChange(bool editable) override { tableColumn()->setEditable(editable); }

    // Takes the text typed into a cell and returns true when the relation now has it, whether by
    // an action or because it already had it. On false the caller can find the reason in error,
    // but only if an action ran and gave a result; the earlier exits leave error untouched.
    bool acceptObjectValue(const QVariant &value, VKTEntity *entity, qint64,
                           Platform::Error *error) override
    {
        VKTEntitiesArea *area = entitiesArea();
        if (!area || !entity || !area->managedObjectContext())
            return false;
        // Both actions apply to relations only, so a list of any other type means the column was
        // placed in the wrong list. That is a programming error and is asserted, in contrast to
        // the quiet exits above.
        if (area->resultType().entityType != VKTEntityTypeRelation) {
            TAVREL_SOFT_ASSERT_MSG(
                false,
                u"Unsupported entity type: %1"_s.arg(NSStringFromVKTResultType(area->resultType())),
                return false);
            return false;
        }
        // The row's entity serves only for its ID; the action is given the object that the list's
        // own context holds under that ID.
        auto *relation = dynamic_cast<VKTRelation *>(
            area->managedObjectContext()->objectWithID(entity->objectID()));
        if (!relation)
            return false;
        const QString text = value.toString();
        // Ending an edit without changing the text is accepted here without an action. The
        // comparison uses the same getter that filled the cell, so it compares against what was
        // shown.
        if (text == m_getter(relation).toString())
            return true;
        VKTActionPtr action;
        if (m_property == Property::ShortName)
            action = std::make_shared<VKTChangeRelationShortNameAction>(QList { relation }, text);
        else
            action
                = std::make_shared<VKTChangeRelationSymbolicNameAction>(QList { relation }, text);
        // A missing result counts as failure just as an action that did not complete does. In the
        // first case there is no error to copy.
        const VKTActionResultPtr result = performOnArea(area, action, nullptr);
        if (result && !result->hasNotCompleted())
            return true;
        if (error && result)
            *error = result->error();
        return false;
    }

private:
    Property m_property;
};

// Maps the stored number to its localised title: 0, 1 and 2 have one, any other number gives an
// empty string and so an empty cell. chooseFormalType() offers the same three numbers, so a
// further type has to be added in both places.
QString formalTypeName(qint64 formalType)
{
    switch (formalType) {
    case 0:
        return VKTLocalization::VKTLocalizedString("Symmetric", u"Symmetric"_s);
    case 1:
        return VKTLocalization::VKTLocalizedString("Asymmetric", u"Asymmetric"_s);
    case 2:
        return VKTLocalization::VKTLocalizedString("Transitive", u"Transitive"_s);
    default:
        return QString();
    }
}

// --- Pop-up cells
// ----------------------------------------------------------------------------------

// A pop-up button drawn in a row: the chosen value's title and the arrow; a click anywhere in it
// runs the action (which opens the menu of choices).
class PopUpCell : public Platform::TextFieldCell
{
public:
    // May be left empty; a click then does nothing. It is called while the mouse is being tracked,
    // so it should not destroy the cell.
    std::function<void()> action;

    // The whole frame counts as trackable, not only the arrow, so that a click on the title opens
    // the menu as well. Points outside the frame hit nothing.
    Platform::CellHitResults hitTestForEvent(const Platform::Point &location,
                                             const Platform::Rect &frame,
                                             Platform::View *) const override
    {
        if (!frame.contains(location))
            return Platform::CellHitNone;
        return Platform::CellHitContentArea | Platform::CellHitTrackableArea;
    }
    // Returns false because the cell's own value does not change here. The new value reaches the
    // row later, when the chosen action has run and the list is redrawn.
    bool trackMouse(const Platform::Point &location, const Platform::Rect &frame, Platform::View *,
                    bool) override
    {
        if (frame.contains(location) && action)
            action();
        return false;
    }
    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override
    {
        // The rightmost 12 points are kept free for the arrow. In a frame at (0, 0) of 100 by 18,
        // the title gets a width of 88 and the arrow the rectangle at (90, 6) of 8 by 6, centred
        // vertically. A frame narrower than 12 leaves the title a width of 0, never a negative
        // one.
        constexpr double arrowWidth = 12;
        Platform::Rect text = frame;
        text.size.width = std::max(0.0, frame.size.width - arrowWidth);
        Platform::TextFieldCell::drawInteriorWithFrame(painter, text, view);
        QStyleOption option;
        option.rect = QRectF(frame.origin.x + frame.size.width - arrowWidth + 2,
                             frame.origin.y + frame.size.height / 2 - 3, 8, 6)
                          .toAlignedRect();
        // Gives the arrow the same colour as the title, so that both change together when the
        // row's text colour does.
        option.palette.setColor(QPalette::ButtonText, effectiveTextColor());
        // A style option starts without this flag, and a style would then draw the arrow in its
        // disabled look.
        option.state = QStyle::State_Enabled;
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter);
    }
};

// The cell is not editable, so a click goes to the action and does not start a text edit. Both
// callers pass an action that holds their controller's this, so the cell must not be clicked after
// the controller is gone.
std::unique_ptr<PopUpCell> popUpCell(std::function<void()> action)
{
    auto cell = std::make_unique<PopUpCell>();
    cell->setStringValue(QString());
    cell->setEditable(false);
    cell->setUsesSingleLineMode(true);
    cell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    cell->setAlignment(Platform::TextAlignment::Center);
    cell->setFont(smallControlFont());
    cell->action = std::move(action);
    return cell;
}

struct Choice
{
    QString title;
    QImage image;
    bool current = false;
    // Runs from the event loop after the menu has closed, when the list or the objects may no
    // longer exist. It should capture object IDs and a QPointer to the list, as both column
    // classes do, and look everything up again.
    std::function<void()> choose;
};

// Opens the choices below the clicked row's cell of \a identifier; the chosen one runs after the
// menu has closed.
void popUpChoices(VKTEntitiesArea *area, const QString &identifier, const QList<Choice> &choices)
{
    Platform::TableView *table = area->tableView();
    // Neither the area nor its table is checked here; the callers have done so. The clicked row is
    // -1 without a click on a row, and the column is -1 if the table does not show it; in both
    // cases no menu opens.
    const qint64 row = table->clickedRow();
    const qint64 column = table->columnWithIdentifier(identifier);
    if (row < 0 || column < 0)
        return;
    auto *menu = new Platform::Menu();
    // The menu goes once it is closed; the chosen item's work is queued and runs after it.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    for (const Choice &choice : choices) {
        // The item keeps its own copy of the work, because the list of choices is a local of the
        // caller and need not live as long as the item.
        auto *item = new Platform::MenuItem(
            choice.title, QString(), [choose = choice.choose](Platform::MenuItem &) {
                // Queuing stores another copy of the work in the event, addressed to the
                // application object. It therefore runs even though the menu and its items have
                // been deleted by then, and it can open an alert without a menu still on the
                // screen.
                QMetaObject::invokeMethod(qApp, choose, Qt::QueuedConnection);
            });
        if (!choice.image.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(choice.image)));
        item->setCheckable(true);
        item->setChecked(choice.current);
        menu->addItem(item);
    }
    // The menu's corner goes through three coordinate systems: the table's, the viewport's and the
    // screen's. A cell at (40, 60) with a height of 18 gives the point (40, 78) in the table,
    // which is the cell's lower left corner since y grows downwards; scrolling is accounted for by
    // the conversion.
    const Platform::Rect frame = table->frameOfCellAtColumn(column, row);
    const QPointF bottomLeft = table->convertPointToViewport(
        Platform::Point(frame.origin.x, frame.origin.y + frame.size.height));
    menu->popUpContextMenu(table->viewport()->mapToGlobal(bottomLeft.toPoint()));
}

// Runs \a action quietly on the list; a refusal is presented on the list's window.
void performChange(VKTEntitiesArea *area, const VKTActionPtr &action)
{
    // Three outcomes end without an alert: a completed action, no result at all, and an action
    // that did not complete but carries no error.
    const VKTActionResultPtr result = performOnArea(area, action, nullptr);
    if (result && result->hasNotCompleted() && !result->error().isNull())
        VKTWindowController::presentErrorFromResponder(
            area, result->error(),
            area->tableView() ? qobject_cast<Platform::Window *>(area->tableView()->window())
                              : nullptr,
            {});
    // The rows are repainted after a refusal too, so that they show what the objects hold now.
    if (area->tableView())
        area->tableView()->viewport()->update();
}

class FormalTypeColumnController : public ComputedColumnController
{
public:
    // The shown title is computed here from the relation's number, whereas sorting asks the entity
    // for the key formalTypeName.
    FormalTypeColumnController(VKTEntitiesArea *area, const QString &identifier)
        : ComputedColumnController(
            area, identifier, u"formalTypeName"_s, Comparison::NumericCaseDiacriticInsensitive,
            TextColumnSpec { "Formal", "Formal", 30, 100, widthAsGiven }, [](VKTEntity *e) {
                auto *relation = as<VKTRelation>(e);
                return relation ? QVariant(formalTypeName(relation->formalType())) : QVariant();
            })
    {
        // The outer lambda runs when the column makes its cell, the inner one at each click. Both
        // hold this, which ties the cell to the life of the controller.
        withCell([this] { return popUpCell([this] { chooseFormalType(); }); });
    }

    // The pop-up of the clicked row: the three formal types, the relation's own checked. It does
    // not follow the list's editability.
    void chooseFormalType()
    {
        // A missing list, a missing table, a click outside the rows and a row that is no relation
        // all end as a null relation, so a single test with a beep covers them.
        VKTEntitiesArea *area = entitiesArea();
        Platform::TableView *table = area ? area->tableView() : nullptr;
        auto *relation = table ? as<VKTRelation>(area->entityAtRow(table->clickedRow())) : nullptr;
        if (!relation) {
            Platform::Application::shared().beep();
            return;
        }
        // The ID and the weak pointer are what the choices keep. Between the click and the choice
        // the relation may be deleted or the list closed, and a plain pointer would then dangle.
        const Platform::ObjectID id = relation->objectID();
        QPointer<VKTEntitiesArea> weakArea(area);
        QList<Choice> choices;
        for (qint64 type : { 0, 1, 2 })
            choices.append(
                { formalTypeName(type), {}, relation->formalType() == type, [weakArea, id, type] {
                     if (!weakArea || !weakArea->managedObjectContext())
                         return;
                     // Asks only for an object that still exists; a relation deleted while the
                     // menu was open leads to a beep and no change.
                     auto *found = dynamic_cast<VKTRelation *>(
                         weakArea->managedObjectContext()->existingObjectWithID(id));
                     if (!found || found->isDeleted()) {
                         Platform::Application::shared().beep();
                         return;
                     }
                     // The list may have turned to another type of entity while the menu was open.
                     // The choice is then dropped without a beep.
                     if (weakArea->resultType().entityType != VKTEntityTypeRelation)
                         return;
                     performChange(weakArea,
                                   std::make_shared<VKTChangeRelationFormalTypeAction>(
                                       QList { found }, type));
                 } });
        popUpChoices(area, identifier(), choices);
    }
};

// --- Link columns ------------------------------------------------------------------------------

// The value and sort key of a link end by the list's link type (the Source and Target tables).
struct LinkEndSpec
{
    // Selects the link types whose end is shown by its title instead of its plain name. With
    // targetSpec, a link of type 5 shows the target's title but still sorts by its plain name,
    // because 5 is not in the second set.
    QSet<VKTLinkType> attributed; // the rest of 0…7 but 4 show the plain name
    // Shown text and sort order are chosen separately. In both tables below this set is a part of
    // the first one, so an end sorted by its attributed text is also shown by its title.
    QSet<VKTLinkType> sortsByAttributedText;
};

const LinkEndSpec sourceSpec { { 1, 2, 3 }, { 2 } };
const LinkEndSpec targetSpec { { 1, 2, 3, 5, 6 }, { 2, 3 } };

// Accepts 0 to 3 and 5 to 7. Both the link end columns and the relation fetch rely on it: for
// other types an end's cell stays empty and no relations are offered.
bool isKnownLinkType(VKTLinkType type)
{
    return type <= 7 && type != 4;
}

// The name of a link's end with the follow-link arrow at the right edge; a click on the arrow
// runs the action.
class LinkEndCell : public VKTLinkTextFieldCell
{
public:
    std::function<void()> action;

    // Only the arrow's rectangle reacts. A click on the name does nothing here, and no value
    // changes in either case.
    bool trackMouse(const Platform::Point &location, const Platform::Rect &frame, Platform::View *,
                    bool) override
    {
        if (linkRectForBounds(frame).contains(location) && action)
            action();
        return false;
    }
};

class LinkEndColumnController : public ComputedColumnController
{
public:
    // The base receives an empty key path and an empty getter, because both depend on the list's
    // link type and are filled in below. The type is read once, so a list that changes to another
    // link type needs a new column.
    LinkEndColumnController(VKTEntitiesArea *area, const QString &identifier, bool source)
        : ComputedColumnController(
            area, identifier, QString(), Comparison::NumericCaseDiacriticInsensitive,
            TextColumnSpec { source ? "Source" : "Target", source ? "Source" : "Target", 30, 220,
                             widthAsGiven },
            {})
        , m_source(source)
    {
        const LinkEndSpec &spec = source ? sourceSpec : targetSpec;
        const VKTLinkType linkType = area ? area->resultType().linkType : 0;
        const QString end = source ? u"source"_s : u"target"_s;
        // For the source end, type 2 gives source.attributedName.string and type 1 gives
        // source.name. A list without an area counts as type 0, which uses the plain name.
        m_keyPath = spec.sortsByAttributedText.contains(linkType)
            ? end + u".attributedName.string"_s
            : end + u".name"_s;
        const bool attributed = spec.attributed.contains(linkType);
        const bool known = isKnownLinkType(linkType);
        // Captures three booleans by value and not the controller, so reading a row needs no
        // further look at the list's type. A row that is no link, an unknown type and a missing
        // end all give an invalid value.
        m_getter = [source, attributed, known](VKTEntity *entity) -> QVariant {
            auto *link = as<VKTLink>(entity);
            if (!link || !known)
                return {};
            VKTEntity *end = source ? link->sourceEntity() : link->targetEntity();
            if (!end)
                return {};
            return attributed ? VKTEntityView::titleForEntity(end)
                              : end->valueForKey(VKTEntityAttributes::name());
        };
    }

    bool isSource() const { return m_source; }

    // The arrow of the table's clicked row: the host opens that end as after a double click.
    void clickedLink()
    {
        VKTEntitiesArea *area = entitiesArea();
        Platform::TableView *table = area ? area->tableView() : nullptr;
        // A row of -1 stands for a missing table as well as for a click outside the rows; both
        // lead to the beep below.
        const qint64 row = table ? table->clickedRow() : -1;
        auto *link = row >= 0 ? as<VKTLink>(area->entityAtRow(row)) : nullptr;
        if (!link) {
            Platform::Application::shared().beep();
            return;
        }
        VKTEntity *end = m_source ? link->sourceEntity() : link->targetEntity();
        // If the list has no delegate or the link lacks this end, the click has no effect and no
        // beep sounds. The area needs no test here, since a link could only be found through it.
        if (area->delegate() && end)
            area->delegate()->didDoubleClickEntity(area, end);
    }

protected:
    std::unique_ptr<Platform::TextFieldCell> makeDataCell() override
    {
        auto cell = std::make_unique<LinkEndCell>();
        cell->setStringValue(QString());
        cell->setEditable(false);
        cell->setUsesSingleLineMode(true);
        cell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
        cell->setFont(smallControlFont());
        // Makes the arrow visible; its rectangle is what LinkEndCell::trackMouse() tests the click
        // against.
        cell->setLinkVisible(true);
        cell->action = [this] { clickedLink(); };
        return cell;
    }

private:
    bool m_source;
};

// The relation of each link, from the relations of the list's relation type (kept current by
// a fetched-results controller of its own: a new relation is offered at once, and a renamed one
// redraws the column).
class RelationColumnController : public ComputedColumnController,
                                 public VKTFetchedResultsControllerDelegate
{
public:
    // Follows the link to its relation for each row and reads the name there, so a cell needs no
    // result of fetchRelations(). The fetched relations serve the menu and the redrawing.
    RelationColumnController(VKTEntitiesArea *area, const QString &identifier)
        : ComputedColumnController(
            area, identifier, u"relation.name"_s, Comparison::NumericCaseDiacriticInsensitive,
            TextColumnSpec { "Relation", "Relation", 30, 146, widthAsGiven },
            [](VKTEntity *entity) -> QVariant {
                auto *link = as<VKTLink>(entity);
                auto *relation = link ? dynamic_cast<VKTEntity *>(link->relationObject()) : nullptr;
                return relation ? relation->valueForKey(VKTEntityAttributes::name()) : QVariant();
            })
    {
        withCell([this] { return popUpCell([this] { chooseRelation(); }); });
    }

    QVariant objectValueForEntity(VKTEntity *entity, qint64 row) override
    {
        const QVariant name = ComputedColumnController::objectValueForEntity(entity, row);
        // The label replaces only the empty name of an actual row; without an entity the invalid
        // value from the base is passed on. Since sorting uses relation.name, the label itself
        // plays no part in the order.
        if (entity && name.toString().isEmpty())
            return VKTLocalization::VKTLocalizedString("No relation", u"No relation"_s);
        return name;
    }
    // The pop-up of the clicked row: the relations of the list's type, the link's own checked,
    // each with its colour. It stays enabled whatever the list's editability.
    void chooseRelation()
    {
        VKTEntitiesArea *area = entitiesArea();
        Platform::TableView *table = area ? area->tableView() : nullptr;
        auto *link = table ? as<VKTLink>(area->entityAtRow(table->clickedRow())) : nullptr;
        // The controller is missing if fetchRelations() was never called or failed; there is then
        // nothing to offer and the click only beeps.
        if (!link || !m_relationsController) {
            Platform::Application::shared().beep();
            return;
        }
        const Platform::ObjectID linkID = link->objectID();
        QPointer<VKTEntitiesArea> weakArea(area);
        QList<Choice> choices;
        // The fetched objects come in the request's order, so the menu is sorted by name. Reading
        // them at each click is what makes a newly added relation appear without further work.
        for (Platform::ManagedObject *object : m_relationsController->fetchedObjects()) {
            auto *relation = dynamic_cast<VKTRelation *>(object);
            if (!relation)
                continue;
            // The choice keeps both IDs, since either the link or the relation can disappear while
            // the menu is open. The check mark, however, compares pointers, which works because
            // the relations are fetched in the list's own context, where one object stands for one
            // ID.
            const Platform::ObjectID relationID = relation->objectID();
            choices.append(
                { relation->name(), VKTEntityView::imageForColor(relation->color()),
                  link->relationObject() == relation, [weakArea, linkID, relationID] {
                      if (!weakArea || !weakArea->managedObjectContext())
                          return;
                      Platform::ManagedObjectContext *context = weakArea->managedObjectContext();
                      auto *found = dynamic_cast<VKTLink *>(context->existingObjectWithID(linkID));
                      auto *chosen
                          = dynamic_cast<VKTRelation *>(context->existingObjectWithID(relationID));
                      // Both objects have to exist still. Changing a link to a deleted relation is
                      // refused in the same way as changing a deleted link.
                      if (!found || found->isDeleted() || !chosen || chosen->isDeleted()) {
                          Platform::Application::shared().beep();
                          return;
                      }
                      performChange(
                          weakArea,
                          std::make_shared<VKTChangeRelationAction>(QList { found }, chosen));
                  } });
        }
        popUpChoices(area, identifier(), choices);
    }

    ~RelationColumnController() override
    {
        // Done before the members are destroyed, so that the fetched-results controller cannot
        // report a change to a column that is already being torn down.
        if (m_relationsController)
            m_relationsController->setDelegate(nullptr);
    }

    // Fetches the relations; false (with the warning) when the fetch fails.
    bool fetchRelations()
    {
        VKTEntitiesArea *area = entitiesArea();
        if (!area || !area->managedObjectContext())
            return false;
        Platform::FetchRequest request;
        request.entityName = VKTRelation::entityName();
        const VKTLinkType linkType = area->resultType().linkType;
        // The list holds links of one type, and only relations of the matching relation type may
        // be offered for them. Without this predicate the menu would list relations of every type.
        if (isKnownLinkType(linkType)) {
            request.predicate = Platform::Predicate::equal(
                VKTRelationAttributes::relationType(),
                QVariant::fromValue(quint64(VKTRelationTypeFromLinkType(linkType))));
        } else {
            // No relation type serves such links: the column offers none.
            TAVREL_SOFT_ASSERT_MSG(false, u"Unsupported link type %1"_s.arg(linkType), );
            request.predicate = Platform::Predicate::falsePredicate();
        }
        // This order becomes the order of the menu's entries, as chooseRelation() takes the
        // fetched objects as they come.
        request.sortDescriptors = { Platform::SortDescriptor(
            VKTEntityAttributes::name(), true, Comparison::NumericCaseDiacriticInsensitive) };
        // A repeated call replaces the earlier controller and ends its life, so pointers obtained
        // from relationsController() before that must not be used any longer.
        m_relationsController = std::make_unique<VKTFetchedResultsController>(
            request, area->managedObjectContext()->shared_from_this());
        m_relationsController->setDelegate(this);
        Platform::Error error;
        if (!m_relationsController->performFetchWithError(&error)) {
            TAVREL_LOG(lcEntityListsUI, Warning).noquote()
                << u"Could not fetch relations: %1"_s.arg(error.localizedDescription());
            // A failed fetch leaves no half-working controller behind: relationsController()
            // returns null afterwards, and the maker in the table gives up the column.
            m_relationsController->setDelegate(nullptr);
            m_relationsController.reset();
            return false;
        }
        return true;
    }

    // Null before fetchRelations() and after it failed. The column keeps ownership.
    VKTFetchedResultsController *relationsController() const { return m_relationsController.get(); }

    // Redraws this column's cells for any change among the fetched relations, since a renamed
    // relation may be shown in many rows. The menu needs no update because it is built anew at
    // each click.
    void controllerDidChangeContent(VKTFetchedResultsController *) override
    {
        if (VKTEntitiesArea *area = entitiesArea())
            area->updateViewsInColumn(identifier());
    }

private:
    std::unique_ptr<VKTFetchedResultsController> m_relationsController;
};

// --- Colour
// ----------------------------------------------------------------------------------------

// The colour dot of a code or relation; a click on it, in an editable list, runs the action.
class ColorDotCell : public VKTColorChooserCell
{
public:
    std::function<void()> action;
    // Set for each row in willDisplayCell() from the list's editability. Both the hit test and the
    // tracking look at it, so a dot in a list that cannot be edited does not react to clicks.
    bool enabled = true;

    Platform::CellHitResults hitTestForEvent(const Platform::Point &location,
                                             const Platform::Rect &frame,
                                             Platform::View *view) const override
    {
        if (!enabled)
            return Platform::CellHitNone;
        return VKTColorChooserCell::hitTestForEvent(location, frame, view);
    }
    bool trackMouse(const Platform::Point &location, const Platform::Rect &frame, Platform::View *,
                    bool) override
    {
        if (enabled && frame.contains(location) && action)
            action();
        return false; // the click changes no value of the cell
    }
};

// The colour's order as a text that orders as VKTColor's hue comparator does (hue, saturation,
// brightness, then the name by code units): the components as Qt keeps them (hue in hundredths
// of a degree, saturation and brightness in 16 bits), zero-padded. A grey's hue counts as 0; a
// code without colour has no key and comes first.
QVariant colorSortKey(const VKTEntity &entity)
{
    // Finds the colour of a code or a relation; an entity of another type has none and thus no
    // key.
    VKTColor *color = nullptr;
    if (const auto *tag = dynamic_cast<const VKTTag *>(&entity))
        color = tag->color();
    else if (const auto *relation = dynamic_cast<const VKTRelation *>(&entity))
        color = relation->color();
    if (!color)
        return {};
    const QColor c = color->foregroundNSColor();
    // Five digits are enough for both ranges, 36000 and 65535, and equal length is what makes text
    // order match numeric order: without the zeros, "9000" would come after "18000". A hue of 0.5
    // becomes "18000" and a brightness of 0.25 becomes "16384".
    const auto component = [](double value, double range) {
        return u"%1"_s.arg(qint64(std::lround(value * range)), 5, 10, QChar(u'0'));
    };
    // Qt reports the hue of a grey as -1, which the lower bound turns into "00000". The name comes
    // last, so it decides only between colours whose three numbers are equal.
    return QVariant(component(std::max(0.0, double(c.hsvHueF())), 36000) + u' '
                    + component(c.hsvSaturationF(), 65535) + u' ' + component(c.valueF(), 65535)
                    + u' ' + color->name());
}

// These names are used twice, when the key is registered and when a column asks to sort by it.
// Sharing the constant keeps the two from drifting apart.
const QString colorSortKeyName = u"entitiesListColorSortKey"_s;

// Positions as bytes that order as the locators (or their edges) compare; no locator, no key
// (first).
const QString locatorSortKeyName = u"entitiesListLocatorSortKey"_s;
const QString locatorStartSortKeyName = u"entitiesListLocatorStartSortKey"_s;
const QString locatorEndSortKeyName = u"entitiesListLocatorEndSortKey"_s;
const QString primaryStartSortKeyName = u"entitiesListPrimaryStartSortKey"_s;
const QString secondaryStartSortKeyName = u"entitiesListSecondaryStartSortKey"_s;
// A network's number of nodes of every kind.
const QString nodeCountSortKeyName = u"entitiesListNodeCountSortKey"_s;

// The key of \a locator (part 0), of its start edge (-1) or of its end edge (1).
QVariant locatorKey(const VKTLocatorPtr &locator, int part)
{
    if (!locator)
        return {};
    // Takes the parts in the same meaning as locatorText(), but gives a sort key instead of a
    // text. A missing edge has no key, like a missing locator.
    if (part == 0)
        return VKTLocatorSortKey::sortKey(*locator);
    const std::unique_ptr<VKTLocatorEdge> edge
        = part < 0 ? locator->startEdge() : locator->endEdge();
    return edge ? QVariant(VKTLocatorSortKey::sortKey(*edge)) : QVariant();
}

// Makes one getter for each part, so a single function serves the three position columns. An
// entity that is no quotation gets no key.
VKTPresentationKeys::Getter quotationLocatorKey(int part)
{
    return [part](const VKTEntity &entity) {
        const auto *quotation = dynamic_cast<const VKTQuotation *>(&entity);
        return quotation ? locatorKey(quotation->locatorObject(), part) : QVariant();
    };
}

// Uses the start edge for both locators, which is also what the two columns of a synchro entry
// show.
VKTPresentationKeys::Getter entryStartKey(bool primary)
{
    return [primary](const VKTEntity &entity) {
        const auto *entry = dynamic_cast<const VKTSynchroListEntry *>(&entity);
        if (!entry)
            return QVariant();
        return locatorKey(primary ? entry->primaryLocator() : entry->secondaryLocator(), -1);
    };
}

// The keys the columns sort by that the presentation does not answer itself.
void registerSortKeys()
{
    static std::once_flag once;
    // Several makers and the colour column's constructor call this, so the keys are registered at
    // the first call and later calls return at once. The call also blocks other threads until the
    // registration is complete.
    std::call_once(once, [] {
        for (VKTEntityType type : { VKTEntityTypeTag, VKTEntityTypeRelation })
            VKTPresentationKeys::registerKey(type, colorSortKeyName, colorSortKey,
                                             { u"color"_s, u"color.name"_s });
        // The numbers are the parts of locatorKey(): 0 for the whole locator, -1 for its start and
        // 1 for its end.
        for (auto [name, part] : { std::pair { locatorSortKeyName, 0 },
                                   { locatorStartSortKeyName, -1 },
                                   { locatorEndSortKeyName, 1 } })
            VKTPresentationKeys::registerKey(VKTEntityTypeQuotation, name,
                                             quotationLocatorKey(part), { u"locator"_s });
        for (auto [name, primary] :
             { std::pair { primaryStartSortKeyName, true }, { secondaryStartSortKeyName, false } })
            VKTPresentationKeys::registerKey(VKTEntityTypeSynchroEntry, name,
                                             entryStartKey(primary),
                                             { u"locator1"_s, u"locator2"_s });
        VKTPresentationKeys::registerKey(
            VKTEntityTypeNetwork, nodeCountSortKeyName,
            [](const VKTEntity &entity) -> QVariant {
                const auto *network = dynamic_cast<const VKTNetwork *>(&entity);
                return network ? QVariant::fromValue(qint64(network->numberOfAllNodes()))
                               : QVariant();
            },
            { u"documentNodes"_s, u"entityGroupNodes"_s, u"layerNodes"_s, u"memoNodes"_s,
              u"networkNodes"_s, u"quotationNodes"_s, u"tagNodes"_s });
        // The redundancy column sorts by this very name, and both run the same query, so order and
        // shown number agree. The cast removes const only because the query takes a modifiable
        // code.
        VKTPresentationKeys::registerKey(
            VKTEntityTypeTag, u"redundantCodingsCount"_s, [](const VKTEntity &entity) -> QVariant {
                auto *tag = dynamic_cast<VKTTag *>(const_cast<VKTEntity *>(&entity));
                return tag ? QVariant::fromValue(VKTTagQueries::redundantCodingsCount(tag))
                           : QVariant();
            });
    });
}

class ColorColumnController : public VKTEntitiesColumnController,
                              public VKTColorTableControllerDelegate
{
public:
    // The table's maker for this column does not register the sort keys, so the constructor does,
    // before loadColumn() asks for a sort descriptor.
    ColorColumnController(VKTEntitiesArea *area, const QString &identifier)
        : VKTEntitiesColumnController(area, identifier)
    {
        registerSortKeys();
    }
    // The colour table is shared and outlives the column, so it must not keep a pointer to it.
    // Another column may have become its delegate in the meantime, and that one has to be left in
    // place.
    ~ColorColumnController() override
    {
        VKTColorTableController &table = VKTColorTableController::sharedColorTableController();
        if (table.delegate() == this)
            table.setDelegate(nullptr);
    }

    std::unique_ptr<Platform::TableColumn> loadColumn() override
    {
        auto column = std::make_unique<Platform::TableColumn>(identifier());
        column->setTitle(QString());
        column->setHeaderToolTip(VKTLocalization::VKTLocalizedString("Color", u"Color"_s));
        VKTEntitiesCommonColumns::showHeaderImage(*column, u"ColorPanel"_s,
                                                  Platform::TextAlignment::Center, 14);
        auto cell = std::make_unique<ColorDotCell>();
        cell->setShowsLabel(false);
        cell->setEditable(false);
        cell->setFont(smallControlFont());
        if (VKTEntitiesArea *area = entitiesArea())
            cell->setManagedObjectContext(area->managedObjectContext());
        // The click arrives through this action and not through cell editing, which is why both
        // the cell and the column are set as not editable.
        cell->action = [this] { chooseColor(); };
        column->setDataCell(std::move(cell));
        column->setEditable(false);
        column->setMinWidth(22);
        column->setWidth(22);
        column->setSortDescriptorPrototype(sortDescriptorAscending(true));
        return column;
    }

    std::optional<Platform::SortDescriptor> sortDescriptorAscending(bool ascending) override
    {
        return Platform::SortDescriptor(colorSortKeyName, ascending, Comparison::Plain);
    }

    QVariant objectValueForEntity(VKTEntity *entity, qint64) override
    {
        return entity ? entity->valueForKey(u"colorByUUID"_s) : QVariant();
    }

    // Prepares the cell for the row about to be painted. The column has a single data cell for all
    // its rows, so whatever differs between rows has to be set here each time.
    void willDisplayCell(Platform::TextFieldCell *cell, VKTEntity *entity, qint64) override
    {
        auto *dot = dynamic_cast<ColorDotCell *>(cell);
        if (!dot)
            return;
        dot->enabled = entitiesArea() && entitiesArea()->isEditable();
        // The row's colour as its entity holds it: a list paints this cell in every row it
        // shows, and the value alone would be looked up in the store by its UUID each time.
        if (auto *tag = dynamic_cast<VKTTag *>(entity))
            dot->setReferencedColor(tag->color());
        else if (auto *relation = dynamic_cast<VKTRelation *>(entity))
            dot->setReferencedColor(relation->color());
    }

    // The click on the dot of the table's clicked row: the colour popover at the dot.
    void chooseColor()
    {
        VKTEntitiesArea *area = entitiesArea();
        Platform::TableView *table = area ? area->tableView() : nullptr;
        if (!table)
            return;
        // Giving up the first responder ends an edit in progress before the popover opens. If the
        // window refuses, the edit is still open and choosing a colour is given up with a beep.
        if (auto *window = qobject_cast<Platform::Window *>(table->window());
            window && !window->makeFirstResponder(nullptr)) {
            Platform::Application::shared().beep();
            return;
        }
        const qint64 row = table->clickedRow();
        const qint64 column = table->columnWithIdentifier(identifier());
        VKTEntity *entity = row >= 0 ? area->entityAtRow(row) : nullptr;
        if (!entity || column < 0) {
            Platform::Application::shared().beep();
            return;
        }
        // The popover stays open after this method has returned, so the entity is remembered by
        // its ID and looked up again when a colour arrives.
        m_selectedID = entity->objectID();
        VKTColor *current = VKTColorChooserCell::colorForReference(
            objectValueForEntity(entity, row), area->managedObjectContext());
        const Platform::Rect frame = table->frameOfCellAtColumn(column, row);
        // The static cast relies on loadColumn(), which gives this column a ColorDotCell. It is
        // needed to place the popover at the dot and not at the whole cell.
        auto *cell = static_cast<VKTColorChooserCell *>(tableColumn()->dataCell());
        VKTColorTableController &colors = VKTColorTableController::sharedColorTableController();
        colors.setManagedObjectContext(area->managedObjectContext());
        // Only codes can be without a colour; a list of relations does not offer that choice.
        colors.setAllowNoColor(area->resultType().entityType == VKTEntityTypeTag);
        // One colour table serves all lists, so context, permission and delegate are set anew at
        // each click, before the editor opens. The last column that was clicked receives the
        // colour.
        colors.setDelegate(this);
        colors.editColor(current, table, cell->popoverRectForBounds(frame));
    }

    void didChooseColor(VKTColorTableController *, VKTColor *color) override
    {
        VKTEntitiesArea *area = entitiesArea();
        VKTEntity *entity = selectedEntityForColor();
        // The ID is cleared after the lookup, which needs it, and before any exit. Each click thus
        // allows one change; a second colour reported without a new click finds no entity and
        // beeps.
        m_selectedID.reset();
        if (!entity) {
            Platform::Application::shared().beep();
            return;
        }
        // Failures are presented by the action pipeline; the column does not look at the result.
        VKTPerformOptions options;
        // The action runs on the list if a project controller can be found from there, and
        // directly on the list's project controller otherwise. The area cannot be null here, since
        // the entity was found through it.
        if (VKTActions::projectControllerForAction(area))
            VKTActions::performAction(
                area, std::make_shared<VKTChangeEntityColorAction>(QList { entity }, color),
                options);
        else
            VKTActions::performAction(
                area->projectController()->shared_from_this(),
                std::make_shared<VKTChangeEntityColorAction>(QList { entity }, color), options);
    }

    // The entity whose colour is being chosen, found again by its ID: null once it is deleted.
    VKTEntity *selectedEntityForColor() const
    {
        VKTEntitiesArea *area = entitiesArea();
        if (!area || !m_selectedID || !area->managedObjectContext())
            return nullptr;
        // An object can still be found in the context after it has been marked as deleted, so its
        // existence alone is not enough.
        auto *entity = dynamic_cast<VKTEntity *>(
            area->managedObjectContext()->existingObjectWithID(*m_selectedID));
        return entity && !entity->isDeleted() ? entity : nullptr;
    }

private:
    // Set by a click on a dot and cleared when the colour arrives; empty until the first click.
    std::optional<Platform::ObjectID> m_selectedID;
};

// --- The table -----------------------------------------------------------------------------------

using Maker = std::function<std::unique_ptr<VKTEntitiesColumnController>(VKTEntitiesArea *,
                                                                         const QString &)>;

struct ColumnEntry
{
    // The list types that may show the column. make() refuses the others before the maker runs, so
    // a maker can rely on its list having one of these types.
    QSet<VKTEntityType> entityTypes;
    // Runs anew for each list that wants the column. It may return null, as the relation column's
    // maker does when its fetch fails.
    Maker make;
};

// Makes the maker for a column that needs no class of its own: key, texts, getter and, if given, a
// function that adjusts the finished controller. All of it is captured by value, because the maker
// stays in the static table long after these arguments are gone.
Maker computed(const QString &sortKey, std::optional<Comparison> comparison, TextColumnSpec spec,
               ValueGetter getter, std::function<void(ComputedColumnController &)> dress = {})
{
    return [=](VKTEntitiesArea *area, const QString &identifier) {
        // Comes before the controller is built, since the sort key may be one of those registered
        // here.
        registerSortKeys();
        auto controller = std::make_unique<ComputedColumnController>(area, identifier, sortKey,
                                                                     comparison, spec, getter);
        // Runs on the complete controller before the list receives it, so a cell factory or header
        // alignment is in place when the column loads.
        if (dress)
            dress(*controller);
        return controller;
    };
}

// \a headerImage, when given, is shown centred in the header instead of the title.
Maker bar(const char *sortKey, TextColumnSpec spec, std::function<quint64(VKTEntity *)> count,
          const char *headerImage = nullptr)
{
    // The two text arguments are captured as bare pointers and read at each call, so they have to
    // be string literals or live equally long. The keys used with bar() are not among those
    // registered here, which is why nothing is registered first.
    return [=](VKTEntitiesArea *area, const QString &identifier) {
        auto controller = std::make_unique<BarColumnController>(
            area, identifier, QString::fromUtf8(sortKey), spec, count);
        if (headerImage)
            controller->setHeaderImage(QString::fromUtf8(headerImage),
                                       Platform::TextAlignment::Center);
        return controller;
    };
}

const auto names = Comparison::NumericCaseDiacriticInsensitive;
// Used where the key is a count, a position in sortable bytes or the origin path; the other
// comparison serves the names and texts that people read.
const auto plain = Comparison::Plain;

const QHash<QString, ColumnEntry> &columnTable()
{
    // Built at the first call and kept until the program ends. The identifiers and key names are
    // objects at namespace scope, so building it on demand avoids reading them before they have
    // been constructed, provided no static initialiser calls this.
    static const QHash<QString, ColumnEntry> table {
        { VKTTableColumnType,
          { { VKTEntityTypeDocument },
            computed(u"rendererType"_s, names, { "Type", "Type", 0, noWidth, 40 },
                     [](VKTEntity *e) { return QVariant(rendererTypeName(e)); }) } },
        { VKTTableColumnQuotationCount,
          { { VKTEntityTypeDocument },
            bar("allQuotationsCount", { "Quotations", "Quotations", 0, noWidth, 80 },
                [](VKTEntity *e) {
                    auto *document = as<VKTDocument>(e);
                    return document ? VKTDocumentQueries::allQuotationsCount(document) : 0;
                }) } },
        { VKTTableColumnOrigin,
          { { VKTEntityTypeDocument },
            computed(u"medium.contentHandle.originalPath"_s, plain,
                     { "Origin", "Origin", 30, 300, widthAsGiven },
                     [](VKTEntity *e) {
                         return keyValue(e, u"medium.contentHandle.originalPath"_s);
                     }) } },
        { VKTTableColumnLocator,
          { { VKTEntityTypeQuotation },
            computed(locatorSortKeyName, plain, { "Location", "Location", 50, 150, widthAsGiven },
                     [](VKTEntity *e) {
                         // The text and the sort key both use part 0, the whole locator. The next
                         // two columns pair the start and the end in the same way, so rows stand
                         // in the order of what they show.
                         auto *q = as<VKTQuotation>(e);
                         return q ? locatorText(q->locatorObject(), 0) : QVariant();
                     }) } },
        { VKTTableColumnLocatorStart,
          { { VKTEntityTypeQuotation },
            computed(locatorStartSortKeyName, plain,
                     { "Start", "Start position", 50, 150, widthAsGiven },
                     [](VKTEntity *e) {
                         auto *q = as<VKTQuotation>(e);
                         return q ? locatorText(q->locatorObject(), -1) : QVariant();
                     }) } },
        { VKTTableColumnLocatorEnd,
          { { VKTEntityTypeQuotation },
            computed(locatorEndSortKeyName, plain, { "End", "End position", 50, 150, widthAsGiven },
                     [](VKTEntity *e) {
                         auto *q = as<VKTQuotation>(e);
                         return q ? locatorText(q->locatorObject(), 1) : QVariant();
                     }) } },
        { VKTTableColumnTags,
          { { VKTEntityTypeQuotation },
            computed(u"tagsAsString"_s, names, { "Codes", "Codes", 50, 100, widthAsGiven },
                     [](VKTEntity *e) { return keyValue(e, u"tagsAsString"_s); }) } },
        { VKTTableColumnTagCount,
          { { VKTEntityTypeQuotation },
            computed(
                u"linksFromTags.@count"_s, plain,
                { "Number of Codes", "Number of Codes", 0, noWidth, 0 },
                [](VKTEntity *e) {
                    return QVariant::fromValue(unsignedValue(e, u"linksFromTags.@count"_s));
                },
                [](ComputedColumnController &c) {
                    // The digits are set to the left, and the header is aligned likewise so that
                    // the title stands above them.
                    c.withCell([] {
                         return numberCell(Platform::TextAlignment::Left);
                     })->withHeaderAlignment(Platform::TextAlignment::Left);
                }) } },
        { VKTTableColumnTextContent,
          { { VKTEntityTypeQuotation, VKTEntityTypeSynchroEntry },
            computed(u"truncatedTextContent"_s, names,
                     { "Text Content", "Text Content", 0, noWidth, 0 },
                     [](VKTEntity *e) {
                         // A synchro entry computes its text through its view helper, a quotation
                         // answers the key. Both lists sort by the same key path.
                         if (auto *entry = as<VKTSynchroListEntry>(e))
                             return QVariant(VKTSynchroListEntryView::truncatedTextContent(*entry));
                         const QVariant text = keyValue(e, u"truncatedTextContent"_s);
                         return text.isValid() ? text : QVariant(QString());
                     }) } },
        { VKTTableColumnDocument,
          { { VKTEntityTypeLayer, VKTEntityTypeQuotation },
            [](VKTEntitiesArea *area, const QString &identifier) {
                // A layer knows its document directly, a quotation only through its layer. The
                // path is chosen once, and sorting and getter share it, so the two cannot
                // disagree.
                const QString keyPath = area->resultType().entityType == VKTEntityTypeLayer
                    ? u"document.name"_s
                    : u"layer.document.name"_s;
                return std::make_unique<ComputedColumnController>(
                    area, identifier, keyPath, names,
                    TextColumnSpec { "Document", "Document", 50, 100, widthAsGiven },
                    [keyPath](VKTEntity *e) { return keyValue(e, keyPath); });
            } } },
        { VKTTableColumnLocator1,
          { { VKTEntityTypeSynchroEntry },
            computed(
                primaryStartSortKeyName, plain, { "Time", "Time", 50, 150, widthAsGiven },
                [](VKTEntity *e) {
                    // Only the start of the locator is shown, matching the start key the column
                    // sorts by.
                    auto *entry = as<VKTSynchroListEntry>(e);
                    return entry ? locatorText(entry->primaryLocator(), -1) : QVariant();
                },
                [](ComputedColumnController &c) { c.withCell(timeCell); }) } },
        { VKTTableColumnLocator2,
          { { VKTEntityTypeSynchroEntry },
            computed(
                secondaryStartSortKeyName, plain,
                { "Location 2", "Location 2", 50, 150, widthAsGiven },
                [](VKTEntity *e) {
                    auto *entry = as<VKTSynchroListEntry>(e);
                    return entry ? locatorText(entry->secondaryLocator(), -1) : QVariant();
                },
                [](ComputedColumnController &c) { c.withCell(timeCell); }) } },
        { VKTTableColumnLength,
          { { VKTEntityTypeMemo },
            computed(
                u"textLength"_s, plain, { "Length", "Length", 30, 60, widthAsGiven },
                [](VKTEntity *e) { return QVariant::fromValue(unsignedValue(e, u"textLength"_s)); },
                [](ComputedColumnController &c) {
                    c.withCell([] {
                         return numberCell(Platform::TextAlignment::Right);
                     })->withHeaderAlignment(Platform::TextAlignment::Right);
                }) } },
        { VKTTableColumnGroundedness,
          { { VKTEntityTypeMemo, VKTEntityTypeTag },
            bar(
                "groundedness", { "Groundedness", "Groundedness", 30, 80, widthAsGiven },
                [](VKTEntity *e) {
                    // The count itself rather than through the key: the list's maximum reads it
                    // for every listed code after every change.
                    if (auto *tag = as<VKTTag>(e))
                        return VKTTagView::groundedness(*tag);
                    // Codes and memos cover the types this column is listed for; the key below
                    // remains as a fallback for an entity that is neither.
                    if (auto *memo = as<VKTMemo>(e))
                        return VKTMemoView::groundedness(*memo);
                    return unsignedValue(e, u"groundedness"_s);
                },
                "VKTNewIcon_TableHeader_Quotation") } },
        { VKTTableColumnDensity,
          { { VKTEntityTypeMemo, VKTEntityTypeTag },
            bar(
                "density", { "Density", "Density", 30, 80, widthAsGiven },
                [](VKTEntity *e) {
                    // Read directly from the view helpers for the same reason as the groundedness:
                    // the scan for the maximum calls this once for each listed entity.
                    if (auto *tag = as<VKTTag>(e))
                        return VKTTagView::density(*tag);
                    if (auto *memo = as<VKTMemo>(e))
                        return VKTMemoView::density(*memo);
                    return unsignedValue(e, u"density"_s);
                },
                "VKTNewIcon_TableHeader_Code") } },
        { VKTTableColumnNodeCount,
          { { VKTEntityTypeNetwork },
            computed(
                nodeCountSortKeyName, plain, { "Nodes", "Nodes", 30, 60, widthAsGiven },
                [](VKTEntity *e) {
                    auto *network = as<VKTNetwork>(e);
                    // The same count and the same integer type as in the registered sort key.
                    return network ? QVariant::fromValue(qint64(network->numberOfAllNodes()))
                                   : QVariant();
                },
                [](ComputedColumnController &c) {
                    c.withCell([] {
                         return numberCell(Platform::TextAlignment::Right, smallControlFont());
                     })->withHeaderAlignment(Platform::TextAlignment::Right);
                }) } },
        { VKTTableColumnColor,
          { { VKTEntityTypeTag, VKTEntityTypeRelation },
            [](VKTEntitiesArea *area, const QString &identifier) {
                return std::make_unique<ColorColumnController>(area, identifier);
            } } },
        { VKTTableColumnRedundantCodings,
          { { VKTEntityTypeTag },
            [](VKTEntitiesArea *area, const QString &identifier) {
                // Called here because this maker builds its controller itself and does not go
                // through computed(), which would have done it.
                registerSortKeys();
                static const TextColumnSpec spec { "Redundancy",
                                                   "The number of redundant codings for the "
                                                   "selected code.",
                                                   0, noWidth, 0 };
                auto controller = std::make_unique<ComputedColumnController>(
                    area, identifier, u"redundantCodingsCount"_s, Comparison::Plain, spec,
                    [](VKTEntity *e) -> QVariant {
                        auto *tag = as<VKTTag>(e);
                        return tag ? QVariant::fromValue(VKTTagQueries::redundantCodingsCount(tag))
                                   : QVariant();
                    });
                controller->withCell([] { return numberCell(Platform::TextAlignment::Left); })
                    ->withHeaderAlignment(Platform::TextAlignment::Left);
                return controller;
            } } },
        { VKTTableColumnShortName,
          { { VKTEntityTypeRelation },
            [](VKTEntitiesArea *area, const QString &identifier) {
                return std::make_unique<RelationTextColumnController>(
                    area, identifier, RelationTextColumnController::Property::ShortName,
                    TextColumnSpec { "Short Name", "Short Name", 40, 80, widthAsGiven });
            } } },
        { VKTTableColumnSymbol,
          { { VKTEntityTypeRelation },
            [](VKTEntitiesArea *area, const QString &identifier) {
                return std::make_unique<RelationTextColumnController>(
                    area, identifier, RelationTextColumnController::Property::Symbol,
                    TextColumnSpec { "Symbol", "Symbol", 30, 60, widthAsGiven });
            } } },
        { VKTTableColumnFormalType,
          { { VKTEntityTypeRelation },
            [](VKTEntitiesArea *area, const QString &identifier) {
                return std::make_unique<FormalTypeColumnController>(area, identifier);
            } } },
        { VKTTableColumnSource,
          { { VKTEntityTypeLink },
            [](VKTEntitiesArea *area, const QString &identifier) {
                return std::make_unique<LinkEndColumnController>(area, identifier, true);
            } } },
        { VKTTableColumnTarget,
          { { VKTEntityTypeLink },
            [](VKTEntitiesArea *area, const QString &identifier) {
                return std::make_unique<LinkEndColumnController>(area, identifier, false);
            } } },
        { VKTTableColumnRelation,
          { { VKTEntityTypeLink },
            [](VKTEntitiesArea *area,
               const QString &identifier) -> std::unique_ptr<VKTEntitiesColumnController> {
                // The fetch is a separate step because it can fail and a constructor could not
                // return that. On failure the column is dropped, so the list goes without it. The
                // lambda has to name its result type, as it returns either null or a controller.
                auto controller = std::make_unique<RelationColumnController>(area, identifier);
                if (!controller->fetchRelations())
                    return nullptr;
                return controller;
            } } },
    };
    return table;
}

} // namespace

namespace VKTEntitiesTypeColumns {

// Tells only whether the identifier is handled here for some entity type. A true answer does not
// promise a column: make() can still return null for the list at hand.
bool isTypeColumn(const QString &identifier)
{
    return columnTable().contains(identifier);
}

// Returns null without an area, for an unknown identifier, for a list of a type the entry does not
// name, and when the maker itself fails. Asking for the colour column in a list of links, for
// instance, finds the entry but stops at the type check.
std::unique_ptr<VKTEntitiesColumnController> make(VKTEntitiesArea *area, const QString &identifier)
{
    if (!area)
        return nullptr;
    const auto it = columnTable().constFind(identifier);
    if (it == columnTable().constEnd() || !it->entityTypes.contains(area->resultType().entityType))
        return nullptr;
    return it->make(area, identifier);
}

// Opens the menu as a click on the cell would, for the row the table reports as clicked. A null
// column or one without a menu is ignored.
void popUpChoicesInClickedRow(VKTEntitiesColumnController *column)
{
    if (auto *relation = dynamic_cast<RelationColumnController *>(column))
        relation->chooseRelation();
    else if (auto *formal = dynamic_cast<FormalTypeColumnController *>(column))
        formal->chooseFormalType();
}

// Acts only on a colour column and does nothing for null or another kind. It does not test the
// list's editability, which the cell checks on its own when it is clicked.
void chooseColorInClickedRow(VKTEntitiesColumnController *column)
{
    if (auto *color = dynamic_cast<ColorColumnController *>(column))
        color->chooseColor();
}

VKTFetchedResultsController *relationsControllerOf(VKTEntitiesColumnController *column)
{
    // The pointer returned is borrowed from the column and must not be used after the column has
    // gone. Null stands for another kind of column as well as for one without fetched relations.
    auto *relation = dynamic_cast<RelationColumnController *>(column);
    return relation ? relation->relationsController() : nullptr;
}

} // namespace VKTEntitiesTypeColumns
