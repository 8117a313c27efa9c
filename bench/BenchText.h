#pragma once

#include <QString>

namespace TavrelBench {

// \a piece repeated until the text holds at least \a length UTF-16 code units: document-sized
// input of a known shape for the text benchmarks.
inline QString repeatedText(const QString &piece, qsizetype length)
{
    QString out;
    out.reserve(length + piece.size());
    while (out.size() < length)
        out += piece;
    return out;
}

} // namespace TavrelBench
