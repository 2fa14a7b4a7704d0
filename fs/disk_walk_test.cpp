// How the walk reads each type, and the sectors a length needs on its chain.
#include "fs/disk_walk.h"

#include <gtest/gtest.h>

#include "fs/layout.h"

TEST(FileRules, NativeTypesHaveAHeaderAndForeignOnesAreReadTheirOwnWay) {
  struct Case {
    std::uint8_t type;
    bool chained;
    std::size_t data_offset;
    bool has_header;
  };
  for (const Case& c : std::vector<Case>{{0, true, 9, true},
                                         {16, true, 9, true},
                                         {19, true, 9, true},
                                         {40, true, 9, true},
                                         {63, true, 9, true},
                                         {1, true, 9, false},
                                         {4, true, 9, false},
                                         {7, true, 9, false},
                                         {5, true, 0, false},
                                         {6, true, 0, false},
                                         {13, true, 0, false},
                                         {8, false, 0, false},
                                         {12, false, 0, false}}) {
    FileRules rules = file_rules(c.type);
    EXPECT_EQ(rules.chained, c.chained) << int(c.type);
    EXPECT_EQ(rules.data_offset, c.data_offset) << int(c.type);
    EXPECT_EQ(rules.has_header, c.has_header) << int(c.type);
  }
}

TEST(NeededSectors, CountsTheHeaderAndAlwaysTheFirstSector) {
  FileRules native = file_rules(kTypeCode);
  FileRules headerless = file_rules(5);
  EXPECT_EQ(needed_sectors(native, 0), 1u);
  EXPECT_EQ(needed_sectors(native, 501), 1u);
  EXPECT_EQ(needed_sectors(native, 502), 2u);
  EXPECT_EQ(needed_sectors(native, 501 + 510), 2u);
  EXPECT_EQ(needed_sectors(headerless, 0), 1u);
  EXPECT_EQ(needed_sectors(headerless, 510), 1u);
  EXPECT_EQ(needed_sectors(headerless, 511), 2u);
  for (std::uint64_t length : {0u, 1u, 500u, 501u, 502u, 100000u})
    EXPECT_EQ(needed_sectors(native, length), file_sector_count(length)) << length;
}
