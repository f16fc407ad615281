#pragma once
// The loopback servers of the HTTP tests (testdata/http_test_servers.py), started for one
// test and stopped after it. Waiting for them polls with a deadline; servers that do not come
// up fail the test with what the script printed.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace inet::testing {

class TestServers {
public:
  TestServers() {
    char pattern[] = "/tmp/inet-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made) folder_ = made;
  }
  TestServers(const TestServers&) = delete;
  TestServers& operator=(const TestServers&) = delete;
  ~TestServers() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
  }

  // Starts the servers and waits for their ports; false (with a test failure) when they do
  // not come up.
  bool start(const char* script) {
    if (folder_.empty()) {
      ADD_FAILURE() << "no folder for the test servers";
      return false;
    }
    const std::string log = folder_ + "/servers.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string python = "python3", path = script, folder = folder_, lifetime = "300";
    char* argv[] = {python.data(), path.data(), folder.data(), lifetime.data(), nullptr};
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = 0;
      ADD_FAILURE() << "python3 could not be started";
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (readPorts()) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(log);
    std::ostringstream printed;
    printed << in.rdbuf();
    ADD_FAILURE() << "the test servers did not come up:\n" << printed.str();
    return false;
  }

  int port(const std::string& name) const {
    const auto found = ports_.find(name);
    return found == ports_.end() ? 0 : found->second;
  }
  // "http://127.0.0.1:<port of name><path>", or https.
  std::string url(const std::string& name, const std::string& path, bool tls = false) const {
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port(name)) +
           path;
  }
  std::string caFile() const { return folder_ + "/ca.pem"; }

private:
  bool readPorts() {
    std::ifstream in(folder_ + "/ports");
    if (!in) return false;
    std::string name;
    int number;
    while (in >> name >> number)
      ports_[name] = number;
    return !ports_.empty();
  }

  std::string folder_;
  pid_t pid_ = 0;
  std::map<std::string, int> ports_;
};

// Keeps the proxy environment variables out of a test, and puts back what was there.
class ProxyEnvironment {
public:
  ProxyEnvironment() {
    for (const char* name : kNames) {
      if (const char* value = std::getenv(name)) saved_[name] = value;
      unsetenv(name);
    }
  }
  ProxyEnvironment(const ProxyEnvironment&) = delete;
  ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;
  ~ProxyEnvironment() {
    for (const char* name : kNames)
      unsetenv(name);
    for (const auto& [name, value] : saved_)
      setenv(name.c_str(), value.c_str(), 1);
  }
  // The proxy that the system's settings name for http URLs.
  void useHttpProxy(const std::string& proxy) { setenv("http_proxy", proxy.c_str(), 1); }

private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  std::map<std::string, std::string> saved_;
};

} // namespace inet::testing
