// Test helpers: a fresh temporary working directory, files written into it,
// and the quelm program run there as a user runs it.
#pragma once

#include <string>

namespace quelm::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Copies a directory tree (a deck under tests/cases or examples) into dir.
void copy_tree(const std::string& from, const std::string& to);

// Runs the quelm program in dir; returns its exit status (stdout/stderr go to files there).
int run_program(const std::string& dir);
// The same with command-line arguments (written as a shell would take them).
int run_program(const std::string& dir, const std::string& args);

// A file-name table naming "in_<k>" inputs and "out_<k>" outputs unless overridden.
std::string fnames_text(const std::string& prefix = "'.'");

// Creates the 40 inputs "in_1" .. "in_40" of fnames_text, empty, in the
// sub-directory sub of dir ("" for dir itself).
void write_table_inputs(const TempDir& dir, const std::string& sub = "");

// The text of any file (fails the calling test through an exception when missing).
std::string read_text(const std::string& path);

}  // namespace quelm::test
