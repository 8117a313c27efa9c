#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"

#include <QColor>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace Platform {

class CollectionView;

/*!
    \brief One item of a collection view: a view controller with the object it shows.

    The collection view owns its items and shows each item's view as one of its subviews, in the
    order of its content.

    \note Main thread only.
*/
class CollectionViewItem : public ViewController
{
    Q_OBJECT

public:
    explicit CollectionViewItem(const QString &nibName = {}, QObject *parent = nullptr);

    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object) { m_representedObject = object; }
    // The collection view that shows the item, or null.
    CollectionView *collectionView() const;
    void setCollectionView(CollectionView *view);

private:
    QVariant m_representedObject;
    QPointer<QObject> m_collectionView;
};

/*!
    \brief Shows one item per object of its content, in a grid of equal cells filled row by row
    from the top left.

    Each item is made by newItemForRepresentedObject(), by default from the item prototype (a
    factory). The cell size is the frame size of the first item's view (a view of no size gets
    the minimum item size); as many columns fit the width as whole cells do, at least one and
    at most maxNumberOfColumns() when that is set. The view is flipped and resizes its height to
    its rows whenever its content or width changes.

    The view takes first-responder status, on a click as well.

    \note Main thread only. Items and their views belong to the collection view; a new content
    takes the old items' views out at once and deletes the items (with their views) on a later
    pass of the event loop, so an item may set new content from its own callbacks.
*/
class CollectionView : public View
{
    Q_OBJECT

public:
    using ItemFactory = std::function<CollectionViewItem *()>;

    explicit CollectionView(QWidget *parent = nullptr);
    ~CollectionView() override;

    QVariantList content() const { return m_content; }
    void setContent(const QVariantList &content);

    // Makes the item for each object of the content; null: no items.
    ItemFactory itemPrototype() const { return m_itemPrototype; }
    void setItemPrototype(ItemFactory prototype) { m_itemPrototype = std::move(prototype); }

    qsizetype numberOfItems() const { return qsizetype(m_items.size()); }
    // The item for content index \a index, or null out of range.
    CollectionViewItem *itemAtIndex(qsizetype index) const;

    Size minItemSize() const { return m_minItemSize; }
    void setMinItemSize(const Size &size);
    // 0: no limit.
    int maxNumberOfColumns() const { return m_maxNumberOfColumns; }
    void setMaxNumberOfColumns(int columns);

    // Invalid: no background.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    // A new item for \a object: the prototype's, with \a object as its represented object; null
    // without a prototype.
    virtual CollectionViewItem *newItemForRepresentedObject(const QVariant &object);

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }

protected:
    // Asks for the background to be drawn again (the content, a background colour or the first
    // responder changed).
    virtual void setBackgroundNeedsDisplay();

    void drawRect(QPainter &painter, const Rect &dirtyRect) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void removeItems();
    void tile();

    QVariantList m_content;
    ItemFactory m_itemPrototype;
    std::vector<std::unique_ptr<CollectionViewItem>> m_items;
    Size m_minItemSize;
    int m_maxNumberOfColumns = 0;
    QColor m_backgroundColor;
    bool m_tiling = false;
    quint64 m_contentGeneration = 0;
};

} // namespace Platform
