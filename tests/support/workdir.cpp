/*
 * Each case works in a directory that lives as long as its TempDir: inputs are written there, the
 * program runs there through the shell, and its output files are read back. Reads throw when a
 * file cannot be opened, so a missing output ends the test instead of passing as empty text.
 */
#include "support/workdir.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace quelm::test {

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "quelm-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs this writable buffer, which then holds the real
  // path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Any value of the variable, even an empty one, keeps the directory; the error_code overload
  // reports a failed removal without throwing from the destructor.
  if (!std::getenv("QUELM_KEEP_TEST_DIRS")) fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& text) const {
  const fs::path p = fs::path(path_) / name;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::exists(const std::string& name) const { return fs::exists(fs::path(path_) / name); }

void copy_tree(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

int run_program(const std::string& dir) { return run_program(dir, ""); }

int run_program(const std::string& dir, const std::string& args) {
  // args stays unquoted so that the shell splits it; the redirections follow cd, so relative names
  // land in dir, and /dev/null gives a prompting program end of file.
  const std::string cmd = "cd '" + dir + "' && '" QUELM_BINARY "' " + args + " >stdout.txt 2>stderr.txt </dev/null";
  const int rc = std::system(cmd.c_str());
  if (rc == -1 || !WIFEXITED(rc)) return -1;
  return WEXITSTATUS(rc);
}

std::string fnames_text(const std::string& prefix) {
  std::string t = prefix + "   directory\n";
  for (int k = 1; k <= 40; ++k) t += "in_" + std::to_string(k) + "\n";
  for (int k = 1; k <= 37; ++k) t += "out_" + std::to_string(k) + "\n";
  return t;
}

void write_table_inputs(const TempDir& dir, const std::string& sub) {
  for (int k = 1; k <= 40; ++k) dir.write((sub.empty() ? "" : sub + "/") + "in_" + std::to_string(k), "");
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace quelm::test
