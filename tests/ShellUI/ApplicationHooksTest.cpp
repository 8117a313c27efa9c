// What the application installs at start that other parts look up by name: the value
// transformers of flags and relation attributes, which layouts and the relation presentation
// read through the registry.

#include "Platform/Foundation/ValueTransformer.h"
#include "ShellUI/VKTApplication.h"
#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

TEST(ApplicationHooks, RegisterTheInspectorTransformersByName)
{
    VKTInstallApplicationHooks();
    struct Case
    {
        QString name;
        QVariant value;
        QVariant expected;
    };
    const Case cases[] = {
        { u"VKTBooleanStringTransformerName"_s, true, u"Yes"_s },
        { u"VKTRelationFormalTypeTransformerName"_s, 2, u"Transitive"_s },
        { u"VKTRelationLineStyleTransformerName"_s, 1, u"Dashed"_s },
        { u"VKTRelationLayoutDirectionTransformerName"_s, 0, u"None"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const Platform::ValueTransformerPtr transformer
            = Platform::ValueTransformer::valueTransformerForName(c.name);
        ASSERT_TRUE(transformer);
        EXPECT_EQ(transformer->transformedValue(c.value), c.expected);
    }
}

} // namespace
