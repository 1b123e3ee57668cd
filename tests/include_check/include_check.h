#pragma once
// Reads the table of which folders may include which (tests/include_layers.txt) and checks every
// quoted include of a source tree against it.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace include_check {

struct LayerTable {
    std::vector<std::string> order;                      // folders bottom to top
    std::map<std::string, std::set<std::string>> reach;  // every folder a folder may include
};

// Fills table from the text; every problem of the text is added to errors.
void ParseLayerTable(const std::string& text, LayerTable* table, std::vector<std::string>* errors);

// The folder of the table that holds a file (the longest listed prefix of its path below the
// root), or empty.
std::string FolderOf(const LayerTable& table, const std::string& relativePath);

// Checks the .h and .cpp files below root; skips build trees, hidden folders and tests/fixtures.
// An include that is not found, a file outside every folder and an include the table does not
// allow each add a line to errors.
void CheckTree(const std::filesystem::path& root, const LayerTable& table, std::vector<std::string>* errors);

}  // namespace include_check
