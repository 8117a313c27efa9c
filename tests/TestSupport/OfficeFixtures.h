#pragma once

// Office documents made by the tests themselves through the headless office.

#include <QString>

namespace TavrelTest {

// Stores the document at \a source as \a target with the office filter \a filter ("writer8",
// "MS Word 97"), protected by \a password, through the office's UNO bridge with the private
// profile folder \a profileURL (a file URL). Answers an empty text on success, else what went
// wrong.
QString storeWithPassword(const QString &source, const QString &target, const QString &filter,
                          const QString &password, const QString &profileURL);

} // namespace TavrelTest
