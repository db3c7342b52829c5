#include "driver/openio.hpp"

#include <array>
#include <filesystem>

#include "common/fatal.hpp"

namespace quelm {

namespace {

constexpr const char* table_name = "quelm.fnames";
constexpr std::size_t name_length = 150;  // a full name longer than this is cut

int table_channel(int line) { return iounit::unit[static_cast<std::size_t>(line <= iounit::NINPUT ? line : line + 1)]; }

std::string cut(std::string s) {
  if (s.size() > name_length) s.resize(name_length);
  return s;
}

// Trailing blanks of a quoted name are not part of the file name.
std::string trimmed(std::string s) {
  const std::size_t last = s.find_last_not_of(' ');
  s.resize(last == std::string::npos ? 0 : last + 1);
  return s;
}

// The sub-directories "output" and "vtk" of the working directory, which
// the mesh export and the VTK snapshots write into, are made when missing, so
// that a first run in a fresh directory (or a checkout, which keeps no empty
// folders) does not fail on its first snapshot.  A file of either name in
// the way is a fatal error.
void make_output_folders(Channels& io) {
  for (const char* sub : {"output", "vtk"}) {
    const std::string path = io.resolve(sub);
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(st)) continue;
    if (std::filesystem::exists(st))
      fatal_error("cannot create the directory \"" + path + "\" for the outputs of the run: a file of that name is in the way");
    std::filesystem::create_directory(path, ec);
    if (ec || !std::filesystem::is_directory(std::filesystem::status(path, ec)))
      fatal_error("cannot create the directory \"" + path + "\" for the outputs of the run: " + ec.message());
  }
}

}  // namespace

void openio(Channels& io) {
  std::error_code ec;
  if (!std::filesystem::exists(io.resolve(table_name), ec))
    fatal_error(std::string("the file-name table \"") + table_name + "\" is missing from the working directory \"" +
                io.workdir() + "\"");
  io.open_input(ch::fnames, table_name, "file-name table");
  FreeReader& rd = io.in(ch::fnames);

  // The prefix is the directory value up to its first blank, then "/":
  // "." gives ./name, an empty quoted value gives /name.
  std::string dir;
  rd.read("the directory prefix (table line 0)", dir);
  const std::string prefix = dir.substr(0, dir.find(' ')) + "/";

  constexpr int nlines = iounit::NINPUT + iounit::NOUTPUT;
  std::array<std::string, nlines> names;
  for (int k = 1; k <= nlines; ++k) {
    const std::string what = "the name of the " + std::string(role_name(table_channel(k))) + " (table line " +
                             std::to_string(k) + " of " + std::to_string(nlines) + ")";
    std::string& nm = names[static_cast<std::size_t>(k - 1)];
    rd.read(what, nm);
    // An unquoted name that begins with a slash ends the read before its
    // first character, which leaves the name empty: the full name would be
    // the directory alone.
    if (trimmed(nm).empty())
      fatal_error("no file name on table line " + std::to_string(k) + " of \"" + table_name + "\" (the " +
                  std::string(role_name(table_channel(k))) +
                  "); a name that begins with a slash, such as /dev/null, must be written in quotes");
  }

  // Inputs always receive the prefix and must exist.
  for (int k = 1; k <= iounit::NINPUT; ++k) {
    const std::string full = cut(prefix + trimmed(names[static_cast<std::size_t>(k - 1)]));
    const int channel = table_channel(k);
    const auto st = std::filesystem::status(io.resolve(full), ec);
    if (!std::filesystem::exists(st) || std::filesystem::is_directory(st))
      fatal_error("cannot open the " + std::string(role_name(channel)) + " \"" + full + "\" named on table line " +
                  std::to_string(k) + " of \"" + table_name + "\": " +
                  (std::filesystem::exists(st) ? "it is a directory, not a file" : "no such file"));
    io.open_input(channel, full);
  }
  make_output_folders(io);
  // Outputs are created or rewritten; "/dev/null" is taken as it is.
  for (int k = iounit::NINPUT + 1; k <= nlines; ++k) {
    const std::string nm = trimmed(names[static_cast<std::size_t>(k - 1)]);
    io.open_output(table_channel(k), nm == "/dev/null" ? nm : cut(prefix + nm));
  }
}

void closio(Channels& io) { io.close_all(); }

}  // namespace quelm
