// The menu's N: the image it makes is unsaved, so that the guard asks before Q and before
// another N.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/menu_sessions.h"
#include "tests/support/menu_text.h"
#include "tests/support/test_support.h"

namespace {

TEST(New, LeavesTheImageUnsavedSoTheGuardAsks) {
  const Session sessions[] = {
      {"guard after N: x and n not echoed", "n\nq\nx\nn\n",
       kMenuText + "? N\n? Q\n" + kGuardText},
      {"guard before N after N", "n\nn\nn\nq\nn\n",
       kMenuText + "? N\n? N\n" + kGuardText + "? Q\n" + kGuardText},
  };
  TempDir dir;
  expect_sessions(sessions, dir);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing may be written";
}

}  // namespace
