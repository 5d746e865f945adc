// The program's host is the first of its list that opens; the reasons of those that did not are
// handed on.
#include "hosts/host_choice.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "hosts/memory/memory_host.h"

namespace hosts {
namespace {

// What the openers below saw, in the order they were tried.
struct Attempt {
  std::string name;
  std::string earlier_failures;
  // Equality member by member is what lets a whole vector of attempts be compared in one check.
  bool operator==(const Attempt&) const = default;
};
// Shared by the openers, which are plain functions with nowhere else to report to; the test
// empties it before each case.
std::vector<Attempt> attempts;

// Name, reason and outcome are template arguments, so an instantiation is an ordinary function
// that needs no captured state. The attempt is recorded before the outcome is decided, so openers
// that fail are counted too.
template <const char* kName, const char* kReason, bool kOpens>
std::unique_ptr<console::Host> Opener(const StandardStreams&, const std::string& earlier_failures,
                                      std::string& why_not) {
  attempts.push_back({kName, earlier_failures});
  if (kOpens) return std::make_unique<MemoryHost>();
  why_not = kReason;
  return nullptr;
}

// Fails by throwing instead of returning null, and leaves the reason unset. The words "not enough
// memory" expected in the last case must therefore come from ChooseHost, which has to catch the
// exception and go on to the next option.
std::unique_ptr<console::Host> OutOfMemory(const StandardStreams&, const std::string&,
                                           std::string&) {
  attempts.push_back({"short of memory", ""});
  throw std::bad_alloc();
}

// Named arrays, because a string literal cannot be a template argument while the address of a
// static array can.
constexpr char kFirst[] = "first", kSecond[] = "second", kThird[] = "third";
constexpr char kNoDisplay[] = "no display", kNotATerminal[] = "not a terminal", kSilent[] = "";

const StandardStreams kStreams(0, 1, {});

struct ChoiceCase {
  const char* name;
  std::vector<HostOption> options;
  bool opens;
  std::vector<Attempt> attempts;
};

TEST(HostChoiceTest, TheFirstThatOpensIsChosenWithTheReasonsOfThoseBefore) {
  // In the third case "first" fails with "no display", so "second" is handed one line; "second"
  // then fails with "not a terminal", so "third" is handed both lines, joined by a line break with
  // none at the end.
  const ChoiceCase cases[] = {
      {"the first opens, the rest are not tried",
       {{kFirst, Opener<kFirst, kSilent, true>}, {kSecond, Opener<kSecond, kSilent, true>}},
       true,
       {{"first", ""}}},
      {"one failure is told to the next",
       {{kFirst, Opener<kFirst, kNoDisplay, false>}, {kSecond, Opener<kSecond, kSilent, true>}},
       true,
       {{"first", ""}, {"second", "quibel-tanvor: no first: no display"}}},
      {"failures add up a line each",
       {{kFirst, Opener<kFirst, kNoDisplay, false>},
        {kSecond, Opener<kSecond, kNotATerminal, false>},
        {kThird, Opener<kThird, kSilent, true>}},
       true,
       {{"first", ""},
        {"second", "quibel-tanvor: no first: no display"},
        {"third",
         "quibel-tanvor: no first: no display\nquibel-tanvor: no second: not a terminal"}}},
      {"a failure without a reason is not told",
       {{kFirst, Opener<kFirst, kSilent, false>}, {kSecond, Opener<kSecond, kSilent, true>}},
       true,
       {{"first", ""}, {"second", ""}}},
      {"none opens", {{kFirst, Opener<kFirst, kNoDisplay, false>}}, false, {{"first", ""}}},
      {"a host short of memory is passed over",
       {{kFirst, OutOfMemory}, {kSecond, Opener<kSecond, kSilent, true>}},
       true,
       {{"short of memory", ""}, {"second", "quibel-tanvor: no first: not enough memory"}}},
  };
  for (const ChoiceCase& choice : cases) {
    attempts.clear();
    const std::unique_ptr<console::Host> host = ChooseHost(choice.options, kStreams);
    EXPECT_EQ(host != nullptr, choice.opens) << choice.name;
    // Comparing the whole list checks the order and the handed-on text, and also that no option
    // after the one that opened was tried.
    EXPECT_EQ(attempts, choice.attempts) << choice.name;
  }
}

}  // namespace
}  // namespace hosts
