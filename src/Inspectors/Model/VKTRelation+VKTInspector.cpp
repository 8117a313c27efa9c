/*
 * Turns a relation's numeric settings into words and publishes them as derived keys. The getters
 * only wrap the typed value in a QVariant and leave the wording to WZInspector. registerKeys()
 * joins each getter to its key and to the stored key that keyPathsForValuesAffectingKey() names,
 * so a new derived key needs an entry in both places.
 */
#include "Inspectors/Model/VKTRelation+VKTInspector.h"

#include "Inspectors/Model/NSNumber+WZInspector.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTRelation.h"
#include "Presentation/VKTPresentationModelHooks.h"

#include <QVariant>

using namespace Qt::StringLiterals;

namespace VKTRelationInspectorWords {

QString formalTypeAsString(const VKTRelation &relation)
{
    return WZInspector::relationFormalTypeStringValue(QVariant::fromValue(relation.formalType()));
}

QString lineStyleAsString(const VKTRelation &relation)
{
    return WZInspector::relationLineStyleStringValue(
        QVariant::fromValue(relation.lineStyleValue()));
}

QString layoutDirectionAsString(const VKTRelation &relation)
{
    return WZInspector::relationLayoutDirectionStringValue(
        QVariant::fromValue(relation.layoutDirectionValue()));
}

QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    if (key == u"formalTypeAsString"_s)
        return { u"formalType"_s };
    if (key == u"lineStyleAsString"_s)
        return { u"lineStyle"_s };
    if (key == u"layoutDirectionAsString"_s)
        return { u"layoutDirection"_s };
    return {};
}

void registerKeys()
{
    using Getter = QString (*)(const VKTRelation &);
    const std::pair<QString, Getter> keys[] = {
        { u"formalTypeAsString"_s, &formalTypeAsString },
        { u"lineStyleAsString"_s, &lineStyleAsString },
        { u"layoutDirectionAsString"_s, &layoutDirectionAsString },
    };
    for (const auto &entry : keys) {
        const QString &key = entry.first;
        // Copied out so that the lambda captures the function pointer by value; a reference into
        // keys would dangle once registerKeys() returns.
        const Getter getter = entry.second;
        VKTPresentationKeys::registerKey(
            VKTEntityTypeRelation, key,
            [getter](const VKTEntity &entity) -> QVariant {
                // The pointer form of the cast gives null for an entity of another class, which
                // then answers an invalid QVariant.
                const auto *relation = dynamic_cast<const VKTRelation *>(&entity);
                return relation ? QVariant(getter(*relation)) : QVariant();
            },
            keyPathsForValuesAffectingKey(key));
    }
}

} // namespace VKTRelationInspectorWords
