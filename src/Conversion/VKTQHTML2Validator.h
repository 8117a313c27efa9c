#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QUrl;

namespace Platform {
class Error;
namespace DOM {
class Document;
}
} // namespace Platform

/*!
    \brief Decides whether a text (or an HTML file) is QHTML2 that may be stored as the content
    of a text document, memo or comment: the last gate of every producer of QHTML2.

    Its own checks are the encoding of a file (UTF-8) and the composed normal form (NFC) of the
    text. The text is then parsed into a tree of the validator's own (no view, so any thread) and
    walked; what the stored form guarantees is checked there, each fault one message, in
    document order:
    - a body with the id "0" and "white-space: pre-wrap" in its own style; inside it only
      elements QHTML2 allows and text, each element with its own positive decimal id (below
      4294967295), table sections, rows, cells, column groups and columns only where a table
      has them (lists and rules may stand where the editors' converter leaves them);
    - nothing that runs or loads: no script, style sheet, link, frame or object in the body, no
      event attribute ("on…") anywhere, no javascript:, data: or vbscript: address, no style that
      loads or runs (url(), @import, expression(), script addresses), in the head only its
      character set, title, descriptive meta elements and style sheets that load nothing, no base
      element and no refresh.

    Errors (VKTErrorDomain): 152 "HTML string must not be nil." for a null string, 155
    "Normalization form is not valid." for text not in NFC (its message in
    validationErrorMessages()), 141 "Failed to load HTML string in QHTML2Validator." when no tree
    can be made (five attempts, each retry logged), 153 "Content is not valid QHTML2." with one
    detailed error 153 per message under VKTDetailedErrorsKey (each logged). A file that cannot
    be read, or is not UTF-8, answers false without an error.

    One validation at a time per validator; a validator may be used for several in turn.

    \note Thread: any, one thread at a time.
*/
class VKTQHTML2Validator
{
public:
    static constexpr int maximumLoadAttempts = 5;
    // Messages past this many are summed up in one more (a text with a fault on every element).
    static constexpr int maximumValidationMessages = 100;

    VKTQHTML2Validator();
    virtual ~VKTQHTML2Validator();
    VKTQHTML2Validator(const VKTQHTML2Validator &) = delete;
    VKTQHTML2Validator &operator=(const VKTQHTML2Validator &) = delete;

    // A null \a html is refused at once (152) and nothing else changes: neither the state nor
    // the completion is touched. Otherwise the completion (when given) runs once at the end.
    bool validateHTMLString(const QString &html, Platform::Error *error = nullptr);
    bool validateHTMLString(const QString &html, const std::function<void()> &completion,
                            Platform::Error *error);
    // The same; \a read (when given) receives the tree the validation read, as loadHTMLString()
    // made it (none when the text was not read), for a caller that reads the same text next.
    bool validateHTMLString(const QString &html, Platform::Error *error,
                            std::unique_ptr<Platform::DOM::Document> *read);
    // Reads the file at \a url and validates its text when it is UTF-8.
    bool validateHTMLDocumentAtURL(const QUrl &url, Platform::Error *error = nullptr);
    bool validateHTMLDocumentAtURL(const QUrl &url, const std::function<void()> &completion,
                                   Platform::Error *error);

    // The result of the last validation and what it found, in order.
    bool isValid() const { return m_valid; }
    bool isDone() const { return m_done; }
    const QString &exceptionMessage() const { return m_exceptionMessage; }
    const QStringList &validationErrorMessages() const { return m_validationErrorMessages; }

protected:
    // The tree of \a html, or none when it cannot be made (the load failed).
    virtual std::unique_ptr<Platform::DOM::Document> loadHTMLString(const QString &html);

private:
    bool validateHTMLString(const QString &html, const std::function<void()> &completion,
                            Platform::Error *error, std::unique_ptr<Platform::DOM::Document> *read);
    void resetState();
    bool validateNormalizationFormOfHTMLString(const QString &html);
    void validateLoadedDocument(const Platform::DOM::Document &document);
    void addValidationErrorMessage(const QString &message);
    bool finishWithCompletion(const std::function<void()> &completion);

    bool m_valid = false;
    bool m_done = false;
    QString m_exceptionMessage;
    QStringList m_validationErrorMessages;
    int m_omittedMessages = 0;
};
