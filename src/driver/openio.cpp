#include "driver/openio.hpp"

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <vector>
#include <optional>

#include "common/fatal.hpp"
#include "common/warning.hpp"

namespace quelm {

namespace {

constexpr const char* table_name = "quelm.fnames";
constexpr std::size_t name_length = 150;  // a full name longer than this is cut

int table_channel(int line) { return iounit::unit[static_cast<std::size_t>(line <= iounit::NINPUT ? line : line + 1)]; }

// A full name the program cannot hold is refused rather than cut: a cut
// name would make the run read or write some other file.
std::string full_name(const std::string& prefix, const std::string& name, int line) {
  std::string full = prefix + name;
  if (full.size() > name_length)
    fatal_error("the full name of the " + std::string(role_name(table_channel(line))) + " on table line " +
                std::to_string(line) + " of \"" + table_name + "\" is " + std::to_string(full.size()) +
                " characters long (directory prefix and name), more than the " + std::to_string(name_length) +
                " a name may have: \"" + full + "\"");
  return full;
}

// The file itself (device and inode), so that two names of one file are
// found however they are written: through links, "./", "..", or a
// different directory prefix.
struct FileId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> file_id(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

std::string table_row(int line) {
  return line == 0 ? std::string("the file-name table \"") + table_name + "\""
                   : "the " + std::string(role_name(table_channel(line))) + " named on table line " +
                         std::to_string(line);
}

// An output never names an input: outputs are created or rewritten from the
// start, which would destroy the input before it is read.  Checked for the
// whole table (the table itself included) before any output is opened, and
// also against the fixed-name outputs of the working directory ("cell.txt",
// "face.txt", the mesh export, the VTK snapshots and the fort.N files).
void check_outputs_spare_inputs(const Channels& io, const std::array<std::string, 78>& full) {
  struct Input {
    int line;
    FileId id;
  };
  std::vector<Input> inputs;
  for (int k = 0; k <= iounit::NINPUT; ++k)
    if (auto id = file_id(io.resolve(full[static_cast<std::size_t>(k)]))) inputs.push_back({k, *id});
  auto input_of = [&](const FileId& id) -> const Input* {
    for (const Input& in : inputs)
      if (in.id == id) return &in;
    return nullptr;
  };

  for (int k = iounit::NINPUT + 1; k <= iounit::NINPUT + iounit::NOUTPUT; ++k) {
    const std::string& out = full[static_cast<std::size_t>(k)];
    if (out == "/dev/null") continue;
    const auto id = file_id(io.resolve(out));
    if (!id) continue;  // a new file cannot be an input: every input exists
    if (const Input* in = input_of(*id))
      fatal_error(table_row(k) + ", \"" + out + "\", is the same file as " + table_row(in->line) + ", \"" +
                  full[static_cast<std::size_t>(in->line)] +
                  "\": the output would overwrite the input; give one of them another name");
  }

  const auto workdir = file_id(io.resolve("."));
  const auto output_dir = file_id(io.resolve("output"));
  const auto vtk_dir = file_id(io.resolve("vtk"));
  auto all_digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  for (int k = 0; k <= iounit::NINPUT; ++k) {
    const std::filesystem::path p(io.resolve(full[static_cast<std::size_t>(k)]));
    const std::string name = p.filename().string();
    const auto dir = file_id(p.has_parent_path() ? p.parent_path().string() : std::string("."));
    if (!dir) continue;
    bool fixed = false;
    if (dir == workdir)
      fixed = name == "cell.txt" || name == "face.txt" || (name.starts_with("fort.") && all_digits(name.substr(5)));
    if (dir == output_dir) fixed = fixed || name == "grid3d" || name == "grid2d.exp";
    if (dir == vtk_dir)
      fixed = fixed || (name.size() > 4 && name.ends_with(".vtk") && all_digits(name.substr(0, name.size() - 4)));
    if (fixed)
      fatal_error(table_row(k) + ", \"" + full[static_cast<std::size_t>(k)] +
                  "\", is a file the run writes under a fixed name and would be overwritten; give the input "
                  "another name");
  }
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

// A name written without quotes ends at its first slash, so a name with a
// sub-directory is cut short without a word; the line as it stands shows it.
// The warning waits until the run listing is open.
std::string unquoted_slash(const std::string& line, const std::string& value, int k) {
  const std::size_t p = line.find_first_not_of(" \t");
  if (p == std::string::npos || line[p] == '\'' || line[p] == '"') return {};
  const std::size_t e = line.find_first_of(" \t,", p);
  const std::string word = line.substr(p, e == std::string::npos ? std::string::npos : e - p);
  const std::size_t slash = word.find('/');
  if (slash == std::string::npos || slash == 0) return {};
  return std::string("table line ") + std::to_string(k) + " of \"" + table_name + "\" gives " + word +
         " without quotes: a name ends at its first slash, so it is read as \"" + value +
         "\"; write '" + word + "' in quotes to keep the whole name";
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
  std::vector<std::string> warnings;
  if (std::string w = unquoted_slash(rd.last_line(), dir, 0); !w.empty()) {
    input_warning(io, w);
    warnings.push_back(w);
  }
  const std::string prefix = dir.substr(0, dir.find(' ')) + "/";

  constexpr int nlines = iounit::NINPUT + iounit::NOUTPUT;
  std::array<std::string, nlines> names;
  for (int k = 1; k <= nlines; ++k) {
    const std::string what = "the name of the " + std::string(role_name(table_channel(k))) + " (table line " +
                             std::to_string(k) + " of " + std::to_string(nlines) + ")";
    std::string& nm = names[static_cast<std::size_t>(k - 1)];
    rd.read(what, nm);
    if (std::string w = unquoted_slash(rd.last_line(), trimmed(nm), k); !w.empty()) {
      input_warning(io, w);  // at once: a name cut short may be the file that cannot be opened
      warnings.push_back(w);
    }
    // An unquoted name that begins with a slash ends the read before its
    // first character, which leaves the name empty: the full name would be
    // the directory alone.
    if (trimmed(nm).empty())
      fatal_error("no file name on table line " + std::to_string(k) + " of \"" + table_name + "\" (the " +
                  std::string(role_name(table_channel(k))) +
                  "); a name that begins with a slash, such as /dev/null, must be written in quotes");
  }

  // Every full name first: one too long is refused before anything is opened.
  std::array<std::string, nlines + 1> full;
  full[0] = table_name;
  for (int k = 1; k <= nlines; ++k) {
    const std::string nm = trimmed(names[static_cast<std::size_t>(k - 1)]);
    full[static_cast<std::size_t>(k)] = k > iounit::NINPUT && nm == "/dev/null" ? nm : full_name(prefix, nm, k);
  }

  // Inputs always receive the prefix and must exist.
  for (int k = 1; k <= iounit::NINPUT; ++k) {
    const std::string& full_in = full[static_cast<std::size_t>(k)];
    const int channel = table_channel(k);
    const auto st = std::filesystem::status(io.resolve(full_in), ec);
    if (!std::filesystem::exists(st) || std::filesystem::is_directory(st))
      fatal_error("cannot open the " + std::string(role_name(channel)) + " \"" + full_in + "\" named on table line " +
                  std::to_string(k) + " of \"" + table_name + "\": " +
                  (std::filesystem::exists(st) ? "it is a directory, not a file" : "no such file"));
    io.open_input(channel, full_in);
  }
  // The whole table is checked before the first output is opened.
  check_outputs_spare_inputs(io, full);
  make_output_folders(io);
  // Outputs are created or rewritten; "/dev/null" is taken as it is.
  for (int k = iounit::NINPUT + 1; k <= nlines; ++k)
    io.open_output(table_channel(k), full[static_cast<std::size_t>(k)]);
  for (const std::string& w : warnings) listing_warning(io, w);
}

void closio(Channels& io) { io.close_all(); }

}  // namespace quelm
