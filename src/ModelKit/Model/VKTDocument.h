#pragma once

#include "ModelKit/Model/Generated/_VKTDocument.h"

/*!
    \brief One primary document of a project.

    A new document's renderer type is VKTRendererTypeUndefined until the code that made it sets
    the real one. Documents order by number.

    Its number is validated when the context saves: with extended validations on and a model of
    version 8 or later, a number that another document of the context (saved or not) also carries
    fails with VKTModelErrorDomain 4 "Document \"%@\" has a non unique number". Within one save
    the documents' numbers are counted once (VKTEntityNumberCounts), so a save of many documents
    costs one fetch, not one per document.

    isNewTextDocument and cachedLengthInUnits are transient: never stored, false and 0 on every
    new object.
*/
class VKTDocument : public _VKTDocument
{
    TAVREL_OBJECT(VKTDocument, _VKTDocument)
public:
    using _VKTDocument::_VKTDocument;

    void awakeFromInsert() override;

    QList<VKTDocumentNode *> allRepresentingNodes() const { return nodes(); }

    // By number, unsigned; -1, 0 or 1.
    int compare(const VKTEntity &other) const override;

    bool validateNumber(QVariant &value, Platform::Error *error);

    // Set by the code that has just made a new empty text document, read by the editor.
    bool isNewTextDocument() const { return m_isNewTextDocument; }
    void setIsNewTextDocument(bool value) { m_isNewTextDocument = value; }
    // The document's length in agreement units, kept by the agreement computation.
    quint64 cachedLengthInUnits() const { return m_cachedLengthInUnits; }
    void setCachedLengthInUnits(quint64 value) { m_cachedLengthInUnits = value; }

private:
    bool m_isNewTextDocument = false;
    quint64 m_cachedLengthInUnits = 0;
};
