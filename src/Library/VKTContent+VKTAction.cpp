/*
 * Turns a file or a block of data into a library content, and finds or creates the handle that
 * refers to it. Both createContentWithURL overloads lead to createContentWithURLAndSample, which
 * checks and hashes the file and hands VKTContentStorage a Source: size, hash and two callbacks,
 * one comparing the file with a candidate, the other putting it in place through placeContentFile.
 * createContentWithData takes the same route for bytes in memory. The handle functions come
 * afterwards, as they need a finished main content. Hash and stored bytes must belong together, so
 * a copy is checked once it is placed.
 */
#include "Library/VKTContent+VKTAction.h"

#include "Common/NSData+VKTHash.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTContentStorage.h"
#include "ModelKit/NSURL+VKTHash.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/Bookmark.h"
#include "Platform/FileSystem/FileHandle.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// The user-info key of the URL an error is about.
const QString contentActionURLErrorKey = u"NSURL"_s;
// Files are compared in pieces of this size.
constexpr qint64 contentComparisonBlockSize = 1 << 20;

// Whether the files at \a a and \a b hold the same bytes (a file that cannot be read does not).
bool contentFilesAreEqual(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    // Unequal sizes settle the answer without reading. Equal sizes are still only a snapshot,
    // which is why the end of the second file is checked again after the loop.
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)
        || first.size() != second.size())
        return false;
    // A file of 2.5 MiB takes three rounds of 1, 1 and 0.5 MiB, so memory use stays small for
    // large media. Two empty files skip the loop and count as equal.
    while (!first.atEnd()) {
        const QByteArray left = first.read(contentComparisonBlockSize);
        const QByteArray right = second.read(contentComparisonBlockSize);
        // QFile::read() gives an empty array on an error; without this test two failing reads
        // would compare as equal and the loop might not end.
        if (left.isEmpty() || left != right)
            return false;
    }
    return second.atEnd();
}

// fsync of the item at \a path (a file or a folder).
bool synchronizeContentPath(const QString &path, bool isFolder, Platform::Error *error)
{
    // O_DIRECTORY makes the call fail when a path expected to be a folder is something else.
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0));
    if (fd < 0) {
        if (error)
            *error = FS::fileError(errno, path, FS::Access::Read);
        return false;
    }
    Platform::FileHandle handle(fd);
    return handle.synchronize(error);
}

// The path extension of the last component of \a path: after its last ".", none for a name
// that only starts with one.
QString contentPathExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // "clip.tar.gz" gives "gz". ".profile" has its dot at position 0 and gives none, and "clip."
    // gives an empty extension.
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// The sampled bytes of the file at \a path (see VKTContentAction::sampleFile).
std::optional<QByteArray> sampledBytesOfFile(const QString &path)
{
    using Platform::Digest;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    QByteArray bytes;
    // A small file is its own sample. For a larger one the sample is the first part followed by
    // the last part; the bytes between them do not enter it, so callers compare the size as well.
    if (size <= Digest::SampledDigestWholeLimit) {
        bytes = file.read(size);
        // A file that grew since its size was read would hash differently from these bytes.
        if (bytes.size() != size || !file.read(1).isEmpty())
            return std::nullopt;
        return bytes;
    }
    bytes = file.read(Digest::SampledDigestPartLength);
    // A short read or a failed seek means that the file shrank or could not be read. Nothing is
    // returned then, because a partial sample would yield a hash that fits no file.
    if (bytes.size() != Digest::SampledDigestPartLength
        || !file.seek(size - Digest::SampledDigestPartLength))
        return std::nullopt;
    bytes += file.read(Digest::SampledDigestPartLength);
    if (bytes.size() != 2 * Digest::SampledDigestPartLength)
        return std::nullopt;
    return bytes;
}

// Whether the copy at \a path holds the bytes that were hashed: their size, and their hash or,
// when the caller kept them, the sampled bytes themselves (\a expectedSample).
bool copyHoldsHashedBytes(const QString &path, quint64 expectedSize, const QByteArray &expectedHash,
                          const std::optional<QByteArray> &expectedSample)
{
    // The size comes first as the cheap test, and because a sample alone does not tell how long
    // the file is.
    const std::optional<FS::FileAttributes> copied = FS::attributes(path);
    if (!copied || copied->size != expectedSize)
        return false;
    // With a kept sample the bytes are compared directly and no hash is computed. A copy that
    // cannot be sampled gives nothing, which is unequal to a present sample, so it counts as not
    // matching.
    if (expectedSample)
        return sampledBytesOfFile(path) == expectedSample;
    const std::optional<QByteArray> hash = VKTHash::MD5HashData(QUrl::fromLocalFile(path));
    return hash && *hash == expectedHash;
}

// Puts the file at \a source at \a destination (moved or copied, synced), after removing a
// leftover there; then unlocks it when it carries the immutable flag. A copy must hold the bytes
// that were hashed (\a expectedSize, \a expectedHash); one that does not is removed again.
bool placeContentFile(const QString &source, const QString &destination, bool canMove,
                      bool leftover, quint64 expectedSize, const QByteArray &expectedHash,
                      const std::optional<QByteArray> &expectedSample, Platform::Error *error)
{
    // Each step writes to this local error, so the cause can be logged even when the caller passed
    // no error object.
    Platform::Error stepError;
    if (leftover && !VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(destination), &stepError)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Failed to remove previous file: %1"_s.arg(stepError.debugDescription());
        if (error)
            *error = stepError;
        return false;
    }
    // The file is synced before its folder: the new name should not become lasting while the data
    // behind it might still be lost. A moved file is not compared with the hash afterwards; for
    // that reason the caller hashes it anew instead of taking over a given hash.
    if (canMove) {
        if (!FS::moveItem(source, destination, &stepError)
            || !synchronizeContentPath(destination, false, &stepError)
            || !synchronizeContentPath(QFileInfo(destination).absolutePath(), true, &stepError)) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << u"Failed to move file: %1"_s.arg(stepError.debugDescription());
            if (error)
                *error = stepError;
            return false;
        }
    } else if (!FS::atomicCopyItem(source, destination, &stepError)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Failed to copy file: %1"_s.arg(stepError.debugDescription());
        if (error)
            *error = stepError;
        return false;
    } else if (!copyHoldsHashedBytes(destination, expectedSize, expectedHash, expectedSample)) {
        // The file changed after it was hashed: its copy would sit under another content's name.
        VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(destination));
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Failed to copy file: %1 changed while it was copied"_s.arg(source);
        if (error)
            *error = Platform::Error::make(
                VKTErrorDomain, VKTContentAction::ContentFileNotStorableError,
                u"The file “%1” changed while it was stored."_s.arg(QFileInfo(source).fileName()),
                { { contentActionURLErrorKey, QUrl::fromLocalFile(source) } });
        return false;
    }
    // A file can bring its immutable flag along. With the flag set it could later be neither
    // removed nor renamed nor hard-linked, so a flag that cannot be cleared makes the placing
    // fail.
    const std::optional<FS::FileAttributes> placed = FS::attributes(destination, error);
    if (!placed)
        return false;
    return !placed->immutable || FS::clearImmutable(destination, error);
}

// Stands in where no file system error exists to pass on, as for a URL that is not a file URL,
// whose attributes are not even asked for.
Platform::Error contentAttributesError(const QUrl &url)
{
    return Platform::Error::make(VKTErrorDomain, VKTContentAction::ContentFileAttributesError,
                                 VKTLocalization::VKTLocalizedString(
                                     "Could not determine file attributes. (Error code: %li)",
                                     u"Could not determine file attributes. (Error code: %1)"_s)
                                     .arg(VKTContentAction::ContentFileAttributesError),
                                 { { contentActionURLErrorKey, url } });
}

Platform::Error contentNotStorableError(const QUrl &url, const QString &reason)
{
    return Platform::Error::make(VKTErrorDomain, VKTContentAction::ContentFileNotStorableError,
                                 reason, { { contentActionURLErrorKey, url } });
}

// Whether \a handle has exactly the contents of \a subContents as sub contents.
bool hasSubContents(const VKTContentHandle *handle, const QList<VKTContent *> &subContents)
{
    // Compared as sets, so order and repetition do not matter: A, B matches B, A, B.
    const QList<VKTContent *> own = handle->subContents();
    const QSet<VKTContent *> given(subContents.cbegin(), subContents.cend());
    const QSet<VKTContent *> present(own.cbegin(), own.cend());
    return given == present;
}

// Sets what both kinds of handle have in common. The original path, size and hash stay unset;
// contentHandleForImportedFile adds them afterwards.
VKTContentHandle *
insertContentHandle(VKTContent *mainContent, const QList<VKTContent *> &subContents, bool converted,
                    bool conversionIsTransparent, const QString &converterIdentifier,
                    Platform::ManagedObjectContext *libraryContext, Platform::Error *error)
{
    auto *handle = error ? VKTContentHandle::insertInManagedObjectContext(libraryContext, error)
                         : VKTContentHandle::insertInManagedObjectContext(libraryContext);
    if (!handle)
        return nullptr;
    handle->setMainContent(mainContent);
    handle->setConvertedValue(converted);
    handle->setConversionIsTransparentValue(conversionIsTransparent);
    handle->setConverterIdentifier(converterIdentifier);
    const QSet<VKTContent *> unique(subContents.cbegin(), subContents.cend());
    // Keeps the first occurrence of each content and the order given: A, B, A becomes A, B. A set
    // alone would lose the order.
    QList<VKTContent *> ordered;
    for (VKTContent *content : subContents) {
        if (unique.contains(content) && !ordered.contains(content))
            ordered.append(content);
    }
    handle->setSubContents(ordered);
    return handle;
}

} // namespace

// Hash and bytes come from a single read and so describe the same state of the file. Passed on to
// createContentWithURL together, they allow a finished copy to be checked against the very bytes
// that were hashed.
std::optional<VKTContentAction::SampledFile> VKTContentAction::sampleFile(const QString &path)
{
    std::optional<QByteArray> bytes = sampledBytesOfFile(path);
    if (!bytes)
        return std::nullopt;
    SampledFile sampled;
    sampled.hash = Platform::Digest::hexString(Platform::Digest::md5(*bytes)).toLatin1();
    sampled.bytes = std::move(*bytes);
    return sampled;
}

namespace {

// Common path of both createContentWithURL overloads. Checks come first, then hash and bookmark,
// and only then is the storage asked, so a file that cannot be read or linked leaves no object in
// the context. An empty sampledHash means that the caller has none; sampledBytes without a hash
// are ignored.
VKTContent *createContentWithURLAndSample(const QUrl &url, const QString &type, bool canMove,
                                          bool linked,
                                          Platform::ManagedObjectContext *libraryContext,
                                          Platform::Error *error, const QByteArray &sampledHash,
                                          const std::optional<QByteArray> &sampledBytes)
{
    TAVREL_PARAMETER_ASSERT(libraryContext);
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    // Attributes of the file itself (a link is followed): only a regular file is read, so that
    // no pipe or device is opened and waited on. The bytes are taken from the file a link names,
    // so that "Contents" never receives the link itself.
    const QString filePath = path.isEmpty() ? QString() : FS::resolvingSymlinks(path);
    Platform::Error attributesError;
    const std::optional<FS::FileAttributes> attributes
        = path.isEmpty() ? std::nullopt : FS::attributes(filePath, &attributesError);
    // attributesError is still empty when the URL had no local path, because the file system was
    // not asked; the general error is used then.
    if (!attributes) {
        if (error)
            *error = attributesError ? attributesError : contentAttributesError(url);
        return nullptr;
    }
    if (attributes->type != FS::FileType::Regular) {
        if (error)
            *error = contentNotStorableError(
                url,
                u"The item at “%1” is not a file that can be stored as a content."_s.arg(path));
        return nullptr;
    }

    QString contentType = type;
    if (contentType.isEmpty()) {
        const std::optional<Platform::UniformType> fileType = Platform::UniformType::fromFile(path);
        contentType = fileType ? fileType->identifier() : QString();
    }
    // A given hash saves reading the file again only where the placed copy is checked against it:
    // a copy of other bytes is removed and fails, a reused content is compared byte for byte.
    const std::optional<QByteArray> hash = !sampledHash.isEmpty() && !canMove && !linked
        ? std::optional<QByteArray>(sampledHash)
        : VKTHash::MD5HashData(url, error);
    if (!hash)
        return nullptr;
    // Taken from the name that was given, not from the file behind a link: for a link "cover.png"
    // to "0001.dat" the content gets "png".
    const QString extension = contentPathExtension(path);

    std::optional<QByteArray> bookmark;
    // Made before the library is searched, so a file that cannot be bookmarked fails here even if
    // its bytes are already stored. When an existing content is found, the bookmark is dropped
    // unused.
    if (linked) {
        bookmark = [&]() -> std::optional<QByteArray> {
            const std::optional<Platform::Bookmark> made = Platform::Bookmark::create(path, error);
            return made ? std::optional<QByteArray>(made->data()) : std::nullopt;
        }();
        if (!bookmark)
            return nullptr;
    }

    // A file reached through a link of the given name belongs to whoever made the link: it is
    // copied, never moved away from under the link.
    const std::optional<FS::FileAttributes> given = FS::attributes(path);
    const bool move = canMove && given && given->type != FS::FileType::SymbolicLink;
    // The callbacks hold copies of path, size, hash and sample, so they do not depend on the local
    // variables of this function.
    VKTContentStorage::Source source;
    source.size = attributes->size;
    source.hash = *hash;
    // Equal size and hash do not prove equal bytes, as the hash of a large file may cover a sample
    // of it. This comparison reads both files in full.
    source.isHeldByFile = [filePath](const QString &candidate) {
        return contentFilesAreEqual(filePath, candidate);
    };
    // The kept sample stands for the hash only where the hash is the caller's, taken with it.
    const std::optional<QByteArray> sample
        = !sampledHash.isEmpty() && !canMove && !linked ? sampledBytes : std::nullopt;
    // The size and hash passed on are those found above. If the file changes before the storage
    // calls this, the copy no longer matches them and is refused.
    source.place = [filePath, move, size = attributes->size, hashed = *hash, sample](
                       const QString &destination, bool leftover, Platform::Error *placeError) {
        return placeContentFile(filePath, destination, move, leftover, size, hashed, sample,
                                placeError);
    };

    if (!linked)
        return VKTContentStorage::contentForSource(source, extension, contentType, libraryContext,
                                                   error);
    // A null result has two meanings, and ok tells them apart: true means that nothing matching is
    // stored and a linked content may be created, false means that the search failed and error
    // holds the reason.
    bool ok = false;
    if (VKTContent *existing
        = VKTContentStorage::existingContentForSource(source, libraryContext, error, &ok))
        return existing;
    if (!ok)
        return nullptr;
    const Platform::EntityDescription *entity
        = VKTContent::entityInManagedObjectContext(libraryContext);
    // The link is kept in an attribute that the library's model may lack. Asking first gives a
    // clear error before an object is inserted.
    if (!entity || !entity->hasAttribute(u"linkData"_s)) {
        if (error)
            *error = contentNotStorableError(
                url, u"This library cannot link the file “%1”."_s.arg(path));
        return nullptr;
    }
    auto *content = error ? VKTContent::insertInManagedObjectContext(libraryContext, error)
                          : VKTContent::insertInManagedObjectContext(libraryContext);
    if (!content)
        return nullptr;
    // A name that ends in a dot yields an empty extension; it is stored as a null string, the same
    // as for a name without any dot.
    content->setExtension(extension.isEmpty() ? QString() : extension);
    content->setCurrentHash(*hash);
    // Size and hash are those of the linked file at this moment. The file stays where it is and
    // can change later without these values following.
    content->setCurrentSizeValue(attributes->size);
    content->setType(contentType);
    content->setValue(u"linkData"_s, *bookmark);
    // Comes last, when the new content has its hash and size, the two values by which a source is
    // described to the storage.
    VKTContentStorage::noteInsertedContent(content);
    return content;
}

} // namespace

// Without sampled bytes a finished copy is checked by hashing it again and comparing the result
// with the hash in use.
VKTContent *VKTContentAction::createContentWithURL(const QUrl &url, const QString &type,
                                                   bool canMove, bool linked,
                                                   Platform::ManagedObjectContext *libraryContext,
                                                   Platform::Error *error,
                                                   const QByteArray &sampledHash)
{
    return createContentWithURLAndSample(url, type, canMove, linked, libraryContext, error,
                                         sampledHash, std::nullopt);
}

// Passes the bytes along with their hash, so a copy is checked by comparing samples. With canMove
// or linked both are set aside and the file is hashed anew.
VKTContent *VKTContentAction::createContentWithURL(const QUrl &url, const QString &type,
                                                   bool canMove, bool linked,
                                                   Platform::ManagedObjectContext *libraryContext,
                                                   Platform::Error *error,
                                                   const SampledFile &sampled)
{
    return createContentWithURLAndSample(url, type, canMove, linked, libraryContext, error,
                                         sampled.hash, sampled.bytes);
}

VKTContent *VKTContentAction::createContentWithData(const QByteArray &data,
                                                    const QString &contentType,
                                                    const QString &contentExtension,
                                                    Platform::ManagedObjectContext *libraryContext,
                                                    Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(libraryContext);
    VKTContentStorage::Source source = VKTContentStorage::sourceForData(data);
    // Set here so that data in memory and files are looked up by the same kind of hash, and a
    // content stored from one can be found again for the other.
    source.hash = VKTHash::MD5HashData(data);
    // A local error, so the failure can be logged in full even if the caller passed none.
    Platform::Error storeError;
    VKTContent *content = VKTContentStorage::contentForSource(source, contentExtension, contentType,
                                                              libraryContext, &storeError);
    if (!content) {
        TAVREL_LOG(lcLibrary, Info).noquote()
            << u"Failed to write file data: %1"_s.arg(storeError.debugDescription());
        if (error)
            *error = storeError;
    }
    return content;
}

// Reuses a handle only if the original path, size and hash and the sub contents all agree. The
// same bytes imported from "/a/x.pdf" and "/b/x.pdf" therefore get two handles on one main
// content, each remembering its own origin. The conversion values are not part of the comparison:
// a reused handle keeps the ones it has, and the arguments are ignored.
VKTContentHandle *VKTContentAction::contentHandleForImportedFile(
    VKTContent *mainContent, const QList<VKTContent *> &subContents, const QString &originalPath,
    quint64 originalSize, const QByteArray &originalHash, bool converted,
    bool conversionIsTransparent, const QString &converterIdentifier,
    Platform::ManagedObjectContext *libraryContext, bool *reused, Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(mainContent);
    TAVREL_PARAMETER_ASSERT(libraryContext);
    // Set before the search, so that it is also false when a new handle is created or the
    // insertion fails.
    if (reused)
        *reused = false;
    for (VKTContentHandle *handle : mainContent->mainContentHandles()) {
        if (handle->originalPath() == originalPath && handle->originalSizeValue() == originalSize
            && handle->originalHash() == originalHash && hasSubContents(handle, subContents)) {
            if (reused)
                *reused = true;
            return handle;
        }
    }
    VKTContentHandle *handle
        = insertContentHandle(mainContent, subContents, converted, conversionIsTransparent,
                              converterIdentifier, libraryContext, error);
    if (!handle)
        return nullptr;
    handle->setOriginalPath(originalPath);
    handle->setOriginalSizeValue(originalSize);
    handle->setOriginalHash(originalHash);
    return handle;
}

// Data has no original file, so main and sub contents alone decide about reuse. The handle
// returned may thus be one made for an imported file, with an original path and other conversion
// values than those passed in; the first match wins. A new handle has its origin left unset.
VKTContentHandle *VKTContentAction::contentHandleForStoredData(
    VKTContent *mainContent, const QList<VKTContent *> &subContents, bool converted,
    bool conversionIsTransparent, const QString &converterIdentifier,
    Platform::ManagedObjectContext *libraryContext, Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(mainContent);
    TAVREL_PARAMETER_ASSERT(libraryContext);
    for (VKTContentHandle *handle : mainContent->mainContentHandles()) {
        if (hasSubContents(handle, subContents))
            return handle;
    }
    return insertContentHandle(mainContent, subContents, converted, conversionIsTransparent,
                               converterIdentifier, libraryContext, error);
}
