#pragma once

#include <json/value.h>

#include <QString>

#include <cstdint>
#include <string_view>

// Reading values out of a parsed web API answer. The conversions are the library's own, but a
// value of a type that a conversion cannot take reads as if it were absent: nothing a document
// holds may throw out of a reader or stop the program.
namespace JsonRead {

// The member of an object, or null when it is absent or the parent is not an object.
const Json::Value& Member(const Json::Value& parent, std::string_view name);

// The element of an array, or null when the parent is not an array or the index is past its end.
const Json::Value& Element(const Json::Value& parent, Json::ArrayIndex index);

// Strings as UTF-8, integers as digits, reals as 17 significant digits (with ".0" when neither
// "." nor "e" shows), booleans as "true"/"false"; null, objects and arrays give "".
QString Text(const Json::Value& value);

// Integers, reals cut toward zero, booleans as 1 and 0; whatever does not fit 32 bits, strings,
// objects, arrays and null give 0.
int32_t Integer(const Json::Value& value);

// Booleans, and numbers that are not zero; anything else is false.
bool Flag(const Json::Value& value);

// The number of elements of an array; anything else has none.
Json::ArrayIndex Count(const Json::Value& value);

}  // namespace JsonRead
