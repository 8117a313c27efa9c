/*
 * Reads colour texts into red, green and blue and finds or makes the matching colour object in a
 * context. Both lookups start with componentsOfRotterdamColorString(), so different spellings of
 * one colour lead to the same object. The plain lookup searches the store and inserts a colour
 * when there is none. The one with a KnownColors table asks that table first, falls back on the
 * plain one and remembers its answer.
 */
#include "DataImport/VKTColor+VKTQDPXAdditions.h"

#include "DataImport/DataImportLogging.h"
#include "ModelKit/Model/VKTColor.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QRegularExpression>
#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace VKTQDPXColor {

namespace {

// Keeps toInt() from seeing anything else: it answers 0 for text it cannot read, so "#GG0000"
// would otherwise pass as black. An empty text counts as digits here; the caller's length check
// rules that out.
bool colorIsHexDigits(const QString &digits)
{
    for (const QChar c : digits) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

// "rgb(r, g, b)", each a decimal of 0 to 255, blanks around the numbers allowed, any case.
std::optional<std::array<int, 3>> colorFunctionComponents(const QString &string)
{
    static const QRegularExpression form(
        u"^\\s*rgb\\(\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*\\)\\s*$"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(string);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern admits up to three digits, thus 0 to 999, and the upper limit is checked here:
    // "rgb(255, 128, 0)" gives 255, 128, 0, while "rgb(256, 0, 0)" gives nothing.
    std::array<int, 3> components {};
    for (int i = 0; i < 3; ++i) {
        components[i] = match.captured(i + 1).toInt();
        if (components[i] > 255)
            return std::nullopt;
    }
    return components;
}

} // namespace

std::optional<std::array<int, 3>> componentsOfRotterdamColorString(const QString &string)
{
    // Blanks around the text are accepted for the function form only. In the other forms they
    // count towards the length or fail the digit check.
    if (string.trimmed().startsWith(u"rgb"_s, Qt::CaseInsensitive))
        return colorFunctionComponents(string);
    // The lengths include the leading character: 4, 7 and 9 stand for 3, 6 and 8 digits.
    if (string.size() != 7 && string.size() != 4 && string.size() != 9)
        return std::nullopt;
    // The first character is the "#" of the form, whatever it is.
    const QString digits = string.mid(1);
    std::array<int, 3> components {};
    if (!colorIsHexDigits(digits))
        return std::nullopt;
    // "#1A2B3C80" gives 26, 43, 60 without its last pair. After the length check the other branch
    // can only have three digits: "#F80" gives 17 × 15 = 255, 17 × 8 = 136 and 0.
    if (digits.size() == 6 || digits.size() == 8) {
        // "#RRGGBBAA": the opacity pair is dropped (a code's colour is opaque).
        for (int i = 0; i < 3; ++i)
            components[i] = digits.mid(i * 2, 2).toInt(nullptr, 16);
    } else {
        // "#RGB" is shorthand of "#RRGGBB": each digit doubled, 17 × d.
        for (int i = 0; i < 3; ++i)
            components[i] = 17 * digits.mid(i, 1).toInt(nullptr, 16);
    }
    return components;
}

VKTColor *colorFromRotterdamColorString(const QString &string,
                                        Platform::ManagedObjectContext *context)
{
    const std::optional<std::array<int, 3>> components = componentsOfRotterdamColorString(string);
    if (!components || !context)
        return nullptr;
    const auto [red, green, blue] = *components;
    // The name is the digits as written; an opacity or a colour function gives the six digits.
    const QString digits = string.size() == 7 || string.size() == 4
        ? string.mid(1)
        : u"%1%2%3"_s.arg(red, 2, 16, QChar(u'0'))
              .arg(green, 2, 16, QChar(u'0'))
              .arg(blue, 2, 16, QChar(u'0'));
    TAVREL_LOG(lcDataImport, Info).noquote()
        << u"Color %1: %2 - %3 - %4"_s.arg(digits).arg(red).arg(green).arg(blue);
    // The match is on the foreground alone. A colour found this way is returned unchanged, with
    // its own name and background.
    const Platform::Predicate same = Platform::Predicate::andPredicate({
        Platform::Predicate::equal(u"foregroundRed"_s, qint64(red)),
        Platform::Predicate::equal(u"foregroundGreen"_s, qint64(green)),
        Platform::Predicate::equal(u"foregroundBlue"_s, qint64(blue)),
    });
    if (auto *found
        = dynamic_cast<VKTColor *>(Store::findFirst(*context, VKTColor::entityName(), same))) {
        TAVREL_LOG(lcDataImport, Info).noquote()
            << u"Found existing Color: %1"_s.arg(found->name());
        return found;
    }
    Platform::Error error;
    VKTColor *color = VKTColor::insertInManagedObjectContext(context, &error);
    if (!color)
        return nullptr;
    // Stays within 0 to 255: 0 becomes 191, 100 becomes 216 (from 216.25) and 255 stays 255.
    const auto highlight = [](int c) { return int(std::lround(c + (255 - c) * 0.75)); };
    color->setForegroundRedValue(red);
    color->setForegroundGreenValue(green);
    color->setForegroundBlueValue(blue);
    color->setBackgroundRedValue(highlight(red));
    color->setBackgroundGreenValue(highlight(green));
    color->setBackgroundBlueValue(highlight(blue));
    color->setName(digits);
    color->setUUID(QUuid::createUuid());
    TAVREL_LOG(lcDataImport, Info).noquote() << u"Created new Color: %1"_s.arg(digits);
    return color;
}

VKTColor *colorFromRotterdamColorString(const QString &string,
                                        Platform::ManagedObjectContext *context, KnownColors &known)
{
    const std::optional<std::array<int, 3>> components = componentsOfRotterdamColorString(string);
    if (!components || !context)
        return nullptr;
    // Each part is at most 255 and fills its own eight bits, so different colours cannot share a
    // key: 255, 128, 0 becomes 0xFF8000. "#FFF" and "rgb(255, 255, 255)" get the same one.
    const quint32 key = quint32((*components)[0]) << 16 | quint32((*components)[1]) << 8
        | quint32((*components)[2]);
    // QHash::value() gives a null pointer for a key it does not hold, which leads on to the
    // search.
    if (VKTColor *color = known.value(key))
        return color;
    VKTColor *color = colorFromRotterdamColorString(string, context);
    // A failure is not remembered, so the next text of that colour tries again.
    if (color)
        known.insert(key, color);
    return color;
}

} // namespace VKTQDPXColor
