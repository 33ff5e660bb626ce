/*
 * Lays out the usage and help texts and finds a near match for a mistyped word. PrintCommandHelp
 * writes the usage, then the details paragraph by paragraph, then the options; all of this text is
 * wrapped by Fill, which gets its unbreakable pieces from Words. Closest is independent of the
 * layout and compares words by edit distance.
 */
#include "velmora-kit/HelpText.h"

#include <algorithm>
#include <sstream>

namespace kitcli {

namespace {

constexpr int OptionIndent = 4;
constexpr int DescriptionColumn = 24;

// Splits at spaces outside brackets, so that "[-o DIR]" stays whole.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  int depth = 0;
  for (const char c : text) {
    if (c == '[') ++depth;
    // A stray closing bracket leaves the depth at 0, so later spaces still split. After a bracket
    // that is not closed, the rest of the text is one word.
    if (c == ']') depth = std::max(0, depth - 1);
    if ((c == ' ' || c == '\n') && depth == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string OptionNames(const OptionEntry& option) {
  std::string names = option.Short ? std::string("-") + option.Short + ", " : std::string();
  names += std::string("--") + option.Long;
  if (option.Value) names += option.Rule == ValueRule::Optional ? std::string("[=") + option.Value + "]"
                                                               : std::string(" ") + option.Value;
  return names;
}

std::vector<std::string> Paragraphs(const std::string& text) {
  std::vector<std::string> paragraphs;
  std::size_t at = 0;
  // The bound includes text.size(), so an empty text gives one empty paragraph, and so does the
  // end of a text that closes with a blank line.
  while (at <= text.size()) {
    const std::size_t end = text.find("\n\n", at);
    paragraphs.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return paragraphs;
}

}  // namespace

std::vector<std::string> Fill(const std::string& text, int width, int first, int indent) {
  std::vector<std::string> lines(1);
  int used = first;
  for (const std::string& word : Words(text)) {
    const int length = int(word.size());
    // The 1 is the space before the word. With width 10 and first 4, "abc" brings used to 7 and
    // "de" to exactly 10, which still fits; the next word starts a new line. A word wider than the
    // line is not cut but runs over the width.
    if (!lines.back().empty() && used + 1 + length > width) {
      lines.emplace_back(std::string(std::size_t(indent), ' '));
      used = indent;
    } else if (!lines.back().empty() && lines.back().back() != ' ') {
      lines.back() += ' ';
      ++used;
    }
    lines.back() += word;
    used += length;
  }
  return lines;
}

std::string UsageText(const Command& command) {
  const std::string lead = std::string("usage: ") + ProgramName + " " + command.Name + " ";
  std::string text = lead;
  // The lead's length serves as both first and indent: the first line continues after the lead,
  // and the later ones start below the synopsis.
  const std::vector<std::string> lines = Fill(command.Synopsis, HelpWidth, int(lead.size()), int(lead.size()));
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

void PrintCommandHelp(const Command& command, std::ostream& out) {
  out << UsageText(command) << "\n";
  for (const std::string& paragraph : Paragraphs(command.Details)) {
    out << "\n";
    for (const std::string& line : Fill(paragraph, HelpWidth, 0, 0)) out << line << "\n";
  }
  out << "\nOptions:\n";
  std::vector<OptionEntry> all = command.Options;
  // begin() and end() come from two calls, so CommonOptions() must return a reference to one list,
  // not a copy.
  all.insert(all.end(), CommonOptions().begin(), CommonOptions().end());
  for (const OptionEntry& option : all) {
    const std::string names = std::string(OptionIndent, ' ') + OptionNames(option);
    int used = int(names.size());
    out << names;
    // names already holds the indent. "-o, --output DIR" has 16 characters, so used is 20 and the
    // description follows on the same line after 4 spaces. Above 22 the description moves to the
    // next line, which keeps at least two spaces between the columns.
    if (used + 2 > DescriptionColumn) {
      out << "\n";
      used = 0;
    }
    out << std::string(std::size_t(DescriptionColumn - used), ' ');
    // The cursor already stands at the description column, so Fill is told that many columns are
    // used and indents only the later lines.
    const std::vector<std::string> lines = Fill(option.Description, HelpWidth, DescriptionColumn, DescriptionColumn);
    for (std::size_t i = 0; i < lines.size(); ++i) out << (i ? "\n" : "") << lines[i];
    out << "\n";
  }
}

std::optional<std::string> Closest(const std::string& typed, const std::vector<std::string>& candidates) {
  // Edits (an insertion, a deletion, a change or two neighbours swapped) to turn a into b.
  const auto distance = [](const std::string& a, const std::string& b) {
    // d[i][j] is the number of edits that turn the first i characters of a into the first j of b.
    // The first row and column are pure insertions and deletions.
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = int(i);
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = int(j);
    for (std::size_t i = 1; i <= a.size(); ++i)
      for (std::size_t j = 1; j <= b.size(); ++j) {
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
        // Makes "froce" one edit away from "force"; without this step it would be two changes.
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    return d[a.size()][b.size()];
  };
  std::optional<std::string> best;
  int bestDistance = 0;
  if (typed.size() < 3) return best;  // "-x" is near every short option: no guess
  for (const std::string& candidate : candidates) {
    const int d = distance(typed, candidate);
    // A third of the word may be wrong, and at least one letter.
    if (d > std::max<int>(1, int(candidate.size()) / 3)) continue;
    // The comparison is strict, so of two equally near candidates the earlier one is given.
    if (!best || d < bestDistance) best = candidate, bestDistance = d;
  }
  return best;
}

}  // namespace kitcli
