#include "engine/helper/ConfigFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "TestSupport.h"

using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

namespace {

std::vector<CmdLineParam> twoParams() {
    return {CmdLineParam{L"width", L"--width", L"-w", true, L"-1", nullptr},
            CmdLineParam{L"window", L"--window", L"-win", false, L"0", nullptr}};
}

}  // namespace

TEST(ConfigFile, DefaultPathIsInTheApplicationDataFolder) {
    EXPECT_EQ(ConfigFile::defaultPath(),
              std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Lunnet" / "config.txt");
}

TEST(ConfigFile, ReadingRules) {
    TempDir dir;
    const auto path = dir / "config.txt";
    writeBytes(path,
               "\xEF\xBB\xBF-w 1024\n"
               " leading space\n"
               "-d\n"
               "emptyvalue \n"
               "-a two words\n"
               "x 1\n"
               "x 2\n"
               "\n"
               "-h 600");
    ConfigFile config(twoParams(), path.wstring());
    EXPECT_TRUE(config.existed());
    EXPECT_EQ(config.get(L"-w"), L"1024");
    EXPECT_EQ(config.get(L"-win"), L"");
    EXPECT_EQ(config.get(L"-d"), L"-d");
    EXPECT_EQ(config.get(L"-a"), L"two words");
    EXPECT_EQ(config.get(L"x"), L"2") << "a later line replaces an earlier one";
    EXPECT_EQ(config.get(L"-h"), L"600") << "a last line without line end counts";
    EXPECT_EQ(config.getEntries().count(L""), 0u);
    EXPECT_EQ(config.getEntries().count(L"emptyvalue"), 0u);
}

TEST(ConfigFile, WritesSortedEntriesWithValuesOnly) {
    TempDir dir;
    const auto path = dir / "Lunnet" / "config.txt";
    {
        ConfigFile config(twoParams(), path.wstring());
        EXPECT_FALSE(config.existed());
        config.set(L"-w", L"800");
        config.set(L"b", L"x");
        config.set(L"B", L"y");
        config.set(L"empty", L"");
    }
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF-w 800\nB y\nb x\n");
}

TEST(ConfigFile, WhatIsWrittenReadsBackTheSame) {
    TempDir dir;
    const auto path = dir / "config.txt";
    // Found by fuzzing: a line end converted twice (CR CR LF) left "800\r" as the value, which
    // was written back and then read as "800".
    writeBytes(path, "-w  800\r\r\n-h\n\n noKey\n-d GLImmediateDrawer trailing words\n-a \xFF\xFEJACK\n");
    std::map<std::wstring, std::wstring> first;
    {
        ConfigFile config(twoParams(), path.wstring());
        EXPECT_EQ(config.get(L"-w"), L" 800");
        first = config.getEntries();
    }
    ConfigFile again(twoParams(), path.wstring());
    EXPECT_EQ(again.getEntries(), first);
}

TEST(ConfigFile, BadFilesNeverStopTheProgram) {
    TempDir dir;
    const auto path = dir / "config.txt";
    std::string binary;
    for (int i = 0; i < 3000; ++i) {
        binary += static_cast<char>(i * 37 & 0xFF);
    }
    const std::string contents[] = {
        "",
        binary,
        "\xFF\xFE-w 5\n\xC3\x28 \xA0\xA1\n",
        "-w 1\n" + std::string(20000, 'k') + " v\n-h 2\n",
    };
    for (const std::string& content : contents) {
        writeBytes(path, content);
        {
            ConfigFile config(twoParams(), path.wstring());
            config.set(L"-win", L"1");
        }
        const std::string written = readBytes(path);
        EXPECT_EQ(written.substr(0, 3), "\xEF\xBB\xBF");
        EXPECT_NE(written.find("-win 1\n"), std::string::npos);
    }
}

TEST(ConfigFile, LongLineEndsReadingButKeepsWhatCameBefore) {
    TempDir dir;
    const auto path = dir / "config.txt";
    writeBytes(path, "-w 1\n" + std::string(20000, 'k') + " v\n-h 2\n");
    ConfigFile config(twoParams(), path.wstring());
    EXPECT_EQ(config.get(L"-w"), L"1");
    EXPECT_EQ(config.getEntries().count(L"-h"), 0u);
}

TEST(ConfigFile, FolderThatCannotBeCreatedIsLoggedAndHarmless) {
    TempDir dir;
    // A file where the settings folder should be: the folder cannot be made, even by root.
    writeBytes(dir / "Lunnet", "in the way");
    const auto path = dir / "Lunnet" / "config.txt";
    testsupport::LogCapture log;
    {
        ConfigFile config(twoParams(), path.wstring());
        EXPECT_FALSE(config.existed());
        config.set(L"-w", L"5");
    }
    EXPECT_EQ(readBytes(dir / "Lunnet"), "in the way");
    EXPECT_TRUE(log.containsPrefix(L"UTF8File: Could not open file: "));
}
