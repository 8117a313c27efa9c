#pragma once

#include <QString>
#include <QStringList>

class VKTProjectProxy;

/*!
    \brief The one-line summary of a project that the project library shows from the library's
    record of it.

    \note Thread: the library context's queue.
*/
namespace VKTProjectProxyView {

// The localised "%li Documents", "%li Quotations", "%li Codes" and "%li Memos" of the record's
// counts that are not 0, in that order, joined by ", "; the localised "Empty Project" when all
// are 0.
QString detailText(const VKTProjectProxy &proxy);

QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTProjectProxyView
