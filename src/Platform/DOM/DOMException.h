#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace Platform::DOM {

/*!
    \brief The exception a DOM operation raises when its arguments break the DOM's rules.

    The codes are the DOM's legacy exception codes, so that callers that log them print the
    numbers a page's scripts would see.
*/
class DOMException : public std::exception
{
public:
    enum Code : int {
        IndexSizeError = 1,
        HierarchyRequestError = 3,
        WrongDocumentError = 4,
        NotFoundError = 8,
        NotSupportedError = 9,
        InvalidStateError = 11,
        InvalidNodeTypeError = 24,
    };

    DOMException(Code code, const QString &message);

    Code code() const { return m_code; }
    // The DOM name of the code ("IndexSizeError", …).
    QString name() const;
    const QString &message() const { return m_message; }
    const char *what() const noexcept override;

private:
    Code m_code;
    QString m_message;
    QByteArray m_what;
};

} // namespace Platform::DOM
