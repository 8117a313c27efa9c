#pragma once

#include <QVariantMap>

/*!
    \brief The user's choices for the reference-manager import: the document groups built from a
    record's bibliographic data, the parts of the document name, and whether a record without a
    file becomes a text document of its title and abstract.

    The dictionary form holds exactly the fourteen "k…" keys, each a boolean. Reading a dictionary
    (initWithDictionary, fromDictionary) sets every switch from its key: a missing key, or a
    missing dictionary, reads as off, not as the default, so settings stored by an older version
    keep what they did not know switched off. The defaults are the constructor's: groups from the
    publication type, the name from first author and year, and a text document from the abstract
    when the file is not found.

    The application state keeps the current settings as this dictionary under the user default
    "VKTReferenceManagerImportSettings".
*/
class VKTReferenceManagerImportSettings
{
public:
    // The defaults.
    VKTReferenceManagerImportSettings() = default;
    // Every switch from its key of \a dictionary (a missing key: off).
    [[nodiscard]] static VKTReferenceManagerImportSettings
    initWithDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QVariantMap toDictionary() const;
    void fromDictionary(const QVariantMap &dictionary);

    bool documentGroupFromFirstAuthor() const { return m_documentGroupFromFirstAuthor; }
    void setDocumentGroupFromFirstAuthor(bool on) { m_documentGroupFromFirstAuthor = on; }
    bool documentGroupFromType() const { return m_documentGroupFromType; }
    void setDocumentGroupFromType(bool on) { m_documentGroupFromType = on; }
    bool documentGroupFromPeriodical() const { return m_documentGroupFromPeriodical; }
    void setDocumentGroupFromPeriodical(bool on) { m_documentGroupFromPeriodical = on; }
    bool documentGroupForCoAuthors() const { return m_documentGroupForCoAuthors; }
    void setDocumentGroupForCoAuthors(bool on) { m_documentGroupForCoAuthors = on; }
    bool documentGroupFromEdition() const { return m_documentGroupFromEdition; }
    void setDocumentGroupFromEdition(bool on) { m_documentGroupFromEdition = on; }
    bool documentGroupFromLanguage() const { return m_documentGroupFromLanguage; }
    void setDocumentGroupFromLanguage(bool on) { m_documentGroupFromLanguage = on; }
    bool documentGroupFromPublisher() const { return m_documentGroupFromPublisher; }
    void setDocumentGroupFromPublisher(bool on) { m_documentGroupFromPublisher = on; }
    bool documentGroupFromVolume() const { return m_documentGroupFromVolume; }
    void setDocumentGroupFromVolume(bool on) { m_documentGroupFromVolume = on; }
    bool documentGroupFromSource() const { return m_documentGroupFromSource; }
    void setDocumentGroupFromSource(bool on) { m_documentGroupFromSource = on; }
    bool documentGroupFromIssue() const { return m_documentGroupFromIssue; }
    void setDocumentGroupFromIssue(bool on) { m_documentGroupFromIssue = on; }
    bool documentGroupFromYear() const { return m_documentGroupFromYear; }
    void setDocumentGroupFromYear(bool on) { m_documentGroupFromYear = on; }
    bool documentNameFromFirstAuthor() const { return m_documentNameFromFirstAuthor; }
    void setDocumentNameFromFirstAuthor(bool on) { m_documentNameFromFirstAuthor = on; }
    bool documentNameFromPublishingYear() const { return m_documentNameFromPublishingYear; }
    void setDocumentNameFromPublishingYear(bool on) { m_documentNameFromPublishingYear = on; }
    bool importAbstractWhenNoDocument() const { return m_importAbstractWhenNoDocument; }
    void setImportAbstractWhenNoDocument(bool on) { m_importAbstractWhenNoDocument = on; }

    // The fourteen switches, in declaration order: (dictionary key, member).
    struct Switch
    {
        const char *key;
        bool VKTReferenceManagerImportSettings::*member;
    };
    static const Switch (&switches())[14];

    friend bool operator==(const VKTReferenceManagerImportSettings &,
                           const VKTReferenceManagerImportSettings &)
        = default;

private:
    bool m_documentGroupFromFirstAuthor = false;
    bool m_documentGroupFromType = true;
    bool m_documentGroupFromPeriodical = false;
    bool m_documentGroupForCoAuthors = false;
    bool m_documentGroupFromEdition = false;
    bool m_documentGroupFromLanguage = false;
    bool m_documentGroupFromPublisher = false;
    bool m_documentGroupFromVolume = false;
    bool m_documentGroupFromSource = false;
    bool m_documentGroupFromIssue = false;
    bool m_documentGroupFromYear = false;
    bool m_documentNameFromFirstAuthor = true;
    bool m_documentNameFromPublishingYear = true;
    bool m_importAbstractWhenNoDocument = true;
};
