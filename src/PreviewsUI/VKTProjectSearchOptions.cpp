/*
 * Converts search options to a string-keyed map and back, so that they can be kept as plain
 * property data. Writing copies the four options out as they are, while restoring treats the map
 * as untrusted: each entry goes through one number reader and is then limited to its own range. An
 * absent key keeps the current value, whereas a present but unusable one replaces it.
 */
#include "PreviewsUI/VKTProjectSearchOptions.h"

#include <QMetaType>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A whole, non-negative number of a property list, or none.
std::optional<quint64> searchOptionWholeNumber(const QVariant &value)
{
    // Dispatching on the stored type means a string such as "3" yields none instead of being
    // parsed.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: {
        const qlonglong number = value.toLongLong();
        return number >= 0 ? std::optional<quint64>(quint64(number)) : std::nullopt;
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Finiteness is tested first to reject NaN and infinity; the 1e15 cap stays below 2^53,
        // where doubles still hold whole numbers exactly, so the cast loses nothing. 2.5 yields
        // none.
        if (!std::isfinite(number) || number < 0 || number > 1e15 || std::floor(number) != number)
            return std::nullopt;
        return quint64(number);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

// The keys must match those read in restored(), or a saved option is silently skipped.
QVariantMap VKTProjectSearchOptions::stateData() const
{
    return QVariantMap {
        { u"UseGrep"_s, useGrep },
        { u"SearchExtend"_s, extend },
        { u"SearchElements"_s, elements },
        { u"SearchScope"_s, scope },
    };
}

VKTProjectSearchOptions VKTProjectSearchOptions::restored(const VKTProjectSearchOptions &current,
                                                          const QVariantMap &data)
{
    const VKTProjectSearchOptions defaults;
    VKTProjectSearchOptions options = current;
    if (const auto found = data.constFind(u"UseGrep"_s); found != data.constEnd()) {
        const std::optional<quint64> value = searchOptionWholeNumber(*found);
        // Only 1 or true turns this on; 2, or an unreadable value, turns it off whatever the
        // current setting.
        options.useGrep = value && *value == 1;
    }
    if (const auto found = data.constFind(u"SearchExtend"_s); found != data.constEnd()) {
        const std::optional<quint64> value = searchOptionWholeNumber(*found);
        // Out-of-range values are not clamped: 7 gives the default, not 6.
        options.extend = value && *value <= 6 ? *value : defaults.extend;
    }
    if (const auto found = data.constFind(u"SearchElements"_s); found != data.constEnd()) {
        const std::optional<quint64> value = searchOptionWholeNumber(*found);
        // Keeps the low three bits and drops the others, so 9 becomes 1 and 8 becomes 0, not the
        // default.
        options.elements = value ? unsigned(*value & 7) : defaults.elements;
    }
    if (const auto found = data.constFind(u"SearchScope"_s); found != data.constEnd()) {
        const std::optional<quint64> value = searchOptionWholeNumber(*found);
        // Same masking with eleven bits: 2049 becomes 1.
        options.scope = value ? unsigned(*value & 2047) : defaults.scope;
    }
    return options;
}
