#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

/*!
    \brief The names of the regular files below one folder, for finding a record's PDF: each name
    in Unicode canonical decomposition (NFD) mapped to the first file of that name in the walk's
    order (a folder's entries in the file system's listing order, a subfolder's contents right
    after the subfolder). Folders themselves are not listed, and symbolic links are not
    followed, to folders or files. Built once, on the first search below that folder.

    One index per search folder serves a whole import run: a run of thousands of records walks
    each folder once instead of twice per PDF string.

    \note Thread: one at a time (the import's).
*/
class VKTReferenceManagerFileIndex
{
public:
    // The first regular file of that name (compared in NFD, case-sensitively) below \a folder;
    // an empty path when none (also when the folder cannot be read).
    QString find(const QString &folder, const QString &name);
    // How many folders have been walked (each at most once).
    qsizetype walkedFolderCount() const { return m_folders.size(); }

private:
    const QHash<QString, QString> &namesBelow(const QString &folder);
    QHash<QString, QHash<QString, QString>> m_folders;
};

/*!
    \brief One reference of a reference manager's XML export: its bibliographic fields as read
    (nothing trimmed or changed in case; list fields in document order with their duplicates;
    single fields the last value read), and the file URL of its PDF once found.

    checkFilesWithPath() looks for the record's PDF below a folder and then below its parent:
    for every PDF string in order, the name is the last path component when the string holds
    "internal-pdf://" ("internal-pdf://" alone names nothing and is passed over), else the whole
    string; the first string that leads to a regular file wins.

    \note Thread: the import's.
*/
class VKTReferenceManagerRecord
{
public:
    VKTReferenceManagerRecord() = default;

    // The record's PDF below \a folder or its parent: true and loadableDocumentURL() set when
    // found, else false and no URL. \a index (none: one for this search only) keeps the folders'
    // names for later searches of the run.
    bool checkFilesWithPath(const QString &folder, VKTReferenceManagerFileIndex *index = nullptr);
    // A regular file named \a name below \a folderPath: true and loadableDocumentURL() set.
    bool findfile(const QString &name, const QString &folderPath,
                  VKTReferenceManagerFileIndex *index = nullptr);
    // The name a PDF string looks for; empty when it names nothing.
    static QString fileNameOfPDFURLString(const QString &string);

    const QUrl &loadableDocumentURL() const { return m_loadableDocumentURL; }
    void setLoadableDocumentURL(const QUrl &url) { m_loadableDocumentURL = url; }

    const QStringList &authors() const { return m_authors; }
    void setAuthors(const QStringList &values) { m_authors = values; }
    const QStringList &authorAddresses() const { return m_authorAddresses; }
    void setAuthorAddresses(const QStringList &values) { m_authorAddresses = values; }
    const QStringList &titles() const { return m_titles; }
    void setTitles(const QStringList &values) { m_titles = values; }
    const QStringList &years() const { return m_years; }
    void setYears(const QStringList &values) { m_years = values; }
    const QStringList &keywords() const { return m_keywords; }
    void setKeywords(const QStringList &values) { m_keywords = values; }
    const QStringList &PDFURLStrings() const { return m_PDFURLStrings; }
    void setPDFURLStrings(const QStringList &values) { m_PDFURLStrings = values; }
    const QStringList &webURLStrings() const { return m_webURLStrings; }
    void setWebURLStrings(const QStringList &values) { m_webURLStrings = values; }
    const QStringList &numbers() const { return m_numbers; }
    void setNumbers(const QStringList &values) { m_numbers = values; }
    const QStringList &volumes() const { return m_volumes; }
    void setVolumes(const QStringList &values) { m_volumes = values; }
    const QStringList &editions() const { return m_editions; }
    void setEditions(const QStringList &values) { m_editions = values; }
    const QStringList &issues() const { return m_issues; }
    void setIssues(const QStringList &values) { m_issues = values; }
    const QStringList &publishers() const { return m_publishers; }
    void setPublishers(const QStringList &values) { m_publishers = values; }
    const QStringList &languages() const { return m_languages; }
    void setLanguages(const QStringList &values) { m_languages = values; }

    const std::optional<QString> &fullTitle() const { return m_fullTitle; }
    void setFullTitle(const std::optional<QString> &value) { m_fullTitle = value; }
    const std::optional<QString> &abstract() const { return m_abstract; }
    void setAbstract(const std::optional<QString> &value) { m_abstract = value; }
    const std::optional<QString> &sourceApplication() const { return m_sourceApplication; }
    void setSourceApplication(const std::optional<QString> &value) { m_sourceApplication = value; }
    const std::optional<QString> &refType() const { return m_refType; }
    void setRefType(const std::optional<QString> &value) { m_refType = value; }
    const std::optional<QString> &notes() const { return m_notes; }
    void setNotes(const std::optional<QString> &value) { m_notes = value; }
    const std::optional<QString> &researchNotes() const { return m_researchNotes; }
    void setResearchNotes(const std::optional<QString> &value) { m_researchNotes = value; }
    const std::optional<QString> &databaseName() const { return m_databaseName; }
    void setDatabaseName(const std::optional<QString> &value) { m_databaseName = value; }

private:
    QUrl m_loadableDocumentURL;
    QStringList m_authors;
    QStringList m_authorAddresses;
    QStringList m_titles;
    QStringList m_years;
    QStringList m_keywords;
    QStringList m_PDFURLStrings;
    QStringList m_webURLStrings;
    QStringList m_numbers;
    QStringList m_volumes;
    QStringList m_editions;
    QStringList m_issues;
    QStringList m_publishers;
    QStringList m_languages;
    std::optional<QString> m_fullTitle;
    std::optional<QString> m_abstract;
    std::optional<QString> m_sourceApplication;
    std::optional<QString> m_refType;
    std::optional<QString> m_notes;
    std::optional<QString> m_researchNotes;
    std::optional<QString> m_databaseName;
};
