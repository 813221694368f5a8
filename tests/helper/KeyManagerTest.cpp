/*
 * Checks how key bindings are loaded from, held in memory and written to a text file of "action
 * key" lines, by running a KeyManager on a path inside a temporary folder. A test puts the file's
 * bytes in place or leaves it missing, constructs the manager, binds, asks through `actionsFor`,
 * then compares the bytes on disk. The manager's lifetime is part of what is tested: the file is
 * read at construction and a missing one is written at destruction, so inner braces end a manager
 * before its file is looked at. One parameterized test runs the same check over many existing file
 * contents.
 */
#include "engine/helper/KeyManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TestPlatform.h"
#include "TestSupport.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/UTF8File.h"

namespace {

using Actions = std::vector<std::wstring>;

// A saved key file starts with these three bytes, U+FEFF in UTF-8, so expected contents are built
// by appending to this string.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// The game's default bindings, in the order the settings add them.
void bindGameDefaults(KeyManager& keys) {
    keys.bind(L"P1Up", L"CursorUp", true);
    keys.bind(L"P1Left", L"CursorLeft", true);
    keys.bind(L"P1Right", L"CursorRight", true);
    keys.bind(L"P1Down", L"CursorDown", true);
    keys.bind(L"Escape", L"Escape", true);
    // The order of these two matters when a key file exists: Space binds the action, and the
    // default for z is then dropped because the action is no longer unbound. With the file missing
    // both are kept.
    keys.bind(L"Action", L"Space", true);
    keys.bind(L"Action", L"z", true);
}

// Returns the list by value so that a lookup fits in one comparison; a key with no binding gives
// an empty list.
Actions actionsFor(const KeyManager& keys, const std::wstring& keyName) {
    Actions actions;
    keys.getActions(keyName, actions);
    return actions;
}

// Makes the same noise on each run from a fixed seed, relying on unsigned arithmetic wrapping
// around. `count` must be above 200, since two positions are overwritten below.
std::string binaryBytes(size_t count) {
    std::string bytes;
    unsigned state = 12345;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after a few
        // steps.
        bytes += static_cast<char>(state >> 16);
    }
    // A zero byte and a line end are put in by hand, so that the content holds both whatever the
    // generator yields.
    bytes[10] = '\0';
    bytes[200] = '\n';
    return bytes;
}

// GoogleTest builds a new fixture for each test, so each one has its own temporary folder. The
// "Lunnet" folder inside it is not created here: some tests depend on its absence, the others
// create it themselves or through `writeKeyFile`.
class KeyManagerTest : public testing::Test {
protected:
    [[nodiscard]] std::filesystem::path folder() const { return dir / "Lunnet"; }
    [[nodiscard]] std::filesystem::path keyFile() const { return folder() / "keyconfig.txt"; }
    [[nodiscard]] std::wstring keyFileWide() const { return keyFile().wstring(); }

    // Creates the folder first, as opening a file for writing does not create its parents. The
    // bytes are given raw, so a test controls the byte-order mark, the line ends and even invalid
    // UTF-8.
    void writeKeyFile(const std::string& bytes) const {
        std::filesystem::create_directories(folder());
        testsupport::writeBytes(keyFile(), bytes);
    }

    testsupport::TempDir dir;
};

// The bindings are added as Up, Left, Right, Down but expected as Down, Left, Right, Up, which is
// the order of their key names. "Space" comes before "z" because capitals sort below small
// letters.
TEST_F(KeyManagerTest, MissingFileGetsEveryDefaultWrittenAtDestructionInKeyOrder) {
    {
        KeyManager keys(keyFileWide());
        EXPECT_TRUE(keys.isConfigMissing());
        bindGameDefaults(keys);
        EXPECT_EQ(actionsFor(keys, L"Space"), Actions{L"Action"});
        EXPECT_EQ(actionsFor(keys, L"z"), Actions{L"Action"});
        EXPECT_EQ(actionsFor(keys, L"CursorUp"), Actions{L"P1Up"});
        EXPECT_FALSE(std::filesystem::exists(keyFile())) << "written only at destruction";
    }
    // The Lunnet folder did not exist either: it is created for the file.
    EXPECT_EQ(testsupport::readBytes(keyFile()), kByteOrderMark +
                                                     "P1Down CursorDown\n"
                                                     "P1Left CursorLeft\n"
                                                     "P1Right CursorRight\n"
                                                     "P1Up CursorUp\n"
                                                     "Escape Escape\n"
                                                     "Action Space\n"
                                                     "Action z\n");
}

// "Fire" shares Space with "Action", which checks that the order of two actions on one key
// survives the file as well.
TEST_F(KeyManagerTest, WrittenFileReadsBackToTheSameBindings) {
    {
        KeyManager keys(keyFileWide());
        bindGameDefaults(keys);
        keys.bind(L"Fire", L"Space", false);
    }
    // No defaults are bound on this manager, so each answer can come from the file alone.
    KeyManager again(keyFileWide());
    EXPECT_FALSE(again.isConfigMissing());
    EXPECT_EQ(actionsFor(again, L"Space"), (Actions{L"Action", L"Fire"}));
    EXPECT_EQ(actionsFor(again, L"z"), Actions{L"Action"});
    EXPECT_EQ(actionsFor(again, L"CursorLeft"), Actions{L"P1Left"});
}

TEST_F(KeyManagerTest, BindRule) {
    // File missing: defaults are never skipped, duplicates included.
    {
        KeyManager keys(keyFileWide());
        keys.bind(L"Action", L"Space", true);
        keys.bind(L"Action", L"Space", true);
        EXPECT_EQ(actionsFor(keys, L"Space"), (Actions{L"Action", L"Action"}));
    }
    // File present: a default is skipped once the action is bound to anything, a plain
    // binding is always added.
    writeKeyFile("Action x\n");
    // The manager in the block above wrote its own file when it was destroyed; `writeKeyFile` has
    // replaced it, so this one starts with "Action" on x and nothing else.
    KeyManager keys(keyFileWide());
    keys.bind(L"Action", L"Space", true);
    EXPECT_EQ(actionsFor(keys, L"Space"), Actions{});
    keys.bind(L"Action", L"Space", false);
    keys.bind(L"Action", L"Space", false);
    EXPECT_EQ(actionsFor(keys, L"Space"), (Actions{L"Action", L"Action"}));
    // The rule looks at the bindings of the moment, not only at those from the file: "Jump" is
    // unbound when j arrives, and bound by the time k does, so k is dropped.
    keys.bind(L"Jump", L"j", true);
    keys.bind(L"Jump", L"k", true);
    EXPECT_EQ(actionsFor(keys, L"j"), Actions{L"Jump"});
    EXPECT_EQ(actionsFor(keys, L"k"), Actions{});
}

// "Zoom" is bound before "Aim", so a list sorted by name would fail here. One list is reused for
// the lookups to show that old entries are cleared even when the key has no binding.
TEST_F(KeyManagerTest, ActionsOfOneKeyComeInBindingOrderAndReplaceTheList) {
    KeyManager keys(keyFileWide());
    keys.bind(L"Zoom", L"x", false);
    keys.bind(L"Aim", L"x", false);
    keys.bind(L"Aim", L"y", false);
    Actions actions{L"stale"};
    keys.getActions(L"x", actions);
    EXPECT_EQ(actions, (Actions{L"Zoom", L"Aim"}));
    keys.getActions(L"unbound", actions);
    EXPECT_TRUE(actions.empty());
    keys.getActions(L"X", actions);
    EXPECT_TRUE(actions.empty()) << "key names are case-sensitive";
}

TEST_F(KeyManagerTest, SaveOrdersByKeyNameThenBindingOrder) {
    KeyManager keys(keyFileWide());
    // The first characters give the expected order: A (0x41), J (0x4A), a (0x61), then U+00E4. The
    // two actions on "a" stay as bound, "Second" before "Third".
    keys.bind(L"B", L"\u00e4", false);  // above every ASCII character
    keys.bind(L"Second", L"a", false);
    keys.bind(L"First", L"A", false);
    keys.bind(L"Third", L"a", false);
    keys.bind(L"Fourth", L"Joy0Button1", false);
    // An explicit save writes at once, so the file can be compared while the manager is still
    // alive.
    keys.save();
    EXPECT_EQ(testsupport::readBytes(keyFile()), kByteOrderMark +
                                                     "First A\n"
                                                     "Fourth Joy0Button1\n"
                                                     "Second a\n"
                                                     "Third a\n"
                                                     "B \xC3\xA4\n");
}

// One file content and what the keys must carry after the defaults are bound on top. An empty
// action list states that the key is unbound. `name` ends up in the test's name, so it may hold
// only letters, digits and underscores and must be unique.
struct ExistingFileCase {
    const char* name;
    std::string content;
    std::vector<std::pair<std::wstring, Actions>> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a parameter would be printed as a dump of its raw bytes.
void PrintTo(const ExistingFileCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyManagerExistingFileTest : public KeyManagerTest,
                                   public testing::WithParamInterface<ExistingFileCase> {};

// The inner block has to end before the last comparison, as the destructor is where a rewrite
// would happen. The comparison is byte for byte, so an added mark or a changed line end would also
// fail.
TEST_P(KeyManagerExistingFileTest, FileBindingsWinOverDefaultsAndTheFileIsKept) {
    const ExistingFileCase& c = GetParam();
    writeKeyFile(c.content);
    {
        KeyManager keys(keyFileWide());
        EXPECT_FALSE(keys.isConfigMissing());
        bindGameDefaults(keys);
        for (const auto& [keyName, actions] : c.expected) {
            EXPECT_EQ(actionsFor(keys, keyName), actions) << "key name " << testing::PrintToString(keyName);
        }
    }
    EXPECT_EQ(testsupport::readBytes(keyFile()), c.content) << "an existing file is never rewritten";
}

// Expected lists follow from the file first and the defaults second. With "Jump Space Bar" the
// action is "Jump" and the key "Space Bar", which leaves the key Space free for the default
// "Action". The byte-order mark stands in a literal of its own because the A of "Action" is a hex
// digit and would be taken into the escape before it. The lambda gives each test the name of its
// case.
INSTANTIATE_TEST_SUITE_P(
    KeyManager, KeyManagerExistingFileTest,
    testing::Values(
        // Every action unbound: each gets its first default only, so "z" stays unbound.
        ExistingFileCase{
            "Empty",
            "",
            {{L"CursorUp", {L"P1Up"}}, {L"Space", {L"Action"}}, {L"z", {}}, {L"Escape", {L"Escape"}}}},
        ExistingFileCase{"ActionX",
                         "Action x\n",
                         {{L"x", {L"Action"}},
                          {L"Space", {}},
                          {L"z", {}},
                          {L"CursorUp", {L"P1Up"}},
                          {L"CursorDown", {L"P1Down"}}}},
        // An unknown action leaves "Action" unbound: Space then carries both.
        ExistingFileCase{"JumpSpace", "Jump Space\n", {{L"Space", {L"Jump", L"Action"}}, {L"z", {}}}},
        ExistingFileCase{"ByteOrderMarkCrLfAndLastLineWithoutEnd",
                         "\xEF\xBB\xBF"
                         "Action x\r\nP1Up w",
                         {{L"x", {L"Action"}}, {L"w", {L"P1Up"}}, {L"CursorUp", {}}, {L"Space", {}}}},
        ExistingFileCase{"LineWithoutSpaceBindsItselfToItself", "Escape\n", {{L"Escape", {L"Escape"}}}},
        ExistingFileCase{"OnlyTheFirstSpaceSplits",
                         "Jump Space Bar\n",
                         {{L"Space Bar", {L"Jump"}}, {L"Space", {L"Action"}}}},
        ExistingFileCase{"BlankLinesBindNothing", "\n\nAction x\n\n", {{L"x", {L"Action"}}, {L"", {}}}},
        ExistingFileCase{"InvalidUtf8BecomesReplacementCharacter",
                         "Act\xFFion x\n",
                         {{L"x", {L"Act\uFFFDion"}}, {L"Space", {L"Action"}}}},
        ExistingFileCase{"Binary", binaryBytes(4096), {{L"Escape", {L"Escape"}}, {L"CursorUp", {L"P1Up"}}}},
        // An over-long line is skipped; the lines after it still bind.
        ExistingFileCase{"OverlongLineAfterABinding",
                         "Action x\n" + std::string(20000, 'a') + "\nJump y\n",
                         {{L"x", {L"Action"}}, {L"y", {L"Jump"}}, {L"CursorUp", {L"P1Up"}}, {L"Space", {}}}},
        ExistingFileCase{
            "OverlongLineFirst",
            std::string(20000, 'a') + "\nAction x\n",
            {{L"x", {L"Action"}}, {L"Space", {}}, {L"Escape", {L"Escape"}}, {L"CursorUp", {L"P1Up"}}}}),
    [](const testing::TestParamInfo<ExistingFileCase>& info) { return std::string(info.param.name); });

// A binding whose line reading could not take back whole (over-long, or holding a line end) is
// left out of the file, said in the log; the others are written and read back.
TEST_F(KeyManagerTest, SaveLeavesOutBindingsThatWouldNotReadBack) {
    // Has to exist before the manager, since the messages counted below come from the write in its
    // destructor.
    testsupport::LogCapture log;
    {
        KeyManager keys(keyFileWide());
        keys.bind(L"Action", L"Space", false);
        // "Jump " and 20000 letters make a line of 20005 bytes, over the limit.
        keys.bind(L"Jump", std::wstring(20000, L'j'), false);
        keys.bind(L"Fire\nEscape", L"f", false);
        // "Longest" and the space take 8 bytes, so this line is exactly `kMaxLineBytes` long, the
        // longest that still reads back.
        keys.bind(L"Longest", std::wstring(UTF8File::kMaxLineBytes - 8, L'k'), false);
    }
    int leftOut = 0;
    for (const std::wstring& message : log.messages) {
        // `rfind` with position 0 can match only at the start, which makes it a prefix test. The
        // two expected matches are the "Jump" and the "Fire" bindings.
        leftOut += message.rfind(L"KeyManager: Not writing the binding of ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(leftOut, 2);
    KeyManager again(keyFileWide());
    EXPECT_EQ(actionsFor(again, L"Space"), Actions{L"Action"});
    EXPECT_EQ(actionsFor(again, std::wstring(UTF8File::kMaxLineBytes - 8, L'k')), Actions{L"Longest"});
    // Written out, the name with the line end would have become the lines "Fire" and "Escape f",
    // and the second would bind "Escape" to f on the next read.
    EXPECT_EQ(actionsFor(again, L"f"), Actions{});
    EXPECT_EQ(actionsFor(again, L"Escape"), Actions{});
}

TEST_F(KeyManagerTest, UncreatableFolderIsLoggedAndKeepsTheBindings) {
    // A file where the settings folder should be: not even root can create folders in it.
    testsupport::writeBytes(dir / "notAFolder", "x");
    const std::wstring path = (dir / "notAFolder" / "Lunnet" / "keyconfig.txt").wstring();
    testsupport::LogCapture log;
    {
        // Nothing can exist below a plain file, so the key file counts as missing and all defaults
        // are taken. Writing fails in `save()`, and the bindings must still answer afterwards.
        KeyManager keys(path);
        EXPECT_TRUE(keys.isConfigMissing());
        bindGameDefaults(keys);
        EXPECT_EQ(actionsFor(keys, L"Space"), Actions{L"Action"});
        keys.save();
        EXPECT_EQ(actionsFor(keys, L"z"), Actions{L"Action"});
    }
    EXPECT_TRUE(log.containsPrefix(L"UTF8File: Could not open file: "));
    EXPECT_FALSE(std::filesystem::exists(dir / "notAFolder" / "Lunnet"));
}

// Something exists at the path, so the file does not count as missing although no binding can be
// read from it. That also keeps the destructor from writing there.
TEST_F(KeyManagerTest, KeyFileThatIsAFolderReadsNothingAndIsNotReplaced) {
    std::filesystem::create_directories(keyFile());
    testsupport::LogCapture log;
    {
        KeyManager keys(keyFileWide());
        EXPECT_FALSE(keys.isConfigMissing());
        bindGameDefaults(keys);
        EXPECT_EQ(actionsFor(keys, L"Space"), Actions{L"Action"});
    }
    EXPECT_TRUE(log.containsPrefix(L"KeyManager: The key file is a folder"));
    EXPECT_TRUE(std::filesystem::is_directory(keyFile()));
}

// The manager is destroyed at once with nothing bound. As no file appears, a later start still
// finds it missing and takes every default.
TEST_F(KeyManagerTest, NoBindingsWritesNoFile) {
    { KeyManager keys(keyFileWide()); }
    EXPECT_FALSE(std::filesystem::exists(keyFile()));
}

// The settings folder is shared by the whole process, so the home folder is remembered first and
// put back at the end. The manager must be destroyed before that, while the redirection still
// holds. The checks in between are EXPECTs, which carry on after a failure; an ASSERT would return
// early and skip the restoring.
TEST_F(KeyManagerTest, DefaultConstructorUsesTheSettingsFolder) {
    const std::filesystem::path home = FilePath::getHomeDir();
    testsupport::pointSettingsFolderAt(dir.get());
    {
        KeyManager keys;
        EXPECT_EQ(keys.getKeyFilePath(), keyFileWide());
        EXPECT_EQ(KeyManager::getDefaultKeyFilePath(), keyFileWide());
        bindGameDefaults(keys);
    }
    testsupport::pointUserFoldersAt(home);
    EXPECT_TRUE(std::filesystem::exists(keyFile()));
}

}  // namespace
