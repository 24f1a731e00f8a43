#include "service/JsonText.h"

#include <json/reader.h>

#include <memory>

bool ParseJson(std::string_view text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    // The answers are JSON as the web API writes it: no comments, one value, nothing after.
    builder["allowComments"] = false;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) {
        root = Json::Value();
        return false;
    }
    root = std::move(parsed);
    return true;
}
