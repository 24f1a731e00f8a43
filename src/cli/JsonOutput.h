#pragma once

#include <QByteArray>

#include <json/value.h>

// A JSON document as lumenrook-cli prints it: UTF-8 as it is, indented, ended by a line end.
QByteArray JsonOutput(const Json::Value& document);
