#pragma once
// qfs-compression, a QFS implementation written apart from Velmora's, run by node on files:
// what the codec's tests and the compressed kits' tests check against.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace testsupport {

// Packs or unpacks ("pack", "unpack") each pair of files (input, output). An empty string when
// it did every pair, else what went wrong. A missing node or package fails: scripts/install-deps.sh
// installs both.
std::string RunQfsOracle(const TempDir& dir, const std::string& verb,
                         const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& files);

}  // namespace testsupport
