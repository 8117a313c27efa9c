#pragma once

#include "Platform/Text/AttributedString.h"
#include "Positions/VKTLocator.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class VKTQuotation;

namespace Platform {
class Error;
class RegularExpression;
} // namespace Platform

/*!
    \brief Text search inside a quotation's own segment, with results in the positions of its
    document: a quotation of a text document searches the text of its HTML range and answers text
    locators, one of a PDF document the NFC global text of its paged range and answers PDF text
    locators. A quotation without document, without the document's table, or whose locator is of
    the wrong kind for its document answers none.

    The searches report to the calling thread's progress monitor (a task of 2 units) and answer
    none when it is cancelled, also after the search ran. As in the documents' search, the needle
    is brought to NFC first and only the case-insensitive (1), literal (2) and
    diacritic-insensitive (128) option bits reach the search.

    \note Thread: the quotation's context's queue.
*/
namespace VKTQuotationView {

using Locators = QList<std::shared_ptr<const VKTLocator>>;

std::optional<Locators> locatorsForText(const VKTQuotation &quotation, const QString &text,
                                        quint64 options, quint64 selectionType);
// None, with \a error set, also when the match engine gave up on a match (too many steps).
std::optional<Locators> locatorsForRegularExpression(const VKTQuotation &quotation,
                                                     const Platform::RegularExpression *expression,
                                                     quint64 contextType, quint64 extentionType,
                                                     Platform::Error *error = nullptr);
// The snippet of the quotation's text around \a locator (a result of the searches above); none
// for a missing locator, a locator of the wrong kind or outside the quotation's text.
std::optional<Platform::AttributedString> highlightedResultForLocator(const VKTQuotation &quotation,
                                                                      const VKTLocator *locator,
                                                                      bool selected);

} // namespace VKTQuotationView
