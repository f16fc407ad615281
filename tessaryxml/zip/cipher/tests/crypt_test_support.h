#pragma once

// Shared by the cipher and digest tests: vector files, hex, buffers as strings, and openssl
// run on files in a test's own folder.

#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/log/tests/log_test_support.h"

namespace tessaryxml::testing {

// One record of a vector file: "Name = value" lines up to a blank line, under the
// "[Section]" line before them. Lines starting with "#" are comments.
struct VectorRecord {
  std::string section;
  std::map<std::string, std::string> fields;
  int line = 0;

  const std::string& at(const std::string& name) const {
    static const std::string none;
    const auto it = fields.find(name);
    return it == fields.end() ? none : it->second;
  }
  bool has(const std::string& name) const { return fields.count(name) > 0; }
};

inline std::vector<VectorRecord> readVectorFile(const std::string& path) {
  std::vector<VectorRecord> records;
  std::ifstream in(path);
  std::string section, line;
  VectorRecord current;
  int number = 0;
  auto flush = [&] {
    if (!current.fields.empty()) records.push_back(current);
    current = VectorRecord();
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    if (line.empty()) {
      flush();
      continue;
    }
    if (line[0] == '[') {
      flush();
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      ADD_FAILURE() << path << ":" << number << ": not a Name = value line";
      continue;
    }
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(' '));
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    };
    if (current.fields.empty()) current.line = number;
    current.section = section;
    // A value may be empty ("Text ="): only the one space after "=" is dropped.
    std::string value = line.substr(eq + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    current.fields[trim(line.substr(0, eq))] = value;
  }
  flush();
  return records;
}

inline std::string hexToBytes(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string bytesToHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

inline std::string bytesOf(const DataBuffer& b) {
  return b.getSize() ? std::string(reinterpret_cast<const char*>(b.data()), b.getSize())
                     : std::string();
}

inline std::unique_ptr<DataBuffer> bufferOf(const std::string& bytes) {
  auto b = std::make_unique<DataBuffer>();
  b->setData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return b;
}

inline const unsigned char* u8(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

inline std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out)
    c = static_cast<char>(gen() & 0xFF);
  return out;
}

// The log as text, with whether an error was logged.
inline std::string logText(LogBase& log) {
  StringBuffer all;
  log.getTextLog(all);
  return (log.hadError() ? "error logged\n" : "") + text(all);
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// openssl with the arguments, reading `input` and answering what it wrote to its output file.
inline std::string openssl(const TempDir& dir, const std::string& args, const std::string& input) {
  writeFile(dir.file("openssl-in"), input);
  std::string messages;
  const int status = runCommand("openssl " + args + " -out '" + dir.file("openssl-out") + "' < '" +
                                    dir.file("openssl-in") + "'",
                                &messages);
  EXPECT_EQ(status, 0) << "openssl " << args << ": " << messages;
  return readFile(dir.file("openssl-out"));
}

} // namespace tessaryxml::testing
