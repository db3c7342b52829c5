// File channels: inputs, outputs, the null device, fort.N files, shared streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "common/iounit.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

// Runs f, which must end in a fatal RunStop, and returns the reason. If f returns normally the
// failure is recorded and the reason is empty, so the caller's search of it fails too instead of
// crashing. Other exceptions pass through.
std::string stop_reason(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status(), RUN_FATAL);
    return s.reason();
  }
  ADD_FAILURE() << "no stop";
  return {};
}

TEST(Channels, TheTableHoldsEveryChannelOnce) {
  // Entry 0 the table, 1..40 inputs, 41 standard output, 42..78 outputs.
  EXPECT_EQ(iounit::unit[0], ch::fnames);
  // The position in the table, not the channel number, is the index here; the checks pin both ends
  // of each group.
  EXPECT_EQ(iounit::unit[1], ch::parameter);
  EXPECT_EQ(iounit::unit[40], ch::transport_dirichlet);
  EXPECT_EQ(iounit::unit[41], ch::console);
  EXPECT_EQ(iounit::unit[43], ch::listing);
  EXPECT_EQ(iounit::unit[78], ch::cell_ponding);
  // Compares each pair once. Two entries with the same number would make two roles share a
  // channel.
  for (std::size_t a = 0; a < iounit::unit.size(); ++a)
    for (std::size_t b = a + 1; b < iounit::unit.size(); ++b) EXPECT_NE(iounit::unit[a], iounit::unit[b]);
  // These numbers must not turn up as channels in the table.
  for (int never : {21, 22, 30, 46, 91, 97})
    EXPECT_EQ(std::count(iounit::unit.begin(), iounit::unit.end(), never), 0) << never;
  EXPECT_EQ(role_name(ch::soil), "soil file");
  EXPECT_EQ(role_name(ch::listing), "run listing");
  // The offset counts from 0 and the name from 1, so offset 14 is raster 15.
  EXPECT_EQ(role_name(ch::routing_raster_first + 14), "routing raster 15");
  EXPECT_EQ(role_name(ch::cell_ponding), "cell-ponding file");
}

TEST(Channels, MissingInputIsFatalAndNamesTheFile) {
  test::TempDir dir;
  Channels io(dir.path());
  // The name is relative and is resolved against the directory given to Channels; the message
  // shows the full path.
  const std::string r = stop_reason([&] { io.open_input(ch::soil, "nosuch.txt"); });
  EXPECT_EQ(r, "cannot open the soil file \"" + dir.file("nosuch.txt") + "\": no such file");
  // A directory does exist, so the missing-file check alone would let it through; it needs a
  // reason of its own.
  std::filesystem::create_directory(dir.file("adir"));
  EXPECT_NE(stop_reason([&] { io.open_input(ch::soil, "adir"); }).find("it is a directory"), std::string::npos);
  // Neither failed open may leave the channel half open, and asking for its reader afterwards is
  // fatal as well.
  EXPECT_FALSE(io.is_open(ch::soil));
  EXPECT_NE(stop_reason([&] { io.in(ch::soil); }).find("soil file (channel 13) is not open for reading"),
            std::string::npos);
}

TEST(Channels, OutputsAreCreatedOrRewritten) {
  test::TempDir dir;
  dir.write("listing.txt", "old contents that must go\n");
  {
    // The inner block ends the life of io before the file is read, so that buffered text has been
    // written out.
    Channels io(dir.path());
    io.open_output(ch::listing, "listing.txt");
    // The slash gives the leading line end, 5X five blanks, and I8 sets 1234 right-justified in
    // eight columns.
    static const Format f("(/,5X,'NTERM (# OF NONZERO TERMS IN SYS. MAT.) = ',I8)");
    io.put(ch::listing, f, 1234);
    io.list(ch::listing, "NFACE =", 7);
    // Arguments can also be gathered one by one: I3 prints 1 as "  1" and F6.2 prints 2.5 as "
    // 2.50".
    FArgs a;
    a.add(1).add(2.5);
    io.put_args(ch::listing, Format("(I3,F6.2)"), a);
    // Text given to write goes out as it is, so the caller supplies the line end.
    io.write(ch::listing, "plain line\n");
  }
  EXPECT_EQ(dir.read("listing.txt"),
            "\n     NTERM (# OF NONZERO TERMS IN SYS. MAT.) =     1234\n NFACE = 7\n  1  2.50\nplain line\n");
}

TEST(Channels, OutputInAMissingDirectoryIsFatal) {
  test::TempDir dir;
  Channels io(dir.path());
  // Opening an output creates the file but not the folder above it.
  const std::string r = stop_reason([&] { io.open_output(ch::grid3d, "output/grid3d"); });
  EXPECT_NE(r.find(dir.file("output/grid3d")), std::string::npos) << r;
}

TEST(Channels, NullDeviceSwallowsItsWrites) {
  test::TempDir dir;
  {
    Channels io(dir.path());
    io.open_output(ch::profile, "/dev/null");
    io.open_output(ch::peat, "/dev/null");
    io.write(ch::profile, "lost\n");
    io.write(ch::peat, "lost too\n");
    // Both channels are on the same device, and closing one must not take it from the other.
    io.close(ch::profile);
    io.write(ch::peat, "still lost\n");
  }
  // This also rules out a fort.N file, which a write to a channel that is not open would create.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing may be created in the working directory";
}

TEST(Channels, UnopenedChannelsWriteToFortFiles) {
  test::TempDir dir;
  {
    Channels io(dir.path());
    // The first write opens the file, named after the channel number; each list record starts with
    // a blank.
    io.list(ch::fort666, 0.5, 1.0);
    io.list(ch::fort777, 3);
    io.list(ch::fort666, 1.0, 2.0);  // the same file, appended
    // The channel needs no named constant: 901 goes to fort.901.
    io.list(900 + 1, 7);
    // A channel closed by its routine goes on in its default file.
    io.open_output(ch::grid3d, "grid3d.txt");
    io.write(ch::grid3d, "mesh\n");
    // After the close, writes go to fort.99 and not back to grid3d.txt, which must hold the mesh
    // line alone.
    io.close(ch::grid3d);
    io.write(ch::grid3d, "residual history\n");
  }
  EXPECT_EQ(dir.read("fort.666"), " 0.5 1.0\n 1.0 2.0\n");
  EXPECT_EQ(dir.read("fort.777"), " 3\n");
  EXPECT_EQ(dir.read("fort.901"), " 7\n");
  EXPECT_EQ(dir.read("grid3d.txt"), "mesh\n");
  EXPECT_EQ(dir.read("fort.99"), "residual history\n");
}

TEST(Channels, WritingToAnInputIsFatal) {
  test::TempDir dir;
  dir.write("soil.txt", "1\n");
  Channels io(dir.path());
  io.open_input(ch::soil, "soil.txt");
  // A write to a channel open for reading stops the run. It must not fall back to fort.13, as it
  // would for a channel that is not open, nor touch the input.
  EXPECT_NE(stop_reason([&] { io.write(ch::soil, "x\n"); }).find("open for reading"), std::string::npos);
  EXPECT_EQ(dir.read("soil.txt"), "1\n");
  EXPECT_FALSE(dir.exists("fort.13"));
}

TEST(Channels, TwoChannelsOnOnePathShareOneStream) {
  test::TempDir dir;
  // The second spelling of the path goes through this folder, so it has to exist.
  std::filesystem::create_directory(dir.file("sub"));
  {
    Channels io(dir.path());
    io.open_output(ch::listing, "same.txt");
    // Another spelling of the same file. Two separate streams would overwrite each other's text,
    // so the match must be made on the resolved path.
    io.open_output(ch::convergence, "./sub/../same.txt");
    io.write(ch::listing, "1 listing\n");
    io.write(ch::convergence, "2 convergence\n");
    io.write(ch::listing, "3 listing\n");
    // The stream stays open as long as one of its channels uses it.
    io.close(ch::listing);
    io.write(ch::convergence, "4 convergence after the other closed\n");
    // Reopening the first channel on the same path joins the open stream, without rewriting it.
    io.open_output(ch::listing, "same.txt");
    io.write(ch::listing, "5 listing again\n");
  }
  EXPECT_EQ(dir.read("same.txt"),
            "1 listing\n2 convergence\n3 listing\n4 convergence after the other closed\n5 listing again\n");
}

TEST(Channels, CloseAllClosesEveryChannelAndKeepsTheConsole) {
  test::TempDir dir;
  dir.write("in.txt", "");
  Channels io(dir.path());
  // One input file may be open on two channels at once.
  io.open_input(ch::fnames, "in.txt");
  io.open_input(ch::transport_dirichlet, "in.txt");
  io.open_output(ch::listing, "a.txt");
  io.open_output(ch::cell_ponding, "b.txt");
  io.open_output(ch::cell_txt, "c.txt");
  // This channel was opened by the write itself, and close_all must find it too.
  io.write(ch::fort666, "x\n");
  io.write(ch::listing, "listing\n");
  io.close_all();
  for (int c : {ch::fnames, ch::transport_dirichlet, ch::listing, ch::cell_ponding, ch::cell_txt, ch::fort666})
    EXPECT_FALSE(io.is_open(c)) << c;
  EXPECT_TRUE(io.is_open(ch::console));
  EXPECT_EQ(dir.read("a.txt"), "listing\n");  // flushed by the close
  io.close_all();                             // a second call does nothing
}

}  // namespace
}  // namespace quelm
