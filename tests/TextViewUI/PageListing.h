#pragma once

#include "TextView/VKTNativeDocument.h"
#include "TextViewUI/VKTTextWebView.h"

#include "TestSupport/DOMListing.h"
#include "TestSupport/TavrelTest.h"

#include <chrono>

namespace TavrelTest {

// Checks that the page of \a view shows its master copy: the two trees node by node. The
// served copy has a doctype and its security policy as the head's first child, which the
// master copy has not.
inline void expectPageShowsTheMasterCopy(VKTTextWebView *view, std::chrono::seconds wait)
{
    bool answered = false;
    QString listing;
    view->runScript(pageDOMListingScript(), [&](const QVariant &value) {
        answered = true;
        listing = value.toString();
    });
    ASSERT_TRUE(processEventsUntil([&] { return answered; }, wait));
    QStringList page = listing.split(u'\n');
    QStringList native = domListing(view->nativeDocument()->document());
    const auto isMeta = [](const QString &line) {
        return line.contains(QStringLiteral("\"META\""))
            || line.contains(QStringLiteral(",10,\"html\""));
    };
    page.removeIf(isMeta);
    native.removeIf(isMeta);
    EXPECT_EQ(page, native);
}

} // namespace TavrelTest
