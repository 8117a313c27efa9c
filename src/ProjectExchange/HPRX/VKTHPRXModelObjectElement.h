#pragma once

#include "ProjectExchange/HPRX/VKTHPRXExportable.h"

#include <QDateTime>
#include <QUuid>

namespace Platform {
class ManagedObject;
}
class VKTUser;

/*!
    \brief The element of a stored object: its HPRX ID is the session's for the object, and the
    object's comments (where its kind has a comments relationship) come first among its
    children, ordered by creation date, then UUID.

    A stored kind without an element of its own raises the generic exception "Method must be
    overridden in specific model class categories" for its name, and "Method must be
    overridden" for its attributes.

    The value forms: a user is that user's HPRX ID, a date the session's date text, a UUID its
    upper-case canonical text, free text escaped with
    vkt_stringByRemovingControlCharactersAndAddingXMLEscapes. A missing user, date, UUID or
    name leaves its attribute out.

    \note The export's thread; reads the object in the action's project context.
*/
class VKTHPRXModelObjectElement : public VKTHPRXExportable
{
public:
    explicit VKTHPRXModelObjectElement(Platform::ManagedObject *object);

    Platform::ManagedObject *object() const { return m_object; }

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;

    // The element of \a object's kind (project, user, colour, comment, …); the stored-object
    // defaults for a kind that has none.
    static VKTHPRXExportablePtr elementForObject(Platform::ManagedObject *object);

    static QString UUIDText(const QUuid &uuid);

protected:
    QString HPRXIDForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    commentsForExportSession(VKTHPRXExportSession &session) const override;

    static void addText(VKTHPRXAttributes &attributes, const QString &name, const QString &text);
    static void addUser(VKTHPRXAttributes &attributes, const QString &name,
                        VKTHPRXExportSession &session, const VKTUser *user);
    static void addDate(VKTHPRXAttributes &attributes, const QString &name,
                        VKTHPRXExportSession &session, const QDateTime &date);
    static void addUUID(VKTHPRXAttributes &attributes, const QString &name, const QUuid &uuid);

private:
    Platform::ManagedObject *m_object;
};
