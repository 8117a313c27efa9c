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
    Workspace additions: the uniform type of a file, a tolerant conformance test and the default
    application of a file type.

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

// The name of the application the desktop registers as the default for files with the filename
// extension \a extension: the MIME type of the extension, its default desktop entry as
// "xdg-mime query default" answers it, and that entry's Name. Empty when the extension has no
// known type or no application is registered. Each type is asked once per run.
QString defaultEditorNameForFilenameExtension(const Platform::Workspace &workspace,
                                              const QString &extension);
// Forgets the names found so far, so the next question asks the desktop again.
void forgetDefaultEditorNames();

} // namespace VKTAdditions
