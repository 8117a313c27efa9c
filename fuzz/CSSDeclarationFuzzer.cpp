// Feeds arbitrary text to the declaration parser as an element's style attribute, then edits
// it as the conversion does: what it writes must read back as the same block, and a computed
// style over it must come out without a crash or a hang.

#include "Platform/CSS/StyleDeclaration.h"
#include "Platform/CSS/StyleEngine.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    CSS::StyleDeclaration declaration = CSS::StyleDeclaration::parse(text);
    const QString written = declaration.cssText();
    if (CSS::StyleDeclaration::parse(written).cssText() != written)
        std::abort();
    for (qsizetype i = 0; i < declaration.length(); ++i)
        declaration.getPropertyValue(declaration.item(i));
    for (const char16_t *name :
         { u"margin", u"padding", u"font", u"text-decoration", u"list-style" })
        declaration.getPropertyValue(QStringView(name));
    declaration.setProperty(u"color", text);
    declaration.removeProperty(u"position");

    const auto document = DOM::HTMLParser::parseDocument(QStringLiteral("<p><span>x</span></p>"));
    DOM::Element *span = document->body()->firstElementChild()->firstElementChild();
    span->setAttribute(QStringLiteral("style"), text);
    document->body()->setAttribute(QStringLiteral("style"), text);
    CSS::StyleEngine engine(*document);
    engine.computedStyle(*span);
    return 0;
}
