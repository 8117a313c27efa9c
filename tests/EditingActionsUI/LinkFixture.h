#pragma once

// The group fixture with quotations, links of every kind made in the store, relations of chosen
// formal types, comments, and the tombstones a run wrote.

#include "GroupFixture.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"

namespace LinkTest {

using namespace Qt::StringLiterals;

class Links : public GroupTest::Groups
{
protected:
    explicit Links(bool headlessLibrary = true)
        : GroupTest::Groups(headlessLibrary)
    { }

    void SetUp() override
    {
        GroupTest::Groups::SetUp();
        stored([&](Platform::ManagedObjectContext *c) {
            VKTRelation::createDefaultRelationsForManagedObjectContext(c, nullptr);
            auto *layer = VKTLayer::insertInManagedObjectContext(c);
            layer->setDocument(documents[0]);
            for (int i = 0; i < 3; ++i) {
                auto *quotation = VKTQuotation::insertInManagedObjectContext(c);
                quotation->setLayer(layer);
                quotation->setNumberValue(i + 1);
                quotation->setName(u"Q%1"_s.arg(i + 1));
                quotations.append(quotation);
            }
        });
    }

    // A stored relation of \a type and formal type (0 symmetric, 1 asymmetric, 2 transitive).
    VKTRelation *relation(const QString &name, quint64 type, qint64 formalType)
    {
        VKTRelation *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            made = VKTRelation::insertInManagedObjectContext(c);
            made->setName(name);
            made->setRelationTypeValue(type);
            made->setFormalType(formalType);
            made->setProject(project());
        });
        return made;
    }
    // A stored link of class L from \a source to \a target, stamped long ago; \a relation none:
    // the built-in relation of codings and memo links, no relation otherwise.
    template<class L, class S, class T>
    L *link(S *source, T *target, VKTRelation *relation = nullptr, VKTUser *creator = nullptr)
    {
        L *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            made = L::insertInManagedObjectContext(c);
            if (!relation) {
                if constexpr (std::is_same_v<L, VKTTagQuotationLink>)
                    relation = VKTRelation::tagQuotationRelationForManagedObjectContext(c);
                else if constexpr (std::is_same_v<L, VKTMemoTagLink>)
                    relation = VKTRelation::memoTagRelationForManagedObjectContext(c);
                else if constexpr (std::is_same_v<L, VKTMemoQuotationLink>)
                    relation = VKTRelation::memoQuotationRelationForManagedObjectContext(c);
                else if constexpr (std::is_same_v<L, VKTMemoMemoLink>)
                    relation = VKTRelation::memoMemoRelationForManagedObjectContext(c);
            }
            made->setRelation(relation);
            made->setSource(source);
            made->setTarget(target);
            made->setCreatingUser(creator);
            made->setModificationDate(longAgo());
        });
        return made;
    }
    VKTTagQuotationLink *coding(VKTTag *code, VKTQuotation *quotation, VKTUser *creator = nullptr)
    {
        return link<VKTTagQuotationLink>(code, quotation, nullptr, creator);
    }
    // The tombstones' entity types in the order they were written.
    QList<quint64> tombstones() const
    {
        QList<quint64> types;
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *projectContext(), VKTDeletedEntity::entityName()))
            types.append(dynamic_cast<VKTDeletedEntity *>(object)->entityTypeValue());
        return types;
    }
    qint64 count(const QString &entityName) const
    {
        return Platform::ObjectStoreConvenience::countOf(*projectContext(), entityName);
    }
    // A stored comment with \a text on \a owner (an entity or a link).
    VKTComment *comment(Platform::ManagedObject *owner, const QString &text)
    {
        VKTComment *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            made = VKTComment::insertInManagedObjectContext(c);
            made->setPlainText(text);
            owner->mutableSetValueForKey(u"comments"_s).add(made);
        });
        return made;
    }
    static QList<VKTComment *> commentsOf(const Platform::ManagedObject *owner)
    {
        return owner->toManyAs<VKTComment>(u"comments"_s);
    }
    void drop(Platform::ManagedObject *object)
    {
        stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(object); });
    }

    QList<VKTQuotation *> quotations;
};

template<class T> QList<VKTLink *> asLinks(const QList<T *> &list)
{
    return QList<VKTLink *>(list.begin(), list.end());
}

} // namespace LinkTest
