#pragma once

#include "cli/CommandLine.h"

// Runs a search or a refresh to its end with the window's engines, prints its lines on
// standard output, and returns the exit status. Needs the application object.
int RunCommand(const CommandLine& line);
