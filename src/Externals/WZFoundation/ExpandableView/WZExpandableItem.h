#pragma once

#include "Platform/Foundation/Object.h"

#include <QPointer>
#include <QString>

namespace Platform {
class View;
}

/*!
    \brief The model of one section of an expandable container: its title, its body view and
    whether the section is hidden. All three are observable.

    The body is not owned: its owner keeps it alive while the item shows it; a section shows it
    as a subview and hands it back (to no parent) when it lets it go, never deleting it.

    \note Main thread only.
*/
class WZExpandableItem : public Platform::Object
{
    TAVREL_OBJECT(WZExpandableItem, Platform::Object)

public:
    WZExpandableItem();
    ~WZExpandableItem() override;

    QString name() const { return m_name; }
    void setName(const QString &name);
    Platform::View *body() const;
    void setBody(Platform::View *body);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);

private:
    QString m_name;
    QPointer<QObject> m_bodyObject;
    Platform::View *m_body = nullptr;
    bool m_hidden = false;
};
