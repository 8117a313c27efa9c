/*
 * Builds the object models that the object-store tests open stores with, out of two chained schema
 * descriptions. One description, in the helper, serves the current shape under whatever version
 * identifier it is handed; the other is written out in full for the later version. A description
 * becomes a model only in build(), and a failed build ends the process through qFatal, so callers
 * never have to check for a null model. Two of the functions keep their result in a function-local
 * static and build it once per process, while the other two build again on every call.
 */
#include "StoreTestModel.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectModelBuilder.h"

using namespace Platform;

namespace StoreTest {

namespace {

// Describes the current shape without building it, so that each caller chooses the version
// identifiers and handles the build error itself.
ObjectModelBuilder builder(const QStringList &versions)
{
    ObjectModelBuilder b(QStringLiteral("TestModel"), versions);
    // Each entity() opens a new entity, and the calls after it add to that one; defaultValue(),
    // transient() and deleteRule() qualify the property declared just before them, so a line moved
    // on its own changes a different property. Targets and inverses are plain names and may point
    // forward: Document.layers names Layer before it is declared, and Layer.document names
    // "layers" back. Declaration order matters too: StoreRowViewTest hands over Quotation values
    // by position (name, number, rating, locator, then layer, color, links), so a property
    // inserted or moved here shifts them.
    b.entity(QStringLiteral("Document"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("number"), AttributeType::Integer32)
        .defaultValue(0)
        .attribute(QStringLiteral("size"), AttributeType::Integer64)
        .attribute(QStringLiteral("created"), AttributeType::Date)
        .attribute(QStringLiteral("hash"), AttributeType::Binary)
        .attribute(QStringLiteral("flag"), AttributeType::Boolean)
        .defaultValue(false)
        .attribute(QStringLiteral("latitude"), AttributeType::Double)
        .attribute(QStringLiteral("scratch"), AttributeType::String)
        .transient()
        .toMany(QStringLiteral("layers"), QStringLiteral("Layer"), QStringLiteral("document"))
        .deleteRule(DeleteRule::Cascade)
        .toMany(QStringLiteral("tags"), QStringLiteral("Tag"), QStringLiteral("documents"))
        .toMany(QStringLiteral("lists"), QStringLiteral("List"), QStringLiteral("documents"))
        .toOne(QStringLiteral("color"), QStringLiteral("Color"))
        .entity(QStringLiteral("Layer"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .toOne(QStringLiteral("document"), QStringLiteral("Document"), QStringLiteral("layers"))
        .toMany(QStringLiteral("quotations"), QStringLiteral("Quotation"), QStringLiteral("layer"))
        .deleteRule(DeleteRule::Cascade)
        .entity(QStringLiteral("Quotation"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("number"), AttributeType::Integer32)
        .attribute(QStringLiteral("rating"), AttributeType::Double)
        .transformable(QStringLiteral("locator"), QStringLiteral("VKTLocatorTransformer"))
        .toOne(QStringLiteral("layer"), QStringLiteral("Layer"), QStringLiteral("quotations"))
        .toOne(QStringLiteral("color"), QStringLiteral("Color"))
        .toMany(QStringLiteral("links"), QStringLiteral("Link"), QStringLiteral("quotation"))
        .deleteRule(DeleteRule::Cascade)
        .entity(QStringLiteral("Color"))
        .attribute(QStringLiteral("red"), AttributeType::Integer16)
        .entity(QStringLiteral("Tag"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .toMany(QStringLiteral("documents"), QStringLiteral("Document"), QStringLiteral("tags"))
        .entity(QStringLiteral("List"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .orderedToMany(QStringLiteral("documents"), QStringLiteral("Document"),
                       QStringLiteral("lists"))
        .entity(QStringLiteral("Term"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .toOne(QStringLiteral("superTerm"), QStringLiteral("Term"), QStringLiteral("subTerms"))
        .orderedToMany(QStringLiteral("subTerms"), QStringLiteral("Term"),
                       QStringLiteral("superTerm"))
        .deleteRule(DeleteRule::Cascade)
        .entity(QStringLiteral("Code"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .toMany(QStringLiteral("links"), QStringLiteral("Link"), QStringLiteral("code"))
        .deleteRule(DeleteRule::Deny)
        .entity(QStringLiteral("Link"))
        .abstract()
        .attribute(QStringLiteral("name"), AttributeType::String)
        .toOne(QStringLiteral("quotation"), QStringLiteral("Quotation"), QStringLiteral("links"))
        .toOne(QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("links"))
        .entity(QStringLiteral("CodeLink"), QStringLiteral("Link"))
        .attribute(QStringLiteral("weight"), AttributeType::Integer16)
        .entity(QStringLiteral("RelationLink"), QStringLiteral("Link"))
        .attribute(QStringLiteral("relationType"), AttributeType::Integer16);
    // The chain's own result was dropped above; the calls have changed b itself, which now carries
    // the whole description.
    return b;
}

} // namespace

ObjectModel freshModel()
{
    Error error;
    ObjectModel m = builder({ QStringLiteral("1") }).build(&error);
    // A null model is how build() reports failure, with the reason in error. Stopping here puts a
    // mistake in the schema at its source instead of in every test that opens a store.
    if (m.isNull())
        qFatal("test model: %s", qPrintable(error.localizedDescription()));
    return m;
}

// Differs from freshModel() in the identifier alone: passing "1" describes the same model that
// freshModel() builds.
ObjectModel modelWithIdentifier(const QString &identifier)
{
    Error error;
    ObjectModel m = builder({ identifier }).build(&error);
    if (m.isNull())
        qFatal("test model: %s", qPrintable(error.localizedDescription()));
    return m;
}

ObjectModel model()
{
    // Initialised on the first call, once even if several threads arrive together, and reused by
    // every later call in the process.
    static const ObjectModel built = freshModel();
    return built;
}

ObjectModel nextModel()
{
    // The lambda runs on the first call only, which lets the description, the build and its check
    // all take part in initialising one const static.
    static const ObjectModel built = [] {
        // Keeps the model name "TestModel" and changes the version to "2". Nothing is taken over
        // from builder(), so a change meant for both versions has to be made in both chains.
        ObjectModelBuilder next(QStringLiteral("TestModel"), { QStringLiteral("2") });
        // The three entities refer only to one another, so the relationships that led to dropped
        // entities are left out with them: Quotation.color with Color, for example, and
        // Document.tags with Tag. The default of 7 for "pageCount" is distinct from a plain zero,
        // whereas "label" is declared without a default.
        next.entity(QStringLiteral("Document"))
            .attribute(QStringLiteral("name"), AttributeType::String)
            .attribute(QStringLiteral("number"), AttributeType::Integer32)
            .defaultValue(0)
            .attribute(QStringLiteral("size"), AttributeType::Integer64)
            .attribute(QStringLiteral("created"), AttributeType::Date)
            .attribute(QStringLiteral("hash"), AttributeType::Binary)
            .attribute(QStringLiteral("flag"), AttributeType::Boolean)
            .defaultValue(false)
            .attribute(QStringLiteral("latitude"), AttributeType::Double)
            .attribute(QStringLiteral("pageCount"), AttributeType::Integer32)
            .defaultValue(7)
            .toMany(QStringLiteral("layers"), QStringLiteral("Layer"), QStringLiteral("document"))
            .deleteRule(DeleteRule::Cascade)
            .entity(QStringLiteral("Layer"))
            .attribute(QStringLiteral("name"), AttributeType::String)
            .toOne(QStringLiteral("document"), QStringLiteral("Document"), QStringLiteral("layers"))
            .toMany(QStringLiteral("quotations"), QStringLiteral("Quotation"),
                    QStringLiteral("layer"))
            .deleteRule(DeleteRule::Cascade)
            .entity(QStringLiteral("Quotation"))
            .attribute(QStringLiteral("name"), AttributeType::String)
            .attribute(QStringLiteral("number"), AttributeType::Integer32)
            .attribute(QStringLiteral("label"), AttributeType::String)
            .transformable(QStringLiteral("locator"), QStringLiteral("VKTLocatorTransformer"))
            .toOne(QStringLiteral("layer"), QStringLiteral("Layer"), QStringLiteral("quotations"));
        Error error;
        ObjectModel m = next.build(&error);
        if (m.isNull())
            qFatal("next test model: %s", qPrintable(error.localizedDescription()));
        return m;
    }();
    return built;
}

} // namespace StoreTest
