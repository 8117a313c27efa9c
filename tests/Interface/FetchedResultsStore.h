/*
 * Builds an object store on disk for one test and hands out objects from it. The constructor joins
 * a shared model to a coordinator, the coordinator to a SQLite file in a fresh folder, and a
 * main-queue context to that coordinator. New objects go into that one context and reach the file
 * when save() runs. The name helpers then turn fetched objects into strings a test can compare.
 */
#pragma once

// A small store of its own for the fetched-results tests: items with a name, a rank, a kind and
// a place (bytes),
// labels on a to-many and an owning label on a to-one, in a SQLite file inside the suite's
// sandbox, with one main-queue context. Items and labels are made in the context and saved.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModelBuilder.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace InterfaceTest {

inline Platform::ObjectModel fetchedResultsModel()
{
    using Platform::AttributeType;
    Platform::ObjectModelBuilder b(QStringLiteral("FetchedResultsModel"), { QStringLiteral("1") });
    // Both relationships are declared from each end, labels with items and owner with owned, and
    // the two ends name each other. Renaming one end means changing the other as well.
    b.entity(QStringLiteral("Item"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("rank"), AttributeType::Integer32)
        .defaultValue(0)
        .attribute(QStringLiteral("kind"), AttributeType::String)
        .attribute(QStringLiteral("place"), AttributeType::Binary)
        .toMany(QStringLiteral("labels"), QStringLiteral("Label"), QStringLiteral("items"))
        .toOne(QStringLiteral("owner"), QStringLiteral("Label"), QStringLiteral("owned"))
        .entity(QStringLiteral("Label"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .toMany(QStringLiteral("items"), QStringLiteral("Item"), QStringLiteral("labels"))
        .toMany(QStringLiteral("owned"), QStringLiteral("Item"), QStringLiteral("owner"));
    Platform::Error error;
    Platform::ObjectModel model = b.build(&error);
    EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
    return model;
}

class FetchedResultsStore
{
public:
    // The XXXXXX is replaced with random characters, so two stores alive at once get separate
    // folders and files.
    FetchedResultsStore()
        : m_folder(TavrelTest::sandboxPath() + QStringLiteral("/frc-XXXXXX"))
    {
        // Built on the first construction in the process and reused by later stores, so an error
        // in the model is reported only in the test that made the first one.
        static const Platform::ObjectModel model = fetchedResultsModel();
        m_coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
        Platform::Error error;
        // A constructor cannot use ASSERT_TRUE, which returns a value-less result, so a failure
        // here is recorded and construction carries on.
        EXPECT_TRUE(m_coordinator->addPersistentStore(
            Platform::SQLiteStoreType, m_folder.filePath(QStringLiteral("s.sqlite")), {}, &error))
            << error.debugDescription().toStdString();
        m_context = Platform::ManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        m_context->setPersistentStoreCoordinator(m_coordinator);
    }

    const std::shared_ptr<Platform::ManagedObjectContext> &context() const { return m_context; }
    const std::shared_ptr<Platform::PersistentStoreCoordinator> &coordinator() const
    {
        return m_coordinator;
    }

    Platform::ManagedObject *item(const QString &name, int rank = 0, const QString &kind = {})
    {
        Platform::ManagedObject *object = m_context->insertNewObject(QStringLiteral("Item"));
        object->setValue(QStringLiteral("name"), name);
        object->setValue(QStringLiteral("rank"), rank);
        // The default kind is a null string and leaves the attribute unset; an empty but non-null
        // string is stored.
        if (!kind.isNull())
            object->setValue(QStringLiteral("kind"), kind);
        return object;
    }

    Platform::ManagedObject *label(const QString &name)
    {
        Platform::ManagedObject *object = m_context->insertNewObject(QStringLiteral("Label"));
        object->setValue(QStringLiteral("name"), name);
        return object;
    }

    // A failed save ends only this function. The calling test runs on unless it checks for the
    // failure itself.
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(m_context->save(&error)) << error.debugDescription().toStdString();
    }

private:
    // Declared first so that it is destroyed last: the context and coordinator references go
    // before the folder and its file are deleted.
    QTemporaryDir m_folder;
    std::shared_ptr<Platform::PersistentStoreCoordinator> m_coordinator;
    std::shared_ptr<Platform::ManagedObjectContext> m_context;
};

// A null pointer reads as "-", so a missing object shows in a comparison instead of crashing the
// test.
inline QString nameOf(const Platform::Object *object)
{
    return object ? object->valueForKey(QStringLiteral("name")).toString() : QStringLiteral("-");
}

// Order and length are kept, null entries included, so the result can be compared index by index.
template<class List> QStringList namesOf(const List &objects)
{
    QStringList names;
    for (const auto *object : objects)
        names.append(nameOf(object));
    return names;
}

} // namespace InterfaceTest
