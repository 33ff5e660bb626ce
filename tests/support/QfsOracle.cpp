/*
 * Builds one shell command that runs the node script on all file pairs, waits for it and turns its
 * outcome into a string. Empty means success; otherwise the text carries what the script wrote to
 * its error output.
 */
#include "tests/support/QfsOracle.h"

#include <sys/wait.h>

#include <cstdlib>

namespace testsupport {

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string RunQfsOracle(const TempDir& dir, const std::string& verb,
                         const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& files) {
  const auto errors = dir / "oracle-errors.txt";
  std::string command = Quoted(VELMORA_NODE) + " " + Quoted(VELMORA_QFS_ORACLE) + " " + verb;
  for (const auto& [in, out] : files) command += " " + Quoted(in.string()) + " " + Quoted(out.string());
  command += " 2>" + Quoted(errors.string());
  const int status = std::system(command.c_str());
  // Success needs a started shell, a normal exit rather than a signal, and exit code 0.
  if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  const std::vector<std::uint8_t> said = std::filesystem::exists(errors) ? ReadBytes(errors) : std::vector<std::uint8_t>{};
  return "node " VELMORA_NODE " on " VELMORA_QFS_ORACLE " failed (bash scripts/install-deps.sh "
         "installs node and the package): " + std::string(said.begin(), said.end());
}

}  // namespace testsupport
