// The layering check over small trees made in the test: each include it must refuse, each it
// must let through, and the check as CTest runs it on a whole tree.
#include "tests/layering/layering.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

// Writes a file of the tree, its folders made as needed.
void put(const TempDir& tree, const std::string& name, const std::string& text) {
  // The name is a relative path from the tree's root and may hold folders, as in "fs/sub/a.cpp".
  // An absolute name would replace the root in this join and put the file outside the temporary
  // tree.
  const std::filesystem::path path = tree.path() / name;
  // Makes the whole chain of folders and accepts one that is already there, so a test can put
  // several files in one folder or write the same name again.
  std::filesystem::create_directories(path.parent_path());
  write_file(path.string(), text);
}

// One row of the table below: a file's path, which decides its layer, the single line under test,
// and the full text of the refusal expected for it.
struct Case {
  const char* file;
  const char* include_line;
  const char* reason;  // nullptr: the include is allowed
};

// Runs the check once per row, on a tree that holds nothing but that row's file, so whatever is
// found comes from the row's own line.
TEST(Layering, EachFolderMayIncludeOnlyWhatLiesBelowIt) {
  // The headers named here need not exist. The check works on the text of the include line and the
  // folder in its path, and never opens the header itself.
  const Case cases[] = {
      {"host/a.cpp", "#include \"host/result.h\"", nullptr},
      {"host/a.cpp", "#include \"image/disk_image.h\"", "image/ is not below host/"},
      {"image/a.h", "#include \"host/host_file.h\"", nullptr},
      {"image/a.h", "#include \"fs/directory.h\"", "fs/ is not below image/"},
      {"fs/a.cpp", "#include \"image/disk_image.h\"", nullptr},
      {"fs/a.cpp", "#include \"content/basic_listing.h\"", "content/ is not below fs/"},
      {"content/a.cpp", "#include \"fs/directory.h\"", nullptr},
      {"content/a.cpp", "#include \"commands/options.h\"", "commands/ is not below content/"},
      {"content/a.cpp", "#include \"console/console.h\"", "console/ is not below content/"},
      {"console/a.cpp", "#include \"host/key_input.h\"", nullptr},
      {"console/a.cpp", "#include \"fs/directory.h\"", "fs/ is not below console/"},
      {"console/a.cpp", "#include \"menu/menu.h\"", "menu/ is not below console/"},
      {"menu/a.cpp", "#include \"console/console.h\"", nullptr},
      {"menu/a.cpp", "#include \"content/basic_listing.h\"", nullptr},
      {"menu/a.cpp", "#include \"commands/ls.h\"", "commands/ is not below menu/"},
      {"menu/a.cpp", "#include \"cli/command_table.h\"",
       "cli/, menu/ and web/ never include each other"},
      {"cli/a.cpp", "#include \"commands/ls.h\"", nullptr},
      {"cli/a.cpp", "#include \"host/host_file.h\"", nullptr},
      {"cli/a.cpp", "#include \"menu/prompts.h\"", "cli/, menu/ and web/ never include each other"},
      {"cli/a.cpp", "#include \"web/page.h\"", "cli/, menu/ and web/ never include each other"},
      {"cli/a.cpp", "#include \"console/console.h\"", "console/ is not below cli/"},
      {"commands/a.cpp", "#include \"content/screen_pixels.h\"", nullptr},
      {"commands/a.cpp", "#include \"menu/prompts.h\"", "menu/ is not below commands/"},
      {"commands/a.cpp", "#include \"cli/output.h\"", "cli/ is not below commands/"},
      {"commands/a.cpp", "#include \"console/console.h\"", "console/ is not below commands/"},
      {"commands/a.cpp", "#include \"program/program.h\"", "program/ is not below commands/"},
      // The commands' library keeps to memory: of host/ only its Result and the escaping.
      {"commands/a.cpp", "#include \"host/result.h\"", nullptr},
      {"commands/a.cpp", "#include \"host/escaped_text.h\"", nullptr},
      {"commands/a.cpp", "#include \"host/host_file.h\"",
       "host/host_file.h opens host files, streams or locks: not for commands/"},
      {"commands/a.cpp", "#include \"host/image_lock.h\"",
       "host/image_lock.h opens host files, streams or locks: not for commands/"},
      {"commands/a.cpp", "#include <cstdio>", "<cstdio> is a stream or host file header: not for commands/"},
      {"commands/a.cpp", "#include <fstream>", "<fstream> is a stream or host file header: not for commands/"},
      {"commands/a.cpp", "#include <string>", nullptr},
      {"commands/a_test.cpp", "#include <cstdio>", nullptr},
      // std::filesystem belongs to host/, where the system is called.
      {"cli/a.cpp", "#include <filesystem>", "std::filesystem is for host/ alone, the one caller of the system"},
      {"fs/a.cpp", "namespace fs = std::filesystem;", "std::filesystem is for host/ alone, the one caller of the system"},
      {"host/a.cpp", "#include <filesystem>", nullptr},
      {"cli/a_test.cpp", "#include <filesystem>", nullptr},
      {"program/main.cpp", "#include \"cli/command_table.h\"", nullptr},
      {"program/main.cpp", "#include \"menu/menu.h\"", nullptr},
      // The page: over the library and the commands' cores, as the shell is.
      {"web/page.cpp", "#include \"fs/repair.h\"", nullptr},
      {"web/page.cpp", "#include \"commands/ls.h\"", nullptr},
      {"web/page.cpp", "#include \"cli/options.h\"", "cli/, menu/ and web/ never include each other"},
      {"web/page.cpp", "#include \"../cli/image_files.h\"", "cli/, menu/ and web/ never include each other"},
      {"web/page.cpp", "#include \"menu/menu.h\"", "cli/, menu/ and web/ never include each other"},
      {"web/page.cpp", "#include \"console/console.h\"", "console/ is not below web/"},
      // Nor does its build compile another folder's sources by path.
      {"web/CMakeLists.txt", "add_executable(page page.cpp ../commands/ls.cpp)",
       "compiles a source of another folder by its path: not for web/"},
      {"web/wasm.cmake", "  ${PROJECT_SOURCE_DIR}/fs/check.cpp",
       "compiles a source of another folder by its path: not for web/"},
      {"web/CMakeLists.txt", "target_link_libraries(page PRIVATE commands)", nullptr},
      {"commands/a.cpp", "#include \"web/page.h\"", "web/ is not below commands/"},
      {"fs/a.cpp", "#include \"web/page.h\"", "web/ is not below fs/"},
      // Angle brackets, spaces after the hash and paths through ".." are read as the compiler
      // reads them.
      {"fs/a.cpp", "#include <commands/ls.h>", "commands/ is not below fs/"},
      {"fs/a.cpp", "  #  include \"commands/ls.h\"", "commands/ is not below fs/"},
      {"fs/a.cpp", "#include \"../content/basic_listing.h\"", "content/ is not below fs/"},
      {"fs/sub/a.cpp", "#include \"../layout.h\"", nullptr},
      // A name without a folder is the file's own folder's; other libraries are not checked.
      {"commands/a.cpp", "#include \"version.h\"", nullptr},
      {"cli/a.cpp", "#include <CLI/CLI.hpp>", nullptr},
      {"image/a.cpp", "#include <zlib.h>", nullptr},
      // Tests may use the test helpers, and only what their own folder may; nothing else may.
      {"fs/a_test.cpp", "#include \"tests/support/fixture_image.h\"", nullptr},
      {"commands/a_test.cpp", "#include \"fuzz/damaged_image.h\"", nullptr},
      {"fs/a_test.cpp", "#include \"commands/manifest.h\"", "commands/ is not below fs/"},
      {"fs/a.cpp", "#include \"tests/support/fixture_image.h\"",
       "tests/ is for tests only, and this is no test of fs/"},
      {"menu/a_test.cpp", "#include \"bench/x.h\"",
       "bench/ is for tests only, and this is no test of menu/"},
      // Outside the layers nothing is checked.
      {"tests/a.cpp", "#include \"commands/manifest.h\"", nullptr},
      {"fuzz/a.cpp", "#include \"menu/menu.h\"", nullptr},
      {"bench/a.cpp", "#include \"program/program.h\"", nullptr},
  };
  // An allowed row must give an empty result; a refused row must give exactly one violation, with
  // the file, line and reason compared in full.
  for (const Case& c : cases) {
    // All rows go through the same few assertions, so the trace is what tells which row a failure
    // belongs to.
    SCOPED_TRACE(std::string(c.file) + ": " + c.include_line);
    // Made anew for each row. With one tree for the whole loop, the refused include written by an
    // early row would still be reported in the rows after it.
    TempDir tree;
    put(tree, c.file, std::string("// A file.\n") + c.include_line + "\n");
    const std::vector<LayeringViolation> found = find_layering_violations(tree.path());
    if (c.reason == nullptr) {
      // The streamed text is evaluated only when the expectation fails, which means found has an
      // element; front() is never called on an empty vector.
      EXPECT_TRUE(found.empty()) << describe(found.front());
    } else {
      // ASSERT and not EXPECT, because the lines below index found[0]. A failure here leaves the
      // whole test, so the rows after it are not run.
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].file, c.file);
      EXPECT_EQ(found[0].line, 2);
      EXPECT_EQ(found[0].reason, c.reason);
      EXPECT_EQ(found[0].line, 2);
    }
  }
}

// Compares the complete result for a tree with several files: what is reported, what is passed
// over, and the order by path and then by line.
TEST(Layering, NamesEveryViolationByFileAndLineInOrder) {
  TempDir tree;
  // Written before the fs/ file but expected after it, so the order must come from sorting the
  // paths and not from the order in which the files were made.
  put(tree, "menu/b.cpp", "#include \"cli/x.h\"\n");
  put(tree, "fs/a.cpp",
      "// A file.\n"
      "#include <vector>\n"
      "#include \"fs/a.h\"\n"
      "// #include \"commands/commented_out.h\"\n"
      "const char* text = \"#include \\\"menu/in_a_string.h\\\"\";\n"
      "\n"
      "#include \"content/c.h\"  // after a blank line\n"
      "#include \"menu/m.h\"\n");
  // Its include would be refused in a source file, but .txt is not among the extensions that
  // is_source accepts, so the file is never read.
  put(tree, "fs/notes.txt", "#include \"menu/m.h\"\n");
  const std::vector<LayeringViolation> found = find_layering_violations(tree.path());
  // The fifth member, verb, is left out of these rows and so takes its default, "includes". It
  // takes part in the comparison, since the defaulted operator== covers all members.
  const std::vector<LayeringViolation> expected = {
      {"fs/a.cpp", 7, "content/c.h", "content/ is not below fs/"},
      {"fs/a.cpp", 8, "menu/m.h", "menu/ is not below fs/"},
      {"menu/b.cpp", 1, "cli/x.h", "cli/, menu/ and web/ never include each other"},
  };
  EXPECT_EQ(found, expected);
  // Fixes the printed form: path from the tree's root with '/', line, quoted header, then the
  // reason.
  EXPECT_EQ(describe(found[0]), "fs/a.cpp:7: includes \"content/c.h\": content/ is not below fs/");
}

// The program CTest runs on the project's tree: its exit status and what it prints.
TEST(Layering, CheckFailsNamingTheIncludeAndPassesACleanTree) {
  // The program's path comes from the environment. getenv gives null when the variable is not set,
  // and the assertion below stops the test before that null could be made into a string.
  const char* program = std::getenv("LAYERING_CHECK");
  ASSERT_NE(program, nullptr) << "LAYERING_CHECK names the layering_check program";
  TempDir tree;
  // A host/ folder has to exist even in the clean tree: main refuses a root without one with
  // status 2, before it checks anything.
  put(tree, "host/h.h", "#pragma once\n");
  put(tree, "fs/f.cpp", "#include \"host/h.h\"\n");
  // Runs the program on the tree, with the list of known includes if one is given, and appends its
  // standard output to output. The paths are quoted so that spaces in them survive the shell.
  // Messages on standard error are not captured.
  auto run = [&](std::string* output, const std::string& known = "") {
    std::string command = std::string("\"") + program + "\" \"" + tree.path().string() + "\"";
    if (!known.empty()) command += " \"" + known + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, got);
    // Waits for the program to end and returns its wait status, not the bare exit code: on Linux
    // an exit with 1 comes back as 256. That is why the callers compare the result with 0 alone.
    return pclose(pipe);
  };
  std::string clean;
  EXPECT_EQ(run(&clean), 0);
  // A tree without violations prints nothing at all, not even a summary.
  EXPECT_EQ(clean, "");

  // Writes host/h.h again, now with an include that points up from the lowest layer on its second
  // line. No fs/f.h is needed, as the check does not look for it.
  put(tree, "host/h.h", "#pragma once\n#include \"fs/f.h\"\n");
  std::string report;
  EXPECT_NE(run(&report), 0);
  // After the violations comes one line with their count, which main prints only when the count is
  // above zero.
  EXPECT_EQ(report,
            "host/h.h:2: includes \"fs/f.h\": fs/ is not below host/\n"
            "1 failure(s) of the layering\n");

  // A known include is printed and let through; one known that is gone fails.
  write_file(tree.file("known.txt"), std::string("# comment\nhost/h.h fs/f.h\n"));
  // The list pairs a file with an include and holds no line number, so an entry stays valid when
  // the include moves within its file. main marks the line "known:" and does not count it, so the
  // status is 0 and no summary follows.
  std::string let_through;
  EXPECT_EQ(run(&let_through, tree.file("known.txt")), 0);
  EXPECT_EQ(let_through, "known: host/h.h:2: includes \"fs/f.h\": fs/ is not below host/\n");

  // The include goes away while known.txt still lists it. main then finds a known pair that it has
  // not seen in this run and counts it as a failure.
  put(tree, "host/h.h", "#pragma once\n");
  std::string gone;
  EXPECT_NE(run(&gone, tree.file("known.txt")), 0);
  EXPECT_EQ(gone,
            "host/h.h no longer includes \"fs/f.h\": take it off the list of known includes\n"
            "1 failure(s) of the layering\n");
}

}  // namespace

namespace {

// The page shows the library's words; it never writes a message of commands/ out again.
TEST(Layering, ThePageRepeatsNoMessageOfTheCommands) {
  // Of all the texts below, one may be found. The others each miss one condition: being a literal,
  // length, number of words, or standing in a source that is no test.
  TempDir tree;
  // The message to find has six words and 29 characters. "no file" is too short, and "directory
  // tracks" is long enough with 16 characters but has only two words. The quote inside the char
  // literal must not be taken for the start of a string, or the literals after it would be paired
  // wrongly.
  put(tree, "commands/put.cpp",
      "// \"a comment is no message at all\"\n"
      "return fail(\"an address is 16384 to 524287\");\n"
      "char quote = '\"'; const char* short_one = \"no file\";\n"
      "const char* two_words = \"directory tracks\";\n");
  // Long enough and with enough words, but it stands in a test file, whose literals do not count
  // as messages.
  put(tree, "commands/put_test.cpp", "EXPECT_EQ(x, \"a test's own words here\");\n");
  put(tree, "web/page.js",
      "say('an address is 16384 to 524287');\n"
      "say('a comment is no message at all');\n"
      "say('no file'); say(\"a test's own words here\"); say('directory tracks');\n"
      "  // an address is 16384 to 524287, as a comment says\n");
  put(tree, "web/page.cpp", "// nothing\n");
  const std::vector<LayeringViolation> found = find_repeated_words(tree.path());
  // Stops here on any other count, since the lines below read found[0].
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].file, "web/page.js");
  EXPECT_EQ(found[0].line, 1);
  // For a repeated message this field holds the message's text, where an include's violation holds
  // the header.
  EXPECT_EQ(found[0].include, "an address is 16384 to 524287");
  EXPECT_EQ(describe(found[0]),
            "web/page.js:1: repeats \"an address is 16384 to 524287\": a message of commands/ "
            "written again: show what the library returns");
}

}  // namespace
