#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// Errors of XSLT transforms (XMLErrorDomain, XMLSchema.h): the stylesheet cannot be compiled,
// the transform failed or was refused something, it was stopped on request, it ran too long.
// Each carries the first problem's message and line (XMLErrorMessageKey, XMLErrorLineKey).
enum XSLTErrorCode : qint64 {
    XSLTStylesheetUnusableError = 10,
    XSLTTransformFailedError = 11,
    XSLTTransformCancelledError = 12,
    XSLTTimeLimitError = 13,
};

class XSLTransformPrivate;

/*!
    \brief A compiled XSLT 1.0 stylesheet with the EXSLT extensions (libxslt, libexslt) and its
    application to documents.

        Platform::Error error;
        const auto transform = Platform::XSLTransform::fromFile(u":/Resources/Stylesheets/r.xsl"_s,
   &error); const std::optional<QByteArray> html = transform ? transform->transformFile(xmlPath, {},
   &error) : std::nullopt;

    Stylesheets are read through QFile (resource paths work) and compiled from their bytes, with
    the path as their base URL. Nothing here changes the libraries' process-wide settings: the
    EXSLT functions are registered once at start-up (XML::initializeParser()), and every parse
    takes its own options. The stylesheet is parsed without network access; the input document
    without network access, without a DTD loaded and without entity substitution, large texts
    allowed; an input that declares entities is refused (XSLTTransformFailedError). Included and
    imported stylesheets and document()'s files are parsed with no entity substitution, no DTD
    and no network either (libxslt's own loader would substitute entities).

    A stylesheet is code, so each transform runs under security preferences of its own: it may
    not write files (exsl:document, xsl:document), create folders or reach the network, and may
    read (document(), xsl:include, xsl:import) only files inside the stylesheet's own folder.
    A refusal fails the transform. The nesting of templates is bounded (3,000), and a watchdog
    stops a transform that runs over its time limit or whose cancellation was asked for, between
    instructions and inside a long XPath expression (its operation limit).

    Errors are Errors of XMLErrorDomain: XMLNotWellFormedError for an input or stylesheet that is
    not XML, XSLTStylesheetUnusableError, XSLTTransformFailedError, XSLTTransformCancelledError,
    XSLTTimeLimitError; an unreadable file gives the file layer's error.

    \note A compiled stylesheet is read-only: it may transform on several threads at once.
*/
class XSLTransform
{
public:
    struct Options
    {
        // Texts over libxml2's default limits (10 MB a node) in the input.
        bool hugeInput = true;
        std::chrono::milliseconds timeLimit { 60000 };
        int maxTemplateDepth = 3000;
        // Asked by the watchdog, on its own thread, every few milliseconds: true stops the
        // transform with XSLTTransformCancelledError.
        std::function<bool()> isCancelled;
    };

    ~XSLTransform();
    XSLTransform(const XSLTransform &) = delete;
    XSLTransform &operator=(const XSLTransform &) = delete;

    // The stylesheet in the file at \a path (a resource path too); its folder is the one the
    // transforms may read from.
    [[nodiscard]] static std::shared_ptr<const XSLTransform> fromFile(const QString &path,
                                                                      Error *error = nullptr);
    // The stylesheet \a bytes, relative references resolved against \a baseURL (a path).
    [[nodiscard]] static std::shared_ptr<const XSLTransform>
    fromData(const QByteArray &bytes, const QString &baseURL, Error *error = nullptr);

    // Applies the stylesheet to the document in the file at \a path and answers the result as
    // the stylesheet's output settings write it (method, encoding, indentation).
    std::optional<QByteArray> transformFile(const QString &path, const Options &options,
                                            Error *error = nullptr) const;
    std::optional<QByteArray> transformData(const QByteArray &xml, const QString &label,
                                            const Options &options, Error *error = nullptr) const;

    QString baseURL() const;

private:
    explicit XSLTransform(std::unique_ptr<XSLTransformPrivate> d);
    // The input from \a descriptor when it is not -1, else from \a xml.
    std::optional<QByteArray> transform(int descriptor, const QByteArray &xml, const QString &label,
                                        const Options &options, Error *error) const;
    std::unique_ptr<XSLTransformPrivate> d;
};

namespace XML::detail {
// Registers the EXSLT extensions and the routing of libxslt's reports; called once by
// XML::initializeParser().
void initializeTransforms();
} // namespace XML::detail

} // namespace Platform
