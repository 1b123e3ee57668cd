#pragma once
// The one scratch directory of the tests: a fresh directory of its own under the system's
// temporary folder, optionally the working directory while it lives, and removed with all it
// holds when it goes. Made and removed through the file system library, never the shell, so a
// path with spaces or quotes in it cannot run anything.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

class ScratchDir {
public:
    // prefix names the tests in the directory's name, so that one left by a crash is told apart;
    // a '/' in it (a parameterised test's name) stands as '-', so the directory is one level.
    explicit ScratchDir(std::string prefix = "quorvex")
    {
        for (char& c : prefix) {
            if (c == '/') {
                c = '-';
            }
        }
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / (prefix + "-XXXXXX")).string();
        if (error) {
            pattern = "/tmp/" + prefix + "-XXXXXX";
        }
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!previous_.empty()) {
            std::filesystem::current_path(previous_, ignored);
        }
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // False where the directory could not be made; a test asserts it before using Path().
    bool Made() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Makes the directory the working directory until it goes (or Leave); false where it cannot.
    bool Enter()
    {
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        if (error || !Made()) {
            return false;
        }
        std::filesystem::current_path(path_, error);
        if (error) {
            return false;
        }
        if (previous_.empty()) {
            previous_ = here;
        }
        return true;
    }
    // Back to the working directory Enter found.
    void Leave()
    {
        std::error_code ignored;
        if (!previous_.empty()) {
            std::filesystem::current_path(previous_, ignored);
        }
        previous_.clear();
    }

    // A subdirectory (and its parents), made where missing; its path. Neither this nor Write
    // makes anything when the directory itself could not be made.
    std::string Dir(const std::string& name) const
    {
        std::error_code ignored;
        if (Made()) {
            std::filesystem::create_directories(File(name), ignored);
        }
        return File(name);
    }

    // The whole of a file inside, written with any missing parent directories.
    void Write(const std::string& name, const std::string& bytes) const
    {
        if (!Made()) {
            return;
        }
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path(), ignored);
        std::ofstream out(File(name), std::ios::binary);
        out << bytes;
    }
    // The whole of a file inside; empty where it is missing.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
    std::filesystem::path previous_;
};
