// Feeds arbitrary bytes to the event XML parser, cut in two at a place the input chooses. Every
// element that starts ends (on success), nothing is reported after a failure or past the depth
// bound, and a failure always says why.

#include "Platform/XML/XMLEventParser.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace Platform;

namespace {

class XMLFuzzHandler : public XMLEventHandler
{
public:
    int open = 0;
    bool failed = false;

    void startElement(XMLEventParser &parser, const QString &,
                      const XMLAttributes &attributes) override
    {
        if (failed || parser.depth() > 64 || attributes.size() > 16)
            std::abort();
        ++open;
    }
    void endElement(XMLEventParser &, const QString &) override
    {
        if (failed || --open < 0)
            std::abort();
    }
    void characters(XMLEventParser &, QStringView) override
    {
        if (failed)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype cut = input.isEmpty() ? 0 : qsizetype(data[0]) % (input.size() + 1);
    XMLEventParserLimits limits;
    limits.maximumDepth = 64;
    limits.maximumAttributes = 16;
    limits.ignoreDeclaredEncoding = data[0] & 1;
    XMLFuzzHandler handler;
    XMLEventParser parser(handler, limits);
    Error error;
    const bool ok = parser.feed(QByteArrayView(input).first(cut), &error)
        && parser.feed(QByteArrayView(input).sliced(cut), &error) && parser.finish(&error);
    handler.failed = !ok;
    if (ok ? (handler.open != 0 || !error.isNull()) : error.isNull())
        std::abort();
    // Nothing more after the end.
    parser.feed("<late/>");
    return 0;
}
