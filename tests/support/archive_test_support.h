/*
 * Gives each archive or script test a scratch directory as its working directory, an
 * ArchiveEnvironment that resolves two directory names and keeps the last registry write, and a
 * MessageManager writing test.log there. SetUp installs these in that order and TearDown undoes
 * them in reverse, deleting the log before the environment is removed and the directory left.
 */
#pragma once
// Shared by the archive and script tests: a fresh scratch directory per test (the
// working directory while the test runs), a log written there and read back, and data
// paths "Scripts" (a subdirectory) and "Working" (the temporary directory itself).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "archive/archive_environment.h"
#include "foundation/message_manager.h"
#include "foundation/random.h"
#include "tests/support/scratch_dir.h"

class TestEnvironment : public ArchiveEnvironment {
public:
    std::string working;
    std::string scripts;
    std::string lastValueName;
    std::string lastValueText;

    bool ChangeDirByName(const char* pathName) override
    {
        // Names compare without regard to case; any other name fails and leaves the working
        // directory as it was.
        if (strcasecmp(pathName, "Scripts") == 0) {
            return chdir(scripts.c_str()) == 0;
        }
        if (strcasecmp(pathName, "Working") == 0) {
            return chdir(working.c_str()) == 0;
        }
        return false;
    }
    void StoreRegistryText(const char* valueName, const char* text) override
    {
        // Keeps only the most recent write.
        lastValueName = valueName;
        lastValueText = text;
    }
};

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT ends SetUp here if the scratch directory can't be entered, so nothing else is
        // installed.
        ASSERT_TRUE(scratch.Enter());
        dir = scratch.Path();
        environment.working = dir;
        environment.scripts = scratch.Dir("scripts");
        SetArchiveEnvironment(&environment);
        Random::Init();
        log = new MessageManager;
        log->Open(4, true, "test.log");
    }
    void TearDown() override
    {
        delete log;
        SetArchiveEnvironment(nullptr);
        scratch.Leave();
    }

    // Everything logged so far (the log is flushed first).
    std::string LogText()
    {
        log->Flush();
        return ReadFile(dir + "/test.log");
    }
    bool Logged(const std::string& line) { return LogText().find(line) != std::string::npos; }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    // Whether the path exists, whatever its kind.
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    std::string Cwd()
    {
        char buffer[4096];
        // An empty string if getcwd fails, for example on a path longer than the buffer.
        return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
    }

    ScratchDir scratch{"quorvex-archive"};
    std::string dir;
    TestEnvironment environment;
    MessageManager* log = nullptr;
};
