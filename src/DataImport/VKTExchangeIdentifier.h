#pragma once

#include <QString>
#include <QUuid>

/*!
    \brief The UUID of an identifier of an exchange file (a REFI-QDA "guid").

    A text in the UUID form 8-4-4-4-12 (either case, in braces or not, white space around it
    trimmed) is that UUID; the all-zero UUID and a blank text are none. Any other text names a
    UUID of its own: version 5 of its trimmed, lower-cased text (braces dropped) in one fixed
    namespace, so that every reference to it resolves to the same UUID and two imports of one
    file agree. \a derived (when given) tells whether the text was no UUID.
*/
namespace VKTExchangeIdentifier {

inline const QUuid nameSpace = QUuid(QStringLiteral("6f1c4b2e-8d3a-5e7f-9a10-2b4c6d8e0f12"));

QUuid UUIDForIdentifier(const QString &text, bool *derived = nullptr);
// Only the UUID form (trimmed, braces dropped); none for anything else.
QUuid UUIDForUUIDText(const QString &text);

} // namespace VKTExchangeIdentifier
