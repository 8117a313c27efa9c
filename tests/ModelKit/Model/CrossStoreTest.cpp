// References from project objects into the library: the stored UUID data is the truth and the
// remembered library object only a cache. The same cases run for every kind of reference
// (comment, memo, medium and metadatum to a content handle, the project to its library record):
// nothing set, setting and re-setting (no notification for an unchanged reference), a change of
// the stored data by another road, an object deleted in the library (never handed out again),
// and a project context without a library context (no object and a Warning line, never a stop).

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/KeyValueObserver.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Counter = ModelKitTest::KeyPathRecorder;

using Object = Platform::ManagedObject;

// One kind of reference, through its own accessors.
struct Reference
{
    const char *name;
    QString referenceKey; // "contentHandle", "projectProxy"
    QString dataKey; // the stored UUID data
    std::function<Object *(Platform::ManagedObjectContext *)> make;
    // A new library object of the kind referred to, with \a seed in it.
    std::function<Object *(Platform::ManagedObjectContext *, const QByteArray &seed)> target;
    std::function<Object *(Object *)> get;
    std::function<void(Object *, Object *)> set;
    std::function<Object *(Object *, Platform::ManagedObjectContext *)> inLibrary;
};

Object *handle(Platform::ManagedObjectContext *library, const QByteArray &seed)
{
    return VKTContentHandle::contentHandleWithData(seed, QString(), u"public.plain-text"_s,
                                                   library);
}

template<class T> Reference handleReference(const char *name)
{
    return { name,
             u"contentHandle"_s,
             u"contentHandleUUIDData"_s,
             [](Platform::ManagedObjectContext *c) { return T::insertInManagedObjectContext(c); },
             handle,
             [](Object *o) { return static_cast<T *>(o)->contentHandle(); },
             [](Object *o, Object *h) {
                 static_cast<T *>(o)->setContentHandle(static_cast<VKTContentHandle *>(h));
             },
             [](Object *o, Platform::ManagedObjectContext *library) {
                 return static_cast<T *>(o)->contentHandleInLibraryContext(library);
             } };
}

Reference projectReference()
{
    return { "Project",
             u"projectProxy"_s,
             u"projectProxyUUIDData"_s,
             [](Platform::ManagedObjectContext *c) {
                 return VKTProject::insertInManagedObjectContext(c);
             },
             [](Platform::ManagedObjectContext *library, const QByteArray &seed) -> Object * {
                 VKTProjectProxy *record = VKTProjectProxy::insertInManagedObjectContext(library);
                 record->setName(QString::fromLatin1(seed));
                 record->setUuidData(QUuid::createUuid().toRfc4122());
                 return record;
             },
             [](Object *o) { return static_cast<VKTProject *>(o)->projectProxy(); },
             [](Object *o, Object *r) {
                 static_cast<VKTProject *>(o)->setProjectProxy(static_cast<VKTProjectProxy *>(r));
             },
             [](Object *o, Platform::ManagedObjectContext *library) {
                 return static_cast<VKTProject *>(o)->projectProxyInLibraryContext(library);
             } };
}

class CrossStore : public ::testing::TestWithParam<Reference>
{
protected:
    ModelKitTest::ModelStores stores;
    const Reference &kind() const { return GetParam(); }
    Object *target(const QByteArray &seed) { return kind().target(stores.library(), seed); }
};

TEST_P(CrossStore, ReferenceFollowsItsStoredData)
{
    Object *object = kind().make(stores.project());
    EXPECT_EQ(kind().get(object), nullptr);
    Object *first = target("first");
    Object *second = target("second");
    kind().set(object, first);
    EXPECT_EQ(object->dataValue(kind().dataKey), first->dataValue(u"uuidData"_s));
    EXPECT_EQ(kind().get(object), first);

    Counter counter;
    object->addObserver(&counter, kind().dataKey, 0, nullptr);
    object->addObserver(&counter, kind().referenceKey, 0, nullptr);
    kind().set(object, first);
    EXPECT_TRUE(counter.paths.isEmpty());
    object->setValue(kind().dataKey, second->dataValue(u"uuidData"_s));
    EXPECT_TRUE(counter.paths.contains(kind().referenceKey));
    EXPECT_EQ(kind().get(object), second);
    kind().set(object, nullptr);
    EXPECT_TRUE(object->dataValue(kind().dataKey).isNull());
    EXPECT_EQ(kind().get(object), nullptr);
    object->removeObserver(&counter, kind().dataKey);
    object->removeObserver(&counter, kind().referenceKey);
}

TEST_P(CrossStore, DeletedLibraryObjectIsNotHandedOutAgain)
{
    Object *object = kind().make(stores.project());
    Object *text = target("text");
    kind().set(object, text);
    ASSERT_TRUE(stores.library()->save());
    stores.library()->deleteObject(text);
    ASSERT_TRUE(stores.library()->save());
    EXPECT_EQ(kind().get(object), nullptr);
}

TEST_P(CrossStore, WithoutLibraryContextAnswersNothingAndWarns)
{
    Object *object = kind().make(stores.project());
    kind().set(object, target("text"));
    VKTModel::setLibraryManagedObjectContext(stores.project(), nullptr);
    const QByteArray stored = object->dataValue(kind().dataKey);
    object->setValue(kind().dataKey, QByteArray(16, '\x7f'));
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_EQ(kind().get(object), nullptr);
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_EQ(sink.lines().first().level, Platform::LogLevel::Warning);
    EXPECT_EQ(kind().inLibrary(object, stores.library()), nullptr);
    object->setValue(kind().dataKey, stored);
    EXPECT_EQ(kind().inLibrary(object, stores.library())->dataValue(u"uuidData"_s), stored);
    EXPECT_THROW(kind().inLibrary(object, nullptr), Platform::InternalInconsistency);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrossStore,
                         ::testing::Values(handleReference<VKTComment>("Comment"),
                                           handleReference<VKTMemo>("Memo"),
                                           handleReference<VKTMedium>("Medium"),
                                           handleReference<VKTMediumMetadatum>("MediumMetadatum"),
                                           projectReference()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
