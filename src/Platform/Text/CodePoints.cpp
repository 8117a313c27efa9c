/*
 * Counts code points and folds case through ICU, handing the input back unfolded when folding is
 * not possible.
 */
#include "Platform/Text/CodePoints.h"

#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace Platform {

qsizetype codePointCount(QStringView text)
{
    qsizetype count = 0;
    forEachCodePoint(text, [&](char32_t, qsizetype, qsizetype) { ++count; });
    return count;
}

QString foldCaseFull(QStringView text)
{
    // ICU takes int32_t lengths, so the tripled buffer size must fit one; longer text is returned
    // as it is, without a log entry.
    if (text.isEmpty() || text.size() > INT32_MAX / 3)
        return text.toString();
    // Full folding grows a string by at most a factor of three.
    QString out(text.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                         reinterpret_cast<const UChar *>(text.utf16()),
                                         int32_t(text.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) {
        TAVREL_LOG(lcPlatformText, Warning) << "Case folding failed:" << u_errorName(status);
        return text.toString();
    }
    // length is what ICU wrote; the rest of the buffer is uninitialized.
    out.truncate(length);
    return out;
}

} // namespace Platform
