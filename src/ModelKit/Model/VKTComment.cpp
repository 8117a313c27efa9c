/*
 * Ties a comment to the one object it is attached to and keeps its UUID data, with a backup, in
 * step. When observations start, the parent already stored is looked up first; from then on an
 * observer on the parent keys passes each newly set parent to setCommentedEntity. UUID writes go
 * through setUuidData, which also refreshes the backup. Lookup, observation and validation share
 * one key list, so a new parent relationship has to be added there to be found, followed and
 * counted.
 */
#include "ModelKit/Model/VKTComment.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/VKTModelErrors.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/ObjectValue.h"

using namespace Qt::StringLiterals;

namespace {

const QString commentUUIDDataKey = u"uuidData"_s;
const QString commentUUIDDataBackupKey = u"uuidDataBackup"_s;

// Runs during static initialisation, after the key constant above that it reads; the flag exists
// only so that the registration is executed.
const bool commentValidatorsRegistered = [] {
    Platform::ManagedObject::registerKeyValidator<VKTComment>(commentUUIDDataKey,
                                                              &VKTComment::validateUuidData);
    return true;
}();

} // namespace

// The comment's observation of its own parent relationships.
class VKTComment::Observer : public Platform::KeyValueObserver
{
public:
    explicit Observer(VKTComment &comment)
        : m_comment(comment)
    { }

    void observeValueForKeyPath(const QString &keyPath, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &change, void *) override
    {
        if (object != &m_comment || !commentableEntityKeyPaths().contains(keyPath))
            return;
        // A parent being cleared keeps the last one.
        if (auto *entity = Platform::objectCast<Platform::ManagedObject>(change.newValue()))
            m_comment.setCommentedEntity(entity);
    }

private:
    // The comment owns its observer through m_observer, so this reference stays valid for as long
    // as the observer exists.
    VKTComment &m_comment;
};

// The order decides lookups: with both "document" and "tag" set, the document becomes the
// commented entity, although validation then rejects the pair.
const QStringList &VKTComment::commentableEntityKeyPaths()
{
    static const QStringList keys {
        u"document"_s,
        u"entityGroup"_s,
        u"layer"_s,
        u"medium"_s,
        u"memo"_s,
        u"memoMemoLink"_s,
        u"memoQuotationLink"_s,
        u"network"_s,
        u"project"_s,
        u"query"_s,
        u"quotation"_s,
        u"quotationQuotationLink"_s,
        u"relation"_s,
        u"tag"_s,
        u"tagMemoLink"_s,
        u"tagQuotationLink"_s,
        u"tagTagLink"_s,
        u"user"_s,
    };
    return keys;
}

const Platform::ObjectClass &VKTComment::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTComment>(u"VKTComment"_s)
                                 .readOnly(commentUUIDDataBackupKey, &VKTComment::uuidDataBackup)
                                 .affecting(u"UUID"_s, { commentUUIDDataKey })
                                 .affecting(u"UUIDBackup"_s, { commentUUIDDataBackupKey })
                                 .affecting(u"commentedEntity"_s, commentableEntityKeyPaths())
                                 .readOnly(u"displayPlainText"_s, &VKTComment::displayPlainText)
                                 .affecting(u"displayPlainText"_s, { u"plainText"_s })
                                 .build();
    return info;
}

VKTComment::VKTComment(const Platform::EntityDescription &entity)
    : _VKTCommentReferrer(entity)
{ }

VKTComment::~VKTComment()
{
    // stopObservations leaves m_observer in place, so the pointer alone does not tell whether
    // registrations remain; the active flag does, and prevents a second removal.
    if (m_observer && observationsActive()) {
        for (const QString &key : commentableEntityKeyPaths())
            removeObserver(m_observer.get(), key, m_observer.get());
    }
}

void VKTComment::awakeFromInsert()
{
    _VKTCommentReferrer::awakeFromInsert();
    setUUID(QUuid::createUuid());
}

void VKTComment::setUuidData(const QByteArray &data)
{
    willChangeValueForKey(commentUUIDDataKey);
    // Null data is stored as no value, whereas empty but non-null data is stored as an empty byte
    // array.
    setPrimitiveValue(commentUUIDDataKey, data.isNull() ? QVariant() : QVariant(data));
    // Done between the two notifications, so that observers told of the new UUID data already find
    // the backup up to date.
    updateUUIDDataBackup();
    didChangeValueForKey(commentUUIDDataKey);
}

QUuid VKTComment::UUID() const
{
    return UUIDFromData(uuidData());
}

void VKTComment::setUUID(const QUuid &uuid)
{
    setUuidData(dataFromUUID(uuid));
}

QUuid VKTComment::UUIDBackup() const
{
    return UUIDFromData(m_uuidDataBackup);
}

void VKTComment::updateUUIDDataBackup()
{
    const QByteArray data = uuidData();
    // Clearing the data leaves the backup alone: after A and then null the backup is still A, and
    // setting B moves it to B. Equal data is not announced again.
    if (!data.isEmpty() && data != m_uuidDataBackup) {
        willChangeValueForKey(commentUUIDDataBackupKey);
        m_uuidDataBackup = data;
        didChangeValueForKey(commentUUIDDataBackupKey);
    }
}

Platform::ManagedObject *VKTComment::commentedEntity() const
{
    // The entity sits in a plain member, and reading that would not load a fault; the access calls
    // without a key do.
    willAccessValueForKey(QString());
    didAccessValueForKey(QString());
    return m_commentedEntity.get();
}

void VKTComment::setCommentedEntity(Platform::ManagedObject *entity)
{
    m_commentedEntity = entity;
}

void VKTComment::updateCommentedEntityFromExistingRelationship()
{
    for (const QString &key : commentableEntityKeyPaths()) {
        if (Platform::ManagedObject *parent = toOne(key)) {
            setCommentedEntity(parent);
            return;
        }
    }
    // With no parent set the last entity is forgotten here, unlike in the observer, which ignores
    // a cleared parent.
    setCommentedEntity(nullptr);
}

QString VKTComment::displayPlainText() const
{
    return VKTAdditions::vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(plainText());
}

bool VKTComment::validateForInsert(Platform::Error *error)
{
    // The base result is kept first so that the parent check runs even after a failure and can add
    // its own error.
    const bool valid = _VKTCommentReferrer::validateForInsert(error);
    return validateWithError(error) && valid;
}

bool VKTComment::validateForUpdate(Platform::Error *error)
{
    const bool valid = _VKTCommentReferrer::validateForUpdate(error);
    return validateWithError(error) && valid;
}

bool VKTComment::validateWithError(Platform::Error *error)
{
    qsizetype parents = 0;
    for (const QString &key : commentableEntityKeyPaths()) {
        if (toOne(key))
            ++parents;
    }
    // No parent fails just as two do, and both cases report the same error.
    if (parents == 1)
        return true;
    VKTModelErrors::addError(error, VKTModelErrors::commentWithSeveralParents());
    return false;
}

QString VKTComment::commentedEntityDescription() const
{
    const Platform::ManagedObject *parent = commentedEntity();
    if (!parent)
        return u"(error)"_s;
    const auto *entity = dynamic_cast<const VKTEntity *>(parent);
    return u"%1 \"%2\""_s.arg(parent->entityName(), entity ? entity->name() : QString());
}

bool VKTComment::validateUuidData(QVariant &value, Platform::Error *error)
{
    // Collected locally because the caller may pass no error, and because its code decides what is
    // reported below.
    Platform::Error found;
    if (VKTObjectUUIDMap::validateUUIDData(*this, value, &found))
        return true;
    if (error) {
        // The text names the parent and the object ID, while the code found is kept: a duplicate
        // UUID still arrives under its own code.
        const QString id = objectID().uriRepresentation().toString();
        const Platform::Error described
            = VKTModelErrors::commentInvalidUUID(commentedEntityDescription(), id);
        *error = found.code() == VKTModelErrorInvalidUUID
            ? described
            : VKTModelErrors::error(found.code(), described.localizedDescription());
    }
    return false;
}

void VKTComment::startObservations()
{
    _VKTCommentReferrer::startObservations();
    // The observers are registered for new values only and hear nothing of a parent set earlier,
    // so it is looked up here.
    updateCommentedEntityFromExistingRelationship();
    if (!m_observer)
        m_observer = std::make_unique<Observer>(*this);
    // The observer's address doubles as the context pointer; the removals have to pass the same
    // observer, key and context.
    for (const QString &key : commentableEntityKeyPaths())
        addObserver(m_observer.get(), key, Platform::KeyValueObservingOptionNew, m_observer.get());
    updateUUIDDataBackup();
}

void VKTComment::stopObservations()
{
    _VKTCommentReferrer::stopObservations();
    if (m_observer) {
        for (const QString &key : commentableEntityKeyPaths())
            removeObserver(m_observer.get(), key, m_observer.get());
    }
}
