#pragma once

#include "Agreement/DocumentUnit/VKTDocumentRange.h"

#include <functional>

class VKTDocument;
class VKTLocator;
class VKTPDFLookupTable;
class VKTQuotation;

/*!
    \brief Documents and quotations on the axis of document units (see VKTDocumentRange): the
    length of a document and the range of a quotation.

    Text counts natural characters of the text lookup table; PDF counts the characters of the PDF
    lookup table's pages plus one position between consecutive pages, as the table's global
    locations do, so that a quotation on a later page never reaches past its document's length;
    audio and video count milliseconds of the file's duration.

    \note Thread: the document's context's queue. Audio and video lengths are measured on a
    global queue and delivered on the main thread.
*/
namespace VKTDocumentUnit {

using LengthCompletion = std::function<void(quint64 length)>;

// Computes the document's length in units, stores it in cachedLengthInUnits() and calls
// \a completion once with it. Text, PDF, other kinds and media without a file deliver before
// this returns; media with a file deliver later on the main thread (the document is held weakly;
// when it has gone meanwhile the completion still hears once, with VKTDocumentLengthUndefined,
// so that a caller counting answers is never left waiting). An unreadable
// file, a missing lookup table or an unsupported kind give VKTDocumentLengthUndefined, with an
// Info line "Invalid length for document <name>".
void lengthInUnitsWithCompletion(VKTDocument *document, LengthCompletion completion);

// Σ characters of the pages + (pages − 1); 0 for a table without pages.
quint64 lengthOfPDFLookupTable(const VKTPDFLookupTable &table);

// The quotation's range within its document, or the none range for a locator that is not
// suitable for agreement, a missing locator, and a PDF quotation without lookup table.
VKTDocumentRange locatorRangeInDocumentUnits(const VKTQuotation *quotation);
// The same for a locator of a document whose PDF table is \a pdfTable (may be null).
VKTDocumentRange rangeInDocumentUnitsForLocator(const VKTLocator *locator,
                                                const VKTPDFLookupTable *pdfTable);

} // namespace VKTDocumentUnit
