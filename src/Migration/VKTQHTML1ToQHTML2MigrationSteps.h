#pragma once

#include "Platform/Foundation/Range.h"
#include "Positions/VKTEncodedDOMRange.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class VKTContentHandle;
class VKTDocument;
class VKTHTMLLookupTable;
class VKTNativeTextLoader;
class VKTQHTML2Converter;
class VKTQHTMLPlainTextMapping;
class VKTSynchroList;
class VKTTextLookupTable;

namespace Platform {
class Error;
namespace DOM {
class Document;
}
} // namespace Platform

/*!
    \brief The steps that turn the stored QHTML1 text of one document, memo or comment into
    QHTML2 and move the positions that point into it. Each step is made for one call and keeps
    nothing; none changes stored data except the two locator steps, which set the new locators
    on the quotations and transcript entries of the document.

    \note Thread: the caller's (the migration's), in its contexts; no view is involved.
*/
class VKTQHTML1ToQHTML2MigrationStep
{
public:
    virtual ~VKTQHTML1ToQHTML2MigrationStep();
};

// The stored text of a content handle.
class VKTQHTML1StringForContentHandleStep : public VKTQHTML1ToQHTML2MigrationStep
{
public:
    // The main content's file read as UTF-8. Null with \a error: 141 "Missing ContentHandle"
    // (no handle), 266 "Unknown content type" (not HTML; the handle under "ContentHandle"),
    // Cocoa 4 "File not found" (no file), or the reading error.
    QString QHTML1StringForContentHandle(VKTContentHandle *handle, Platform::Error *error);
};

// The composed form of a QHTML1 text, with its encoded-range lookup table.
class VKTNFCStringForQHTML1StringStep : public VKTQHTML1ToQHTML2MigrationStep
{
public:
    // The text as the loaded tree holds it in NFC; null (no error) when it cannot be loaded.
    // \a loadedTree (when given) receives the tree the table describes: the places of the
    // text's form controls and horizontal rules in the table are found in it. \a load (when
    // given) receives the load of table and tree, which the conversion's check of the text
    // returned reads instead of loading it again.
    QString NFCStringForQHTML1String(const QString &QHTML1String,
                                     std::shared_ptr<VKTTextLookupTable> *EDRLookupTable,
                                     std::shared_ptr<const Platform::DOM::Document> *loadedTree
                                     = nullptr,
                                     std::shared_ptr<const VKTNativeTextLoader> *load = nullptr);
};

// The conversion into QHTML2, checked.
class VKTQHTML2StringFromQHTML1StringStep : public VKTQHTML1ToQHTML2MigrationStep
{
public:
    // Only a result that validates and says the same as the input; null with the converter's
    // error otherwise. \a inputElementEDRs receives the QHTML1 and the QHTML2 ranges, in that
    // order. \a QHTML1Load: the load of \a QHTML1String made by the NFC step, for the check to
    // read (VKTQHTML2Converter::setQHTML1Load); \a QHTML2Load (when given) receives the
    // check's load of the result, its HTML table the one the next step would make.
    QString QHTML2StringFromQHTML1String(const QString &QHTML1String, quint64 comparisonOptions,
                                         bool *whitespaceChanged,
                                         QList<QList<VKTEncodedDOMRange>> *inputElementEDRs,
                                         Platform::Error *error,
                                         std::shared_ptr<const VKTNativeTextLoader> QHTML1Load = {},
                                         std::shared_ptr<const VKTNativeTextLoader> *QHTML2Load
                                         = nullptr);

    // The converter the step makes (null: the whole pass sequence); tests put in converters
    // with passes of their own.
    static void setConverterFactory(std::function<std::unique_ptr<VKTQHTML2Converter>()> factory);
};

// The HTML lookup table of a QHTML2 text.
class VKTHTMLLookupTableForQHTML2StringStep : public VKTQHTML1ToQHTML2MigrationStep
{
public:
    static constexpr int maximumLoadAttempts = 5;

    // Five loads at most (each retry logged); 141 "Failed to load HTML string in
    // VKTHTMLLookupTableForQHTML2StringStep." after the last. \a codeUnitRanges (empty, not
    // absent, with no ranges given) receives the code-unit ranges of \a inputElementEDRs.
    // \a load: a load of \a QHTML2String with an HTML table made already (the conversion's
    // check), taken instead of loading the text again.
    std::shared_ptr<VKTHTMLLookupTable>
    HTMLLookupTableForQHTML2String(const QString &QHTML2String,
                                   const QList<VKTEncodedDOMRange> &inputElementEDRs,
                                   QList<Platform::Range> *codeUnitRanges, Platform::Error *error,
                                   std::shared_ptr<const VKTNativeTextLoader> load = {});

protected:
    // One load attempt (tests make some fail).
    virtual bool attemptLoad(int attempt);
};

/*!
    \brief The QHTML2 locators of a converted document: each QHTML1 locator added is mapped
    (VKTQHTMLPlainTextMapping) and, unless its range takes in replaced text, its text is
    compared with white space ignored before it is recorded. Equal QHTML1 ranges are one key.
*/
class VKTQHTML1ToQHTML2LocatorsConverter
{
public:
    // Null with the mapping's error (138) when the texts differ in more than white space.
    static std::unique_ptr<VKTQHTML1ToQHTML2LocatorsConverter>
    converter(std::shared_ptr<const VKTTextLookupTable> EDRLookupTable,
              std::shared_ptr<const VKTHTMLLookupTable> HTMLLookupTable, bool whitespaceChanged,
              const QList<QList<Platform::Range>> &inputElementCodeUnitRanges,
              Platform::Error *error);
    ~VKTQHTML1ToQHTML2LocatorsConverter();

    bool addQHTML1Locator(const VKTQHTML1TextLocator &locator);
    std::optional<VKTTextLocator>
    QHTML2LocatorForQHTML1Locator(const VKTQHTML1TextLocator &locator) const;
    bool validateTextContentsForQHTML1Locator(const VKTQHTML1TextLocator &locator,
                                              const VKTTextLocator &proposed,
                                              bool ignoringWhitespace) const;

    bool whitespaceChanged() const { return m_whitespaceChanged; }

private:
    VKTQHTML1ToQHTML2LocatorsConverter() = default;

    std::shared_ptr<const VKTTextLookupTable> m_EDRLookupTable;
    std::shared_ptr<const VKTHTMLLookupTable> m_HTMLLookupTable;
    bool m_whitespaceChanged = false;
    QHash<QPair<quint64, quint64>, VKTTextLocator> m_locators;
    std::unique_ptr<VKTQHTMLPlainTextMapping> m_mapping;
};

// Makes the converter of a document and fills it with the locators of its quotations.
class VKTCreateQHTML1ToQHTML2LocatorsConverterStep : public VKTQHTML1ToQHTML2MigrationStep
{
public:
    // Null with the converter's error, or 138 "Failed to add QHTML1 text locator to converter:
    // %@." for the first quotation whose text does not match.
    std::unique_ptr<VKTQHTML1ToQHTML2LocatorsConverter> locatorsConverterForLocatorsOfDocument(
        VKTDocument *document, std::shared_ptr<const VKTTextLookupTable> EDRLookupTable,
        std::shared_ptr<const VKTHTMLLookupTable> HTMLLookupTable, bool whitespaceChanged,
        const QList<QList<Platform::Range>> &inputElementCodeUnitRanges, Platform::Error *error);
};

// Sets the converter's QHTML2 locators on the document's quotations.
class VKTQHTML1ToQHTML2LocatorsConversionStep : public VKTQHTML1ToQHTML2MigrationStep
{
public:
    bool convertLocatorsOfDocument(VKTDocument *document,
                                   const VKTQHTML1ToQHTML2LocatorsConverter &converter);
};

// Maps and sets the document's side of the entries of the transcripts that refer to it.
class VKTQHTML1ToQHTML2SynchroListLocatorsConversionStep : public VKTQHTML1ToQHTML2MigrationStep
{
public:
    bool
    convertSynchroListLocatorsReferencingDocument(VKTDocument *document,
                                                  VKTQHTML1ToQHTML2LocatorsConverter &converter);
    bool convertLocatorsInSynchroList(VKTSynchroList *list, VKTDocument *document,
                                      VKTQHTML1ToQHTML2LocatorsConverter &converter);
};
