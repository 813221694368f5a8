#pragma once

#include <string>
#include <vector>

// A path held as a wide string, with the user's folders and a few questions to the file
// system. Nothing here normalises or resolves a path; the separator is the platform's.
class FilePath {
public:
#ifdef _WIN32
    static constexpr wchar_t separator = L'\\';
    // Whether the file system takes names that differ only in case for the same file.
    static constexpr bool namesIgnoreCase = true;
#else
    static constexpr wchar_t separator = L'/';
    static constexpr bool namesIgnoreCase = false;
#endif

    FilePath() = default;
    FilePath(std::wstring path) : path(std::move(path)) {}
    FilePath(const wchar_t* path) : path(path) {}

    // Folders without a trailing separator; "" when the system cannot tell.
    static std::wstring getHomeDir();
    // $XDG_CONFIG_HOME when absolute, else $HOME/.config; made (mode 0700) when missing.
    static std::wstring getAppDataDir();
    static std::wstring getExeDir();
    // The user's folder of a kind the XDG user-dirs name ("MUSIC", "PICTURES", ...): the
    // XDG_<kind>_DIR line of user-dirs.dirs in the settings base folder, with "$HOME"
    // substituted; else <home>/<fallbackName> (also when the line names no absolute folder).
    // Never created here.
    static std::wstring getUserDir(const std::wstring& kind, const std::wstring& fallbackName);
    static std::vector<std::wstring> getFontDirs();

    // For the test programs only; the game never calls it. While `home` is not empty, the home
    // folder is `home`, the application-data folder `appData` (made when missing) and every
    // user folder home + separator + its fallback name, whatever the system would answer, so
    // that a test never reads or writes the user's real profile (on Windows no environment
    // variable moves the shell's folders). An empty `home` gives the system's answers again.
    static void overrideUserFoldersForTests(const std::wstring& home, const std::wstring& appData);

    // a + separator + b, always one separator inserted.
    static std::wstring join(const std::wstring& a, const std::wstring& b);

    [[nodiscard]] bool exists() const;
    [[nodiscard]] bool isDirectory() const;
    // One level only; false when it fails, also when the folder already exists.
    bool createDirectory() const;
    // Every missing level, parents first; true when the path is a folder afterwards.
    bool createDirectories() const;

    [[nodiscard]] std::wstring getParent() const;
    [[nodiscard]] std::wstring getFileName() const;
    [[nodiscard]] std::wstring getBaseName() const;
    [[nodiscard]] std::wstring getExtension() const;
    // Whether the file name ends in "." + extension (`extension` without its dot), ignoring
    // case where the file system does (Windows: "PITCHES.TXT" is a .txt file) and exactly
    // elsewhere. False for a folder, as getExtension gives nothing for one.
    [[nodiscard]] bool hasExtension(const std::wstring& extension) const;

    // Directory entries without "." and "..", sorted by name (byte order of their UTF-8
    // names) so that everything loaded from a folder loads in a stable order.
    [[nodiscard]] int getNumEntries() const;
    [[nodiscard]] std::wstring getEntry(int index) const;
    [[nodiscard]] std::vector<std::wstring> getEntries() const;

    [[nodiscard]] const std::wstring& getPath() const {
        return path;
    }

private:
    std::wstring path;
};
