/*
 * Tests which texts may be handed to the desktop to open, and in what form. Each function gives a
 * URL for an accepted text and an empty optional for one it turns down, so the tables pair an
 * input with whether it passes.
 */
#include "platform/ShellTargets.h"

#include <gmock/gmock.h>

namespace {

TEST(ShellTargets, OnlyAbsoluteWebAddressesPass) {
    struct Case {
        const char* address;
        bool passes;
    };
    for (const Case& c : {
             Case{"https://worldofwarcraft.com/ko-kr/character/%EA%B0%80/%EB%82%98", true},
             Case{"http://127.0.0.1:8080/logs/search/?term=%EA%B0%80", true},
             Case{"file:///etc/passwd", false},
             Case{"javascript:alert(1)", false},
             Case{"ms-settings:network", false},
             Case{"C:\\Windows\\System32\\calc.exe", false},
             Case{"/usr/bin/xterm", false},
             Case{"--help", false},
             Case{"https://", false},
             Case{"http://exa mple.com/", false},
             Case{"", false},
         }) {
        const std::optional<QUrl> url = ShellTargets::WebAddress(QString::fromUtf8(c.address));
        EXPECT_EQ(url.has_value(), c.passes) << c.address;
        if (url) {
            // The percent escapes must come through unchanged, neither decoded nor encoded twice.
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.address));
        }
    }
}

TEST(ShellTargets, FoldersOpenByTheirFileAddress) {
    // Blanks, semicolons and dashes are plain characters of the path and must survive the way into
    // the URL and back.
    const std::optional<QUrl> folder =
        ShellTargets::Folder(QStringLiteral("/games/World of Warcraft/_retail_/--x;rm -rf ~"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->scheme(), QStringLiteral("file"));
    EXPECT_EQ(folder->toLocalFile(),
              QStringLiteral("/games/World of Warcraft/_retail_/--x;rm -rf ~"));
    EXPECT_FALSE(ShellTargets::Folder(QStringLiteral("relative/folder")));
    EXPECT_FALSE(ShellTargets::Folder(QString()));
}

TEST(ShellTargets, OnlyAbsolutePagesOpenByTheirFileAddress) {
    struct Case {
        const char* path;
        bool passes;
    };
    // The last suffix decides, whatever its case: "#1.HTM" passes and "report.html.sh" does not.
    // The # must stay part of the path and not start a fragment.
    for (const Case& c : {
             Case{"/home/a/DATA/report-2026-12-08.html", true},
             Case{"/home/a/보고서 #1.HTM", true},
             Case{"/home/a/report.xhtml", true},
             Case{"/usr/bin/xterm", false},
             Case{"/home/a/report.html.sh", false},
             Case{"/home/a/run.desktop", false},
             Case{"report.html", false},
             Case{"", false},
         }) {
        const std::optional<QUrl> url = ShellTargets::Page(QString::fromUtf8(c.path));
        EXPECT_EQ(url.has_value(), c.passes) << c.path;
        if (url) {
            EXPECT_EQ(url->scheme(), QStringLiteral("file"));
            EXPECT_EQ(url->toLocalFile(), QString::fromUtf8(c.path));
        }
    }
}

}  // namespace
