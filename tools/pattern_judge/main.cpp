// The pattern engine's verdicts on cases read from standard input, for a
// judge to compare with an ECMAScript engine (tests/pattern_judge). Each
// text is UTF-16 code units as four hex digits each, fed to the engine one
// unit per wchar_t as on Windows, whatever the width of wchar_t here.
//   E <units>   a case: the expression
//   U <units>   a URL to match whole against the case's expression
// For each case one line: the verdict (usable, invalid, back-reference,
// repeat-too-large, nested-too-deep, too-large), "stacked" when quantifiers
// follow each other, then a character per URL: 1 matches, 0 does not, B over
// budget, X when the matchers disagree.
// Lists, decided as the host decides one list option, within its budget:
//   S           a list begins
//   P <units>   an expression of it
//   F <units>   a URL checked first, by the list freshly compiled
//   L <units>   a URL checked later, by the list as the checks before left it
// For each list one line: "list", the count of expressions not used, then a
// character per URL as above.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "patterns/automaton.h"
#include "patterns/look_around_matcher.h"
#include "patterns/parser.h"
#include "patterns/pattern_set.h"
#include "patterns/program.h"

namespace {

constexpr size_t ROOM = 65536;
constexpr uint64_t BUDGET = 6000000;

std::wstring UnitsOf(const std::string& hex) {
  std::wstring units;
  for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
    units += static_cast<wchar_t>(std::stoul(hex.substr(i, 4), nullptr, 16));
  }
  return units;
}

const char* VerdictOf(ExpressionFault fault) {
  switch (fault) {
    case ExpressionFault::None: return "usable";
    case ExpressionFault::Invalid: return "invalid";
    case ExpressionFault::BackReference: return "back-reference";
    case ExpressionFault::RepeatTooLarge: return "repeat-too-large";
    case ExpressionFault::NestedTooDeep: return "nested-too-deep";
    case ExpressionFault::TooLarge: return "too-large";
  }
  return "unknown";
}

char MatchOf(MatchOutcome outcome) {
  switch (outcome) {
    case MatchOutcome::Matches: return '1';
    case MatchOutcome::DoesNotMatch: return '0';
    case MatchOutcome::OverBudget: return 'B';
  }
  return '?';
}

// The verdict of one matcher beside the verdict so far: X when both decided
// and differ.
char Agreed(char verdict, char other) {
  return other != verdict && verdict != 'B' && other != 'B' ? 'X' : verdict;
}

// Every URL through the matcher that follows all instructions; where the
// program has no look-arounds, through the caching automaton as well; and
// through a list of this one expression, as the host decides (its literal
// index picks which expressions a URL can match).
std::string Matches(const std::wstring& expression, const UrlProgram& program, const std::vector<std::wstring>& urls) {
  LookAroundMatcher matcher{UrlProgram(program)};
  std::unique_ptr<UrlAutomaton> automaton;
  if (!program.UsesLookArounds()) automaton = std::make_unique<UrlAutomaton>(UrlProgram(program));
  UrlPatternSet list;
  list.Add(expression, ROOM);
  std::string matches;
  for (const std::wstring& url : urls) {
    uint64_t budget = BUDGET;
    char verdict = MatchOf(matcher.MatchesWhole(url, budget));
    if (automaton) {
      uint64_t automatonBudget = BUDGET;
      verdict = Agreed(verdict, MatchOf(automaton->MatchesWhole(url, automatonBudget)));
    }
    uint64_t listBudget = BUDGET;
    verdict = Agreed(verdict, MatchOf(list.MatchesWhole(url, listBudget)));
    matches += verdict;
  }
  return matches;
}

void Judge(const std::wstring& expression, const std::vector<std::wstring>& urls) {
  SyntaxTree tree;
  ParseExpression(expression, ROOM, tree);
  UrlProgram program;
  ExpressionFault fault = program.Append(expression, ROOM);
  std::string line = VerdictOf(fault);
  if (tree.stacksQuantifiers) line += " stacked";
  line += ' ';
  if (fault == ExpressionFault::None) line += Matches(expression, program, urls);
  std::cout << line << '\n';
}

// One list option's expressions, compiled when a URL is checked first.
class ListCase {
 public:
  void Add(std::wstring expression) { expressions_.push_back(std::move(expression)); }
  void Check(const std::wstring& url, bool first) {
    if (first || !set_) Compile();
    uint64_t budget = LIST_CHECK_BUDGET;
    matches_ += MatchOf(set_->MatchesWhole(url, budget));
  }
  void Print() const { std::cout << "list " << unused_ << ' ' << matches_ << '\n'; }

 private:
  void Compile() {
    set_ = std::make_unique<UrlPatternSet>();
    unused_ = 0;
    for (const std::wstring& expression : expressions_) {
      if (set_->Add(expression, ROOM) != ExpressionFault::None) ++unused_;
    }
    set_->Seal();
  }

  std::vector<std::wstring> expressions_;
  std::unique_ptr<UrlPatternSet> set_;
  size_t unused_ = 0;
  std::string matches_;
};

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  bool open = false;
  std::wstring expression;
  std::vector<std::wstring> urls;
  std::unique_ptr<ListCase> list;
  auto close = [&] {
    if (open) Judge(expression, urls);
    if (list) list->Print();
    open = false;
    list.reset();
  };
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    std::string hex = line.size() > 2 ? line.substr(2) : std::string();
    if (line[0] == 'E') {
      close();
      open = true;
      expression = UnitsOf(hex);
      urls.clear();
    } else if (line[0] == 'U') {
      urls.push_back(UnitsOf(hex));
    } else if (line[0] == 'S') {
      close();
      list = std::make_unique<ListCase>();
    } else if (list && line[0] == 'P') {
      list->Add(UnitsOf(hex));
    } else if (list && (line[0] == 'F' || line[0] == 'L')) {
      list->Check(UnitsOf(hex), line[0] == 'F');
    }
  }
  close();
  return 0;
}
