#pragma once
// A CUPS scheduler of the test's own: cupsd in the foreground with its own
// ServerRoot, spool and socket in a new temporary folder, queues that write
// to files there and keep every job's document in the spool. Starting it
// points this process's libcups at it (CUPS_SERVER, CUPS_SERVERROOT, and HOME
// for the user's options), so it must come before any other printing call.
// Waiting for it polls with a deadline. libcups reads those variables once
// per process, so a process has one scheduler: shared() starts it on first
// use and it stops when the process ends; reset() gives a test a clean one.

#include <map>
#include <string>
#include <vector>

namespace print::testing {

class PrivateScheduler {
public:
  static PrivateScheduler& shared();
  ~PrivateScheduler();
  PrivateScheduler(const PrivateScheduler&) = delete;
  PrivateScheduler& operator=(const PrivateScheduler&) = delete;

  // Empty when the scheduler runs; otherwise what went wrong.
  const std::string& error() const { return error_; }
  const std::string& folder() const { return folder_; }

  // No queues, no options of the user's, and only the jobs handed in from now
  // on are counted.
  void reset();

  // A queue on the test printer description (HW_TEST_PPD): US Letter, A4 and
  // US Legal, the trays "Upper Tray" and "Manual Feed". Each option
  // ("PageSize=A4", "orientation-requested-default=4") is one of the queue's
  // own defaults, as its administrator sets them.
  bool addQueue(const std::string& name, bool makeDefault, const std::string& description = {},
                const std::string& location = {}, const std::vector<std::string>& options = {});
  bool removeQueue(const std::string& name);
  bool pauseQueue(const std::string& name);

  // The documents of the jobs handed in since reset, oldest first, once count of
  // them are there (empty when they do not come within seconds).
  std::vector<std::string> waitForJobDocuments(size_t count);
  // Attributes of job id as text ("media", "media-source" ...).
  std::map<std::string, std::string> jobAttributes(int id);
  std::vector<int> jobIds();

private:
  PrivateScheduler();
  void stop();
  bool run(const std::vector<std::string>& args);
  std::string error_;
  std::string folder_;
  int pid_ = 0;
  int firstJob_ = 1;
};

} // namespace print::testing
