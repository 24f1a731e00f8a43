#include "service/JsonText.h"

#include <json/reader.h>

#include <memory>

bool ParseJson(std::string_view text, Json::Value& root) {
    // The builder's defaults are the plain reader's leniency, with its nesting limit.
    const Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    bool parsedWhole = false;
    try {
        parsedWhole = reader->parse(text.data(), text.data() + text.size(), &parsed, &errors);
    } catch (const Json::Exception&) {
        // Past its nesting limit the reader throws instead of failing; on a worker thread that
        // would end the program.
        parsedWhole = false;
    }
    if (!parsedWhole) {
        root = Json::Value();
        return false;
    }
    root = std::move(parsed);
    return true;
}
