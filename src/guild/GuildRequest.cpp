/*
 * Builds the address of a guild's member list and leaves the request itself to
 * RequestWindowResource.
 */
#include "guild/GuildRequest.h"

#include "guild/GuildTexts.h"
#include "service/AddressEncoding.h"
#include "service/ReferenceTables.h"
#include "settings/Settings.h"

QString GuildMembersAddress(const GuildQuery& query, const QString& apiKey) {
    // Realm and guild are encoded one by one, so that a slash within a name does not split the
    // path.
    return ReferenceTables::ApiBaseForLocale(query.locale) + QStringLiteral("wow/guild/") +
           PathSegment(query.realm) + u'/' + PathSegment(query.guild) +
           QStringLiteral("?fields=members&locale=") + PercentEncoded(query.locale) +
           QStringLiteral("&apikey=") + PercentEncoded(apiKey);
}

bool RequestGuildMembers(HttpClient& client, const SettingsStore& settings, const GuildQuery& query,
                         const RequestWindowTexts& texts, std::string& answer,
                         const RequestPacing& pacing, const CancelFlag* cancel) {
    // The address is made by a callback, so the key comes from the settings handed to it when it
    // is called.
    return RequestWindowResource(
        client, settings,
        [&query](const Settings& current) { return GuildMembersAddress(query, current.apiKey); },
        GuildTexts::kReadingFormat, texts, answer, pacing, cancel);
}
