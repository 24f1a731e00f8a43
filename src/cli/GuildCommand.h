#pragma once

#include "cli/CommandLine.h"

// Downloads a guild's members as the guild import does and prints those the command line
// keeps: records, a JSON document or watch list file lines. Returns the exit status.
int RunGuild(const CommandLine& line);
