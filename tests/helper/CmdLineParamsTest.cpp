/*
 * Runs CmdLineParams against a real config file and checks three results: the calls made to the
 * callback, the text left in the file and the usage text printed. The fixture's parse builds a new
 * CmdLineParams each time, so between two calls in one test only the file carries values over, as
 * between two runs of the program. The recorder and the usage stream do keep adding up, so tests
 * clear them before looking at the next run. The later tests use a callback that refuses values,
 * and the last one checks the integer reader alone, without a file.
 */
#include "engine/helper/CmdLineParams.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "engine/helper/ConfigFile.h"

using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Keeps the calls in the order parse makes them, which is the order of registration and not that
// of the arguments. A flag arrives with an empty value.
struct Recorder : CmdLineCallback {
    void handleParam(const CmdLineParam& param, const std::wstring& value) override {
        calls.emplace_back(param.name, value);
    }
    std::vector<std::pair<std::wstring, std::wstring>> calls;
};

// The application's parameters, recorded instead of handled: the eight of the usage text and
// "record", which is neither listed there nor remembered.
class CmdLineParamsTest : public testing::Test {
protected:
    void SetUp() override {
        configPath = ConfigFile::defaultPath();
        // Removes the whole folder and not just the file, so each test begins as a first run with
        // nothing remembered; writeConfig creates the folder again when a test needs a file
        // beforehand.
        std::filesystem::remove_all(std::filesystem::path(configPath).parent_path());
    }

    // `oneRun`: also a valued parameter "-once" that is neither remembered nor listed.
    void parse(std::vector<std::wstring> arguments, bool oneRun = false) {
        CmdLineParams params(std::move(arguments));
        params.setUsageStream(&usage);
        // The arguments are the name the callback sees, the long and short spelling, whether a
        // value follows, the default and the callback. The short spelling is also the key in the
        // file, so "--width 800" is stored as "-w 800".
        params.addParam(L"width", L"--width", L"-w", true, L"-1", &recorder);
        params.addParam(L"height", L"--height", L"-h", true, L"-1", &recorder);
        params.addParam(L"window", L"--window", L"-win", false, L"0", &recorder);
        params.addParam(L"mute", L"--mute", L"-m", false, L"0", &recorder);
        params.addParam(L"drawer", L"--drawer", L"-d", true, L"0", &recorder);
        params.addParam(L"audioAPI", L"--audio-api", L"-a", true, L"SDL", &recorder);
        params.addParam(L"debug", L"--debug", L"-debug", false, L"0", &recorder);
        params.addParam(L"help", L"--help", L"-help", false, L"0", &recorder);
        // Registered last, so its call comes after those of the other parameters above; the two
        // closing false values keep it out of the file and the usage text.
        params.addParam(L"record", L"--record", L"-rec", false, L"0", &recorder, false, false);
        if (oneRun) {
            params.addParam(L"once", L"--once", L"-once", true, L"", &recorder, false, false);
        }
        params.parse();
    }

    // The text goes in without the byte order mark that saved files begin with, so these tests
    // also cover reading a file that lacks one.
    void writeConfig(const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(configPath).parent_path());
        writeBytes(configPath, text);
    }

    std::string config() const { return readBytes(configPath); }

    std::wstring configPath;
    Recorder recorder;
    std::ostringstream usage;
};

// Saved lines follow a byte order mark and are sorted by key, not by registration: "-d" comes
// before "-debug" and "-h" before "-help".
const std::string kDefaults =
    "\xEF\xBB\xBF"
    "-a SDL\n-d 0\n-debug 0\n-h -1\n-help 0\n-m 0\n-w -1\n-win 0\n";

}  // namespace

TEST_F(CmdLineParamsTest, FirstRunWithoutArgumentsWritesDefaults) {
    parse({});
    // Defaults written on a first run are not handled in that same run; they reach the callback
    // only once a later run reads them from the file.
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(config(), kDefaults);
    EXPECT_TRUE(usage.str().empty());
}

TEST_F(CmdLineParamsTest, ValuedParametersAndTheirMemory) {
    parse({L"-w", L"800", L"--height", L"600"});
    const decltype(recorder.calls) expected = {{L"width", L"800"}, {L"height", L"600"}};
    EXPECT_EQ(recorder.calls, expected);
    EXPECT_NE(config().find("-w 800\n"), std::string::npos);
    EXPECT_NE(config().find("-h 600\n"), std::string::npos);

    // Later runs take them from the file, with or without other arguments; the first run
    // stored the other parameters' defaults too.
    recorder.calls.clear();
    parse({L"--mute"});
    // Width and height come from the first run's arguments, drawer and audioAPI from the defaults
    // it stored. Window is missing because flags in the file are not handled when arguments are
    // given.
    const decltype(recorder.calls) again = {
        {L"width", L"800"}, {L"height", L"600"}, {L"mute", L""}, {L"drawer", L"0"}, {L"audioAPI", L"SDL"}};
    EXPECT_EQ(recorder.calls, again);
}

TEST_F(CmdLineParamsTest, FlagsFromTheFileOnlyWithoutArguments) {
    writeConfig("-win 1\n");
    parse({});
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].first, L"window");

    recorder.calls.clear();
    // One argument is enough to stop the stored "-win 1" from being handled in this run, yet
    // saving must not lose it.
    parse({L"--debug"});
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].first, L"debug");
    EXPECT_NE(config().find("-win 1\n"), std::string::npos) << "the file's flag is kept";
    EXPECT_NE(config().find("-debug 1\n"), std::string::npos);
}

TEST_F(CmdLineParamsTest, FollowingArgumentIsTakenAsValueWhateverItIs) {
    parse({L"--width", L"--window"});
    // The string "--window" serves twice: as the value of width and as the window flag itself.
    const decltype(recorder.calls) expected = {{L"width", L"--window"}, {L"window", L""}};
    EXPECT_EQ(recorder.calls, expected);
}

TEST_F(CmdLineParamsTest, ValuedParameterAtTheEndGetsEmptyValue) {
    parse({L"-d"});
    const decltype(recorder.calls) expected = {{L"drawer", L""}};
    EXPECT_EQ(recorder.calls, expected);
    // The space in the search matters, since "-d" alone would also match the "-debug 0" line
    // stored by this first run.
    EXPECT_EQ(config().find("-d "), std::string::npos) << "an empty value is dropped from the file";
}

TEST_F(CmdLineParamsTest, HelpPrintsUsageOnceAndIsNeverRemembered) {
    parse({L"--help"});
    const decltype(recorder.calls) expected = {{L"help", L""}};
    EXPECT_EQ(recorder.calls, expected);
    const std::string text = usage.str();
    // Position 0 means that the output begins with this text. The usage line opens with a "-help"
    // of its own and then lists the parameters in order of registration, so "-help" appears again
    // at the end.
    EXPECT_EQ(
        text.find(
            "\nLunnet\n\nUsage:\nlunnet -help -w [val] -h [val] -win -m -d [val] -a [val] -debug -help\n"),
        0u);
    EXPECT_NE(config().find("-help 0\n"), std::string::npos);

    // A "-help 1" written by hand is ignored too.
    writeConfig("-help 1\n");
    recorder.calls.clear();
    usage.str("");
    parse({});
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(usage.str().empty());
    EXPECT_NE(config().find("-help 0\n"), std::string::npos);
}

TEST_F(CmdLineParamsTest, UsageTextIsExact) {
    parse({L"-help"});
    // The whole text is compared, tabs and double spaces included, so any change of wording or of
    // the listed parameters must be repeated here. The record parameter is registered too but has
    // no line.
    const std::string expected =
        "\nLunnet\n\nUsage:\nlunnet -help -w [val] -h [val] -win -m -d [val] -a [val] -debug "
        "-help\n\nFlags:\n"
        "--width [val] | -w [val]:\tSet the width of the window.\n"
        "--height [val] | -h [val]:\tSet the height of the window.\n"
        "--window | -win:\t\tSets whether to start the game in a window rather than fullscreen.\n"
        "--mute | -m:\t\tSwitches off the sound output.\n"
        "--drawer [name] | -d [name]:\t\tSets the renderer to use. Can be GLESDrawer (newer, more efficient) "
        "or "
        "GLImmediateDrawer (older, more compatible).\n"
        "--audio-api [name] | -a [name]:\t\tSets the audio API to use.  Can be SDL, DirectSound, ASIO, MME, "
        "ALSA, "
        "JACK, OSS, CoreAudio.\n"
        "--debug | -debug:\t\t\t\tOutput debug info to <home dir>/QuorlDebugFile<some long number>.txt.\n"
        "--help | -help:\t\t\t\tDisplay this help.\n";
    EXPECT_EQ(usage.str(), expected);
}

// A parameter for one run only: handled when given, never written to the file or read from
// it (an entry there is kept as it is), and absent from the usage line.
TEST_F(CmdLineParamsTest, UnrememberedParameterIsHandledButNeverStoredOrRead) {
    parse({L"--record"});
    decltype(recorder.calls) expected = {{L"record", L""}};
    EXPECT_EQ(recorder.calls, expected);
    EXPECT_EQ(config().find("-rec"), std::string::npos) << config();

    recorder.calls.clear();
    parse({L"-rec", L"--window"});
    ASSERT_FALSE(recorder.calls.empty());
    // Although "-rec" is given first, its call is the last one, after window and the values
    // remembered from the previous run.
    EXPECT_EQ(recorder.calls.back(), std::make_pair(std::wstring(L"record"), std::wstring()));
    EXPECT_EQ(config().find("-rec"), std::string::npos) << config();
    EXPECT_NE(config().find("-win 1\n"), std::string::npos);

    writeConfig("-rec 1\n-win 0\n");
    recorder.calls.clear();
    parse({});
    EXPECT_TRUE(recorder.calls.empty()) << "a hand-written entry starts nothing";
    EXPECT_NE(config().find("-rec 1\n"), std::string::npos) << "and stays in the file";

    usage.str("");
    parse({L"--help", L"--record"});
    EXPECT_EQ(usage.str().find("-rec"), std::string::npos) << usage.str();
}

TEST_F(CmdLineParamsTest, UnknownKeysSurviveAndLinesWithoutSpaceAreKeyAndValue) {
    writeConfig("x 5\n-win\n");
    parse({});
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].first, L"window");
    // A line without a space is used as both key and value, so "-win" becomes "-win -win" and the
    // flag counts as set. Unknown keys are kept. Apart from "-help 0", no defaults are added to a
    // file that already exists.
    EXPECT_EQ(config(), "\xEF\xBB\xBF-help 0\n-win -win\nx 5\n");
}

TEST_F(CmdLineParamsTest, ParameterWithoutCallbackIsStillRemembered) {
    CmdLineParams params({L"--extra", L"7"});
    params.addParam(L"extra", L"--extra", L"-x", true, L"", nullptr);
    params.parse();
    // The value is stored under the short spelling though the long one was given, and the null
    // callback must not be called on the way.
    EXPECT_NE(config().find("-x 7\n"), std::string::npos);
}

// A parameter for one run reaches its callback from the command line only: config.txt neither
// stores nor gives it (a line for it there stays as it is), and the usage text leaves it out.
TEST_F(CmdLineParamsTest, OneRunParameterIsNeitherRememberedNorListed) {
    // Picks out the calls for "once", because later runs also deliver width and other values from
    // the file, and then empties the recorder so that the next check sees one run only.
    auto onceCalls = [this] {
        decltype(recorder.calls) calls;
        for (const auto& call : recorder.calls)
            if (call.first == L"once")
                calls.push_back(call);
        recorder.calls.clear();
        return calls;
    };
    parse({L"--once", L"42"}, true);
    EXPECT_EQ(onceCalls(), (decltype(recorder.calls){{L"once", L"42"}}));
    // The file equals that of a first run without arguments, so a one-run parameter leaves no
    // trace even when it was handled.
    EXPECT_EQ(config(), kDefaults);

    parse({L"-w", L"800", L"-once", L"7"}, true);
    EXPECT_EQ(onceCalls(), (decltype(recorder.calls){{L"once", L"7"}}));
    EXPECT_NE(config().find("-w 800\n"), std::string::npos) << config();
    EXPECT_EQ(config().find("-once"), std::string::npos) << config();

    writeConfig("-once 9\n-w 640\n");
    parse({}, true);
    EXPECT_TRUE(onceCalls().empty()) << "not given from the file";
    EXPECT_NE(config().find("-once 9\n"), std::string::npos) << "kept as it was";

    parse({L"--help"});
    const std::string plainUsage = usage.str();
    // The stream is emptied between the two runs, since otherwise the second text would be
    // appended to the first and the comparison would fail.
    usage.str("");
    parse({L"--help"}, true);
    EXPECT_EQ(usage.str(), plainUsage);
    EXPECT_EQ(usage.str().find("once"), std::string::npos);
}

// A callback that takes only whole numbers from 0 to 100 for "level".
struct PickyRecorder : Recorder {
    bool acceptsValue(const CmdLineParam& param, const std::wstring& value) override {
        // Checked before the conversion below, so std::stoi sees only one to three digits and can
        // neither throw nor overflow. "500" passes here and fails the limit of 100, while "-5" and
        // "4.5" already fail here.
        const bool number = !value.empty() && value.size() <= 3 &&
                            value.find_first_not_of(L"0123456789") == std::wstring::npos;
        const bool ok = param.name != L"level" || (number && std::stoi(value) <= 100);
        refused += ok ? 0 : 1;
        return ok;
    }
    int refused = 0;
};

// A refused value is never handled and never written over the file's: from the command line
// it counts as not given (the remembered value or the default applies); from the file it gives
// way to the default, which the file then holds.
TEST_F(CmdLineParamsTest, RefusedValueKeepsTheRememberedOne) {
    PickyRecorder picky;
    testsupport::LogCapture log;
    auto parseLevel = [&](std::vector<std::wstring> arguments) {
        picky.calls.clear();
        CmdLineParams params(std::move(arguments));
        params.addParam(L"width", L"--width", L"-w", true, L"-1", &picky);
        params.addParam(L"level", L"--level", L"-lv", true, L"100", &picky);
        params.parse();
    };
    using Calls = decltype(picky.calls);

    parseLevel({L"--level", L"abc"});
    // On a first run nothing is remembered, so the default stays in force; it is stored but not
    // handled.
    EXPECT_EQ(picky.calls, Calls{});
    EXPECT_TRUE(log.contains(L"CmdLineParams: Ignoring --level \"abc\"; keeping the default.")) << config();
    EXPECT_NE(config().find("-lv 100\n"), std::string::npos) << config();

    parseLevel({L"-lv", L"60"});
    // Width was not given here: its -1 is the default that the previous call stored in the file.
    EXPECT_EQ(picky.calls, (Calls{{L"width", L"-1"}, {L"level", L"60"}}));
    EXPECT_NE(config().find("-lv 60\n"), std::string::npos) << config();

    const struct {
        std::vector<std::wstring> arguments;
        // The message repeats the spelling used on the command line, long or short. The last row
        // ends in a bare "-lv", whose value is empty and is refused here instead of removing the
        // stored line.
        std::wstring shown;
    } refusals[] = {{{L"--level", L"500"}, L"--level \"500\""},
                    {{L"-lv", L"-5"}, L"-lv \"-5\""},
                    {{L"-lv", L"4.5"}, L"-lv \"4.5\""},
                    {{L"-w", L"800", L"-lv"}, L"-lv \"\""}};
    for (const auto& refusal : refusals) {
        log.messages.clear();
        parseLevel(refusal.arguments);
        // Level is registered after width, so its call is the last one, and it carries the 60
        // remembered from the earlier run.
        EXPECT_EQ(picky.calls.back(), std::make_pair(std::wstring(L"level"), std::wstring(L"60")))
            << refusal.shown;
        EXPECT_TRUE(
            log.contains(L"CmdLineParams: Ignoring " + refusal.shown + L"; keeping the remembered value."))
            << refusal.shown;
        EXPECT_NE(config().find("-lv 60\n"), std::string::npos) << config();
    }
    EXPECT_NE(config().find("-w 800\n"), std::string::npos) << "the other values are remembered as usual";

    writeConfig("-lv loud\n-w 640\n");
    log.messages.clear();
    parseLevel({});
    // Only width is handled: the default that replaces "loud" goes into the file but not to the
    // callback in this run.
    EXPECT_EQ(picky.calls, (Calls{{L"width", L"640"}}));
    EXPECT_TRUE(log.contains(L"CmdLineParams: Ignoring -lv \"loud\" in " + configPath +
                             L"; using the default \"100\"."));
    EXPECT_NE(config().find("-lv 100\n"), std::string::npos) << config();
    // One refusal for "abc", four from the table and one for "loud", so a refused value is counted
    // once per run.
    EXPECT_EQ(picky.refused, 6);
}

// Leading spaces and a sign are accepted and text after the digits is ignored, so "800x600" gives
// 800. Reading fails without a digit at the start or when the number does not fit an int, as with
// 2147483648, one above INT_MAX.
TEST(CmdLineParams, ReadInteger) {
    const struct {
        const wchar_t* text;
        bool ok;
        int value;
    } cases[] = {
        {L"800", true, 800},
        {L"800x600", true, 800},
        {L"  -12", true, -12},
        {L"+7", true, 7},
        {L"-1", true, -1},
        {L"", false, 99},
        {L"abc", false, 99},
        {L"-", false, 99},
        {L"--window", false, 99},
        {L"2147483647", true, INT_MAX},
        {L"-2147483648", true, INT_MIN},
        {L"2147483648", false, 99},
        {L"99999999999999999999", false, 99},
    };
    for (const auto& c : cases) {
        // No successful case yields 99, so finding it afterwards shows that a failed read left the
        // caller's value untouched.
        int value = 99;
        EXPECT_EQ(CmdLineParams::readInteger(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}
