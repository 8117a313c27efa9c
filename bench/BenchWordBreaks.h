#pragma once

// The word counts the text benchmarks measure beside: ICU's word break iterator alone over a
// range of a text, and the united ranges of a code's quotations per text to run it over.

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/Range.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QHash>
#include <QList>
#include <QString>

#include <unicode/ubrk.h>

#include <utility>

namespace TavrelBench {

// The words ICU's word break iterator finds in \a range of \a text.
inline qint64 ubrkWords(const QString &text, Platform::Range range)
{
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *iterator
        = ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar *>(text.utf16()) + range.location,
                    int32_t(range.length), &status);
    if (U_FAILURE(status))
        return 0;
    qint64 words = 0;
    ubrk_first(iterator);
    while (ubrk_next(iterator) != UBRK_DONE) {
        if (ubrk_getRuleStatus(iterator) >= UBRK_WORD_NONE_LIMIT)
            ++words;
    }
    ubrk_close(iterator);
    return words;
}

// Per text, the united ranges of the valid quotations coded with \a tag, each with the text.
inline QList<std::pair<QString, Platform::Range>> unitedQuotationRuns(VKTTag *tag)
{
    QHash<VKTDocument *, Platform::IndexSet> united;
    for (VKTEntity *member : VKTTagQueries::validLinkedWithQuotations(tag)) {
        auto *quotation = static_cast<VKTQuotation *>(member);
        VKTDocument *document = quotation->layer()->document();
        if (const auto indexes
            = VKTDocumentView::textIndexesForLocator(document, quotation->locatorObject().get()))
            united[document].addIndexes(*indexes);
    }
    QList<std::pair<QString, Platform::Range>> runs;
    for (auto it = united.cbegin(); it != united.cend(); ++it) {
        const QString text = VKTDocumentView::textContent(it.key());
        for (const Platform::Range &range : it.value().ranges())
            runs.append({ text, range });
    }
    return runs;
}

} // namespace TavrelBench
