/*
 * Translates between element names, tag numbers and flag bits, and describes an element record in
 * words. One array of name and number pairs serves both directions: a hash built from it answers
 * names, a plain scan answers numbers.
 */
#include "Positions/VKTHTMLElement.h"

#include "Positions/DOMElement+VKTIdentifier.h"

#include <QHash>
#include <QStringList>

namespace {

struct HTMLElementTagName
{
    const char *name;
    VKTHTMLElementTag tag;
};

// A new tag needs its row here as well as its number in the enum; without it the name maps to
// Unknown and the number to a null string. Names must be upper case, since lookups are made in
// upper case.
constexpr HTMLElementTagName htmlElementTagNames[] = {
    { "BODY", VKTHTMLElementTagBODY },
    { "DIV", VKTHTMLElementTagDIV },
    { "H1", VKTHTMLElementTagH1 },
    { "H2", VKTHTMLElementTagH2 },
    { "H3", VKTHTMLElementTagH3 },
    { "H4", VKTHTMLElementTagH4 },
    { "H5", VKTHTMLElementTagH5 },
    { "H6", VKTHTMLElementTagH6 },
    { "P", VKTHTMLElementTagP },
    { "OL", VKTHTMLElementTagOL },
    { "UL", VKTHTMLElementTagUL },
    { "BLOCKQUOTE", VKTHTMLElementTagBLOCKQUOTE },
    { "HR", VKTHTMLElementTagHR },
    { "PRE", VKTHTMLElementTagPRE },
    { "TABLE", VKTHTMLElementTagTABLE },
    { "A", VKTHTMLElementTagA },
    { "B", VKTHTMLElementTagB },
    { "CODE", VKTHTMLElementTagCODE },
    { "EM", VKTHTMLElementTagEM },
    { "I", VKTHTMLElementTagI },
    { "Q", VKTHTMLElementTagQ },
    { "SPAN", VKTHTMLElementTagSPAN },
    { "STRONG", VKTHTMLElementTagSTRONG },
    { "SUB", VKTHTMLElementTagSUB },
    { "SUP", VKTHTMLElementTagSUP },
    { "BR", VKTHTMLElementTagBR },
    { "IMG", VKTHTMLElementTagIMG },
    { "U", VKTHTMLElementTagU },
    { "S", VKTHTMLElementTagS },
    { "STRIKE", VKTHTMLElementTagSTRIKE },
    { "FONT", VKTHTMLElementTagFONT },
    { "LI", VKTHTMLElementTagLI },
    { "THEAD", VKTHTMLElementTagTHEAD },
    { "TBODY", VKTHTMLElementTagTBODY },
    { "TFOOT", VKTHTMLElementTagTFOOT },
    { "TR", VKTHTMLElementTagTR },
    { "TH", VKTHTMLElementTagTH },
    { "TD", VKTHTMLElementTagTD },
    { "COLGROUP", VKTHTMLElementTagCOLGROUP },
    { "COL", VKTHTMLElementTagCOL },
};

// Built once, on first use (a function-local static is initialised under a once-only guard).
const QHash<QString, VKTHTMLElementTag> &htmlElementsByTagName()
{
    static const QHash<QString, VKTHTMLElementTag> table = [] {
        QHash<QString, VKTHTMLElementTag> result;
        for (const HTMLElementTagName &entry : htmlElementTagNames)
            result.insert(QString::fromLatin1(entry.name), entry.tag);
        return result;
    }();
    return table;
}

} // namespace

// isUpper() asks whether upper-casing would change nothing, so "H1" passes despite its digit,
// while "div" is converted to "DIV" first.
VKTHTMLElementTag VKTHTMLElementTagFromTagName(const QString &tagName)
{
    // Page data names elements in upper case already: no copy for those.
    return htmlElementsByTagName().value(tagName.isUpper() ? tagName : tagName.toUpper(),
                                         VKTHTMLElementTagUnknown);
}

QString VKTStringFromHTMLElementTag(VKTHTMLElementTag tag)
{
    for (const HTMLElementTagName &entry : htmlElementTagNames) {
        if (entry.tag == tag)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

QString VKTStringFromHTMLElementFlags(VKTHTMLElementFlags flags)
{
    // The index is the bit number, so the order must follow the flag enum.
    static const char *const names[] = { "hasElementChildren", "hasTextNodeChild",
                                         "hasImplicitText", "startsOnNewLine", "separatedByTab" };
    QStringList set;
    // The bound must match the number of names. Flags 9 (1 + 8) give "hasElementChildren |
    // startsOnNewLine"; 0 gives an empty string.
    for (int bit = 0; bit < 5; ++bit) {
        if (flags & (1 << bit))
            set.append(QString::fromLatin1(names[bit]));
    }
    return set.join(QLatin1String(" | "));
}

QString VKTStringFromHTMLElement(VKTHTMLElement element)
{
    // Parent ID 0 is the body, a real parent; only the not-found ID reads as root.
    const QString parent = element.parentID == VKTElementID_NotFound
        ? QStringLiteral("root")
        : QStringLiteral("parent %1").arg(element.parentID);
    // ID 7 with parent 0, tag P and flags 2 reads "P 7 (parent 0), hasTextNodeChild". An unknown
    // tag leaves the text before the first space empty.
    return QStringLiteral("%1 %2 (%3), %4")
        .arg(VKTStringFromHTMLElementTag(element.tag))
        .arg(element.ID)
        .arg(parent, VKTStringFromHTMLElementFlags(element.flags));
}
