#pragma once

#include <QSet>
#include <QString>

/*!
    \brief The names of a workbook's sheets made from titles of user data (groups of an entity
    list), as every spreadsheet format takes them: at most 31 UTF-16 units, cut only between
    whole characters (composed character sequences, so never inside a surrogate pair); none of
    : \ / ? * [ ] (each becomes a space) and no control characters; no apostrophe at either end;
    unique within the workbook compared without case, a later one numbered "name (2)", "name (3)"
    within the 31 units; an empty title "Sheet <n>" with the sheet's number. "Info" is held for
    the info sheet.

    \note One workbook at a time; any thread.
*/
class VKTWorkbookSheetNames
{
public:
    static constexpr qsizetype maximumLength = 31;

    VKTWorkbookSheetNames();

    // The name of the next sheet, titled \a title.
    QString nameForTitle(const QString &title);

    // \a text cut to at most \a length UTF-16 units between whole characters.
    static QString cutToLength(const QString &text, qsizetype length);

private:
    bool isTaken(const QString &name) const;

    QSet<QString> m_taken; // case-folded
    quint64 m_sheets = 0;
};
