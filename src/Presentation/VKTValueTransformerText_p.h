#pragma once

#include <QString>
#include <QVariant>

/*!
    The text a registered value transformer makes of a value, as the presentations of renderer
    types and relation formal types show it.
*/
namespace VKTValueTransformerText {

inline const QString rendererTypeTransformerName = QStringLiteral("VKTRendererTypeTransformerName");
inline const QString relationFormalTypeTransformerName
    = QStringLiteral("VKTRelationFormalTypeTransformerName");

// The transformer registered under \a name applied to \a value, as text. Without a registered
// transformer the value's own text. A transformer that refuses the value (it raises "Cannot
// transform value (%@).") fails a soft assertion with its reason and gives the empty text, so a
// bound view keeps working.
QString transformedText(const QString &name, const QVariant &value);

} // namespace VKTValueTransformerText
