/*
 * Gives the element, attribute and value names of the workbook XML their text, in one place for
 * every writer. The header has to stay included, because a const at namespace scope has internal
 * linkage unless an extern declaration comes first.
 */
#include "Exports/VKTWorkbookXML.h"

using namespace Qt::StringLiterals;

namespace VKTWorkbookXML {

// The line feed belongs to the constant, so whatever is written next starts on a line of its own.
const QString VKTXMLStringFileDeclarationLine = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"_s;
const QString VKTXMLStringTrue = u"true"_s;
const QString VKTXMLStringWorkbook = u"workbook"_s;
const QString VKTXMLStringSheet = u"sheet"_s;
const QString VKTXMLStringName = u"name"_s;
const QString VKTXMLStringRow = u"row"_s;
const QString VKTXMLStringColumn = u"col"_s;
const QString VKTXMLStringSpan = u"span"_s;
const QString VKTXMLStringFreeze = u"freeze"_s;
// XML names are case-sensitive: autofitCol and autofitRow keep their inner capital, and here as in
// "col" the text is shorter than the constant's name.
const QString VKTXMLStringAutofitColumn = u"autofitCol"_s;
const QString VKTXMLStringAutofitRow = u"autofitRow"_s;
const QString VKTXMLStringBackgroundColor = u"backgroundColor"_s;
const QString VKTXMLStringTextColor = u"textColor"_s;
const QString VKTXMLStringColor = u"color"_s;
const QString VKTXMLStringTextAlignment = u"textAlignment"_s;
const QString VKTXMLStringLeft = u"left"_s;
const QString VKTXMLStringCenter = u"center"_s;
const QString VKTXMLStringRight = u"right"_s;
const QString VKTXMLStringVerticalAlignment = u"verticalAlignment"_s;
const QString VKTXMLStringTop = u"top"_s;
const QString VKTXMLStringBottom = u"bottom"_s;
const QString VKTXMLStringWrap = u"wrap"_s;
const QString VKTXMLStringBold = u"bold"_s;
const QString VKTXMLStringWidth = u"width"_s;
const QString VKTXMLStringFont = u"font"_s;
const QString VKTXMLStringSize = u"size"_s;
const QString VKTXMLStringType = u"type"_s;
const QString VKTXMLStringInteger = u"integer"_s;
const QString VKTXMLStringFloat = u"float"_s;
const QString VKTXMLStringPercentage = u"percentage"_s;
const QString VKTXMLStringDate = u"date"_s;

} // namespace VKTWorkbookXML
