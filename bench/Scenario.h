#pragma once

// One end-to-end run in a process of its own, so that its peak memory is its own: drives the
// real main window against the services that LUMENROOK_SERVICE_ROOT names and prints one
// "key value" line per figure on standard output. Returns the process's exit code.
//
//   search N     N searches as the user types them, Return in the name box
//   refresh      one refresh of the watch list of BenchPlan
//   detail N     N detail windows, each opened by a right click
//   largelist N  N loads of a watch list file of BenchPlan::kLargeListRows rows, each followed
//                by Ctrl+A and Delete in the list
//   guild N      N finds of the real 998-member guild answer in the guild import window, each
//                followed by a header click that sorts the members
//   repeat N     N searches in a row, the heap in use after each
//   weekly N     N openings of the 주간 변화 window by Ctrl+H over five years of weekly runs
//                of forty characters, each then switched to the whole history
int RunScenario(int argc, char** argv);
