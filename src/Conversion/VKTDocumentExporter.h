#pragma once

#include "Platform/Foundation/Error.h"

#include <QUrl>

#include <functional>
#include <memory>

/*!
    \brief Turns the HTML of a text document into a DOCX file.

    The conversion itself is the converter application's; it is reached through a factory that
    whoever provides it installs with setConverterFactory(). Without one installed, every
    conversion fails with VKTErrorDomain 142 ("converter not available") and writes nothing.

    \note Thread: any; one exporter serves one conversion.
*/
class VKTDocumentExporter
{
public:
    // The conversion an installed converter performs: the HTML file \a htmlURL as a DOCX file at
    // \a docxURL; false with the converter's error.
    class Converting
    {
    public:
        virtual ~Converting();
        virtual bool convertHTML(const QUrl &htmlURL, const QUrl &docxURL, Platform::Error *error)
            = 0;
    };
    using Factory = std::function<std::unique_ptr<Converting>()>;

    VKTDocumentExporter();
    ~VKTDocumentExporter();

    // Converts the HTML file \a htmlURL into a DOCX file at \a docxURL. False with the
    // converter's error, or with VKTErrorDomain 142 when no converter is installed.
    bool convertHTML(const QUrl &htmlURL, const QUrl &docxURL, Platform::Error *error);

    // Installs the converter that new exporters use (empty: none). Any thread.
    static void setConverterFactory(Factory factory);

private:
    std::unique_ptr<Converting> m_converter;
};
