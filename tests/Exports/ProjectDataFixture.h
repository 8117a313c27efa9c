#pragma once

// The content-action stores with the plain makers the exports' tests build their projects from:
// named entities of the project, groups of them and codings.

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QList>
#include <QString>

namespace ExportsTest {

class ProjectDataFixture : public LibraryTest::ContentActionFixture
{
protected:
    // A new object of \a entity named \a name in the project.
    Platform::ManagedObject *named(const QString &entity, const QString &name)
    {
        Platform::ManagedObject *object = stores.project()->insertNewObject(entity);
        object->setValue(QStringLiteral("name"), name);
        object->setToOne(QStringLiteral("project"), project);
        return object;
    }
    // A group named \a name of \a itemType holding \a included through its to-many \a members.
    Platform::ManagedObject *group(const QString &name, int itemType, const QString &members,
                                   const QList<Platform::ManagedObject *> &included)
    {
        Platform::ManagedObject *made = named(QStringLiteral("EntityGroup"), name);
        made->setValue(QStringLiteral("itemEntityType"), itemType);
        for (Platform::ManagedObject *member : included)
            made->addToMany(members, member);
        return made;
    }
    // \a quotation coded with \a tag.
    void code(Platform::ManagedObject *tag, VKTQuotation *quotation)
    {
        Platform::ManagedObject *link
            = stores.project()->insertNewObject(QStringLiteral("TagQuotationLink"));
        link->setToOne(QStringLiteral("source"), tag);
        link->setToOne(QStringLiteral("target"), quotation);
    }
};

} // namespace ExportsTest
