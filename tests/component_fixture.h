#pragma once
// A fresh program with the XML component registered by the regsvr tool into
// a temporary registry store and created by class identifier, as `make run`
// sets it up; the user's data folder has its "Sessions" folder.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "huewright/shell/tests/program_fixture.h"
#include "platform/com/activation.h"
#include "platform/registry/tests/temp_store.h"

namespace huewright::testing {

inline std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Shows the options dialog and presses and releases one of its session
// buttons (Picture1 load, Picture2 save) inside it.
inline void pressInOptions(Form1& f, forms::ControlArray<forms::PictureBox> Form3::*button) {
  forms::testing::onNextModal([button](forms::Form& d) {
    auto& dialog = static_cast<Form3&>(d);
    forms::testing::press((dialog.*button)(0), forms::vbLeftButton, 5, 5);
    forms::testing::release((dialog.*button)(1), forms::vbLeftButton, 5, 5);
    d.Unload();
  });
  optionsWindow()->Show(forms::vbModal, &f);
}

class ComponentTest : public ProgramTest {
protected:
  registry::testing::TempStore store;

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    FILE* out = popen((std::string(REGSVR_PATH) + " " + TESSARYXML_PATH + " 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    char buffer[256];
    while (fgets(buffer, sizeof buffer, out)) {
    }
    ASSERT_EQ(pclose(out), 0);
    std::filesystem::create_directories(userSessions());
  }
  void TearDown() override {
    ProgramTest::TearDown();
    CoUninitialize();
  }
  std::string sessionPath(const char* name) { return (userSessions() / name).string(); }
};

} // namespace huewright::testing
