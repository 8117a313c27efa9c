#pragma once

#include "DataImport/VKTImportDataAction.h"
#include "DataImport/VKTReferenceManagerRecord.h"

#include <QList>

#include <memory>
#include <optional>

namespace Platform {
class XMLDocument;
class XMLNode;
} // namespace Platform

/*!
    \brief Reads a reference manager's XML export into records, one per "record" element; changes
    nothing in the project (its result is Unchanged after a complete read).

    The file is read whole through the XML document layer: no document type, no entity of any
    kind, nothing from the network, libxml2's depth and text limits. A file that cannot be read,
    is not well-formed or is refused fails with 262 "Unable to load reference manager file." (the
    parser's error beneath).

    The walk visits every node after the root element in document order (the root itself is never
    examined) and asks the monitor before each whether the run was cancelled. Element names are
    compared whole and without regard to case ("Record" is "record", "qd:record" is not); each
    recognised element fills the current record and sets the section, which decides whether a
    "url" is a PDF string ("pdf-urls"), a web address ("web-urls") or dropped (any other
    section); "title", "url" and unknown elements leave the section as it is. End tags are not
    tracked: elements after a record's end and before the next "record" still fill it.

    An element's text is its first child's, when that is a text, or the text of a first child
    "style" element; then the five XML escapes are replaced once more, as the export escapes twice.
*/
class VKTParseReferenceManagerXMLAction : public VKTImportDataAction
{
public:
    enum class Section : quint64 {
        None,
        Record,
        Author,
        AuthorAddress,
        Keyword,
        Year,
        PDFURLs,
        WebURLs,
        FullTitle,
        Abstract,
        SourceApp,
        Notes,
        ResearchNotes,
        Language,
        RefType,
        Number,
        Volume,
        Edition,
        Issue,
        Publisher,
        Database,
    };

    VKTParseReferenceManagerXMLAction(VKTProject *project, const QUrl &URL);
    ~VKTParseReferenceManagerXMLAction() override;

    QString className() const override;

    // The walk: Unchanged after the last node, Cancelled when the monitor says so.
    VKTActionResultPtr processXMLFile();
    // An element's text by the first-child rule, unescaped; none without one.
    static std::optional<QString> retrieveTextFromNode(const Platform::XMLNode &node);

    Section xmlState() const { return m_xmlState; }
    QList<std::shared_ptr<VKTReferenceManagerRecord>> records() const { return m_records; }
    const Platform::XMLDocument *XMLDocument() const { return m_document.get(); }

protected:
    VKTActionResultPtr performImport(VKTActionContext &context) override;

private:
    void readElement(const Platform::XMLNode &element);

    Section m_xmlState = Section::None;
    QList<std::shared_ptr<VKTReferenceManagerRecord>> m_records;
    std::shared_ptr<VKTReferenceManagerRecord> m_current;
    std::unique_ptr<Platform::XMLDocument> m_document;
};
