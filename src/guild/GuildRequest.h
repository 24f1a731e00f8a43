#pragma once

#include "service/HttpClient.h"
#include "service/ServiceRequest.h"

#include <QString>

#include <string>

class SettingsStore;

// A guild as the user names it: the realm as the character requests take it, and the guild's
// name as the game writes it (case and blanks kept).
struct GuildQuery {
    QString locale;
    QString realm;
    QString guild;
};

// The web API address of the guild with its members: realm and guild one path segment each,
// locale and key query values, all percent-encoded as UTF-8 (a blank as %20).
QString GuildMembersAddress(const GuildQuery& query, const QString& apiKey);

// The guild with its members, as a window asks for it (see RequestWindowResource): a guild
// the service does not know ends in its reason, "Guild not found.".
bool RequestGuildMembers(HttpClient& client, const SettingsStore& settings, const GuildQuery& query,
                         const RequestWindowTexts& texts, std::string& answer,
                         const RequestPacing& pacing = SystemPacing(),
                         const CancelFlag* cancel = nullptr);
