#pragma once

#include <QValidator>

/*!
    \brief The number formatter of numeric fields: while the user types it refuses, with the
    system beep, any character that is neither a decimal digit (of any script) nor one of
    ",.+-", unless allowNonDecimalCharacters() is set. The empty string is always accepted.

    As a QValidator it gives line edits the same rule: validate() answers Intermediate for an
    accepted partial string and Invalid for a refused one.

    \note Main thread (it may beep).
*/
class VKTNumberFormatter : public QValidator
{
    Q_OBJECT

public:
    explicit VKTNumberFormatter(QObject *parent = nullptr);

    bool allowNonDecimalCharacters() const { return m_allowNonDecimalCharacters; }
    void setAllowNonDecimalCharacters(bool allow) { m_allowNonDecimalCharacters = allow; }

    // The two out-parameters of the platform form are left untouched, so they are not taken.
    bool isPartialStringValid(const QString &partialString) const;

    State validate(QString &input, int &pos) const override;

private:
    bool m_allowNonDecimalCharacters = false;
};
