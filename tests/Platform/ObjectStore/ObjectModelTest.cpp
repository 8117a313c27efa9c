// Object models: what the builder refuses, what it resolves, and what changes the version hash.
//
// The refusal cases are the mistakes a hand-written model declaration can make (unknown names,
// inverses that do not point back, names that are not identifiers and so could not be table or
// column names, defaults of the wrong kind, inheritance loops). The hash cases change one thing
// each: a change of the stored shape must change the hash (or a store would open with the wrong
// tables), a change that leaves the tables alone must not (or every such edit would force a
// migration).

#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectModelBuilder.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"

#include <limits>

using namespace Platform;

namespace {

// Both parameterized suites work the same way: a case holds a name and a function that declares
// entities on a builder, and the test body hands it a fresh builder and builds the result. The
// refusal suite expects a null model and a filled error. The hash suite builds a fixed base beside
// the varied model and compares their version hashes. The three standalone tests instead check
// resolved descriptions, the class registry and wide integers on models that build successfully.
struct InvalidModelCase
{
    const char *name;
    // Only declares and never calls build(), so a mistake has to be reported by build() in the
    // test body, not by the chained call that made it.
    std::function<void(ObjectModelBuilder &)> declare;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of the struct. Without it a failure would show the bytes of the case instead of
// its name.
void PrintTo(const InvalidModelCase &c, std::ostream *os)
{
    *os << c.name;
}

class InvalidModels : public ::testing::TestWithParam<InvalidModelCase>
{
};

TEST_P(InvalidModels, AreRefusedWithAnError)
{
    // The name M comes back in the expected error text below, so the two must change together.
    ObjectModelBuilder builder(QStringLiteral("M"));
    GetParam().declare(builder);
    Error error;
    EXPECT_TRUE(builder.build(&error).isNull());
    EXPECT_EQ(error.code(), ObjectModelInvalidError);
    // Only the start of the text is compared, because what follows may differ with the mistake.
    EXPECT_TRUE(error.localizedDescription().startsWith(u"The object model “M” is invalid"));
}

// At namespace scope, so the lambdas of the cases can use them without a capture.
const QString A = QStringLiteral("A"), B = QStringLiteral("B");

// The lambda at the end turns each case name into the last part of the test name, as in
// Cases/InvalidModels.AreRefusedWithAnError/InheritanceLoop. Names must therefore be unique within
// the suite and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidModels,
    ::testing::Values(
        InvalidModelCase {
            "UnknownDestination",
            [](ObjectModelBuilder &b) { b.entity(A).toOne(QStringLiteral("b"), B); } },
        InvalidModelCase { "UnknownSuperentity", [](ObjectModelBuilder &b) { b.entity(A, B); } },
        InvalidModelCase { "InheritanceLoop",
                           [](ObjectModelBuilder &b) { b.entity(A, B).entity(B, A); } },
        InvalidModelCase {
            "InverseMissing",
            [](ObjectModelBuilder &b) {
                // B is declared, so the destination resolves; what fails is the inverse, since B
                // has no property a.
                b.entity(A).toOne(QStringLiteral("b"), B, QStringLiteral("a")).entity(B);
            } },
        InvalidModelCase { "InverseNotPointingBack",
                           [](ObjectModelBuilder &b) {
                               b.entity(A)
                                   .toOne(QStringLiteral("b"), B, QStringLiteral("as"))
                                   .entity(B)
                                   .toMany(QStringLiteral("as"), A, QStringLiteral("other"))
                                   .toOne(QStringLiteral("other"), A);
                           } },
        InvalidModelCase { "EntityNameNotAnIdentifier",
                           [](ObjectModelBuilder &b) { b.entity(QStringLiteral("A\"; DROP")); } },
        InvalidModelCase { "PropertyNameNotAnIdentifier",
                           [](ObjectModelBuilder &b) {
                               // The entity is valid here, so the space in the property name is
                               // the one thing to refuse.
                               b.entity(A).attribute(QStringLiteral("a b"), AttributeType::String);
                           } },
        InvalidModelCase { "DuplicateEntity",
                           [](ObjectModelBuilder &b) { b.entity(A).entity(A); } },
        InvalidModelCase { "DuplicateProperty",
                           [](ObjectModelBuilder &b) {
                               // Attributes and relationships of an entity share one set of names:
                               // an attribute x rules out a to-one x.
                               b.entity(A)
                                   .attribute(QStringLiteral("x"), AttributeType::String)
                                   .toOne(QStringLiteral("x"), A);
                           } },
        InvalidModelCase { "InheritedPropertyRedeclared",
                           [](ObjectModelBuilder &b) {
                               // B has x from A already, so declaring it again clashes although
                               // the two declarations sit on different entities and differ in
                               // type.
                               b.entity(A)
                                   .attribute(QStringLiteral("x"), AttributeType::String)
                                   .entity(B, A)
                                   .attribute(QStringLiteral("x"), AttributeType::Integer32);
                           } },
        InvalidModelCase { "DefaultOfWrongKind",
                           [](ObjectModelBuilder &b) {
                               b.entity(A)
                                   .attribute(QStringLiteral("n"), AttributeType::Integer16)
                                   .defaultValue(QStringLiteral("x"));
                           } },
        InvalidModelCase { "DefaultOutOfRange",
                           [](ObjectModelBuilder &b) {
                               // The default is a number, so its kind is right, but 1 << 20 is
                               // 1048576 and a 16-bit integer ends at 32767.
                               b.entity(A)
                                   .attribute(QStringLiteral("n"), AttributeType::Integer16)
                                   .defaultValue(1 << 20);
                           } },
        InvalidModelCase { "ModifierWithoutProperty",
                           [](ObjectModelBuilder &b) { b.entity(A).transient(); } },
        InvalidModelCase { "PropertyBeforeEntity",
                           [](ObjectModelBuilder &b) {
                               // No entity has been opened yet, so the attribute has no owner.
                               b.attribute(QStringLiteral("x"), AttributeType::String);
                           } }),
    [](const auto &info) { return std::string(info.param.name); });

// The names and counts below are those of the shared model in StoreTest, so an edit to that model
// may have to be followed here.
TEST(ObjectModel, ResolvesInheritanceRelationshipsAndIntrospection)
{
    const ObjectModel model = StoreTest::model();
    EXPECT_EQ(model.entityNames().first(), QStringLiteral("Document")) << "model order";
    EXPECT_EQ(model.entities().size(), 11);
    const EntityDescription *link = model.entityNamed(QStringLiteral("Link"));
    const EntityDescription *codeLink = model.entityNamed(QStringLiteral("CodeLink"));
    // Both pointers are dereferenced from here on, so the test stops if either lookup found
    // nothing.
    ASSERT_TRUE(link && codeLink);
    EXPECT_TRUE(link->isAbstract());
    // Descriptions are compared by address: the superentity is the very object that entityNamed()
    // returned. Link is both parent and root, as this tree has no level between them.
    EXPECT_EQ(codeLink->superentity(), link);
    EXPECT_EQ(codeLink->rootEntity(), link);
    EXPECT_TRUE(codeLink->isKindOfEntity(link));
    EXPECT_FALSE(link->isKindOfEntity(codeLink));
    // The list holds attributes only, so the relationship code is absent from it. The weight
    // attribute belongs to CodeLink and must not show up on Link, which the last check of this
    // group confirms.
    EXPECT_EQ(codeLink->attributeNames(),
              (QStringList { QStringLiteral("name"), QStringLiteral("weight") }));
    EXPECT_TRUE(codeLink->hasRelationship(QStringLiteral("code")));
    EXPECT_FALSE(codeLink->hasAttribute(QStringLiteral("code")));
    EXPECT_FALSE(link->hasAttribute(QStringLiteral("weight")));

    const RelationshipDescription *links = model.entityNamed(QStringLiteral("Quotation"))
                                               ->relationshipNamed(QStringLiteral("links"));
    ASSERT_TRUE(links);
    EXPECT_EQ(links->destinationEntity(), link);
    EXPECT_EQ(links->inverseRelationship()->name(), QStringLiteral("quotation"));
    // The three relationships checked from here each resolve to a different storage: links to
    // InverseKeyColumn, the many-to-many tags to JoinTable, and color, which has no inverse, to
    // KeyColumn.
    EXPECT_EQ(links->storage(), RelationshipDescription::Storage::InverseKeyColumn);
    EXPECT_EQ(links->deleteRule(), DeleteRule::Cascade);
    const RelationshipDescription *tags
        = model.entityNamed(QStringLiteral("Document"))->relationshipNamed(QStringLiteral("tags"));
    EXPECT_TRUE(tags->isManyToMany());
    EXPECT_EQ(tags->storage(), RelationshipDescription::Storage::JoinTable);
    const RelationshipDescription *color
        = model.entityNamed(QStringLiteral("Document"))->relationshipNamed(QStringLiteral("color"));
    EXPECT_EQ(color->inverseRelationship(), nullptr);
    EXPECT_EQ(color->storage(), RelationshipDescription::Storage::KeyColumn);
    EXPECT_EQ(model.entityNamed(QStringLiteral("Quotation"))
                  ->attributeNamed(QStringLiteral("locator"))
                  ->valueTransformerName(),
              QStringLiteral("VKTLocatorTransformer"));
}

TEST(ObjectModel, ClassRegistryIsPerModel)
{
    // Both models get an entity of the same name and differ in the class it maps to, so a registry
    // shared between models would make one answer overwrite the other.
    const auto project = [](const QString &modelName, const QString &className) {
        return ObjectModelBuilder(modelName)
            .entity(QStringLiteral("Project"))
            .className(className)
            .build();
    };
    ObjectModel library = project(QStringLiteral("Library"), QStringLiteral("VKTLibraryProject"));
    ObjectModel projectModel = project(QStringLiteral("Project"), QStringLiteral("VKTProject"));
    EXPECT_EQ(library.classNameForEntity(QStringLiteral("Project")),
              QStringLiteral("VKTLibraryProject"));
    EXPECT_EQ(projectModel.classNameForEntity(QStringLiteral("Project")),
              QStringLiteral("VKTProject"));
    int made = 0;
    // The factory makes no object; the counter alone shows that the call reached it. Registering
    // also replaces the class name that className() declared.
    projectModel.registerClass(QStringLiteral("Project"), QStringLiteral("VKTProjectV2"),
                               [&](const EntityDescription &) {
                                   ++made;
                                   return nullptr;
                               });
    EXPECT_EQ(projectModel.classNameForEntity(QStringLiteral("Project")),
              QStringLiteral("VKTProjectV2"));
    EXPECT_EQ(library.classNameForEntity(QStringLiteral("Project")),
              QStringLiteral("VKTLibraryProject"));
    // A class name given in the declaration does not bring a factory with it, and the registration
    // on the other model must not leak into this one.
    EXPECT_FALSE(library.factoryForEntity(QStringLiteral("Project")));
    projectModel.factoryForEntity(QStringLiteral("Project"))(
        *projectModel.entityNamed(QStringLiteral("Project")));
    EXPECT_EQ(made, 1);
    // The reverse lookup follows the registration too and finds the entity under its new class
    // name.
    EXPECT_EQ(projectModel.entityForClassName(QStringLiteral("VKTProjectV2")),
              projectModel.entityNamed(QStringLiteral("Project")));
    // Neither model was given a version identifier, so no match for 7 exists and the result equals
    // a default-constructed model.
    EXPECT_EQ(
        ObjectModel::modelWithVersionIdentifier({ library, projectModel }, QStringLiteral("7")),
        ObjectModel());
}

// A wide integer takes the 64-bit range and is stored as it was, so the stored shape, and with
// it the version hash that stores written before carry, stays that of its declared kind.
TEST(ObjectModel, WideIntegerKeepsTheStoredShapeAndTakesThe64BitRange)
{
    // The two models differ in the wide flag alone, so a difference in hash could come from
    // nothing else.
    const auto declare = [](bool wide) {
        return ObjectModelBuilder(QStringLiteral("M"), { QStringLiteral("1") })
            .entity(A)
            .attribute(QStringLiteral("number"), AttributeType::Integer32)
            .wide(wide)
            .build();
    };
    const ObjectModel plain = declare(false), wide = declare(true);
    // Checked before the hashes, since two models that failed to build could compare equal and
    // hide the failure.
    ASSERT_FALSE(plain.isNull() || wide.isNull());
    EXPECT_EQ(plain.versionHash(), wide.versionHash());
    const AttributeDescription *attribute
        = wide.entityNamed(A)->attributeNamed(QStringLiteral("number"));
    ASSERT_TRUE(attribute && attribute->isWide());
    // The declared kind stays Integer32; wideness is a separate property of the attribute.
    EXPECT_EQ(attribute->attributeType(), AttributeType::Integer32);
    qint64 minimum = 0, maximum = 0;
    ASSERT_TRUE(attribute->integerRange(&minimum, &maximum));
    EXPECT_EQ(minimum, std::numeric_limits<qint64>::min());
    EXPECT_EQ(maximum, std::numeric_limits<qint64>::max());
    QVariant coerced;
    // 1 << 40 is 1099511627776, far above the 32-bit maximum of 2147483647, and must come through
    // coercion with its value unchanged.
    ASSERT_TRUE(attribute->coerceValue(QVariant::fromValue(quint64(1) << 40), &coerced));
    EXPECT_EQ(coerced, QVariant(qint64(1) << 40));
    EXPECT_TRUE(
        attribute->validateIntegerRange(QVariant::fromValue(std::numeric_limits<quint64>::max())));
    // 1 << 32 is 4294967296, which takes 33 bits, so the attribute without the flag refuses it.
    EXPECT_FALSE(plain.entityNamed(A)
                     ->attributeNamed(QStringLiteral("number"))
                     ->validateIntegerRange(QVariant::fromValue(quint64(1) << 32)));
}

struct HashCase
{
    const char *name;
    std::function<void(ObjectModelBuilder &)> declare;
    // The expected outcome of comparing the declared model with the one from baseDeclaration.
    bool changesHash;
};

void PrintTo(const HashCase &c, std::ostream *os)
{
    *os << c.name;
}

// Leaves B as the open entity, so a case that calls this and then adds a property adds it to B.
void baseDeclaration(ObjectModelBuilder &b)
{
    b.entity(A)
        .attribute(QStringLiteral("name"), AttributeType::String)
        .toMany(QStringLiteral("bs"), B, QStringLiteral("a"))
        .entity(B)
        .toOne(QStringLiteral("a"), A, QStringLiteral("bs"));
}

class VersionHash : public ::testing::TestWithParam<HashCase>
{
};

TEST_P(VersionHash, ChangesExactlyWithTheStoredShape)
{
    // The version identifiers differ in every case, so the cases that expect equal hashes also
    // show that the identifier is no part of the hash.
    ObjectModelBuilder base(QStringLiteral("M"), { QStringLiteral("1") });
    baseDeclaration(base);
    ObjectModelBuilder changed(QStringLiteral("M"), { QStringLiteral("2") });
    GetParam().declare(changed);
    const ObjectModel a = base.build(), b = changed.build();
    ASSERT_FALSE(a.isNull() || b.isNull());
    EXPECT_EQ(a.versionHash().size(), 32);
    // Compares two booleans, so a case fails in either direction: when the hash moves but should
    // not, and when it stays but should move.
    EXPECT_EQ(a.versionHash() != b.versionHash(), GetParam().changesHash);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionHash,
    ::testing::Values(
        HashCase { "Same", baseDeclaration, false },
        HashCase { "DeclarationOrderOfEntities",
                   [](ObjectModelBuilder &b) {
                       // B names A before A is declared, which works only if destinations and
                       // inverses are resolved in build().
                       b.entity(B)
                           .toOne(QStringLiteral("a"), A, QStringLiteral("bs"))
                           .entity(A)
                           .attribute(QStringLiteral("name"), AttributeType::String)
                           .toMany(QStringLiteral("bs"), B, QStringLiteral("a"));
                   },
                   false },
        HashCase { "DefaultsAndRules",
                   [](ObjectModelBuilder &b) {
                       // Each modifier applies to the property declared just before it: the
                       // default and required() to name, the delete rule to bs.
                       b.entity(A)
                           .attribute(QStringLiteral("name"), AttributeType::String)
                           .defaultValue(QStringLiteral("x"))
                           .required()
                           .toMany(QStringLiteral("bs"), B, QStringLiteral("a"))
                           .deleteRule(DeleteRule::Cascade)
                           .entity(B)
                           .toOne(QStringLiteral("a"), A, QStringLiteral("bs"));
                   },
                   false },
        HashCase { "TransientAdded",
                   [](ObjectModelBuilder &b) {
                       baseDeclaration(b);
                       // Lands on B. Being transient it is not part of the stored shape; the next
                       // case adds a plain attribute the same way and expects a new hash.
                       b.attribute(QStringLiteral("cache"), AttributeType::String).transient();
                   },
                   false },
        HashCase { "AttributeAdded",
                   [](ObjectModelBuilder &b) {
                       baseDeclaration(b);
                       b.attribute(QStringLiteral("number"), AttributeType::Integer32);
                   },
                   true },
        HashCase { "AttributeKind",
                   [](ObjectModelBuilder &b) {
                       // Spells out the whole base again, because a property cannot be declared a
                       // second time to change its type.
                       b.entity(A)
                           .attribute(QStringLiteral("name"), AttributeType::Binary)
                           .toMany(QStringLiteral("bs"), B, QStringLiteral("a"))
                           .entity(B)
                           .toOne(QStringLiteral("a"), A, QStringLiteral("bs"));
                   },
                   true },
        HashCase { "Ordering",
                   [](ObjectModelBuilder &b) {
                       // Only the to-many side changes, from toMany to orderedToMany, and that
                       // alone must give another hash.
                       b.entity(A)
                           .attribute(QStringLiteral("name"), AttributeType::String)
                           .orderedToMany(QStringLiteral("bs"), B, QStringLiteral("a"))
                           .entity(B)
                           .toOne(QStringLiteral("a"), A, QStringLiteral("bs"));
                   },
                   true },
        HashCase { "Inheritance",
                   [](ObjectModelBuilder &b) {
                       baseDeclaration(b);
                       // C declares no property of its own; the additional subentity is enough to
                       // change the hash.
                       b.entity(QStringLiteral("C"), B);
                   },
                   true }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
