#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

/*!
    \brief The user's choices for the SPSS syntax export: where the data go (into the syntax, or
    a separate data file written anew or left as it is), which sections the syntax gets, the
    character that splits code names into variables and values, and where the syntax goes.

    The application state keeps the dictionary form under "VKTSPSSSettings" (registered default:
    the dictionary of a fresh object, which has no "exportUrl"). Keys: "useSeparateDataFilename",
    "dataFilename", "createFreshDataFile", "includeQuotationsAuthor", "valueSeparator",
    "createTaskSection", "createSaveOutfile", "exportTarget", "exportUrl" (the path of
    exportURL, only when there is one). A string field without a value is left out.

    The defaults apply to a fresh object only: read from a dictionary, a missing Boolean is NO,
    a missing string none, a missing target 0, a missing "exportUrl" no URL.
*/
class VKTSPSSExportSettings
{
public:
    // The defaults: no separate data file, an empty data file name, a fresh data file, the
    // author, "%" as separator, the task section and the save-outfile line, target 0 (a file).
    VKTSPSSExportSettings();
    // Every field from \a dictionary, the defaults not applying.
    explicit VKTSPSSExportSettings(const QVariantMap &dictionary);

    QVariantMap toDictionary() const;
    // Sets all nine fields from \a dictionary as the dictionary constructor does.
    void fromDictionary(const QVariantMap &dictionary);

    bool useSeparateDataFilename() const { return m_useSeparateDataFilename; }
    void setUseSeparateDataFilename(bool value) { m_useSeparateDataFilename = value; }
    // Null: no value.
    QString dataFilename() const { return m_dataFilename; }
    void setDataFilename(const QString &value) { m_dataFilename = value; }
    bool createFreshDataFile() const { return m_createFreshDataFile; }
    void setCreateFreshDataFile(bool value) { m_createFreshDataFile = value; }
    bool includeQuotationsAuthor() const { return m_includeQuotationsAuthor; }
    void setIncludeQuotationsAuthor(bool value) { m_includeQuotationsAuthor = value; }
    // Null: no value.
    QString valueSeparator() const { return m_valueSeparator; }
    void setValueSeparator(const QString &value) { m_valueSeparator = value; }
    bool createTaskSection() const { return m_createTaskSection; }
    void setCreateTaskSection(bool value) { m_createTaskSection = value; }
    bool createSaveOutfile() const { return m_createSaveOutfile; }
    void setCreateSaveOutfile(bool value) { m_createSaveOutfile = value; }
    // 0: the syntax goes to exportURL; any other value: to a text editor window.
    quint64 exportTarget() const { return m_exportTarget; }
    void setExportTarget(quint64 value) { m_exportTarget = value; }
    // A file URL, or empty.
    QUrl exportURL() const { return m_exportURL; }
    void setExportURL(const QUrl &value) { m_exportURL = value; }

    bool operator==(const VKTSPSSExportSettings &other) const = default;

private:
    bool m_useSeparateDataFilename = false;
    QString m_dataFilename;
    bool m_createFreshDataFile = false;
    bool m_includeQuotationsAuthor = false;
    QString m_valueSeparator;
    bool m_createTaskSection = false;
    bool m_createSaveOutfile = false;
    quint64 m_exportTarget = 0;
    QUrl m_exportURL;
};
