#include "engine/helper/GameInfo.h"

namespace {
// A program that never names itself still keeps its settings in a folder of their own.
std::wstring& gameName() {
    static std::wstring name = L"Game";
    return name;
}
std::wstring& executableName() {
    static std::wstring name = L"game";
    return name;
}
}  // namespace

void GameInfo::setNames(const std::wstring& newGameName, const std::wstring& newExecutableName) {
    gameName() = newGameName;
    executableName() = newExecutableName;
}

const std::wstring& GameInfo::getGameName() {
    return gameName();
}

const std::wstring& GameInfo::getExecutableName() {
    return executableName();
}
