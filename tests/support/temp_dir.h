/*
 * TestTempDirTest gives gtest fixtures a scratch directory: SetUp enters it and keeps its path in
 * dir, failing when Enter fails, and TearDown leaves it. ReadAll and WriteAll move whole files as
 * raw bytes.
 */
#pragma once
// A fresh scratch directory per test, made the working directory while the test runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.Enter());
        dir = scratch.Path();
    }
    void TearDown() override { scratch.Leave(); }
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteAll(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    ScratchDir scratch{"quorvex-foundation"};
    std::filesystem::path dir;
};
