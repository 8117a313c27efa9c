/*
 * Turns the glyph boxes of a page into answers about lines, ranges and points. Line queries go
 * through linesOfPage(), which has findCharacterLines() fill the shared m_lines on first use and
 * then returns one page's entry. rectsForRange() walks those lines, cuts the partly covered ones
 * with advanceOfCharacter(), and rectForRange() merges the result. Point queries run the other
 * way, from a position to an index, and rangeFromPoint() joins two of them into a range.
 */
#include "Positions/VKTPDFLookupTable.h"

#include "Platform/Foundation/Assertions.h"

#include <cmath>

/*
    Character lines: the characters of each page grouped into runs of glyph boxes whose bottom
    edge and height (horizontal lines) or left edge and width (vertical lines) stay within one
    point of the open line's rectangle. Computed for every page on the first line query, under a
    lock, and kept until the characters change.
*/

namespace {

// Both sides must be 0: a box with height but no width still counts. The grouping also uses this
// to tell that no line is open yet.
bool pdfLineIsZeroSize(const Platform::Rect &rect)
{
    return rect.size.width == 0 && rect.size.height == 0;
}

// The union as the grouping forms it: an empty rectangle adds nothing.
Platform::Rect pdfLineUnion(const Platform::Rect &a, const Platform::Rect &b)
{
    const Platform::Rect united = a.united(b);
    return united.isNull() ? Platform::Rect() : united;
}

} // namespace

// Makes one pass over the boxes, testing each against the union of those already in the open line.
// The first box to join fixes the direction (1 growing x, 2 falling x, 3 growing y, 4 falling y)
// and later ones must continue that way. A box that does not fit closes the line and opens the
// next, so the ranges follow each other without gaps.
VKTPDFLookupTable::PageLines VKTPDFLookupTable::linesForPage(const Page &page)
{
    PageLines lines;
    const quint64 n = quint64(page.characters.size());
    Platform::Rect open;
    Platform::Rect bounds;
    bool first = true;
    quint64 direction = 0;
    quint64 start = 0;
    // Reads open, direction and start as they stand at the call, so it must run before they are
    // reset. Pushing to the three vectors together keeps one line index valid for all of them.
    auto close = [&](quint64 end) {
        lines.directions.push_back(direction == 0 ? VKTPDFCharacterLineDirectionLeftToRight
                                                  : direction);
        lines.ranges.push_back(Platform::Range(qint64(start), qint64(end - start)));
        lines.rects.push_back(open);
    };
    for (quint64 i = 0; i < n; ++i) {
        const Platform::Rect c = VKTPDFLookupTableRectAt(page.characterRects, i);
        // A character without a box is skipped but keeps its index, so it stays in the range of
        // the open line. If character 2 has no box and a new line starts at 3, the first range
        // covers 0 to 2.
        if (pdfLineIsZeroSize(c))
            continue;
        if (pdfLineIsZeroSize(open)) {
            open = c;
            continue;
        }
        bounds = first ? c : pdfLineUnion(bounds, c);
        const double dx = std::abs(open.origin.x - c.origin.x);
        const double dw = std::abs(open.size.width - c.size.width);
        const double dy = std::abs(open.origin.y - c.origin.y);
        const double dh = std::abs(open.size.height - c.size.height);
        quint64 found = 0;
        // Compares with the whole open rectangle, not the previous glyph. For open (10, 100, 5,
        // 12) and a box (15, 100.4, 6, 12), dx is 5, which rules out 3 and 4; dy is 0.4, dh is 0
        // and 15 > 10, so the direction is 1 and open grows to (10, 100, 11, 12.4).
        if ((direction == 0 || direction == 3) && dx < 1 && dw < 1 && c.origin.y > open.origin.y)
            found = 3;
        else if ((direction == 0 || direction == 4) && dx < 1 && dw < 1
                 && open.origin.y > c.origin.y)
            found = 4;
        else if ((direction == 0 || direction == 1) && dy < 1 && dh < 1
                 && c.origin.x > open.origin.x)
            found = 1;
        else if ((direction == 0 || direction == 2) && dy < 1 && dh < 1
                 && open.origin.x > c.origin.x)
            found = 2;
        if (found) {
            open = pdfLineUnion(open, c);
            direction = found;
            first = false;
            continue;
        }
        close(i);
        open = c;
        direction = 0;
        start = i;
        first = false;
    }
    if (start + 1 < n)
        close(n);
    lines.charactersRect = bounds;
    return lines;
}

// The lock is held through the computation, so a second thread waits and then finds m_lines set.
// Pages without characters get an entry too, because linesOfPage() indexes the vector by page.
void VKTPDFLookupTable::findCharacterLines() const
{
    std::lock_guard lock(m_linesMutex);
    if (m_lines)
        return;
    auto lines = std::make_shared<std::vector<PageLines>>();
    lines->reserve(m_pages->size());
    for (const Page &page : *m_pages)
        lines->push_back(linesForPage(page));
    m_lines = std::move(lines);
}

// findCharacterLines() has released the mutex by the time it is taken again here. The reference
// points into the vector m_lines holds and outlives the lock, so it must not be kept across a
// change that replaces that vector.
const VKTPDFLookupTable::PageLines &VKTPDFLookupTable::linesOfPage(quint64 pageIndex) const
{
    TAVREL_PARAMETER_ASSERT(pageIndex < numberOfPages());
    findCharacterLines();
    std::lock_guard lock(m_linesMutex);
    return (*m_lines)[size_t(pageIndex)];
}

quint64 VKTPDFLookupTable::numberOfCharacterLinesForPage(quint64 pageIndex) const
{
    return quint64(linesOfPage(pageIndex).ranges.size());
}

// The size of ranges bounds directions and rects as well, since the vectors are filled in step.
quint64 VKTPDFLookupTable::characterDirectionForLine(quint64 lineIndex, quint64 pageIndex) const
{
    const PageLines &lines = linesOfPage(pageIndex);
    const quint64 numberOfCharacterLines = quint64(lines.ranges.size());
    TAVREL_PARAMETER_ASSERT(lineIndex < numberOfCharacterLines);
    return lines.directions[size_t(lineIndex)];
}

Platform::Range VKTPDFLookupTable::characterRangeForLine(quint64 lineIndex, quint64 pageIndex) const
{
    const PageLines &lines = linesOfPage(pageIndex);
    const quint64 numberOfCharacterLines = quint64(lines.ranges.size());
    TAVREL_PARAMETER_ASSERT(lineIndex < numberOfCharacterLines);
    return lines.ranges[size_t(lineIndex)];
}

Platform::Rect VKTPDFLookupTable::characterRectForLine(quint64 lineIndex, quint64 pageIndex) const
{
    const PageLines &lines = linesOfPage(pageIndex);
    const quint64 numberOfCharacterLines = quint64(lines.ranges.size());
    TAVREL_PARAMETER_ASSERT(lineIndex < numberOfCharacterLines);
    return lines.rects[size_t(lineIndex)];
}

Platform::Rect VKTPDFLookupTable::charactersRectForPage(quint64 pageIndex) const
{
    return linesOfPage(pageIndex).charactersRect;
}

void VKTPDFLookupTable::enumerateCharacterLinesWithRange(Platform::Range range, quint64 pageIndex,
                                                         const CharacterLineBlock &block) const
{
    TAVREL_PARAMETER_ASSERT(block);
    const PageLines &lines = linesOfPage(pageIndex);
    const quint64 location = quint64(range.location);
    const quint64 end = location + quint64(range.length);
    for (size_t line = 0; line < lines.ranges.size(); ++line) {
        const Platform::Range lineRange = lines.ranges[line];
        if (quint64(lineRange.location + lineRange.length) <= location)
            continue;
        if (quint64(lineRange.location) >= end)
            break;
        bool stop = false;
        block(quint64(line), lines.directions[line], lineRange, stop, lines.rects[line]);
        if (stop)
            break;
    }
}

// Gives a page coordinate on the line's axis, not a width: the boundary in front of the character,
// or the line's far edge when the index equals its end. Keeping the furthest edge reached means
// that overlapping glyphs cannot put a later index behind an earlier one.
double VKTPDFLookupTable::advanceOfCharacter(quint64 characterIndex, quint64 lineIndex,
                                             quint64 pageIndex) const
{
    const Platform::Range lineRange = characterRangeForLine(lineIndex, pageIndex);
    TAVREL_PARAMETER_ASSERT(quint64(lineRange.location) <= characterIndex
                            && characterIndex <= quint64(lineRange.location + lineRange.length));
    const quint64 direction = characterDirectionForLine(lineIndex, pageIndex);
    const Platform::Rect line = characterRectForLine(lineIndex, pageIndex);
    const QByteArray &rects = page(pageIndex).characterRects;
    const quint64 a = quint64(lineRange.location);
    const quint64 end = a + quint64(lineRange.length);
    const bool horizontal = direction == 1 || direction == 2;
    const bool ascending = direction == 1 || direction == 3;
    if (direction < 1 || direction > 4) {
        TAVREL_SOFT_ASSERT_MSG(direction != 0, QStringLiteral("Unsupported case"), return 0);
        return 0;
    }
    const double low = horizontal ? line.minX() : line.minY();
    const double high = horizontal ? line.maxX() : line.maxY();
    if (characterIndex <= a)
        return ascending ? low : high;
    if (characterIndex >= end)
        return ascending ? high : low;
    double v = ascending ? low : high;
    // Earlier characters count with both edges, the requested one with its leading edge alone. In
    // direction 1 with boxes 10 to 16, 16 to 22 and 24 to 30, index 2 gives 24. In direction 2
    // with boxes 24 to 30, 16 to 22 and 10 to 16, index 1 moves v from 30 to 24 to 22.
    for (quint64 j = a; j <= characterIndex; ++j) {
        const Platform::Rect c = VKTPDFLookupTableRectAt(rects, j);
        if (c == Platform::Rect())
            continue;
        const double minEdge = horizontal ? c.origin.x : c.origin.y;
        const double maxEdge = horizontal ? c.origin.x + c.size.width : c.origin.y + c.size.height;
        if (ascending) {
            v = std::max(v, minEdge);
            if (j < characterIndex)
                v = std::max(v, maxEdge);
        } else {
            v = std::min(v, maxEdge);
            if (j < characterIndex)
                v = std::min(v, minEdge);
        }
    }
    return std::clamp(v, low, high);
}

QList<Platform::Rect> VKTPDFLookupTable::rectsForRange(Platform::Range range, quint64 pageIndex,
                                                       quint64 affinity) const
{
    QList<Platform::Rect> answer;
    // rangeFromPoint() gives such a range for a page without characters.
    if (range.location == Platform::NotFound)
        return answer;
    const quint64 numberOfCharacters = numberOfCharactersForPage(pageIndex);
    const quint64 location = quint64(range.location);
    const quint64 length = quint64(range.length);
    if (numberOfCharacters == 0 && length == 0)
        return answer;
    // Subtracting after the location test avoids overflow: with 10 characters, location 4 allows a
    // length up to 6, and a huge length cannot wrap to a small sum.
    TAVREL_ASSERT(location <= numberOfCharacters && length <= numberOfCharacters - location,
                  Platform::invalidParameterMessage("NSMaxRange(range) <= numberOfCharacters"));
    if (length > 0) {
        enumerateCharacterLinesWithRange(
            range, pageIndex,
            [&](quint64 line, quint64 direction, Platform::Range lineRange, bool &,
                const Platform::Rect &lineRect) {
                const quint64 lineStart = quint64(lineRange.location);
                const quint64 lineEnd = lineStart + quint64(lineRange.length);
                // Location 4 and length 20 on a line of characters 0 to 9 give start 4 and end 10.
                // A fully covered line uses its stored rectangle as it is.
                const quint64 start = std::max(location, lineStart);
                const quint64 end = std::min(location + length, lineEnd);
                if (start == lineStart && end == lineEnd) {
                    answer.append(lineRect);
                    return;
                }
                Platform::Rect rect = lineRect;
                const double s = advanceOfCharacter(start, line, pageIndex);
                const double e = advanceOfCharacter(end, line, pageIndex);
                // The cut changes the extent along the line alone. In falling directions the start
                // has the larger coordinate, so the end becomes the origin: s = 22 and e = 16 in
                // direction 2 give x 16 and width 6.
                switch (direction) {
                case 1:
                    rect.origin.x = s;
                    rect.size.width = e - s;
                    break;
                case 2:
                    rect.origin.x = e;
                    rect.size.width = s - e;
                    break;
                case 3:
                    rect.origin.y = s;
                    rect.size.height = e - s;
                    break;
                case 4:
                    rect.origin.y = e;
                    rect.size.height = s - e;
                    break;
                default:
                    return;
                }
                if (rect.size.width > 0 && rect.size.height > 0)
                    answer.append(rect);
            });
        return answer;
    }
    // A caret: the left edge of the next character with a size, or the right edge of the one
    // before; affinity 1 looks backward first.
    const QByteArray &rects = page(pageIndex).characterRects;
    auto forward = [&]() -> std::optional<Platform::Rect> {
        for (quint64 i = location; i < numberOfCharacters; ++i) {
            const Platform::Rect c = VKTPDFLookupTableRectAt(rects, i);
            if (c.size.width != 0 && c.size.height != 0) {
                if (c.size.height > 0)
                    return Platform::Rect(c.origin.x, c.origin.y, 0, c.size.height);
                return std::nullopt;
            }
        }
        return std::nullopt;
    };
    auto backward = [&]() -> std::optional<Platform::Rect> {
        for (quint64 i = location; i > 0; --i) {
            const Platform::Rect c = VKTPDFLookupTableRectAt(rects, i - 1);
            if (c.size.width != 0 && c.size.height != 0)
                return Platform::Rect(c.origin.x + c.size.width, c.origin.y, 0, c.size.height);
        }
        return std::nullopt;
    };
    // Affinities other than 1 look forward first. At the end of the text forward() finds nothing,
    // and the fallback puts the caret after the last character with a size.
    std::optional<Platform::Rect> caret = affinity == 1 ? backward() : forward();
    if (!caret)
        caret = affinity == 1 ? forward() : backward();
    if (caret)
        answer.append(*caret);
    return answer;
}

Platform::Rect VKTPDFLookupTable::rectForRange(Platform::Range range, quint64 pageIndex,
                                               quint64 affinity) const
{
    const QList<Platform::Rect> rects = rectsForRange(range, pageIndex, affinity);
    if (rects.isEmpty())
        return Platform::Rect();
    // Starting from the first rectangle instead of an empty one keeps a lone caret, which has no
    // width, out of united().
    Platform::Rect united = rects.first();
    for (qsizetype i = 1; i < rects.size(); ++i)
        united = united.united(rects[i]);
    return united.isNull() ? Platform::Rect() : united;
}

// The first line whose rectangle contains the point decides: if the point falls in a gap between
// its characters, the answer is NotFound and later overlapping lines are not tried.
qint64 VKTPDFLookupTable::characterAtPoint(Platform::Point point, quint64 pageIndex) const
{
    const PageLines &lines = linesOfPage(pageIndex);
    const QByteArray &rects = page(pageIndex).characterRects;
    for (size_t line = 0; line < lines.rects.size(); ++line) {
        if (!lines.rects[line].contains(point))
            continue;
        const Platform::Range range = lines.ranges[line];
        for (qint64 i = range.location; i < range.location + range.length; ++i)
            if (VKTPDFLookupTableRectAt(rects, quint64(i)).contains(point))
                return i;
        return Platform::NotFound;
    }
    return Platform::NotFound;
}

qint64 VKTPDFLookupTable::imageAtPoint(Platform::Point point, quint64 pageIndex) const
{
    const Page &p = page(pageIndex);
    for (quint64 i = 0; i < p.numberOfImages; ++i)
        if (VKTPDFLookupTableRectAt(p.imageRects, i).contains(point))
            return qint64(i);
    return Platform::NotFound;
}

// Gives an insertion location from 0 to the number of characters, not the index of a hit. Page y
// grows upward, so a point below the text maps to its end and one above to its start; in between,
// the glyph with the nearest centre is taken.
qint64 VKTPDFLookupTable::nearestCharacterLocationAtPoint(Platform::Point point,
                                                          quint64 pageIndex) const
{
    const quint64 numberOfCharacters = numberOfCharactersForPage(pageIndex);
    if (numberOfCharacters == 0)
        return Platform::NotFound;
    const Platform::Rect bounds = charactersRectForPage(pageIndex);
    if (point.y < bounds.minY())
        return qint64(numberOfCharacters);
    if (point.y > bounds.maxY())
        return 0;
    const QByteArray &rects = page(pageIndex).characterRects;
    quint64 nearest = 0;
    double nearestDistance = 0;
    double nearestCenterX = 0;
    for (quint64 i = 0; i < numberOfCharacters; ++i) {
        const Platform::Rect c = VKTPDFLookupTableRectAt(rects, i);
        const double cx = c.origin.x + c.size.width / 2;
        const double cy = c.origin.y + c.size.height / 2;
        const double distance = std::hypot(point.x - cx, point.y - cy);
        if (i == 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
            nearestCenterX = cx;
        }
    }
    // With a centre at x 13 for character 4, a point at x 14 gives 5, and one at 12 or exactly 13
    // gives 4.
    return qint64(nearest + (point.x > nearestCenterX ? 1 : 0));
}

// The points may come in either order: locations 7 and 3 give location 3 and length 4. NotFound
// means that the page has no characters, so both points have it and the result is an empty range
// at NotFound.
Platform::Range VKTPDFLookupTable::rangeFromPoint(Platform::Point from, Platform::Point to,
                                                  quint64 pageIndex) const
{
    const qint64 a = nearestCharacterLocationAtPoint(from, pageIndex);
    const qint64 b = nearestCharacterLocationAtPoint(to, pageIndex);
    if (a == Platform::NotFound)
        return Platform::Range(b, 0);
    if (b == Platform::NotFound)
        return Platform::Range(a, 0);
    return Platform::Range(std::min(a, b), a < b ? b - a : a - b);
}
