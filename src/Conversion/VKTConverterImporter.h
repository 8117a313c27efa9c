#pragma once

#include "Conversion/VKTConverter.h"

/*!
    \brief One import through the converter program: a chosen file, the subclass's mode, an
    optional CSV separator, text encoding and document password.

    convert() works on a copy of the file in the request folder (HTML files are passed as they
    are: their pictures are found beside them), runs the child, turns the replies into progress,
    result files, warnings and an error, asks for the password of a protected document through
    the installed VKTConverterPasswordPrompting and runs again with it (on standard input,
    "password=-"), and answers whether the import succeeded (state 4 or 5).

    The error handed back: after a run with warnings (every run without a conclusive answer
    adds the subclass's warning text) an error of VKTErrorDomain with the run's code (262, or 263
    after a password report), the description, the file under URLErrorKey, the warnings under
    "WARNINGS" and a launch failure under VKTThrownExceptionErrorKey; otherwise the plain error
    VKTErrorDomain 128. A run past its time limit counts as one without a conclusive answer.

    Result files ("url:") are taken only from inside the request folder; they stay there until
    the next import of this importer or until it goes, so callers store them before.

    \note convert() runs on a background thread (the prompt waits for the main thread).
*/
class VKTConverterImporter : public VKTConverter
{
public:
    // Platform string encodings the converter knows, and their code pages.
    enum StringEncoding : quint64 {
        ASCIIStringEncoding = 1,
        UTF8StringEncoding = 4,
        UnicodeStringEncoding = 10,
        UTF32StringEncoding = 0x8C000100,
        UTF16BigEndianStringEncoding = 0x90000100,
    };
    static constexpr qint64 ImportFailedCode = 128;

    VKTConverterImporter();
    ~VKTConverterImporter() override;

    // convert:files:error:separator:argument:warningtext:
    bool convert(const QUrl &fileURL, QList<QUrl> *files, Platform::Error *error, QChar separator,
                 const QString &mode, const QString &warningText);

    // Maps the five encodings above to their code pages; any other leaves the argument as it
    // was.
    void setEncodingToStringEncoding(quint64 encoding);
    // "encoding=<code page>".
    void setEncodingToAsposeEncoding(quint64 codePage);
    QString encodingArgument() const { return m_encodingArgument; }
    // The password of the next run only (never logged).
    void setPassword(const QString &password) { m_password = password; }
    bool hasPassword() const { return m_password.has_value(); }

    quint64 amountItems() const { return m_amountItems; }
    void setAmountItems(quint64 items) { m_amountItems = items; }
    // The file as the user chose it.
    QString originalFile() const { return m_originalFile; }

protected:
    void processOutput(const QString &text) override;
    // Acts on one reply line: "done:", "exception:", "exceptionInfo:", "url:", "return:",
    // "warning:", "max:", the first found.
    virtual void checkFeedback(const QString &line);
    // One unit of progress of the task the last "max:" began.
    void progressUpdate();
    // The exception table: the description and state of exception \a number (errorCode set to
    // 262 before). Exception 8 asks for the password.
    void applyException(qint64 number);
    // Adds the "url:" file of \a value to the images when the request folder holds it.
    void addResultFile(const QString &value);
    // The password prompt of exception 8 (outside the state lock).
    void promptForPassword();

private:
    QString m_encodingArgument;
    std::optional<QString> m_password;
    QString m_originalFile;
    quint64 m_amountItems = 0;
};
