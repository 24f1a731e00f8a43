#include "RaidRoster.h"
#include "history/RosterReport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace {

// A4 less the report's print margins of 12 mm, at 96 pixels an inch.
constexpr int kPaperWidth = 703;

// The report framed at a phone's width, a desktop's, and, with its print rules in force, a
// sheet of A4's; the page's own width in each, as scroll width/client width, written into the
// wrapper so that a DOM dump carries it. The report itself holds no script.
constexpr char kWrapper[] = R"(<!DOCTYPE html>
<html><body>
<iframe id="phone" scrolling="no" src="report.html" style="width:420px;height:900px"></iframe>
<iframe id="desktop" scrolling="no" src="report.html" style="width:1400px;height:900px"></iframe>
<iframe id="paper" scrolling="no" src="paper.html" style="width:%1px;height:900px"></iframe>
<pre id="widths"></pre>
<script>
window.addEventListener('load', function () {
  var text = '';
  for (const id of ['phone', 'desktop', 'paper']) {
    const page = document.getElementById(id).contentDocument.documentElement;
    text += id + '=' + page.scrollWidth + '/' + page.clientWidth + ' ';
  }
  document.getElementById('widths').textContent = text;
});
</script>
</body></html>
)";

bool Write(const QString& path, const QString& text) {
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Chromium's page widths of the report, by frame: {scroll width, client width}.
std::map<QString, std::pair<int, int>> Widths(const QString& page) {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        ADD_FAILURE() << "chromium is not installed: scripts/setup installs it";
        return {};
    }
    QTemporaryDir dir;
    QString paper = page;
    paper.replace(QStringLiteral("@media print {"), QStringLiteral("@media all {"));
    if (!Write(dir.filePath(QStringLiteral("report.html")), page) ||
        !Write(dir.filePath(QStringLiteral("paper.html")), paper) ||
        !Write(dir.filePath(QStringLiteral("wrapper.html")),
               QString::fromLatin1(kWrapper).arg(kPaperWidth)) ||
        !QDir(dir.path()).mkdir(QStringLiteral("profile"))) {
        ADD_FAILURE() << "cannot write the pages";
        return {};
    }
    QProcess browser;
    browser.start(
        chromium,
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
         QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
         QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
         QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
         QStringLiteral("--allow-file-access-from-files"),
         QStringLiteral("--user-data-dir=") + dir.filePath("profile"), QStringLiteral("--dump-dom"),
         QStringLiteral("file://") + dir.filePath("wrapper.html")});
    // Far beyond the second it takes; only a browser that hangs reaches it.
    if (!browser.waitForFinished(120000)) {
        browser.kill();
        browser.waitForFinished();
        ADD_FAILURE() << "chromium did not finish";
        return {};
    }
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    std::map<QString, std::pair<int, int>> widths;
    const QRegularExpression width(QStringLiteral("([a-z]+)=([0-9]+)/([0-9]+) "));
    for (const QRegularExpressionMatch& match : width.globalMatch(dom)) {
        widths[match.captured(1)] = {match.captured(2).toInt(), match.captured(3).toInt()};
    }
    EXPECT_EQ(widths.size(), 3u) << dom.toStdString()
                                 << QString::fromUtf8(browser.readAllStandardError()).toStdString();
    return widths;
}

// No sideways scrolling on a phone or a desktop, and nothing beyond the printed sheet: the
// wide tables scroll in their own boxes on screen and fit the sheet on paper, the charts take
// the width they are given, and even a name too long for a phone's line wraps rather than
// widen the page.
TEST(ReportInBrowserTest, ThePageIsNoWiderThanAPhoneADesktopOrASheetOfA4) {
    Roster roster = RaidRoster();
    roster.Add(
        "가나다라마바사아자차카타파하가나다라마바사아자차카타파하",
        {At("가나다라마바사아자차카타파하가나다라마바사아자차카타파하", kThisWeek, "850.00")});
    const auto widths = Widths(RosterReport::Build(PeriodOf(roster, 7, 885)));
    for (const auto& [frame, expected] :
         std::map<QString, int>{{QStringLiteral("phone"), 420},
                                {QStringLiteral("desktop"), 1400},
                                {QStringLiteral("paper"), kPaperWidth}}) {
        const auto found = widths.find(frame);
        if (found == widths.end()) {
            continue;
        }
        EXPECT_EQ(found->second.second, expected) << frame.toStdString();
        EXPECT_LE(found->second.first, found->second.second) << frame.toStdString();
    }
}

}  // namespace
