#pragma once

#include "ModelKit/Model/Categories/VKTLibraryReference.h"
#include "ModelKit/Model/Generated/_VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "Platform/Foundation/WeakRef.h"

#include <QUuid>

#include <memory>

using _VKTCommentReferrer = VKTContentHandleReferrer<_VKTComment, VKTContentHandle>;

/*!
    \brief The stored comment of the project store, attached to exactly one object: the project,
    a document, medium, layer, quotation, code, memo, group, network, query, relation, user or
    link. Its rich text lives in a library content handle, referred to by the handle's UUID data
    in contentHandleUUIDData (VKTContentHandleReferrer); plainText is its text without markup.

    While its observations run the comment follows its parent relationships: commentedEntity is
    the object of the first one set when they start and then each new parent set; clearing a
    parent keeps the last one (weakly: it becomes null when the object goes away), so code
    reacting to deletions still sees what the comment belonged to.

    A new comment gets a fresh random UUID; uuidDataBackup keeps the last non-empty UUID data.
    Validation: a comment must have exactly one parent (VKTModelErrorDomain 11, combined with
    an error already reported); with extended validations on and a model of version 8 or later
    its UUID data must make a valid UUID (code 1) that no other object carries (code 2).

    \note Thread: the context's queue.
*/
class VKTComment : public _VKTCommentReferrer
{
    TAVREL_OBJECT(VKTComment, _VKTCommentReferrer)
public:
    explicit VKTComment(const Platform::EntityDescription &entity);
    ~VKTComment() override;

    // The parent relationship keys, in the order in which commentedEntity looks them up.
    static const QStringList &commentableEntityKeyPaths();

    void awakeFromInsert() override;

    // Announces "uuidData", stores the data and refreshes the backup.
    void setUuidData(const QByteArray &data);
    // The UUID of uuidData; null without 16 bytes of data.
    QUuid UUID() const;
    void setUUID(const QUuid &uuid);
    QByteArray uuidDataBackup() const { return m_uuidDataBackup; }
    QUuid UUIDBackup() const;
    void updateUUIDDataBackup();

    // The parent this comment belongs to, or null. Loads a fault, so that its observations
    // have started.
    Platform::ManagedObject *commentedEntity() const;
    // The object of the first parent key that is set; null when none is.
    void updateCommentedEntityFromExistingRelationship();

    // plainText without line breaks and with the white space at both ends removed.
    QString displayPlainText() const;

    bool validateForInsert(Platform::Error *error = nullptr) override;
    bool validateForUpdate(Platform::Error *error = nullptr) override;
    // Exactly one parent; otherwise code 11 is added to what \a error holds.
    bool validateWithError(Platform::Error *error);
    // The per-attribute validation of "uuidData".
    bool validateUuidData(QVariant &value, Platform::Error *error);

protected:
    void startObservations() override;
    void stopObservations() override;

private:
    class Observer;
    friend class Observer;
    void setCommentedEntity(Platform::ManagedObject *entity);
    // The commented entity's entity name and name in double quotation marks, for messages.
    QString commentedEntityDescription() const;

    std::unique_ptr<Observer> m_observer;
    Platform::WeakRef<Platform::ManagedObject> m_commentedEntity;
    QByteArray m_uuidDataBackup;
};
