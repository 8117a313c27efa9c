// The SPSS export settings: the defaults of a fresh object (also the application state's
// registered default), the dictionary form with and without a file, and stored dictionaries
// that lack keys or hold values of the wrong kind.

#include "Exports/VKTSPSSExportSettings.h"
#include "Shell/VKTApplicationState.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// The fields in one line (Booleans as 1 and 0): separate, data file, fresh, author, separator,
// task, save, target, path ("<null>" for a string without a value).
QString spssFields(const VKTSPSSExportSettings &s)
{
    const auto text = [](const QString &value) { return value.isNull() ? u"<null>"_s : value; };
    return u"%1 '%2' %3 %4 '%5' %6 %7 %8 '%9'"_s.arg(s.useSeparateDataFilename())
        .arg(text(s.dataFilename()))
        .arg(s.createFreshDataFile())
        .arg(s.includeQuotationsAuthor())
        .arg(text(s.valueSeparator()))
        .arg(s.createTaskSection())
        .arg(s.createSaveOutfile())
        .arg(s.exportTarget())
        .arg(s.exportURL().toLocalFile());
}

} // namespace

TEST(SPSSExportSettings, AFreshObjectHasTheDefaultsAndTheRegisteredDictionary)
{
    const VKTSPSSExportSettings fresh;
    EXPECT_EQ(spssFields(fresh), u"0 '' 1 1 '%' 1 1 0 ''"_s);
    const QVariantMap dictionary = fresh.toDictionary();
    EXPECT_EQ(dictionary.size(), 8) << "no \"exportUrl\" without a file";
    EXPECT_FALSE(dictionary.contains(u"exportUrl"_s));
    EXPECT_EQ(dictionary,
              VKTApplicationState::registeredDefaults().value(u"VKTSPSSSettings"_s).toMap());
    EXPECT_EQ(VKTSPSSExportSettings(dictionary), fresh);
}

TEST(SPSSExportSettings, AnExportToAFileStoresAllNineKeysAndReadsBack)
{
    VKTSPSSExportSettings settings;
    settings.setUseSeparateDataFilename(true);
    settings.setDataFilename(u"/tmp/data.dat"_s);
    settings.setValueSeparator(u"#"_s);
    settings.setExportTarget(1);
    settings.setExportURL(QUrl::fromLocalFile(u"/tmp/Study SPSS.sps"_s));
    const QVariantMap dictionary = settings.toDictionary();
    EXPECT_EQ(dictionary.keys(),
              (QStringList { u"createFreshDataFile"_s, u"createSaveOutfile"_s,
                             u"createTaskSection"_s, u"dataFilename"_s, u"exportTarget"_s,
                             u"exportUrl"_s, u"includeQuotationsAuthor"_s,
                             u"useSeparateDataFilename"_s, u"valueSeparator"_s }));
    EXPECT_EQ(dictionary.value(u"exportUrl"_s), QVariant(u"/tmp/Study SPSS.sps"_s));
    EXPECT_EQ(dictionary.value(u"exportTarget"_s).toULongLong(), 1u);
    EXPECT_EQ(VKTSPSSExportSettings(dictionary), settings);
}

// Read from a stored dictionary the defaults do not apply: what is missing is NO, none or 0.
TEST(SPSSExportSettings, WhatAStoredDictionaryLacksIsNoNoneOrZero)
{
    const struct
    {
        const char *name;
        QVariantMap stored;
        const char *fields;
    } cases[] = {
        { "empty", {}, "0 '<null>' 0 0 '<null>' 0 0 0 ''" },
        { "a Boolean missing",
          { { u"createFreshDataFile"_s, true },
            { u"includeQuotationsAuthor"_s, true },
            { u"createTaskSection"_s, true },
            { u"valueSeparator"_s, u"%"_s } },
          "0 '<null>' 1 1 '%' 1 0 0 ''" },
        { "values of the wrong kind",
          { { u"exportTarget"_s, -2 },
            { u"dataFilename"_s, 7 },
            { u"exportUrl"_s, QVariantList() },
            { u"useSeparateDataFilename"_s, 1 } },
          "1 '<null>' 0 0 '<null>' 0 0 0 ''" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const VKTSPSSExportSettings read(c.stored);
        EXPECT_EQ(spssFields(read), QString::fromLatin1(c.fields));
        EXPECT_FALSE(read.toDictionary().contains(u"dataFilename"_s));
    }
}
