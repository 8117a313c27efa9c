#include "Platform/AppKit/CollectionView.h"

#include "Platform/AppKit/Window.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Platform {

CollectionViewItem::CollectionViewItem(const QString &nibName, QObject *parent)
    : ViewController(nibName, parent)
{ }

CollectionView *CollectionViewItem::collectionView() const
{
    return qobject_cast<CollectionView *>(m_collectionView.data());
}

void CollectionViewItem::setCollectionView(CollectionView *view)
{
    m_collectionView = view;
}

CollectionView::CollectionView(QWidget *parent)
    : View(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

CollectionView::~CollectionView()
{
    removeItems();
}

void CollectionView::removeItems()
{
    // Taken out first: an item told that its view leaves may set new content.
    std::vector<std::unique_ptr<CollectionViewItem>> items;
    items.swap(m_items);
    // Views leave first (with their window hooks). The items, and with them their views, go on
    // a later pass: one of them may be the caller, deep in its own callback.
    for (auto &item : items) {
        if (item->isViewLoaded())
            item->view()->removeFromSuperview();
        item.release()->deleteLater();
    }
}

void CollectionView::setContent(const QVariantList &content)
{
    removeItems();
    m_content = content;
    const QVariantList objects = content;
    std::vector<std::unique_ptr<CollectionViewItem>> items;
    for (const QVariant &object : objects) {
        CollectionViewItem *item = newItemForRepresentedObject(object);
        if (!item)
            continue;
        item->setParent(nullptr);
        item->setCollectionView(this);
        items.emplace_back(item);
    }
    m_items = std::move(items);
    // Adding a view installs its item, which may set new content: that call shows its own
    // items, and this one stops.
    const quint64 generation = ++m_contentGeneration;
    QList<CollectionViewItem *> shown;
    for (const auto &item : m_items)
        shown.append(item.get());
    for (CollectionViewItem *item : std::as_const(shown)) {
        if (m_contentGeneration != generation)
            return;
        addSubview(item->view());
    }
    tile();
    setBackgroundNeedsDisplay();
}

CollectionViewItem *CollectionView::itemAtIndex(qsizetype index) const
{
    if (index < 0 || index >= numberOfItems())
        return nullptr;
    return m_items[size_t(index)].get();
}

void CollectionView::setMinItemSize(const Size &size)
{
    m_minItemSize = size;
    tile();
}

void CollectionView::setMaxNumberOfColumns(int columns)
{
    m_maxNumberOfColumns = std::max(0, columns);
    tile();
}

void CollectionView::setBackgroundColor(const QColor &color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    setBackgroundNeedsDisplay();
}

CollectionViewItem *CollectionView::newItemForRepresentedObject(const QVariant &object)
{
    if (!m_itemPrototype)
        return nullptr;
    CollectionViewItem *item = m_itemPrototype();
    if (item)
        item->setRepresentedObject(object);
    return item;
}

void CollectionView::setBackgroundNeedsDisplay()
{
    update();
}

void CollectionView::drawRect(QPainter &painter, const Rect &dirtyRect)
{
    if (m_backgroundColor.isValid())
        painter.fillRect(dirtyRect.toQRectF(), m_backgroundColor);
}

void CollectionView::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    tile();
}

void CollectionView::mousePressEvent(QMouseEvent *event)
{
    if (Window *window = platformWindow())
        window->makeFirstResponder(this);
    View::mousePressEvent(event);
}

void CollectionView::tile()
{
    if (m_tiling || m_items.empty())
        return;
    m_tiling = true;
    Size cell = m_items.front()->view()->frame().size;
    cell.width = std::max(cell.width, m_minItemSize.width);
    cell.height = std::max(cell.height, m_minItemSize.height);
    if (cell.width <= 0 || cell.height <= 0) {
        m_tiling = false;
        return;
    }
    qsizetype columns
        = std::max<qsizetype>(1, qsizetype(std::floor(bounds().width() / cell.width)));
    if (m_maxNumberOfColumns > 0)
        columns = std::min<qsizetype>(columns, m_maxNumberOfColumns);
    for (qsizetype i = 0; i < numberOfItems(); ++i) {
        const Rect frame(double(i % columns) * cell.width, double(i / columns) * cell.height,
                         cell.width, cell.height);
        View *view = m_items[size_t(i)]->view();
        if (view->frame() != frame)
            view->setFrame(frame);
    }
    const qsizetype rows = (numberOfItems() + columns - 1) / columns;
    const double height = double(rows) * cell.height;
    if (frame().height() != height)
        setFrameSize(Size(frame().width(), height));
    m_tiling = false;
}

} // namespace Platform
