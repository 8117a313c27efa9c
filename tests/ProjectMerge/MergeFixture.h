#pragma once

// Two project stores in one library: the fixture's own project (the target, the open project)
// and a store copy of it under a record of its own (the source, the project merged in), opened
// on a context of its own and edited there. The comparison runs on both contexts.

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectMerge/VKTMergeProjectAction.h"
#include "ProjectMerge/VKTObjectChangeNode.h"
#include "Query/VKTQueryModelHooks.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace MergeTest {

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;
using Object = Platform::ManagedObject;

// One recorded change as a test reads it: entity name and type.
using ChangeEntry = std::pair<QString, quint64>;

class MergeFixture : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        ContentActionFixture::SetUp();
        project->setUuidData(VKTModelObject::dataFromUUID(QUuid::createUuid()));
        user->setUuidData(VKTModelObject::dataFromUUID(QUuid::createUuid()));
        user->setProject(project);
    }

    // --- Objects, in the target unless another context is given ---

    Object *make(const QString &entity, Platform::ManagedObjectContext *context = nullptr)
    {
        Object *object = Store::createInContext(context ? *context : *stores.project(), entity);
        EXPECT_TRUE(object) << entity.toStdString();
        return object;
    }
    Object *named(const QString &entity, const QString &name,
                  Platform::ManagedObjectContext *context = nullptr)
    {
        Object *object = make(entity, context);
        object->setValueForKey(u"name"_s, name);
        Platform::ManagedObjectContext *in = context ? context : stores.project();
        if (object->entity().hasRelationship(u"project"_s))
            object->setToOne(u"project"_s, Store::findFirst(*in, u"Project"_s));
        return object;
    }
    Object *link(const QString &entity, Object *from, Object *to)
    {
        Object *object = make(entity, from->managedObjectContext());
        object->setToOne(u"source"_s, from);
        object->setToOne(u"target"_s, to);
        return object;
    }
    Object *node(const QString &entity, Object *network, Object *represented)
    {
        Object *object = make(entity, network->managedObjectContext());
        object->setToOne(u"network"_s, network);
        object->setToOne(u"representedEntity"_s, represented);
        return object;
    }
    Object *comment(Object *owner, const QByteArray &content)
    {
        Object *object = make(u"Comment"_s, owner->managedObjectContext());
        object->setValueForKey(u"uuidData"_s, VKTModelObject::dataFromUUID(QUuid::createUuid()));
        object->setValueForKey(u"contentHandleUUIDData"_s, content);
        owner->addToMany(u"comments"_s, object);
        return object;
    }
    Object *wordList(const QString &name)
    {
        Object *list = make(u"WordList"_s);
        list->setValueForKey(u"name"_s, name);
        return list;
    }
    // A word of \a list (none: a word of no list).
    Object *word(Object *list, const QString &text)
    {
        Object *object = make(u"Word"_s);
        object->setValueForKey(u"text"_s, text);
        if (list)
            object->setToOne(u"wordList"_s, list);
        return object;
    }
    static QByteArray freshUUID() { return VKTModelObject::dataFromUUID(QUuid::createUuid()); }
    // 16 bytes of a fixed pattern: stands for a content handle in comparisons.
    static QByteArray handle(char c) { return QByteArray(16, c); }

    // --- The source: a store copy of the target, then its own context ---

    void copyToSource()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
        const QUuid uuid = QUuid::createUuid();
        auto *proxy = VKTProjectProxy::insertInManagedObjectContext(stores.library());
        proxy->setUuidData(VKTModelObject::dataFromUUID(uuid));
        proxy->setName(u"Copy"_s);
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        sourceProxy = proxy;
        const QString path = VKTResourceManager::sharedResourceManager()
                                 .projectPersistentStoreURLForUUID(uuid, stores.dataURL())
                                 .toLocalFile();
        ASSERT_TRUE(Platform::FileSystem::ensureDirectory(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(QFile::copy(stores.projectStorePath(), path));
        source = ModelKitTest::openStore(VKTProjectModel::currentManagedObjectModel(), path,
                                         coordinators);
        ASSERT_TRUE(source);
        VKTModel::setDataURL(source.get(), stores.dataURL());
        VKTModel::setLibraryManagedObjectContext(source.get(),
                                                 LibraryTest::unowned(stores.library()));
    }
    // The source's object of \a target: the one with its UUID data.
    Object *inSource(Object *target)
    {
        return Store::findFirstByAttribute(*source, target->entityName(), u"uuidData"_s,
                                           target->valueForKey(u"uuidData"_s));
    }
    // The source's node of \a target: by its network and represented entity.
    Object *nodeInSource(Object *target)
    {
        for (Object *candidate : Store::findAll(*source, target->entityName())) {
            if (candidate->toOne(u"network"_s)->valueForKey(u"uuidData"_s)
                    == target->toOne(u"network"_s)->valueForKey(u"uuidData"_s)
                && candidate->toOne(u"representedEntity"_s)->valueForKey(u"uuidData"_s)
                    == target->toOne(u"representedEntity"_s)->valueForKey(u"uuidData"_s))
                return candidate;
        }
        return nullptr;
    }

    // --- The comparison ---

    VKTActionResultPtr compare()
    {
        stores.project()->processPendingChanges();
        source->processPendingChanges();
        action = std::make_shared<VKTMergeProjectAction>(sourceProxy);
        action->setSourceProjectContext(source.get());
        action->setTargetProjectContext(stores.project());
        return action->compareProjects();
    }
    // The recorded changes as (entity, type), sorted.
    std::vector<ChangeEntry> changeList() const
    {
        std::vector<ChangeEntry> entries;
        for (const VKTObjectChangePtr &change : action->changes())
            entries.emplace_back(change->entityDescription()->name(), change->type());
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    std::vector<ChangeEntry> changesOfType(quint64 type) const
    {
        std::vector<ChangeEntry> entries;
        for (const ChangeEntry &entry : changeList()) {
            if (entry.second == type)
                entries.push_back(entry);
        }
        return entries;
    }

    std::vector<std::shared_ptr<Platform::PersistentStoreCoordinator>> coordinators;
    std::shared_ptr<VKTManagedObjectContext> source;
    VKTProjectProxy *sourceProxy = nullptr;
    std::shared_ptr<VKTMergeProjectAction> action;
};

// Every node of \a nodes and below, depth first.
inline void forEachNode(const QList<VKTObjectChangeNodePtr> &nodes,
                        const std::function<void(const VKTObjectChangeNode &, int depth)> &visit,
                        int depth = 0)
{
    for (const VKTObjectChangeNodePtr &node : nodes) {
        visit(*node, depth);
        forEachNode(node->children(), visit, depth + 1);
    }
}

// The tree as indented lines ("Codes (1)", "  Changed code …"), for whole-tree comparisons.
inline QStringList treeLines(const QList<VKTObjectChangeNodePtr> &nodes)
{
    QStringList lines;
    forEachNode(nodes, [&lines](const VKTObjectChangeNode &node, int depth) {
        lines.append(QString(depth * 2, u' ') + node.title());
    });
    return lines;
}

} // namespace MergeTest
