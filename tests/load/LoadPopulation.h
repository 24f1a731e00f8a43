#pragma once

#include "model/CharacterRow.h"

#include <QString>
#include <QTemporaryDir>

#include <json/value.h>

#include <string>
#include <vector>

// A sandbox population made for one load test, in a temporary folder: the built-in realms,
// tables, pages and pictures, and only the characters the test adds, each a copy of a built-in
// one under a name of its own. Distinct names let a fault rule hit exactly one character and
// show which character's values ended up in a row.
class LoadPopulation {
public:
    // A character added, as a watch list row names it, with what the sandbox will answer.
    struct Added {
        CharacterRow row;  // locale, slug, realm display name and name
        QString level;
        int bestItemLevel = 0;
    };

    LoadPopulation();

    // The built-in characters to copy from: those of the Korean realms or those of the others.
    int TemplateCount(bool korean) const;
    QString TemplateName(bool korean, int index) const;
    // A copy of template `index` named `name`, on the template's realm or, given its slug,
    // another realm of the same region.
    Added Add(bool korean, int index, const QString& name, int bestItemLevel,
              const std::string& realmSlug = {});
    std::vector<std::string> KoreanRealmSlugs() const;

    // Writes the folder for SandboxOptions::dataDir; false with the reason when it cannot.
    bool Write(std::string& error);
    QString Dir() const { return dir_.path(); }

private:
    const Json::Value* Realm(const std::string& region, const std::string& slug) const;

    QTemporaryDir dir_;
    Json::Value builtIn_;
    Json::Value realms_;
    std::vector<Json::Value> korean_;
    std::vector<Json::Value> others_;
    Json::Value added_{Json::arrayValue};
};
