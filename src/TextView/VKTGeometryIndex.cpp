/*
 * Turns the JSON measurements of a page's text into an index that answers where carets and ranges
 * lie and which text position is nearest to a point. fromSnapshot() and addPart() both parse
 * through addTexts(), which brings two input forms to the same entries, and m_indexByNode then
 * leads from an element id and text node index to an entry's position. addPart() extends a partial
 * index, keeping the entries in document order and the measured runs sorted and joined. While runs
 * are missing, ask answersRange() or answersPoint() before relying on rectsForRange() or
 * rangeForPoint(), which answer from the entries present.
 */
#include "TextView/VKTGeometryIndex.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A missing key gives an undefined value, which is not a double and so fails here like a string
// does. After a false answer the content of out must not be used.
bool finiteNumber(const QJsonValue &value, double &out)
{
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return std::isfinite(out);
}

// The integers of the page's compact measurement, one after the other.
class IntegerReader
{
public:
    explicit IntegerReader(QStringView text)
        : m_text(text)
    { }

    // The next integer; nothing at the end or when the text there is not one (a sign and up to
    // 15 digits, so that every value is exact as a double), which ends the reading.
    std::optional<qint64> next()
    {
        const qsizetype size = m_text.size();
        // Failure is permanent: once a token was refused, later calls answer nothing too. Callers
        // can therefore read several integers in a row and test the last one.
        if (m_failed || m_position >= size)
            return std::nullopt;
        bool negative = false;
        if (m_text[m_position] == u'-') {
            negative = true;
            ++m_position;
        }
        qint64 value = 0;
        const qsizetype first = m_position;
        while (m_position < size) {
            const char16_t c = m_text[m_position].unicode();
            if (c < u'0' || c > u'9' || m_position - first == maximumDigits)
                break;
            value = value * 10 + (c - u'0');
            ++m_position;
        }
        // A 16th digit stops the loop above on a digit, which is refused as the separator.
        const qsizetype digits = m_position - first;
        // The test also steps over the separator. "12,-5" gives 12 and moves on to the minus sign,
        // then gives -5 at the end of the text, where no comma is needed. In "12x" the x is
        // refused, and a lone "-" fails for want of digits.
        if (digits == 0 || (m_position < size && m_text[m_position++] != u',')) {
            m_failed = true;
            return std::nullopt;
        }
        return negative ? -value : value;
    }
    // Whether \a count more integers can still follow (each takes at least one character).
    bool couldHold(qint64 count) const
    {
        return !m_failed && count >= 0 && count <= m_text.size() - m_position;
    }

private:
    static constexpr qsizetype maximumDigits = 15;

    QStringView m_text;
    qsizetype m_position = 0;
    bool m_failed = false;
};

constexpr double gridUnitsPerPixel = 64;
// Every integer of the string (at most 15 digits) lies strictly between -integerLimit and
// integerLimit.
constexpr qint64 integerLimit = 1000000000000000LL;

} // namespace

// The page's form: one string of integers in 1/64 px. A text node's entry is its element id,
// its index among its parent's child nodes, its number of lines and of code-unit boundaries;
// then per line its top, height, first code unit and the x of its end; then the x of the first
// boundary and the distance of every later one from the one before it. The counts keep the
// reading in step past an entry that breaks the shape; a count the rest cannot hold, or a token
// that is not an integer, ends it (the entries before stay).
void VKTGeometryIndex::addCompactTexts(QStringView texts, QList<TextEntry> &into) const
{
    // For example "7,0,1,3,0,1280,0,640,64,192,384" is text node 0 of element 7 with one line and
    // three boundaries. The line has top 0, height 1280 / 64 = 20, first unit 0 and end 640 / 64 =
    // 10. The steps 64, 192, 384 add up to 64, 256, 640, so the boundaries lie at 1, 4 and 10 px.
    IntegerReader reader(texts);
    while (const std::optional<qint64> elementID = reader.next()) {
        const std::optional<qint64> textNodeIndex = reader.next();
        const std::optional<qint64> lineCount = reader.next();
        const std::optional<qint64> boundaryCount = reader.next();
        // Testing the last count covers the three reads before it. The size check comes before the
        // reserves below, so a huge count in a short string ends the reading instead of requesting
        // memory for it. With at most 15 digits per count, the sum stays far inside 64 bits.
        if (!boundaryCount || *lineCount < 0 || *boundaryCount < 0
            || !reader.couldHold(*lineCount * 4 + *boundaryCount))
            return;
        TextEntry text { *elementID, *textNodeIndex, {}, {} };
        text.lines.reserve(*lineCount);
        text.xs.reserve(*boundaryCount);
        // A bad value here does not return: the entry's lines and boundaries are still read, so
        // that the next entry begins at the right integer, and the entry is dropped at the end.
        bool valid = *elementID >= 0 && *textNodeIndex >= 0 && *elementID <= 4294967295LL
            && *textNodeIndex <= 4294967295LL && *lineCount > 0 && *boundaryCount > 0;
        // -1 stands for no line so far. The rules checked in the loop are relied on later:
        // ascending starts allow the binary search in lineOfOffset(), and a start below the number
        // of boundaries can index xs directly in nearestToPoint().
        qint64 previousStart = -1;
        for (qint64 l = 0; l < *lineCount; ++l) {
            const std::optional<qint64> top = reader.next();
            const std::optional<qint64> height = reader.next();
            const std::optional<qint64> start = reader.next();
            const std::optional<qint64> endX = reader.next();
            if (!endX)
                return;
            // Lines start at unit 0 and go forward, each inside the node.
            if ((previousStart < 0 && *start != 0) || *start <= previousStart
                || *start >= std::max<qint64>(1, *boundaryCount) || *height < 0)
                valid = false;
            previousStart = *start;
            text.lines.append(Line { double(*top) / gridUnitsPerPixel,
                                     double(*height) / gridUnitsPerPixel, *start,
                                     double(*endX) / gridUnitsPerPixel });
        }
        qint64 x = 0;
        for (qint64 k = 0; k < *boundaryCount; ++k) {
            const std::optional<qint64> step = reader.next();
            if (!step)
                return;
            // A sum kept inside the integers' own limit cannot overflow when the next one is
            // added; a boundary past it is no position.
            x += *step;
            if (x <= -integerLimit || x >= integerLimit) {
                valid = false;
                x = 0;
            }
            text.xs.append(double(x) / gridUnitsPerPixel);
        }
        if (valid)
            into.append(std::move(text));
    }
}

void VKTGeometryIndex::addTexts(const QJsonObject &snapshot, QList<TextEntry> &into) const
{
    const QJsonValue texts = snapshot.value(u"texts");
    if (texts.isString())
        addCompactTexts(texts.toString(), into);
    // A string value converts to an empty array, so the loop does nothing after the compact form.
    // In the array form the numbers are taken as pixels without scaling, and each x is a position
    // of its own instead of a distance from the one before.
    for (const QJsonValue &entryValue : texts.toArray()) {
        const QJsonArray entry = entryValue.toArray();
        double elementID = 0;
        double textNodeIndex = 0;
        if (entry.size() != 4 || !finiteNumber(entry[0], elementID)
            || !finiteNumber(entry[1], textNodeIndex) || elementID < 0 || textNodeIndex < 0
            || elementID > 4294967295.0 || textNodeIndex > 4294967295.0) {
            continue;
        }
        TextEntry text { qint64(elementID), qint64(textNodeIndex), {}, {} };
        bool valid = true;
        // The boundaries, though last in the entry, are parsed before the lines, whose starts are
        // checked against the number of boundaries.
        for (const QJsonValue &x : entry[3].toArray()) {
            double value = 0;
            if (!finiteNumber(x, value)) {
                valid = false;
                break;
            }
            text.xs.append(value);
        }
        qint64 previousStart = -1;
        for (const QJsonValue &lineValue : entry[2].toArray()) {
            const QJsonArray line = lineValue.toArray();
            Line parsed {};
            double start = 0;
            if (!valid || line.size() != 4 || !finiteNumber(line[0], parsed.top)
                || !finiteNumber(line[1], parsed.height) || !finiteNumber(line[2], start)
                || !finiteNumber(line[3], parsed.endX) || parsed.height < 0) {
                valid = false;
                break;
            }
            parsed.start = qint64(start);
            // Lines start at unit 0 and go forward, each inside the node.
            if ((previousStart < 0 && parsed.start != 0) || parsed.start <= previousStart
                || parsed.start >= std::max<qsizetype>(1, text.xs.size())) {
                valid = false;
                break;
            }
            previousStart = parsed.start;
            text.lines.append(parsed);
        }
        // An entry in the index has at least one line and one boundary. caretRects() takes a line
        // without testing for an empty list, and other methods use xs.size() - 1 as the node's
        // length.
        if (!valid || text.xs.isEmpty() || text.lines.isEmpty())
            continue;
        into.append(std::move(text));
    }
}

namespace {

// The run of the page's measurable text nodes a part holds, and how many there are in all;
// nothing for a snapshot of the whole page or a run that does not fit.
struct PartRun
{
    qint64 from;
    qint64 to;
    qint64 count;
};

std::optional<PartRun> partRun(const QJsonObject &snapshot)
{
    double from = 0;
    double to = 0;
    double count = 0;
    if (!finiteNumber(snapshot.value(u"count"), count)
        || !finiteNumber(snapshot.value(u"from"), from) || !finiteNumber(snapshot.value(u"to"), to)
        || count < 0 || from < 0 || to < from || to > count || count > 4294967295.0)
        return std::nullopt;
    // The run is half-open: from 10, to 20 of count 50 holds the nodes 10 to 19. An empty run,
    // with from equal to to, is accepted here; fromSnapshot() records no part for it and addPart()
    // refuses it.
    return PartRun { qint64(from), qint64(to), qint64(count) };
}

} // namespace

VKTGeometryIndex VKTGeometryIndex::fromSnapshot(const QJsonObject &snapshot)
{
    VKTGeometryIndex index;
    // A missing generation reads as 0. Negative numbers are raised to 0 first, because converting
    // a negative double to an unsigned integer is undefined.
    index.m_loadGeneration = quint64(std::max(0.0, snapshot.value(u"generation").toDouble()));
    index.m_layoutGeneration = quint64(std::max(0.0, snapshot.value(u"layout").toDouble()));
    index.addTexts(snapshot, index.m_texts);
    if (const std::optional<PartRun> run = partRun(snapshot)) {
        index.m_nodeCount = run->count;
        if (run->to > run->from)
            index.m_parts.append(Part { run->from, run->to });
        // The start of the run is the entry's sort key: addPart() uses it to find the place for
        // new entries, and answersRange() to find the run an entry belongs to.
        for (TextEntry &text : index.m_texts)
            text.part = run->from;
        const QJsonArray band = snapshot.value(u"band").toArray();
        double top = 0;
        double bottom = 0;
        if (band.size() == 2 && finiteNumber(band[0], top) && finiteNumber(band[1], bottom)
            && bottom >= top) {
            index.m_bandTop = top;
            index.m_bandBottom = bottom;
        }
    }
    index.rebuildNodeIndex();
    for (const QJsonValue &boxValue : snapshot.value(u"boxes").toArray()) {
        const QJsonArray box = boxValue.toArray();
        double top = 0;
        double bottom = 0;
        if (box.size() == 2 && finiteNumber(box[0], top) && finiteNumber(box[1], bottom))
            index.m_boxes.append(VKTVerticalExtent(top, bottom));
    }
    double contentHeight = 0;
    if (finiteNumber(snapshot.value(u"contentHeight"), contentHeight))
        index.m_contentHeight = contentHeight;
    return index;
}

// A text node listed twice keeps its first entry.
void VKTGeometryIndex::rebuildNodeIndex()
{
    // Closes the gaps in place and keeps the order. Entries A, B, A, C give A at 0 and B at 1, the
    // second A is passed over, C moves from 3 to 2 and the list is cut to 3. The map must hold the
    // final positions, hence kept and not i.
    m_indexByNode.clear();
    m_indexByNode.reserve(m_texts.size());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_texts.size(); ++i) {
        const QPair<qint64, qint64> key(m_texts[i].elementID, m_texts[i].textNodeIndex);
        if (m_indexByNode.contains(key))
            continue;
        m_indexByNode.insert(key, kept);
        if (kept != i)
            m_texts[kept] = std::move(m_texts[i]);
        ++kept;
    }
    m_texts.resize(kept);
}

bool VKTGeometryIndex::addPart(const QJsonObject &snapshot)
{
    // All refusals happen before the first change, so a false answer leaves the index as it was.
    // The part must belong to the same load and layout and count the same nodes, since positions
    // from different layouts cannot be mixed.
    const std::optional<PartRun> run = partRun(snapshot);
    if (!run || m_nodeCount < 0 || run->count != m_nodeCount || run->to <= run->from
        || quint64(std::max(0.0, snapshot.value(u"generation").toDouble())) != m_loadGeneration
        || quint64(std::max(0.0, snapshot.value(u"layout").toDouble())) != m_layoutGeneration)
        return false;
    for (const Part &part : std::as_const(m_parts)) {
        // Runs that merely touch do not overlap: for 0 to 10 and 10 to 20 the test 10 < 10 fails,
        // and the part is accepted.
        if (run->from < part.to && part.from < run->to)
            return false;
    }
    QList<TextEntry> added;
    addTexts(snapshot, added);
    for (TextEntry &text : added)
        text.part = run->from;
    // The entries stay in document order: the new ones go before the first entry of a later
    // part.
    const auto at
        = std::upper_bound(m_texts.begin(), m_texts.end(), run->from,
                           [](qint64 from, const TextEntry &text) { return from < text.part; });
    const qsizetype position = at - m_texts.begin();
    // Appending leaves existing positions unchanged, so the map just gains the new keys. An
    // insertion further up shifts the entries behind it, which makes their mapped positions stale
    // and requires the full rebuild.
    const bool atEnd = position == m_texts.size();
    if (atEnd) {
        for (TextEntry &text : added) {
            const QPair<qint64, qint64> key(text.elementID, text.textNodeIndex);
            if (m_indexByNode.contains(key))
                continue;
            m_indexByNode.insert(key, m_texts.size());
            m_texts.append(std::move(text));
        }
    } else {
        // Room for all new entries is made at once with empty ones, which are then overwritten, so
        // the later entries shift a single time.
        m_texts.insert(position, added.size(), TextEntry {});
        std::move(added.begin(), added.end(), m_texts.begin() + position);
        rebuildNodeIndex();
    }
    // Runs that meet become one.
    m_parts.append(Part { run->from, run->to });
    std::sort(m_parts.begin(), m_parts.end(),
              [](const Part &a, const Part &b) { return a.from < b.from; });
    // With 0 to 10 and 20 to 30 present, adding 10 to 20 leaves the one run 0 to 30. The entries
    // keep the start of the part they came with, so they stay sorted by it after runs have been
    // joined.
    QList<Part> joined;
    for (const Part &part : std::as_const(m_parts)) {
        if (!joined.isEmpty() && joined.last().to == part.from)
            joined.last().to = part.to;
        else
            joined.append(part);
    }
    m_parts = std::move(joined);
    for (const QJsonValue &boxValue : snapshot.value(u"boxes").toArray()) {
        const QJsonArray box = boxValue.toArray();
        double top = 0;
        double bottom = 0;
        if (box.size() == 2 && finiteNumber(box[0], top) && finiteNumber(box[1], bottom))
            m_boxes.append(VKTVerticalExtent(top, bottom));
    }
    return true;
}

bool VKTGeometryIndex::isComplete() const
{
    // Touching runs are joined, so full coverage always shows as a single run from 0 to the count.
    // A count of 0 or less leaves nothing to wait for.
    return m_nodeCount <= 0
        || (m_parts.size() == 1 && m_parts[0].from == 0 && m_parts[0].to == m_nodeCount);
}

std::optional<std::pair<qint64, qint64>> VKTGeometryIndex::nextUnmeasuredRun() const
{
    // The end of the document comes first, then its beginning, then the first gap. Of 50 nodes
    // with 10 to 20 and 30 to 40 measured, the answers are 40 to 50, then 0 to 10, then 20 to 30,
    // if each is added in turn. At the last return there are at least two runs, since a single one
    // reaching both ends would be complete.
    if (isComplete())
        return std::nullopt;
    if (m_parts.isEmpty())
        return std::pair<qint64, qint64>(0, m_nodeCount);
    if (m_parts.last().to < m_nodeCount)
        return std::pair<qint64, qint64>(m_parts.last().to, m_nodeCount);
    if (m_parts.first().from > 0)
        return std::pair<qint64, qint64>(0, m_parts.first().from);
    return std::pair<qint64, qint64>(m_parts[0].to, m_parts[1].from);
}

bool VKTGeometryIndex::answersRange(const VKTEncodedDOMRange &range) const
{
    if (isComplete())
        return true;
    const qsizetype first = entryIndex(range.startElementID, range.startTextNodeIndex);
    const qsizetype last = entryIndex(range.endElementID, range.endTextNodeIndex);
    if (first < 0 || last < 0)
        return false;
    // Entries of one run of measured nodes have nothing unmeasured between them.
    const auto runOf = [this](qint64 node) {
        return std::find_if(m_parts.begin(), m_parts.end(), [node](const Part &part) {
            return part.from <= node && node < part.to;
        });
    };
    // The runs are looked up instead of comparing the entries' own part values, which differ for
    // parts that were joined later: 0 and 10 both lie in the run 0 to 20.
    return runOf(m_texts[first].part) == runOf(m_texts[last].part);
}

std::optional<std::pair<VKTEncodedDOMRange, double>>
VKTGeometryIndex::nearestToPoint(const Platform::Point &point) const
{
    const TextEntry *bestText = nullptr;
    const Line *bestLine = nullptr;
    qint64 bestLineEnd = 0;
    double bestDistance = 0;
    double bestDy = 0;
    for (const TextEntry &text : m_texts) {
        for (qsizetype l = 0; l < text.lines.size(); ++l) {
            const Line &line = text.lines[l];
            // A line ends where the next one starts, and the last line at the node's last
            // boundary.
            const qint64 lineEnd
                = l + 1 < text.lines.size() ? text.lines[l + 1].start : text.xs.size() - 1;
            const double dy = point.y < line.top   ? line.top - point.y
                : point.y > line.top + line.height ? point.y - (line.top + line.height)
                                                   : 0.0;
            const double left = text.xs[line.start];
            const double dx = point.x < left ? left - point.x
                : point.x > line.endX        ? point.x - line.endX
                                             : 0.0;
            // The vertical distance decides; the horizontal one only between lines alike.
            const double distance = dy * 1e6 + dx;
            if (!bestLine || distance < bestDistance) {
                bestText = &text;
                bestLine = &line;
                bestLineEnd = lineEnd;
                bestDistance = distance;
                bestDy = dy;
            }
        }
    }
    if (!bestLine)
        return std::nullopt;
    qint64 best = bestLine->start;
    double nearest = std::abs(bestText->xs[best] - point.x);
    for (qint64 k = bestLine->start + 1; k <= bestLineEnd; ++k) {
        // The boundary that ends a wrapped line is also the first of the next line, and xs holds
        // its position there. With lines starting at 0 and 5 and nine boundaries, the end of the
        // first line is therefore compared at its endX, while boundary 8, the node's last, uses
        // xs.
        const double x = k == bestLineEnd && k != qint64(bestText->xs.size()) - 1 ? bestLine->endX
                                                                                  : bestText->xs[k];
        const double d = std::abs(x - point.x);
        if (d < nearest) {
            nearest = d;
            best = k;
        }
    }
    return std::pair(
        VKTEncodedDOMRangeMakeInsertionPoint(bestText->elementID, bestText->textNodeIndex, best),
        bestDy);
}

bool VKTGeometryIndex::answersPoint(const Platform::Point &point) const
{
    if (isComplete())
        return true;
    // Written as a negated conjunction so that a coordinate that is not a number is refused as
    // well.
    if (!(point.y >= m_bandTop && point.y <= m_bandBottom))
        return false;
    // A line not measured yet lies outside the band: no nearer than the band's edges.
    const auto nearest = nearestToPoint(point);
    return nearest && nearest->second < std::min(point.y - m_bandTop, m_bandBottom - point.y);
}

QList<VKTVerticalExtent> VKTGeometryIndex::verticalExtents() const
{
    // The boxes come first and the lines follow in document order; the result is not sorted by
    // position, and extents may overlap.
    QList<VKTVerticalExtent> extents = m_boxes;
    for (const TextEntry &text : m_texts) {
        for (const Line &line : text.lines)
            extents.append(VKTVerticalExtent(line.top, line.top + line.height));
    }
    return extents;
}

qsizetype VKTGeometryIndex::entryIndex(qint64 elementID, qint64 textNodeIndex) const
{
    return m_indexByNode.value(QPair<qint64, qint64>(elementID, textNodeIndex), -1);
}

qsizetype VKTGeometryIndex::lineOfOffset(const TextEntry &text, qint64 offset)
{
    // The last line whose first unit is at or before the offset.
    const auto after
        = std::upper_bound(text.lines.begin(), text.lines.end(), offset,
                           [](qint64 value, const Line &line) { return value < line.start; });
    // With lines starting at 0, 5 and 9, offset 5 finds the line at 9 as the first one after it
    // and answers 1; offset 4 answers 0.
    return std::max<qsizetype>(0, (after - text.lines.begin()) - 1);
}

QList<Platform::Rect> VKTGeometryIndex::caretRects(qint64 elementID, qint64 textNodeIndex,
                                                   qint64 offset) const
{
    const qsizetype found = entryIndex(elementID, textNodeIndex);
    if (found < 0)
        return {};
    const TextEntry &text = m_texts[found];
    if (offset < 0 || offset >= text.xs.size())
        return {};
    const qsizetype lineIndex = lineOfOffset(text, offset);
    const Line &line = text.lines[lineIndex];
    const Platform::Rect lower(text.xs[offset], line.top, 0, line.height);
    // An offset at which a later line starts has two places on screen, the end of the upper line
    // and the start of the lower one. Both are returned, the upper first; other offsets give one
    // rectangle of width 0.
    if (lineIndex > 0 && line.start == offset) {
        const Line &upper = text.lines[lineIndex - 1];
        return { Platform::Rect(upper.endX, upper.top, 0, upper.height), lower };
    }
    return { lower };
}

QList<Platform::Rect> VKTGeometryIndex::rectsForRange(const VKTEncodedDOMRange &range) const
{
    if (range.startElementID == range.endElementID
        && range.startTextNodeIndex == range.endTextNodeIndex
        && range.startOffset == range.endOffset) {
        return caretRects(range.startElementID, range.startTextNodeIndex, range.startOffset);
    }
    const qsizetype first = entryIndex(range.startElementID, range.startTextNodeIndex);
    const qsizetype last = entryIndex(range.endElementID, range.endTextNodeIndex);
    // A node not in the index, or an end before the start in document order, gives no rectangles.
    // A reversed range inside one node passes this test and comes out empty below, where to is not
    // greater than from.
    if (first < 0 || last < 0 || last < first)
        return {};
    QList<Platform::Rect> rects;
    for (qsizetype i = first; i <= last; ++i) {
        const TextEntry &text = m_texts[i];
        const qint64 length = text.xs.size() - 1;
        // Nodes between the first and the last are covered whole. Offsets outside the node are
        // pulled to its ends here, whereas caretRects() answers nothing for them.
        const qint64 from = i == first ? std::clamp<qint64>(range.startOffset, 0, length) : 0;
        const qint64 to = i == last ? std::clamp<qint64>(range.endOffset, 0, length) : length;
        if (to <= from)
            continue;
        for (qsizetype l = lineOfOffset(text, from); l < text.lines.size(); ++l) {
            const Line &line = text.lines[l];
            if (line.start >= to)
                break;
            const qint64 lineEnd = l + 1 < text.lines.size() ? text.lines[l + 1].start : length;
            const qint64 a = std::max(from, line.start);
            const qint64 b = std::min(to, lineEnd);
            if (b <= a)
                continue;
            const double left = text.xs[a];
            // Take lines starting at 0 and 5, and the range 3 to 7. The first line gives 3 to 5
            // and must end at its endX, because xs[5] lies on the second line; the second gives 5
            // to 7 and ends at xs[7].
            const double right = b == lineEnd ? line.endX : text.xs[b];
            rects.append(Platform::Rect(left, line.top, std::max(0.0, right - left), line.height));
        }
    }
    return rects;
}

VKTEncodedDOMRange VKTGeometryIndex::rangeForPoint(const Platform::Point &point) const
{
    const auto nearest = nearestToPoint(point);
    // No measured line at all gives the "none" range; otherwise the answer is an insertion point,
    // however far the point is from the text.
    return nearest ? nearest->first : VKTEncodedDOMRangeMakeNone();
}
