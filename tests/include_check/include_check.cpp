/*
 * Checks that the quoted includes of a source tree keep to a table of layers. ParseLayerTable
 * reads lines of the form "folder: names" from the bottom layer up and closes each folder's reach
 * over the folders it names, so the finished table needs no further walking. CheckTree walks the
 * tree and uses FolderOf to map each .h and .cpp file, and each include it names, to a folder of
 * the table. It reports an include whose folder is neither the file's own nor in that folder's
 * reach. Problems are collected as text lines, and neither function stops at the first one.
 */
#include "tests/include_check/include_check.h"

#include <fstream>
#include <sstream>

namespace include_check {

namespace fs = std::filesystem;

namespace {

// Stream extraction splits on blanks, so a blank or empty line gives no words and every word it
// gives is non-empty.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

bool IsSourceFile(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp";
}

// rfind at position 0 tests for a prefix, so "build", "build-release" and ".git" are all skipped,
// while tests/fixtures must match as that exact path below the root.
bool SkippedDirectory(const fs::path& relative)
{
    const std::string name = relative.filename().string();
    return name.rfind("build", 0) == 0 || name.rfind('.', 0) == 0 || relative == fs::path("tests/fixtures");
}

}  // namespace

void ParseLayerTable(const std::string& text, LayerTable* table, std::vector<std::string>* errors)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Everything from the first '#' on is comment, so a ':' after it, as in "# only a comment:
        // here", is never seen.
        line = line.substr(0, line.find('#'));
        const size_t colon = line.find(':');
        // A line without ':' is an error only when words are left, so blank and comment-only lines
        // pass.
        if (colon == std::string::npos) {
            if (!Words(line).empty()) {
                errors->push_back("table line " + std::to_string(number) + ": no ':' after the folder");
            }
            continue;
        }
        const std::vector<std::string> head = Words(line.substr(0, colon));
        if (head.size() != 1) {
            errors->push_back("table line " + std::to_string(number) + ": one folder before ':'");
            continue;
        }
        const std::string& folder = head[0];
        if (table->reach.count(folder) != 0) {
            errors->push_back("table line " + std::to_string(number) + ": " + folder + " is listed twice");
            continue;
        }
        std::set<std::string> reach;
        // Words apply left to right, and an exclusion removes only what earlier words added: in
        // "side: * -top" the star takes every folder listed so far and -top then drops top,
        // whereas "-top *" would add it back. Only the named folder is removed, not the folders it
        // reaches.
        for (const std::string& word : Words(line.substr(colon + 1))) {
            if (word == "*" || word == "platform/*") {
                for (const std::string& below : table->order) {
                    if (word == "*" || below.rfind("platform/", 0) == 0) {
                        reach.insert(below);
                    }
                }
            } else if (word[0] == '-') {
                reach.erase(word.substr(1));
            } else if (table->reach.count(word) == 0) {
                errors->push_back("table line " + std::to_string(number) + ": " + folder + " names " + word +
                                  ", which is not listed above it");
            } else {
                reach.insert(word);
                // Adding the named folder's own reach makes reach transitive: after "platform/b:
                // platform/a", the line "base: platform/b" gives base both folders.
                reach.insert(table->reach[word].begin(), table->reach[word].end());
            }
        }
        table->order.push_back(folder);
        table->reach[folder] = reach;
    }
}

std::string FolderOf(const LayerTable& table, const std::string& relativePath)
{
    std::string best;
    // The longest folder that ends right before a '/' of the path wins over a shorter one.
    // "platform/bx/x.h" does not match "platform/b", because the character after that prefix is
    // 'x'.
    for (const std::string& folder : table.order) {
        if (relativePath.size() > folder.size() && relativePath.compare(0, folder.size(), folder) == 0 &&
            relativePath[folder.size()] == '/' && folder.size() > best.size()) {
            best = folder;
        }
    }
    return best;
}

namespace {

// The quoted name of an `#include "..."` line (blanks allowed around '#'), else false.
bool QuotedInclude(const std::string& line, std::string* spelled)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') {
        return false;
    }
    at = line.find_first_not_of(" \t", at + 1);
    // compare checks only these seven letters, so whatever follows "include" must be blanks and
    // then a quote, or the next test rejects the line.
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
        return false;
    }
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"') {
        return false;
    }
    const size_t close = line.find('"', at + 1);
    if (close == std::string::npos || close == at + 1) {
        return false;
    }
    *spelled = line.substr(at + 1, close - at - 1);
    return true;
}

}  // namespace

void CheckTree(const fs::path& root, const LayerTable& table, std::vector<std::string>* errors)
{
    std::error_code error;
    // Directory errors go to error rather than being thrown; a failed increment ends the loop, and
    // the error is reported once after it.
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path relative = fs::relative(it->path(), root);
        // disable_recursion_pending keeps the iterator out of a skipped directory, though the
        // directory's own entry is still visited and passed over here.
        if (it->is_directory()) {
            if (SkippedDirectory(relative)) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (!it->is_regular_file() || !IsSourceFile(relative)) {
            continue;
        }
        // generic_string uses '/' on every platform, which FolderOf's separator test relies on.
        const std::string name = relative.generic_string();
        const std::string folder = FolderOf(table, name);
        if (folder.empty()) {
            errors->push_back(name + ": lies in no folder of the table");
            continue;
        }
        std::ifstream in(it->path());
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::string spelled;
            if (!QuotedInclude(line, &spelled)) {
                continue;
            }
            std::string target;
            // A name is tried against the root first and then beside the including file.
            // lexically_normal collapses "." and ".." so that the result can be matched to a
            // folder.
            if (fs::is_regular_file(root / spelled)) {
                target = fs::path(spelled).lexically_normal().generic_string();
            } else if (fs::is_regular_file(it->path().parent_path() / spelled)) {
                target = (relative.parent_path() / spelled).lexically_normal().generic_string();
            } else {
                errors->push_back(name + ":" + std::to_string(number) + ": \"" + spelled + "\" is not in the tree");
                continue;
            }
            const std::string used = FolderOf(table, target);
            // at cannot throw here, because folder came from table.order and each folder in order
            // was given a reach entry. An include of a file outside every folder gives an empty
            // used, which no reach holds, so it is always reported.
            if (used != folder && table.reach.at(folder).count(used) == 0) {
                errors->push_back(name + ":" + std::to_string(number) + ": " + folder + " may not include \"" +
                                  spelled + "\" of " + (used.empty() ? std::string("no folder") : used));
            }
        }
    }
    if (error) {
        errors->push_back(root.string() + ": " + error.message());
    }
}

}  // namespace include_check
