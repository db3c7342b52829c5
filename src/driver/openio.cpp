#include "driver/openio.hpp"

#include <array>
#include <filesystem>

#include "common/fatal.hpp"

namespace quelm {

void openio(Channels& io) {
  const std::string table = "quelm.fnames";
  const std::string full = io.resolve(table);
  if (!std::filesystem::exists(full))
    fatal_error("the file-name table \"" + table + "\" is missing from the working directory");
  io.open_input(ch::fnames, table, "file-name table");
  FreeReader& rd = io.in(ch::fnames);

  std::string dir;
  rd.read("the directory prefix (line 0 of the file-name table)", dir);
  // The prefix is the directory value up to its first blank, then "/".
  const std::size_t blank = dir.find(' ');
  const std::string prefix = dir.substr(0, blank) + "/";

  std::array<std::string, iounit::NINPUT + iounit::NOUTPUT> names;
  for (int k = 1; k <= iounit::NINPUT + iounit::NOUTPUT; ++k) {
    const int channel = iounit::unit[static_cast<std::size_t>(k <= iounit::NINPUT ? k : k + 1)];
    const std::string what = "the name of the " + std::string(role_name(channel)) + " (line " + std::to_string(k) +
                             " of the file-name table)";
    rd.read(what, names[static_cast<std::size_t>(k - 1)]);
  }
  auto cut = [](std::string s) {
    if (s.size() > 150) s.resize(150);
    return s;
  };
  for (int k = 1; k <= iounit::NINPUT; ++k) {
    std::string& nm = names[static_cast<std::size_t>(k - 1)];
    nm = cut(prefix + nm);
    const int channel = iounit::unit[static_cast<std::size_t>(k)];
    io.open_input(channel, nm);
  }
  for (int k = iounit::NINPUT + 1; k <= iounit::NINPUT + iounit::NOUTPUT; ++k) {
    std::string nm = names[static_cast<std::size_t>(k - 1)];
    const std::size_t last = nm.find_last_not_of(' ');
    const std::string trimmed = last == std::string::npos ? std::string() : nm.substr(0, last + 1);
    if (trimmed != "/dev/null") nm = cut(prefix + nm);
    else nm = trimmed;
    io.open_output(iounit::unit[static_cast<std::size_t>(k + 1)], nm);
  }
}

void closio(Channels& io) { io.close_all(); }

}  // namespace quelm
