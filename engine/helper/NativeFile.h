#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Opening files by their wide names. Every file the program reads or writes is opened here or
// through toPath: on Windows a narrow name would be read in the ANSI code page and miss a
// profile folder such as C:\Users\Zoë, so there the wide name itself reaches the system;
// elsewhere the name's UTF-8 bytes do. NativeFilePosix.cpp and NativeFileWindows.cpp hold the
// difference; NativeFileTest pins both.
class NativeFile {
public:
    // The name as std::filesystem and the standard streams take it (std::ifstream, std::ofstream).
    [[nodiscard]] static std::filesystem::path toPath(const std::wstring& name);

    // fopen by the wide name; `mode` as fopen's ("rb", "wb", ...). Null with errno set.
    [[nodiscard]] static std::FILE* open(const std::wstring& name, const char* mode);
    // Creates the file for binary writing only when nothing is at that name (an exclusive
    // create, which the system decides atomically); null with errno set (EEXIST when
    // something is there).
    [[nodiscard]] static std::FILE* createNew(const std::wstring& name);
    // fseek and ftell with 64-bit offsets, so files past 2 GiB work where long has 32 bits.
    static bool seek(std::FILE* file, std::int64_t offset, int origin);
    [[nodiscard]] static std::int64_t tell(std::FILE* file);

    // Removes a file; false with errno set when it cannot.
    static bool remove(const std::wstring& name);
    // Renames `from` to `to`, replacing a file at `to`; false with errno set when it cannot.
    static bool replace(const std::wstring& from, const std::wstring& to);

    // The whole file into `bytes`. False (bytes empty, errno set) when it cannot be opened or
    // read, or when it is longer than maxBytes (EFBIG).
    static bool readAll(const std::wstring& name, std::vector<unsigned char>& bytes, std::size_t maxBytes);
};
