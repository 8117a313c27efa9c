/*
 * Keeps a string with its style runs and builds from them the QTextLayout that the framesetter
 * measures and draws. Each change of the text replaces or extends the runs and drops the cached
 * layout and ellipsis; the next call of typesetter() builds the layout again, and
 * truncationToken() the ellipsis. Styling goes through attributedStringByApplyingContext(), which
 * turns a context into a single run over the given string. Run positions index both the string and
 * the layout text, so the two must keep the same length.
 */
#include "Networks/DQCoreText/DQTextStorage.h"

#include <QTextLayout>
#include <QTextOption>

using namespace Qt::StringLiterals;

namespace {

QTextCharFormat charFormat(const DQTypographyContext &context)
{
    QTextCharFormat format;
    QFont font = context.font().qFont();
    if (context.kerning() != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, context.kerning());
    format.setFont(font);
    format.setForeground(context.textColor());
    // The stroke width is a percentage of the point size, its sign ignored: 3 or -3 at 20 points
    // gives an outline 0.6 wide.
    if (context.strokeWidth() != 0)
        format.setTextOutline(
            QPen(context.strokeColor(),
                 std::abs(context.strokeWidth()) * context.font().pointSize() / 100.0));
    return format;
}

} // namespace

DQTextStorage::DQTextStorage(const QString &string,
                             const std::optional<DQTypographyContext> &context)
    : m_currentContext(context.value_or(DQTypographyContext()))
{
    // A null string gives an empty text here but leaves m_hasText true, so strings can be
    // appended, unlike after setString() with a null string.
    m_text = attributedStringByApplyingContext(m_currentContext, string);
}

// Defined here, where QTextLayout is a complete type: the header only declares it, and the
// unique_ptr members need the full type to delete it.
DQTextStorage::~DQTextStorage() = default;

std::optional<DQTypographyContext> DQTextStorage::typographyContextForIndex(qsizetype index) const
{
    if (index < 0 || index >= length())
        return std::nullopt;
    // Run ends are exclusive: with runs {0, 3} and {3, 2}, index 3 belongs to the second.
    for (const DQAttributeRun &run : m_text.runs) {
        if (index >= run.start && index < run.start + run.length)
            return DQTypographyContext(run.attributes);
    }
    return std::nullopt;
}

void DQTextStorage::setString(const QString &string)
{
    // Null and empty differ: an empty string keeps m_hasText true, so later appends still work.
    if (string.isNull()) {
        m_text = {};
        m_hasText = false;
        markDirty();
        return;
    }
    m_hasText = true;
    // No markDirty() is needed on this path, as applying the context already calls it.
    m_text = attributedStringByApplyingContext(m_currentContext, string);
}

void DQTextStorage::appendString(const QString &string,
                                 const std::optional<DQTypographyContext> &context)
{
    if (string.isNull() || !m_hasText)
        return;
    DQAttributedString appended
        = attributedStringByApplyingContext(context.value_or(m_currentContext), string);
    // The new runs count from 0 and are moved behind the old text: appending "de" to "abc" turns
    // {0, 2} into {3, 2}. Runs are not merged, so even an append in the same style adds one.
    const qsizetype offset = m_text.string.size();
    m_text.string += appended.string;
    for (DQAttributeRun run : appended.runs) {
        run.start += offset;
        m_text.runs.push_back(std::move(run));
    }
    markDirty();
}

void DQTextStorage::appendStringWithTextColor(const QString &string, const QColor &color)
{
    if (string.isNull() || !m_hasText)
        return;
    // Works on a copy, so the colour does not carry over to later appends.
    DQTypographyContext context = m_currentContext;
    context.setTextColor(color);
    appendString(string, context);
}

void DQTextStorage::appendLineWithString(const QString &string,
                                         const std::optional<DQTypographyContext> &context)
{
    if (string.isNull())
        return;
    // The line feed lies in the same run as the string and takes its style.
    appendString(u"\n"_s + string, context);
}

void DQTextStorage::applyTypographyContext(const std::optional<DQTypographyContext> &context)
{
    if (!context)
        return;
    // The result has one run over the whole string, so the styles of earlier appends are lost.
    if (auto restyled = attributedStringByApplyingContext(context, m_text))
        m_text = std::move(*restyled);
}

DQAttributedString
DQTextStorage::attributedStringByApplyingContext(const DQTypographyContext &context,
                                                 const QString &string)
{
    // The dereference holds because the other overload returns nothing only when it gets no
    // context.
    return *attributedStringByApplyingContext(context, DQAttributedString { string, {} });
}

std::optional<DQAttributedString>
DQTextStorage::attributedStringByApplyingContext(const std::optional<DQTypographyContext> &context,
                                                 const DQAttributedString &text)
{
    if (!context)
        return std::nullopt;
    // Only the first context applied sets the first font; restyling later does not change it.
    if (!m_initialized) {
        m_firstFont = context->font();
        m_initialized = true;
    }
    // attributes() always fills in the paragraph style, so it can be dereferenced below. Auto
    // leading at 12 points is stored as 2.4, and a context read back from the run has that number
    // in place of the auto value.
    DQTextAttributes attributes = context->attributes();
    // Auto leading is 0.2 times the point size once it styles text.
    if (context->leading() == kDQLeadingAuto)
        attributes.paragraphStyle->lineSpacingAdjustment = 0.2 * context->font().pointSize();
    DQAttributedString result { text.string, {} };
    // An empty string gets no run, so there is no run of length 0 to search or format.
    if (!text.string.isEmpty())
        result.runs.push_back(DQAttributeRun { 0, text.string.size(), attributes });
    markDirty();
    return result;
}

void DQTextStorage::markDirty()
{
    m_dirty = true;
    m_typesetter.reset();
    m_truncationToken.reset();
    m_tokenStorage.reset();
}

void DQTextStorage::buildTypesetter()
{
    m_layoutText = m_text.string;
    // Characters are replaced one for one, never removed, so that run positions stay valid: "a",
    // CR, LF, "b" becomes "a", a zero-width space, a line separator, "b", still four long. A CR on
    // its own becomes a separator.
    for (qsizetype i = 0; i < m_layoutText.size(); ++i) {
        const QChar c = m_layoutText.at(i);
        if (c == u'\r' && i + 1 < m_layoutText.size() && m_layoutText.at(i + 1) == u'\n')
            m_layoutText[i] = QChar(0x200B);
        else if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
            m_layoutText[i] = QChar::LineSeparator;
    }
    m_typesetter = std::make_unique<QTextLayout>(m_layoutText);
    QTextOption option;
    // A word wider than the line is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_typesetter->setTextOption(option);
    if (!DQFont::fontsAvailable() || m_text.runs.empty())
        return;
    if (m_text.runs.size() == 1 && m_text.runs.front().attributes.strokeWidth.value_or(0) == 0) {
        // One style without an outline: the layout's own font, and the colour in the drawing's
        // pen (formats would make every measurement merge them).
        const DQTypographyContext context(m_text.runs.front().attributes);
        QFont font = context.font().qFont();
        if (context.kerning() != 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, context.kerning());
        m_typesetter->setFont(font);
        return;
    }
    QList<QTextLayout::FormatRange> formats;
    for (const DQAttributeRun &run : m_text.runs) {
        QTextLayout::FormatRange range;
        range.start = int(run.start);
        range.length = int(run.length);
        range.format = charFormat(DQTypographyContext(run.attributes));
        formats.append(range);
    }
    // The early return above ensures at least one run, so there is a first format to take the font
    // from.
    m_typesetter->setFont(formats.constFirst().format.font());
    m_typesetter->setFormats(formats);
}

QTextLayout &DQTextStorage::typesetter()
{
    // The returned reference lasts until the text changes or is restyled, as markDirty() destroys
    // the layout.
    if (!m_typesetter || m_dirty) {
        buildTypesetter();
        // The token follows on first use (truncationToken()): measuring never needs it.
        m_truncationToken.reset();
        m_dirty = false;
    }
    return *m_typesetter;
}

QTextLayout *DQTextStorage::truncationToken()
{
    // A pending rebuild has to run first: typesetter() drops the token when it rebuilds, which
    // would leave the pointer returned here dangling.
    if (m_dirty)
        typesetter();
    if (!m_truncationToken)
        createTruncationToken();
    return m_truncationToken.get();
}

void DQTextStorage::createTruncationToken()
{
    m_truncationToken.reset();
    if (length() == 0)
        return;
    m_truncationToken = std::make_unique<QTextLayout>(QString(QChar(0x2026)));
    if (DQFont::fontsAvailable()) {
        const auto last = typographyContextForIndex(length() - 1);
        QTextLayout::FormatRange range { 0, 1, charFormat(last.value_or(m_currentContext)) };
        m_truncationToken->setFont(range.format.font());
        m_truncationToken->setFormats({ range });
    }
}

QString DQTextStorage::description() const
{
    QStringList runs;
    for (const DQAttributeRun &run : m_text.runs)
        runs.append(u"{%1, %2}"_s.arg(run.start).arg(run.length));
    // The text and the runs go in with one arg() call, so a "%3" inside the text is not taken for
    // a place marker. Runs print as {0, 3}, {3, 2}.
    return u"<DQTextStorage: 0x%1>  '%2'  (%3)"_s.arg(quintptr(this), 0, 16)
        .arg(m_text.string, runs.join(u", "_s));
}
