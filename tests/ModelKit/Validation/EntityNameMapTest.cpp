// The name map keys folded names but answers only entities whose name matches ignoring case, and
// keeps group kinds and relation types apart. The number map answers nothing for kinds without a
// number, and both maps see the stored state only until the next save. A table of asked names
// against stored codes and unsaved changes of a parent and of the asking child context gets the
// same answer from a map read one name at a time as from one read whole.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "ModelKit/Validation/VKTEntityNumberMap.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QMutex>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The warnings logged while it lives.
class NameMapWarnings
{
public:
    NameMapWarnings()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                if (type == QtWarningMsg) {
                    QMutexLocker lock(&mutex());
                    lines().append(message);
                }
            });
    }
    ~NameMapWarnings() { qInstallMessageHandler(m_previous); }
    QStringList logged() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static QMutex &mutex()
    {
        static QMutex shared;
        return shared;
    }
    static QStringList &lines()
    {
        static QStringList shared;
        return shared;
    }
    QtMessageHandler m_previous = nullptr;
};

class EntityNameMap : public ::testing::Test
{
protected:
    VKTTag *code(const QString &name)
    {
        VKTTag *made = VKTTag::insertInManagedObjectContext(stores.project());
        made->setName(name);
        return made;
    }
    VKTEntityGroup *group(VKTEntityType itemType, const QString &name)
    {
        VKTEntityGroup *made = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        made->setItemEntityTypeValue(itemType);
        made->setName(name);
        return made;
    }
    VKTRelation *relation(VKTRelationType type, const QString &name)
    {
        VKTRelation *made = VKTRelation::insertInManagedObjectContext(stores.project());
        made->setRelationTypeValue(type);
        made->setName(name);
        return made;
    }
    std::optional<QList<Platform::ManagedObject *>> named(const VKTResultType &type,
                                                          const QString &name)
    {
        return VKTEntityNameMap::entitiyNameMapWithType(type, stores.project())
            ->entitiesByName(name, stores.project());
    }
    std::optional<QList<Platform::ManagedObject *>> codesNamed(const QString &name)
    {
        return named(VKTResultTypeWithEntityType(VKTEntityTypeTag), name);
    }
    ModelKitTest::ModelStores stores;
};

using Found = std::optional<QList<Platform::ManagedObject *>>;

TEST_F(EntityNameMap, CaseIsIgnoredButDiacriticsCount)
{
    VKTTag *interview = code(u"Interview"_s);
    VKTTag *resume = code(u"Résumé"_s);
    VKTTag *upper = code(u"CODE"_s);
    ASSERT_TRUE(stores.project()->save());
    EXPECT_EQ(codesNamed(u"interview"_s), Found({ interview }));
    EXPECT_EQ(codesNamed(u"Code"_s), Found({ upper }));
    EXPECT_EQ(codesNamed(u"Résumé"_s), Found({ resume }));
    // Same key, no match: an empty answer, not nothing.
    EXPECT_EQ(codesNamed(u"resume"_s), Found(QList<Platform::ManagedObject *>()));
    EXPECT_EQ(codesNamed(u"Unknown"_s), std::nullopt);
}

TEST_F(EntityNameMap, GroupKindsAndRelationTypesDoNotCollide)
{
    VKTEntityGroup *codeGroup = group(VKTEntityTypeTag, u"Themes"_s);
    VKTEntityGroup *documentGroup = group(VKTEntityTypeDocument, u"Themes"_s);
    VKTRelation *first = relation(1, u"is part of"_s);
    VKTRelation *second = relation(2, u"is part of"_s);
    ASSERT_TRUE(stores.project()->save());
    EXPECT_EQ(named(VKTResultTypeWithItemEntityType(VKTEntityTypeTag), u"themes"_s),
              Found({ codeGroup }));
    EXPECT_EQ(named(VKTResultTypeWithItemEntityType(VKTEntityTypeDocument), u"themes"_s),
              Found({ documentGroup }));
    EXPECT_EQ(named(VKTResultTypeWithItemEntityType(VKTEntityTypeMemo), u"themes"_s), std::nullopt);
    EXPECT_EQ(named(VKTResultTypeWithRelationType(1), u"Is Part Of"_s), Found({ first }));
    EXPECT_EQ(named(VKTResultTypeWithRelationType(2), u"Is Part Of"_s), Found({ second }));
}

TEST_F(EntityNameMap, ReadsTheStoredStateUntilTheNextSave)
{
    VKTTag *renamed = code(u"Before"_s);
    VKTTag *deleted = code(u"Gone"_s);
    ASSERT_TRUE(stores.project()->save());
    renamed->setName(u"After"_s);
    stores.project()->deleteObject(deleted);
    VKTTag *added = code(u"Added"_s);
    const auto map = VKTEntityNameMap::entitiyNameMapWithType(
        VKTResultTypeWithEntityType(VKTEntityTypeTag), stores.project());
    EXPECT_EQ(map->entitiesByName(u"Before"_s, stores.project()),
              Found(QList<Platform::ManagedObject *>()));
    {
        // A stored code deleted here is left out as expected, not reported as lost.
        const NameMapWarnings warnings;
        EXPECT_EQ(map->entitiesByName(u"Gone"_s, stores.project()),
                  Found(QList<Platform::ManagedObject *>()));
        EXPECT_EQ(warnings.logged(), QStringList());
    }
    EXPECT_EQ(map->entitiesByName(u"After"_s, stores.project()), std::nullopt);
    EXPECT_EQ(map->entitiesByName(u"Added"_s, stores.project()), std::nullopt);
    ASSERT_TRUE(stores.project()->save());
    EXPECT_EQ(codesNamed(u"after"_s), Found({ renamed }));
    EXPECT_EQ(codesNamed(u"added"_s), Found({ added }));
}

// The code of \a context named exactly \a name.
VKTTag *codeIn(Platform::ManagedObjectContext *context, const QString &name)
{
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()))
        if (auto *tag = static_cast<VKTTag *>(object); tag->name() == name)
            return tag;
    return nullptr;
}

using ContextStep = std::function<void(Platform::ManagedObjectContext *context)>;

ContextStep renaming(const QString &from, const QString &to)
{
    return [=](Platform::ManagedObjectContext *context) { codeIn(context, from)->setName(to); };
}

ContextStep deleting(const QString &name)
{
    return [=](Platform::ManagedObjectContext *context) {
        context->deleteObject(codeIn(context, name));
    };
}

ContextStep inserting(const QString &name)
{
    return [=](Platform::ManagedObjectContext *context) {
        VKTTag::insertInManagedObjectContext(context)->setName(name);
    };
}

struct NameCase
{
    const char *name;
    QStringList stored;
    // Unsaved changes of the parent, then of the asking child.
    ContextStep inParent;
    ContextStep inChild;
    // Names the child's run notes for codes it made.
    QStringList noted;
    QString asked;
    // The names of the codes answered, sorted; nothing when the map has no entry.
    std::optional<QStringList> expected;
};

class EntityNameMapAnswers : public ::testing::TestWithParam<NameCase>
{
};

std::optional<QStringList> answerNames(const VKTEntityNameMap &map, const QString &name,
                                       Platform::ManagedObjectContext *context)
{
    const auto found = map.entitiesByName(name, context);
    if (!found)
        return std::nullopt;
    QStringList names;
    for (Platform::ManagedObject *object : *found)
        names.append(static_cast<VKTTag *>(object)->name());
    names.sort();
    return names;
}

TEST_P(EntityNameMapAnswers, ByNameAndWholeAgree)
{
    const NameCase &row = GetParam();
    ModelKitTest::ModelStores stores;
    for (const QString &name : row.stored)
        VKTTag::insertInManagedObjectContext(stores.project())->setName(name);
    ASSERT_TRUE(stores.project()->save());
    if (row.inParent)
        row.inParent(stores.project());
    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(stores.project()->shared_from_this());
    child->performAndWait([&] {
        const VKTResultType type = VKTResultTypeWithEntityType(VKTEntityTypeTag);
        VKTEntityNameMap byName(type, child.get());
        VKTEntityNameMap whole(type, child.get());
        // More names than a map reads one by one: the whole map is read at once.
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many.append(u"unrelated %1"_s.arg(i));
        whole.loadNames(many);
        // A few names asked one at a time, as a search for a free name does: the next question
        // reads the whole map too.
        VKTEntityNameMap walked(type, child.get());
        for (int i = 0; i < 3; ++i)
            walked.entitiesByName(u"unrelated %1"_s.arg(i), child.get());
        if (row.inChild)
            row.inChild(child.get());
        for (const QString &name : row.noted) {
            VKTTag *made = VKTTag::insertInManagedObjectContext(child.get());
            made->setName(name);
            byName.noteEntityName(name, made->objectID());
            whole.noteEntityName(name, made->objectID());
            walked.noteEntityName(name, made->objectID());
        }
        EXPECT_EQ(answerNames(byName, row.asked, child.get()), row.expected);
        EXPECT_EQ(answerNames(whole, row.asked, child.get()), row.expected);
        EXPECT_EQ(answerNames(walked, row.asked, child.get()), row.expected);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntityNameMapAnswers,
    ::testing::Values(
        NameCase {
            "OtherCase", { u"Anger"_s }, {}, {}, {}, u"anger"_s, QStringList { u"Anger"_s } },
        NameCase { "TwoStoredInOtherCases",
                   { u"Joy"_s, u"JOY"_s, u"Hope"_s },
                   {},
                   {},
                   {},
                   u"joy"_s,
                   QStringList { u"JOY"_s, u"Joy"_s } },
        NameCase { "DiacriticsCount", { u"Résumé"_s }, {}, {}, {}, u"resume"_s, QStringList() },
        NameCase { "NotStored", { u"Joy"_s }, {}, {}, {}, u"Hope"_s, std::nullopt },
        NameCase { "RenamedAwayInTheParent",
                   { u"Before"_s },
                   renaming(u"Before"_s, u"After"_s),
                   {},
                   {},
                   u"before"_s,
                   QStringList() },
        NameCase { "RenamedToInTheParent",
                   { u"Before"_s },
                   renaming(u"Before"_s, u"After"_s),
                   {},
                   {},
                   u"after"_s,
                   std::nullopt },
        NameCase { "DeletedInTheParent",
                   { u"Gone"_s, u"Kept"_s },
                   deleting(u"Gone"_s),
                   {},
                   {},
                   u"gone"_s,
                   QStringList() },
        NameCase { "InsertedInTheParent",
                   { u"Joy"_s },
                   inserting(u"Added"_s),
                   {},
                   {},
                   u"added"_s,
                   std::nullopt },
        NameCase { "RenamedInTheChild",
                   { u"Before"_s },
                   {},
                   renaming(u"Before"_s, u"before!"_s),
                   {},
                   u"Before"_s,
                   QStringList() },
        NameCase { "RenamedInOtherCaseInTheChild",
                   { u"Before"_s },
                   {},
                   renaming(u"Before"_s, u"BEFORE"_s),
                   {},
                   u"before"_s,
                   QStringList { u"BEFORE"_s } },
        NameCase { "DeletedInTheChild",
                   { u"Gone"_s },
                   {},
                   deleting(u"Gone"_s),
                   {},
                   u"Gone"_s,
                   QStringList() },
        NameCase { "NotedBesideAStoredOne",
                   { u"Joy"_s },
                   {},
                   {},
                   { u"JOY"_s },
                   u"joy"_s,
                   QStringList { u"JOY"_s, u"Joy"_s } },
        NameCase {
            "NotedOnly", {}, {}, {}, { u"Added"_s }, u"ADDED"_s, QStringList { u"Added"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EntityNumberMapKinds, KindsWithoutANumberAnswerNothing)
{
    ModelKitTest::ModelStores stores;
    VKTTag *tag = VKTTag::insertInManagedObjectContext(stores.project());
    tag->setName(u"5"_s);
    ASSERT_TRUE(stores.project()->save());
    for (VKTEntityType type : { VKTEntityTypeTag, VKTEntityTypeMemo, VKTEntityTypeNetwork }) {
        const auto map = VKTEntityNumberMap::entitiyNumberMapWithType(
            VKTResultTypeWithEntityType(type), stores.project());
        EXPECT_EQ(map->entitiesByNumber(0, stores.project()), std::nullopt) << type;
        EXPECT_EQ(map->entitiesByNumber(5, stores.project()), std::nullopt) << type;
    }
}

TEST(EntityNumberMapKinds, TwoStoredDocumentsWithOneNumberBothComeBack)
{
    ModelKitTest::ModelStores stores;
    VKTDocument *first = VKTDocument::insertInManagedObjectContext(stores.project());
    VKTDocument *second = VKTDocument::insertInManagedObjectContext(stores.project());
    first->setNumberValue(5);
    second->setNumberValue(5);
    ASSERT_TRUE(stores.project()->save());
    const auto found = VKTEntityNumberMap::entitiyNumberMapWithType(
                           VKTResultTypeWithEntityType(VKTEntityTypeDocument), stores.project())
                           ->entitiesByNumber(5, stores.project());
    ASSERT_TRUE(found);
    EXPECT_EQ(QSet<Platform::ManagedObject *>(found->begin(), found->end()),
              (QSet<Platform::ManagedObject *> { first, second }));
}

} // namespace
