/*
 * Turns a version number into the vocabulary of that version: the constructor picks the version's
 * column in the shared name table and copies its names into a hash, from which name() and the
 * header's accessors answer. A version text goes through versionForVersionString() to a number and
 * through make(), which refuses unknown numbers before constructing. Date patterns, version text
 * and schema location depend on the number alone, not on the hash.
 */
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/Foundation/Bundle.h"
#include "ProjectExchange/HPRX/VKTHPRXNameTable_p.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The date patterns: of 1.x, and of 2.x (a quoted Z: always UTC).
const QString hprxDatePattern1 = u"yyyy'-'MM'-'dd'T'HH':'mm':'ss"_s;
// The quoted Z is literal text, not a time zone field, so this pattern converts nothing: whoever
// formats or parses with it must supply UTC, as the date formatter does.
const QString hprxDatePattern2 = u"yyyy'-'MM'-'dd'T'HH':'mm':'ss'Z'"_s;

// The table column of \a version, or -1.
int hprxNameColumn(quint64 version)
{
    // This switch is also the test for a known version: make(), the constructor and
    // HPRXVersionAsString() all take -1 as unknown. A further version needs a case here and a
    // matching column in the table.
    switch (version) {
    case VKTHPRXDefinition::version10:
    case VKTHPRXDefinition::version11:
        return 0;
    case VKTHPRXDefinition::version20:
        return 1;
    case VKTHPRXDefinition::version21:
        return 2;
    case VKTHPRXDefinition::version22:
        return 3;
    default:
        return -1;
    }
}

Platform::Error hprxInvalidArgument(const QString &reason)
{
    // The "name" entry tells these errors from others that share the domain and code 0, such as
    // the date formatter's refusal of a locale.
    return Platform::Error(VKTErrorDomain, 0,
                           { { Platform::LocalizedDescriptionKey, reason },
                             { Platform::LocalizedFailureReasonErrorKey, reason },
                             { u"name"_s, VKTHPRXInvalidArgumentErrorDomain } });
}

// The leading number of \a part: blanks skipped, digits up to the first other character; 0
// without digits.
quint64 hprxLeadingNumber(const QString &part)
{
    qsizetype i = 0;
    while (i < part.size() && part.at(i).isSpace())
        ++i;
    quint64 value = 0;
    for (; i < part.size() && part.at(i) >= u'0' && part.at(i) <= u'9'; ++i)
        value = value * 10 + quint64(part.at(i).unicode() - u'0');
    return value;
}

} // namespace

VKTHPRXDefinition::VKTHPRXDefinition(quint64 version, const VKTHPRXCreatorInfo &creator)
    : m_version(version)
    , m_creator(creator)
{
    const int column = hprxNameColumn(version);
    // The constructor cannot report a failure, so an unknown version just leaves the hash empty;
    // name() then finds nothing and the accessors return empty texts.
    if (column < 0)
        return;
    for (std::size_t i = 0; i < VKTHPRXNameTable::rowCount; ++i) {
        const VKTHPRXNameTable::Row &row = VKTHPRXNameTable::rows[i];
        // A null cell means that this version lacks the name. It gets no entry, so name() can
        // answer nothing instead of an empty text.
        if (const char16_t *name = row.names[column])
            m_names.insert(QString::fromUtf16(row.property), QString::fromUtf16(name));
    }
}

std::optional<VKTHPRXDefinition>
VKTHPRXDefinition::make(quint64 version, const VKTHPRXCreatorInfo &creator, Platform::Error *error)
{
    if (hprxNameColumn(version) < 0) {
        Platform::setError(error, hprxInvalidArgument(u"Invalid HPRX version %1"_s.arg(version)));
        return std::nullopt;
    }
    return VKTHPRXDefinition(version, creator);
}

quint64 VKTHPRXDefinition::versionForVersionString(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() < 2)
        return 0;
    const quint64 major = hprxLeadingNumber(parts.at(0));
    const quint64 minor = hprxLeadingNumber(parts.at(1));
    // "2.2" gives 2 × 100000 + 2 × 100 = 200200 and "1.0.7" gives 100000; "1.2" and "3.0" fall
    // through to 0.
    if (major == 1 && minor <= 1)
        return major * 100000 + minor * 100;
    if (major == 2 && minor <= 2)
        return major * 100000 + minor * 100;
    return 0;
}

std::optional<VKTHPRXDefinition> VKTHPRXDefinition::definitionForVersionString(
    const QString &text, const VKTHPRXCreatorInfo &creator, Platform::Error *error)
{
    // Only a text with fewer than two parts ends here, with the error left untouched. "3.0" goes
    // on as version 0 and fails in make() with "Invalid HPRX version 0".
    if (text.split(u'.').size() < 2)
        return std::nullopt;
    return make(versionForVersionString(text), creator, error);
}

int VKTHPRXDefinition::compareHPRXVersion(quint64 a, quint64 b)
{
    // Compared, not subtracted: the difference of two unsigned numbers would wrap when a is
    // smaller.
    return a < b ? -1 : a > b ? 1 : 0;
}

std::optional<QString> VKTHPRXDefinition::name(const QString &property) const
{
    const auto found = m_names.constFind(property);
    if (found == m_names.constEnd())
        return std::nullopt;
    return found.value();
}

QStringList VKTHPRXDefinition::propertyNames()
{
    QStringList names;
    for (std::size_t i = 0; i < VKTHPRXNameTable::rowCount; ++i)
        names.append(QString::fromUtf16(VKTHPRXNameTable::rows[i].property));
    return names;
}

QString VKTHPRXDefinition::HPRXVersionAsString() const
{
    if (hprxNameColumn(m_version) < 0)
        return {};
    // Undoes the numbering: 200100 / 100000 is 2, and the remainder 100 / 100 is 1, giving "2.1".
    return u"%1.%2"_s.arg(m_version / 100000).arg(m_version % 100000 / 100);
}

QString VKTHPRXDefinition::HPRXDateFormat() const
{
    return m_version >= version20 ? hprxDatePattern2 : hprxDatePattern1;
}

QStringList VKTHPRXDefinition::oldDateFormats() const
{
    // A reader of 2.x also accepts dates without the closing Z; for 1.x there is no older pattern
    // to try.
    return m_version >= version20 ? QStringList { hprxDatePattern1 } : QStringList {};
}

QString VKTHPRXDefinition::schemaLocationKey(Platform::Error *error) const
{
    if (m_version != version22) {
        Platform::setError(error, hprxInvalidArgument(u"Invalid HPRX version"_s));
        return {};
    }
    return u"trml:schemaLocation"_s;
}

QString VKTHPRXDefinition::schemaLocationValue(Platform::Error *error) const
{
    if (m_version != version22) {
        Platform::setError(error, hprxInvalidArgument(u"Invalid HPRX version"_s));
        return {};
    }
    return VKTHPRXNamespaceURI + u' '
        + Platform::Bundle::mainBundle().pathForResource(
            VKTHPRXSchemaResourceName, VKTHPRXSchemaResourceType, VKTHPRXSchemaResourceFolder);
}
