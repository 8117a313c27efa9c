// Feeds arbitrary text to the style-sheet parser as a STYLE element's text, rewrites the
// sheet as the head check does (style rules only, their texts joined), which must parse again
// to as many style rules, and computes the styles of a small document under it.

#include "Platform/CSS/StyleEngine.h"
#include "Platform/CSS/StyleSheet.h"
#include "Platform/CSS/TableMeasure.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLElements.h"
#include "Platform/DOM/HTMLParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    CSS::StyleSheet sheet = CSS::StyleSheet::parse(text);
    QStringList kept;
    for (CSS::StyleRule &rule : sheet.rules()) {
        if (rule.type() != CSS::StyleRule::StyleRuleType)
            continue;
        rule.style().removeProperty(u"display");
        kept.append(rule.cssText());
    }
    const CSS::StyleSheet rewritten = CSS::StyleSheet::parse(kept.join(u' '));
    if (rewritten.rules().size() != kept.size())
        std::abort();

    const auto document = DOM::HTMLParser::parseDocument(QStringLiteral(
        "<html><head><style></style></head><body><div class=a id=b><p>x<b>y</b></p>"
        "<table width=50%><tr><td colspan=2>z</td></tr></table></div></body></html>"));
    DOM::HTMLElements::setRawTextInnerHTML(*document->head()->firstElementChild(), text);
    CSS::StyleEngine engine(*document);
    for (const DOM::Element *element : document->getElementsByTagName(QStringLiteral("*")))
        engine.computedStyle(*element);
    CSS::measureTable(engine, *document->getElementsByTagName(QStringLiteral("table")).first());
    return 0;
}
