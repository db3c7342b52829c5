// The exit status of the quelm program: 1 with a message on standard error
// naming what is wrong whenever the run cannot reach its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/workdir.hpp"

namespace quelm {
namespace {

namespace fs = std::filesystem;

class ExitStatus : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(QUELM_BINARY)) << "build the quelm program first: " << QUELM_BINARY; }
  test::TempDir dir;
  std::string err() { return dir.read("stderr.txt"); }
};

TEST_F(ExitStatus, NoFileNameTable) {
  EXPECT_EQ(test::run_program(dir.path()), 1);
  EXPECT_NE(err().find("\"quelm.fnames\" is missing"), std::string::npos) << err();
  EXPECT_FALSE(dir.exists("quelm.fnames"));
}

TEST_F(ExitStatus, TableNamesAMissingInput) {
  test::write_table_inputs(dir);
  fs::remove(dir.file("in_13"));
  dir.write("quelm.fnames", test::fnames_text("'.'"));
  EXPECT_EQ(test::run_program(dir.path()), 1);
  EXPECT_NE(err().find("cannot open the reservoir file \"./in_13\" named on table line 13"), std::string::npos)
      << err();
}

TEST_F(ExitStatus, TableEndsEarly) {
  test::write_table_inputs(dir);
  std::string t = test::fnames_text("'.'");
  t.resize(t.find("out_30\n"));
  dir.write("quelm.fnames", t);
  EXPECT_EQ(test::run_program(dir.path()), 1);
  EXPECT_NE(err().find("end of file after line 70, reading the name of the nudging hydrograph series (table line 70"),
            std::string::npos)
      << err();
}

TEST_F(ExitStatus, OutputThatCannotBeCreated) {
  test::write_table_inputs(dir);
  std::string t = test::fnames_text("'.'");
  t.replace(t.find("out_2\n"), 6, "'nosuchdir/listing'\n");
  dir.write("quelm.fnames", t);
  EXPECT_EQ(test::run_program(dir.path()), 1);
  EXPECT_NE(err().find("cannot create the run listing \"./nosuchdir/listing\""), std::string::npos) << err();
}

TEST_F(ExitStatus, EmptyParameterFileIsNoSuccess) {
  // Every file exists, but the parameter file has nothing to read.
  test::write_table_inputs(dir);
  fs::create_directory(dir.file("output"));
  fs::create_directory(dir.file("vtk"));
  dir.write("quelm.fnames", test::fnames_text("'.'"));
  EXPECT_EQ(test::run_program(dir.path()), 1);
  EXPECT_NE(err().find("parameter file \"./in_1\""), std::string::npos) << err();
  EXPECT_NE(err().find("end of file"), std::string::npos) << err();
  // The reason is in the run listing as well.
  EXPECT_NE(dir.read("out_2").find("end of file"), std::string::npos);
}

}  // namespace
}  // namespace quelm
