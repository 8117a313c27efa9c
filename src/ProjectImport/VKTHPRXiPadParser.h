#pragma once

#include "ProjectImport/VKTHPRX1Parser.h"
#include "ProjectImport/VKTHPRXTabletText.h"

#include <QMap>

/*!
    \brief The reader of version 1.0 files of the tablet editions (iOS and Android).

    One pass, no pre-pass: the root element's version is checked (iOS: "version" 1.0 and
    "formatVersion" 2; Android: "version" 1.0 and no "formatVerion", spelled so by that
    edition), then every element start and end is routed by its lower-cased name through tables
    of the tablet vocabulary: documents are "primDoc", codes "code", and "iLink" links a code
    ("obj") to a quotation ("qRef"). The first failure any element records ends the parse there:
    nothing is made after it, and it is the import's result.

    Data sources are read from the container's "documents/<loc>" ("Documents/<loc>" in Android
    containers), or, for a plain exchange file, from the folder "documents" beside it. There
    "loc" must be one plain file name, and the file a regular file of that folder, opened without
    following a link and no larger than a container entry may be; anything else is content that
    cannot be found. Every source must carry its upper-case "md5". Plain texts (UTF-16LE) become
    QHTML1 texts with their line lengths kept (VKTHPRXTabletText); every text gets its EDR table;
    PDFs the file's ".lut" table, read with the stored PDF.

    A quotation's "loc" is compact: "i@p, j@q" in texts (an index within a line, both counted
    from 1, the end inclusive), "l@t, r@b" in images, "s, e" in media, six ":" fields in PDFs.
    Rectangles given right to left or bottom to top are ordered, with a warning.

    UUIDs of documents, quotations, codes and users are the last "_"-separated piece of their
    IDs when that is a UUID; groups get new ones. No colours, transcripts, queries or networks.
*/
class VKTHPRXiPadParser : public VKTHPRX1Parser
{
public:
    VKTHPRXiPadParser(quint64 version, const VKTHPRXCreatorInfo &creator,
                      const Platform::TextSpool &spool, bool transient,
                      VKTHPRXParserDelegate *delegate);
    ~VKTHPRXiPadParser() override;

    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Attributes &attributes) override;

    // Whether the root element's attributes name a file this reader can read; the refusal in
    // \a error.
    bool checkVersionWithAttributes(const Attributes &attributes, Platform::Error *error) const;

    const VKTHPRXTabletText &tabletText() const { return m_tabletText; }

protected:
    VKTActionResultPtr willParse() override;
    void didEndElement(Platform::XMLEventParser &parser, const QString &name) override;

    void checkRootWithAttributes(const Attributes &attributes);
    void createUserWithAttributes(const Attributes &attributes) override;
    VKTActionResultPtr createContentHandleWithAttributes(const Attributes &attributes) override;
    QString rendererTypeForTypeString(const QString &type, QString &extension,
                                      Platform::Error *error) const override;
    Platform::Error errorForFailedProcessingOfContentOfFile(const QString &loc) const override;
    // "<loc>.lut" of the documents folder (lower case in every edition's containers).
    std::shared_ptr<VKTPDFLookupTable>
    createPDFLookupTableForLocation(const QString &location, const Platform::PDFDocument *document,
                                    Platform::Error *error) override;
    void createDocumentWithAttributes(const Attributes &attributes) override;
    void createQuotationWithAttributes(const Attributes &attributes) override;
    VKTActionResultPtr createTextLocatorWithAttributes(const Attributes &attributes) override;
    VKTActionResultPtr createPDFTextLocatorWithAttributes(const Attributes &attributes) override;
    qint64 proposedQuotationNumber(const QString &id, const Attributes &attributes) override;
    void createPDFGraphicLocatorWithAttributes(const Attributes &attributes) override;
    void createTagWithAttributes(const Attributes &attributes) override;
    void createMemoWithAttributes(const Attributes &attributes) override;
    // Comments are dated 1 January 1970; their text as a memo's.
    VKTComment *createCommentWithID(const QString &commentID) override;
    // "iLink": the code "obj" to the quotation "qRef".
    virtual void createTabletTagQuotationLinkWithAttributes(const Attributes &attributes);

private:
    using StartRoute = StartRow<VKTHPRXiPadParser>;
    using EndRoute = EndRow<VKTHPRXiPadParser>;
    static const StartRoute s_tabletStartTable[];
    static const EndRoute s_tabletEndTable[];

    // The UUID the last "_"-separated piece of \a id names, else a new one.
    QUuid UUIDFromID(const QString &id, const QString &element);
    // The bytes of the data source at \a loc (with \a suffix added): the container's entry, or
    // the file of the folder beside a plain exchange file; nothing when there is none.
    std::optional<QByteArray> dataSourceData(const QString &loc, const QString &suffix,
                                             bool lowerCaseFolder);
    std::optional<QByteArray> fileBesideExchangeFile(const QString &loc);
    Platform::Error tabletFailure(qint64 code, const QString &description,
                                  const QString &suggestion) const;
    // The quotation's compact location, by the current document's kind.
    void createLocatorFromCompactLocation(const Attributes &attributes);
    // A text position (location and length in UTF-16 code units) on the current text; a range
    // past its end is refused.
    VKTActionResultPtr placeTabletText(const QMap<QString, QString> &positions);
    // A PDF text position checked against the current PDF's table; none without a table.
    void placeTabletPDFText(const QString &startPage, const QString &startIndex,
                            const QString &endPage, const QString &endIndex);
    VKTActionResultPtr tabletQuotationFailure(const char *key, const QString &text,
                                              const QString &description) const;
    void addCommentOfAttributes(const Attributes &attributes, Platform::ManagedObject *entity);
    void warnOfReorderedRectangle(double width, double height);
    // The plain text of a memo's or comment's data source: RTF, else HTML (a plain text is HTML
    // once imported); none without a readable file.
    std::optional<QString> plainTextOfDataSource(VKTContentHandle *handle) const;
    Platform::Error missingPlainTextError() const;

    QHash<QString, int> m_tabletStartRoutes;
    QHash<QString, int> m_tabletEndRoutes;
    VKTHPRXTabletText m_tabletText;
    quint64 m_docNumber = 1;
    quint64 m_quotationNumber = 1;
    QString m_currentContentID;
};
