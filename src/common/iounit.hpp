// File channels.  Every file of a run is reached through its channel number
// (the channel table below); writing to a channel nobody opened creates the
// file fort.N in the working directory, as the runs expect for channels 98,
// 99, 666, 777 and 900 + k.  Two channels whose paths name the same output
// file share one stream, so their records interleave in order.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/format.hpp"
#include "common/freeread.hpp"

namespace quelm {

// The channel table: entry 0 the file-name table, 1..40 the inputs,
// 41 standard output, 42..78 the outputs.
struct iounit {
  static constexpr std::array<int, 79> unit = {
      1,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23, 24, 25, 26, 27, 28, 29, 31,
      32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 47, 48, 49, 85, 86, 87,
      88, 6,  50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67,
      68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 89, 90};
  static constexpr int NINPUT = 40;
  static constexpr int NOUTPUT = 37;
};

// Channels by role.
namespace ch {
inline constexpr int fnames = 1;
inline constexpr int console = 6;
// inputs
inline constexpr int parameter = 10, grid = 11, vegetation_raster = 12, soil = 13, initial = 14,
                     atmospheric = 15, seepage = 16, dirichlet = 17, neumann = 18, dem_raster = 19,
                     dem_parameter = 20, lookup = 23, reservoir = 24, reservoir_char = 25,
                     lakes_raster = 26, zone_raster = 27, surface_input = 28, cell_sequence = 29,
                     routing_raster_first = 31, nudging = 47, node_coordinates = 48, base_raster = 49,
                     transport_parameter = 85, initial_concentration = 86,
                     atmospheric_concentration = 87, transport_dirichlet = 88;
// outputs
inline constexpr int spare_a = 50, listing = 51, coordinates = 52, convergence = 53, balance = 54,
                     profile = 55, atm_flux = 56, bnd_flux = 57, surface_flag = 58, seepage_log = 59,
                     nodal_head = 60, nodal_velocity = 61, nodal_saturation = 62, spare_b = 63,
                     element_velocity = 64, surface_head = 65, surface_satflag = 66,
                     surface_saturation = 67, dirichlet_log = 68, neumann_log = 69, seepage_volume = 70,
                     dirichlet_volume = 71, neumann_volume = 72, cumulative_volume = 73, dem_log = 74,
                     cell_discharge = 75, nodal_ponding = 76, diagnostics = 77, recharge = 78,
                     nudging_hydrograph = 79, nudging_moisture = 80, water_table = 81,
                     solute_balance = 82, solute_zone = 83, peat = 84, cell_detail = 89,
                     cell_ponding = 90;
// fixed-name files
inline constexpr int grid2d_exp = 98, grid3d = 99, cell_txt = 400, face_txt = 500, fort666 = 666,
                     fort777 = 777;
}  // namespace ch

// Role name of a table channel, for messages ("parameter file", "run listing").
std::string_view role_name(int channel);

class Channels {
 public:
  // Relative paths (the table, fixed names, fort.N) are taken from workdir.
  explicit Channels(std::string workdir = ".");
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  const std::string& workdir() const { return workdir_; }
  std::string resolve(const std::string& path) const;

  // An existing file opened for reading; a missing one (or a directory) is a
  // fatal error naming it.  The role names the file in the reader's messages
  // (the channel's role by default).
  void open_input(int channel, const std::string& path, std::string role = {});
  // A file created or rewritten for writing ("/dev/null" discards).  A path
  // already open for writing on another channel is shared: both channels
  // write to one stream, in the order of the writes.
  void open_output(int channel, const std::string& path);
  // Closes one channel (standard output is only flushed); nothing when not open.
  void close(int channel);
  // closio: every channel closed, table order (entries 0..40, 42..78), then
  // any other channel still open, standard output last.
  void close_all();
  bool is_open(int channel) const;
  // The path an output channel was opened with (prefix and name as the
  // table gave them, taken from the working directory); empty when the
  // channel is not open for writing.
  std::string output_path(int channel) const;

  // The reader of an input channel; fatal when the channel is not an open input.
  FreeReader& in(int channel);

  // Whole lines of text (each ending in '\n').  A channel nobody opened
  // writes to fort.N in the working directory; writing to an input channel
  // is a fatal error.
  void write(int channel, std::string_view text);
  // One formatted record.
  template <class... A>
  void put(int channel, const Format& f, const A&... args) {
    args_.clear();
    (args_.add(args), ...);
    put_args(channel, f, args_);
  }
  void put_args(int channel, const Format& f, const FArgs& args) {
    buf_.clear();
    f.write(buf_, args.values());
    write(channel, buf_);
    if (channel == ch::listing)
      tail_listing_.set_values(args);
    else if (channel == ch::console)
      tail_console_.set_values(args);
  }
  // One record written without a format.
  template <class... A>
  void list(int channel, const A&... args) {
    args_.clear();
    (args_.add(args), ...);
    buf_.clear();
    list_record(buf_, args_.values());
    write(channel, buf_);
  }
  void flush_all();

  // Standard output: with quiet set nothing written to it appears; before
  // text does appear, before_console (when set) runs, so a progress line on
  // the same terminal can step aside.
  void set_console(bool quiet, std::function<void()> before_console = {});

  // The last records written to the run listing and to standard output,
  // oldest first (at most record_memory of each), for the report of a stop:
  // the message a routine wrote before stopping is the last of them.  A
  // formatted record keeps its values in full as well, written without a
  // format, for the fields too narrow for them.
  struct Record {
    std::string text;
    std::string values;  // empty for text written without values
  };
  static constexpr std::size_t record_memory = 16;
  std::vector<Record> listing_tail() const { return tail_listing_.records(); }
  std::vector<Record> console_tail() const { return tail_console_.records(); }
  // The input channel whose reader was fetched last (0 before any): the
  // file being read when a routine stopped.
  int last_input() const { return last_input_; }
  // "the <role> "<path>", line <n>" of that reader; empty when there is none.
  std::string reading_position() const;

  // Held outputs (a run continued from a checkpoint): while held, every
  // output opened writes to /dev/null, the file itself is not touched.
  // Releasing cuts each file back to the size it had when the checkpoint
  // was written (sizes by path as opened) and appends to it from there; a
  // file the checkpoint does not list is created or rewritten.
  void hold_outputs() { hold_ = true; }
  bool outputs_held() const { return hold_; }
  void release_outputs(const std::map<std::string, long long>& sizes);
  // The path and size of every output file open now (flushed first).
  std::map<std::string, long long> output_sizes();
  // The input channels open now.
  std::vector<int> open_inputs() const;

 private:
  struct OutFile {
    std::FILE* f = nullptr;
    bool held = false;
    bool own = true;
    std::string key;
    std::string path;  // as opened, for messages
    int users = 0;
  };
  std::string workdir_;
  std::map<int, std::shared_ptr<OutFile>> out_;
  std::map<int, std::unique_ptr<FreeReader>> in_;
  std::map<std::string, std::weak_ptr<OutFile>> by_path_;
  std::string buf_;
  FArgs args_;
  class Tail {
   public:
    void add(std::string_view text);
    void set_values(const FArgs& args);
    std::vector<Record> records() const;

   private:
    std::array<Record, record_memory> r_;
    std::size_t next_ = 0, count_ = 0;
  };
  bool console_quiet_ = false;
  std::function<void()> before_console_;
  Tail tail_listing_, tail_console_;
  int last_input_ = 0;
  bool hold_ = false;
  std::map<std::string, long long> continued_;  // outputs of a continued run not reopened yet
};

}  // namespace quelm
