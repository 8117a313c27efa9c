#pragma once

#include <QString>

namespace Platform {
class Error;
} // namespace Platform

/*!
    The file an export has the converter program write beside its target, under a hidden name
    of its own, and renames onto the target only once the export succeeded: until then the
    target shows what was there, and a failed or cancelled export leaves it so (the caller
    removes the pending file).
*/
namespace VKTPendingTargetFile {

// A new hidden name in the folder of \a target (".<base>.<random>.<suffix>").
QString pathBeside(const QString &target);

// Renames \a pending onto \a target and syncs their folder; false with the error, both files
// as they were.
bool renameIntoPlace(const QString &pending, const QString &target, Platform::Error *error);

} // namespace VKTPendingTargetFile
