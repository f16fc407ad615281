#include "platform/forms/desktop_scale.h"

#include <gtest/gtest.h>

#include <map>

namespace forms::detail {
namespace {

using Env = std::map<std::string, std::string>;
using Changes = std::vector<EnvironmentChange>;

Changes changesFor(const Env& env) {
  return scaleEnvironment([&](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

// What the user or the desktop set for Qt is kept, fractions and all, as Qt's own programs
// take it; only what is no number, or lies below 1 or above 12, is changed. The factor of the
// screen's DPI and the policy Qt rounds it by are left to Qt.
TEST(DesktopScale, FactorsAreKeptAsTheDesktopSetThem) {
  const struct Case {
    const char* what;
    Env env;
    Changes changes;
  } cases[] = {
      {"nothing set", {}, {}},
      {"whole factors stay",
       {{"QT_SCALE_FACTOR", "2"}, {"QT_SCREEN_SCALE_FACTORS", "DP-1=2;HDMI-1=1"}},
       {}},
      {"a global factor of 1.5 stays", {{"QT_SCALE_FACTOR", "1.5"}}, {}},
      {"1.25 stays, as written", {{"QT_SCALE_FACTOR", " 1.25"}}, {}},
      {"below 1 is 1", {{"QT_SCALE_FACTOR", "0.5"}}, {{"QT_SCALE_FACTOR", "1"}}},
      {"above 12 is 12", {{"QT_SCALE_FACTOR", "20"}}, {{"QT_SCALE_FACTOR", "12"}}},
      {"no number is dropped", {{"QT_SCALE_FACTOR", "big"}}, {{"QT_SCALE_FACTOR", {}}}},
      {"negative is dropped", {{"QT_SCALE_FACTOR", "-2"}}, {{"QT_SCALE_FACTOR", {}}}},
      {"screens by name stay", {{"QT_SCREEN_SCALE_FACTORS", "eDP-1=1.75;HDMI-1=1"}}, {}},
      {"screens by order, one not a number, one too small",
       {{"QT_SCREEN_SCALE_FACTORS", "2.6;x;0.4"}},
       {{"QT_SCREEN_SCALE_FACTORS", "2.6;1"}}},
      {"no screen factor left",
       {{"QT_SCREEN_SCALE_FACTORS", "a=b"}},
       {{"QT_SCREEN_SCALE_FACTORS", {}}}},
      {"the rounding policy is the user's", {{"QT_SCALE_FACTOR_ROUNDING_POLICY", "Round"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(changesFor(c.env), c.changes);
  }
}

TEST(DesktopScale, FactorsAreKeptBetweenOneAndTwelve) {
  const struct {
    const char* text;
    std::optional<double> factor;
  } cases[] = {{"1", 1},     {"1.25", 1.25}, {"1.5", 1.5}, {" 1.75 ", 1.75}, {"2", 2},
               {"2.5", 2.5}, {"0.2", 1},     {"100", 12},  {"0", {}},        {"", {}},
               {"2x", {}},   {"nan", {}},    {"inf", {}},  {"1e400", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scaleFactor(c.text), c.factor);
  }
}

} // namespace
} // namespace forms::detail
