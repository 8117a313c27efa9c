/*
 * Implements the observable title and image of a tab; both setters change the value through
 * changeValueForKey(), and only when it differs.
 */
#include "Areas/VKTTabbedItem.h"

#include "Platform/Foundation/ObjectClass.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTTabbedItem::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTTabbedItem>(u"VKTTabbedItem"_s)
              .property(u"title"_s, &VKTTabbedItem::title, &VKTTabbedItem::setTitle)
              .property(u"image"_s, &VKTTabbedItem::image, &VKTTabbedItem::setImage)
              .build();
    return info;
}

VKTTabbedItem::VKTTabbedItem() = default;

VKTTabbedItem::~VKTTabbedItem() = default;

void VKTTabbedItem::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    changeValueForKey(u"title"_s, [&] { m_title = title; });
}

void VKTTabbedItem::setImage(const QIcon &image)
{
    // Compares the icons' cache keys, not their pixels: copies of one icon count as equal, while
    // the same file loaded twice counts as a change.
    if (m_image.cacheKey() == image.cacheKey())
        return;
    changeValueForKey(u"image"_s, [&] { m_image = image; });
}

QString VKTTabbedItem::description() const
{
    return u"%1{title=%2}"_s.arg(className(), m_title);
}
