#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Archiving/Coding.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class VKTDocument;
class VKTPDFLookupTable;
class VKTTextLookupTable;

/*!
    The lookup tables of a document's medium, read on demand from the content files of the
    medium's metadata and kept in the document's context cache (VKTModel::cache) under the
    medium's object ID and the metadatum name, with the file's size as cost; a failed read is
    remembered as a null entry until the cache drops it. Every failure logs one Warning line.

    Stored tables are outside input: the keyed archives decode with secure coding, only the
    table classes (and what they hold) allowed, so an archive naming any other class gives no
    table. A context without a library context answers null with a Warning line.

    \note Thread: the document's context's queue. Tables are shared by every caller of a context.
*/
namespace VKTDocumentView {

// The HTML lookup table of a text document ("TextLookupTable"); null when there is none or it
// is not of type VKTTextLookupTableTypeHTML.
std::shared_ptr<const VKTTextLookupTable> textLookupTable(VKTDocument *document);
// Reads the HTML lookup tables of the text documents among \a documents that the cache does not
// hold yet, as textLookupTable() would, their files read and decoded on up to \a workers threads
// of the global queue besides this one, and keeps them in the cache; returns when all are in.
// Documents of another context than the first one's are left to be read on demand, and so are
// those not read yet once \a cancelled (asked on this thread between two tables) answers true.
void prefetchTextLookupTables(const QList<VKTDocument *> &documents, int workers,
                              const std::function<bool()> &cancelled = {});
// Enters \a table, the HTML lookup table just stored as \a document's "TextLookupTable"
// metadatum, into the context's cache as textLookupTable() enters a table it has read, with
// \a archiveSize (the size of the stored archive) as cost: the next textLookupTable() answers
// it without reading the archive back. Nothing is entered when the medium has no such metadatum
// with a content handle, or when \a table is not of type VKTTextLookupTableTypeHTML.
void rememberTextLookupTable(VKTDocument *document,
                             const std::shared_ptr<const VKTTextLookupTable> &table,
                             qint64 archiveSize);
// The PDF lookup table of a PDF document ("PDFLookupTable", "PLUT" data).
std::shared_ptr<const VKTPDFLookupTable> pdfLookupTable(VKTDocument *document);
// The search lookup table ("SearchLookupTable"): for PDF documents a VKTPagedTextNFCLookupTable
// (text documents carry a VKTPagedTextNFDLookupTable).
Platform::CodingPtr searchLookupTable(VKTDocument *document);

// A table read for a cache that keeps it, or what is derived from it, under a key of its own:
// the table (null on any failure, logged as above) and the size of its stored archive, the cost
// to enter it at.
struct VKTLookupTableRead
{
    Platform::CodingPtr table;
    qint64 archiveSize = 0;
};
// Whether \a document's table \a name (a metadatum name, such as "TextLookupTable") is read
// from its context's shared cache (VKTModel::setCache()) without the medium and its metadata:
// the cache holds the table, or the failure to read it. False for a context without a shared
// cache, where a table is found through the medium's metadata. A cache emptied meanwhile only
// means that the next read finds the table through the medium again.
bool hasSharedCachedLookupTable(VKTDocument *document, const QString &name);

// The text and search lookup tables read without asking or filling the context's cache, so that
// a caller keeping them elsewhere does not hold every table twice.
VKTLookupTableRead readTextLookupTable(VKTDocument *document);
VKTLookupTableRead readSearchLookupTable(VKTDocument *document);

} // namespace VKTDocumentView
