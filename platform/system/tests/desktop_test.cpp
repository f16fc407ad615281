/*
 * Checks the clipboard, the opening of files, addresses and help topics, and the keyboard hook
 * through their public calls. Nothing is read back from a real desktop: the opening test compares
 * return codes with the list a DesktopScript recorded, and the hook tests send Qt key events by
 * hand and look at what the KeyDown callback received. The help pages and the page to open are
 * made first in a TempHome, since whether a file exists decides the result.
 */
#include "platform/system/desktop.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/system/keyboard_hook.h"

#include "platform/system/tests/temp_home.h"
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace sys {
namespace {

TEST(Clipboard, TextAndBitmapLiveSideBySide) {
  Clipboard::Clear();
  Clipboard::SetData(gdi::Picture());
  // Text goes in after the picture, so a SetText that emptied the clipboard first would fail the
  // hasBitmap check below.
  Clipboard::SetText("11907201");
  EXPECT_EQ(Clipboard::GetText(), "11907201");
  EXPECT_TRUE(Clipboard::hasBitmap());
  Clipboard::Clear();
  EXPECT_EQ(Clipboard::GetText(), "");
}

TEST(Desktop, OpensFilesAndAddressesAndHelpTopics) {
  TempHome home;
  testing::DesktopScript script;
  std::filesystem::create_directories(home.dir / "HuewrightHelp");
  std::ofstream(home.dir / "HuewrightHelp" / "12001.html") << "<p>palette</p>";
  std::ofstream(home.dir / "HuewrightHelp" / "index.html") << "<p>help</p>";
  std::ofstream(home.dir / "TempIndex.htm") << "<p>page</p>";
  const std::string chm = home.dir.string() + "/HuewrightHelp.chm";
  EXPECT_NE(HtmlHelpA(nullptr, chm.c_str(), HH_HELP_CONTEXT, 12001), nullptr);
  EXPECT_NE(HtmlHelpA(nullptr, chm.c_str(), HH_DISPLAY_TOPIC, 0), nullptr);
  // There is no 999.html, and the index page made above must not stand in for it: an unknown topic
  // gives null and opens nothing.
  EXPECT_EQ(HtmlHelpA(nullptr, chm.c_str(), HH_HELP_CONTEXT, 999), nullptr);
  // The file on disk is TempIndex.htm: the backslash and the lower-case name must still lead to
  // it.
  EXPECT_GT(ShellExecuteA(nullptr, "open", (home.dir.string() + "\\tempindex.htm").c_str(), nullptr,
                          nullptr, 5),
            32);
  EXPECT_GT(ShellExecuteA(nullptr, nullptr, "https://example.org/", nullptr, nullptr, 1), 32);
  EXPECT_EQ(ShellExecuteA(nullptr, nullptr, "/no/such/file.htm", nullptr, nullptr, 1), 2);
  // Two help pages, one file and one address; the two failed calls must leave no entry, or the
  // indexes below would shift.
  ASSERT_EQ(script.opened().size(), 4u);
  EXPECT_NE(script.opened()[0].find("HuewrightHelp/12001.html"), std::string::npos);
  EXPECT_NE(script.opened()[2].find("TempIndex.htm"), std::string::npos);
  EXPECT_EQ(script.opened()[3], "https://example.org/");
}

TEST(KeyboardHook, PassesOnlyTheNamedKeysAndOnlyWhileInstalled) {
  SysHook hook;
  hook.setKeys({27, 107, 109});
  std::vector<int> seen;
  hook.KeyDown = [&](int16_t& k, int16_t) { seen.push_back(k); };
  ASSERT_EQ(hook.installHook(), 1);
  EXPECT_FALSE(hook.systemWide()); // offscreen: the program's own keys only
  auto send = [](int key, Qt::KeyboardModifiers m) {
    QKeyEvent press(QEvent::KeyPress, key, m);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &press);
  };
  send(Qt::Key_A, Qt::NoModifier);
  // Plus with the keypad modifier arrives as 107, while A is not among the keys set and is
  // dropped.
  send(Qt::Key_Plus, Qt::KeypadModifier);
  send(Qt::Key_Escape, Qt::NoModifier);
  hook.removeHook();
  send(Qt::Key_Escape, Qt::NoModifier);
  EXPECT_EQ(seen, (std::vector<int>{107, 27}));
}

// A key press is passed on once however many receivers it travels through,
// and every press counts, even one made where the last one was (the same
// address and time, as the stack gives in an optimised build).
TEST(KeyboardHook, PassesEachKeyPressOnceHoweverFarItTravels) {
  SysHook hook;
  hook.setKeys({27});
  int seen = 0;
  hook.KeyDown = [&](int16_t&, int16_t) { ++seen; };
  ASSERT_EQ(hook.installHook(), 1);
  QWidget top, other;
  auto* child = new QWidget(&top); // takes no keys: they go on to `top`
  top.show();
  other.show();
  // The window handle exists only once the widget has been shown, and a row below sends to it.
  ASSERT_NE(top.windowHandle(), nullptr);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  struct Row {
    const char* what;
    QObject* receiver;
  };
  const Row rows[] = {
      {"the application", QCoreApplication::instance()},
      {"the application again", QCoreApplication::instance()},
      {"a widget inside a window", child},
      {"the window", top.windowHandle()},
      {"a widget of another window", &other},
      {"the widget inside again", child},
  };
  int expected = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QCoreApplication::sendEvent(row.receiver, &escape);
    EXPECT_EQ(seen, ++expected);
  }
}

} // namespace
} // namespace sys
