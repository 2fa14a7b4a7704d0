// cp's core: the decision of `cp IMAGE OLD NEW` from what the front end found, a copy within
// one image that reads every file before storing any, and a copy between images that stores
// nothing when a file cannot be read.
#include "commands/cp.h"

#include <gtest/gtest.h>

#include "fs/file_data.h"
#include "fs/file_info.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

Bytes bytes_of(DiskImage& disk) {
  auto bytes = image_bytes(disk);
  return {bytes.begin(), bytes.end()};
}

// The data of the one in-use file the pattern names.
Bytes data_of(DiskImage& disk, const std::string& pattern) {
  std::vector<FileInfo> files = find_files(disk, pattern);
  EXPECT_EQ(files.size(), 1u) << pattern;
  if (files.size() != 1) return {};
  return read_file_data(disk, directory_slot(disk, files[0].index)).value_or(Bytes{});
}

CpRequest request_of(CpOptions options) {
  Result<CpRequest> request = cp_request(options);
  EXPECT_TRUE(request) << request.failure().message;
  return request ? *request : CpRequest{};
}

// `cp IMAGE OLD NEW`: the last argument is a new name when it is one name for one file, no
// host path that exists, and reads as no image.
TEST(Cp, ANewNameOfOneFileIsACopyWithinTheSource) {
  struct Case {
    std::vector<std::string> names;
    std::string destination;
    bool exists;
    bool within;
  };
  const Case cases[] = {
      {{"ONE"}, "THREE", false, true},
      {{"ONE"}, "T=2", false, true},
      {{"ONE"}, "THREE", true, false},       // a host file of that name: an image
      {{"ONE"}, "other.dsk", false, false},  // an image's ending
      {{"ONE"}, "b.ZIP", false, false},
      {{"ONE"}, "sub/x", false, false},      // a folder
      {{"ONE"}, "ELEVEN_LONG", false, false},
      {{"ONE"}, "A*", false, false},
      {{"ONE=UNO"}, "THREE", false, false},  // a new name given already
      {{"ONE", "TWO"}, "THREE", false, false},
  };
  for (const Case& c : cases) {
    CpOptions options;
    options.names = c.names;
    options.destination = c.destination;
    options.destination_exists = c.exists;
    CpRequest request = request_of(options);
    EXPECT_EQ(request.within_source, c.within) << c.destination;
    if (c.within) {
      ASSERT_TRUE(request.names[0].new_name);
      EXPECT_EQ(std::string(request.names[0].new_name->begin(),
                            request.names[0].new_name->begin() +
                                static_cast<std::ptrdiff_t>(c.destination.size())),
                c.destination);
    }
  }
}

TEST(Cp, RequestRefusesTheFirstMalformedNameAndADirectoryGivenTwice) {
  CpOptions options;
  options.names = {"A", "=B", "C=ELEVEN_LONG"};
  Result<CpRequest> request = cp_request(options);
  ASSERT_FALSE(request);
  EXPECT_EQ(request.failure().message, "'=B': NAME=NEW needs a NAME");
  options.names = {"A=GAMES/B"};
  options.dir = "OTHER";
  options.called.dir = "Into";
  request = cp_request(options);
  ASSERT_FALSE(request);
  EXPECT_EQ(request.failure().message,
            "'A=GAMES/B': give the directory in Into or in NAME=DIR/NEW, not both");
}

// A=B B=C with force within one image: B is replaced by A's copy, and C still gets what B held
// before, every file being read before any is stored.
TEST(Cp, WithinOneImageEveryFileIsReadBeforeAnyIsStored) {
  FixtureImage image;
  image.store("A", pattern_bytes(1500, 1));
  image.store("B", pattern_bytes(700, 2));
  CpOptions options;
  options.names = {"A=B", "B=C"};
  options.force = true;
  Report report = command_cp(image.disk(), "d.dsk", "d.dsk", request_of(options));
  ASSERT_TRUE(report.ok()) << (report.notices().empty() ? "" : report.notices()[0].text);
  EXPECT_EQ(data_of(image.disk(), "B"), pattern_bytes(1500, 1));
  EXPECT_EQ(data_of(image.disk(), "C"), pattern_bytes(700, 2));
  EXPECT_EQ(data_of(image.disk(), "A"), pattern_bytes(1500, 1));
}

// What is read to be copied holds no file's data: each is read again from the source as its
// copy is stored, so that the files of a disk whose chains claim far more than it holds are
// never all held at once.
TEST(Cp, TheFilesReadHoldNoDataUntilEachIsStored) {
  FixtureImage source, destination;
  source.store("A", pattern_bytes(1500, 1));
  source.store("B", pattern_bytes(700, 2));
  CpOptions options;
  options.names = {"*"};
  CpRequest request = request_of(options);
  CpFiles files;
  ASSERT_TRUE(cp_read(source.disk(), "s.dsk", request, files).ok());
  ASSERT_EQ(files.files.size(), 2u);
  for (const KeptFile& file : files.files) EXPECT_EQ(file.data.capacity(), 0u);
  ASSERT_TRUE(cp_store(destination.disk(), "d.dsk", files, request).ok());
  EXPECT_EQ(data_of(destination.disk(), "A"), pattern_bytes(1500, 1));
  EXPECT_EQ(data_of(destination.disk(), "B"), pattern_bytes(700, 2));
}

// A damaged file among those named: the source's every fault named, nothing stored, and (as the
// destination is not touched) no word about it.
TEST(Cp, BetweenImagesADamagedFileStoresNothing) {
  FixtureImage source;
  SectorList sectors = FixtureImage::data_sectors(3);
  source.add_file(0, "GOOD", pattern_bytes(400, 1), {sectors[0]});
  source.add_file(1, "BAD", pattern_bytes(600, 2), {sectors[1], sectors[2]});
  source.set_link(sectors[1], {0, 0});  // the chain ends before the length
  FixtureImage destination;
  Bytes before = bytes_of(destination.disk());
  CpOptions options;
  options.names = {"*"};
  Report report = command_cp(source.disk(), "s.dsk", destination.disk(), "d.dsk", request_of(options));
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  ASSERT_EQ(report.notices().size(), 1u);
  EXPECT_TRUE(notice_text(report.notices()[0]).starts_with("s.dsk: BAD: "));
  EXPECT_TRUE(notice_text(report.notices()[0]).ends_with("; it is not copied"));
  EXPECT_EQ(bytes_of(destination.disk()), before);

  options.names = {"GOOD"};
  report = command_cp(source.disk(), "s.dsk", destination.disk(), "d.dsk", request_of(options));
  EXPECT_TRUE(report.ok());
  EXPECT_EQ(data_of(destination.disk(), "GOOD"), pattern_bytes(400, 1));
}

// A file of the copy's name in the destination: a protected one refuses the copy even with
// force, and the report says that nothing is copied.
TEST(Cp, AProtectedFileToBeReplacedRefusesTheCopy) {
  FixtureImage source;
  source.store("A", pattern_bytes(100, 1));
  FixtureImage destination;
  destination.store("A", pattern_bytes(100, 2));
  destination.slot(0)[0] |= 0x40;  // protected
  CpOptions options;
  options.names = {"A"};
  options.force = true;
  Report report = command_cp(source.disk(), "s.dsk", destination.disk(), "d.dsk", request_of(options));
  std::vector<std::string> lines;
  for (const Notice& notice : report.notices()) lines.push_back(notice_text(notice));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "d.dsk: A: the file to be replaced is protected; attr --unprotected "
                       "first lets it be replaced",
                       "d.dsk: nothing is copied; the image is left as it was"}));
  EXPECT_FALSE(report.changes_kept());
  // Without force, the refusal says how to replace it, in the front end's word for that.
  options.force = false;
  options.called.force = "Replace";
  report = command_cp(source.disk(), "s.dsk", destination.disk(), "d.dsk", request_of(options));
  ASSERT_FALSE(report.notices().empty());
  EXPECT_EQ(notice_text(report.notices()[0]),
            "d.dsk: A: a file of this name is on the disk; Replace replaces it");
}

}  // namespace
