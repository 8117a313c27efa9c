#pragma once

// What the two analysis table views share: the column identifiers of entities, titles drawn
// with their pictures in points, the grey suffix icons, the tables' wrappers in the split view,
// rows without a selection of their own, and the event filter that hands tool tips, arrow keys
// and the heading column's width to the area.

#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/Text/AttributedString.h"

#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>

class QScrollBar;
class QWidget;
class VKTTableView;
class VKTEntity;
class WZView;
namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class Object;
class TextFieldCell;
} // namespace Platform

namespace VKTAnalysisTableViewSupport {

// The entity's UUID string, upper case, without braces.
QString uuidString(VKTEntity *entity);
double smallControlFontSize();
// Titles' pictures drawn at their size in points, as the entity lists draw them: the attachment's
// own data would give the 2x icons twice their size, taller than a row.
void drawsPicturesInPoints(Platform::TextFieldCell &cell);
// The width an attributed text takes when a text cell draws it, its attachments included.
double attributedWidth(const Platform::AttributedString &text);
// The named icon tinted in the headers' suffix grey (the icon set has no grey variants).
QImage greyIcon(const QString &name);
// The icon (baseline −4) and " <number>" in the suffix font and grey.
Platform::AttributedString suffixWithIcon(const QString &iconName,
                                          const std::optional<qint64> &number);
// attributedWidth() of suffixWithIcon(\a iconName, \a number), or of an empty text for an empty
// \a iconName, laid out once per icon and number: the suffix columns are fitted to thousands of
// rows on every update, and their suffixes differ only in a few numbers. Main thread.
double suffixWidth(const QString &iconName, const std::optional<qint64> &number);
// Calls \a changed with the deleted objects after every change of the objects of \a context and
// \a computed whenever its query context finishes a computation, until the observations of
// \a owner under \a observationContext are removed (an installed view's updates).
void observeContextUpdates(Platform::Object *owner, Platform::ManagedObjectContext *context,
                           std::function<void(const QList<Platform::ManagedObject *> &)> changed,
                           std::function<void()> computed, const void *observationContext);
// The updates of an installed table \a area over \a context: a change that deletes objects
// updates it at once (a deleted entity is never drawn), any other change schedules one update on
// the next turn of the event loop (scheduleUpdate(): once for a burst, and none when the window
// hands over another table meanwhile, as it does on every change); a finished computation of the
// query context updates it only when queriedHeaderNumbersMoved(), the only thing it can change.
template<class Area>
void observeTableUpdates(Area *area, Platform::ManagedObjectContext *context,
                         const void *observationContext)
{
    QPointer<Area> weak(area);
    observeContextUpdates(
        area, context,
        [weak](const QList<Platform::ManagedObject *> &deleted) {
            if (weak && !deleted.isEmpty())
                weak->updateView();
            else if (weak)
                weak->scheduleUpdate();
        },
        [weak] {
            if (weak && weak->queriedHeaderNumbersMoved())
                weak->updateView();
        },
        observationContext);
}
// Leaves \a tables without delegate, data source or action (null ones skipped).
void detachTables(std::initializer_list<VKTTableView *> tables);

// Whether \a split shows and \a placeholder does not cover it.
bool isTableShown(const QWidget *split, const QWidget *placeholder);
// Reloads \a tables (whose counts the caller has set to none), hides \a split and shows
// \a placeholder (null ones skipped).
void coverWithPlaceholder(std::initializer_list<VKTTableView *> tables, QWidget *split,
                          QWidget *placeholder);

// A split item's view holding \a table at its full size.
WZView *wrappedTable(QWidget *table);
// The headings' view: the heading table above a strip as high as the value table's horizontal
// scroll bar while that shows, so that both tables show rows of the same height and scroll
// equally far (else the last rows' headings could not follow their cells).
WZView *wrappedHeadings(QWidget *headings, QScrollBar *valuesBar, const QColor &background);

// A row that draws no selection: the tables show the selected cell only.
class UnhighlightedRowView : public Platform::TableRowView
{
public:
    void drawSelectionInRect(QPainter &, const Platform::Rect &) override { }
};

// Hands \a table's tool tips and (the value table's) arrow keys to \a Area, and keeps the
// heading table's column as wide as that table.
template<class Area> class TableEvents : public QObject
{
public:
    TableEvents(Area *area, Platform::TableView *table, QObject *parent)
        : QObject(parent)
        , m_area(area)
        , m_table(table)
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Past its own destructor (its base deletes the tables) the area is no Area any more.
        Area *area = dynamic_cast<Area *>(m_area.data());
        if (!area || !m_table)
            return false;
        if (event->type() == QEvent::ToolTip && watched == m_table->viewport()) {
            auto *help = static_cast<QHelpEvent *>(event);
            const Platform::Point at = m_table->convertPointFromViewport(help->pos());
            const qint64 row = m_table->rowAtPoint(at);
            const qint64 column = m_table->columnAtPoint(at);
            if (row < 0 || column < 0) {
                QToolTip::hideText();
                return true;
            }
            QToolTip::showText(
                help->globalPos(),
                area->toolTipForCell(m_table, m_table->tableColumns().value(column), row),
                m_table->viewport());
            return true;
        }
        if (event->type() == QEvent::Resize && watched == m_table->viewport()
            && m_table != area->tableView()) {
            if (Platform::TableColumn *column = m_table->tableColumns().value(0))
                column->setWidth(std::clamp<double>(m_table->viewport()->width(),
                                                    column->minWidth(), column->maxWidth()));
            return false;
        }
        if (event->type() == QEvent::KeyPress && watched == m_table) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() & ~Qt::KeypadModifier)
                return false;
            if (key->key() == Qt::Key_Left) {
                area->moveLeft();
                return true;
            }
            if (key->key() == Qt::Key_Right) {
                area->moveRight();
                return true;
            }
        }
        return false;
    }

private:
    QPointer<QObject> m_area;
    QPointer<Platform::TableView> m_table;
};

} // namespace VKTAnalysisTableViewSupport
