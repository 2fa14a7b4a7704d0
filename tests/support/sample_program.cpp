// The sample BASIC program, built from the token table.
#include "tests/support/sample_program.h"

#include <gtest/gtest.h>

#include "fs/basic_file.h"
#include "fs/layout.h"
#include "tests/support/basic_fixture.h"

Bytes sample_program() {
  return basic_program({
      {10, BasicBody().keyword("REM").text("** SAMPLES **").byte(20).byte(0).byte(0xBB).bytes()},
      {20, BasicBody().keyword("LABEL").text("start:").keyword("LET").text("CATLEN=")
               .number("65536").text("+").number("0.1").text("+").number("&5AE0").bytes()},
      {30, BasicBody().keyword("PRINT").text("\"say \"\"hi\"\"").byte(0xFF).byte(0x7F).text("{\"")
               .bytes()},
      {40, BasicBody().byte(kTokenShortIf).text("a").keyword("THEN").text("beep_it").byte(kBasicNumberMark)
               .byte(0xFD).byte(0xFD).byte(0x80).byte(0x12).byte(0x34).byte(kTokenShortElse)
               .keyword("GO TO").text("start").bytes()},
      {50, BasicBody().keyword("IF").text("b:").keyword("PEN").number("3").text(":")
               .keyword("END IF").bytes()},
      {65279, BasicBody().keyword("STOP").bytes()},
  });
}

FixtureImage sample_image() {
  FixtureImage image;
  image.set_kind(kSamdosKind);
  // ASSERT_TRUE cannot be used in a function that returns a value, so a failed store is recorded
  // and the loop goes on.
  for (const char* name : {"PLAIN", "GUARDED", "HIDDEN"})
    EXPECT_TRUE(store_basic_program(image.disk(), *padded_name(name), sample_program(), {}));
  // Slots count from 0 in the order stored, so 1 is GUARDED and 2 is HIDDEN; OR keeps the status
  // bits already there.
  image.slot(1)[kEntryStatus] |= kStatusProtected;
  image.slot(2)[kEntryStatus] |= kStatusHidden;
  image.store("CODEFILE", pattern_bytes(300, 3));
  return image;
}
