/*
 * Lists CUPS print queues, reads what a queue can do, saves a user's defaults and submits jobs.
 * Each public function opens its own scheduler connection and closes it on return, so nothing is
 * kept between calls. Those that need a queue's options fetch the destination list over that
 * connection and copy what they need out of it before it is freed. A scheduler that cannot be
 * reached shows as an empty list, an empty optional, false or job 0, depending on the function.
 */
#include "platform/print/cups_queues.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/print/paper_tables.h"

namespace print::detail {

namespace {

constexpr int kConnectMilliseconds = 5000;

// unique_ptr does not call its deleter on null, so a failed connection needs no special care.
struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

Connection connectScheduler() {
  // Server, port and encryption come from the user's CUPS settings, so a remote scheduler works
  // too. The result is null when no connection comes up in time.
  return Connection(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 kConnectMilliseconds, nullptr));
}

// The queue list with the user's options applied; freed with the object.
class DestList {
public:
  // The count and the array belong together: cupsFreeDests needs both, and it frees the options of
  // each entry as well. A copy of this object would free them twice, hence the deleted copy
  // operations.
  explicit DestList(http_t* http) { count_ = cupsGetDests2(http, &dests_); }
  ~DestList() { cupsFreeDests(count_, dests_); }
  DestList(const DestList&) = delete;
  DestList& operator=(const DestList&) = delete;
  int count() const { return count_; }
  cups_dest_t* dests() const { return dests_; }
  // Finds the queue itself and not a named instance of it. The pointer leads into this list and is
  // good only while the list lives.
  cups_dest_t* find(const std::string& name) const {
    return cupsGetDest(name.c_str(), nullptr, count_, dests_);
  }

private:
  int count_ = 0;
  cups_dest_t* dests_ = nullptr;
};

std::string option(const cups_dest_t& dest, const char* name) {
  const char* v = cupsGetOption(name, dest.num_options, dest.options);
  // A missing option and an empty one both come out as an empty string, which callers here treat
  // as not set.
  return v ? v : std::string();
}

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty pieces are dropped: "a,,b" gives "a" and "b". With a trailing comma, as in "a,", start
  // equals the size in the last round, which adds nothing and ends the loop.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    if (end > start) parts.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

Queue queueOf(const cups_dest_t& dest) {
  Queue q;
  q.name = dest.name;
  q.deviceUri = option(dest, "device-uri");
  q.info = option(dest, "printer-info");
  q.location = option(dest, "printer-location");
  q.makeAndModel = option(dest, "printer-make-and-model");
  const std::string state = option(dest, "printer-state");
  // A queue that reports no state counts as 3, which is idle in IPP.
  q.state = state.empty() ? 3 : std::atoi(state.c_str());
  q.reasons = splitList(option(dest, "printer-state-reasons"));
  q.isDefault = dest.is_default != 0;
  return q;
}

// The fallback applies only when the option is missing; a value other than these three lower-case
// words is false.
bool userBool(const cups_dest_t& dest, const char* name, bool otherwise) {
  const std::string v = option(dest, name);
  if (v.empty()) return otherwise;
  return v == "true" || v == "yes" || v == "on";
}

// The queue's own default of a keyword attribute ("media" reads
// "media-default"); empty when it has none.
std::string stringDefault(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, const char* name) {
  if (ipp_attribute_t* a = cupsFindDestDefault(http, dest, info, name))
    if (const char* s = ippGetString(a, 0, nullptr)) return s;
  return {};
}

// The queue's own names of its paper sizes, as its printer description gives them ("US Letter",
// "A4", "Envelope DL"), by PWG media name, the borderless sizes apart (the name with
// kBorderless behind it); empty for a queue without a description.
constexpr const char* kBorderless = "#borderless";

// The printer description is the one place a queue keeps the names its maker gave its paper
// sizes: CUPS marks its whole interface as old, but the names have no other home.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::map<std::string, std::string> ownPaperNames(http_t* http, const char* queue) {
  std::map<std::string, std::string> names;
  char path[1024] = "";
  time_t changed = 0;
  // CUPS writes the description to a temporary file and puts its name in path. Removing that file
  // is up to this function.
  if (cupsGetPPD3(http, queue, &changed, path, sizeof path) != HTTP_STATUS_OK) return names;
  ppd_file_t* ppd = ppdOpenFile(path);
  // ppdOpenFile has read everything by the time it returns, so the file can go now, whether or not
  // it could be parsed.
  unlink(path);
  if (!ppd) return names;
  ppd_option_t* pageSize = ppdFindOption(ppd, "PageSize");
  for (int i = 0; pageSize && i < ppd->num_sizes; ++i) {
    const ppd_size_t& size = ppd->sizes[i];
    // The size's name is tried first and its dimensions second. PWG units are hundredths of a
    // millimetre: a width of 612 points becomes 21590.
    pwg_media_t* pwg = pwgMediaForPPD(size.name);
    if (!pwg) pwg = pwgMediaForSize(PWG_FROM_POINTS(size.width), PWG_FROM_POINTS(size.length));
    const ppd_choice_t* choice = ppdFindChoice(pageSize, size.name);
    if (!pwg || !choice || !choice->text[0]) continue;
    // These four are the edges of the printable area measured from the lower left corner, not
    // margins. A borderless 612 by 792 sheet therefore has right 612 and top 792.
    const bool borderless =
        size.left == 0 && size.bottom == 0 && size.right == size.width && size.top == size.length;
    // emplace keeps the first name when two sizes lead to the same key. The text is copied, as the
    // choice is freed with the description below.
    names.emplace(std::string(pwg->pwg) + (borderless ? kBorderless : ""), choice->text);
  }
  ppdClose(ppd);
  return names;
}
#pragma GCC diagnostic pop

// The listed paper whose size the collection's "media-size" gives.
const Media* mediaOfCollection(const Capabilities& caps, ipp_t* collection) {
  // Stands in for a media name when the queue's default gives only dimensions. Both have to match
  // exactly, and a sheet given sideways is not found. The result points into caps.media.
  ipp_attribute_t* sizeAttr =
      collection ? ippFindAttribute(collection, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
  ipp_t* size = sizeAttr ? ippGetCollection(sizeAttr, 0) : nullptr;
  if (!size) return nullptr;
  ipp_attribute_t* x = ippFindAttribute(size, "x-dimension", IPP_TAG_INTEGER);
  ipp_attribute_t* y = ippFindAttribute(size, "y-dimension", IPP_TAG_INTEGER);
  if (!x || !y) return nullptr;
  for (const Media& m : caps.media)
    if (m.width == ippGetInteger(x, 0) && m.length == ippGetInteger(y, 0)) return &m;
  return nullptr;
}

} // namespace

std::vector<Queue> listQueues() {
  std::vector<Queue> queues;
  Connection http = connectScheduler();
  if (!http) return queues;
  DestList list(http.get());
  for (int i = 0; i < list.count(); ++i) {
    const cups_dest_t& d = list.dests()[i];
    // An instance is a user's saved set of options for the same queue, so listing it would show
    // the printer twice.
    if (d.instance == nullptr) queues.push_back(queueOf(d));
  }
  return queues;
}

std::optional<Queue> findQueue(const std::string& name) {
  Connection http = connectScheduler();
  if (!http) return std::nullopt;
  DestList list(http.get());
  const cups_dest_t* d = list.find(name);
  if (!d) return std::nullopt;
  // queueOf copies each string, so the result outlives the list it was read from.
  return queueOf(*d);
}

std::optional<Capabilities> queueCapabilities(const std::string& name) {
  Connection http = connectScheduler();
  if (!http) return std::nullopt;
  DestList list(http.get());
  cups_dest_t* dest = list.find(name);
  if (!dest) return std::nullopt;
  cups_dinfo_t* info = cupsCopyDestInfo(http.get(), dest);
  if (!info) return std::nullopt;
  Capabilities caps;
  const std::map<std::string, std::string> ownNames = ownPaperNames(http.get(), name.c_str());
  // The four values here are margins, so borderless means all are zero, unlike the edges in the
  // printer description. A borderless size without a name of its own takes the one of the normal
  // size.
  const auto ownName = [&ownNames](const cups_size_t& size) {
    const bool borderless = !size.left && !size.right && !size.top && !size.bottom;
    auto it = borderless ? ownNames.find(std::string(size.media) + kBorderless) : ownNames.end();
    if (it == ownNames.end()) it = ownNames.find(size.media);
    return it == ownNames.end() ? std::string() : it->second;
  };
  const int mediaCount = cupsGetDestMediaCount(http.get(), dest, info, 0);
  for (int i = 0; i < mediaCount; ++i) {
    cups_size_t size;
    // A size that cannot be read is skipped. Positions below are therefore taken from
    // caps.media.size() and not from i, which keeps them without gaps.
    if (!cupsGetDestMediaByIndex(http.get(), dest, info, i, 0, &size)) continue;
    Media m;
    m.pwgName = size.media;
    // The queue's own name, else the size's usual one, else what the scheduler makes of it.
    m.name = ownName(size);
    if (m.name.empty()) {
      const char* local = cupsLocalizeDestMedia(http.get(), dest, info, 0, &size);
      m.name = paperNameOf(m.pwgName, local ? local : "");
    }
    m.id = paperIdOf(m.pwgName, caps.media.size());
    // Two entries can get the same id, such as the normal and the borderless form of one paper.
    // The later one then takes an id from its position: as the eighth entry it gets kFirstUserId +
    // 7.
    for (const Media& earlier : caps.media)
      if (earlier.id == m.id) m.id = static_cast<int16_t>(kFirstUserId + caps.media.size());
    // Hundredths of a millimetre, so A4 is 21000 by 29700. mediaOfCollection compares these with
    // IPP dimensions, which use the same unit.
    m.width = size.width;
    m.length = size.length;
    m.left = size.left;
    m.bottom = size.bottom;
    m.right = size.right;
    m.top = size.top;
    caps.media.push_back(m);
  }
  if (ipp_attribute_t* a = cupsFindDestSupported(http.get(), dest, info, "media-source")) {
    for (int i = 0; i < ippGetCount(a); ++i) {
      const char* keyword = ippGetString(a, i, nullptr);
      if (!keyword) continue;
      caps.sources.push_back({keyword, binNameOf(keyword), binIdOf(keyword, caps.sources.size())});
    }
  }

  QueueDefaults& d = caps.defaults;
  cups_size_t size;
  // The user's own choice first, then the queue's own default (its
  // "media-default", else the media of its "media-col-default"). libcups's
  // cupsGetDestMediaDefault looks at neither and answers US Letter.
  ipp_attribute_t* mediaCol = cupsFindDestDefault(http.get(), dest, info, "media-col");
  ipp_t* defaultCol = mediaCol ? ippGetCollection(mediaCol, 0) : nullptr;
  std::string queueMedia = stringDefault(http.get(), dest, info, "media");
  if (queueMedia.empty() && defaultCol)
    if (ipp_attribute_t* key = ippFindAttribute(defaultCol, "media-key", IPP_TAG_ZERO))
      if (const char* s = ippGetString(key, 0, nullptr)) queueMedia = s;
  const std::string userMedia = option(*dest, "media");
  // The lookup also turns the user's spelling into the name used in caps.media. A name that cannot
  // be looked up falls through to the next choice, and size may be read only after a call that
  // succeeded.
  if (!userMedia.empty() &&
      cupsGetDestMediaByName(http.get(), dest, info, userMedia.c_str(), 0, &size)) {
    d.media = size.media;
  } else if (!queueMedia.empty() &&
             cupsGetDestMediaByName(http.get(), dest, info, queueMedia.c_str(), 0, &size)) {
    d.media = size.media;
  } else if (const Media* m = mediaOfCollection(caps, defaultCol)) {
    d.media = m->pwgName;
  } else if (cupsGetDestMediaDefault(http.get(), dest, info, 0, &size)) {
    d.media = size.media;
  } else if (!caps.media.empty()) {
    d.media = caps.media.front().pwgName;
  }
  // Same order as for the paper: the user's choice, the queue's default, the tray in its default
  // collection, then the first tray listed.
  d.source = option(*dest, "media-source");
  if (d.source.empty()) d.source = stringDefault(http.get(), dest, info, "media-source");
  if (d.source.empty() && defaultCol)
    if (ipp_attribute_t* a = ippFindAttribute(defaultCol, "media-source", IPP_TAG_ZERO))
      if (const char* s = ippGetString(a, 0, nullptr)) d.source = s;
  if (d.source.empty() && !caps.sources.empty()) d.source = caps.sources.front().keyword;

  const std::string orientation = option(*dest, "orientation-requested");
  if (!orientation.empty()) {
    // 4 is landscape and 3 portrait, the same values setUserDefaults writes.
    d.landscape = std::atoi(orientation.c_str()) == 4;
  } else if (ipp_attribute_t* a =
                 cupsFindDestDefault(http.get(), dest, info, "orientation-requested")) {
    d.landscape = ippGetInteger(a, 0) == 4;
  }
  std::string colour = option(*dest, "print-color-mode");
  if (colour.empty())
    if (ipp_attribute_t* a = cupsFindDestDefault(http.get(), dest, info, "print-color-mode"))
      if (const char* s = ippGetString(a, 0, nullptr)) colour = s;
  // Only "monochrome" turns colour off. A queue that says nothing, or a mode such as "auto",
  // counts as colour.
  d.color = colour != "monochrome";
  const std::string resolution = option(*dest, "printer-resolution");
  if (!resolution.empty()) {
    // atoi stops at the first character that is no digit, so "600dpi" and "600x1200dpi" both give
    // 600. The queue's default below likewise keeps the horizontal figure.
    d.resolution = static_cast<int16_t>(std::atoi(resolution.c_str()));
  } else if (ipp_attribute_t* a =
                 cupsFindDestDefault(http.get(), dest, info, "printer-resolution")) {
    ipp_res_t units;
    int y = 0;
    d.resolution = static_cast<int16_t>(ippGetResolution(a, 0, &y, &units));
  }
  const std::string copies = option(*dest, "copies");
  // A missing value means one copy, and max lifts "0" or text without a number to 1 as well.
  d.copies = static_cast<int16_t>(copies.empty() ? 1 : std::max(1, std::atoi(copies.c_str())));
  d.collate = userBool(*dest, "collate", false);
  // mediaCol and defaultCol belong to info and are invalid after this. What caps needs from them
  // has been copied into its own strings.
  cupsFreeDestInfo(info);
  return caps;
}

const Media* findMedia(const Capabilities& caps, const std::string& pwgName) {
  // The normal and the borderless form of a paper can share a name, in which case the first one
  // listed is returned. The pointer is good only while caps.media is unchanged.
  for (const Media& m : caps.media)
    if (m.pwgName == pwgName) return &m;
  return nullptr;
}

bool setUserDefaults(const std::string& name, const QueueDefaults& defaults) {
  Connection http = connectScheduler();
  if (!http) return false;
  DestList list(http.get());
  cups_dest_t* dest = list.find(name);
  if (!dest) return false;
  // An empty value removes the user's setting, so the queue's own default applies again. dest lies
  // inside the list, so the changes are part of what is saved below. Adding an option can move the
  // array, which is why count and pointer are updated together.
  auto set = [dest](const char* key, const std::string& value) {
    if (value.empty())
      dest->num_options = cupsRemoveOption(key, dest->num_options, &dest->options);
    else
      dest->num_options = cupsAddOption(key, value.c_str(), dest->num_options, &dest->options);
  };
  set("media", defaults.media);
  set("media-source", defaults.source);
  set("orientation-requested", defaults.landscape ? "4" : "3");
  set("print-color-mode", defaults.color ? "color" : "monochrome");
  set("printer-resolution",
      defaults.resolution > 0 ? std::to_string(defaults.resolution) + "dpi" : std::string());
  // The saved settings are replaced as a whole, so the complete list goes back; sending this queue
  // alone would drop the options of the others.
  return cupsSetDests2(http.get(), list.count(), list.dests()) == 0;
}

// Returns the job's number, or 0 on failure. error is written only on failure and keeps its old
// content otherwise.
int submitJob(const std::string& name, const std::string& pdfFile, const std::string& title,
              const QueueDefaults& settings, std::string& error) {
  Connection http = connectScheduler();
  if (!http) {
    error = "the print scheduler cannot be reached";
    return 0;
  }
  cups_option_t* options = nullptr;
  int count = 0;
  // The page is drawn in its orientation already; the queue only needs the
  // paper, the tray and the colour mode.
  if (!settings.media.empty())
    count = cupsAddOption("media", settings.media.c_str(), count, &options);
  // A setting left empty is not sent, so the queue uses its own default for it.
  if (!settings.source.empty())
    count = cupsAddOption("media-source", settings.source.c_str(), count, &options);
  count =
      cupsAddOption("print-color-mode", settings.color ? "color" : "monochrome", count, &options);
  const int job =
      cupsPrintFile2(http.get(), name.c_str(), pdfFile.c_str(), title.c_str(), count, options);
  // The options are needed until the print call has returned, and count has to be the one that
  // belongs to this array.
  cupsFreeOptions(count, options);
  // CUPS keeps only the latest error, so the text is copied before another call can replace it.
  if (job == 0) error = cupsLastErrorString() ? cupsLastErrorString() : "the job was refused";
  return job;
}

} // namespace print::detail
