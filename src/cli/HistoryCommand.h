#pragma once

#include "cli/CommandLine.h"

// Prints the roster history of a watch list file from the data folder's store, and returns
// the exit status.
int RunHistory(const CommandLine& line);
// Writes the roster report of a watch list file to the output file; returns the exit status.
int RunReport(const CommandLine& line);
