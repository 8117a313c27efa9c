// Feeds arbitrary bytes, read as a property list, to the word-list file reader: anything not of
// the form must be refused, never crash, and whatever is accepted must be written and read back
// as the same file.

#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Archiving/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool sameEntries(const VKTWordListFileEntry &a, const VKTWordListFileEntry &b)
{
    return a.text == b.text && a.regularExpression == b.regularExpression && a.enabled == b.enabled
        && a.comment == b.comment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<VKTWordListFile> file
        = VKTWordListFile::fromPropertyList(Platform::PropertyList::fromData(bytes));
    if (!file)
        return 0;
    if (file->type && *file->type > VKTWordListTypeGoList)
        std::abort();
    const std::optional<VKTWordListFile> again
        = VKTWordListFile::fromPropertyList(file->propertyList());
    if (!again || again->name != file->name || again->type != file->type
        || again->words.size() != file->words.size())
        std::abort();
    for (qsizetype i = 0; i < file->words.size(); ++i) {
        if (!sameEntries(file->words.at(i), again->words.at(i)))
            std::abort();
    }
    return 0;
}
