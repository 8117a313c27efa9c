#pragma once

#include "Platform/Foundation/Rect.h"

#include <QString>

namespace Platform {
class PrintInfo;
}

// The keys of the print settings and of the user defaults that remember two of them.
inline const QString VKTPrintSettingsDocumentZoomKey
    = QStringLiteral("com_tavrel_print_printSettings_documentZoom");
inline const QString VKTPrintSettingsRelativeMarginWidthKey
    = QStringLiteral("com_tavrel_print_printSettings_relativeMarginWidth");
inline const QString VKTPrintSettingsScaledContentRectKey
    = QStringLiteral("com_tavrel_print_printSettings_scaledContentRect");
inline const QString VKTPrintSettingsScaledDocumentWidthKey
    = QStringLiteral("com_tavrel_print_printSettings_scaledDocumentWidth");
inline const QString VKTPrintSettingsScaledMarginWidthKey
    = QStringLiteral("com_tavrel_print_printSettings_scaledMarginWidth");

/*!
    What a document print keeps in its print info: the document zoom (the print info's scaling
    factor, remembered in the user defaults), the margin column's share of the usable width
    (a print setting, remembered too) and, for the running print only, the usable rectangle and
    the two column widths in view units.

    \note Main thread (the setters of the remembered values write the user defaults).
*/
namespace VKTAdditions {

// The paper less the margins, top-down.
Platform::Rect contentRect(const Platform::PrintInfo &printInfo);

// Margins equal to the printer's unprintable border, nothing centred: where a print lays its
// pages out itself.
void setMarginsToPrinterBorder(Platform::PrintInfo &printInfo);

double documentZoom(const Platform::PrintInfo &printInfo);
// Also remembered, as a float, in the user defaults.
void setDocumentZoom(Platform::PrintInfo &printInfo, double zoom);

// Clamped to 0 … 0.9 (not a number: 0.9); 0.25 without an entry.
double relativeMarginWidth(const Platform::PrintInfo &printInfo);
// Clamped the same way; also remembered, as a float, in the user defaults.
void setRelativeMarginWidth(Platform::PrintInfo &printInfo, double width);

// The zero rectangle when never stored.
Platform::Rect scaledContentRect(const Platform::PrintInfo &printInfo);
void setScaledContentRect(Platform::PrintInfo &printInfo, const Platform::Rect &rect);
// Read back at float precision; the greatest finite double when never stored.
double scaledDocumentWidth(const Platform::PrintInfo &printInfo);
void setScaledDocumentWidth(Platform::PrintInfo &printInfo, double width);
double scaledMarginWidth(const Platform::PrintInfo &printInfo);
void setScaledMarginWidth(Platform::PrintInfo &printInfo, double width);

// The defaults of the two remembered settings: zoom 1.0, margin width 0.25.
void registerPrintDefaults();

} // namespace VKTAdditions
