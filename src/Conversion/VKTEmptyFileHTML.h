#pragma once

#include <QString>

// The QHTML2 text of an empty document (409 characters).
inline const QString VKTEmptyFileHTMLString = QStringLiteral(
    "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=utf-8\"/><meta charset=\"utf-8\"/><meta http-equiv=\"Content-Style-Type\" "
    "content=\"text/css\"/><title></title><style type=\"text/css\">p { margin-top: 0px; "
    "margin-bottom: 0px; } table { table-layout: fixed; word-wrap: break-word; border-collapse: "
    "collapse; }</style></head><body style=\"white-space:pre-wrap\" id=\"0\"></body></html>");

// The QHTML1 text of an empty document, as older versions stored it (83 characters).
inline const QString VKTEmptyFileHTML1String = QStringLiteral(
    "<html><head><meta charset=\"utf-8\"><style></style></head><body id=\"0\"></body></html>");
