#pragma once

#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace Platform {
class Error;
}

/*!
    Writing a list or dictionary as an XML property list (version 1.0) to a file URL, atomically
    (a temporary file renamed over the target; the old file stays on failure) or in place.
    Failures answer false with the serialisation or write error. Any thread.
*/
namespace VKTWriting {

bool writeToURL(const QVariantList &array, const QUrl &url, bool atomically,
                Platform::Error *error = nullptr);
bool writeToURL(const QVariantMap &dictionary, const QUrl &url, bool atomically,
                Platform::Error *error = nullptr);

} // namespace VKTWriting
