/*
 * Raises an internal inconsistency that names the type of the refused value; it does not return,
 * so a transformer can end with it.
 */
#pragma once

#include "Platform/Foundation/Assertions.h"

#include <QVariant>

namespace WZValueTransformerSupport {

[[noreturn]] inline void cannotTransform(const QVariant &value)
{
    // An invalid QVariant has no type name and yields a null pointer here.
    const char *type = value.typeName();
    Platform::raiseInternalInconsistency(__FILE__, __LINE__, Q_FUNC_INFO,
                                         QStringLiteral("Cannot transform value (%1).")
                                             .arg(QString::fromLatin1(type ? type : "nil")));
}

} // namespace WZValueTransformerSupport
