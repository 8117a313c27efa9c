// Feeds arbitrary bytes, read as the JSON of the page data's encoded element ranges, to the
// element-model builder. Whatever builds must either refuse its collections or give collections
// that agree with each other.

#include "Positions/VKTDOMDocument.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument json = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QJsonValue value = json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object());
    auto document = VKTDOMDocument::documentWithEncodedElementRanges(value);
    if (!document || !document->generateCollections())
        return 0;
    const auto ids = document->HTMLElementIDs();
    const auto elements = document->HTMLElementsByID();
    const auto toCodeUnits = document->HTMLElementToCodeUnitIndexMappings();
    if (!ids || !elements || !toCodeUnits || quint64(elements->count()) != ids->count()
        || quint64(toCodeUnits->count()) != ids->count())
        std::abort();
    return 0;
}
