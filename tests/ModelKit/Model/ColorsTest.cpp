// Colours: the thirteen presets from the bundle's list with their fixed UUIDs, colours read from
// hexadecimal strings (found again by foreground, refused when they are not six hexadecimal
// digits), the hue order, and the UUID rule.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

namespace {

// Counts the colours in a context and gives -1 when the count fails, so that a failed fetch cannot
// pass for an empty store. The tests compare this count before and after asking VKTColor for
// presets or for colours from strings, which shows whether an object was made or an existing one
// found. Each test builds its own ModelStores and so starts with no colours. The remaining tests
// cover the parsing of the preset list, the sort order, drawing and the UUID check on save.
qint64 colorCount(Platform::ManagedObjectContext *context)
{
    return context->count(Platform::FetchRequest(VKTColor::entityName())).value_or(-1);
}

TEST(Colors, PresetsComeFromTheBundleListWithTheirUUIDs)
{
    ModelKitTest::ModelStores stores;
    // The expected values are read from the same list that the presets are made from, so the test
    // follows the list when a colour in it changes.
    const QVariantMap list
        = Platform::PropertyList::readFromFile(
              Platform::Bundle::mainBundle().pathForResource(u"Colors"_s, u"plist"_s))
              .toMap();
    ASSERT_EQ(list.size(), VKTColor::PresetCount);
    EXPECT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    // The second call must answer false and add nothing; the count further down would show
    // duplicates.
    EXPECT_FALSE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    const QList<VKTColor *> presets
        = VKTColor::defaultColorsForManagedObjectContext(stores.project());
    ASSERT_EQ(presets.size(), VKTColor::PresetCount);
    EXPECT_EQ(colorCount(stores.project()), VKTColor::PresetCount);
    for (qint64 preset = 0; preset < VKTColor::PresetCount; ++preset) {
        const VKTColor *color = presets.at(preset);
        // The list is keyed by the preset number in decimal, so preset 3 is found under "3".
        const QVariantMap entry = list.value(QString::number(preset)).toMap();
        EXPECT_EQ(color->presetValue(), preset);
        EXPECT_EQ(color->name(), VKTColor::presetNames().at(preset));
        EXPECT_EQ(color->UUID(), QUuid::fromString(entry.value(u"UUIDString"_s).toString()));
        EXPECT_EQ(qint64(color->foregroundRedValue()), entry.value(u"foregroundRed"_s));
        EXPECT_EQ(qint64(color->backgroundBlueValue()), entry.value(u"backgroundBlue"_s));
        EXPECT_EQ(VKTColor::colorForPreset(preset, stores.project()), color);
    }
    EXPECT_EQ(presets.first()->name(), u"Black"_s);
    EXPECT_EQ(presets.last()->name(), u"Gray"_s);
    // Valid presets run from 0 to 12, so 13 and -1 lie just outside either end. They give an empty
    // name, a null colour or an empty dictionary, not a failure.
    EXPECT_EQ(VKTColor::nameForPreset(13), QString());
    EXPECT_EQ(VKTColor::nameForPreset(-1), QString());
    EXPECT_EQ(VKTColor::colorForPreset(13, stores.project()), nullptr);
    EXPECT_TRUE(VKTColor::valueDictionaryForPreset(-1).isEmpty());
}

TEST(Colors, PresetEntriesOfTheWrongShapeAreLeftOut)
{
    // A complete entry that is accepted as it stands, so that each altered copy below can be
    // refused only for its one change.
    const QVariantMap good { { u"UUIDString"_s, u"2829F788-6BA6-4141-A578-556DB9AEF4F0"_s },
                             { u"foregroundRed"_s, qint64(1) },
                             { u"foregroundGreen"_s, qint64(2) },
                             { u"foregroundBlue"_s, qint64(3) },
                             { u"backgroundRed"_s, qint64(4) },
                             { u"backgroundGreen"_s, qint64(5) },
                             { u"backgroundBlue"_s, qint64(6) } };
    // Copies the good entry and changes one key. An invalid QVariant removes the key instead: with
    // backgroundGreen and QVariant() the copy keeps its UUID and five components.
    const auto with = [&](const QString &key, const QVariant &value) {
        QVariantMap entry = good;
        if (value.isValid())
            entry.insert(key, value);
        else
            entry.remove(key);
        return entry;
    };
    // Only "0" may survive. Entries "1" to "5" each have one bad field: 256 and -1 lie just
    // outside 0 to 255, and "12" is text, not a number. Entry "6" is a list instead of a map. The
    // last three hold good entries under bad keys: 13 is past the last preset, "07" is not how 7
    // is written, and "x" is no number.
    const QVariantMap list {
        { u"0"_s, good },
        { u"1"_s, with(u"UUIDString"_s, u"not a UUID"_s) },
        { u"2"_s, with(u"foregroundRed"_s, qint64(256)) },
        { u"3"_s, with(u"backgroundBlue"_s, qint64(-1)) },
        { u"4"_s, with(u"foregroundGreen"_s, u"12"_s) },
        { u"5"_s, with(u"backgroundGreen"_s, QVariant()) },
        { u"6"_s, QVariantList { good } },
        { u"13"_s, good },
        { u"07"_s, good },
        { u"x"_s, good },
    };
    const QHash<qint64, QVariantMap> table = VKTColor::presetTableFromList(list);
    EXPECT_EQ(table.keys(), QList<qint64> { 0 });
    // The outer value must be a map too; a list gives an empty table, even with a good entry in
    // it.
    EXPECT_TRUE(VKTColor::presetTableFromList(QVariantList { good }).isEmpty());
}

TEST(Colors, AHexadecimalStringFindsOrMakesOneColour)
{
    ModelKitTest::ModelStores stores;
    bool created = false;
    VKTColor *red = VKTColor::colorFromString(u"#FF0000"_s, stores.project(), &created);
    ASSERT_TRUE(red);
    EXPECT_TRUE(created);
    EXPECT_EQ(red->foregroundNSColor(), QColor(255, 0, 0));
    EXPECT_EQ(red->backgroundNSColor(), QColor(255, 191, 191));
    EXPECT_EQ(red->name(), u"FF0000"_s);
    EXPECT_EQ(red->presetValue(), VKTColor::NoPreset);
    // Set back by hand, since the first call left it true and the check below would otherwise
    // fail.
    created = false;
    // A missing prefix, an "x" prefix and lower-case digits all lead to the colour first made from
    // "#FF0000".
    EXPECT_EQ(VKTColor::colorFromString(u"FF0000"_s, stores.project(), &created), red);
    EXPECT_EQ(VKTColor::colorFromString(u"xff0000"_s, stores.project(), &created), red);
    EXPECT_FALSE(created);
    VKTColor *teal = VKTColor::colorFromString(u"00808f"_s, stores.project());
    ASSERT_TRUE(teal);
    EXPECT_EQ(teal->foregroundNSColor(), QColor(0, 128, 143));
    // The background is a quarter of the foreground plus three quarters of white. For 00808F that
    // is 0 to 191, 128 to 32 + 191.25 = 223, and 143 to 35.75 + 191.25 = 227.
    EXPECT_EQ(teal->backgroundNSColor(), QColor(191, 223, 227));
    EXPECT_EQ(colorCount(stores.project()), 2);
}

class NotAColour : public ::testing::TestWithParam<const char *>
{
};

TEST_P(NotAColour, AnswersAnErrorAndNoColour)
{
    ModelKitTest::ModelStores stores;
    bool created = false;
    Platform::Error error;
    EXPECT_EQ(VKTColor::colorFromString(QString::fromUtf8(GetParam()), stores.project(), &created,
                                        &error),
              nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(error.code(), Platform::FormattingError);
    // A refused string must leave no half-made colour behind in the context.
    EXPECT_EQ(colorCount(stores.project()), 0);
}

// Several cases are six characters long and would pass a check of the length alone: "0x00FF", "FF
// 000", "ÄÖÜ000" and "-12345", which a signed number parser would even accept. The tests are named
// by index, Case0 to Case9, because test names may not contain characters such as "#" or spaces.
INSTANTIATE_TEST_SUITE_P(Colors, NotAColour,
                         ::testing::Values("", "#", "FF00", "#FF00", "FF000", "#GG0000", "0x00FF",
                                           "FF 000", "ÄÖÜ000", "-12345"),
                         [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(Colors, HueOrderFallsBackToTheName)
{
    ModelKitTest::ModelStores stores;
    VKTColor *red = VKTColor::colorFromString(u"FF0000"_s, stores.project());
    VKTColor *green = VKTColor::colorFromString(u"00FF00"_s, stores.project());
    VKTColor *grey = VKTColor::colorFromString(u"808080"_s, stores.project());
    // Inserted directly, because colorFromString would hand back the existing red. Only the red
    // component is set, so the equal hue relies on green and blue starting at 0.
    VKTColor *sameRed = VKTColor::insertInManagedObjectContext(stores.project());
    sameRed->setForegroundRedValue(255);
    sameRed->setName(u"A red"_s);
    const auto compare = VKTColor::hueComparator();
    EXPECT_EQ(compare(red, green), -1);
    EXPECT_EQ(compare(green, red), 1);
    // Grey has no hue and sorts before the coloured ones.
    EXPECT_EQ(compare(grey, green), -1);
    // The hues are equal, so the names decide: "A red" comes before "FF0000".
    EXPECT_EQ(compare(sameRed, red), -1);
    EXPECT_EQ(compare(red, sameRed), 1);
    EXPECT_EQ(compare(red, red), 0);
}

TEST(Colors, StoredComponentsAboveTheRangeDrawAsFull)
{
    ModelKitTest::ModelStores stores;
    VKTColor *color = VKTColor::insertInManagedObjectContext(stores.project());
    // The setter takes 300 as it is; the limit of 255 is applied when the QColor is made.
    color->setForegroundRedValue(300);
    EXPECT_EQ(color->foregroundNSColor(), QColor(255, 0, 0));
}

TEST(Colors, ANewColourHasAUniqueUUID)
{
    ModelKitTest::ModelStores stores;
    VKTModel::setUseExtendedValidations(stores.project(), true);
    VKTColor *first = VKTColor::insertInManagedObjectContext(stores.project());
    EXPECT_FALSE(first->UUID().isNull());
    EXPECT_EQ(first->presetValue(), VKTColor::NoPreset);
    // The first colour is stored before the second is made, so the duplicate collides with a saved
    // object.
    ASSERT_TRUE(stores.project()->save());
    VKTColor *second = VKTColor::insertInManagedObjectContext(stores.project());
    second->setUuidData(first->uuidData());
    Platform::Error error;
    EXPECT_FALSE(stores.project()->save(&error));
    EXPECT_EQ(error.code(), VKTModelErrorNonUniqueUUID);
    // The refused save leaves the second colour in the context, so a fresh UUID is all the next
    // save needs.
    second->setUUID(QUuid::createUuid());
    EXPECT_TRUE(stores.project()->save());
}

} // namespace
