/*
 * Reads the built-in characters and realms once, splits the characters into Korean and other
 * templates, and keeps the copies made by Add in memory until Write puts them on disk. Add
 * everything first, then call Write once: copies added later do not reach the folder, and a second
 * Write fails because the pictures folder is already there.
 */
#include "LoadPopulation.h"

#include "Sandbox.h"
#include "service/JsonText.h"

#include <QDir>
#include <QFile>

#include <json/writer.h>

namespace {

// A file that does not open gives a null value, over which the loops of this class simply run zero
// times.
Json::Value ReadJsonFile(const QString& path) {
    QFile file(path);
    Json::Value root;
    if (file.open(QIODevice::ReadOnly)) {
        ParseJson(file.readAll().toStdString(), root);
    }
    return root;
}

// Copies one level, without subfolders, which is why Write calls it again for the pictures.
// QFile::copy does not overwrite, so a name already present in the target counts as a failure.
// Files copied before a failure stay.
bool CopyFiles(const QDir& from, const QDir& to, std::string& error) {
    for (const QString& name : from.entryList(QDir::Files)) {
        if (!QFile::copy(from.filePath(name), to.filePath(name))) {
            error = "cannot copy " + from.filePath(name).toStdString();
            return false;
        }
    }
    return true;
}

}  // namespace

LoadPopulation::LoadPopulation() {
    const QDir builtIn(Sandbox::BuiltInDataDir());
    builtIn_ = ReadJsonFile(builtIn.filePath(QStringLiteral("characters.json")));
    realms_ = ReadJsonFile(builtIn.filePath(QStringLiteral("realms.json")));
    for (const Json::Value& character : builtIn_["characters"]) {
        (character["region"].asString() == "kr" ? korean_ : others_).push_back(character);
    }
}

int LoadPopulation::TemplateCount(bool korean) const {
    return static_cast<int>((korean ? korean_ : others_).size());
}

QString LoadPopulation::TemplateName(bool korean, int index) const {
    // at() throws for an index outside 0 to TemplateCount() - 1; a negative one becomes a huge
    // size_t and throws as well.
    return QString::fromStdString(
        (korean ? korean_ : others_).at(static_cast<size_t>(index))["name"].asString());
}

LoadPopulation::Added LoadPopulation::Add(bool korean, int index, const QString& name,
                                          int bestItemLevel, const std::string& realmSlug) {
    // A copy, so the changes below leave the template as it was for the next Add.
    Json::Value character = (korean ? korean_ : others_).at(static_cast<size_t>(index));
    if (!realmSlug.empty()) {
        character["realm"] = realmSlug;
    }
    character["name"] = name.toStdString();
    character["averageItemLevel"] = bestItemLevel;
    added_.append(character);

    Added added;
    // Looked up after the slug was replaced, so the row names the new realm. A slug the region
    // does not have leaves the row's locale and realm empty, while the character is added all the
    // same.
    const Json::Value* realm = Realm(character["region"].asString(), character["realm"].asString());
    if (realm != nullptr) {
        added.row.locale = QString::fromStdString((*realm)["locale"].asString());
        added.row.realmSlug = QString::fromStdString((*realm)["slug"].asString());
        added.row.realmName = QString::fromStdString((*realm)["name"].asString());
    }
    added.row.characterName = name;
    added.level = QString::number(character["level"].asInt());
    added.bestItemLevel = bestItemLevel;
    return added;
}

std::vector<std::string> LoadPopulation::KoreanRealmSlugs() const {
    std::vector<std::string> slugs;
    for (const Json::Value& realm : realms_["kr"]) {
        slugs.push_back(realm["slug"].asString());
    }
    return slugs;
}

bool LoadPopulation::Write(std::string& error) {
    const QDir from(Sandbox::BuiltInDataDir());
    const QDir to(dir_.path());
    const QString pictures = QStringLiteral("pictures");
    if (!dir_.isValid() || !to.mkdir(pictures) || !CopyFiles(from, to, error) ||
        !CopyFiles(QDir(from.filePath(pictures)), QDir(to.filePath(pictures)), error)) {
        // CopyFiles gives its own reason; an empty error here means that the folder itself failed.
        // The caller therefore has to pass error in empty.
        error = error.empty() ? "cannot make the population folder" : error;
        return false;
    }
    // The built-in guilds name the built-in characters, which this population replaces.
    QFile::remove(to.filePath(QStringLiteral("guilds.json")));
    Json::Value people;
    people["defaults"] = builtIn_["defaults"];
    people["characters"] = added_;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const std::string text = Json::writeString(writer, people);
    QFile file(to.filePath(QStringLiteral("characters.json")));
    // Truncate replaces the built-in characters.json that CopyFiles has just put here. Writes are
    // buffered, so a full disk may not show before flush().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.flush()) {
        error = "cannot write " + file.fileName().toStdString();
        return false;
    }
    return true;
}

// The pointer leads into realms_, which is not changed after the constructor, so it holds as long
// as this object does.
const Json::Value* LoadPopulation::Realm(const std::string& region, const std::string& slug) const {
    for (const Json::Value& realm : realms_[region]) {
        if (realm["slug"].asString() == slug) {
            return &realm;
        }
    }
    return nullptr;
}
