#include "cli/DetailCommand.h"

#include "cli/JsonOutput.h"
#include "detail/DetailDownload.h"
#include "detail/DetailReport.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <QEventLoop>

#include <cstdio>

namespace {

// The main window's side: a terminal has no status bar or buttons to grey out.
class SilentHost : public DetailHost {
public:
    void ShowStatus(const QString&) override {}
    void SetBusyState(bool, int) override {}
};

// The detail window's side: keeps the request's last word and ends the loop with the download.
class DetailOutcome : public DetailView {
public:
    explicit DetailOutcome(QEventLoop& loop) : loop_(loop) {}

    void ShowDownloadStatus(const QString& text) override { status = text; }
    void ShowTransferFailure(const QString& text) override { failure = text; }
    void DownloadEnded(bool succeeded, const CharacterDetail& read) override {
        ended = succeeded;
        detail = read;
        loop_.quit();
    }

    QString status;
    QString failure;
    bool ended = false;
    CharacterDetail detail;

private:
    QEventLoop& loop_;
};

// The report's texts as the window lays them out: the first line, the general block and both
// stat columns, the talent buttons, the keystone line, then every raid's name (its entry in
// the window's raid box) and rows.
QStringList ReportTexts(const CharacterDetail& detail) {
    const DetailReport::Report report = DetailReport::BuildReport(detail, {});
    QStringList texts{report.firstLine};
    for (const DetailReport::ReportLabel& label : report.labels) {
        texts.push_back(label.text);
    }
    for (const DetailReport::TalentButton& button : report.buttons) {
        texts.push_back(button.caption);
    }
    texts.push_back(report.keystoneLine);
    for (qsizetype raid = 1; raid <= report.raidNames.size(); ++raid) {
        texts.push_back(report.raidNames[raid - 1]);
        for (const DetailReport::RaidLabel& row :
             DetailReport::RaidRows(detail, static_cast<int>(raid), {})) {
            texts.push_back(row.text);
        }
    }
    return texts;
}

Json::Value ReportJson(const CharacterDetail& detail, const QStringList& texts) {
    Json::Value document(Json::objectValue);
    document["locale"] = detail.locale.toStdString();
    document["realm"] = detail.realm.toStdString();
    document["name"] = detail.name.toStdString();
    Json::Value lines(Json::arrayValue);
    for (const QString& text : texts) {
        lines.append(text.toStdString());
    }
    document["lines"] = lines;
    return document;
}

}  // namespace

int RunDetail(const CommandLine& line) {
    ServiceAddresses::ConfigureFromEnvironment();
    SettingsStore settings;
    SettingsFile::LoadRecord(settings);
    settings.KeepFile();

    CharacterRow row;
    row.locale = line.locale;
    row.realmName = line.argument;
    row.characterName = line.name;
    CharacterDetail detail;
    CopyFromRow(row, detail);

    CurlHttpClient http;
    SilentHost host;
    QEventLoop loop;
    DetailOutcome outcome(loop);
    {
        DetailDownload download(http, settings, host, outcome);
        download.Start(detail);
        loop.exec();
    }
    if (!outcome.ended) {
        QString text = outcome.failure.isEmpty() ? outcome.status : outcome.failure;
        if (const QString tls = http.TlsFailure(); !tls.isEmpty()) {
            text += QStringLiteral(" (TLS: %1)").arg(tls);
        }
        std::fprintf(stderr, "lumenrook-cli: %s\n", text.toUtf8().constData());
        return ExitStatus::kDetail;
    }

    const QStringList texts = ReportTexts(outcome.detail);
    QByteArray output;
    if (line.json) {
        output = JsonOutput(ReportJson(outcome.detail, texts));
    } else {
        for (const QString& text : texts) {
            output += text.toUtf8() + '\n';
        }
    }
    std::fwrite(output.constData(), 1, static_cast<size_t>(output.size()), stdout);
    return ExitStatus::kDone;
}
