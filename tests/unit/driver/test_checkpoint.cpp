// The checkpoint file: its checksum, its header and the reasons a file is
// refused; the atomic write.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "driver/checkpoint.hpp"
#include "driver/console.hpp"
#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(Checkpoint, ChecksumIsSixtyFourBitFnv1aByWords) {
  // Below one word: the published test vectors of FNV-1a (64 bits).
  EXPECT_EQ(checksum64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(checksum64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(checksum64("foobar"), 0x85944171f73967e8ULL);
  // A word, then a byte: one FNV-1a step per word.
  const std::string t = "abcdefgh!";
  // The expected value is built by hand: the first eight bytes enter as one 64-bit number in the
  // machine's byte order, then the ninth byte by itself.
  std::uint64_t w = 0;
  std::memcpy(&w, t.data(), 8);
  std::uint64_t h = (0xcbf29ce484222325ULL ^ w) * 1099511628211ULL;
  h = (h ^ static_cast<unsigned char>('!')) * 1099511628211ULL;
  EXPECT_EQ(checksum64(t), h);
  // Any one flipped bit of a longer text changes it.
  const std::string text(1001, 'q');
  const std::uint64_t sum = checksum64(text);
  // Since 97 leaves 1 when divided by 8, the flips at 0, 97, 194 and so on move through all eight
  // byte positions of a word.
  for (std::size_t k = 0; k < text.size(); k += 97) {
    std::string flipped = text;
    flipped[k] ^= 0x04;
    EXPECT_NE(checksum64(flipped), sum) << k;
  }
}

// A header this build accepts, since version and capacities are its own. The tests below compare
// against it or spoil one part of it.
CheckpointHeader header() {
  CheckpointHeader h;
  h.version = CHECKPOINT_VERSION;
  h.capacities = build_capacities();
  h.sizes = {125, 384, 25, 32, 4, 1200, 0, 0, 123456789};
  h.NSTEP = 17;
  h.TIME = 0.1 + 0.2;  // not a short decimal: the header keeps it exactly
  h.ended = true;
  return h;
}

TEST(Checkpoint, FileReadsBackItsHeaderAndBody) {
  TempDir d;
  const char raw[] = "state\0with\nbinary\xff bytes";
  // The length is passed because the text holds a zero byte; built from the pointer alone, the
  // body would end after "state". The 1 taken off is the literal's own terminator.
  const std::string body(raw, sizeof raw - 1);
  write_atomically(d.file("state"), checkpoint_file_text(header(), body));
  // The temporary file beside the target must be gone once the write is done.
  EXPECT_FALSE(fs::exists(d.file("state.tmp")));
  CheckpointHeader h;
  std::string back;
  read_checkpoint_file(d.file("state"), h, back);
  EXPECT_EQ(back, body);
  EXPECT_EQ(h.version, CHECKPOINT_VERSION);
  EXPECT_EQ(h.capacities, build_capacities());
  EXPECT_EQ(h.sizes, header().sizes);
  EXPECT_EQ(h.NSTEP, 17);
  // Exact equality on purpose: 0.1 + 0.2 is not the double 0.3, so a rounded decimal in the header
  // would fail here.
  EXPECT_EQ(h.TIME, 0.1 + 0.2);
  EXPECT_TRUE(h.ended);

  // A second write replaces the first whole.
  write_atomically(d.file("state"), checkpoint_file_text(header(), "other"));
  // The new body is shorter than the old one, so any remains of the first file would show.
  read_checkpoint_file(d.file("state"), h, back);
  EXPECT_EQ(back, "other");
}

// The name picks the damage in refused_text and also becomes the test's name, so it must be unique
// and made of letters and digits only.
struct Refusal {
  const char* name;
  const char* reason;
};

// Builds a file with exactly one thing wrong. Capacities and version are changed before the text
// is made, so its checksum fits and only the header value can be refused; the other kinds damage
// the finished text. A name without a branch, such as "text", gives a file that is no checkpoint.
std::string refused_text(const std::string& name) {
  CheckpointHeader h = header();
  const std::string body(1000, 'x');
  if (name == "capacities") {
    h.capacities[2] += 1;  // NODMAX of another build
    return checkpoint_file_text(h, body);
  }
  if (name == "version") {
    h.version = CHECKPOINT_VERSION + 1;
    return checkpoint_file_text(h, body);
  }
  std::string t = checkpoint_file_text(h, body);
  if (name == "added") return t + "y";
  if (name == "cut") return t.substr(0, t.size() - 1);
  if (name == "flipped") {
    // The length stays the same, so the size check passes and the checksum has to find the change.
    t[t.size() - 10] = 'y';
    return t;
  }
  // Cut in the middle of the header, before the sizes entry.
  if (name == "header") return t.substr(0, t.find("sizes"));
  return "not a checkpoint at all\n";
}

class CheckpointRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CheckpointRefusal, IsAFatalErrorWithItsReason) {
  TempDir d;
  write_atomically(d.file("state"), refused_text(GetParam().name));
  CheckpointHeader h;
  std::string body;
  try {
    read_checkpoint_file(d.file("state"), h, body);
    FAIL() << "accepted";
  } catch (const RunStop& e) {
    EXPECT_EQ(e.status(), RUN_FATAL);
    // Each kind of damage has to be refused for its own reason; a stop with another message fails
    // the test.
    EXPECT_NE(std::string(e.reason()).find(GetParam().reason), std::string::npos) << e.reason();
  }
}

const Refusal REFUSALS[] = {
    {"capacities", "other capacities"},
    {"version", "is of version"},
    {"added", "cut short or added to"},
    {"cut", "cut short or added to"},
    {"flipped", "checksum"},
    {"header", "header is incomplete"},
    {"text", "header is incomplete"},
};
INSTANTIATE_TEST_SUITE_P(Files, CheckpointRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const auto& info) { return std::string(info.param.name); });

// The checkpoint at path as version 1 wrote it: without the two solute
// sections that follow the surface section.
std::string as_version_one(const std::string& path) {
  CheckpointHeader h;
  std::string body;
  read_checkpoint_file(path, h, body);
  // A section is its name, a zero byte, an 8-byte length and then that many bytes. With the zero
  // byte in the search, "surface" cannot match the start of "surface solute".
  const std::size_t surface = body.find(std::string("surface") + '\0');
  EXPECT_NE(surface, std::string::npos);
  for (const char* name : {"transport", "surface solute"}) {
    const std::string tag = std::string(name) + '\0';
    const std::size_t at = body.find(tag, surface);
    EXPECT_NE(at, std::string::npos) << name;
    // Without this return the copy below would read from a position outside the body.
    if (at == std::string::npos) return {};
    std::uint64_t len = 0;
    std::memcpy(&len, body.data() + at + tag.size(), 8);
    // Takes out the whole section: name with its zero byte, the 8 bytes of the length, and the
    // content.
    body.erase(at, tag.size() + 8 + len);
  }
  h.version = 1;
  // The file text is made anew, so that its header and checksum fit the shortened body and only
  // the version differs from a normal file.
  return checkpoint_file_text(h, body);
}

TEST(CheckpointVersions, VersionOneContinuesARunWithoutTransportAndIsRefusedWithTransport) {
  // The back-step deck (no transport): continued from version 1 as from
  // the checkpoint this build wrote.
  test::TempDir whole, parts;
  test::lay_out("tests/cases/backstep", whole);
  test::lay_out("tests/cases/backstep", parts);
  // The reference: the same deck run from start to end without a break.
  ASSERT_EQ(test::run_program(whole.path(), "--no-checkpoint"), 0) << whole.read("stderr.txt");
  ASSERT_EQ(test::run_program(parts.path(), "--stop-after 8"), 0) << parts.read("stderr.txt");
  // Replaces the checkpoint left after step 8 by its version 1 form, which the restart then has to
  // read.
  write_atomically(parts.file("checkpoint/state"), as_version_one(parts.file("checkpoint/state")));
  ASSERT_EQ(test::run_program(parts.path(), "--restart checkpoint"), 0) << parts.read("stderr.txt");
  for (const char* f : {"balance.txt", "heads.txt", "convergence.txt", "atmflux.txt"}) {
    ASSERT_TRUE(whole.exists(f)) << f;
    // Compared inside EXPECT_TRUE, so that a difference prints the file's name and not two whole
    // files.
    EXPECT_TRUE(whole.read(f) == parts.read(f)) << f;
  }

  // A solute deck: version 1 holds no solute state.
  test::TempDir solute;
  test::lay_out("tests/cases/solute_rain/ivelrec1", solute);
  ASSERT_EQ(test::run_program(solute.path(), "--stop-after 7"), 0) << solute.read("stderr.txt");
  write_atomically(solute.file("checkpoint/state"), as_version_one(solute.file("checkpoint/state")));
  // Kept from before the restart, to show that the refusal comes before the run touches its old
  // listing.
  const std::string listing = solute.read("listing.txt");
  EXPECT_EQ(test::run_program(solute.path(), "--restart checkpoint"), 1);
  EXPECT_NE(solute.read("stderr.txt").find("holds no solute state"), std::string::npos) << solute.read("stderr.txt");
  EXPECT_EQ(solute.read("listing.txt"), listing);
}

}  // namespace
}  // namespace quelm

namespace quelm {
namespace {

// The checkpoint options of the command line: their values, and the
// complaints about missing or wrong ones.
struct OptionCase {
  // The arguments without the program name, which the test puts in front.
  std::vector<const char*> args;
  bool ok;
  const char* complaint;  // in the error when not ok
};

TEST(CheckpointOptions, CommandLineTakesTheirValuesAndRefusesBadOnes) {
  const OptionCase cases[] = {
      {{"--restart"}, false, "\"--restart\" needs a value"},
      {{"--restart", ""}, false, "needs a value"},
      {{"--checkpoint-every", "0"}, false, "at least 1, not \"0\""},
      {{"--checkpoint-every", "5x"}, false, "not \"5x\""},
      {{"--stop-after", "-3"}, false, "\"--stop-after\" needs a whole number"},
      {{"--checkpoint-dir"}, false, "needs a value"},
  };
  for (const OptionCase& c : cases) {
    std::vector<const char*> argv{"quelm"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine l = parse_command_line(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(l.action, CommandLine::Action::error);
    EXPECT_NE(l.error.find(c.complaint), std::string::npos) << l.error;
  }
  const char* argv[] = {"quelm",        "--restart",          "old", "--checkpoint-dir", "new", "--checkpoint-every",
                        "25",           "--checkpoint-at-outputs", "--stop-after", "100", "-q"};
  // The count must match the array: the program name and ten arguments. Options with a value take
  // the next argument, so "old", "new", 25 and 100 are not options themselves.
  const CommandLine l = parse_command_line(11, argv);
  ASSERT_EQ(l.action, CommandLine::Action::run) << l.error;
  EXPECT_EQ(l.options.checkpoint.restart_from, "old");
  EXPECT_EQ(l.options.checkpoint.dir, "new");
  EXPECT_EQ(l.options.checkpoint.every_steps, 25);
  EXPECT_TRUE(l.options.checkpoint.at_outputs);
  EXPECT_EQ(l.options.checkpoint.stop_after, 100);
  // No option asked for this: checkpoints are written unless --no-checkpoint is given.
  EXPECT_TRUE(l.options.write_checkpoints);
  EXPECT_TRUE(l.options.quiet);
  const char* none[] = {"quelm", "--no-checkpoint"};
  EXPECT_FALSE(parse_command_line(2, none).options.write_checkpoints);
  // The same array with a count of 1, so the parser sees the program name alone and the defaults
  // show.
  const CommandLine plain = parse_command_line(1, none);
  EXPECT_EQ(plain.options.checkpoint.dir, "checkpoint");
  EXPECT_TRUE(plain.options.checkpoint.restart_from.empty());
}

}  // namespace
}  // namespace quelm
