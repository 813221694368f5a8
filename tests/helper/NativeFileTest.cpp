/*
 * Exercises file access by wide-character names: opening, reading whole files, creating only when
 * nothing is there, renaming over a file, deleting, and positions beyond 32 bits. Tests with names
 * outside ASCII look at the file from two sides: the calls under test get the wide name, while the
 * check reaches it through a UTF-8 path, so a wrong conversion cannot cancel itself out. The class
 * under test is written `::NativeFile`, because the plain name means the fixture in this
 * namespace.
 */
#include "engine/helper/NativeFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/helper/FilePath.h"

namespace nativefile {

// Names outside ASCII and the basic plane: a profile folder like C:\Users\Zoë, CJK, and
// U+1F600, which a 16-bit wchar_t holds as a surrogate pair.
const std::wstring kWideName = L"Zo\u00EB \u5C71\u7530 \U0001F600";
// The same characters as `kWideName`, so the two must change together. The char8_t type makes
// std::filesystem read it as UTF-8 on every platform, where a plain char string is taken in the
// native narrow encoding.
const std::u8string kUtf8Name = u8"Zo\u00EB \u5C71\u7530 \U0001F600";

// Lets unique_ptr own a C file handle. unique_ptr does not call its deleter for null, so the
// result of a failed open can be held as well.
struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, Closer>;

class NativeFileFixture : public testing::Test {
protected:
    // The wide name of `name` in the temporary folder.
    [[nodiscard]] std::wstring wide(const std::wstring& name) const {
        return FilePath::join(dir.wide(), name);
    }
    // The same file as the test reaches it without NativeFile.
    [[nodiscard]] std::filesystem::path onDisk(const std::u8string& name) const {
        return dir.get() / std::filesystem::path(name);
    }

    testsupport::TempDir dir;
};

// The suite carries the class's name; inside this namespace it names the fixture.
using NativeFile = NativeFileFixture;

TEST_F(NativeFile, OpensWritesAndReadsFilesByTheirWideNames) {
    const std::wstring name = wide(kWideName + L".txt");
    {
        // The handle is closed at the end of this block, which flushes the text out of stdio's
        // buffer before the bytes on disk are read.
        File file(::NativeFile::open(name, "wb"));
        ASSERT_NE(file, nullptr) << std::strerror(errno);
        ASSERT_GE(std::fputs("fopen", file.get()), 0);
    }
    EXPECT_EQ(testsupport::readBytes(onDisk(kUtf8Name + u8".txt")), "fopen");

    {
        std::ofstream out(::NativeFile::toPath(name), std::ios::binary | std::ios::trunc);
        out << "stream";
    }
    EXPECT_EQ(testsupport::readBytes(onDisk(kUtf8Name + u8".txt")), "stream");
    std::ifstream in(::NativeFile::toPath(name), std::ios::binary);
    std::string read;
    in >> read;
    EXPECT_EQ(read, "stream");

    std::vector<unsigned char> bytes;
    ASSERT_TRUE(::NativeFile::readAll(name, bytes, 100));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "stream");
}

TEST_F(NativeFile, ReadAllRefusesMissingAndOverlongFiles) {
    // Starts filled, so that the failing call has something to clear: after a refusal the list
    // must be empty, not hold old data.
    std::vector<unsigned char> bytes = {1, 2, 3};
    EXPECT_FALSE(::NativeFile::readAll(wide(L"missing"), bytes, 100));
    EXPECT_TRUE(bytes.empty());

    testsupport::writeBytes(dir / "ten", "0123456789");
    EXPECT_TRUE(::NativeFile::readAll(wide(L"ten"), bytes, 10));
    EXPECT_EQ(bytes.size(), 10u);
    // The limit is inclusive: ten bytes pass with 10 and fail with 9. errno is cleared first, as a
    // value left by an earlier call could otherwise satisfy the check.
    errno = 0;
    EXPECT_FALSE(::NativeFile::readAll(wide(L"ten"), bytes, 9));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(bytes.empty());

    EXPECT_FALSE(::NativeFile::readAll(L"", bytes, 10));
}

TEST_F(NativeFile, CreateNewRefusesAFileThatIsThere) {
    const std::wstring name = wide(kWideName + L".wav");
    {
        File file(::NativeFile::createNew(name));
        ASSERT_NE(file, nullptr) << std::strerror(errno);
        ASSERT_EQ(std::fwrite("first", 1, 5, file.get()), 5u);
    }
    errno = 0;
    File again(::NativeFile::createNew(name));
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(errno, EEXIST);
    // The refused call must not have truncated the file either.
    EXPECT_EQ(testsupport::readBytes(onDisk(kUtf8Name + u8".wav")), "first");

    // A folder is something there too.
    std::filesystem::create_directory(dir / "folder");
    // Wrapping the result closes the handle should the call succeed against expectation.
    EXPECT_EQ(File(::NativeFile::createNew(wide(L"folder"))), nullptr);
    EXPECT_EQ(File(::NativeFile::createNew(L"")), nullptr);
}

TEST_F(NativeFile, ReplaceRenamesOverAnExistingFileAndRemoveDeletes) {
    const std::wstring from = wide(kWideName + L".part");
    const std::wstring to = wide(kWideName + L".png");
    testsupport::writeBytes(onDisk(kUtf8Name + u8".part"), "new");
    testsupport::writeBytes(onDisk(kUtf8Name + u8".png"), "old");

    ASSERT_TRUE(::NativeFile::replace(from, to)) << std::strerror(errno);
    EXPECT_FALSE(std::filesystem::exists(onDisk(kUtf8Name + u8".part")));
    EXPECT_EQ(testsupport::readBytes(onDisk(kUtf8Name + u8".png")), "new");
    // The source is gone after the first move. The failed second one must leave the target in
    // place, as the next step removes it.
    EXPECT_FALSE(::NativeFile::replace(from, to)) << "nothing left to move";

    EXPECT_TRUE(::NativeFile::remove(to));
    EXPECT_FALSE(std::filesystem::exists(onDisk(kUtf8Name + u8".png")));
    EXPECT_FALSE(::NativeFile::remove(to));
}

TEST_F(NativeFile, SeeksAndTellsPastTwoGibibytes) {
    // 3221225472, above the 2147483647 that a 32-bit long can hold, which is the size of long on
    // Windows. The LL suffix is needed because shifting a 32-bit int that far would overflow.
    constexpr std::int64_t kThreeGiB = 3LL << 30;
    File file(::NativeFile::open(wide(L"large.bin"), "w+b"));
    ASSERT_NE(file, nullptr);
    // Positions past the end need no data behind them: nothing is written out to get there.
    ASSERT_TRUE(::NativeFile::seek(file.get(), kThreeGiB, SEEK_SET));
    EXPECT_EQ(::NativeFile::tell(file.get()), kThreeGiB);
    ASSERT_TRUE(::NativeFile::seek(file.get(), 5, SEEK_CUR));
    EXPECT_EQ(::NativeFile::tell(file.get()), kThreeGiB + 5);
    // A large negative offset has to keep its full width too: 3 GiB + 5 minus 3 GiB leaves 5.
    ASSERT_TRUE(::NativeFile::seek(file.get(), -kThreeGiB, SEEK_CUR));
    EXPECT_EQ(::NativeFile::tell(file.get()), 5);
}

#ifndef _WIN32
// Linux only: a byte written at 3 GiB makes a sparse file here, where NTFS would fill the
// whole 3 GiB in.
TEST_F(NativeFile, ReadsBackAByteBeyondThreeGibibytesOfASparseFile) {
    constexpr std::int64_t kThreeGiB = 3LL << 30;
    File file(::NativeFile::open(wide(L"sparse.bin"), "w+b"));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(::NativeFile::seek(file.get(), kThreeGiB, SEEK_SET));
    ASSERT_EQ(std::fputc('z', file.get()), 'z');
    // Shows that the byte really went out, since a buffered write reports its error only when
    // flushed.
    ASSERT_EQ(std::fflush(file.get()), 0);
    ASSERT_TRUE(::NativeFile::seek(file.get(), 0, SEEK_END));
    // The byte sits at offset 3 GiB, so the file is one byte longer than that.
    EXPECT_EQ(::NativeFile::tell(file.get()), kThreeGiB + 1);
    // Steps back onto that last byte. C also requires a flush or a seek between writing and
    // reading on one stream.
    ASSERT_TRUE(::NativeFile::seek(file.get(), -1, SEEK_END));
    EXPECT_EQ(std::fgetc(file.get()), 'z');
}
#endif

}  // namespace nativefile
