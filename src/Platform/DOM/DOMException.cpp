/*
 * Puts the text for what() together once, in the constructor, so that asking for it later needs no
 * allocation and cannot throw.
 */
#include "Platform/DOM/DOMException.h"

namespace Platform::DOM {

DOMException::DOMException(Code code, const QString &message)
    : m_code(code)
    , m_message(message)
{
    m_what = (name() + QStringLiteral(": ") + message).toUtf8();
}

QString DOMException::name() const
{
    switch (m_code) {
    case IndexSizeError:
        return QStringLiteral("IndexSizeError");
    case HierarchyRequestError:
        return QStringLiteral("HierarchyRequestError");
    case WrongDocumentError:
        return QStringLiteral("WrongDocumentError");
    case NotFoundError:
        return QStringLiteral("NotFoundError");
    case NotSupportedError:
        return QStringLiteral("NotSupportedError");
    case InvalidStateError:
        return QStringLiteral("InvalidStateError");
    case InvalidNodeTypeError:
        return QStringLiteral("InvalidNodeTypeError");
    }
    // Reached only when the code is a number outside the enumerators.
    return QStringLiteral("DOMException");
}

const char *DOMException::what() const noexcept
{
    // Points into the exception's own bytes and is valid no longer than the exception.
    return m_what.constData();
}

} // namespace Platform::DOM
