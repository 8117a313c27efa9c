#pragma once

namespace Platform {

// How lines of a paragraph align; Natural follows the writing direction.
enum class TextAlignment : unsigned {
    Left = 0,
    Right = 1,
    Center = 2,
    Justified = 3,
    Natural = 4,
};

// How a line that does not fit is broken or truncated.
enum class LineBreakMode : unsigned {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

enum class WritingDirection : int {
    Natural = -1,
    LeftToRight = 0,
    RightToLeft = 1,
};

} // namespace Platform
