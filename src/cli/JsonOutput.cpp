#include "cli/JsonOutput.h"

#include <json/writer.h>

QByteArray JsonOutput(const Json::Value& document) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    return QByteArray::fromStdString(Json::writeString(builder, document) + '\n');
}
