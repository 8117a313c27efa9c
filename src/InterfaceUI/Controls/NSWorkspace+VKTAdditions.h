#pragma once

#include "Platform/FileSystem/UniformType.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace Platform {
class Error;
class Workspace;
} // namespace Platform

/*!
    Workspace additions: the uniform type of a file and a tolerant conformance test.

    \note Main thread only (the workspace's rule).
*/
namespace VKTAdditions {

// The type of the file at the file URL \a URL (hard assertion "[URL isFileURL]" for any other
// URL); none, with the platform's error, when there is no file.
std::optional<Platform::UniformType> typeOfURL(const Platform::Workspace &workspace,
                                               const QUrl &URL, Platform::Error *error = nullptr);
// Whether the file's type conforms to \a conformsToType, or else has the same preferred
// filename extension (ASCII case ignored): two declarations of one extension agree. False when
// there is no file; a type without a preferred extension logs the warning "Failed to obtain
// preferred filename extension for %@." and answers false.
bool typeOfURL(const Platform::Workspace &workspace, const QUrl &URL, const QString &conformsToType,
               Platform::Error *error = nullptr);

} // namespace VKTAdditions
