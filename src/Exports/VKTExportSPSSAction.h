#pragma once

#include "Actions/VKTAction.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class VKTDocument;
class VKTEntity;
class VKTEntityGroup;
class VKTProject;
class VKTQuotation;
class VKTSPSSExportSettings;
class VKTTag;

namespace Platform {
class Error;
} // namespace Platform

/*!
    \brief Exports the coding of the project of the action's context as SPSS syntax: one case
    per quotation (by number, then creation date) with its case number, document, quotation
    number, optional author, position and creation time, one variable per code or per stem of
    valued codes ("<stem><separator><value>"), computed variables for code groups and document
    groups, a media type, and the case data inline or in a separate data file. Changes nothing
    in the project; ends Unchanged, or Failure with 275 when two codes would share a variable
    name, or with the file system's error when a file could not be written (nothing is then
    reported as written).

    Quoted texts (title, labels, values, paths) have each apostrophe doubled and their line
    breaks and other control characters made blanks, so that every quoted piece closes on its
    line. A title longer than 247 characters is quoted in pieces of 247, 256, 256 … characters
    joined by "+ " on new lines.

    Variables: C<n>, one per plain code and one per stem, in name order. A yes/no variable is
    one column wide, a valued one as wide as the digits of its number of values (its values
    zero-padded). The code variables fill record 2 and, after each 255 variables, a further
    record; the data list declares each record's real columns and RECORDS= their count plus
    one. A code group's COMPUTE line adds the variable of each member once. An empty value
    separator makes every code a plain one.

    The author field holds the creating user's name right-aligned in 16 bytes of UTF-8, cut at
    a character boundary. Positions and times are whole numbers; a negative or unrepresentable
    one is written as 0. The creation time counts seconds from 1 January 1900 00:00 local time.

    The text editor target writes "<project> SPSS.sps" (with a separate fresh data file also
    "<project> SPSS.dat") as 0600 files in a fresh temporary folder and hands the syntax file
    to the text editor opener (setTextEditorOpener()), on the main thread; the save line names
    that folder. Without an opener the export fails with "No text editor is available." and
    writes nothing.
*/
class VKTExportSPSSAction : public VKTProjectAction
{
public:
    explicit VKTExportSPSSAction(std::shared_ptr<const VKTSPSSExportSettings> settings);
    ~VKTExportSPSSAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    const std::shared_ptr<const VKTSPSSExportSettings> &exportSettings() const
    {
        return m_settings;
    }

    // The syntax and the data records of the last run (the syntax as delivered, with inline
    // data, task section and save line); empty before a run or after a clash.
    const QString &syntax() const { return m_syntax; }
    const QString &records() const { return m_records; }
    // The files the last run wrote: the syntax file and the data file (empty when none).
    const QString &writtenSyntaxPath() const { return m_writtenSyntaxPath; }
    const QString &writtenDataPath() const { return m_writtenDataPath; }

    // Opens the syntax file at \a path in the desktop's text editor; false with \a error when
    // none opened it. Called on the main thread.
    using TextEditorOpener = std::function<bool(const QString &path, Platform::Error *error)>;
    static void setTextEditorOpener(TextEditorOpener opener);
    static const TextEditorOpener &textEditorOpener();

    // The title pieces of \a text: at most \a first characters, then \a limit each (a
    // surrogate pair is never split).
    static QStringList splitRow(const QString &text, qsizetype first, qsizetype limit);
    // \a text quoted for the syntax: apostrophes doubled, control characters as blanks.
    static QString quoted(const QString &text);
    // The number of decimal digits of \a number; 0 for 0.
    static int digits(quint64 number);
    // \a name right-aligned in 16 bytes of UTF-8, cut at a character boundary.
    static QByteArray authorField(const QString &name);

private:
    struct Variable
    {
        QString name;
        QStringList values; // empty for a yes/no variable
        bool valued = false;
        int width = 1;
    };

    void initialize();
    bool createDataList(VKTProject *project);
    bool analyseCodes(const QList<VKTTag *> &tags);
    QString createSPSSJob(const QString &projectName) const;
    QString createDataFile() const;
    QString createDocumentMediaForType(int type) const;
    QString createDescriptives() const;
    QString dataListRecords() const;

    std::shared_ptr<const VKTSPSSExportSettings> m_settings;
    QString m_separator;

    QList<VKTTag *> m_tags;
    QList<VKTEntityGroup *> m_tagGroups;
    QList<VKTEntityGroup *> m_documentGroups;
    QList<VKTDocument *> m_documents;
    QList<VKTQuotation *> m_quotations;
    bool m_checkCodeClash = false;
    // Each code to the number of its variable.
    QHash<VKTTag *, quint64> m_codeToVariable;
    QHash<VKTEntityGroup *, QSet<VKTEntity *>> m_groupMembers;
    QHash<VKTDocument *, quint64> m_documentToNumber;
    // Media type (1–6) to the document numbers of that type, ascending.
    QMap<int, QList<quint64>> m_documentsOfType;
    QString m_mediaTypes;
    // Each quotation's codes, as places in m_tags.
    QList<QList<qsizetype>> m_quotationCodes;
    QList<Variable> m_variables;

    QString m_syntax;
    QString m_records;
    QString m_writtenSyntaxPath;
    QString m_writtenDataPath;
};
