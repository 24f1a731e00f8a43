#include "cli/JsonOutput.h"

#include <json/writer.h>

QByteArray JsonOutput(const Json::Value& document) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    // Every decimal text of fifteen digits comes back as written ("905.31", not the double's
    // "905.30999999999995"), and a change of two such values loses its binary noise.
    builder["precision"] = 15;
    return QByteArray::fromStdString(Json::writeString(builder, document) + '\n');
}
