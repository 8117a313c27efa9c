// References from project objects into the library: the stored UUID data is the truth and the
// remembered library object only a cache. The same cases run for every kind of reference
// (comment, memo, medium and metadatum to a content handle, the project to its library record):
// nothing set, setting and re-setting (no notification for an unchanged reference), a change of
// the stored data by another road, an object deleted in the library (never handed out again),
// and a project context without a library context (no object and a Warning line, never a stop).
// Content handles looked up together for many referrers are the ones each would find alone.

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/Categories/VKTContentHandleLookup.h"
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

// Content handles resolved together, one library fetch per 500 UUIDs, are remembered as each
// referrer would find its own: they then answer without the library context, while a referrer
// whose data no handle carries, or two handles carry (damaged data), or that has no data is
// left to look up its own and finds what it found before.
TEST(CrossStoreLookup, HandlesResolvedTogetherAreTheOnesEachFindsAlone)
{
    ModelKitTest::ModelStores stores;
    Platform::ManagedObjectContext *library = stores.library();
    const auto metadatumWith = [&stores](const QByteArray &data) {
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
        metadatum->setValue(u"contentHandleUUIDData"_s, data);
        return metadatum;
    };
    const auto uuidOf = [](Object *object) { return object->dataValue(u"uuidData"_s); };
    struct Expected
    {
        VKTMediumMetadatum *metadatum;
        VKTContentHandle *handle; // what it finds alone
        bool remembered;
    };
    QList<Expected> expected;
    // More than one block of UUIDs.
    for (int i = 0; i < 501; ++i) {
        auto *own = static_cast<VKTContentHandle *>(handle(library, QByteArray::number(i)));
        expected.append({ metadatumWith(uuidOf(own)), own, true });
    }
    VKTContentHandle *shared = expected.first().handle;
    expected.append({ metadatumWith(uuidOf(shared)), shared, true });
    expected.append({ metadatumWith(QByteArray(16, '\x7f')), nullptr, false });
    expected.append({ metadatumWith(QByteArray()), nullptr, false });
    auto *first = static_cast<VKTContentHandle *>(handle(library, "first of two"));
    auto *second = static_cast<VKTContentHandle *>(handle(library, "second of two"));
    second->setValue(u"uuidData"_s, uuidOf(first));
    VKTMediumMetadatum *damaged = metadatumWith(uuidOf(first));
    ASSERT_TRUE(library->save());
    ASSERT_TRUE(stores.project()->save());

    QList<VKTMediumMetadatum *> referrers { nullptr };
    for (const Expected &e : std::as_const(expected))
        referrers.append(e.metadatum);
    referrers.append(damaged);
    const QList<VKTContentHandle *> found
        = VKTContentHandleLookup::resolveContentHandles(*stores.project(), referrers);
    EXPECT_EQ(found.size(), 501);

    const auto libraryContext = VKTModel::libraryManagedObjectContext(stores.project());
    VKTModel::setLibraryManagedObjectContext(stores.project(), nullptr);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Expected &e = expected.at(i);
        if (!e.remembered)
            continue;
        Platform::CapturingDiagnosticsSink sink;
        EXPECT_EQ(e.metadatum->contentHandle(), e.handle) << "referrer " << i;
        EXPECT_TRUE(sink.lines().isEmpty()) << "referrer " << i << ": fetched again";
    }
    {
        Platform::CapturingDiagnosticsSink sink;
        EXPECT_EQ(damaged->contentHandle(), nullptr);
        EXPECT_FALSE(sink.lines().isEmpty()) << "damaged data is left to its own look-up";
    }
    VKTModel::setLibraryManagedObjectContext(stores.project(), libraryContext);
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected.at(i).metadatum->contentHandle(), expected.at(i).handle)
            << "referrer " << i;
    VKTContentHandle *alone = damaged->contentHandle();
    EXPECT_TRUE(alone == first || alone == second);

    // Without a library context nothing is looked up or remembered.
    VKTMediumMetadatum *later = metadatumWith(uuidOf(second));
    VKTModel::setLibraryManagedObjectContext(stores.project(), nullptr);
    EXPECT_TRUE(VKTContentHandleLookup::resolveContentHandles(*stores.project(),
                                                              QList<VKTMediumMetadatum *> { later })
                    .isEmpty());
    VKTModel::setLibraryManagedObjectContext(stores.project(), libraryContext);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrossStore,
                         ::testing::Values(handleReference<VKTComment>("Comment"),
                                           handleReference<VKTMemo>("Memo"),
                                           handleReference<VKTMedium>("Medium"),
                                           handleReference<VKTMediumMetadatum>("MediumMetadatum"),
                                           projectReference()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
