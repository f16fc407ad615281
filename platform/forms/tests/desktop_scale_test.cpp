#include "platform/forms/desktop_scale.h"

#include <gtest/gtest.h>

#include <map>

namespace forms::detail {
namespace {

using Env = std::map<std::string, std::string>;
using Changes = std::vector<EnvironmentChange>;

Changes changesFor(const Env& env) {
  return wholeScaleEnvironment([&](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

const EnvironmentChange kRoundDpi{"QT_SCALE_FACTOR_ROUNDING_POLICY", "Round"};

// What the user or the desktop set for Qt is kept where it is whole and rounded where it is
// not; the factor of the screen's DPI is always rounded, whatever policy was asked for.
TEST(DesktopScale, EveryPartOfTheScaleIsMadeWhole) {
  const struct Case {
    const char* what;
    Env env;
    Changes changes;
  } cases[] = {
      {"nothing set", {}, {kRoundDpi}},
      {"whole factors stay",
       {{"QT_SCALE_FACTOR", "2"}, {"QT_SCREEN_SCALE_FACTORS", "DP-1=2;HDMI-1=1"}},
       {kRoundDpi}},
      {"a global factor of 1.5 is 2",
       {{"QT_SCALE_FACTOR", "1.5"}},
       {{"QT_SCALE_FACTOR", "2"}, kRoundDpi}},
      {"1.25 is 1", {{"QT_SCALE_FACTOR", "1.25"}}, {{"QT_SCALE_FACTOR", "1"}, kRoundDpi}},
      {"below 1 is 1", {{"QT_SCALE_FACTOR", "0.5"}}, {{"QT_SCALE_FACTOR", "1"}, kRoundDpi}},
      {"no number is dropped", {{"QT_SCALE_FACTOR", "big"}}, {{"QT_SCALE_FACTOR", {}}, kRoundDpi}},
      {"negative is dropped", {{"QT_SCALE_FACTOR", "-2"}}, {{"QT_SCALE_FACTOR", {}}, kRoundDpi}},
      {"screens by name",
       {{"QT_SCREEN_SCALE_FACTORS", "eDP-1=1.75;HDMI-1=1"}},
       {{"QT_SCREEN_SCALE_FACTORS", "eDP-1=2;HDMI-1=1"}, kRoundDpi}},
      {"screens by order, one not a number",
       {{"QT_SCREEN_SCALE_FACTORS", "2.6;x;1.4"}},
       {{"QT_SCREEN_SCALE_FACTORS", "3;1"}, kRoundDpi}},
      {"no screen factor left",
       {{"QT_SCREEN_SCALE_FACTORS", "a=b"}},
       {{"QT_SCREEN_SCALE_FACTORS", {}}, kRoundDpi}},
      {"the DPI factor passed through",
       {{"QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough"}},
       {kRoundDpi}},
      {"the DPI factor rounded already", {{"QT_SCALE_FACTOR_ROUNDING_POLICY", "Round"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(changesFor(c.env), c.changes);
  }
}

TEST(DesktopScale, FactorsRoundToTheNearestWholeNumberAHalfUp) {
  const struct {
    const char* text;
    std::optional<int> factor;
  } cases[] = {{"1", 1},    {"1.49", 1}, {"1.5", 2},   {" 2 ", 2}, {"2.5", 3},
               {"0.2", 1},  {"100", 12}, {"0", {}},    {"", {}},   {"2x", {}},
               {"nan", {}}, {"inf", {}}, {"1e400", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wholeFactor(c.text), c.factor);
  }
}

} // namespace
} // namespace forms::detail
