#include "ProjectMerge/VKTObjectChangeNode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The text of a report, written through a pointer into a string that grows as needed; the
// string holds exactly what was written once the buffer is gone.
class ReportBuffer
{
public:
    explicit ReportBuffer(QString &report)
        : m_report(report)
        , m_used(report.size())
    { }
    ~ReportBuffer() { m_report.resize(m_used); }
    ReportBuffer(const ReportBuffer &) = delete;
    ReportBuffer &operator=(const ReportBuffer &) = delete;

    void append(const char16_t *text, qsizetype size)
    {
        if (size <= 0)
            return;
        std::memcpy(room(size), text, size_t(size) * sizeof(char16_t));
        m_used += size;
    }
    void append(QStringView text)
    {
        append(reinterpret_cast<const char16_t *>(text.data()), text.size());
    }
    void append(char16_t c)
    {
        *room(1) = c;
        ++m_used;
    }

    // Where the next \a size code units go; commit() says how many were written there.
    char16_t *room(qsizetype size)
    {
        if (m_size - m_used < size) {
            m_report.resize(std::max(m_used + size, 2 * m_report.size()));
            m_data = reinterpret_cast<char16_t *>(m_report.data());
            m_size = m_report.size();
        }
        return m_data + m_used;
    }
    void commit(qsizetype written) { m_used += written; }

private:
    QString &m_report;
    char16_t *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_used;
};

// Appends \a text with & < > escaped. A character XML cannot carry (a control character, a lone
// surrogate, U+FFFE, U+FFFF) would leave the whole report unreadable for the converter: one
// U+FFFD stands for it.
void appendEscaped(ReportBuffer &report, QStringView text)
{
    const char16_t *characters = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype size = text.size();
    // The runs between characters that need a replacement go in whole.
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = characters[i];
        if (c >= 0x20 && c != u'&' && c != u'<' && c != u'>' && (c < 0xD800 || c > 0xDFFF)
            && c != 0xFFFE && c != 0xFFFF)
            continue;
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        // A surrogate pair is kept as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(characters[i + 1])) {
            ++i;
            continue;
        }
        report.append(characters + run, i - run);
        run = i + 1;
        switch (c) {
        case u'&':
            report.append(u"&amp;");
            break;
        case u'<':
            report.append(u"&lt;");
            break;
        case u'>':
            report.append(u"&gt;");
            break;
        default:
            report.append(char16_t(QChar::ReplacementCharacter));
        }
    }
    report.append(characters + run, size - run);
}

/*
    Writes titles in canonical decomposition (NFD) with & < > escaped, as appendEscaped() of
    title.normalized(NormalizationForm_D) would, without asking the normaliser for every title.

    NFD replaces each code point by its decomposition and then reorders only runs of combining
    marks (characters of a non-zero combining class). Where a code point's decomposition begins
    with a character of class 0, no such run reaches across it, so a title splits before every
    such code point into pieces that decompose on their own. A piece of one code unit - the
    usual case, a plain or an accented letter - is decomposed once per report and looked up
    after that; a longer piece (a letter with combining marks, a surrogate pair) goes to the
    normaliser as it is. Surrogates never start a piece, which is always safe: not splitting
    only hands the normaliser more.
*/
class TitleWriter
{
public:
    explicit TitleWriter(ReportBuffer &report)
        : m_report(report)
        , m_kinds(0x10000, Unknown)
    {
        for (char16_t c = 0; c < 0x80; ++c)
            m_kinds[c] = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == u'&'
                    || c == u'<' || c == u'>'
                ? Escaped
                : Plain;
    }

    void append(const QString &title)
    {
        const char16_t *characters = reinterpret_cast<const char16_t *>(title.constData());
        const quint32 *kinds = m_kinds.data();
        const qsizetype size = title.size();
        // Room for the title as it is and what its pieces usually grow by. Before a piece is
        // written there must be room for it and for the rest of the title as it is (what plain
        // characters take); more is asked for where that is short.
        const auto roomFrom = [&](qsizetype from) { return 2 * (size - from) + 8; };
        qsizetype reserved = roomFrom(0);
        char16_t *begin = m_report.room(reserved);
        char16_t *out = begin;
        const auto ensure = [&](qsizetype needed, qsizetype from) {
            if ((begin + reserved) - out >= needed + (size - from))
                return;
            m_report.commit(out - begin);
            reserved = needed + roomFrom(from);
            begin = out = m_report.room(reserved);
        };
        // Where the characters written as plain ones since the last piece start.
        qsizetype plainFrom = 0;
        for (qsizetype i = 0; i < size;) {
#if defined(__SSE2__)
            // Eight code units at a time while they are printable ASCII other than & < >:
            // those are written as they are. The room for the rest of the title as it is
            // holds the eight.
            if (size - i >= 8) {
                const __m128i units
                    = _mm_loadu_si128(reinterpret_cast<const __m128i *>(characters + i));
                // Signed: below 0x20 also holds everything from 0x8000 up.
                const __m128i special = _mm_or_si128(
                    _mm_or_si128(_mm_cmplt_epi16(units, _mm_set1_epi16(0x20)),
                                 _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7F))),
                    _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'&')),
                                 _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'<')),
                                              _mm_cmpeq_epi16(units, _mm_set1_epi16(u'>')))));
                const unsigned mask = unsigned(_mm_movemask_epi8(special));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out), units);
                const int plain = mask ? std::countr_zero(mask) / 2 : 8;
                out += plain;
                i += plain;
                if (plain == 8)
                    continue;
            }
#endif
            const char16_t c = characters[i];
            const quint32 kind = kinds[c];
            if (kind == Plain) {
                *out++ = c;
                ++i;
                continue;
            }
            if (kind == Unknown) {
                m_kinds[c] = classify(c);
                continue;
            }
            // A combining mark after a plain character belongs to that character's piece.
            const qsizetype start = (kind & KindMask) == Joins && i > plainFrom ? i - 1 : i;
            out -= i - start;
            qsizetype end = i + 1;
            while (end < size && (kindOf(characters[end]) & KindMask) == Joins)
                ++end;
            if (end - start > 1) {
                // A character with its combining marks, or a surrogate pair: the normaliser.
                m_report.commit(out - begin);
                appendEscaped(m_report,
                              QStringView(title)
                                  .sliced(start, end - start)
                                  .toString()
                                  .normalized(QString::NormalizationForm_D));
                reserved = roomFrom(end);
                begin = out = m_report.room(reserved);
            } else if (const quint32 slot = kind >> SlotShift) {
                const QString &decomposed = m_decompositions[slot - 1];
                ensure(decomposed.size(), end);
                std::memcpy(out, decomposed.constData(), size_t(decomposed.size()) * 2);
                out += decomposed.size();
            } else if ((kind & KindMask) == Joins && !QChar::isSurrogate(c)) {
                // A combining mark alone: as it is.
                ensure(1, end);
                *out++ = c;
            } else {
                ensure(5, end);
                switch (c) {
                case u'&':
                    out = std::copy_n(u"&amp;", 5, out);
                    break;
                case u'<':
                    out = std::copy_n(u"&lt;", 4, out);
                    break;
                case u'>':
                    out = std::copy_n(u"&gt;", 4, out);
                    break;
                default:
                    // A control character, U+FFFE, U+FFFF or a lone surrogate.
                    *out++ = char16_t(QChar::ReplacementCharacter);
                }
            }
            i = end;
            plainFrom = end;
        }
        m_report.commit(out - begin);
    }

private:
    // An entry of m_kinds: the kind in the low bits, above them the place in m_decompositions
    // plus one of the code unit's escaped decomposition, where it has one of its own.
    enum Kind : quint32 {
        Unknown,
        // Starts a piece, decomposes to itself and needs no escape.
        Plain,
        // Starts a piece and decomposes to itself, but is escaped or replaced.
        Escaped,
        // Starts a piece and decomposes to something else.
        Decomposes,
        // Never starts a piece: a surrogate, or a code point whose decomposition begins with a
        // combining mark.
        Joins,
    };
    static constexpr quint32 KindMask = 0x7;
    static constexpr int SlotShift = 3;

    quint32 kindOf(char16_t c)
    {
        quint32 &kind = m_kinds[c];
        if (kind == Unknown)
            kind = classify(c);
        return kind;
    }

    quint32 classify(char16_t c)
    {
        if (QChar::isSurrogate(c))
            return Joins;
        const QString alone(QChar { c });
        const QString decomposed = alone.normalized(QString::NormalizationForm_D);
        // Every code unit that decomposes gets a slot: a title may hold any number of them
        // (the Hangul syllables alone are more than 11,000).
        quint32 slot = 0;
        if (decomposed != alone) {
            QString escaped;
            {
                ReportBuffer buffer(escaped);
                appendEscaped(buffer, decomposed);
            }
            m_decompositions.push_back(std::move(escaped));
            slot = quint32(m_decompositions.size());
        }
        quint32 kind = Plain;
        if (decomposed.isEmpty() || decomposed.front().isSurrogate()
            || QChar::combiningClass(decomposed.front().unicode()) != 0)
            kind = Joins;
        else if (decomposed != alone)
            kind = Decomposes;
        else if (c == 0xFFFE || c == 0xFFFF)
            kind = Escaped;
        return kind | (slot << SlotShift);
    }

    ReportBuffer &m_report;
    std::vector<quint32> m_kinds;
    std::vector<QString> m_decompositions;
};

// The report's lines of one depth: an item's opening up to its title, its end, and the list
// of its children around them.
struct ReportIndentation
{
    explicit ReportIndentation(const QString &spacing)
        : spacing(spacing)
        , item(spacing + u"<li>"_s)
        , itemEnd(u"\n"_s + spacing + u"</li>\n"_s)
        , list(u"\n"_s + spacing + u" <ul>\n"_s)
        , listEnd(spacing + u" </ul>\n"_s + spacing + u"</li>\n"_s)
    { }

    QString spacing, item, itemEnd, list, listEnd;
};

class ReportWriter
{
public:
    ReportWriter(QString &report, const QString &spacing)
        : m_buffer(report)
        , m_titles(m_buffer)
    {
        m_indentations.emplace_back(spacing);
    }

    void appendNode(const VKTObjectChangeNode &node, qsizetype depth = 0)
    {
        const ReportIndentation &lines = m_indentations[size_t(depth)];
        m_buffer.append(lines.item);
        m_titles.append(node.title());
        if (node.children().isEmpty()) {
            m_buffer.append(lines.itemEnd);
            return;
        }
        m_buffer.append(lines.list);
        if (m_indentations.size() == size_t(depth) + 1)
            m_indentations.emplace_back(lines.spacing + u"  "_s);
        for (const VKTObjectChangeNodePtr &child : node.children()) {
            if (child)
                appendNode(*child, depth + 1);
        }
        m_buffer.append(lines.listEnd);
    }

    void append(QStringView text) { m_buffer.append(text); }

private:
    ReportBuffer m_buffer;
    TitleWriter m_titles;
    // A deque: the lines of a depth stay where they are while deeper ones are added.
    std::deque<ReportIndentation> m_indentations;
};

} // namespace

QString VKTObjectChangeNode::generateReportForNodes(const QList<VKTObjectChangeNodePtr> &nodes)
{
    QString report;
    {
        ReportWriter writer(report, u"   "_s);
        writer.append(u"<html>\n <body>\n");
        if (!nodes.isEmpty()) {
            writer.append(u"  <ul>\n");
            for (const VKTObjectChangeNodePtr &node : nodes) {
                if (node)
                    writer.appendNode(*node);
            }
            writer.append(u"  </ul>\n");
        }
        writer.append(u" </body>\n</html>\n");
    }
    return report;
}

void VKTObjectChangeNode::generateReport(QString &report, const QString &spacing,
                                         const VKTObjectChangeNode &node)
{
    ReportWriter(report, spacing).appendNode(node);
}
