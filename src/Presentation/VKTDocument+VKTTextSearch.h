#pragma once

#include "Platform/Foundation/IndexSet.h"
#include "Platform/Text/AttributedString.h"
#include "Positions/VKTLocator.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class VKTDocument;
class VKTHTMLLookupTable;

namespace Platform {
class Error;
class RegularExpression;
} // namespace Platform

/*!
    Text search in documents: text documents search the string of their text lookup table and
    answer text locators; PDF documents search the NFC global text of their search lookup table
    and answer PDF text locators. Other documents, and documents whose table is missing, answer
    none. The searches report to the calling thread's progress monitor (a task of 2 units) and
    stop when it is cancelled.

    The needle of a text search is brought to composed normal form (NFC) first, as the searched
    texts are. Only the case-insensitive (1), literal (2) and diacritic-insensitive (128) option
    bits reach the search; the others (backwards, anchored, regular expression …) would break the
    left-to-right loop and are masked.

    \note Thread: the document's context's queue.
*/
namespace VKTDocumentView {

using Locators = QList<std::shared_ptr<const VKTLocator>>;

// None for an empty \a text, a document without searchable text, or a cancellation before the
// search; else the locators in the order found (the ones found before a cancellation).
std::optional<Locators> locatorsForText(VKTDocument *document, const QString &text, quint64 options,
                                        quint64 selectionType);
// As locatorsForText(), for the matches of \a expression inside the units of \a contextType,
// widened to the units of \a extentionType; none for a null expression, and none with \a error
// set when the match engine gave up on a match (too many steps), never the hits before it.
std::optional<Locators> locatorsForRegularExpression(VKTDocument *document,
                                                     const Platform::RegularExpression *expression,
                                                     quint64 contextType, quint64 extentionType,
                                                     Platform::Error *error = nullptr);
// The snippet around \a locator's text (a text locator in a text document, a locator of the PDF
// family in a PDF document); none otherwise.
std::optional<Platform::AttributedString>
highlightedResultForLocator(VKTDocument *document, const VKTLocator *locator, bool selected);
// The indexes of the document's textContent that \a locator covers; none for other locators,
// documents and missing tables, and for PDF locators whose pages lie outside the table or whose
// end lies before their start.
std::optional<Platform::IndexSet> textIndexesForLocator(VKTDocument *document,
                                                        const VKTLocator *locator);
// The same for a text document whose lookup table the caller has already found: the indexes
// \a locator covers in \a table's text; none without a table or for other locators.
std::optional<Platform::IndexSet> textIndexesInTable(const VKTHTMLLookupTable *table,
                                                     const VKTLocator *locator);

} // namespace VKTDocumentView
