/*
 * Checks the log file's name, the layout of its records, the switch that turns it on, and the
 * shortening of long texts. DebugLog is one object for the whole process, so its file and its
 * switch are shared with the other tests; the fixture turns it off before and after each test.
 * Because earlier records may already be in the file, the tests compare its end, search for a
 * text, or compare it with its former content. LogCapture receives messages directly, even while
 * the file is off.
 */
#include "engine/helper/DebugLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"

namespace {

class DebugLogTest : public testing::Test {
protected:
    // An earlier test may have left the log on, and the tests for the disabled log depend on this
    // state.
    void SetUp() override { DebugLog::instance().setEnabled(false); }
    void TearDown() override { DebugLog::instance().setEnabled(false); }

    static std::filesystem::path logPath() { return DebugLog::instance().getFilePath(); }
};

// Has to match the log byte for byte: ten tabs, then the path as the build passes it, two spaces
// and the line number.
std::string location(int line) {
    return "\t\t\t\t\t\t\t\t\t\t(tests/helper/DebugLogTest.cpp  line:" + std::to_string(line) + ")";
}

}  // namespace

TEST_F(DebugLogTest, FileNameIsHomeAndSeconds) {
    const std::wstring name = std::filesystem::path(logPath()).filename().wstring();
    // 15 characters of prefix, 10 digits and 4 of extension make 29. This is an ASSERT because
    // substr below throws when it starts beyond the end of a shorter name.
    ASSERT_EQ(name.size(), std::wstring(L"QuorlDebugFile-").size() + 10 + 4);
    EXPECT_EQ(name.substr(0, 15), L"QuorlDebugFile-");
    EXPECT_EQ(name.substr(25), L".txt");
    for (wchar_t c : name.substr(15, 10)) {
        EXPECT_TRUE(c >= L'0' && c <= L'9');
    }
    EXPECT_EQ(std::filesystem::path(logPath()).parent_path(), testsupport::programHome());
}

TEST_F(DebugLogTest, DisabledLogWritesNothing) {
    // Another test in this process may have made the file already.
    const std::string before = testsupport::readBytes(logPath());
    LOG(L"DebugLogTest: not written");
    EXPECT_EQ(testsupport::readBytes(logPath()), before);
}

TEST_F(DebugLogTest, RecordsAreMessageLocationAndEmptyLine) {
    DebugLog::instance().setEnabled(true);
    // Must stay directly above its LOG call; a line put between them makes the expected number
    // wrong.
    const int firstLine = __LINE__ + 1;
    LOG(L"DebugLogTest: first " << 42 << L" " << 0.5 << L" " << "narrow");
    const int secondLine = __LINE__ + 1;
    LOG(L"DebugLogTest: caf\u00E9 \u03A9");

    const std::string text = testsupport::readBytes(logPath());
    const std::string expectedTail = "DebugLogTest: first 42 0.5 narrow\n" + location(firstLine) +
                                     "\n\n"
                                     "DebugLogTest: caf\xC3\xA9 \xCE\xA9\n" +
                                     location(secondLine) + "\n\n";
    // Guards the subtraction below: sizes are unsigned, and a file shorter than the tail would
    // wrap round to a huge offset.
    ASSERT_GE(text.size(), expectedTail.size());
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(text.substr(text.size() - expectedTail.size()), expectedTail);
}

TEST_F(DebugLogTest, MessagesBeforeEnablingAreDiscarded) {
    LOG(L"DebugLogTest: too early");
    DebugLog::instance().setEnabled(true);
    LOG(L"DebugLogTest: in time");
    // Read while the log is still on, so a record has to be in the file as soon as LOG returns.
    const std::string text = testsupport::readBytes(logPath());
    EXPECT_EQ(text.find("too early"), std::string::npos);
    EXPECT_NE(text.find("in time"), std::string::npos);
}

TEST_F(DebugLogTest, FloatsUseDefaultStreamFormatting) {
    testsupport::LogCapture capture;
    // Streams print six significant digits by default: 0.016666668 becomes 0.0166667, and 1234567
    // becomes 1.23457e+06.
    LOG(L"x " << 44100.0 << L" " << 0.016666668f << L" " << 1e-7 << L" " << 1234567.0);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0], L"x 44100 0.0166667 1e-07 1.23457e+06");
}

TEST_F(DebugLogTest, ShortenedTextKeepsSurrogatePairsWhole) {
    const std::wstring face = L"\U0001F600";  // two units where wchar_t has 16 bits
    const std::wstring a39(39, L'a');
    // max counts characters, not units, and the dots come on top of it. 39 letters and the emoji
    // are 40 characters and stay whole, although they take 41 units in UTF-16; with a "b" after
    // them they are 41, and the "b" gives way to "...".
    const struct {
        std::wstring text;
        size_t max;
        std::wstring expected;
    } cases[] = {
        {a39 + face, 40, a39 + face},
        {a39 + face + L"b", 40, a39 + face + L"..."},
        {a39 + L"b" + face, 40, a39 + L"b..."},
        {face + face, 1, face + L"..."},
        {L"", 0, L""},
        {L"ab", 0, L"..."},
        // An unpaired surrogate is one character too, and stays as it was.
        {std::wstring(1, static_cast<wchar_t>(0xD83D)) + L"bc", 1,
         std::wstring(1, static_cast<wchar_t>(0xD83D)) + L"..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DebugLog::shortened(c.text, c.max), c.expected)
            << "max " << c.max << ", " << c.text.size() << " units";
    }
}

TEST_F(DebugLogTest, CharactersAboveTheBasicPlaneReachTheFileAsFourBytes) {
    DebugLog::instance().setEnabled(true);
    LOG(L"DebugLogTest: face \U0001F600 Zo\u00EB");
    DebugLog::instance().setEnabled(false);
    EXPECT_NE(testsupport::readBytes(logPath()).find("DebugLogTest: face \xF0\x9F\x98\x80 Zo\xC3\xAB\n"),
              std::string::npos);
}
