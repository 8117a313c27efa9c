#pragma once

#include <QString>

namespace Platform::DOM {

// \a html with its text, comments and attribute values in Unicode normalisation form C, and its
// markup as it was. Composing the serialised string whole would join a combining long solidus
// overlay (U+0338) with the "<", "=" or ">" before it ("≮", "≠", "≯") and break a tag or an
// unquoted attribute; U+0338 is the only mark that composes with those, so a text without it is
// composed whole, and one with it is parsed and composed in the tree.
QString composedHTML(const QString &html);

} // namespace Platform::DOM
