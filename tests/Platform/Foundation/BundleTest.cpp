// The main bundle finds the resources compiled into the executable by name, type and subfolder,
// and nothing outside its resource folder.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Bundle.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The tests query the process-wide main bundle, whose resources live under ":/Resources/". A table
// of name, type and subfolder combinations drives the lookup, with the path and URL forms expected
// to agree on every row. The remaining tests cover listing by type and the identity strings.
const Platform::Bundle &bundle()
{
    return Platform::Bundle::mainBundle();
}

struct LookupCase
{
    const char *name;
    QString resource;
    QString type;
    QString subdirectory;
    bool found;
};

class BundleLookup : public ::testing::TestWithParam<LookupCase>
{
};

TEST_P(BundleLookup, FindsOnlyFilesInsideTheResources)
{
    const LookupCase &c = GetParam();
    const QString path = bundle().pathForResource(c.resource, c.type, c.subdirectory);
    // An empty path is the only sign of a failed lookup.
    EXPECT_EQ(!path.isEmpty(), c.found) << path.toStdString();
    EXPECT_EQ(bundle().URLForResource(c.resource, c.type, c.subdirectory).isEmpty(), !c.found);
    if (c.found) {
        EXPECT_TRUE(path.startsWith(u":/Resources/"_s));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Opening and reading the file shows that the path leads to real content and is not just
        // well-formed text.
        EXPECT_TRUE(file.readAll().startsWith("<?xml"));
    }
}

// "../Resources/Colors" would resolve to the existing Colors.plist, yet it must not be found:
// stepping out of the folder is refused even when the path returns to it. "." names the folder
// itself, which is not a file.
INSTANTIATE_TEST_SUITE_P(
    Bundle, BundleLookup,
    ::testing::Values(LookupCase { "NameAndType", u"Colors"_s, u"plist"_s, {}, true },
                      LookupCase { "WholeFileName", u"Colors.plist"_s, {}, {}, true },
                      LookupCase { "OtherType", u"Colors"_s, u"json"_s, {}, false },
                      LookupCase { "Missing", u"Nothing"_s, u"plist"_s, {}, false },
                      LookupCase { "EmptyName", {}, u"plist"_s, {}, false },
                      LookupCase { "MissingSubfolder", u"Colors"_s, u"plist"_s, u"Other"_s, false },
                      LookupCase { "UpAndBack", u"../Resources/Colors"_s, u"plist"_s, {}, false },
                      LookupCase { "UpInTheSubfolder", u"Colors"_s, u"plist"_s, u"x/../.."_s,
                                   false },
                      LookupCase { "Absolute", u"/etc/passwd"_s, {}, {}, false },
                      LookupCase { "OtherResourceRoot", u":/qt-project.org/x"_s, {}, {}, false },
                      LookupCase { "AFolder", u"."_s, {}, {}, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Bundle, ListsResourcesOfAType)
{
    const QStringList lists = bundle().pathsForResourcesOfType(u"plist"_s);
    // Listing and lookup must spell a path identically for this to hold.
    EXPECT_TRUE(lists.contains(bundle().pathForResource(u"Colors"_s, u"plist"_s)));
    EXPECT_TRUE(bundle().pathsForResourcesOfType(u"plist"_s, u".."_s).isEmpty());
}

TEST(Bundle, CarriesItsIdentity)
{
    EXPECT_EQ(bundle().bundleName(), u"Tavrel"_s);
    EXPECT_FALSE(bundle().bundleIdentifier().isEmpty());
    // The anchors demand exactly three numeric parts: "1.2.3" matches, "1.2" and "1.2.3b" do not.
    EXPECT_TRUE(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+$"_s)
                    .match(bundle().shortVersionString())
                    .hasMatch());
    EXPECT_FALSE(bundle().bundleVersion().isEmpty());
}

} // namespace
