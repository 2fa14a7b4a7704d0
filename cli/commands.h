// The one-shot commands. Each takes the arguments after its name and returns the exit status.
#pragma once

#include <string>
#include <vector>

using CommandArgs = std::vector<std::string>;

// These functions share one signature because the table in command_table.cpp holds them as plain
// function pointers; a new command needs an entry there as well. For 'dskutil ls a.dsk' the
// arguments are just a.dsk.
int run_ls(const CommandArgs& args);
int run_info(const CommandArgs& args);
int run_get(const CommandArgs& args);
int run_cat(const CommandArgs& args);
// When the host write fails part-way, put, rm and attr must return 1 and leave the old image's
// bytes as they were; change_commands_test.cpp holds them to it.
int run_put(const CommandArgs& args);
int run_rm(const CommandArgs& args);
int run_mkdir(const CommandArgs& args);
int run_rmdir(const CommandArgs& args);
int run_mv(const CommandArgs& args);
int run_cp(const CommandArgs& args);
int run_label(const CommandArgs& args);
int run_attr(const CommandArgs& args);
int run_new(const CommandArgs& args);
int run_convert(const CommandArgs& args);
int run_check(const CommandArgs& args);
int run_repair(const CommandArgs& args);
int run_undelete(const CommandArgs& args);
int run_unpack(const CommandArgs& args);
int run_pack(const CommandArgs& args);
int run_map(const CommandArgs& args);
int run_list(const CommandArgs& args);
int run_screen(const CommandArgs& args);
int run_format(const CommandArgs& args);
int run_name(const CommandArgs& args);
int run_clear(const CommandArgs& args);
int run_find(const CommandArgs& args);
int run_grep(const CommandArgs& args);
int run_dupes(const CommandArgs& args);
int run_diff(const CommandArgs& args);
int run_catalog(const CommandArgs& args);
int run_snapshot(const CommandArgs& args);
