// Things that are not regular files, made where a test's output is aimed, and checked after.
#pragma once

#include <string>
#include <vector>

// What can stand in an output's place: "fifo", "directory", "device link" (a link to
// /dev/null), "device" (a character device node of the test's own, as /dev/null is), "socket"
// and "loop" (a link to itself).
std::vector<std::string> NonRegularKinds();
// Makes `kind` at `path`; false when the system refuses it (a device node without the right to
// make one), and the test then leaves that kind out.
bool MakeNonRegular(const std::string& path, const std::string& kind);
// Whether `path` is still the `kind` made there, untouched: a FIFO, a directory with what was in
// it, a link to /dev/null, the same device node.
bool StillNonRegular(const std::string& path, const std::string& kind);
