/*
 * Starts cupsd as a child process inside a temporary folder and drives it by two routes:
 * command-line tools for changing queues, libcups calls for listing queues and jobs. The
 * constructor writes the configuration, points the environment at the socket, forks and polls
 * until a connection succeeds; a failure on the way leaves its text in error_. Job ids only grow,
 * so reset moves firstJob_ past the existing jobs instead of deleting them, and
 * waitForJobDocuments skips those below it.
 */
#include "platform/print/testing/private_scheduler.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace print::testing {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartDeadline = std::chrono::seconds(20);
constexpr auto kJobDeadline = std::chrono::seconds(20);
constexpr auto kPoll = std::chrono::milliseconds(50);

bool writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

http_t* connectTo(const std::string& socket) {
  return httpConnect2(socket.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                      1, 1000, nullptr);
}

} // namespace

PrivateScheduler& PrivateScheduler::shared() {
  // The object lives on the heap and is not deleted, so its destructor does not run at exit; the
  // atexit handler calls stop instead. By then the static is initialised, and shared() returns the
  // same object.
  static PrivateScheduler* scheduler = [] {
    auto* s = new PrivateScheduler();
    std::atexit([] { shared().stop(); });
    return s;
  }();
  return *scheduler;
}

PrivateScheduler::PrivateScheduler() {
  char pattern[] = "/tmp/hw-cups-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern has to be a writable array.
  if (!mkdtemp(pattern)) {
    error_ = "no temporary folder";
    return;
  }
  folder_ = pattern;
  // mkdtemp creates the folder for its owner alone; 0755 lets processes under another user id
  // enter it.
  chmod(folder_.c_str(), 0755);
  const fs::path root = fs::path(folder_) / "root";
  const fs::path spool = fs::path(folder_) / "spool";
  const std::string socket = folder_ + "/cups.sock";
  for (const char* sub : {"root", "spool", "spool/tmp", "cache", "state", "out", "home", "log"})
    fs::create_directories(fs::path(folder_) / sub);
  const bool written =
      writeText(root / "cupsd.conf", "Listen " + socket +
                                         "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                         "DefaultAuthType None\nPreserveJobFiles Yes\n"
                                         "PreserveJobHistory Yes\nMaxJobs 0\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n"
                                         "</Location>\n<Policy default>\n  <Limit All>\n"
                                         "    Order allow,deny\n    Allow all\n  </Limit>\n"
                                         "</Policy>\n") &&
      writeText(root / "cups-files.conf",
                "ServerRoot " + root.string() + "\nRequestRoot " + spool.string() + "\nCacheDir " +
                    folder_ + "/cache\nStateDir " + folder_ + "/state\nTempDir " + spool.string() +
                    "/tmp\nErrorLog " + folder_ + "/log/error_log\nAccessLog " + folder_ +
                    "/log/access_log\nPageLog " + folder_ + "/log/page_log\nFileDevice Yes\n") &&
      writeText(root / "client.conf", "ServerName " + socket + "\n");
  if (!written) {
    error_ = "cannot write the scheduler's configuration";
    return;
  }
  // Set before the fork and before any tool is spawned, so that cupsd, lpadmin and cupsdisable
  // inherit these values.
  setenv("CUPS_SERVER", socket.c_str(), 1);
  setenv("CUPS_SERVERROOT", root.c_str(), 1);
  setenv("HOME", (folder_ + "/home").c_str(), 1);
  cupsSetServer(socket.c_str());

  const std::string conf = (root / "cupsd.conf").string();
  const std::string files = (root / "cups-files.conf").string();
  // The scheduler writes nowhere of ours and ends with this process, however
  // that ends.
  const pid_t pid = fork();
  if (pid < 0) {
    error_ = "cannot start cupsd";
    return;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
      dup2(null, fd);
    // With -f cupsd stays in the foreground, so the forked pid remains the scheduler's own and
    // stop can signal and reap it.
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the atexit handlers and stream buffers copied
    // from the parent, which then sees the child as ended.
    _exit(127);
  }
  pid_ = pid;
  const auto deadline = Clock::now() + kStartDeadline;
  while (Clock::now() < deadline) {
    int status = 0;
    // An ended child is noticed before the next connection attempt, so a bad start reports the log
    // without using up the deadline. Clearing pid_ keeps stop from signalling a process already
    // reaped.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      std::ifstream log(folder_ + "/log/error_log");
      error_ = "cupsd ended at start: " +
               std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
      return;
    }
    if (http_t* http = connectTo(socket)) {
      httpClose(http);
      return;
    }
    std::this_thread::sleep_for(kPoll);
  }
  error_ = "cupsd did not answer within the deadline";
}

PrivateScheduler::~PrivateScheduler() {
  stop();
}

// Ends the child before removing the folder, since cupsd writes its logs and spool there. SIGTERM
// gets ten seconds, then SIGKILL and a blocking wait follow. Clearing pid_ and folder_ makes a
// second call do nothing.
void PrivateScheduler::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(kPoll);
    }
    pid_ = 0;
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    folder_.clear();
  }
}

// Runs a tool found on PATH and waits for it; only a normal exit with code 0 counts as success.
// The argv pointers refer to the strings in args, which must not be empty because argv[0] names
// the program.
bool PrivateScheduler::run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PrivateScheduler::reset() {
  for (int i = 0; i < 3; ++i) {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // An instance is a saved set of options for a queue, not a queue of its own, so only plain
    // names go to lpadmin. The list is fetched again afterwards, for at most three rounds, until
    // it is empty.
    for (int k = 0; k < n; ++k)
      if (!dests[k].instance) run({"lpadmin", "-x", dests[k].name});
    cupsFreeDests(n, dests);
    if (n == 0) break;
  }
  std::error_code ignored;
  fs::remove(fs::path(folder_) / "root" / "lpoptions", ignored);
  fs::remove_all(fs::path(folder_) / "home" / ".cups", ignored);
  const std::vector<int> ids = jobIds();
  // With jobs 3, 4 and 5 on record, counting restarts at 6. With none listed the old value stays.
  firstJob_ = ids.empty() ? firstJob_ : *std::max_element(ids.begin(), ids.end()) + 1;
}

bool PrivateScheduler::addQueue(const std::string& name, bool makeDefault,
                                const std::string& description, const std::string& location,
                                const std::vector<std::string>& options) {
  const std::string out = "file://" + folder_ + "/out/" + name + ".pdf";
  // -E has to follow -p, where it enables the queue and makes it accept jobs; ahead of it lpadmin
  // would take it as a request for encryption.
  std::vector<std::string> args = {"lpadmin", "-p", name, "-E", "-v", out, "-P", HW_TEST_PPD};
  if (!description.empty()) args.insert(args.end(), {"-D", description});
  if (!location.empty()) args.insert(args.end(), {"-L", location});
  for (const std::string& option : options)
    args.insert(args.end(), {"-o", option});
  if (!run(args)) return false;
  return !makeDefault || run({"lpadmin", "-d", name});
}

bool PrivateScheduler::removeQueue(const std::string& name) {
  return run({"lpadmin", "-x", name});
}

bool PrivateScheduler::pauseQueue(const std::string& name) {
  return run({"cupsdisable", name});
}

std::vector<int> PrivateScheduler::jobIds() {
  std::vector<int> ids;
  cups_job_t* jobs = nullptr;
  // Asks for jobs of every queue, user and state, finished ones included. A failed query gives a
  // negative count, so the result is empty.
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < n; ++i)
    ids.push_back(jobs[i].id);
  cupsFreeJobs(n, jobs);
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<std::string> PrivateScheduler::waitForJobDocuments(size_t count) {
  const auto deadline = Clock::now() + kJobDeadline;
  while (true) {
    std::vector<std::string> documents;
    for (int id : jobIds()) {
      if (id < firstJob_) continue;
      char name[32];
      // The spool file of a job's first document: job 7 gives d00007-001.
      std::snprintf(name, sizeof name, "d%05d-001", id);
      const fs::path path = fs::path(folder_) / "spool" / name;
      if (fs::exists(path)) documents.push_back(path.string());
    }
    // A count of 0 returns after one look. At the deadline the documents found so far are
    // returned, so callers compare the size.
    if (documents.size() >= count || Clock::now() > deadline) return documents;
    std::this_thread::sleep_for(kPoll);
  }
}

std::map<std::string, std::string> PrivateScheduler::jobAttributes(int id) {
  std::map<std::string, std::string> values;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  // cupsDoRequest frees the request. If it returns null, the loop finds no attribute and the map
  // stays empty.
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    // Separators between attribute groups have no name.
    if (!ippGetName(a)) continue;
    char text[1024];
    ippAttributeString(a, text, sizeof text);
    values[ippGetName(a)] = text;
  }
  ippDelete(response);
  return values;
}

} // namespace print::testing
