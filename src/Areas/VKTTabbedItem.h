#pragma once

#include "Platform/Foundation/Object.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

/*!
    \brief One tab of a tabbed bar: a title (also its tool tip), an image, a tag and the owner's
    object (the tab area puts the child area here; not owned). "title" and "image" are key-value
    observable. The bar shows the close button of every tab on hover, closeable or not.
*/
class VKTTabbedItem : public Platform::Object
{
    TAVREL_OBJECT(VKTTabbedItem, Platform::Object)

public:
    VKTTabbedItem();
    ~VKTTabbedItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);
    bool isCloseable() const { return m_closeable; }
    void setCloseable(bool closeable) { m_closeable = closeable; }
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    QObject *representedObject() const { return m_representedObject; }
    void setRepresentedObject(QObject *object) { m_representedObject = object; }

    // "VKTTabbedItem{title=...}".
    QString description() const override;

private:
    QString m_title;
    QIcon m_image;
    bool m_closeable = false;
    qint64 m_tag = 0;
    QPointer<QObject> m_representedObject;
};
