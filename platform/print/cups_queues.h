#pragma once
// Internal: what the spooler functions and the printer objects ask of the
// CUPS scheduler (the one libcups finds: CUPS_SERVER, client.conf or the
// local default). Every call opens its own connection, with a deadline, so a
// scheduler that is not there answers at once as "no printers".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace print::detail {

struct Queue {
  std::string name;
  std::string deviceUri;
  std::string info; // the description the administrator gave
  std::string location;
  std::string makeAndModel;
  int state = 3; // 3 idle, 4 processing, 5 stopped
  std::vector<std::string> reasons;
  bool isDefault = false;
};

struct Media {
  std::string pwgName;
  std::string name; // as the paper list shows it
  int16_t id = 0;
  int32_t width = 0, length = 0;                    // hundredths of a millimetre
  int32_t left = 0, bottom = 0, right = 0, top = 0; // unprintable margins, the same unit
};

struct Source {
  std::string keyword;
  std::string name;
  int16_t id = 0;
};

// A queue's defaults as this user sees them: the server's, overlaid by the
// user's own options.
struct QueueDefaults {
  std::string media;  // PWG name
  std::string source; // media-source keyword, empty when the queue has none
  bool landscape = false;
  bool color = true;
  int16_t resolution = 0; // dots per inch, 0 when unknown
  int16_t copies = 1;
  bool collate = false;
};

struct Capabilities {
  std::vector<Media> media;
  std::vector<Source> sources;
  QueueDefaults defaults;
};

std::vector<Queue> listQueues();
std::optional<Queue> findQueue(const std::string& name);
std::optional<Capabilities> queueCapabilities(const std::string& name);
const Media* findMedia(const Capabilities& caps, const std::string& pwgName);
// Writes the user's options of the queue; false when the scheduler or the
// user's option file refused.
bool setUserDefaults(const std::string& name, const QueueDefaults& defaults);
// Hands a PDF file to the queue as one job; the job id, or 0 with error set.
int submitJob(const std::string& name, const std::string& pdfFile, const std::string& title,
              const QueueDefaults& settings, std::string& error);

} // namespace print::detail
