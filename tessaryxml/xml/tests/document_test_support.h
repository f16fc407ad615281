/*
 * Helpers for tests on document trees: parse turns text into an owned tree, write and str turn
 * results into strings to compare, and RecordingLog collects the reader's messages. A Tree deletes
 * the whole tree its node belongs to, so a test that detaches or attaches nodes must keep one
 * handle for each remaining root.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tessaryxml/base/log_base.h"
#include "tessaryxml/xml/parse_engine.h"
#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml::testing {

// Deletes the whole tree of a node when it goes out of scope.
struct TreeDeleter {
  void operator()(TreeNode* node) const {
    if (node) node->deleteTree();
  }
};
using Tree = std::unique_ptr<TreeNode, TreeDeleter>;

// A log that keeps what the reader reported, one line per call.
class RecordingLog : public LogBase {
public:
  std::vector<std::string> lines;

  void getXmlLog(StringBuffer&) override {}
  void getHtmlLog(StringBuffer&) override {}
  void getTextLog(StringBuffer&) override {}
  bool logError(const char* text) override { return add("error: " + std::string(text)); }
  bool logInfo(const char* text) override { return add("info: " + std::string(text)); }
  // Debug, XML and integer data calls are accepted but not kept, so lines holds only errors, infos
  // and text data.
  bool logDebug(const char*) override { return true; }
  bool logXml(const char*) override { return true; }
  bool clearLog() override { return true; }
  bool enterContext(const char*, bool) override { return true; }
  bool leaveContext() override { return true; }
  bool logData(const char* key, const char* value) override {
    return add("data: " + std::string(key) + "=" + value);
  }
  bool logDataInt(const char*, int32_t) override { return true; }
  bool clearEntries() override { return true; }
  bool getErrorText(StringBuffer&) override { return true; }
  bool saveXmlLog(bool, const char*) override { return true; }
  bool hadError() override { return !lines.empty(); }

private:
  bool add(std::string line) {
    lines.push_back(std::move(line));
    return true;
  }
};

inline Tree parse(const std::string& text, LogBase* log = nullptr,
                  ProgressMonitor* progress = nullptr) {
  // The engine may end with this function because the tree keeps the region that holds the text.
  ParseEngine engine(text.data(), text.size());
  TreeNode* root = nullptr;
  parseXmlText(engine, log, progress, &root);
  // Text without an element gives an empty handle, which the caller has to test before using it.
  return Tree(root);
}

inline std::string write(const TreeNode* node) {
  StringBuffer out;
  node->serialize(out);
  return std::string(out.getString(), static_cast<size_t>(out.getSize()));
}

inline std::string str(std::string_view v) {
  return std::string(v);
}

} // namespace tessaryxml::testing
