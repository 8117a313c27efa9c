#pragma once

#include <QString>

/*!
    \brief The vocabulary of the workbook XML, the program's own description of a spreadsheet
    that the converter program turns into XLSX, CSV or ODS: "workbook" > "sheet" > "row" > "col",
    the cell text mixed with "bold" and "textColor" elements.

    Writers take element, attribute and value names from these constants (or spell them inside
    literal text). "numericFormat" has no constant.
*/
namespace VKTWorkbookXML {

// The declaration line: version "1.0" and encoding "utf-8" in double quotes, then a line feed.
extern const QString VKTXMLStringFileDeclarationLine;
extern const QString VKTXMLStringTrue;
extern const QString VKTXMLStringWorkbook;
extern const QString VKTXMLStringSheet;
extern const QString VKTXMLStringName;
extern const QString VKTXMLStringRow;
extern const QString VKTXMLStringColumn;
extern const QString VKTXMLStringSpan;
extern const QString VKTXMLStringFreeze;
extern const QString VKTXMLStringAutofitColumn;
extern const QString VKTXMLStringAutofitRow;
extern const QString VKTXMLStringBackgroundColor;
extern const QString VKTXMLStringTextColor;
extern const QString VKTXMLStringColor;
extern const QString VKTXMLStringTextAlignment;
extern const QString VKTXMLStringLeft;
extern const QString VKTXMLStringCenter;
extern const QString VKTXMLStringRight;
extern const QString VKTXMLStringVerticalAlignment;
extern const QString VKTXMLStringTop;
extern const QString VKTXMLStringBottom;
extern const QString VKTXMLStringWrap;
extern const QString VKTXMLStringBold;
extern const QString VKTXMLStringWidth;
extern const QString VKTXMLStringFont;
extern const QString VKTXMLStringSize;
extern const QString VKTXMLStringType;
extern const QString VKTXMLStringInteger;
extern const QString VKTXMLStringFloat;
extern const QString VKTXMLStringPercentage;
extern const QString VKTXMLStringDate;

} // namespace VKTWorkbookXML
