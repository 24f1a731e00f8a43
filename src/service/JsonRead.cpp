/*
 * Turns parsed JSON into plain values without throwing on an unexpected type. Member and Element
 * walk down a document and give the library's shared null value for whatever is absent, so lookups
 * can be chained unchecked; the conversions then turn that null into an empty text, 0 or false.
 * The references point into the parent's document, which must outlive them.
 */
#include "service/JsonRead.h"

#include <limits>
#include <string>

namespace JsonRead {

const Json::Value& Member(const Json::Value& parent, std::string_view name) {
    if (!parent.isObject()) {
        return Json::Value::nullSingleton();
    }
    const Json::Value* member = parent.find(name.data(), name.data() + name.size());
    return member != nullptr ? *member : Json::Value::nullSingleton();
}

const Json::Value& Element(const Json::Value& parent, Json::ArrayIndex index) {
    if (!parent.isArray() || index >= parent.size()) {
        return Json::Value::nullSingleton();
    }
    return parent[index];
}

QString Text(const Json::Value& value) {
    if (value.isObject() || value.isArray()) {
        return {};
    }
    const std::string text = value.asString();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int32_t Integer(const Json::Value& value) {
    switch (value.type()) {
        case Json::intValue:
        case Json::uintValue:
            // An unsigned value such as 3000000000 fails isInt and reads as 0, where asInt would
            // throw.
            return value.isInt() ? value.asInt() : 0;
        case Json::realValue: {
            // The same range the library checks before it cuts a real toward zero; NaN fails it.
            const double real = value.asDouble();
            const bool fits = real >= std::numeric_limits<int32_t>::min() &&
                              real <= std::numeric_limits<int32_t>::max();
            return fits ? value.asInt() : 0;
        }
        case Json::booleanValue:
            return value.asBool() ? 1 : 0;
        default:
            return 0;
    }
}

bool Flag(const Json::Value& value) {
    // The type test comes first because asBool throws on strings, objects and arrays.
    return (value.isBool() || value.isNumeric()) && value.asBool();
}

Json::ArrayIndex Count(const Json::Value& value) {
    return value.isArray() ? value.size() : 0;
}

}  // namespace JsonRead
