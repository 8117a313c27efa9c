// Feeds arbitrary bytes to the HTML joiner as stored comment texts: the first half joined with
// the second half, then the result joined again with the first half. No crash; a join that gives
// a document must parse with a body.

#include "EditingActions/VKTHTMLJoiner.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString first = QString::fromUtf8(bytes.left(bytes.size() / 2));
    const QString second = QString::fromUtf8(bytes.mid(bytes.size() / 2));
    static const QString templ = u"<!DOCTYPE html><html><head><style>\n%@\n</style><style>\n%@\n"
                                 "</style></head><body>\n%@\n</body></html>"_s;
    const auto joined
        = VKTHTMLJoiner::stringByJoiningHTMLString(templ, first, second, second, first);
    if (!joined)
        return 0;
    if (!Platform::DOM::HTMLParser::parseDocument(*joined)->body())
        std::abort();
    const auto again = VKTHTMLJoiner::stringByJoiningHTMLString(templ, *joined, std::nullopt, first,
                                                                std::nullopt);
    if (again && !Platform::DOM::HTMLParser::parseDocument(*again)->body())
        std::abort();
    return 0;
}
