/*
 * Maps channel numbers to open readers and output streams, and keeps what a stop report needs. An
 * output travels from write through out_ to an OutFile, which several channels may share; by_path_
 * finds the stream already open on a file and a user count decides when it is closed. Inputs are
 * readers held in in_, and the last one fetched is remembered. For a continued run, opens made
 * while outputs are held go to /dev/null until release_outputs switches them to their real files;
 * sizes not yet claimed wait in continued_ for a later open_output.
 */
#include "common/iounit.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/fatal.hpp"

namespace quelm {

namespace {
// Order matters: entry k names the channel in iounit::unit[k], so a change to one table needs the
// same change in the other.
constexpr std::array<std::string_view, 41> input_roles = {
    "file-name table", "parameter file", "grid parameter file", "vegetation raster", "soil file",
    "initial-conditions file", "atmospheric file", "seepage-face file", "Dirichlet file",
    "Neumann file", "DEM raster", "DEM parameter file", "lookup-table file", "reservoir file",
    "reservoir-characteristics file", "lakes raster", "zone raster", "surface-input file",
    "cell-sequence file", "routing raster 1", "routing raster 2", "routing raster 3",
    "routing raster 4", "routing raster 5", "routing raster 6", "routing raster 7",
    "routing raster 8", "routing raster 9", "routing raster 10", "routing raster 11",
    "routing raster 12", "routing raster 13", "routing raster 14", "routing raster 15",
    "nudging file", "node-coordinate input file", "base raster", "transport parameter file",
    "initial-concentration file", "atmospheric-concentration file", "transport Dirichlet file"};
// Entry k names the channel in iounit::unit[k + 42].
constexpr std::array<std::string_view, 37> output_roles = {
    "spare output A", "run listing", "coordinate file", "convergence log", "subsurface balance series",
    "vertical-profile file", "atmospheric-flux series", "boundary-flux series", "surface-flag log",
    "seepage-face log", "nodal-head file", "nodal-velocity file", "nodal-saturation file",
    "spare output B", "element-velocity file", "surface-head file", "surface-saturation-flag file",
    "surface-saturation file", "Dirichlet log", "Neumann log", "seepage-face volume series",
    "Dirichlet volume series", "Neumann volume series", "cumulative-volume series", "DEM log",
    "cell-discharge series", "nodal-ponding file", "diagnostics series", "surface-recharge file",
    "nudging hydrograph series", "nudging soil-moisture series", "water-table series",
    "solute balance series", "solute zone series", "peat file", "cell-detail file", "cell-ponding file"};
}  // namespace

// Searches by value, since channel numbers have gaps. Channel 47 sits at index 34 and gives
// "nudging file"; channel 50 sits at index 42 and gives output_roles[0], "spare output A". A
// number outside the table, such as 98, gives plain "file".
std::string_view role_name(int channel) {
  for (std::size_t k = 0; k < iounit::unit.size(); ++k) {
    if (iounit::unit[k] != channel) continue;
    if (k <= 40) return input_roles[k];
    if (k == 41) return "standard output";
    return output_roles[k - 42];
  }
  return "file";
}

Channels::Channels(std::string workdir) : workdir_(std::move(workdir)) {
  auto con = std::make_shared<OutFile>();
  con->f = stdout;
  // Marks the stream as not ours, so close only flushes it and output_sizes passes over it.
  con->own = false;
  con->key = "<stdout>";
  out_[ch::console] = con;
}

Channels::~Channels() { close_all(); }

std::string Channels::resolve(const std::string& path) const {
  if (path.empty() || path.front() == '/' || workdir_ == ".") return path;
  return workdir_ + "/" + path;
}

void Channels::open_input(int channel, const std::string& path, std::string role) {
  if (role.empty()) role = std::string(role_name(channel));
  const std::string full = resolve(path);
  std::error_code ec;
  const auto st = std::filesystem::status(full, ec);
  if (!std::filesystem::exists(st)) fatal_error("cannot open the " + role + " \"" + full + "\": no such file");
  if (std::filesystem::is_directory(st))
    fatal_error("cannot open the " + role + " \"" + full + "\": it is a directory, not a file");
  // Drops a reader or an output stream the channel still had, so a number is not left open in both
  // directions.
  close(channel);
  in_[channel] = std::make_unique<FreeReader>(full, role);
}

void Channels::open_output(int channel, const std::string& path) {
  // Must come before the by_path_ lookup: when this channel was the file's only user, reopening
  // the same path then starts a new stream instead of joining the old one.
  close(channel);
  const bool null_dev = path == "/dev/null";
  const std::string full = resolve(path);
  std::string key = full;
  if (!null_dev) {
    std::error_code ec;
    auto canon = std::filesystem::weakly_canonical(std::filesystem::absolute(full, ec), ec);
    // The canonical form lets two spellings of one file, such as "a.out" and "./a.out", meet under
    // one key. If it cannot be formed, the path as resolved serves as key.
    if (!ec) key = canon.string();
    auto it = by_path_.find(key);
    if (it != by_path_.end()) {
      if (auto shared = it->second.lock()) {
        // Each sharing channel counts as one user; close gives the count back.
        ++shared->users;
        out_[channel] = shared;
        return;
      }
    }
  }
  const bool held = hold_ && !null_dev;
  const char* mode = "w";
  if (!held && !null_dev) {
    // A file a continued run had open when its checkpoint was written goes
    // on from the size it had then.
    auto c = continued_.find(full);
    // The lookup uses the resolved path, not the canonical key, because output_sizes records paths
    // that way.
    if (c != continued_.end()) {
      std::error_code ec;
      std::filesystem::resize_file(full, static_cast<std::uintmax_t>(c->second), ec);
      if (ec) fatal_error("cannot continue the output \"" + full + "\": " + ec.message());
      // The size is good for one open only; a later open of the same path in this run rewrites the
      // file.
      continued_.erase(c);
      mode = "a";
    }
  }
  std::FILE* f = std::fopen(held ? "/dev/null" : full.c_str(), mode);
  if (!f)
    fatal_error("cannot create the " + std::string(role_name(channel)) + " \"" + full + "\": " + std::strerror(errno));
  auto of = std::make_shared<OutFile>();
  of->f = f;
  of->held = held;
  of->key = key;
  of->path = full;
  of->users = 1;
  out_[channel] = of;
  // The map holds a weak pointer, so ownership stays with the channels in out_. /dev/null is left
  // out, which gives each channel opened on it a stream of its own.
  if (!null_dev) by_path_[key] = of;
}

void Channels::close(int channel) {
  in_.erase(channel);
  auto it = out_.find(channel);
  if (it == out_.end()) return;
  // This copy keeps the OutFile alive after its map entry is erased below.
  std::shared_ptr<OutFile> of = it->second;
  if (!of->own) {  // standard output stays connected
    std::fflush(of->f);
    return;
  }
  out_.erase(it);
  // With two channels on one file, the first close takes users from 2 to 1 and the stream stays
  // open; the second reaches 0 and closes it.
  if (--of->users <= 0 && of->f) {
    std::fclose(of->f);
    of->f = nullptr;
    by_path_.erase(of->key);
  }
}

void Channels::close_all() {
  for (std::size_t k = 0; k < iounit::unit.size(); ++k)
    if (k != 41) close(iounit::unit[k]);
  // Fixed-name files and fort.N files still open.
  while (!in_.empty()) close(in_.begin()->first);
  // Channel numbers are collected first because close erases from out_, which would invalidate the
  // iterator of a loop running over it.
  std::vector<int> rest;
  for (auto& [c, f] : out_)
    if (c != ch::console) rest.push_back(c);
  for (int c : rest) close(c);
  std::fflush(stdout);
}

bool Channels::is_open(int channel) const { return out_.count(channel) || in_.count(channel); }

std::string Channels::output_path(int channel) const {
  auto it = out_.find(channel);
  return it == out_.end() ? std::string() : it->second->path;
}

FreeReader& Channels::in(int channel) {
  auto it = in_.find(channel);
  // Set only for a channel that is found, so a failed fetch leaves reading_position at the reader
  // used before.
  if (it != in_.end()) last_input_ = channel;
  if (it == in_.end())
    fatal_error("the " + std::string(role_name(channel)) + " (channel " + std::to_string(channel) + ") is not open for reading");
  return *it->second;
}

void Channels::write(int channel, std::string_view text) {
  if (channel == ch::console) {
    // Recorded before the quiet test, so the stop report has the text even when the terminal shows
    // none of it, and put_args attaches its values to the right record.
    tail_console_.add(text);
    if (console_quiet_) return;
    if (before_console_) before_console_();
  } else if (channel == ch::listing) {
    tail_listing_.add(text);
  }
  auto it = out_.find(channel);
  if (it == out_.end()) {
    if (in_.count(channel))
      fatal_error("the " + std::string(role_name(channel)) + " (channel " + std::to_string(channel) +
                  ") is open for reading, not for writing");
    // A channel nobody opened writes to fort.N in the working directory.
    open_output(channel, "fort." + std::to_string(channel));
    it = out_.find(channel);
  }
  OutFile& of = *it->second;
  if (of.f) std::fwrite(text.data(), 1, text.size(), of.f);
}

// What was written while held went to /dev/null and is not replayed. With a recorded size of 1200,
// the file is cut to 1200 bytes and the next record starts there.
void Channels::release_outputs(const std::map<std::string, long long>& sizes) {
  hold_ = false;
  continued_ = sizes;
  for (auto& [c, of] : out_) {
    if (!of->held) continue;
    // Clearing the flag also makes the loop skip this stream when it meets it again under another
    // channel that shares it.
    of->held = false;
    if (of->f) std::fclose(of->f);
    of->f = nullptr;
    const char* mode = "w";
    auto it = continued_.find(of->path);
    if (it != continued_.end()) {
      std::error_code ec;
      std::filesystem::resize_file(of->path, static_cast<std::uintmax_t>(it->second), ec);
      if (ec) fatal_error("cannot continue the output \"" + of->path + "\": " + ec.message());
      continued_.erase(it);
      // Append mode keeps the bytes just preserved; "w" would empty the file.
      mode = "a";
    }
    of->f = std::fopen(of->path.c_str(), mode);
    if (!of->f) fatal_error("cannot open the output \"" + of->path + "\": " + std::strerror(errno));
  }
}

std::map<std::string, long long> Channels::output_sizes() {
  std::map<std::string, long long> sizes;
  for (auto& [c, of] : out_) {
    if (!of->own || !of->f || of->held || of->key.empty() || of->path == "/dev/null") continue;
    // Buffered text must reach the file first, or the size would miss the latest records.
    std::fflush(of->f);
    std::error_code ec;
    const auto n = std::filesystem::file_size(of->path, ec);
    if (!ec) sizes[of->path] = static_cast<long long>(n);
  }
  return sizes;
}

std::vector<int> Channels::open_inputs() const {
  std::vector<int> c;
  for (auto& [k, r] : in_) c.push_back(k);
  return c;
}

void Channels::set_console(bool quiet, std::function<void()> before_console) {
  console_quiet_ = quiet;
  before_console_ = std::move(before_console);
}

// A ring of record_memory entries: next_ is the slot to write, and once the ring is full that slot
// holds the oldest record. Old values are cleared so they cannot appear beside new text.
void Channels::Tail::add(std::string_view text) {
  Record& r = r_[next_];
  r.text.assign(text);
  r.values.clear();
  next_ = (next_ + 1) % record_memory;
  if (count_ < record_memory) ++count_;
}

void Channels::Tail::set_values(const FArgs& args) {
  if (count_ == 0 || args.values().empty()) return;
  // The newest record lies one slot before next_; adding record_memory avoids going below zero, so
  // with next_ at 0 and 16 slots this gives slot 15. The matching add must therefore have run just
  // before.
  std::string& v = r_[(next_ + record_memory - 1) % record_memory].values;
  v.clear();
  list_record(v, args.values());
}

std::vector<Channels::Record> Channels::Tail::records() const {
  std::vector<Record> t;
  // Starts at the oldest record. With 16 slots, next_ = 2 and count_ = 2 begin at slot 0; a full
  // ring with next_ = 3 begins at slot 3.
  for (std::size_t k = 0; k < count_; ++k) t.push_back(r_[(next_ + record_memory - count_ + k) % record_memory]);
  return t;
}

std::string Channels::reading_position() const {
  auto it = in_.find(last_input_);
  // The last input may have been closed since it was fetched, hence the fresh lookup; the
  // file-name table is not reported as a position.
  if (it == in_.end() || last_input_ == ch::fnames) return {};
  const FreeReader& rd = *it->second;
  return "the " + rd.role() + " \"" + rd.path() + "\", line " + std::to_string(rd.line_number());
}

void Channels::flush_all() {
  for (auto& [c, f] : out_)
    if (f->f) std::fflush(f->f);
}

}  // namespace quelm
