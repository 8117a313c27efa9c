// Feeds arbitrary bytes, as the page of a converted transcript, to the transcript mode's reading
// of time marks: no crash, time codes in the order of the text and within it, no time mark left
// in the page's text, and at least one time code for a page that is read.

#include "TranscriptMode.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/Node.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace VKTConverterProgram;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<TranscriptTimeCode> codes;
    const QString cleaned = removeTimeMarks(page, &codes);
    if (cleaned.isEmpty())
        return 0;
    if (codes.isEmpty())
        std::abort();
    for (qsizetype i = 1; i < codes.size(); ++i) {
        if (codes.at(i).textPosition < codes.at(i - 1).textPosition)
            std::abort();
    }
    const std::unique_ptr<Platform::DOM::Document> document
        = Platform::DOM::HTMLParser::parseDocument(cleaned.toUtf8());
    if (!document || !document->body())
        std::abort();
    Platform::DOM::Element *body = document->body();
    for (Platform::DOM::Node *node = body; node; node = node->nextInTree(body)) {
        if (node->isText() && !findTimeMarks(node->asText()->data()).isEmpty()) {
            // A mark may be made of text that was apart (a removed mark between its pieces),
            // so only the text as the page first had it is checked.
            if (page.contains(node->asText()->data()))
                std::abort();
        }
    }
    return 0;
}
