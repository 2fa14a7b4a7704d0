// The check's findings about the tree of subdirectories: numbers used twice or out of range,
// entries naming a directory that is not there, loops, and directories that claim sectors.
#pragma once

#include <map>
#include <vector>

#include "fs/check.h"
#include "fs/subdirectories.h"

// The findings of each in-use entry about the tree, by slot index, each in the order met.
std::map<int, std::vector<Finding>> tree_findings(const DiskImage& disk, const DirectoryTree& tree,
                                                  const DiskWalk& walk);
