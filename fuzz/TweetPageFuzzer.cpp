// Feeds arbitrary bytes as a search answer to the tweet import: the statuses the client's reader
// gives are written as the import's page (values escaped, links and photos checked, ids, lines
// and tabs) and the run never crashes; the page it writes always passes the QHTML2 validator (a
// run fails only for having no tweet); and a run leaves no content file behind. The photos come
// from a loader that answers every address with the same bytes, never from the network.

#include "DataImport/VKTImportTwitterAction.h"
#include "DataImport/VKTTwitterQuery.h"

#include "DataImportFuzzRun.h"

#include "Platform/Network/SocialNetworkClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dataImportFuzzApplication("TweetPageFuzzer");
    static DataImportFuzzRun stores;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Platform::Error error;
    const std::optional<QVariantList> statuses
        = Platform::SocialNetworkClient::statusesFromSearchAnswer(bytes, &error);
    if (!statuses)
        return 0;
    // The query's flags from the answer's last byte.
    const unsigned flags = size > 0 ? data[size - 1] : 0;
    VKTTwitterQuery query
        = VKTTwitterQuery::initWithDictionary(VKTTwitterQuery::initializeDictionary());
    query.setQuery(QStringLiteral("#Fuzz \u00e9 query"));
    query.setIncludeRetweets(flags & 1);
    query.setIncludeImages(flags & 2);
    query.setCreateCodingsFromMentions(flags & 4);
    query.setCreateLinksFromAuthorLocation(flags & 8);
    query.setCreateCodingsFromQueriedHashtags(flags & 16);
    const auto action
        = std::make_shared<VKTImportTwitterAction>(stores.project, query, statuses->mid(0, 50));
    action->setPictureLoader([](const QUrl &) -> std::optional<QByteArray> {
        return QByteArray("\x89PNG\r\n\x1a\n", 8);
    });
    const VKTActionResultPtr result = stores.run(action);
    if (result->isFailure() && !(statuses->isEmpty() && result->error().code() == 262))
        std::abort();
    return 0;
}
