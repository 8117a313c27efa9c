// Saves change sets into a store in a loop and reports each save that returned success on
// standard output ("<n>\n", flushed). StoreKillTest kills it with SIGKILL at random moments.
//
// Save n inserts the document numbered n (its 64-byte hash derived from n) with a layer,
// renames the one tag to "save n", and deletes the document n - 3 (its layer goes by cascade).
// The helper continues from the number the tag holds, so each run resumes the sequence.

#include "StoreKillState.h"
#include "StoreTestModel.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Platform;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: StoreKillHelper <store>\n");
        return 2;
    }
    Error error;
    auto store = SQLiteStore::open(QString::fromLocal8Bit(argv[1]), StoreTest::model(), {}, &error);
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(error.debugDescription()));
        return 1;
    }
    std::optional<qint64> last = StoreTest::savedNumber(*store, &error);
    if (!last) {
        std::fprintf(stderr, "%s\n", qPrintable(error.debugDescription()));
        return 1;
    }
    for (qint64 n = *last + 1;; ++n) {
        std::optional<StoreChangeSet> changes = StoreTest::changesForSave(*store, n, &error);
        if (!changes || !store->save(*changes, nullptr, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error.debugDescription()));
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}
