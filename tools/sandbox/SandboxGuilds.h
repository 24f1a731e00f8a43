#pragma once

#include "SandboxData.h"

#include <QString>

#include <json/value.h>

#include <string>
#include <string_view>
#include <vector>

// The guilds the sandbox serves from guilds.json, with their members: characters of the
// population (named by realm slug and name) and members of their own. Read once, then only
// read, so the server's threads share them without a lock.
class SandboxGuilds {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };

    // Reads guilds.json of the folder; without one there are no guilds. False with a reason
    // when it cannot be read or names a realm or character the population lacks. A guild
    // entry may instead name a recorded answer ("recorded", a path from the folder), which is
    // served as it is for its region and realm slug, on a realm the population need not hold.
    bool Load(const QString& dir, const SandboxData& data, std::string& error);

    // The web API's answer for api/<region>/wow/guild/<realm>/<guild>: the guild (its members
    // when fields names them, specialisations in Korean unless the locale is of another
    // language), or "nok" with the service's reason and status 404.
    Reply Answer(const SandboxData& data, std::string_view region, std::string_view realm,
                 std::string_view guild, std::string_view fields, std::string_view locale) const;

private:
    struct Member {
        std::string name;
        std::string realm;  // display name
        std::string battlegroup;
        int rank = 0;
        int level = 0;
        int classId = 0;
        int raceId = 0;
        int gender = 0;
        int achievementPoints = 0;
        std::string thumbnail;
        Json::Value spec;  // the class's specialisation entry of tables.json, or null
    };

    struct Guild {
        std::string region;
        std::string realm;  // display name
        std::string battlegroup;
        std::string name;
        Json::Value summary;  // level, side, achievement points, last modified
        std::vector<Member> members;
    };

    // A real answer kept as it was sent.
    struct Recorded {
        std::string region;
        std::string slug;
        std::string name;
        std::string body;
    };

    bool LoadRecorded(const QString& dir, const Json::Value& entry, std::string& error);

    std::vector<Guild> guilds_;
    std::vector<Recorded> recorded_;
};
