// What a stop tells the user on standard error: the reason, or, when the
// routine wrote its message to the run listing, that message as it stands,
// what it means in plain words, the file and line being read where one
// applies, the numbers of fields too narrow for them, and the explanation
// the routine gave (a capacity's name and how to raise it).
#pragma once

#include <string>

#include "common/iounit.hpp"

namespace quelm {

// The explanation of a listing (or console) message, by a text it contains.
struct StopExplanation {
  const char* key;      // a text of the message that no other message has
  const char* meaning;  // what it means and how to mend it
  const char* file;     // role of the input file it concerns (the run listing
                        // gives its line when that file was being read); nullptr when none
  bool console = false; // the message goes to standard output only
};
// The explanation whose key the text holds; nullptr when none does.
const StopExplanation* explain_message(const std::string& text);

// Writes the report of a stop to standard error (and to the run listing the
// reason, and a console-only message, which it would otherwise lack).
void report_stop(Channels& io, const std::string& reason, const std::string& detail, int status);

// The text report_stop writes for a stop whose reason is empty (the message
// is in the run listing or on standard output), without writing it.
std::string listed_stop_text(Channels& io, const std::string& detail, bool write_console_message);

}  // namespace quelm
