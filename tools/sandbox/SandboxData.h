#pragma once

#include <QString>

#include <json/value.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sandbox's population and the documents and pages it makes from it. Everything is read
// from a data folder once (characters.json, realms.json, tables.json, the page templates and
// the pictures) and only read afterwards, so the server's threads share it without a lock.
class SandboxData {
public:
    struct Realm {
        std::string region;
        std::string name;  // display name, as realm lists give it
        std::string slug;
        Json::Value status;  // the realm's entry in the realm status document
    };

    struct Character {
        std::string region;
        size_t realm = 0;  // index into the realms
        std::string name;
        Json::Value entry;  // the character's data over the defaults
    };

    // Reads the folder. False with a reason when a file is missing or does not hold what the
    // sandbox needs; the data is then unusable.
    bool Load(const QString& dir, std::string& error);
    // Adds the gain to every item's level and to both averages of every character.
    void RaiseItemLevels(int gain);
    // The population the weeks on, each character at a pace of its own by its place in the
    // file: item levels up or down by a few a week, or stalled, and a boss more defeated on
    // mythic every week to every third week.
    void MoveOn(int weeks);

    bool HasRegion(std::string_view region) const;

    // A realm of the region by slug, display name, or display name with hyphens for blanks
    // (the search writes "a b" as "a-b"). Null when there is none.
    const Realm* FindRealm(std::string_view region, std::string_view realm) const;

    // Names compare without regard to case, as the game's services did.
    const Character* FindCharacter(const Realm& realm, std::string_view name) const;

    // The Korean profile page of a character, with every marker the page reader looks for.
    // padding: Hangul letters added to the race, specialisation, class and last-update texts,
    // for a page whose fields run on far beyond any real one.
    std::string ProfilePage(const Character& character, size_t padding = 0) const;

    // The page the profile site sends for a character it does not know.
    const std::string& ErrorPage() const { return errorPage_; }

    // The page for any other address the sandbox does not serve.
    const std::string& NotFoundPage() const { return notFoundPage_; }

    // The profile document with the top-level members and the field groups named in fields
    // (items, talents, stats, progression, achievements); other names are passed over. Korean
    // names unless the locale is of another language.
    std::string ProfileDocument(const Character& character, const std::vector<std::string>& fields,
                                std::string_view locale) const;

    // {"realms":[...]} for a region the data knows.
    std::optional<std::string> RealmStatus(std::string_view region) const;

    // The picture behind a path on the region's picture server
    // ("<thumbnail before avatar.jpg>profilemain.jpg"), or null.
    const std::string* Picture(std::string_view region, std::string_view path) const;

    std::string NoticePage(int64_t stamp) const;

    // A small page that names the address a link button opened.
    std::string AddressPage(std::string_view address) const;

private:
    Json::Value Items(const Character& character) const;
    Json::Value Talents(const Character& character, bool korean) const;
    Json::Value Progression(const Character& character, bool korean) const;
    Json::Value Achievements(const Character& character) const;
    std::string PageBosses(const Character& character) const;

    std::vector<Realm> realms_;
    std::vector<Character> characters_;
    Json::Value tables_;
    std::map<std::string, std::string, std::less<>> pictures_;
    std::string pageTemplate_;
    std::string errorPage_;
    std::string notFoundPage_;
    std::string noticeTemplate_;
    std::string addressTemplate_;
};
