// The page scripts of the program's text views. They run in the program's own world of the
// page: the document's own scripts never run, and nothing here is visible to them. The document's
// master copy lives in the program, which answers lookup-table, style and editing questions
// itself; the page shows the document and reports what only it knows, its layout.
(function () {
    'use strict';
    if (typeof window.VKT !== 'undefined')
        return;
    var host = window.TavrelHost;
    var VKT = { Tavrel: {} };
    window.VKT = VKT;

    // The program's callbacks, reached as window.Native by the scripts of this world.
    window.Native = {
        webViewDidGenerateTextLUTData: function (data) {
            host.post('webViewDidGenerateTextLUTData', data);
        },
        webViewDidApplyTransformation: function (result) {
            host.post('webViewDidApplyTransformation', result === undefined ? null : result);
        },
        webViewCollectedUnsupportedElementTags: function (tags) {
            host.post('webViewCollectedUnsupportedElementTags', tags);
        }
    };
    // The layout of a text node: its lines and xs; a line is [top, height, first code unit, x
    // of its end], xs the x of every code-unit boundary, in document coordinates.
    function measureTextNodeByUnits(node, range, scrollX, scrollY) {
        var length = node.data.length, xs = new Array(length + 1), lines = [];
        var lineTop = null, lineBottom = 0, lastRight = 0;
        for (var k = 0; k < length; ++k) {
            range.setStart(node, k);
            range.setEnd(node, k + 1);
            var r = range.getBoundingClientRect();
            // After a break at a soft hyphen the first unit's box also holds the hyphen shown at
            // the end of the line before: the unit is where its lowest box is.
            if (lineTop !== null && r.top + scrollY < lineBottom - 0.5
                && r.bottom + scrollY > lineBottom + 0.5) {
                var parts = range.getClientRects();
                for (var p = 0; p < parts.length; ++p) {
                    if (p === 0 || parts[p].top > r.top)
                        r = parts[p];
                }
            }
            if (!r.width && !r.height) {
                xs[k] = lastRight;
                continue;
            }
            var top = r.top + scrollY, bottom = r.bottom + scrollY, left = r.left + scrollX;
            if (lineTop === null || (top >= lineBottom - 0.5 && left < lastRight - 0.5)) {
                if (lines.length)
                    lines[lines.length - 1][3] = lastRight;
                lines.push([top, bottom - top, lines.length ? k : 0, 0]);
                lineTop = top;
            }
            lineBottom = Math.max(lineBottom, bottom);
            xs[k] = left;
            lastRight = r.right + scrollX;
        }
        if (!lines.length) {
            range.selectNodeContents(node);
            var box = range.getBoundingClientRect();
            lines.push([box.top + scrollY, box.height, 0, box.left + scrollX]);
            lastRight = box.left + scrollX;
            for (var i = 0; i < length; ++i)
                xs[i] = lastRight;
        }
        xs[length] = lastRight;
        lines[lines.length - 1][3] = lastRight;
        return lines.length ? [lines, xs] : null;
    }

    // Asking the page for the box of every code unit is what a measurement spends its time on.
    // A text node of plain left-to-right text in a font without spacing adjustments is measured
    // by its line boxes instead: the boxes of the node's lines and the advances of its words in
    // the same font in between, each line's words ending where its box ends. Any disagreement
    // between the two (text the page collapses, justified or spaced lines, a line break
    // elsewhere than the advances put it) sends the node back to the measurement of every unit.
    // Soft hyphens are left out: the page may break at one and show a hyphen there.
    var plainText = /^[\u0020-\u007e\u00a0-\u00ac\u00ae-\u02ff\u0370-\u052f\u2010-\u2027\u2030-\u205e]*$/;
    // A canvas context per font, so that a line of alternating runs does not set (and parse)
    // a context's font at every run, with the measured words and units of that font.
    var styleOwner = null, styleIsPlain = false, measurersByFont = new Map(), measurer = null;
    // Without style sheets of the document's own, an element's style follows from its
    // ancestors', its name and its attributes: the browser's own rules select by nothing else
    // that changes a font or the spacing of text. Elements alike in all three, the id aside,
    // share one reading of the computed style. Below a "dir" attribute nothing is shared
    // ("auto" takes the direction from the element's text).
    var keysByElement = null, stylesByKey = null;
    function styleKey(element) {
        var key = keysByElement.get(element);
        if (key !== undefined)
            return key;
        var parent = element.parentElement;
        key = parent ? styleKey(parent) : '';
        if (key !== null) {
            var own = element.tagName, attributes = element.attributes;
            for (var i = 0; i < attributes.length; ++i) {
                var attribute = attributes[i];
                if (attribute.name === 'dir') {
                    own = null;
                    break;
                }
                if (attribute.name !== 'id') {
                    own += ' ' + attribute.name + '=' + attribute.value.length + ':'
                        + attribute.value;
                }
            }
            key = own === null ? null : key + '>' + own;
        }
        keysByElement.set(element, key);
        return key;
    }
    function readStyle(element) {
        var style = window.getComputedStyle(element);
        var plain = style.direction === 'ltr' && style.writingMode === 'horizontal-tb'
            && (style.letterSpacing === 'normal' || style.letterSpacing === '0px')
            && (style.wordSpacing === '0px' || style.wordSpacing === 'normal')
            && style.textAlign !== 'justify' && style.textTransform === 'none'
            && style.fontFeatureSettings === 'normal' && style.fontVariantLigatures === 'normal'
            && (style.whiteSpace === 'normal' || style.whiteSpace === 'pre-wrap')
            && !!style.font;
        if (!plain)
            return null;
        // Kept spaces (the body of the program's stored texts) lay out as collapsed ones do where
        // no two spaces meet, but the spaces that end a line come as a box of their own.
        var keepsSpaces = style.whiteSpace === 'pre-wrap';
        var font = style.font, found = measurersByFont.get(font + (keepsSpaces ? '|kept' : ''));
        if (!found) {
            var context = document.createElement('canvas').getContext('2d');
            context.font = font;
            found = { context: context, words: new Map(), units: new Map(),
                      keepsSpaces: keepsSpaces };
            measurersByFont.set(font + (keepsSpaces ? '|kept' : ''), found);
        }
        return found;
    }
    function fontFor(element) {
        if (element === styleOwner)
            return styleIsPlain;
        styleOwner = element;
        var key = stylesByKey ? styleKey(element) : null;
        if (key === null) {
            measurer = readStyle(element);
        } else {
            measurer = stylesByKey.get(key);
            if (measurer === undefined) {
                measurer = readStyle(element);
                stylesByKey.set(key, measurer);
            }
        }
        styleIsPlain = measurer !== null;
        return styleIsPlain;
    }
    function startReadingStyles() {
        // Styles change between layouts: each measurement reads them anew.
        styleOwner = null;
        var shared = document.styleSheets.length === 0;
        keysByElement = shared ? new Map() : null;
        stylesByKey = shared ? new Map() : null;
    }
    // A word with the spaces after it, in the current font: the left of each of its units from
    // the word's start, its advance, and its advance without the spaces (what must fit on a
    // line). A unit's left is the advance of the word up to and with it, less its own: the
    // advance of the unit before it then holds the kerning between the two.
    function unitWidth(unit) {
        var width = measurer.units.get(unit);
        if (width === undefined) {
            width = measurer.context.measureText(unit).width;
            measurer.units.set(unit, width);
        }
        return width;
    }
    function measuredWord(word) {
        var measured = measurer.words.get(word);
        if (measured)
            return measured;
        var context = measurer.context, lefts = new Float64Array(word.length), bare = word.length;
        while (bare > 0 && word.charCodeAt(bare - 1) === 32)
            --bare;
        for (var j = 1; j < word.length; ++j)
            lefts[j] = context.measureText(word.slice(0, j + 1)).width - unitWidth(word.charAt(j));
        var width = context.measureText(word).width;
        var bareWidth = bare === word.length ? width
                                             : context.measureText(word.slice(0, bare)).width;
        measured = { lefts: lefts, width: width, bareWidth: bareWidth };
        measurer.words.set(word, measured);
        return measured;
    }
    function unitBox(node, range, k) {
        range.setStart(node, k);
        range.setEnd(node, k + 1);
        return range.getBoundingClientRect();
    }
    // The boxes of a text node's lines. With kept spaces a line's box may come in pieces (its
    // text, then the spaces hanging at its end), each beginning where the one before ends: they
    // are joined. Any other box beside another on its line is left for the check that follows.
    function lineBoxes(rects, keepsSpaces) {
        if (!keepsSpaces)
            return rects;
        var joined = [];
        for (var i = 0; i < rects.length; ++i) {
            var rect = rects[i], last = joined.length ? joined[joined.length - 1] : null;
            if (last && rect.top < last.bottom - 0.5 && rect.bottom > last.top + 0.5
                && Math.abs(rect.left - last.right) <= 0.5) {
                last.right = Math.max(last.right, rect.right);
                continue;
            }
            joined.push({ top: rect.top, bottom: rect.bottom, left: rect.left,
                          right: rect.right });
        }
        return joined;
    }
    var longestMeasuredWord = 64;
    function measureTextNodeByLines(node, range, scrollX, scrollY) {
        var text = node.data, length = text.length;
        if (length < 8 || !plainText.test(text) || text.indexOf('  ') >= 0
            || !fontFor(node.parentElement))
            return null;
        range.selectNodeContents(node);
        var boxes = lineBoxes(range.getClientRects(), measurer.keepsSpaces);
        if (!boxes || !boxes.length)
            return null;
        var xs = new Array(length + 1), lines = [], start = 0;
        for (var i = 0; i < boxes.length; ++i) {
            var box = boxes[i], width = box.right - box.left;
            if (i && box.top < boxes[i - 1].bottom - 0.5)
                return null;
            var top = box.top + scrollY, left = box.left + scrollX;
            // The words of the line, up to the first that would reach past its box (the node's
            // last line takes the rest). The page places text on a grid of 1/64 of a pixel,
            // rounding down.
            var end = start, x = 0, bareX = 0, last = i === boxes.length - 1;
            while (end < length) {
                var wordEnd = end;
                while (wordEnd < length && text.charCodeAt(wordEnd) !== 32)
                    ++wordEnd;
                while (wordEnd < length && text.charCodeAt(wordEnd) === 32)
                    ++wordEnd;
                // A word's lefts cost a measurement of each of its beginnings: a long word
                // would cost the square of its length.
                if (wordEnd - end > longestMeasuredWord)
                    return null;
                var word = measuredWord(text.slice(end, wordEnd));
                if (!last && end > start && x + word.bareWidth > width + 0.5)
                    break;
                for (var j = 0; j < word.lefts.length; ++j)
                    xs[end + j] = left + Math.floor(64 * (x + word.lefts[j])) / 64;
                bareX = x + word.bareWidth;
                x += word.width;
                end = wordEnd;
            }
            // The line's box ends after its last word, with the spaces after it or without them
            // (a space the page collapses or hangs at a break): any other end means the words
            // are not where the page put them.
            var right = box.right + scrollX;
            if (Math.abs(left + x - right) > 0.5 && Math.abs(left + bareX - right) > 0.5)
                return null;
            lines.push([top, box.bottom - box.top, start, right]);
            start = end;
        }
        if (start !== length)
            return null;
        xs[length] = lines[lines.length - 1][3];
        // Inside a ligature the page shares the glyph's advance among its letters, and the
        // letter before it kerns with the ligature, not with its first letter: the advances of
        // single words tell neither, so these units take the page's own box.
        var ligature = /f[fil]+/g, match;
        while ((match = ligature.exec(text))) {
            for (var k = match.index; k < match.index + match[0].length; ++k) {
                var unit = unitBox(node, range, k);
                if (unit.width || unit.height)
                    xs[k] = unit.left + scrollX;
            }
        }
        return [lines, xs];
    }
    // Measuring a unit on its own costs more the longer its text node is: a node longer than
    // this is measured by its lines or not at all (it has no geometry) rather than holding the
    // page for seconds. By its lines a node costs what its length costs.
    var longestMeasuredTextNode = 16384;
    function measureTextNode(node, range, scrollX, scrollY) {
        return measureTextNodeByLines(node, range, scrollX, scrollY)
            || (node.data.length <= longestMeasuredTextNode
                ? measureTextNodeByUnits(node, range, scrollX, scrollY) : null);
    }

    // The snapshot carries the measurement of every text node whose parent element has a
    // numeric id, in document order, as integers in 1/64 px (the page's own grid): the element
    // id, the node's index among the parent's child nodes, the number of lines and of
    // boundaries, each line's top, height, first unit and end, then the first boundary's x and
    // the distance of each later one from the one before. Small integers cost a fraction of
    // what the same numbers as decimals in nested arrays cost to write, carry and read.
    function encodeText(out, elementID, index, lines, xs) {
        out.push(elementID, index, lines.length, xs.length);
        for (var i = 0; i < lines.length; ++i) {
            var line = lines[i];
            out.push(Math.round(64 * line[0]), Math.round(64 * line[1]), line[2],
                     Math.round(64 * line[3]));
        }
        var previous = 0;
        for (var k = 0; k < xs.length; ++k) {
            var x = Math.round(64 * xs[k]);
            out.push(x - previous);
            previous = x;
        }
    }

    // The text nodes a measurement covers, in document order: those whose parent element has a
    // numeric id.
    function measurableTextNodes() {
        var nodes = [];
        var walker = document.createTreeWalker(document.body || document.documentElement,
                                               NodeFilter.SHOW_TEXT);
        for (var node = walker.nextNode(); node; node = walker.nextNode()) {
            var parent = node.parentElement;
            if (parent && /^[0-9]+$/.test(parent.id || ''))
                nodes.push(node);
        }
        return nodes;
    }
    function measureNode(texts, node, range, scrollX, scrollY) {
        var parent = node.parentElement;
        var measured = measureTextNode(node, range, scrollX, scrollY);
        if (measured)
            encodeText(texts, Number(parent.id),
                       Array.prototype.indexOf.call(parent.childNodes, node), measured[0],
                       measured[1]);
    }
    // The box of a text node in document coordinates; nothing for text the page does not show.
    function nodeBox(node, range, scrollY) {
        range.selectNodeContents(node);
        var box = range.getBoundingClientRect();
        return box.width || box.height ? { top: box.top + scrollY, bottom: box.bottom + scrollY }
                                       : null;
    }

    // A long page is measured in parts: first the text around the view port (a screen above and
    // below it, at least nearMargin px), at once, then the rest in slices the program asks for one after the other, so
    // that the page answers its other commands in between. The nodes of a layout are kept for
    // its slices; any change of the page drops them.
    var nearMargin = 1000, unitsPerSlice = 65536, layoutNodes = null;
    function forgetLayoutNodes() {
        layoutNodes = null;
    }

    VKT.Tavrel.measure = function (layout, places) {
        startReadingStyles();
        var texts = [], range = document.createRange();
        var scrollX = window.scrollX, scrollY = window.scrollY;
        var nodes = measurableTextNodes(), count = nodes.length;
        var root = document.documentElement;
        var screen = Math.max(root ? root.clientHeight : 0, window.innerHeight || 0);
        var margin = Math.max(screen, nearMargin);
        var bandTop = scrollY - margin, bandBottom = scrollY + screen + margin;
        var reaches = function (i) {
            var box = nodeBox(nodes[i], range, scrollY);
            return box !== null && box.bottom >= bandTop && box.top <= bandBottom;
        };
        // The first node that reaches down into the band: the page lays its text out in
        // document order, top to bottom. Text the page does not show looks on to the next shown.
        var low = 0, high = count;
        while (low < high) {
            var middle = (low + high) >> 1, box = null;
            for (var probe = middle; probe < high && probe < middle + 16 && !box; ++probe)
                box = nodeBox(nodes[probe], range, scrollY);
            if (box && box.bottom >= bandTop)
                high = middle;
            else
                low = middle + 1;
        }
        // Every node reaching into the band is in the part: the run from there while nodes
        // reach into it, and any near the run's ends that do (the cells of a row, a float).
        var from = low, to = low, misses = 0;
        for (var k = from - 1; k >= 0 && misses < 32; --k) {
            if (reaches(k)) {
                from = k;
                misses = 0;
            } else {
                ++misses;
            }
        }
        misses = 0;
        for (var n = low; n < count && misses < 32; ++n) {
            if (reaches(n)) {
                to = n + 1;
                misses = 0;
            } else {
                ++misses;
            }
        }
        from = Math.min(from, to);
        // The text nodes of the program's selection are measured with the band, wherever they
        // are: the run reaches out to them.
        (Array.isArray(places) ? places : []).forEach(function (place) {
            var element = Array.isArray(place) ? document.getElementById(String(place[0])) : null;
            var k = element ? nodes.indexOf(element.childNodes[place[1]]) : -1;
            if (k >= 0) {
                from = Math.min(from, k);
                to = Math.max(to, k + 1);
            }
        });
        for (var i = from; i < to; ++i)
            measureNode(texts, nodes[i], range, scrollX, scrollY);
        layoutNodes = from === 0 && to === count ? null : { layout: layout, nodes: nodes };
        // The pictures and other replaced content, which a page break must not cut either.
        var boxes = [];
        Array.prototype.forEach.call(document.querySelectorAll('img, svg, video, canvas, object, embed, iframe, hr'),
                                     function (element) {
            var box = element.getBoundingClientRect();
            if (box.height > 0)
                boxes.push([box.top + scrollY, box.bottom + scrollY]);
        });
        var body = document.body, contentHeight = null;
        if (body) {
            var style = window.getComputedStyle(body);
            contentHeight = parseFloat(style.height) + parseFloat(style.marginTop)
                + parseFloat(style.marginBottom);
        }
        keysByElement = stylesByKey = null;
        reportViewPort();
        host.post('geometrySnapshot', { generation: host.generation, layout: layout,
                                        texts: texts.join(','), from: from, to: to,
                                        count: count, band: [bandTop, bandBottom],
                                        boxes: boxes,
                                        contentHeight: isFinite(contentHeight) ? contentHeight : null });
    };

    // A page still loading, measured as far as its text is settled: while the parser adds the
    // rest, the text it has passed keeps its layout, so what is on the first screen can be
    // selected before the load ends. Text is settled when the parser has gone past it (its
    // block of the body is followed by more, or its line of a paragraph of lines is), when no
    // text node was split beside or before it (the page's parser cuts long text, which the end
    // of the load joins again) and when nothing still to come can move it: the page already
    // scrolls (a scroll bar that came later would narrow every line), the root and the body
    // are plain blocks written left to right without columns, no picture, frame or linked
    // style sheet may still change the layout and no font is still loading. Anything else
    // waits for the end of the load. The band ends where the settled text does, so no point
    // below it is answered. Answers whether a part was posted.
    var flowDisplays = { 'block': true, 'list-item': true, 'table': true, 'flow-root': true };
    function inFlow(style) {
        return style.float === 'none'
            && (style.position === 'static' || style.position === 'relative');
    }
    function plainBlock(style) {
        return flowDisplays[style.display] === true && inFlow(style)
            && style.columnCount === 'auto' && style.columnWidth === 'auto'
            && style.writingMode === 'horizontal-tb' && style.direction !== 'rtl';
    }
    VKT.Tavrel.measureLoaded = function (layout, marginTop) {
        var root = document.documentElement, body = document.body;
        if (document.readyState !== 'loading' || !root || !body)
            return false;
        // The top margin the program gives the page at the end of its load, given now.
        if (typeof marginTop === 'string' && body.style.getPropertyValue('margin-top') !== marginTop)
            body.style.setProperty('margin-top', marginTop);
        if (!(root.scrollHeight > root.clientHeight)
            || !plainBlock(window.getComputedStyle(root))
            || !plainBlock(window.getComputedStyle(body))
            || (document.fonts && document.fonts.status !== 'loaded')
            || document.querySelector('img, picture, video, audio, object, embed, iframe, frame, svg, canvas, link'))
            return false;
        var topsChecked = new Map(), splitAt = new Map();
        var topOf = function (node) {
            var top = node;
            while (top.parentNode && top.parentNode !== body)
                top = top.parentNode;
            return top.parentNode === body && top.nodeType === Node.ELEMENT_NODE ? top : null;
        };
        var plainTop = function (top) {
            if (!topsChecked.has(top)) {
                var next = top.nextElementSibling;
                topsChecked.set(top, plainBlock(window.getComputedStyle(top))
                                         && (!next || inFlow(window.getComputedStyle(next))));
            }
            return topsChecked.get(top);
        };
        // The index of the first child of the element that the parser split off a text node.
        var firstSplit = function (element) {
            if (!splitAt.has(element)) {
                var at = Infinity, children = element.childNodes;
                for (var c = 1; c < children.length; ++c) {
                    if (children[c].nodeType === Node.TEXT_NODE
                        && children[c - 1].nodeType === Node.TEXT_NODE) {
                        at = c - 1;
                        break;
                    }
                }
                splitAt.set(element, at);
            }
            return splitAt.get(element);
        };
        var settled = function (node) {
            var parent = node.parentElement, top = topOf(node);
            if (!top || !plainTop(top)
                || Array.prototype.indexOf.call(parent.childNodes, node) >= firstSplit(parent))
                return false;
            if (top.nextSibling)
                return true;
            return parent.parentElement === top && top.hasAttribute('data-vkt-lines')
                && parent.nextSibling !== null;
        };
        var all = measurableTextNodes(), nodes = [];
        for (var a = 0; a < all.length && settled(all[a]); ++a)
            nodes.push(all[a]);
        if (!nodes.length)
            return false;
        startReadingStyles();
        var range = document.createRange(), texts = [];
        var scrollX = window.scrollX, scrollY = window.scrollY;
        var screen = Math.max(root.clientHeight, window.innerHeight || 0);
        var margin = Math.max(screen, nearMargin);
        var bandTop = scrollY - margin, bandBottom = scrollY + screen + margin;
        // Text still to come lies below the settled text.
        var last = null;
        for (var l = nodes.length - 1; l >= 0 && !last; --l)
            last = nodeBox(nodes[l], range, scrollY);
        if (!last || last.bottom <= bandTop)
            return false;
        bandBottom = Math.min(bandBottom, last.bottom);
        var from = -1, to = 0;
        for (var i = 0; i < nodes.length; ++i) {
            var box = nodeBox(nodes[i], range, scrollY);
            if (box && box.top > bandBottom)
                break;
            if (box === null || box.bottom < bandTop)
                continue;
            if (from < 0)
                from = i;
            to = i + 1;
        }
        if (from < 0)
            return false;
        // The nodes between the run's ends are measured too, shown or not.
        for (var k = from; k < to; ++k)
            measureNode(texts, nodes[k], range, scrollX, scrollY);
        keysByElement = stylesByKey = null;
        layoutNodes = null;
        reportViewPort();
        // One node more than the settled ones: the page is never whole while it loads.
        host.post('geometrySnapshot', { generation: host.generation, layout: layout,
                                        loading: true, texts: texts.join(','), from: from,
                                        to: to, count: nodes.length + 1,
                                        band: [bandTop, bandBottom], boxes: [],
                                        contentHeight: null });
        return true;
    };

    // A slice of the rest of a layout measured in parts: from the node the program names, up to
    // the next part it has (until) or a slice's worth of code units.
    VKT.Tavrel.measureMore = function (layout, from, until) {
        if (!layoutNodes || layoutNodes.layout !== layout)
            return;
        var nodes = layoutNodes.nodes, count = nodes.length;
        if (!(from >= 0 && until > from && until <= count))
            return;
        startReadingStyles();
        var texts = [], range = document.createRange();
        var scrollX = window.scrollX, scrollY = window.scrollY;
        var to = from, units = 0;
        while (to < until && units < unitsPerSlice) {
            measureNode(texts, nodes[to], range, scrollX, scrollY);
            units += nodes[to].data.length;
            ++to;
        }
        keysByElement = stylesByKey = null;
        host.post('geometrySnapshot', { generation: host.generation, layout: layout, more: true,
                                        texts: texts.join(','), from: from, to: to,
                                        count: count });
    };

    // The text nodes of places the program asks for out of turn (a caret moved far, a
    // selection made there), each measured on its own and posted as a part of one node, so that
    // the program need not wait for the slices to reach them.
    VKT.Tavrel.measurePlaces = function (layout, places) {
        if (!layoutNodes || layoutNodes.layout !== layout || !Array.isArray(places))
            return;
        var nodes = layoutNodes.nodes, count = nodes.length, done = {};
        startReadingStyles();
        var range = document.createRange();
        var scrollX = window.scrollX, scrollY = window.scrollY;
        places.forEach(function (place) {
            var element = Array.isArray(place) ? document.getElementById(String(place[0])) : null;
            var k = element ? nodes.indexOf(element.childNodes[place[1]]) : -1;
            if (k < 0 || done[k])
                return;
            done[k] = true;
            var texts = [];
            measureNode(texts, nodes[k], range, scrollX, scrollY);
            host.post('geometrySnapshot', { generation: host.generation, layout: layout, more: true,
                                            place: true, texts: texts.join(','), from: k,
                                            to: k + 1, count: count });
        });
        keysByElement = stylesByKey = null;
    };

    // The view port (its origin is the scroll position) and the size of the document, in
    // document coordinates, after every scroll and resize. A report names the last scroll of
    // the program it follows, so the program can tell a report made before its own scroll.
    var lastScroll = 0;
    function reportViewPort() {
        var root = document.documentElement, body = document.body;
        if (!root)
            return;
        var documentWidth = Math.max(root.scrollWidth, body ? body.scrollWidth : 0);
        // A page written right to left overflows to the left of its origin: it scrolls from
        // minus its overflow to 0.
        var rightToLeft = window.getComputedStyle(root).direction === 'rtl';
        host.post('viewPort', {
            scroll: lastScroll,
            x: window.scrollX, y: window.scrollY,
            width: root.clientWidth, height: root.clientHeight,
            documentX: rightToLeft ? Math.min(0, root.clientWidth - documentWidth) : 0,
            documentWidth: documentWidth,
            documentHeight: Math.max(root.scrollHeight, body ? body.scrollHeight : 0)
        });
    }
    window.addEventListener('scroll', reportViewPort, { passive: true });
    window.addEventListener('resize', reportViewPort);

    // The program's scroll number, x, y and whether to animate.
    VKT.Tavrel.scrollTo = function (number, x, y, animated) {
        lastScroll = number;
        window.scrollTo({ left: x, top: y, behavior: animated ? 'smooth' : 'auto' });
        reportViewPort();
    };

    // A command of the program for this document; one of an earlier document is dropped.
    VKT.Tavrel.command = function (generation, name, args) {
        if (generation !== host.generation)
            return;
        // What changes the page changes the nodes of a layout measured in parts.
        if (name !== 'scrollTo' && name !== 'measureMore' && name !== 'measurePlaces')
            forgetLayoutNodes();
        if (name === 'measureLoaded')
            return VKT.Tavrel.measureLoaded(args[0], args[1]);
        if (name === 'measure')
            VKT.Tavrel.measure(args[0], args[1]);
        else if (name === 'measureMore')
            VKT.Tavrel.measureMore(args[0], args[1], args[2]);
        else if (name === 'measurePlaces')
            VKT.Tavrel.measurePlaces(args[0], args[1]);
        else if (name === 'scrollTo')
            VKT.Tavrel.scrollTo(args[0], args[1], args[2], args[3]);
        else if (name === 'setText' || name === 'insertText')
            applyTextEdit(name, args[0], args[1], args[2]);
        else if (name === 'splitParagraph')
            splitParagraph(args[0], args[1], args[2], args[3], args[4]);
        else if (name === 'replaceBlocks')
            replaceBlocks(args);
        else if (name === 'insertElementAfter')
            insertElementAfter(args[0], args[1]);
    };

    // A new block of the program's after the element with the id.
    function insertElementAfter(elementID, markup) {
        var element = document.getElementById(String(elementID));
        if (!element || typeof markup !== 'string')
            return;
        var template = document.createElement('template');
        template.innerHTML = markup;
        var created = template.content.firstElementChild;
        if (created)
            element.after(document.importNode(created, true));
    }

    // Blocks the program changed, each as [element id, markup]; id -1 is the whole body and its
    // inner markup, markup null a block that went. The markup is the program's own, cleaned as
    // the served document is.
    function replaceBlocks(blocks) {
        blocks.forEach(function (block) {
            if (block[1] === null) {
                var gone = document.getElementById(String(block[0]));
                if (gone)
                    gone.remove();
                return;
            }
            if (typeof block[1] !== 'string')
                return;
            if (block[0] === -1) {
                if (document.body)
                    document.body.innerHTML = block[1];
                return;
            }
            // A block that broke in two comes with the new one after it.
            var old = document.getElementById(String(block[0]));
            var template = document.createElement('template');
            template.innerHTML = block[1];
            var created = Array.prototype.map.call(template.content.children, function (element) {
                return document.importNode(element, true);
            });
            if (old && created.length)
                old.replaceWith.apply(old, created);
        });
    }

    // The program's line break: the text node's rest and its later siblings move into a new
    // paragraph of the same kind (empty when nothing moved).
    function splitParagraph(elementID, index, start, end, newID) {
        var paragraph = document.getElementById(String(elementID));
        var node = paragraph && paragraph.childNodes[index];
        if (!node || node.nodeType !== Node.TEXT_NODE || !paragraph.parentNode)
            return;
        var created = document.createElement(paragraph.localName);
        created.id = String(newID);
        var tail = node.data.substring(end);
        var moved = [];
        for (var sibling = node.nextSibling; sibling; sibling = sibling.nextSibling)
            moved.push(sibling);
        node.data = node.data.substring(0, start);
        if (tail.length)
            created.appendChild(document.createTextNode(tail));
        moved.forEach(function (each) { created.appendChild(each); });
        paragraph.parentNode.insertBefore(created, paragraph.nextSibling);
    }

    // A text edit the program made to its copy of the document: the text node at the index
    // among the element's children gets the new text, or a new text node goes there.
    function applyTextEdit(name, elementID, index, text) {
        var element = document.getElementById(String(elementID));
        if (!element || typeof text !== 'string')
            return;
        var node = element.childNodes[index] || null;
        if (name === 'insertText')
            element.insertBefore(document.createTextNode(text), node);
        else if (node && node.nodeType === Node.TEXT_NODE)
            node.data = text;
    }

    window.WebViewProxy = {
        webViewConsoleLog_: function (message) { console.log(String(message)); }
    };
})();
