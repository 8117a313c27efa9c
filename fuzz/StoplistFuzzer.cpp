// Feeds arbitrary bytes, read as a property list (XML, binary or old-style text), to the reader
// of "Stoplist.plist": it must never crash, and whatever entries it accepts must come back the
// same after they are written out and read again.

#include "Platform/Archiving/PropertyList.h"
#include "WordFrequencies/VKTStopList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<VKTStopWord> words
        = VKTStopList::wordsFromPropertyList(Platform::PropertyList::fromData(bytes));
    const QList<VKTStopWord> again
        = VKTStopList::wordsFromPropertyList(VKTStopList::propertyListFromWords(words));
    if (again != words)
        std::abort();
    // The matcher of whatever was read is built without failing.
    (void)VKTStopList::withWords(words).regularExpressionWithCaseInsensitive(true, false);
    return 0;
}
