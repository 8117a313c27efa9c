#pragma once

#include "Platform/Foundation/Range.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace Platform {
class ManagedObject;
}
class VKTLocator;

// Where a hit of a search lies.
enum VKTSearchResultLocationType : quint64 {
    VKTSearchResultLocationTypeName = 0,
    VKTSearchResultLocationTypeContents = 1,
    VKTSearchResultLocationTypeComment = 2,
};

// Which parts of each entity a search looks at (bits).
enum VKTSearchElementsType : unsigned {
    VKTSearchElementsTypeNames = 1,
    VKTSearchElementsTypeContents = 2,
    VKTSearchElementsTypeComments = 4,
};

// What one search looks for.
struct VKTSearchScanSettings
{
    QString searchString;
    bool ignoreCase = false;
    bool useGrep = false;
    // Text units numbered as the search worker's extension type (1 to 6); any other value reads
    // as 0, and a context of 0 finds nothing.
    quint64 contextType = 2;
    quint64 extendType = 0;
    unsigned elementsType = VKTSearchElementsTypeContents;
};

// One hit, its comment named by ID so that another context can find it again.
struct VKTSearchScanHit
{
    quint64 type = VKTSearchResultLocationTypeName;
    Platform::ObjectID comment;
    Platform::Range range;
    std::shared_ptr<const VKTLocator> locator;
};

// The hits of one entity, in the order of its parts (names, contents, comments).
struct VKTSearchScanFound
{
    Platform::ObjectID entity;
    QList<VKTSearchScanHit> hits;
};

/*!
    The scan behind every project search: the expression (line anchors, case-insensitive when
    asked, the escaped search string unless it is a pattern) over the names, text contents and
    comments of entities, each hit widened to its unit. The search worker runs it on the
    project's background queue; headless callers run it where their objects live.

    \note Thread: the entities' context's queue; progress and cancellation through the thread's
    monitor (one unit per entity).
*/
namespace VKTSearchScan {

// Appends to \a found one entry per entity with hits, in the order of \a entities. False, with
// \a found emptied and a warning logged, when the pattern does not compile or the engine gave
// up on a match: a list that stopped part-way is never handed on as if it were complete.
bool scan(const VKTSearchScanSettings &settings, const QList<Platform::ManagedObject *> &entities,
          QList<VKTSearchScanFound> &found);

} // namespace VKTSearchScan
