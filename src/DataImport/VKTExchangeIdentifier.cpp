/*
 * Reduces an identifier to its bare text with exchangeIdentifierCore() before matching, so that
 * the anchored pattern also meets padded or braced UUIDs; what fails it ends as null in
 * UUIDForUUIDText() but is hashed in UUIDForIdentifier().
 */
#include "DataImport/VKTExchangeIdentifier.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace VKTExchangeIdentifier {

namespace {

QString exchangeIdentifierCore(const QString &text)
{
    QString core = text.trimmed();
    // Only one pair of braces goes: "{ ab }" gives "ab" and "{}" an empty text, while a lone "{"
    // is shorter than two characters and stays.
    if (core.size() >= 2 && core.startsWith(u'{') && core.endsWith(u'}'))
        core = core.mid(1, core.size() - 2).trimmed();
    return core;
}

} // namespace

QUuid UUIDForUUIDText(const QString &text)
{
    static const QRegularExpression form(
        u"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"_s);
    const QString core = exchangeIdentifierCore(text);
    if (!form.match(core).hasMatch())
        return {};
    return QUuid::fromString(core);
}

QUuid UUIDForIdentifier(const QString &text, bool *derived)
{
    if (derived)
        *derived = false;
    const QString core = exchangeIdentifierCore(text);
    if (core.isEmpty())
        return {};
    static const QRegularExpression form(
        u"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"_s);
    if (form.match(core).hasMatch())
        return QUuid::fromString(core); // the all-zero text gives the null UUID: none
    if (derived)
        *derived = true;
    return QUuid::createUuidV5(nameSpace, core.toLower());
}

} // namespace VKTExchangeIdentifier
