// A temporary working directory with the run listing open and the input
// files of one test written into it and opened on their channels.
#pragma once

#include <string>

#include "common/iounit.hpp"
#include "support/workdir.hpp"

namespace quelm::test {

class InputDeck {
 public:
  InputDeck() : io_(dir_.path()) { io_.open_output(ch::listing, "listing.txt"); }

  // Writes text as the file name and opens it on channel.
  void input(int channel, const std::string& name, const std::string& text) {
    dir_.write(name, text);
    io_.open_input(channel, name);
  }
  Channels& io() { return io_; }
  // The run listing so far.
  std::string listing() {
    io_.flush_all();
    return dir_.read("listing.txt");
  }

 private:
  TempDir dir_;
  Channels io_;
};

}  // namespace quelm::test
