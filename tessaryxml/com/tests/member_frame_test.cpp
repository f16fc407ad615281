// The frames the XML object's members run in: what each leaves in the object's log and in the
// thread's error information when the member succeeds, fails or meets an exception.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "tessaryxml/com/member_frame.h"
#include "tessaryxml/com/tests/xml_object_test_support.h"
#include "tessaryxml/log/logger.h"

namespace tessaryxml {
namespace {

using namespace testing;

// Copies the log's text into a string by its explicit size, so the result stays valid after the
// local buffer is gone.
std::string textLog(Logger& log) {
  StringBuffer text;
  log.getTextLog(text);
  return std::string(text.getString(), static_cast<size_t>(text.getSize()));
}

// How the body passed to the frame ends: through succeed, through fail, or by an exception that
// reaches the frame.
enum class Outcome { Succeeds, Fails, Throws };

// Each row starts from a log that already holds a failure, runs one body in a frame of the given
// kind, and then looks at the result, the log and the thread's error information.
TEST(MemberFrame, EachFrameTreatsTheLogAndTheErrorInfoAsItsMembersNeedIt) {
  struct Case {
    FrameKind kind;
    Outcome outcome;
    HRESULT hr;
    bool keepsEarlierEntry;  // the previous member's failure is still in the log
    const char* description; // null: no error information is set
  };
  // Logged drops the earlier entry whatever the outcome. Quiet drops it only when the member fails
  // or throws, so a successful quiet call leaves the last failure readable. The two Keep kinds
  // retain it in the rows for both success and failure.
  const Case cases[] = {
      {FrameKind::Logged, Outcome::Succeeds, S_OK, false, nullptr},
      {FrameKind::Logged, Outcome::Fails, E_FAIL, false, "(Member)\nbroken\nindex: 4"},
      {FrameKind::Logged, Outcome::Throws, E_FAIL, false, "(Member)\nUnexpected error."},
      {FrameKind::LoggedKeep, Outcome::Succeeds, S_OK, true, nullptr},
      {FrameKind::LoggedKeep, Outcome::Fails, E_FAIL, true, nullptr},
      {FrameKind::Quiet, Outcome::Succeeds, S_OK, true, nullptr},
      {FrameKind::Quiet, Outcome::Fails, E_FAIL, false, "(Member)\nbroken\nindex: 4"},
      {FrameKind::Quiet, Outcome::Throws, E_FAIL, false, "(Member)\nUnexpected error."},
      {FrameKind::QuietKeep, Outcome::Succeeds, S_OK, true, nullptr},
      {FrameKind::QuietKeep, Outcome::Fails, E_FAIL, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "frame " << static_cast<int>(c.kind) << ", outcome "
                                      << static_cast<int>(c.outcome));
    Logger log;
    // Plays the part of a previous member that failed. Its entry is what keepsEarlierEntry looks
    // for afterwards.
    log.enterContext("Earlier", true);
    log.logError("earlier failure");
    log.leaveContext();
    RichErrorInfo errors;
    errors.setGuid(IID_ITessaryXml);
    errors.setSource("TessaryXml.TessaryXml");
    // Error information belongs to the thread, so what the previous row raised must go before this
    // one runs.
    clearError();

    MemberFrame frame(log, errors, c.kind, "Member");
    const HRESULT hr = frame.run([&]() -> HRESULT {
      if (c.outcome == Outcome::Throws) throw std::runtime_error("deep inside");
      // The name and value pair ends up as its own line after the message, "index: 4" in the
      // expected descriptions.
      if (c.outcome == Outcome::Fails) return frame.fail("broken", {{"index", 4}});
      return frame.succeed();
    });
    EXPECT_EQ(hr, c.hr);

    const std::string text = textLog(log);
    EXPECT_EQ(text.find("earlier failure") != std::string::npos, c.keepsEarlierEntry) << text;
    const RaisedError error = takeError();
    // Error information is expected for every failure and exception, under the Keep kinds as well.
    EXPECT_EQ(error.present, c.outcome != Outcome::Succeeds);
    if (c.outcome == Outcome::Succeeds) continue;
    EXPECT_NE(text.find(c.outcome == Outcome::Throws ? "Unexpected error." : "broken"),
              std::string::npos)
        << text;
    EXPECT_EQ(error.source, "TessaryXml.TessaryXml");
    EXPECT_EQ(error.guid, IID_ITessaryXml);
    // Rows for a failure under a Keep kind carry no exact description. For them it is enough that
    // the text mentions "broken".
    if (c.description) {
      EXPECT_EQ(error.description, c.description);
    } else {
      EXPECT_NE(error.description.find("broken"), std::string::npos) << error.description;
    }
  }
}

// A member's own answer to an exception replaces the frame's default text.
TEST(MemberFrame, AnExceptionTakesTheMembersOwnTextAndNeverEscapes) {
  // The exception here is bad_alloc, where the table above throws runtime_error. Both end as
  // E_FAIL, and the second argument of run takes the place of "Unexpected error." under the same
  // "(member)" heading.
  Logger log;
  RichErrorInfo errors;
  clearError();
  MemberFrame frame(log, errors, FrameKind::Logged, "LoadXml");
  const HRESULT hr =
      frame.run([]() -> HRESULT { throw std::bad_alloc(); }, "Unexpected error in LoadXml");
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(takeError().description, "(LoadXml)\nUnexpected error in LoadXml");
}

} // namespace
} // namespace tessaryxml
