#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <optional>

class VKTContent;
class VKTContentHandle;

namespace Platform {
class Error;
class ManagedObjectContext;
} // namespace Platform

/*!
    The creation of contents and content handles inside a library action: storing a file or a
    block of bytes once in the library's "Contents" folder (or keeping a bookmark to a linked
    file) and finding or making the handle that names a main content and its sub contents.

    Contents are found and stored as VKTContentStorage describes: an existing content is reused
    only when it lies in the library and its file holds exactly the bytes (linked contents never
    are), whatever its type and extension; a missing content file is placed again when its name
    proves the bytes; new contents take the first free "<HASH>", "<HASH>-<n>" stem, and no other
    content's file is ever overwritten or removed. A large file is hashed from its first and last
    1,048,576 bytes only, and compared with a candidate's file piece by piece.

    Everything is inserted into the given library context, which is not saved here: the calling
    action's contexts are saved by the perform pipeline.

    \note Thread: the library context's queue (the action's background thread).
*/
namespace VKTContentAction {

// The code of VKTErrorDomain for file attributes that cannot be read, and for a file that is no
// regular file or cannot be linked in this library.
constexpr qint64 ContentFileAttributesError = 142;
constexpr qint64 ContentFileNotStorableError = 262;

// A file's sampled bytes, as its sampled hash reads them (the whole file up to
// Platform::Digest::SampledDigestWholeLimit bytes, else its first and then its last
// SampledDigestPartLength bytes), and that hash (VKTHash::MD5HashData of the file).
struct SampledFile
{
    QByteArray hash;
    QByteArray bytes;
};
// The sampled bytes and hash of the regular file at \a path, read once; nullopt when the file
// cannot be read whole as far as it is sampled (it shrank, or grew while it was read whole).
std::optional<SampledFile> sampleFile(const QString &path);

// The content of the file at \a url: found, or new. \a type none: the file's type, none when it
// cannot be determined. \a canMove moves the file into the library instead of copying it;
// \a linked keeps a bookmark instead of the bytes (a library-resident content of the same bytes
// is still returned, and its missing file placed from \a url). \a sampledHash: the file's
// sampled hash (VKTHash::MD5HashData) as the caller has just taken it, so that the file is not
// read for it again; taken only for a copy (neither \a canMove nor \a linked), whose placed bytes
// are checked against it, and the file hashed here otherwise or when it is empty. Null, with
// \a error, on failure.
VKTContent *createContentWithURL(const QUrl &url, const QString &type, bool canMove, bool linked,
                                 Platform::ManagedObjectContext *libraryContext,
                                 Platform::Error *error = nullptr,
                                 const QByteArray &sampledHash = QByteArray());
// The same for a file whose bytes the caller has just sampled (\a sampled, from sampleFile()):
// its hash is taken as \a sampledHash is above, and a copy is checked by comparing its own
// sampled bytes with \a sampled's instead of hashing it again.
VKTContent *createContentWithURL(const QUrl &url, const QString &type, bool canMove, bool linked,
                                 Platform::ManagedObjectContext *libraryContext,
                                 Platform::Error *error, const SampledFile &sampled);
// The content of \a data: found (its type and extension as they are), or new with
// \a contentType and \a contentExtension (none when empty). Null, with \a error, on failure.
VKTContent *createContentWithData(const QByteArray &data, const QString &contentType,
                                  const QString &contentExtension,
                                  Platform::ManagedObjectContext *libraryContext,
                                  Platform::Error *error = nullptr);

// The handle of an imported file: the first handle with this original path, size and hash and
// this main content whose sub contents are the same set as \a subContents (its conversion
// values as they are; \a reused set to true), else a new one with all the given values. A new
// handle that cannot be inserted (a read-only store, a full disk) answers null with \a error
// saying why, or fails the hard assertion without \a error (likewise below).
VKTContentHandle *
contentHandleForImportedFile(VKTContent *mainContent, const QList<VKTContent *> &subContents,
                             const QString &originalPath, quint64 originalSize,
                             const QByteArray &originalHash, bool converted,
                             bool conversionIsTransparent, const QString &converterIdentifier,
                             Platform::ManagedObjectContext *libraryContext, bool *reused = nullptr,
                             Platform::Error *error = nullptr);
// The handle of stored data: the first handle of \a mainContent whose sub contents are the same
// set as \a subContents (original path, size and hash not compared), else a new one without
// original path, size and hash.
VKTContentHandle *contentHandleForStoredData(VKTContent *mainContent,
                                             const QList<VKTContent *> &subContents, bool converted,
                                             bool conversionIsTransparent,
                                             const QString &converterIdentifier,
                                             Platform::ManagedObjectContext *libraryContext,
                                             Platform::Error *error = nullptr);

} // namespace VKTContentAction
