#pragma once

#include "Platform/CSS/ComputedStyle.h"

#include <QString>

#include <memory>

namespace Platform::DOM {
class Document;
class Element;
} // namespace Platform::DOM

namespace Platform::CSS {

/*!
    \brief The cascade of one document: computed styles from the user-agent sheet of the
    program's HTML vocabulary, the presentational hints of HTML's attributes, the document's
    own sheets (every STYLE element, in tree order) and inline styles, with inheritance.

    Order of precedence as in CSS 2.1 §6.4.1: user-agent declarations, then presentational
    hints, then author declarations by specificity and order, then inline ones; important
    author declarations above them, important inline ones above all. A declaration whose value
    cannot be read for its property is passed over in favour of the next one down. Rules in
    at-rules (media, supports) are not applied.

    Styles are cached and follow the document's changes as it tells them (a `TreeObserver`):
    a change drops only the styles that may depend on it (the changed element's subtree, and
    with selectors that read siblings its siblings' subtrees), so that converting a deep tree
    node by node stays linear; a change of its STYLE elements drops the parsed sheets and every
    style. The engine reads the document it was made for; once the document is destroyed it
    answers empty styles. One thread at a time.
*/
class StyleEngine
{
public:
    explicit StyleEngine(const DOM::Document &document);
    ~StyleEngine();
    StyleEngine(const StyleEngine &) = delete;
    StyleEngine &operator=(const StyleEngine &) = delete;

    // The computed style of an element of the document (every value empty for one that is not
    // in the document's tree).
    ComputedStyle computedStyle(const DOM::Element &element);
    QString computedValue(const DOM::Element &element, QStringView property);

    // Computed styles answered from the cache and computed afresh, since the engine was made.
    quint64 cacheHits() const;
    quint64 cacheMisses() const;

    // The user-agent sheet, as CSS text.
    static QString userAgentStyleSheet();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Platform::CSS
