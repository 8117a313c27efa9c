// The checks and conversions of PDF, image, audio and video files before they are stored.

#include "Library/VKTCreateContentHandlesAction.h"
#include "Library/VKTGarbageCollectionAction.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSImage+VKTMultipage.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/LibraryLogging.h"
#include "Media/AVAsset+VKTAdditions.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Media/HEIFImage.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaPreparation.h"
#include "Platform/PDF/PDFDocument.h"
#include "Shell/VKTConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringDecoder>
#include <QUuid>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

constexpr qint64 preparationError = 142;

Platform::Error preparationFailure(const char *key, const QUrl &url,
                                   const std::optional<Platform::Error> &underlying = std::nullopt)
{
    QVariantMap info { { Platform::URLErrorKey, url } };
    if (underlying && !underlying->isNull())
        info.insert(Platform::UnderlyingErrorKey, QVariant::fromValue(*underlying));
    return Platform::Error::make(VKTErrorDomain, preparationError,
                                 VKTLocalization::VKTLocalizedString(key, QString::fromUtf8(key)),
                                 info);
}

// The height the image at \a path is shown with: the one its header states, else that of its
// decoded picture, within the limits that the image pages of a document are read with (a photo
// that a document can show is never refused for Qt's smaller default limit); 0 when the file is
// no readable image.
int displayedImageHeight(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(
        int(VKTMultipage::VKTMultipageMaximumImagePixels * 4 / (1024 * 1024)));
    if (!reader.canRead())
        return 0;
    const QSize size = reader.size();
    if (size.isValid())
        return size.height();
    return reader.read().height();
}

} // namespace

std::optional<VKTCreateContentHandlesAction::Preparation>
VKTCreateContentHandlesAction::preparePDFContent(const QUrl &url, Platform::Error *error) const
{
    TAVREL_ASSERT(!m_skipChecks, u"Skipping checks not possible for PDF import"_s);
    Platform::Error openError;
    const std::shared_ptr<Platform::PDFDocument> document
        = Platform::PDFDocument::documentWithContentsOfFile(url.toLocalFile(), &openError);
    if (!document) {
        Platform::setError(error, preparationFailure("PDF can not be displayed.", url, openError));
        return std::nullopt;
    }
    return Preparation { url, false, true, QString() };
}

std::optional<VKTCreateContentHandlesAction::Preparation>
VKTCreateContentHandlesAction::prepareImageContent(const QUrl &url, VKTProgressMonitor *monitor,
                                                   QStringList *temporaryFolders,
                                                   Platform::Error *error) const
{
    Q_UNUSED(monitor);
    const QString path = url.toLocalFile();
    const std::optional<Platform::UniformType> type = Platform::UniformType::fromFile(path);
    const bool heic = type && type->identifier() == u"public.heic"_s;
    const bool heif = heic || (type && type->conformsTo(u"public.heif"_s));
    // HEIF and HEIC images are decoded through libheif (Qt cannot read them here).
    QImage image;
    if (heif && (!m_skipChecks || heic))
        image = Platform::HEIFImage::imageFromFile(path);
    if (!m_skipChecks && (heif ? image.height() : displayedImageHeight(path)) <= 0) {
        Platform::setError(error, preparationFailure("Image can not be displayed.", url));
        return std::nullopt;
    }
    if (!heic)
        return Preparation { url, false, true, QString() };

    const std::optional<QString> folder = tempConversionDirectory(error);
    if (!folder)
        return std::nullopt;
    temporaryFolders->append(*folder);
    const QString output = QDir(*folder).filePath(
        convertedFilenameForFile(QFileInfo(path).fileName(), Platform::kUTTypeJPEG));
    QImageWriter writer(output, "jpeg");
    if (image.isNull() || !writer.write(image.convertToFormat(QImage::Format_RGB888))) {
        Platform::setError(
            error,
            preparationFailure("Could not prepare for image conversion, so this high-quality "
                               "image can't be added to the project.",
                               url));
        return std::nullopt;
    }
    return Preparation { QUrl::fromLocalFile(output), true, true, QString() };
}

std::optional<VKTCreateContentHandlesAction::Preparation>
VKTCreateContentHandlesAction::preparePlainTextContent(const QUrl &url,
                                                       QStringList *temporaryFolders,
                                                       Platform::Error *error) const
{
    const QString path = url.toLocalFile();
    const std::optional<QByteArray> bytes = Platform::FileSystem::readFile(path);
    if (!bytes) {
        Platform::setError(error, preparationFailure("Could not read the text file.", url));
        return std::nullopt;
    }
    // A byte-order mark names the encoding; otherwise valid UTF-8 is read as such, anything
    // else as Latin-1 (every byte is a character there: nothing is dropped).
    QString text;
    if (const std::optional<QStringConverter::Encoding> marked
        = QStringConverter::encodingForData(*bytes);
        marked && *marked != QStringConverter::Utf8) {
        text = QStringDecoder(*marked).decode(*bytes);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(*bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(*bytes);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const std::optional<QString> folder = tempConversionDirectory(error);
    if (!folder)
        return std::nullopt;
    temporaryFolders->append(*folder);
    const QString output = QDir(*folder).filePath(
        convertedFilenameForFile(QFileInfo(path).fileName(), Platform::kUTTypeHTML));
    Platform::Error writeError;
    if (!Platform::FileSystem::writeDataAtomically(
            VKTGarbageCollectionAction::QHTML2StringFromPlainText(text).toUtf8(), output,
            &writeError)) {
        Platform::setError(error,
                           preparationFailure("Could not read the text file.", url, writeError));
        return std::nullopt;
    }
    // The page is the program's own text dialect, so the copy is typed as such: the text
    // editor opens only that type.
    return Preparation { QUrl::fromLocalFile(output), true, true, QString(), UTTypeQHTML2 };
}

std::optional<VKTCreateContentHandlesAction::Preparation>
VKTCreateContentHandlesAction::prepareMultimediaContent(const QUrl &url,
                                                        VKTProgressMonitor *monitor,
                                                        QStringList *temporaryFolders,
                                                        Platform::Error *error) const
{
    if (m_skipChecks)
        return Preparation { url, false, true, QString() };
    const QString path = url.toLocalFile();
    // A fresh asset: the shared cache may hold what an earlier file at this path held.
    const Platform::MediaAsset asset(url);
    const bool playable = Platform::MediaPreparation::isPlayable(path);
    const bool decodable = VKTAdditions::allVideoTracksAreDecodeable(&asset);
    if (decodable && VKTAdditions::containsHVC1Video(&asset)) {
        const std::optional<QString> folder = tempConversionDirectory(error);
        if (!folder)
            return std::nullopt;
        temporaryFolders->append(*folder);
        const QString output = QDir(*folder).filePath(
            convertedFilenameForFile(QFileInfo(path).fileName(), Platform::kUTTypeMovie));
        VKTActionProgressTask task(monitor, 100);
        quint64 reported = 0;
        Platform::MediaPreparation::ExportRequest request;
        request.sourcePath = path;
        request.outputPath = output;
        request.isCancelled = [&task] { return task.isCancelled(); };
        request.progress = [&task, &reported](double fraction) {
            const quint64 percent = quint64(std::clamp(fraction, 0.0, 1.0) * 100);
            if (percent > reported) {
                task.advance(percent - reported);
                reported = percent;
            }
        };
        Platform::Error exportError;
        if (Platform::MediaPreparation::exportMPEG4(request, &exportError)
            != Platform::MediaReadStatus::Completed) {
            Platform::setError(
                error,
                preparationFailure("A high-quality video was unsuccessfully transcoded, so "
                                   "it can't be added to the project.",
                                   url, exportError));
            return std::nullopt;
        }
        return Preparation { QUrl::fromLocalFile(output), true, true, QString() };
    }
    if (!playable) {
        Platform::setError(error, preparationFailure("Media is not playable.", url));
        return std::nullopt;
    }
    const std::atomic_bool cancelled = false;
    const Platform::MediaPreparation::SampleTest test
        = Platform::MediaPreparation::testSamples(path, 3, &cancelled);
    if (test.track == Platform::MediaPreparation::SampleTrack::None) {
        Platform::setError(error,
                           preparationFailure("Media has neither audio nor video tracks.", url));
        return std::nullopt;
    }
    if (test.status != Platform::MediaReadStatus::Completed) {
        Platform::setError(error, preparationFailure("Media is not readable.", url, test.error));
        return std::nullopt;
    }
    return Preparation { url, false, true, QString() };
}

std::optional<QString>
VKTCreateContentHandlesAction::tempConversionDirectory(Platform::Error *error)
{
    const QString folder
        = QDir(QDir::tempPath())
              .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    Platform::Error createError;
    if (!FS::ensureDirectory(folder, &createError)) {
        Platform::setError(
            error,
            preparationFailure("Could not prepare for transcoding, so this high-quality "
                               "image or video can't be added to the project.",
                               QUrl::fromLocalFile(folder), createError));
        return std::nullopt;
    }
    return folder;
}

QString VKTCreateContentHandlesAction::convertedFilenameForFile(const QString &fileName,
                                                                const QString &destinationType)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0 || dot == fileName.size() - 1)
        return fileName;
    const QString extension = fileName.mid(dot + 1);
    QString replacement = extension;
    if (destinationType == Platform::kUTTypePNG)
        replacement = u"png"_s;
    else if (destinationType == Platform::kUTTypeJPEG)
        replacement = u"jpg"_s;
    else if (destinationType == Platform::kUTTypeMovie)
        replacement = u"mov"_s;
    else if (destinationType == Platform::kUTTypeHTML)
        replacement = u"html"_s;
    return fileName.left(dot + 1) + replacement;
}
